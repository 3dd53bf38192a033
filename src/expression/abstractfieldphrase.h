#ifndef ORV_ABSTRACTFIELDPHRASE_H
#define ORV_ABSTRACTFIELDPHRASE_H

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <initializer_list>

#include "defines.h"
#include "assignmentphrase.h"
#include "conditionalphrase.h"
#include "phrasedata.h"
#include "phraselist.h"

namespace Orv {

class ORV_EXPORT AbstractFieldPhrase
{
public:
    PhraseData *data;

    explicit AbstractFieldPhrase(PhraseData *d);
    AbstractFieldPhrase(const char *className, const char *fieldName);
    AbstractFieldPhrase(const AbstractFieldPhrase &other);
    AbstractFieldPhrase(AbstractFieldPhrase &&other);
    virtual ~AbstractFieldPhrase();

    AbstractFieldPhrase &operator=(const AbstractFieldPhrase &other);

    PhraseList operator|(const AbstractFieldPhrase &g) const;

    ConditionalPhrase isNull() const;
    ConditionalPhrase in(std::initializer_list<int> list) const;
    ConditionalPhrase in(const QVariantList &list) const;
    ConditionalPhrase in(const QStringList &list) const;

    ConditionalPhrase operator==(const QVariant &v) const;
    ConditionalPhrase operator!=(const QVariant &v) const;
    ConditionalPhrase operator==(const AbstractFieldPhrase &g) const;
    ConditionalPhrase operator!=(const AbstractFieldPhrase &g) const;
    ConditionalPhrase operator<(const AbstractFieldPhrase &g) const;
    ConditionalPhrase operator<=(const AbstractFieldPhrase &g) const;
    ConditionalPhrase operator>(const AbstractFieldPhrase &g) const;
    ConditionalPhrase operator>=(const AbstractFieldPhrase &g) const;
    ConditionalPhrase operator==(const ConditionalPhrase &c) const;

    AbstractFieldPhrase operator!() const;

    AssignmentPhrase operator=(const QVariant &v);
    AssignmentPhrase operator=(const ConditionalPhrase &c);
    AssignmentPhrase operator<<(const QVariant &v) const;

protected:
    ConditionalPhrase withConstant(PhraseData::Condition c, const QVariant &v) const;
    ConditionalPhrase withRange(const QVariant &min, const QVariant &max) const;
};

} // namespace Orv

#endif // ORV_ABSTRACTFIELDPHRASE_H
