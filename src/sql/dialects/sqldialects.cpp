// SPDX-License-Identifier: MIT
// The dialect registry, filled with the library's own dialects on first use.
#include "sqldialects.h"

#include <QtCore/QHash>

#include <mutex>

#include "mysqlgenerator.h"
#include "postgresqlgenerator.h"
#include "sqlitegenerator.h"
#include "sqlservergenerator.h"

namespace Orv {

namespace {

struct Registry
{
    Registry()
    {
        const struct {
            const char *name;
            SqlDialects::Factory factory;
        } builtIn[] = {
            {"QSQLITE", &SqlDialects::creator<SqliteGenerator>},
            {"QSQLITE3", &SqlDialects::creator<SqliteGenerator>},
            {"QPSQL", &SqlDialects::creator<PostgreSqlGenerator>},
            {"QPSQL7", &SqlDialects::creator<PostgreSqlGenerator>},
            {"QMYSQL", &SqlDialects::creator<MySqlGenerator>},
            {"QMYSQL3", &SqlDialects::creator<MySqlGenerator>},
            // Qt's MySQL driver under its MariaDB name; the server speaks MySQL's SQL.
            {"QMARIADB", &SqlDialects::creator<MySqlGenerator>},
            {"QODBC", &SqlDialects::creator<SqlServerGenerator>},
            {"QODBC3", &SqlDialects::creator<SqlServerGenerator>},
        };
        for (const auto &d : builtIn)
            factories.insert(QLatin1String(d.name), d.factory);
    }

    std::mutex mutex;
    QHash<QString, SqlDialects::Factory> factories;
};

// Made on first use, so that registering from a static initialiser elsewhere
// finds it ready.
Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void SqlDialects::registerDialect(const QString &driverName, Factory factory)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> locker(r.mutex);
    if (factory)
        r.factories.insert(driverName.toUpper(), factory);
    else
        r.factories.remove(driverName.toUpper());
}

bool SqlDialects::isRegistered(const QString &driverName)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> locker(r.mutex);
    return r.factories.contains(driverName.toUpper());
}

QStringList SqlDialects::driverNames()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> locker(r.mutex);
    QStringList names = r.factories.keys();
    names.sort();
    return names;
}

SqlGeneratorBase *SqlDialects::create(const QString &driverName, QObject *parent)
{
    Factory factory = nullptr;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> locker(r.mutex);
        factory = r.factories.value(driverName.toUpper());
    }
    // Made outside the lock: a generator's constructor may register a dialect.
    return factory ? factory(parent) : nullptr;
}

} // namespace Orv
