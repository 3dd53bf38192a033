#ifndef ORV_CONDITIONALPHRASE_H
#define ORV_CONDITIONALPHRASE_H

#include <QtCore/QVariant>

#include "defines.h"
#include "phrasedata.h"

namespace Orv {

class AbstractFieldPhrase;

class ORV_EXPORT ConditionalPhrase
{
public:
    // Operators that adopt a condition empty it, also through a const reference.
    mutable PhraseData *data;

    ConditionalPhrase();
    ConditionalPhrase(const ConditionalPhrase &other);
    ConditionalPhrase(const ConditionalPhrase &&other);
    explicit ConditionalPhrase(const PhraseData *d);
    ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c);
    ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c, const QVariant &v);
    ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                      const AbstractFieldPhrase &r);
    ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                      ConditionalPhrase &r);
    ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c,
                      const AbstractFieldPhrase &r);
    ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c, const QVariant &v);
    ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c, ConditionalPhrase &r);
    // Combines two conditions, both handles keeping their nodes.
    ConditionalPhrase(const ConditionalPhrase &l, PhraseData::Condition c,
                      const ConditionalPhrase &r);
    virtual ~ConditionalPhrase();

    ConditionalPhrase &operator=(const ConditionalPhrase &other);

    ConditionalPhrase operator==(const QVariant &v);
    ConditionalPhrase operator<(const QVariant &v);
    ConditionalPhrase operator<=(const QVariant &v);
    ConditionalPhrase operator>(const QVariant &v);
    ConditionalPhrase operator>=(const QVariant &v);
    ConditionalPhrase operator!();

    // Empties this handle; the reference it held goes back to the node.
    void clear();
};

ORV_EXPORT ConditionalPhrase operator==(const ConditionalPhrase &l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator==(const ConditionalPhrase &l, ConditionalPhrase &&r);
ORV_EXPORT ConditionalPhrase operator==(ConditionalPhrase &&l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator==(ConditionalPhrase &&l, ConditionalPhrase &&r);

ORV_EXPORT ConditionalPhrase operator||(const ConditionalPhrase &l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator||(const ConditionalPhrase &l, ConditionalPhrase &&r);
ORV_EXPORT ConditionalPhrase operator||(ConditionalPhrase &&l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator||(ConditionalPhrase &&l, ConditionalPhrase &&r);

ORV_EXPORT ConditionalPhrase operator&&(const ConditionalPhrase &l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator&&(const ConditionalPhrase &l, ConditionalPhrase &&r);
ORV_EXPORT ConditionalPhrase operator&&(ConditionalPhrase &&l, const ConditionalPhrase &r);
ORV_EXPORT ConditionalPhrase operator&&(ConditionalPhrase &&l, ConditionalPhrase &&r);

} // namespace Orv

#endif // ORV_CONDITIONALPHRASE_H
