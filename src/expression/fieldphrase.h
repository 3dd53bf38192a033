// SPDX-License-Identifier: MIT
// FieldPhrase<T>: the typed field handles of entity classes, with the operators each type offers.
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

/// \brief The typed handle on a column of type T, as the static `<name>Field()` of an entity class gives it.
///
/// Beside the operators of AbstractFieldPhrase, the specializations add what their
/// type allows: `!` and use as a condition for bool, like() for QString,
/// arithmetic for int and double, date arithmetic and between() for QDateTime.
template <typename T>
class FieldPhrase : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    AssignmentPhrase operator=(const QVariant &v) { return AbstractFieldPhrase::operator=(v); }
};

/// \brief The handle on a bool column: usable as a condition itself, `!` negates it.
template <>
class ORV_EXPORT FieldPhrase<bool> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    /// The assignment "the column becomes \a b".
    AssignmentPhrase operator=(const bool &b);
    using AbstractFieldPhrase::operator==;
    /// The condition "the column equals the condition \a c".
    /// Without it a condition built in place would be as close to the operators that
    /// compare two conditions, through the conversion below.
    ConditionalPhrase operator==(ConditionalPhrase &&c) const;
    /// The negated condition.
    FieldPhrase operator!() const;
    /// The condition "the column is true".
    operator ConditionalPhrase() const;
};

/// \brief The handle on a text column, with like() and the searches for a text.
///
/// The searches find \a text itself, whatever it holds (%, _, backslashes,
/// quotes). Letter case is each engine's own: see the README.
template <>
class ORV_EXPORT FieldPhrase<QString> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    AssignmentPhrase operator=(const QVariant &v);
    /// The condition "the column is LIKE \a pattern": % matches any run of
    /// characters, _ any one, and a backslash makes the next character itself on
    /// every engine. A pattern ending in a lone backslash fails the command.
    ConditionalPhrase like(const QString &pattern) const;
    /// The condition "the column holds \a text".
    ConditionalPhrase contains(const QString &text) const;
    /// The condition "the column begins with \a text".
    ConditionalPhrase startsWith(const QString &text) const;
    /// The condition "the column ends with \a text".
    ConditionalPhrase endsWith(const QString &text) const;
    /// \a text as a like() pattern that matches only itself.
    static QString likeEscaped(const QString &text);
};

/// \brief The handle on an int column, with comparisons and arithmetic on constants.
template <>
class ORV_EXPORT FieldPhrase<int> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    ORV_FIELD_PHRASE_NUMBER
};

/// \brief The handle on a double column, with comparisons and arithmetic on constants.
template <>
class ORV_EXPORT FieldPhrase<double> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    ORV_FIELD_PHRASE_NUMBER
};

/// \brief The handle on a date-time column, with comparisons, between() and date arithmetic.
template <>
class ORV_EXPORT FieldPhrase<QDateTime> : public AbstractFieldPhrase
{
    ORV_FIELD_PHRASE_BASE

    ORV_FIELD_PHRASE_COMPARISONS

    /// The assignment "the column becomes \a d".
    AssignmentPhrase operator=(const QDateTime &d);

    /// The condition "the column lies between \a min and \a max".
    ConditionalPhrase between(const QDateTime &min, const QDateTime &max) const;

    /// The column plus \a years years, for comparisons.
    ConditionalPhrase addYears(int years) const;
    /// The column plus \a months months.
    ConditionalPhrase addMonths(int months) const;
    /// The column plus \a days days.
    ConditionalPhrase addDays(int days) const;
    /// The column plus \a hours hours.
    ConditionalPhrase addHours(int hours) const;
    /// The column plus \a minutes minutes.
    ConditionalPhrase addMinutes(int minutes) const;
    /// The column plus \a seconds seconds.
    ConditionalPhrase addSeconds(int seconds) const;
};

#undef ORV_FIELD_PHRASE_BASE
#undef ORV_FIELD_PHRASE_COMPARISONS
#undef ORV_FIELD_PHRASE_NUMBER

} // namespace Orv

#endif // ORV_FIELDPHRASE_H
