// SPDX-License-Identifier: MIT
// Migrations against what others left in the database: other database classes,
// hostile change-log rows, locks, statements that fail halfway, and column types.

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>

#include <limits>

#include <orv/database.h>
#include <orv/query.h>
#include <orv/tableset.h>

#include "enginematrix.h"
#include "logcapture.h"
#include "weblogtest.h"

// A second application's schema, kept in the weblog's database.
class Event : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(kind, 20)
    ORV_DECLARE_FIELD(QString, kind, kind, setKind)
public:
    // Q_INVOKABLE lets an Event be built through its meta-object with QMetaObject::newInstance().
    // The initialiser gives m_id a defined value, which an int member would otherwise lack; the
    // QString needs none, as it starts out null.
    Q_INVOKABLE explicit Event(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// The events row of the analytics schema's second version: the columns of Event are repeated
// unchanged and weight is added. The migration between the two therefore has one column to add,
// and the event saved under version 1 must still be there afterwards.
class EventV2 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(kind, 20)
    ORV_DECLARE_FIELD(QString, kind, kind, setKind)
    ORV_DECLARE_FIELD(int, weight, weight, setWeight)
public:
    // Both int members start at 0. An EventV2 that is appended without a weight would otherwise
    // hand an indeterminate value to the database.
    Q_INVOKABLE explicit EventV2(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_weight(0) {}
};

// No ORV_DB_OWNER here, so the change log files this schema under the class name,
// AnalyticsDatabase. The later versions below name that same owner explicitly, which is what makes
// them successors of this class instead of strangers to it.
class AnalyticsDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Event, events)
public:
    // The macro declares m_events and the constructor has to make the set. The table's name comes
    // from the second argument of ORV_DECLARE_TABLE, not from the row class, so Event and EventV2
    // can both describe the one table events.
    AnalyticsDatabase() { m_events = new Orv::TableSet<Event>(this); }
};

// The next version of the analytics schema, under the same owner.
class AnalyticsDatabaseV2 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(AnalyticsDatabase)
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(EventV2, events)
public:
    AnalyticsDatabaseV2() { m_events = new Orv::TableSet<EventV2>(this); }
};

// The analytics schema once it no longer keeps events.
class Session : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
public:
    Q_INVOKABLE explicit Session(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// Version 3 declares sessions and no longer events. Because the owner is the same, the change log
// shows that this class made events, and opening the database drops it. The weblog's tables are
// just as undeclared here, but they have another owner and must survive.
class AnalyticsDatabaseV3 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(AnalyticsDatabase)
    ORV_DB_VERSION(3)
    ORV_DECLARE_TABLE(Session, sessions)
public:
    AnalyticsDatabaseV3() { m_sessions = new Orv::TableSet<Session>(this); }
};

// A column type no dialect stores.
class Blob : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QVariantMap, data, data, setData)
public:
    // The map member needs no initialiser, since a QVariantMap starts empty. No Blob is ever
    // stored: the type of data makes open() fail before a table for it exists.
    Q_INVOKABLE explicit Blob(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// Opened on a weblog database that already holds rows, so that a refusal can be told from damage:
// the weblog's tables and its single change-log row must look the same afterwards.
class BlobsDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Blob, blobs)
public:
    BlobsDatabase() { m_blobs = new Orv::TableSet<Blob>(this); }
};

// A store whose second version adds a column and three tables: four statements.
class Stock : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
public:
    Q_INVOKABLE explicit Stock(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// Stock with one more column. The new extra has no NOT NULL, so the rows saved under version 1 can
// stay as they are when ALTER TABLE adds it.
class StockV2 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(int, extra, extra, setExtra)
public:
    Q_INVOKABLE explicit StockV2(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_extra(0) {}
};

// A table with nothing but its key, for tests that care whether a table gets created and not what
// it holds. Q_OBJECT sits inside the macro, which works because moc expands macros before it looks
// for classes. The three classes it makes must also be registered in initTestCase().
#define ORV_TEST_PLAIN_TABLE(Name)                                                    \
    class Name : public Orv::Table                                                   \
    {                                                                                \
        Q_OBJECT                                                                     \
        ORV_PRIMARY_AUTO_INCREMENT(id)                                               \
        ORV_DECLARE_FIELD(int, id, id, setId)                                        \
    public:                                                                          \
        Q_INVOKABLE explicit Name(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {} \
    };

ORV_TEST_PLAIN_TABLE(Alpha)
ORV_TEST_PLAIN_TABLE(Beta)
ORV_TEST_PLAIN_TABLE(Gamma)

class StoreV1 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Store)
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Stock, stock)
public:
    // Both store versions write the owner Store into the change log instead of their class names.
    // That shared name is how StoreV2 finds the record left by StoreV1 and migrates from it.
    StoreV1() { m_stock = new Orv::TableSet<Stock>(this); }
};

// Against StoreV1 this asks for one ALTER TABLE and three CREATE TABLE statements.
// failureAtEveryStatement() blocks one of the three at a time, so adding or removing a table here
// changes the cases which that test has to cover.
class StoreV2 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Store)
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(StockV2, stock)
    ORV_DECLARE_TABLE(Alpha, alpha)
    ORV_DECLARE_TABLE(Beta, beta)
    ORV_DECLARE_TABLE(Gamma, gamma)
public:
    StoreV2()
    {
        // The set for stock takes StockV2, although the table keeps its name. The row class is
        // what carries the extra column into the declared schema.
        m_stock = new Orv::TableSet<StockV2>(this);
        m_alpha = new Orv::TableSet<Alpha>(this);
        m_beta = new Orv::TableSet<Beta>(this);
        m_gamma = new Orv::TableSet<Gamma>(this);
    }
};

// Three generations of one column, for the changes PostgreSQL makes in place.
#define ORV_TEST_SETTING(Name, ...)                                                   \
    class Name : public Orv::Table                                                   \
    {                                                                                \
        Q_OBJECT                                                                     \
        ORV_PRIMARY_AUTO_INCREMENT(id)                                               \
        ORV_DECLARE_FIELD(int, id, id, setId)                                        \
        ORV_LEN(label, 20)                                                           \
        __VA_ARGS__                                                                  \
        ORV_DECLARE_FIELD(QString, label, label, setLabel)                           \
        ORV_DECLARE_FIELD(int, level, level, setLevel)                               \
    public:                                                                          \
        Q_INVOKABLE explicit Name(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_level(0) {} \
    };

// The macro's variable part holds extra column rules and is empty for the first and the third
// generation. Version 2 makes label NOT NULL and gives level the default 5; version 3 takes both
// back. The two migrations thus cover setting and removing each rule, and the catalog must read
// the same after version 3 as it did after version 1.
ORV_TEST_SETTING(SettingV1)
ORV_TEST_SETTING(SettingV2, ORV_NOT_NULL(label) ORV_DEFAULT_VALUE(level, 5))
ORV_TEST_SETTING(SettingV3)

#define ORV_TEST_SETTINGS(Name, Entity, version)                                      \
    class Name : public Orv::Database                                                \
    {                                                                                \
        Q_OBJECT                                                                     \
        ORV_DB_OWNER(Settings)                                                       \
        ORV_DB_VERSION(version)                                                      \
        ORV_DECLARE_TABLE(Entity, settings)                                          \
    public:                                                                          \
        Name() { m_settings = new Orv::TableSet<Entity>(this); }                     \
    };

ORV_TEST_SETTINGS(SettingsV1, SettingV1, 1)
ORV_TEST_SETTINGS(SettingsV2, SettingV2, 2)
ORV_TEST_SETTINGS(SettingsV3, SettingV3, 3)

// A table whose every column is replaced, by one that must have a value.
class BinV1 : public Orv::Table
{
    Q_OBJECT
    ORV_DECLARE_FIELD(int, a, a, setA)
    ORV_DECLARE_FIELD(QString, b, b, setB)
public:
    // This table has no primary key, which leaves a and b as its only columns. If it had an id
    // that BinV2 kept, a rebuild would have something to copy and its rows would not be lost.
    Q_INVOKABLE explicit BinV1(QObject *parent = nullptr) : Orv::Table(parent), m_a(0) {}
};

// BinV2 shares no column with BinV1, so a rebuild has nothing to carry over, and c may not be
// null, so the old rows can't be kept as empty ones either. That is how the copy ends up with 0 of
// 2 rows.
class BinV2 : public Orv::Table
{
    Q_OBJECT
    ORV_NOT_NULL(c)
    ORV_DECLARE_FIELD(QString, c, c, setC)
public:
    Q_INVOKABLE explicit BinV2(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class BinsV1 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Bins)
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(BinV1, bins)
public:
    BinsV1() { m_bins = new Orv::TableSet<BinV1>(this); }
};

// The same owner and table name as BinsV1 with a higher version, so open() treats the difference
// as a migration of bins. On SQLite that means a rebuild, which must be refused here.
class BinsV2 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Bins)
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(BinV2, bins)
public:
    BinsV2() { m_bins = new Orv::TableSet<BinV2>(this); }
};

// Integers at the ends of their ranges.
class Limit : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(qlonglong, big, big, setBig)
    ORV_DECLARE_FIELD(uint, small, small, setSmall)
public:
    // The two number columns test different limits. big reaches both ends of the signed 64-bit
    // range, and small goes up to 4294967295, more than a signed 32-bit column can hold.
    Q_INVOKABLE explicit Limit(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_big(0), m_small(0) {}
};

// Kept in a table and a database apart from Limit, because SQLite can't take a qulonglong column
// and open() then fails for the whole database. In one schema the limits that SQLite does support
// could not be tested there.
class ULimit : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(qulonglong, huge, huge, setHuge)
public:
    Q_INVOKABLE explicit ULimit(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_huge(0) {}
};

class LimitsDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Limit, limits)
public:
    LimitsDatabase() { m_limits = new Orv::TableSet<Limit>(this); }
};

class ULimitsDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(ULimit, ulimits)
public:
    ULimitsDatabase() { m_ulimits = new Orv::TableSet<ULimit>(this); }
};

// A ledger and the tables its later versions leave behind. Version 1 keeps entries;
// every later one adds tags, and changes entries in its own way.
class Entry : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(int, amount, amount, setAmount)
public:
    // The baseline that the later entry classes are measured against: a name of up to 20
    // characters and an int amount. Changing either one shifts the expected warnings in
    // newerSchemaIsLeftAsItIs_data(), which spell out these types and lengths.
    Q_INVOKABLE explicit Entry(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_amount(0) {}
};

// The table that every later ledger adds. The label is NOT NULL, so fillWith() has to set it on
// each tag. An earlier ledger doesn't declare tags at all and must leave the table and its rows
// alone.
class Tag : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_NOT_NULL(label)
    ORV_DECLARE_FIELD(QString, label, label, setLabel)
public:
    Q_INVOKABLE explicit Tag(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// Wider columns and four more, all of which the earlier version can live with.
class EntryGrown : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 100)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(qlonglong, amount, amount, setAmount)
    ORV_DECLARE_FIELD(QString, note, note, setNote)
    ORV_DECLARE_FIELD(double, weight, weight, setWeight)
    ORV_DECLARE_FIELD(QDateTime, stamp, stamp, setStamp)
    ORV_DECLARE_FIELD(bool, settled, settled, setSettled)
public:
    // The numbers and the flag get defined values here. The date and the strings start out null by
    // themselves.
    Q_INVOKABLE explicit EntryGrown(QObject *parent = nullptr)
        : Orv::Table(parent), m_id(0), m_amount(0), m_weight(0), m_settled(false) {}
};

// A column that rows of the earlier version leave empty, and may not.
class EntryStrict : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(int, amount, amount, setAmount)
    ORV_NOT_NULL(code)
    ORV_LEN(code, 10)
    ORV_DECLARE_FIELD(QString, code, code, setCode)
public:
    // Nothing sets code here, so a new row starts with a null code and can't be saved until it
    // gets a value; fillWith() supplies one such as c0. An Entry has no such property, which is
    // why the earlier version can read this table but fails to save into it.
    Q_INVOKABLE explicit EntryStrict(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_amount(0) {}
};

// amount is gone.
class EntryDropped : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(QString, note, note, setNote)
public:
    // Without amount an Entry can be neither read nor written in full, so the earlier version must
    // be refused. The added note alone would not be a reason, as extra nullable columns are
    // tolerated.
    Q_INVOKABLE explicit EntryDropped(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// amount holds text.
class EntryRetyped : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(QString, amount, amount, setAmount)
public:
    // amount is a QString here and needs no initialiser. fillWith() still passes an int, which
    // setProperty() converts, so entry 99 stores the text 297.
    Q_INVOKABLE explicit EntryRetyped(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// name is shorter than the earlier version writes it.
class EntryNarrowed : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 10)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(int, amount, amount, setAmount)
public:
    // A limit of 10 still holds the names that fillWith() writes, the longest being 8 characters,
    // as in entry 99. What the earlier version objects to is the declared length, 10 where it
    // wants 20, and not the data.
    Q_INVOKABLE explicit EntryNarrowed(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_amount(0) {}
};

// A common base that lets the newer-schema test handle LedgerV1 and LedgerV1_9 through one pointer
// type. It declares no version, owner or table itself; the macro below adds those in the derived
// classes.
class EarlierLedger : public Orv::Database
{
    Q_OBJECT
public:
    // The same set as the derived class's m_entries, under a name the test can reach without
    // knowing the version. It is null until the derived constructor assigns it, so it is of use on
    // a complete ledger and not in this base's own construction.
    Orv::TableSet<Entry> *entrySet = nullptr;
};

// Makes one ledger class that declares entries as Entry. The chained assignment points m_entries
// and entrySet at the same set, so rows appended through entrySet are the ones that saveChanges()
// writes.
#define ORV_TEST_EARLIER_LEDGER(Name, version)                                        \
    class Name : public EarlierLedger                                                \
    {                                                                                \
        Q_OBJECT                                                                     \
        ORV_DB_OWNER(Ledger)                                                         \
        ORV_DB_VERSION(version)                                                      \
        ORV_DECLARE_TABLE(Entry, entries)                                            \
    public:                                                                          \
        Name() { entrySet = m_entries = new Orv::TableSet<Entry>(this); }            \
    };

// Declares version 1, the lower side of most comparisons below. The tables it creates are the
// starting point from which the later ledgers migrate.
ORV_TEST_EARLIER_LEDGER(LedgerV1, 1)
// Versions are numbers part by part: 1.10 comes after 1.9.
ORV_TEST_EARLIER_LEDGER(LedgerV1_9, 1.9)

// A later ledger: fills itself with 100 entries, every column of them set, and 10 tags.
class LaterLedger : public Orv::Database
{
    Q_OBJECT
public:
    // Appends the rows and saves them, returning what saveChanges() returns. The test expects 110,
    // which is 100 entries and 10 tags. The database must be open before the call.
    virtual int fill() = 0;

protected:
    // One filling routine for entry classes whose columns differ. It goes through Qt's property
    // system instead of setters, because no setter beyond those for id and name is common to the
    // row types. A property that a row class lacks is skipped, so one table of values serves them
    // all.
    template <class Row>
    int fillWith(Orv::TableSet<Row> *entries, Orv::TableSet<Tag> *tags)
    {
        // A fixed moment in UTC keeps the stored values independent of the clock and of the time
        // zone of the machine that runs the test.
        const QDateTime stamp(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        for (int i = 0; i < 100; ++i) {
            auto *e = new Row(this);
            // The values follow from i, so the test can predict them: i = 99 gives the name entry
            // 99 and the amount 297. Dividing by 4.0 keeps the quarters, 0.25 for i = 1, where an
            // integer division would give 0, and quarters have an exact binary form.
            const QVariantMap values{{"name", QStringLiteral("entry %1").arg(i)}, {"amount", i * 3},
                                     {"note", QStringLiteral("note %1").arg(i)}, {"weight", i / 4.0},
                                     {"stamp", stamp.addSecs(i)}, {"settled", i % 2 == 0},
                                     {"code", QStringLiteral("c%1").arg(i)}};
            // The lookup comes first because setProperty() with an unknown name doesn't fail
            // loudly: it attaches a dynamic property to the object. EntryDropped, for example,
            // takes name and note from the list and passes over amount, weight, stamp, settled and
            // code.
            for (auto v = values.constBegin(); v != values.constEnd(); ++v)
                if (e->metaObject()->indexOfProperty(v.key().toLatin1().constData()) >= 0)
                    e->setProperty(v.key().toLatin1().constData(), v.value());
            entries->append(e);
        }
        for (int i = 0; i < 10; ++i) {
            auto *t = new Tag(this);
            t->setLabel(QStringLiteral("tag %1").arg(i));
            tags->append(t);
        }
        // Both sets are saved by a single call, entries and tags together, so the returned number
        // counts rows of the two tables: 110 when everything was written.
        return saveChanges(false);
    }
};

// Makes a concrete later ledger. The Row argument decides how entries differs from the earlier
// version, while tags is the same in each of them. fill() is overridden here because only the
// derived class knows the type of its m_entries, which fillWith() needs as a template argument.
#define ORV_TEST_LATER_LEDGER(Name, Row, version)                                     \
    class Name : public LaterLedger                                                  \
    {                                                                                \
        Q_OBJECT                                                                     \
        ORV_DB_OWNER(Ledger)                                                         \
        ORV_DB_VERSION(version)                                                      \
        ORV_DECLARE_TABLE(Row, entries)                                              \
        ORV_DECLARE_TABLE(Tag, tags)                                                 \
    public:                                                                          \
        Name()                                                                       \
        {                                                                            \
            m_entries = new Orv::TableSet<Row>(this);                                \
            m_tags = new Orv::TableSet<Tag>(this);                                   \
        }                                                                            \
        int fill() override { return fillWith(m_entries, m_tags); }                  \
    };

// These five share version 2 and differ in what they do to entries: the first two can be read by
// version 1, the other three can't. The two classes after them vary the number instead. The
// argument 1.10 has to stay written like that, as the expected warning says version 1.10 and not
// 1.1.
ORV_TEST_LATER_LEDGER(LedgerGrown, EntryGrown, 2)
ORV_TEST_LATER_LEDGER(LedgerStrict, EntryStrict, 2)
ORV_TEST_LATER_LEDGER(LedgerDropped, EntryDropped, 2)
ORV_TEST_LATER_LEDGER(LedgerRetyped, EntryRetyped, 2)
ORV_TEST_LATER_LEDGER(LedgerNarrowed, EntryNarrowed, 2)
// A later build that kept the version number.
ORV_TEST_LATER_LEDGER(LedgerGrownSameVersion, EntryGrown, 1)
ORV_TEST_LATER_LEDGER(LedgerGrownMinor, EntryGrown, 1.10)

// A column named like a keyword, which a record may spell twice.
class Line : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(int, order, order, setOrder)
public:
    // order is a reserved word in SQL, so any statement naming the column has to quote it. That
    // makes its exact letters matter more than those of a bare name.
    Q_INVOKABLE explicit Line(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_order(0) {}
};

// Version 2 of the row drops order and brings label instead. This is the half of the test where
// the column that the record lists twice has to go, and may be dropped just once.
class LineV2 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(label, 20)
    ORV_DECLARE_FIELD(QString, label, label, setLabel)
public:
    Q_INVOKABLE explicit LineV2(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

class LinesV1 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Lines)
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Line, basket)
public:
    LinesV1() { m_basket = new Orv::TableSet<Line>(this); }
};

class LinesV2 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Lines)
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(LineV2, basket)
public:
    LinesV2() { m_basket = new Orv::TableSet<LineV2>(this); }
};

using Inspector = QScopedPointer<EngineConnection>;

// QtTest runs the private slots as tests and feeds each one from the slot with the same name plus
// _data, row by row. Most tests follow one pattern: create a database with one class, look at it
// or alter it through a separate Inspector connection, open it with another class, then compare
// catalog, rows and captured log. The log is part of what is tested, so the wording of library
// messages matters here.
class tst_MigrationSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    // orvEngineRows() supplies the data where a test varies by engine alone. Tests that need more
    // columns call orvAddEngineColumn() first, which is why the driver name comes first in each
    // row they add.
    void classesKeepTheirOwnSchemas_data() { orvEngineRows(); }
    void classesKeepTheirOwnSchemas();
    void hostileRecordKeepsRows_data();
    void hostileRecordKeepsRows();
    void caseVariantRecordKeepsRows_data() { orvEngineRows(); }
    void caseVariantRecordKeepsRows();
    void contradictingTableIsNotAdopted_data();
    void contradictingTableIsNotAdopted();
    void rebuildLosingRowsIsRefused_data();
    void rebuildLosingRowsIsRefused();
    void lockedChangeLogFailsOpen_data();
    void lockedChangeLogFailsOpen();
    void failureAtEveryStatement_data();
    void failureAtEveryStatement();
    void postgresChangesColumnsInPlace_data();
    void postgresChangesColumnsInPlace();
    void integerLimitsRoundTrip_data() { orvEngineRows(); }
    void integerLimitsRoundTrip();
    void unmappableTypeFailsBeforeAnyStatement_data() { orvEngineRows(); }
    void unmappableTypeFailsBeforeAnyStatement();
    void unsignedLongLongLimits_data() { orvEngineRows(); }
    void unsignedLongLongLimits();
    void newerSchemaIsLeftAsItIs_data();
    void newerSchemaIsLeftAsItIs();
    void columnSpelledTwiceInRecord_data();
    void columnSpelledTwiceInRecord();

private:
    // A weblog database with three posts and a user, on the current engine.
    QString weblogWithRows();
    static QStringList changeLogOwners(const EngineConnection &in);
    // Every column of every table as the engine's catalog describes it.
    QStringList columnsOf(const EngineConnection &in) const;
    // Every row of every table, the change log's included.
    static QStringList rowsOf(const EngineConnection &in);
    // Shared by all tests. It hands out fresh database names, points database objects at them and
    // opens inspecting connections; cleanup() drops what a test row left behind.
    EngineMatrix engines;
};

// Runs once before the tests. If a check fails here, QtTest runs none of the test functions, so a
// bad engine setup shows up as one failure and not as dozens.
void tst_MigrationSafety::initTestCase()
{
    QVERIFY(engines.isValid());
    registerWeblogTypes();
    // The migration steps checked below are logged at debug level, off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.schema.debug=true"));
    // Each row class declared above has its line here, the ones made by macros included.
    // Registering a pointer type makes it known to QMetaType by name at run time. A new row class
    // should be added to the list before a test opens a database that declares it.
    qRegisterMetaType<Event *>();
    qRegisterMetaType<EventV2 *>();
    qRegisterMetaType<Stock *>();
    qRegisterMetaType<StockV2 *>();
    qRegisterMetaType<Alpha *>();
    qRegisterMetaType<Beta *>();
    qRegisterMetaType<Gamma *>();
    qRegisterMetaType<SettingV1 *>();
    qRegisterMetaType<SettingV2 *>();
    qRegisterMetaType<SettingV3 *>();
    qRegisterMetaType<BinV1 *>();
    qRegisterMetaType<BinV2 *>();
    qRegisterMetaType<Session *>();
    qRegisterMetaType<Blob *>();
    qRegisterMetaType<Limit *>();
    qRegisterMetaType<ULimit *>();
    qRegisterMetaType<Entry *>();
    qRegisterMetaType<Tag *>();
    qRegisterMetaType<EntryGrown *>();
    qRegisterMetaType<EntryStrict *>();
    qRegisterMetaType<EntryDropped *>();
    qRegisterMetaType<EntryRetyped *>();
    qRegisterMetaType<EntryNarrowed *>();
    qRegisterMetaType<Line *>();
    qRegisterMetaType<LineV2 *>();
}

// QtTest calls this after each data row, whether it passed or failed, so no row meets the
// databases of an earlier one. Pending deletions are dealt with before the databases are dropped.
void tst_MigrationSafety::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

// Returns the database's name, or an empty string if opening or saving failed. QVERIFY can't be
// used here, since it leaves the function with a plain return and this one has a result; callers
// check for the empty name instead. The WeblogDatabase is gone when the function returns, so
// callers work on what was really stored.
QString tst_MigrationSafety::weblogWithRows()
{
    const QString name = engines.fresh();
    WeblogDatabase db;
    engines.use(db, name);
    if (!db.open())
        return QString();
    // The user gets its key here, while the posts are saved without one and take theirs from the
    // database. Tests that read the titles ordered by id rely on the posts being numbered in the
    // order they were appended.
    auto *user = new User(&db);
    user->setId(QUuid::createUuid());
    user->setUsername(QStringLiteral("ann"));
    user->setPassword(QStringLiteral("secret"));
    db.users()->append(user);
    for (int i = 0; i < 3; ++i) {
        auto *post = new Post(&db);
        post->setTitle(QStringLiteral("post %1").arg(i));
        db.posts()->append(post);
    }
    // Four rows are the one user and the three posts. A smaller count or an error yields the empty
    // name, so a half-filled database never reaches a test.
    return db.saveChanges(false) == 4 ? name : QString();
}

// One element for each recorded schema, oldest first. A repeated owner is meaningful: it says that
// the class recorded a second schema, so comparing the whole list also proves that an open which
// should change nothing added no row.
QStringList tst_MigrationSafety::changeLogOwners(const EngineConnection &in)
{
    return in.column(QStringLiteral("SELECT owner FROM __change_logs ORDER BY id"));
}

// Takes a textual snapshot for comparing before and after, not for reading its parts. The format
// differs by engine, so two snapshots compare only within one engine. The fixed sort order keeps
// them comparable when the catalog returns its rows in another order.
QStringList tst_MigrationSafety::columnsOf(const EngineConnection &in) const
{
    // SQLite keeps the text of the CREATE statement for its tables, so types, keys, defaults and
    // NOT NULL are all covered by comparing that one string.
    if (engines.isSqlite())
        return in.column(QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master ORDER BY name"));
    // COALESCE is needed because concatenating a null yields null in SQL: a column without a
    // length or a default would otherwise lose its whole description. The dash stands in for the
    // absent value.
    if (engines.isPostgres())
        return in.column(QStringLiteral(
                "SELECT table_name || '.' || column_name || ' ' || data_type || ' '"
                " || COALESCE(character_maximum_length::text, '-') || ' ' || is_nullable || ' '"
                " || COALESCE(column_default, '-') FROM information_schema.columns"
                " WHERE table_schema = 'public' ORDER BY 1"));
    // CONCAT also gives null as soon as one argument is null, hence the COALESCE around the
    // default. The column comment is part of the snapshot, so a change to it counts as a change of
    // schema. DATABASE() limits the list to the database under inspection.
    return in.column(QStringLiteral(
            "SELECT CONCAT(table_name, '.', column_name, ' ', column_type, ' ', is_nullable, ' ',"
            " COALESCE(column_default, '-'), ' ', column_comment) FROM information_schema.columns"
            " WHERE table_schema = DATABASE() ORDER BY 1"));
}

// Gives one string per row, prefixed with its table, so a tag reads like tags: 1|tag 0. The prefix
// is what the newer-schema test filters by to count rows. Nulls are written as NULL, which keeps
// them distinct from empty strings in a comparison.
QStringList tst_MigrationSafety::rowsOf(const EngineConnection &in)
{
    QStringList rows;
    const QStringList tables = in.tables();
    for (const QString &table : tables) {
        QSqlQuery q(in.db());
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table))) {
            // A table that can't be read contributes its error text instead of being skipped, so a
            // table that becomes unreadable between two snapshots makes them differ.
            rows << table + QStringLiteral(": ") + q.lastError().text();
            continue;
        }
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            rows << table + QStringLiteral(": ") + values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

void tst_MigrationSafety::classesKeepTheirOwnSchemas()
{
    ORV_FETCH_ENGINE(engines);
    // The weblog comes first and owns the only change-log row. Everything after this asks whether
    // a second owner in the same database is kept apart from it.
    const QString name = weblogWithRows();
    QVERIFY(!name.isEmpty());
    {
        // The change log exists already and has a row, but none of this owner. The schema must
        // therefore count as new for AnalyticsDatabase, and events is created beside the weblog's
        // tables.
        AnalyticsDatabase db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is new")));
        // The weblog's tables are none of its business: no adoption, no drop.
        QCOMPARE(log.texts(QtWarningMsg, "orv.schema"), QStringList());
        auto *e = new Event(&db);
        e->setKind(QStringLiteral("visit"));
        db.events()->append(e);
        QCOMPARE(db.saveChanges(false), 1);
    }
    {
        // The record that AnalyticsDatabase wrote is found under the shared owner name, so this
        // open is a change and not a new schema. The count of 1 shows that events was altered and
        // not made afresh.
        AnalyticsDatabaseV2 db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is changed")));
        QCOMPARE(db.events()->query()->count(), 1);
    }
    // Both databases are open at the same time in each round. The second round shows that neither
    // open in the first disturbed the other's record: if one class read the other's newest row as
    // its own, it would find a change to make.
    for (int round = 0; round < 2; ++round) {
        LogCapture log;
        WeblogDatabase weblog;
        engines.use(weblog, name);
        QVERIFY_SQL(weblog.database(), weblog.open());
        AnalyticsDatabaseV2 analytics;
        engines.use(analytics, name);
        QVERIFY_SQL(analytics.database(), analytics.open());
        // filter() keeps the messages that report the outcome of an open. There must be exactly
        // two, one for each class, since a third or a different one would mean that a migration
        // ran.
        QCOMPARE(log.texts(QtDebugMsg, "orv.schema").filter(QStringLiteral("Databse is")),
                 (QStringList{"Databse is up-to-date", "Databse is up-to-date"}));
        QCOMPARE(weblog.posts()->query()->count(), 3);
        QCOMPARE(analytics.events()->query()->count(), 1);
    }
    Inspector in(engines.inspect(name));
    QCOMPARE(in->tables(), (QStringList{"__change_logs", "comments", "events", "posts", "scores", "users"}));
    // One row for the weblog and two for the analytics schema, versions 1 and 2. The four opens in
    // the loop above added none.
    QCOMPARE(changeLogOwners(*in), (QStringList{"WeblogDatabase", "AnalyticsDatabase", "AnalyticsDatabase"}));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM users").toInt(), 1);
    QVERIFY(in->db().record("events").contains("weight"));

    // A table the class made and no longer declares goes; the others' stay.
    {
        // This open has to make sessions and drop events, while comments, posts, scores and users
        // stay, although this class declares none of them. The owner in the change log is the
        // difference between the two cases.
        AnalyticsDatabaseV3 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
    }
    QCOMPARE(in->tables(), (QStringList{"__change_logs", "comments", "posts", "scores", "sessions", "users"}));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM posts").toInt(), 3);
}

// The tag is more than a label: hostileRecordKeepsRows() compares it with string literals to
// decide which edit to make. A tag without a matching branch would leave the record as it was, so
// a new kind needs an entry here and a branch there. The warning is matched as a part of a logged
// message.
void tst_MigrationSafety::hostileRecordKeepsRows_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("hostile");
    QTest::addColumn<QString>("warning");

    const struct { const char *tag; const char *warning; } kinds[] = {
        {"empty fields", "table posts has no columns"},
        {"fields as an array", "the fields of table posts are not an object"},
        {"truncated JSON", "it holds no JSON document"},
        {"table name with a semicolon", "the table name \"posts; DROP TABLE users\" is no identifier"},
        {"column name with a semicolon", "the column name \"title; DROP TABLE users\" of table posts is no identifier"},
        {"unknown type", "column posts.title has no known type"},
        {"version not a number", "its version \"1; DROP TABLE users\" is not a number"},
        {"version not a text", "its version is not a text"},
        {"tables not its own", "Table ghost is not declared by WeblogDatabase, which did not create it; it is kept"},
        {"columns not its own", "Column posts.legacy is not declared by WeblogDatabase, which did not create it; it is kept"},
    };
    // Ten kinds for each engine. The row's name joins both tags, which tells in a failure report
    // what was tried and where.
    for (const OrvEngineKind &k : orvEngineKinds())
        for (const auto &kind : kinds)
            QTest::addRow("%s, %s", k.tag, kind.tag) << QString::fromLatin1(k.driver)
                    << QString::fromLatin1(kind.tag) << QString::fromLatin1(kind.warning);
}

// A row of this class's change log that lies about the schema: whatever it says,
// no user row is lost, and open() migrates soundly or fails saying why.
void tst_MigrationSafety::hostileRecordKeepsRows()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, hostile);
    QFETCH(QString, warning);

    const QString name = weblogWithRows();
    QVERIFY(!name.isEmpty());
    Inspector in(engines.inspect(name));
    // No WHERE or ORDER BY is needed at this point, because weblogWithRows() opened the database
    // once and the log holds a single row.
    QString data = in->scalar(QStringLiteral("SELECT data FROM __change_logs")).toString();
    // The QJsonObjects taken out here are copies and not views into the document. An edit to
    // fields takes effect only once fields is put back into posts, posts into tables and tables
    // into doc, which the lines below do from the inside out.
    QJsonObject doc = QJsonDocument::fromJson(data.toUtf8()).object();
    QJsonObject tables = doc.value(QStringLiteral("tables")).toObject();
    QJsonObject posts = tables.value(QStringLiteral("posts")).toObject();
    QJsonObject fields = posts.value(QStringLiteral("fields")).toObject();

    if (hostile == QLatin1String("empty fields")) {
        posts.insert(QStringLiteral("fields"), QJsonObject());
    } else if (hostile == QLatin1String("fields as an array")) {
        posts.insert(QStringLiteral("fields"), QJsonArray{fields.value(QStringLiteral("id"))});
    } else if (hostile == QLatin1String("table name with a semicolon")) {
        tables.remove(QStringLiteral("posts"));
        tables.insert(QStringLiteral("posts; DROP TABLE users"), posts);
    } else if (hostile == QLatin1String("column name with a semicolon")) {
        // take() removes the column under its old key, and both the new key and the name inside
        // get the hostile text. The record then no longer mentions title, although the database
        // still has the column with its three values.
        QJsonObject title = fields.take(QStringLiteral("title")).toObject();
        title.insert(QStringLiteral("name"), QStringLiteral("title; DROP TABLE users"));
        fields.insert(QStringLiteral("title; DROP TABLE users"), title);
        posts.insert(QStringLiteral("fields"), fields);
    } else if (hostile == QLatin1String("unknown type")) {
        QJsonObject title = fields.value(QStringLiteral("title")).toObject();
        title.insert(QStringLiteral("type"), QStringLiteral("NoSuchType"));
        fields.insert(QStringLiteral("title"), title);
        posts.insert(QStringLiteral("fields"), fields);
    } else if (hostile == QLatin1String("version not a number")) {
        doc.insert(QStringLiteral("version"), QStringLiteral("1; DROP TABLE users"));
    } else if (hostile == QLatin1String("version not a text")) {
        // A number where the record otherwise holds a string. The value itself would be right; the
        // type alone has to be noticed.
        doc.insert(QStringLiteral("version"), 1);
    } else if (hostile == QLatin1String("tables not its own")) {
        // Another program's table, listed by a record that never made it.
        QVERIFY(in->exec(QStringLiteral("CREATE TABLE ghost (id INTEGER)")));
        // The value 7 serves as a marker. Reading it back at the end shows that the table was
        // neither dropped nor dropped and made again.
        QVERIFY(in->exec(QStringLiteral("INSERT INTO ghost (id) VALUES (7)")));
        QJsonObject ghostFields;
        // ghost is listed among the tables, but the record's list of what the class created is
        // left alone. The table is thus recorded without being claimed as made by WeblogDatabase,
        // and that is the reason the expected warning gives for keeping it.
        ghostFields.insert(QStringLiteral("id"), QJsonObject{{"name", "id"}, {"type", "int"}});
        tables.insert(QStringLiteral("ghost"), QJsonObject{{"fields", ghostFields}});
    } else if (hostile == QLatin1String("columns not its own")) {
        // The same idea for a column: the database really has legacy, and the record lists it, yet
        // nothing says that the class made it. Filling it with 7 in all three posts makes a
        // dropped column or a rebuilt table visible at the end.
        QVERIFY(in->exec(QStringLiteral("ALTER TABLE posts ADD COLUMN legacy INTEGER")));
        QVERIFY(in->exec(QStringLiteral("UPDATE posts SET legacy = 7")));
        fields.insert(QStringLiteral("legacy"), QJsonObject{{"name", "legacy"}, {"type", "int"}});
        posts.insert(QStringLiteral("fields"), fields);
    }
    // When the table was renamed in the record, posts must not go back in under its old name,
    // since that would undo the removal above. Otherwise this puts the edited copy back.
    if (hostile != QLatin1String("table name with a semicolon"))
        tables.insert(QStringLiteral("posts"), posts);
    doc.insert(QStringLiteral("tables"), tables);
    data = QString::fromUtf8(QJsonDocument(doc).toJson());
    // Half of the text can't parse, because the outermost brace is never closed. The cut is made
    // after the serialising, as no QJsonDocument could hold such a state.
    if (hostile == QLatin1String("truncated JSON"))
        data.truncate(data.size() / 2);
    {
        // The hostile row is this class's newest.
        QSqlQuery q(in->db());
        // The id is left to the database, so the row gets the highest one and counts as the
        // latest. Binding the JSON as a value keeps its quotes and semicolons out of the
        // statement. The block ends the query before the weblog is opened below.
        QVERIFY_SQL(q, q.prepare(QStringLiteral("INSERT INTO __change_logs (data, version, owner) VALUES (?, ?, ?)")));
        q.addBindValue(data);
        q.addBindValue(QStringLiteral("1"));
        q.addBindValue(QStringLiteral("WeblogDatabase"));
        QVERIFY_SQL(q, q.exec());
    }

    // The first round meets the hostile row and must warn about it. The second opens the database
    // again with nothing altered in between, and must be up to date and silent. A library that
    // warned but kept the bad record would fail there.
    for (int round = 0; round < 2; ++round) {
        WeblogDatabase db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        const QStringList warnings = log.texts(QtWarningMsg, "orv.schema");
        // Any warning that contains the expected text is enough, since one bad record may cause
        // further ones. On failure the whole list is printed, which shows what was logged instead.
        if (round == 0) {
            bool warned = false;
            for (const QString &w : warnings)
                warned = warned || w.contains(warning);
            QVERIFY2(warned, qPrintable(warnings.join(QLatin1Char('\n'))));
        } else {
            // The row was replaced by one that describes the database: an unreadable
            // one is not read again, and what was kept was said once.
            QVERIFY2(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is up-to-date")),
                     qPrintable(warnings.join(QLatin1Char('\n'))));
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        }
        QCOMPARE(db.posts()->query()->count(), 3);
        QCOMPARE(db.users()->query()->count(), 1);
    }
    QCOMPARE(in->column(QStringLiteral("SELECT title FROM posts ORDER BY id")),
             (QStringList{"post 0", "post 1", "post 2"}));
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
    if (hostile == QLatin1String("tables not its own"))
        QCOMPARE(in->column(QStringLiteral("SELECT id FROM ghost")), QStringList{"7"});
    // All three rows must still hold the marker. A column that was dropped and added again would
    // exist as well, but would read as null.
    if (hostile == QLatin1String("columns not its own"))
        QCOMPARE(in->column(QStringLiteral("SELECT legacy FROM posts")), (QStringList{"7", "7", "7"}));
}

// A record that spells the tables and columns in other letters names the same
// ones, as every engine reads bare names: nothing is dropped or made again.
void tst_MigrationSafety::caseVariantRecordKeepsRows()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = weblogWithRows();
    QVERIFY(!name.isEmpty());
    Inspector in(engines.inspect(name));
    const QString data = in->scalar(QStringLiteral("SELECT data FROM __change_logs")).toString();
    QJsonObject doc = QJsonDocument::fromJson(data.toUtf8()).object();
    const QJsonObject tables = doc.value(QStringLiteral("tables")).toObject();
    // A new object is built instead of changing the old one, because the name is also the key of
    // the map and a key can't be changed in place.
    QJsonObject varied;
    for (auto t = tables.constBegin(); t != tables.constEnd(); ++t) {
        QJsonObject table = t.value().toObject();
        const QJsonObject fields = table.value(QStringLiteral("fields")).toObject();
        QJsonObject variedFields;
        for (auto f = fields.constBegin(); f != fields.constEnd(); ++f) {
            QJsonObject field = f.value().toObject();
            // The key and the name inside the field are changed together, so title becomes TITLE
            // in both. The record then stays consistent in itself and differs from the database in
            // letter case alone.
            const QString upper = f.key().toUpper();
            field.insert(QStringLiteral("name"), upper);
            variedFields.insert(upper, field);
        }
        table.insert(QStringLiteral("fields"), variedFields);
        // These two entries hold the name of a column, so they must follow its new spelling: id
        // becomes ID. Left as they were, they would point to a column that the varied record
        // doesn't list, and the test would examine a broken record instead of a differently
        // spelled one.
        for (const char *mark : {"primary_key", "auto_increment"})
            if (table.contains(QLatin1String(mark)))
                table.insert(QLatin1String(mark), table.value(QLatin1String(mark)).toString().toUpper());
        // Tables change their first letter, so posts becomes Posts. The change log's own entry
        // keeps its name.
        const QString tableName = t.key() == QLatin1String("__change_logs") ? t.key()
                                                                           : t.key().left(1).toUpper() + t.key().mid(1);
        varied.insert(tableName, table);
    }
    doc.insert(QStringLiteral("tables"), varied);
    {
        QSqlQuery q(in->db());
        QVERIFY_SQL(q, q.prepare(QStringLiteral("INSERT INTO __change_logs (data, version, owner) VALUES (?, ?, ?)")));
        q.addBindValue(QString::fromUtf8(QJsonDocument(doc).toJson()));
        q.addBindValue(QStringLiteral("1"));
        q.addBindValue(QStringLiteral("WeblogDatabase"));
        QVERIFY_SQL(q, q.exec());
    }
    {
        WeblogDatabase db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        // The test doesn't demand that no statement runs. It checks that none of those logged
        // drops, creates or adds anything; an empty list passes as well.
        const QStringList sql = log.startingWith(QtDebugMsg, "orv.schema", QStringLiteral("database Sql"));
        for (const QString &s : sql)
            QVERIFY2(!s.contains(QLatin1String("DROP")) && !s.contains(QLatin1String("CREATE"))
                     && !s.contains(QLatin1String("ADD")), qPrintable(s));
        QCOMPARE(log.texts(QtWarningMsg, "orv.schema"), QStringList());
        QCOMPARE(db.posts()->query()->count(), 3);
    }
    QCOMPARE(in->column(QStringLiteral("SELECT title FROM posts ORDER BY id")),
             (QStringList{"post 0", "post 1", "post 2"}));
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
    // A table made a second time under a varied name, or one dropped, would show up in this list
    // even if the statement had escaped the check of the log.
    QCOMPARE(in->tables(), (QStringList{"__change_logs", "comments", "posts", "scores", "users"}));
}

void tst_MigrationSafety::contradictingTableIsNotAdopted_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("create");
    QTest::addColumn<QString>("columns");
    for (const OrvEngineKind &k : orvEngineKinds()) {
        // PostgreSQL has no BLOB type and calls its bytes BYTEA. The driver is a plain C string,
        // so qstrcmp() compares the characters where == would compare pointers.
        const QString blob = qstrcmp(k.driver, "QPSQL") == 0 ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
        QTest::addRow("%s, bytes for a text", k.tag) << QString::fromLatin1(k.driver)
                << QStringLiteral("CREATE TABLE posts (id INTEGER PRIMARY KEY, title %1, content TEXT)").arg(blob)
                << QStringLiteral("title");
        // Here both columns have fitting types, and the contradiction lies in the key: it is title
        // where the weblog declares id. The warning must therefore name id together with its role,
        // and not title.
        QTest::addRow("%s, another key", k.tag) << QString::fromLatin1(k.driver)
                << QStringLiteral("CREATE TABLE posts (id INTEGER, title VARCHAR(50), PRIMARY KEY (title))")
                << QStringLiteral("id (primary key)");
    }
}

// Another program's table of the same name is no table of this class.
void tst_MigrationSafety::contradictingTableIsNotAdopted()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, create);
    QFETCH(QString, columns);
    const QString name = engines.fresh();
    {
        // A database of no class at all: a server's is made by the library.
        StoreV1 store;
        engines.use(store, name);
        QVERIFY_SQL(store.database(), store.open());
    }
    Inspector in(engines.inspect(name));
    // The table is made by hand after Store was recorded, so no change-log row of any owner
    // mentions posts. To the weblog it is a stranger's table that happens to have the name of one
    // of its own.
    QVERIFY(in->exec(create));
    QVERIFY(in->exec(QStringLiteral("INSERT INTO posts (id, title) VALUES (1, 'x')")));
    const QStringList before = in->tables();
    {
        WeblogDatabase db;
        engines.use(db, name);
        LogCapture log;
        // open() has to fail as a whole and not merely leave out posts. The check on the log below
        // adds the order of events: the contradiction is found before the other weblog tables are
        // created, so there is nothing to take back.
        QVERIFY(!db.open());
        const QString expected = QStringLiteral("Table posts exists already and contradicts its declaration "
                                                "in the columns %1; it is not adopted").arg(columns);
        QVERIFY2(log.texts(QtWarningMsg, "orv.schema").contains(expected),
                 qPrintable(log.texts(QtWarningMsg, "orv.schema").join(QLatin1Char('\n'))));
        // Refused before any statement ran.
        QVERIFY(log.startingWith(QtDebugMsg, "orv.schema", QStringLiteral("database Sql")).isEmpty());
    }
    QCOMPARE(in->tables(), before);
    QCOMPARE(in->column(QStringLiteral("SELECT id FROM posts")), QStringList{"1"});
    // The failed open records no schema either. A row for WeblogDatabase would let the next open
    // believe that its tables had been made.
    QCOMPARE(changeLogOwners(*in), QStringList{"Store"});
}

void tst_MigrationSafety::rebuildLosingRowsIsRefused_data()
{
    // Only SQLite rebuilds tables; the servers change columns in place.
    orvAddEngineColumn();
    QTest::newRow("SQLite") << "QSQLITE";
}

void tst_MigrationSafety::rebuildLosingRowsIsRefused()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        // Two rows with a = 0 and a = 1, and b left unset. They are written under version 1, so
        // the rebuild that follows has something to lose.
        BinsV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        for (int i = 0; i < 2; ++i) {
            auto *bin = new BinV1(&db);
            bin->setA(i);
            db.bins()->append(bin);
        }
        QCOMPARE(db.saveChanges(false), 2);
    }
    {
        // No column of the old table is left to copy.
        BinsV2 db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY(!db.open());
        QVERIFY2(log.texts(QtWarningMsg, "orv.schema").contains(
                         QStringLiteral("The rebuild of table bins kept 0 of its 2 rows; it is not changed")),
                 qPrintable(log.texts(QtWarningMsg, "orv.schema").join(QLatin1Char('\n'))));
    }
    Inspector in(engines.inspect(name));
    // The refusal must leave both the data and the record alone. If version 2 had been written
    // while the table stayed in its old shape, later opens would take the migration for done.
    QCOMPARE(in->column(QStringLiteral("SELECT a FROM bins ORDER BY a")), (QStringList{"0", "1"}));
    QCOMPARE(in->column(QStringLiteral("SELECT version FROM __change_logs")), QStringList{"1"});
}

void tst_MigrationSafety::lockedChangeLogFailsOpen_data()
{
    orvAddEngineColumn();
    // The statements run in this order on one connection, and unlock on the same one.
    QTest::addColumn<QStringList>("lock");
    QTest::addColumn<QString>("unlock");
    // Each engine's strongest lock that another connection may hold on the change log.
    QTest::newRow("SQLite") << "QSQLITE" << QStringList{"BEGIN EXCLUSIVE"} << "ROLLBACK";
    // In PostgreSQL LOCK TABLE works inside a transaction and lasts until its end, hence the BEGIN
    // before it and the ROLLBACK to release it. MariaDB's LOCK TABLES belongs to the session
    // instead and is released by UNLOCK TABLES.
    QTest::newRow("PostgreSQL") << "QPSQL"
            << QStringList{"BEGIN", "LOCK TABLE __change_logs IN ACCESS EXCLUSIVE MODE"} << "ROLLBACK";
    QTest::newRow("MariaDB") << "QMYSQL" << QStringList{"LOCK TABLES __change_logs WRITE"} << "UNLOCK TABLES";
}

// A change log that can't be read now is no empty change log.
void tst_MigrationSafety::lockedChangeLogFailsOpen()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QStringList, lock);
    QFETCH(QString, unlock);
    const QString name = engines.fresh();
    {
        StoreV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
    }
    // The lock lives as long as this connection holds it, so holder has to stay in scope until the
    // unlock further down. Closing it earlier would release the lock and let the open under test
    // succeed.
    Inspector holder(engines.inspect(name));
    for (const QString &s : qAsConst(lock))
        QVERIFY(holder->exec(s));
    {
        StoreV2 db;
        engines.use(db, name);
        // Checks the default wait and then shortens it, so the test doesn't sit through the full
        // one. The new value has to be set before open(), which is where the waiting happens.
        QCOMPARE(db.busyTimeout(), 5000);
        db.setBusyTimeout(300);
        LogCapture log;
        QVERIFY(!db.open());
        // A failed open must not leave a live connection behind, or code that ignored the return
        // value could go on working on a schema nobody has checked.
        QVERIFY(!db.database().isOpen());
        const QStringList warnings = log.texts(QtWarningMsg, "orv.schema");
        QVERIFY2(!warnings.filter(QStringLiteral("Could not read")).isEmpty(),
                 qPrintable(warnings.join(QLatin1Char('\n'))));
        // The check that matters most here. If a failed read were taken for an empty log, the
        // library would treat the database as new and start creating tables that already exist.
        QVERIFY(!log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is new")));
    }
    QVERIFY(holder->exec(unlock));
    {
        // Once the lock is gone, a new StoreV2 finds the record of version 1 and migrates as
        // usual. The failure was thus temporary and left nothing behind that blocks the next
        // attempt.
        StoreV2 db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is changed")));
    }
    Inspector in(engines.inspect(name));
    QVERIFY(in->db().record("stock").contains("extra"));
    QCOMPARE(in->column(QStringLiteral("SELECT version FROM __change_logs ORDER BY id")),
             (QStringList{"1", "2"}));
}

void tst_MigrationSafety::failureAtEveryStatement_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("blocked");
    // The migration runs ALTER TABLE stock, then CREATE TABLE alpha, beta and
    // gamma. A view of the same name makes one CREATE fail; the ALTER TABLE comes
    // first and succeeds in every row, so on MariaDB, where each statement commits
    // by itself, there is always a half-done migration to complete.
    for (const OrvEngineKind &k : orvEngineKinds())
        for (const char *table : {"alpha", "beta", "gamma"})
            QTest::addRow("%s, %s", k.tag, table) << QString::fromLatin1(k.driver) << QString::fromLatin1(table);
}

void tst_MigrationSafety::failureAtEveryStatement()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, blocked);
    const QString name = engines.fresh();
    {
        StoreV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        // Two rows that must outlive two failed migrations and a successful one. They are counted
        // once version 2 is in place.
        for (const char *n : {"nut", "bolt"}) {
            auto *s = new Stock(&db);
            s->setName(QString::fromLatin1(n));
            db.stock()->append(s);
        }
        QCOMPARE(db.saveChanges(false), 2);
    }
    Inspector in(engines.inspect(name));
    // The view occupies the name of a table that version 2 wants to create. It selects from stock,
    // which is why the first version has to exist before it. The view can be dropped later without
    // touching a table.
    QVERIFY(in->exec(QStringLiteral("CREATE VIEW %1 AS SELECT id FROM stock").arg(blocked)));
    const QStringList before = in->tables();

    // The second attempt starts from whatever the first one left. With gamma blocked on MariaDB,
    // that is a stock that already has extra, and the tables alpha and beta; the migration has to
    // get past these and fail at gamma again, not at something it made itself.
    for (int attempt = 0; attempt < 2; ++attempt) {
        StoreV2 db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY(!db.open());
        // Every attempt decides again and runs the migration again.
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is changed")));
        QVERIFY(!log.startingWith(QtWarningMsg, "orv.schema", QStringLiteral("Unable update database")).isEmpty());
        // The record stays at version 1 until the whole migration has succeeded. That is why the
        // next open decides once more that the schema is changed and doesn't take the half-done
        // state for finished.
        QCOMPARE(in->column(QStringLiteral("SELECT version FROM __change_logs")), QStringList{"1"});
        // SQLite and PostgreSQL run schema changes inside a transaction, so a failure at the last
        // CREATE also takes back the ALTER TABLE at the start. MariaDB commits each such statement
        // by itself and can't be held to this.
        if (!engines.isMariaDb()) {
            QCOMPARE(in->tables(), before);
            QVERIFY(!in->db().record("stock").contains("extra"));
        }
    }

    QVERIFY(in->exec(QStringLiteral("DROP VIEW %1").arg(blocked)));
    {
        // With the obstacle gone, one open completes the work on every engine, whether it starts
        // from an untouched version 1 or from a partly migrated schema. The two rows of stock come
        // through in both cases.
        StoreV2 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        QCOMPARE(db.stock()->query()->count(), 2);
    }
    QCOMPARE(in->tables(), (QStringList{"__change_logs", "alpha", "beta", "gamma", "stock"}));
    QVERIFY(in->db().record("stock").contains("extra"));
    QCOMPARE(in->column(QStringLiteral("SELECT version FROM __change_logs ORDER BY id")),
             (QStringList{"1", "2"}));
    {
        // A further open finds nothing to do. This shows that the completed schema matches the
        // record, also where it was put together over several attempts.
        StoreV2 db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is up-to-date")));
    }
}

void tst_MigrationSafety::postgresChangesColumnsInPlace_data()
{
    // Only PostgreSQL changes NOT NULL and defaults in place: SQLite rebuilds the
    // table and MySQL rewrites the whole column, both covered by tst_migration.
    orvAddEngineColumn();
    QTest::newRow("PostgreSQL") << "QPSQL";
}

void tst_MigrationSafety::postgresChangesColumnsInPlace()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        // The row has a label, since version 2 makes that column NOT NULL and PostgreSQL refuses
        // to do so while a null is stored in it.
        SettingsV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        auto *s = new SettingV1(&db);
        s->setLabel(QStringLiteral("kept"));
        s->setLevel(1);
        db.settings()->append(s);
        QCOMPARE(db.saveChanges(false), 1);
    }
    Inspector in(engines.inspect(name));
    // Puts name, nullability and default into one string for each column, such as level:YES:-,
    // where the dash means that there is no default. Sorting by name puts label before level,
    // which the indexes used below depend on.
    const QString columns = QStringLiteral("SELECT column_name || ':' || is_nullable || ':' || COALESCE(column_default, '-') "
                                           "FROM information_schema.columns WHERE table_name = 'settings' "
                                           "AND column_name IN ('label', 'level') ORDER BY column_name");
    QCOMPARE(in->column(columns), (QStringList{"label:YES:-", "level:YES:-"}));
    {
        SettingsV2 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
    }
    // value() is used in place of at() because it returns an empty string for an index out of
    // range. A list that is too short then fails the comparison with a readable message instead of
    // an assertion.
    const QStringList changed = in->column(columns);
    QCOMPARE(changed.value(0), QStringLiteral("label:NO:-"));
    // The server writes the default as it keeps it, a cast of the text included.
    QVERIFY2(changed.value(1).startsWith(QLatin1String("level:YES:")) && changed.value(1).contains(QLatin1Char('5')),
             qPrintable(changed.join(QLatin1Char(' '))));
    // The catalog says what is declared; these inserts show that the server acts on it. Leaving
    // out label must fail, and leaving out level must store 5.
    QVERIFY(!in->exec(QStringLiteral("INSERT INTO settings (level) VALUES (2)")));
    QVERIFY(in->exec(QStringLiteral("INSERT INTO settings (label) VALUES ('defaulted')")));
    QCOMPARE(in->column(QStringLiteral("SELECT level FROM settings WHERE label = 'defaulted'")), QStringList{"5"});
    {
        SettingsV3 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
    }
    // Version 3 declares neither rule, so the migration has to remove them and not just stop
    // adding them. The result equals the state after version 1.
    QCOMPARE(in->column(columns), (QStringList{"label:YES:-", "level:YES:-"}));
    QCOMPARE(in->column(QStringLiteral("SELECT label FROM settings ORDER BY id")),
             (QStringList{"kept", "defaulted"}));
}

void tst_MigrationSafety::integerLimitsRoundTrip()
{
    ORV_FETCH_ENGINE(engines);
    LimitsDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    // The ends of both ranges in two rows: the smallest qlonglong with 0, and 9223372036854775807
    // with 4294967295. A detour through double anywhere on the way would show, since a double
    // can't hold the largest qlonglong exactly.
    const QList<QPair<qlonglong, uint>> values{
        {std::numeric_limits<qlonglong>::min(), 0u},
        {std::numeric_limits<qlonglong>::max(), std::numeric_limits<uint>::max()},
    };
    for (const auto &v : values) {
        auto *l = new Limit(&db);
        l->setBig(v.first);
        l->setSmall(v.second);
        db.limits()->append(l);
    }
    QCOMPARE(db.saveChanges(false), 2);
    // Ordering by id returns the rows as they were appended, so index i of the result belongs to
    // index i of values.
    const QList<Limit *> rows = db.limits()->query()->orderBy(Limit::idField())->toList();
    QCOMPARE(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(rows.at(i)->big(), values.at(i).first);
        QCOMPARE(rows.at(i)->small(), values.at(i).second);
    }
}

void tst_MigrationSafety::unmappableTypeFailsBeforeAnyStatement()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = weblogWithRows();
    QVERIFY(!name.isEmpty());
    {
        BlobsDatabase db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY(!db.open());
        // The list of supported types goes on after uint and differs between drivers, so the
        // expected text stops there and is looked up with filter(), which matches a part of a
        // message.
        const QString expected = QStringLiteral("Column blobs.data has the type QVariantMap, which driver %1 "
                                                "cannot store; supported types: bool, int, uint").arg(engines.driver());
        const QStringList warnings = log.texts(QtWarningMsg, "orv.schema");
        QVERIFY2(!warnings.filter(expected).isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        // No statement may have been logged at all. Since the type is found unusable beforehand,
        // there is no half-made table to clean up, even on an engine that can't roll back a
        // CREATE.
        QVERIFY(log.startingWith(QtDebugMsg, "orv.schema", QStringLiteral("database Sql")).isEmpty());
    }
    Inspector in(engines.inspect(name));
    QCOMPARE(in->tables(), (QStringList{"__change_logs", "comments", "posts", "scores", "users"}));
    QCOMPARE(changeLogOwners(*in), QStringList{"WeblogDatabase"});
}

void tst_MigrationSafety::unsignedLongLongLimits()
{
    ORV_FETCH_ENGINE(engines);
    ULimitsDatabase db;
    engines.useFresh(db);
    // SQLite stores integers as signed 64-bit numbers, so values above 9223372036854775807 don't
    // fit. The declaration must be refused up front, and the test ends here for this engine, as
    // there is no table to write to.
    if (engines.isSqlite()) {
        // No SQLite column keeps the upper half of the range as a number.
        LogCapture log;
        QVERIFY(!db.open());
        const QStringList warnings = log.texts(QtWarningMsg, "orv.schema");
        QVERIFY2(!warnings.filter(QStringLiteral("Column ulimits.huge has the type qulonglong, which driver QSQLITE "
                                                 "cannot store; supported types: bool, int, uint, qlonglong")).isEmpty(),
                 qPrintable(warnings.join(QLatin1Char('\n'))));
        // Refused before any statement: the file holds no table.
        Inspector in(engines.inspect(db.databaseName()));
        QCOMPARE(in->tables(), QStringList());
        return;
    }
    QVERIFY_SQL(db.database(), db.open());
    // Both ends of the range, 0 and 18446744073709551615. The second one is beyond a signed 64-bit
    // column, so it tells an unsigned or a numeric column from a signed one.
    const QList<qulonglong> values{0, std::numeric_limits<qulonglong>::max()};
    for (qulonglong v : values) {
        auto *l = new ULimit(&db);
        l->setHuge(v);
        db.ulimits()->append(l);
    }
    QCOMPARE(db.saveChanges(false), 2);
    const QList<ULimit *> rows = db.ulimits()->query()->orderBy(ULimit::idField())->toList();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)->huge(), values.at(0));
    QCOMPARE(rows.at(1)->huge(), values.at(1));
    Inspector in(engines.inspect(db.databaseName()));
    // As text: the inspecting connection's driver would round it, too.
    QCOMPARE(in->column(engines.isPostgres() ? QStringLiteral("SELECT huge::text FROM ulimits ORDER BY id")
                                             : QStringLiteral("SELECT huge FROM ulimits ORDER BY id")).value(1),
             QStringLiteral("18446744073709551615"));
}

void tst_MigrationSafety::newerSchemaIsLeftAsItIs_data()
{
    orvAddEngineColumn();
    // The first two columns select classes: earlier takes 1 or 1.9, and later is the key that
    // laterLedger() understands. In each row exactly one of served and refused is filled, and the
    // test chooses its branch by whether refused is empty.
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    // The end of the warning, or, when the earlier version can't work on the
    // schema, of the reason open() fails.
    QTest::addColumn<QString>("served");
    QTest::addColumn<QString>("refused");

    const QString versions = QStringLiteral("(database: version 2, declared: version 1)");
    for (const OrvEngineKind &k : orvEngineKinds()) {
        const QString driver = QString::fromLatin1(k.driver);
        // The easy case: every column an Entry uses is still there and at least as wide, so
        // version 1 may work on the schema after a warning.
        QTest::addRow("%s, wider and more columns, another table", k.tag) << driver << "1" << "grown"
                << versions + QStringLiteral(" and was left as it is") << QString();
        // Compared as decimal fractions 1.10 would be less than 1.9, and the earlier version would
        // migrate the database backwards. Taken part by part, 10 is greater than 9, so the
        // database is the newer one.
        QTest::addRow("%s, a later minor version", k.tag) << driver << "1.9" << "minor"
                << QStringLiteral("(database: version 1.10, declared: version 1.9) and was left as it is")
                << QString();
        // Opening succeeds, as all declared columns can be read, but the warning has to name the
        // column that will make saving fail. An Entry has no code to give.
        QTest::addRow("%s, a column that must have a value", k.tag) << driver << "1" << "strict"
                << versions + QStringLiteral(" and was left as it is; rows this version saves fail "
                                             "unless they give entries.code a value")
                << QString();
        // With equal version numbers the contents must tell which is newer. The list names what
        // EntryGrown has beyond Entry: amount and name are wider, note, settled, stamp and weight
        // are new, and tags is a table of its own. The names come sorted, so a new column must be
        // put in its place in this text.
        QTest::addRow("%s, the same version with more", k.tag) << driver << "1" << "same version"
                << QStringLiteral("(database: version 1, declared: version 1; a later build of it made entries.amount, "
                                  "entries.name, entries.note, entries.settled, entries.stamp, entries.weight, tags, "
                                  "which the declarations lack or narrow) and was left as it is")
                << QString();
        QTest::addRow("%s, a declared column dropped", k.tag) << driver << "1" << "dropped" << QString()
                << versions + QStringLiteral(" and does not serve it: column entries.amount is missing");
        QTest::addRow("%s, a declared column retyped", k.tag) << driver << "1" << "retyped" << QString()
                << versions + QStringLiteral(" and does not serve it: column entries.amount is QString "
                                             "where int is declared");
        // All rows stored so far would fit, but version 1 may write names of up to 20 characters
        // where the column takes 10. The lengths in the message come from ORV_LEN in the two row
        // classes.
        QTest::addRow("%s, a declared column narrowed", k.tag) << driver << "1" << "narrowed" << QString()
                << versions + QStringLiteral(" and does not serve it: column entries.name is QString(10) "
                                             "where QString(20) is declared");
    }
}

// Makes the ledger for a key from the data function and hands it over; the callers keep it in a
// QScopedPointer, which deletes it. The last line serves narrowed and also any key not listed
// before it, so a new variant needs its own branch here.
static LaterLedger *laterLedger(const QString &later)
{
    if (later == QLatin1String("grown"))
        return new LedgerGrown;
    if (later == QLatin1String("strict"))
        return new LedgerStrict;
    if (later == QLatin1String("same version"))
        return new LedgerGrownSameVersion;
    if (later == QLatin1String("minor"))
        return new LedgerGrownMinor;
    if (later == QLatin1String("dropped"))
        return new LedgerDropped;
    if (later == QLatin1String("retyped"))
        return new LedgerRetyped;
    return new LedgerNarrowed;
}

// An earlier version of the class opens what a later one made: nothing runs,
// nothing is recorded, every table, column and row stays, and open() tells whether
// the earlier version can work on it. The later version then finds it as it was.
void tst_MigrationSafety::newerSchemaIsLeftAsItIs()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(QString, served);
    QFETCH(QString, refused);
    // The cast gives both arms of the conditional a common type. LedgerV1_9 and LedgerV1 are
    // siblings, and the compiler finds no conversion between pointers to them without it.
    auto earlierLedger = [&]() -> EarlierLedger * {
        return earlier == QLatin1String("1.9") ? static_cast<EarlierLedger *>(new LedgerV1_9) : new LedgerV1;
    };

    const QString name = engines.fresh();
    {
        QScopedPointer<EarlierLedger> db(earlierLedger());
        engines.use(*db, name);
        QVERIFY_SQL(db->database(), db->open());
    }
    {
        // The later version migrates what the earlier one made and fills it. Both blocks close
        // their database at the end, so the snapshots below see a finished state.
        QScopedPointer<LaterLedger> db(laterLedger(later));
        engines.use(*db, name);
        QVERIFY_SQL(db->database(), db->open());
        QCOMPARE(db->fill(), 110);
    }
    dispatchDeletions();
    Inspector in(engines.inspect(name));
    // These two snapshots are the reference for the rest of the test. They are taken through a
    // separate connection before the earlier version opens the database, and compared again right
    // after it does.
    const QStringList columns = columnsOf(*in);
    const QStringList rows = rowsOf(*in);
    QCOMPARE(rows.filter(QRegularExpression(QStringLiteral("^entries: "))).size(), 100);
    QCOMPARE(rows.filter(QRegularExpression(QStringLiteral("^tags: "))).size(), 10);
    // Two records under one owner, one for each version opened so far. The earlier version's
    // second open must not add a third.
    QCOMPARE(changeLogOwners(*in), (QStringList{"Ledger", "Ledger"}));

    {
        QScopedPointer<EarlierLedger> earlierDb(earlierLedger());
        EarlierLedger &db = *earlierDb;
        engines.use(db, name);
        LogCapture log;
        // The result is stored and not checked at once, because whether open() should succeed
        // depends on the row. What follows first holds for both outcomes: columns, rows and log
        // must show that nothing ran.
        const bool opened = db.open();
        const QStringList warnings = log.texts(QtWarningMsg, "orv.schema");
        QCOMPARE(columnsOf(*in), columns);
        QCOMPARE(rowsOf(*in), rows);
        QVERIFY(log.startingWith(QtDebugMsg, "orv.schema", QStringLiteral("database Sql")).isEmpty());
        const QString head = QStringLiteral("The schema of Ledger in the database is newer than the declared one ");
        if (refused.isEmpty()) {
            QVERIFY2(opened, qPrintable(db.lastError().text()));
            // Compares the complete list, so there must be this one warning and no other. served
            // supplies the end of the sentence and head its beginning.
            QCOMPARE(warnings, QStringList{head + served});
            // The earlier version works on it: it reads the later version's rows
            // and saves its own, unless the later one wants values it doesn't give.
            const QList<Entry *> entries = db.entrySet->query()->orderBy(Entry::idField())->toList();
            QCOMPARE(entries.size(), 100);
            QCOMPARE(entries.last()->name(), QStringLiteral("entry 99"));
            // Entry 99 was given 99 * 3. For the grown ledger the column now holds a 64-bit number
            // and is still read into an int, which works as the value is small.
            QCOMPARE(entries.last()->amount(), 297);
            auto *mine = new Entry(&db);
            mine->setName(QStringLiteral("earlier"));
            mine->setAmount(7);
            db.entrySet->append(mine);
            // The row lacks the code that the newer schema insists on. saveChanges() reports this
            // with -1 and an error, and comparing all rows with the snapshot shows that no part of
            // the save was kept.
            if (later == QLatin1String("strict")) {
                QCOMPARE(db.saveChanges(false), -1);
                QVERIFY(db.lastError().isValid());
                QCOMPARE(rowsOf(*in), rows);
            } else {
                QCOMPARE(db.saveChanges(false), 1);
                QCOMPARE(in->scalar(QStringLiteral("SELECT amount FROM entries WHERE name = 'earlier'")).toInt(), 7);
            }
        } else {
            // The caller gets the same sentence from lastError() that the log shows, so an
            // application can report the reason without capturing log output.
            QVERIFY(!opened);
            QVERIFY(!db.isOpen());
            QCOMPARE(db.lastError().type(), QSqlError::UnknownError);
            const QString expected = head + refused + QStringLiteral("; it is left as it is");
            QCOMPARE(db.lastError().text(), expected);
            QCOMPARE(warnings, QStringList{expected});
        }
    }

    {
        // The later version must recognise its own schema after the earlier one has been there: up
        // to date, and without a warning. Had the earlier open recorded itself, its row would now
        // be the newest and this version would find a difference.
        QScopedPointer<LaterLedger> db(laterLedger(later));
        engines.use(*db, name);
        LogCapture log;
        QVERIFY_SQL(db->database(), db->open());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is up-to-date")));
        QCOMPARE(log.texts(QtWarningMsg, "orv.schema"), QStringList());
    }
    QCOMPARE(columnsOf(*in), columns);
    QCOMPARE(changeLogOwners(*in), (QStringList{"Ledger", "Ledger"}));
    // The earlier version saved one row where it was let in and not stopped by the code column.
    // That makes 101 entries for grown, minor and the same version, and 100 for strict and the
    // three refused ones.
    const int added = refused.isEmpty() && later != QLatin1String("strict") ? 1 : 0;
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM entries")).toInt(), 100 + added);
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM tags")).toInt(), 10);
}

void tst_MigrationSafety::columnSpelledTwiceInRecord_data()
{
    orvAddEngineColumn();
    // Tells whether the class that opens the doctored database still has the column order. This
    // decides between the two right outcomes, keeping it once or dropping it once.
    QTest::addColumn<bool>("stillDeclared");
    for (const OrvEngineKind &k : orvEngineKinds()) {
        QTest::addRow("%s, declared", k.tag) << QString::fromLatin1(k.driver) << true;
        QTest::addRow("%s, no longer declared", k.tag) << QString::fromLatin1(k.driver) << false;
    }
}

// A record that lists one column twice, in two letter cases, and claims both as
// made by the class, names one column: it is kept once, or dropped once.
void tst_MigrationSafety::columnSpelledTwiceInRecord()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(bool, stillDeclared);

    const QString name = engines.fresh();
    {
        LinesV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        // The values 1 to 3 are read back at the end. They show that a column which is kept is the
        // original one and not a new one under the same name.
        for (int i = 1; i <= 3; ++i) {
            auto *line = new Line(&db);
            line->setOrder(i);
            db.basket()->append(line);
        }
        QCOMPARE(db.saveChanges(false), 3);
    }
    Inspector in(engines.inspect(name));
    QJsonObject doc = QJsonDocument::fromJson(
                in->scalar(QStringLiteral("SELECT data FROM __change_logs")).toString().toUtf8()).object();
    QJsonObject tables = doc.value(QStringLiteral("tables")).toObject();
    QJsonObject basket = tables.value(QStringLiteral("basket")).toObject();
    QJsonObject fields = basket.value(QStringLiteral("fields")).toObject();
    // A copy of the field order, differing from it in nothing but its name. The check that it
    // isn't empty matters, since reading an absent key gives an empty object and the test would
    // then insert a twin that says nothing.
    QJsonObject twin = fields.value(QStringLiteral("order")).toObject();
    QVERIFY(!twin.isEmpty());
    twin.insert(QStringLiteral("name"), QStringLiteral("Order"));
    // JSON keys are case-sensitive, so order and Order stand side by side in the record, although
    // both are meant to name a single column in the database.
    fields.insert(QStringLiteral("Order"), twin);
    basket.insert(QStringLiteral("fields"), fields);
    tables.insert(QStringLiteral("basket"), basket);
    doc.insert(QStringLiteral("tables"), tables);
    QJsonObject created = doc.value(QStringLiteral("created")).toObject();
    QJsonArray createdColumns = created.value(QStringLiteral("columns")).toArray();
    // The record lists the columns that the class made as table.column. Making sure that the real
    // one is there first proves that the format is understood, so the twin appended next counts as
    // claimed too. Without that claim the column would be kept as somebody else's.
    QVERIFY(createdColumns.contains(QStringLiteral("basket.order")));
    createdColumns.append(QStringLiteral("basket.Order"));
    created.insert(QStringLiteral("columns"), createdColumns);
    doc.insert(QStringLiteral("created"), created);
    {
        QSqlQuery q(in->db());
        QVERIFY_SQL(q, q.prepare(QStringLiteral("INSERT INTO __change_logs (data, version, owner) VALUES (?, ?, ?)")));
        q.addBindValue(QString::fromUtf8(QJsonDocument(doc).toJson()));
        q.addBindValue(QStringLiteral("1"));
        // Lines is the owner that both versions declare. With any other name the doctored row
        // would belong to nobody here and would not be read.
        q.addBindValue(QStringLiteral("Lines"));
        QVERIFY_SQL(q, q.exec());
    }

    for (int round = 0; round < 2; ++round) {
        // The casts give LinesV1 and LinesV2 a common pointer type, which the conditional needs.
        // The same class is used in both rounds, so the second one opens what the first has left.
        QScopedPointer<Orv::Database> db(stillDeclared ? static_cast<Orv::Database *>(new LinesV1)
                                                       : static_cast<Orv::Database *>(new LinesV2));
        engines.use(*db, name);
        LogCapture log;
        QVERIFY_SQL(db->database(), db->open());
        QCOMPARE(log.texts(QtWarningMsg, "orv.schema"), QStringList());
        const QStringList sql = log.startingWith(QtDebugMsg, "orv.schema", QStringLiteral("database Sql"));
        // With the column still declared, the twin asks for no change even in the first round.
        // With LinesV2 the first round migrates, and the second must find a record that no longer
        // lists the column in either spelling.
        if (stillDeclared || round == 1) {
            QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is up-to-date")));
        } else {
            // One drop of the one column.
            QCOMPARE(sql.size(), 1);
            // Looks for DROP within the one logged message, in any letter case. A second one would
            // be an attempt to drop the twin, which fails once the column is gone.
            QCOMPARE(sql.first().count(QStringLiteral("DROP"), Qt::CaseInsensitive), 1);
        }
    }
    QCOMPARE(in->column(QStringLiteral("SELECT id FROM basket ORDER BY id")), (QStringList{"1", "2", "3"}));
    QCOMPARE(in->db().record(QStringLiteral("basket")).contains(QStringLiteral("order")), stillDeclared);
    // The name is reserved and has to be quoted. MariaDB takes backticks, because by default it
    // reads double quotes as a string and would return the word order for each row instead of the
    // column's value.
    if (stillDeclared)
        QCOMPARE(in->column(engines.isMariaDb() ? QStringLiteral("SELECT `order` FROM basket ORDER BY id")
                                                : QStringLiteral("SELECT \"order\" FROM basket ORDER BY id")),
                 (QStringList{"1", "2", "3"}));
}

// Written out instead of using QTEST_MAIN, so that the result of the run passes through
// orvFinishTestRun() before it becomes the exit code. The application object must exist before the
// tests, as Qt needs it to load its SQL driver plugins.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    tst_MigrationSafety test;
    return orvFinishTestRun(QTest::qExec(&test, argc, argv));
}

#include "tst_migration_safety.moc"
