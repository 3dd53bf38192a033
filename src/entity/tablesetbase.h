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
    void setChildClassName(const QString &name);

private:
    // Both read by name by the database, which is a friend for it.
    void releaseSaved();
    // The database this set registered with; null once the database is going.
    Database *_owner = nullptr;

    TableSetBasePrivate *d_ptr;
    Q_DECLARE_PRIVATE(TableSetBase)

    friend class Database;
};

} // namespace Orv

#endif // ORV_TABLESETBASE_H
