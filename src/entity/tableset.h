/*
 * Puts a typed face on the row list of TableSetBase: rows enter as T and come back through static
 * casts, while listing, queueing for a save and dropping destroyed rows stay in the base. Both
 * constructors record T's class name, which a parent row compares when asked for a child set by
 * name.
 */
#ifndef ORV_TABLESET_H
#define ORV_TABLESET_H

#include <QtCore/QList>

#include "tablesetbase.h"
#include "table.h"

namespace Orv {

template <class T>
class Query;

template <class T>
class TableSet : public TableSetBase
{
public:
    explicit TableSet(Database *parent) : TableSetBase(parent)
    { setChildClassName(QString::fromLatin1(T::staticMetaObject.className())); }
    explicit TableSet(Table *parent) : TableSetBase(parent)
    { setChildClassName(QString::fromLatin1(T::staticMetaObject.className())); }
    ~TableSet() override = default;

    void append(T *t);
    void append(QList<T *> t);
    void remove(T *t);
    void remove(QList<T *> t);

    inline T *type() const { return nullptr; }

    int length() const { return count(); }
    // The cast is unchecked, and i must lie between 0 and length() - 1.
    T *at(int i) const { return static_cast<T *>(rowAt(i)); }
    const T &operator[](int i) const { return *at(i); }

    // Rows in the order they entered the set; destroyed rows are never listed.
    QList<T *> toList() const
    {
        const QList<Table *> &r = rows();
        QList<T *> list;
        list.reserve(r.count());
        for (Table *t : r)
            list.append(static_cast<T *>(t));
        return list;
    }

    Query<T> *query();
    Query<T> *query(bool autoDelete);
};

template <class T>
void TableSet<T>::append(T *t)
{
    appendRow(t);
    // appendRow() returns early for a row already listed here; this still makes the set its
    // parentTableSet().
    t->setParentTableSet(this);
    if (t->status() != Table::FeatchedFromDB)
        t->setStatus(Table::Added);
}

template <class T>
void TableSet<T>::append(QList<T *> t)
{
    for (T *row : t)
        append(row);
}

template <class T>
void TableSet<T>::remove(T *t)
{
    // Only unlists the row: its status stays and the object lives on, so no DELETE results.
    removeRow(t);
}

template <class T>
void TableSet<T>::remove(QList<T *> t)
{
    for (T *row : t)
        remove(row);
}

} // namespace Orv

#include "query.h"

namespace Orv {

template <class T>
Query<T> *TableSet<T>::query()
{
    return query(true);
}

template <class T>
Query<T> *TableSet<T>::query(bool autoDelete)
{
    // A set built on a Table has no database from its constructor; setDatabase() supplies one.
    return new Query<T>(database(), this, autoDelete);
}

} // namespace Orv

#endif // ORV_TABLESET_H
