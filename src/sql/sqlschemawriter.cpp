// SPDX-License-Identifier: MIT
// The schema statements every dialect shares: column declarations, foreign keys and
// the diff that turns one model into another.
#include "sqlschemawriter.h"

#include <QtSql/QSqlError>

#include "sqlgeneratorbase.h"
#include "tablemodel.h"

namespace Orv {

// Turns the difference between two database models into schema statements, with names and column
// types written by the generator. The model diff pairs tables by nameKey(), writes a CREATE TABLE
// for a new one and a DROP TABLE for one that is gone, and hands a changed pair to tableChanges(),
// which here joins the column changes into one ALTER TABLE. The virtual functions on that path are
// where a dialect steps in. Foreign keys go a separate way, through diffRelation(), which the base
// diff does not call. A null string stands for no change.
SqlSchemaWriter::SqlSchemaWriter(SqlGeneratorBase *generator)
    : _generator(generator)
{
}

SqlSchemaWriter::~SqlSchemaWriter() = default;

QString SqlSchemaWriter::createTable(TableModel *table)
{
    return table ? diff(nullptr, table) : QString();
}

QString SqlSchemaWriter::fieldDeclare(FieldModel *field)
{
    QString declare = _generator->quotedName(field->name) + QLatin1Char(' ')
            + _generator->fieldType(field);
    if (field->notNull)
        declare += QLatin1String(" NOT NULL");
    return declare;
}

QString SqlSchemaWriter::relationDeclare(const RelationModel *relation)
{
    // The master's key column is known only through its table.
    if (!relation || !relation->masterTable)
        return QString();
    // One arg() call fills all three places in a single pass, so a name that itself contains %2 is
    // not taken for a placeholder.
    return QStringLiteral("FOREIGN KEY (%1) REFERENCES %2(%3)")
            .arg(_generator->quotedName(relation->localColumn),
                 _generator->quotedName(relation->masterTable->name()),
                 _generator->quotedName(relation->masterTable->primaryKey()));
}

// Tables and columns are matched the way the server tells names apart, so that
// a record that spells a name in other letters names the same object.
TableModel *SqlSchemaWriter::tableByKey(const DatabaseModel &model, const QString &name) const
{
    const QString key = nameKey(name);
    for (TableModel *t : model)
        if (nameKey(t->name()) == key)
            return t;
    return nullptr;
}

FieldModel *SqlSchemaWriter::fieldByKey(const TableModel *table, const QString &name) const
{
    const QString key = nameKey(name);
    const QList<FieldModel *> fields = table->fields();
    for (FieldModel *f : fields)
        if (nameKey(f->name) == key)
            return f;
    return nullptr;
}

// Keys decide what is the same table, names keep the first spelling met. With case-insensitive
// names, Users in the old model and users in the new one share the key users, and only Users is
// returned; diff() then finds both tables through it.
QStringList SqlSchemaWriter::tableNames(const DatabaseModel &lastModel,
                                        const DatabaseModel &newModel) const
{
    QStringList names;
    QStringList keys;
    for (const DatabaseModel *model : {&lastModel, &newModel}) {
        for (const TableModel *t : *model) {
            const QString key = nameKey(t->name());
            if (keys.contains(key))
                continue;
            keys.append(key);
            names.append(t->name());
        }
    }
    return names;
}

QStringList SqlSchemaWriter::diff(DatabaseModel lastModel, DatabaseModel newModel)
{
    QStringList ret;
    const QStringList names = tableNames(lastModel, newModel);
    for (const QString &name : names) {
        TableModel *oldTable = tableByKey(lastModel, name);
        TableModel *newTable = tableByKey(newModel, name);
        if (oldTable && newTable) {
            // Equal pairs are left out here, so tableChanges() is called only with two tables that
            // differ, as its overrides may expect.
            if (*oldTable != *newTable)
                ret.append(tableChanges(oldTable, newTable));
            continue;
        }
        // The name came from one of the models, so exactly one of the two tables is null here and
        // the result is a CREATE TABLE or a DROP TABLE.
        const QString sql = diff(oldTable, newTable);
        if (!sql.isEmpty())
            ret.append(sql);
    }
    return ret;
}

QStringList SqlSchemaWriter::tableChanges(TableModel *oldTable, TableModel *newTable)
{
    const QString sql = diff(oldTable, newTable);
    return sql.isEmpty() ? QStringList() : QStringList(sql);
}

// Gives an item of an ALTER TABLE, not a whole statement: two differing fields give MODIFY COLUMN,
// a new one alone ADD COLUMN, an old one alone DROP COLUMN. Equal fields, or none at all, give
// null, which columnChanges() leaves out.
QString SqlSchemaWriter::diff(FieldModel *oldField, FieldModel *newField)
{
    if (oldField && newField && *oldField == *newField)
        return QString();

    if (newField)
        return (oldField ? QLatin1String("MODIFY COLUMN ") : QLatin1String("ADD COLUMN "))
                + fieldDeclare(newField);
    if (oldField)
        return QLatin1String("DROP COLUMN ") + schemaIdentifier(oldField->name);
    return QString();
}

QString SqlSchemaWriter::columnChange(const QString &tableName, FieldModel *oldField,
                                      FieldModel *newField)
{
    Q_UNUSED(tableName)
    return diff(oldField, newField);
}

QStringList SqlSchemaWriter::columnChanges(TableModel *oldTable, TableModel *newTable)
{
    // Old columns come first in their own order, then those only the new table has. From (id,
    // name) to (id, email) the list is id, name, email; with id unchanged, that gives a DROP
    // COLUMN for name and then an ADD COLUMN for email.
    QStringList names = oldTable->fieldsNames();
    const QList<FieldModel *> newFields = newTable->fields();
    for (const FieldModel *f : newFields)
        if (!fieldByKey(oldTable, f->name))
            names.append(f->name);

    QStringList columns;
    for (const QString &name : qAsConst(names)) {
        const QString sql = columnChange(oldTable->name(), fieldByKey(oldTable, name),
                                         fieldByKey(newTable, name));
        // Only a null string is skipped; an override of columnChange() that returns an empty but
        // non-null one would put an empty item into the ALTER TABLE.
        if (!sql.isNull())
            columns.append(sql);
    }
    return columns;
}

QString SqlSchemaWriter::diff(TableModel *oldTable, TableModel *newTable)
{
    if (oldTable && newTable && *oldTable == *newTable)
        return QString();
    // A missing new table means a drop, and two missing tables give null. Past this point newTable
    // is set, which both branches below rely on.
    if (!newTable)
        return oldTable ? QLatin1String("DROP TABLE ") + schemaIdentifier(oldTable->name()) : QString();

    const QString separator = QStringLiteral(",\n");
    if (oldTable) {
        const QStringList columns = columnChanges(oldTable, newTable);
        // Names that differ in letter case only change nothing.
        if (columns.isEmpty())
            return QString();
        return QStringLiteral("ALTER TABLE %1 \n%2")
                .arg(_generator->quotedName(newTable->name()), columns.join(separator));
    }

    QStringList columns;
    const QList<FieldModel *> fields = newTable->fields();
    for (FieldModel *f : fields)
        columns.append(fieldDeclare(f));
    // A null key means the table declares no primary key, and the constraint is left out. Foreign
    // keys are not part of the CREATE TABLE.
    const QString key = newTable->primaryKey();
    if (!key.isNull())
        columns.append(QStringLiteral("CONSTRAINT pk_%1 PRIMARY KEY (%2)")
                       .arg(newTable->name(), _generator->quotedName(key)));
    return QStringLiteral("CREATE TABLE %1 \n(%2)").arg(_generator->quotedName(newTable->name()), columns.join(separator));
}

QString SqlSchemaWriter::diffRelation(TableModel *oldTable, TableModel *newTable)
{
    if (!newTable)
        return QString();

    // Gathers the local columns of both tables' foreign keys, each once, old ones first. The
    // column is what pairs an old key with a new one, compared here letter for letter and not
    // through nameKey().
    QStringList columns;
    if (oldTable) {
        const QList<RelationModel *> keys = oldTable->foregionKeys();
        for (const RelationModel *r : keys)
            if (!columns.contains(r->localColumn))
                columns.append(r->localColumn);
    }
    const QList<RelationModel *> keys = newTable->foregionKeys();
    for (const RelationModel *r : keys)
        if (!columns.contains(r->localColumn))
            columns.append(r->localColumn);

    QStringList items;
    for (const QString &column : qAsConst(columns)) {
        RelationModel *newRel = newTable->foregionKeyByField(column);
        // Without an old table each relation counts as new, so a freshly created table gets all
        // its constraints as additions.
        RelationModel *oldRel = oldTable ? oldTable->foregionKeyByField(column) : nullptr;
        const QString sql = diff(oldRel, newRel);
        if (!sql.isNull())
            items.append(sql);
    }
    // Relations that stayed as they were need no statement at all.
    if (items.isEmpty())
        return QString();
    return QLatin1String("ALTER TABLE ") + _generator->quotedName(newTable->name()) + QLatin1Char('\n')
            + items.join(QStringLiteral(",\n"));
}

// The constraint name is built from the local column alone, so that a later drop finds what an
// earlier add made: a key on author_id is added and dropped as FK_author_id.
QString SqlSchemaWriter::diff(RelationModel *oldRel, RelationModel *newRel)
{
    // foreignColumn holds the master's class name; the key is its table's.
    if (!oldRel && newRel && newRel->masterTable)
        return QLatin1String("ADD CONSTRAINT FK_") + newRel->localColumn + QLatin1Char(' ')
                + relationDeclare(newRel);
    if (oldRel && !newRel)
        return QLatin1String("DROP CONSTRAINT FK_") + oldRel->localColumn;
    // Reached with a key on both sides, with none, or with a new key whose master table is
    // unknown, for which relationDeclare() would have no text.
    return QString();
}

QStringList SqlSchemaWriter::migrationCommands(const DatabaseModel &lastModel,
                                               const DatabaseModel &newModel)
{
    return diff(lastModel, newModel);
}

QString SqlSchemaWriter::migrationError(const QString &statement, const QSqlError &error) const
{
    Q_UNUSED(statement)
    return error.text();
}

bool SqlSchemaWriter::rewritesTable(TableModel *oldTable, TableModel *newTable) const
{
    Q_UNUSED(oldTable)
    Q_UNUSED(newTable)
    return false;
}

// The schema statements write table and column names bare; this is the name the
// server lists such a declaration under, in QSqlDatabase::tables() and records.
QString SqlSchemaWriter::catalogName(const QString &declaredName) const
{
    return _generator->hasFeature(SqlGeneratorBase::FoldsNamesToLowerCase) ? declaredName.toLower()
                                                                          : declaredName;
}

QString SqlSchemaWriter::nameKey(const QString &name) const
{
    // Without the case-insensitive feature the key is the catalog name: Users and users still
    // match on a server that folds names, and stay two names on one that does neither.
    return _generator->hasFeature(SqlGeneratorBase::CaseInsensitiveNames) ? name.toLower()
                                                                         : catalogName(name);
}

QString SqlSchemaWriter::schemaIdentifier(const QString &name) const
{
    // Folding comes before escaping, so that the statement spells the name as the catalog lists
    // it: Users is escaped as users where the server folds names.
    return _generator->escapeIdentifier(catalogName(name));
}

} // namespace Orv
