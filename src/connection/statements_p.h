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

#include <QtCore/QVariant>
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
// The application's statement sql with values for its ? placeholders, in order,
// or for its :name placeholders, which become ?; failed (SqlStatement::error) when
// placeholders and values do not match. Placeholders in literals, quoted names and
// comments are text; backslashEscapes: a backslash escapes in '...' (MariaDB
// without NO_BACKSLASH_ESCAPES).
SqlStatement applicationStatement(const QString &sql, const QVariantList &values, bool backslashEscapes);
SqlStatement applicationStatement(const QString &sql, const QVariantMap &values, bool backslashEscapes);
// Whether the session of db reads a backslash in '...' as an escape.
bool backslashEscapes(Database *db);
// Runs the application's statement on query: as the session stands without values,
// bound under the settings of the connection's opening with them (execute()'s
// Prepare); false, with db's lastError() set, when it fails or was refused.
bool runApplication(Database *db, QSqlQuery *query, const SqlStatement &statement, RowsLog *rows);

} // namespace Statements

} // namespace Orv

#endif // ORV_STATEMENTS_P_H
