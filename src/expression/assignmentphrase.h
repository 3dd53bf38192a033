#ifndef ORV_ASSIGNMENTPHRASE_H
#define ORV_ASSIGNMENTPHRASE_H

#include <QtCore/QList>
#include <QtCore/QVariant>

#include "defines.h"
#include "phrasedata.h"

namespace Orv {

class AbstractFieldPhrase;
class AssignmentPhraseList;

class ORV_EXPORT AssignmentPhrase
{
public:
    PhraseData *data;

    explicit AssignmentPhrase(PhraseData *d);
    AssignmentPhrase(const AbstractFieldPhrase *l, const QVariant &v);
    AssignmentPhrase(const AbstractFieldPhrase *l, const AssignmentPhrase *r);
    AssignmentPhrase(const AssignmentPhrase *ph, const QVariant &v);
    AssignmentPhrase(const AssignmentPhrase &other);
    ~AssignmentPhrase();

    AssignmentPhrase &operator=(const AssignmentPhrase &other);
    AssignmentPhraseList operator&(const AssignmentPhrase &other) const;
};

class ORV_EXPORT AssignmentPhraseList
{
public:
    QList<PhraseData *> data;

    AssignmentPhraseList();
    AssignmentPhraseList(const AssignmentPhrase &a);
    AssignmentPhraseList(const AssignmentPhraseList *l, const AssignmentPhrase *r);
    AssignmentPhraseList(const AssignmentPhrase *l, const AssignmentPhrase *r);
    AssignmentPhraseList(const AssignmentPhrase &a, const AssignmentPhrase &b);
    AssignmentPhraseList(const AssignmentPhraseList &other);
    ~AssignmentPhraseList();

    AssignmentPhraseList &operator=(const AssignmentPhraseList &other);
    AssignmentPhraseList operator&(const AssignmentPhrase &r) const;

    void incAllDataParents();
};

} // namespace Orv

#endif // ORV_ASSIGNMENTPHRASE_H
