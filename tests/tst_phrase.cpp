// SPDX-License-Identifier: MIT
#include <QtTest/QtTest>

#include <orv/phrase.h>

#include "serverconfig.h"

using namespace Orv;

// Field handles as an entity class would declare them, without the entity.
static FieldPhrase<int> &postId()
{
    // Built on the first call and kept until the program ends, so every call returns the same
    // handle and the same node. Tests can therefore compare node pointers, and the count of this
    // node never falls to zero during a test.
    static FieldPhrase<int> f("Post", "id");
    return f;
}

static FieldPhrase<QString> &postTitle()
{
    static FieldPhrase<QString> f("Post", "title");
    return f;
}

static FieldPhrase<bool> &postIsPublic()
{
    static FieldPhrase<bool> f("Post", "isPublic");
    return f;
}

static FieldPhrase<QDateTime> &postSaveDate()
{
    static FieldPhrase<QDateTime> f("Post", "saveDate");
    return f;
}

static FieldPhrase<double> &scoreValue()
{
    static FieldPhrase<double> f("Score", "value");
    return f;
}

static FieldPhrase<QUuid> &userId()
{
    static FieldPhrase<QUuid> f("User", "id");
    return f;
}

// Left out of initTestCase because fieldLogsOnFirstUse must be the first to call it. Test
// functions run in the order they are declared, so a call from an earlier one would use up the
// creation line expected there.
static FieldPhrase<int> &commentPostId()
{
    static FieldPhrase<int> f("Comment", "postId");
    return f;
}

// Fixed UTC times keep the rows independent of the clock and time zone of the machine.
static const QDateTime firstDate(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
static const QDateTime lastDate(QDate(2021, 6, 7), QTime(8, 9, 10), Qt::UTC);

// Records what the expression handles write to the orv.phrase category.
class PhraseLog
{
public:
    // Only one object may exist at a time. A second one would store handler itself as previous,
    // and the next message that is not recorded would then call handler without end.
    PhraseLog() { previous = qInstallMessageHandler(handler); }
    // Being a destructor, this also runs when a failed check leaves the test early. The lines are
    // static and would otherwise still be there for the next PhraseLog.
    ~PhraseLog()
    {
        qInstallMessageHandler(previous);
        lines.clear();
    }

    // Static because Qt takes a plain function as message handler, which has no object to store
    // the lines in.
    static QStringList lines;

private:
    // Recorded lines are kept back from the output. Warnings, and debug lines of other categories,
    // go on to the handler that was installed before.
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtDebugMsg && qstrcmp(context.category, "orv.phrase") == 0)
            lines.append(text);
        else
            previous(type, context, text);
    }

    static QtMessageHandler previous;
};

QStringList PhraseLog::lines;
QtMessageHandler PhraseLog::previous = nullptr;

// A lambda without captures converts to such a pointer. A data row can so carry an expression that
// is not yet built, and the test function builds it at the point where the counts are watched.
typedef ConditionalPhrase (*ConditionBuilder)();
typedef AssignmentPhrase (*AssignmentBuilder)();
typedef qint64 (*NodeCounter)();
// QTest::addColumn and QFETCH pass values through the meta-type system, which has to know these
// pointer types.
Q_DECLARE_METATYPE(ConditionBuilder)
Q_DECLARE_METATYPE(AssignmentBuilder)
Q_DECLARE_METATYPE(NodeCounter)

// Nodes allocated while the expression built by the body is alive.
#define NODES_FOR(body)                                                     \
    NodeCounter([]() -> qint64 {                                            \
        const qint64 before = PhraseData::liveCount();                      \
        body;                                                               \
        return PhraseData::liveCount() - before;                            \
    })

static QList<PhraseData *> entries(const PhraseList &list)
{
    // Copies bare pointers, which leaves the parents counts as they are; the tests compare those
    // counts right after calling this.
    return list.data;
}

// Handles share nodes, and parents in a node counts the handles, lists and other nodes that hold
// it. Most tests note parents or PhraseData::liveCount(), build expressions in an inner block, and
// expect the old numbers after it. Field nodes belong to static handles, so their counts are
// compared with a noted value, while a node built in the test can be checked against a fixed
// number.
class tst_Phrase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void toString();
    void negationPairs();

    void phraseListValidity();
    void phraseListOrder();
    void phraseListCopyTransfers();
    void phraseListAssignmentAppends();
    void assignmentListOrder();
    void parentNodeReleasesChildren();

    void fieldLogsOnFirstUse();
    void fieldCopyLogs();
    void conditionCopyLogs();

    void fieldNot();
    void conditionNot();
    void boolFieldAsCondition();
    void conjunctionKeepsOperands();
    void handlesLeftEmpty_data();
    void handlesLeftEmpty();
    void conditionWithConstant_data();
    void conditionWithConstant();

    void typedConditions_data();
    void typedConditions();
    void assignments_data();
    void assignments();

    void oneNodePerOperator_data();
    void oneNodePerOperator();
    void countsSurviveRepeatedExpressions();
};

void tst_Phrase::initTestCase()
{
    // The trace lines checked below are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.phrase.debug=true"));
    // Create every handle up front, so that counts below start from settled values.
    postId();
    postTitle();
    postIsPublic();
    postSaveDate();
    scoreValue();
    userId();
}

void tst_Phrase::toString()
{
    // Only a field node has a table and a name to print. An empty node and a comparison both give
    // "[].", since toString does not descend into the operands.
    QCOMPARE(postTitle().data->toString(), QStringLiteral("[Post].title"));
    QCOMPARE(PhraseData().toString(), QStringLiteral("[]."));

    const ConditionalPhrase c = postId() == postTitle();
    QCOMPARE(c.data->toString(), QStringLiteral("[]."));
}

void tst_Phrase::negationPairs()
{
    // The renderer negates a comparison v as (v + 10) % 20.
    const QList<QPair<PhraseData::Condition, PhraseData::Condition>> pairs = {
        { PhraseData::NotAssign, PhraseData::Not },
        { PhraseData::Equal, PhraseData::NotEqual },
        { PhraseData::Less, PhraseData::GreaterEqual },
        { PhraseData::LessEqual, PhraseData::Greater },
        { PhraseData::Null, PhraseData::NotNull },
        { PhraseData::In, PhraseData::NotIn },
        { PhraseData::Like, PhraseData::NotLike },
    };
    // Both directions are checked because one formula has to serve for negating and for undoing
    // it: 3 would give 13, and 13 gives 23 % 20, which is 3 again.
    for (const auto &p : pairs) {
        QCOMPARE(int(p.second), (int(p.first) + 10) % 20);
        QCOMPARE(int(p.first), (int(p.second) + 10) % 20);
    }
    // These stand at 20 and above, outside the range of the formula, which would turn 27 into 17
    // and 33 into 13, values that belong to the lower range.
    QCOMPARE(int(PhraseData::And), 20);
    QCOMPARE(int(PhraseData::Between), 27);
    QCOMPARE(int(PhraseData::AddSeconds), 33);
}

void tst_Phrase::phraseListValidity()
{
    const PhraseList empty;
    QVERIFY(!empty.isValid);
    QVERIFY(empty.data.isEmpty());

    const PhraseList single(postId());
    QVERIFY(single.isValid);
    QCOMPARE(single.data.count(), 1);

    // Copying does not carry isValid over: the copy of an invalid list is valid, even with nothing
    // in it.
    const PhraseList copy(empty);
    QVERIFY(copy.isValid);
}

void tst_Phrase::phraseListOrder()
{
    PhraseData *a = postId().data;
    PhraseData *b = postTitle().data;
    PhraseData *c = postSaveDate().data;
    // Taken from the nodes instead of assumed, since the static handles already hold them.
    const quint64 countA = a->parents, countB = b->parents, countC = c->parents;
    {
        // The first | makes a list and the second extends it. The nodes keep the written order,
        // and each gains a single count, however many temporary lists it went through.
        const PhraseList list = postId() | postTitle() | postSaveDate();
        QCOMPARE(entries(list), (QList<PhraseData *>{ a, b, c }));
        QVERIFY(list.isValid);
        QCOMPARE(a->parents, countA + 1);
        QCOMPARE(b->parents, countB + 1);
        QCOMPARE(c->parents, countC + 1);
    }
    // Destroying the list gives back exactly what it took.
    QCOMPARE(a->parents, countA);
    QCOMPARE(b->parents, countB);
    QCOMPARE(c->parents, countC);
}

void tst_Phrase::phraseListCopyTransfers()
{
    PhraseData *a = postId().data;
    PhraseData *b = postTitle().data;
    const quint64 countA = a->parents, countB = b->parents;
    {
        const PhraseList source = postId() | postTitle();
        // The copy constructor moves the nodes out of its argument although source is const. The
        // counts stay at one more than before with two lists alive, and source has nothing left to
        // use.
        PhraseList copy(source);
        QVERIFY(source.data.isEmpty());
        QCOMPARE(entries(copy), (QList<PhraseData *>{ a, b }));
        QCOMPARE(a->parents, countA + 1);
        QCOMPARE(b->parents, countB + 1);

        PhraseList moved(std::move(copy));
        // Reading copy after the move is intended: it has to be empty, or both lists would release
        // the same nodes.
        QVERIFY(copy.data.isEmpty());
        QCOMPARE(moved.data.count(), 2);
        QCOMPARE(a->parents, countA + 1);
    }
    QCOMPARE(a->parents, countA);
    QCOMPARE(b->parents, countB);
}

void tst_Phrase::phraseListAssignmentAppends()
{
    PhraseData *a = postId().data;
    const quint64 countA = a->parents;
    {
        // Starts with one entry and a cleared flag, so that the assignment below shows what it
        // does to each.
        PhraseList list(postSaveDate());
        list.isValid = false;
        list = postId() | postTitle();
        // Assignment appends: saveDate stays in front and the two new nodes follow it. The flag of
        // the left side is kept, although the assigned list is a valid one.
        QCOMPARE(entries(list),
                 (QList<PhraseData *>{ postSaveDate().data, a, postTitle().data }));
        QVERIFY(!list.isValid);
        QCOMPARE(a->parents, countA + 1);

        const PhraseList &self = list;
        // Assigning the list to itself appends its own three nodes and gives six. The check after
        // the block then shows that the entries held twice are also released correctly.
        list = self;
        QCOMPARE(list.data.count(), 6);
    }
    QCOMPARE(a->parents, countA);
}

void tst_Phrase::assignmentListOrder()
{
    // On a field handle, = builds an assignment node and leaves the field as it was. The new node
    // has this handle as its single holder.
    const AssignmentPhrase a = postId() = 1;
    const AssignmentPhrase b = postTitle() = QStringLiteral("b");
    const AssignmentPhrase c = postIsPublic() = true;
    QCOMPARE(a.data->parents, quint64(1));
    {
        // The constructor with two arguments puts the second one first, while & below keeps the
        // written order.
        const AssignmentPhraseList byRef(a, b);
        QCOMPARE(byRef.data, (QList<PhraseData *>{ b.data, a.data }));

        const AssignmentPhraseList chained = a & b & c;
        QCOMPARE(chained.data, (QList<PhraseData *>{ a.data, b.data, c.data }));

        // Unlike a PhraseList, this list shares its nodes when copied, and chained keeps its
        // entries.
        const AssignmentPhraseList copy(chained);
        QCOMPARE(copy.data, chained.data);
        // The four holders are the handle a and the lists byRef, chained and copy.
        QCOMPARE(a.data->parents, quint64(4));
    }
    QCOMPARE(a.data->parents, quint64(1));
    QCOMPARE(b.data->parents, quint64(1));
    QCOMPARE(c.data->parents, quint64(1));
}

void tst_Phrase::parentNodeReleasesChildren()
{
    PhraseData *id = postId().data;
    const quint64 countId = id->parents;
    // Taken before leaf is built, so the last check also covers the node of leaf.
    const qint64 live = PhraseData::liveCount();

    ConditionalPhrase leaf = postId() == 5;
    PhraseData *leafNode = leaf.data;
    {
        const ConditionalPhrase parent = leaf && postTitle().isNull();
        // Held by the handle leaf and by the new && node, which uses the leaf node itself and not
        // a copy.
        QCOMPARE(leafNode->parents, quint64(2));
        QCOMPARE(parent.data->left, leafNode);
    }
    // With parent gone, its node has given up the leaf, which lives on through its own handle and
    // still holds the id field once.
    QCOMPARE(leafNode->parents, quint64(1));
    QCOMPARE(id->parents, countId + 1);

    // Assigning an empty handle drops the last hold on the leaf node. The node is deleted and in
    // turn releases the id field, so both numbers return to their start.
    leaf = ConditionalPhrase();
    QCOMPARE(id->parents, countId);
    QCOMPARE(PhraseData::liveCount(), live);
}

void tst_Phrase::fieldLogsOnFirstUse()
{
    PhraseLog log;
    commentPostId();
    QCOMPARE(PhraseLog::lines, QStringList{ "AbstractFieldPhrase created Comment postId" });
    // The static handle exists by now, so a second call must not add a line.
    commentPostId();
    QCOMPARE(PhraseLog::lines.count(), 1);

    // Negating a field creates a node of its own, which logs the same creation line once more.
    const AbstractFieldPhrase descending = !commentPostId();
    QCOMPARE(PhraseLog::lines.count(), 2);
    QCOMPARE(PhraseLog::lines.last(), QStringLiteral("AbstractFieldPhrase created Comment postId"));
}

void tst_Phrase::fieldCopyLogs()
{
    PhraseLog log;
    // The expected count is read while copy is alive, so the logged number has to include the copy
    // already.
    const FieldPhrase<int> copy(postId());
    QCOMPARE(PhraseLog::lines,
             QStringList{ QStringLiteral("Copy ctor \"[Post].id\" %1").arg(postId().data->parents) });
    QCOMPARE(copy.data, postId().data);
}

void tst_Phrase::conditionCopyLogs()
{
    // Built before the log starts, so the lines below come from copying alone.
    const ConditionalPhrase c = postId() == 1;
    PhraseLog log;
    const ConditionalPhrase copy(c);
    QCOMPARE(copy.data, c.data);
    QCOMPARE(c.data->parents, quint64(2));

    // Copying an empty handle also writes its line but takes no node. The two lines expected are
    // one for each copy; the default constructor adds none.
    const ConditionalPhrase empty;
    const ConditionalPhrase emptyCopy(empty);
    QVERIFY(!emptyCopy.data);
    QCOMPARE(PhraseLog::lines, (QStringList{ "************* ctor called:", "************* ctor called:" }));
}

void tst_Phrase::fieldNot()
{
    PhraseLog log;
    // The negated field gets its own node. If isNot were set on the shared one, every later use of
    // saveDate would be reversed as well.
    const AbstractFieldPhrase descending = !postSaveDate();
    QVERIFY(descending.data != postSaveDate().data);
    QVERIFY(descending.data->isNot);
    QVERIFY(!postSaveDate().data->isNot);
    QCOMPARE(descending.data->toString(), QStringLiteral("[Post].saveDate"));
    QCOMPARE(descending.data->parents, quint64(1));

    // Negating again clears the flag in yet another node, and descending keeps its own. Each !
    // writes one creation line, which makes two.
    const AbstractFieldPhrase again = !descending;
    QVERIFY(!again.data->isNot);
    QCOMPARE(PhraseLog::lines.count(), 2);
    QCOMPARE(PhraseLog::lines.first(),
             QStringLiteral("AbstractFieldPhrase created Post saveDate"));
}

void tst_Phrase::conditionNot()
{
    // Negating a condition leaves every other handle on it as it was, so that
    // c || !c holds for every row.
    const ConditionalPhrase c = postId() == 1;
    // A second handle on the node of c, so that a change made through source would show up in c.
    ConditionalPhrase source = c;
    const ConditionalPhrase negated = !source;
    QVERIFY(negated.data != c.data);
    QVERIFY(negated.data->isNot);
    QVERIFY(!c.data->isNot);
    // Only the top node is new; the field and the constant below it are taken over as they are.
    QCOMPARE(negated.data->left, c.data->left);
    QCOMPARE(negated.data->operand, c.data->operand);
    // The two holders are c and source. The negated node stands beside this one and does not hold
    // it.
    QCOMPARE(c.data->parents, quint64(2));
    QCOMPARE(negated.data->parents, quint64(1));

    const ConditionalPhrase twice = !!source;
    QVERIFY(!twice.data->isNot);
    QVERIFY(!c.data->isNot);
    // Negating a handle without a node gives another empty handle.
    QVERIFY(!ConditionalPhrase().operator!().data);
}

void tst_Phrase::boolFieldAsCondition()
{
    // A bool field used as a condition turns into a comparison with true, so it has the same form
    // as the other conditions.
    const ConditionalPhrase plain = postIsPublic();
    QCOMPARE(plain.data->type, PhraseData::WithVariant);
    QCOMPARE(plain.data->operatorCond, PhraseData::Equal);
    QCOMPARE(plain.data->left, postIsPublic().data);
    QCOMPARE(plain.data->operand, QVariant(true));

    // Negation changes the constant to false instead of setting isNot on the field. A second !
    // brings it back to true.
    const ConditionalPhrase negated = !postIsPublic();
    QCOMPARE(negated.data->operand, QVariant(false));
    QCOMPARE(negated.data->left->toString(), QStringLiteral("[Post].isPublic"));
    QVERIFY(!postIsPublic().data->isNot);

    const ConditionalPhrase twice = !!postIsPublic();
    QCOMPARE(twice.data->operand, QVariant(true));

    // Since == binds tighter than &&, this reads as isPublic && (id == 3), and the field is turned
    // into its comparison before the two are joined.
    const ConditionalPhrase combined = postIsPublic() && postId() == 3;
    QCOMPARE(combined.data->operatorCond, PhraseData::And);
    QCOMPARE(combined.data->left->operand, QVariant(true));
}

void tst_Phrase::conjunctionKeepsOperands()
{
    const ConditionalPhrase a = postId() == 5;
    const ConditionalPhrase b = postTitle().isNull();
    PhraseData *nodeA = a.data;
    PhraseData *nodeB = b.data;

    // As a query adds conditions one by one.
    ConditionalPhrase where;
    where = a;
    where = where && b;
    // The operators && and || leave the handles of their operands filled, unlike the forms in
    // handlesLeftEmpty.
    QCOMPARE(a.data, nodeA);
    QCOMPARE(b.data, nodeB);
    QCOMPARE(where.data->type, PhraseData::WithOther);
    QCOMPARE(where.data->operatorCond, PhraseData::And);
    QCOMPARE(where.data->left, nodeA);
    QCOMPARE(where.data->right, nodeB);
    // Held by a and by the && node. The handle where held it too, until it was assigned the new
    // node.
    QCOMPARE(nodeA->parents, quint64(2));
    QCOMPARE(where.data->parents, quint64(1));

    const ConditionalPhrase either = a || b;
    QCOMPARE(either.data->operatorCond, PhraseData::Or);
    // Between two conditions, == builds a node of the same shape as && and ||, with both sides as
    // child nodes.
    const ConditionalPhrase same = a == b;
    QCOMPARE(same.data->operatorCond, PhraseData::Equal);
    QCOMPARE(same.data->right, nodeB);
    // The four holders are b and the three nodes built by &&, || and ==.
    QCOMPARE(nodeB->parents, quint64(4));
}

// The ways of combining that take the node out of a condition handle, so the handle is empty
// afterwards. Used as int in the data rows.
enum EmptyingForm {
    FieldEqualsCondition,
    FieldThenCondition,
    ConditionThenField,
    ConditionThenConstant,
    ConditionThenCondition,
};

// The flags speak of the handles l and r in the test. A form that does not use one of them expects
// it to stay filled, as l does in the first two rows.
void tst_Phrase::handlesLeftEmpty_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("leftEmptied");
    QTest::addColumn<bool>("rightEmptied");

    QTest::newRow("f == c") << int(FieldEqualsCondition) << false << true;
    QTest::newRow("(field, cond, condition)") << int(FieldThenCondition) << false << true;
    QTest::newRow("(condition, cond, field)") << int(ConditionThenField) << true << false;
    QTest::newRow("(condition, cond, constant)") << int(ConditionThenConstant) << true << false;
    QTest::newRow("(condition, cond, condition)") << int(ConditionThenCondition) << true << true;
}

void tst_Phrase::handlesLeftEmpty()
{
    QFETCH(int, form);
    QFETCH(bool, leftEmptied);
    QFETCH(bool, rightEmptied);

    const quint64 countId = postId().data->parents;
    const qint64 live = PhraseData::liveCount();
    {
        ConditionalPhrase l = postId() == 1;
        ConditionalPhrase r = postId() == 2;
        // Noted before the handles are used, because a handle that has been emptied no longer
        // leads to its node.
        PhraseData *leftNode = l.data;
        PhraseData *rightNode = r.data;

        ConditionalPhrase result;
        switch (EmptyingForm(form)) {
        case FieldEqualsCondition:
            result = postTitle() == r;
            break;
        case FieldThenCondition:
            // The left operand is passed by address and the right one directly; here only r is a
            // condition, so only r loses its node.
            result = ConditionalPhrase(&postTitle(), PhraseData::Equal, r);
            break;
        case ConditionThenField:
            result = ConditionalPhrase(&l, PhraseData::Equal, postTitle());
            break;
        case ConditionThenConstant:
            // The constant becomes the operand of the new node, so r is not involved.
            result = ConditionalPhrase(&l, PhraseData::Equal, 7);
            break;
        case ConditionThenCondition:
            result = ConditionalPhrase(&l, PhraseData::Or, r);
            break;
        }

        QCOMPARE(!l.data, leftEmptied);
        QCOMPARE(!r.data, rightEmptied);
        // A count of one means that the node changed hands: the new node holds it in place of the
        // handle, and nothing was copied.
        if (leftEmptied) {
            QCOMPARE(result.data->left, leftNode);
            QCOMPARE(leftNode->parents, quint64(1));
        }
        if (rightEmptied) {
            QCOMPARE(result.data->right, rightNode);
            QCOMPARE(rightNode->parents, quint64(1));
        }
    }
    // All handles are gone here, the emptied ones included. A node released twice or not at all
    // would show in one of these two numbers.
    QCOMPARE(postId().data->parents, countId);
    QCOMPARE(PhraseData::liveCount(), live);
}

void tst_Phrase::conditionWithConstant_data()
{
    QTest::addColumn<ConditionBuilder>("build");
    QTest::addColumn<int>("condition");

    // The condition handle is a temporary here; the operators empty it.
    QTest::newRow("==") << ConditionBuilder([] { return (postId() + 1) == 5; })
                        << int(PhraseData::Equal);
    QTest::newRow("<") << ConditionBuilder([] { return (postId() + 1) < 5; })
                       << int(PhraseData::Less);
    QTest::newRow("<=") << ConditionBuilder([] { return (postId() + 1) <= 5; })
                        << int(PhraseData::LessEqual);
    QTest::newRow(">") << ConditionBuilder([] { return (postId() + 1) > 5; })
                       << int(PhraseData::Greater);
    QTest::newRow(">=") << ConditionBuilder([] { return (postId() + 1) >= 5; })
                        << int(PhraseData::GreaterEqual);
}

void tst_Phrase::conditionWithConstant()
{
    QFETCH(ConditionBuilder, build);
    QFETCH(int, condition);

    const ConditionalPhrase c = build();
    QCOMPARE(c.data->type, PhraseData::WithVariant);
    QCOMPARE(int(c.data->operatorCond), condition);
    QCOMPARE(c.data->operand, QVariant(5));
    // The sum remains a node of its own below the comparison: (id + 1) == 5 has Add on its left,
    // which in turn has the id field on its left.
    QCOMPARE(c.data->left->operatorCond, PhraseData::Add);
    QCOMPARE(c.data->left->left, postId().data);
    // Only the new node holds the sum once its temporary handle was emptied.
    QCOMPARE(c.data->left->parents, quint64(1));

    ConditionalPhrase sum = postId() + 1;
    PhraseData *sumNode = sum.data;
    // A named handle is emptied as well, so sum cannot be used for a second comparison after this.
    const ConditionalPhrase compared = sum >= 2;
    QVERIFY(!sum.data);
    QCOMPARE(compared.data->left, sumNode);
}

void tst_Phrase::typedConditions_data()
{
    QTest::addColumn<ConditionBuilder>("build");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QVariant>("operand");
    QTest::addColumn<QString>("right");

    // With variant the right side is a constant stored in the node; with other it is a node of its
    // own, found in right.
    const int variant = PhraseData::WithVariant;
    const int other = PhraseData::WithOther;
    const QString id = QStringLiteral("[Post].id");
    const QString value = QStringLiteral("[Score].value");
    const QString date = QStringLiteral("[Post].saveDate");
    const QString title = QStringLiteral("[Post].title");

// The lambda captures nothing, so a body can use only what is static, such as the field functions
// and firstDate. The outer ConditionalPhrase gives all rows one return type.
#define ROW(name, body, type, cond, left, operand, right)                              \
    QTest::newRow(name) << ConditionBuilder([] { return ConditionalPhrase(body); })  \
                        << type << int(PhraseData::cond) << left << QVariant(operand) << right

    ROW("int ==", postId() == 5, variant, Equal, id, 5, QString());
    ROW("int !=", postId() != 5, variant, NotEqual, id, 5, QString());
    ROW("int <", postId() < 5, variant, Less, id, 5, QString());
    ROW("int <=", postId() <= 5, variant, LessEqual, id, 5, QString());
    ROW("int >", postId() > 5, variant, Greater, id, 5, QString());
    ROW("int >=", postId() >= 5, variant, GreaterEqual, id, 5, QString());
    // Arithmetic gives the same kind of node as a comparison, which lets (id + 1) > 5 take the sum
    // as its left side.
    ROW("int %", postId() % 2, variant, Mod, id, 2, QString());
    ROW("int +", postId() + 2, variant, Add, id, 2, QString());
    ROW("int -", postId() - 2, variant, Minus, id, 2, QString());
    ROW("int *", postId() * 2, variant, Multiple, id, 2, QString());
    ROW("int /", postId() / 2, variant, Divide, id, 2, QString());
    // The list needs its own parentheses, because the preprocessor does not see braces as grouping
    // and would split the argument at the comma.
    ROW("int between", postId().between(1, 9), variant, Between, id,
        (QVariantList{ 1, 9 }), QString());
    ROW("int in", postId().in({ 1, 2, 3 }), variant, In, id, (QVariantList{ 1, 2, 3 }),
        QString());
    ROW("double <", scoreValue() < 1.5, variant, Less, value, 1.5, QString());
    ROW("double >=", scoreValue() >= 1.5, variant, GreaterEqual, value, 1.5, QString());
    ROW("double *", scoreValue() * 0.5, variant, Multiple, value, 0.5, QString());
    ROW("double between", scoreValue().between(0.5, 2.5), variant, Between, value,
        (QVariantList{ 0.5, 2.5 }), QString());
    ROW("date <", postSaveDate() < firstDate, variant, Less, date, firstDate, QString());
    ROW("date >", postSaveDate() > firstDate, variant, Greater, date, firstDate, QString());
    ROW("date between", postSaveDate().between(firstDate, lastDate), variant, Between, date,
        (QVariantList{ firstDate, lastDate }), QString());
    ROW("addYears", postSaveDate().addYears(2), variant, AddYears, date, 2, QString());
    ROW("addMonths", postSaveDate().addMonths(2), variant, AddMonths, date, 2, QString());
    ROW("addDays", postSaveDate().addDays(3), variant, AddDays, date, 3, QString());
    // A negative amount is stored as it is, with the same condition as a positive one.
    ROW("addHours", postSaveDate().addHours(-1), variant, AddHours, date, -1, QString());
    ROW("addMinutes", postSaveDate().addMinutes(30), variant, AddMinutes, date, 30, QString());
    ROW("addSeconds", postSaveDate().addSeconds(9), variant, AddSeconds, date, 9, QString());
    ROW("like", postTitle().like(QStringLiteral("a%")), variant, Like, title,
        QStringLiteral("a%"), QString());
    // A list of strings is stored as a QStringList, while the int list above becomes a
    // QVariantList. The test compares the types too, so the two must not be mixed up.
    ROW("in strings", postTitle().in(QStringList{ "a", "b" }), variant, In, title,
        (QStringList{ "a", "b" }), QString());
    // Has neither a constant nor a right node, so an invalid QVariant is expected as operand.
    ROW("isNull", postTitle().isNull(), int(PhraseData::WithoutOperand), Null, title,
        QVariant(), QString());
    ROW("field ==", postId() == commentPostId(), other, Equal, id, QVariant(),
        QStringLiteral("[Comment].postId"));
    ROW("field !=", postId() != commentPostId(), other, NotEqual, id, QVariant(),
        QStringLiteral("[Comment].postId"));
    ROW("field <", postId() < commentPostId(), other, Less, id, QVariant(),
        QStringLiteral("[Comment].postId"));
    ROW("field <=", postId() <= commentPostId(), other, LessEqual, id, QVariant(),
        QStringLiteral("[Comment].postId"));
    // A field compared with itself is held on both sides of the node.
    ROW("field >", postSaveDate() > postSaveDate(), other, Greater, date, QVariant(), date);
    ROW("field >=", scoreValue() >= scoreValue(), other, GreaterEqual, value, QVariant(),
        value);
#undef ROW
}

void tst_Phrase::typedConditions()
{
    QFETCH(ConditionBuilder, build);
    QFETCH(int, type);
    QFETCH(int, condition);
    QFETCH(QString, left);
    QFETCH(QVariant, operand);
    QFETCH(QString, right);

    const ConditionalPhrase c = build();
    QCOMPARE(int(c.data->type), type);
    QCOMPARE(int(c.data->operatorCond), condition);
    QVERIFY(!c.data->isNot);
    QCOMPARE(c.data->left->type, PhraseData::Field);
    QCOMPARE(c.data->left->toString(), left);
    QCOMPARE(c.data->operand, operand);
    // Comparing two QVariants may convert between types, so that int 2 equals double 2.0. The type
    // is therefore checked separately.
    QCOMPARE(c.data->operand.userType(), operand.userType());
    // The rows pass a null string where no right node may exist.
    if (right.isNull())
        QVERIFY(!c.data->right);
    else
        QCOMPARE(c.data->right->toString(), right);
}

void tst_Phrase::assignments_data()
{
    QTest::addColumn<AssignmentBuilder>("build");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");

    // The row below repeats the text because its lambda, having no captures, cannot use this
    // variable.
    const QUuid uuid = QUuid::fromString(QStringLiteral("{6b8e1d2c-93d1-4c39-9a40-5f6cf1b9a7e0}"));
    QTest::newRow("int") << AssignmentBuilder([] { return postId() = 4; })
                         << "[Post].id" << QVariant(4);
    // On a field, << is a second way to write an assignment and must give the same node as =.
    QTest::newRow("int <<") << AssignmentBuilder([] { return postId() << 4; })
                            << "[Post].id" << QVariant(4);
    QTest::newRow("double") << AssignmentBuilder([] { return scoreValue() = 2.5; })
                            << "[Score].value" << QVariant(2.5);
    QTest::newRow("string") << AssignmentBuilder([] { return postTitle() = "hello"; })
                            << "[Post].title" << QVariant("hello");
    QTest::newRow("bool") << AssignmentBuilder([] { return postIsPublic() = false; })
                          << "[Post].isPublic" << QVariant(false);
    QTest::newRow("date") << AssignmentBuilder([] { return postSaveDate() = firstDate; })
                          << "[Post].saveDate" << QVariant(firstDate);
    QTest::newRow("uuid") << AssignmentBuilder([] {
        return userId() = QUuid::fromString(QStringLiteral("{6b8e1d2c-93d1-4c39-9a40-5f6cf1b9a7e0}"));
    }) << "[User].id" << QVariant(uuid);
}

void tst_Phrase::assignments()
{
    QFETCH(AssignmentBuilder, build);
    QFETCH(QString, field);
    QFETCH(QVariant, value);

    const AssignmentPhrase a = build();
    QCOMPARE(a.data->type, PhraseData::WithVariant);
    QCOMPARE(a.data->operatorCond, PhraseData::Equal);
    QCOMPARE(a.data->left->toString(), field);
    QCOMPARE(a.data->operand, value);
    // The handle returned by the builder is the single holder; no temporary has left a count
    // behind.
    QCOMPARE(a.data->parents, quint64(1));

    // field = expression: the expression node is the right operand.
    const AssignmentPhrase increment = postId() = postId() + 1;
    QCOMPARE(increment.data->type, PhraseData::WithOther);
    QCOMPARE(increment.data->operatorCond, PhraseData::Equal);
    // The id field stands on the left of the assignment and again inside the sum on its right, and
    // both places use the same node.
    QCOMPARE(increment.data->left, postId().data);
    QCOMPARE(increment.data->right->operatorCond, PhraseData::Add);
    // The temporary handle of the sum gave up its node, which leaves the assignment as its holder.
    QCOMPARE(increment.data->right->parents, quint64(1));
    QCOMPARE(increment.data->parents, quint64(1));
}

void tst_Phrase::oneNodePerOperator_data()
{
    QTest::addColumn<NodeCounter>("count");
    QTest::addColumn<qint64>("nodes");

    // The field nodes exist since initTestCase, so the numbers in these rows count only what the
    // operators add.
    QTest::newRow("f == 5") << NODES_FOR(ConditionalPhrase c = postId() == 5) << qint64(1);
    QTest::newRow("(f + 1) > 5")
        << NODES_FOR(ConditionalPhrase c = (postId() + 1) > 5) << qint64(2);
    // Five nodes: id == 1, isNull, the &&, the comparison that isPublic turns into, and the ||.
    QTest::newRow("a && b || c")
        << NODES_FOR(ConditionalPhrase c = (postId() == 1 && postTitle().isNull())
                                           || postIsPublic())
        << qint64(5);
    // One node for the inner comparison and one for the outer; the outer takes over the inner
    // without copying it.
    QTest::newRow("f == (g == 1)")
        << NODES_FOR(ConditionalPhrase c = postTitle() == (postId() == 1)) << qint64(2);
    QTest::newRow("!f") << NODES_FOR(AbstractFieldPhrase f = !postId()) << qint64(1);
    // ! on a condition is an operator of its own: it leaves c as it was.
    QTest::newRow("!c")
        << NODES_FOR(ConditionalPhrase c = postId() == 1; ConditionalPhrase n = !c)
        << qint64(2);
    // The three nodes are id == 1 and the two && nodes. The first && node stays alive as the left
    // side of the second, and copying c or the field adds none.
    QTest::newRow("copies")
        << NODES_FOR(ConditionalPhrase c = postId() == 1; ConditionalPhrase d(c);
                     ConditionalPhrase e = c && d; e = e && c; FieldPhrase<int> f(postId()))
        << qint64(3);
    // Only !saveDate makes a node. The lists refer to existing ones, also when copied or assigned.
    QTest::newRow("a | b | !c")
        << NODES_FOR(PhraseList l = postId() | postTitle() | !postSaveDate(); PhraseList m(l);
                     m = l)
        << qint64(1);
    // One node for each assignment; joining and copying the lists adds none.
    QTest::newRow("a & b & c")
        << NODES_FOR(AssignmentPhraseList l = (postId() = 1) & (postTitle() = "t")
                                              & (postIsPublic() = true);
                     AssignmentPhraseList m(l))
        << qint64(3);
}

void tst_Phrase::oneNodePerOperator()
{
    QFETCH(NodeCounter, count);
    QFETCH(qint64, nodes);

    QLoggingCategory::setFilterRules(QStringLiteral("orv.phrase.debug=false"));
    // The body's handles are still alive when the macro takes its difference and are destroyed as
    // the lambda returns, so the total has to be back at this value after the call.
    const qint64 live = PhraseData::liveCount();
    QCOMPARE(count(), nodes);
    QCOMPARE(PhraseData::liveCount(), live);
    // The lines are off only while counting, then on again as initTestCase set them.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.phrase.debug=true"));

    // Combining takes the operands' nodes as they are: no sub-tree is copied.
    const ConditionalPhrase a = (postId() + 1) > 5;
    const ConditionalPhrase b = postTitle().like(QStringLiteral("x"));
    const ConditionalPhrase both = a && b;
    QCOMPARE(both.data->left, a.data);
    QCOMPARE(both.data->right, b.data);
}

void tst_Phrase::countsSurviveRepeatedExpressions()
{
    // Debug lines would dominate the run.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.phrase.debug=false"));

    FieldPhrase<int> &id = postId();
    // Any error in a round adds up over the loop: a single lost or extra count for each round
    // would leave this value off by the full number of rounds.
    const quint64 start = id.data->parents;
    const qint64 live = PhraseData::liveCount();

    // A lost or doubled count shows after a single round; ten thousand rounds
    // already take the handle's count past any 16-bit width. The full million
    // runs once in CI, where ORV_TEST_LONG is set.
    const int rounds = qEnvironmentVariableIntValue("ORV_TEST_LONG") ? 1000000 : 10000;
    for (int i = 0; i < rounds; ++i) {
        // Everything declared in the body dies at the end of each round, so the counts can be
        // compared once, after the loop.
        ConditionalPhrase where = id == i;
        where = where && (id + 1) > 3;
        where = where || id == (id == 2);
        ConditionalPhrase negated = !where;
        // Takes the nodes of both negated and where and leaves these handles empty, so neither is
        // used after this line.
        ConditionalPhrase adopted(&negated, PhraseData::And, where);
        ConditionalPhrase ranges = id.between(1, 5) || id.in({ 1, 2 }) || id.isNull();
        // One node holds the id field twice, and both holds must be released with it.
        ConditionalPhrase compared(&id, PhraseData::Less, id);

        PhraseList fields = id | id | !id;
        // From here on fields is empty, because copying a list moves its nodes. Next, ordered
        // stands on both sides, where the assignment appends to the list that was just read.
        PhraseList ordered(fields);
        ordered = ordered | id;

        // The parentheses are needed, since = binds more loosely than & and would otherwise take
        // the rest of the line as its value.
        AssignmentPhraseList set = (id = i) & (id << 2) & (id = id * 2);
        AssignmentPhraseList copy(set);
        // Assigned from a temporary list while copy still shares its nodes with set.
        copy = AssignmentPhraseList(id = 3, id = 4);

        FieldPhrase<int> handle(id);
        // The handle already refers to the node of id, so the hold it has must neither be lost nor
        // doubled.
        handle = id;
    }

    QLoggingCategory::setFilterRules(QStringLiteral("orv.phrase.debug=true"));
    // The first check finds lost or doubled holds on the id field, the second finds nodes that
    // were never deleted.
    QCOMPARE(id.data->parents, start);
    QCOMPARE(PhraseData::liveCount(), live);
}

ORV_TEST_MAIN(tst_Phrase)

#include "tst_phrase.moc"
