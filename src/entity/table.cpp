// SPDX-License-Identifier: MIT
// Rows: tracking changes and status, child table sets, and saving one row with its children.
#include "table.h"
#include "table_p.h"

#include <QtCore/QMetaObject>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <utility>

#include "propertyindex_p.h"
#include "rowstore_p.h"
#include "tablemodel.h"
#include "tablesetbase.h"
#include "tablesetbase_p.h"

namespace Orv {

namespace {

struct ChildTableEntry
{
    const QMetaObject *owner;
    const QMetaObject *rowClass;
    Table::ChildTableFactory make;
};

// Filled while the entity sources are initialised, before any row exists.
QVector<ChildTableEntry> &childTables()
{
    static QVector<ChildTableEntry> entries;
    return entries;
}

} // namespace

TablePrivate::TablePrivate(Table *parent)
    : q_ptr(parent)
{
}

Table::Table(QObject *parent)
    : QObject(parent), d_ptr(new TablePrivate(this))
{
    setStatus(NewCreated);
}

Table::~Table()
{
    Q_D(Table);
    if (d->tracked)
        RowStore::rowDestroyed(this);
    // Sets hold plain pointers; take this row out of every set that lists it.
    const auto sets = d->memberOf;
    for (TableSetBase *set : sets)
        TableSetBasePrivate::get(set)->rowDestroyed(this);
    // The child sets die with this object, after it; they must not look back.
    for (TableSetBase *set : qAsConst(d->childTableSets))
        TableSetBasePrivate::get(set)->table = nullptr;
    delete d_ptr;
}

TableModel *TablePrivate::findModel() const
{
    // Null for a row made before any database of its class was opened, or of a
    // class no database declares; it is looked for again on the next call.
    myModel = TableModel::findByClassName(QString::fromLatin1(q_ptr->metaObject()->className()));
    return myModel;
}

const FieldProperties &TablePrivate::findFieldProperties() const
{
    const TableModel *m = model();
    if (!m) {
        static const FieldProperties none;
        return none;
    }
    fieldPropertiesCache = &PropertyIndex::fieldProperties(m, q_ptr->metaObject());
    return *fieldPropertiesCache;
}

void Table::propertyChanged(QString propName)
{
    Q_D(Table);
    if (d->loading)
        return;
    d->recordChangeOf(propName);
    // A hand-written setter does not say whether the value changed.
    d->tellObservers(propName);
}

bool Table::fieldWritten(const QString &propName, bool differs)
{
    Q_D(Table);
    if (d->loading)
        return false;
    d->recordChangeOf(propName);
    if (differs)
        d->tellObservers(propName);
    return differs;
}

bool Table::notifiesChanges() const
{
    return !d_func()->loading;
}

void TablePrivate::tellObservers(const QString &name)
{
    // Most rows are in one set, which no view observes.
    for (TableSetBase *set : qAsConst(memberOf))
        TableSetBasePrivate::get(set)->rowChanged(q_ptr, name);
}

void TablePrivate::recordChangeOf(const QString &propName)
{
    Q_Q(Table);
    if (!recordChange(propName))
        return;
    ++edits;
    if (Q_UNLIKELY(released))
        changedAfterRelease();

    if (status == Table::FetchedFromDb)
        q->setStatus(Table::Modified);
    else if (status == Table::NewCreated)
        q->setStatus(Table::Added);
}

bool TablePrivate::recordChange(const QString &name)
{
    // The key read back after an insert comes through here for every row.
    const FieldProperties &properties = fieldProperties();
    if (properties.primaryKeyAutoIncrement && properties.primaryKeyName == name)
        return false;
    const TableModel *m = model();
    const QList<FieldModel *> fields = m ? m->fields() : QList<FieldModel *>();
    int index = -1;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldModel *f = fields.at(i);
        if (f->name != name)
            continue;
        if (f->isPrimaryKey && f->isAutoIncrement)
            return false;
        if (index < 0)
            index = i;
    }
    // A bit costs a setter no allocation, and a save none to forget it.
    if (index >= 0 && index < 64)
        changedFields |= quint64(1) << index;
    else
        changedProperties.insert(name);
    return true;
}

void TablePrivate::clear()
{
    changedProperties.clear();
    changedFields = 0;
}

RowState::Changes TablePrivate::takeChanges()
{
    RowState::Changes taken;
    // A move leaves the row an empty set, which allocates only if a change comes.
    taken.names = std::move(changedProperties);
    changedProperties = QSet<QString>();
    taken.fields = changedFields;
    changedFields = 0;
    return taken;
}

void TablePrivate::giveBack(RowState::Changes &&changes)
{
    if (changedProperties.isEmpty())
        changedProperties = std::move(changes.names);
    else
        changedProperties.unite(changes.names);
    changedFields |= changes.fields;
}

const RelationModel *TablePrivate::relationTo(const Table *master) const
{
    const TableModel *m = model();
    if (!m)
        return nullptr;
    const QLatin1String masterClassName(master->metaObject()->className());
    const QList<RelationModel *> keys = m->foreignKeys();
    for (const RelationModel *r : keys)
        if (r->masterClassName == masterClassName)
            return r;
    return nullptr;
}

void TablePrivate::changedAfterRelease()
{
    // Once per release: the row may change many times more.
    released = false;
    const TableModel *m = model();
    qCWarning(orvTable, "A row of %s changed after saveChanges(true) released it: it is in no table "
              "set, so no save writes the change (append it to a table set again to save it)",
              m ? qPrintable(m->name()) : q_ptr->metaObject()->className());
}

void TablePrivate::add(TableSetBase *t)
{
    if (!childTableSets.contains(t))
        childTableSets.append(t);
}

bool Table::registerChildTable(const QMetaObject *owner, const QMetaObject *rowClass,
                               ChildTableFactory make)
{
    if (!owner || !rowClass || !make)
        return false;
    childTables().append(ChildTableEntry{ owner, rowClass, make });
    return true;
}

Table::ChildTableFactory TablePrivate::childTableFactory(const QMetaObject *owner,
                                                         const QString &rowClassName,
                                                         const QMetaObject **rowClass)
{
    // A derived entity has the child sets of its bases.
    for (const QMetaObject *m = owner; m; m = m->superClass()) {
        for (const ChildTableEntry &e : qAsConst(childTables())) {
            if (e.owner == m && rowClassName == QLatin1String(e.rowClass->className())) {
                if (rowClass)
                    *rowClass = e.rowClass;
                return e.make;
            }
        }
    }
    return nullptr;
}

TableSetBase *TablePrivate::childSet(const QMetaObject *rowClass, Table::ChildTableFactory make)
{
    for (TableSetBase *t : qAsConst(childTableSets))
        if (TableSetBasePrivate::get(t)->rowClass == rowClass)
            return t;
    if (!make || droppedChildSets.contains(rowClass))
        return nullptr;
    // The set's constructor adds it to childTableSets.
    return make(q_ptr);
}

TableSetBase *TablePrivate::childSet(const QString &rowClassName)
{
    for (TableSetBase *t : qAsConst(childTableSets)) {
        const TableSetBasePrivate *set = TableSetBasePrivate::get(t);
        if (set->rowClass && set->childClassName.isNull()
                ? rowClassName == QLatin1String(set->rowClass->className())
                : rowClassName == set->childClassName)
            return t;
    }
    const QMetaObject *rowClass = nullptr;
    Table::ChildTableFactory make = childTableFactory(q_ptr->metaObject(), rowClassName, &rowClass);
    return make ? childSet(rowClass, make) : nullptr;
}

TableSetBase *Table::childTableSet(const QMetaObject *rowClass, ChildTableFactory make) const
{
    return const_cast<TablePrivate *>(d_func())->childSet(rowClass, make);
}

void TablePrivate::joinSet(TableSetBase *set)
{
    if (!memberOf.contains(set))
        memberOf.append(set);
}

void TablePrivate::leaveSet(TableSetBase *set, bool destroyed)
{
    for (int i = 0; i < memberOf.size(); ++i) {
        if (memberOf.at(i) == set) {
            memberOf.remove(i);
            break;
        }
    }
    if (destroyed && parentTableSet == set)
        parentTableSet = nullptr;
}

QString Table::primaryKey() const
{
    return d_func()->fieldProperties().primaryKeyName;
}

bool Table::isPrimaryKeyAutoIncrement() const
{
    return d_func()->fieldProperties().primaryKeyAutoIncrement;
}

QVariant Table::primaryValue() const
{
    const FieldProperty &key = d_func()->fieldProperties().primaryKey;
    if (key.property.isReadable())
        return PropertyIndex::read(this, key);
    return PropertyIndex::read(this, primaryKey());
}

Table::Status Table::status() const
{
    return d_func()->status;
}

void Table::setStatus(const Status &status)
{
    Q_D(Table);
    d->status = status;
    if (status == Added || status == Modified || status == Deleted) {
        if (Q_UNLIKELY(d->released))
            d->changedAfterRelease();
        d->queue();
    }
}

bool TablePrivate::isPending() const
{
    const Table::Status s = status;
    return s == Table::Added || s == Table::Modified || s == Table::Deleted;
}

void TablePrivate::queue()
{
    for (TableSetBase *set : qAsConst(memberOf))
        TableSetBasePrivate::get(set)->queue(q_ptr);
}

TableSetBase *Table::parentTableSet() const
{
    return d_func()->parentTableSet;
}

void Table::setParentTableSet(TableSetBase *parent)
{
    d_func()->parentTableSet = parent;
    if (parent)
        TableSetBasePrivate::get(parent)->add(this);
}

TableSetBase *Table::childTableSet(const QString &name) const
{
    return const_cast<TablePrivate *>(d_func())->childSet(name);
}

QSet<QString> Table::changedProperties() const
{
    Q_D(const Table);
    QSet<QString> names = d->changedProperties;
    quint64 bits = d->changedFields;
    if (bits) {
        const TableModel *m = d->model();
        const QList<FieldModel *> fields = m ? m->fields() : QList<FieldModel *>();
        for (int i = 0; bits && i < fields.size(); ++i, bits >>= 1)
            if (bits & 1)
                names.insert(fields.at(i)->name);
    }
    return names;
}

bool Table::setParentTable(Table *master)
{
    Q_D(Table);
    const RelationModel *r = master ? d->relationTo(master) : nullptr;
    if (!r)
        return false;
    PropertyIndex::write(this, r->localColumn, master->primaryValue());
    // Recorded even when it is the key, as the column of the relation.
    if (!d->recordChange(r->localColumn))
        d->changedProperties.insert(r->localColumn);
    return true;
}

int Table::save(Database *db)
{
    RowStore *store = RowStore::of(db);
    if (!store) {
        qCWarning(orvTable, "Table::save: no database to save a row of %s to", metaObject()->className());
        return -1;
    }
    const QString tableName = store->tableToSave(this);
    if (tableName.isEmpty())
        return -1;

    // Inside the caller's transaction the row and its children are journaled as in
    // saveChanges(), so that its end decides what they become.
    if (!store->isCallerSave())
        return d_func()->saveRow(db, store, tableName);
    if (!store->beginCallerSave())
        return -1;
    store->remember(this);
    const int rowsAffected = d_func()->saveRow(db, store, tableName);
    store->endCallerSave(rowsAffected < 0);
    return rowsAffected;
}

int TablePrivate::saveRow(Database *db, RowStore *store, const QString &tableName)
{
    // A clean row is visited for its child rows only.
    const int rowsAffected = isPending() ? store->writeRow(q_ptr, tableName) : 0;
    if (rowsAffected < 0)
        return -1;

    bool childrenSaved = true;
    // A child set without rows has nothing to write.
    if (filledChildSets > 0) {
        // A child row's save may make sets of its own parent; walk the ones there are.
        const QVector<TableSetBase *> sets = childTableSets;
        for (TableSetBase *ts : sets)
            if (childTableSets.contains(ts) && ts->save(db, false) < 0)
                childrenSaved = false;
    }

    return childrenSaved ? rowsAffected : -1;
}

} // namespace Orv
