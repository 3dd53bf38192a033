// SPDX-License-Identifier: MIT
// AbstractFieldPhrase: the handle of one column, whose operators build conditions,
// orderings and assignments.
#ifndef ORV_ABSTRACTFIELDPHRASE_H
#define ORV_ABSTRACTFIELDPHRASE_H

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <initializer_list>

#include "defines.h"
#include "assignmentphrase.h"
#include "conditionalphrase.h"
#include "phrasedata.h"
#include "phraselist.h"

namespace Orv {

/// \brief A handle on one column, the untyped base of FieldPhrase<T>.
///
/// Entity classes give one static handle per column (`Post::titleField()`); its
/// operators build conditions (`==`, `<`, isNull(), in()), orderings (`!` for
/// descending, `|` for lists) and assignments (`=`). A handle shares its expression
/// node by reference count; copies are cheap.
class ORV_EXPORT AbstractFieldPhrase
{
public:
    /// The expression node; shared, counted by hand.
    PhraseData *data;

    /// A handle on the node \a d, which it adopts.
    explicit AbstractFieldPhrase(PhraseData *d);
    /// A handle on the column \a fieldName of the entity class \a className.
    AbstractFieldPhrase(const char *className, const char *fieldName);
    /// Shares the node of \a other.
    AbstractFieldPhrase(const AbstractFieldPhrase &other);
    /// Takes the node of \a other.
    AbstractFieldPhrase(AbstractFieldPhrase &&other);
    /// Gives back the reference to the node.
    virtual ~AbstractFieldPhrase();

    /// Shares the node of \a other.
    AbstractFieldPhrase &operator=(const AbstractFieldPhrase &other);

    /// A list of this column and \a g, for orderBy() and fields().
    PhraseList operator|(const AbstractFieldPhrase &g) const;

    /// The condition "the column is NULL".
    ConditionalPhrase isNull() const;
    /// The condition "the column is one of \a list".
    ConditionalPhrase in(std::initializer_list<int> list) const;
    /// The condition "the column is one of \a list".
    ConditionalPhrase in(const QVariantList &list) const;
    /// The condition "the column is one of \a list".
    ConditionalPhrase in(const QStringList &list) const;

    /// The condition "the column equals \a v"; \a v reaches the server as a bound value.
    ConditionalPhrase operator==(const QVariant &v) const;
    /// The condition "the column differs from \a v".
    ConditionalPhrase operator!=(const QVariant &v) const;
    /// The condition "the column equals the column \a g".
    ConditionalPhrase operator==(const AbstractFieldPhrase &g) const;
    /// The condition "the column differs from the column \a g".
    ConditionalPhrase operator!=(const AbstractFieldPhrase &g) const;
    /// The condition "the column is less than the column \a g".
    ConditionalPhrase operator<(const AbstractFieldPhrase &g) const;
    /// The condition "the column is at most the column \a g".
    ConditionalPhrase operator<=(const AbstractFieldPhrase &g) const;
    /// The condition "the column is greater than the column \a g".
    ConditionalPhrase operator>(const AbstractFieldPhrase &g) const;
    /// The condition "the column is at least the column \a g".
    ConditionalPhrase operator>=(const AbstractFieldPhrase &g) const;
    /// The condition "the column equals the expression \a c".
    ConditionalPhrase operator==(const ConditionalPhrase &c) const;

    /// The column in descending order, for orderBy().
    AbstractFieldPhrase operator!() const;

    /// The assignment "the column becomes \a v", for Query::update() and Query::insert().
    AssignmentPhrase operator=(const QVariant &v);
    /// The assignment "the column becomes the expression \a c".
    AssignmentPhrase operator=(const ConditionalPhrase &c);
    /// The assignment "the column becomes \a v", without changing the handle.
    AssignmentPhrase operator<<(const QVariant &v) const;

protected:
    /// The condition \a c between the column and the constant \a v.
    ConditionalPhrase withConstant(PhraseData::Condition c, const QVariant &v) const;
    /// The condition "the column lies between \a min and \a max".
    ConditionalPhrase withRange(const QVariant &min, const QVariant &max) const;
};

} // namespace Orv

#endif // ORV_ABSTRACTFIELDPHRASE_H
