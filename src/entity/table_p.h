// SPDX-License-Identifier: MIT
// The private state of a row: its change record, its sets and its child sets.
#ifndef ORV_TABLE_P_H
#define ORV_TABLE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVarLengthArray>
#include <QtCore/QVector>

#include "rowstate_p.h"
#include "table.h"

namespace Orv {

class Database;
class RowStore;
struct RelationModel;
class TableModel;
class TableSetBase;
struct FieldProperties;

// Hidden from the library's exports, as its callers are all in the library: its
// members are called for every row saved or loaded.
class Q_DECL_HIDDEN TablePrivate
{
    Q_DECLARE_PUBLIC(Table)

public:
    explicit TablePrivate(Table *parent);

    static TablePrivate *get(Table *t) { return t->d_func(); }
    static const TablePrivate *get(const Table *t) { return t->d_func(); }

    TableModel *model() const { return myModel ? myModel : findModel(); }
    // The properties of the model's fields in this class, looked up on first use.
    const FieldProperties &fieldProperties() const
    {
        return fieldPropertiesCache ? *fieldPropertiesCache : findFieldProperties();
    }
    TableModel *findModel() const;
    const FieldProperties &findFieldProperties() const;

    // Records name as changed; false when it is the auto-increment key, which the
    // database assigns and no statement writes.
    bool recordChange(const QString &name);
    // Records the change of propName and moves the status to Added or Modified.
    void recordChangeOf(const QString &propName);
    // Tells the observers of the sets that list the row that propName changed.
    void tellObservers(const QString &name);
    // Forgets the recorded changes, as after a load.
    void clear();
    // The relation of this row's class to the class of master; null if none.
    const RelationModel *relationTo(const Table *master) const;
    // The first change of a row that saveChanges(true) released: no save will see it.
    void changedAfterRelease();

    // Hands the recorded changes over and starts an empty record: what is changed
    // from then on is still to be written after the statement.
    RowState::Changes takeChanges();
    // Puts back changes taken for a statement that failed, beside any recorded since.
    void giveBack(RowState::Changes &&changes);

    void add(TableSetBase *t);
    // The child set of rowClass rows; made by make when there is none yet.
    TableSetBase *childSet(const QMetaObject *rowClass, Table::ChildTableFactory make);
    // The child set of rows of the named class, made if the class declares one.
    TableSetBase *childSet(const QString &rowClassName);
    // How a row of class owner makes its child set of the named class; null when it
    // declares none.
    static Table::ChildTableFactory childTableFactory(const QMetaObject *owner,
                                                      const QString &rowClassName,
                                                      const QMetaObject **rowClass);
    // Table sets that list this row, so that neither side outlives the other's pointer.
    void joinSet(TableSetBase *set);
    void leaveSet(TableSetBase *set, bool destroyed = false);
    // Tells every set that lists the row that the next save must visit it.
    void queue();
    bool isPending() const;

    // Writes the row through store, db's, then its child rows.
    int saveRow(Database *db, RowStore *store, const QString &tableName);

    Table *q_ptr;
    mutable TableModel *myModel = nullptr;
    mutable const FieldProperties *fieldPropertiesCache = nullptr;
    // Bit i is set while field i of the model (of the first 64) is changed, so that
    // recording a change and listing the columns of a statement hash no names.
    quint64 changedFields = 0;
    // The changed properties are the fields of the bits above and these names: those
    // of fields past the first 64, of no field, and of a relation's key column.
    QSet<QString> changedProperties;
    Table::Status status = Table::NewCreated;
    // Counts recorded changes, so that a save can tell whether the row changed after
    // its values were read for the statement (a setter may edit other rows).
    quint32 edits = 0;
    // Set while a query fills the row: what it writes is no change, and would be
    // forgotten right after, so it is not recorded at all.
    bool loading = false;
    // A journal kept for the caller's transaction may list the row, and must hear
    // of its destruction.
    bool tracked = false;
    // saveChanges(true) took the row out of its sets, and no set lists it since.
    bool released = false;
    // How many of the child sets hold rows: a save visits them only then.
    int filledChildSets = 0;
    // The key the row was read or last saved with, which UPDATE and DELETE find it
    // by; invalid for a row the database has not seen.
    QVariant loadedKey;
    // When the row last entered a set, counted across the process: a save writes a
    // set's queued rows in the order they entered it.
    quint64 sequence = 0;
    TableSetBase *parentTableSet = nullptr;
    // Child sets exist once something asked for them; most loaded rows have none.
    QVector<TableSetBase *> childTableSets;
    // Row classes whose child set was made and destroyed: it is not made again.
    QVector<const QMetaObject *> droppedChildSets;
    QVarLengthArray<TableSetBase *, 2> memberOf;
    // The sets whose next save visits the row.
    QVarLengthArray<TableSetBase *, 1> queuedIn;
};

} // namespace Orv

#endif // ORV_TABLE_P_H
