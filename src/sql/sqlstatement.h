// SPDX-License-Identifier: MIT
// SqlStatement, SqlColumn and RowChange: what the generator hands the connection to run,
// and what it is told of one row's change.
#ifndef ORV_SQLSTATEMENT_H
#define ORV_SQLSTATEMENT_H

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include "defines.h"

namespace Orv {

/// \brief A statement as the connection runs it.
///
/// Text with a placeholder for every value, and the values to bind to them in
/// order. A statement with an error must not run; the error says which value could
/// not be bound and why.
class ORV_EXPORT SqlStatement
{
public:
    /// The statement, with placeholders where values go.
    QString text;
    /// The values, in the order of their placeholders.
    QVector<QVariant> values;
    /// Why the statement must not run; empty when it may.
    QString error;

    /// True when there is a statement and nothing keeps it from running.
    bool isValid() const { return error.isEmpty() && !text.isEmpty(); }
};

/// \brief A column by its table: where a value is written to, compared with or read
/// from, for a dialect that keeps some columns of a type in a form of their own.
class ORV_EXPORT SqlColumn
{
public:
    /// The table's name, as the schema declares it; empty when not known.
    QString table;
    /// The column's name; empty when not known.
    QString column;
};

/// \brief One row's change as a save writes it; the generator needs nothing else of
/// the row.
class ORV_EXPORT RowChange
{
public:
    /// The statement the change takes.
    enum Kind { Insert, Update, Delete };

    /// What the change is.
    Kind kind = Insert;
    /// The table of the row.
    QString tableName;
    /// The primary key column.
    QString keyName;
    /// The key the row was loaded with, which UPDATE and DELETE find it by.
    QVariant key;
    /// An INSERT whose key the server makes, to be read back.
    bool returnsKey = false;
    /// The columns written, in order.
    QStringList columns;
    /// Their values, in the same order.
    QVector<QVariant> values;
};

} // namespace Orv

Q_DECLARE_TYPEINFO(Orv::RowChange, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(Orv::SqlColumn, Q_MOVABLE_TYPE);

#endif // ORV_SQLSTATEMENT_H
