// SPDX-License-Identifier: MIT
// Field lists and assignment lists, each entry holding one reference to its node.
#include "phraselist.h"

#include "abstractfieldphrase.h"

namespace Orv {

PhraseList::PhraseList()
    : isValid(false)
{
}

PhraseList::PhraseList(const PhraseList &other)
    : isValid(true)
{
    data = other.data;
    other.data.clear();
}

PhraseList::PhraseList(PhraseList &&other)
    : PhraseList(static_cast<const PhraseList &>(other))
{
}

PhraseList::PhraseList(const AbstractFieldPhrase &f)
    : isValid(true)
{
    data.append(f.data);
    incAllDataParents();
}

PhraseList::PhraseList(const AbstractFieldPhrase *l, const AbstractFieldPhrase &r)
    : isValid(true)
{
    data.append(l->data);
    data.append(r.data);
    incAllDataParents();
}

PhraseList::PhraseList(const PhraseList *l, const PhraseList *r)
    : isValid(true)
{
    for (PhraseData *d : qAsConst(l->data))
        data.append(d);
    for (PhraseData *d : qAsConst(r->data))
        data.append(d);
    incAllDataParents();
}

PhraseList::PhraseList(const PhraseList *l, const AbstractFieldPhrase *r)
    : isValid(true)
{
    for (PhraseData *d : qAsConst(l->data))
        data.append(d);
    data.append(r->data);
    incAllDataParents();
}

PhraseList::~PhraseList()
{
}

PhraseList &PhraseList::operator=(const PhraseList &other)
{
    // A copy of the pointers, so that appending to itself stops at the old end.
    const QList<PhraseData *> entries = other.data;
    for (PhraseData *d : entries)
        data.append(d);
    return *this;
}

PhraseList PhraseList::operator|(const AbstractFieldPhrase &f) const
{
    return PhraseList(this, &f);
}

PhraseList PhraseList::operator|(const PhraseList &other) const
{
    return PhraseList(this, &other);
}

// Every entry was counted as it was appended.
void PhraseList::incAllDataParents()
{
}

} // namespace Orv
