// SPDX-License-Identifier: MIT
// TableSetBase: the rows of one table, or of one relation of a row, listed for saving.
#ifndef ORV_TABLESETBASE_H
#define ORV_TABLESETBASE_H

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include "defines.h"

namespace Orv {

class Database;
class Table;
class TableSetBase;
class TableSetBasePrivate;

/// \brief Told when rows enter or leave a table set, so that a view of the set can follow it.
/// Told when rows enter or leave a set, so that a view of the set can follow it.
class ORV_EXPORT TableSetObserver
{
public:
    /// Destroys the observer; remove it from its sets first.
    virtual ~TableSetObserver();

    /// \a row entered \a set.
    virtual void rowAdded(TableSetBase *set, Table *row) = 0;
    /// \a row left \a set.
    /// Also sent from the row's destructor: the row must not be used any more.
    virtual void rowRemoved(TableSetBase *set, Table *row) = 0;
    /// Every row left \a set.
    virtual void rowsCleared(TableSetBase *set) = 0;
    /// \a set is being destroyed; it must not be used any more.
    virtual void tableSetDestroyed(TableSetBase *set) = 0;
    /// A setter of \a row, which \a set lists, stored a new value of the property
    /// \a property (empty when it is not a column). Not sent while a query fills the row.
    /// Does nothing unless overridden.
    virtual void rowChanged(TableSetBase *set, Table *row, const QString &property);
};

/// \brief The untyped part of TableSet<T>: the rows of one table, or of one relation of a row.
///
/// A set lists its rows and does not own them: clearing it releases them with
/// deleteLater(), and a row destroyed elsewhere leaves its sets on its own.
class ORV_EXPORT TableSetBase : public QObject
{
public:
    /// A table set of \a parent, which owns it and saves it in Database::saveChanges().
    explicit TableSetBase(Database *parent);
    /// A child table set of the row \a parent, which owns it and saves it after itself.
    explicit TableSetBase(Table *parent);
    /// Forgets the rows without releasing them and tells the observers.
    ~TableSetBase() override;

    /// Saves every new, changed or deleted row through \a db; returns the rows affected. With \a cleanUp the set is emptied and the saved rows are released.
    /// Inside a transaction of Database::transaction() the rows follow it as with Database::saveChanges().
    virtual int save(Database *db, bool cleanUp = false);
    /// Empties the set and releases its rows with deleteLater().
    void clearChildren();
    /// clearChildren() under its old misspelled name, kept for existing callers;
    /// use clearChildren().
    void clearChilds();

    /// The class name of the rows of the set.
    QString childClassName() const;

    /// The database the set saves to; that of the parent row for a child set.
    Database *database() const;
    /// Sets the database the set saves to.
    void setDatabase(Database *database);

    /// Tells \a observer of every change of the rows from now on; not owned.
    void addObserver(TableSetObserver *observer);
    /// Stops telling \a observer.
    void removeObserver(TableSetObserver *observer);

protected:
    /// The number of rows.
    int count() const;
    /// The row at \a i, 0 <= \a i < count().
    Table *rowAt(int i) const;
    /// The rows in the order they entered.
    const QList<Table *> &rows() const;
    /// Lists \a t, as TableSet::append() does, and tells the observers; not owned.
    /// Nothing happens when the set lists \a t already.
    void appendRow(Table *t);
    /// Takes \a t out of the set without releasing it; false if it is not listed.
    bool removeRow(Table *t);
    /// Sets the class name of the rows.
    void setChildClassName(const QString &name);
    /// Sets the class of the rows, which also names them.
    void setRowClass(const QMetaObject *rowClass);

private:
    TableSetBasePrivate *d_ptr;
    Q_DECLARE_PRIVATE(TableSetBase)
};

} // namespace Orv

#endif // ORV_TABLESETBASE_H
