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
class QueryBase;
class TableSetBase;

// Told when rows enter or leave a set, so that a view of the set can follow it.
class ORV_EXPORT TableSetObserver
{
public:
    virtual ~TableSetObserver();

    virtual void rowAdded(TableSetBase *set, Table *row) = 0;
    // Also sent from the row's destructor: the row must not be used any more.
    virtual void rowRemoved(TableSetBase *set, Table *row) = 0;
    virtual void rowsCleared(TableSetBase *set) = 0;
    virtual void tableSetDestroyed(TableSetBase *set) = 0;
};

class ORV_EXPORT TableSetBase : public QObject
{
public:
    explicit TableSetBase(Database *parent);
    explicit TableSetBase(Table *parent);
    ~TableSetBase() override;

    virtual int save(Database *db, bool cleanUp = false);
    void clearChilds();

    QString childClassName() const;

    Database *database() const;
    void setDatabase(Database *database);

    void addObserver(TableSetObserver *observer);
    void removeObserver(TableSetObserver *observer);

protected:
    int count() const;
    Table *rowAt(int i) const;
    const QList<Table *> &rows() const;
    void appendRow(Table *t);
    bool removeRow(Table *t);

    QSet<Table *> _tables;
    QList<Table *> _tablesList;
    QString _tableName;
    Database *_database = nullptr;
    Table *_table = nullptr;
    QString _childClassName;

private:
    void add(Table *t);
    void rowDestroyed(Table *t);
    void purge() const;
    void forgetAll();
    void releaseSaved();
    // Keeps the count of the owning row's child sets that hold rows.
    void countFilled(bool wasEmpty);

    // A destroyed row leaves the index at once and the ordered list lazily.
    mutable bool _stale = false;
    QList<Table *> _saved;
    // Grows with every row that leaves the set, so that a save can tell whether the
    // rows it walks are all still members.
    quint32 _removals = 0;
    QList<TableSetObserver *> _observers;
    // The database this set registered with; null once the database is going.
    Database *_owner = nullptr;

    friend class Table;
    friend class QueryBase;
    friend class Database;
    friend class DatabasePrivate;
    friend class SqlModel;
};

} // namespace Orv

#endif // ORV_TABLESETBASE_H
