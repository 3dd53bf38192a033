// SPDX-License-Identifier: MIT
// Assignments and the assignment lists they combine into.
#include "assignmentphrase.h"

#include "abstractfieldphrase.h"

namespace Orv {

// Builds assignment nodes and joins them with & into flat lists. An assignment holds one reference
// to its node, and a list holds one per entry, so either can outlive the objects it was made from.
// As & binds tighter than =, each assignment needs parentheses: (a = 1) & (b = 2) & (c = 3) first
// makes a list of two, then one of three. This constructor adds a reference, so the caller keeps
// its own.
AssignmentPhrase::AssignmentPhrase(PhraseData *d)
    : data(d)
{
    PhraseData::addRef(d);
}

// The node carries the same Equal condition that the == operators pass; only the C++ type tells an
// assignment from a comparison.
AssignmentPhrase::AssignmentPhrase(const AbstractFieldPhrase *l, const QVariant &v)
    : data(new PhraseData(l->data, PhraseData::Equal, v))
{
}

AssignmentPhrase::AssignmentPhrase(const AbstractFieldPhrase *l, const AssignmentPhrase *r)
    : data(new PhraseData(l->data, PhraseData::Equal, r->data))
{
}

// The whole node of ph, not just its column, becomes the left operand.
AssignmentPhrase::AssignmentPhrase(const AssignmentPhrase *ph, const QVariant &v)
    : data(new PhraseData(ph->data, PhraseData::Equal, v))
{
}

AssignmentPhrase::AssignmentPhrase(const AssignmentPhrase &other)
    : data(other.data)
{
    PhraseData::addRef(data);
}

AssignmentPhrase::~AssignmentPhrase()
{
    PhraseData::release(data);
}

AssignmentPhrase &AssignmentPhrase::operator=(const AssignmentPhrase &other)
{
    PhraseData *old = data;
    data = other.data;
    PhraseData::addRef(data);
    PhraseData::release(old);
    return *this;
}

AssignmentPhraseList AssignmentPhrase::operator&(const AssignmentPhrase &other) const
{
    return AssignmentPhraseList(this, &other);
}

// AssignmentPhraseList

AssignmentPhraseList::AssignmentPhraseList()
{
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhrase &a)
{
    data.append(a.data);
    incAllDataParents();
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhraseList *l,
                                           const AssignmentPhrase *r)
{
    // Appends the entries of l one by one, so the result stays flat.
    data.append(l->data);
    data.append(r->data);
    incAllDataParents();
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhrase *l, const AssignmentPhrase *r)
{
    data.append(l->data);
    data.append(r->data);
    incAllDataParents();
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhrase &a, const AssignmentPhrase &b)
{
    data.append(b.data);
    data.append(a.data);
    incAllDataParents();
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhraseList &other)
    : data(other.data)
{
    incAllDataParents();
}

AssignmentPhraseList::~AssignmentPhraseList()
{
    // qAsConst keeps the loop from detaching, and so copying, a list whose storage is shared.
    for (PhraseData *d : qAsConst(data))
        PhraseData::release(d);
}

AssignmentPhraseList &AssignmentPhraseList::operator=(const AssignmentPhraseList &other)
{
    const QList<PhraseData *> old = data;
    data = other.data;
    // References to the new nodes come first, so a node in both lists, or self-assignment, never
    // reaches zero midway.
    incAllDataParents();
    for (PhraseData *d : old)
        PhraseData::release(d);
    return *this;
}

AssignmentPhraseList AssignmentPhraseList::operator&(const AssignmentPhrase &r) const
{
    return AssignmentPhraseList(this, &r);
}

void AssignmentPhraseList::incAllDataParents()
{
    // Call this once after filling data: the destructor releases each entry once, so a second call
    // would leak. A node listed twice gets two references.
    for (PhraseData *d : qAsConst(data))
        PhraseData::addRef(d);
}

} // namespace Orv
