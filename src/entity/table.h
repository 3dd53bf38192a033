// SPDX-License-Identifier: MIT
// Table: the base of entity classes, a row with a status, its changed columns and child sets.
#ifndef ORV_TABLE_H
#define ORV_TABLE_H

#include <QtCore/QMetaProperty>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVarLengthArray>

#include "defines.h"

namespace Orv {

class Database;
class TableSetBase;
class TablePrivate;

/// \brief The base of entity classes: one row of a table, with its change state.
///
/// Declare the columns with ORV_DECLARE_FIELD() and the keys with the other ORV_*
/// macros of defines.h; the setters that the macros write report each change, which
/// moves the row from NewCreated to Added or from FetchedFromDb to Modified.
/// An entity class needs a Q_INVOKABLE constructor taking a QObject parent, as
/// queries create rows through the meta-object, and its pointer type registered
/// with qRegisterMetaType() before Database::open(). A row is owned by its QObject
/// parent; table sets only list it.
class ORV_EXPORT Table : public QObject
{
    Q_OBJECT

public:
    /// Where a row stands against the database.
    enum Status {
        /// Created and never changed or appended.
        NewCreated,
        /// As the database holds it: read by a query or just saved.
        FetchedFromDb,
        /// FetchedFromDb under its old misspelled name, kept for existing callers;
        /// use FetchedFromDb.
        FeatchedFromDB = FetchedFromDb,
        /// New, to be inserted by the next save.
        Added,
        /// Read or saved before and changed since, to be updated by the next save.
        Modified,
        /// To be deleted by the next save.
        Deleted
    };
    Q_ENUM(Status)

    /// Makes the child table set of a row; ORV_DEFINE_CHILD_TABLE() writes one per relation.
    typedef TableSetBase *(*ChildTableFactory)(Table *row);

    /// A new row owned by \a parent, with status NewCreated.
    explicit Table(QObject *parent = nullptr);
    /// Leaves every table set that lists the row.
    ~Table() override;

    /// Records, for ORV_DEFINE_CHILD_TABLE(), that rows of class \a owner have a child
    /// table set of \a rowClass rows, which \a make creates when it is first needed.
    /// False, with nothing recorded, when an argument is null.
    static bool registerChildTable(const QMetaObject *owner, const QMetaObject *rowClass,
                                   ChildTableFactory make);

    /// Writes the row through \a db (INSERT, UPDATE or DELETE by its status), reads a
    /// new auto-increment key back and saves the child table sets. Returns the rows
    /// affected, or -1 on failure (logged), which leaves status and changes as they were.
    /// Inside a transaction of Database::transaction() the rows follow it as with
    /// Database::saveChanges().
    int save(Database *db);

    /// The name of the primary-key column.
    QString primaryKey() const;
    /// Whether the database assigns the primary key.
    bool isPrimaryKeyAutoIncrement() const;
    /// The value of the primary key.
    QVariant primaryValue() const;

    /// The status of the row.
    Status status() const;
    /// Sets the status; Deleted makes the next save delete the record.
    void setStatus(const Status &status);

    /// The table set the row was appended to or loaded into; null if none.
    TableSetBase *parentTableSet() const;
    /// Lists the row in \a parent (which does not own it).
    void setParentTableSet(TableSetBase *parent);

    /// The child table set of the row whose rows are of class \a name, made on first
    /// use; null if the class declares none, or once it was destroyed.
    TableSetBase *childTableSet(const QString &name) const;

    /// The columns changed since the row was read or saved.
    QSet<QString> changedProperties() const;

    /// Copies the key of \a master into the foreign-key column of the relation to its class; false if there is none.
    bool setParentTable(Table *master);

protected:
    /// Records that the column \a propName changed, for a hand-written setter; the
    /// observers of the row's table sets (an Orv::SqlModel) hear of it.
    void propertyChanged(QString propName);
    /// What the setters that ORV_DECLARE_FIELD() write call after storing a value:
    /// records the change of \a propName as propertyChanged() does and, when the
    /// value \a differs from the one before, tells the observers of the row's table
    /// sets. Returns whether the setter emits the property's NOTIFY signal: true for
    /// a new value, false for the same one and while a query fills the row.
    bool fieldWritten(const QString &propName, bool differs);
    /// False while a query fills the row: its setters then emit no signal.
    bool notifiesChanges() const;
    /// The child table set of \a rowClass rows, made by \a make on first use; null
    /// once it was destroyed, since the row's children went with it.
    TableSetBase *childTableSet(const QMetaObject *rowClass, ChildTableFactory make) const;

private:
    // The row's state, its status and changes included, is TablePrivate's; the
    // other layers reach it through the functions of rowstate_p.h.
    TablePrivate *d_ptr;
    Q_DECLARE_PRIVATE(Table)
};

} // namespace Orv

#endif // ORV_TABLE_H
