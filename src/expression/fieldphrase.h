#ifndef ORV_FIELDPHRASE_H
#define ORV_FIELDPHRASE_H

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <utility>

#include "defines.h"
#include "abstractfieldphrase.h"
#include "assignmentphrase.h"
#include "conditionalphrase.h"

namespace Orv {

// Constructors and assignments every field handle shares; the typed operators differ.
#define ORV_FIELD_PHRASE_BASE                                                   \
public:                                                                         \
    FieldPhrase(const char *className, const char *fieldName)                  \
        : AbstractFieldPhrase(className, fieldName) {}                         \
    FieldPhrase(const FieldPhrase &other) : AbstractFieldPhrase(other) {}      \
    FieldPhrase(FieldPhrase &&other) : AbstractFieldPhrase(std::move(other)) {} \
    ~FieldPhrase() override {}                                                  \
    FieldPhrase &operator=(const FieldPhrase &other)                           \
    { AbstractFieldPhrase::operator=(other); return *this; }                   \
    FieldPhrase &operator=(FieldPhrase &&other)                                \
    { AbstractFieldPhrase::operator=(other); return *this; }

// Comparisons with constants; those with other fields stay visible beside them.
#define ORV_FIELD_PHRASE_COMPARISONS                                            \
    using AbstractFieldPhrase::operator<;                                       \
    using AbstractFieldPhrase::operator<=;                                      \
    using AbstractFieldPhrase::operator>;                                       \
    using AbstractFieldPhrase::operator>=;                                      \
    ConditionalPhrase operator<(const QVariant &v) const;                       \
    ConditionalPhrase operator<=(const QVariant &v) const;                      \
    ConditionalPhrase operator>(const QVariant &v) const;                       \
    ConditionalPhrase operator>=(const QVariant &v) const;

#define ORV_FIELD_PHRASE_NUMBER                                                 \
    ORV_FIELD_PHRASE_COMPARISONS                                                \
    ConditionalPhrase operator%(const QVariant &v) const;                       \
    ConditionalPhrase operator+(const QVariant &v) const;                       \
    ConditionalPhrase operator-(const QVariant &v) const;                       \
    ConditionalPhrase operator*(const QVariant &v) const;                       \
    ConditionalPhrase operator/(const QVariant &v) const;                       \
    AssignmentPhrase operator=(const QVariant &v);                              \
    AssignmentPhrase operator=(const ConditionalPhrase &c);                     \
    ConditionalPhrase between(const QVariant &min, const QVariant &max) const;

template <typename T>
class FieldPhrase : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    AssignmentPhrase operator=(const QVariant &v) { return AbstractFieldPhrase::operator=(v); }
};

template <>
class ORV_EXPORT FieldPhrase<bool> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    AssignmentPhrase operator=(const bool &b);
    using AbstractFieldPhrase::operator==;
    // Without it a condition built in place would be as close to the operators that
    // compare two conditions, through the conversion below.
    ConditionalPhrase operator==(ConditionalPhrase &&c) const;
    FieldPhrase operator!() const;
    operator ConditionalPhrase() const;
};

template <>
class ORV_EXPORT FieldPhrase<QString> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    AssignmentPhrase operator=(const QVariant &v);
    ConditionalPhrase like(const QString &pattern) const;
};

template <>
class ORV_EXPORT FieldPhrase<int> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    ORV_FIELD_PHRASE_NUMBER
};

template <>
class ORV_EXPORT FieldPhrase<double> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    ORV_FIELD_PHRASE_NUMBER
};

template <>
class ORV_EXPORT FieldPhrase<QDateTime> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    ORV_FIELD_PHRASE_COMPARISONS

    AssignmentPhrase operator=(const QDateTime &d);

    ConditionalPhrase between(const QDateTime &min, const QDateTime &max) const;

    ConditionalPhrase addYears(int years) const;
    ConditionalPhrase addMonths(int months) const;
    ConditionalPhrase addDays(int days) const;
    ConditionalPhrase addHours(int hours) const;
    ConditionalPhrase addMinutes(int minutes) const;
    ConditionalPhrase addSeconds(int seconds) const;
};

#undef ORV_FIELD_PHRASE_BASE
#undef ORV_FIELD_PHRASE_COMPARISONS
#undef ORV_FIELD_PHRASE_NUMBER

} // namespace Orv

#endif // ORV_FIELDPHRASE_H
