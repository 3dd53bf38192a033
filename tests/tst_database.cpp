// SPDX-License-Identifier: MIT
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <orv/database.h>
#include <orv/databasemodel.h>
#include <orv/mysqlgenerator.h>
#include <orv/postgresqlgenerator.h>
#include <orv/sqldialects.h>
#include <orv/sqlgeneratorbase.h>
#include <orv/sqlitegenerator.h>
#include <orv/sqlservergenerator.h>
#include <orv/tablemodel.h>
#include <orv/tableset.h>

#include "weblogtest.h"

#include "enginematrix.h"
#include "logcapture.h"
#include "serverconfig.h"

using Orv::Database;
using Orv::DatabaseModel;
using Orv::SqlDialects;
using Orv::SqlGeneratorBase;

// Tells generators apart by dynamic_cast, so a subclass counts as its base: a RegisteredGenerator,
// which derives from SqliteGenerator, is reported as "sqlite". A null pointer gives "none", so a
// comparison on it fails with a readable word and does not crash.
static QString generatorKind(SqlGeneratorBase *g)
{
    if (!g)
        return QStringLiteral("none");
    if (dynamic_cast<Orv::SqliteGenerator *>(g))
        return QStringLiteral("sqlite");
    if (dynamic_cast<Orv::PostgreSqlGenerator *>(g))
        return QStringLiteral("postgresql");
    if (dynamic_cast<Orv::MySqlGenerator *>(g))
        return QStringLiteral("mysql");
    if (dynamic_cast<Orv::SqlServerGenerator *>(g))
        return QStringLiteral("sqlserver");
    return QStringLiteral("other");
}

// SqlGeneratorBase has no meta-object of its own: findChildren() can't tell it.
static int generatorCount(const QObject &db)
{
    int n = 0;
    for (QObject *child : db.children())
        n += dynamic_cast<SqlGeneratorBase *>(child) != nullptr;
    return n;
}

// Counts rows through a plain Qt connection of its own, so the tests see what is really in the
// file and not what the library believes. The table name is pasted into the SQL unquoted, so pass
// only plain names.
static int rowCount(const QString &path, const QString &table)
{
    const QString name = QStringLiteral("inspect");
    // Stays -1 if the file can't be opened or the query fails. A caller that expects 0 therefore
    // also proves that the table exists.
    int n = -1;
    {
        // The block ends the life of the connection and query objects before removeDatabase() is
        // called. Qt warns that the connection is still in use if a copy is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next())
                n = q.value(0).toInt();
        }
        db.close();
    }
    // Frees the fixed name "inspect", so that the next call can add a connection under it again.
    QSqlDatabase::removeDatabase(name);
    return n;
}

// Child process modes, run by the tests below through the same binary.
static int childFirstConnectionName(const QString &path)
{
    // The child leaves main() before the test object exists, so initTestCase() never runs in it
    // and the types have to be registered here.
    registerWeblogTypes();
    WeblogDatabase db;
    // Opening replaces this name with a generated one. The parent test expects WeblogDatabase1 in
    // the output, not "mine".
    db.setConnectionName(QStringLiteral("mine"));
    // Exit code 2 marks a failed opening. The parent checks the exit code before it looks at the
    // text.
    if (!openSqliteFile(db, path))
        return 2;
    printf("connection=%s\n", qPrintable(db.connectionName()));
    return 0;
}

// The tests share one temporary directory, one engine matrix and the process-wide dialect registry
// and logging rules. They stay independent by using a file or database name of their own and by
// putting back what they change in the registry or the environment.
class tst_Database : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, and cleanup() after each test function and
    // each of its data rows. Neither is reported as a test case with data of its own.
    void initTestCase();
    void cleanup();

    void generatorChoice_data();
    void generatorChoice();
    void unknownDriverFailsToOpen();
    void registeredDialect();
    void earlierGeneratorStaysInUse();
    void oneGeneratorPerObject();
    void connectionNames();
    void firstConnectionNameOfProcess();
    void openTwiceAndReopen();
    void sqlitePathInMissingDirectory();
    void execWarnings();
    void copyConstructor();
    void fromQtConnection();
    void changeLogDocumentsThatAreNoModel_data();
    void changeLogDocumentsThatAreNoModel();
    void serverCreatesMissingDatabase_data();
    void serverCreatesMissingDatabase();
    void defaultPortIsLeftToTheDriver_data();
    void defaultPortIsLeftToTheDriver();
    void featuresAreTheServers_data();
    void featuresAreTheServers();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // The directory and the SQLite files in it are removed when the test object is destroyed, so
    // no test has to delete its files.
    QTemporaryDir dir;
    EngineMatrix engines;
};

void tst_Database::initTestCase()
{
    // A failed check in initTestCase() makes Qt Test skip the test functions, so none of them runs
    // without a usable directory or engine matrix.
    QVERIFY(dir.isValid());
    QVERIFY(engines.isValid());
    // MariaDB's client reads the port it takes for a connection that names none
    // once, when the first connection of the process is made; see
    // defaultPortIsLeftToTheDriver(). Every other connection here names its port.
    OrvTestServer mariaDb;
    if (orvTestServerConfigured(QStringLiteral("QMYSQL"), &mariaDb))
        qputenv("MYSQL_TCP_PORT", QByteArray::number(mariaDb.port));
    registerWeblogTypes();
    // The texts checked below are logged at debug and info level, which are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.schema.debug=true\norv.sql.info=true"));
}

// The library's connections are gone by now: a server drops no database in use.
void tst_Database::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

// "driver" is what the test passes to setDriver(), "stored" the upper-case form expected back,
// "generator" the word from generatorKind(). For example "QMySql3" is stored as "QMYSQL3" and
// leads to "mysql".
void tst_Database::generatorChoice_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("generator");

    QTest::newRow("QSQLITE") << "QSQLITE" << "QSQLITE" << "sqlite";
    QTest::newRow("qsqlite") << "qsqlite" << "QSQLITE" << "sqlite";
    // This name has a generator but does not equal "QSQLITE", so the test takes the branch in
    // which the opening is expected to fail.
    QTest::newRow("QSQLITE3") << "QSQLITE3" << "QSQLITE3" << "sqlite";
    QTest::newRow("QPSQL") << "QPSQL" << "QPSQL" << "postgresql";
    QTest::newRow("qpsql7") << "qpsql7" << "QPSQL7" << "postgresql";
    QTest::newRow("QMYSQL") << "QMYSQL" << "QMYSQL" << "mysql";
    QTest::newRow("QMySql3") << "QMySql3" << "QMYSQL3" << "mysql";
    QTest::newRow("QMARIADB") << "QMARIADB" << "QMARIADB" << "mysql";
    QTest::newRow("QODBC") << "QODBC" << "QODBC" << "sqlserver";
    QTest::newRow("qodbc3") << "qodbc3" << "QODBC3" << "sqlserver";
}

void tst_Database::generatorChoice()
{
    QFETCH(QString, driver);
    QFETCH(QString, stored);
    QFETCH(QString, generator);

    WeblogDatabase db;
    db.setDriver(driver);
    QCOMPARE(db.driver(), stored);
    // Setting the driver only stores its name. The generator is made by open(), so there is none
    // yet.
    QVERIFY(!db.sqlGenertor());

    // Decides both the settings and the expected result: only the stored name "QSQLITE" is
    // expected to open, the other rows check the choice of generator without a server.
    const bool sqlite = stored == QLatin1String("QSQLITE");
    const QString file = path(QStringLiteral("choice_%1.db").arg(QTest::currentDataTag()));
    if (sqlite) {
        db.setDatabaseName(file);
    } else {
        // Nothing listens there: the opening fails at once, after the choice.
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(1);
        db.setDatabaseName(QStringLiteral("orv_nowhere"));
    }

    LogCapture log;
    const bool opened = db.open();
    // Checked before the result of the opening, because the generator must be there even when the
    // connection fails afterwards.
    QCOMPARE(generatorKind(db.sqlGenertor()), generator);
    QCOMPARE(db.sqlGenertor()->parent(), &db);
    QCOMPARE(opened, sqlite);
    if (sqlite) {
        // A missing file is created and counts as a new database.
        QVERIFY(QFile::exists(file));
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is new")));
    } else {
        QCOMPARE(log.startingWith(QtWarningMsg, "orv.sql", QStringLiteral("Could not connect to database, error = ")).count(), 1);
        // A refused connection is not a missing database, so the library must not go on to create
        // one.
        QVERIFY(!log.texts(QtInfoMsg, "orv.sql").contains(QStringLiteral("Creating database")));
    }
}

// With no dialect for the driver and no generator from an earlier opening, open() gives up before
// it tries to connect. One warning names the driver, in upper case although it was set in lower
// case, and no connection warning follows.
void tst_Database::unknownDriverFailsToOpen()
{
    Database db;
    db.setDriver(QStringLiteral("qnosuchdriver"));
    QVERIFY(!SqlDialects::isRegistered(db.driver()));
    QVERIFY(!SqlDialects::create(db.driver()));

    LogCapture log;
    QVERIFY(!db.open());
    QVERIFY(!db.sqlGenertor());
    QVERIFY(!db.database().isOpen());
    QCOMPARE(log.startingWith(QtWarningMsg, "orv.sql", QStringLiteral("Sql generator for driver QNOSUCHDRIVER not found")).count(), 1);
    QVERIFY(log.startingWith(QtWarningMsg, "orv.sql", QStringLiteral("Could not connect")).isEmpty());
}

namespace {
// SQLite's SQL for a driver name of its own, to see the registry chosen from.
class RegisteredGenerator : public Orv::SqliteGenerator
{
public:
    using Orv::SqliteGenerator::SqliteGenerator;
};
}

// The registry belongs to the process, not to a database object. What this test registers would
// reach the tests after it, so both names are put back before it ends.
void tst_Database::registeredDialect()
{
    const QString name = QStringLiteral("QSQLITE_REGISTERED");
    QVERIFY(!SqlDialects::isRegistered(name));
    // Registered in lower case and looked up in upper case, which shows that the registry ignores
    // the case of driver names.
    SqlDialects::registerDialect(name.toLower(), &SqlDialects::creator<RegisteredGenerator>);
    QVERIFY(SqlDialects::isRegistered(name));
    QVERIFY(SqlDialects::driverNames().contains(name));
    QVERIFY(SqlDialects::driverNames().contains(QStringLiteral("QMARIADB")));

    {
        // A generator from create() has no parent and belongs to the caller, so the scoped pointer
        // deletes it. Inside a database the parent takes over that job, as checked further down.
        QScopedPointer<SqlGeneratorBase> g(SqlDialects::create(name));
        QVERIFY(dynamic_cast<RegisteredGenerator *>(g.data()));
        QVERIFY(!g->parent());
    }

    // Qt has no driver of that name: the generator is made, the opening fails.
    WeblogDatabase db;
    db.setDriver(name);
    db.setDatabaseName(path(QStringLiteral("registered.db")));
    LogCapture log;
    QVERIFY(!db.open());
    QVERIFY(dynamic_cast<RegisteredGenerator *>(db.sqlGenertor()));
    QCOMPARE(db.sqlGenertor()->parent(), &db);
    QCOMPARE(log.startingWith(QtWarningMsg, "orv.sql", QStringLiteral("Could not connect to database, error = ")).count(), 1);

    // A null creator takes the entry out of the registry again.
    SqlDialects::registerDialect(name, nullptr);
    QVERIFY(!SqlDialects::isRegistered(name));

    // A registration replaces a built-in one for the databases opened after it.
    SqlDialects::registerDialect(QStringLiteral("QSQLITE"), &SqlDialects::creator<RegisteredGenerator>);
    WeblogDatabase replaced;
    // The result is kept and checked only after the built-in dialect is back. QVERIFY returns from
    // the function on failure, and checking here could leave the replacement in place for the
    // other tests.
    const bool opened = openSqliteFile(replaced, path(QStringLiteral("replaced.db")));
    SqlDialects::registerDialect(QStringLiteral("QSQLITE"), &SqlDialects::creator<Orv::SqliteGenerator>);
    QVERIFY(opened);
    QVERIFY(dynamic_cast<RegisteredGenerator *>(replaced.sqlGenertor()));
}

// The counterpart of unknownDriverFailsToOpen() for an object that was open before: a failed
// lookup must neither delete the generator it has nor try to connect with it.
void tst_Database::earlierGeneratorStaysInUse()
{
    WeblogDatabase db;
    QVERIFY(openSqliteFile(db, path(QStringLiteral("earlier.db"))));
    SqlGeneratorBase *g = db.sqlGenertor();
    db.close();

    // No dialect for the driver: the earlier generator stays and nothing is opened.
    db.setDriver(QStringLiteral("QNOSUCHDRIVER"));
    LogCapture log;
    QVERIFY(!db.open());
    // Compares addresses, so an equal generator made anew would not pass.
    QCOMPARE(db.sqlGenertor(), g);
    QVERIFY(!db.database().isOpen());
    QCOMPARE(log.startingWith(QtWarningMsg, "orv.sql", QStringLiteral("Sql generator for driver QNOSUCHDRIVER not found")).count(), 1);
    QVERIFY(log.startingWith(QtWarningMsg, "orv.sql", QStringLiteral("Could not connect")).isEmpty());
}

// Covers the life of the generator over repeated openings: the same driver keeps it, another
// driver replaces and deletes it. sqlGenerator() and sqlGenertor() must return the same object.
void tst_Database::oneGeneratorPerObject()
{
    WeblogDatabase db;
    QVERIFY(!db.sqlGenerator());
    QVERIFY(openSqliteFile(db, path(QStringLiteral("one_generator.db"))));
    SqlGeneratorBase *g = db.sqlGenerator();
    QVERIFY(g);
    QCOMPARE(db.sqlGenertor(), g);
    // Several rounds, so that a generator added on each opening would show up in the count of
    // children below as well as in the pointer.
    for (int i = 0; i < 5; ++i) {
        db.close();
        QVERIFY(db.open());
        QCOMPARE(db.sqlGenerator(), g);
    }
    // An opening of an open database keeps it too.
    QVERIFY(db.open());
    QCOMPARE(db.sqlGenerator(), g);
    QCOMPARE(generatorCount(db), 1);
    // A query through a table set shows that the sets still work with the generator after the
    // reopenings.
    QCOMPARE(db.posts()->query()->count(), 0);

    // Another driver gets a generator of its own, which replaces the first.
    db.close();
    // QPointer turns null when its object is destroyed. A raw pointer could not tell a deleted
    // generator from one that is still alive.
    QPointer<SqlGeneratorBase> first = g;
    db.setDriver(QStringLiteral("QPSQL"));
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(1);
    {
        LogCapture log;   // nothing listens there
        QVERIFY(!db.open());
    }
    QCOMPARE(generatorKind(db.sqlGenerator()), QStringLiteral("postgresql"));
    // No event loop runs between the opening and this check, so the old generator must be deleted
    // at once and not by deleteLater(). It goes although the new connection failed.
    QVERIFY(!first);
    QCOMPARE(generatorCount(db), 1);

    QPointer<SqlGeneratorBase> postgres = db.sqlGenerator();
    // The database name was not changed, so this opens one_generator.db again. The host and port
    // left from the PostgreSQL attempt mean nothing to SQLite.
    db.setDriver(QStringLiteral("QSQLITE"));
    QVERIFY(db.open());
    QCOMPARE(generatorKind(db.sqlGenerator()), QStringLiteral("sqlite"));
    QVERIFY(!postgres);
    QCOMPARE(generatorCount(db), 1);
    QCOMPARE(db.posts()->query()->count(), 0);
}

void tst_Database::connectionNames()
{
    // Both constructed before either is opened.
    WeblogDatabase a;
    WeblogDatabase b;
    // A name set by hand is reported until the first opening, which then replaces it with the
    // generated one.
    a.setConnectionName(QStringLiteral("custom"));
    QCOMPARE(a.connectionName(), QStringLiteral("custom"));
    useSqliteFile(a, path(QStringLiteral("names_a.db")));
    useSqliteFile(b, path(QStringLiteral("names_b.db")));
    // Opened in the reverse order of construction. If the number were taken on opening, b would
    // get the lower one and the comparison below would fail.
    QVERIFY(b.open());
    QVERIFY(a.open());

    // The class name followed by digits only. The group captures the number, so that the two can
    // be compared as numbers: as text, "10" would sort before "9".
    const QRegularExpression form(QStringLiteral("^WeblogDatabase(\\d+)$"));
    const QRegularExpressionMatch ma = form.match(a.connectionName());
    const QRegularExpressionMatch mb = form.match(b.connectionName());
    QVERIFY2(ma.hasMatch(), qPrintable(a.connectionName()));
    QVERIFY2(mb.hasMatch(), qPrintable(b.connectionName()));
    QVERIFY(a.connectionName() != b.connectionName());
    // The number belongs to the object from its construction on.
    QVERIFY(ma.captured(1).toULongLong() < mb.captured(1).toULongLong());

    // Each connection reaches its own file.
    QCOMPARE(a.database().connectionName(), a.connectionName());
    // Only the file name is compared, so the form in which the directory is written does not
    // matter.
    QCOMPARE(QFileInfo(a.database().databaseName()).fileName(), QStringLiteral("names_a.db"));
    QCOMPARE(QFileInfo(b.database().databaseName()).fileName(), QStringLiteral("names_b.db"));

    // Reopening keeps the object's name; a name set in between is replaced again.
    const QString name = a.connectionName();
    a.close();
    a.setConnectionName(QStringLiteral("other"));
    QVERIFY(a.open());
    QCOMPARE(a.connectionName(), name);
}

// The numbers count through the whole process and the other tests have used some up. Only a fresh
// process can show that they start at 1, so the test binary runs itself in its child mode.
void tst_Database::firstConnectionNameOfProcess()
{
    QProcess child;
    // Errors and warnings of the child land in the same text as its output and are shown when a
    // check below fails.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--first-connection-name"), path(QStringLiteral("first.db"))});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    // Comes before the exit code, which has no meaning if the child crashed.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, qPrintable(out));
    // The line end belongs to the match: without it "WeblogDatabase10" would pass as well.
    QVERIFY2(out.contains(QLatin1String("connection=WeblogDatabase1\n")), qPrintable(out));
}

// Walks one file through three openings: new, already open, and closed and reopened. The single
// row in __change_logs must stay single, since a second one would mean that the schema was updated
// again.
void tst_Database::openTwiceAndReopen()
{
    const QString file = path(QStringLiteral("twice.db"));
    QVERIFY(!QFile::exists(file));

    WeblogDatabase db;
    useSqliteFile(db, file);
    {
        LogCapture log;
        QVERIFY(db.open());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is new")));
    }
    QVERIFY(QFile::exists(file));
    QCOMPARE(rowCount(file, QStringLiteral("__change_logs")), 1);
    // Zero and not -1: the table has been created and is empty.
    QCOMPARE(rowCount(file, QStringLiteral("posts")), 0);
    SqlGeneratorBase *first = db.sqlGenertor();

    // Open already: no second update, and the same generator.
    {
        LogCapture log;
        QVERIFY(db.open());
        // Filters on the word shared by the "new" and "up-to-date" messages, so neither may
        // appear: an opening of an open database does not look at the schema at all.
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").filter(QStringLiteral("Databse")).isEmpty());
    }
    QCOMPARE(db.sqlGenertor(), first);
    QCOMPARE(first->parent(), &db);
    QCOMPARE(generatorKind(first), QStringLiteral("sqlite"));
    QCOMPARE(rowCount(file, QStringLiteral("__change_logs")), 1);
    QCOMPARE(db.saveChanges(false), 0);

    // Closed and opened again: a new connection that finds the schema current.
    db.close();
    QVERIFY(!db.database().isOpen());
    {
        LogCapture log;
        QVERIFY(db.open());
        QVERIFY(db.database().isOpen());
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is up-to-date")));
    }
    QCOMPARE(rowCount(file, QStringLiteral("__change_logs")), 1);
}

// SQLite creates a missing file but not the directories above it. The opening therefore has to
// fail with one warning, and the library must not take this for a database it could create.
void tst_Database::sqlitePathInMissingDirectory()
{
    const QString file = path(QStringLiteral("no/such/dir/x.db"));
    WeblogDatabase db;
    useSqliteFile(db, file);

    LogCapture log;
    QVERIFY(!db.open());
    const QStringList warnings = log.startingWith(QtWarningMsg, "orv.sql",
                                                  QStringLiteral("Could not connect to database, error = "));
    QCOMPARE(warnings.count(), 1);
    QCOMPARE(warnings.first(), QStringLiteral("Could not connect to database, error = ")
             + db.database().lastError().text());
    // Without this the comparison above would also hold for an empty error text on both sides.
    QVERIFY(!db.database().lastError().text().isEmpty());
    QVERIFY(!log.texts(QtInfoMsg, "orv.sql").contains(QStringLiteral("Creating database")));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!db.database().isOpen());
}

void tst_Database::execWarnings()
{
    WeblogDatabase db;
    {
        // Before any opening there is no connection to run on.
        LogCapture log;
        // The query returned must be harmless to inspect even without a connection: it either
        // carries an error or is inactive, and the failure is logged once.
        QSqlQuery q = db.exec(QStringLiteral("SELECT 1"));
        QVERIFY(q.lastError().type() != QSqlError::NoError || !q.isActive());
        QCOMPARE(log.startingWith(QtWarningMsg, "orv.sql", QStringLiteral("Error executing sql command: ")).count(), 1);
    }

    QVERIFY(openSqliteFile(db, path(QStringLiteral("exec.db"))));

    LogCapture log;
    QSqlQuery ok = db.exec(QStringLiteral("SELECT COUNT(*) FROM posts"));
    QVERIFY(ok.next());
    QCOMPARE(ok.value(0).toInt(), 0);
    QVERIFY(log.texts(QtWarningMsg, "orv.sql").isEmpty());

    // The letter outside ASCII checks that the statement reaches the log unharmed.
    const QString sql = QStringLiteral("SELECT * FROM nowhere WHERE name = 'é'");
    QSqlQuery bad = db.exec(sql);
    QVERIFY(bad.lastError().type() != QSqlError::NoError);
    // Comparing the whole list also proves that there is exactly one warning. The two-argument
    // arg() fills both places in one pass, so a "%2" inside the error text would not be replaced.
    QCOMPARE(log.texts(QtWarningMsg, "orv.sql"),
             QStringList{QStringLiteral("Error executing sql command: %1; Command=%2")
                         .arg(bad.lastError().text(), sql)});

    // A good statement after a bad one is quiet again.
    log.clear();
    QVERIFY(db.exec(QStringLiteral("SELECT 1")).next());
    QVERIFY(log.texts(QtWarningMsg, "orv.sql").isEmpty());
}

// A copy takes over the parent and the settings, but not the connection, its name, the generator,
// the model or the table sets. Those it gets by being opened itself.
void tst_Database::copyConstructor()
{
    // Must be declared before the copy. The copy lives on the stack with this object as its
    // parent, and locals are destroyed in reverse order, so it detaches itself first; otherwise
    // the parent would try to delete a stack object.
    QObject owner;
    auto *original = new WeblogDatabase;
    original->setParent(&owner);
    original->setDriver(QStringLiteral("qsqlite"));
    original->setHostName(QStringLiteral("host.example"));
    original->setPort(4711);
    original->setDatabaseName(path(QStringLiteral("original.db")));
    original->setUserName(QStringLiteral("alice"));
    original->setPassword(QStringLiteral("secret"));
    QVERIFY(original->open());

    // Copied into the base class, not into WeblogDatabase, which is why the copy knows no posts or
    // users.
    Database copy(*original);
    QCOMPARE(copy.parent(), &owner);
    QCOMPARE(copy.driver(), QStringLiteral("QSQLITE"));
    QCOMPARE(copy.hostName(), QStringLiteral("host.example"));
    QCOMPARE(copy.port(), 4711);
    QCOMPARE(copy.databaseName(), original->databaseName());
    QCOMPARE(copy.userName(), QStringLiteral("alice"));
    QCOMPARE(copy.password(), QStringLiteral("secret"));
    QVERIFY(copy.connectionName().isEmpty());
    QVERIFY(!copy.sqlGenertor());
    QVERIFY(copy.model().isEmpty());
    QVERIFY(!copy.database().isValid());
    // No table sets of its own.
    QCOMPARE(copy.saveChanges(false), 0);
    QVERIFY(copy.tableName(QStringLiteral("Post")).isNull());

    // A file of its own keeps the plain database's schema away from the tables of the original.
    copy.setDatabaseName(path(QStringLiteral("copy.db")));
    QVERIFY(copy.open());
    QVERIFY(copy.connectionName().startsWith(QLatin1String("Orv::Database")));
    QVERIFY(copy.connectionName() != original->connectionName());
    QCOMPARE(generatorKind(copy.sqlGenertor()), QStringLiteral("sqlite"));
    // The copy is a plain database: its schema is the change log alone.
    QCOMPARE(copy.model().count(), 1);
    // Opening the copy uses another connection and must not close or replace that of the original.
    QVERIFY(original->database().isOpen());
}

// A Database can take its settings from a Qt connection that was never opened. The values need not
// make sense for SQLite, they only have to arrive unchanged.
void tst_Database::fromQtConnection()
{
    const QString name = QStringLiteral("template_connection");
    {
        // Kept in a block so that it is gone before the name is removed below.
        QSqlDatabase qt = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        qt.setHostName(QStringLiteral("h"));
        qt.setPort(5);
        qt.setDatabaseName(path(QStringLiteral("fromqt.db")));
        qt.setUserName(QStringLiteral("u"));
        qt.setPassword(QStringLiteral("p"));

        Database db(qt);
        QVERIFY(!db.parent());
        QCOMPARE(db.hostName(), QStringLiteral("h"));
        QCOMPARE(db.port(), 5);
        QCOMPARE(db.databaseName(), path(QStringLiteral("fromqt.db")));
        QCOMPARE(db.userName(), QStringLiteral("u"));
        QCOMPARE(db.password(), QStringLiteral("p"));
        // Neither the driver nor the connection name come along.
        QVERIFY(db.driver().isEmpty());
        QVERIFY(db.connectionName().isEmpty());
        QVERIFY(QMetaType::type("Orv::ChangeLogTable*") != QMetaType::UnknownType);
    }
    QSqlDatabase::removeDatabase(name);
}

// Each row gives a document and what can still be read from it: the names of the tables and the
// version. Parts of the wrong type must be passed over without losing the parts that are right.
void tst_Database::changeLogDocumentsThatAreNoModel_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QString>("version");

    QTest::newRow("not JSON") << QByteArray("{\"version\": \"1\", \"tables\": ") << QStringList() << QString();
    QTest::newRow("empty") << QByteArray() << QStringList() << QString();
    QTest::newRow("array") << QByteArray("[{\"version\": \"1\"}]") << QStringList() << QString();
    // The tables are dropped because they are not an object, but the version beside them is still
    // read.
    QTest::newRow("tables is an array") << QByteArray(R"({"version": "2", "tables": [{"fields": {}}]})")
                                        << QStringList() << QStringLiteral("2");
    // A version is taken only from a string, so the number 3 gives an empty one.
    QTest::newRow("version is a number") << QByteArray(R"({"version": 3, "tables": {}})")
                                         << QStringList() << QString();
    // Of the four entries only "d" holds an object, so it is the one table left, with no fields.
    QTest::newRow("tables are no objects") << QByteArray(R"({"tables": {"a": 1, "b": "x", "c": null, "d": {}}})")
                                           << QStringList{"d"} << QString();
    QTest::newRow("fields and keys of the wrong kind")
            << QByteArray(R"({"tables": {"t": {"fields": [1, 2], "foreign_keys": "none"}}})")
            << QStringList{"t"} << QString();
}

void tst_Database::changeLogDocumentsThatAreNoModel()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, tables);
    QFETCH(QString, version);

    // For invalid JSON, an empty document or an array, Qt returns an empty object here. The first
    // three rows therefore test the model on the same empty input.
    const QJsonObject json = QJsonDocument::fromJson(document).object();
    DatabaseModel model(json);
    QStringList names;
    for (const Orv::TableModel *t : model) {
        names << t->name();
        QVERIFY(t->fields().isEmpty());
        QVERIFY(t->foregionKeys().isEmpty());
    }
    QCOMPARE(names, tables);
    // QString treats null and empty as equal, so either passes for the rows without a version.
    QCOMPARE(model.version(), version);
    QVERIFY(!model.tableByName(QStringLiteral("posts")));
    // The model holds plain pointers and the test deletes the tables itself.
    qDeleteAll(model);
}

void tst_Database::serverCreatesMissingDatabase_data()
{
    // Comes first because the values of a row are matched to the columns in the order in which
    // these were added: the driver name, then the message.
    orvAddEngineColumn();
    QTest::addColumn<QString>("missing");

    // The servers' own words for a database that is not there.
    QTest::newRow("PostgreSQL") << "QPSQL" << "database \"%1\" does not exist";
    QTest::newRow("MariaDB") << "QMYSQL" << "Unknown database '%1'";
}

void tst_Database::serverCreatesMissingDatabase()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, missing);

    // Both blocks use this one name: the first has to create the database, the second has to find
    // it.
    const QString name = engines.fresh();
    {
        WeblogDatabase db;
        engines.use(db, name);

        LogCapture log;
        const bool opened = db.open();
        // Taken right after the opening so that a failure can show the server's own words.
        const QStringList warnings = log.texts(QtWarningMsg, "orv.sql");
        QVERIFY2(opened, qPrintable(warnings.join(QLatin1Char('\n'))));
        // A database that is not there yet is made, which is no failure to warn of.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        const QStringList missingLines = log.startingWith(QtInfoMsg, "orv.sql",
                                                          QStringLiteral("Database %1 does not exist yet").arg(name));
        QCOMPARE(missingLines.count(), 1);
        // The line must also quote the server's message, with the database name put in for %1.
        // This shows that the cause was recognised and not merely assumed.
        QVERIFY2(missingLines.first().contains(missing.arg(name)), qPrintable(missingLines.first()));
        QVERIFY(log.texts(QtInfoMsg, "orv.sql").contains(QStringLiteral("Creating database")));
        QVERIFY(log.texts(QtDebugMsg, "orv.schema").contains(QStringLiteral("Databse is new")));

        // The retry runs on the new database under the configured name.
        QCOMPARE(db.database().databaseName(), name);
        QVERIFY(db.database().isOpen());
        QStringList tables = db.database().tables();
        // The order in which a driver lists tables is not fixed, so they are sorted before the
        // comparison.
        tables.sort();
        QCOMPARE(tables, (QStringList{"__change_logs", "comments", "posts", "scores", "users"}));
        db.close();
    }

    // A second object finds the database and its record in place.
    {
        WeblogDatabase db;
        engines.use(db, name);
        LogCapture log;
        QVERIFY(db.open());
        QVERIFY(log.startingWith(QtWarningMsg, "orv.sql", QStringLiteral("Could not connect")).isEmpty());
        QVERIFY(!log.texts(QtInfoMsg, "orv.sql").contains(QStringLiteral("Creating database")));
        QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*) FROM __change_logs"));
        QVERIFY(q.next());
        // Still one row: the second opening found the schema current and recorded nothing.
        QCOMPARE(q.value(0).toInt(), 1);
        db.close();
    }
}

void tst_Database::defaultPortIsLeftToTheDriver_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QByteArray>("portVariable");

    // The test servers listen on ports of their own, so a connection that names no
    // port reaches them only through the port the client library falls back to,
    // which these environment variables set. PostgreSQL shows the fault: told
    // "port=0" libpq refuses to connect. MariaDB's client takes 0 as "not set" too,
    // so its row only checks that nothing made up reaches Qt.
    QTest::newRow("PostgreSQL") << "QPSQL" << QByteArray("PGPORT");
    QTest::newRow("MariaDB") << "QMYSQL" << QByteArray("MYSQL_TCP_PORT");
}

void tst_Database::defaultPortIsLeftToTheDriver()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QByteArray, portVariable);

    const OrvTestServer &s = engines.server();
    const QString name = engines.fresh();
    // A null array means that the variable was not set, which differs from set but empty. For
    // MariaDB it normally holds the port that initTestCase() put there.
    const QByteArray before = qgetenv(portVariable.constData());
    qputenv(portVariable.constData(), QByteArray::number(s.port));
    {
        WeblogDatabase db;
        // The settings are made one by one, without a port, since leaving it out is what the test
        // is about.
        db.setDriver(s.driver);
        db.setHostName(s.host);
        db.setUserName(s.userName);
        db.setPassword(s.password);
        db.setDatabaseName(name);
        // The result and the error text are saved first, then the environment is restored, and
        // only then is anything checked. A failing check returns at once and would leave the
        // changed port to later tests.
        const bool opened = db.open();
        const QString error = db.lastError().text();
        if (before.isNull())
            qunsetenv(portVariable.constData());
        else
            qputenv(portVariable.constData(), before);
        QVERIFY2(opened, qPrintable(error));
        // Stays -1 after the opening: the port the client library fell back to is not written back
        // into the settings.
        QCOMPARE(db.port(), -1);
        // Qt's "no port": the driver's default.
        QCOMPARE(db.database().port(), -1);
        db.close();
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Program name, mode and path make three arguments. This is decided before the test object is
    // made, so a child neither sets up an engine matrix nor runs tests.
    if (argc == 3 && qstrcmp(argv[1], "--first-connection-name") == 0)
        return childFirstConnectionName(QString::fromLocal8Bit(argv[2]));
    tst_Database test;
    return orvFinishTestRun(QTest::qExec(&test, argc, argv));
}

void tst_Database::featuresAreTheServers_data()
{
    orvEngineRows();
}

// What hasFeature() answers for the connected server is what the server does with
// the statements the feature stands for.
void tst_Database::featuresAreTheServers()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    const SqlGeneratorBase *g = db.sqlGenerator();
    // A QSqlDatabase copy shares the connection, so the statements below run on the very one the
    // library opened.
    QSqlDatabase sql = db.database();
    // Reports only success or failure. The query is gone on return, so no open result can hold a
    // lock on a table that a later statement alters or drops.
    auto run = [&sql](const QString &statement) {
        QSqlQuery q(sql);
        return q.exec(statement);
    };

    // Column b is there only to be dropped later on.
    QVERIFY_SQL(sql, run(QStringLiteral("CREATE TABLE feature_probe (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER)")));

    {
        // The library prepares its INSERTs; the rows must come back through a prepared one.
        QSqlQuery q(sql);
        QVERIFY_SQL(q, q.prepare(QStringLiteral("INSERT INTO feature_probe (id, a) VALUES (?, ?) RETURNING id")));
        q.addBindValue(1);
        q.addBindValue(1);
        // Evaluated from left to right, so a server that rejects the statement or returns no row
        // gives false without a value being read. Later inserts use ids 2 and 3 and do not depend
        // on whether row 1 was stored.
        const bool returned = q.exec() && q.next() && q.value(0).toInt() == 1;
        QCOMPARE(returned, g->hasFeature(SqlGeneratorBase::ReturningKeys));
    }

    // Checked in one direction only: a feature that is claimed must work, but a server may accept
    // the statement without the generator claiming it.
    if (g->hasFeature(SqlGeneratorBase::MultiRowInsert)) {
        QSqlQuery q(sql);
        QVERIFY_SQL(q, q.exec(QStringLiteral("INSERT INTO feature_probe (id, a) VALUES (2, 2), (3, 3)")));
        QCOMPARE(q.numRowsAffected(), 2);
    }

    if (g->hasFeature(SqlGeneratorBase::UpdateByCase)) {
        QSqlQuery q(sql);
        // Row 1 gets 10 and row 2 gets 20, while row 3 is kept out by the WHERE clause. Only
        // acceptance of the statement is checked, so it does not matter if some of the rows are
        // missing.
        QVERIFY_SQL(q, q.exec(QStringLiteral("UPDATE feature_probe SET a = CASE id WHEN 1 THEN 10 WHEN 2 THEN 20 "
                                             "ELSE a END WHERE id IN (1, 2)")));
    }

    // Compared in both directions: the statement must fail where the feature is not claimed.
    QCOMPARE(run(QStringLiteral("ALTER TABLE feature_probe DROP COLUMN b")),
             g->hasFeature(SqlGeneratorBase::DropColumn));

    // A table made in a transaction that rolls back is gone, where schema statements
    // are the transaction's; elsewhere the statement committed it.
    QVERIFY_SQL(sql, sql.transaction());
    QVERIFY_SQL(sql, run(QStringLiteral("CREATE TABLE feature_ddl (id INTEGER)")));
    QVERIFY_SQL(sql, sql.rollback());
    const bool kept = sql.tables().contains(QStringLiteral("feature_ddl"));
    // The feature means that the rollback removed the table, hence the negation.
    QCOMPARE(!kept, g->hasFeature(SqlGeneratorBase::TransactionalDdl));
    if (kept)
        QVERIFY_SQL(sql, run(QStringLiteral("DROP TABLE feature_ddl")));

    // A bare name of other letters is listed as the server folds it.
    QVERIFY_SQL(sql, run(QStringLiteral("CREATE TABLE FeatureCase (id INTEGER)")));
    // The name was created without quotes. PostgreSQL lists it as "featurecase" and SQLite as
    // "FeatureCase"; the search below ignores case so that it finds either form, and keeps it as
    // listed.
    QSqlQuery tables(sql);
    QVERIFY_SQL(tables, tables.exec(g->tablesCommand()));
    QString listed;
    while (tables.next())
        if (tables.value(0).toString().compare(QLatin1String("featurecase"), Qt::CaseInsensitive) == 0)
            listed = tables.value(0).toString();
    QCOMPARE(listed == QLatin1String("featurecase"), g->hasFeature(SqlGeneratorBase::FoldsNamesToLowerCase));
    // catalogName() must predict the exact spelling in the list, or a lookup of an existing table
    // by its declared name would miss it.
    QCOMPARE(listed, g->catalogName(QStringLiteral("FeatureCase")));
    db.close();
}

#include "tst_database.moc"
