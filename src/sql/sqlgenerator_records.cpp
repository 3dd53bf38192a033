// SPDX-License-Identifier: MIT
#include "sqlgeneratorbase.h"
#include "sqlgeneratorbase_p.h"

#include <QtCore/QSet>
#include <QtCore/QVarLengthArray>
#include <QtSql/QSqlQuery>

#include "propertyindex_p.h"
#include "table.h"
#include "tablemodel.h"

namespace Orv {

namespace {

bool isNumberType(QVariant::Type type)
{
    switch (type) {
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Double:
        return true;
    default:
        return false;
    }
}

// A changed column and the property that holds it (null for a name that is no
// declared field, which is then read by name).
struct Change
{
    QString name;
    const FieldProperty *field;
};
typedef QVarLengthArray<Change, 12> Changes;

QVariant valueOf(const Table *t, const Change &c)
{
    return c.field && c.field->property.isReadable() ? PropertyIndex::read(t, *c.field)
                                                     : PropertyIndex::read(t, c.name);
}

// Field order first, so that the statement text does not depend on hashing; names
// that are no column come last, sorted. changedFields has bit i set for field i
// among the changed properties (of the first 64 fields).
Changes orderedChanges(const QSet<QString> &changed, const TableModel *model,
                       const FieldProperties &fieldProperties, quint64 changedFields)
{
    Changes changes;
    if (changed.isEmpty())
        return changes;
    const QList<FieldModel *> fields = model->fields();
    const QVector<FieldProperty> &properties = fieldProperties.properties;

    // Every changed name is one of the first fields: the bits list them in order.
    if (uint(changed.size()) == qPopulationCount(changedFields)
        && (fields.size() >= 64 || changedFields >> fields.size() == 0)) {
        for (int i = 0; changedFields; ++i, changedFields >>= 1)
            if (changedFields & 1)
                changes.append(Change{ fields.at(i)->name, &properties.at(i) });
        return changes;
    }

    // Distinct members of the set, so once as many are listed as it holds, the
    // fields left need no look-up.
    for (int i = 0; i < fields.size() && changes.size() < changed.size(); ++i) {
        const QString &name = fields.at(i)->name;
        if (!changed.contains(name))
            continue;
        bool listed = false;
        for (const Change &c : qAsConst(changes))
            listed = listed || c.name == name;
        if (!listed)
            changes.append(Change{ name, &properties.at(i) });
    }
    if (changes.size() == changed.size())
        return changes;
    QStringList rest;
    for (const QString &name : changed) {
        bool listed = false;
        for (const Change &c : qAsConst(changes))
            listed = listed || c.name == name;
        if (!listed)
            rest.append(name);
    }
    rest.sort();
    for (const QString &name : qAsConst(rest))
        changes.append(Change{ name, nullptr });
    return changes;
}

} // namespace

QString SqlGeneratorBase::saveRecord(Table *t, QString tableName)
{
    Q_ASSERT(!tableName.isEmpty());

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

QString SqlGeneratorBase::recordsPhrase(TableModel *table)
{
    return recordsText(table, false);
}

QString SqlGeneratorBase::recordsText(TableModel *table, bool forResult)
{
    if (!table)
        return QString();

    QStringList items;
    const QList<FieldModel *> fields = table->fields();
    for (const FieldModel *f : fields) {
        const QString column = table->name() + QLatin1Char('.') + f->name;
        items.append((forResult ? resultColumn(column, f) : column) + QLatin1String(" AS ")
                     + recordAlias(table->name(), f->name));
    }
    return items.join(QStringLiteral(", "));
}

QString SqlGeneratorBase::resultColumn(const QString &column, const FieldModel *field) const
{
    Q_UNUSED(field)
    return column;
}

QString SqlGeneratorBase::insertRecord(Table *t, QString tableName)
{
    const FieldProperties &properties = t->fieldProperties();
    const QString key = properties.primaryKeyAutoIncrement ? properties.primaryKeyName : QString();

    // INSERT INTO %1 (%2) VALUES (%3), written in place: the columns in one pass over
    // the names, their values in a second.
    const Changes names = orderedChanges(t->_changedProperties, t->model(), properties, t->_changedFields);
    const QLatin1String separator(", ");
    QString sql;
    sql.reserve(40 + tableName.size() + 32 * names.size());
    sql += QLatin1String("INSERT INTO ");
    sql += tableName;
    sql += QLatin1String(" (");
    bool first = true;
    for (const Change &c : names) {
        if (c.name == key)
            continue;
        if (!first)
            sql += separator;
        first = false;
        sql += c.name;
    }
    if (first) {
        // No column to write.
        sql = defaultValuesInsert(tableName);
    } else {
        sql += QLatin1String(") VALUES (");
        first = true;
        for (const Change &c : names) {
            if (c.name == key)
                continue;
            if (!first)
                sql += separator;
            first = false;
            const QVariant value = valueOf(t, c);
            if (!storeError(value).isEmpty())
                return QString();
            appendValue(sql, value);
        }
        sql += QLatin1Char(')');
    }
    if (!key.isEmpty())
        sql += insertKeyClause(key);
    removeTableNames(sql);
    return sql;
}

QString SqlGeneratorBase::updateRecord(Table *t, QString tableName)
{
    const FieldProperties &properties = t->fieldProperties();
    const QString &key = properties.primaryKeyName;

    // UPDATE %1 SET %2 WHERE %3=%4, written in place.
    const Changes names = orderedChanges(t->_changedProperties, t->model(), properties, t->_changedFields);
    QString sql;
    sql.reserve(32 + tableName.size() + 2 * key.size() + 40 * names.size());
    sql += QLatin1String("UPDATE ");
    sql += tableName;
    sql += QLatin1String(" SET ");
    bool first = true;
    for (const Change &c : names) {
        if (c.name == key)
            continue;
        if (!first)
            sql += QLatin1String(", ");
        first = false;
        sql += c.name;
        sql += QLatin1Char('=');
        const QVariant value = valueOf(t, c);
        if (!storeError(value).isEmpty())
            return QString();
        appendValue(sql, value);
    }

    const QVariant keyValue = t->primaryValue();
    sql += QLatin1String(" WHERE ");
    sql += key;
    sql += QLatin1Char('=');
    // An integer key is written as QVariant::toString() writes it, in place.
    if (keyValue.type() == QVariant::Int)
        SqlText::appendNumber(sql, *static_cast<const int *>(keyValue.constData()));
    else if (keyValue.type() == QVariant::LongLong)
        SqlText::appendNumber(sql, *static_cast<const qlonglong *>(keyValue.constData()));
    else
        sql += isNumberType(keyValue.type()) ? keyValue.toString() : stringLiteral(keyValue.toString());
    removeTableNames(sql);
    return sql;
}

QString SqlGeneratorBase::recordError(Table *t) const
{
    const Changes names = orderedChanges(t->_changedProperties, t->model(), t->fieldProperties(),
                                         t->_changedFields);
    for (const Change &c : names) {
        const QString error = storeError(valueOf(t, c));
        if (!error.isEmpty())
            return c.name + QLatin1String(": ") + error;
    }
    return QString();
}

QString SqlGeneratorBase::deleteRecord(Table *t, QString tableName)
{
    QString sql = QStringLiteral("DELETE FROM %1 WHERE %2=%3")
            .arg(tableName, t->primaryKey(), stringLiteral(t->primaryValue().toString()));
    replaceTableNames(sql);
    return sql;
}

QString SqlGeneratorBase::deleteRecords(QString tableName, QString where)
{
    QString sql = QLatin1String("DELETE FROM ") + tableName;
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where;
    replaceTableNames(sql);
    return sql;
}

QString SqlGeneratorBase::insertKeyClause(const QString &keyName) const
{
    Q_UNUSED(keyName)
    return QString();
}

// Empty column and value lists are no valid INSERT for most servers; this is the
// standard way to let every column take its default.
QString SqlGeneratorBase::defaultValuesInsert(const QString &tableName) const
{
    return QLatin1String("INSERT INTO ") + tableName + QLatin1String(" DEFAULT VALUES");
}

QVariant SqlGeneratorBase::insertedKey(QSqlQuery &query) const
{
    return query.lastInsertId();
}

} // namespace Orv
