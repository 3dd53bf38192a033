// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_SERVERCONFIG_H
#define ORV_TEST_SERVERCONFIG_H

// Database servers for the tests, taken from the environment (scripts/test sets it):
//   ORV_PSQL_HOST, ORV_PSQL_PORT, ORV_PSQL_USER, ORV_PSQL_PASSWORD
//   ORV_MYSQL_HOST, ORV_MYSQL_PORT, ORV_MYSQL_USER, ORV_MYSQL_PASSWORD
//   ORV_REQUIRE_SERVERS=1  makes a missing server a failure instead of a skip.

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>
#include <QtTest/QtTest>

#include <cstdio>

struct OrvTestServer
{
    QString driver; // "QPSQL" or "QMYSQL"
    QString host;
    int port = 0;
    QString userName;
    QString password;
    QString maintenanceDatabase; // a database that always exists on the server

    QString displayName() const
    {
        return driver == QLatin1String("QPSQL") ? QStringLiteral("PostgreSQL")
                                                : QStringLiteral("MariaDB");
    }
};

inline QString orvTestEnv(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// One entry per server whose host is set; PostgreSQL first.
inline QList<OrvTestServer> orvTestServers()
{
    QList<OrvTestServer> servers;
    const struct { const char *prefix; const char *driver; int port; const char *maintenance; } kinds[] = {
        { "ORV_PSQL_", "QPSQL", 5432, "postgres" },
        { "ORV_MYSQL_", "QMYSQL", 3306, "mysql" },
    };
    for (const auto &k : kinds) {
        const QByteArray prefix(k.prefix);
        const QString host = orvTestEnv(prefix + "HOST");
        if (host.isEmpty())
            continue;
        OrvTestServer s;
        s.driver = QLatin1String(k.driver);
        s.host = host;
        bool ok = false;
        s.port = orvTestEnv(prefix + "PORT").toInt(&ok);
        if (!ok || s.port <= 0)
            s.port = k.port;
        s.userName = orvTestEnv(prefix + "USER");
        s.password = orvTestEnv(prefix + "PASSWORD");
        s.maintenanceDatabase = QLatin1String(k.maintenance);
        servers.append(s);
    }
    return servers;
}

inline bool orvTestServerConfigured(const QString &driver, OrvTestServer *server = nullptr)
{
    const QList<OrvTestServer> servers = orvTestServers();
    for (const OrvTestServer &s : servers) {
        if (s.driver == driver) {
            if (server)
                *server = s;
            return true;
        }
    }
    return false;
}

inline bool orvServersRequired()
{
    return qgetenv("ORV_REQUIRE_SERVERS") == "1";
}

inline QString orvNoServerMessage(const QString &what)
{
    QString vars = QStringLiteral("ORV_PSQL_HOST/ORV_PSQL_PORT/ORV_PSQL_USER/ORV_PSQL_PASSWORD");
    if (what.contains(QLatin1String("mysql"), Qt::CaseInsensitive)
        || what.contains(QLatin1String("maria"), Qt::CaseInsensitive))
        vars = QStringLiteral("ORV_MYSQL_HOST/ORV_MYSQL_PORT/ORV_MYSQL_USER/ORV_MYSQL_PASSWORD");
    return QStringLiteral("no %1 server configured: set %2 or run scripts/test").arg(what, vars);
}

// The servers whose rows skipped in this run, one entry per row.
inline QStringList &orvSkippedServerRows()
{
    static QStringList rows;
    return rows;
}

// Use inside a test function when the server named by `what` ("PostgreSQL",
// "MariaDB") is not configured: skips, or fails when ORV_REQUIRE_SERVERS=1.
#define ORV_SKIP_OR_FAIL_NO_SERVER(what)                                              \
    do {                                                                              \
        const QByteArray orvNoServerMsg_ = orvNoServerMessage(what).toLocal8Bit();    \
        if (orvServersRequired())                                                     \
            QFAIL(orvNoServerMsg_.constData());                                       \
        orvSkippedServerRows().append(what);                                          \
        QSKIP(orvNoServerMsg_.constData());                                           \
    } while (false)

// The end of a test program's run. ctest knows only passed, failed and skipped per
// program, and its SKIP_REGULAR_EXPRESSION ("server configured: skipped") would
// hide a failure too: so only a program that passed says that rows of a server
// were skipped, and one that failed stays failed.
inline int orvFinishTestRun(int status)
{
    if (status != 0)
        return status;
    QStringList servers = orvSkippedServerRows();
    servers.removeDuplicates();
    for (const QString &server : qAsConst(servers))
        std::printf("no %s server configured: skipped %d rows\n", qPrintable(server),
                    int(orvSkippedServerRows().count(server)));
    std::fflush(stdout);
    return status;
}

// QTEST_GUILESS_MAIN, with the account of skipped server rows.
#define ORV_TEST_MAIN(TestObject)                                                     \
    int main(int argc, char *argv[])                                                  \
    {                                                                                 \
        QCoreApplication app(argc, argv);                                             \
        TestObject tc;                                                                \
        return orvFinishTestRun(QTest::qExec(&tc, argc, argv));                       \
    }

// A database name no other test process uses: lower-case letters, digits and
// underscores only, so it needs no quoting on any server.
inline QString orvUniqueDatabaseName(const QString &stem = QStringLiteral("orv_test"))
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 10; ++i)
        suffix.append(QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))]));
    return stem + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') + suffix;
}

#endif // ORV_TEST_SERVERCONFIG_H
