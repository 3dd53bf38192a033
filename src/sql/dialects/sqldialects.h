// SPDX-License-Identifier: MIT
// SqlDialects: the registry that maps a Qt SQL driver name to the generator of its dialect.
#ifndef ORV_SQLDIALECTS_H
#define ORV_SQLDIALECTS_H

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "defines.h"

QT_FORWARD_DECLARE_CLASS(QObject)

namespace Orv {

class SqlGeneratorBase;

/// \brief The registry that maps a Qt SQL driver name to the generator of its dialect.
/// The SQL dialect of each Qt SQL driver name: Database::open() makes the
/// generator of its driver here. The built-in dialects are registered for
/// QSQLITE, QSQLITE3, QPSQL, QPSQL7, QMYSQL, QMYSQL3, QMARIADB, QODBC and QODBC3.
/// Driver names are compared without regard to case.
class ORV_EXPORT SqlDialects
{
public:
    /// Makes a generator owned by \a parent.
    typedef SqlGeneratorBase *(*Factory)(QObject *parent);

    /// Registers \a factory for \a driverName.
    /// A later registration of a name replaces the earlier one; a null factory
    /// removes it.
    static void registerDialect(const QString &driverName, Factory factory);
    /// Whether a dialect is registered for \a driverName.
    static bool isRegistered(const QString &driverName);
    /// The driver names with a registered dialect.
    static QStringList driverNames();

    /// A new generator of the driver's dialect, or null when none is registered.
    static SqlGeneratorBase *create(const QString &driverName, QObject *parent = nullptr);

    template <class Generator>
    /// The factory of \a Generator, for registerDialect().
    static SqlGeneratorBase *creator(QObject *parent)
    {
        return new Generator(parent);
    }
};

} // namespace Orv

#endif // ORV_SQLDIALECTS_H
