// SPDX-License-Identifier: MIT
// Query<T>: the typed query over the entity class T, as TableSet<T>::query() gives it.
#ifndef ORV_QUERY_H
#define ORV_QUERY_H

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>
#include <QtCore/QVariant>

#include <tuple>
#include <type_traits>
#include <utility>

#include "aggregatephrase.h"
#include "defines.h"
#include "phrase.h"
#include "querybase.h"
#include "table.h"
#include "tablesetbase.h"

QT_FORWARD_DECLARE_CLASS(QSqlQueryModel)

namespace Orv {

class Database;

/// \brief A typed query over the entity class T.
///
/// Get one from TableSet<T>::query(). Builder calls (where(), join(), orderBy(),
/// skip(), take()) return the query so that they chain; terminal calls run one
/// statement and return rows or a number. The query is a child of its database.
/// A self-deleting query releases itself with deleteLater() after every terminal
/// call, failed or not, and with it the rows it created: use them before the next
/// return to the event loop, or give them another parent.
///
/// Failure values, with lastError() set here and on the database (and one warning
/// on orv.query): toList() and select() an empty list, first() null, count() -1,
/// average(), max(), min(), sum(), avg(), minimum(), maximum() and insert() an
/// invalid QVariant, count(f) and countDistinct() -1, remove() and update() -1,
/// toModel() null. A successful empty result leaves lastError() invalid: count()
/// is then 0, average() a QVariant holding 0, and sum(), avg(), minimum() and
/// maximum() a valid null QVariant of their type, as SQL's NULL.
template <class T>
class Query : public QueryBase
{
public:
    /// A query over the table of \a tableSet in \a database; TableSet<T>::query() makes it.
    explicit Query(Database *database, TableSetBase *tableSet, bool autoDelete = true)
        : QueryBase(database, tableSet, T::staticMetaObject.className(), autoDelete)
    {
    }
    /// A query with the conditions, order, joins and paging of \a other; it does not delete itself.
    Query(const Query<T> &other) : QueryBase(other) { }
    ~Query() override = default;

    /// Joins the table of the entity class \a className (an INNER JOIN), through the
    /// relation between it and the query's class or, failing that, a class joined
    /// before, so that joins chain (a track, then its album); an unknown class is
    /// logged and ignored.
    Query<T> *join(const QString &className)
    {
        addJoin(className);
        return this;
    }
    /// Joins the table of TJoin; see join(const QString &).
    template <class TJoin>
    Query<T> *join()
    {
        return join(QString::fromLatin1(TJoin::staticMetaObject.className()));
    }
    /// Joins the table of the class of \a c; a null \a c is ignored.
    Query<T> *join(Table *c)
    {
        if (!c)
            return this;
        return join(QString::fromLatin1(c->metaObject()->className()));
    }

    /// Joins the table of the entity class \a className as join() does, but keeps the
    /// rows that have no row to join (a LEFT JOIN): a master without children has an
    /// empty child set, a row without a master a null master.
    Query<T> *leftJoin(const QString &className)
    {
        addOuterJoin(className);
        return this;
    }
    /// Joins the table of TJoin as leftJoin(const QString &) does.
    template <class TJoin>
    Query<T> *leftJoin()
    {
        return leftJoin(QString::fromLatin1(TJoin::staticMetaObject.className()));
    }
    /// Joins the master table of the foreign key \a relation (the name given to
    /// ORV_DECLARE_FOREIGN_KEY()) of the query's class, or of a table joined before:
    /// for two keys to one table (a message's sender and receiver) and for a table's
    /// key to itself (an employee's manager). A table that occurs a second time is
    /// named by an alias, the name of the key; conditions and orderings name the
    /// table's first occurrence. An unknown key is logged and ignored.
    Query<T> *joinMaster(const QString &relation)
    {
        addMasterJoin(relation, false);
        return this;
    }
    /// Joins as joinMaster() does, keeping the rows whose key is null (a LEFT JOIN).
    Query<T> *leftJoinMaster(const QString &relation)
    {
        addMasterJoin(relation, true);
        return this;
    }

    /// Adds the condition \a ph, joined with AND to those before.
    Query<T> *where(const ConditionalPhrase &ph)
    {
        appendWhere(ph);
        return this;
    }
    /// Replaces the conditions with \a ph.
    Query<T> *setWhere(const ConditionalPhrase &ph)
    {
        replaceWhere(ph);
        return this;
    }
    /// Limits the columns read to \a ph.
    Query<T> *fields(const PhraseList &ph)
    {
        appendFields(ph);
        return this;
    }
    /// Adds the orderings \a ph; `!field` sorts descending, `|` lists several.
    Query<T> *orderBy(const PhraseList &ph)
    {
        appendOrder(ph);
        return this;
    }
    /// Groups the selected rows by the fields \a ph (`|` lists several); select()
    /// then reads one row per group.
    Query<T> *groupBy(const PhraseList &ph)
    {
        appendGroup(ph);
        return this;
    }
    /// Keeps the groups that pass \a ph, comparisons of aggregates such as
    /// `sum(Track::priceField()) > 10`, joined with AND to those before.
    Query<T> *having(const HavingPhrase &ph)
    {
        appendHaving(ph);
        return this;
    }
    /// Orders the rows of select() by the aggregate \a a; `!a` sorts descending.
    /// Orderings by fields (orderBy(const PhraseList &)) come before those by aggregates.
    Query<T> *orderBy(const AggregateTerm &a)
    {
        appendAggregateOrder(a);
        return this;
    }
    /// Makes select() of several columns read each distinct row once.
    Query<T> *distinct(bool on = true)
    {
        setDistinct(on);
        return this;
    }
    /// Skips the first \a n rows.
    Query<T> *skip(int n)
    {
        setSkip(n);
        return this;
    }
    /// Reads at most \a n rows.
    Query<T> *take(int n)
    {
        setTake(n);
        return this;
    }

    /// Runs the select and returns its rows, children of the query, joined rows linked; the rows also join the table set of the query.
    /// count has no effect: the number of rows comes from skip() and take().
    QList<T *> toList(int count = -1)
    {
        Q_UNUSED(count)
        const QList<Table *> rows = fetchRows(&Query<T>::createRow);
        QList<T *> list;
        list.reserve(rows.count());
        for (Table *t : rows)
            list.append(static_cast<T *>(t));
        return list;
    }
    /// The rows of the application's select \a sql, with \a values bound to its ?
    /// placeholders in order, as objects of T: made, read, parented and listed as
    /// toList() makes its rows. The statement selects every column of the table,
    /// by its name (SELECT * FROM posts WHERE ... will do). It stands in for the
    /// table: the query's where(), orderBy(), skip() and take() apply to its rows,
    /// and only the query's order is kept on every engine (MariaDB ignores one of
    /// the statement's own). A query with joins or projections fails. On failure
    /// an empty list, with lastError() saying why: a StatementError, before
    /// anything is sent, when placeholders and values do not match in number.
    QList<T *> fromSql(const QString &sql, const QVariantList &values = QVariantList())
    {
        return typedRows(fetchSqlRows(&Query<T>::createRow, sql, values));
    }
    /// fromSql() with \a values for the :name placeholders of \a sql, by name.
    QList<T *> fromSql(const QString &sql, const QVariantMap &values)
    {
        return typedRows(fetchSqlRows(&Query<T>::createRow, sql, values));
    }
    /// The first row of the select; null if there is none.
    T *first()
    {
        skip(0);
        take(1);
        const QList<T *> list = toList(1);
        return list.isEmpty() ? nullptr : list.first();
    }

    /// The number of rows the conditions select; -1 on failure.
    int count() { return countRows(); }
    /// The average of \a f over the selected rows.
    QVariant average(const FieldPhrase<int> &f) { return averageValue(f); }
    /// The largest \a f of the selected rows.
    QVariant max(const FieldPhrase<int> &f) { return maxValue(f); }
    /// The smallest \a f of the selected rows.
    QVariant min(const FieldPhrase<int> &f) { return minValue(f); }

    /// The sum of the numbers \a f over the selected rows: a qlonglong for integers, a
    /// double otherwise; a null QVariant of that type over no rows (SQL's SUM),
    /// invalid on failure.
    template <typename F>
    QVariant sum(const FieldPhrase<F> &f) { return aggregateValue(Orv::sum(f)); }
    /// The exact average of \a f as a double (1, 2 and 4 average to 2.333...); null
    /// over no rows, invalid on failure.
    template <typename F>
    QVariant avg(const FieldPhrase<F> &f) { return aggregateValue(Orv::avg(f)); }
    /// The smallest \a f, of the field's own type, read as rows read it; null over
    /// no rows, invalid on failure.
    template <typename F>
    QVariant minimum(const FieldPhrase<F> &f) { return aggregateValue(Orv::minimum(f)); }
    /// The largest \a f; see minimum().
    template <typename F>
    QVariant maximum(const FieldPhrase<F> &f) { return aggregateValue(Orv::maximum(f)); }
    /// The number of non-null values of \a f; -1 on failure.
    template <typename F>
    int count(const FieldPhrase<F> &f) { return countOf(Orv::count(f)); }
    /// The number of distinct non-null values of \a f; -1 on failure.
    template <typename F>
    int countDistinct(const FieldPhrase<F> &f) { return countOf(Orv::countDistinct(f)); }

    /// The values of the one aggregate \a a, one per group (see groupBy()).
    template <typename R>
    QList<R> select(const Aggregate<R> &a)
    {
        const QList<QVariantList> rows = projectRows({a});
        QList<R> list;
        list.reserve(rows.size());
        for (const QVariantList &row : rows)
            list.append(row.value(0).template value<R>());
        return list;
    }
    /// The rows of several columns, fields or aggregates, as tuples of their types:
    /// `select(Track::genreIdField(), count(), sum(Track::priceField()))` gives
    /// QList<std::tuple<int, int, double>>. Empty on failure, with lastError() set.
    template <typename A, typename B, typename... Rest>
    QList<ProjectionRow<A, B, Rest...>> select(const A &a, const B &b, const Rest &...rest)
    {
        typedef ProjectionRow<A, B, Rest...> Row;
        const QList<QVariantList> rows = projectRows(
                {AggregateTerm(Orv::projected(a)), AggregateTerm(Orv::projected(b)),
                 AggregateTerm(Orv::projected(rest))...});
        QList<Row> list;
        list.reserve(rows.size());
        for (const QVariantList &row : rows)
            list.append(tupleOf<Row>(row, std::make_index_sequence<std::tuple_size<Row>::value>()));
        return list;
    }
    /// The rows of several columns as maps from the names \a names to values, in
    /// the order of \a terms; empty on failure.
    QVector<QVariantMap> selectMaps(const QList<AggregateTerm> &terms, const QStringList &names)
    {
        const QList<QVariantList> rows = projectRows(terms);
        QVector<QVariantMap> maps;
        maps.reserve(rows.size());
        for (const QVariantList &row : rows) {
            QVariantMap map;
            for (int i = 0; i < row.size(); ++i)
                map.insert(names.value(i, QString::number(i)), row.at(i));
            maps.append(map);
        }
        return maps;
    }

    /// The values of the one column \a f of the selected rows.
    template <typename F>
    QList<F> select(const FieldPhrase<F> f)
    {
        const QVariantList values = selectValues(f);
        QList<F> list;
        list.reserve(values.count());
        for (const QVariant &v : values)
            list.append(v.value<F>());
        return list;
    }

    /// Deletes the selected records; returns how many, or -1 on failure.
    int remove() { return removeRows(); }
    /// Sets the assignments \a ph on the selected records; returns how many, or -1 on failure.
    int update(const AssignmentPhraseList &ph) { return updateRows(ph); }
    /// Inserts one record with the assignments \a ph; returns the key the database made for
    /// it, invalid on failure (lastError() says why) and for a table whose key it does not make.
    QVariant insert(AssignmentPhraseList ph) { return insertRow(ph); }

    /// The rows of toList() in a plain item model, owned by the caller.
    QSqlQueryModel *toModel() { return createModel(); }
    /// The statement toList() would run now.
    QString sqlCommand() { return selectStatement(); }

private:
    static Table *createRow() { return new T(); }
    static QList<T *> typedRows(const QList<Table *> &rows)
    {
        QList<T *> list;
        list.reserve(rows.count());
        for (Table *t : rows)
            list.append(static_cast<T *>(t));
        return list;
    }
    int countOf(const AggregateTerm &a)
    {
        const QVariant v = aggregateValue(a);
        return v.isValid() ? v.toInt() : -1;
    }
    template <typename Row, std::size_t... I>
    static Row tupleOf(const QVariantList &row, std::index_sequence<I...>)
    {
        return Row(row.value(int(I)).template value<std::tuple_element_t<I, Row>>()...);
    }
};

} // namespace Orv

#endif // ORV_QUERY_H
