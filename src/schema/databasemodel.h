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

class ORV_EXPORT DatabaseModel : public QList<TableModel *>
{
public:
    DatabaseModel(const QString &name = QString());
    DatabaseModel(const DatabaseModel &other);
    DatabaseModel(const QJsonObject &json);
    ~DatabaseModel();

    DatabaseModel &operator=(const DatabaseModel &other);

    TableModel *tableByName(QString tableName) const;
    TableModel *tableByClassName(QString className) const;

    RelationModel *relationByClassNames(const QString &masterClassName,
                                        const QString &childClassName);
    RelationModel *relationByTableNames(const QString &masterTableName,
                                        const QString &childTableName);

    bool operator==(const DatabaseModel &other) const;
    DatabaseModel operator+(const DatabaseModel &other);

    QJsonObject toJson() const;
    operator QJsonObject();
    static DatabaseModel fromJson(QJsonObject &json);

    QString version() const;
    void setVersion(QString version);

    bool remove(const QString &tableName);

    static DatabaseModel *modelByName(const QString &name);
    static void deleteAllModels();

private:
    void readJson(const QJsonObject &json);

    QString _databaseClassName;
    QString _version;
};

} // namespace Orv

#endif // ORV_DATABASEMODEL_H
