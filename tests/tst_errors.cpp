// SPDX-License-Identifier: MIT
// User mistakes and failures on every engine where they can happen: the process
// goes on, the call returns its failure value and lastError() names the cause.

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QScopedPointer>
#include <QtCore/QVariantMap>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <unistd.h>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "enginematrix.h"
#include "logcapture.h"
#include "weblogtest.h"

// A table whose class the application forgot to register with the meta-type system.
class Unlisted : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
public:
    // QMetaObject::newInstance() finds only constructors marked Q_INVOKABLE. The row classes here
    // all keep this signature, with the parent optional.
    Q_INVOKABLE explicit Unlisted(QObject *parent = nullptr) : Orv::Table(parent) {}
};

// Declares one table whose row class initTestCase() leaves unregistered, so that open() has a
// missing registration to report. unregisteredClass() then registers it and opens the same object
// again.
class UnlistedDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Unlisted, unlisted)
public:
    UnlistedDatabase() { m_unlisted = new Orv::TableSet<Unlisted>(this); }
};

// A row class that no database declares.
class Orphan : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, name, name, setName)
public:
    Q_INVOKABLE explicit Orphan(QObject *parent = nullptr) : Orv::Table(parent) {}
};

// A column of a type no dialect has a column type for.
class Settings : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QVariantMap, values, values, setValues)
public:
    Q_INVOKABLE explicit Settings(QObject *parent = nullptr) : Orv::Table(parent) {}
};

// Its row class is registered in initTestCase(), unlike Unlisted, so open() gets past the
// registration check and fails on the QVariantMap column instead.
class SettingsDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Settings, settings)
public:
    SettingsDatabase() { m_settings = new Orv::TableSet<Settings>(this); }
};

Q_DECLARE_METATYPE(Settings *)
Q_DECLARE_METATYPE(SettingsDatabase *)

#define QVERIFY_ERROR(error, cause)                                                        \
    QVERIFY2((error).isValid() && (error).text().contains(cause, Qt::CaseInsensitive),     \
             qPrintable(QStringLiteral("expected \"%1\" in: %2").arg(cause, (error).text())))

class tst_Errors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void unknownDriver_data();
    void unknownDriver();
    void mariaDbDriverName();
    void wrongPassword_data();
    void wrongPassword();
    void unreachableHost_data();
    void unreachableHost();
    void unregisteredClass();
    void unsupportedColumnType_data() { orvEngineRows(); }
    void unsupportedColumnType();
    // These rows carry an engine and a notNull column holding that engine's words for a missing
    // mandatory value. Tests that fetch notNull need this helper; orvEngineRows() serves those
    // that fetch the engine alone.
    void notNullAtSave_data() { orvNotNullRows(); }
    void notNullAtSave();
    void statementFailuresAreStatementErrors_data();
    void statementFailuresAreStatementErrors();
    void failureIsNoEmptyResult_data() { orvEngineRows(); }
    void failureIsNoEmptyResult();
    void unwritableConstructIsNeverSent_data();
    void unwritableConstructIsNeverSent();
    void lockHeldDuringQuery_data();
    void lockHeldDuringQuery();
    void connectionKilledBetweenQueries_data();
    void connectionKilledBetweenQueries();
    void readOnlySqliteFile();
    void readOnlySqliteDirectory();
    void rowsAndCallsBeforeOpen();
    void failedSaveFailsCallerTransaction_data() { orvNotNullRows(); }
    void failedSaveFailsCallerTransaction();
    void everyCommandReleasesItsQuery_data() { orvEngineRows(); }
    void everyCommandReleasesItsQuery();
    void quietByDefault_data() { orvEngineRows(); }
    void quietByDefault();
    void oneSqlLinePerStatement_data() { orvEngineRows(); }
    void oneSqlLinePerStatement();

private:
    // Shared by all tests. Tests that call useFresh() get a database from it, and cleanup() drops
    // those databases again after each data row.
    EngineMatrix engines;
    // Lives as long as the test object, so files in it outlast a single test. Each test that uses
    // it therefore picks a file name of its own.
    QTemporaryDir dir;
};

// Runs once before the first test. A failed check here makes Qt Test skip all the test functions,
// so nothing runs without a usable engine matrix or temporary directory.
void tst_Errors::initTestCase()
{
    QVERIFY(engines.isValid());
    QVERIFY(dir.isValid());
    registerWeblogTypes();
    // Settings has to be known here so that unsupportedColumnType() meets the column error and not
    // the registration error. Unlisted must stay out of this list: registration holds for the
    // whole process, and unregisteredClass() would then find nothing to complain about.
    qRegisterMetaType<Settings *>();
    qRegisterMetaType<SettingsDatabase *>();
}

// Qt Test calls this after each data row, also after a failed one. Pending deletions run first, so
// objects waiting for deleteLater() are gone before their databases are dropped.
void tst_Errors::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

void tst_Errors::unknownDriver_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("misspelt") << "QPOSTGRES";
    QTest::newRow("empty") << "";
}

// A driver name Qt does not know makes open() fail with a message that quotes the name: for the
// misspelt row it must contain: driver "QPOSTGRES" not found. Later calls on the closed object
// must return their failure values and not crash.
void tst_Errors::unknownDriver()
{
    QFETCH(QString, driver);
    WeblogDatabase db;
    db.setDriver(driver);
    db.setDatabaseName(dir.filePath(QStringLiteral("unknown.db")));
    QVERIFY(!db.open());
    QVERIFY(!db.isOpen());
    QVERIFY_ERROR(db.lastError(), QStringLiteral("driver \"%1\" not found").arg(driver));
    // The message lists what would have worked.
    QVERIFY_ERROR(db.lastError(), QStringLiteral("QPSQL"));
    QVERIFY_ERROR(db.lastError(), QStringLiteral("QSQLITE"));
    // Nothing was appended, so there is nothing to save and the result is 0 even though the
    // database is closed. With a pending row the same call returns -1, as rowsAndCallsBeforeOpen()
    // shows.
    QCOMPARE(db.saveChanges(), 0);
    // The query replaces the driver message in lastError() with its own, which is why the next
    // check looks for "not open".
    QVERIFY(!db.posts()->query()->first());
    QVERIFY_ERROR(db.lastError(), QStringLiteral("not open"));
}

// Qt lists its MySQL driver under this name too.
void tst_Errors::mariaDbDriverName()
{
    // The test needs both a configured MariaDB server and a Qt that lists the second driver name.
    // Either one missing ends it before a database is made.
    OrvTestServer server;
    if (!orvTestServerConfigured(QStringLiteral("QMYSQL"), &server))
        ORV_SKIP_OR_FAIL_NO_SERVER(QStringLiteral("MariaDB"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QMARIADB")))
        QSKIP("this Qt has no QMARIADB driver name");
    engines.select(QStringLiteral("QMYSQL"));
    WeblogDatabase db;
    engines.useFresh(db);
    // Comes after useFresh(), which has prepared the object for QMYSQL. Only the driver name is
    // swapped, so the alias has to open that same database.
    db.setDriver(QStringLiteral("QMARIADB"));
    QVERIFY_SQL(db, db.open());
    QCOMPARE(db.posts()->query()->count(), 0);
    QVERIFY(!db.lastError().isValid());
}

void tst_Errors::wrongPassword_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("cause");
    QTest::newRow("PostgreSQL") << "QPSQL" << "password authentication failed";
    QTest::newRow("MariaDB") << "QMYSQL" << "Access denied";
}

void tst_Errors::wrongPassword()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, cause);
    WeblogDatabase db;
    engines.useFresh(db);
    // The suffix makes the password wrong whatever the configured one is. It also keeps it from
    // being empty, which the log check below relies on: QString::contains() is true for an empty
    // string, so an empty password would count as found in any message.
    db.setPassword(db.password() + QStringLiteral("-wrong"));
    // Capturing starts before open(), so the messages of the failed connection attempt are the
    // ones searched for the password.
    LogCapture log;
    QVERIFY(!db.open());
    QVERIFY(!db.isOpen());
    QCOMPARE(db.lastError().type(), QSqlError::ConnectionError);
    QVERIFY_ERROR(db.lastError(), cause);
    for (const LogCapture::Message &m : qAsConst(log.messages))
        QVERIFY2(!m.text.contains(db.password()), qPrintable(m.text));
}

void tst_Errors::unreachableHost_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("cause");
    QTest::newRow("PostgreSQL") << "QPSQL" << "refused";
    QTest::newRow("MariaDB") << "QMYSQL" << "Can't connect";
}

void tst_Errors::unreachableHost()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, cause);
    WeblogDatabase db;
    engines.useFresh(db);
    // A loopback port no server listens on answers at once.
    db.setPort(1);
    QVERIFY(!db.open());
    QVERIFY(!db.isOpen());
    QCOMPARE(db.lastError().type(), QSqlError::ConnectionError);
    QVERIFY_ERROR(db.lastError(), cause);
}

// On SQLite alone: a class is registered for the whole process, so the mistake
// can be shown once, and the check reads the declarations, whatever the engine.
void tst_Errors::unregisteredClass()
{
    UnlistedDatabase db;
    useSqliteFile(db, dir.filePath(QStringLiteral("unlisted.db")));
    QVERIFY(!db.open());
    QVERIFY(!db.isOpen());
    QVERIFY_ERROR(db.lastError(), QStringLiteral("call qRegisterMetaType<Unlisted*>() before open()"));

    // Mended, the same object opens and migrates.
    qRegisterMetaType<Unlisted *>();
    QVERIFY_SQL(db, db.open());
    QVERIFY(!db.lastError().isValid());
    QCOMPARE(db.unlisted()->query()->count(), 0);
}

void tst_Errors::unsupportedColumnType()
{
    ORV_FETCH_ENGINE(engines);
    SettingsDatabase db;
    engines.useFresh(db);
    QVERIFY(!db.open());
    // The message names the column as table.field, here the table name given to ORV_DECLARE_TABLE
    // and the field name, so a user can find the declaration at fault.
    QVERIFY_ERROR(db.lastError(), QStringLiteral("settings.values has the type QVariantMap"));
}

// A post without a title breaks the NOT NULL rule of its column. The failed save must leave the
// row pending, so that the caller can correct the object and save again.
void tst_Errors::notNullAtSave()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, notNull);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    auto *post = new Post(&db);
    post->setBody(QStringLiteral("no title"));
    db.posts()->append(post);
    // Created after open() and append(), so the count of warnings below covers the failing save
    // alone.
    LogCapture log;
    QCOMPARE(db.saveChanges(), -1);
    QVERIFY_ERROR(db.lastError(), notNull);
    // Still Added, so the next saveChanges() tries the INSERT again. That is why setting the title
    // is enough below and the post is not appended a second time.
    QCOMPARE(post->status(), Orv::Table::Added);
    // One warning for one failure.
    int warnings = 0;
    for (const LogCapture::Message &m : qAsConst(log.messages))
        warnings += m.type == QtWarningMsg;
    QCOMPARE(warnings, 1);

    post->setTitle(QStringLiteral("titled"));
    QCOMPARE(db.saveChanges(), 1);
    QVERIFY(!db.lastError().isValid());
}

void tst_Errors::statementFailuresAreStatementErrors_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");

    // The kind selects the branch of the test that builds the bad row. The causes are the engines'
    // own words; MariaDB speaks of a missing default value because that is its error for a column
    // left out of an INSERT.
    const struct { const char *tag; const char *driver; const char *kind; const char *cause; } rows[] = {
        {"SQLite, NOT NULL", "QSQLITE", "not null", "NOT NULL constraint failed"},
        {"SQLite, primary key", "QSQLITE", "primary key", "UNIQUE constraint failed"},
        {"PostgreSQL, NOT NULL", "QPSQL", "not null", "violates not-null constraint"},
        {"PostgreSQL, primary key", "QPSQL", "primary key", "violates unique constraint"},
        {"PostgreSQL, too long", "QPSQL", "too long", "value too long"},
        {"MariaDB, NOT NULL", "QMYSQL", "not null", "doesn't have a default value"},
        {"MariaDB, primary key", "QMYSQL", "primary key", "Duplicate entry"},
        {"MariaDB, too long", "QMYSQL", "too long", "Data too long"},
        // SQLite keeps a text of any length in a varchar(50): no row.
    };
    for (const auto &r : rows)
        QTest::newRow(r.tag) << QString::fromLatin1(r.driver) << QString::fromLatin1(r.kind)
                             << QString::fromLatin1(r.cause);
}

// A statement the server refuses is a StatementError on every engine, although
// Qt's SQLite driver labels a failed step a ConnectionError; the connection stays
// open. Only a lost connection is a ConnectionError (connectionKilledBetweenQueries).
void tst_Errors::statementFailuresAreStatementErrors()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    // Both users get the same UUID. Ann is saved inside the loop and must succeed; Bob stays
    // pending, so the saveChanges() after the branches is the call that fails, just as for the
    // other kinds.
    if (kind == QLatin1String("primary key")) {
        const QUuid id = QUuid::createUuid();
        for (const char *name : {"ann", "bob"}) {
            auto *user = new User(&db);
            user->setId(id);
            user->setUsername(QString::fromLatin1(name));
            user->setPassword(QStringLiteral("secret"));
            db.users()->append(user);
            // Saved one by one: the second INSERT meets the first row's key.
            if (qstrcmp(name, "ann") == 0)
                QCOMPARE(db.saveChanges(), 1);
        }
    } else {
        auto *post = new Post(&db);
        // 51 characters are one more than the column's varchar(50) holds.
        if (kind == QLatin1String("too long"))
            post->setTitle(QString(51, QLatin1Char('x')));
        else
            post->setBody(QStringLiteral("no title"));
        db.posts()->append(post);
    }
    // The error is checked straight after the failing save, because the next successful command
    // clears lastError().
    QCOMPARE(db.saveChanges(), -1);
    QVERIFY_ERROR(db.lastError(), cause);
    QCOMPARE(db.lastError().type(), QSqlError::StatementError);
    QVERIFY(db.isOpen());

    if (kind == QLatin1String("not null")) {
        // The same through a query's command.
        Orv::Query<Post> *q = db.posts()->query(false);
        // The query was made with query(false) and is deleted by hand at the end of this block. It
        // can therefore be asked for its error several times, and its error type must agree with
        // that of the database.
        QVERIFY(!q->insert(Post::bodyField() = QStringLiteral("no title")).isValid());
        QVERIFY_ERROR(q->lastError(), cause);
        QCOMPARE(q->lastError().type(), QSqlError::StatementError);
        QCOMPARE(db.lastError().type(), QSqlError::StatementError);
        delete q;
    }

    // The connection is as good as before.
    QCOMPARE(db.posts()->query()->count(), 0);
    QVERIFY(!db.lastError().isValid());
}

// Success on an empty table and failure must be told apart. count() gives 0 against -1, and
// average() gives a valid 0 against an invalid QVariant. toList() is empty both times, so there
// only lastError() makes the difference.
void tst_Errors::failureIsNoEmptyResult()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    // Empty, and successful.
    QCOMPARE(db.posts()->query()->count(), 0);
    QVERIFY(!db.lastError().isValid());
    QCOMPARE(db.posts()->query()->average(Post::idField()), QVariant(0));
    QVERIFY(db.posts()->query()->toList().isEmpty());
    QVERIFY(!db.lastError().isValid());

    // Dropped by plain SQL, so the object still believes in the table and each command on scores
    // is refused by the server. The posts table stays, for the successful query at the end.
    QVERIFY_SQL(db, db.exec(QStringLiteral("DROP TABLE scores")).lastError().type() == QSqlError::NoError);
    Orv::Query<Score> *q = db.scores()->query();
    QCOMPARE(q->count(), -1);
    QVERIFY(q->lastError().isValid());
    QCOMPARE(db.lastError().text(), q->lastError().text());
    QVERIFY(!db.scores()->query()->average(Score::scoreField()).isValid());
    QVERIFY(db.lastError().isValid());
    QVERIFY(!db.scores()->query()->first());
    QVERIFY(db.lastError().isValid());
    QVERIFY(db.scores()->query()->toList().isEmpty());
    QVERIFY(db.lastError().isValid());
    QCOMPARE(db.scores()->query()->remove(), -1);
    QVERIFY(!db.scores()->query()->insert(Score::scoreField() = 1).isValid());

    // The next success clears it.
    QCOMPARE(db.posts()->query()->count(), 0);
    QVERIFY(!db.lastError().isValid());
}

void tst_Errors::unwritableConstructIsNeverSent_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("dialect");
    QTest::newRow("SQLite") << "QSQLITE" << "SQLite";
    QTest::newRow("PostgreSQL") << "QPSQL" << "PostgreSQL";
    QTest::newRow("MariaDB") << "QMYSQL" << "MySQL/MariaDB";
}

// A LIKE without its pattern, which the public constructors build: no engine has a
// form for it. Every command that would write it fails before the server sees
// anything, with a StatementError that names the construct and the dialect.
void tst_Errors::unwritableConstructIsNeverSent()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, dialect);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    auto *post = new Post(&db);
    post->setTitle(QStringLiteral("kept"));
    post->setSaveDate(QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC));
    db.posts()->append(post);
    QCOMPARE(db.saveChanges(false), 1);

    const Orv::ConditionalPhrase noPattern(&Post::titleField(), Orv::PhraseData::Like);
    const QString expected = QStringLiteral("The %1 dialect cannot write the condition Like without an operand")
                                     .arg(dialect);
    // Mismatches are collected and reported together, so one run names each command that
    // misbehaved. It also puts off the first QVERIFY2 until the logging rules are reset: a failed
    // check returns from the function at once and would leave orv.sql switched on for later tests.
    QStringList failed;
    // The failure value first: the error is read after the command.
    const auto check = [&](const char *command, bool failedAsDocumented, const QSqlError &error) {
        if (!failedAsDocumented || error.type() != QSqlError::StatementError || error.text() != expected
                || db.lastError().type() != QSqlError::StatementError || db.lastError().text() != expected)
            failed << QStringLiteral("%1: %2 (%3)").arg(QLatin1String(command), error.text()).arg(int(error.type()));
    };

    // Without this rule the category is silent, as quietByDefault() expects, and an empty log
    // would prove nothing about what was sent.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.sql.debug=true"));
    LogCapture log;
    {
        Orv::Query<Post> *q = db.posts()->query()->where(noPattern);
        const bool asDocumented = q->toList().isEmpty();
        check("toList", asDocumented, q->lastError());
    }
    {
        Orv::Query<Post> *q = db.posts()->query()->where(noPattern);
        const bool asDocumented = !q->first();
        check("first", asDocumented, q->lastError());
    }
    {
        Orv::Query<Post> *q = db.posts()->query()->where(noPattern);
        const bool asDocumented = q->count() == -1;
        check("count", asDocumented, q->lastError());
    }
    {
        Orv::Query<Post> *q = db.posts()->query()->where(noPattern);
        const bool asDocumented = !q->max(Post::idField()).isValid();
        check("max", asDocumented, q->lastError());
    }
    {
        Orv::Query<Post> *q = db.posts()->query()->where(noPattern);
        const bool asDocumented = q->select(Post::titleField()).isEmpty();
        check("select", asDocumented, q->lastError());
    }
    {
        Orv::Query<Post> *q = db.posts()->query()->where(noPattern);
        // If the condition were dropped and the statement sent, the stored title would become
        // "changed". The check of the row at the end looks for "kept".
        const bool asDocumented = q->update(Post::titleField() = QStringLiteral("changed")) == -1;
        check("update", asDocumented, q->lastError());
    }
    {
        // Here the unwritable part is one side of an OR. If it were left out, the rest would still
        // be a valid condition that matches the stored post and deletes it, so the whole command
        // has to fail.
        Orv::Query<Post> *q = db.posts()->query()->where(Post::idField() == post->id() || noPattern);
        const bool asDocumented = q->remove() == -1;
        check("remove", asDocumented, q->lastError());
    }
    {
        // A new row takes constants: an expression is no value of it.
        Orv::Query<Score> *q = db.scores()->query();
        // This error has a text of its own, so it is compared here and not through check(), which
        // expects the message about Like.
        q->insert(Score::scoreField() = Score::scoreField() + 1);
        if (q->lastError().text() != QStringLiteral("The %1 dialect cannot write an INSERT value that is no "
                                                    "column = constant").arg(dialect)
                || q->lastError().type() != QSqlError::StatementError)
            failed << QStringLiteral("insert: ") + q->lastError().text();
    }
    // Reset before the checks, since each of them can leave the function.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    // orv.sql logs every statement it runs: none ran.
    const QStringList sent = log.texts(QtDebugMsg, "orv.sql");
    QVERIFY2(sent.isEmpty(), qPrintable(sent.join(QLatin1Char('\n'))));

    // The row is as it was, and the connection goes on.
    dispatchDeletions();
    const QList<Post *> rows = db.posts()->query()->toList();
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows.first()->title(), QStringLiteral("kept"));
    QCOMPARE(db.scores()->query()->count(), 0);
    QVERIFY(!db.lastError().isValid());
}

void tst_Errors::lockHeldDuringQuery_data()
{
    orvAddEngineColumn();
    // What our session sets so that the wait is short, what the other session runs
    // to hold the lock, and the engine's words for the failure.
    QTest::addColumn<QString>("shortWait");
    // A list, because PostgreSQL accepts LOCK TABLE only inside a transaction and so needs BEGIN
    // first. The waits use different units: SQLite's 100 is milliseconds, PostgreSQL's value names
    // its unit, and MariaDB's 1 is a second.
    QTest::addColumn<QStringList>("lock");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("cause");
    QTest::newRow("SQLite") << "QSQLITE" << "PRAGMA busy_timeout = 100"
                            << QStringList{"BEGIN EXCLUSIVE"} << "ROLLBACK" << "database is locked";
    QTest::newRow("PostgreSQL") << "QPSQL" << "SET lock_timeout = '200ms'"
                                << QStringList{"BEGIN", "LOCK TABLE posts IN ACCESS EXCLUSIVE MODE"}
                                << "ROLLBACK" << "lock timeout";
    QTest::newRow("MariaDB") << "QMYSQL" << "SET SESSION lock_wait_timeout = 1"
                             << QStringList{"LOCK TABLES posts WRITE"} << "UNLOCK TABLES"
                             << "Lock wait timeout exceeded";
}

// A second connection holds a lock while ours runs a query. The query must give up after the short
// wait and return -1, and the same connection must work again once the lock is released.
void tst_Errors::lockHeldDuringQuery()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, shortWait);
    QFETCH(QStringList, lock);
    QFETCH(QString, release);
    QFETCH(QString, cause);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    // A setting of this session only, so it has to follow open() and be sent over the connection
    // under test. Without it the test would wait for the engine's default.
    QVERIFY_SQL(db, db.exec(shortWait).lastError().type() == QSqlError::NoError);

    {
        // useFresh() returned the database name, which lets this separate session reach the same
        // tables. The scope ends it before the final count.
        QScopedPointer<EngineConnection> other(engines.inspect(name));
        for (const QString &sql : qAsConst(lock))
            QVERIFY(other->exec(sql));
        QCOMPARE(db.posts()->query()->count(), -1);
        QVERIFY_ERROR(db.lastError(), cause);
        QVERIFY(other->exec(release));
    }
    QCOMPARE(db.posts()->query()->count(), 0);
    QVERIFY(!db.lastError().isValid());
}

void tst_Errors::connectionKilledBetweenQueries_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("kill");
    QTest::newRow("PostgreSQL") << "QPSQL" << "SELECT pg_backend_pid()" << "SELECT pg_terminate_backend(%1)";
    QTest::newRow("MariaDB") << "QMYSQL" << "SELECT CONNECTION_ID()" << "KILL %1";
}

// Our session asks the server for its own id, and a second connection ends the session with that
// id. The next command must notice the loss, report a ConnectionError and mark the database as
// closed, so that open() can connect anew.
void tst_Errors::connectionKilledBetweenQueries()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, session);
    QFETCH(QString, kill);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    QCOMPARE(db.posts()->query()->count(), 0);

    QSqlQuery id = db.exec(session);
    QVERIFY_SQL(id, id.next());
    const QString pid = id.value(0).toString();
    // Assigning an empty query releases the result while its connection is still alive. Otherwise
    // it would be cleaned up after the server has ended the session.
    id = QSqlQuery();
    {
        QScopedPointer<EngineConnection> admin(engines.inspect(name));
        // For a session id of 4711, MariaDB is sent "KILL 4711".
        QVERIFY(admin->exec(kill.arg(pid)));
    }

    // Nothing tells the client of the kill beforehand; this command is the first to run into it.
    QCOMPARE(db.posts()->query()->count(), -1);
    QCOMPARE(db.lastError().type(), QSqlError::ConnectionError);
    QVERIFY_ERROR(db.lastError(), QStringLiteral("connection to the server is lost"));
    QVERIFY(!db.isOpen());

    QVERIFY_SQL(db, db.open());
    QVERIFY(db.isOpen());
    QCOMPARE(db.posts()->query()->count(), 0);
    QVERIFY(!db.lastError().isValid());
}

// SQLite alone keeps its database in a file of the machine running the program.
void tst_Errors::readOnlySqliteFile()
{
    if (geteuid() == 0)
        QSKIP("root writes to read-only files");
    const QString file = dir.filePath(QStringLiteral("readonly.db"));
    {
        // The first object creates the file and its schema, and the end of the scope closes it
        // before the write permission is taken away. The second object then finds the schema
        // complete.
        WeblogDatabase db;
        QVERIFY_SQL(db, openSqliteFile(db, file));
    }
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    WeblogDatabase db;
    // An up-to-date file opens without writing; the first save fails and says why.
    QVERIFY_SQL(db, openSqliteFile(db, file));
    auto *post = new Post(&db);
    post->setTitle(QStringLiteral("nowhere to go"));
    db.posts()->append(post);
    QCOMPARE(db.saveChanges(), -1);
    QVERIFY_ERROR(db.lastError(), QStringLiteral("readonly database"));
}

void tst_Errors::readOnlySqliteDirectory()
{
    QTemporaryDir locked;
    QVERIFY(locked.isValid());
    QString file = QDir(locked.path()).filePath(QStringLiteral("weblog.db"));
    // The owner may list and enter the directory but not write to it, so SQLite cannot create the
    // database file there.
    QVERIFY(QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner));
    // Root creates files in read-only directories; a file system that takes no new
    // files at all stands in.
    if (geteuid() == 0)
        file = QStringLiteral("/proc/orv-no-such-directory/weblog.db");

    WeblogDatabase db;
    QVERIFY(!openSqliteFile(db, file));
    QVERIFY(!db.isOpen());
    QVERIFY_ERROR(db.lastError(), QStringLiteral("unable to open database file"));
    QVERIFY(QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void tst_Errors::rowsAndCallsBeforeOpen()
{
    // Members start value-initialised.
    Post fresh;
    QCOMPARE(fresh.id(), 0);
    QCOMPARE(fresh.isPublic(), false);

    // A row without a table model: changes are still recorded.
    Orphan orphan;
    orphan.setName(QStringLiteral("nobody's"));
    QCOMPARE(orphan.status(), Orv::Table::Added);
    QVERIFY(orphan.changedProperties().contains(QStringLiteral("name")));

    WeblogDatabase db;
    auto *post = new Post(&db);
    post->setTitle(QStringLiteral("before open"));
    db.posts()->append(post);
    // The pending post is what makes this -1. Each of these messages tells the user to call open()
    // first and names the call that came too early.
    QCOMPARE(db.saveChanges(), -1);
    QVERIFY_ERROR(db.lastError(), QStringLiteral("call open() before saveChanges()"));
    QCOMPARE(db.posts()->query()->count(), -1);
    QVERIFY_ERROR(db.lastError(), QStringLiteral("call open() before running a query"));
    QVERIFY(db.exec(QStringLiteral("SELECT 1")).lastError().isValid());
    QVERIFY(db.lastError().isValid());
}

// A save that fails inside the caller's transaction spoils the whole transaction. commit() must
// then return false, roll everything back and name both the rollback and the original cause, so
// that a caller who ignored the -1 still learns of it.
void tst_Errors::failedSaveFailsCallerTransaction()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, notNull);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    QVERIFY_SQL(db, db.transaction());
    auto *good = new Post(&db);
    good->setTitle(QStringLiteral("good"));
    db.posts()->append(good);
    // Reported as saved, but only within the open transaction; the rollback below takes the row
    // away again.
    QCOMPARE(db.saveChanges(), 1);
    auto *bad = new Post(&db);
    bad->setBody(QStringLiteral("no title"));
    db.posts()->append(bad);
    QCOMPARE(db.saveChanges(), -1);
    QVERIFY(!db.commit());
    QVERIFY_ERROR(db.lastError(), QStringLiteral("rolled back"));
    QVERIFY_ERROR(db.lastError(), notNull);
    {
        // Read through a connection of its own, which sees only what was really committed.
        QScopedPointer<EngineConnection> in(engines.inspect(name));
        QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 0);
    }

    // The retry writes each row once: the row saved before the failure is new
    // again, as the database lost it with the rollback.
    QCOMPARE(good->status(), Orv::Table::Added);
    bad->setTitle(QStringLiteral("mended"));
    QVERIFY_SQL(db, db.transaction());
    // Two rows: the good one, which is Added again after the rollback, and the mended one. A
    // result of 1 would mean that the good row had been lost without notice.
    QCOMPARE(db.saveChanges(), 2);
    QVERIFY_SQL(db, db.commit());
    QScopedPointer<EngineConnection> in(engines.inspect(name));
    QCOMPARE(in->column(QStringLiteral("SELECT title FROM posts ORDER BY title")),
             (QStringList{"good", "mended"}));
}

void tst_Errors::everyCommandReleasesItsQuery()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    // Queries are made by the database and deleted later, not at the end of the statement. Running
    // the deletions in each round keeps 10000 of them from piling up.
    for (int i = 0; i < 10000; ++i) {
        QCOMPARE(db.posts()->query()->count(), 0);
        dispatchDeletions();
    }
    QVariant key = db.posts()->query()->insert(Post::titleField() = QStringLiteral("inserted"));
    QVERIFY(key.isValid());
    // The table holds one row, so the average of the ids is that row's key.
    QCOMPARE(db.posts()->query()->average(Post::idField()), key);
    dispatchDeletions();
    // findChildren() searches at any depth, so a query still parented somewhere below the database
    // would be counted.
    QCOMPARE(db.findChildren<Orv::QueryBase *>().count(), 0);
}

// The example of the README, as an application writes it.
static bool runReadmeExample(WeblogDatabase &db)
{
    // Each failure returns before another command can run, so db.lastError() still holds the cause
    // for the caller's QVERIFY_SQL. The expected counts of 1 need an empty database, so callers
    // use useFresh() first.
    if (!db.open())
        return false;
    auto *post = new Post(&db);
    post->setTitle(QStringLiteral("Hello"));
    post->setPublic(true);
    db.posts()->append(post);
    if (db.saveChanges() != 1)
        return false;
    const QList<Post *> posts = db.posts()->query()->where(Post::isPublicField() == true)->toList();
    return posts.count() == 1 && db.posts()->query()->count() == 1;
}

void tst_Errors::quietByDefault()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    // Starts before the example opens the database, so messages from creating the schema count as
    // well as those from saving and querying.
    LogCapture log;
    QVERIFY_SQL(db, runReadmeExample(db));
    QStringList lines;
    for (const LogCapture::Message &m : qAsConst(log.messages))
        lines << QString::fromLatin1(m.category) + QStringLiteral(": ") + m.text;
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

void tst_Errors::oneSqlLinePerStatement()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QLoggingCategory::setFilterRules(QStringLiteral("orv.sql.debug=true"));
    LogCapture log;
    const bool ok = runReadmeExample(db);
    QLoggingCategory::setFilterRules(QString());
    // The result was kept in ok so that the logging rules could be reset before this check, which
    // may leave the function.
    QVERIFY_SQL(db, ok);

    const QStringList lines = log.texts(QtDebugMsg, "orv.sql");
    // The loop below would pass on an empty list without having checked a line.
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        QVERIFY2(line.endsWith(QLatin1String(" ms")), qPrintable(line));
        // SQLite needs no password, and contains() with an empty string is true for any line, so
        // without this guard the check would fail there.
        if (!db.password().isEmpty())
            QVERIFY2(!line.contains(db.password()), qPrintable(line));
    }
    // Each schema statement on a line of its own.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^CREATE TABLE "))).count(), 5);
    // The saved values and what came of them.
    const QStringList insert = lines.filter(QRegularExpression(QStringLiteral("^INSERT INTO posts .*Hello")));
    QCOMPARE(insert.count(), 1);
    // PostgreSQL returns the new key as a row.
    QVERIFY2(insert.first().contains(QRegularExpression(QStringLiteral("rows (affected|returned): 1,"))),
             qPrintable(insert.first()));
    // The example calls count() once. Its toList() also sends a SELECT, but not one that begins
    // with COUNT(*), so it does not match.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^SELECT COUNT\\(\\*\\)"))).count(), 1);
}

ORV_TEST_MAIN(tst_Errors)

#include "tst_errors.moc"
