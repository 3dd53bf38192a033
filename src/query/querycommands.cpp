// SPDX-License-Identifier: MIT
// The terminal commands of a query: rows, count, aggregates, update, remove, insert, models.
#include "querybase.h"
#include "querybase_p.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlQueryModel>
#include <QtSql/QSqlRecord>

#include "database.h"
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
