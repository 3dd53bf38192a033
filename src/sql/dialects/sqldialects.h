#ifndef ORV_SQLDIALECTS_H
#define ORV_SQLDIALECTS_H

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "defines.h"

QT_FORWARD_DECLARE_CLASS(QObject)

namespace Orv {

class SqlGeneratorBase;

// The SQL dialect of each Qt SQL driver name: Database::open() makes the
// generator of its driver here. The built-in dialects are registered for
// QSQLITE, QSQLITE3, QPSQL, QPSQL7, QMYSQL, QMYSQL3, QMARIADB, QODBC and QODBC3.
// Driver names are compared without regard to case.
class ORV_EXPORT SqlDialects
{
public:
    typedef SqlGeneratorBase *(*Factory)(QObject *parent);

    // A later registration of a name replaces the earlier one; a null factory
    // removes it.
    static void registerDialect(const QString &driverName, Factory factory);
    static bool isRegistered(const QString &driverName);
    static QStringList driverNames();

    // A new generator of the driver's dialect, or null when none is registered.
    static SqlGeneratorBase *create(const QString &driverName, QObject *parent = nullptr);

    template <class Generator>
    static SqlGeneratorBase *creator(QObject *parent)
    {
        return new Generator(parent);
    }
};

} // namespace Orv

#endif // ORV_SQLDIALECTS_H
