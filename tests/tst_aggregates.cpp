// SPDX-License-Identifier: MIT
#include <QtCore/QDateTime>
#include <QtSql/QSqlError>
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include <orv/database.h>
#include <orv/mysqlgenerator.h>
#include <orv/postgresqlgenerator.h>
#include <orv/sqlitegenerator.h>
#include <orv/sqlservergenerator.h>
#include <orv/query.h>
#include <orv/table.h>
#include <orv/tableset.h>

#include "enginematrix.h"
#include "weblogtest.h"

// Every aggregate, grouping and projection reads on the engine what the same
// computation, written as plain C++ over the rows the test saved, gives.

class Track : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(int, genreId, genreId, setGenreId)
    ORV_DECLARE_FIELD(qlonglong, plays, plays, setPlays)
    ORV_DECLARE_FIELD(double, price, price, setPrice)
    ORV_DECLARE_FIELD(QDateTime, released, released, setReleased)
    ORV_DECLARE_FIELD(QString, title, title, setTitle)
public:
    // Q_INVOKABLE puts the constructor into the meta-object, so a Track can also be made through
    // QMetaObject::newInstance(), which does not reach an ordinary constructor.
    Q_INVOKABLE explicit Track(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class MusicDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Track, tracks)
public:
    // The tests call methods on tracks() without checking the pointer, so the set has to exist
    // once the database is constructed.
    MusicDatabase() { m_tracks = new Orv::TableSet<Track>(this); }
};

// Q_DECLARE_METATYPE has to stand outside any namespace, hence its place ahead of the unnamed one.
// initTestCase() registers both types at run time.
Q_DECLARE_METATYPE(Track *)
Q_DECLARE_METATYPE(MusicDatabase *)

using Orv::Query;
using Rows = QList<QVariantList>;

namespace {

// One row as plain data, apart from Orv::Table, so that the expected side of a case never runs
// library code. The id is left out: the engine assigns it and no case reads it.
struct TrackRow
{
    int genreId;
    qlonglong plays;
    double price;
    QDateTime released;
    QString title;
};

// Plays beyond an int and beyond a double's integers (2^53 + 1), prices that sum and average exactly in doubles, and times
// whose order is not the order of saving.
QList<TrackRow> trackRows()
{
    // Local time in March 2021. The day and hour vary while minutes and seconds stay fixed, and
    // whole seconds keep a column's fractional precision out of the comparisons.
    const auto at = [](int d, int h) { return QDateTime(QDate(2021, 3, d), QTime(h, 30, 15)); };
    // Figures to check a case against: genre 1 has 4 tracks, price 3.75, plays 5000000003, latest
    // on 7 March; genre 2 has 2 tracks, price 4.0, plays 11, latest on 9 March; genre 3 has 1
    // track, price 4.5, plays 9007199254740993, released on 2 March. A changed row can move a
    // genre across a HAVING limit in groupCases() and leave that case proving less.
    return {{1, Q_INT64_C(5000000000), 0.5, at(4, 9), QStringLiteral("delta")},
            {1, 1, 1.25, at(1, 23), QStringLiteral("alpha")},
            {2, 4, 2.0, at(9, 0), QStringLiteral("zulu")},
            {1, 2, 0.75, at(7, 12), QStringLiteral("echo")},
            {3, Q_INT64_C(9007199254740993), 4.5, at(2, 6), QStringLiteral("bravo")},
            {2, 7, 2.0, at(5, 18), QStringLiteral("kilo")},
            {1, 0, 1.25, at(3, 1), QStringLiteral("mike")}};
}

// One case: the projection run on a query, and the rows C++ computes for it.
struct Case
{
    // Becomes the name of the test row and heads the failure message, so it should be unique
    // within its list.
    const char *name;
    // The query may already carry the condition that no row passes, so a case adds to it and never
    // starts one of its own.
    std::function<Rows(Query<Track> *)> run;
    // Receives an empty list for the variant without rows and must cope with it.
    std::function<Rows(const QList<TrackRow> &)> expected;
};

// A null that still has a type. same() compares types before nulls, so an untyped QVariant() would
// not match the null of a double sum.
QVariant nullOf(int type)
{
    return QVariant(QVariant::Type(type));
}

// Reduces one column to one value. T is named by the caller and fixes the type of the result,
// which same() checks: fold<qlonglong> over an int column yields a qlonglong.
template <typename T, typename F>
QVariant fold(const QList<TrackRow> &rows, F value, std::function<T(T, T)> op)
{
    if (rows.isEmpty())
        return nullOf(qMetaTypeId<T>());
    // Starting from the first row rather than from zero lets sums, minima and maxima share this
    // code: a minimum begun at 0 would stay 0 for prices that are all above it.
    T acc = value(rows.first());
    for (int i = 1; i < rows.size(); ++i)
        acc = op(acc, value(rows.at(i)));
    return QVariant::fromValue(acc);
}

// minOf and maxOf need nothing but operator<, which is why the same pair serves int, qlonglong,
// double, QDateTime and QString.
template <typename T>
T minOf(T a, T b) { return b < a ? b : a; }
template <typename T>
T maxOf(T a, T b) { return a < b ? b : a; }
// Adds in T itself. With qlonglong the plays total 9007204254741007 exactly, where a detour
// through double could lose the last digit.
template <typename T>
T plus(T a, T b) { return a + b; }

// Wraps a scalar as one row of one column, so that check() compares scalars and grouped rows by
// the same path.
Rows one(const QVariant &v)
{
    return {{v}};
}

// The scalar aggregates of every type, over all rows and over none.
QList<Case> scalarCases()
{
    using R = const QList<TrackRow> &;
    // The readers are copied into the lambdas below by [=]. The cases are returned and run after
    // this function has ended, so capturing by reference would leave them dangling.
    const auto genre = [](const TrackRow &r) { return r.genreId; };
    const auto plays = [](const TrackRow &r) { return r.plays; };
    const auto price = [](const TrackRow &r) { return r.price; };
    const auto released = [](const TrackRow &r) { return r.released; };
    const auto title = [](const TrackRow &r) { return r.title; };
    return {
        {"sum int", [](Query<Track> *q) { return one(q->sum(Track::genreIdField())); },
         [=](R r) {
             // The sum of an int column is expected as qlonglong, hence the widening before the
             // addition: 1+1+2+1+3+2+1 = 11, held as a qlonglong.
             return one(fold<qlonglong>(r, [=](const TrackRow &t) { return qlonglong(genre(t)); },
                                        plus<qlonglong>));
         }},
        {"sum qlonglong", [](Query<Track> *q) { return one(q->sum(Track::playsField())); },
         [=](R r) { return one(fold<qlonglong>(r, plays, plus<qlonglong>)); }},
        {"sum double", [](Query<Track> *q) { return one(q->sum(Track::priceField())); },
         [=](R r) { return one(fold<double>(r, price, plus<double>)); }},
        {"avg int", [](Query<Track> *q) { return one(q->avg(Track::genreIdField())); },
         [=](R r) {
             // Without this branch an empty list would give 0.0 / 0, a NaN that is not null, and
             // would not match the null average of the engine.
             if (r.isEmpty())
                 return one(nullOf(QMetaType::Double));
             // A double accumulator keeps the fraction: 11 / 7 is about 1.571, where integer
             // division would give 1.
             double s = 0;
             for (const TrackRow &t : r)
                 s += genre(t);
             return one(s / r.size());
         }},
        {"avg double", [](Query<Track> *q) { return one(q->avg(Track::priceField())); },
         [=](R r) {
             if (r.isEmpty())
                 return one(nullOf(QMetaType::Double));
             // The prices add up to 12.25 over 7 rows, so the mean is exactly 1.75.
             double s = 0;
             for (const TrackRow &t : r)
                 s += price(t);
             return one(s / r.size());
         }},
        {"min int", [](Query<Track> *q) { return one(q->minimum(Track::genreIdField())); },
         [=](R r) { return one(fold<int>(r, genre, minOf<int>)); }},
        {"max qlonglong", [](Query<Track> *q) { return one(q->maximum(Track::playsField())); },
         [=](R r) { return one(fold<qlonglong>(r, plays, maxOf<qlonglong>)); }},
        {"min double", [](Query<Track> *q) { return one(q->minimum(Track::priceField())); },
         [=](R r) { return one(fold<double>(r, price, minOf<double>)); }},
        {"max date-time", [](Query<Track> *q) { return one(q->maximum(Track::releasedField())); },
         [=](R r) { return one(fold<QDateTime>(r, released, maxOf<QDateTime>)); }},
        {"min date-time", [](Query<Track> *q) { return one(q->minimum(Track::releasedField())); },
         [=](R r) { return one(fold<QDateTime>(r, released, minOf<QDateTime>)); }},
        {"max text", [](Query<Track> *q) { return one(q->maximum(Track::titleField())); },
         [=](R r) { return one(fold<QString>(r, title, maxOf<QString>)); }},
        {"min text", [](Query<Track> *q) { return one(q->minimum(Track::titleField())); },
         [=](R r) { return one(fold<QString>(r, title, minOf<QString>)); }},
        {"count of a field", [](Query<Track> *q) { return one(q->count(Track::titleField())); },
         [](R r) { return one(r.size()); }},
        {"count distinct", [](Query<Track> *q) { return one(q->countDistinct(Track::genreIdField())); },
         [=](R r) {
             // The set drops repeated genres: seven rows leave 1, 2 and 3, so the count is 3, and
             // 0 when there are no rows.
             std::set<int> genres;
             for (const TrackRow &t : r)
                 genres.insert(genre(t));
             // The cast matters to same(), which wants the int that countDistinct() gives and not
             // the unsigned size type of the set.
             return one(int(genres.size()));
         }},
    };
}

// Per-genre figures, as the C++ side groups them.
struct Genre
{
    // The map key again, kept here so that a Genre still knows its id once genres() has copied it
    // into a list.
    int id;
    int tracks = 0;
    double price = 0;
    qlonglong plays = 0;
    // Invalid until the first track of the genre is seen; genres() relies on that to tell "none
    // yet" from a real time.
    QDateTime latest;
};

// Groups the rows the way GROUP BY genreId does. The result is in ascending genre id, which the
// cases ordered by that column rely on, and is empty when there are no rows.
QList<Genre> genres(const QList<TrackRow> &rows)
{
    std::map<int, Genre> byId;
    for (const TrackRow &t : rows) {
        // operator[] creates the entry on first sight of a genre, with counts and sums at zero;
        // later rows of that genre add to the same entry through the reference.
        Genre &g = byId[t.genreId];
        g.id = t.genreId;
        ++g.tracks;
        g.price += t.price;
        g.plays += t.plays;
        // The validity test lets the first track in whatever its time; after that only a later one
        // replaces it. For genre 1 the days 4, 1, 7, 3 leave the 7th.
        if (!g.latest.isValid() || g.latest < t.released)
            g.latest = t.released;
    }
    QList<Genre> list;
    for (const auto &entry : byId)
        list.append(entry.second);
    return list;
}

// Turns the typed tuples of a select into untyped rows. fromValue() keeps the static type of each
// element, so a column delivered as the wrong type still shows up in same().
template <typename... V>
Rows rowsOf(const QList<std::tuple<V...>> &tuples)
{
    Rows rows;
    for (const std::tuple<V...> &t : tuples)
        rows.append(std::apply([](const V &...v) { return QVariantList{QVariant::fromValue(v)...}; }, t));
    return rows;
}

// Grouped and projected selects, each beside its C++ twin. sameRows() compares by position, so
// every case asks for an order and its twin must produce the same one.
QList<Case> groupCases()
{
    using R = const QList<TrackRow> &;
    using Orv::count;
    using Orv::maximum;
    using Orv::sum;
    return {
        {"count and sum per genre",
         [](Query<Track> *q) {
             // Ordering by the grouped column matches the ascending ids of genres(). Expected are
             // (1, 4, 3.75), (2, 2, 4.0) and (3, 1, 4.5).
             return rowsOf(q->groupBy(Track::genreIdField())
                                   ->orderBy(Track::genreIdField())
                                   ->select(Track::genreIdField(), count(), sum(Track::priceField())));
         },
         [](R r) {
             Rows rows;
             for (const Genre &g : genres(r))
                 rows.append({g.id, g.tracks, g.price});
             return rows;
         }},
        {"having a count, ordered by a sum descending",
         [](Query<Track> *q) {
             // The ! in front of a phrase asks for descending order, as the sort on the C++ side
             // mirrors.
             return rowsOf(q->groupBy(Track::genreIdField())
                                   ->having(count() >= 2)
                                   ->orderBy(!sum(Track::playsField()))
                                   ->select(Track::genreIdField(), sum(Track::playsField())));
         },
         [](R r) {
             // Sorting before filtering is harmless, as dropping rows keeps the order of the rest.
             // Genre 3 leads by plays but has a single track and falls out, leaving (1,
             // 5000000003) and then (2, 11).
             QList<Genre> list = genres(r);
             std::sort(list.begin(), list.end(),
                       [](const Genre &a, const Genre &b) { return a.plays > b.plays; });
             Rows rows;
             for (const Genre &g : list)
                 if (g.tracks >= 2)
                     rows.append({g.id, g.plays});
             return rows;
         }},
        {"having two aggregates, a bound double among them",
         [](Query<Track> *q) {
             // Both halves of the condition matter: genre 1 passes the price with 3.75 but fails
             // on its 4 tracks, while genres 2 and 3 pass with 4.0 and 4.5.
             return rowsOf(q->groupBy(Track::genreIdField())
                                   ->having(sum(Track::priceField()) > 3.5 && count() < 4)
                                   ->orderBy(Track::genreIdField())
                                   ->select(Track::genreIdField(), maximum(Track::releasedField())));
         },
         [](R r) {
             Rows rows;
             for (const Genre &g : genres(r))
                 if (g.price > 3.5 && g.tracks < 4)
                     rows.append({g.id, g.latest});
             return rows;
         }},
        {"having a latest date-time, bound in the column's form",
         [](Query<Track> *q) {
             // The same moment is written out again on the C++ side, and the two must be changed
             // together. Genres 1 and 2, latest on the 7th and the 9th, pass; genre 3, on the 2nd,
             // does not.
             const QDateTime since(QDate(2021, 3, 5), QTime(18, 30, 15));
             return rowsOf(q->groupBy(Track::genreIdField())
                                   ->having(maximum(Track::releasedField()) >= since)
                                   ->orderBy(Track::genreIdField())
                                   ->select(Track::genreIdField(), count()));
         },
         [](R r) {
             const QDateTime since(QDate(2021, 3, 5), QTime(18, 30, 15));
             Rows rows;
             for (const Genre &g : genres(r))
                 if (g.latest >= since)
                     rows.append({g.id, g.tracks});
             return rows;
         }},
        {"group by two fields",
         [](Query<Track> *q) {
             // The | joins fields into one list, for grouping and for ordering alike, with the
             // leftmost field deciding first.
             return rowsOf(q->groupBy(Track::genreIdField() | Track::priceField())
                                   ->orderBy(Track::genreIdField() | Track::priceField())
                                   ->select(Track::genreIdField(), Track::priceField(), count()));
         },
         [](R r) {
             // Pairs compare by genre and then by price, the same order as the query asks for.
             // Seven tracks make five groups, with a count of 2 for (1, 1.25) and for (2, 2.0).
             std::map<std::pair<int, double>, int> counts;
             for (const TrackRow &t : r)
                 ++counts[{t.genreId, t.price}];
             Rows rows;
             for (const auto &entry : counts)
                 rows.append({entry.first.first, entry.first.second, entry.second});
             return rows;
         }},
        {"distinct pairs",
         [](Query<Track> *q) {
             // No grouping here: DISTINCT alone has to fold the two repeated pairs, leaving five
             // rows of the seven.
             return rowsOf(q->distinct()
                                   ->orderBy(Track::genreIdField() | Track::priceField())
                                   ->select(Track::genreIdField(), Track::priceField()));
         },
         [](R r) {
             std::set<std::pair<int, double>> pairs;
             for (const TrackRow &t : r)
                 pairs.insert({t.genreId, t.price});
             Rows rows;
             for (const auto &p : pairs)
                 rows.append({p.first, p.second});
             return rows;
         }},
        {"named columns as maps",
         [](Query<Track> *q) {
             // The names go with the columns by position. A name missing from a map reads back as
             // an invalid QVariant, which same() rejects, so a wrong key cannot pass unnoticed.
             const QVector<QVariantMap> maps =
                     q->groupBy(Track::genreIdField())
                             ->orderBy(Track::genreIdField())
                             ->selectMaps({Orv::projected(Track::genreIdField()), Orv::avg(Track::playsField())},
                                          {QStringLiteral("genre"), QStringLiteral("plays")});
             Rows rows;
             for (const QVariantMap &m : maps)
                 rows.append({m.value(QStringLiteral("genre")), m.value(QStringLiteral("plays"))});
             return rows;
         },
         [](R r) {
             std::map<int, QList<qlonglong>> plays;
             for (const TrackRow &t : r)
                 plays[t.genreId].append(t.plays);
             Rows rows;
             for (const auto &entry : plays) {
                 // Plays are converted before they are added, as the SQL averages a column cast to
                 // double. Genre 2 gives (4 + 7) / 2 = 5.5, which integer arithmetic would cut to
                 // 5. The single value of genre 3 rounds to 9007199254740992, well within the
                 // tolerance of same().
                 double s = 0;
                 for (qlonglong p : entry.second)
                     s += double(p);
                 rows.append({entry.first, s / entry.second.size()});
             }
             return rows;
         }},
        {"one aggregate per group",
         [](Query<Track> *q) {
             Rows rows;
             // A select of one column gives plain values instead of tuples, so the rows are built
             // here and not by rowsOf().
             for (int n : q->groupBy(Track::genreIdField())->orderBy(!count())->orderBy(Track::genreIdField())
                                  ->select(count()))
                 rows.append({n});
             return rows;
         },
         [](R r) {
             QList<Genre> list = genres(r);
             // A stable sort keeps genres with equal counts in ascending id, which is what the
             // second orderBy() asks of the engine. The present rows give 4, 2, 1.
             std::stable_sort(list.begin(), list.end(),
                              [](const Genre &a, const Genre &b) { return a.tracks > b.tracks; });
             Rows rows;
             for (const Genre &g : list)
                 rows.append({g.tracks});
             return rows;
         }},
    };
}

// Equality of one value, strict about type and about null. The second argument is the expected
// value, whose size sets the tolerance for doubles.
bool same(const QVariant &a, const QVariant &b)
{
    if (a.userType() != b.userType() || a.isNull() != b.isNull())
        return false;
    // Types and nullness already agree, so two nulls are equal and whatever value they hold is not
    // looked at.
    if (a.isNull())
        return true;
    // The tolerance is 1e-9 up to a magnitude of 1 and relative above it: for an expected 1.75 it
    // is 1.75e-9. Integers take the exact comparison below, so 2^53 + 1 has to come back to the
    // last digit.
    if (a.userType() == QMetaType::Double)
        return std::fabs(a.toDouble() - b.toDouble()) <= 1e-9 * std::max(1.0, std::fabs(b.toDouble()));
    return a == b;
}

// Rows for a failure message, with the type beside each value, as in "int(1), int(4),
// double(3.75)". A mismatch may lie in the type alone, and the values would then look identical.
QString describe(const Rows &rows)
{
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList values;
        for (const QVariant &v : row)
            values << QStringLiteral("%1(%2)").arg(QLatin1String(v.typeName() ? v.typeName() : "invalid"),
                                                   v.isNull() ? QStringLiteral("null") : v.toString());
        lines << values.join(QStringLiteral(", "));
    }
    return lines.join(QStringLiteral("; "));
}

// Compares by position, not as sets: the same rows in another order are a difference. The size
// checks also keep the at() calls within range.
bool sameRows(const Rows &a, const Rows &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).size() != b.at(i).size())
            return false;
        for (int j = 0; j < a.at(i).size(); ++j)
            if (!same(a.at(i).at(j), b.at(i).at(j)))
                return false;
    }
    return true;
}

} // namespace

// QtTest runs each test function once for every row of the global data from initTestCase_data(),
// combined with the function's own rows, and calls init() before each of these runs. The tests
// therefore find db ready for the current engine and must leave its rows as they are.
class tst_Aggregates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { orvEngineRows(); }
    void initTestCase();
    void init();
    void cleanupTestCase();

    void scalarAggregates_data();
    void scalarAggregates();
    void groupsAndProjections_data();
    void groupsAndProjections();
    void statementTexts_data();
    void statementTexts();
    void refusedHavingSendsNothing_data();
    void refusedHavingSendsNothing();
    void failureIsNoEmptySuccess();
    void looseColumnIsRefused_data();
    void looseColumnIsRefused();

private:
    bool prepare();
    // A failed QVERIFY2 in here returns from check() alone and not from its caller, so the tests
    // call it as their last statement.
    void check(const Case &c, bool empty);

    // Outlives the fixture: cleanupTestCase() still needs it to drop the databases after db is
    // gone.
    EngineMatrix engines;
    // One database per engine, filled once: the cases only read it.
    std::unique_ptr<MusicDatabase> db;
    // Belongs with db: both are passed to orvKeepFixture() before each run and persist between
    // runs.
    QString dbEngine;
};

// Runs once, ahead of the first init(), so the types are registered before any fixture is built.
void tst_Aggregates::initTestCase()
{
    QVERIFY(engines.isValid());
    qRegisterMetaType<Track *>();
    qRegisterMetaType<MusicDatabase *>();
}

// The engine has to be fetched first, since prepare() builds on `engines`. When init() fails,
// QtTest does not run the test function for that row, so no test meets an unprepared db.
void tst_Aggregates::init()
{
    ORV_FETCH_GLOBAL_ENGINE(engines);
    QVERIFY(prepare());
}

// The fixture is released before the databases are dropped; PostgreSQL, for one, refuses to drop a
// database that still has sessions.
void tst_Aggregates::cleanupTestCase()
{
    db.reset();
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

// The lambda fills a fixture from the same trackRows() that check() computes from, which keeps the
// saved and the expected data in step.
bool tst_Aggregates::prepare()
{
    return orvKeepFixture(engines, db, dbEngine, [](MusicDatabase &fixture) {
        for (const TrackRow &r : trackRows()) {
            auto *t = new Track;
            t->setGenreId(r.genreId);
            t->setPlays(r.plays);
            t->setPrice(r.price);
            t->setReleased(r.released);
            t->setTitle(r.title);
            fixture.tracks()->append(t);
        }
        // A negative result means the save failed; returning false reports it instead of leaving
        // the cases to run on missing rows.
        if (fixture.saveChanges(true) < 0)
            return false;
        dispatchDeletions();
        return true;
    });
}

// Over every row, and over none (a condition no row passes).
void tst_Aggregates::check(const Case &c, bool empty)
{
    Query<Track> *q = db->tracks()->query();
    // Genre ids run from 1 to 3, so nothing passes. The condition is set before the case adds its
    // grouping and still applies to the rows, as a WHERE does.
    if (empty)
        q->where(Track::genreIdField() > 100);
    const Rows actual = c.run(q);
    const QSqlError error = q->lastError();
    const Rows expected = c.expected(empty ? QList<TrackRow>() : trackRows());
    // The error is looked at before the rows: a refused grouped select also returns nothing, which
    // would equal the expected rows of the empty variant.
    QVERIFY2(error.type() == QSqlError::NoError, qPrintable(error.text()));
    QVERIFY2(sameRows(actual, expected),
             qPrintable(QStringLiteral("%1%2\n   read:     %3\n   expected: %4")
                                .arg(QLatin1String(c.name), empty ? QStringLiteral(" (no rows)") : QString(),
                                     describe(actual), describe(expected))));
}

void tst_Aggregates::scalarAggregates_data()
{
    // The column carries an index, not the case itself, as a Case of std::functions is no
    // registered metatype. The test builds the list again and picks by the index, so the list must
    // come out in the same order on each call.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("empty");
    const QList<Case> cases = scalarCases();
    for (int i = 0; i < cases.size(); ++i) {
        QTest::addRow("%s", cases.at(i).name) << i << false;
        QTest::addRow("%s of no rows", cases.at(i).name) << i << true;
    }
}

// Sums, averages, minima and maxima of no rows are null, as SQL has them; counts 0.
void tst_Aggregates::scalarAggregates()
{
    QFETCH(int, index);
    QFETCH(bool, empty);
    check(scalarCases().at(index), empty);
}

void tst_Aggregates::groupsAndProjections_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("empty");
    const QList<Case> cases = groupCases();
    for (int i = 0; i < cases.size(); ++i) {
        QTest::addRow("%s", cases.at(i).name) << i << false;
        QTest::addRow("%s of no rows", cases.at(i).name) << i << true;
    }
}

// Over no rows a grouped select gives no rows at all, unlike a scalar aggregate, which still gives
// one value.
void tst_Aggregates::groupsAndProjections()
{
    QFETCH(int, index);
    QFETCH(bool, empty);
    check(groupCases().at(index), empty);
}

void tst_Aggregates::statementTexts_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("text");
    // %1 stands for the quoted table and %2 for the dialect's name of a double, so the SQLite
    // average reads AVG(CAST(`tracks`.plays AS real)).
    const QString text = QStringLiteral(
            "SELECT DISTINCT %1.genreId, COUNT(*), SUM(%1.price), AVG(CAST(%1.plays AS %2)), "
            "COUNT(DISTINCT %1.price) FROM tracks WHERE %1.genreId > ? GROUP BY %1.genreId "
            "HAVING COUNT(*) >= ? AND MAX(%1.price) < ? ORDER BY SUM(%1.price) DESC");
    QTest::newRow("SQLite") << QStringLiteral("sqlite") << text.arg(QStringLiteral("`tracks`"), QStringLiteral("real"));
    QTest::newRow("PostgreSQL") << QStringLiteral("psql")
                                << text.arg(QStringLiteral("\"tracks\""), QStringLiteral("DOUBLE PRECISION"));
    QTest::newRow("MariaDB") << QStringLiteral("mysql") << text.arg(QStringLiteral("`tracks`"), QStringLiteral("DOUBLE"));
    QTest::newRow("SQL Server") << QStringLiteral("mssql") << text.arg(QStringLiteral("[tracks]"), QStringLiteral("FLOAT"));
}

// The texts every dialect writes, SQL Server's among them (no server here runs it):
// constants are placeholders bound in the order of the text, averages are of doubles.
// Independent of the engine row: the dialects write without a connection.
void tst_Aggregates::statementTexts()
{
    QFETCH(QString, dialect);
    QFETCH(QString, text);
    using Gen = Orv::SqlGeneratorBase;
    // The casts give the branches of the conditional one common pointer type, which unrelated
    // derived pointers lack. A dialect not named here falls through to SQLite.
    std::unique_ptr<Gen> g(dialect == QLatin1String("psql") ? static_cast<Gen *>(new Orv::PostgreSqlGenerator)
                           : dialect == QLatin1String("mysql") ? static_cast<Gen *>(new Orv::MySqlGenerator)
                           : dialect == QLatin1String("mssql") ? static_cast<Gen *>(new Orv::SqlServerGenerator)
                                                                : static_cast<Gen *>(new Orv::SqliteGenerator));
    g->setModel(db->model());
    const Orv::FieldPhrase<int> genre = Track::genreIdField();
    const Orv::FieldPhrase<double> price = Track::priceField();
    const Orv::FieldPhrase<qlonglong> plays = Track::playsField();
    // A term is a function, its field and a flag that writes DESC in an ordering. Count has no
    // field and comes out as COUNT(*).
    QList<Gen::AggregateTerm> columns{{Gen::SingleField, genre.data, false},
                                      {Gen::Count, nullptr, false},
                                      {Gen::Sum, price.data, false},
                                      {Gen::AverageDouble, plays.data, false},
                                      {Gen::CountDistinct, price.data, false}};
    // The two terms are joined with AND in the text, and their constants 2 and 9.5 become
    // placeholders.
    const QList<Gen::HavingTerm> having{{{Gen::Count, nullptr, false}, Orv::PhraseData::GreaterEqual, 2},
                                        {{Gen::Max, price.data, false}, Orv::PhraseData::Less, 9.5}};
    const QList<Gen::AggregateTerm> order{{Gen::Sum, price.data, true}};
    // bound() supplies the context in which the command is rendered and returns the text together
    // with the values gathered for its placeholders.
    const Orv::SqlStatement statement = g->bound([&](const Orv::SqlRenderContext &context) {
        // The `true` asks for DISTINCT. The empty list and the two -1 at the end add nothing to
        // the expected text.
        return g->projectionCommand(context, db->tableName(QStringLiteral("Track")), columns, true,
                                    {genre.data}, having, order, genre > 0, {}, -1, -1);
    });
    QVERIFY2(statement.error.isEmpty(), qPrintable(statement.error));
    QCOMPARE(statement.text.trimmed(), text);
    // WHERE stands before HAVING in the text, so its 0 comes first, then 2 and 9.5. Values in
    // another order would bind to the wrong placeholders without changing the text.
    QCOMPARE(statement.values, (QVector<QVariant>{0, 2, 9.5}));
}

void tst_Aggregates::refusedHavingSendsNothing_data()
{
    // The condition travels as an int and is cast back in the test, which spares the enum a
    // metatype registration.
    QTest::addColumn<int>("op");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("construct");
    QTest::newRow("like") << int(Orv::PhraseData::Like) << QVariant(QStringLiteral("1%"))
                          << QStringLiteral("the HAVING condition Like");
    QTest::newRow("in") << int(Orv::PhraseData::In) << QVariant(QVariantList{1, 2})
                        << QStringLiteral("the HAVING condition In");
    QTest::newRow("null") << int(Orv::PhraseData::Equal) << QVariant()
                          << QStringLiteral("a HAVING comparison with NULL");
}

// A HAVING comparison no engine has a meaning for fails before anything is sent.
void tst_Aggregates::refusedHavingSendsNothing()
{
    QFETCH(int, op);
    QFETCH(QVariant, value);
    QFETCH(QString, construct);
    // The phrase is put together by hand, so that any pairing of condition and value can be tried,
    // a null among them.
    Orv::HavingPhrase having;
    having.comparisons.append({Orv::count(), Orv::PhraseData::Condition(op), value});
    Query<Track> *q = db->tracks()->query()->groupBy(Track::genreIdField())->having(having);
    const auto rows = q->select(Track::genreIdField(), Orv::count());
    QVERIFY(rows.isEmpty());
    QCOMPARE(q->lastError().type(), QSqlError::StatementError);
    // The message has to name the construct as well, so that a failure for some other reason does
    // not pass for this refusal.
    QVERIFY2(q->lastError().text().contains(QStringLiteral("dialect cannot write ") + construct),
             qPrintable(q->lastError().text()));
}

// A statement the engine refuses (a grouped select of a column neither grouped
// nor aggregated is refused by PostgreSQL; a sum of text by none, so a column of
// a class of no table) returns the failure values, never an empty success.
void tst_Aggregates::failureIsNoEmptySuccess()
{
    Query<Track> *q = db->tracks()->query();
    // A phrase naming a class that has no table in the model, so no dialect can resolve the
    // column.
    const Orv::FieldPhrase<int> stranger("NoSuchClass", "genreId");
    // The failed sum is an invalid QVariant. The sum of no rows is a valid one that is null, so a
    // caller can tell the two apart.
    QVERIFY(!q->sum(stranger).isValid());
    QCOMPARE(q->lastError().type(), QSqlError::StatementError);
    Query<Track> *c = db->tracks()->query();
    // -1 cannot be a count, whereas 0 is the proper answer for no rows.
    QCOMPARE(c->countDistinct(stranger), -1);
    QCOMPARE(c->lastError().type(), QSqlError::StatementError);
    Query<Track> *r = db->tracks()->query();
    // An empty list alone would also fit a select that found nothing, so the error type below is
    // what marks the failure.
    QVERIFY(r->select(stranger, Orv::count()).isEmpty());
    QCOMPARE(r->lastError().type(), QSqlError::StatementError);
}

void tst_Aggregates::looseColumnIsRefused_data()
{
    QTest::addColumn<int>("shape");
    QTest::newRow("beside a group") << 0;
    QTest::newRow("beside an aggregate, no group") << 1;
    QTest::newRow("ordered by it") << 2;
}

// PostgreSQL refuses a column neither grouped nor aggregated, SQLite and MariaDB
// give some row's value: the library refuses it everywhere, before sending.
void tst_Aggregates::looseColumnIsRefused()
{
    QFETCH(int, shape);
    Query<Track> *q = db->tracks()->query();
    // The three shapes all select a title and a count, so one result type serves them.
    QList<std::tuple<QString, int>> rows;
    if (shape == 0)
        rows = q->groupBy(Track::genreIdField())->select(Track::titleField(), Orv::count());
    else if (shape == 1)
        rows = q->select(Track::titleField(), Orv::count());
    else
        rows = q->groupBy(Track::titleField())->orderBy(Track::priceField())
                       ->select(Track::titleField(), Orv::count());
    QVERIFY(rows.isEmpty());
    QCOMPARE(q->lastError().type(), QSqlError::StatementError);
    QVERIFY2(q->lastError().text().contains(QLatin1String("neither grouped nor aggregated")),
             qPrintable(q->lastError().text()));
}

ORV_TEST_MAIN(tst_Aggregates)

#include "tst_aggregates.moc"
