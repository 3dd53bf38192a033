// SPDX-License-Identifier: MIT
// The built-in dialects' schema statements: SQLite's table rebuilds, PostgreSQL's column
// items and PostGIS, the column forms MariaDB and SQL Server keep, T-SQL's one change a statement.
#include "schemawriters_p.h"

#include <QtSql/QSqlError>

#include "serverprofile_p.h"
#include "spatialvalues_p.h"
#include "sqlgeneratorbase.h"
#include "tablemodel.h"

namespace Orv {

namespace {

// Whether the profile lists the column tableName.column among the ones that keep a
// form of their own (SqlGeneratorBase::columnFormsCommand()).
bool keepsOwnForm(const SqlSchemaWriter *writer, const QString &tableName, const QString &column)
{
    const QSet<QString> &forms = writer->generator()->profile()->columnForms;
    if (forms.isEmpty() || tableName.isEmpty())
        return false;
    return forms.contains(writer->nameKey(tableName) + QLatin1Char('.') + writer->nameKey(column));
}

} // namespace

// --- SQLite ------------------------------------------------------------------

bool SqliteSchemaWriter::rewritesTable(TableModel *oldTable, TableModel *newTable) const
{
    return oldTable && newTable && needsRebuild(oldTable, newTable);
}

bool SqliteSchemaWriter::needsRebuild(TableModel *oldTable, TableModel *newTable) const
{
    const QString oldKey = oldTable->primaryKey();
    const QString newKey = newTable->primaryKey();
    // DROP COLUMN arrived in SQLite 3.35; with the version unknown, rebuild.
    const bool dropSupported = generator()->hasFeature(SqlGeneratorBase::DropColumn);

    const QList<FieldModel *> oldFields = oldTable->fields();
    for (const FieldModel *f : oldFields) {
        const FieldModel *n = fieldByKey(newTable, f->name);
        if (n) {
            if (*n != *f)
                return true;
        } else if (!dropSupported || nameKey(f->name) == nameKey(oldKey) || f->isUnique) {
            return true;
        }
    }

    const QList<FieldModel *> newFields = newTable->fields();
    for (const FieldModel *f : newFields) {
        if (fieldByKey(oldTable, f->name))
            continue;
        // A column added by ALTER TABLE may be neither key nor NOT NULL without default.
        if (f->notNull || f->name == newKey || f->isUnique)
            return true;
    }
    return false;
}

QStringList SqliteSchemaWriter::tableChanges(TableModel *oldTable, TableModel *newTable)
{
    if (needsRebuild(oldTable, newTable))
        return rebuildTable(oldTable, newTable);

    const SqlGeneratorBase *g = generator();
    const QString name = newTable->name();
    QStringList ret;
    const QList<FieldModel *> oldFields = oldTable->fields();
    for (const FieldModel *f : oldFields)
        if (!fieldByKey(newTable, f->name))
            ret.append(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(g->quotedName(name), schemaIdentifier(f->name)));
    const QList<FieldModel *> newFields = newTable->fields();
    for (FieldModel *f : newFields)
        if (!fieldByKey(oldTable, f->name))
            ret.append(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(g->quotedName(name), fieldDeclare(f)));
    return ret;
}

QStringList SqliteSchemaWriter::rebuildTable(TableModel *oldTable, TableModel *newTable)
{
    const SqlGeneratorBase *g = generator();
    const QString name = newTable->name();
    const QString temporary = name + QLatin1String("__rebuild");

    QString create = diff(nullptr, newTable);
    const QString head = QLatin1String("CREATE TABLE ") + g->quotedName(name) + QLatin1String(" \n");
    create.replace(0, head.size(), QLatin1String("CREATE TABLE ") + g->quotedName(temporary) + QLatin1String(" \n"));

    QStringList target;
    QStringList source;
    const QList<FieldModel *> newFields = newTable->fields();
    for (const FieldModel *f : newFields) {
        if (const FieldModel *old = fieldByKey(oldTable, f->name)) {
            target.append(g->quotedName(f->name));
            source.append(schemaIdentifier(old->name));
        }
    }

    QStringList ret;
    ret.append(create);
    if (!target.isEmpty())
        ret.append(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                   .arg(g->quotedName(temporary), target.join(QStringLiteral(", ")),
                        source.join(QStringLiteral(", ")), g->quotedName(name)));
    ret.append(QLatin1String("DROP TABLE ") + g->quotedName(name));
    ret.append(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(g->quotedName(temporary), g->quotedName(name)));
    return ret;
}

// --- PostgreSQL --------------------------------------------------------------

// One item per change of the column: its type, its NOT NULL flag, its default.
QString PostgreSqlSchemaWriter::diff(FieldModel *oldField, FieldModel *newField)
{
    if (oldField && newField && *oldField == *newField)
        return QString();

    if (!newField)
        return oldField ? QLatin1String("DROP COLUMN ") + schemaIdentifier(oldField->name) : QString();
    if (!oldField)
        return QLatin1String("ADD COLUMN ") + fieldDeclare(newField);

    SqlGeneratorBase *g = generator();
    const QString column = QLatin1String("ALTER COLUMN ") + g->quotedName(newField->name);
    QStringList items;
    const QString oldType = g->fieldType(oldField);
    const QString newType = g->fieldType(newField);
    if (oldType != newType) {
        QString item = column + QLatin1String(" TYPE ") + newType;
        // A length alone converts by itself; another type is cast, or the server
        // refuses the change (text to number, for one).
        if (oldField->type != newField->type)
            item += QStringLiteral(" USING %1::%2").arg(g->quotedName(newField->name), newType);
        items.append(item);
    }
    if (oldField->notNull != newField->notNull)
        items.append(column + (newField->notNull ? QLatin1String(" SET NOT NULL")
                                                 : QLatin1String(" DROP NOT NULL")));
    if (oldField->defaultValue != newField->defaultValue) {
        if (newField->defaultValue.isEmpty())
            items.append(column + QLatin1String(" DROP DEFAULT"));
        else
            items.append(column + QLatin1String(" SET DEFAULT ") + g->stringLiteral(newField->defaultValue));
    }
    if (items.isEmpty())
        return QString();
    return items.join(QStringLiteral(",\n"));
}

static bool hasGeography(const DatabaseModel &model)
{
    for (const TableModel *t : model) {
        const QList<FieldModel *> fields = t->fields();
        for (const FieldModel *f : fields)
            if (SpatialValues::kindOf(int(f->type)) == SpatialValues::Geography)
                return true;
    }
    return false;
}

// Geography comes with PostGIS, which a database has once it was created there.
QStringList PostgreSqlSchemaWriter::migrationCommands(const DatabaseModel &lastModel,
                                                      const DatabaseModel &newModel)
{
    QStringList commands = SqlSchemaWriter::migrationCommands(lastModel, newModel);
    if (!commands.isEmpty() && hasGeography(newModel))
        commands.prepend(QStringLiteral("CREATE EXTENSION IF NOT EXISTS postgis"));
    return commands;
}

QString PostgreSqlSchemaWriter::migrationError(const QString &statement, const QSqlError &error) const
{
    if (statement.startsWith(QLatin1String("CREATE EXTENSION")))
        return QStringLiteral("geography columns need PostGIS, which this PostgreSQL server could not "
                              "provide (install it on the server, or create the extension as a "
                              "superuser): %1").arg(error.text());
    return SqlSchemaWriter::migrationError(statement, error);
}

// --- MariaDB and MySQL -------------------------------------------------------

// The comment that marks a DATETIME column holding UTC, which the generator's
// columnFormsCommand() looks for. Columns of earlier versions have none and hold
// local wall-clock time, which they keep.
static const char utcComment[] = "UTC";

// New DATETIME columns hold UTC, so that the hour the clocks repeat in autumn keeps
// its two moments apart; TIMESTAMP would, but ends in 2038.
QString MySqlSchemaWriter::fieldDeclare(FieldModel *field)
{
    QString declare = SqlSchemaWriter::fieldDeclare(field);
    if (field->type == QVariant::DateTime)
        declare += QLatin1String(" COMMENT '") + QLatin1String(utcComment) + QLatin1Char('\'');
    return declare;
}

// A live column keeps what it holds: one of local times stays so when it changes,
// as the server converts nothing, and a UTC one keeps its mark, which MODIFY would drop.
QString MySqlSchemaWriter::columnChange(const QString &tableName, FieldModel *oldField,
                                        FieldModel *newField)
{
    if (oldField && newField && newField->type == QVariant::DateTime && *oldField != *newField
            && !keepsOwnForm(this, tableName, oldField->name))
        return QLatin1String("MODIFY COLUMN ") + SqlSchemaWriter::fieldDeclare(newField);
    return SqlSchemaWriter::columnChange(tableName, oldField, newField);
}

// --- SQL Server --------------------------------------------------------------

QString SqlServerSchemaWriter::diff(FieldModel *oldField, FieldModel *newField)
{
    if (oldField && newField && *oldField == *newField)
        return QString();

    if (newField)
        return (oldField ? QLatin1String("ALTER COLUMN ") : QLatin1String("ADD "))
                + fieldDeclare(newField);
    if (oldField)
        return QLatin1String("DROP COLUMN ") + schemaIdentifier(oldField->name);
    return QString();
}

// T-SQL takes one ALTER COLUMN per ALTER TABLE and does not mix ADD and DROP
// items in one list: each change of a column is a statement of its own.
QStringList SqlServerSchemaWriter::tableChanges(TableModel *oldTable, TableModel *newTable)
{
    QStringList ret;
    const QStringList items = columnChanges(oldTable, newTable);
    for (const QString &item : items)
        ret.append(QStringLiteral("ALTER TABLE %1 %2").arg(newTable->name(), item));
    return ret;
}

// A column of local times (a DATETIME2 or DATETIME of an earlier version, which the
// profile lists) stays one: made a DATETIMEOFFSET, its values would be taken for UTC.
QString SqlServerSchemaWriter::columnChange(const QString &tableName, FieldModel *oldField,
                                            FieldModel *newField)
{
    if (oldField && newField && newField->type == QVariant::DateTime && *oldField != *newField
            && keepsOwnForm(this, tableName, oldField->name))
        return QLatin1String("ALTER COLUMN ") + generator()->quotedName(newField->name)
                + QLatin1String(" DATETIME2(3)")
                + (newField->notNull ? QLatin1String(" NOT NULL") : QLatin1String(""));
    return SqlSchemaWriter::columnChange(tableName, oldField, newField);
}

} // namespace Orv
