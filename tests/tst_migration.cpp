// SPDX-License-Identifier: MIT
#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>

#include "database.h"
#include "tableset.h"

#include "enginematrix.h"
#include "logcapture.h"
#include "weblogtest.h"

// Three generations of one table "items", declared by three entity classes.
class ItemV1 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
public:
    // The key starts at 0 and gets its value from the insert; failedSaveWritesNothing relies on 0
    // for a row not yet stored. Q_INVOKABLE lets QMetaObject::newInstance create a row from the
    // meta object alone.
    Q_INVOKABLE explicit ItemV1(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// Differs from ItemV1 only by the extra column, so that going from one to the other tests a pure
// column addition. The class name changes between generations, but the set is still called items,
// and that is the table the queries read.
class ItemV2 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(int, extra, extra, setExtra)
public:
    Q_INVOKABLE explicit ItemV2(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_extra(0) {}
};

// name grows to 100 characters, extra is dropped again.
class ItemV3 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 100)
    ORV_DECLARE_FIELD(QString, name, name, setName)
public:
    Q_INVOKABLE explicit ItemV3(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// The three Items classes name the same owner, so that a later one finds the change-log row an
// earlier one wrote and compares itself with it. With different owners, ItemsV2 would not see
// version 1 as its own past.
class ItemsV1 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Items)
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(ItemV1, items)
public:
    ItemsV1() { m_items = new Orv::TableSet<ItemV1>(this); }
};

// Second generation, which also records the callbacks a migration makes. The recorded list gives
// both the arguments and the order, so a callback that is missing, repeated or early shows up in
// one comparison.
class ItemsV2 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Items)
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(ItemV2, items)
public:
    ItemsV2() { m_items = new Orv::TableSet<ItemV2>(this); }
    QStringList calls;
public Q_SLOTS:
    // No test calls this slot itself. The migration from version 1 to 2 reaches it and passes "2",
    // which leaves "update2:2" in calls.
    void update2(QString version) { calls << QStringLiteral("update2:") + version; }
protected:
    // Runs before update2 in the same migration: addedColumnKeepsRows expects
    // "databaseUpdated:1:2" as the first entry. A migration that fails must leave calls empty,
    // which failingDdlRecordsNothing checks.
    void databaseUpdated(QString oldVersion, QString newVersion) override
    {
        calls << QStringLiteral("databaseUpdated:%1:%2").arg(oldVersion, newVersion);
    }
};

// Opened on a database that ItemsV2 made, this asks for two changes in one step: name goes from 20
// to 100 characters and extra disappears.
class ItemsV3 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Items)
    ORV_DB_VERSION(3)
    ORV_DECLARE_TABLE(ItemV3, items)
public:
    ItemsV3() { m_items = new Orv::TableSet<ItemV3>(this); }
};

// Two generations of one table: the second grows name and adds a column. The table
// name is in mixed case, which PostgreSQL folds where it stands bare.
class NoteV1 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
public:
    Q_INVOKABLE explicit NoteV1(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// Combines a longer name with a new column, so one migration has to alter an existing column and
// add another in the same table.
class NoteV2 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 100)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(int, extra, extra, setExtra)
public:
    // m_extra starts at 0, which is also what a row reads when its column holds NULL. The setter
    // was not called in that case, so a new row is still stored with NULL and not with 0.
    Q_INVOKABLE explicit NoteV2(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_extra(0) {}
};

class NotesV1 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Notes)
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(NoteV1, dailyNotes)
public:
    NotesV1() { m_dailyNotes = new Orv::TableSet<NoteV1>(this); }
};

class NotesV2 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Notes)
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(NoteV2, dailyNotes)
public:
    NotesV2() { m_dailyNotes = new Orv::TableSet<NoteV2>(this); }
};

// A table of another program, which the notes come to declare too.
class Tag : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(label, 20)
    ORV_DECLARE_FIELD(QString, label, label, setLabel)
public:
    Q_INVOKABLE explicit Tag(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// Declares no owner, so its change-log rows carry the class name: adoptionIsWarnedOfOnce reads
// back "TagsDatabase" for them.
class TagsDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Tag, tags)
public:
    TagsDatabase() { m_tags = new Orv::TableSet<Tag>(this); }
};

// Has the owner and version of NotesV1 but one table more. Opened after NotesV1 it therefore finds
// a record with its own version number in which tags is not yet listed.
class NotesWithTags : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Notes)
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(NoteV1, dailyNotes)
    ORV_DECLARE_TABLE(Tag, tags)
public:
    NotesWithTags()
    {
        m_dailyNotes = new Orv::TableSet<NoteV1>(this);
        m_tags = new Orv::TableSet<Tag>(this);
    }
};

// Keeps the version steps reported by the library. A new database has no old version, so its first
// opening gives "->1"; a current database gives no entry.
class TrackedWeblog : public WeblogDatabase
{
    Q_OBJECT
public:
    QStringList calls;
protected:
    void databaseUpdated(QString oldVersion, QString newVersion) override
    {
        calls << QStringLiteral("%1->%2").arg(oldVersion, newVersion);
    }
};

// Collects what the library logs, to check the migration's own account of itself.
static QStringList messages;
// Set by init and put back by cleanup, so it holds a usable handler only while a test runs.
// collect depends on that when it passes on a fatal message.
static QtMessageHandler previousHandler = nullptr;
// Keeps the text and drops the type and category, so tests that must tell a warning from a debug
// line use LogCapture instead. Only fatal messages are passed on, because the program ends after
// one and its text would otherwise be lost with the list.
static void collect(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    messages << msg;
    if (type == QtFatalMsg)
        previousHandler(type, context, msg);
}

using Inspector = QScopedPointer<EngineConnection>;

// Qt Test runs the slots in the order of declaration. A slot whose name ends in _data supplies the
// rows for the slot it is named after, and init and cleanup run around each of those rows, not
// once per test function. A new test therefore needs both slots, and its body starts with
// ORV_FETCH_ENGINE before it asks engines for anything.
class tst_Migration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newDatabase_data() { orvEngineRows(); }
    void newDatabase();
    void secondObjectOfSameClassOnNewFile_data() { orvEngineRows(); }
    void secondObjectOfSameClassOnNewFile();
    void reopenInNewProcessIsUpToDate_data() { orvEngineRows(); }
    void reopenInNewProcessIsUpToDate();
    void addedColumnKeepsRows_data() { orvEngineRows(); }
    void addedColumnKeepsRows();
    void longerAndAddedColumnsKeepRows_data() { orvEngineRows(); }
    void longerAndAddedColumnsKeepRows();
    void changedAndDroppedColumnsKeepRows_data() { orvEngineRows(); }
    void changedAndDroppedColumnsKeepRows();
    void failingDdlRecordsNothing_data() { orvEngineRows(); }
    void failingDdlRecordsNothing();
    void unreadableChangeLogAdoptsTables_data() { orvEngineRows(); }
    void unreadableChangeLogAdoptsTables();
    void adoptsTablesWithoutRecord_data();
    void adoptsTablesWithoutRecord();
    void adoptionIsWarnedOfOnce_data() { orvEngineRows(); }
    void adoptionIsWarnedOfOnce();
    void failedSaveWritesNothing_data() { orvNotNullRows(); }
    void failedSaveWritesNothing();
    void failedSaveInsideCallerTransaction_data() { orvEngineRows(); }
    void failedSaveInsideCallerTransaction();
    void cleanUpAfterSuccessfulSave_data() { orvEngineRows(); }
    void cleanUpAfterSuccessfulSave();

private:
    // Shared by all tests and kept for the whole run. Databases made through it in one row are
    // dropped by cleanup, so a test must not count on a database from an earlier row.
    EngineMatrix engines;
};

// A failed check here makes Qt Test skip all the test functions, so an unusable engine setup is
// reported once instead of in every row.
void tst_Migration::initTestCase()
{
    QVERIFY(engines.isValid());
    registerWeblogTypes();
    // The texts checked below are logged at debug and info level, which are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.schema.debug=true\norv.sql.info=true"));
    // Registration makes the pointer types known to Qt's meta-type system by name at run time. It
    // has to come before the first database object is opened, which is why it is done here and not
    // in the tests.
    qRegisterMetaType<TrackedWeblog *>();
    qRegisterMetaType<ItemV1 *>();
    qRegisterMetaType<ItemV2 *>();
    qRegisterMetaType<ItemV3 *>();
    qRegisterMetaType<NoteV1 *>();
    qRegisterMetaType<NoteV2 *>();
    qRegisterMetaType<NotesV1 *>();
    qRegisterMetaType<NotesV2 *>();
    qRegisterMetaType<Tag *>();
    qRegisterMetaType<TagsDatabase *>();
    qRegisterMetaType<NotesWithTags *>();
}

// The list is emptied first, so that a check for "Databse is new" cannot be met by a message from
// the row before.
void tst_Migration::init()
{
    messages.clear();
    previousHandler = qInstallMessageHandler(collect);
}

// Qt Test calls this after a failed row as well, so the handler is restored in any case. Rows
// waiting for deletion go before the databases are dropped.
void tst_Migration::cleanup()
{
    qInstallMessageHandler(previousHandler);
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

// Checks the first opening from three sides: what the library logs, which callback it makes, and
// what a separate connection finds in the database. A second object then opens the same database
// and must change nothing.
void tst_Migration::newDatabase()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        TrackedWeblog db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is new")));
        // A server makes the database first; SQLite makes its file as it opens it.
        QCOMPARE(log.texts(QtInfoMsg, "orv.sql").contains(QStringLiteral("Creating database")),
                 engines.isServer());
        QVERIFY2(log.texts(QtWarningMsg, "orv.schema").isEmpty(),
                 qPrintable(log.texts(QtWarningMsg, "orv.schema").join(QLatin1Char('\n'))));
        // The old version is an empty string on a new database, so "%1->%2" becomes "->1". The
        // comparison with a one-element list also proves that the callback came exactly once.
        QCOMPARE(db.calls, QStringList{QStringLiteral("->1")});
    }
    Inspector in(engines.inspect(name));
    // The weblog declares four tables; the fifth, __change_logs, is the library's own. It is part
    // of the stored model too, which is why the count below is 5 and the recorded names must equal
    // this whole list.
    QCOMPARE(in->tables(), (QStringList{"__change_logs", "comments", "posts", "scores", "users"}));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);
    QCOMPARE(in->scalar("SELECT version FROM __change_logs").toString(), QStringLiteral("1"));

    // The record is the model's JSON and reads back as the declared model.
    const QJsonDocument doc = QJsonDocument::fromJson(
                in->scalar("SELECT data FROM __change_logs").toString().toUtf8());
    const Orv::DatabaseModel stored(doc.object());
    QCOMPARE(stored.count(), 5);
    QCOMPARE(stored.version(), QStringLiteral("1"));
    QStringList recordedTables = doc.object().value(QStringLiteral("tables")).toObject().keys();
    recordedTables.sort();
    QCOMPARE(recordedTables, in->tables());

    {
        // A fresh object on the same name has no state of its own from the first opening, so being
        // up-to-date must come from the stored record. The empty calls list shows that no update
        // callback ran.
        TrackedWeblog db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY(!log.texts(QtInfoMsg, "orv.sql").contains(QStringLiteral("Creating database")));
        const QStringList schema = log.texts(QtDebugMsg, "orv.schema");
        QVERIFY2(schema.contains(QStringLiteral("Databse is up-to-date")), qPrintable(schema.join(QLatin1Char('\n'))));
        QVERIFY(db.calls.isEmpty());
    }
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);
}

// Two objects share one cached model but point at two databases. If the decision to migrate were
// cached together with the model, b would find no tables in its own database.
void tst_Migration::secondObjectOfSameClassOnNewFile()
{
    ORV_FETCH_ENGINE(engines);
    // The declared model is cached per class; every object still migrates its own database.
    const QString first = engines.fresh();
    const QString second = engines.fresh();
    {
        WeblogDatabase a;
        engines.use(a, first);
        QVERIFY_SQL(a.database(), a.open());
        WeblogDatabase b;
        engines.use(b, second);
        QVERIFY_SQL(b.database(), b.open());
        QVERIFY(a.model() == b.model());

        Inspector in(engines.inspect(second));
        QCOMPARE(in->tables().count(), 5);
        QCOMPARE(in->scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);

        // Opening the first database again with a third object finds it current.
        messages.clear();
        // messages was cleared just before, so the text looked for can only come from this opening
        // and not from those of a or b.
        WeblogDatabase c;
        engines.use(c, first);
        QVERIFY_SQL(c.database(), c.open());
        QVERIFY(messages.contains(QStringLiteral("Databse is up-to-date")));
    }
    Inspector in1(engines.inspect(first));
    QCOMPARE(in1->scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);
}

// A new process has no cached model, so the second run has to compare the declaration with what
// was stored. The test starts its own executable in child mode: the three arguments plus the
// program name give the argc of 4 that main looks for.
void tst_Migration::reopenInNewProcessIsUpToDate()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    // The child finds the server in the environment it inherits.
    const QStringList args{QStringLiteral("--open-weblog"), engines.driver(), name};
    for (int run = 0; run < 2; ++run) {
        QProcess child;
        // The child reports through Qt's log, which goes to standard error by default. Merging the
        // channels lets the one readAll below see that text together with anything on standard
        // output.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        // openWeblogChild returns 0 for an opened database, 1 for a failed opening and 2 for a
        // driver it could not select, so the output is shown for both kinds of failure.
        QVERIFY2(child.exitCode() == 0, qPrintable(out));
        if (run == 0) {
            QVERIFY2(out.contains("Databse is new"), qPrintable(out));
        } else {
            QVERIFY2(out.contains("Databse is up-to-date"), qPrintable(out));
            QVERIFY2(!out.contains("database Sql"), qPrintable(out));
            // The child prints "updated" only if databaseUpdated was called. The first run prints
            // "updated ->1"; the second must not print it at all.
            QVERIFY2(!out.contains("updated"), qPrintable(out));
        }
    }
    Inspector in(engines.inspect(name));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);
}

// Stores two rows under version 1, opens the same database as version 2, and reads the result over
// a separate connection, so the checks do not depend on the mapping under test.
void tst_Migration::addedColumnKeepsRows()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        ItemsV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        for (const char *n : {"alpha", "beta"}) {
            auto *item = new ItemV1;
            item->setName(QString::fromLatin1(n));
            db.items()->append(item);
        }
        QCOMPARE(db.saveChanges(true), 2);
    }
    // saveChanges(true) takes the saved rows out of their set and leaves their deletion pending.
    // They are deleted here, before the next generation is opened.
    dispatchDeletions();
    messages.clear();
    {
        ItemsV2 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY(messages.contains(QStringLiteral("Databse is changed")));
        // The general callback comes first and gets both versions; the slot for version 2 follows
        // and gets only the new one.
        QCOMPARE(db.calls, (QStringList{"databaseUpdated:1:2", "update2:2"}));
    }
    Inspector in(engines.inspect(name));
    QVERIFY(in->db().record("items").contains("extra"));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM items").toInt(), 2);
    QCOMPARE(in->scalar("SELECT name FROM items ORDER BY id").toString(), QStringLiteral("alpha"));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 2);
    // scalar gives the value of the first record, so the descending order picks the newest
    // change-log row. The row for version 1 stays, which makes the count 2.
    QCOMPARE(in->scalar("SELECT version FROM __change_logs ORDER BY id DESC").toString(),
             QStringLiteral("2"));
}

// The table name is in mixed case, which PostgreSQL folds where it stands bare.
void tst_Migration::longerAndAddedColumnsKeepRows()
{
    // Goes through both generations with rows that stay in their sets: saveChanges(false) leaves
    // them there, and db is their parent and deletes them when its block ends.
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        NotesV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        for (const char *n : {"first", "second"}) {
            auto *note = new NoteV1(&db);
            note->setName(QString::fromLatin1(n));
            db.dailyNotes()->append(note);
        }
        QCOMPARE(db.saveChanges(false), 2);

        // SQLite keeps any length in a VARCHAR column; only the servers hold the declared one.
        if (engines.isServer()) {
            // 30 characters against a declared 20. The save fails as a whole and returns -1, so
            // the migration below still starts from the two rows saved before.
            auto *tooLong = new NoteV1(&db);
            tooLong->setName(QString(30, QLatin1Char('n')));
            db.dailyNotes()->append(tooLong);
            LogCapture log;
            QCOMPARE(db.saveChanges(false), -1);
        }
    }
    {
        NotesV2 db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is changed")));
        QVERIFY2(log.texts(QtWarningMsg, "orv.schema").isEmpty(),
                 qPrintable(log.texts(QtWarningMsg, "orv.schema").join(QLatin1Char('\n'))));

        Inspector in(engines.inspect(name));
        QCOMPARE(in->column(QStringLiteral("SELECT name FROM dailyNotes ORDER BY id")),
                 (QStringList{"first", "second"}));
        QCOMPARE(in->column(QStringLiteral("SELECT version FROM __change_logs ORDER BY id")),
                 (QStringList{"1", "2"}));

        // The rows are read through the new declaration. They were stored before extra existed, so
        // the column is NULL for them, and the object reads 0.
        const QList<NoteV2 *> notes = db.dailyNotes()->query()->orderBy(NoteV2::idField())->toList();
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes.at(0)->extra(), 0);
        notes.at(0)->setExtra(42);
        auto *longer = new NoteV2(&db);
        longer->setName(QString(100, QLatin1Char('n')));
        db.dailyNotes()->append(longer);
        // One update and one insert make 2. The second note was loaded but not changed, so it adds
        // nothing to the number.
        QCOMPARE(db.saveChanges(false), 2);
        dispatchDeletions();
        // Only the first note had extra set, to 42. The second was never changed, and the third
        // was inserted without a call to setExtra, so both show NULL although their objects read
        // 0.
        QCOMPARE(in->column(QStringLiteral("SELECT extra FROM dailyNotes ORDER BY id")),
                 (QStringList{"42", "NULL", "NULL"}));
        QCOMPARE(in->column(QStringLiteral("SELECT name FROM dailyNotes WHERE id = %1").arg(longer->id())),
                 QStringList{QString(100, QLatin1Char('n'))});
    }
}

// Shortens nothing but drops a column and lengthens another, on rows chosen to break a careless
// copy. Values, keys and NULLs must all survive.
void tst_Migration::changedAndDroppedColumnsKeepRows()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        ItemsV2 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        // A quote, a non-ASCII letter and a null string: the first breaks SQL built without
        // escaping, the second a wrong encoding, and the third shows whether NULL stays apart from
        // empty text. The null one is skipped below, so setName is never called for it.
        const QStringList names{QStringLiteral("it's"), QStringLiteral("naïve"), QString()};
        int extra = 7;
        for (const QString &n : names) {
            auto *item = new ItemV2;
            if (!n.isNull())
                item->setName(n);
            // The rows get 7, 8 and 9, so the column that version 3 drops holds real data when it
            // goes.
            item->setExtra(extra++);
            db.items()->append(item);
        }
        QCOMPARE(db.saveChanges(true), 3);
    }
    dispatchDeletions();
    {
        ItemsV3 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        // The changed table takes names that the old length would not have declared.
        auto *item = new ItemV3;
        // 80 characters lie between the old limit of 20 and the new one of 100, so a server that
        // had kept the old column would refuse the row.
        item->setName(QString(80, QLatin1Char('x')));
        db.items()->append(item);
        QCOMPARE(db.saveChanges(true), 1);
    }
    Inspector in(engines.inspect(name));
    QVERIFY(!in->db().record("items").contains("extra"));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM items").toInt(), 4);
    QSqlQuery q(in->db());
    QVERIFY_SQL(q, q.exec("SELECT id, name FROM items ORDER BY id"));
    QStringList names;
    QList<int> ids;
    while (q.next()) {
        ids << q.value(0).toInt();
        // NULL is written as a marker, because toString would turn both NULL and empty text into
        // an empty string and hide the difference.
        names << (q.value(1).isNull() ? QStringLiteral("<null>") : q.value(1).toString());
    }
    // The three old rows keep their keys 1 to 3 and the row saved after the migration gets 4, so
    // the key counter goes on from the old rows.
    QCOMPARE(ids, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(names.mid(0, 3), (QStringList{"it's", "naïve", "<null>"}));
    QCOMPARE(names.at(3), QString(80, QLatin1Char('x')));
    // SQLite rebuilds the table rather than altering it: the new statement is stored.
    if (engines.isSqlite()) {
        const QString ddl = in->scalar("SELECT sql FROM sqlite_master WHERE name = 'items'").toString();
        QVERIFY2(ddl.contains("varchar(100)"), qPrintable(ddl));
    }
}

// Makes the second version impossible to apply and checks that the opening fails without leaving a
// trace in the change log.
void tst_Migration::failingDdlRecordsNothing()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        ItemsV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
    }
    {
        // A column of the coming version already exists, as bytes where a number is
        // declared: the migration must not take it for its own.
        Inspector in(engines.inspect(name));
        // This goes past the library, so the change log still describes version 1 without extra.
        // The comparison of models alone therefore asks for a column that the table already has.
        QVERIFY(in->exec(engines.isPostgres() ? "ALTER TABLE items ADD COLUMN extra bytea"
                                              : "ALTER TABLE items ADD COLUMN extra blob"));
    }
    messages.clear();
    {
        ItemsV2 db;
        engines.use(db, name);
        QVERIFY(!db.open());
        // No callback may run for a version that was not reached; code in update2 could otherwise
        // rely on columns that do not fit.
        QVERIFY(db.calls.isEmpty());
        QVERIFY2(messages.contains(QStringLiteral("Table items exists already and contradicts its declaration "
                                                  "in the columns extra; it is not adopted")),
                 qPrintable(messages.join('\n')));
    }
    Inspector in(engines.inspect(name));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);
    QCOMPARE(in->scalar("SELECT version FROM __change_logs").toString(), QStringLiteral("1"));
}

void tst_Migration::unreadableChangeLogAdoptsTables()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        WeblogDatabase db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        auto *post = new Post;
        post->setTitle(QStringLiteral("kept"));
        db.posts()->append(post);
        QCOMPARE(db.saveChanges(true), 1);
    }
    dispatchDeletions();
    {
        Inspector in(engines.inspect(name));
        // The row stays but its text cannot be parsed as JSON. The tables and the saved post are
        // untouched, so only the record of them is lost.
        QVERIFY(in->exec("UPDATE __change_logs SET data = 'this is { not json'"));
    }
    messages.clear();
    {
        WeblogDatabase db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        QVERIFY(messages.contains(QStringLiteral("Databse is new")));
        // contains on a string list needs the whole message, while filter finds it by a part. The
        // message goes on after this text, so filter is used.
        QVERIFY2(!messages.filter(QStringLiteral("The newest change-log row of WeblogDatabase is not used: it holds no JSON document")).isEmpty(),
                 qPrintable(messages.join('\n')));
        bool adopted = false;
        for (const QString &m : qAsConst(messages))
            adopted = adopted || (m.contains(QLatin1String("posts")) && m.contains(QLatin1String("exists")));
        QVERIFY2(adopted, qPrintable(messages.join('\n')));
    }
    Inspector in(engines.inspect(name));
    QCOMPARE(in->scalar("SELECT title FROM posts").toString(), QStringLiteral("kept"));
    // The unreadable row is kept and a new one is added after it. Reading in descending order gets
    // the new one, which must parse again.
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 2);
    const QJsonDocument doc = QJsonDocument::fromJson(
                in->scalar("SELECT data FROM __change_logs ORDER BY id DESC").toString().toUtf8());
    QVERIFY(doc.isObject());
}

// Two rows per engine. With grown false the database is reopened by the class that made it; with
// grown true by NotesV2, whose extra column is missing from the table, so the expected warning has
// a second part.
void tst_Migration::adoptsTablesWithoutRecord_data()
{
    orvAddEngineColumn();
    QTest::addColumn<bool>("grown");
    QTest::addColumn<QString>("warning");

    const QString kept = QStringLiteral("Table dailyNotes exists already and is kept as it is");
    for (const OrvEngineKind &k : orvEngineKinds()) {
        QTest::addRow("%s, same declarations", k.tag) << QString::fromLatin1(k.driver) << false << kept;
        QTest::addRow("%s, a column more", k.tag) << QString::fromLatin1(k.driver) << true
                << kept + QStringLiteral("; the declared columns extra are added");
    }
}

// Without a change-log row the tables found are adopted as they are, by the names
// the engine lists them under, instead of being created again.
void tst_Migration::adoptsTablesWithoutRecord()
{
    // Makes a version 1 database, deletes its change-log row and opens it again, with the same or
    // the next generation. The stored rows must survive in both cases.
    ORV_FETCH_ENGINE(engines);
    QFETCH(bool, grown);
    QFETCH(QString, warning);

    const QString name = engines.fresh();
    {
        NotesV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        for (const char *n : {"first", "second"}) {
            auto *note = new NoteV1(&db);
            note->setName(QString::fromLatin1(n));
            db.dailyNotes()->append(note);
        }
        QCOMPARE(db.saveChanges(false), 2);
        // Exactly one row is expected: NotesV1 opened this database once and no other class has
        // touched it.
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM __change_logs")).numRowsAffected(), 1);
    }

    // The casts give both branches the common base type that the conditional operator needs. The
    // real class depends on grown, and the downcasts further down rely on that.
    QScopedPointer<Orv::Database> db(grown ? static_cast<Orv::Database *>(new NotesV2)
                                           : static_cast<Orv::Database *>(new NotesV1));
    engines.use(*db, name);
    {
        LogCapture log;
        QVERIFY_SQL(db->database(), db->open());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is new")));
        // No CREATE TABLE was tried and failed: the only warning is the adoption.
        QCOMPARE(log.texts(QtWarningMsg, "orv.schema"), QStringList{warning});
    }
    {
        Inspector in(engines.inspect(name));
        QCOMPARE(in->column(QStringLiteral("SELECT name FROM dailyNotes ORDER BY id")),
                 (QStringList{"first", "second"}));
        QCOMPARE(in->column(QStringLiteral("SELECT version FROM __change_logs")),
                 QStringList{grown ? QStringLiteral("2") : QStringLiteral("1")});
        // The record describes the table as it is: the adoption added the column.
        const QString listed = engines.isPostgres() ? QStringLiteral("dailynotes") : QStringLiteral("dailyNotes");
        QCOMPARE(in->db().record(listed).contains(QStringLiteral("extra")), grown);
    }

    // The casts to NotesV1 are valid only when grown is false. In that case a third note is saved,
    // to show that an adopted table can be written as well as read.
    if (!grown) {
        auto *third = new NoteV1(db.data());
        third->setName(QStringLiteral("third"));
        static_cast<NotesV1 *>(db.data())->dailyNotes()->append(third);
        QCOMPARE(db->saveChanges(false), 1);
        QCOMPARE(static_cast<NotesV1 *>(db.data())->dailyNotes()->query()->count(), 3);
    }
    // The same object is closed and opened again, so its second opening meets the record that the
    // adoption wrote.
    db->close();

    // The adoption is recorded: the next opening finds the schema current.
    LogCapture log;
    QVERIFY_SQL(db->database(), db->open());
    QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is up-to-date")));
    QVERIFY(log.texts(QtWarningMsg, "orv.schema").isEmpty());
}

// A declared table that another class made is adopted under this class's record:
// the warning comes with the opening that adopts it, not with every one after.
void tst_Migration::adoptionIsWarnedOfOnce()
{
    // Two classes with different owners first fill one database, each with its own table and
    // record. NotesWithTags then declares both tables, although its owner's record knows only
    // dailyNotes.
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        NotesV1 notes;
        engines.use(notes, name);
        QVERIFY_SQL(notes.database(), notes.open());
        TagsDatabase tags;
        engines.use(tags, name);
        QVERIFY_SQL(tags.database(), tags.open());
        auto *tag = new Tag(&tags);
        tag->setLabel(QStringLiteral("kept"));
        tags.tags()->append(tag);
        QCOMPARE(tags.saveChanges(false), 1);
    }

    const QString kept = QStringLiteral("Table tags exists already and is kept as it is");
    for (int round = 0; round < 3; ++round) {
        NotesWithTags db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY_SQL(db.database(), db.open());
        // Nothing to migrate: the table is there with the declared columns.
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is up-to-date")));
        // A new object is used in each round, so the silence in rounds 1 and 2 cannot come from
        // something the object remembers; it has to come from the record written in round 0.
        QCOMPARE(log.texts(QtWarningMsg, "orv.schema"), round == 0 ? QStringList{kept} : QStringList());
        QCOMPARE(db.tags()->query()->count(), 1);
    }
    Inspector in(engines.inspect(name));
    QCOMPARE(in->column(QStringLiteral("SELECT label FROM tags")), QStringList{"kept"});
    // The first opening recorded the adoption; the others wrote nothing.
    QCOMPARE(in->column(QStringLiteral("SELECT owner FROM __change_logs ORDER BY id")),
             (QStringList{"Notes", "TagsDatabase", "Notes"}));
}

// Saves three posts and one comment, of which the second post must fail, then corrects that post
// and saves the same objects again. Both the database and the state of the objects have to go back
// for the second save to work.
void tst_Migration::failedSaveWritesNothing()
{
    ORV_FETCH_ENGINE(engines);
    // Holds the engine's own wording for a NOT NULL violation. It is compared without regard to
    // case, in a message that must also name the posts table.
    QFETCH(QString, notNull);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    // Sets do not own their rows; the database object does here.
    QList<Post *> posts;
    for (int i = 0; i < 3; ++i) {
        auto *p = new Post(&db);
        // The second post has no title: NOT NULL rejects it.
        if (i != 1)
            p->setTitle(QStringLiteral("post %1").arg(i));
        p->setBody(QStringLiteral("body %1").arg(i));
        db.posts()->append(p);
        posts << p;
    }
    // The comment hangs below the first post, which has a title, so the check for no comments also
    // covers the children of a row that is valid by itself. Its key is set here, not given by the
    // database.
    auto *comment = new Comment(posts[0]);
    comment->setId(QUuid::createUuid());
    comment->setMessage(QStringLiteral("child of the first post"));
    posts[0]->comments()->append(comment);

    QCOMPARE(db.saveChanges(false), -1);
    bool warned = false;
    for (const QString &m : qAsConst(messages))
        warned = warned || (m.contains(QLatin1String("posts")) && m.contains(notNull, Qt::CaseInsensitive));
    QVERIFY2(warned, qPrintable(messages.join('\n')));

    Inspector in(engines.inspect(name));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM posts").toInt(), 0);
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM comments").toInt(), 0);
    // The rows are as they were before, so that the save can be repeated.
    for (Post *p : qAsConst(posts)) {
        // The status must still be Added, or the repeated save would not insert the row. The key
        // is back at 0 and body still counts as changed, so the next insert writes it again.
        QCOMPARE(p->status(), Orv::Table::Added);
        QCOMPARE(p->id(), 0);
        QVERIFY(p->changedProperties().contains(QStringLiteral("body")));
    }
    QCOMPARE(comment->status(), Orv::Table::Added);

    posts[1]->setTitle(QStringLiteral("post 1"));
    // A row counts its own statement only, not its children's.
    QCOMPARE(db.saveChanges(false), 3);
    QCOMPARE(in->column(QStringLiteral("SELECT title FROM posts ORDER BY id")),
             (QStringList{"post 0", "post 1", "post 2"}));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM comments").toInt(), 1);
    // The comment must carry the key that its post got from the successful save, so the parent has
    // to be inserted before the child's postId is known.
    QCOMPARE(in->scalar("SELECT postId FROM comments").toInt(), posts[0]->id());
    for (Post *p : qAsConst(posts))
        QCOMPARE(p->status(), Orv::Table::FeatchedFromDB);
}

// Here the caller has opened the transaction, so a failed saveChanges must not roll it back by
// itself. The first save succeeds, the second fails, and only the caller's rollback removes both.
void tst_Migration::failedSaveInsideCallerTransaction()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    QVERIFY_SQL(db.database(), db.transaction());
    auto *good = new Post(&db);
    good->setTitle(QStringLiteral("good"));
    db.posts()->append(good);
    QCOMPARE(db.saveChanges(false), 1);

    auto *bad = new Post(&db);
    bad->setBody(QStringLiteral("no title"));
    db.posts()->append(bad);
    QCOMPARE(db.saveChanges(false), -1);
    // The owner of the transaction decides; until then nothing is undone.
    QCOMPARE(good->status(), Orv::Table::FeatchedFromDB);
    // The good post had already been saved with success; it disappears because its insert belonged
    // to this transaction.
    QVERIFY_SQL(db.database(), db.rollback());

    Inspector in(engines.inspect(name));
    QCOMPARE(in->scalar("SELECT COUNT(*) FROM posts").toInt(), 0);
}

// Passing true removes a saved row from its set at once, while the object itself lives until
// pending deletions are handled. The QPointer turns null when the object is destroyed, which makes
// that moment visible.
void tst_Migration::cleanUpAfterSuccessfulSave()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    QPointer<Post> saved = new Post;
    saved->setTitle(QStringLiteral("saved"));
    db.posts()->append(saved);
    QCOMPARE(db.saveChanges(true), 1);
    QCOMPARE(db.posts()->length(), 0);
    dispatchDeletions();
    QVERIFY(saved.isNull());
}

// Child mode: open a weblog database once and report through the log.
static int openWeblogChild(const QString &driver, const QString &name)
{
    // The child never reaches initTestCase, so it does the registration and the log filter for
    // itself, before it opens the database.
    registerWeblogTypes();
    EngineMatrix engines;
    if (!engines.select(driver))
        return 2;
    QLoggingCategory::setFilterRules(QStringLiteral("orv.schema.debug=true"));
    TrackedWeblog db;
    engines.use(db, name);
    const bool ok = db.open();
    // Prints for instance "updated ->1" on a new database and nothing on a current one; the parent
    // process searches the output for this word.
    if (!db.calls.isEmpty())
        qInfo("updated %s", qPrintable(db.calls.join(',')));
    return ok ? 0 : 1;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Child mode is decided before Qt Test sees the arguments, since it would not know this
    // option. The count is tested first, so the later arguments are read only when they exist.
    if (argc == 4 && qstrcmp(argv[1], "--open-weblog") == 0)
        return openWeblogChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    tst_Migration test;
    return orvFinishTestRun(QTest::qExec(&test, argc, argv));
}

#include "tst_migration.moc"
