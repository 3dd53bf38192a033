// SPDX-License-Identifier: MIT
// Values of every column type, written and read back on each engine.
#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <functional>
#include <time.h>
#include <limits>

#include <orv/database.h>
#include <orv/sqlgeneratorbase.h>
#include <orv/query.h>
#include <orv/tableset.h>

#include "enginematrix.h"
#include "roundtrip.h"
#include "weblogtest.h"

using Orv::AbstractFieldPhrase;
using Orv::Table;

// Dates and times on their own, in columns of their own types; the table and one
// column are named in mixed case.
class Appointment : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QDate, day, day, setDay)
    ORV_DECLARE_FIELD(QTime, startTime, startTime, setStartTime)
public:
    Q_INVOKABLE explicit Appointment(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

class Agenda : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Appointment, dayPlan)
public:
    Agenda() { m_dayPlan = new Orv::TableSet<Appointment>(this); }
};

namespace {

struct ValueCase
{
    QString what;
    QVariant written;
    QVariant read; // what comes back, when that is not what was written
};

// Every value of one column through the round of roundtrip.h, rows of one table
// for all; one line per fault.
template <class T, class F>
QStringList roundTrips(Orv::Database &db, Orv::TableSet<T> *set, const AbstractFieldPhrase &key,
                       const Orv::FieldPhrase<F> &field, const char *property,
                       const QList<ValueCase> &cases, const std::function<void(T *)> &prepare)
{
    ValueRoundTrip<T, F> trip(db, set, key, field, property, prepare);
    QStringList faults;
    for (const ValueCase &c : cases) {
        const RoundTripOutcome out = trip.run(c.written, c.read);
        for (const QString &fault : out.faults)
            faults << QStringLiteral("%1 %2: %3").arg(QLatin1String(property), c.what, fault);
    }
    return faults;
}

} // namespace

class tst_Values : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void values_data() { orvEngineRows(); }
    void values();
    void integersOfEveryType_data();
    void integersOfEveryType();
    void datesAndTimes_data() { orvEngineRows(); }
    void datesAndTimes();
    void localDateTimes_data();
    void localDateTimes();
    void dateTimesAsTheDriverGivesThem_data() { orvEngineRows(); }
    void dateTimesAsTheDriverGivesThem();

private:
    EngineMatrix engines;
};

void tst_Values::initTestCase()
{
    QVERIFY(engines.isValid());
    registerWeblogTypes();
    qRegisterMetaType<Appointment *>();
    qRegisterMetaType<Agenda *>();
}

// The library's connections are gone by now: a server drops no database in use.
void tst_Values::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

// The first column of every row, as text ("NULL" for NULL).
static QStringList column(Orv::Database &db, const QString &sql)
{
    return EngineConnection::orvColumn(db.database(), sql);
}

void tst_Values::values()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    const QString longText = QStringLiteral("x'\\%\n").repeated(2000);
    const QList<ValueCase> texts{
        {"quotes", QStringLiteral("it's ''quoted'' \"twice\""), {}},
        {"backslashes", QStringLiteral("C:\\path\\ \\' \\\\ \\n \\"), {}},
        {"percent signs", QStringLiteral("100% _x_ %1 %2 %%"), {}},
        {"line breaks", QStringLiteral("one\ntwo\r\nthree\tfour\n"), {}},
        {"non-ASCII", QStringLiteral("Grüße, Ελληνικά, 日本語, \U0001F600"), {}},
        {"names in the text", QStringLiteral("[Post].title Post.id posts.id `posts` \"posts\""), {}},
        {"long text", longText, {}},
        {"empty", QStringLiteral(""), {}},
        // What SQLite's UTF-16 binding and the servers' UTF-8 reading take for a
        // byte-order mark.
        {"leading U+FEFF", QString(QChar(0xfeff)) + QStringLiteral("bom"), {}},
        {"U+FEFF alone", QString(QChar(0xfeff)), {}},
        // Text values are never written as NULL.
        {"null", QString(), QStringLiteral("")},
    };
    const QList<ValueCase> titles{
        {"fifty non-ASCII characters", QString(50, QChar(0x00e4)), {}},
    };
    const QList<ValueCase> dateTimes{
        {"local", QDateTime(QDate(2019, 7, 14), QTime(13, 45, 7)), {}},
        {"UTC", QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30), Qt::UTC), {}},
        {"UTC-03:30", QDateTime(QDate(2018, 12, 31), QTime(23, 59, 59), Qt::OffsetFromUTC, -(3 * 3600 + 1800)), {}},
        {"UTC+09:00 across midnight", QDateTime(QDate(2020, 2, 29), QTime(0, 30), Qt::OffsetFromUTC, 9 * 3600), {}},
        {"null", QDateTime(), {}},
        // The last local moment, 18:14:59 in UTC.
        {"last local second", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), {}},
    };
    const QList<ValueCase> bools{{"true", true, {}}, {"false", false, {}}};
    const QList<ValueCase> ints{
        {"max", std::numeric_limits<int>::max(), {}},
        {"min", std::numeric_limits<int>::min(), {}},
        {"zero", 0, {}},
        {"minus one", -1, {}},
    };
    const QList<ValueCase> doubles{
        {"max", std::numeric_limits<double>::max(), {}},
        {"lowest", std::numeric_limits<double>::lowest(), {}},
        {"smallest normal", std::numeric_limits<double>::min(), {}},
        {"0.1", 0.1, {}},
        {"a third", 1.0 / 3, {}},
        {"tiny negative", -2.5e-300, {}},
        {"exact binary fraction", 123456789.125, {}},
    };
    const QList<ValueCase> uuids{
        {"random", QUuid::createUuid(), {}},
        {"null", QUuid(), {}},
    };

    const std::function<void(Post *)> titled = [](Post *p) { p->setTitle(QStringLiteral("t")); };
    const std::function<void(Comment *)> keyed = [](Comment *c) { c->setId(QUuid::createUuid()); };
    const std::function<void(Score *)> untouched = [](Score *) { };

    QStringList faults;
    faults << roundTrips(db, db.posts(), Post::idField(), Post::bodyField(), "body", texts, titled);
    faults << roundTrips(db, db.posts(), Post::idField(), Post::titleField(), "title", titles, titled);
    faults << roundTrips(db, db.posts(), Post::idField(), Post::saveDateField(), "saveDate", dateTimes, titled);
    faults << roundTrips(db, db.posts(), Post::idField(), Post::isPublicField(), "isPublic", bools, titled);
    // Scores need no column at all: their plain rows are inserted with defaults only.
    faults << roundTrips(db, db.scores(), Score::idField(), Score::scoreField(), "score", ints, untouched);
    faults << roundTrips(db, db.comments(), Comment::idField(), Comment::pointField(), "point", doubles, keyed);
    faults << roundTrips(db, db.comments(), Comment::idField(), Comment::authorIdField(), "authorId", uuids, keyed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // A column never written is NULL, and reads back as a null value.
    auto *plain = new Post(&db);
    plain->setTitle(QStringLiteral("plain"));
    db.posts()->append(plain);
    QCOMPARE(db.saveChanges(false), 1);
    Post *back = db.posts()->query()->where(Post::idField() == plain->id())->first();
    QVERIFY(back);
    QVERIFY(back->body().isNull());
    QVERIFY(!back->saveDate().isValid());
    QCOMPARE(db.posts()->query()->where(Post::bodyField().isNull())->where(Post::idField() == plain->id())->count(), 1);
}

void tst_Values::integersOfEveryType_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("number");
    struct Integer
    {
        const char *type;
        QVariant value;
        int number;
    };
    // A char is its number, as C++ makes it; a character is a QChar.
    const QList<Integer> integers{
        {"int", QVariant(-7), -7},
        {"uint", QVariant(7u), 7},
        {"qlonglong", QVariant(Q_INT64_C(-7)), -7},
        {"qulonglong", QVariant(Q_UINT64_C(7)), 7},
        {"short", QVariant::fromValue(short(-7)), -7},
        {"ushort", QVariant::fromValue(ushort(65535)), 65535},
        {"long", QVariant::fromValue(long(-7)), -7},
        {"ulong", QVariant::fromValue(ulong(7)), 7},
        {"char", QVariant::fromValue(char('A')), 65},
        {"signed char", QVariant::fromValue(qint8(-128)), -128},
        {"unsigned char", QVariant::fromValue(quint8(255)), 255},
    };
    for (const OrvEngineKind &k : orvEngineKinds())
        for (const Integer &i : integers)
            QTest::addRow("%s: %s", k.tag, i.type) << QString::fromLatin1(k.driver) << i.value << i.number;
}

// An integer of any C++ type is its number in an int column: saved through the
// property, found by a condition on it and written by an update command alike.
void tst_Values::integersOfEveryType()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QVariant, value);
    QFETCH(int, number);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    ValueRoundTrip<Score, int> trip(db, db.scores(), Score::idField(), Score::scoreField(), "score");
    const RoundTripOutcome out = trip.run(value, QVariant(number));
    QVERIFY2(out.faults.isEmpty(), qPrintable(out.faults.join(QLatin1Char('\n'))));
}

void tst_Values::datesAndTimes()
{
    ORV_FETCH_ENGINE(engines);
    Agenda db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    const QList<ValueCase> days{
        {"ordinary", QDate(2019, 7, 14), {}},
        {"leap day", QDate(2020, 2, 29), {}},
        {"first of the era", QDate(1, 1, 1), {}},
        {"last of the years kept", QDate(9999, 12, 31), {}},
        {"null", QDate(), {}},
    };
    const QList<ValueCase> times{
        {"morning", QTime(7, 8, 9), {}},
        {"midnight", QTime(0, 0), {}},
        {"last second", QTime(23, 59, 59), {}},
        {"null", QTime(), {}},
    };
    const std::function<void(Appointment *)> untouched = [](Appointment *) { };

    QStringList faults;
    faults << roundTrips(db, db.dayPlan(), Appointment::idField(), Appointment::dayField(), "day",
                         days, untouched);
    faults << roundTrips(db, db.dayPlan(), Appointment::idField(), Appointment::startTimeField(),
                         "startTime", times, untouched);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // Null ones are stored as NULL, not as some date or time the engine made of them.
    auto *empty = new Appointment(&db);
    empty->setDay(QDate());
    empty->setStartTime(QTime());
    db.dayPlan()->append(empty);
    QCOMPARE(db.saveChanges(false), 1);
    QCOMPARE(column(db, QStringLiteral("SELECT COUNT(*) FROM dayPlan WHERE id = %1 AND day IS NULL AND startTime IS NULL")
                    .arg(empty->id())),
             QStringList{"1"});
}

void tst_Values::localDateTimes_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QByteArray>("zone");
    // Rules in the TZ variable's own syntax need no zone files on the machine.
    const QList<QPair<const char *, QByteArray>> zones{
        {"TZ unset", QByteArray()},
        {"UTC", "UTC0"},
        {"fixed, a fraction of an hour", "ORV-05:45"},
        {"central European summer time", "CET-1CEST,M3.5.0,M10.5.0/3"},
        {"Newfoundland", "NST3:30NDT,M3.2.0,M11.1.0"},
        {"Lord Howe, half an hour of summer", "LHST-10:30LHDT-11,M10.1.0,M4.1.0"},
    };
    for (const OrvEngineKind &k : orvEngineKinds())
        for (const auto &z : zones)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(k.tag), QLatin1String(z.first))))
                    << QString::fromLatin1(k.driver) << z.second;
}

static bool isAmbiguous(const QDateTime &local)
{
    for (qint64 shift : {-3600000, -1800000, 1800000, 3600000}) {
        const QDateTime other = QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch() + shift,
                                                               Qt::LocalTime);
        if (other.date() == local.date() && other.time() == local.time())
            return true;
    }
    return false;
}

// Local date-times read back as the very values QDateTime(date, time) makes in the
// zone in force, across the zones' transition days and on days met many times in
// one result, zone kind, offset and summer time included.
void tst_Values::localDateTimes()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QByteArray, zone);
    const QByteArray previous = qgetenv("TZ");
    const auto restore = qScopeGuard([&previous] {
        qputenv("TZ", previous);
        tzset();
    });
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();

    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    const QList<QDate> days{
        QDate(2021, 1, 15), QDate(2021, 3, 14), QDate(2021, 3, 28), QDate(2021, 4, 4),
        QDate(2021, 10, 3), QDate(2021, 10, 31), QDate(2021, 11, 7), QDate(1969, 12, 31),
        QDate(1970, 1, 1), QDate(1901, 6, 1), QDate(2040, 7, 1),
    };
    const QList<QTime> times{
        QTime(0, 0), QTime(1, 30), QTime(2, 0), QTime(2, 30), QTime(3, 0), QTime(12, 0),
        QTime(23, 59, 59),
    };
    QList<QPair<QDate, QTime>> written;
    for (const QDate &day : days) {
        for (const QTime &time : times) {
            const QDateTime value(day, time);
            // A time the clocks skip is no value to store; one they go through twice
            // is either moment, as the C library's last guess has it.
            if (!value.isValid() || isAmbiguous(value))
                continue;
            auto *p = new Post(&db);
            p->setTitle(QStringLiteral("t"));
            p->setSaveDate(value);
            db.posts()->append(p);
            written.append(qMakePair(day, time));
        }
    }
    QCOMPARE(db.saveChanges(true), written.count());
    dispatchDeletions();

    const QList<Post *> posts = db.posts()->query()->orderBy(Post::idField())->toList();
    QCOMPARE(posts.count(), written.count());
    for (int i = 0; i < posts.count(); ++i) {
        const QDateTime back = posts.at(i)->saveDate();
        const QDateTime expected(written.at(i).first, written.at(i).second);
        const QString what = expected.toString(Qt::ISODate);
        QVERIFY2(back.timeSpec() == Qt::LocalTime, qPrintable(what));
        QVERIFY2(back.isValid(), qPrintable(what));
        QCOMPARE(back.toString(Qt::ISODate), what);
        QCOMPARE(back.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QCOMPARE(back.offsetFromUtc(), expected.offsetFromUtc());
        QCOMPARE(back.isDaylightTime(), expected.isDaylightTime());
        QCOMPARE(back, expected);
    }
}

// A query may read columns in forms of the dialect's own: the rows get the values the
// driver gives for the statement sqlCommand() shows, texts Qt's parser alone reads and
// nulls included.
void tst_Values::dateTimesAsTheDriverGivesThem()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    const QStringList stored{
        QStringLiteral("2021-06-01 12:00:00"), QStringLiteral("2021-06-01 12:00:01.250"),
        QStringLiteral("2021-06-01 12:00:02.5"), QStringLiteral("2021-06-01 12:00:03.123456"),
        QStringLiteral("1901-06-01 00:00:00"), QString(),
    };
    QList<int> ids;
    for (int i = 0; i < stored.count(); ++i) {
        auto *p = new Post(&db);
        p->setTitle(QStringLiteral("t"));
        db.posts()->append(p);
        QCOMPARE(db.saveChanges(false), 1);
        ids.append(p->id());
    }
    QSqlQuery direct(db.database());
    for (int i = 0; i < stored.count(); ++i) {
        const QString value = stored.at(i).isNull()
                ? QStringLiteral("NULL") : QLatin1Char('\'') + stored.at(i) + QLatin1Char('\'');
        QVERIFY_SQL(direct, direct.exec(QStringLiteral("UPDATE posts SET saveDate = %1 WHERE id = %2")
                                        .arg(value).arg(ids.at(i))));
    }

    auto *query = db.posts()->query()->orderBy(Post::idField());
    const QString statement = query->sqlCommand();
    QVERIFY2(!statement.contains(QLatin1String("CAST"), Qt::CaseInsensitive), qPrintable(statement));
    const QList<Post *> posts = query->toList();
    QCOMPARE(posts.count(), stored.count());

    QVERIFY_SQL(direct, direct.exec(statement));
    for (int i = 0; i < posts.count(); ++i) {
        QVERIFY(direct.next());
        // As the column keeps it: new MariaDB columns hold UTC.
        const QDateTime driver = db.sqlGenertor()->readColumnValue(
                    QVariant(direct.value(QStringLiteral("posts.saveDate")).toDateTime()), QMetaType::QDateTime,
                    Orv::SqlColumn{QStringLiteral("posts"), QStringLiteral("saveDate")}, nullptr).toDateTime();
        const QDateTime back = posts.at(i)->saveDate();
        const QString what = stored.at(i).isNull() ? QStringLiteral("NULL") : stored.at(i);
        QVERIFY2(back.isValid() == driver.isValid(), qPrintable(what));
        QVERIFY2(back.isNull() == driver.isNull(), qPrintable(what));
        QVERIFY2(back.timeSpec() == driver.timeSpec(), qPrintable(what));
        QCOMPARE(back.toString(Qt::ISODateWithMs), driver.toString(Qt::ISODateWithMs));
        QCOMPARE(back, driver);
    }
    QVERIFY(!direct.next());
}

int main(int argc, char *argv[])
{
    // Local time away from UTC by a fraction of an hour, so that a zone lost or
    // applied twice on the way to the database and back shows.
    qputenv("TZ", "ORV-05:45");
    QCoreApplication app(argc, argv);
    tst_Values test;
    return orvFinishTestRun(QTest::qExec(&test, argc, argv));
}

#include "tst_values.moc"
