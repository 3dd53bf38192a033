// SPDX-License-Identifier: MIT
// The engines a run measures: SQLite on a file of its own, and the PostgreSQL and
// MariaDB servers that scripts/bench starts, found through the same ORV_PSQL_* and
// ORV_MYSQL_* variables as the tests.

#ifndef ORVBENCH_ENGINE_H
#define ORVBENCH_ENGINE_H

#include <QtCore/QString>

struct Engine
{
    QString name; // sqlite, psql or mysql: the names of --engines
    QString driver;
    QString host;
    int port = -1;
    QString userName;
    QString password;
    QString maintenanceDatabase; // always there, to create and drop the bench's own

    bool isServer() const { return !host.isEmpty(); }
    // Prefix of the engine's ratio keys: none for SQLite, whose keys predate the
    // servers, "psql." and "mysql." for the others.
    QString ratioPrefix() const { return isServer() ? name + QLatin1Char('.') : QString(); }
    QString displayName() const;

    // False with a message when the name is unknown or its server is not configured.
    static bool fromName(const QString &name, Engine *engine, QString *error);
};

#endif // ORVBENCH_ENGINE_H
