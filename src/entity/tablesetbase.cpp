// SPDX-License-Identifier: MIT
#include "tablesetbase.h"
#include "tablesetbase_p.h"

#include "database.h"
#include "database_p.h"
#include "sqlgeneratorbase.h"
#include "table.h"
#include "table_p.h"

namespace Orv {

TableSetObserver::~TableSetObserver() = default;

TableSetBasePrivate::TableSetBasePrivate(TableSetBase *parent)
    : q_ptr(parent)
{
}

TableSetBase::TableSetBase(Database *parent)
    : QObject(parent), _owner(parent), d_ptr(new TableSetBasePrivate(this))
{
    d_ptr->database = parent;
    parent->add(this);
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
    if (_owner)
        _owner->d_func()->tableSets.remove(this);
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

void TableSetBasePrivate::rowDestroyed(Table *t)
{
    Q_Q(TableSetBase);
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
    insertRow(t, true);
}

void TableSetBasePrivate::insertRow(Table *t, bool listAgain)
{
    Q_Q(TableSetBase);
    // Purge first: a new row may reuse the address of a destroyed one.
    purge();
    const int before = tables.size();
    tables.insert(t);
    const bool isNew = tables.size() != before;
    if (!isNew && !listAgain)
        return;
    countFilled(before == 0);
    tablesList.append(t);
    TablePrivate::get(t)->joinSet(q);
    if (!isNew)
        return;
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
    insertRow(t, false);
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
    stale = false;
    const auto observers = this->observers;
    for (TableSetObserver *o : observers)
        o->rowsCleared(q);
}

int TableSetBase::save(Database *db, bool cleanUp)
{
    Q_D(TableSetBase);
    int rowsAffected = 0;
    d->purge();
    d->saved.clear();
    // Most child sets of a saved row are empty.
    if (d->tablesList.isEmpty()) {
        if (cleanUp)
            d->releaseSaved();
        return 0;
    }
    DatabasePrivate *dbp = db ? db->d_func() : nullptr;

    // One entry per row in the journal of the save; child sets grow it as they go.
    if (dbp && !d->table)
        dbp->session.reserve(d->tablesList.size());

    // Saving a row may load or destroy others; walk a snapshot and skip the departed.
    const QList<Table *> list = d->tablesList;
    const quint32 removals = d->removals;
    for (Table *t : list) {
        // Until a row leaves the set, every row of the snapshot is still in it.
        if (d->removals != removals && !d->tables.contains(t))
            continue;
        if (dbp)
            dbp->session.remember(t);
        if (d->table)
            t->setParentTable(d->table);

        const Table::Status s = t->status();
        if (s != Table::Added && s != Table::Modified && s != Table::Deleted)
            continue;

        const int n = t->save(db);
        if (n < 0) {
            // Stop at the first failure: nothing is released, the caller may roll back.
            d->saved.clear();
            return -1;
        }
        rowsAffected += n;
        d->saved.append(t);
    }

    if (cleanUp)
        d->releaseSaved();
    return rowsAffected;
}

void TableSetBasePrivate::releaseSaved()
{
    for (Table *t : qAsConst(saved))
        if (tables.contains(t))
            t->deleteLater();
    saved.clear();
    forgetAll();
}

void TableSetBase::releaseSaved()
{
    d_func()->releaseSaved();
}

void TableSetBase::clearChilds()
{
    Q_D(TableSetBase);
    for (Table *t : qAsConst(d->tables))
        t->deleteLater();
    d->forgetAll();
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
