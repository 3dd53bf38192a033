// SPDX-License-Identifier: MIT
// What libpq knows of a connection of Qt's PostgreSQL driver, read without a round trip.
#ifndef ORV_POSTGRESQLCLIENT_P_H
#define ORV_POSTGRESQLCLIENT_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/qglobal.h>

QT_FORWARD_DECLARE_CLASS(QSqlDriver)

namespace Orv {

// What libpq knows of a connection of Qt's PostgreSQL driver without asking the
// server: the settings the server reported (ParameterStatus messages) and the
// transaction state of the last ReadyForQuery. The library does not link libpq:
// the driver's plugin has loaded it, and the two functions are taken from it.
namespace PostgreSqlClient {

// As libpq's PGTransactionStatusType.
enum TransactionState { Idle, Active, InTransaction, InError, Unknown };

// The libpq connection of \a driver, a QPSQL driver; null when it has none (closed,
// another driver) or libpq could not be found in the process.
const void *connection(const QSqlDriver *driver);
// The value of the reported setting \a name, as libpq keeps it; null when the server
// did not report it.
const char *parameter(const void *connection, const char *name);
TransactionState transactionState(const void *connection);

} // namespace PostgreSqlClient

} // namespace Orv

#endif // ORV_POSTGRESQLCLIENT_P_H
