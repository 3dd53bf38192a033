// SPDX-License-Identifier: MIT
// The record texts of SqlGeneratorBase that take a row: they read its state, which
// is the entity layer's, so they are written here.
#include "sqlgeneratorbase.h"

#include <QtCore/QSet>

#include "table.h"
#include "tablemodel.h"

namespace Orv {

QString SqlGeneratorBase::saveRecord(Table *t, QString tableName)
{
    // A row of no table, or no table to write to, has no statement: null, as for
    // any other text that cannot be written.
    if (!t || tableName.isEmpty())
        return QString();

    switch (t->status()) {
    case Table::Added:
        return insertRecord(t, tableName);
    case Table::Modified:
        return updateRecord(t, tableName);
    case Table::Deleted:
        return deleteRecord(t, tableName);
    default:
        return QString();
    }
}

// The row as its public interface shows it: the changed columns in field order,
// then names that are no column, sorted, so that the text does not depend on hashing.
RowChange SqlGeneratorBase::describeRow(Table *t, const QString &tableName,
                                        RowChange::Kind kind) const
{
    RowChange change;
    change.kind = kind;
    change.tableName = tableName;
    change.keyName = t->primaryKey();
    change.key = t->primaryValue();
    const bool autoKey = t->isPrimaryKeyAutoIncrement();
    change.returnsKey = kind == RowChange::Insert && autoKey && !change.keyName.isEmpty();
    if (kind == RowChange::Delete)
        return change;

    QSet<QString> changed = t->changedProperties();
    QStringList names;
    const TableModel *model = _model.tableByName(tableName);
    if (!model)
        model = _model.tableByClassName(QString::fromLatin1(t->metaObject()->className()));
    if (model) {
        const QList<FieldModel *> fields = model->fields();
        for (const FieldModel *f : fields)
            if (changed.remove(f->name))
                names.append(f->name);
    }
    QStringList rest = changed.values();
    rest.sort();
    names += rest;
    for (const QString &name : qAsConst(names)) {
        // An auto-increment key is the server's to write; no key is ever SET.
        if (name == change.keyName && (kind == RowChange::Update || autoKey))
            continue;
        change.columns.append(name);
        change.values.append(t->property(name.toLatin1().constData()));
    }
    return change;
}

QString SqlGeneratorBase::insertRecord(Table *t, QString tableName)
{
    return rowText(describeRow(t, tableName, RowChange::Insert));
}

QString SqlGeneratorBase::updateRecord(Table *t, QString tableName)
{
    return rowText(describeRow(t, tableName, RowChange::Update));
}

QString SqlGeneratorBase::deleteRecord(Table *t, QString tableName)
{
    return rowText(describeRow(t, tableName, RowChange::Delete));
}

} // namespace Orv
