// SPDX-License-Identifier: MIT
// The generator's schema functions, which its schema writer writes.
#include "sqlgeneratorbase.h"
#include "sqlschemawriter.h"

namespace Orv {

// Hands schema work to the generator's schema writer: each function passes its arguments to the
// member of the same name on _schema and returns that result as it came, adding no check, cache or
// conversion. _schema must therefore be set before any of them is called, and a change to the SQL
// text belongs in the writer, not here.
QString SqlGeneratorBase::createTable(TableModel *table)
{
    return _schema->createTable(table);
}

QString SqlGeneratorBase::fieldDeclare(FieldModel *field)
{
    return _schema->fieldDeclare(field);
}

QString SqlGeneratorBase::relationDeclare(const RelationModel *relation)
{
    return _schema->relationDeclare(relation);
}

// The writer's pointer is returned untested, so a null result would reach the caller as null.
TableModel *SqlGeneratorBase::tableByKey(const DatabaseModel &model, const QString &name) const
{
    return _schema->tableByKey(model, name);
}

FieldModel *SqlGeneratorBase::fieldByKey(const TableModel *table, const QString &name) const
{
    return _schema->fieldByKey(table, name);
}

QStringList SqlGeneratorBase::tableNames(const DatabaseModel &lastModel,
                                         const DatabaseModel &newModel) const
{
    return _schema->tableNames(lastModel, newModel);
}

QStringList SqlGeneratorBase::diff(DatabaseModel lastModel, DatabaseModel newModel)
{
    return _schema->diff(lastModel, newModel);
}

// Takes the same two table pointers as diff() but returns a list; C++ can't overload on the return
// type alone, so it needs a name of its own.
QStringList SqlGeneratorBase::tableChanges(TableModel *oldTable, TableModel *newTable)
{
    return _schema->tableChanges(oldTable, newTable);
}

// The argument types alone choose among the diff() overloads. A bare nullptr for one side works
// when the other is a typed pointer; with nullptr on both sides the field, table and relation
// overloads are ambiguous.
QString SqlGeneratorBase::diff(FieldModel *oldField, FieldModel *newField)
{
    return _schema->diff(oldField, newField);
}

QString SqlGeneratorBase::columnChange(const QString &tableName, FieldModel *oldField,
                                       FieldModel *newField)
{
    return _schema->columnChange(tableName, oldField, newField);
}

QStringList SqlGeneratorBase::columnChanges(TableModel *oldTable, TableModel *newTable)
{
    return _schema->columnChanges(oldTable, newTable);
}

QString SqlGeneratorBase::diff(TableModel *oldTable, TableModel *newTable)
{
    return _schema->diff(oldTable, newTable);
}

// Its parameters are exactly those of the table diff(), so it could not be another overload of
// that name.
QString SqlGeneratorBase::diffRelation(TableModel *oldTable, TableModel *newTable)
{
    return _schema->diffRelation(oldTable, newTable);
}

QString SqlGeneratorBase::diff(RelationModel *oldRel, RelationModel *newRel)
{
    return _schema->diff(oldRel, newRel);
}

QStringList SqlGeneratorBase::migrationCommands(const DatabaseModel &lastModel,
                                                const DatabaseModel &newModel)
{
    return _schema->migrationCommands(lastModel, newModel);
}

QString SqlGeneratorBase::migrationError(const QString &statement, const QSqlError &error) const
{
    return _schema->migrationError(statement, error);
}

bool SqlGeneratorBase::rewritesTable(TableModel *oldTable, TableModel *newTable) const
{
    return _schema->rewritesTable(oldTable, newTable);
}

QString SqlGeneratorBase::catalogName(const QString &declaredName) const
{
    return _schema->catalogName(declaredName);
}

QString SqlGeneratorBase::nameKey(const QString &name) const
{
    return _schema->nameKey(name);
}

QString SqlGeneratorBase::schemaIdentifier(const QString &name) const
{
    return _schema->schemaIdentifier(name);
}

} // namespace Orv
