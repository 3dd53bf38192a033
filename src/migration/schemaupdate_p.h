// SPDX-License-Identifier: MIT
// SchemaUpdate: one run of the schema update, what the live database holds and what the
// class recorded of it.
#ifndef ORV_SCHEMAUPDATE_P_H
#define ORV_SCHEMAUPDATE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "databasemodel.h"

QT_FORWARD_DECLARE_CLASS(QSqlQuery)
QT_FORWARD_DECLARE_CLASS(QSqlRecord)

namespace Orv {

class DatabasePrivate;
class RowsLog;
class SqlGeneratorBase;
class SqlSchemaWriter;
class TableModel;

// One run of the schema update of a database class: what the live database
// holds, what the class recorded of it, and the last model a migration starts
// from. A class acts on its own change-log rows only, and the last model leaves
// out what it did not make, so that no statement drops it.
class SchemaUpdate
{
public:
    SchemaUpdate(DatabasePrivate *database, const QString &ownerName);
    ~SchemaUpdate();
    Q_DISABLE_COPY(SchemaUpdate)

    DatabasePrivate *d;
    SqlGeneratorBase *generator;
    // The generator's schema writer: names as the server matches them, the plan.
    SqlSchemaWriter *schema;
    QString owner;
    // Live base tables by name key, with the name the catalog gives them.
    QHash<QString, QString> liveTables;
    // The models made for this update, freed with it.
    QList<TableModel *> made;

    // This class's newest readable record, and what it says the class made, by key.
    bool readable = false;
    DatabaseModel recorded{QString()};
    QSet<QString> createdTables;
    QSet<QString> createdColumns;
    // The record's primary key and auto-increment column of each table, by table key:
    // its table models carry no key marks.
    QHash<QString, QString> recordedKeys;
    QHash<QString, QString> recordedAutoIncrements;

    // The last model, and what the migration from it makes.
    DatabaseModel last{QString()};
    QStringList madeTables;
    QStringList madeColumns;
    // Live columns of a table in the last model that it does not list.
    QHash<TableModel *, QStringList> unmanaged;
    // A table adopted, or a table or column kept that the record lists and the class
    // no longer declares: warned of now, and recorded, so that the next openings
    // find nothing to warn of, though nothing is to be migrated.
    bool keptSomething = false;

    // A first look, without the schema lock: it writes nothing, and keeps its
    // warnings until logWarnings(), as a pass under the lock may decide instead.
    bool probing = false;
    // Set by a first look that found something to write before the record can be read.
    bool needsLock = false;
    QStringList warnings;
    void warn(const QString &message);
    void logWarnings();

    QString key(const QString &name) const;
    QString columnKey(const QString &table, const QString &column) const;
    // Records the failure of open(); always false.
    bool fail(const QString &message);
    bool exec(QSqlQuery &query, const QString &sql, QString *error, RowsLog *rows = nullptr);

    // Reads of the live database; each fails open() when the database can't answer.
    bool readTables();
    bool readColumns(const QString &catalogTable, QSqlRecord *record);
    bool countRows(const QString &table, qlonglong *rows);

    // The change log's name as the catalog lists it; empty when there is none.
    QString changeLog() const;

    // The change log's own migration: rows name the class that wrote them, and
    // rows from before belong to the first class that reads them. A first look
    // only sets needsLock when there is something to do.
    bool prepareChangeLog(const TableModel *declared);

    // Reads this class's newest row; false only when it could not be read. A row
    // that is read but fails the check counts as none.
    bool readRecord(const QString &declaredVersion);

    TableModel *byKey(const DatabaseModel &model, const QString &k) const;

    // Whether the record describes a later schema of this class than the declared
    // one: a higher version, or at the same version tables or columns it made that
    // the declarations lack, or a column they would make narrower (a later build of
    // that version made them). No statement runs from such a record.
    bool recordIsNewer(const DatabaseModel &declaredModel);
    // What a later build of the declared version made, when recordIsNewer() found
    // the versions equal.
    QStringList laterItems;
    // open() on a newer schema: nothing runs and nothing is recorded. True, with one
    // warning, when the live tables serve the declarations; otherwise the failure
    // names both versions and what does not serve them.
    bool keepNewerSchema(const DatabaseModel &declaredModel);
    // Whether the live table has the declared primary key, for a table the record
    // does not describe.
    bool hasLivePrimaryKey(const QString &liveName, const TableModel *declared);

    // The last model: what the live database holds of the recorded and the declared
    // tables, described by the record where it has the column, by the declaration
    // where it does not. What neither lists, and what this class did not make, is
    // left out, so that no statement touches it.
    bool planLastModel(const DatabaseModel &declaredModel);
    bool planTable(const QString &k, TableModel *recordedTable, TableModel *declared);

    // A table written afresh keeps only the columns of the last model, so one with
    // columns outside it is not rebuilt; the rows of the others are counted.
    bool checkRebuilds(const DatabaseModel &declaredModel, QHash<QString, qlonglong> *rowsBefore);

    // The record says what the database holds: every declared table and column,
    // and every row of a rebuilt table.
    bool verify(const DatabaseModel &declaredModel, const QHash<QString, qlonglong> &rowsBefore);

    // What this class made: what its record said, less what is not declared any
    // more, and what this migration made.
    void owned(const DatabaseModel &declaredModel, QStringList *tables, QStringList *columns) const;
};

} // namespace Orv

#endif // ORV_SCHEMAUPDATE_P_H
