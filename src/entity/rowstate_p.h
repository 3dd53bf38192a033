// SPDX-License-Identifier: MIT
// The entity layer's internal interface for the layers above: a row's change state
// and a set's members, read and written through functions only.
#ifndef ORV_ROWSTATE_P_H
#define ORV_ROWSTATE_P_H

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
#include <QtCore/QVariant>

#include "table.h"

namespace Orv {

class RowStore;
struct FieldProperties;
struct RelationModel;
class TableModel;
class TableSetBase;

// What the save session, the materializer and the models may know of a row. The
// state itself is TablePrivate's; nothing outside src/entity/ sees its fields.
// Hidden from the library's exports: the save and load paths call these for every
// row, and a call within the library then needs no indirection.
namespace RowState {

// The recorded changes of a row: bit i for field i of the model (of the first 64),
// and the names of the rest.
struct Changes {
    QSet<QString> names;
    quint64 fields = 0;
};

// The row's model and the properties of its fields, looked up on first use.
Q_DECL_HIDDEN TableModel *model(const Table *row);
Q_DECL_HIDDEN const FieldProperties &fieldProperties(const Table *row);

// The recorded changes as they stand.
Q_DECL_HIDDEN const QSet<QString> &changedNames(const Table *row);
Q_DECL_HIDDEN quint64 changedFields(const Table *row);
// Hands the recorded changes over and starts an empty record: what is changed from
// then on is still to be written after the statement.
Q_DECL_HIDDEN Changes takeChanges(Table *row);
// Puts back changes taken for a statement that failed, beside any recorded since.
Q_DECL_HIDDEN void giveBack(Table *row, Changes &&changes);
// Sets status and changes as a journal kept them, queueing nothing.
Q_DECL_HIDDEN void restore(Table *row, Table::Status status, Changes &&changes);
// Counts recorded changes, so that a save can tell whether the row changed after
// its values were read for the statement.
Q_DECL_HIDDEN quint32 edits(const Table *row);

// The key the row was read or last saved with; invalid for a row the database has
// not seen.
Q_DECL_HIDDEN const QVariant &loadedKey(const Table *row);
Q_DECL_HIDDEN void setLoadedKey(Table *row, const QVariant &key);

// While a query fills a row, what it writes is no change.
Q_DECL_HIDDEN void beginLoad(Table *row);
// Ends the filling: the row is as the database holds it, with no changes.
Q_DECL_HIDDEN void endLoad(Table *row);

// The relation of the row's class to the class of master; null if none.
Q_DECL_HIDDEN const RelationModel *relationTo(const Table *row, const Table *master);
// How a row of class owner makes its child set of the named class; null when it
// declares none.
Q_DECL_HIDDEN Table::ChildTableFactory childTableFactory(const QMetaObject *owner,
                                                        const QString &rowClassName,
                                                        const QMetaObject **rowClass);
// The child set of rowClass rows of row; made by make when there is none yet.
Q_DECL_HIDDEN TableSetBase *childSet(Table *row, const QMetaObject *rowClass,
                                     Table::ChildTableFactory make);

// Added, Modified or Deleted: the next save writes it.
Q_DECL_HIDDEN bool isPending(const Table *row);
// Tells every set that lists the row that the next save must visit it.
Q_DECL_HIDDEN void queue(Table *row);
// A journal kept for the caller's transaction lists the row, and must hear of its
// destruction (RowStore::rowDestroyed()).
Q_DECL_HIDDEN void track(Table *row);
// Whether any set lists the row.
Q_DECL_HIDDEN bool isListed(const Table *row);

} // namespace RowState

// What the connection and the models may know of a table set.
namespace SetState {

// The rows in the order they entered the set.
Q_DECL_HIDDEN const QList<Table *> &rows(const TableSetBase *set);
Q_DECL_HIDDEN bool contains(const TableSetBase *set, Table *row);
// Lists row again unless the set holds it already, as a rolled-back save found it.
Q_DECL_HIDDEN void relist(TableSetBase *set, Table *row);
// Lists row as TableSet<T>::append() does: a row the database has not seen
// becomes Added.
Q_DECL_HIDDEN void append(TableSetBase *set, Table *row);
// Takes row out of the set without releasing it; false if the set does not list it.
Q_DECL_HIDDEN bool remove(TableSetBase *set, Table *row);
// Whether the next save of the set has rows to visit.
Q_DECL_HIDDEN bool hasPending(const TableSetBase *set);
// Deletes the rows the last save wrote and forgets every row; with a holder, the
// caller's transaction is open and the holder keeps the rows until it ends.
Q_DECL_HIDDEN void releaseSaved(TableSetBase *set, RowStore *holder);
// The database that the set registered with is going: the set must not look back.
Q_DECL_HIDDEN void databaseGone(TableSetBase *set);

} // namespace SetState

} // namespace Orv

#endif // ORV_ROWSTATE_P_H
