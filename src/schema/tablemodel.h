// SPDX-License-Identifier: MIT
// TableModel, FieldModel and RelationModel: one table's columns, keys and foreign keys,
// read from an entity class's declarations or from the change log's JSON.
#ifndef ORV_TABLEMODEL_H
#define ORV_TABLEMODEL_H

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include "defines.h"

namespace Orv {

class TableModel;

/// \brief The schema of one column, as declared or as read from the change log.
struct ORV_EXPORT FieldModel
{
    /// An unnamed column of no type.
    FieldModel() = default;
    /// The column that toJson() wrote as \a json.
    explicit FieldModel(const QJsonObject &json);

    /// The column name, which is also the property name.
    QString name;
    /// The value type of the column.
    QVariant::Type type = QVariant::Invalid;
    /// The name of the value type, for types without a QVariant::Type of their own.
    QString typeName;
    /// The declared length of a text column; 0 for none.
    int length = 0;
    /// The declared default value; empty for none.
    QString defaultValue;
    /// Whether the column is NOT NULL.
    bool notNull = false;
    /// Whether the column is the primary key.
    bool isPrimaryKey = false;
    /// Whether the database assigns the values of the column.
    bool isAutoIncrement = false;
    /// Whether the column is UNIQUE.
    bool isUnique = false;
    /// The declared display name (ORV_DISPLAY()); the column name if none.
    QString displayName;

    /// The column as JSON, as the change log stores it.
    /// The relation as JSON.
    /// The table as JSON, as the change log stores it.
    QJsonObject toJson() const;

    /// Whether both describe the same column.
    bool operator==(const FieldModel &other) const;
    /// Whether the columns differ.
    bool operator!=(const FieldModel &other) const;
};

/// \brief The schema of one foreign key: a column of the slave table pointing at the key of the master.
struct ORV_EXPORT RelationModel
{
    /// An empty relation.
    RelationModel() = default;
    /// The relation that toJson() wrote as \a json.
    explicit RelationModel(const QJsonObject &json);

    /// The foreign-key column of the slave table.
    QString localColumn;
    /// The property of the slave class that holds the master row.
    QString localProperty;
    /// The table holding the foreign key; not owned.
    TableModel *slaveTable = nullptr;
    /// The key column of the master table.
    QString foreignColumn;
    /// The table pointed at; not owned.
    TableModel *masterTable = nullptr;
    /// The entity class of the master table.
    QString masterClassName;

    /// The relation as JSON.
    QJsonObject toJson() const;
};

/// Whether both describe the same foreign key.
ORV_EXPORT bool operator==(const RelationModel &l, const RelationModel &r);
/// Whether the foreign keys differ.
ORV_EXPORT bool operator!=(const RelationModel &l, const RelationModel &r);

/// \brief The schema of one table: its columns and foreign keys.
///
/// Made by Database::open() from the declarations of an entity class, and kept in
/// a process-wide registry (allModels()) that the library never frees; an
/// application may delete them all at its very end.
class ORV_EXPORT TableModel
{
public:
    /// The table \a tableName read from the declarations of the meta type \a typeId; registered.
    TableModel(int typeId, QString tableName);
    /// The table \a tableName as \a json describes it; listed in allModels(), not found by class.
    TableModel(QJsonObject json, QString tableName);
    /// Deletes the columns and relations and leaves the registry.
    virtual ~TableModel();

    /// The table as JSON, as the change log stores it.
    QJsonObject toJson() const;

    /// The table name.
    QString name() const;
    /// Sets the table name.
    void setName(const QString &name);
    /// The entity class name; empty for a table read from JSON.
    QString className() const;
    /// Sets the entity class name.
    void setClassName(const QString &className);
    /// The meta type of the pointer to the entity class; 0 if none.
    int typeId() const;
    /// Sets the meta type id.
    void setTypeId(const int &typeId);

    /// The columns in declaration order; owned by the table.
    QList<FieldModel *> fields() const;
    /// The foreign keys; owned by the table.
    QList<RelationModel *> foreignKeys() const;
    /// foreignKeys() under its old misspelled name, kept for existing callers; use
    /// foreignKeys().
    QList<RelationModel *> foregionKeys() const;

    /// The column at \a n; null outside the columns.
    FieldModel *field(int n) const;
    /// The column \a name; null if there is none.
    FieldModel *field(QString name) const;
    /// The column names in declaration order.
    QStringList fieldsNames() const;
    /// The name of the primary-key column; empty if none.
    QString primaryKey() const;
    /// The foreign key to the class \a otherTable; null if none.
    RelationModel *foregionKey(const QString &otherTable) const;
    /// The foreign key of the column \a fieldName; null if none.
    RelationModel *foregionKeyByField(const QString &fieldName) const;

    /// The table as text, for tracing.
    QString toString() const;

    /// Whether both describe the same table (name, columns, keys).
    bool operator==(const TableModel &other) const;
    /// Whether the tables differ.
    bool operator!=(const TableModel &other) const;

    /// Every registered table model.
    static QSet<TableModel *> allModels();
    /// The registered table of the meta type \a typeId; null if none.
    static TableModel *findByTypeId(int typeId);
    /// The registered table of the class \a className; null if none.
    static TableModel *findByClassName(QString className);

private:
    QString _name;
    QString _className;
    int _typeId = 0;
    QList<FieldModel *> _fields;
    QList<RelationModel *> _foreignKeys;

    Q_DISABLE_COPY(TableModel)
};

} // namespace Orv

#endif // ORV_TABLEMODEL_H
