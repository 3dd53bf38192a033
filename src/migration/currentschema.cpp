// SPDX-License-Identifier: MIT
// The schema the migration works on: the change-log table and the tables that the
// database class declares, read once per class and process.
#include "database.h"
#include "database_p.h"

#include <QtCore/QMetaType>

#include <mutex>

#include "changelogtable.h"
#include "schemareader_p.h"
#include "tablemodel.h"
#include "tableset.h"

namespace Orv {

void DatabasePrivate::createChangeLogs()
{
    Q_Q(Database);
    if (!changeLogs)
        changeLogs = new TableSet<ChangeLogTable>(q);
}

// Databases of one class may open on several threads at once; the first reading
// fills the cache for all of them.
static std::mutex &schemaMutex()
{
    static auto *m = new std::mutex;
    return *m;
}

bool DatabasePrivate::getCurrectScheema()
{
    Q_Q(Database);
    tableNames.clear();
    const QString className = QString::fromLatin1(q->metaObject()->className());
    std::lock_guard<std::mutex> locker(schemaMutex());

    if (allTableMaps().contains(className)) {
        currentModel = allTableMaps().value(className);
        // Every database object keeps its own class-to-table map and change log.
        tables.clear();
        for (const TableModel *t : qAsConst(currentModel))
            tables.insert(t->className(), t->name());
        createChangeLogs();
        return true;
    }

    const QMetaObject *mo = q->metaObject();
    const QString unregistered = SchemaReader::unregisteredTable(mo);
    if (!unregistered.isEmpty()) {
        setError(unregistered);
        qCWarning(orvSchema, "%s", qPrintable(lastError.text()));
        return false;
    }

    // The change log comes first in every model.
    tables.clear();
    const int changeLogTypeId = qRegisterMetaType<ChangeLogTable *>();
    currentModel.append(new TableModel(changeLogTypeId, QLatin1String(changeLogTableName)));
    tables.insert(QString::fromLatin1(ChangeLogTable::staticMetaObject.className()),
                  QLatin1String(changeLogTableName));
    createChangeLogs();

    SchemaReader::read(mo, &currentModel, &tables);

    allTableMaps().insert(className, currentModel);
    return true;
}

} // namespace Orv
