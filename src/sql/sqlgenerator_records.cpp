// SPDX-License-Identifier: MIT
// Record statements: the INSERT, UPDATE and DELETE of rows, one or many to a statement.
#include "sqlgeneratorbase.h"
#include "sqlgeneratorbase_p.h"

#include <QtCore/QSet>
#include <QtSql/QSqlQuery>

#include "tablemodel.h"

namespace Orv {

namespace {

// A key of a record's text: a number as its number, any other value as a text.
QString keyLiteral(const SqlGeneratorBase &g, const QVariant &key)
{
    // Integers are written as bare digits, so an integer key is compared as a number and not as a
    // quoted text.
    if (SqlCodec::isInteger(key.userType()))
        return SqlCodec::integerText(key);
    if (key.userType() == QMetaType::Double)
        return key.toString();
    return g.stringLiteral(key.toString());
}

} // namespace

QString SqlGeneratorBase::recordsPhrase(TableModel *table)
{
    return recordsText(table, false);
}

// Builds one "table.column AS alias" item per field, joined by commas. With forResult the column
// goes through resultColumn() first; the alias is the same in both forms, so a reader of the
// result finds a field by one name either way. A null table gives a null string.
QString SqlGeneratorBase::recordsText(TableModel *table, bool forResult)
{
    if (!table)
        return QString();

    QStringList items;
    const QString tableName = quotedName(table->name());
    const QList<FieldModel *> fields = table->fields();
    for (const FieldModel *f : fields) {
        const QString column = tableName + QLatin1Char('.') + quotedName(f->name);
        items.append((forResult ? resultColumn(column, f) : column) + QLatin1String(" AS ")
                     + recordAlias(table->name(), f->name));
    }
    return items.join(QStringLiteral(", "));
}

// Takes the context of the rendering in progress, if any: inside bound() the row's values become
// placeholders of that statement, elsewhere they are written as literals.
QString SqlGeneratorBase::rowText(const RowChange &c) const
{
    return rowText(legacyContext(), c);
}

// Writes one value of a row, as a literal without a statement and as a placeholder with one. The
// parameter records index and row, not just the value, so that bindParameters() can later fill the
// same text from another row.
QString SqlGeneratorBase::columnValueText(const SqlRenderContext &context, const RowChange &change,
                                          int index, int row) const
{
    const SqlColumn column{change.tableName, change.columns.value(index)};
    // An index outside the values reads as an invalid QVariant instead of failing. As that branch
    // is a temporary, the whole expression is a copy whose life the reference extends.
    const QVariant &v = index >= 0 && index < change.values.size() ? change.values.at(index)
                                                                     : QVariant();
    if (!context.statement)
        return escapeColumnValue(v, column);
    SqlParameter parameter;
    parameter.source = SqlParameter::Column;
    parameter.index = index;
    parameter.row = row;
    parameter.column = column;
    return parameterText(context, std::move(parameter), v);
}

// The key's counterpart of columnValueText(): the parameter is marked as Key and needs no index,
// since a row has one key.
QString SqlGeneratorBase::keyValueText(const SqlRenderContext &context, const RowChange &change,
                                       int row) const
{
    const SqlColumn column{change.tableName, change.keyName};
    if (!context.statement)
        return escapeColumnValue(change.key, column);
    SqlParameter parameter;
    parameter.source = SqlParameter::Key;
    parameter.row = row;
    parameter.column = column;
    return parameterText(context, std::move(parameter), change.key);
}

QString SqlGeneratorBase::rowText(const SqlRenderContext &context, const RowChange &c) const
{
    // With a statement, a value that cannot be bound is reported in the statement's error by
    // parameterText(), so the check below is needed for literals alone.
    const bool binding = context.statement;
    // A value the database cannot keep has no literal: the text is then null, as no
    // statement could write the row.
    if (!binding)
        for (const QVariant &v : c.values)
            if (!storeError(v).isEmpty())
                return QString();
    const QString table = quotedName(c.tableName);
    const QLatin1String separator(", ");
    QString sql;
    switch (c.kind) {
    case RowChange::Insert: {
        if (c.columns.isEmpty()) {
            sql = defaultValuesInsert(table);
        } else {
            QString values;
            // An estimate to save reallocations, not a limit: a quoted table name of 7 characters
            // and 5 columns reserve 40 + 7 + 24 * 5 = 167 characters.
            sql.reserve(40 + table.size() + 24 * c.columns.size());
            sql += QLatin1String("INSERT INTO ");
            sql += table;
            sql += QLatin1String(" (");
            // Names and values grow in one pass, in the same order, so the n-th value belongs to
            // the n-th name and the parameters are recorded in the order of their placeholders.
            for (int i = 0; i < c.columns.size(); ++i) {
                if (i) {
                    sql += separator;
                    values += separator;
                }
                sql += quotedName(c.columns.at(i));
                values += columnValueText(context, c, i);
            }
            sql += QLatin1String(") VALUES (");
            sql += values;
            sql += QLatin1Char(')');
        }
        // The clause is the dialect's; the base one is empty, and the key is then read with
        // insertedKey().
        if (c.returnsKey)
            sql += insertKeyClause(quotedName(c.keyName));
        return sql;
    }
    case RowChange::Update: {
        // Nothing to write: no statement at all.
        if (c.columns.isEmpty())
            return QString();
        sql += QLatin1String("UPDATE ");
        sql += table;
        sql += QLatin1String(" SET ");
        for (int i = 0; i < c.columns.size(); ++i) {
            if (i)
                sql += separator;
            sql += quotedName(c.columns.at(i));
            sql += QLatin1Char('=');
            sql += columnValueText(context, c, i);
        }
        sql += QLatin1String(" WHERE ");
        sql += quotedName(c.keyName);
        sql += QLatin1Char('=');
        // The key is rendered after the SET values because parameters are recorded as they are
        // rendered. An update of two columns records column 0, column 1, then the key, just as the
        // placeholders stand in the text.
        if (binding)
            sql += keyValueText(context, c);
        else
            sql += keyLiteral(*this, c.key);
        return sql;
    }
    case RowChange::Delete:
        sql = QLatin1String("DELETE FROM ") + table + QLatin1String(" WHERE ")
                + quotedName(c.keyName) + QLatin1Char('=');
        sql += binding ? keyValueText(context, c) : stringLiteral(c.key.toString());
        return sql;
    }
    return sql;
}

// The lambda takes a context, which selects the const overload of bound(). That one leaves the
// parameters' sources as rendered, so the text can be bound again for another row.
SqlStatement SqlGeneratorBase::rowStatement(const RowChange &change)
{
    return bound([this, &change](const SqlRenderContext &context) { return rowText(context, change); });
}

// Binds one value to a placeholder already in the text. False means that this text does not fit
// the value, and nothing has been appended to the statement.
bool SqlGeneratorBase::bindParameter(SqlStatement *statement, const SqlParameter &parameter,
                                     const QVariant &value) const
{
    // A value only its rendering knows the source of can't be found for another row.
    if (parameter.source == SqlParameter::Rendered)
        return false;
    QString error;
    // Bound as a value of its column, which the dialect may keep in a form of its own.
    QVariant bound = bindValue(value, &error, parameter.column);
    // A value that needs another placeholder needs another text.
    if (!error.isEmpty() || placeholder(value) != parameter.placeholder)
        return false;
    statement->values.append(std::move(bound));
    return true;
}

// Refills the values of a statement rendered by rowStatement(), keeping its text. After false the
// values may be only partly filled, so the statement must not be run with them; the row needs a
// rendering of its own.
bool SqlGeneratorBase::bindParameters(SqlStatement *statement, const RowChange &change) const
{
    statement->values.clear();
    statement->values.reserve(statement->parameters.size());
    for (const SqlParameter &p : qAsConst(statement->parameters)) {
        const QVariant &v = p.source == SqlParameter::Constant ? p.value
                : p.source == SqlParameter::Key ? change.key
                : p.index >= 0 && p.index < change.values.size() ? change.values.at(p.index)
                                                                  : QVariant();
        // A parameter of a row other than 0 comes from a batch, which a single change cannot fill.
        // A column index past the values is refused here, as it would otherwise bind a null.
        if (p.row != 0 || (p.source == SqlParameter::Column && p.index >= change.values.size())
                || !bindParameter(statement, p, v))
            return false;
    }
    return true;
}

// The batch form: each parameter names the row it reads. Kind, table and columns are not compared,
// and rows beyond those the parameters name are not looked at, so the list must have the shape and
// length the statement was rendered for.
bool SqlGeneratorBase::bindParameters(SqlStatement *statement, const QVector<RowChange> &changes) const
{
    statement->values.clear();
    statement->values.reserve(statement->parameters.size());
    for (const SqlParameter &p : qAsConst(statement->parameters)) {
        // A constant carries its own value and belongs to no row, so it is bound before the row
        // number is checked.
        if (p.source == SqlParameter::Constant) {
            if (!bindParameter(statement, p, p.value))
                return false;
            continue;
        }
        if (p.row < 0 || p.row >= changes.size())
            return false;
        const RowChange &change = changes.at(p.row);
        if (p.source == SqlParameter::Column && (p.index < 0 || p.index >= change.values.size()))
            return false;
        if (!bindParameter(statement, p, p.source == SqlParameter::Key ? change.key
                                                                       : change.values.at(p.index)))
            return false;
    }
    return true;
}

QString SqlGeneratorBase::batchKeyClause(const QString &keyName) const
{
    return insertKeyClause(keyName);
}

// Reads the first column of each remaining result row, in the order the server returns them. The
// rows argument only reserves space; the result may hold fewer or more keys.
QVector<QVariant> SqlGeneratorBase::batchKeys(QSqlQuery &query, int rows) const
{
    QVector<QVariant> keys;
    keys.reserve(rows);
    while (query.next())
        keys.append(readKey(query.value(0)));
    return keys;
}

QString SqlGeneratorBase::batchKeyCheckCommand(const QString &tableName, const QString &keyName) const
{
    Q_UNUSED(tableName)
    Q_UNUSED(keyName)
    return QString();
}

bool SqlGeneratorBase::batchKeysFollow(const QVariant &checked, int rows) const
{
    Q_UNUSED(checked)
    Q_UNUSED(rows)
    return true;
}

SqlStatement SqlGeneratorBase::batchStatement(const QVector<RowChange> &changes)
{
    // The statement names the first row's columns for every row: a row with other
    // columns would write another's values, or NULL, into columns it never changed.
    for (const RowChange &c : changes) {
        // Read inside the loop, so an empty list never reaches first(); it passes on to
        // batchText(), which gives a null text.
        const RowChange &first = changes.first();
        // A delete names only the key, so differing columns do not matter there.
        if (c.kind != first.kind || c.tableName != first.tableName || c.keyName != first.keyName
                || (c.kind != RowChange::Delete && c.columns != first.columns)) {
            SqlStatement refused;
            refused.error = QStringLiteral("rows of one statement must be changes of one kind to "
                                           "the same columns of one table");
            return refused;
        }
    }
    // Capturing by reference is enough, because bound() calls the lambda before it returns.
    return bound([this, &changes](const SqlRenderContext &context) {
        return batchText(context, changes);
    });
}

QString SqlGeneratorBase::batchText(const SqlRenderContext &context,
                                    const QVector<RowChange> &changes) const
{
    if (changes.isEmpty())
        return QString();
    const RowChange &first = changes.first();
    const QString table = quotedName(first.tableName);
    const QLatin1String separator(", ");
    QString sql;
    if (first.kind == RowChange::Delete) {
        sql = QLatin1String("DELETE FROM ") + table + QLatin1String(" WHERE ")
                + quotedName(first.keyName) + QLatin1String(" IN (");
        for (int i = 0; i < changes.size(); ++i) {
            if (i)
                sql += separator;
            sql += keyValueText(context, changes.at(i), i);
        }
        return sql + QLatin1Char(')');
    }
    if (first.kind == RowChange::Update) {
        // Each row's values go by its key; the keys are distinct, so no WHEN hides
        // another.
        const QString key = quotedName(first.keyName);
        // Two rows and one column give "SET a = CASE id WHEN k0 THEN v0 WHEN k1 THEN v1 END WHERE
        // id IN (k0, k1)". Keys are rendered anew at each place, so R rows and C columns take 2 *
        // R * C + R parameters: here 6.
        sql = QLatin1String("UPDATE ") + table + QLatin1String(" SET ");
        for (int i = 0; i < first.columns.size(); ++i) {
            if (i)
                sql += separator;
            sql += quotedName(first.columns.at(i)) + QLatin1String(" = CASE ") + key;
            for (int r = 0; r < changes.size(); ++r) {
                sql += QLatin1String(" WHEN ");
                sql += keyValueText(context, changes.at(r), r);
                sql += QLatin1String(" THEN ");
                sql += columnValueText(context, changes.at(r), i, r);
            }
            sql += QLatin1String(" END");
        }
        // The CASE has no ELSE and yields NULL for an unlisted key. Without this condition the
        // update would reach the table's other rows and set their columns to NULL.
        sql += QLatin1String(" WHERE ") + key + QLatin1String(" IN (");
        for (int i = 0; i < changes.size(); ++i) {
            if (i)
                sql += separator;
            sql += keyValueText(context, changes.at(i), i);
        }
        return sql + QLatin1Char(')');
    }
    sql = QLatin1String("INSERT INTO ") + table + QLatin1String(" (");
    for (int i = 0; i < first.columns.size(); ++i) {
        if (i)
            sql += separator;
        sql += quotedName(first.columns.at(i));
    }
    sql += QLatin1String(") VALUES ");
    for (int r = 0; r < changes.size(); ++r) {
        const RowChange &c = changes.at(r);
        sql += r ? QLatin1String(", (") : QLatin1String("(");
        // The names came from the first row, so each row must hold one value per column, in that
        // order.
        for (int i = 0; i < c.values.size(); ++i) {
            if (i)
                sql += separator;
            sql += columnValueText(context, c, i, r);
        }
        sql += QLatin1Char(')');
    }
    // The first row decides for the whole statement whether keys are returned.
    if (first.returnsKey)
        sql += batchKeyClause(quotedName(first.keyName));
    return sql;
}

// Both arguments are SQL text and are inserted unquoted; replaceTableNames() then works on the
// finished statement, condition included. An empty condition deletes all rows of the table.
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
    // The name is inserted as it is, so it must come already quoted, as rowText() passes it.
    return QLatin1String("INSERT INTO ") + tableName + QLatin1String(" DEFAULT VALUES");
}

QVariant SqlGeneratorBase::insertedKey(QSqlQuery &query) const
{
    // Must be asked of the query that ran the insert, before it runs anything else. Qt gives an
    // invalid QVariant when the driver cannot report the id.
    return query.lastInsertId();
}

} // namespace Orv
