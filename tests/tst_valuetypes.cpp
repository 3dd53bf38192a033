// SPDX-License-Identifier: MIT
// Every declared value type, saved, read back, looked up and updated on each engine,
// in a table of its own.
#include <QtCore/QCoreApplication>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>
#include <QtGui/QPolygon>
#include <QtGui/QPolygonF>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

#include <orv/database.h>
#include <orv/dbgeography.h>
#include <orv/postgresqlgenerator.h>
#include <orv/query.h>
#include <orv/sqlgeneratorbase.h>
#include <orv/tableset.h>

#include "enginematrix.h"
#include "localtimecache_p.h"
#include "logcapture.h"
#include "roundtrip.h"
#include "weblogtest.h"

using Orv::DbGeography;

// A table with a key and one column of the type, in a database of its own, so that
// an engine refusing one type refuses no other.
#define VALUE_TABLE(Name, Type)                                                    \
    class Name##Row : public Orv::Table                                            \
    {                                                                              \
        Q_OBJECT                                                                   \
        ORV_PRIMARY_AUTO_INCREMENT(id)                                             \
        ORV_DECLARE_FIELD(int, id, id, setId)                                      \
        ORV_DECLARE_FIELD(Type, value, value, setValue)                            \
    public:                                                                        \
        Q_INVOKABLE explicit Name##Row(QObject *parent = nullptr)                  \
            : Orv::Table(parent), m_id(0), m_value() {}                            \
    };                                                                             \
    class Name##Store : public Orv::Database                                       \
    {                                                                              \
        Q_OBJECT                                                                   \
        ORV_DB_VERSION(1)                                                          \
        ORV_DECLARE_TABLE(Name##Row, Name)                                         \
    public:                                                                        \
        typedef Name##Row Row;                                                     \
        Name##Store() { m_##Name = new Orv::TableSet<Name##Row>(this); }          \
        Orv::TableSet<Name##Row> *rows() const { return m_##Name; }                \
    };

VALUE_TABLE(bools, bool)
VALUE_TABLE(ints, int)
VALUE_TABLE(uints, uint)
VALUE_TABLE(longs, qlonglong)
VALUE_TABLE(ulongs, qulonglong)
VALUE_TABLE(doubles, double)
VALUE_TABLE(texts, QString)
VALUE_TABLE(blobs, QByteArray)
VALUE_TABLE(dates, QDate)
VALUE_TABLE(times, QTime)
VALUE_TABLE(moments, QDateTime)
VALUE_TABLE(uuids, QUuid)
VALUE_TABLE(places, Orv::DbGeography)
VALUE_TABLE(points, QPoint)
VALUE_TABLE(pointfs, QPointF)
VALUE_TABLE(polygons, QPolygon)
VALUE_TABLE(polygonfs, QPolygonF)

// The moments table of a later schema: its column made NOT NULL, and one added.
class laterMomentsRow : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_NOT_NULL(value)
    ORV_DECLARE_FIELD(QDateTime, value, value, setValue)
    ORV_DECLARE_FIELD(QDateTime, added, added, setAdded)
public:
    Q_INVOKABLE explicit laterMomentsRow(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};
class laterMomentsStore : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(2)
    // The same database, a later version of its class.
    ORV_DB_OWNER(momentsStore)
    ORV_DECLARE_TABLE(laterMomentsRow, moments)
public:
    laterMomentsStore() { m_moments = new Orv::TableSet<laterMomentsRow>(this); }
    Orv::TableSet<laterMomentsRow> *rows() const { return m_moments; }
};

namespace {

typedef RoundTripOutcome Outcome;

// Opens a fresh database of the store's class and takes value through the round of
// roundtrip.h, changing it to other on the way; with bound, the first row is not
// saved but inserted with a statement that binds the value as the dialect says.
template <class Store>
Outcome roundTrip(EngineMatrix &engines, const QVariant &value, const QVariant &other,
                  const QVariant &readBack, bool bound, int updated)
{
    typedef typename Store::Row Row;
    Outcome out;
    Store db;
    engines.useFresh(db);
    if (!db.open()) {
        out.faults << QStringLiteral("open failed");
        return out;
    }

    QVariant id;
    if (bound) {
        const Orv::SqlGeneratorBase *g = db.sqlGenertor();
        QSqlQuery q(db.database());
        const QString table = db.tableName(QString::fromLatin1(Row::staticMetaObject.className()));
        const QString sql = QStringLiteral("INSERT INTO %1 (value) VALUES (%2)")
                .arg(table, g->valuePlaceholder(value));
        q.prepare(sql);
        // As a value of its column, which may keep the type in a form of its own.
        q.addBindValue(g->bindableColumnValue(value, Orv::SqlColumn{table, QStringLiteral("value")}));
        if (!q.exec()) {
            out.faults << QStringLiteral("bound insert failed: %1; %2").arg(q.lastError().text(), sql);
            return out;
        }
        const QList<Row *> rows = db.rows()->query()->toList();
        if (rows.size() != 1) {
            out.faults << QStringLiteral("%1 rows after the bound insert").arg(rows.size());
            return out;
        }
        id = rows.at(0)->primaryValue();
        dispatchDeletions();
    }
    auto trip = valueRoundTrip(db, db.rows(), Row::idField(), Row::valueField(), "value");
    if (updated > 1)
        return trip.runBatched(value, other, updated);
    return trip.run(value, readBack, other, id);
}

typedef std::function<Outcome(EngineMatrix &, const QVariant &, const QVariant &, const QVariant &,
                              bool, int)> Runner;

QHash<QString, Runner> &runners()
{
    static QHash<QString, Runner> r{
        {"bool", &roundTrip<boolsStore>},
        {"int", &roundTrip<intsStore>},
        {"uint", &roundTrip<uintsStore>},
        {"qlonglong", &roundTrip<longsStore>},
        {"qulonglong", &roundTrip<ulongsStore>},
        {"double", &roundTrip<doublesStore>},
        {"QString", &roundTrip<textsStore>},
        {"QByteArray", &roundTrip<blobsStore>},
        {"QDate", &roundTrip<datesStore>},
        {"QTime", &roundTrip<timesStore>},
        {"QDateTime", &roundTrip<momentsStore>},
        {"QUuid", &roundTrip<uuidsStore>},
        {"DbGeography", &roundTrip<placesStore>},
        {"QPoint", &roundTrip<pointsStore>},
        {"QPointF", &roundTrip<pointfsStore>},
        {"QPolygon", &roundTrip<polygonsStore>},
        {"QPolygonF", &roundTrip<polygonfsStore>},
    };
    return r;
}

QVariant place(double longitude, double latitude)
{
    DbGeography g;
    g.setLongitude(longitude);
    g.setLatitude(latitude);
    return QVariant::fromValue(g);
}

// A failed round trip's faults, with the warnings logged meanwhile, which say why.
QStringList withWarnings(const Outcome &out, const LogCapture &log)
{
    QStringList faults = out.faults;
    if (!faults.isEmpty())
        for (const LogCapture::Message &m : qAsConst(log.messages))
            if (m.type == QtWarningMsg)
                faults << QStringLiteral("warning: ") + m.text;
    return faults;
}

// Runs command on a query of the store's table, with value as its constant: in a
// condition (equal, in, between, like) or as what the query's update() and
// insert() write. The result is what the query gave, as the caller sees it.
template <class Store>
QString runWithConstant(Store &db, const QString &command, const QVariant &value, bool *failed)
{
    typedef typename Store::Row Row;
    auto *query = db.rows()->query();
    if (command == QLatin1String("equal")) {
        *failed = query->where(Row::valueField() == value)->count() == -1;
    } else if (command == QLatin1String("not equal")) {
        *failed = query->where(Row::valueField() != value)->count() == -1;
    } else if (command == QLatin1String("less")) {
        // The one type without a column of its own that has ordering operators.
        if constexpr (std::is_same<std::decay_t<decltype(Row::valueField())>, Orv::FieldPhrase<QDateTime>>::value)
            *failed = query->where(Row::valueField() < value)->count() == -1;
        else
            *failed = true;
    } else if (command == QLatin1String("not in")) {
        *failed = query->where(!(Row::valueField().in(QVariantList{value})))->count() == -1;
    } else if (command == QLatin1String("in")) {
        const QList<Row *> rows = query->where(Row::valueField().in(QVariantList{value}))->toList();
        *failed = rows.isEmpty() && query->lastError().isValid();
    } else if (command == QLatin1String("between")) {
        if constexpr (std::is_same<std::decay_t<decltype(Row::valueField())>, Orv::FieldPhrase<double>>::value)
            *failed = !query->where(Row::valueField().between(value, 1.0))->first()
                    && db.lastError().isValid();
        if constexpr (std::is_same<std::decay_t<decltype(Row::valueField())>, Orv::FieldPhrase<QDateTime>>::value)
            *failed = query->where(Row::valueField().between(value.toDateTime(), QDateTime::currentDateTime()))
                              ->count() == -1;
    } else if (command == QLatin1String("like")) {
        if constexpr (std::is_same<std::decay_t<decltype(Row::valueField())>, Orv::FieldPhrase<QString>>::value)
            *failed = query->where(Row::valueField().like(value.toString()))->count() == -1;
    } else if (command == QLatin1String("update")) {
        if constexpr (std::is_same<std::decay_t<decltype(Row::valueField())>, Orv::FieldPhrase<QDateTime>>::value)
            *failed = query->where(Row::idField() > 0)->update(Row::valueField() = value.toDateTime()) == -1;
        else
            *failed = query->where(Row::idField() > 0)->update(Row::valueField() = value) == -1;
    } else if (command == QLatin1String("insert")) {
        if constexpr (std::is_same<std::decay_t<decltype(Row::valueField())>, Orv::FieldPhrase<QDateTime>>::value)
            *failed = !query->insert(Row::valueField() = value.toDateTime()).isValid();
        else
            *failed = !query->insert(Row::valueField() = value).isValid();
    } else if (command == QLatin1String("remove")) {
        *failed = query->where(Row::valueField() == value)->remove() == -1;
    }
    return db.lastError().text();
}

} // namespace

class tst_ValueTypes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void boundValues_data() { roundTrip_data(); }
    void boundValues();
    void batchedUpdates_data() { roundTrip_data(); }
    void batchedUpdates();
    void repeatedHour_data();
    void repeatedHour();
    void repeatedHourQueries_data() { orvEngineRows(); }
    void repeatedHourQueries();
    void postgisMissing_data();
    // Servers only: SQLite's columns have no type, and its older texts are read as
    // the generator tests show.
    void olderDateTimeColumns_data() { orvServerRows(); }
    void olderDateTimeColumns();
    void olderDateTimeColumnsChanged_data() { orvServerRows(); }
    void olderDateTimeColumnsChanged();
    void olderDateTimeColumnsBeside_data() { orvServerRows(); }
    void olderDateTimeColumnsBeside();
    void overLongText_data() { orvEngineRows(); }
    void overLongText();
    void postgisMissing();
    void unstorableConstants_data();
    void unstorableConstants();
    // MariaDB only: the one engine whose server caps the size of a statement.
    void packetLimit_data() { orvAddEngineColumn(); QTest::newRow("MariaDB") << "QMYSQL"; }
    void packetLimit();
    void largeValuesInBatches_data() { orvEngineRows(); }
    void largeValuesInBatches();
    void byteOrderMarks_data();
    void byteOrderMarks();
    void postgreSqlDateTimeTexts_data();
    void postgreSqlDateTimeTexts();
    void postgreSqlFractions();
    void postgreSqlSessionZones_data();
    void postgreSqlSessionZones();

private:
    EngineMatrix engines;
};

void tst_ValueTypes::initTestCase()
{
    QVERIFY(engines.isValid());
    QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    qRegisterMetaType<DbGeography>();
    registerWeblogTypes();
    qRegisterMetaType<boolsStore *>();
    qRegisterMetaType<boolsRow *>();
    qRegisterMetaType<intsStore *>();
    qRegisterMetaType<intsRow *>();
    qRegisterMetaType<uintsStore *>();
    qRegisterMetaType<uintsRow *>();
    qRegisterMetaType<longsStore *>();
    qRegisterMetaType<longsRow *>();
    qRegisterMetaType<ulongsStore *>();
    qRegisterMetaType<ulongsRow *>();
    qRegisterMetaType<doublesStore *>();
    qRegisterMetaType<doublesRow *>();
    qRegisterMetaType<textsStore *>();
    qRegisterMetaType<textsRow *>();
    qRegisterMetaType<blobsStore *>();
    qRegisterMetaType<blobsRow *>();
    qRegisterMetaType<datesStore *>();
    qRegisterMetaType<datesRow *>();
    qRegisterMetaType<timesStore *>();
    qRegisterMetaType<timesRow *>();
    qRegisterMetaType<momentsStore *>();
    qRegisterMetaType<momentsRow *>();
    qRegisterMetaType<laterMomentsStore *>();
    qRegisterMetaType<laterMomentsRow *>();
    qRegisterMetaType<uuidsStore *>();
    qRegisterMetaType<uuidsRow *>();
    qRegisterMetaType<placesStore *>();
    qRegisterMetaType<placesRow *>();
    qRegisterMetaType<pointsStore *>();
    qRegisterMetaType<pointsRow *>();
    qRegisterMetaType<pointfsStore *>();
    qRegisterMetaType<pointfsRow *>();
    qRegisterMetaType<polygonsStore *>();
    qRegisterMetaType<polygonsRow *>();
    qRegisterMetaType<polygonfsStore *>();
    qRegisterMetaType<polygonfsRow *>();
}

// The library's connections are gone by now: a server drops no database in use.
void tst_ValueTypes::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

void tst_ValueTypes::roundTrip_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("other");
    // What an engine gives back where it cannot keep the value exactly; invalid
    // when it gives back what was written.
    QTest::addColumn<QVariant>("readBack");
    // A part of the error where the engine refuses the value, and where: "open" when
    // the column type is refused, "save" when the value is; empty when it stores it.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("refusedAt");

    const QString megabyte = QStringLiteral("Grüße, 日本語 \U0001F600 it's \\ %_ ").repeated(1 << 15);
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char(i * 7));
    // Text columns without a length hold 16 MB on every engine.
    const QString sixteen = megabyte.repeated(16);
    const QByteArray sixteenBytes = bytes.repeated(16 * 256);
    const QDateTime summer(QDate(2019, 7, 14), QTime(13, 45, 7, 891));

    struct Case
    {
        const char *tag;
        const char *type;
        QVariant value;
        QVariant other;
    };
    const QList<Case> cases{
        {"bool", "bool", true, false},
        {"int", "int", std::numeric_limits<int>::max(), std::numeric_limits<int>::min()},
        {"uint", "uint", std::numeric_limits<uint>::max(), 1u},
        {"qlonglong", "qlonglong", std::numeric_limits<qlonglong>::max(), std::numeric_limits<qlonglong>::min()},
        {"qulonglong", "qulonglong", std::numeric_limits<qulonglong>::max(), Q_UINT64_C(1)},
        {"double", "double", 0.1, 1.0 / 3},
        {"double extremes", "double", std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()},
        {"double -0.0", "double", -0.0, 2.5},
        {"double NaN", "double", qQNaN(), 1.5},
        {"double infinity", "double", qInf(), -qInf()},
        {"QString of a megabyte", "QString", megabyte, QStringLiteral("it's")},
        {"QByteArray", "QByteArray", bytes, QByteArray("\0\x01\xff", 3)},
        {"QString of 16 MB", "QString", sixteen, sixteen.left(sixteen.size() - 1) + QLatin1Char('!')},
        {"QByteArray of 16 MB", "QByteArray", sixteenBytes, QByteArray(sixteenBytes).append('!')},
        {"QDate", "QDate", QDate(2020, 2, 29), QDate(1999, 12, 31)},
        {"QTime with ms", "QTime", QTime(23, 59, 59, 891), QTime(0, 0, 0, 1)},
        {"QDateTime with ms", "QDateTime", summer, QDateTime(QDate(2021, 1, 1), QTime(0, 0, 0, 1))},
        {"QDateTime UTC and offset", "QDateTime",
         QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30, 250), Qt::UTC),
         QDateTime(QDate(2018, 12, 31), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, -(3 * 3600 + 1800))},
        {"QDateTime time zone", "QDateTime",
         QDateTime(QDate(2020, 3, 8), QTime(1, 59, 59, 500), QTimeZone("America/New_York")),
         QDateTime(QDate(2020, 3, 8), QTime(3, 0, 0, 500), QTimeZone("America/New_York"))},
        {"QUuid", "QUuid", QUuid::createUuid(), QUuid::createUuid()},
        {"DbGeography", "DbGeography", place(13.404954, 52.520008), place(-122.41941550000001, -37.7749295)},
        {"QPoint", "QPoint", QPoint(3, -4), QPoint(-7, 123456789)},
        {"QPointF", "QPointF", QPointF(1.5, 0.1), QPointF(-1e-300, 1.7976931348623157e308)},
        {"QPolygon", "QPolygon", QPolygon({QPoint(0, 0), QPoint(4, 0), QPoint(4, 3)}),
         QPolygon({QPoint(1, 1), QPoint(2, 2), QPoint(3, 1), QPoint(1, 1)})},
        {"QPolygonF", "QPolygonF", QPolygonF({QPointF(0.1, 0.2), QPointF(1.5, -2.25), QPointF(1.0 / 3, 7)}),
         QPolygonF(QVector<QPointF>{QPointF(-0.5, 0.5), QPointF(2, 2)})},
        // A leading U+FEFF or U+FFFE is what SQLite takes a byte-order mark of a
        // UTF-16 text for; U+FFFE and U+FFFF are what its UTF-16 reading replaces.
        {"QString leading U+FEFF", "QString", QString(QChar(0xfeff)) + QLatin1String("bom"),
         QString(2, QChar(0xfeff)) + QLatin1String("two")},
        {"QString U+FEFF alone", "QString", QString(QChar(0xfeff)), QLatin1String("x") + QChar(0xfeff)},
        {"QString leading U+FFFE", "QString", QString(QChar(0xfffe)) + QLatin1String("bom"),
         QString(QChar(0xfeff)) + QChar(0xfffe)},
        {"QString with U+FFFF", "QString", QLatin1String("a") + QChar(0xffff) + QLatin1String("b"),
         QString(QChar(0xffff))},
        // Null and empty are two values, each read back as it was written.
        {"QByteArray empty, then null", "QByteArray", QByteArray(""), QByteArray()},
        {"QByteArray null, then empty", "QByteArray", QByteArray(), QByteArray("")},
        // The last moment every engine keeps, in UTC and in local time (Europe/Berlin).
        {"QDateTime last local moment", "QDateTime",
         QDateTime(QDate(9999, 12, 31), QTime(22, 59, 59, 999), Qt::UTC),
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))},
        {"QDateTime local year 10000", "QDateTime",
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC), QVariant()},
        {"QDateTime year 10000", "QDateTime", QDateTime(QDate(10000, 1, 1), QTime(12, 0), Qt::UTC), QVariant()},
        {"QDateTime year -1", "QDateTime", QDateTime(QDate(-1, 6, 1), QTime(12, 0), Qt::UTC), QVariant()},
        // Qt has no year 0: the year before 1 is -1.
        {"QDateTime UTC before year 1", "QDateTime",
         QDateTime(QDate(1, 1, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600), QVariant()},
        {"QDateTime skipped local time", "QDateTime", QDateTime(QDate(2021, 3, 28), QTime(2, 30)), QVariant()},
        // Local mean time, before Berlin's zone: an offset of 0:53:28.
        {"QDateTime local mean time", "QDateTime", QDateTime(QDate(1800, 6, 1), QTime(12, 0, 0, 5)),
         QDateTime(QDate(1, 1, 1), QTime(12, 0), Qt::UTC)},
        {"QDate first and last", "QDate", QDate(1, 1, 1), QDate(9999, 12, 31)},
        {"QDate year 10000", "QDate", QDate(10000, 1, 1), QVariant()},
        {"QDate year -1", "QDate", QDate(-1, 12, 31), QVariant()},
        {"QTime null, then midnight", "QTime", QTime(), QTime(0, 0)},
        {"QDateTime null, then a moment", "QDateTime", QDateTime(), summer},
    };

    for (const OrvEngineKind &k : orvEngineKinds()) {
        const QString driver = QString::fromLatin1(k.driver);
        for (const Case &c : cases) {
            QVariant readBack;
            QString refusal;
            QString refusedAt = QStringLiteral("save");
            const QString tag = QLatin1String(c.tag);
            // SQLite keeps a whole REAL as an integer and MariaDB's DOUBLE has no
            // negative zero: both would give back 0.
            if (tag == QLatin1String("double -0.0") && driver != QLatin1String("QPSQL"))
                refusal = QStringLiteral("cannot store -0");
            if ((tag == QLatin1String("QString leading U+FFFE") || tag == QLatin1String("QString with U+FFFF"))
                    && driver == QLatin1String("QSQLITE"))
                refusal = QStringLiteral("cannot store U+FFFE or U+FFFF");
            if (tag.contains(QLatin1String("year 10000")) || tag.contains(QLatin1String("year -1"))
                    || tag.contains(QLatin1String("before year 1")))
                refusal = QStringLiteral("kept for the years 1 to 9999");
            if (tag == QLatin1String("QDateTime skipped local time"))
                refusal = QStringLiteral("names no moment");
            if (tag == QLatin1String("double NaN") && driver != QLatin1String("QPSQL"))
                refusal = QStringLiteral("cannot store NaN");
            if (tag == QLatin1String("double infinity") && driver == QLatin1String("QMYSQL"))
                refusal = QStringLiteral("cannot store infinity");
            // SQLite's INTEGER ends at 2^63 - 1, and no column type holds the rest.
            if (tag == QLatin1String("qulonglong") && driver == QLatin1String("QSQLITE")) {
                refusal = QStringLiteral("which driver QSQLITE cannot store");
                refusedAt = QStringLiteral("open");
            }
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(k.tag), tag)))
                    << driver << QString::fromLatin1(c.type) << c.value << c.other << readBack << refusal
                    << refusedAt;
        }
    }
}

void tst_ValueTypes::roundTrip()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, other);
    QFETCH(QVariant, readBack);
    QFETCH(QString, refusal);
    QFETCH(QString, refusedAt);

    const Runner run = runners().value(type);
    QVERIFY(run);
    LogCapture log;
    const Outcome out = run(engines, value, other, readBack, false, 1);
    if (!refusal.isEmpty()) {
        // Refused with the reason, and nothing stored in the value's place.
        QCOMPARE(out.faults, QStringList{refusedAt == QLatin1String("open") ? QStringLiteral("open failed")
                                                                            : QStringLiteral("insert failed")});
        if (refusedAt == QLatin1String("save")) {
            QVERIFY2(out.error.contains(refusal), qPrintable(out.error));
            QCOMPARE(out.stored, 0);
        }
        bool said = false;
        for (const LogCapture::Message &m : qAsConst(log.messages))
            said = said || (m.type == QtWarningMsg && m.text.contains(refusal));
        QVERIFY2(said, qPrintable(QStringLiteral("no warning says \"%1\"").arg(refusal)));
        return;
    }
    const QStringList faults = withWarnings(out, log);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The moments as UTC values and as the local times of the same moments.
void tst_ValueTypes::repeatedHour_data()
{
    orvAddEngineColumn();
    QTest::addColumn<bool>("local");
    for (const OrvEngineKind &k : orvEngineKinds()) {
        QTest::newRow(k.tag) << QString::fromLatin1(k.driver) << false;
        QTest::newRow(qPrintable(QLatin1String(k.tag) + QLatin1String(" local"))) << QString::fromLatin1(k.driver) << true;
    }
}

// The same with the first value bound, as the dialect's valuePlaceholder() and
// bindableValue() have it.
void tst_ValueTypes::boundValues()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, other);
    QFETCH(QVariant, readBack);
    QFETCH(QString, refusal);
    QFETCH(QString, refusedAt);
    if (refusedAt == QLatin1String("open") && !refusal.isEmpty()) {
        QCOMPARE(runners().value(type)(engines, value, other, readBack, true, 1).faults,
                 QStringList{QStringLiteral("open failed")});
        return;
    }
    if (!refusal.isEmpty()) {
        // Nothing to bind: the dialect says why.
        Orv::Database db;
        engines.use(db, engines.fresh());
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY2(db.sqlGenertor()->storeError(value).contains(refusal),
                 qPrintable(db.sqlGenertor()->storeError(value)));
        return;
    }

    LogCapture log;
    const Outcome out = runners().value(type)(engines, value, other, readBack, true, 1);
    const QStringList faults = withWarnings(out, log);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The same with three rows of the value changed in one save, which SQLite and
// MariaDB write in one UPDATE, each column a CASE on the key (a value too large to go
// with others alone in its own): the server's CASE gives each value as its column
// stores it. The refusals are the round trip's.
void tst_ValueTypes::batchedUpdates()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, other);
    QFETCH(QVariant, readBack);
    QFETCH(QString, refusal);
    if (!refusal.isEmpty())
        return;

    LogCapture log;
    const Outcome out = runners().value(type)(engines, value, other, readBack, false, 3);
    QStringList faults = withWarnings(out, log);
    if (!out.error.isEmpty())
        faults << out.error;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Two moments an hour apart whose local wall-clock times are the same: the clocks
// of Europe/Berlin go back from 03:00 to 02:00 at 01:00 UTC.
void tst_ValueTypes::repeatedHour()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(bool, local);
    momentsStore db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    QDateTime first(QDate(2026, 10, 25), QTime(0, 30, 0, 250), Qt::UTC);
    QDateTime second = first.addSecs(3600);
    if (local) {
        first = first.toLocalTime();
        second = second.toLocalTime();
    }
    QCOMPARE(first.toLocalTime().time(), second.toLocalTime().time());

    QVariantList ids;
    for (const QDateTime &moment : {first, second}) {
        auto *row = new momentsRow(&db);
        row->setValue(moment);
        db.rows()->append(row);
        QCOMPARE(db.saveChanges(false), 1);
        ids << row->primaryValue();
    }
    QList<QDateTime> back;
    for (const QVariant &id : qAsConst(ids)) {
        momentsRow *row = db.rows()->query()->where(momentsRow::idField() == id)->first();
        QVERIFY(row);
        back << row->value();
    }
    QCOMPARE(back.at(0).toMSecsSinceEpoch(), first.toMSecsSinceEpoch());
    QCOMPARE(back.at(1).toMSecsSinceEpoch(), second.toMSecsSinceEpoch());
    QCOMPARE(db.rows()->query()->where(momentsRow::valueField() == first)->count(), 1);
    QCOMPARE(db.rows()->query()->where(momentsRow::valueField() == second)->count(), 1);
}

// The two moments of the repeated hour through what else reads and writes them:
// joined selects, select() of the column, a bulk update and a change of a loaded row.
void tst_ValueTypes::repeatedHourQueries()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    const QDateTime first(QDate(2026, 10, 25), QTime(0, 30, 0, 250), Qt::UTC);
    const QDateTime second = first.addSecs(3600);
    const QDateTime later = second.addSecs(3600);

    auto *user = new User(&db);
    user->setId(QUuid::createUuid());
    user->setUsername(QStringLiteral("u"));
    user->setPassword(QStringLiteral("p"));
    db.users()->append(user);
    auto *post = new Post(&db);
    post->setTitle(QStringLiteral("t"));
    post->setSaveDate(first);
    post->setBody(QStringLiteral("b"));
    post->setPublic(true);
    auto *comment = new Comment(post);
    comment->setId(QUuid::createUuid());
    comment->setMessage(QStringLiteral("m"));
    comment->setSaveDate(second);
    comment->setPoint(1);
    comment->setAuthorId(user->id());
    post->comments()->append(comment);
    db.posts()->append(post);
    QVERIFY(db.saveChanges(false) > 0);

    // Joined, each table's column read as it keeps it.
    const QList<Comment *> comments = db.comments()->query()->join<Post>()
            ->where(Post::saveDateField() == first && Comment::saveDateField() == second)->toList();
    QCOMPARE(comments.size(), 1);
    QVERIFY(comments.at(0)->post());
    QCOMPARE(comments.at(0)->saveDate().toMSecsSinceEpoch(), second.toMSecsSinceEpoch());
    QCOMPARE(comments.at(0)->post()->saveDate().toMSecsSinceEpoch(), first.toMSecsSinceEpoch());
    const QList<QDateTime> dates = db.comments()->query()->select(Comment::saveDateField());
    QCOMPARE(dates.size(), 1);
    QCOMPARE(dates.at(0).toMSecsSinceEpoch(), second.toMSecsSinceEpoch());
    QCOMPARE(db.posts()->query()->where(Post::saveDateField() == second)->count(), 0);
    QCOMPARE(db.posts()->query()->where(Post::saveDateField() < second)->count(), 1);

    // A bulk update finds the one moment and writes the other.
    QCOMPARE(db.posts()->query()->where(Post::saveDateField() == first)
                     ->update(Post::saveDateField() = second), 1);
    QCOMPARE(db.posts()->query()->where(Post::saveDateField() == first)->count(), 0);
    QCOMPARE(db.posts()->query()->where(Post::saveDateField() == second)->count(), 1);

    // A loaded row, changed and saved, by its key.
    Post *loaded = db.posts()->query()->where(Post::saveDateField() == second)->first();
    QVERIFY(loaded);
    QCOMPARE(loaded->saveDate().toMSecsSinceEpoch(), second.toMSecsSinceEpoch());
    loaded->setSaveDate(later);
    QCOMPARE(db.saveChanges(false), 1);
    dispatchDeletions();
    Post *back = db.posts()->query()->where(Post::saveDateField() == later)->first();
    QVERIFY(back);
    QCOMPARE(back->saveDate().toMSecsSinceEpoch(), later.toMSecsSinceEpoch());

    // A moment whose UTC wall-clock time is no local time: the clocks skip 02:00 to
    // 03:00 that night.
    const QDateTime skipped(QDate(2026, 3, 29), QTime(2, 30, 0, 500), Qt::UTC);
    QCOMPARE(db.posts()->query()->update(Post::saveDateField() = skipped), 1);
    const QList<QDateTime> selected = db.posts()->query()->select(Post::saveDateField());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).toMSecsSinceEpoch(), skipped.toMSecsSinceEpoch());
    Post *again = db.posts()->query()->where(Post::saveDateField() == skipped)->first();
    QVERIFY(again);
    QCOMPARE(again->saveDate().toMSecsSinceEpoch(), skipped.toMSecsSinceEpoch());
}

// PostgreSQL only: the one engine that keeps geography in an extension.
void tst_ValueTypes::postgisMissing_data()
{
    orvAddEngineColumn();
    QTest::newRow("PostgreSQL") << "QPSQL";
}

// The geography column's database asks for PostGIS: without it open() fails and
// says why. A role that may not create extensions stands for a server without it.
void tst_ValueTypes::postgisMissing()
{
    ORV_FETCH_ENGINE(engines);

    OrvTestServer server;
    QVERIFY(orvTestServerConfigured(engines.driver(), &server));
    const QString role = orvUniqueDatabaseName(QStringLiteral("orv_plain"));
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    const QScopedPointer<EngineConnection> admin(engines.inspect(server.maintenanceDatabase));
    QVERIFY(admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB PASSWORD '%2'").arg(role, password)));

    QString warnings;
    QString error;
    bool opened = true;
    {
        placesStore db;
        const QString name = engines.useFresh(db);
        db.setUserName(role);
        db.setPassword(password);
        LogCapture log;
        opened = db.open();
        error = db.lastError().text();
        for (const LogCapture::Message &m : qAsConst(log.messages))
            if (m.type == QtWarningMsg)
                warnings += m.text + QLatin1Char('\n');
        Q_UNUSED(name)
    }
    // The database belongs to the role; it goes before the role can.
    const QStringList dropFailures = engines.dropCreated();
    QVERIFY(admin->exec(QStringLiteral("DROP ROLE %1").arg(role)));
    QVERIFY2(dropFailures.isEmpty(), qPrintable(dropFailures.join(QLatin1Char('\n'))));

    QVERIFY(!opened);
    QVERIFY2(warnings.contains(QLatin1String("geography columns need PostGIS")), qPrintable(warnings));
    QVERIFY2(error.contains(QLatin1String("geography columns need PostGIS")), qPrintable(error));
}

// A date-time column as earlier versions declared it (TIMESTAMP, DATETIME) keeps the
// local wall-clock time, and what it holds reads as it did.
void tst_ValueTypes::olderDateTimeColumns()
{
    ORV_FETCH_ENGINE(engines);
    momentsStore db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    const QScopedPointer<EngineConnection> in(engines.inspect(name));
    QVERIFY(in->exec(engines.isPostgres() ? QStringLiteral("ALTER TABLE moments ALTER COLUMN value TYPE TIMESTAMP")
                                          : QStringLiteral("ALTER TABLE moments MODIFY value DATETIME")));
    QVERIFY(in->exec(QStringLiteral("INSERT INTO moments (value) VALUES ('2019-07-14 13:45:07')")));
    // Opened again, as a database an earlier version made: what a column holds is
    // read when the database opens.
    db.close();
    QVERIFY_SQL(db.database(), db.open());

    momentsRow *old = db.rows()->query()->first();
    QVERIFY(old);
    QCOMPARE(old->value(), QDateTime(QDate(2019, 7, 14), QTime(13, 45, 7)));

    const QDateTime moment(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    auto *row = new momentsRow(&db);
    row->setValue(moment);
    db.rows()->append(row);
    QCOMPARE(db.saveChanges(false), 1);
    const QString wallClock = engines.isPostgres()
            ? QStringLiteral("SELECT to_char(value, 'YYYY-MM-DD HH24:MI:SS') FROM moments WHERE id = %1")
            : QStringLiteral("SELECT DATE_FORMAT(value, '%Y-%m-%d %H:%i:%s') FROM moments WHERE id = %1");
    QCOMPARE(in->column(wallClock.arg(row->id())), QStringList{QStringLiteral("2020-01-02 04:04:05")});
    momentsRow *back = db.rows()->query()->where(momentsRow::idField() == row->id())->first();
    QVERIFY(back);
    QCOMPARE(back->value(), moment);
    QCOMPARE(db.rows()->query()->where(momentsRow::valueField() == moment)->count(), 1);
}

// A migration that changes a column of local times keeps it so, values and all; a
// column it adds holds moments, the repeated hour's two apart.
void tst_ValueTypes::olderDateTimeColumnsChanged()
{
    ORV_FETCH_ENGINE(engines);
    QString name;
    {
        momentsStore db;
        name = engines.useFresh(db);
        QVERIFY_SQL(db.database(), db.open());
    }
    dispatchDeletions();
    const QScopedPointer<EngineConnection> in(engines.inspect(name));
    // The column as earlier versions made it.
    QVERIFY(in->exec(engines.isPostgres() ? QStringLiteral("ALTER TABLE moments ALTER COLUMN value TYPE TIMESTAMP(3)")
                                          : QStringLiteral("ALTER TABLE moments MODIFY value DATETIME(3)")));
    QVERIFY(in->exec(QStringLiteral("INSERT INTO moments (value) VALUES ('2019-07-14 13:45:07')")));

    laterMomentsStore db;
    engines.use(db, name);
    QVERIFY_SQL(db.database(), db.open());
    if (engines.isMariaDb())
        QCOMPARE(in->column(QStringLiteral("SELECT CONCAT(column_name, ':', column_comment, ':', is_nullable) FROM information_schema.columns "
                                           "WHERE table_schema = DATABASE() AND table_name = 'moments' "
                                           "AND data_type = 'datetime' ORDER BY column_name")),
                 (QStringList{QStringLiteral("added:UTC:YES"), QStringLiteral("value::NO")}));

    laterMomentsRow *old = db.rows()->query()->first();
    QVERIFY(old);
    QCOMPARE(old->value(), QDateTime(QDate(2019, 7, 14), QTime(13, 45, 7)));

    const QDateTime moment(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QDateTime first(QDate(2026, 10, 25), QTime(0, 30, 0, 250), Qt::UTC);
    const QDateTime second = first.addSecs(3600);
    QVariantList ids;
    for (const QDateTime &added : {first, second}) {
        auto *row = new laterMomentsRow(&db);
        row->setValue(moment);
        row->setAdded(added);
        db.rows()->append(row);
        QCOMPARE(db.saveChanges(false), 1);
        ids << row->id();
    }
    const QString wallClock = engines.isPostgres()
            ? QStringLiteral("SELECT to_char(value, 'YYYY-MM-DD HH24:MI:SS') FROM moments WHERE id = %1")
            : QStringLiteral("SELECT DATE_FORMAT(value, '%Y-%m-%d %H:%i:%s') FROM moments WHERE id = %1");
    QCOMPARE(in->column(wallClock.arg(ids.at(0).toInt())), QStringList{QStringLiteral("2020-01-02 04:04:05")});
    QCOMPARE(db.rows()->query()->where(laterMomentsRow::valueField() == moment)->count(), 2);
    QCOMPARE(db.rows()->query()->where(laterMomentsRow::addedField() == first)->count(), 1);
    QCOMPARE(db.rows()->query()->where(laterMomentsRow::addedField() == second)->count(), 1);
    laterMomentsRow *back = db.rows()->query()->where(laterMomentsRow::idField() == ids.at(1))->first();
    QVERIFY(back);
    QCOMPARE(back->added().toMSecsSinceEpoch(), second.toMSecsSinceEpoch());
    QCOMPARE(back->value(), moment);
}

// Two databases of one class open at once, on one server, the one's column as
// earlier versions made it and the other's as this one makes it: what each
// connection read of its columns is its own. Each stores the moment in its own
// form and reads it back, the saves and loads of the two interleaved.
void tst_ValueTypes::olderDateTimeColumnsBeside()
{
    ORV_FETCH_ENGINE(engines);
    momentsStore older;
    const QString olderName = engines.useFresh(older);
    QVERIFY_SQL(older.database(), older.open());
    const QScopedPointer<EngineConnection> olderIn(engines.inspect(olderName));
    QVERIFY(olderIn->exec(engines.isPostgres() ? QStringLiteral("ALTER TABLE moments ALTER COLUMN value TYPE TIMESTAMP")
                                               : QStringLiteral("ALTER TABLE moments MODIFY value DATETIME")));
    older.close();
    QVERIFY_SQL(older.database(), older.open());
    // Opened last, so that its columns are what was read last.
    momentsStore newer;
    const QString newerName = engines.useFresh(newer);
    QVERIFY_SQL(newer.database(), newer.open());
    const QScopedPointer<EngineConnection> newerIn(engines.inspect(newerName));

    const QDateTime moment(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const struct {
        momentsStore *db;
        EngineConnection *in;
        // The column's wall-clock text: local time in the older, UTC in the newer.
        QString wallClock;
        QString stored;
    } sides[] = {
        {&older, olderIn.data(),
         engines.isPostgres() ? QStringLiteral("SELECT to_char(value, 'YYYY-MM-DD HH24:MI:SS') FROM moments WHERE id = %1")
                              : QStringLiteral("SELECT DATE_FORMAT(value, '%Y-%m-%d %H:%i:%s') FROM moments WHERE id = %1"),
         QStringLiteral("2020-01-02 04:04:05")},
        {&newer, newerIn.data(),
         engines.isPostgres() ? QStringLiteral("SELECT to_char(value AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS') "
                                               "FROM moments WHERE id = %1")
                              : QStringLiteral("SELECT DATE_FORMAT(value, '%Y-%m-%d %H:%i:%s') FROM moments WHERE id = %1"),
         QStringLiteral("2020-01-02 03:04:05")},
    };
    QVariantList ids;
    for (const auto &side : sides) {
        auto *row = new momentsRow(side.db);
        row->setValue(moment);
        side.db->rows()->append(row);
        QCOMPARE(side.db->saveChanges(false), 1);
        ids << row->id();
    }
    for (int i = 0; i < 2; ++i) {
        const auto &side = sides[i];
        QCOMPARE(side.in->column(side.wallClock.arg(ids.at(i).toInt())), QStringList{side.stored});
        momentsRow *back = side.db->rows()->query()->where(momentsRow::idField() == ids.at(i))->first();
        QVERIFY(back);
        QCOMPARE(back->value(), moment);
        QCOMPARE(side.db->rows()->query()->where(momentsRow::valueField() == moment)->count(), 1);
    }
}

// Opens db again in a MariaDB session whose max_allowed_packet is 1 MB: a session
// takes the server's limit when it starts, which is set back at once.
static bool reopenWithSmallPackets(Orv::Database &db, EngineConnection &in)
{
    db.close();
    const QString limit = in.column(QStringLiteral("SELECT @@GLOBAL.max_allowed_packet")).value(0);
    if (limit.isEmpty() || !in.exec(QStringLiteral("SET GLOBAL max_allowed_packet = 1048576")))
        return false;
    const bool opened = db.open();
    const bool restored = in.exec(QStringLiteral("SET GLOBAL max_allowed_packet = %1").arg(limit));
    if (!opened)
        qWarning("open() failed: %s", qPrintable(db.lastError().text()));
    return opened && restored;
}

// A text larger than the server takes in one statement fails the save, saying the
// server's limit, before it is sent (the server would end the session without a
// word of why); nothing is written, not even cut short.
void tst_ValueTypes::packetLimit()
{
    ORV_FETCH_ENGINE(engines);
    textsStore db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    const QScopedPointer<EngineConnection> in(engines.inspect(name));
    QVERIFY(reopenWithSmallPackets(db, *in));

    auto *row = new textsRow(&db);
    row->setValue(QString(2 * 1024 * 1024, QLatin1Char('x')));
    db.rows()->append(row);
    QCOMPARE(db.saveChanges(false), -1);
    const QString error = db.lastError().text();
    QVERIFY2(error.contains(QLatin1String("max_allowed_packet")), qPrintable(error));
    QCOMPARE(in->column(QStringLiteral("SELECT COUNT(*) FROM texts")), QStringList{QStringLiteral("0")});
}

// Many rows of large texts, which together pass what one statement may carry
// (MariaDB's max_allowed_packet, lowered to 1 MB, where the rows' values make some
// 3 MB), are all saved, each with its own key and text; changed, each row is
// updated with its own new text.
void tst_ValueTypes::largeValuesInBatches()
{
    ORV_FETCH_ENGINE(engines);
    textsStore db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    const QScopedPointer<EngineConnection> in(engines.inspect(name));
    if (engines.isMariaDb())
        QVERIFY(reopenWithSmallPackets(db, *in));

    const int count = 400;
    QList<textsRow *> rows;
    for (int i = 0; i < count; ++i) {
        auto *row = new textsRow(&db);
        row->setValue(QString::number(i) + QString(8000, QLatin1Char('x')));
        db.rows()->append(row);
        rows.append(row);
    }
    QVERIFY2(db.saveChanges(false) == count, qPrintable(db.lastError().text()));

    QHash<int, QString> saved;
    for (textsRow *row : qAsConst(rows))
        saved.insert(row->id(), row->value());
    QCOMPARE(saved.size(), count);
    textsStore again;
    engines.use(again, name);
    QVERIFY_SQL(again.database(), again.open());
    const QList<textsRow *> back = again.rows()->query()->toList();
    QCOMPARE(back.size(), count);
    for (textsRow *row : back)
        QVERIFY2(saved.value(row->id()) == row->value(), qPrintable(QString::number(row->id())));

    for (textsRow *row : qAsConst(rows)) {
        row->setValue(QString(8000, QLatin1Char('y')) + QString::number(row->id()));
        saved.insert(row->id(), row->value());
    }
    QVERIFY2(db.saveChanges(false) == count, qPrintable(db.lastError().text()));
    const QList<textsRow *> changed = again.rows()->query()->toList();
    QCOMPARE(changed.size(), count);
    for (textsRow *row : changed)
        QVERIFY2(saved.value(row->id()) == row->value(), qPrintable(QString::number(row->id())));
}

// A text longer than its column is refused by the servers, never cut short; SQLite
// keeps no lengths and stores it whole.
void tst_ValueTypes::overLongText()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    // Strict for every table, whatever the server's own mode and the table's engine.
    if (engines.isMariaDb())
        QVERIFY(EngineConnection::orvColumn(db.database(), QStringLiteral("SELECT @@SESSION.sql_mode"))
                        .value(0).split(QLatin1Char(',')).contains(QLatin1String("STRICT_ALL_TABLES")));

    const QString title(51, QLatin1Char('x'));
    auto *post = new Post(&db);
    post->setTitle(title);
    db.posts()->append(post);
    const int saved = db.saveChanges(false);
    if (engines.isServer()) {
        QCOMPARE(saved, -1);
        db.posts()->remove(post);
        QCOMPARE(db.posts()->query()->count(), 0);
    } else {
        QCOMPARE(saved, 1);
        Post *back = db.posts()->query()->where(Post::idField() == post->id())->first();
        QVERIFY(back);
        QCOMPARE(back->title(), title);
    }
}

// A constant the engine cannot store, in a condition or a bulk command, fails the
// query before anything is sent, with the reason a save would give.
void tst_ValueTypes::unstorableConstants_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("refusal");

    struct Kind
    {
        const char *tag;
        const char *type;
        QVariant value;
        const char *refusal;
        const char *driver; // only on this engine, where the others store it
    };
    const QList<Kind> kinds{
        {"lone surrogate", "QString", QString(QChar(0xd800)) + QLatin1String("x"), "surrogate", nullptr},
        {"unknown type", "double", QVariantMap{{QStringLiteral("a"), 1}}, "cannot store a value of type QVariantMap", nullptr},
        {"NaN", "double", qQNaN(), "cannot store NaN", "QSQLITE"},
        {"infinity", "double", qInf(), "cannot store infinity", "QMYSQL"},
        {"NUL", "QString", QString(QLatin1String("a\0b", 3)), "cannot store a NUL character", "QPSQL"},
        // Points and polygons, which some engines compare with an operator of their own.
        {"coordinate NaN", "QPointF", QPointF(qQNaN(), 1), "not a finite number", nullptr},
        {"polygon without points", "QPolygon", QPolygon(), "polygon without points", "QPSQL"},
        {"polygon of one point", "QPolygon", QPolygon({QPoint(1, 1)}), "fewer than two points", "QMYSQL"},
        {"-0 on SQLite", "double", -0.0, "cannot store -0", "QSQLITE"},
        {"-0 on MariaDB", "double", -0.0, "cannot store -0", "QMYSQL"},
        {"U+FFFE", "QString", QLatin1String("a") + QChar(0xfffe), "U+FFFE or U+FFFF", "QSQLITE"},
        {"leading U+FFFF", "QString", QString(QChar(0xffff)) + QLatin1String("b"), "U+FFFE or U+FFFF", "QSQLITE"},
        // Europe/Berlin: an hour after this moment in UTC it is the year 10000 there.
        {"local year 10000", "QDateTime", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
         "years 1 to 9999", nullptr},
        {"year -1", "QDateTime", QDateTime(QDate(-1, 1, 1), QTime(0, 0), Qt::UTC), "years 1 to 9999", nullptr},
        {"skipped local time", "QDateTime", QDateTime(QDate(2021, 3, 28), QTime(2, 30)), "names no moment", nullptr},
        {"date of year 10000", "QDate", QDate(10000, 1, 1), "years 1 to 9999", nullptr},
        {"date of year -1", "QDate", QDate(-1, 12, 31), "years 1 to 9999", nullptr},
    };
    // Null values, stored as NULL, which equals nothing: compared, they are refused.
    const QList<Kind> nulls{
        {"null date", "QDate", QDate(), "isNull()", nullptr},
        {"null time", "QTime", QTime(), "isNull()", nullptr},
        {"null date-time", "QDateTime", QDateTime(), "isNull()", nullptr},
        {"null byte array", "QByteArray", QByteArray(), "isNull()", nullptr},
        {"null uuid", "QUuid", QUuid(), "isNull()", nullptr},
    };
    const QStringList textCommands{"equal", "in", "like", "update", "insert", "remove"};
    const QStringList numberCommands{"equal", "in", "between", "update", "insert", "remove"};
    const QStringList spatialCommands{"equal", "in", "update", "insert", "remove"};
    const QStringList nullCommands{"equal", "not equal", "less", "between", "in", "not in", "remove"};
    for (const OrvEngineKind &k : orvEngineKinds()) {
        for (const Kind &kind : kinds + nulls) {
            if (kind.driver && qstrcmp(kind.driver, k.driver) != 0)
                continue;
            const bool isNull = qstrcmp(kind.refusal, "isNull()") == 0;
            const QStringList &commands = isNull ? nullCommands
                    : qstrcmp(kind.type, "QString") == 0 ? textCommands
                    : qstrcmp(kind.type, "double") == 0 ? numberCommands : spatialCommands;
            for (const QString &command : commands) {
                if ((command == QLatin1String("less") || (isNull && command == QLatin1String("between")))
                        && qstrcmp(kind.type, "QDateTime") != 0)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(k.tag), QLatin1String(kind.tag), command)))
                        << QString::fromLatin1(k.driver) << QString::fromLatin1(kind.type) << command
                        << kind.value << QString::fromLatin1(kind.refusal);
            }
        }
    }
}

void tst_ValueTypes::unstorableConstants()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, type);
    QFETCH(QString, command);
    QFETCH(QVariant, value);
    QFETCH(QString, refusal);

    auto run = [&](auto &db, const QVariant &kept) {
        engines.useFresh(db);
        QVERIFY_SQL(db.database(), db.open());
        typedef typename std::remove_reference<decltype(db)>::type::Row Row;
        auto *row = new Row(&db);
        row->setProperty("value", kept);
        db.rows()->append(row);
        QCOMPARE(db.saveChanges(false), 1);

        LogCapture log;
        bool failed = false;
        const QString error = runWithConstant(db, command, value, &failed);
        QVERIFY2(failed, qPrintable(QStringLiteral("the %1 succeeded").arg(command)));
        QVERIFY2(error.contains(refusal), qPrintable(error));
        // The column is named, as in the error of a save.
        QVERIFY2(error.contains(QLatin1String("value")), qPrintable(error));
        // Nothing written, and the row kept as it was.
        QCOMPARE(db.rows()->query()->count(), 1);
        QCOMPARE(db.rows()->query()->first()->property("value"), kept);
        dispatchDeletions();
    };
    if (type == QLatin1String("QString")) {
        textsStore db;
        run(db, QVariant(QStringLiteral("kept")));
    } else if (type == QLatin1String("double")) {
        doublesStore db;
        run(db, QVariant(2.5));
    } else if (type == QLatin1String("QPointF")) {
        pointfsStore db;
        run(db, QVariant(QPointF(1.5, 2)));
    } else if (type == QLatin1String("QDate")) {
        datesStore db;
        run(db, QVariant(QDate(2020, 2, 29)));
    } else if (type == QLatin1String("QTime")) {
        timesStore db;
        run(db, QVariant(QTime(12, 0, 0, 5)));
    } else if (type == QLatin1String("QDateTime")) {
        momentsStore db;
        run(db, QVariant(QDateTime(QDate(2020, 2, 29), QTime(12, 0, 0, 5), Qt::UTC).toLocalTime()));
    } else if (type == QLatin1String("QByteArray")) {
        blobsStore db;
        run(db, QVariant(QByteArray("kept")));
    } else if (type == QLatin1String("QUuid")) {
        uuidsStore db;
        run(db, QVariant(QUuid(QStringLiteral("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}"))));
    } else {
        polygonsStore db;
        run(db, QVariant(QPolygon({QPoint(0, 0), QPoint(4, 0), QPoint(4, 3)})));
    }
}

// Texts that begin with what a UTF-16 or UTF-8 reader takes for a byte-order mark.
void tst_ValueTypes::byteOrderMarks_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("text");
    // A part of the error where the engine refuses the text.
    QTest::addColumn<QString>("refusal");
    const QChar bom(0xfeff);
    const QChar swapped(0xfffe);
    const QList<QPair<const char *, QString>> texts{
        {"leading U+FEFF", bom + QStringLiteral("bom")},
        {"two leading U+FEFF", QString(2, bom) + QStringLiteral("bom")},
        {"U+FEFF alone", QString(bom)},
        {"U+FEFF inside", QStringLiteral("b") + bom + QStringLiteral("om")},
        {"leading U+FFFE", swapped + QStringLiteral("bom")},
        {"U+FEFF, then U+FFFE", QString(bom) + swapped + QStringLiteral("bom")},
    };
    for (const OrvEngineKind &k : orvEngineKinds()) {
        for (const auto &t : texts) {
            // SQLite's UTF-16 reading makes U+FFFD of it.
            const bool refused = qstrcmp(k.driver, "QSQLITE") == 0 && t.second.contains(swapped);
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(k.tag), QLatin1String(t.first))))
                    << QString::fromLatin1(k.driver) << t.second
                    << (refused ? QStringLiteral("cannot store U+FFFE or U+FFFF") : QString());
        }
    }
}

// Stored byte for byte, read back as written, and found by =, in() and like(), where
// the same text without its marks is another row; or refused, with nothing stored.
void tst_ValueTypes::byteOrderMarks()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    textsStore db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    QString bare = text;
    bare.remove(QChar(0xfeff)).remove(QChar(0xfffe));
    auto *plain = new textsRow(&db);
    plain->setValue(bare);
    db.rows()->append(plain);
    QCOMPARE(db.saveChanges(false), 1);

    auto *row = new textsRow(&db);
    row->setValue(text);
    db.rows()->append(row);
    const int saved = db.saveChanges(false);
    if (!refusal.isEmpty()) {
        QCOMPARE(saved, -1);
        QVERIFY2(db.lastError().text().contains(refusal), qPrintable(db.lastError().text()));
        QCOMPARE(db.rows()->query()->count(), 1);
        // As a constant too, before anything is sent.
        QCOMPARE(db.rows()->query()->where(textsRow::valueField() == text)->count(), -1);
        QVERIFY2(db.lastError().text().contains(refusal), qPrintable(db.lastError().text()));
        QCOMPARE(db.rows()->query()->where(textsRow::valueField().like(text))->count(), -1);
        return;
    }
    QCOMPARE(saved, 1);

    const QString hex = engines.isPostgres()
            ? QStringLiteral("SELECT encode(convert_to(value, 'UTF8'), 'hex') FROM texts WHERE id = %1")
            : engines.isMariaDb() ? QStringLiteral("SELECT HEX(value) FROM texts WHERE id = %1")
                                  : QStringLiteral("SELECT hex(CAST(value AS BLOB)) FROM texts WHERE id = %1");
    QCOMPARE(EngineConnection::orvColumn(db.database(), hex.arg(row->id())).value(0).toLower(),
             QString::fromLatin1(text.toUtf8().toHex()));

    textsRow *back = db.rows()->query()->where(textsRow::idField() == row->id())->first();
    QVERIFY(back);
    QCOMPARE(back->value().size(), text.size());
    QCOMPARE(back->value(), text);
    const QStringList selected = db.rows()->query()->where(textsRow::idField() == row->id())
            ->select(textsRow::valueField());
    QCOMPARE(selected, QStringList{text});

    auto ids = [&](const Orv::ConditionalPhrase &where) {
        QList<int> found;
        const QList<textsRow *> rows = db.rows()->query()->where(where)->toList();
        for (const textsRow *r : rows)
            found << r->id();
        return found;
    };
    const QList<int> only{row->id()};
    QCOMPARE(ids(textsRow::valueField() == text), only);
    QCOMPARE(ids(textsRow::valueField().in(QStringList{text})), only);
    QCOMPARE(ids(textsRow::valueField().like(text)), only);
    QCOMPARE(ids(textsRow::valueField().like(text + QLatin1Char('%'))), only);
    QCOMPARE(ids(textsRow::valueField() == bare), QList<int>{plain->id()});
}

namespace {

// What Qt's parser and toLocalTime() make of a server's text: the driver's way.
QDateTime qtDateTime(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toLocalTime();
}

// The same local date-time in every respect a caller can see.
QString differences(const QDateTime &actual, const QDateTime &expected)
{
    QStringList found;
    if (actual.isValid() != expected.isValid() || actual.isNull() != expected.isNull())
        found << QStringLiteral("validity");
    if (actual.timeSpec() != expected.timeSpec())
        found << QStringLiteral("timeSpec()");
    if (actual != expected || actual.toMSecsSinceEpoch() != expected.toMSecsSinceEpoch())
        found << QStringLiteral("moment");
    if (actual.date() != expected.date() || actual.time() != expected.time())
        found << QStringLiteral("wall-clock time");
    if (actual.offsetFromUtc() != expected.offsetFromUtc() || actual.isDaylightTime() != expected.isDaylightTime())
        found << QStringLiteral("offset");
    if (found.isEmpty())
        return QString();
    return found.join(QLatin1String(", ")) + QStringLiteral(": read %1 (%2), expected %3 (%4)")
            .arg(actual.toString(Qt::ISODateWithMs)).arg(actual.offsetFromUtc())
            .arg(expected.toString(Qt::ISODateWithMs)).arg(expected.offsetFromUtc());
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

// The texts the server writes for timestamptz (the session zone's offset as +HH,
// +HH:MM or +HH:MM:SS) and for the TIMESTAMP of older schemas, each with the moment
// it names: read as a result's rows are read, through one cache, which makes a day's
// values itself from the second sight of the day on. Europe/Berlin changes to summer
// time at 01:00 UTC on 31 March 2024 and back at 01:00 UTC on 27 October 2024.
void tst_ValueTypes::postgreSqlDateTimeTexts_data()
{
    QTest::addColumn<QString>("text");
    // Invalid: no value, as Qt's parser makes none.
    QTest::addColumn<QDateTime>("moment");
    // For a wall-clock time of the hour that repeats, the other moment it may name.
    QTest::addColumn<QDateTime>("otherMoment");
    const QDateTime none;

    QTest::newRow("offset +HH") << "2024-01-15 10:30:01+00" << utc(2024, 1, 15, 10, 30, 1) << none;
    QTest::newRow("fraction of 3") << "2024-01-15 10:30:01.123+00" << utc(2024, 1, 15, 10, 30, 1, 123) << none;
    QTest::newRow("fraction of 1") << "2024-01-15 10:30:01.5+00" << utc(2024, 1, 15, 10, 30, 1, 500) << none;
    QTest::newRow("fraction of 2") << "2024-01-15 10:30:01.12+00" << utc(2024, 1, 15, 10, 30, 1, 120) << none;
    QTest::newRow("fraction of 6") << "2024-07-15 10:30:01.123456+00" << utc(2024, 7, 15, 10, 30, 1, 123) << none;
    // Qt reads four digits and rounds them, at most to 999.
    QTest::newRow("half rounds up") << "2024-07-15 10:30:01.12350+00" << utc(2024, 7, 15, 10, 30, 1, 124) << none;
    QTest::newRow("fifth digit ignored") << "2024-07-15 10:30:01.00049+00" << utc(2024, 7, 15, 10, 30, 1, 0) << none;
    QTest::newRow("smallest half") << "2024-07-15 10:30:01.0005+00" << utc(2024, 7, 15, 10, 30, 1, 1) << none;
    QTest::newRow("no carry to the second") << "2024-07-15 10:30:01.9995+00" << utc(2024, 7, 15, 10, 30, 1, 999) << none;
    QTest::newRow("six nines") << "2024-07-15 23:59:59.999999+00" << utc(2024, 7, 15, 23, 59, 59, 999) << none;
    QTest::newRow("offset +HH:MM") << "2024-01-15 10:30:01+05:30" << utc(2024, 1, 15, 5, 0, 1) << none;
    QTest::newRow("offset -HH") << "2024-01-15 10:30:01.25-03" << utc(2024, 1, 15, 13, 30, 1, 250) << none;
    QTest::newRow("day before in UTC") << "2024-01-15 02:00:00.75+05:30" << utc(2024, 1, 14, 20, 30, 0, 750) << none;
    QTest::newRow("day after in UTC") << "2024-12-31 22:00:00-03" << utc(2025, 1, 1, 1, 0, 0) << none;
    QTest::newRow("offset of 15 hours") << "2024-01-15 10:30:01+15" << utc(2024, 1, 14, 19, 30, 1) << none;
    // Local mean time, which zones had before standard time: Qt's parser makes nothing
    // of an offset with seconds, the moment is read all the same.
    QTest::newRow("offset +HH:MM:SS") << "1890-06-01 12:00:00+00:53:28" << utc(1890, 6, 1, 11, 6, 32) << none;
    QTest::newRow("offset -HH:MM:SS") << "1890-06-01 12:00:00.5-00:25:21" << utc(1890, 6, 1, 12, 25, 21, 500) << none;
    QTest::newRow("before 1970") << "1969-12-31 23:59:59.999+00" << utc(1969, 12, 31, 23, 59, 59, 999) << none;
    QTest::newRow("year 1") << "0001-01-01 00:00:00+00" << utc(1, 1, 1, 0, 0, 0) << none;
    QTest::newRow("last standard moment") << "2024-03-31 00:59:59.999+00" << utc(2024, 3, 31, 0, 59, 59, 999) << none;
    QTest::newRow("first summer moment") << "2024-03-31 03:00:00+02" << utc(2024, 3, 31, 1, 0, 0) << none;
    QTest::newRow("repeated hour, summer") << "2024-10-27 02:30:00.25+02" << utc(2024, 10, 27, 0, 30, 0, 250) << none;
    QTest::newRow("repeated hour, winter") << "2024-10-27 02:30:00.25+01" << utc(2024, 10, 27, 1, 30, 0, 250) << none;
    QTest::newRow("repeated hour in UTC") << "2024-10-27 01:30:00+00" << utc(2024, 10, 27, 1, 30, 0) << none;

    // TIMESTAMP: the local wall-clock time.
    QTest::newRow("local") << "2024-01-15 10:30:01" << utc(2024, 1, 15, 9, 30, 1) << none;
    QTest::newRow("local, fraction of 4") << "2024-07-15 10:30:01.1234" << utc(2024, 7, 15, 8, 30, 1, 123) << none;
    QTest::newRow("local, fraction of 6") << "2024-07-15 10:30:01.999999" << utc(2024, 7, 15, 8, 30, 1, 999) << none;
    QTest::newRow("local, skipped hour") << "2024-03-31 02:30:00" << none << none;
    QTest::newRow("local, repeated hour") << "2024-10-27 02:30:00" << utc(2024, 10, 27, 0, 30, 0)
                                          << utc(2024, 10, 27, 1, 30, 0);

    // Texts Qt makes no value of, and no more is made of them now.
    QTest::newRow("BC") << "0044-03-15 12:00:00+00 BC" << none << none;
    QTest::newRow("year 10000") << "10000-01-01 00:00:00+00" << none << none;
    QTest::newRow("infinity") << "infinity" << none << none;
    QTest::newRow("no such day") << "2023-02-29 10:00:00+00" << none << none;
    QTest::newRow("offset minutes 60") << "2024-01-15 10:30:01+05:60" << none << none;
}

void tst_ValueTypes::postgreSqlDateTimeTexts()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, moment);
    QFETCH(QDateTime, otherMoment);

    Orv::PostgreSqlGenerator generator;
    Orv::LocalTimeCache cache;
    const bool qtReadsIt = qtDateTime(text).isValid();
    for (int sight = 0; sight < 3; ++sight) {
        const QVariant read = generator.readResultValue(QVariant(text), QMetaType::QDateTime, &cache);
        QCOMPARE(read.userType(), int(QMetaType::QDateTime));
        const QDateTime value = read.toDateTime();
        if (!moment.isValid()) {
            QVERIFY2(!value.isValid(), qPrintable(value.toString(Qt::ISODateWithMs)));
            QVERIFY(!qtReadsIt);
            continue;
        }
        QVERIFY2(value.isValid(), qPrintable(text));
        QCOMPARE(value.timeSpec(), Qt::LocalTime);
        if (otherMoment.isValid()) {
            // Which of the two Qt makes of the wall-clock time alone depends on the C
            // library's last conversion: either is the text's.
            QVERIFY2(value == moment || value == otherMoment, qPrintable(value.toString(Qt::ISODateWithMs)));
            QCOMPARE(value.toString(Qt::ISODateWithMs), moment.toLocalTime().toString(Qt::ISODateWithMs));
            continue;
        }
        const QString wrong = differences(value, moment.toLocalTime());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (qtReadsIt) {
            const QString unlikeQt = differences(value, qtDateTime(text));
            QVERIFY2(unlikeQt.isEmpty(), qPrintable(unlikeQt));
        }
    }
    // Without a cache of the caller's, as one value is read.
    const QDateTime alone = generator.readResultValue(QVariant(text), QMetaType::QDateTime, nullptr).toDateTime();
    QCOMPARE(alone.isValid(), moment.isValid());
    if (moment.isValid())
        QVERIFY(alone == moment || alone == otherMoment);
    QVERIFY(generator.readResultValue(QVariant(QVariant::String), QMetaType::QDateTime, &cache).isNull());
}

// Every fraction of one to four digits, and of five and six after each four, read as
// Qt reads it, on a day of one offset and on the day the clocks go back.
void tst_ValueTypes::postgreSqlFractions()
{
    Orv::PostgreSqlGenerator generator;
    for (const QString &base : {QStringLiteral("2024-07-15 10:30:01."), QStringLiteral("2024-10-27 02:30:01.")}) {
        for (const QString &zone : {QStringLiteral("+02"), QStringLiteral("+01"), QString()}) {
            if (zone.isEmpty() && base.startsWith(QLatin1String("2024-10-27")))
                continue;  // the repeated wall-clock time alone is either moment
            Orv::LocalTimeCache cache;
            int compared = 0;
            for (int digits = 1; digits <= 6; ++digits) {
                const int prefixDigits = qMin(digits, 4);
                int count = 1;
                for (int i = 0; i < prefixDigits; ++i)
                    count *= 10;
                for (int n = 0; n < count; ++n) {
                    QString fraction = QString::number(n).rightJustified(prefixDigits, QLatin1Char('0'));
                    if (digits == 5)
                        fraction += QLatin1Char('5');
                    else if (digits == 6)
                        fraction += QString::number(n % 100).rightJustified(2, QLatin1Char('0'));
                    const QString text = base + fraction + zone;
                    const QDateTime value = generator.readResultValue(QVariant(text), QMetaType::QDateTime,
                                                                      &cache).toDateTime();
                    const QString wrong = differences(value, qtDateTime(text));
                    QVERIFY2(wrong.isEmpty(), qPrintable(text + QLatin1String(": ") + wrong));
                    ++compared;
                }
            }
            QCOMPARE(compared, 10 + 100 + 1000 + 10000 * 3);
        }
    }
}

// PostgreSQL only: the server writes a timestamptz with the offset of the session's
// zone, in whichever form that needs.
void tst_ValueTypes::postgreSqlSessionZones_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("zone");
    // A form of offset the zone's texts hold.
    QTest::addColumn<QString>("form");
    QTest::newRow("PostgreSQL UTC") << "QPSQL" << "UTC" << "+00";
    QTest::newRow("PostgreSQL Asia/Kolkata") << "QPSQL" << "Asia/Kolkata" << "+05:30";
    QTest::newRow("PostgreSQL America/Sao_Paulo") << "QPSQL" << "America/Sao_Paulo" << "-03";
    QTest::newRow("PostgreSQL Europe/Berlin") << "QPSQL" << "Europe/Berlin" << "+00:53:28";
}

void tst_ValueTypes::postgreSqlSessionZones()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, zone);
    QFETCH(QString, form);
    momentsStore db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    // Each moment three times, so that the result's cache takes its day.
    const QStringList moments{
        QStringLiteral("2024-01-15 10:30:01.123456+00"), QStringLiteral("2024-07-15 23:30:00.5+00"),
        QStringLiteral("2024-03-31 00:59:59.999+00"), QStringLiteral("2024-03-31 01:00:00+00"),
        QStringLiteral("2024-10-27 00:30:00.25+00"), QStringLiteral("2024-10-27 01:30:00.25+00"),
        QStringLiteral("1890-06-01 12:00:00.12+00"), QStringLiteral("1969-12-31 23:59:59.9995+00"),
    };
    QSqlQuery session(db.database());
    for (const QString &moment : moments)
        for (int i = 0; i < 3; ++i)
            QVERIFY_SQL(session, session.exec(QStringLiteral("INSERT INTO moments (value) VALUES ('%1')").arg(moment)));
    QVERIFY_SQL(session, session.exec(QStringLiteral("SET TIME ZONE '%1'").arg(zone)));
    QVERIFY_SQL(session, session.exec(QStringLiteral("SELECT CAST(value AS TEXT) FROM moments ORDER BY id")));
    QStringList texts;
    while (session.next())
        texts << session.value(0).toString();
    QVERIFY2(texts.join(QLatin1Char(' ')).contains(form), qPrintable(texts.join(QLatin1Char(' '))));

    const QList<momentsRow *> rows = db.rows()->query()->orderBy(momentsRow::idField())->toList();
    const QList<QDateTime> selected = db.rows()->query()->orderBy(momentsRow::idField())->select(momentsRow::valueField());
    QCOMPARE(rows.size(), moments.size() * 3);
    QCOMPARE(selected.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QDateTime expected = qtDateTime(moments.at(i / 3));
        const QString wrong = differences(rows.at(i)->value(), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(texts.at(i) + QLatin1String(": ") + wrong));
        const QString wrongSelected = differences(selected.at(i), expected);
        QVERIFY2(wrongSelected.isEmpty(), qPrintable(texts.at(i) + QLatin1String(", select(): ") + wrongSelected));
    }
}

int main(int argc, char *argv[])
{
    // A zone with daylight saving time, for the hour that repeats in autumn.
    qputenv("TZ", "Europe/Berlin");
    QCoreApplication app(argc, argv);
    tst_ValueTypes test;
    return orvFinishTestRun(QTest::qExec(&test, argc, argv));
}

#include "tst_valuetypes.moc"
