// SPDX-License-Identifier: MIT
// The typed operators that need no template: LIKE and the text searches, BETWEEN and the date arithmetic.
#include "fieldphrase.h"

namespace Orv {

// FieldPhrase<bool>

AssignmentPhrase FieldPhrase<bool>::operator=(const bool &b)
{
    return AssignmentPhrase(this, QVariant(b));
}

FieldPhrase<bool> FieldPhrase<bool>::operator!() const
{
    FieldPhrase<bool> f(data->className, data->fieldName);
    // The fresh node starts with isNot false and takes the opposite of this one, so !!f ends at
    // false again, while the node behind this handle stays as it was.
    f.data->isNot = !data->isNot;
    return f;
}

ConditionalPhrase FieldPhrase<bool>::operator==(ConditionalPhrase &&c) const
{
    // The qualified call reaches the base overload for conditions, which puts the node of c under
    // the new Equal node and empties c.
    return AbstractFieldPhrase::operator==(c);
}

FieldPhrase<bool>::operator ConditionalPhrase() const
{
    // A plain handle compares with true, a negated one (isNot set) with false, so both forms
    // become an Equal condition on a constant.
    return withConstant(PhraseData::Equal, QVariant(!data->isNot));
}

// FieldPhrase<QString>

AssignmentPhrase FieldPhrase<QString>::operator=(const QVariant &v)
{
    return AssignmentPhrase(this, v);
}

ConditionalPhrase FieldPhrase<QString>::like(const QString &pattern) const
{
    // The pattern goes in unescaped, so its % and _ keep their wildcard meaning; text to be found
    // literally has to pass through likeEscaped() first.
    return withConstant(PhraseData::Like, pattern);
}

QString FieldPhrase<QString>::likeEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The backslash needs escaping too, being the escape character itself. A single pass over
        // the input keeps the added backslashes from being escaped again: 50%_a becomes 50\%\_a,
        // and a\b becomes a\\b.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

ConditionalPhrase FieldPhrase<QString>::contains(const QString &text) const
{
    // Only the outer % are wildcards: the text 50% gives %50\%%. An empty text gives %%, which
    // matches any text.
    return like(QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%'));
}

ConditionalPhrase FieldPhrase<QString>::startsWith(const QString &text) const
{
    return like(likeEscaped(text) + QLatin1Char('%'));
}

ConditionalPhrase FieldPhrase<QString>::endsWith(const QString &text) const
{
    return like(QLatin1Char('%') + likeEscaped(text));
}

// Typed comparisons and arithmetic

#define ORV_FIELD_PHRASE_COMPARISONS(T)                                                \
    ConditionalPhrase FieldPhrase<T>::operator<(const QVariant &v) const              \
    { return withConstant(PhraseData::Less, v); }                                     \
    ConditionalPhrase FieldPhrase<T>::operator<=(const QVariant &v) const             \
    { return withConstant(PhraseData::LessEqual, v); }                                \
    ConditionalPhrase FieldPhrase<T>::operator>(const QVariant &v) const              \
    { return withConstant(PhraseData::Greater, v); }                                  \
    ConditionalPhrase FieldPhrase<T>::operator>=(const QVariant &v) const             \
    { return withConstant(PhraseData::GreaterEqual, v); }

// The arithmetic operators give a value expression to compare further: in f % 2 == 0 the Mod node
// with operand 2 becomes the left child of an Equal node with operand 0. The assignments are
// repeated because an operator= declared in a class hides those of its base.
#define ORV_FIELD_PHRASE_NUMBER(T)                                                     \
    ORV_FIELD_PHRASE_COMPARISONS(T)                                                    \
    ConditionalPhrase FieldPhrase<T>::operator%(const QVariant &v) const              \
    { return withConstant(PhraseData::Mod, v); }                                      \
    ConditionalPhrase FieldPhrase<T>::operator+(const QVariant &v) const              \
    { return withConstant(PhraseData::Add, v); }                                      \
    ConditionalPhrase FieldPhrase<T>::operator-(const QVariant &v) const              \
    { return withConstant(PhraseData::Minus, v); }                                    \
    ConditionalPhrase FieldPhrase<T>::operator*(const QVariant &v) const              \
    { return withConstant(PhraseData::Multiple, v); }                                 \
    ConditionalPhrase FieldPhrase<T>::operator/(const QVariant &v) const              \
    { return withConstant(PhraseData::Divide, v); }                                   \
    AssignmentPhrase FieldPhrase<T>::operator=(const QVariant &v)                     \
    { return AbstractFieldPhrase::operator=(v); }                                     \
    AssignmentPhrase FieldPhrase<T>::operator=(const ConditionalPhrase &c)            \
    { return AbstractFieldPhrase::operator=(c); }                                     \
    ConditionalPhrase FieldPhrase<T>::between(const QVariant &min, const QVariant &max) const \
    { return withRange(min, max); }

// QDateTime gets the comparisons only; its between() takes QDateTime bounds and is written out
// below.
ORV_FIELD_PHRASE_NUMBER(int)
ORV_FIELD_PHRASE_NUMBER(double)
ORV_FIELD_PHRASE_COMPARISONS(QDateTime)

#undef ORV_FIELD_PHRASE_NUMBER
#undef ORV_FIELD_PHRASE_COMPARISONS

// FieldPhrase<QDateTime>

AssignmentPhrase FieldPhrase<QDateTime>::operator=(const QDateTime &d)
{
    return AssignmentPhrase(this, d);
}

ConditionalPhrase FieldPhrase<QDateTime>::between(const QDateTime &min,
                                                  const QDateTime &max) const
{
    // The bounds go in as given, min first; they are not swapped when min is the later one.
    return withRange(min, max);
}

ConditionalPhrase FieldPhrase<QDateTime>::addYears(int years) const
{
    // Like the five methods below, this gives a value to compare: f.addYears(1) < d puts the
    // AddYears node with operand 1 under a Less node. A negative number goes in unchanged.
    return withConstant(PhraseData::AddYears, years);
}

ConditionalPhrase FieldPhrase<QDateTime>::addMonths(int months) const
{
    return withConstant(PhraseData::AddMonths, months);
}

ConditionalPhrase FieldPhrase<QDateTime>::addDays(int days) const
{
    return withConstant(PhraseData::AddDays, days);
}

ConditionalPhrase FieldPhrase<QDateTime>::addHours(int hours) const
{
    return withConstant(PhraseData::AddHours, hours);
}

ConditionalPhrase FieldPhrase<QDateTime>::addMinutes(int minutes) const
{
    return withConstant(PhraseData::AddMinutes, minutes);
}

ConditionalPhrase FieldPhrase<QDateTime>::addSeconds(int seconds) const
{
    return withConstant(PhraseData::AddSeconds, seconds);
}

} // namespace Orv
