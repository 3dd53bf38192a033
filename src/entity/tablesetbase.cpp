#include "tablesetbase.h"

#include <QtCore/QVarLengthArray>

#include "database.h"
#include "database_p.h"
#include "sqlgeneratorbase.h"
#include "table.h"

namespace Orv {

TableSetObserver::~TableSetObserver() = default;

TableSetBase::TableSetBase(Database *parent)
    : QObject(parent), _database(parent), _owner(parent)
{
    parent->add(this);
}

TableSetBase::TableSetBase(Table *parent)
    : QObject(parent), _table(parent)
{
    parent->add(this);
}

TableSetBase::~TableSetBase()
{
    // Destroyed before its owner: the owner must not save or clear it any more.
    if (_owner)
        _owner->d_func()->tableSets.remove(this);
    if (_table) {
        _table->childTableSets.remove(this);
        if (!_tables.isEmpty())
            --_table->_filledChildSets;
    }
    for (Table *t : qAsConst(_tables))
        t->leaveSet(this, true);
    const auto observers = _observers;
    for (TableSetObserver *o : observers)
        o->tableSetDestroyed(this);
}

void TableSetBase::purge() const
{
    if (!_stale)
        return;
    auto *self = const_cast<TableSetBase *>(this);
    self->_tablesList.erase(std::remove_if(self->_tablesList.begin(), self->_tablesList.end(),
                                           [self](Table *t) { return !self->_tables.contains(t); }),
                            self->_tablesList.end());
    _stale = false;
}

void TableSetBase::countFilled(bool wasEmpty)
{
    if (!_table || wasEmpty == _tables.isEmpty())
        return;
    if (wasEmpty)
        ++_table->_filledChildSets;
    else
        --_table->_filledChildSets;
}

void TableSetBase::rowDestroyed(Table *t)
{
    if (!_tables.remove(t))
        return;
    ++_removals;
    countFilled(false);
    _stale = true;
    const auto observers = _observers;
    for (TableSetObserver *o : observers)
        o->rowRemoved(this, t);
}

int TableSetBase::count() const
{
    return _tables.count();
}

Table *TableSetBase::rowAt(int i) const
{
    purge();
    return _tablesList.at(i);
}

const QList<Table *> &TableSetBase::rows() const
{
    purge();
    return _tablesList;
}

void TableSetBase::appendRow(Table *t)
{
    // Purge first: a new row may reuse the address of a destroyed one.
    purge();
    const bool isNew = !_tables.contains(t);
    const bool wasEmpty = _tables.isEmpty();
    _tables.insert(t);
    countFilled(wasEmpty);
    _tablesList.append(t);
    t->joinSet(this);
    if (!isNew)
        return;
    const auto observers = _observers;
    for (TableSetObserver *o : observers)
        o->rowAdded(this, t);
}

bool TableSetBase::removeRow(Table *t)
{
    if (!_tables.remove(t))
        return false;
    ++_removals;
    countFilled(false);
    _tablesList.removeAll(t);
    t->leaveSet(this);
    const auto observers = _observers;
    for (TableSetObserver *o : observers)
        o->rowRemoved(this, t);
    return true;
}

void TableSetBase::add(Table *t)
{
    if (_tables.contains(t))
        return;
    appendRow(t);
}

void TableSetBase::forgetAll()
{
    for (Table *t : qAsConst(_tables))
        t->leaveSet(this);
    const bool wasEmpty = _tables.isEmpty();
    if (!wasEmpty)
        ++_removals;
    _tables.clear();
    countFilled(wasEmpty);
    _tablesList.clear();
    _stale = false;
    const auto observers = _observers;
    for (TableSetObserver *o : observers)
        o->rowsCleared(this);
}

int TableSetBase::save(Database *db, bool cleanUp)
{
    int rowsAffected = 0;
    purge();
    _saved.clear();
    // Most child sets of a saved row are empty.
    if (_tablesList.isEmpty()) {
        if (cleanUp)
            releaseSaved();
        return 0;
    }
    DatabasePrivate *dbp = db ? db->d_func() : nullptr;

    // One entry per row in the journal of the save; child sets grow it as they go.
    if (dbp && dbp->journal && !_table)
        dbp->journal->reserve(dbp->journal->size() + _tablesList.size());

    // Saving a row may load or destroy others; walk a snapshot and skip the departed.
    const QList<Table *> list = _tablesList;
    const quint32 removals = _removals;
    // The statements of the rows of a top-level set that have no child rows are
    // written a few rows ahead of running them: writing several in a row and then
    // running them keeps the code and data of each part in the processor's caches,
    // where alternating between the two per row evicts them. Writing a statement
    // reads the row and changes nothing; each statement still runs in its row's
    // turn, after the rows before it are saved, and is written again if the row
    // changed in between (an application's setter may edit other rows).
    struct Ahead
    {
        Table *row;
        Table::Status status;
        quint32 edits;
        QString sql;
    };
    enum { AheadRows = 64 };
    QVarLengthArray<Ahead, AheadRows> ahead;
    int aheadNext = 0;
    int aheadEnd = 0;
    quint32 aheadRemovals = removals;
    QString tableName;
    const bool writeAhead = dbp && !_table && db->sqlGenertor();
    if (writeAhead && !list.isEmpty())
        tableName = dbp->tableNameOf(list.first()->metaObject());
    const QMetaObject *tableClass = writeAhead && !list.isEmpty() ? list.first()->metaObject() : nullptr;

    for (int i = 0; i < list.size(); ++i) {
        Table *t = list.at(i);
        // Until a row leaves the set, every row of the snapshot is still in it.
        if (_removals != removals && !_tables.contains(t))
            continue;
        if (dbp)
            dbp->remember(t);
        if (_table)
            t->setParentTable(_table);

        const Table::Status s = t->status();
        if (s != Table::Added && s != Table::Modified && s != Table::Deleted)
            continue;

        if (writeAhead && !tableName.isEmpty() && i >= aheadEnd) {
            // The next rows of the same class without child rows, as they stand now.
            ahead.clear();
            aheadNext = 0;
            aheadRemovals = _removals;
            int j = i;
            for (; j < list.size() && ahead.size() < AheadRows; ++j) {
                Table *r = list.at(j);
                if (_removals != removals && !_tables.contains(r))
                    continue;
                const Table::Status rs = r->_status;
                if (rs != Table::Added && rs != Table::Modified && rs != Table::Deleted)
                    continue;
                if (r->_filledChildSets > 0 || r->metaObject() != tableClass)
                    break;
                ahead.append(Ahead{ r, rs, r->_edits, db->sqlGenertor()->saveRecord(r, tableName) });
            }
            aheadEnd = ahead.isEmpty() ? i + 1 : j;
        }
        while (aheadNext < ahead.size() && ahead.at(aheadNext).row != t)
            ++aheadNext;

        // A row that left the set since the statements were written may have been
        // destroyed, and its address taken by another row: they are all written anew.
        int n;
        if (aheadNext < ahead.size() && _removals == aheadRemovals
                && ahead.at(aheadNext).status == s && ahead.at(aheadNext).edits == t->_edits
                && t->_filledChildSets == 0)
            n = t->saveStatement(db, tableName, ahead.at(aheadNext).sql);
        else
            n = t->save(db);
        if (n < 0) {
            // Stop at the first failure: nothing is released, the caller may roll back.
            _saved.clear();
            return -1;
        }
        rowsAffected += n;
        _saved.append(t);
    }

    if (cleanUp)
        releaseSaved();
    return rowsAffected;
}

void TableSetBase::releaseSaved()
{
    for (Table *t : qAsConst(_saved))
        if (_tables.contains(t))
            t->deleteLater();
    _saved.clear();
    forgetAll();
}

void TableSetBase::clearChilds()
{
    for (Table *t : qAsConst(_tables))
        t->deleteLater();
    forgetAll();
}

QString TableSetBase::childClassName() const
{
    return _childClassName;
}

Database *TableSetBase::database() const
{
    return _database;
}

void TableSetBase::setDatabase(Database *database)
{
    _database = database;
}

void TableSetBase::addObserver(TableSetObserver *observer)
{
    if (observer && !_observers.contains(observer))
        _observers.append(observer);
}

void TableSetBase::removeObserver(TableSetObserver *observer)
{
    _observers.removeAll(observer);
}

} // namespace Orv
