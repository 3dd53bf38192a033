// SPDX-License-Identifier: MIT
// The schema update of Database::open(): what the live database holds, what this
// database class recorded of it, and the statements between that and the
// declarations. A class acts on its own change-log rows only, drops only what it
// made itself, and records only what the live database holds afterwards.

#include "database.h"
#include "database_p.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QMetaMethod>
#include <QtSql/QSqlError>

#include "changelogtable.h"
#include "recordedschema_p.h"
#include "schemaupdate_p.h"
#include "sqlgeneratorbase.h"
#include "tablemodel.h"
#include "tableset.h"

namespace Orv {

namespace {

const char changeLogTableName[] = "__change_logs";

// Every declared column needs a column type of the dialect; a declaration without
// one would make a column that keeps nothing reliably.
bool checkColumnTypes(DatabasePrivate *d)
{
    SqlGeneratorBase *generator = d->sqlGenertor;
    for (const TableModel *t : qAsConst(d->currentModel)) {
        const QList<FieldModel *> fields = t->fields();
        for (FieldModel *f : fields) {
            if (!generator->fieldType(f).isEmpty())
                continue;
            // The dialects log nothing for a type they lack, so the probe needs no
            // silencing of a category that other threads log to.
            QStringList supported;
            for (int type = 1; type < QMetaType::HighestInternalId; ++type) {
                FieldModel probe;
                probe.name = f->name;
                probe.type = QVariant::Type(type);
                probe.isAutoIncrement = f->isAutoIncrement;
                if (!generator->fieldType(&probe).isEmpty())
                    supported.append(QString::fromLatin1(QMetaType::typeName(type)));
            }
            d->recordFailure(QStringLiteral("Column %1.%2 has the type %3, which driver %4 cannot store%5; "
                                            "supported types: %6")
                             .arg(t->name(), f->name,
                                  f->typeName.isEmpty() ? QString::fromLatin1(QMetaType::typeName(f->type)) : f->typeName,
                                  d->driver,
                                  f->isAutoIncrement ? QStringLiteral(" as an auto-increment key") : QString(),
                                  supported.join(QStringLiteral(", "))));
            return false;
        }
    }
    return true;
}

} // namespace

QString DatabasePrivate::ownerName() const
{
    Q_Q(const Database);
    const QMetaObject *mo = q->metaObject();
    for (int i = 0; i < mo->classInfoCount(); ++i) {
        QString type, name, value;
        if (orvClassInfoString(mo->classInfo(i), type, name, value)
            && type == QLatin1String("database_owner") && !name.isEmpty())
            return name;
    }
    return QString::fromLatin1(mo->className());
}

void DatabasePrivate::recordFailure(const QString &message)
{
    failure = message;
    // open() returns false; lastError() says why, with the type and code of the
    // driver's error when one caused it.
    const QSqlError cause = lastError;
    lastError = QSqlError(message, QString(),
                          cause.type() != QSqlError::NoError ? cause.type() : QSqlError::UnknownError,
                          cause.nativeErrorCode());
    qCWarning(orvSchema, "%s", message.toUtf8().constData());
}

bool DatabasePrivate::putModelToDatabase(const QStringList &createdTables,
                                         const QStringList &createdColumns)
{
    Q_Q(Database);
    QJsonObject document = currentModel.toJson();
    RecordedSchema::addCreated(document, createdTables, createdColumns);

    auto *row = new ChangeLogTable();
    row->setData(QString::fromUtf8(QJsonDocument(document).toJson()));
    row->setVersion(currentModel.version());
    row->setOwner(ownerName());
    changeLogs->append(row);

    const int n = q->saveChanges(false);

    // The row is recorded once; the set must never see it again.
    changeLogs->remove(row);
    row->deleteLater();
    return n >= 0;
}

bool DatabasePrivate::updateDatabase()
{
    Q_Q(Database);

    failure.clear();
    if (!getCurrectScheema())
        return false;
    sqlGenertor->setModel(currentModel);

    if (!checkColumnTypes(this))
        return false;
    // What the live columns hold decides how their values are written, and how a
    // change of one keeps them.
    if (!readColumnForms())
        return false;

    SchemaUpdate update(this, ownerName());
    if (!update.readTables())
        return false;
    if (!update.changeLog().isEmpty()) {
        if (!update.prepareChangeLog(currentModel.tableByName(QLatin1String(changeLogTableName))))
            return false;
        if (!isDatabaseNew && !update.readRecord(currentModel.version()))
            return false;
    }
    // A later version of this class made the schema: the statements back to these
    // declarations would drop and narrow what it keeps, so none runs.
    if (update.readable && update.recordIsNewer(currentModel))
        return update.keepNewerSchema(currentModel);
    if (!update.planLastModel(currentModel))
        return false;
    const DatabaseModel &last = update.last;

    if (update.readable && last == currentModel) {
        qCDebug(orvSchema) << "Databse is up-to-date";
        if (update.keptSomething) {
            // What was kept is said once: a record of the declarations as they are
            // leaves the next openings nothing to say. A database that takes no
            // writes (a read-only file) opens all the same, and says it again.
            QStringList ownTables;
            QStringList ownColumns;
            update.owned(currentModel, &ownTables, &ownColumns);
            if (!putModelToDatabase(ownTables, ownColumns))
                lastError = QSqlError();
        }
        return true;
    }
    qCDebug(orvSchema) << (update.readable ? "Databse is changed" : "Databse is new");

    QHash<QString, qlonglong> rowsBefore;
    if (!update.checkRebuilds(currentModel, &rowsBefore))
        return false;

    const QStringList sql = sqlGenertor->migrationCommands(last, currentModel);
    // One statement per line; each is on orv.sql as it runs, too.
    qCDebug(orvSchema, "database Sql =\n%s", qUtf8Printable(sql.join(QLatin1Char('\n'))));

    const bool own = q->transaction();
    auto rollback = [&]() {
        if (own)
            q->rollback();
        return false;
    };

    for (const QString &s : sql) {
        QSqlQuery query(db);
        if (!exec(query, s)) {
            // Logged once, by the failure, with the statement that failed.
            const QSqlError error = lastError;
            query = QSqlQuery();
            rollback();
            lastError = error;
            return update.fail(QStringLiteral("Unable update database, error = %1; Command=%2")
                                       .arg(sqlGenertor->migrationError(s, error), s));
        }
    }

    if (!update.verify(currentModel, rowsBefore))
        return rollback();

    QStringList ownTables;
    QStringList ownColumns;
    update.owned(currentModel, &ownTables, &ownColumns);
    saveError = QSqlError();
    if (!putModelToDatabase(ownTables, ownColumns)) {
        const QSqlError error = saveError.type() != QSqlError::NoError ? saveError : lastError;
        rollback();
        lastError = error;
        return update.fail(QStringLiteral("Unable update database, error = %1").arg(error.text()));
    }

    if (own && !q->commit()) {
        const QSqlError error = lastError;
        db.rollback();
        lastError = error;
        return update.fail(QStringLiteral("Unable update database, error = %1").arg(error.text()));
    }

    // Columns made just now keep the forms of new columns.
    if (!readColumnForms())
        return false;

    const QString oldVersion = last.version();
    const QString newVersion = currentModel.version();
    q->databaseUpdated(oldVersion, newVersion);

    const QByteArray methodName = "update" + newVersion.toLatin1();
    const QMetaObject *mo = q->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() != methodName)
            continue;
        m.invoke(q, Qt::DirectConnection, Q_ARG(QString, newVersion));
        break;
    }
    return true;
}

} // namespace Orv
