// SPDX-License-Identifier: MIT
#include "querybase.h"
#include "querybase_p.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlQueryModel>
#include <QtSql/QSqlRecord>

#include "database.h"
#include "materializer_p.h"
#include "sqlgeneratorbase.h"

// The statements a query runs, on the state its builder calls left.

namespace Orv {

QList<Table *> QueryBase::fetchRows(RowFactory createRow)
{
    Q_D(Query);
    QList<Table *> result;
    if (!isUsable())
        return result;

    d->select = QStringLiteral("*");
    d->sql = d->database->sqlGenertor()->selectCommand(d->tableName, d->fieldPhrase,
                                                       d->wherePhrase, d->orderPhrase,
                                                       d->relations, d->pagingSkip(), d->take);
    // Read once, front to back: the driver keeps no rows it has handed over. A list
    // of fields names its columns without aliases, which some drivers tell apart by
    // asking the server for their tables, and cannot while a result streams in.
    QSqlQuery q(d->database->database());
    q.setForwardOnly(d->fieldPhrase.data.isEmpty());
    if (!q.exec(d->sql)) {
        qCWarning(orvSql, "Error executing sql command: %s; Command=%s",
                  q.lastError().text().toLatin1().constData(), d->sql.toUtf8().constData());
        qCDebug(orvQuery) << q.lastError().text();
        return result;
    }

    Materializer materializer(*d, q.record());
    if (materializer.isEmpty())
        return result;
    result = materializer.read(q, createRow, this);

    deleteLaterIfAuto();
    return result;
}

QVariant QueryBase::aggregate(int type, const AbstractFieldPhrase &f)
{
    Q_D(Query);
    if (!isUsable())
        return QVariant();

    const QString field = f.data ? f.data->toString() : QString();
    d->sql = d->database->sqlGenertor()->selectCommand(
            d->tableName, static_cast<SqlGeneratorBase::AgregateType>(type), field,
            d->wherePhrase, d->relations, -1, -1);
    QSqlQuery q = d->database->exec(d->sql);
    return QVariant(q.next() ? q.value(0).toInt() : 0);
}

int QueryBase::countRows()
{
    Q_D(Query);
    if (!isUsable())
        return 0;

    d->select = QStringLiteral("COUNT(*)");
    d->sql = d->database->sqlGenertor()->selectCommand(d->tableName, SqlGeneratorBase::Count,
                                                       QStringLiteral("*"), d->wherePhrase,
                                                       d->relations, -1, -1);
    QSqlQuery q = d->database->exec(d->sql);
    return q.next() ? q.value(0).toInt() : 0;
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
        d->sql = d->database->sqlGenertor()->selectCommand(
                d->tableName, PhraseList(f), d->wherePhrase, d->orderPhrase,
                d->relations, d->pagingSkip(), d->take);
        QSqlQuery q = d->database->exec(d->sql);
        while (q.next())
            values.append(q.value(0));
    }
    deleteLaterIfAuto();
    return values;
}

int QueryBase::removeRows()
{
    Q_D(Query);
    int rows = -1;
    if (isUsable()) {
        d->sql = d->database->sqlGenertor()->deleteCommand(d->tableName, d->wherePhrase);
        rows = d->database->exec(d->sql).numRowsAffected();
    }
    deleteLaterIfAuto();
    return rows;
}

int QueryBase::updateRows(const AssignmentPhraseList &ph)
{
    Q_D(Query);
    int rows = -1;
    if (isUsable()) {
        d->sql = d->database->sqlGenertor()->updateCommand(d->tableName, ph, d->wherePhrase);
        rows = d->database->exec(d->sql).numRowsAffected();
    }
    deleteLaterIfAuto();
    return rows;
}

QVariant QueryBase::insertRow(const AssignmentPhraseList &ph)
{
    Q_D(Query);
    if (!isUsable())
        return QVariant();
    d->sql = d->database->sqlGenertor()->insertCommand(d->tableName, ph);
    QSqlQuery q = d->database->exec(d->sql);
    // Callers get the same key type whatever the database.
    return d->database->sqlGenertor()->readKey(d->database->sqlGenertor()->insertedKey(q));
}

QString QueryBase::selectStatement()
{
    Q_D(Query);
    if (!isUsable())
        return QString();
    return d->database->sqlGenertor()->selectCommand(d->tableName, d->fieldPhrase,
                                                     d->wherePhrase, d->orderPhrase,
                                                     d->relations, d->pagingSkip(), d->take);
}

QSqlQueryModel *QueryBase::createModel()
{
    Q_D(Query);
    if (!isUsable())
        return nullptr;

    d->select = QStringLiteral("*");
    d->sql = selectStatement();
    // The model outlives a self-deleting query: it has no parent, the caller owns it.
    auto *model = new QSqlQueryModel;
    model->setQuery(d->database->exec(d->sql));
    if (model->lastError().isValid()) {
        qCDebug(orvQuery) << model->lastError().text();
        return model;
    }
    deleteLaterIfAuto();
    return model;
}

} // namespace Orv
