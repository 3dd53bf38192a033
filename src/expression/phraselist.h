// SPDX-License-Identifier: MIT
// PhraseList and AssignmentPhraseList: ordered lists of expression nodes, for select
// and order lists and for the SET list of an update or insert.
#ifndef ORV_PHRASELIST_H
#define ORV_PHRASELIST_H

#include "defines.h"
#include "phrasedata.h"

namespace Orv {

class AbstractFieldPhrase;

/// \brief Columns joined with `|`, for Query::orderBy() and Query::fields().
class ORV_EXPORT PhraseList
{
public:
    /// Whether the list holds any column.
    bool isValid;
    /// Copying a list moves its entries, also out of a const source.
    mutable PhraseDataList data;

    /// An empty list.
    PhraseList();
    /// Takes the entries of \a other.
    PhraseList(const PhraseList &other);
    /// Takes the entries of \a other.
    PhraseList(PhraseList &&other);
    /// The list of the one column \a f.
    PhraseList(const AbstractFieldPhrase &f);
    /// The list of \a l and \a r.
    PhraseList(const AbstractFieldPhrase *l, const AbstractFieldPhrase &r);
    /// The list \a l followed by \a r.
    PhraseList(const PhraseList *l, const PhraseList *r);
    /// The list \a l followed by \a r.
    PhraseList(const PhraseList *l, const AbstractFieldPhrase *r);
    /// Gives back the references to the nodes.
    virtual ~PhraseList();

    /// Takes the entries of \a other.
    PhraseList &operator=(const PhraseList &other);
    /// This list followed by \a f.
    PhraseList operator|(const AbstractFieldPhrase &f) const;
    /// This list followed by \a other.
    PhraseList operator|(const PhraseList &other) const;

    /// Takes one more reference to every node.
    void incAllDataParents();
};

} // namespace Orv

#endif // ORV_PHRASELIST_H
