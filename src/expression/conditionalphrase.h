// SPDX-License-Identifier: MIT
// ConditionalPhrase: a condition tree, the WHERE of a query, combined with && and ||.
#ifndef ORV_CONDITIONALPHRASE_H
#define ORV_CONDITIONALPHRASE_H

#include <QtCore/QVariant>

#include "defines.h"
#include "phrasedata.h"

namespace Orv {

class AbstractFieldPhrase;

/// \brief A condition or value expression built from field handles, for Query::where().
///
/// Combine conditions with `&&` and `||`, negate with `!`. A condition holds its
/// expression node by reference count; operators that take a condition as operand
/// adopt its node.
class ORV_EXPORT ConditionalPhrase
{
public:
    /// The expression node; null for an empty condition.
    /// Operators that adopt a condition empty it, also through a const reference.
    mutable PhraseData *data;

    /// An empty condition, which selects everything.
    ConditionalPhrase();
    /// Shares the node of \a other.
    ConditionalPhrase(const ConditionalPhrase &other);
    /// Takes the node of \a other.
    ConditionalPhrase(const ConditionalPhrase &&other);
    /// A condition on the node \a d, which it shares.
    explicit ConditionalPhrase(const PhraseData *d);
    /// The unary condition \a c on the column \a l.
    ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c);
    /// The condition \a c between the column \a l and the constant \a v.
    ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c, const QVariant &v);
    /// The condition \a c between the column \a l and \a r.
    ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                      const AbstractFieldPhrase &r);
    /// The condition \a c between the column \a l and the expression \a r, adopting \a r.
    ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                      ConditionalPhrase &r);
    /// The condition \a c between the expression \a l and \a r.
    ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c,
                      const AbstractFieldPhrase &r);
    /// The condition \a c between the expression \a l and the constant \a v.
    ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c, const QVariant &v);
    /// The condition \a c between the expressions \a l and \a r, adopting both.
    ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c, ConditionalPhrase &r);
    /// Combines two conditions, both handles keeping their nodes.
    ConditionalPhrase(const ConditionalPhrase &l, PhraseData::Condition c,
                      const ConditionalPhrase &r);
    /// Gives back the reference to the node.
    virtual ~ConditionalPhrase();

    /// Shares the node of \a other.
    ConditionalPhrase &operator=(const ConditionalPhrase &other);

    /// The condition "the expression equals \a v".
    ConditionalPhrase operator==(const QVariant &v);
    /// The condition "the expression is less than \a v".
    ConditionalPhrase operator<(const QVariant &v);
    /// The condition "the expression is at most \a v".
    ConditionalPhrase operator<=(const QVariant &v);
    /// The condition "the expression is greater than \a v".
    ConditionalPhrase operator>(const QVariant &v);
    /// The condition "the expression is at least \a v".
    ConditionalPhrase operator>=(const QVariant &v);
    /// The negation of the condition.
    ConditionalPhrase operator!();

    /// Empties this handle; the reference it held goes back to the node.
    void clear();
};

/// The condition "\a l equals \a r".
ORV_EXPORT ConditionalPhrase operator==(const ConditionalPhrase &l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator==(const ConditionalPhrase &l, ConditionalPhrase &&r);
ORV_EXPORT ConditionalPhrase operator==(ConditionalPhrase &&l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator==(ConditionalPhrase &&l, ConditionalPhrase &&r);

/// The condition "\a l or \a r".
ORV_EXPORT ConditionalPhrase operator||(const ConditionalPhrase &l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator||(const ConditionalPhrase &l, ConditionalPhrase &&r);
ORV_EXPORT ConditionalPhrase operator||(ConditionalPhrase &&l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator||(ConditionalPhrase &&l, ConditionalPhrase &&r);

/// The condition "\a l and \a r".
ORV_EXPORT ConditionalPhrase operator&&(const ConditionalPhrase &l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator&&(const ConditionalPhrase &l, ConditionalPhrase &&r);
ORV_EXPORT ConditionalPhrase operator&&(ConditionalPhrase &&l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator&&(ConditionalPhrase &&l, ConditionalPhrase &&r);

} // namespace Orv

#endif // ORV_CONDITIONALPHRASE_H
