// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_ENGINEMATRIX_H
#define ORV_TEST_ENGINEMATRIX_H

// One data row per database engine for the tests that run on every engine:
// SQLite in a temporary directory always, PostgreSQL and MariaDB when
// serverconfig.h finds them configured. Every case gets databases of its own.
//
//   void save_data() { orvEngineRows(); }
//   void save()
//   {
//       ORV_FETCH_ENGINE(engine);           // skips, or fails, for a missing server
//       WeblogDatabase db;
//       engines.useFresh(db);               // a new file or a new server database
//       QVERIFY_SQL(db.database(), db.open());
//   }
//   void cleanup() { dispatchDeletions(); ORV_DROP_ENGINE_DATABASES(engines); }
//
// A program whose every test runs on each engine says so once instead:
// initTestCase_data() { orvEngineRows(); } and ORV_FETCH_GLOBAL_ENGINE in init().

#include <QtCore/QHash>
#include <QtCore/QScopedPointer>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <memory>

#include <orv/database.h>

#include "serverconfig.h"

// Fails the case with the driver's own words when `expr` is false; `q` is the
// QSqlQuery or QSqlDatabase whose lastError() tells why.
#define QVERIFY_SQL(q, expr)                                                               \
    do {                                                                                   \
        if (!(expr)) {                                                                     \
            QTest::qFail(qPrintable(QStringLiteral("'%1' returned FALSE: %2")              \
                                            .arg(QLatin1String(#expr),                     \
                                                 (q).lastError().text())),                 \
                         __FILE__, __LINE__);                                              \
            return;                                                                        \
        }                                                                                  \
    } while (false)

struct OrvEngineKind
{
    const char *tag;    // the data row's name, and the name in messages
    const char *driver;
};

inline QList<OrvEngineKind> orvEngineKinds()
{
    return {{"SQLite", "QSQLITE"}, {"PostgreSQL", "QPSQL"}, {"MariaDB", "QMYSQL"}};
}

// The column every engine test fetches its engine from.
inline void orvAddEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

// One row per engine, for a test with no columns of its own.
inline void orvEngineRows()
{
    orvAddEngineColumn();
    for (const OrvEngineKind &k : orvEngineKinds())
        QTest::newRow(k.tag) << QString::fromLatin1(k.driver);
}

// The servers alone, for what only a server does.
inline void orvServerRows()
{
    orvAddEngineColumn();
    for (const OrvEngineKind &k : orvEngineKinds())
        if (qstrcmp(k.driver, "QSQLITE") != 0)
            QTest::newRow(k.tag) << QString::fromLatin1(k.driver);
}

// With a column "notNull": each engine's own words for a NOT NULL column that was
// left out of an INSERT.
inline void orvNotNullRows()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("notNull");
    QTest::newRow("SQLite") << "QSQLITE" << "NOT NULL constraint failed";
    QTest::newRow("PostgreSQL") << "QPSQL" << "violates not-null constraint";
    // MariaDB finds no value to take for the column, rather than a NULL.
    QTest::newRow("MariaDB") << "QMYSQL" << "doesn't have a default value";
}

inline QString orvEngineName(const QString &driver)
{
    for (const OrvEngineKind &k : orvEngineKinds())
        if (driver == QLatin1String(k.driver))
            return QLatin1String(k.tag);
    return driver;
}

// A plain Qt connection to a test database, to look at it behind the library's back.
class EngineConnection
{
public:
    EngineConnection(const OrvTestServer &server, const QString &database)
        : m_name(QStringLiteral("orv_inspect_%1").arg(++counter()))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(server.driver, m_name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.userName);
        db.setPassword(server.password);
        db.setDatabaseName(database);
        if (!db.open())
            qWarning("inspecting %s failed: %s", qPrintable(database), qPrintable(db.lastError().text()));
    }
    ~EngineConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    EngineConnection(const EngineConnection &) = delete;
    EngineConnection &operator=(const EngineConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // The first value of the first row; invalid when the statement failed.
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    // The first column of every row as text, "NULL" for NULL; a failed statement
    // yields its error, so that a comparison shows it.
    QStringList column(const QString &sql) const { return orvColumn(db(), sql); }

    bool exec(const QString &sql) const
    {
        QSqlQuery q(db());
        if (q.exec(sql))
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }

    QStringList tables() const
    {
        QStringList t = db().tables();
        t.sort();
        return t;
    }

    static QStringList orvColumn(const QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery q(db);
        QStringList values;
        if (!q.exec(sql)) {
            values << QStringLiteral("error: ") + q.lastError().text();
            return values;
        }
        while (q.next())
            values << (q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString());
        return values;
    }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    QString m_name;
};

// The engines of one test program: hands out fresh databases on the engine of the
// current row and takes the server ones away again in cleanup().
class EngineMatrix
{
public:
    // False when the temporary directory for the SQLite files could not be made.
    bool isValid() const { return m_dir.isValid(); }

    // Chooses the engine of the current row; false when it is a server that is
    // not configured.
    bool select(const QString &driver)
    {
        m_server = OrvTestServer();
        m_server.driver = driver;
        return driver == QLatin1String("QSQLITE") || orvTestServerConfigured(driver, &m_server);
    }

    QString driver() const { return m_server.driver; }
    // The server of the current row: what a case that connects otherwise than by
    // use() needs (the driver alone for SQLite).
    const OrvTestServer &server() const { return m_server; }
    QString name() const { return orvEngineName(m_server.driver); }
    bool isSqlite() const { return m_server.driver == QLatin1String("QSQLITE"); }
    bool isPostgres() const { return m_server.driver == QLatin1String("QPSQL"); }
    bool isMariaDb() const { return m_server.driver == QLatin1String("QMYSQL"); }
    bool isServer() const { return !isSqlite(); }

    // A database no case has used: a file not yet there, or a server database name
    // the library creates on its first opening and cleanup() drops.
    QString fresh()
    {
        ++m_count;
        if (isSqlite())
            return m_dir.filePath(QStringLiteral("engine%1.db").arg(m_count));
        const QString name = orvUniqueDatabaseName(QStringLiteral("orv_matrix"));
        m_created.append(qMakePair(m_server, name));
        return name;
    }

    // Points a library database at `name` on the current engine.
    void use(Orv::Database &db, const QString &name) const
    {
        db.setDriver(m_server.driver);
        db.setDatabaseName(name);
        if (isServer()) {
            db.setHostName(m_server.host);
            db.setPort(m_server.port);
            db.setUserName(m_server.userName);
            db.setPassword(m_server.password);
        }
    }

    QString useFresh(Orv::Database &db)
    {
        const QString name = fresh();
        use(db, name);
        return name;
    }

    // A plain connection to a database that fresh() handed out and the library created.
    EngineConnection *inspect(const QString &name) const
    {
        return new EngineConnection(m_server, name);
    }

    // Call when the library's connections are gone: a server drops no database in use.
    // Returns what could not be dropped.
    QStringList dropCreated()
    {
        QStringList failures;
        for (const auto &entry : qAsConst(m_created)) {
            const OrvTestServer &s = entry.first;
            const QString connection = QStringLiteral("orv_drop_") + entry.second;
            {
                QSqlDatabase admin = QSqlDatabase::addDatabase(s.driver, connection);
                admin.setHostName(s.host);
                admin.setPort(s.port);
                admin.setUserName(s.userName);
                admin.setPassword(s.password);
                admin.setDatabaseName(s.maintenanceDatabase);
                if (!admin.open()) {
                    failures << admin.lastError().text();
                } else {
                    QSqlQuery q(admin);
                    if (!q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + entry.second))
                        failures << entry.second + QStringLiteral(": ") + q.lastError().text();
                }
                admin.close();
            }
            QSqlDatabase::removeDatabase(connection);
        }
        m_created.clear();
        return failures;
    }

private:
    QTemporaryDir m_dir;
    OrvTestServer m_server;
    int m_count = 0;
    QList<QPair<OrvTestServer, QString>> m_created;
};

// Fetches the engine of the current row into the EngineMatrix `matrix`; a server
// that is not configured skips the row, or fails it when ORV_REQUIRE_SERVERS=1.
#define ORV_FETCH_ENGINE(matrix)                                                           \
    QFETCH(QString, engine);                                                               \
    if (!(matrix).select(engine))                                                          \
        ORV_SKIP_OR_FAIL_NO_SERVER(orvEngineName(engine));                                 \
    QVERIFY2(QSqlDatabase::isDriverAvailable(engine),                                      \
             qPrintable(QStringLiteral("Qt SQL driver %1 is not installed").arg(engine)))

// The same for a program whose every test runs once per engine, from
// initTestCase_data() { orvEngineRows(); }, fetched in init().
#define ORV_FETCH_GLOBAL_ENGINE(matrix)                                                    \
    QFETCH_GLOBAL(QString, engine);                                                        \
    if (!(matrix).select(engine))                                                          \
        ORV_SKIP_OR_FAIL_NO_SERVER(orvEngineName(engine));                                 \
    QVERIFY2(QSqlDatabase::isDriverAvailable(engine),                                      \
             qPrintable(QStringLiteral("Qt SQL driver %1 is not installed").arg(engine)))

// Drops the databases of the case; a failure to do so fails the case.
#define ORV_DROP_ENGINE_DATABASES(matrix)                                                  \
    do {                                                                                   \
        const QStringList orvDropFailures_ = (matrix).dropCreated();                       \
        QVERIFY2(orvDropFailures_.isEmpty(), qPrintable(orvDropFailures_.join(QLatin1Char('\n')))); \
    } while (false)

// For a program whose cases only read: one database of fixture rows per engine, made
// again (opened and given its rows by fill(*db), false when that failed) only when
// the engine changed since the last case. False, with db null, when it cannot be.
template <class DB, class Fill>
bool orvKeepFixture(EngineMatrix &engines, std::unique_ptr<DB> &db, QString &dbEngine, Fill fill)
{
    if (db && dbEngine == engines.driver())
        return true;
    db.reset();
    // The old fixture's rows go before its database is dropped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!engines.dropCreated().isEmpty())
        return false;
    db.reset(new DB);
    engines.useFresh(*db);
    if (!db->open()) {
        qWarning("%s", qPrintable(db->database().lastError().text()));
        db.reset();
        return false;
    }
    if (!fill(*db)) {
        db.reset();
        return false;
    }
    dbEngine = engines.driver();
    return true;
}

#endif // ORV_TEST_ENGINEMATRIX_H
