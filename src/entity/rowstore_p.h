// SPDX-License-Identifier: MIT
// RowStore: what rows and table sets save themselves through, declared here and
// implemented by the connection, so that the entity layer never looks up at it.
#ifndef ORV_ROWSTORE_P_H
#define ORV_ROWSTORE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVector>

QT_FORWARD_DECLARE_CLASS(QObject)
QT_FORWARD_DECLARE_STRUCT(QMetaObject)

namespace Orv {

class Database;
class Table;
class TableSetBase;

// The side of a database that Table::save() and TableSetBase::save() need. Each
// database object has one; the connection layer registers how to find it.
class RowStore
{
public:
    // How a database's store is found, and what a destroyed row must be taken out
    // of; the connection layer registers both when the library is loaded.
    struct Hooks {
        RowStore *(*of)(Database *db);
        void (*rowDestroyed)(Table *row);
    };
    static void install(const Hooks &hooks);

    // The store of db; null for null.
    static RowStore *of(Database *db);
    // A row that a journal tracks (RowState::track()) is being destroyed.
    static void rowDestroyed(Table *row);

    // The database as the QObject that owns its table sets.
    virtual QObject *object() = 0;
    // Registers a set of the database, which saveChanges() saves, or takes it off.
    virtual void addSet(TableSetBase *set) = 0;
    virtual void removeSet(TableSetBase *set) = 0;

    // The table that row is saved to; empty, with the failure recorded and logged,
    // when the database is not open or does not declare the row's class.
    virtual QString tableToSave(const Table *row) = 0;
    // The table name of rows of the class; empty if none.
    virtual QString tableNameOf(const QMetaObject *rowClass) = 0;

    // Whether a save called now is the application's own, inside its transaction:
    // it is then journaled, and its end decides what the rows become.
    virtual bool isCallerSave() const = 0;
    // Begins such a save; false, with the failure recorded, when a save in the
    // transaction failed before.
    virtual bool beginCallerSave() = 0;
    // Ends it; after a failure its rows are as before it.
    virtual void endCallerSave(bool failed) = 0;

    // Keeps what row is now, for a failure or a rollback to return it to; master is
    // the row whose child set is saved.
    virtual void remember(Table *row, Table *master = nullptr) = 0;
    // Makes room in the journal for rows more.
    virtual void reserve(int rows) = 0;
    // Rows of one kind that one statement writes: new or deleted rows, changed rows.
    virtual int batchRows() const = 0;
    virtual int updateBatchRows() const = 0;
    // Writes one row, or rows of one class and status; the rows affected, or -1.
    virtual int writeRow(Table *row, const QString &tableName) = 0;
    virtual int writeBatch(const QVector<Table *> &rows, const QString &tableName) = 0;
    // Keeps the rows that a save inside the caller's transaction released until it
    // ends: listed are those the set listed, saved those it wrote.
    virtual void hold(TableSetBase *set, const QList<Table *> &listed, const QList<Table *> &saved) = 0;

protected:
    ~RowStore() = default;
};

} // namespace Orv

#endif // ORV_ROWSTORE_P_H
