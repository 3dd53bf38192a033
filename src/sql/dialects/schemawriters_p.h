// SPDX-License-Identifier: MIT
// The schema writers of the built-in dialects, where their servers take schema changes
// otherwise than the common writer writes them.
#ifndef ORV_SCHEMAWRITERS_P_H
#define ORV_SCHEMAWRITERS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include "sqlschemawriter.h"

namespace Orv {

// SQLite takes one change per ALTER TABLE and changes no column in place: added
// and dropped columns get a statement each, anything else rebuilds the table
// with its rows. The caller runs the list in one transaction.
class SqliteSchemaWriter : public SqlSchemaWriter
{
public:
    using SqlSchemaWriter::SqlSchemaWriter;

    QStringList tableChanges(TableModel *oldTable, TableModel *newTable) override;
    bool rewritesTable(TableModel *oldTable, TableModel *newTable) const override;

private:
    bool needsRebuild(TableModel *oldTable, TableModel *newTable) const;
    QStringList rebuildTable(TableModel *oldTable, TableModel *newTable);
};

// PostgreSQL changes a column's type, NOT NULL and default as items of their own,
// and has geography through PostGIS only.
class PostgreSqlSchemaWriter : public SqlSchemaWriter
{
public:
    using SqlSchemaWriter::SqlSchemaWriter;
    using SqlSchemaWriter::diff;

    QString diff(FieldModel *oldField, FieldModel *newField) override;
    QStringList migrationCommands(const DatabaseModel &lastModel,
                                  const DatabaseModel &newModel) override;
    QString migrationError(const QString &statement, const QSqlError &error) const override;
};

// MariaDB and MySQL keep date-times in columns of two forms, which a change of
// the column keeps.
class MySqlSchemaWriter : public SqlSchemaWriter
{
public:
    using SqlSchemaWriter::SqlSchemaWriter;

    QString fieldDeclare(FieldModel *field) override;
    QString columnChange(const QString &tableName, FieldModel *oldField, FieldModel *newField) override;
};

// T-SQL's ALTER TABLE takes one change of a column at a time.
class SqlServerSchemaWriter : public SqlSchemaWriter
{
public:
    using SqlSchemaWriter::SqlSchemaWriter;
    using SqlSchemaWriter::diff;

    QString diff(FieldModel *oldField, FieldModel *newField) override;
    QStringList tableChanges(TableModel *oldTable, TableModel *newTable) override;
    QString columnChange(const QString &tableName, FieldModel *oldField, FieldModel *newField) override;
};

} // namespace Orv

#endif // ORV_SCHEMAWRITERS_P_H
