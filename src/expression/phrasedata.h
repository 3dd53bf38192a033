// SPDX-License-Identifier: MIT
// PhraseData: the reference-counted node of the expression trees that conditions,
// orderings and assignments are built of.
#ifndef ORV_PHRASEDATA_H
#define ORV_PHRASEDATA_H

#include <QtCore/QAtomicInteger>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "defines.h"

namespace Orv {

/// \brief One node of a query expression tree; applications use the field handles.
///
/// One node of an expression tree, shared by pointer and counted in `parents`.
/// A node holds one reference on each child it points to and gives both back when it
/// is deleted, so every reference is taken once and released once. The count is
/// atomic: the static field handles of the entity classes are shared by every
/// thread of the process, and each expression built from them counts on them.
///
/// Shapes beyond the plain comparisons:
/// - in(...): WithVariant, In, operand QVariantList (or QStringList) of the values
/// - between(a, b): WithVariant, Between, operand QVariantList{a, b}; it renders as
///   "left BETWEEN a AND b", each bound escaped on its own
/// - addDays(n) etc.: WithVariant, AddYears..AddSeconds, operand the int count
/// - !c: a new node with the operator and operands of c and isNot inverted;
///   it renders as the opposite comparison or as NOT (...)
class ORV_EXPORT PhraseData
{
public:
    /// What the node holds beside its left side.
    enum Type {
        /// A column: className and fieldName.
        Field = 0,
        /// An operator with a constant operand.
        WithVariant = 1,
        /// An operator with another node as right side.
        WithOther = 2,
        /// A unary operator.
        WithoutOperand = 3
    };

    // Of a fixed type, so that any number cast to it is a value the renderers can
    // refuse by name.
    /// The operator of the node; the negations are the positive ones plus 10.
    enum Condition : int {
        NotAssign = 0,
        Equal = 1,
        Less = 2,
        LessEqual = 3,
        Null = 4,
        In = 5,
        Like = 6,

        Not = 10,
        NotEqual = 11,
        GreaterEqual = 12,
        Greater = 13,
        NotNull = 14,
        NotIn = 15,
        NotLike = 16,

        And = 20,
        Or = 21,

        Add = 22,
        Minus = 23,
        Multiple = 24,
        Divide = 25,
        Mod = 26,

        Between = 27,

        AddYears = 28,
        AddMonths = 29,
        AddDays = 30,
        AddHours = 31,
        AddMinutes = 32,
        AddSeconds = 33
    };

    /// The entity class of a column node.
    const char *className;
    /// The column of a column node.
    const char *fieldName;
    /// What the node holds.
    Type type;
    /// The left side; one reference held.
    PhraseData *left;
    /// The right side of a WithOther node; one reference held.
    PhraseData *right;
    /// The constant of a WithVariant node.
    QVariant operand;
    /// The operator.
    Condition operatorCond;
    /// Whether a column node is negated (descending order).
    bool isNot;
    /// The number of references to the node, counted atomically.
    QAtomicInteger<quint64> parents;

    /// An empty column node, with one reference.
    PhraseData();
    /// A node for the column \a fieldName of \a className, with one reference.
    PhraseData(const char *className, const char *fieldName);
    /// The unary operator \a o on \a l.
    PhraseData(PhraseData *l, Condition o);
    /// The operator \a o between \a l and \a r.
    PhraseData(PhraseData *l, Condition o, PhraseData *r);
    /// The operator \a o between \a l and the constant \a v.
    PhraseData(PhraseData *l, Condition o, QVariant v);
    PhraseData(const PhraseData &) = delete;
    /// Gives back the references to both sides.
    ~PhraseData();

    /// Copies the contents of \a other.
    PhraseData *operator=(PhraseData *other);
    /// Copies the contents of \a other.
    PhraseData &operator=(PhraseData &other);

    /// The node as text, for tracing.
    QString toString() const;

    /// Releases both sides.
    void cleanUp();
    /// Releases the subtree \a d.
    void cleanUp(PhraseData *d);

    /// Takes one more reference on d (if any).
    static void addRef(PhraseData *d);
    /// Gives one reference back and deletes d when it was the last.
    static void release(PhraseData *d);

    /// Number of nodes currently allocated in the process.
    static qint64 liveCount();
};

/// \brief A list of expression nodes that holds a reference to each.
class ORV_EXPORT PhraseDataList : public QList<PhraseData *>
{
public:
    /// An empty list.
    PhraseDataList();
    /// Takes one more reference to each node of \a other.
    PhraseDataList(const PhraseDataList &other);
    /// Gives back the references to the nodes.
    virtual ~PhraseDataList();

    /// Copies the pointers only: the source must be emptied right after.
    PhraseDataList &operator=(const PhraseDataList &other) = default;

    /// Appends \a d, taking one reference.
    void append(PhraseData *d);
    /// Appends every node of \a list, taking one reference each.
    void append(QList<PhraseData *> &list);
};

} // namespace Orv

#endif // ORV_PHRASEDATA_H
