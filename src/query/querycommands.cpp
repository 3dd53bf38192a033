// SPDX-License-Identifier: MIT
// The terminal commands of a query: rows, count, aggregates, update, remove, insert, models.
#include "querybase.h"
#include "querybase_p.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlQueryModel>
#include <QtSql/QSqlRecord>

#include "database.h"
#include "databasemodel.h"
#include "localtimecache_p.h"
#include "materializer_p.h"
#include "sqlgeneratorbase.h"
#include "statements_p.h"
#include "tablemodel.h"

// The statements a query runs, on the state its builder calls left.

namespace Orv {

// Every command on a self-deleting query releases it, whether it succeeded or not:
// nothing can reach the query afterwards. The failure stays readable on the
// database.

QList<Table *> QueryBase::fetchRows(RowFactory createRow)
{
    Q_D(Query);
    QList<Table *> result;
    if (!isUsable()) {
        deleteLaterIfAuto();
        return result;
    }

    // The columns in the forms the dialect reads fastest; sqlCommand() shows the select.
    // Read once, front to back: the driver keeps no rows it has handed over. A list
    // of fields names its columns without aliases, which some drivers tell apart by
    // asking the server for their tables, and cannot while a result streams in.
    QSqlQuery q(d->database->database());
    q.setForwardOnly(d->fieldPhrase.data.isEmpty());
    if (run(q, [&](const SqlRenderContext &context) {
            return d->database->sqlGenertor()->resultSelectCommand(context, d->tableName, d->fieldPhrase,
                    d->wherePhrase, d->orderPhrase, d->relations, d->pagingSkip(), d->take);
        })) {
        result = readRows(q, createRow);
    }

    deleteLaterIfAuto();
    return result;
}

QList<Table *> QueryBase::readRows(QSqlQuery &q, RowFactory createRow)
{
    Q_D(Query);
    QList<Table *> result;
    Materializer materializer(*d, q.record());
    if (!materializer.isEmpty()) {
        result = materializer.read(q, createRow, this);
        d->rowsLog.read(materializer.recordsRead());
        if (!materializer.errorText().isEmpty()) {
            fail(QSqlError(materializer.errorText(), QString(), QSqlError::UnknownError));
            result.clear();
        } else if (q.lastError().isValid()) {
            // A result that broke off while it was read is no result.
            fail(Statements::driverFailed(d->database, q.lastError()));
            materializer.discard();
            result.clear();
        }
    }
    return result;
}

QList<Table *> QueryBase::fetchSqlRows(RowFactory createRow, const QString &sql, const QVariantList &values)
{
    Q_D(Query);
    if (!d->database)
        return fetchStatementRows(createRow, SqlStatement());
    return fetchStatementRows(createRow, Statements::applicationStatement(
                                                 sql, values, Statements::backslashEscapes(d->database)));
}

QList<Table *> QueryBase::fetchSqlRows(RowFactory createRow, const QString &sql, const QVariantMap &values)
{
    Q_D(Query);
    if (!d->database)
        return fetchStatementRows(createRow, SqlStatement());
    return fetchStatementRows(createRow, Statements::applicationStatement(
                                                 sql, values, Statements::backslashEscapes(d->database)));
}

// The application's select in the place of the table: the rows are read through the
// same records, result forms and materializer as the query's own select.
QList<Table *> QueryBase::fetchStatementRows(RowFactory createRow, const SqlStatement &statement)
{
    Q_D(Query);
    QList<Table *> result;
    if (!isUsable()) {
        deleteLaterIfAuto();
        return result;
    }
    // The application's values come first, as its text does; the query's conditions,
    // order and paging apply to its rows.
    const SqlStatement outer = d->database->sqlGenertor()->bound([&](const SqlRenderContext &context) {
        return d->database->sqlGenertor()->sqlRowsCommand(context, d->tableName, statement.text,
                                                          d->wherePhrase, d->orderPhrase,
                                                          d->pagingSkip(), d->take);
    });
    SqlStatement rows(outer.text, statement.values + outer.values,
                      statement.error.isEmpty() ? outer.error : statement.error);
    if (rows.error.isEmpty() && (!d->fieldPhrase.data.isEmpty() || !d->joins.isEmpty()
                                 || !d->relations.isEmpty() || !d->groupFields.isEmpty()
                                 || !d->having.isEmpty() || d->distinct))
        rows.error = QStringLiteral("A query of %1 from SQL takes no joins, grouping or projection "
                                    "of its own").arg(d->className);
    QSqlQuery q(d->database->database());
    q.setForwardOnly(true);
    if (Statements::run(d->database, &q, rows, &d->rowsLog)) {
        d->lastError = QSqlError();
        result = readRows(q, createRow);
    } else {
        d->lastError = d->database->lastError();
        qCWarning(orvQuery, "Query failed: %s; Command=%s", qPrintable(d->lastError.text()),
                  qPrintable(rows.text));
    }
    deleteLaterIfAuto();
    return result;
}

QVariant QueryBase::aggregate(int type, const AbstractFieldPhrase &f)
{
    Q_D(Query);
    QVariant result;
    if (isUsable()) {
        QSqlQuery q(d->database->database());
        // An aggregate always has its one row; none means the statement failed.
        if (run(q, [&](const SqlRenderContext &context) {
                return d->database->sqlGenertor()->aggregateCommand(context, d->tableName,
                        static_cast<SqlGeneratorBase::AgregateType>(type), f.data, d->wherePhrase,
                        d->relations, -1, -1);
            })) {
            const bool read = q.next();
            d->rowsLog.read(read ? 1 : 0);
            result = QVariant(read ? q.value(0).toInt() : 0);
        }
    }
    deleteLaterIfAuto();
    return result;
}

int QueryBase::countRows()
{
    Q_D(Query);
    int count = -1;
    if (isUsable()) {
        QSqlQuery q(d->database->database());
        // COUNT(*): the aggregate of no column.
        if (run(q, [&](const SqlRenderContext &context) {
                return d->database->sqlGenertor()->aggregateCommand(context, d->tableName,
                        SqlGeneratorBase::Count, nullptr, d->wherePhrase, d->relations, -1, -1);
            })) {
            const bool read = q.next();
            d->rowsLog.read(read ? 1 : 0);
            count = read ? q.value(0).toInt() : 0;
        }
    }
    deleteLaterIfAuto();
    return count;
}

QVariant QueryBase::averageValue(const AbstractFieldPhrase &f)
{
    return aggregate(SqlGeneratorBase::Average, f);
}

QVariant QueryBase::maxValue(const AbstractFieldPhrase &f)
{
    return aggregate(SqlGeneratorBase::Max, f);
}

QVariant QueryBase::minValue(const AbstractFieldPhrase &f)
{
    return aggregate(SqlGeneratorBase::Min, f);
}

// The generator's form of a term; the handles stay with the term, which outlives the render.
static SqlGeneratorBase::AggregateTerm sqlTerm(const AggregateTerm &term)
{
    SqlGeneratorBase::AggregateTerm t;
    switch (term.kind) {
    case AggregateTerm::Field: t.type = SqlGeneratorBase::SingleField; break;
    case AggregateTerm::Count: t.type = SqlGeneratorBase::Count; break;
    case AggregateTerm::Sum: t.type = SqlGeneratorBase::Sum; break;
    case AggregateTerm::Average: t.type = SqlGeneratorBase::AverageDouble; break;
    case AggregateTerm::Minimum: t.type = SqlGeneratorBase::Min; break;
    case AggregateTerm::Maximum: t.type = SqlGeneratorBase::Max; break;
    case AggregateTerm::CountDistinct: t.type = SqlGeneratorBase::CountDistinct; break;
    }
    t.field = term.field ? term.field->data : nullptr;
    t.descending = term.descending;
    return t;
}

namespace {

// Reads one column of a projection as its term's result type: fields, minima and
// maxima as rows read the field, numbers converted, a NULL a null of the type.
struct TermReader {
    int resultType = QMetaType::UnknownType;
    bool asColumn = false;
    bool asGiven = true;
    int fieldType = QMetaType::UnknownType;
    SqlColumn column;

    TermReader(const SqlGeneratorBase *generator, const DatabaseModel &model, const AggregateTerm &term)
        : resultType(term.resultType)
    {
        const bool ofColumn = term.kind == AggregateTerm::Field || term.kind == AggregateTerm::Minimum
                || term.kind == AggregateTerm::Maximum;
        if (ofColumn && term.field) {
            column = generator->columnOf(term.field->data);
            const TableModel *table = model.tableByName(column.table);
            const FieldModel *field = table ? table->field(column.column) : nullptr;
            if (field) {
                asColumn = true;
                fieldType = int(field->type);
                asGiven = fieldType != QMetaType::QDateTime && generator->keepsDriverValues(fieldType);
            }
        }
    }

    QVariant read(const SqlGeneratorBase *generator, const QVariant &value, LocalTimeCache *times) const
    {
        if (value.isNull())
            return QVariant(QVariant::Type(resultType));
        QVariant v = value;
        if (asColumn && !asGiven)
            v = generator->readColumnValue(value, fieldType, column, times);
        if (int(v.userType()) != resultType && resultType != QMetaType::UnknownType) {
            QVariant converted = v;
            // Servers give some sums and averages as decimal texts.
            if (converted.convert(resultType))
                return converted;
        }
        return v;
    }
};

} // namespace

QList<QVariantList> QueryBase::projectRows(const QList<AggregateTerm> &terms)
{
    Q_D(Query);
    QList<QVariantList> rows;
    if (isUsable()) {
        QList<SqlGeneratorBase::AggregateTerm> columns;
        for (const AggregateTerm &term : terms)
            columns.append(sqlTerm(term));
        QList<const PhraseData *> groups;
        for (const AbstractFieldPhrase &f : qAsConst(d->groupFields))
            groups.append(f.data);
        QList<SqlGeneratorBase::HavingTerm> having;
        for (const HavingPhrase::Comparison &c : qAsConst(d->having))
            having.append(SqlGeneratorBase::HavingTerm{sqlTerm(c.term), c.op, c.value});
        // Orderings by fields first, then those by aggregates.
        QList<SqlGeneratorBase::AggregateTerm> order;
        for (const PhraseData *p : qAsConst(d->orderPhrase.data)) {
            SqlGeneratorBase::AggregateTerm t;
            t.field = p;
            t.descending = p->isNot;
            order.append(t);
        }
        for (const AggregateTerm &term : qAsConst(d->aggregateOrder))
            order.append(sqlTerm(term));

        QSqlQuery q(d->database->database());
        q.setForwardOnly(true);
        // A server's sum of BIGINTs is a decimal: read as a double it would lose
        // the digits beyond 2^53. As text it converts exactly.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (run(q, [&](const SqlRenderContext &context) {
                return d->database->sqlGenertor()->projectionCommand(context, d->tableName, columns,
                        d->distinct, groups, having, order, d->wherePhrase, d->relations,
                        d->pagingSkip(), d->take);
            })) {
            const SqlGeneratorBase *generator = d->database->sqlGenertor();
            const DatabaseModel model = d->database->model();
            QList<TermReader> readers;
            for (const AggregateTerm &term : terms)
                readers.append(TermReader(generator, model, term));
            LocalTimeCache times;
            while (q.next()) {
                QVariantList row;
                row.reserve(readers.size());
                for (int i = 0; i < readers.size(); ++i)
                    row.append(readers.at(i).read(generator, q.value(i), &times));
                rows.append(row);
            }
            d->rowsLog.read(rows.size());
            if (q.lastError().isValid()) {
                fail(Statements::driverFailed(d->database, q.lastError()));
                rows.clear();
            }
        }
    }
    deleteLaterIfAuto();
    return rows;
}

QVariant QueryBase::aggregateValue(const AggregateTerm &term)
{
    // One aggregate of no group has its one row; none means the statement failed.
    // projectRows() releases a self-deleting query; it stays until the event loop runs.
    Q_D(Query);
    const QList<QVariantList> rows = projectRows({term});
    QVariant value;
    if (!d->lastError.isValid()) {
        if (rows.size() == 1 && !rows.first().isEmpty())
            value = rows.first().first();
        else
            fail(QSqlError(QStringLiteral("The aggregate gave %1 rows instead of one").arg(rows.size()),
                           QString(), QSqlError::StatementError));
    }
    return value;
}

QVariantList QueryBase::selectValues(const AbstractFieldPhrase &f)
{
    Q_D(Query);
    QVariantList values;
    if (isUsable() && f.data) {
        // A list of one field, so that the column comes in the query's order.
        // Read through the forms rows are read in, and made the field's values as
        // rows make them: the driver alone gives (0, 0) for a point it does not know.
        QSqlQuery q(d->database->database());
        if (run(q, [&](const SqlRenderContext &context) {
                return d->database->sqlGenertor()->valuesSelectCommand(context, d->tableName, PhraseList(f),
                        d->wherePhrase, d->orderPhrase, d->relations, d->pagingSkip(), d->take);
            })) {
            const SqlGeneratorBase *generator = d->database->sqlGenertor();
            const SqlColumn column = generator->columnOf(f.data);
            const TableModel *table = d->database->model().tableByName(column.table);
            const FieldModel *field = table ? table->field(column.column) : nullptr;
            const int type = field ? int(field->type) : QMetaType::UnknownType;
            const bool asGiven = !field || (type != QMetaType::QDateTime && generator->keepsDriverValues(type));
            LocalTimeCache times;
            while (q.next()) {
                const QVariant value = q.value(0);
                values.append(asGiven ? value : generator->readColumnValue(value, type, column, &times));
            }
            d->rowsLog.read(values.size());
            if (q.lastError().isValid()) {
                fail(Statements::driverFailed(d->database, q.lastError()));
                values.clear();
            }
        }
    }
    deleteLaterIfAuto();
    return values;
}

int QueryBase::removeRows()
{
    Q_D(Query);
    int rows = -1;
    if (isUsable()) {
        QSqlQuery q(d->database->database());
        if (run(q, [&](const SqlRenderContext &context) {
                return d->database->sqlGenertor()->deleteCommand(context, d->tableName, d->wherePhrase);
            }))
            rows = q.numRowsAffected();
    }
    deleteLaterIfAuto();
    return rows;
}

int QueryBase::updateRows(const AssignmentPhraseList &ph)
{
    Q_D(Query);
    int rows = -1;
    if (isUsable()) {
        QSqlQuery q(d->database->database());
        if (run(q, [&](const SqlRenderContext &context) {
                return d->database->sqlGenertor()->updateCommand(context, d->tableName, ph, d->wherePhrase);
            }))
            rows = q.numRowsAffected();
    }
    deleteLaterIfAuto();
    return rows;
}

QVariant QueryBase::insertRow(const AssignmentPhraseList &ph)
{
    Q_D(Query);
    QVariant key;
    if (isUsable()) {
        QSqlQuery q(d->database->database());
        // Only a key the engine makes is reported: SQLite would give the rowid of a
        // table whose key is a UUID. Callers get the same key type whatever the database.
        const TableModel *table = d->database->model().tableByName(d->tableName);
        const FieldModel *keyField = table ? table->field(table->primaryKey()) : nullptr;
        const bool madeKey = !keyField || keyField->isAutoIncrement;
        if (run(q, [&](const SqlRenderContext &context) {
                    return d->database->sqlGenertor()->insertCommand(context, d->tableName, ph);
                })
                && madeKey)
            key = d->database->sqlGenertor()->readKey(d->database->sqlGenertor()->insertedKey(q));
    }
    deleteLaterIfAuto();
    return key;
}

QString QueryBase::selectStatement()
{
    Q_D(Query);
    if (!isUsable())
        return QString();
    if (!d->joins.isEmpty()) {
        // The text functions' context, with the joins that name the tables.
        SqlRenderContext context;
        context.joins = &d->joins;
        return d->database->sqlGenertor()->selectCommand(context, d->tableName, d->fieldPhrase,
                                                         d->wherePhrase, d->orderPhrase,
                                                         d->relations, d->pagingSkip(), d->take);
    }
    return d->database->sqlGenertor()->selectCommand(d->tableName, d->fieldPhrase,
                                                     d->wherePhrase, d->orderPhrase,
                                                     d->relations, d->pagingSkip(), d->take);
}

QSqlQueryModel *QueryBase::createModel()
{
    Q_D(Query);
    if (!isUsable()) {
        deleteLaterIfAuto();
        return nullptr;
    }

    QSqlQuery q(d->database->database());
    QSqlQueryModel *model = nullptr;
    if (run(q, [&](const SqlRenderContext &context) {
            return d->database->sqlGenertor()->selectCommand(context, d->tableName, d->fieldPhrase,
                                                             d->wherePhrase, d->orderPhrase,
                                                             d->relations, d->pagingSkip(), d->take);
        })) {
        // The model outlives a self-deleting query: it has no parent, the caller owns it.
        model = new QSqlQueryModel;
        model->setQuery(q);
        // The model reads the first rows now, and the rest as a view asks for them.
        d->rowsLog.read(model->rowCount(), model->canFetchMore());
    }
    deleteLaterIfAuto();
    return model;
}

} // namespace Orv
