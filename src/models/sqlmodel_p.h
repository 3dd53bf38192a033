// SPDX-License-Identifier: MIT
// The private state of the item model, which follows its table set's changes.
#ifndef ORV_SQLMODEL_P_H
#define ORV_SQLMODEL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QList>
#include <QtCore/QString>

#include "tablesetbase.h"

namespace Orv {

class SqlModel;
class Table;
class TableModel;
struct FieldModel;

class SqlModelPrivate : public TableSetObserver
{
    Q_DECLARE_PUBLIC(SqlModel)

public:
    explicit SqlModelPrivate(SqlModel *parent);

    void rowAdded(TableSetBase *set, Table *row) override;
    void rowRemoved(TableSetBase *set, Table *row) override;
    void rowsCleared(TableSetBase *set) override;
    void tableSetDestroyed(TableSetBase *set) override;

    // Field i of the table model has the role FirstFieldRole + i.
    enum { FirstFieldRole = Qt::UserRole + 1 };
    const FieldModel *fieldOfRole(int role) const;
    int roleOfField(int column) const;

    SqlModel *q_ptr;
    QString tableName;
    QList<Table *> rows;
    TableModel *model = nullptr;
    TableSetBase *tableSet = nullptr;
};

} // namespace Orv

#endif // ORV_SQLMODEL_P_H
