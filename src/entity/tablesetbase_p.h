// SPDX-License-Identifier: MIT
// The private state of a table set: its rows, the ones with pending changes, its observers.
#ifndef ORV_TABLESETBASE_P_H
#define ORV_TABLESETBASE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVector>

#include "tablesetbase.h"

namespace Orv {

class Database;
class RowStore;
class Table;

// Hidden from the library's exports, as TablePrivate.
class Q_DECL_HIDDEN TableSetBasePrivate
{
    Q_DECLARE_PUBLIC(TableSetBase)

public:
    explicit TableSetBasePrivate(TableSetBase *parent);

    static TableSetBasePrivate *get(TableSetBase *set) { return set->d_func(); }
    static const TableSetBasePrivate *get(const TableSetBase *set) { return set->d_func(); }

    // Rows in the order they entered the set; destroyed rows are never listed.
    const QList<Table *> &rows() const;
    // TableSet<T>::append(): lists t unless the set holds it already, and makes it
    // Added unless the database holds it.
    void appendRow(Table *t);
    bool removeRow(Table *t);
    // Appends t unless the set holds it already.
    void add(Table *t);
    // Inserts t into the index and lists it, unless the set holds it already.
    void insertRow(Table *t);
    void rowDestroyed(Table *t);
    // A setter of t stored a new value of the property name.
    void rowChanged(Table *t, const QString &name)
    {
        if (Q_UNLIKELY(!observers.isEmpty()))
            tellChanged(t, name);
    }
    void tellChanged(Table *t, const QString &name);
    void purge() const;
    void forgetAll();
    // Deletes the rows the last save wrote and forgets every row; with a holder, the
    // caller's transaction is open and the holder keeps the rows until it ends.
    void releaseSaved(RowStore *holder = nullptr);
    // Keeps the count of the owning row's child sets that hold rows.
    void countFilled(bool wasEmpty);
    // Lists t among the rows the next save visits: a row with a change to write,
    // or one whose child sets hold such rows. The owning row follows.
    void queue(Table *t);

    TableSetBase *q_ptr;
    QSet<Table *> tables;
    // The order rows entered the set in; may list destroyed rows until purge().
    QList<Table *> tablesList;
    QString tableName;
    Database *database = nullptr;
    // The store of the database this set registered with; null once the database
    // is going.
    RowStore *owner = nullptr;
    // The row that owns this set as one of its child sets; null in a database's set.
    Table *table = nullptr;
    QString childClassName;
    // The class of the rows, when the typed set gave it.
    const QMetaObject *rowClass = nullptr;

    // A destroyed row leaves the index at once and the ordered list lazily.
    mutable bool stale = false;
    QList<Table *> saved;
    // Grows with every row that leaves the set, so that a save can tell whether the
    // rows it walks are all still members.
    quint32 removals = 0;
    QList<TableSetObserver *> observers;
    // The rows a save visits, in the order they were queued; the rest are clean.
    QVector<Table *> pending;
    // Set when a queued row left the set or was destroyed: pending may list it.
    bool pendingStale = false;
};

} // namespace Orv

#endif // ORV_TABLESETBASE_P_H
