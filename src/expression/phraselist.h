#ifndef ORV_PHRASELIST_H
#define ORV_PHRASELIST_H

#include "defines.h"
#include "phrasedata.h"

namespace Orv {

class AbstractFieldPhrase;

class ORV_EXPORT PhraseList
{
public:
    bool isValid;
    // Copying a list moves its entries, also out of a const source.
    mutable PhraseDataList data;

    PhraseList();
    PhraseList(const PhraseList &other);
    PhraseList(PhraseList &&other);
    PhraseList(const AbstractFieldPhrase &f);
    PhraseList(const AbstractFieldPhrase *l, const AbstractFieldPhrase &r);
    PhraseList(const PhraseList *l, const PhraseList *r);
    PhraseList(const PhraseList *l, const AbstractFieldPhrase *r);
    virtual ~PhraseList();

    PhraseList &operator=(const PhraseList &other);
    PhraseList operator|(const AbstractFieldPhrase &f) const;
    PhraseList operator|(const PhraseList &other) const;

    void incAllDataParents();
};

} // namespace Orv

#endif // ORV_PHRASELIST_H
