// SPDX-License-Identifier: MIT
// The entity layer's internal interface: row and set state for the layers above, and
// the hooks through which a database's RowStore is found.
#include "rowstate_p.h"
#include "rowstore_p.h"

#include <utility>

#include "table_p.h"
#include "tablesetbase_p.h"

namespace Orv {

namespace {

// Installed while the library loads, before any row or database exists.
RowStore::Hooks &hooks()
{
    // Both hooks start null, so until install() runs, of() returns null and rowDestroyed() does
    // nothing. Being a local static, the pair exists from the first call, even one made during
    // another file's static initialization.
    static RowStore::Hooks installed{ nullptr, nullptr };
    return installed;
}

} // namespace

void RowStore::install(const Hooks &h)
{
    // Replaces both hooks at once and takes no lock, so it must happen before another thread can
    // call of() or rowDestroyed().
    hooks() = h;
}

RowStore *RowStore::of(Database *db)
{
    return db && hooks().of ? hooks().of(db) : nullptr;
}

void RowStore::rowDestroyed(Table *row)
{
    if (hooks().rowDestroyed)
        hooks().rowDestroyed(row);
}

namespace RowState {

TableModel *model(const Table *row)
{
    return TablePrivate::get(row)->model();
}

const FieldProperties &fieldProperties(const Table *row)
{
    return TablePrivate::get(row)->fieldProperties();
}

const QSet<QString> &changedNames(const Table *row)
{
    // A reference into the row, not a snapshot: restore() assigns to this same set, so copy it to
    // keep the names.
    return TablePrivate::get(row)->changedProperties;
}

quint64 changedFields(const Table *row)
{
    return TablePrivate::get(row)->changedFields;
}

Changes takeChanges(Table *row)
{
    return TablePrivate::get(row)->takeChanges();
}

void giveBack(Table *row, Changes &&changes)
{
    TablePrivate::get(row)->giveBack(std::move(changes));
}

void restore(Table *row, Table::Status status, Changes &&changes)
{
    // Replaces the record where giveBack() adds to it: with fields = 5 (binary 101), just fields 0
    // and 2 are marked afterwards, whatever was marked before. Assigning the members directly
    // queues nothing, so a caller that wants the row visited by the next save calls queue() too.
    TablePrivate *d = TablePrivate::get(row);
    d->status = status;
    d->changedProperties = std::move(changes.names);
    d->changedFields = changes.fields;
}

quint32 edits(const Table *row)
{
    // Compare two readings for equality, not order: a 32-bit count wraps to 0 after 4294967295.
    return TablePrivate::get(row)->edits;
}

const QVariant &loadedKey(const Table *row)
{
    return TablePrivate::get(row)->loadedKey;
}

void setLoadedKey(Table *row, const QVariant &key)
{
    TablePrivate::get(row)->loadedKey = key;
}

void beginLoad(Table *row)
{
    // A flag, not a counter: nested calls do not add up, and the first endLoad() ends the loading.
    TablePrivate::get(row)->loading = true;
}

void endLoad(Table *row)
{
    TablePrivate *d = TablePrivate::get(row);
    d->loading = false;
    // As setStatus(FetchedFromDb), which queues nothing.
    d->status = Table::FetchedFromDb;
    d->clear();
}

const RelationModel *relationTo(const Table *row, const Table *master)
{
    return TablePrivate::get(row)->relationTo(master);
}

Table::ChildTableFactory childTableFactory(const QMetaObject *owner, const QString &rowClassName,
                                          const QMetaObject **rowClass)
{
    return TablePrivate::childTableFactory(owner, rowClassName, rowClass);
}

TableSetBase *childSet(Table *row, const QMetaObject *rowClass, Table::ChildTableFactory make)
{
    return TablePrivate::get(row)->childSet(rowClass, make);
}

bool isPending(const Table *row)
{
    return TablePrivate::get(row)->isPending();
}

void queue(Table *row)
{
    TablePrivate::get(row)->queue();
}

void track(Table *row)
{
    // Marks the row and no more; listing it in the journal is left to the caller.
    TablePrivate::get(row)->tracked = true;
}

bool isListed(const Table *row)
{
    return !TablePrivate::get(row)->memberOf.isEmpty();
}

} // namespace RowState

namespace SetState {

const QList<Table *> &rows(const TableSetBase *set)
{
    return TableSetBasePrivate::get(set)->rows();
}

bool contains(const TableSetBase *set, Table *row)
{
    return TableSetBasePrivate::get(set)->tables.contains(row);
}

void relist(TableSetBase *set, Table *row)
{
    // Goes through add(), not appendRow(), so that the status a rollback put back with restore()
    // is not turned into Added.
    TableSetBasePrivate::get(set)->add(row);
}

void append(TableSetBase *set, Table *row)
{
    TableSetBasePrivate::get(set)->appendRow(row);
}

bool remove(TableSetBase *set, Table *row)
{
    return TableSetBasePrivate::get(set)->removeRow(row);
}

bool hasPending(const TableSetBase *set)
{
    // Asks the set's own record, not each row's status, so a status set by restore() does not show
    // here until queue() is called.
    return !TableSetBasePrivate::get(set)->pending.isEmpty();
}

void releaseSaved(TableSetBase *set, RowStore *holder)
{
    // With a null holder the saved rows are deleted at once, so pointers taken from rows() before
    // the call must not be used after it.
    TableSetBasePrivate::get(set)->releaseSaved(holder);
}

void databaseGone(TableSetBase *set)
{
    TableSetBasePrivate::get(set)->owner = nullptr;
}

} // namespace SetState

} // namespace Orv
