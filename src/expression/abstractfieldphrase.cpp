// SPDX-License-Identifier: MIT
// The untyped field handle: its node, null tests, IN lists and comparisons with constants.
#include "abstractfieldphrase.h"

namespace Orv {

// Turns C++ operators on a column handle into expression nodes. Each handle holds one reference to
// a PhraseData node: copies add a reference, moves take it over, and the destructor gives it back.
// Comparisons, null tests and IN lists return a new ConditionalPhrase built from this handle, and
// those with a constant pass through withConstant(). Assignments return an AssignmentPhrase and
// leave the handle as it was. This constructor takes no reference, so the caller hands over the
// one it holds.
AbstractFieldPhrase::AbstractFieldPhrase(PhraseData *d)
    : data(d)
{
}

AbstractFieldPhrase::AbstractFieldPhrase(const char *className, const char *fieldName)
    : data(new PhraseData(className, fieldName))
{
    qCDebug(orvPhrase) << "AbstractFieldPhrase created" << className << fieldName;
}

AbstractFieldPhrase::AbstractFieldPhrase(const AbstractFieldPhrase &other)
    : data(other.data)
{
    // A moved-from handle has a null node; copying it gives another null handle, and the debug
    // line below would dereference the pointer.
    if (!data)
        return;
    PhraseData::addRef(data);
    qCDebug(orvPhrase) << "Copy ctor" << data->toString() << quint64(data->parents);
}

AbstractFieldPhrase::AbstractFieldPhrase(AbstractFieldPhrase &&other)
    : data(other.data)
{
    // Without this both destructors would release the one reference that was moved.
    other.data = nullptr;
}

AbstractFieldPhrase::~AbstractFieldPhrase()
{
    PhraseData::release(data);
}

AbstractFieldPhrase &AbstractFieldPhrase::operator=(const AbstractFieldPhrase &other)
{
    PhraseData *old = data;
    data = other.data;
    // The new node is referenced before the old one is released, so assigning a handle to itself
    // cannot drop the last reference in between. Between two handles, = rebinds the node and
    // builds no assignment.
    PhraseData::addRef(data);
    PhraseData::release(old);
    return *this;
}

PhraseList AbstractFieldPhrase::operator|(const AbstractFieldPhrase &g) const
{
    return PhraseList(this, g);
}

ConditionalPhrase AbstractFieldPhrase::isNull() const
{
    return ConditionalPhrase(this, PhraseData::Null);
}

ConditionalPhrase AbstractFieldPhrase::in(std::initializer_list<int> list) const
{
    // Each int is boxed, so {1, 2, 3} becomes a list of three variants; an empty list is passed on
    // as an empty IN list.
    QVariantList values;
    values.reserve(int(list.size()));
    for (int v : list)
        values.append(v);
    return withConstant(PhraseData::In, values);
}

ConditionalPhrase AbstractFieldPhrase::in(const QVariantList &list) const
{
    return withConstant(PhraseData::In, list);
}

ConditionalPhrase AbstractFieldPhrase::in(const QStringList &list) const
{
    // The variant holds a QStringList here, not a QVariantList as in the other overloads, so code
    // reading an In node has to accept both.
    return withConstant(PhraseData::In, list);
}

ConditionalPhrase AbstractFieldPhrase::operator==(const QVariant &v) const
{
    return withConstant(PhraseData::Equal, v);
}

ConditionalPhrase AbstractFieldPhrase::operator!=(const QVariant &v) const
{
    return withConstant(PhraseData::NotEqual, v);
}

ConditionalPhrase AbstractFieldPhrase::operator==(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::Equal, g);
}

ConditionalPhrase AbstractFieldPhrase::operator!=(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::NotEqual, g);
}

ConditionalPhrase AbstractFieldPhrase::operator<(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::Less, g);
}

ConditionalPhrase AbstractFieldPhrase::operator<=(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::LessEqual, g);
}

ConditionalPhrase AbstractFieldPhrase::operator>(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::Greater, g);
}

ConditionalPhrase AbstractFieldPhrase::operator>=(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::GreaterEqual, g);
}

ConditionalPhrase AbstractFieldPhrase::operator==(const ConditionalPhrase &c) const
{
    // The condition is adopted and emptied; only its handle changes (data is mutable).
    return ConditionalPhrase(this, PhraseData::Equal, const_cast<ConditionalPhrase &>(c));
}

AbstractFieldPhrase AbstractFieldPhrase::operator!() const
{
    // The field's own node is shared by every query using the column: never flip it.
    AbstractFieldPhrase f(data->className, data->fieldName);
    // Flips relative to this handle, so applying ! twice gives false again on a fresh node. Only
    // the class name, field name and this flag carry over.
    f.data->isNot = !data->isNot;
    return f;
}

AssignmentPhrase AbstractFieldPhrase::operator=(const QVariant &v)
{
    return AssignmentPhrase(this, v);
}

AssignmentPhrase AbstractFieldPhrase::operator=(const ConditionalPhrase &c)
{
    // The new node takes its own reference on the condition; the wrapper gives its one back.
    const AssignmentPhrase condition(c.data);
    return AssignmentPhrase(this, &condition);
}

AssignmentPhrase AbstractFieldPhrase::operator<<(const QVariant &v) const
{
    // Builds the same node as = with a value, but can be called on a const handle.
    return AssignmentPhrase(this, v);
}

ConditionalPhrase AbstractFieldPhrase::withConstant(PhraseData::Condition c,
                                                    const QVariant &v) const
{
    return ConditionalPhrase(this, c, v);
}

ConditionalPhrase AbstractFieldPhrase::withRange(const QVariant &min, const QVariant &max) const
{
    // The bounds travel as one two-element list, minimum first: 3 and 7 give [3, 7]. They are
    // neither compared nor swapped.
    return withConstant(PhraseData::Between, QVariantList{min, max});
}

} // namespace Orv
