// SPDX-License-Identifier: MIT
// Reading the declared schema of a database class from its meta-object: the tables
// of ORV_DECLARE_TABLE(), the version, and the relations between them.
#ifndef ORV_SCHEMAREADER_P_H
#define ORV_SCHEMAREADER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QMap>
#include <QtCore/QString>

struct QMetaObject;

namespace Orv {

class DatabaseModel;

namespace SchemaReader {

// Empty when every table class that databaseClass declares is known to the
// meta-type system, which reading it needs; else what to do about the first that
// is not.
QString unregisteredTable(const QMetaObject *databaseClass);

// Appends to model the tables that databaseClass declares, sets its version, and
// points each relation of model's tables at its master; classTables receives the
// table name of each declared class. Call unregisteredTable() first.
void read(const QMetaObject *databaseClass, DatabaseModel *model, QMap<QString, QString> *classTables);

} // namespace SchemaReader

} // namespace Orv

#endif // ORV_SCHEMAREADER_P_H
