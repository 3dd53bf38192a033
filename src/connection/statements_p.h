// SPDX-License-Identifier: MIT
// The connection's internal interface for the query layer: running a query's
// statement and recording its failure, through functions only.
#ifndef ORV_STATEMENTS_P_H
#define ORV_STATEMENTS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtSql/QSqlError>

QT_FORWARD_DECLARE_CLASS(QSqlQuery)

namespace Orv {

class Database;
class RowsLog;
class SqlStatement;

namespace Statements {

// Runs statement on query where every statement of the library runs (logged on
// orv.sql), prepared and bound when it has values; false, with db's lastError()
// set, when it fails. rows counts the rows of a select as they are read.
bool run(Database *db, QSqlQuery *query, const SqlStatement &statement, RowsLog *rows);
// Records error, the driver's, as db's lastError() (a lost connection closes it)
// and returns what lastError() says now.
QSqlError driverFailed(Database *db, const QSqlError &error);
// Sets db's lastError() to a failure of the library's own.
void setLastError(Database *db, const QSqlError &error);

} // namespace Statements

} // namespace Orv

#endif // ORV_STATEMENTS_P_H
