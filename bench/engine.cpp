// SPDX-License-Identifier: MIT
#include "engine.h"

#include <QtCore/QByteArray>

// Turns an engine name into driver and connection settings, and formats these for output. The
// settings are collected in a local Engine and copied out on success, so after a failure the
// caller's object is unchanged and the message says why.
QString Engine::displayName() const
{
    if (!isServer())
        return QStringLiteral("%1 (%2, a file in a temporary directory)").arg(name, driver);
    return QStringLiteral("%1 (%2 on %3:%4)").arg(name, driver, host).arg(port);
}

bool Engine::fromName(const QString &name, Engine *engine, QString *error)
{
    Engine e;
    e.name = name;
    // SQLite reads no environment variables. Its host stays empty, which is what makes isServer()
    // false.
    if (name == QLatin1String("sqlite")) {
        e.driver = QStringLiteral("QSQLITE");
        *engine = e;
        return true;
    }
    QByteArray prefix;
    if (name == QLatin1String("psql")) {
        e.driver = QStringLiteral("QPSQL");
        e.maintenanceDatabase = QStringLiteral("postgres");
        prefix = "ORV_PSQL_";
    } else if (name == QLatin1String("mysql")) {
        e.driver = QStringLiteral("QMYSQL");
        e.maintenanceDatabase = QStringLiteral("mysql");
        prefix = "ORV_MYSQL_";
    } else {
        *error = QStringLiteral("unknown engine %1 (sqlite, psql, mysql)").arg(name);
        return false;
    }
    e.host = qEnvironmentVariable(prefix + "HOST");
    e.port = qEnvironmentVariableIntValue(prefix + "PORT");
    e.userName = qEnvironmentVariable(prefix + "USER");
    e.password = qEnvironmentVariable(prefix + "PASSWORD");
    // An unset or non-numeric port reads as 0 and is refused here. An empty password is accepted.
    if (e.host.isEmpty() || e.port <= 0 || e.userName.isEmpty()) {
        *error = QStringLiteral("no %1 server configured: set %2HOST, %2PORT, %2USER and "
                                "%2PASSWORD, or run scripts/bench")
                     .arg(name, QLatin1String(prefix));
        return false;
    }
    *engine = e;
    return true;
}
