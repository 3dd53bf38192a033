// SPDX-License-Identifier: MIT
// The database servers the other tests run against: reachable with the
// configured login, which may create and drop databases.
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include "serverconfig.h"

// Creates a uniquely named database on a configured server, uses it through a second connection
// and drops it again. connect() registers each connection under a fresh name and records that name
// in m_connections; cleanup(), which QtTest calls after every data row, unregisters them all. The
// first name recorded belongs to the maintenance connection, and the drop looks it up by that
// position, so it has to be made before the connection to the new database.
class TestServers : public QObject
{
    Q_OBJECT

private slots:
    void createAndDropDatabase_data();
    void createAndDropDatabase();
    void cleanup();

private:
    QStringList m_connections;
    QSqlDatabase connect(const OrvTestServer &server, const QString &database);
};

QSqlDatabase TestServers::connect(const OrvTestServer &server, const QString &database)
{
    // The list's length is the suffix: tst_servers_0 first, then tst_servers_1. Adding a name that
    // is still registered would replace the older connection.
    const QString name = QStringLiteral("tst_servers_%1").arg(m_connections.size());
    m_connections.append(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(server.driver, name);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(database);
    db.setUserName(server.userName);
    db.setPassword(server.password);
    return db;
}

void TestServers::cleanup()
{
    // Runs after a failed row too. Qt wants no QSqlDatabase or QSqlQuery left on a connection when
    // it is removed, so the test keeps its handles in inner blocks.
    for (const QString &name : qAsConst(m_connections))
        QSqlDatabase::removeDatabase(name);
    m_connections.clear();
}

void TestServers::createAndDropDatabase_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("what");
    QTest::newRow("postgresql") << QStringLiteral("QPSQL") << QStringLiteral("PostgreSQL");
    QTest::newRow("mariadb") << QStringLiteral("QMYSQL") << QStringLiteral("MariaDB");
}

void TestServers::createAndDropDatabase()
{
    QFETCH(QString, driver);
    QFETCH(QString, what);

    OrvTestServer server;
    if (!orvTestServerConfigured(driver, &server))
        ORV_SKIP_OR_FAIL_NO_SERVER(what);
    QVERIFY2(QSqlDatabase::isDriverAvailable(driver),
             qPrintable(QStringLiteral("Qt SQL driver %1 is not installed").arg(driver)));

    const QString name = orvUniqueDatabaseName();
    {
        QSqlDatabase admin = connect(server, server.maintenanceDatabase);
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));

        QSqlQuery one = admin.exec(QStringLiteral("SELECT 1"));
        QVERIFY2(one.next(), qPrintable(one.lastError().text()));
        QCOMPARE(one.value(0).toInt(), 1);

        // A database name cannot be a bound value, so it is joined to the text.
        admin.exec(QStringLiteral("CREATE DATABASE ") + name);
        QVERIFY2(admin.lastError().type() == QSqlError::NoError,
                 qPrintable(admin.lastError().text()));
    }

    // A flag rather than a QVERIFY, which would return at once and pass over the drop below.
    bool used = false;
    {
        QSqlDatabase db = connect(server, name);
        if (db.open()) {
            QSqlQuery q(db);
            used = q.exec(QStringLiteral("CREATE TABLE probe (id INT, title VARCHAR(20))"))
                && q.exec(QStringLiteral("INSERT INTO probe (id, title) VALUES (5, 'five')"))
                && q.exec(QStringLiteral("SELECT title FROM probe WHERE id = 5")) && q.next()
                && q.value(0).toString() == QLatin1String("five");
            if (!used)
                qWarning() << "using" << name << "failed:" << q.lastError().text();
        } else {
            qWarning() << "opening" << name << "failed:" << db.lastError().text();
        }
        // PostgreSQL refuses to drop a database that still has a session.
        db.close();
    }

    // Drop even when using it failed, so no database is left behind.
    {
        QSqlDatabase admin = QSqlDatabase::database(m_connections.first());
        admin.exec(QStringLiteral("DROP DATABASE ") + name);
        QVERIFY2(admin.lastError().type() == QSqlError::NoError,
                 qPrintable(admin.lastError().text()));
        admin.close();
    }
    QVERIFY(used);
}

ORV_TEST_MAIN(TestServers)

#include "tst_servers.moc"
