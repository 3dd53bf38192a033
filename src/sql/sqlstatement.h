// SPDX-License-Identifier: MIT
// SqlStatement, its parameters, the render context and RowChange: what the generator
// hands the connection to run, and what it is told of one row's change.
#ifndef ORV_SQLSTATEMENT_H
#define ORV_SQLSTATEMENT_H

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include "defines.h"

namespace Orv {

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

/// \brief One placeholder of a statement: where its value comes from.
///
/// A statement rendered for a row change knows, for each placeholder in the order
/// of its text, which value fills it, so that the values of another row of the same
/// shape are found by walking the parameters, whatever order the dialect wrote the
/// columns in (SqlGeneratorBase::bindParameters()).
class ORV_EXPORT SqlParameter
{
public:
    /// What fills the placeholder.
    enum Source : quint8 {
        /// value, the same for every row: a query's constant, or one the dialect adds.
        Constant,
        /// The value of column index of the row change.
        Column,
        /// The key the row change finds its row by (RowChange::key).
        Key,
        /// value, written by a rendering that did not say where it came from
        /// (bound() of a function without a context): the statement fits only the
        /// values it was rendered with.
        Rendered
    };

    /// What fills the placeholder.
    Source source = Constant;
    /// For Column: the index in RowChange::columns and RowChange::values.
    int index = -1;
    /// For a statement of several rows: the row of the batch, 0 for the first.
    int row = 0;
    /// The column the value is bound for (SqlGeneratorBase::bindValue()).
    SqlColumn column;
    /// For Constant: the value.
    QVariant value;
    /// The text the placeholder was written as; a value of another row that needs
    /// another one can't use the statement's text.
    QString placeholder;
};

/// \brief A statement as the connection runs it.
///
/// Text with a placeholder for every value, and the values to bind to them in
/// order. A statement with an error must not run; the error says which value could
/// not be bound and why. A statement rendered with bound values also lists its
/// parameters: for each placeholder, where its value comes from.
class ORV_EXPORT SqlStatement
{
public:
    /// A statement of \a text with \a values, or failed with \a error; its parameters
    /// are filled by the rendering.
    SqlStatement(const QString &text = QString(), const QVector<QVariant> &values = QVector<QVariant>(),
                 const QString &error = QString())
        : text(text), values(values), error(error)
    {
    }

    /// The statement, with placeholders where values go.
    QString text;
    /// The values, in the order of their placeholders.
    QVector<QVariant> values;
    /// Why the statement must not run; empty when it may.
    QString error;
    /// Where each value comes from, in the order of the placeholders; as many as
    /// values once the statement is rendered.
    QVector<SqlParameter> parameters;

    /// True when there is a statement and nothing keeps it from running.
    bool isValid() const { return error.isEmpty() && !text.isEmpty(); }
};

struct RelationModel;

/// \brief One table a select joins, through one foreign key, to a table joined
/// before it (or to the main table).
struct ORV_EXPORT SqlJoin
{
    /// The foreign key the join follows; not owned.
    const RelationModel *relation = nullptr;
    /// The table joined is the relation's master (the row's master); false for its
    /// slave (the row's children).
    bool toMaster = false;
    /// A LEFT JOIN, which keeps the rows that have no row to join.
    bool outer = false;
    /// The name, or alias, of the table joined to.
    QString from;
    /// The alias of the table joined; empty when it is named by its own name.
    QString alias;
};

/// \brief How one rendering writes: passed through the rendering functions, so that
/// renderings on one generator share no state.
class ORV_EXPORT SqlRenderContext
{
public:
    /// The statement whose placeholders and parameters the rendering fills; null to
    /// write literals, as the text functions do.
    SqlStatement *statement = nullptr;
    /// Fields are named by their tables' names, as a statement that runs names them;
    /// false for the field forms the text functions show.
    bool resolveNames = false;
    /// Fields are qualified by their table; false in an UPDATE, whose fields are all
    /// of the one table.
    bool qualifyFields = true;
    /// The SET list of an UPDATE renders: a null value is NULL, no IS NULL test.
    bool assigning = false;
    /// The joins of a select, which then name its tables (aliases and outer joins
    /// included) instead of the list of relations it is given; null for none.
    const QVector<SqlJoin> *joins = nullptr;

    /// True when the rendering binds values.
    bool isBinding() const { return statement != nullptr; }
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
Q_DECLARE_TYPEINFO(Orv::SqlParameter, Q_MOVABLE_TYPE);

#endif // ORV_SQLSTATEMENT_H
