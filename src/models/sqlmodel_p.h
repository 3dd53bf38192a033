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

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include "table.h"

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
    void rowChanged(TableSetBase *set, Table *row, const QString &property) override;

    // The row's position, from an index rebuilt after removals.
    int indexOf(Table *row) const;
    // Forgets what revertAll() would undo.
    void forgetEdits();

    // Field i of the table model has the role FirstFieldRole + i.
    enum { FirstFieldRole = Qt::UserRole + 1 };
    const FieldModel *fieldOfRole(int role) const;
    int roleOfField(int column) const;

    SqlModel *q_ptr;
    QString tableName;
    QList<Table *> rows;
    TableModel *model = nullptr;
    TableSetBase *tableSet = nullptr;
    Database *database = nullptr;

    mutable QHash<Table *, int> positions;
    mutable bool positionsValid = false;
    // Set while the model itself lists or writes a row: it tells the view itself.
    int insertAt = -1;
    Table *writing = nullptr;
    bool removing = false;
    bool editorValues = false;

    // What revertAll() undoes: the rows insertRows() made, the rows removeRows()
    // took out with their status before, and the values setData() replaced.
    QVector<QPointer<Table>> made;
    struct Removed {
        QPointer<Table> row;
        Table::Status status;
        // Taken out of the set, as the database never held it.
        bool unlisted;
    };
    QVector<Removed> removed;
    struct Replaced {
        QPointer<Table> row;
        QByteArray property;
        QVariant value;
    };
    QVector<Replaced> replaced;
};

} // namespace Orv

#endif // ORV_SQLMODEL_P_H
