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

struct ORV_EXPORT FieldModel
{
    FieldModel() = default;
    explicit FieldModel(const QJsonObject &json);

    QString name;
    QVariant::Type type = QVariant::Invalid;
    QString typeName;
    int length = 0;
    QString defaultValue;
    bool notNull = false;
    bool isPrimaryKey = false;
    bool isAutoIncrement = false;
    bool isUnique = false;
    QString displayName;

    QJsonObject toJson() const;

    bool operator==(const FieldModel &other) const;
    bool operator!=(const FieldModel &other) const;
};

struct ORV_EXPORT RelationModel
{
    RelationModel() = default;
    explicit RelationModel(const QJsonObject &json);

    QString localColumn;
    QString localProperty;
    TableModel *slaveTable = nullptr;
    QString foreignColumn;
    TableModel *masterTable = nullptr;
    QString masterClassName;

    QJsonObject toJson() const;
};

ORV_EXPORT bool operator==(const RelationModel &l, const RelationModel &r);
ORV_EXPORT bool operator!=(const RelationModel &l, const RelationModel &r);

class ORV_EXPORT TableModel
{
public:
    TableModel(int typeId, QString tableName);
    TableModel(QJsonObject json, QString tableName);
    virtual ~TableModel();

    QJsonObject toJson() const;

    QString name() const;
    void setName(const QString &name);
    QString className() const;
    void setClassName(const QString &className);
    int typeId() const;
    void setTypeId(const int &typeId);

    QList<FieldModel *> fields() const;
    QList<RelationModel *> foregionKeys() const;

    FieldModel *field(int n) const;
    FieldModel *field(QString name) const;
    QStringList fieldsNames() const;
    QString primaryKey() const;
    RelationModel *foregionKey(const QString &otherTable) const;
    RelationModel *foregionKeyByField(const QString &fieldName) const;

    QString toString() const;

    bool operator==(const TableModel &other) const;
    bool operator!=(const TableModel &other) const;

    static QSet<TableModel *> allModels();
    static TableModel *findByTypeId(int typeId);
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
