// SPDX-License-Identifier: MIT
// The comparisons of aggregates that HAVING conditions are made of.
#include "aggregatephrase.h"

namespace Orv {

// The term is copied by value, so the condition outlives the aggregate it was built from, and a
// single test has the same type as a joined one.
static HavingPhrase comparison(const AggregateTerm &term, PhraseData::Condition op,
                               const QVariant &v)
{
    HavingPhrase h;
    h.comparisons.append(HavingPhrase::Comparison{term, op, v});
    return h;
}

// Compares nothing here: the result is a condition, not a bool.
HavingPhrase AggregateTerm::operator==(const QVariant &v) const
{
    return comparison(*this, PhraseData::Equal, v);
}

HavingPhrase AggregateTerm::operator!=(const QVariant &v) const
{
    return comparison(*this, PhraseData::NotEqual, v);
}

HavingPhrase AggregateTerm::operator<(const QVariant &v) const
{
    return comparison(*this, PhraseData::Less, v);
}

HavingPhrase AggregateTerm::operator<=(const QVariant &v) const
{
    return comparison(*this, PhraseData::LessEqual, v);
}

HavingPhrase AggregateTerm::operator>(const QVariant &v) const
{
    return comparison(*this, PhraseData::Greater, v);
}

HavingPhrase AggregateTerm::operator>=(const QVariant &v) const
{
    return comparison(*this, PhraseData::GreaterEqual, v);
}

HavingPhrase operator&&(const HavingPhrase &l, const HavingPhrase &r)
{
    HavingPhrase both = l;
    // Left comparisons stay ahead of right ones and duplicates are kept: a list of two joined with
    // one gives three. An empty side adds nothing.
    both.comparisons.append(r.comparisons);
    return both;
}

} // namespace Orv
