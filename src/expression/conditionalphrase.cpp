// SPDX-License-Identifier: MIT
// Conditions: comparisons with constants, negation, and the sharing of their trees.
#include "conditionalphrase.h"

#include "abstractfieldphrase.h"

namespace Orv {

ConditionalPhrase::ConditionalPhrase()
    : data(nullptr)
{
}

ConditionalPhrase::ConditionalPhrase(const ConditionalPhrase &other)
    : data(other.data)
{
    qCDebug(orvPhrase) << "************* ctor called:";
    PhraseData::addRef(data);
}

// Goes through the copy constructor, so both handles hold the node for a while; the source gives
// its reference back when it is destroyed.
ConditionalPhrase::ConditionalPhrase(const ConditionalPhrase &&other)
    : ConditionalPhrase(static_cast<const ConditionalPhrase &>(other))
{
}

ConditionalPhrase::ConditionalPhrase(const PhraseData *d)
    : data(const_cast<PhraseData *>(d))
{
    // The caller keeps its own reference to d. A node fresh from new, wrapped this way, would
    // stand at 2 with one handle to release it, and would not be freed.
    PhraseData::addRef(data);
}

ConditionalPhrase::ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c)
    : data(new PhraseData(l->data, c))
{
}

ConditionalPhrase::ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                                     const QVariant &v)
    : data(new PhraseData(l->data, c, v))
{
}

ConditionalPhrase::ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                                     const AbstractFieldPhrase &r)
    : data(new PhraseData(l->data, c, r.data))
{
}

ConditionalPhrase::ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                                     ConditionalPhrase &r)
    : data(new PhraseData(l->data, c, r.data))
{
    // The new node has already counted r's node as its child (1 to 2), so emptying r brings it
    // back to 1. Clearing r first would hand a null operand to the new node.
    r.clear();
}

ConditionalPhrase::ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c,
                                     const AbstractFieldPhrase &r)
    : data(new PhraseData(l->data, c, r.data))
{
    l->clear();
}

ConditionalPhrase::ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c,
                                     const QVariant &v)
    : data(new PhraseData(l->data, c, v))
{
    // The comparison operators below end here with their own handle as l: after c < 5 the handle c
    // is empty, and the result leads to the old expression.
    l->clear();
}

ConditionalPhrase::ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c,
                                     ConditionalPhrase &r)
    : data(new PhraseData(l->data, c, r.data))
{
    l->clear();
    // This also holds when l and r are one handle: its node was counted once for each side, and
    // the second clear() finds null and does nothing.
    r.clear();
}

ConditionalPhrase::ConditionalPhrase(const ConditionalPhrase &l, PhraseData::Condition c,
                                     const ConditionalPhrase &r)
    : data(new PhraseData(l.data, c, r.data))
{
}

ConditionalPhrase::~ConditionalPhrase()
{
    // cleanUp() is a member call and needs a node, while release() accepts null itself.
    if (data)
        data->cleanUp();
    PhraseData::release(data);
}

ConditionalPhrase &ConditionalPhrase::operator=(const ConditionalPhrase &other)
{
    PhraseData *old = data;
    data = other.data;
    // Counting up before the old node is released makes self-assignment work: a count of 1 goes to
    // 2 and back to 1 instead of reaching 0.
    PhraseData::addRef(data);
    PhraseData::release(old);
    return *this;
}

ConditionalPhrase ConditionalPhrase::operator==(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::Equal, v);
}

ConditionalPhrase ConditionalPhrase::operator<(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::Less, v);
}

ConditionalPhrase ConditionalPhrase::operator<=(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::LessEqual, v);
}

ConditionalPhrase ConditionalPhrase::operator>(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::Greater, v);
}

ConditionalPhrase ConditionalPhrase::operator>=(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::GreaterEqual, v);
}

ConditionalPhrase ConditionalPhrase::operator!()
{
    // A new node over the same operands: flipping the shared one would negate every
    // other handle on it too, and !c || c would select nothing.
    PhraseData *negated = nullptr;
    if (!data)
        return ConditionalPhrase();
    switch (data->type) {
    case PhraseData::WithVariant:
        negated = new PhraseData(data->left, data->operatorCond, data->operand);
        break;
    case PhraseData::WithOther:
        negated = new PhraseData(data->left, data->operatorCond, data->right);
        break;
    case PhraseData::WithoutOperand:
        negated = new PhraseData(data->left, data->operatorCond);
        break;
    default:
        negated = new PhraseData(data->className, data->fieldName);
        // The field constructor sets NotAssign, so the condition of the source node has to be
        // carried over by hand.
        negated->operatorCond = data->operatorCond;
        break;
    }
    negated->isNot = !data->isNot;
    // Built empty and handed the node directly, because the count of the new node is already 1;
    // the constructor that takes a node would raise it to 2.
    ConditionalPhrase result;
    result.data = negated;
    return result;
}

void ConditionalPhrase::clear()
{
    // When the node has just become a child, its parent holds it from now on.
    PhraseData::release(data);
    data = nullptr;
}

// Inside the bodies l and r are named references and thus lvalues, so all four overloads reach the
// constructor that takes both by const reference and leaves both handles their nodes. Temporaries
// give theirs back when they are destroyed.
#define ORV_CONDITION_OPERATOR(op, cond)                                                  \
    ConditionalPhrase operator op(const ConditionalPhrase &l, const ConditionalPhrase &r) \
    { return ConditionalPhrase(l, PhraseData::cond, r); }                                 \
    ConditionalPhrase operator op(const ConditionalPhrase &l, ConditionalPhrase &&r)      \
    { return ConditionalPhrase(l, PhraseData::cond, r); }                                 \
    ConditionalPhrase operator op(ConditionalPhrase &&l, const ConditionalPhrase &r)      \
    { return ConditionalPhrase(l, PhraseData::cond, r); }                                 \
    ConditionalPhrase operator op(ConditionalPhrase &&l, ConditionalPhrase &&r)           \
    { return ConditionalPhrase(l, PhraseData::cond, r); }

ORV_CONDITION_OPERATOR(==, Equal)
ORV_CONDITION_OPERATOR(||, Or)
ORV_CONDITION_OPERATOR(&&, And)

#undef ORV_CONDITION_OPERATOR

} // namespace Orv
