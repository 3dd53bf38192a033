// SPDX-License-Identifier: MIT
// Typed aggregates of fields (count, sum, avg, minimum, maximum) for projections, HAVING and ordering.
#ifndef ORV_AGGREGATEPHRASE_H
#define ORV_AGGREGATEPHRASE_H

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QVariant>

#include <optional>
#include <tuple>
#include <utility>
#include <type_traits>

#include "defines.h"
#include "phrase.h"

namespace Orv {

class HavingPhrase;

/// \brief One column of a projection: a field or an aggregate of one, untyped.
///
/// Applications build them with count(), sum(), avg(), minimum(), maximum() and
/// countDistinct(), which give the typed Aggregate<R>; Query<T>::select() of
/// several columns also takes plain fields.
class ORV_EXPORT AggregateTerm
{
public:
    /// What the column computes.
    enum Kind { Field, Count, Sum, Average, Minimum, Maximum, CountDistinct };

    /// The plain field \a f.
    explicit AggregateTerm(const AbstractFieldPhrase &f, int resultType)
        : kind(Field), field(f), resultType(resultType) { }
    /// The aggregate \a k of \a f, or of no field (COUNT(*)) when \a f is empty.
    AggregateTerm(Kind k, std::optional<AbstractFieldPhrase> f, int resultType)
        : kind(k), field(std::move(f)), resultType(resultType) { }

    /// What the column computes.
    Kind kind;
    /// The field aggregated; none for COUNT(*).
    std::optional<AbstractFieldPhrase> field;
    /// The meta type of the values read: the field's for Field, Minimum and Maximum,
    /// int for the counts, double for Average, qlonglong or double for Sum.
    int resultType;
    /// Whether an ordering by it is descending.
    bool descending = false;

    /// The condition "the aggregate equals \a v" for Query::having(), and so on.
    HavingPhrase operator==(const QVariant &v) const;
    /// See operator==().
    HavingPhrase operator!=(const QVariant &v) const;
    /// See operator==().
    HavingPhrase operator<(const QVariant &v) const;
    /// See operator==().
    HavingPhrase operator<=(const QVariant &v) const;
    /// See operator==().
    HavingPhrase operator>(const QVariant &v) const;
    /// See operator==().
    HavingPhrase operator>=(const QVariant &v) const;
};

/// \brief A HAVING condition: aggregates compared with constants, joined with `&&`.
class ORV_EXPORT HavingPhrase
{
public:
    /// One comparison.
    struct Comparison {
        /// The aggregate compared.
        AggregateTerm term;
        /// The operator.
        PhraseData::Condition op;
        /// The constant, bound as a value of the aggregated column for minima and
        /// maxima, as the number it is for counts, sums and averages.
        QVariant value;
    };
    /// The comparisons, all of which a group must pass.
    QList<Comparison> comparisons;
};

/// Both conditions.
ORV_EXPORT HavingPhrase operator&&(const HavingPhrase &l, const HavingPhrase &r);

/// \brief An aggregate whose values are of type R.
template <typename R>
class Aggregate : public AggregateTerm
{
public:
    /// The C++ type of its values.
    typedef R ValueType;
    /// The aggregate \a k of \a f.
    Aggregate(Kind k, std::optional<AbstractFieldPhrase> f)
        : AggregateTerm(k, std::move(f), qMetaTypeId<R>()) { }
    /// The same aggregate ordered descending, as `!field` is.
    Aggregate<R> operator!() const
    {
        Aggregate<R> other = *this;
        other.descending = !descending;
        return other;
    }
};

/// The type of the sum of values of type F: qlonglong for integers, double for floating point.
template <typename F, typename = void>
struct SumType;
/// See SumType.
template <typename F>
struct SumType<F, std::enable_if_t<std::is_integral<F>::value && !std::is_same<F, bool>::value>> {
    /// The sum of integers.
    typedef qlonglong type;
};
/// See SumType.
template <typename F>
struct SumType<F, std::enable_if_t<std::is_floating_point<F>::value>> {
    /// The sum of floating-point numbers.
    typedef double type;
};

/// COUNT(*): the number of rows (of each group).
inline Aggregate<int> count()
{
    return Aggregate<int>(AggregateTerm::Count, std::nullopt);
}
/// The number of non-null values of \a f.
template <typename F>
Aggregate<int> count(const FieldPhrase<F> &f)
{
    return Aggregate<int>(AggregateTerm::Count, AbstractFieldPhrase(f));
}
/// The number of distinct non-null values of \a f.
template <typename F>
Aggregate<int> countDistinct(const FieldPhrase<F> &f)
{
    return Aggregate<int>(AggregateTerm::CountDistinct, AbstractFieldPhrase(f));
}
/// The sum of the numbers \a f; null over no rows, as SQL's SUM is.
template <typename F>
Aggregate<typename SumType<F>::type> sum(const FieldPhrase<F> &f)
{
    return Aggregate<typename SumType<F>::type>(AggregateTerm::Sum, AbstractFieldPhrase(f));
}
/// The exact average of the numbers \a f, a double; null over no rows.
template <typename F>
Aggregate<double> avg(const FieldPhrase<F> &f)
{
    static_assert(std::is_arithmetic<F>::value && !std::is_same<F, bool>::value,
                  "avg() averages numbers");
    return Aggregate<double>(AggregateTerm::Average, AbstractFieldPhrase(f));
}
/// The smallest value of \a f, of its own type; null over no rows.
template <typename F>
Aggregate<F> minimum(const FieldPhrase<F> &f)
{
    return Aggregate<F>(AggregateTerm::Minimum, AbstractFieldPhrase(f));
}
/// The largest value of \a f, of its own type; null over no rows.
template <typename F>
Aggregate<F> maximum(const FieldPhrase<F> &f)
{
    return Aggregate<F>(AggregateTerm::Maximum, AbstractFieldPhrase(f));
}

/// The column a projection reads for \a f: the field itself.
template <typename F>
Aggregate<F> projected(const FieldPhrase<F> &f)
{
    return Aggregate<F>(AggregateTerm::Field, AbstractFieldPhrase(f));
}
/// The column a projection reads for \a a: the aggregate.
template <typename R>
const Aggregate<R> &projected(const Aggregate<R> &a)
{
    return a;
}

/// The C++ type of the values of the projection column \a C, a field or an aggregate.
template <typename C>
using ProjectedType = typename std::decay_t<decltype(projected(std::declval<C>()))>::ValueType;

/// The row type of a projection of the columns \a C: a tuple of their value types.
template <typename... C>
using ProjectionRow = std::tuple<ProjectedType<C>...>;

} // namespace Orv

#endif // ORV_AGGREGATEPHRASE_H
