// SPDX-License-Identifier: MIT
// SqlModel: an item model over a table set, for Qt's views.
#ifndef ORV_SQLMODEL_H
#define ORV_SQLMODEL_H

#include <QtCore/QAbstractTableModel>

#include "defines.h"

namespace Orv {

class Database;
class TableSetBase;
class SqlModelPrivate;

/// \brief An item model over a table set, for Widgets views and QML.
///
/// One row per row of the set (the model follows appends, removals and clean-ups),
/// one column per field of the table. roleNames() hold "display" and one role per
/// field, named after the field, for QML delegates. Every column but an
/// auto-increment key is editable; setData() writes through the row's property,
/// so the row's setter runs and records the change, which saveChanges() stores.
/// The model owns no rows but those insertRows() makes, which the table set owns.
///
/// A change made through a row's setter anywhere (not only setData()) updates the
/// row's cells: the model hears it from the table set and emits dataChanged().
/// insertRows() appends new rows to the set, removeRows() marks rows for deletion,
/// and save() writes both with the edits; revertAll() drops what the model did
/// since the last save. Qt::EditRole gives an invalid value unless
/// setEditorValues(true) asks for the cell's value, which an item view's editor
/// then opens with.
class ORV_EXPORT SqlModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// A model over \a tableSet, whose table \a database declares; both must outlive the model or tell it (the set does).
    explicit SqlModel(Database *database, TableSetBase *tableSet, QObject *parent = nullptr);
    /// Stops following the table set.
    ~SqlModel() override;

    /// The number of rows of the set; 0 below a cell.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The number of fields of the table; 0 below a cell.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The field of the column for Qt::DisplayRole, the field of a field role in any
    /// column; "-" for a row that is gone, invalid for other roles.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// The display name of the field as the horizontal header.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    /// The default flags, plus Qt::ItemIsEditable for a column that is not an auto-increment key.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Writes \a value through the row's property: the field of the column for
    /// Qt::EditRole (and Qt::DisplayRole), the field of a field role in any column.
    /// Emits dataChanged() for the row. False for an auto-increment key, a row that is
    /// gone, another role, or a value the property cannot take.
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;
    /// Qt::DisplayRole as "display" and one role per field, named after the field.
    QHash<int, QByteArray> roleNames() const override;

    /// The role of the field \a fieldName; -1 if the table has none.
    int fieldRole(const QString &fieldName) const;

    /// Makes \a count new rows of the table at \a row, appended to the table set
    /// (which owns them) as new rows for the next save. False below a cell, for a
    /// position outside 0..rowCount() or a count below 1.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    /// Takes the \a count rows from \a row out of the model: a row the database
    /// holds is marked Deleted, so that the next save deletes its record; a new row
    /// leaves the set (deleted, when insertRows() made it). False below a cell or
    /// for rows outside the model.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    /// Whether data() gives the cell's value for Qt::EditRole, as an editor needs;
    /// false (an invalid value) by default.
    bool editorValues() const;
    /// Sets whether data() gives the cell's value for Qt::EditRole.
    void setEditorValues(bool on);

    /// Writes the changes of the database's rows, these of the model included, as
    /// Database::saveChanges(false) does; returns the rows affected, -1 on failure
    /// (Database::lastError()), which leaves the changes to save again.
    Q_INVOKABLE int save();
    /// Undoes what the model did since the last save(): deletes the rows
    /// insertRows() made, shows the rows removeRows() took out again with their
    /// status as it was, and writes back the values setData() replaced. Changes
    /// made to the rows elsewhere stay. Not revert(), which item views call when
    /// an editor is cancelled and which keeps its do-nothing default.
    Q_INVOKABLE void revertAll();

private:
    SqlModelPrivate *d_ptr;
    Q_DECLARE_PRIVATE(SqlModel)
};

} // namespace Orv

#endif // ORV_SQLMODEL_H
