#include "sqlgeneratorbase.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMetaProperty>
#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QTime>
#include <QtCore/QUuid>
#include <QtCore/QVarLengthArray>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include "database.h"
#include "databasemodel.h"
#include "propertyindex_p.h"
#include "table.h"
#include "tablemodel.h"

namespace Orv {

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

// Runs edit over the parts of a statement that lie outside quoted literals and
// quoted identifiers; those are copied as they are. A quote character doubled
// inside its own quotes stands for itself, as every dialect writes it.
template <typename Edit>
void editOutsideQuotes(QString &sql, Edit edit)
{
    QString result;
    result.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const int start = i;
        while (i < n && !isQuote(sql.at(i)))
            ++i;
        QString plain = sql.mid(start, i - start);
        edit(plain);
        result += plain;
        if (i == n)
            break;

        const QChar quote = sql.at(i);
        const int quoted = i++;
        while (i < n) {
            if (sql.at(i) == quote) {
                if (i + 1 < n && sql.at(i + 1) == quote) {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
        result += sql.midRef(quoted, i - quoted);
    }
    sql = result;
}

// Class names followed by a point become table names (joins over class names write
// them so).
void replaceClassNames(QString &sql, const DatabaseModel &model)
{
    editOutsideQuotes(sql, [&model](QString &plain) {
        for (const TableModel *t : model) {
            if (t->className().isEmpty())
                continue;
            plain.replace(t->className() + QLatin1Char('.'), t->name() + QLatin1Char('.'));
        }
    });
}

// Digits of n, zero-padded to width, written backwards from end.
void putDigits(QChar *end, int n, int width)
{
    for (int i = 0; i < width; ++i, n /= 10)
        *--end = QLatin1Char(char('0' + n % 10));
}

// Writes the text of QDateTime::toString(Qt::ISODate) to p, which has room for 20
// characters, and returns its length; 0 for a value left to Qt. Qt formats it through
// two printf-style calls; local and UTC times of years 1 to 9999, nearly every value
// an application stores, are written here to the same text.
int putIsoDateTime(QChar *p, const QDateTime &dt)
{
    const Qt::TimeSpec timeSpec = dt.timeSpec();
    if ((timeSpec != Qt::LocalTime && timeSpec != Qt::UTC) || !dt.isValid())
        return 0;
    int year, month, day;
    dt.date().getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return 0;
    const QTime time = dt.time();

    // yyyy-MM-ddTHH:mm:ss, then Z for UTC
    putDigits(p + 4, year, 4);
    p[4] = QLatin1Char('-');
    putDigits(p + 7, month, 2);
    p[7] = QLatin1Char('-');
    putDigits(p + 10, day, 2);
    p[10] = QLatin1Char('T');
    putDigits(p + 13, time.hour(), 2);
    p[13] = QLatin1Char(':');
    putDigits(p + 16, time.minute(), 2);
    p[16] = QLatin1Char(':');
    putDigits(p + 19, time.second(), 2);
    if (timeSpec != Qt::UTC)
        return 19;
    p[19] = QLatin1Char('Z');
    return 20;
}

QString isoDateTimeText(const QDateTime &dt)
{
    QChar buffer[20];
    const int n = putIsoDateTime(buffer, dt);
    return n ? QString(buffer, n) : dt.toString(Qt::ISODate);
}

// The base string literal of text, appended to sql.
void appendQuoted(QString &sql, const QString &text)
{
    const QChar quote(QLatin1Char('\''));
    const QChar *data = text.constData();
    sql += quote;
    int from = 0;
    for (int i = text.indexOf(quote); i >= 0; i = text.indexOf(quote, from)) {
        sql.append(data + from, i + 1 - from);
        sql += quote;
        from = i + 1;
    }
    sql.append(data + from, text.size() - from);
    sql += quote;
}

// The decimal text of n, as QString::number() writes it, appended to sql.
void appendNumber(QString &sql, qlonglong n)
{
    QChar buffer[24];
    QChar *end = buffer + 24;
    QChar *p = end;
    // Negated digit by digit, so that the smallest value needs no special case.
    const bool negative = n < 0;
    do {
        const int digit = int(n % 10);
        *--p = QLatin1Char(char('0' + (negative ? -digit : digit)));
        n /= 10;
    } while (n != 0);
    if (negative)
        *--p = QLatin1Char('-');
    sql.append(p, int(end - p));
}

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

SqlGeneratorBase::SqlGeneratorBase(Database *parent)
    : QObject(parent), _database(parent)
{
}

SqlGeneratorBase::~SqlGeneratorBase()
{
}

QString SqlGeneratorBase::masterDatabaseName(QString databaseName)
{
    Q_UNUSED(databaseName)
    return QString();
}

QString SqlGeneratorBase::createTable(TableModel *table)
{
    Q_UNUSED(table)
    return QString();
}

QString SqlGeneratorBase::fieldDeclare(FieldModel *field)
{
    QString declare = field->name + QLatin1Char(' ') + fieldType(field);
    if (field->notNull)
        declare += QLatin1String(" NOT NULL");
    return declare;
}

QString SqlGeneratorBase::relationDeclare(const RelationModel *relation)
{
    if (!relation)
        return QString();
    const QString master = relation->masterTable ? relation->masterTable->name()
                                                 : relation->masterClassName;
    return QStringLiteral("FOREIGN KEY (FK_%1) REFERENCES %2(%1)")
            .arg(relation->localColumn, master);
}

QStringList SqlGeneratorBase::diff(DatabaseModel lastModel, DatabaseModel newModel)
{
    QStringList names;
    for (const TableModel *t : qAsConst(lastModel))
        if (!names.contains(t->name()))
            names.append(t->name());
    for (const TableModel *t : qAsConst(newModel))
        if (!names.contains(t->name()))
            names.append(t->name());

    QStringList ret;
    for (const QString &name : qAsConst(names)) {
        const QString sql = diff(lastModel.tableByName(name), newModel.tableByName(name));
        if (!sql.isEmpty())
            ret.append(sql);
    }
    return ret;
}

QString SqlGeneratorBase::diff(FieldModel *oldField, FieldModel *newField)
{
    if (oldField && newField && *oldField == *newField)
        return QString();

    if (newField)
        return (oldField ? QLatin1String("MODIFY COLUMN ") : QLatin1String("ADD COLUMN "))
                + fieldDeclare(newField);
    if (oldField)
        return QLatin1String("DROP COLUMN ") + oldField->name;
    return QString();
}

QString SqlGeneratorBase::diff(TableModel *oldTable, TableModel *newTable)
{
    if (oldTable && newTable && *oldTable == *newTable)
        return QString();
    if (!newTable)
        return oldTable ? QLatin1String("DROP TABLE ") + oldTable->name() : QString();

    QStringList names;
    if (oldTable)
        names = oldTable->fieldsNames();
    const QStringList newNames = newTable->fieldsNames();
    for (const QString &name : newNames)
        if (!names.contains(name))
            names.append(name);

    QStringList columns;
    for (const QString &name : qAsConst(names)) {
        if (oldTable) {
            const QString sql = diff(oldTable->field(name), newTable->field(name));
            if (!sql.isNull())
                columns.append(sql);
        } else {
            columns.append(fieldDeclare(newTable->field(name)));
        }
    }

    const QString separator = QStringLiteral(",\n");
    if (oldTable)
        return QStringLiteral("ALTER TABLE %1 \n%2")
                .arg(newTable->name(), columns.join(separator));

    const QString key = newTable->primaryKey();
    if (!key.isNull())
        columns.append(QStringLiteral("CONSTRAINT pk_%1 PRIMARY KEY (%2)")
                       .arg(newTable->name(), key));
    return QStringLiteral("CREATE TABLE %1 \n(%2)").arg(newTable->name(), columns.join(separator));
}

QString SqlGeneratorBase::diffRelation(TableModel *oldTable, TableModel *newTable)
{
    if (!newTable)
        return QString();

    QStringList columns;
    if (oldTable) {
        const QList<RelationModel *> keys = oldTable->foregionKeys();
        for (const RelationModel *r : keys)
            if (!columns.contains(r->localColumn))
                columns.append(r->localColumn);
    }
    const QList<RelationModel *> keys = newTable->foregionKeys();
    for (const RelationModel *r : keys)
        if (!columns.contains(r->localColumn))
            columns.append(r->localColumn);

    QStringList items;
    for (const QString &column : qAsConst(columns)) {
        RelationModel *newRel = newTable->foregionKeyByField(column);
        RelationModel *oldRel = oldTable ? oldTable->foregionKeyByField(column) : nullptr;
        const QString sql = diff(oldRel, newRel);
        if (!sql.isNull())
            items.append(sql);
    }
    // Relations that stayed as they were need no statement at all.
    if (items.isEmpty())
        return QString();
    return QLatin1String("ALTER TABLE ") + newTable->name() + QLatin1Char('\n')
            + items.join(QStringLiteral(",\n"));
}

QString SqlGeneratorBase::diff(RelationModel *oldRel, RelationModel *newRel)
{
    if (!oldRel && newRel)
        return QStringLiteral("ADD CONSTRAINT FK_%1 FOREIGN KEY (%1) REFERENCES %2(%3)")
                .arg(newRel->localColumn,
                     newRel->masterTable ? newRel->masterTable->name() : QString(),
                     newRel->foreignColumn);
    if (oldRel && !newRel)
        return QLatin1String("DROP CONSTRAINT FK_") + oldRel->localColumn;
    return QString();
}

QString SqlGeneratorBase::join(const QString &mainTable, QList<RelationModel *> list,
                               QStringList *order)
{
    QString ret = mainTable;
    const QString clause = QStringLiteral(" INNER JOIN %3 ON %1.%2 = %3.%4");
    for (const RelationModel *r : qAsConst(list)) {
        const TableModel *master = r->masterTable;
        const TableModel *slave = r->slaveTable;
        if (!master || !slave)
            continue;
        if (master->name() == mainTable) {
            ret += clause.arg(master->name(), master->primaryKey(), slave->name(), r->localColumn);
            if (order)
                order->append(slave->name() + QLatin1Char('.') + slave->primaryKey());
        } else {
            ret += clause.arg(mainTable, r->localColumn, master->name(), master->primaryKey());
            if (order)
                order->append(master->name() + QLatin1Char('.') + master->primaryKey());
        }
    }
    return ret;
}

QString SqlGeneratorBase::join(const QStringList &list, QStringList *order)
{
    if (list.isEmpty())
        return QString();

    const QString mainClass = list.first();
    QString ret = QLatin1Char('[') + mainClass + QLatin1Char(']');
    if (list.count() == 1)
        return ret;

    DatabaseModel model = _database->model();
    const QString clause = QStringLiteral(" INNER JOIN [%1] ON %4.%2 = %1.%3");
    for (int i = 1; i < list.count(); ++i) {
        const QString &className = list.at(i);
        if (const RelationModel *r = model.relationByClassNames(mainClass, className)) {
            const QString key = r->masterTable ? r->masterTable->primaryKey() : QString();
            ret += clause.arg(className, key, r->localColumn, mainClass);
            if (order)
                order->append(mainClass + QLatin1Char('.') + key);
        } else if (const RelationModel *r = model.relationByClassNames(className, mainClass)) {
            const QString key = r->masterTable ? r->masterTable->primaryKey() : QString();
            ret += clause.arg(className, r->localColumn, key, mainClass);
            if (order)
                order->append(mainClass + QLatin1Char('.') + r->localColumn);
        }
    }
    return ret;
}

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
    if (!table)
        return QString();

    QStringList items;
    const QList<FieldModel *> fields = table->fields();
    for (const FieldModel *f : fields)
        items.append(table->name() + QLatin1Char('.') + f->name + QLatin1String(" AS ")
                     + recordAlias(table->name(), f->name));
    return items.join(QStringLiteral(", "));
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
            appendValue(sql, valueOf(t, c));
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
        appendValue(sql, valueOf(t, c));
    }

    const QVariant keyValue = t->primaryValue();
    sql += QLatin1String(" WHERE ");
    sql += key;
    sql += QLatin1Char('=');
    // An integer key is written as QVariant::toString() writes it, in place.
    if (keyValue.type() == QVariant::Int)
        appendNumber(sql, *static_cast<const int *>(keyValue.constData()));
    else if (keyValue.type() == QVariant::LongLong)
        appendNumber(sql, *static_cast<const qlonglong *>(keyValue.constData()));
    else
        sql += isNumberType(keyValue.type()) ? keyValue.toString() : stringLiteral(keyValue.toString());
    removeTableNames(sql);
    return sql;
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

QString SqlGeneratorBase::selectCommand(const QString &tableName, const PhraseList &fields,
                                        const ConditionalPhrase &where, const PhraseList &order,
                                        QList<RelationModel *> joins, int skip, int take)
{
    const DatabaseModel model = _database->model();

    QString select;
    if (!fields.data.isEmpty()) {
        select = createFieldPhrase(fields);
    } else {
        // Each table once, the main table first.
        QList<TableModel *> tables;
        if (TableModel *main = model.tableByName(tableName))
            tables.append(main);
        for (const RelationModel *r : qAsConst(joins)) {
            if (r->masterTable && !tables.contains(r->masterTable))
                tables.append(r->masterTable);
            if (r->slaveTable && !tables.contains(r->slaveTable))
                tables.append(r->slaveTable);
        }
        QStringList phrases;
        for (TableModel *t : qAsConst(tables))
            phrases.append(recordsPhrase(t));
        select = phrases.join(QStringLiteral(", "));
    }

    const QString orderText = createOrderPhrase(order);
    const QString whereText = createConditionalPhrase(where.data);
    QStringList joinedOrders;
    const QString from = join(tableName, joins, &joinedOrders);

    QString sql = QLatin1String("SELECT ") + select + QLatin1String(" FROM ") + from;
    appendWhere(sql, whereText);
    if (!orderText.isEmpty())
        sql += QLatin1String(" ORDER BY ") + orderText;

    replaceClassNames(sql, model);
    appendSkipTake(sql, skip, take);
    replaceTableNames(sql);
    return sql + QLatin1Char(' ');
}

QString SqlGeneratorBase::selectCommand(const QString &tableName, const AgregateType &t,
                                        const QString &agregateArg,
                                        const ConditionalPhrase &where,
                                        const QList<RelationModel *> &joins, int skip, int take)
{
    const QString whereText = createConditionalPhrase(where.data);
    QStringList joinedOrders;
    const QString from = join(tableName, joins, &joinedOrders);

    QString sql = QLatin1String("SELECT ") + agregateText(t, agregateArg)
            + QLatin1String(" FROM ") + from;
    appendWhere(sql, whereText);

    replaceClassNames(sql, _database->model());
    appendSkipTake(sql, skip, take);
    replaceTableNames(sql);
    return sql + QLatin1Char(' ');
}

// An empty condition selects every row, so no WHERE is written for it.
void SqlGeneratorBase::appendWhere(QString &sql, const QString &whereText)
{
    if (!whereText.isEmpty())
        sql += QLatin1String(" WHERE ") + whereText;
}

QString SqlGeneratorBase::deleteCommand(const QString &tableName, const ConditionalPhrase &where)
{
    QString sql = QLatin1String("DELETE FROM ") + tableName;
    const QString whereText = createConditionalPhrase(where.data);
    appendWhere(sql, whereText);
    replaceClassNames(sql, _database->model());
    replaceTableNames(sql);
    return sql;
}

QString SqlGeneratorBase::updateCommand(const QString &tableName,
                                        const AssignmentPhraseList &assigments,
                                        const ConditionalPhrase &where)
{
    QStringList items;
    for (const PhraseData *d : assigments.data)
        items.append(createConditionalPhrase(d));

    QString sql = QLatin1String("UPDATE ") + tableName + QLatin1String(" SET ")
            + items.join(QStringLiteral(", "));
    const QString whereText = createConditionalPhrase(where.data);
    appendWhere(sql, whereText);
    replaceClassNames(sql, _database->model());
    removeTableNames(sql);
    return sql;
}

QString SqlGeneratorBase::insertCommand(const QString &tableName,
                                        const AssignmentPhraseList &assigments)
{
    QStringList columns;
    QStringList values;
    for (const PhraseData *d : assigments.data) {
        columns.append(d->left ? QString::fromLatin1(d->left->fieldName) : QString());
        values.append(escapeValue(d->operand));
    }

    QString keyClause;
    if (const TableModel *table = _database->model().tableByName(tableName)) {
        const FieldModel *key = table->field(table->primaryKey());
        if (key && key->isAutoIncrement)
            keyClause = insertKeyClause(key->name);
    }

    if (columns.isEmpty())
        return defaultValuesInsert(tableName) + keyClause + QLatin1Char(';');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4;")
            .arg(tableName, columns.join(QStringLiteral(", ")),
                 values.join(QStringLiteral(", ")), keyClause);
}

QString SqlGeneratorBase::escapeValue(const QVariant &v) const
{
    switch (v.type()) {
    case QVariant::Invalid:
        qFatal("Invalud field value");
        return QString();

    case QVariant::Bool:
        return booleanLiteral(v.toBool());

    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Double:
        return v.toString();

    case QVariant::Char:
    case QVariant::String:
        return stringLiteral(v.toString());

    case QVariant::List:
    case QVariant::StringList: {
        QStringList items;
        const QStringList texts = v.toStringList();
        for (const QString &s : texts)
            items.append(stringLiteral(s));
        return QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    case QVariant::Date:
        return dateLiteral(v.toDate());
    case QVariant::Time:
        return timeLiteral(v.toTime());
    case QVariant::DateTime:
        return dateTimeLiteral(v.toDateTime());

    case QVariant::Point: {
        const QPoint p = v.toPoint();
        return QStringLiteral("POINT(%1 %2)").arg(p.x()).arg(p.y());
    }
    case QVariant::PointF: {
        const QPointF p = v.toPointF();
        return QStringLiteral("POINT(%1 %2)").arg(p.x(), 0, 'g', -1).arg(p.y(), 0, 'g', -1);
    }

    case QVariant::Uuid:
        return stringLiteral(v.toUuid().toString());

    case QVariant::ByteArray:
        return blobLiteral(v.toByteArray());

    default:
        qFatal("Invalud field value: type %s", v.typeName());
        return QString();
    }
}

void SqlGeneratorBase::appendValue(QString &sql, const QVariant &v) const
{
    sql += escapeValue(v);
}

bool SqlGeneratorBase::appendBaseLiteral(QString &sql, const QVariant &v) const
{
    switch (v.type()) {
    case QVariant::String:
        appendQuoted(sql, *static_cast<const QString *>(v.constData()));
        return true;
    case QVariant::Bool:
        sql += booleanLiteral(v.toBool());
        return true;
    case QVariant::Int:
    case QVariant::LongLong:
        appendNumber(sql, v.toLongLong());
        return true;
    case QVariant::DateTime: {
        QChar buffer[22];
        buffer[0] = QLatin1Char('\'');
        const int n = putIsoDateTime(buffer + 1, *static_cast<const QDateTime *>(v.constData()));
        if (!n)
            return false;
        // The ISO text holds no quote.
        buffer[n + 1] = QLatin1Char('\'');
        sql.append(buffer, n + 2);
        return true;
    }
    default:
        return false;
    }
}

QVariant SqlGeneratorBase::readValue(const QVariant::Type &type, const QVariant &dbValue)
{
    Q_UNUSED(type)
    return dbValue;
}

QString SqlGeneratorBase::phrase(const PhraseData *d) const
{
    if (!d)
        return QString();

    QString ret;
    switch (d->type) {
    case PhraseData::Field:
        ret = d->toString();
        break;
    case PhraseData::WithVariant:
        if (d->operatorCond == PhraseData::Between && d->operand.type() == QVariant::List) {
            const QVariantList range = d->operand.toList();
            ret = phrase(d->left) + QLatin1String(" BETWEEN ") + escapeValue(range.value(0))
                    + QLatin1String(" AND ") + escapeValue(range.value(1));
        } else {
            ret = phrase(d->left) + QLatin1Char(' ') + operatorString(d->operatorCond)
                    + QLatin1Char(' ') + escapeValue(d->operand);
        }
        break;
    case PhraseData::WithOther:
        ret = phrase(d->left) + QLatin1Char(' ') + operatorString(d->operatorCond)
                + QLatin1Char(' ') + phrase(d->right);
        break;
    case PhraseData::WithoutOperand:
        ret = phrase(d->left) + QLatin1Char(' ') + operatorString(d->operatorCond);
        break;
    default:
        ret = QStringLiteral("<FAIL>");
    }

    if (d->operatorCond == PhraseData::And || d->operatorCond == PhraseData::Or)
        ret = QLatin1Char('(') + ret + QLatin1Char(')');
    return ret;
}

QString SqlGeneratorBase::operatorString(const PhraseData::Condition &cond) const
{
    switch (cond) {
    case PhraseData::Equal:
        return QStringLiteral("=");
    case PhraseData::Less:
        return QStringLiteral("<");
    case PhraseData::LessEqual:
        return QStringLiteral("<=");
    case PhraseData::Null:
        return QStringLiteral("IS NULL");
    case PhraseData::In:
        return QStringLiteral("IN");
    case PhraseData::Like:
        return QStringLiteral("LIKE");
    case PhraseData::NotEqual:
        return QStringLiteral("<>");
    case PhraseData::GreaterEqual:
        return QStringLiteral(">=");
    case PhraseData::Greater:
        return QStringLiteral(">");
    case PhraseData::NotNull:
        return QStringLiteral("IS NOT NULL");
    case PhraseData::NotIn:
        return QStringLiteral("NOT IN");
    case PhraseData::NotLike:
        return QStringLiteral("NOT LIKE");
    case PhraseData::And:
        return QStringLiteral("AND");
    case PhraseData::Or:
        return QStringLiteral("OR");
    case PhraseData::Add:
        return QStringLiteral("+");
    case PhraseData::Minus:
        return QStringLiteral("-");
    case PhraseData::Multiple:
        return QStringLiteral("*");
    case PhraseData::Divide:
        return QStringLiteral("/");
    case PhraseData::Mod:
        return QStringLiteral("MOD");
    case PhraseData::Between:
        return QStringLiteral("BETWEEN");
    default:
        return QStringLiteral("<FAIL cond> %1").arg(int(cond));
    }
}

// Pages the rows of a statement. A negative skip or take, not only -1, is "not
// set"; a dialect pages only when skip is set, and reads a take that isn't as
// "all the rest". The base knows no paging.
void SqlGeneratorBase::appendSkipTake(QString &sql, int skip, int take)
{
    Q_UNUSED(sql)
    Q_UNUSED(skip)
    Q_UNUSED(take)
}

QString SqlGeneratorBase::escapeIdentifier(const QString &name) const
{
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

// A table of the model as the query commands name it, quoted.
QString SqlGeneratorBase::tableReference(const QString &tableName) const
{
    return escapeIdentifier(tableName);
}

QString SqlGeneratorBase::recordAlias(const QString &tableName, const QString &fieldName) const
{
    return QStringLiteral("[%1.%2]").arg(tableName, fieldName);
}

QString SqlGeneratorBase::booleanLiteral(bool value) const
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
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

QStringList SqlGeneratorBase::migrationCommands(const DatabaseModel &lastModel,
                                                const DatabaseModel &newModel)
{
    return diff(lastModel, newModel);
}

QString SqlGeneratorBase::stringLiteral(const QString &text) const
{
    // One allocation for the common text without quotes in it.
    QString quoted;
    quoted.reserve(text.size() + 2);
    appendQuoted(quoted, text);
    return quoted;
}

QString SqlGeneratorBase::blobLiteral(const QByteArray &data) const
{
    return QLatin1String("X'") + QString::fromLatin1(data.toHex()) + QLatin1Char('\'');
}

QString SqlGeneratorBase::dateLiteral(const QDate &value) const
{
    return stringLiteral(value.toString(Qt::ISODate));
}

QString SqlGeneratorBase::timeLiteral(const QTime &value) const
{
    return stringLiteral(value.toString(Qt::ISODate));
}

QString SqlGeneratorBase::dateTimeLiteral(const QDateTime &value) const
{
    return stringLiteral(isoDateTimeText(value));
}

// unit is one of year, month, day, hour, minute and second; count a whole number.
QString SqlGeneratorBase::dateAddition(const QString &unit, const QString &count,
                                       const QString &expression) const
{
    return QStringLiteral("DATEADD(%1, %2, %3)").arg(unit, count, expression);
}

// The schema statements write table and column names bare; this is the name the
// server lists such a declaration under, in QSqlDatabase::tables() and records.
QString SqlGeneratorBase::catalogName(const QString &declaredName) const
{
    return declaredName;
}

// Whether opening a connection to databaseName makes the database, so that it is
// new without having been missing; servers refuse the connection instead.
bool SqlGeneratorBase::createsDatabaseOnOpen(const QString &databaseName) const
{
    Q_UNUSED(databaseName)
    return false;
}

// Whether a failed opening failed only because the database is not there yet, so
// that creating it through masterDatabaseName() is worth a try.
bool SqlGeneratorBase::isMissingDatabaseError(const QSqlError &error,
                                              const QString &databaseName) const
{
    Q_UNUSED(error)
    Q_UNUSED(databaseName)
    return false;
}

QString SqlGeneratorBase::createDatabase(const QString &databaseName) const
{
    // The name comes from the settings; quoted, it can only ever name a database.
    return QLatin1String("CREATE DATABASE ") + escapeIdentifier(databaseName);
}

QString SqlGeneratorBase::connectOptions() const
{
    return QString();
}

QStringList SqlGeneratorBase::sessionCommands() const
{
    return QStringList();
}

// For columns that hold no zone and come back from the driver as local time: the
// local wall-clock time keeps the moment, whatever zone the value was given in.
// Such servers take no empty text for a date-time, so a null one is NULL.
QString SqlGeneratorBase::localDateTimeLiteral(const QDateTime &value) const
{
    if (!value.isValid())
        return QStringLiteral("NULL");
    const QDateTime local = value.toLocalTime();
    return stringLiteral(local.toString(local.time().msec()
                                        ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString SqlGeneratorBase::createConditionalPhrase(const PhraseData *d) const
{
    if (!d)
        return QString();

    PhraseData::Condition op = d->operatorCond;
    if (d->isNot && op <= 19)
        op = static_cast<PhraseData::Condition>((op + 10) % 20);

    QString ret;
    switch (d->type) {
    case PhraseData::Field:
        ret = d->toString();
        break;

    case PhraseData::WithVariant: {
        const char *unit = nullptr;
        switch (op) {
        case PhraseData::AddYears: unit = "year"; break;
        case PhraseData::AddMonths: unit = "month"; break;
        case PhraseData::AddDays: unit = "day"; break;
        case PhraseData::AddHours: unit = "hour"; break;
        case PhraseData::AddMinutes: unit = "minute"; break;
        case PhraseData::AddSeconds: unit = "second"; break;
        default: break;
        }
        if (unit) {
            ret = dateAddition(QLatin1String(unit), d->operand.toString(),
                               createConditionalPhrase(d->left));
        } else if (op == PhraseData::Between && d->operand.type() == QVariant::List) {
            const QVariantList range = d->operand.toList();
            ret = createConditionalPhrase(d->left) + QLatin1String(" BETWEEN ")
                    + escapeValue(range.value(0)) + QLatin1String(" AND ")
                    + escapeValue(range.value(1));
        } else {
            ret = createConditionalPhrase(d->left) + QLatin1Char(' ') + operatorString(op)
                    + QLatin1Char(' ') + escapeValue(d->operand);
        }
        break;
    }

    case PhraseData::WithOther:
        ret = createConditionalPhrase(d->left) + QLatin1Char(' ') + operatorString(op)
                + QLatin1Char(' ') + createConditionalPhrase(d->right);
        break;

    case PhraseData::WithoutOperand:
        ret = createConditionalPhrase(d->left) + QLatin1Char(' ') + operatorString(op);
        break;

    default:
        ret = QStringLiteral("<FAIL phrase>");
    }

    if (d->operatorCond == PhraseData::And || d->operatorCond == PhraseData::Or)
        ret = QLatin1Char('(') + ret + QLatin1Char(')');
    return ret;
}

QString SqlGeneratorBase::createFieldPhrase(const PhraseList &ph)
{
    QStringList items;
    for (const PhraseData *d : qAsConst(ph.data)) {
        if (d->isNot)
            qCDebug(orvSql) << "Operator ! is ignored in fields phrase";
        items.append(d->toString());
    }
    return items.join(QStringLiteral(", "));
}

QString SqlGeneratorBase::createOrderPhrase(const PhraseList &ph)
{
    QStringList items;
    for (const PhraseData *d : qAsConst(ph.data)) {
        QString item = d->toString();
        if (d->isNot)
            item += QLatin1String(" DESC");
        items.append(item);
    }
    return items.join(QStringLiteral(", "));
}

void SqlGeneratorBase::createInsertPhrase(const AssignmentPhraseList &ph, QString &fields,
                                          QString &values)
{
    const QString separator = QStringLiteral(", ");
    for (const PhraseData *d : ph.data) {
        QString field;
        QString value;
        if (d->type == PhraseData::WithVariant) {
            field = d->left->toString();
            value = escapeValue(d->operand);
        } else if (d->type == PhraseData::WithOther) {
            field = d->left->toString();
            value = d->right->toString();
        } else {
            qFatal("Invalid insert command");
        }
        if (!fields.isEmpty())
            fields += separator;
        fields += field;
        if (!values.isEmpty())
            values += separator;
        values += value;
    }
}

QString SqlGeneratorBase::agregateText(const AgregateType &t, const QString &arg) const
{
    switch (t) {
    case Count:
        return QLatin1String("COUNT(") + arg + QLatin1Char(')');
    case Min:
        return QLatin1String("MIN(") + arg + QLatin1Char(')');
    case Max:
        return QLatin1String("MAX(") + arg + QLatin1Char(')');
    case Average:
        return QLatin1String("AVG(") + arg + QLatin1Char(')');
    case SignleField:
        return arg;
    }
    return QString();
}

QString SqlGeneratorBase::fromTableText(const QString &tableName, QString &joinClassName,
                                        QString &orderBy) const
{
    if (joinClassName.isNull())
        return tableName;

    const QString childTable = _database->tableName(joinClassName);
    DatabaseModel model = _database->model();
    const RelationModel *r = model.relationByTableNames(tableName, childTable);
    if (!r) {
        qCWarning(orvSql, "Relation between table %s and class %s (%s) not exists!",
                  qPrintable(tableName), qPrintable(joinClassName),
                  childTable.isEmpty() ? "NULL" : qPrintable(childTable));
        joinClassName = QString();
        return tableName;
    }

    const TableModel *main = model.tableByName(tableName);
    const QString key = main ? main->primaryKey() : QString();
    orderBy = tableName + QLatin1Char('.') + key;
    return QStringLiteral("%1 INNER JOIN %2 ON (%1.%3 = %2.%4)")
            .arg(tableName, childTable, key, r->localColumn);
}

void SqlGeneratorBase::replaceTableNames(QString &command)
{
    // Every name this pass changes is bracketed; record statements rarely hold one.
    if (!command.contains(QLatin1Char('[')))
        return;
    const QSet<TableModel *> models = TableModel::allModels();
    editOutsideQuotes(command, [this, &models](QString &plain) {
        for (const TableModel *t : models) {
            if (t->className().isEmpty())
                continue;
            plain.replace(QLatin1Char('[') + t->className() + QLatin1Char(']'),
                          tableReference(t->name()));
        }
    });
}

void SqlGeneratorBase::removeTableNames(QString &command)
{
    if (!command.contains(QLatin1Char('[')))
        return;
    const QSet<TableModel *> models = TableModel::allModels();
    editOutsideQuotes(command, [&models](QString &plain) {
        for (const TableModel *t : models) {
            if (t->className().isEmpty())
                continue;
            plain.remove(QLatin1Char('[') + t->className() + QLatin1String("]."));
        }
    });
}

} // namespace Orv
