#ifndef ORV_PHRASE_H
#define ORV_PHRASE_H

#include "defines.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUuid>
#include <QtCore/QVariant>

#include <initializer_list>
#include <utility>

namespace Orv {

class AbstractFieldPhrase;
class AssignmentPhrase;
class AssignmentPhraseList;
class ConditionalPhrase;
class PhraseList;

// One node of an expression tree, shared by pointer and counted by hand in `parents`.
// A node holds one reference on each child it points to and gives both back when it
// is deleted, so every reference is taken once and released once.
//
// Shapes beyond the plain comparisons:
//   in(...)          WithVariant, In, operand QVariantList (or QStringList) of the values
//   between(a, b)    WithVariant, Between, operand QVariantList{a, b}; it renders as
//                    "left BETWEEN a AND b", each bound escaped on its own
//   addDays(n) etc.  WithVariant, AddYears..AddSeconds, operand the int count
class ORV_EXPORT PhraseData
{
public:
    enum Type {
        Field = 0,
        WithVariant = 1,
        WithOther = 2,
        WithoutOperand = 3
    };

    enum Condition {
        NotAssign = 0,
        Equal = 1,
        Less = 2,
        LessEqual = 3,
        Null = 4,
        In = 5,
        Like = 6,

        Not = 10,
        NotEqual = 11,
        GreaterEqual = 12,
        Greater = 13,
        NotNull = 14,
        NotIn = 15,
        NotLike = 16,

        And = 20,
        Or = 21,

        Add = 22,
        Minus = 23,
        Multiple = 24,
        Divide = 25,
        Mod = 26,

        Between = 27,

        AddYears = 28,
        AddMonths = 29,
        AddDays = 30,
        AddHours = 31,
        AddMinutes = 32,
        AddSeconds = 33
    };

    const char *className;
    const char *fieldName;
    Type type;
    PhraseData *left;
    PhraseData *right;
    QVariant operand;
    Condition operatorCond;
    bool isNot;
    quint64 parents;

    PhraseData();
    PhraseData(const char *className, const char *fieldName);
    PhraseData(PhraseData *l, Condition o);
    PhraseData(PhraseData *l, Condition o, PhraseData *r);
    PhraseData(PhraseData *l, Condition o, QVariant v);
    PhraseData(const PhraseData &) = delete;
    ~PhraseData();

    PhraseData *operator=(PhraseData *other);
    PhraseData &operator=(PhraseData &other);

    QString toString() const;

    void cleanUp();
    void cleanUp(PhraseData *d);

    // Takes one more reference on d (if any).
    static void addRef(PhraseData *d);
    // Gives one reference back and deletes d when it was the last.
    static void release(PhraseData *d);

    // Number of nodes currently allocated in the process.
    static qint64 liveCount();
};

class ORV_EXPORT PhraseDataList : public QList<PhraseData *>
{
public:
    PhraseDataList();
    PhraseDataList(const PhraseDataList &other);
    virtual ~PhraseDataList();

    // Copies the pointers only: the source must be emptied right after.
    PhraseDataList &operator=(const PhraseDataList &other) = default;

    void append(PhraseData *d);
    void append(QList<PhraseData *> &list);
};

class ORV_EXPORT PhraseList
{
public:
    bool isValid;
    // Copying a list moves its entries, also out of a const source.
    mutable PhraseDataList data;

    PhraseList();
    PhraseList(const PhraseList &other);
    PhraseList(PhraseList &&other);
    PhraseList(const AbstractFieldPhrase &f);
    PhraseList(const AbstractFieldPhrase *l, const AbstractFieldPhrase &r);
    PhraseList(const PhraseList *l, const PhraseList *r);
    PhraseList(const PhraseList *l, const AbstractFieldPhrase *r);
    virtual ~PhraseList();

    PhraseList &operator=(const PhraseList &other);
    PhraseList operator|(const AbstractFieldPhrase &f) const;
    PhraseList operator|(const PhraseList &other) const;

    void incAllDataParents();
};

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

#endif // ORV_PHRASE_H
