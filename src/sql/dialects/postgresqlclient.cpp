// SPDX-License-Identifier: MIT
// Reads libpq's local view of a connection of Qt's PostgreSQL driver.
#include "postgresqlclient_p.h"

#include <QtCore/QVariant>
#include <QtSql/QSqlDriver>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Orv {
namespace PostgreSqlClient {

namespace {

// libpq's public prototypes, with the connection opaque.
using ParameterStatus = const char *(*)(const void *conn, const char *paramName);
using TransactionStatus = int (*)(const void *conn);

struct Api
{
    ParameterStatus parameterStatus = nullptr;
    TransactionStatus transactionStatus = nullptr;
};

// Only the libpq already in the process can be the driver's: nothing is loaded.
// Its soname has been libpq.so.5 since PostgreSQL 8.2.
Api resolve()
{
    Api api;
#if defined(Q_OS_WIN)
    HMODULE lib = GetModuleHandleW(L"libpq.dll");
    if (!lib)
        return api;
    api.parameterStatus = reinterpret_cast<ParameterStatus>(GetProcAddress(lib, "PQparameterStatus"));
    api.transactionStatus = reinterpret_cast<TransactionStatus>(GetProcAddress(lib, "PQtransactionStatus"));
#else
#if defined(Q_OS_DARWIN)
    void *lib = dlopen("libpq.5.dylib", RTLD_LAZY | RTLD_NOLOAD);
#else
    void *lib = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
#endif
    if (!lib)
        return api;
    api.parameterStatus = reinterpret_cast<ParameterStatus>(dlsym(lib, "PQparameterStatus"));
    api.transactionStatus = reinterpret_cast<TransactionStatus>(dlsym(lib, "PQtransactionStatus"));
    // The handle is kept: the driver's plugin holds the library for the process.
#endif
    if (!api.parameterStatus || !api.transactionStatus)
        api = Api();
    return api;
}

const Api &api()
{
    // Resolved by the first connection that asks, once for every thread.
    static const Api resolved = resolve();
    return resolved;
}

} // namespace

const void *connection(const QSqlDriver *driver)
{
    if (!driver || !driver->isOpen() || !api().parameterStatus)
        return nullptr;
    // Documented by QSqlDriver::handle(): Qt's PostgreSQL driver hands its PGconn *.
    static const int pgconnType = QMetaType::type("PGconn*");
    const QVariant handle = driver->handle();
    const int type = handle.userType();
    if (type == QMetaType::UnknownType
            || (type != pgconnType && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

const char *parameter(const void *connection, const char *name)
{
    return connection ? api().parameterStatus(connection, name) : nullptr;
}

TransactionState transactionState(const void *connection)
{
    if (!connection)
        return Unknown;
    const int state = api().transactionStatus(connection);
    return state >= Idle && state <= Unknown ? TransactionState(state) : Unknown;
}

} // namespace PostgreSqlClient
} // namespace Orv
