// SPDX-License-Identifier: MIT
// QueryBase: the untyped part of a query, its builder state and its terminal commands.
#ifndef ORV_QUERYBASE_H
#define ORV_QUERYBASE_H

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtSql/QSqlError>

#include <functional>

#include "defines.h"
#include "aggregatephrase.h"
#include "phrase.h"

QT_FORWARD_DECLARE_CLASS(QSqlQuery)
QT_FORWARD_DECLARE_CLASS(QSqlQueryModel)

namespace Orv {

class Database;
class QueryPrivate;
class SqlRenderContext;
class SqlStatement;
class Table;
class TableSetBase;

/// \brief The untyped half of Query<T>; applications use Query<T>.
///
/// The untyped half of Query<T>: builder state, statement execution and the
/// turning of result rows into entity objects. Query<T> only casts.
///
/// A terminal command that fails returns its failure value (see Query<T>), sets
/// lastError() here and on the database, and logs one warning on orv.query; a
/// success clears both.
class ORV_EXPORT QueryBase : public QObject
{
    Q_OBJECT

public:
    /// An empty query with no database; of no use but as a QObject.
    explicit QueryBase(QObject *parent = nullptr);
    /// Destroys the query and the rows it created.
    ~QueryBase() override;

    /// The failure of the last terminal command; invalid after a success.
    QSqlError lastError() const;

protected:
    /// A query over the table of \a className in \a database, whose rows join \a tableSet; with \a autoDelete it deletes itself after a terminal call.
    QueryBase(Database *database, TableSetBase *tableSet, const char *className,
              bool autoDelete);
    /// A new query on the same database with the other's conditions, order, joins
    /// and paging; it owns no rows yet and does not delete itself.
    QueryBase(const QueryBase &other);

    /// See Query::where().
    void appendWhere(const ConditionalPhrase &ph);
    /// See Query::setWhere().
    void replaceWhere(const ConditionalPhrase &ph);
    /// See Query::orderBy().
    void appendOrder(const PhraseList &ph);
    /// See Query::groupBy().
    void appendGroup(const PhraseList &ph);
    /// See Query::having().
    void appendHaving(const HavingPhrase &ph);
    /// See Query::orderBy(const AggregateTerm &).
    void appendAggregateOrder(const AggregateTerm &term);
    /// See Query::distinct().
    void setDistinct(bool distinct);
    /// See Query::fields().
    void appendFields(const PhraseList &ph);
    /// See Query::skip().
    void setSkip(int n);
    /// See Query::take().
    void setTake(int n);
    /// See Query::join().
    void addJoin(const QString &className);
    /// See Query::leftJoin().
    void addOuterJoin(const QString &className);
    /// See Query::joinMaster() and Query::leftJoinMaster().
    void addMasterJoin(const QString &relationName, bool outer);

    /// Makes one row of the class of the query.
    typedef Table *(*RowFactory)();
    /// See Query::toList(); \a createRow makes the rows of the main class.
    QList<Table *> fetchRows(RowFactory createRow);
    /// See Query::fromSql().
    QList<Table *> fetchSqlRows(RowFactory createRow, const QString &sql, const QVariantList &values);
    /// See Query::fromSql().
    QList<Table *> fetchSqlRows(RowFactory createRow, const QString &sql, const QVariantMap &values);
    /// See Query::count().
    int countRows();
    /// See Query::average().
    QVariant averageValue(const AbstractFieldPhrase &f);
    /// See Query::max().
    QVariant maxValue(const AbstractFieldPhrase &f);
    /// See Query::min().
    QVariant minValue(const AbstractFieldPhrase &f);
    /// The one value of the aggregate \a term over the selected rows (see
    /// Query::sum()): null of its type over no rows, invalid on failure.
    QVariant aggregateValue(const AggregateTerm &term);
    /// The rows of the projection \a terms, each value of its term's result type,
    /// grouped, kept and ordered as the builder calls said; empty on failure.
    QList<QVariantList> projectRows(const QList<AggregateTerm> &terms);
    /// See Query::select().
    QVariantList selectValues(const AbstractFieldPhrase &f);
    /// See Query::remove().
    int removeRows();
    /// See Query::update().
    int updateRows(const AssignmentPhraseList &ph);
    /// See Query::insert().
    QVariant insertRow(const AssignmentPhraseList &ph);
    /// See Query::sqlCommand().
    QString selectStatement();
    /// See Query::toModel().
    QSqlQueryModel *createModel();

    /// The private data.
    QueryPrivate *d_ptr;
    /// Whether the query deletes itself after a terminal call.
    bool m_autoDelete = false;

    /// The private data.
    inline QueryPrivate *d_func() { return d_ptr; }
    /// The private data.
    inline const QueryPrivate *d_func() const { return d_ptr; }

private:
    // False, with lastError() set, when the query cannot run at all.
    bool isUsable();
    // Runs what render() writes in the context it is given, its constants bound (the
    // generator's bound()), on q, a query of the database; false, with lastError()
    // set, on failure.
    bool run(QSqlQuery &q, const std::function<QString(const SqlRenderContext &)> &render);
    void fail(const QSqlError &error);
    QVariant aggregate(int type, const AbstractFieldPhrase &f);
    void deleteLaterIfAuto();
    void addClassJoin(const QString &className, bool outer);
    // The objects of the records q holds, read as a select of the query's table is.
    QList<Table *> readRows(QSqlQuery &q, RowFactory createRow);
    // fetchSqlRows() of the application's statement, its values matched already.
    QList<Table *> fetchStatementRows(RowFactory createRow, const SqlStatement &statement);

    friend class QueryPrivate;
};

} // namespace Orv

#endif // ORV_QUERYBASE_H
