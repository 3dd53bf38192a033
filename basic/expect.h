// SPDX-License-Identifier: MIT
// Expectations of the scenario program: checked in every build type; a failed one
// prints the expression, the file and the line (and, for a comparison, both
// values), then ends the program with status 1.
#ifndef EXPECT_H
#define EXPECT_H

#include <QtCore/QDebug>
#include <QtCore/QString>

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace Expect {

template<typename T, typename = void>
struct Printable : std::false_type {};
template<typename T>
struct Printable<T, std::void_t<decltype(std::declval<QDebug &>() << std::declval<const T &>())>>
    : std::true_type {};

// The value as QDebug writes it (strings in double quotes).
template<typename T>
QString show(const T &value)
{
    if constexpr (Printable<T>::value) {
        QString text;
        QDebug(&text).nospace() << value;
        return text;
    } else {
        return QStringLiteral("(a value QDebug cannot print)");
    }
}

struct Place
{
    const char *expression;
    const char *file;
    int line;
};

[[noreturn]] inline void fail(const Place &at, const QString *left = nullptr,
                              const QString *right = nullptr)
{
    std::fflush(stdout);
    std::fprintf(stderr, "FAIL! Expectation \"%s\" does not hold\n   Loc: [%s(%d)]\n",
                 at.expression, at.file, at.line);
    if (left)
        std::fprintf(stderr, "   Left:  %s\n", qUtf8Printable(*left));
    if (right)
        std::fprintf(stderr, "   Right: %s\n", qUtf8Printable(*right));
    std::fflush(stderr);
    // No clean-up, no banner: the run stops where the expectation failed.
    std::_Exit(1);
}

// What a comparison leaves once it has been checked.
struct Compared
{
};

// The left operand of the expression, caught by `Place <= expression`, which binds
// tighter than == and != and so receives the left operand alone.
template<typename L>
struct Operand
{
    const Place &at;
    const L &value;

    template<typename R>
    Compared operator==(const R &right) const
    {
        if (!(value == right)) {
            const QString l = show(value), r = show(right);
            fail(at, &l, &r);
        }
        return {};
    }
    template<typename R>
    Compared operator!=(const R &right) const
    {
        if (!(value != right)) {
            const QString l = show(value), r = show(right);
            fail(at, &l, &r);
        }
        return {};
    }
};

template<typename L>
Operand<L> operator<=(const Place &at, const L &value)
{
    return Operand<L>{at, value};
}

// An expression without a comparison: its value must be true.
template<typename L>
void check(const Operand<L> &operand)
{
    if (!static_cast<bool>(operand.value)) {
        const QString v = show(operand.value);
        fail(operand.at, &v);
    }
}
inline void check(Compared) {}

} // namespace Expect

// Stops the program unless cond holds.
#define ORV_EXPECT(cond) \
    do { \
        const Expect::Place orvExpectPlace{#cond, __FILE__, __LINE__}; \
        _Pragma("GCC diagnostic push") \
        _Pragma("GCC diagnostic ignored \"-Wparentheses\"") \
        Expect::check(orvExpectPlace <= cond); \
        _Pragma("GCC diagnostic pop") \
    } while (false)

#endif // EXPECT_H
