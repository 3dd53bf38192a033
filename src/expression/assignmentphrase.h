// SPDX-License-Identifier: MIT
// AssignmentPhrase: one column set to a value, as update() and insert() take them.
#ifndef ORV_ASSIGNMENTPHRASE_H
#define ORV_ASSIGNMENTPHRASE_H

#include <QtCore/QList>
#include <QtCore/QVariant>

#include "defines.h"
#include "phrasedata.h"

namespace Orv {

class AbstractFieldPhrase;
class AssignmentPhraseList;

/// \brief One assignment "column = value", made with the `=` of a field handle.
class ORV_EXPORT AssignmentPhrase
{
public:
    /// The assignment node; shared, counted by hand.
    PhraseData *data;

    /// An assignment on the node \a d, which it adopts.
    explicit AssignmentPhrase(PhraseData *d);
    /// The assignment "\a l becomes \a v".
    AssignmentPhrase(const AbstractFieldPhrase *l, const QVariant &v);
    /// The assignment "\a l becomes the value of \a r".
    AssignmentPhrase(const AbstractFieldPhrase *l, const AssignmentPhrase *r);
    /// The assignment of \a ph with the value \a v.
    AssignmentPhrase(const AssignmentPhrase *ph, const QVariant &v);
    /// Shares the node of \a other.
    AssignmentPhrase(const AssignmentPhrase &other);
    /// Gives back the reference to the node.
    ~AssignmentPhrase();

    /// Shares the node of \a other.
    AssignmentPhrase &operator=(const AssignmentPhrase &other);
    /// A list of this assignment and \a other.
    AssignmentPhraseList operator&(const AssignmentPhrase &other) const;
};

/// \brief Assignments joined with `&`, for Query::update() and Query::insert().
class ORV_EXPORT AssignmentPhraseList
{
public:
    /// The assignment nodes, in order; each holds a reference.
    QList<PhraseData *> data;

    /// An empty list.
    AssignmentPhraseList();
    /// The list of the one assignment \a a.
    AssignmentPhraseList(const AssignmentPhrase &a);
    /// The list \a l followed by \a r.
    AssignmentPhraseList(const AssignmentPhraseList *l, const AssignmentPhrase *r);
    /// The list of \a l and \a r.
    AssignmentPhraseList(const AssignmentPhrase *l, const AssignmentPhrase *r);
    /// The list of \a a and \a b.
    AssignmentPhraseList(const AssignmentPhrase &a, const AssignmentPhrase &b);
    /// Shares the nodes of \a other.
    AssignmentPhraseList(const AssignmentPhraseList &other);
    /// Gives back the references to the nodes.
    ~AssignmentPhraseList();

    /// Shares the nodes of \a other.
    AssignmentPhraseList &operator=(const AssignmentPhraseList &other);
    /// This list followed by \a r.
    AssignmentPhraseList operator&(const AssignmentPhrase &r) const;

    /// Takes one more reference to every node.
    void incAllDataParents();
};

} // namespace Orv

#endif // ORV_ASSIGNMENTPHRASE_H
