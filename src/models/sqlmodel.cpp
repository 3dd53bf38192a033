#include "sqlmodel.h"
#include "sqlmodel_p.h"

#include <QtCore/QSet>

#include "database.h"
#include "databasemodel.h"
#include "table.h"
#include "tablemodel.h"
#include "tablesetbase_p.h"

namespace Orv {

SqlModelPrivate::SqlModelPrivate(SqlModel *parent)
    : q_ptr(parent)
{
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

    // Rows the set holds now, then every row that enters or leaves it. A row
    // appended twice is listed twice by the set but reported once: show it once,
    // or a stale copy would outlive the row.
    d->tableSet = tableSet;
    QSet<Table *> seen;
    for (Table *t : TableSetBasePrivate::get(tableSet)->rows()) {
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
    if (role != Qt::DisplayRole)
        return QVariant();

    const FieldModel *field = d->model ? d->model->field(index.column()) : nullptr;
    if (!field)
        return QVariant();
    return d->rows.at(index.row())->property(field->name.toLocal8Bit().constData());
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
