// SPDX-License-Identifier: MIT
// TableSet<T>: the typed table set of the entity class T, and its query(). It is
// the query layer's: its query() makes a Query<T>.
#ifndef ORV_TABLESET_H
#define ORV_TABLESET_H

#include <QtCore/QList>

#include "query.h"
#include "table.h"
#include "tablesetbase.h"

namespace Orv {

/// \brief The rows of the entity class T in one table, or in one relation of a row.
///
/// Rows are appended by the application or added by queries. The set does not own
/// them (see TableSetBase); query() starts a query over the set's table.
template <class T>
class TableSet : public TableSetBase
{
public:
    /// A table set of \a parent, which owns it.
    explicit TableSet(Database *parent) : TableSetBase(parent)
    { setRowClass(&T::staticMetaObject); }
    /// A child table set of the row \a parent, which owns it.
    explicit TableSet(Table *parent) : TableSetBase(parent)
    { setRowClass(&T::staticMetaObject); }
    ~TableSet() override = default;

    /// Lists \a t for saving; not owned. A row the database holds (read by a query
    /// or saved before: Table::FetchedFromDb, or Table::Modified since) keeps its
    /// status, so that the next save updates it (or deletes it, when Table::Deleted);
    /// any other row becomes Table::Added. A row the set lists already is left as it is.
    void append(T *t);
    /// Appends each row of \a t.
    void append(QList<T *> t);
    /// Takes \a t out of the set: it is not saved with it any more, and not released.
    void remove(T *t);
    /// Removes each row of \a t.
    void remove(QList<T *> t);

    /// Null; its type names T in templates.
    inline T *type() const { return nullptr; }

    /// The number of rows.
    int length() const { return count(); }
    /// The row at \a i, 0 <= \a i < length().
    T *at(int i) const { return static_cast<T *>(rowAt(i)); }
    /// The row at \a i, which must exist.
    const T &operator[](int i) const { return *at(i); }

    /// Rows in the order they entered the set; destroyed rows are never listed.
    QList<T *> toList() const
    {
        const QList<Table *> &r = rows();
        QList<T *> list;
        list.reserve(r.count());
        for (Table *t : r)
            list.append(static_cast<T *>(t));
        return list;
    }

    /// A new self-deleting query over the table of the set; see Query.
    Query<T> *query();
    /// A new query over the table of the set; with \a autoDelete false it stays until the database goes.
    Query<T> *query(bool autoDelete);
};

template <class T>
void TableSet<T>::append(T *t)
{
    appendRow(t);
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
    removeRow(t);
}

template <class T>
void TableSet<T>::remove(QList<T *> t)
{
    for (T *row : t)
        remove(row);
}

template <class T>
Query<T> *TableSet<T>::query()
{
    return query(true);
}

template <class T>
Query<T> *TableSet<T>::query(bool autoDelete)
{
    return new Query<T>(database(), this, autoDelete);
}

} // namespace Orv

#endif // ORV_TABLESET_H
