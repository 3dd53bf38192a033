// SPDX-License-Identifier: MIT
// SqlSchemaWriter: a dialect's schema statements (CREATE and ALTER TABLE, the migration
// from one model to another), apart from the writer of the data statements.
#ifndef ORV_SQLSCHEMAWRITER_H
#define ORV_SQLSCHEMAWRITER_H

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "defines.h"
#include "databasemodel.h"

QT_FORWARD_DECLARE_CLASS(QSqlError)

namespace Orv {

class SqlGeneratorBase;
class TableModel;
struct FieldModel;
struct RelationModel;

/// \brief The schema statements of a dialect: what a migration runs.
///
/// Each generator owns one (SqlGeneratorBase::schemaWriter()), made by the
/// dialect's constructor; the generator's functions of the same names forward to
/// it. It writes through its generator: column types (SqlGeneratorBase::fieldType()),
/// quoted names and literals. A dialect derives from it where its server takes
/// schema changes otherwise:
///  - column declarations: fieldDeclare(); one column's change: diff(FieldModel*, FieldModel*),
///    and columnChange() for a live column that keeps a form of its own;
///  - the changes of one table: tableChanges(), and rewritesTable() when they write
///    the table afresh;
///  - the whole migration: migrationCommands(), and migrationError() for what a
///    failed statement of it means.
/// How the server compares and lists names (catalogName(), nameKey()) follows the
/// generator's features (SqlGeneratorBase::hasFeature()).
class ORV_EXPORT SqlSchemaWriter
{
public:
    /// The schema writer of \a generator, which owns it.
    explicit SqlSchemaWriter(SqlGeneratorBase *generator);
    /// Destroys the writer.
    virtual ~SqlSchemaWriter();

    /// The generator whose column types, names and literals the statements use.
    SqlGeneratorBase *generator() const { return _generator; }

    /// The CREATE TABLE statement of \a table; null without one.
    QString createTable(TableModel *table);
    /// The declaration of \a field in a CREATE or ALTER TABLE.
    virtual QString fieldDeclare(FieldModel *field);
    /// The declaration of the foreign key \a relation; null when its master table is unknown.
    QString relationDeclare(const RelationModel *relation);

    /// The statements that turn the schema \a lastModel into \a newModel; never a drop of a table.
    QStringList diff(DatabaseModel lastModel, DatabaseModel newModel);
    /// The change of one column from \a oldField to \a newField; null if none.
    virtual QString diff(FieldModel *oldField, FieldModel *newField);
    /// The change of the column \a oldField of the live table \a tableName to \a newField,
    /// for a dialect whose live column may keep a form the declaration can't tell;
    /// the base: diff(oldField, newField).
    virtual QString columnChange(const QString &tableName, FieldModel *oldField, FieldModel *newField);
    /// The statements that turn the existing table \a oldTable into \a newTable
    /// (both given, and different): by default the one ALTER TABLE of diff(); servers
    /// that take fewer changes per statement return several.
    virtual QStringList tableChanges(TableModel *oldTable, TableModel *newTable);
    /// The statement that turns \a oldTable into \a newTable; null if none.
    QString diff(TableModel *oldTable, TableModel *newTable);
    /// The foreign-key changes between \a oldTable and \a newTable; null if none.
    QString diffRelation(TableModel *oldTable, TableModel *newTable);
    /// The change of one foreign key; null if none.
    QString diff(RelationModel *oldRel, RelationModel *newRel);

    /// The statements of a migration from \a lastModel to \a newModel: diff(), and
    /// what a server needs before them.
    virtual QStringList migrationCommands(const DatabaseModel &lastModel,
                                          const DatabaseModel &newModel);
    /// What the failure \a error of \a statement, one of the migrationCommands(), means.
    virtual QString migrationError(const QString &statement, const QSqlError &error) const;
    /// Whether the migration from \a oldTable to \a newTable writes the table
    /// afresh and copies its rows, so that live columns outside \a oldTable would be lost.
    virtual bool rewritesTable(TableModel *oldTable, TableModel *newTable) const;

    /// How the server lists the name \a declaredName in its catalog.
    QString catalogName(const QString &declaredName) const;
    /// The form under which the server tells names apart, so that a table or
    /// column is never dropped or made again for a change of letter case.
    QString nameKey(const QString &name) const;
    /// \a name, taken from a recorded model, as a schema statement must write it.
    QString schemaIdentifier(const QString &name) const;
    /// The table of \a model named \a name, matched as the server matches names.
    TableModel *tableByKey(const DatabaseModel &model, const QString &name) const;
    /// The field of \a table named \a name, matched as the server matches names;
    /// the first of them when a recorded table spells one name twice.
    FieldModel *fieldByKey(const TableModel *table, const QString &name) const;

    /// The names of the tables of both models, each once, old ones first.
    QStringList tableNames(const DatabaseModel &lastModel, const DatabaseModel &newModel) const;
    /// The items of the ALTER TABLE that turns \a oldTable into \a newTable.
    QStringList columnChanges(TableModel *oldTable, TableModel *newTable);

private:
    Q_DISABLE_COPY(SqlSchemaWriter)

    SqlGeneratorBase *_generator;
};

} // namespace Orv

#endif // ORV_SQLSCHEMAWRITER_H
