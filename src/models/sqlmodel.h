#ifndef ORV_SQLMODEL_H
#define ORV_SQLMODEL_H

#include <QtCore/QAbstractTableModel>

#include "defines.h"

namespace Orv {

class Database;
class TableSetBase;
class SqlModelPrivate;

class ORV_EXPORT SqlModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SqlModel(Database *database, TableSetBase *tableSet, QObject *parent = nullptr);
    ~SqlModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    int fieldRole(const QString &fieldName) const;

private:
    SqlModelPrivate *d_ptr;
    Q_DECLARE_PRIVATE(SqlModel)
};

} // namespace Orv

#endif // ORV_SQLMODEL_H
