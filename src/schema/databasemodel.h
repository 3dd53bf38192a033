// SPDX-License-Identifier: MIT
// DatabaseModel: the tables and version of a whole schema, and its JSON form for the change log.
#ifndef ORV_DATABASEMODEL_H
#define ORV_DATABASEMODEL_H

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include "defines.h"

namespace Orv {

class TableModel;
struct RelationModel;

/// \brief The schema of a whole database: its tables and a version.
///
/// Its JSON form, with "version" and "tables", is what the change log stores.
/// The list does not own its tables (see TableModel).
class ORV_EXPORT DatabaseModel : public QList<TableModel *>
{
public:
    /// An empty schema of the database class \a name.
    DatabaseModel(const QString &name = QString());
    /// A schema listing the same tables as \a other.
    DatabaseModel(const DatabaseModel &other);
    /// The schema that toJson() wrote as \a json.
    DatabaseModel(const QJsonObject &json);
    /// Forgets the tables without deleting them.
    ~DatabaseModel();

    /// Lists the tables of \a other.
    DatabaseModel &operator=(const DatabaseModel &other);

    /// The table \a tableName; null if none.
    TableModel *tableByName(QString tableName) const;
    /// The table of the entity class \a className; null if none.
    TableModel *tableByClassName(QString className) const;

    /// The foreign key between the classes; null if none.
    RelationModel *relationByClassNames(const QString &masterClassName,
                                        const QString &childClassName);
    /// The foreign key between the tables; null if none.
    RelationModel *relationByTableNames(const QString &masterTableName,
                                        const QString &childTableName);

    /// Whether both hold the same tables.
    bool operator==(const DatabaseModel &other) const;
    /// The tables of both.
    DatabaseModel operator+(const DatabaseModel &other);

    /// The schema as JSON, as the change log stores it.
    QJsonObject toJson() const;
    /// The schema as JSON.
    operator QJsonObject();
    /// The schema \a json describes.
    static DatabaseModel fromJson(QJsonObject &json);

    /// The schema version.
    QString version() const;
    /// Sets the schema version.
    void setVersion(QString version);

    /// Drops the table \a tableName from the list (not from the database); false if none.
    bool remove(const QString &tableName);

    /// The live model last made with the name \a name (see DatabaseModel(const QString &));
    /// null if none. The library names none of its own models.
    static DatabaseModel *modelByName(const QString &name);
    /// Empties the list of named models; no model is destroyed.
    static void deleteAllModels();

private:
    void readJson(const QJsonObject &json);

    QString _databaseClassName;
    QString _version;
};

} // namespace Orv

#endif // ORV_DATABASEMODEL_H
