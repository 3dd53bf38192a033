// SPDX-License-Identifier: MIT
// The item model: rows and columns of a table set, header, roles, flags and edits.
#include "sqlmodel.h"
#include "sqlmodel_p.h"

#include <QtCore/QMetaType>

#include <algorithm>
#include <QtCore/QSet>

#include "database.h"
#include "databasemodel.h"
#include "rowstate_p.h"
#include "table.h"
#include "tablemodel.h"

namespace Orv {

SqlModelPrivate::SqlModelPrivate(SqlModel *parent)
    : q_ptr(parent)
{
}

// The inverse of roleOfField(): FirstFieldRole + 2 asks for the field of column 2. A role below
// FirstFieldRole names no field and gives null, as does a model without a table.
const FieldModel *SqlModelPrivate::fieldOfRole(int role) const
{
    if (!model || role < FirstFieldRole)
        return nullptr;
    return model->field(role - FirstFieldRole);
}

int SqlModelPrivate::roleOfField(int column) const
{
    return FirstFieldRole + column;
}

// The map from row to position is built in one pass on the first look-up after it went stale, then
// reused. Code that inserts or removes in the middle of rows must clear positionsValid, because
// every later row shifts: with row 0 of three gone, the other two would still be found at 1 and 2.
// Gives -1 for a row the model does not show.
int SqlModelPrivate::indexOf(Table *row) const
{
    // A view's edits and a bulk change reach rows anywhere in the model: a look-up
    // by position must not walk the rows every time.
    if (!positionsValid) {
        positions.clear();
        positions.reserve(rows.count());
        for (int i = 0; i < rows.count(); ++i)
            positions.insert(rows.at(i), i);
        positionsValid = true;
    }
    return positions.value(row, -1);
}

// Drops what revertAll() needs to undo edits; the rows themselves are not touched. Call it only
// once the edits are saved or undone.
void SqlModelPrivate::forgetEdits()
{
    made.clear();
    removed.clear();
    replaced.clear();
}

void SqlModelPrivate::rowAdded(TableSetBase *set, Table *row)
{
    Q_UNUSED(set)
    Q_Q(SqlModel);
    // While insertRows() fills the set, each row takes the next announced place: three rows
    // inserted at 2 land at 2, 3 and 4. A second beginInsertRows() here would announce them twice.
    if (insertAt >= 0) {
        // insertRows() announced the rows already.
        rows.insert(insertAt++, row);
        positionsValid = false;
        return;
    }
    const int n = rows.count();
    q->beginInsertRows(QModelIndex(), n, n);
    rows.append(row);
    // An append moves no other row, so a valid map needs just one more entry. A stale one is left
    // for indexOf() to rebuild.
    if (positionsValid)
        positions.insert(row, n);
    q->endInsertRows();
}

void SqlModelPrivate::rowRemoved(TableSetBase *set, Table *row)
{
    Q_UNUSED(set)
    Q_Q(SqlModel);
    // removeRows() has already taken the rows out and announced it, so the set's own notice is
    // ignored.
    if (removing)
        return;
    const int i = indexOf(row);
    if (i < 0)
        return;
    q->beginRemoveRows(QModelIndex(), i, i);
    rows.removeAt(i);
    positionsValid = false;
    q->endRemoveRows();
}

void SqlModelPrivate::rowsCleared(TableSetBase *set)
{
    Q_UNUSED(set)
    Q_Q(SqlModel);
    // With no rows the range below would run from 0 to -1, which is not a valid removal.
    if (rows.isEmpty())
        return;
    q->beginRemoveRows(QModelIndex(), 0, rows.count() - 1);
    rows.clear();
    positionsValid = false;
    q->endRemoveRows();
}

// The views lose the rows first, then the pointer is cleared. From then on insertRows() refuses,
// and the destructor does not try to unregister from a set that is gone.
void SqlModelPrivate::tableSetDestroyed(TableSetBase *set)
{
    rowsCleared(set);
    tableSet = nullptr;
}

void SqlModelPrivate::rowChanged(TableSetBase *set, Table *row, const QString &property)
{
    Q_UNUSED(set)
    Q_Q(SqlModel);
    // setData() sends its own dataChanged for the row it is writing, so the notice its setter
    // causes is dropped here.
    if (row == writing || !model)
        return;
    const int i = indexOf(row);
    if (i < 0)
        return;
    const int columns = model->fields().count();
    if (columns == 0)
        return;
    int column = -1;
    const QList<FieldModel *> fields = model->fields();
    for (int c = 0; c < fields.count(); ++c) {
        if (fields.at(c)->name == property) {
            column = c;
            break;
        }
    }
    // The whole row, as setData() tells it: a list view asks for a field's role at
    // column 0. A property that is no column may be shown through any role.
    QVector<int> roles;
    // When no field matches, the list stays empty, which Qt views read as a change of any role.
    if (column >= 0)
        roles = {Qt::DisplayRole, Qt::EditRole, roleOfField(column)};
    Q_EMIT q->dataChanged(q->index(i, 0), q->index(i, columns - 1), roles);
}

SqlModel::SqlModel(Database *database, TableSetBase *tableSet, QObject *parent)
    : QAbstractTableModel(parent), d_ptr(new SqlModelPrivate(this))
{
    Q_D(SqlModel);
    d->database = database;
    // When the class has no table, model stays null: the model then has no columns, and setData()
    // and insertRows() refuse.
    d->model = database->model().tableByClassName(tableSet->childClassName());
    if (d->model)
        d->tableName = d->model->name();
    else
        qCWarning(orvTable, "SqlModel: no table of class %s in the database model",
                  qPrintable(tableSet->childClassName()));

    // Rows the set holds now, then every row that enters or leaves it. Each row
    // is shown once, or a stale copy would outlive the row.
    d->tableSet = tableSet;
    QSet<Table *> seen;
    for (Table *t : SetState::rows(tableSet)) {
        if (!seen.contains(t)) {
            seen.insert(t);
            d->rows.append(t);
        }
    }
    // Registered after the copy above; from here on the rows follow the set through the observer
    // calls.
    tableSet->addObserver(d);
}

SqlModel::~SqlModel()
{
    Q_D(SqlModel);
    if (d->tableSet)
        d->tableSet->removeObserver(d);
    delete d_ptr;
}

int SqlModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children below its cells.
    if (parent.isValid())
        return 0;
    return d_func()->rows.count();
}

int SqlModel::columnCount(const QModelIndex &parent) const
{
    Q_D(const SqlModel);
    if (parent.isValid() || !d->model)
        return 0;
    return d->model->fields().count();
}

QVariant SqlModel::data(const QModelIndex &index, int role) const
{
    Q_D(const SqlModel);
    if (!index.isValid())
        return QVariant();
    if (index.row() < 0 || index.row() >= d->rows.count())
        return QVariant(QStringLiteral("-"));

    const FieldModel *field = nullptr;
    // The edit role gives the column's value only while editorValues is on; otherwise it is looked
    // up like any other role. Values are read from the row's property each time, so the model
    // holds no copy that could go stale.
    if (role == Qt::DisplayRole || (role == Qt::EditRole && d->editorValues))
        field = d->model ? d->model->field(index.column()) : nullptr;
    else
        field = d->fieldOfRole(role);
    if (!field)
        return QVariant();
    return d->rows.at(index.row())->property(field->name.toLocal8Bit().constData());
}

Qt::ItemFlags SqlModel::flags(const QModelIndex &index) const
{
    Q_D(const SqlModel);
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !d->model)
        return f;
    // The database assigns an auto-increment key; nothing may write it.
    const FieldModel *field = d->model->field(index.column());
    if (field && !field->isAutoIncrement)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SqlModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Q_D(SqlModel);
    if (!index.isValid() || index.model() != this || !d->model)
        return false;
    if (index.row() < 0 || index.row() >= d->rows.count())
        return false;

    const FieldModel *field = nullptr;
    if (role == Qt::EditRole || role == Qt::DisplayRole)
        field = d->model->field(index.column());
    else
        field = d->fieldOfRole(role);
    if (!field || field->isAutoIncrement)
        return false;

    // Through the property, so the row's setter runs and records the change.
    Table *row = d->rows.at(index.row());
    const QByteArray name = field->name.toLocal8Bit();
    const QVariant before = row->property(name.constData());
    // Set only around the setter, so that rowChanged() stays quiet for this row, and cleared
    // before the failure return below, or later changes of the row would never reach the views.
    d->writing = row;
    const bool written = row->setProperty(name.constData(), value);
    d->writing = nullptr;
    if (!written)
        return false;
    // The first value replaced since the last save is the one revertAll() restores.
    bool known = false;
    for (const SqlModelPrivate::Replaced &r : qAsConst(d->replaced))
        if (r.row == row && r.property == name)
            known = true;
    // Changing 5 to 6 and then to 7 keeps one entry with 5, because the second edit finds the row
    // and property already listed.
    if (!known)
        d->replaced.append({row, name, before});

    // Looked up from the field, not taken from the index: a write through a field's role may come
    // in at column 0 while the field is column 3.
    const int column = d->model->fields().indexOf(const_cast<FieldModel *>(field));
    const QVector<int> roles{Qt::DisplayRole, Qt::EditRole, d->roleOfField(column)};
    // The whole row: a list view asks for the field's role at column 0.
    Q_EMIT dataChanged(this->index(index.row(), 0),
                       this->index(index.row(), columnCount() - 1), roles);
    return true;
}

QHash<int, QByteArray> SqlModel::roleNames() const
{
    Q_D(const SqlModel);
    QHash<int, QByteArray> names;
    names.insert(Qt::DisplayRole, QByteArrayLiteral("display"));
    if (d->model) {
        const QList<FieldModel *> fields = d->model->fields();
        for (int i = 0; i < fields.count(); ++i)
            names.insert(d->roleOfField(i), fields.at(i)->name.toUtf8());
    }
    return names;
}

// Gives -1 when there is no table or no field of that name; the comparison is case-sensitive.
int SqlModel::fieldRole(const QString &fieldName) const
{
    Q_D(const SqlModel);
    if (!d->model)
        return -1;
    const QList<FieldModel *> fields = d->model->fields();
    for (int i = 0; i < fields.count(); ++i) {
        if (fields.at(i)->name == fieldName)
            return d->roleOfField(i);
    }
    return -1;
}

// A row equal to the row count is allowed and appends. The rows are made first, then announced,
// then added to the set, whose notices place them in the model through rowAdded().
bool SqlModel::insertRows(int row, int count, const QModelIndex &parent)
{
    Q_D(SqlModel);
    if (parent.isValid() || row < 0 || row > d->rows.count() || count < 1 || !d->model
            || !d->tableSet)
        return false;
    const QMetaObject *mo = QMetaType::metaObjectForType(d->model->typeId());
    if (!mo) {
        qCWarning(orvTable, "SqlModel::insertRows: the class of table %s is not registered",
                  qPrintable(d->tableName));
        return false;
    }
    // Made first, so that a class that cannot be made leaves the model as it was.
    QVector<Table *> made;
    made.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The set becomes the parent, so it is the QObject owner of each new row.
        QObject *o = mo->newInstance(Q_ARG(QObject *, d->tableSet));
        Table *t = qobject_cast<Table *>(o);
        if (!t) {
            delete o;
            qDeleteAll(made);
            qCWarning(orvTable, "SqlModel::insertRows: no row of %s could be made "
                      "(a Q_INVOKABLE constructor taking a QObject parent)", mo->className());
            return false;
        }
        made.append(t);
    }
    beginInsertRows(QModelIndex(), row, row + count - 1);
    d->insertAt = row;
    for (Table *t : qAsConst(made)) {
        SetState::append(d->tableSet, t);
        // Remembered as never saved, so that removeRows() and revertAll() can discard the row
        // instead of having the database delete it.
        d->made.append(t);
    }
    // Must be reset before any other row enters the set, or rowAdded() would place that row
    // without announcing it.
    d->insertAt = -1;
    endInsertRows();
    return true;
}

bool SqlModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Q_D(SqlModel);
    if (parent.isValid() || row < 0 || count < 1 || row + count > d->rows.count())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // The pointers are copied before the rows go, as the loop below still needs them. Each removal
    // then takes the same position, since the rest move up.
    const QList<Table *> taken = d->rows.mid(row, count);
    for (int i = 0; i < count; ++i)
        d->rows.removeAt(row);
    d->positionsValid = false;
    d->removing = true;
    for (Table *t : taken) {
        const bool madeHere = std::find(d->made.cbegin(), d->made.cend(), t) != d->made.cend();
        if (madeHere || !RowState::loadedKey(t).isValid()) {
            // The database never held it: nothing to delete, it leaves the set.
            if (d->tableSet)
                SetState::remove(d->tableSet, t);
            if (madeHere) {
                d->made.erase(std::remove(d->made.begin(), d->made.end(), t), d->made.end());
                t->deleteLater();
            }
            else
                d->removed.append({t, t->status(), true});
        } else {
            // The status is noted before it is overwritten, so that revertAll() can give it back.
            // The row is only marked, not taken out of the set here.
            d->removed.append({t, t->status(), false});
            t->setStatus(Table::Deleted);
        }
    }
    d->removing = false;
    endRemoveRows();
    return true;
}

bool SqlModel::editorValues() const
{
    return d_func()->editorValues;
}

void SqlModel::setEditorValues(bool on)
{
    Q_D(SqlModel);
    if (d->editorValues == on)
        return;
    d->editorValues = on;
    // Only the edit role depends on this switch, so views need not refresh anything else. An empty
    // model has no valid corner cells to report.
    if (!d->rows.isEmpty() && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(d->rows.count() - 1, columnCount() - 1),
                           {Qt::EditRole});
}

int SqlModel::save()
{
    Q_D(SqlModel);
    if (!d->database)
        return -1;
    const int affected = d->database->saveChanges(false);
    // Zero affected rows still counts as success. After a negative result the lists are kept, so
    // revertAll() can still undo the edits.
    if (affected >= 0)
        d->forgetEdits();
    return affected;
}

// Undoes the edits since the last successful save in three steps: replaced values, rows made here,
// rows removed here. The writing and removing marks are not set, so the observer calls pass these
// changes on to the views.
void SqlModel::revertAll()
{
    Q_D(SqlModel);
    // Values first, while the rows they belong to are still shown.
    const auto replaced = d->replaced;
    // Newest first, so that edits are unwound in the opposite order to the one they were made in.
    for (auto it = replaced.crbegin(); it != replaced.crend(); ++it)
        if (it->row)
            it->row->setProperty(it->property.constData(), it->value);
    const auto made = d->made;
    for (const QPointer<Table> &t : made) {
        if (!t)
            continue;
        if (d->tableSet)
            SetState::remove(d->tableSet, t);
        t->deleteLater();
    }
    const auto removed = d->removed;
    for (const SqlModelPrivate::Removed &r : removed) {
        if (!r.row)
            continue;
        if (r.unlisted) {
            // Coming back into the set makes rowAdded() show the row again, so nothing is
            // announced here.
            if (d->tableSet)
                SetState::append(d->tableSet, r.row);
            r.row->setStatus(r.status);
            continue;
        }
        r.row->setStatus(r.status);
        // A row that was only marked as deleted gets no notice from the set, so it is announced
        // here. It returns at the end, not at its old place: row 1 of four comes back as the last.
        // The look-up keeps a row that is already shown from appearing twice.
        if (d->indexOf(r.row) < 0) {
            const int n = d->rows.count();
            beginInsertRows(QModelIndex(), n, n);
            d->rows.append(r.row);
            d->positionsValid = false;
            endInsertRows();
        }
    }
    d->forgetEdits();
}

QVariant SqlModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_D(const SqlModel);
    // Only horizontal display headers come from the fields; row numbers and other roles are left
    // to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && d->model) {
        if (const FieldModel *field = d->model->field(section))
            return field->displayName;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace Orv
