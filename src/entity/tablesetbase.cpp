// SPDX-License-Identifier: MIT
// Table sets: listing and releasing rows, telling observers, and saving the pending rows.
#include "tablesetbase.h"
#include "tablesetbase_p.h"

#include <algorithm>
#include <atomic>

#include "rowstore_p.h"
#include "table.h"
#include "table_p.h"

namespace Orv {

TableSetObserver::~TableSetObserver() = default;

void TableSetObserver::rowChanged(TableSetBase *set, Table *row, const QString &property)
{
    Q_UNUSED(set)
    Q_UNUSED(row)
    Q_UNUSED(property)
}

void TableSetBasePrivate::tellChanged(Table *t, const QString &name)
{
    Q_Q(TableSetBase);
    // An observer may leave the set while it is told.
    const auto observers = this->observers;
    for (TableSetObserver *o : observers)
        o->rowChanged(q, t, name);
}

TableSetBasePrivate::TableSetBasePrivate(TableSetBase *parent)
    : q_ptr(parent)
{
}

// The database as a QObject, which its store tells: this layer sees Database
// declared only.
static QObject *objectOf(Database *db)
{
    RowStore *store = RowStore::of(db);
    return store ? store->object() : nullptr;
}

TableSetBase::TableSetBase(Database *parent)
    : QObject(objectOf(parent)), d_ptr(new TableSetBasePrivate(this))
{
    d_ptr->database = parent;
    d_ptr->owner = RowStore::of(parent);
    if (d_ptr->owner)
        d_ptr->owner->addSet(this);
}

TableSetBase::TableSetBase(Table *parent)
    : QObject(parent), d_ptr(new TableSetBasePrivate(this))
{
    d_ptr->table = parent;
    TablePrivate::get(parent)->add(this);
}

TableSetBase::~TableSetBase()
{
    Q_D(TableSetBase);
    // Destroyed before its owner: the owner must not save or clear it any more.
    if (d->owner)
        d->owner->removeSet(this);
    if (d->table) {
        TablePrivate *table = TablePrivate::get(d->table);
        table->childTableSets.removeOne(this);
        if (d->rowClass && !table->droppedChildSets.contains(d->rowClass))
            table->droppedChildSets.append(d->rowClass);
        if (!d->tables.isEmpty())
            --table->filledChildSets;
    }
    for (Table *t : qAsConst(d->tables))
        TablePrivate::get(t)->leaveSet(this, true);
    const auto observers = d->observers;
    for (TableSetObserver *o : observers)
        o->tableSetDestroyed(this);
    delete d_ptr;
}

void TableSetBasePrivate::purge() const
{
    if (!stale)
        return;
    auto *self = const_cast<TableSetBasePrivate *>(this);
    self->tablesList.erase(std::remove_if(self->tablesList.begin(), self->tablesList.end(),
                                          [self](Table *t) { return !self->tables.contains(t); }),
                           self->tablesList.end());
    stale = false;
}

void TableSetBasePrivate::countFilled(bool wasEmpty)
{
    if (!table || wasEmpty == tables.isEmpty())
        return;
    if (wasEmpty)
        ++TablePrivate::get(table)->filledChildSets;
    else
        --TablePrivate::get(table)->filledChildSets;
}

void TableSetBasePrivate::queue(Table *t)
{
    Q_Q(TableSetBase);
    TablePrivate *row = TablePrivate::get(t);
    if (row->queuedIn.contains(q))
        return;
    row->queuedIn.append(q);
    pending.append(t);
    if (table)
        TablePrivate::get(table)->queue();
}

void TableSetBasePrivate::rowDestroyed(Table *t)
{
    Q_Q(TableSetBase);
    // The pending list keeps the address until the next save, which skips it.
    pendingStale = true;
    if (!tables.remove(t))
        return;
    ++removals;
    countFilled(false);
    stale = true;
    const auto observers = this->observers;
    for (TableSetObserver *o : observers)
        o->rowRemoved(q, t);
}

int TableSetBase::count() const
{
    return d_func()->tables.count();
}

Table *TableSetBase::rowAt(int i) const
{
    const TableSetBasePrivate *d = d_func();
    d->purge();
    return d->tablesList.at(i);
}

const QList<Table *> &TableSetBasePrivate::rows() const
{
    purge();
    return tablesList;
}

const QList<Table *> &TableSetBase::rows() const
{
    return d_func()->rows();
}

void TableSetBasePrivate::appendRow(Table *t)
{
    Q_Q(TableSetBase);
    if (!t) {
        qCWarning(orvTable, "TableSet::append: a null row is not appended");
        return;
    }
    // A row the set lists already (one a query loaded into it, say) stays as it is.
    if (tables.contains(t))
        return;
    insertRow(t);
    t->setParentTableSet(q);
    // The status tells whether the database holds the row: read by a query or saved
    // before (FetchedFromDb, or Modified since), it stays an UPDATE of that row, or
    // nothing to write; only a row the database has not seen becomes an INSERT.
    switch (t->status()) {
    case Table::FetchedFromDb:
    case Table::Modified:
        return;
    case Table::Deleted:
        // A row marked deleted before it was ever saved has no record to delete.
        if (TablePrivate::get(t)->loadedKey.isValid())
            return;
        break;
    default:
        break;
    }
    t->setStatus(Table::Added);
}

void TableSetBasePrivate::insertRow(Table *t)
{
    Q_Q(TableSetBase);
    // Purge first: a new row may reuse the address of a destroyed one.
    purge();
    const int before = tables.size();
    tables.insert(t);
    if (tables.size() == before)
        return;
    countFilled(before == 0);
    tablesList.append(t);
    // Shared by the databases of every thread; only its order matters.
    static std::atomic<quint64> entered{0};
    TablePrivate::get(t)->sequence = entered.fetch_add(1, std::memory_order_relaxed) + 1;
    TablePrivate::get(t)->joinSet(q);
    // Listed again: the next save sees its changes.
    TablePrivate::get(t)->released = false;
    if (TablePrivate::get(t)->isPending() || TablePrivate::get(t)->filledChildSets > 0)
        queue(t);
    const auto observers = this->observers;
    for (TableSetObserver *o : observers)
        o->rowAdded(q, t);
}

void TableSetBase::appendRow(Table *t)
{
    d_func()->appendRow(t);
}

bool TableSetBasePrivate::removeRow(Table *t)
{
    Q_Q(TableSetBase);
    if (!tables.remove(t))
        return false;
    ++removals;
    countFilled(false);
    tablesList.removeAll(t);
    TablePrivate *row = TablePrivate::get(t);
    for (int i = 0; i < row->queuedIn.size(); ++i) {
        if (row->queuedIn.at(i) == q) {
            row->queuedIn.remove(i);
            pendingStale = true;
            break;
        }
    }
    TablePrivate::get(t)->leaveSet(q);
    const auto observers = this->observers;
    for (TableSetObserver *o : observers)
        o->rowRemoved(q, t);
    return true;
}

bool TableSetBase::removeRow(Table *t)
{
    return d_func()->removeRow(t);
}

void TableSetBase::setChildClassName(const QString &name)
{
    d_func()->childClassName = name;
}

void TableSetBase::setRowClass(const QMetaObject *rowClass)
{
    d_func()->rowClass = rowClass;
}

void TableSetBasePrivate::add(Table *t)
{
    insertRow(t);
}

void TableSetBasePrivate::forgetAll()
{
    Q_Q(TableSetBase);
    for (Table *t : qAsConst(tables))
        TablePrivate::get(t)->leaveSet(q);
    const bool wasEmpty = tables.isEmpty();
    if (!wasEmpty)
        ++removals;
    tables.clear();
    countFilled(wasEmpty);
    tablesList.clear();
    for (Table *t : qAsConst(pending))
        if (tables.contains(t))
            TablePrivate::get(t)->queuedIn.clear();
    pending.clear();
    pendingStale = false;
    stale = false;
    const auto observers = this->observers;
    for (TableSetObserver *o : observers)
        o->rowsCleared(q);
}

// Visits only the rows queued since the last save: a set's clean rows cost nothing.
// A row whose save fails stops the walk; the session's journal then restores and
// queues again every row it touched.
int TableSetBase::save(Database *db, bool cleanUp)
{
    Q_D(TableSetBase);
    RowStore *store = RowStore::of(db);
    // Called by the application inside its transaction: journaled as in saveChanges(),
    // the released rows held until the transaction commits.
    if (store && store->isCallerSave()) {
        if (!store->beginCallerSave())
            return -1;
        const int rowsAffected = TableSetBase::save(db, false);
        if (rowsAffected >= 0 && cleanUp)
            d->releaseSaved(store);
        store->endCallerSave(rowsAffected < 0);
        return rowsAffected;
    }

    int rowsAffected = 0;
    d->saved.clear();
    if (d->table ? d->tables.isEmpty() : d->pending.isEmpty()) {
        if (cleanUp)
            d->releaseSaved();
        return 0;
    }

    // Saving a row may queue, load or destroy others; walk what is queued now, in
    // the order the rows entered the set. A child set is walked whole: its owner's
    // key goes into every row.
    QVector<Table *> list;
    if (d->table) {
        d->purge();
        list = d->tablesList.toVector();
        for (Table *t : qAsConst(d->pending))
            if (d->tables.contains(t))
                TablePrivate::get(t)->queuedIn.clear();
        d->pending.clear();
    } else {
        list.swap(d->pending);
        // A row that left may have been destroyed, and its address be another row's.
        if (d->pendingStale)
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [d](Table *t) {
                                          return !d->tables.contains(t)
                                                  || !TablePrivate::get(t)->queuedIn.contains(d->q_ptr);
                                      }),
                       list.end());
        const auto earlier = [](Table *a, Table *b) {
            return TablePrivate::get(a)->sequence < TablePrivate::get(b)->sequence;
        };
        if (!std::is_sorted(list.begin(), list.end(), earlier)) {
            std::sort(list.begin(), list.end(), earlier);
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        for (Table *t : qAsConst(list)) {
            auto &queued = TablePrivate::get(t)->queuedIn;
            for (int k = queued.size() - 1; k >= 0; --k)
                if (queued.at(k) == this)
                    queued.remove(k);
        }
    }
    d->pendingStale = false;
    if (store)
        store->reserve(list.size());
    const quint32 removals = d->removals;
    const int batchRows = store && !d->table ? store->batchRows() : 1;
    const int updateRows = store && !d->table ? store->updateBatchRows() : 1;

    for (int i = 0; i < list.size(); ++i) {
        Table *t = list.at(i);
        // Taken out of the set, or destroyed, since the walk began.
        if (d->removals != removals && !d->tables.contains(t))
            continue;
        if (store)
            store->remember(t, d->table);
        if (d->table)
            t->setParentTable(d->table);
        const bool wasPending = TablePrivate::get(t)->isPending();
        if (!wasPending && TablePrivate::get(t)->filledChildSets == 0)
            continue;

        // New, changed or deleted rows without child rows go several to a statement
        // where the dialect writes them so: the rows after this one of the same kind.
        const Table::Status status = t->status();
        const int most = status == Table::Modified ? updateRows : batchRows;
        if (most > 1 && (status == Table::Added || status == Table::Deleted || status == Table::Modified)
                && TablePrivate::get(t)->filledChildSets == 0) {
            QVector<Table *> run{ t };
            int j = i + 1;
            for (; j < list.size() && run.size() < most * 8; ++j) {
                Table *r = list.at(j);
                if (d->removals != removals && !d->tables.contains(r))
                    continue;
                if (r->status() != status || r->metaObject() != t->metaObject()
                        || TablePrivate::get(r)->filledChildSets > 0)
                    break;
                store->remember(r);
                run.append(r);
            }
            if (run.size() > 1) {
                const int n = store->writeBatch(run, store->tableNameOf(t->metaObject()));
                if (n < 0) {
                    for (int k = i; k < list.size(); ++k)
                        if (d->removals == removals || d->tables.contains(list.at(k)))
                            d->queue(list.at(k));
                    d->saved.clear();
                    return -1;
                }
                rowsAffected += n;
                for (Table *r : qAsConst(run))
                    d->saved.append(r);
                i = j - 1;
                continue;
            }
        }

        const int n = t->save(db);
        if (n < 0) {
            // Stop at the first failure: nothing is released, the caller may roll back.
            // The rows not reached stay queued.
            for (int j = i; j < list.size(); ++j)
                if (d->removals == removals || d->tables.contains(list.at(j)))
                    d->queue(list.at(j));
            d->saved.clear();
            return -1;
        }
        rowsAffected += n;
        if (TablePrivate::get(t)->isPending())
            d->queue(t);
        if (wasPending)
            d->saved.append(t);
    }

    if (cleanUp)
        d->releaseSaved();
    return rowsAffected;
}

void TableSetBasePrivate::releaseSaved(RowStore *holder)
{
    const QList<Table *> listed = rows();
    if (holder) {
        // The caller's transaction may still roll back: the rows wait for its end.
        holder->hold(q_ptr, listed, saved);
    } else {
        for (Table *t : qAsConst(saved))
            if (tables.contains(t))
                t->deleteLater();
    }
    saved.clear();
    forgetAll();
    for (Table *t : listed) {
        TablePrivate *row = TablePrivate::get(t);
        if (row->memberOf.isEmpty())
            row->released = true;
    }
}

void TableSetBase::clearChildren()
{
    Q_D(TableSetBase);
    for (Table *t : qAsConst(d->tables))
        t->deleteLater();
    d->forgetAll();
}

void TableSetBase::clearChilds()
{
    clearChildren();
}

QString TableSetBase::childClassName() const
{
    const TableSetBasePrivate *d = d_func();
    // Spelt out only when asked: a set is made for every row that gets children.
    if (d->childClassName.isNull() && d->rowClass)
        return QString::fromLatin1(d->rowClass->className());
    return d->childClassName;
}

Database *TableSetBase::database() const
{
    return d_func()->database;
}

void TableSetBase::setDatabase(Database *database)
{
    d_func()->database = database;
}

void TableSetBase::addObserver(TableSetObserver *observer)
{
    Q_D(TableSetBase);
    if (observer && !d->observers.contains(observer))
        d->observers.append(observer);
}

void TableSetBase::removeObserver(TableSetObserver *observer)
{
    d_func()->observers.removeAll(observer);
}

} // namespace Orv
