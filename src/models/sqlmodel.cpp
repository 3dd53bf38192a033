// SPDX-License-Identifier: MIT
// The item model: rows and columns of a table set, header, roles, flags and edits.
#include "sqlmodel.h"
#include "sqlmodel_p.h"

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

void SqlModelPrivate::rowAdded(TableSetBase *set, Table *row)
{
    Q_UNUSED(set)
    Q_Q(SqlModel);
    const int n = rows.count();
    q->beginInsertRows(QModelIndex(), n, n);
    rows.append(row);
    q->endInsertRows();
}

void SqlModelPrivate::rowRemoved(TableSetBase *set, Table *row)
{
    Q_UNUSED(set)
    Q_Q(SqlModel);
    const int i = rows.indexOf(row);
    if (i < 0)
        return;
    q->beginRemoveRows(QModelIndex(), i, i);
    rows.removeAt(i);
    q->endRemoveRows();
}

void SqlModelPrivate::rowsCleared(TableSetBase *set)
{
    Q_UNUSED(set)
    Q_Q(SqlModel);
    if (rows.isEmpty())
        return;
    q->beginRemoveRows(QModelIndex(), 0, rows.count() - 1);
    rows.clear();
    q->endRemoveRows();
}

void SqlModelPrivate::tableSetDestroyed(TableSetBase *set)
{
    rowsCleared(set);
    tableSet = nullptr;
}

SqlModel::SqlModel(Database *database, TableSetBase *tableSet, QObject *parent)
    : QAbstractTableModel(parent), d_ptr(new SqlModelPrivate(this))
{
    Q_D(SqlModel);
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
    if (role == Qt::DisplayRole)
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
    if (!row->setProperty(field->name.toLocal8Bit().constData(), value))
        return false;

    const int column = d->model->fields().indexOf(const_cast<FieldModel *>(field));
    const QVector<int> roles{Qt::DisplayRole, d->roleOfField(column)};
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

QVariant SqlModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_D(const SqlModel);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && d->model) {
        if (const FieldModel *field = d->model->field(section))
            return field->displayName;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace Orv
