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
namespace RowState {

// The recorded changes of a row: bit i for field i of the model (of the first 64),
// and the names of the rest.
struct Changes {
    QSet<QString> names;
    quint64 fields = 0;
};

// The row's model and the properties of its fields, looked up on first use.
TableModel *model(const Table *row);
const FieldProperties &fieldProperties(const Table *row);

// The recorded changes as they stand.
const QSet<QString> &changedNames(const Table *row);
quint64 changedFields(const Table *row);
// Hands the recorded changes over and starts an empty record: what is changed from
// then on is still to be written after the statement.
Changes takeChanges(Table *row);
// Puts back changes taken for a statement that failed, beside any recorded since.
void giveBack(Table *row, Changes &&changes);
// Sets status and changes as a journal kept them, queueing nothing.
void restore(Table *row, Table::Status status, Changes &&changes);
// Counts recorded changes, so that a save can tell whether the row changed after
// its values were read for the statement.
quint32 edits(const Table *row);

// The key the row was read or last saved with; invalid for a row the database has
// not seen.
const QVariant &loadedKey(const Table *row);
void setLoadedKey(Table *row, const QVariant &key);

// While a query fills a row, what it writes is no change.
void beginLoad(Table *row);
// Ends the filling: the row is as the database holds it, with no changes.
void endLoad(Table *row);

// The relation of the row's class to the class of master; null if none.
const RelationModel *relationTo(const Table *row, const Table *master);
// How a row of class owner makes its child set of the named class; null when it
// declares none.
Table::ChildTableFactory childTableFactory(const QMetaObject *owner, const QString &rowClassName,
                                          const QMetaObject **rowClass);
// The child set of rowClass rows of row; made by make when there is none yet.
TableSetBase *childSet(Table *row, const QMetaObject *rowClass, Table::ChildTableFactory make);

// Added, Modified or Deleted: the next save writes it.
bool isPending(const Table *row);
// Tells every set that lists the row that the next save must visit it.
void queue(Table *row);
// A journal kept for the caller's transaction lists the row, and must hear of its
// destruction (RowStore::rowDestroyed()).
void track(Table *row);
// Whether any set lists the row.
bool isListed(const Table *row);

} // namespace RowState

// What the connection and the models may know of a table set.
namespace SetState {

// The rows in the order they entered the set.
const QList<Table *> &rows(const TableSetBase *set);
bool contains(const TableSetBase *set, Table *row);
// Lists row again unless the set holds it already, as a rolled-back save found it.
void relist(TableSetBase *set, Table *row);
// Whether the next save of the set has rows to visit.
bool hasPending(const TableSetBase *set);
// Deletes the rows the last save wrote and forgets every row; with a holder, the
// caller's transaction is open and the holder keeps the rows until it ends.
void releaseSaved(TableSetBase *set, RowStore *holder);
// The database that the set registered with is going: the set must not look back.
void databaseGone(TableSetBase *set);

} // namespace SetState

} // namespace Orv

#endif // ORV_ROWSTATE_P_H
