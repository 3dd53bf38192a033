#ifndef ORV_PHRASEDATA_H
#define ORV_PHRASEDATA_H

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "defines.h"

namespace Orv {

// One node of an expression tree, shared by pointer and counted by hand in `parents`.
// A node holds one reference on each child it points to and gives both back when it
// is deleted, so every reference is taken once and released once.
//
// Shapes beyond the plain comparisons:
//   in(...)          WithVariant, In, operand QVariantList (or QStringList) of the values
//   between(a, b)    WithVariant, Between, operand QVariantList{a, b}; it renders as
//                    "left BETWEEN a AND b", each bound escaped on its own
//   addDays(n) etc.  WithVariant, AddYears..AddSeconds, operand the int count
//   !c               a new node with c's operator and operands and isNot inverted;
//                    it renders as the opposite comparison or as NOT (...)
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

} // namespace Orv

#endif // ORV_PHRASEDATA_H
