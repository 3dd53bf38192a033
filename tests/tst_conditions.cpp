// SPDX-License-Identifier: MIT
#include <QtCore/QUuid>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include <orv/database.h>
#include <orv/sqlgeneratorbase.h>
#include <orv/tableset.h>

#include "enginematrix.h"
#include "weblogtest.h"

using Orv::ConditionalPhrase;
using Orv::PhraseList;

// Every condition selects on the engine the rows that the same expression, written
// as plain C++ over the rows the test saved, keeps.

namespace {

// Local time, ten o'clock on the n-th of January 2020. The rows use 1 to 6, and a larger n is a
// later moment, so comparisons of dates follow comparisons of n. Beyond 31 the QDate is invalid,
// and so would be the result.
QDateTime day(int n)
{
    return QDateTime(QDate(2020, 1, n), QTime(10, 0));
}

// What the C++ filters know of a saved post. The id is not handed to the engine: it is the key
// expected from the place in postRows(). hasBody stands for a body that is not null, since fill()
// leaves the body unset where it is false.
struct PostRow
{
    int id;
    QString title;
    QDateTime saveDate;
    bool hasBody;
    bool isPublic;
};

// The id is, as with posts, the key expected of the engine from the order of saving; fill() sets
// the score alone.
struct ScoreRow
{
    int id;
    int score;
};

// Here the id is not left to the engine: fill() stores this very value, so the order in which
// comments are saved has no bearing on what the cases expect.
struct CommentRow
{
    QUuid id;
    double point;
    QString message;
};

// Fixed keys, because the expected keys are computed anew in each test while the database is
// filled once per engine; random ones would have to be carried from one to the other.
// commentRows() takes one for each point, so the list must be at least as long as that of the
// points.
const QList<QUuid> &commentIds()
{
    static const QList<QUuid> ids{
        QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000001}")),
        QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000002}")),
        QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000003}")),
        QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000004}")),
        QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000005}")),
        QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000006}")),
        QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000007}")),
        QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000008}"))};
    return ids;
}

// Keys are those the engine gives rows saved in this order to a new table.
QList<PostRow> postRows()
{
    // Ids count from 1 without a gap and dates rise with them, so day(n) belongs to post n. A post
    // added at the end leaves the expectations of the others alone; one put in the middle needs
    // every later id moved.
    return {{1, QStringLiteral("alpha"), day(1), true, true},
            {2, QStringLiteral("beta"), day(2), false, false},
            {3, QStringLiteral("gamma"), day(3), true, true},
            {4, QStringLiteral("delta"), day(4), false, false},
            {5, QStringLiteral("epsilon"), day(5), true, true},
            {6, QStringLiteral("zeta"), day(6), true, true}};
}

QList<ScoreRow> scoreRows()
{
    // Chosen so that rounding and signs show. With -7, division by 2 gives -3 when cut towards
    // zero but -4 when rounded down; 6 and 7 share the quotient 3 in integers but differ as 3.0
    // and 3.5 in doubles; 96 and -96 divide evenly by the constant -96.0 of the cases.
    const QList<int> values{-96, -7, -3, 0, 1, 2, 5, 6, 7, 10, 96, 100};
    QList<ScoreRow> rows;
    for (int i = 0; i < values.size(); ++i)
        rows.append({i + 1, values.at(i)});
    // The key is the index plus one, so -96 is row 1 and 100 is row 12. fill() must append the
    // scores in this order to a new table, or the ids no longer match.
    return rows;
}

// Texts that hold what LIKE and string literals read as special, each beside one
// that a wildcard read as such would also find; lower case throughout, so that
// no engine's case rules decide.
const QStringList &messages()
{
    // The place in the list ties a text to the id and the point of the same index in
    // commentRows(), so the three lists are to be kept at one length.
    static const QStringList texts{
        QStringLiteral("100% pure"),
        QStringLiteral("100 pure"),
        QStringLiteral("snake_case"),
        QStringLiteral("snakexcase"),
        QStringLiteral("c:\\dir\\file"),
        QStringLiteral("it's \"quoted\""),
        QStringLiteral("ends in \\"),
        QStringLiteral("set [1]")};
    return texts;
}

// Values a REAL column of four bytes holds exactly.
QList<CommentRow> commentRows()
{
    // Multiples of a quarter, which binary fractions hold without rounding, so filters may compare
    // with == as the engine does. The two negative ones, -2.25 and -0.5, are there for the sign of
    // a remainder.
    const QList<double> points{-2.25, -0.5, 0.0, 0.5, 1.5, 2.25, 3.75, 7.5};
    QList<CommentRow> rows;
    for (int i = 0; i < points.size(); ++i)
        rows.append({commentIds().at(i), points.at(i), messages().at(i)});
    return rows;
}

// LIKE as every engine reads the library's patterns: % any run, _ any one
// character, a backslash the next character itself; letter case exactly.
bool likeMatches(const QString &text, int t, const QString &pattern, int p)
{
    // Walks pattern and text side by side, p and t being the next character of each. Only % needs
    // a second try, which the recursion gives; every other step moves both by what it has read.
    while (p < pattern.size()) {
        const QChar c = pattern.at(p);
        if (c == QLatin1Char('%')) {
            // Tries the rest of the pattern against each tail of the text, the empty one at
            // text.size() included, so that % also stands for no characters at all: the pattern
            // "100%" finds the text "100".
            for (int from = t; from <= text.size(); ++from)
                if (likeMatches(text, from, pattern, p + 1))
                    return true;
            // Every length of the run has been tried, and the recursion has judged the rest of the
            // pattern each time, so there is nothing left to go on with here.
            return false;
        }
        // Whatever comes now, a _ or a character, uses up one character of the text. The test
        // stands after that of %, which can still match at the end of the text, and before the
        // text is read at t.
        if (t == text.size())
            return false;
        if (c == QLatin1Char('_')) {
            ++t;
            ++p;
            continue;
        }
        // Steps over the backslash and takes what follows as it is, be it %, _, another backslash
        // or a plain letter. The pattern must not end in a lone backslash, as ++p would then read
        // past its end; such patterns have a test of their own, which does not come here.
        const QChar literal = c == QLatin1Char('\\') ? pattern.at(++p) : c;
        if (text.at(t) != literal)
            return false;
        ++t;
        ++p;
    }
    // The pattern covers the whole text and not just its beginning: "snake" does not match
    // "snake_case" without a % behind it.
    return t == text.size();
}

bool likeMatches(const QString &text, const QString &pattern)
{
    return likeMatches(text, 0, pattern, 0);
}

// One case: the condition and the C++ filter that says what it means.
template <typename Row>
struct Case
{
    // A string literal in the tables below, not owned. The helpers of searchCases() leave it null
    // until named() fills it in, and it has to be set before a data function makes a row name of
    // it.
    const char *name;
    // A function and not a phrase, so that listing the cases for their names builds no conditions;
    // a test builds the one it runs, and a fresh one on each call.
    std::function<ConditionalPhrase()> where;
    // Gets one saved row and must answer from it and constants alone, as C++ would compute the
    // condition, without asking the library.
    std::function<bool(const Row &)> keep;
};

// The data function and the test each call this and meet by index alone, so the list has to come
// out in the same order on every call. A new case can go anywhere; its name becomes part of the
// name of the test row.
QList<Case<PostRow>> postCases()
{
    using R = const PostRow &;
    // Some cases are there for what they must not select. A bool equal to 2 holds for no post, as
    // true is 1; between(4, 2) is empty rather than turned round; no id is 2.5, and an engine that
    // rounded it to 2 or 3 would find a post. "omega" is in no title, so its list finds posts 1
    // and 4 only.
    return {
        {"equal", [] { return Post::idField() == 3; }, [](R r) { return r.id == 3; }},
        {"not equal", [] { return Post::idField() != 3; }, [](R r) { return r.id != 3; }},
        {"negated equal", [] { return !(Post::idField() == 3); }, [](R r) { return !(r.id == 3); }},
        {"negated less", [] { return !(Post::idField() < 3); }, [](R r) { return !(r.id < 3); }},
        {"negated less-equal", [] { return !(Post::idField() <= 3); }, [](R r) { return !(r.id <= 3); }},
        {"negated greater", [] { return !(Post::idField() > 3); }, [](R r) { return !(r.id > 3); }},
        {"negated greater-equal", [] { return !(Post::idField() >= 3); },
         [](R r) { return !(r.id >= 3); }},
        {"double negation", [] { return !!(Post::idField() == 2); }, [](R r) { return r.id == 2; }},
        {"is null", [] { return Post::bodyField().isNull(); }, [](R r) { return !r.hasBody; }},
        {"negated is null", [] { return !Post::bodyField().isNull(); }, [](R r) { return r.hasBody; }},
        {"negated or", [] { return !(Post::idField() == 1 || Post::isPublicField()); },
         [](R r) { return !(r.id == 1 || r.isPublic); }},
        {"negated and", [] { return !(Post::idField() > 2 && Post::isPublicField()); },
         [](R r) { return !(r.id > 2 && r.isPublic); }},
        {"negation inside or",
         [] { return !(Post::idField() == 2) || Post::idField() == 2; },
         [](R r) { return !(r.id == 2) || r.id == 2; }},
        {"nested and, or with negation",
         [] {
             // Keeps posts 1 and 5. Post 1 passes the left side by its id, post 5 because 5 < 5
             // fails; 3 fails the left side, 2 and 4 are not public and 6 is shut out by its id.
             // Parentheses lost around the or or under either negation would change the set.
             return (Post::idField() < 3 || !(Post::idField() < 5 && Post::isPublicField()))
                     && !(Post::idField() == 6 || !Post::isPublicField());
         },
         [](R r) { return (r.id < 3 || !(r.id < 5 && r.isPublic)) && !(r.id == 6 || !r.isPublic); }},
        {"negated nested or in and",
         [] { return !((Post::idField() == 1 || Post::idField() == 4) && !Post::bodyField().isNull()); },
         [](R r) { return !((r.id == 1 || r.id == 4) && r.hasBody); }},
        {"condition or its negation",
         [] {
             ConditionalPhrase c = Post::idField() > 3;
             // One phrase stands on both sides, so negating it must leave c itself as it was. Were
             // c negated in place, both sides could come to read as id <= 3 and posts 4 to 6 would
             // be missing.
             return c || !c;
         },
         [](R) { return true; }},
        {"condition and its negation",
         [] {
             ConditionalPhrase c = Post::idField() > 3;
             // The counterpart of the case above: if both sides came to say the same, some posts
             // would be selected instead of none.
             return c && !c;
         },
         [](R) { return false; }},
        {"bool field", [] { return ConditionalPhrase(Post::isPublicField()); },
         [](R r) { return r.isPublic; }},
        {"negated bool field", [] { return ConditionalPhrase(!Post::isPublicField()); },
         [](R r) { return !r.isPublic; }},
        {"bool field equal to 1", [] { return Post::isPublicField() == 1; },
         [](R r) { return r.isPublic == 1; }},
        {"bool field equal to 2", [] { return Post::isPublicField() == 2; },
         [](R r) { return int(r.isPublic) == 2; }},
        {"bool field equal to false", [] { return Post::isPublicField() == false; },
         [](R r) { return r.isPublic == false; }},
        {"conditions compared", [] { return (Post::idField() > 2) == Post::isPublicField(); },
         [](R r) { return (r.id > 2) == r.isPublic; }},
        {"conditions compared, negated", [] { return !((Post::idField() > 2) == (Post::idField() < 5)); },
         [](R r) { return !((r.id > 2) == (r.id < 5)); }},
        {"comparison of compared conditions",
         [] { return ((Post::idField() > 2) == (Post::idField() < 5)) == Post::isPublicField(); },
         [](R r) { return ((r.id > 2) == (r.id < 5)) == r.isPublic; }},
        {"field compared with a condition", [] { return Post::isPublicField() == (Post::idField() > 3); },
         [](R r) { return r.isPublic == (r.id > 3); }},
        {"condition compared with a bool", [] { return (Post::idField() > 3) == QVariant(false); },
         [](R r) { return (r.id > 3) == false; }},
        {"in ints", [] { return Post::idField().in({1, 3, 5}); },
         [](R r) { return r.id == 1 || r.id == 3 || r.id == 5; }},
        {"not in ints", [] { return !Post::idField().in({1, 3, 5}); },
         [](R r) { return !(r.id == 1 || r.id == 3 || r.id == 5); }},
        {"in nothing", [] { return Post::idField().in(QVariantList()); }, [](R) { return false; }},
        {"not in nothing", [] { return !Post::idField().in(QVariantList()); }, [](R) { return true; }},
        {"in a fraction", [] { return Post::idField().in(QVariantList{2.5}); }, [](R) { return false; }},
        {"in {true}", [] { return Post::isPublicField().in({true}); },
         [](R r) { return r.isPublic == true; }},
        {"in bools", [] { return Post::isPublicField().in(QVariantList{true}); },
         [](R r) { return r.isPublic; }},
        {"not in bools", [] { return !Post::isPublicField().in(QVariantList{true}); },
         [](R r) { return !r.isPublic; }},
        {"in false", [] { return Post::isPublicField().in(QVariantList{false}); },
         [](R r) { return !r.isPublic; }},
        {"in strings", [] { return Post::titleField().in(QStringList{"alpha", "delta", "omega"}); },
         [](R r) { return r.title == "alpha" || r.title == "delta"; }},
        {"not in strings", [] { return !Post::titleField().in(QStringList{"alpha", "delta"}); },
         [](R r) { return !(r.title == "alpha" || r.title == "delta"); }},
        {"in date-times", [] { return Post::saveDateField().in(QVariantList{day(2), day(5)}); },
         [](R r) { return r.saveDate == day(2) || r.saveDate == day(5); }},
        {"not in date-times", [] { return !Post::saveDateField().in(QVariantList{day(2), day(5)}); },
         [](R r) { return !(r.saveDate == day(2) || r.saveDate == day(5)); }},
        {"date-time greater", [] { return Post::saveDateField() > day(4); },
         [](R r) { return r.saveDate > day(4); }},
        {"like", [] { return Post::titleField().like(QStringLiteral("%ta")); },
         [](R r) { return r.title.endsWith(QLatin1String("ta")); }},
        {"not like", [] { return !Post::titleField().like(QStringLiteral("%ta")); },
         [](R r) { return !r.title.endsWith(QLatin1String("ta")); }},
        {"between", [] { return Post::idField().between(2, 4); },
         [](R r) { return 2 <= r.id && r.id <= 4; }},
        {"not between", [] { return !Post::idField().between(2, 4); },
         [](R r) { return !(2 <= r.id && r.id <= 4); }},
        {"between reversed bounds", [] { return Post::idField().between(4, 2); },
         [](R r) { return 4 <= r.id && r.id <= 2; }},
        {"between date-times", [] { return Post::saveDateField().between(day(2), day(4)); },
         [](R r) { return day(2) <= r.saveDate && r.saveDate <= day(4); }},
        {"not between date-times", [] { return !Post::saveDateField().between(day(2), day(4)); },
         [](R r) { return !(day(2) <= r.saveDate && r.saveDate <= day(4)); }},
        {"between in and", [] { return Post::idField().between(2, 5) && !Post::isPublicField(); },
         [](R r) { return 2 <= r.id && r.id <= 5 && !r.isPublic; }},
        {"not between compared with a condition",
         [] { return (!Post::idField().between(2, 4)) == Post::isPublicField(); },
         [](R r) { return !(2 <= r.id && r.id <= 4) == r.isPublic; }},
    };
}

QList<Case<ScoreRow>> scoreCases()
{
    using R = const ScoreRow &;
    // The cases capture this by value, and so must any helper added here: their functions run
    // after scoreCases() has returned, when a reference to a local would dangle.
    const auto score = [] { return Score::scoreField(); };
    // The type of the constant decides the arithmetic. score / 2 == 3 keeps 6 and 7, score / 2.0
    // == 3.5 keeps 7 alone. For score / -96.0 > -0.05, 2 passes with about -0.021 and 5 fails with
    // about -0.052; in integers 5 would give 0 and pass. Remainders take the sign of the score: -7
    // % 3 is -1. Subtracting a negative constant is a case because two minus signs in a row begin
    // a comment in SQL.
    return {
        {"plus int", [=] { return (score() + 3) > 5; }, [](R r) { return r.score + 3 > 5; }},
        {"minus negative int", [=] { return (score() - -4) > 5; }, [](R r) { return r.score - -4 > 5; }},
        {"times negative int", [=] { return (score() * -2) < -5; }, [](R r) { return r.score * -2 < -5; }},
        {"int division", [=] { return (score() / 2) == 3; }, [](R r) { return r.score / 2 == 3; }},
        {"int division of negatives", [=] { return (score() / 2) == -3; },
         [](R r) { return r.score / 2 == -3; }},
        {"division by negative int", [=] { return (score() / -2) == -3; },
         [](R r) { return r.score / -2 == -3; }},
        {"division by negative double", [=] { return (score() / -96.0) < 0; },
         [](R r) { return r.score / -96.0 < 0; }},
        {"division by negative double, fraction", [=] { return (score() / -96.0) > -0.05; },
         [](R r) { return r.score / -96.0 > -0.05; }},
        {"division by double", [=] { return (score() / 4.0) == 2.5; },
         [](R r) { return r.score / 4.0 == 2.5; }},
        {"division by whole double", [=] { return (score() / 2.0) == 3.5; },
         [](R r) { return r.score / 2.0 == 3.5; }},
        {"times double", [=] { return (score() * 0.5) == 3.5; }, [](R r) { return r.score * 0.5 == 3.5; }},
        {"times negative double", [=] { return (score() * -0.25) >= 1.75; },
         [](R r) { return r.score * -0.25 >= 1.75; }},
        {"plus double", [=] { return (score() + 0.5) > 5; }, [](R r) { return r.score + 0.5 > 5; }},
        {"minus negative double", [=] { return (score() - -2.5) < 3; },
         [](R r) { return r.score - -2.5 < 3; }},
        {"modulo", [=] { return (score() % 3) == 1; }, [](R r) { return r.score % 3 == 1; }},
        {"modulo of negatives", [=] { return (score() % 3) == -1; }, [](R r) { return r.score % 3 == -1; }},
        {"modulo by negative", [=] { return (score() % -4) == 2; }, [](R r) { return r.score % -4 == 2; }},
        {"negated modulo", [=] { return !(score() % 2); }, [](R r) { return !(r.score % 2); }},
        {"negated comparison of modulo", [=] { return !((score() % 2) == 0); },
         [](R r) { return !(r.score % 2 == 0); }},
        {"arithmetic compared with a condition",
         [=] { return ((score() % 2) == 0) == (score() > 5); },
         [](R r) { return (r.score % 2 == 0) == (r.score > 5); }},
        {"int compared with true", [=] { return score() == true; }, [](R r) { return r.score == true; }},
        {"in negative ints", [=] { return score().in({-7, 0, 96}); },
         [](R r) { return r.score == -7 || r.score == 0 || r.score == 96; }},
        {"not in negative ints", [=] { return !score().in({-7, 0, 96}); },
         [](R r) { return !(r.score == -7 || r.score == 0 || r.score == 96); }},
        {"in doubles", [=] { return score().in(QVariantList{5.0, 6.5}); },
         [](R r) { return r.score == 5.0 || r.score == 6.5; }},
        {"between negatives", [=] { return score().between(-7, 2); },
         [](R r) { return -7 <= r.score && r.score <= 2; }},
        {"not between", [=] { return !score().between(-3, 7); },
         [](R r) { return !(-3 <= r.score && r.score <= 7); }},
        {"between doubles", [=] { return score().between(-3.5, 6.5); },
         [](R r) { return -3.5 <= r.score && r.score <= 6.5; }},
    };
}

QList<Case<CommentRow>> commentCases()
{
    using R = const CommentRow &;
    // Like score above, a function, so that each call of a case starts from a field phrase of its
    // own.
    const auto point = [] { return Comment::pointField(); };
    // Ids are copied into both functions of a case. The filters that use them therefore need a
    // capture, where those of the other cases take none.
    const QUuid first = commentIds().at(0);
    const QUuid third = commentIds().at(2);
    // C++ has no % for doubles, so std::fmod says what the library's modulo means on a REAL
    // column: 1.5 and 7.5 both leave 1.5 when divided by 2, and -2.25 leaves -0.25, with the sign
    // of the dividend. Of the ints 0 and 7 only 0 is found, since 7.5 must not be cut to 7.
    return {
        {"less", [=] { return point() < 0.5; }, [](R r) { return r.point < 0.5; }},
        {"negated less", [=] { return !(point() < 0.5); }, [](R r) { return !(r.point < 0.5); }},
        {"equal to whole double", [=] { return point() == 0.0; }, [](R r) { return r.point == 0.0; }},
        {"times int", [=] { return (point() * 2) > 3; }, [](R r) { return r.point * 2 > 3; }},
        {"divided by int", [=] { return (point() / 2) == 0.25; }, [](R r) { return r.point / 2 == 0.25; }},
        {"divided by negative int", [=] { return (point() / -2) > 0.5; },
         [](R r) { return r.point / -2 > 0.5; }},
        {"minus negative double", [=] { return (point() - -0.5) > 2; },
         [](R r) { return r.point - -0.5 > 2; }},
        {"modulo", [=] { return (point() % 2) == 1.5; }, [](R r) { return std::fmod(r.point, 2) == 1.5; }},
        {"modulo of negatives", [=] { return (point() % 2) < 0; },
         [](R r) { return std::fmod(r.point, 2) < 0; }},
        {"in doubles", [=] { return point().in(QVariantList{0.5, -2.25, 4.0}); },
         [](R r) { return r.point == 0.5 || r.point == -2.25 || r.point == 4.0; }},
        {"not in doubles", [=] { return !point().in(QVariantList{0.5, -2.25}); },
         [](R r) { return !(r.point == 0.5 || r.point == -2.25); }},
        {"in ints", [=] { return point().in({0, 7}); }, [](R r) { return r.point == 0 || r.point == 7; }},
        {"between", [=] { return point().between(-0.5, 1.5); },
         [](R r) { return -0.5 <= r.point && r.point <= 1.5; }},
        {"not between", [=] { return !point().between(-0.5, 1.5); },
         [](R r) { return !(-0.5 <= r.point && r.point <= 1.5); }},
        {"in uuids", [=] { return Comment::idField().in(QVariantList{first, third}); },
         [=](R r) { return r.id == first || r.id == third; }},
        {"not in uuids", [=] { return !Comment::idField().in(QVariantList{first, third}); },
         [=](R r) { return !(r.id == first || r.id == third); }},
        {"uuid equal", [=] { return Comment::idField() == first; }, [=](R r) { return r.id == first; }},
    };
}

// Searches for texts that hold wildcards, escapes and quotes, and patterns with
// escaped wildcards.
QList<Case<CommentRow>> searchCases()
{
    using R = const CommentRow &;
    // The four helpers below copy this function into the cases they make, which run after
    // searchCases() has returned.
    const auto message = [] { return Comment::messageField(); };
    // Makes both sides of a case from one text, so that they cannot drift apart. The text comes by
    // reference to a temporary, but the inner captures copy the string itself, which is what lets
    // the case outlive the call.
    const auto contains = [=](const QString &text) {
        return Case<CommentRow>{nullptr, [=] { return message().contains(text); },
                                [=](R r) { return r.message.contains(text); }};
    };
    const auto startsWith = [=](const QString &text) {
        return Case<CommentRow>{nullptr, [=] { return message().startsWith(text); },
                                [=](R r) { return r.message.startsWith(text); }};
    };
    const auto endsWith = [=](const QString &text) {
        return Case<CommentRow>{nullptr, [=] { return message().endsWith(text); },
                                [=](R r) { return r.message.endsWith(text); }};
    };
    // The pattern is passed on as written, wildcards and escapes in force, and so the filter is
    // likeMatches(); the three helpers above search for plain text and have QString's own
    // functions to compare with.
    const auto like = [=](const QString &pattern) {
        return Case<CommentRow>{nullptr, [=] { return message().like(pattern); },
                                [=](R r) { return likeMatches(r.message, pattern); }};
    };
    // Takes the case by value and gives back the copy with its name, which lets the helpers be
    // called inside the list below.
    const auto named = [](const char *name, Case<CommentRow> c) {
        c.name = name;
        return c;
    };
    // Most texts have a near twin that a wrong reading would also find. Searching for "e_c" must
    // find snake_case only, while the pattern snake_case also finds snakexcase. In the pattern for
    // an escaped letter, once C++ has read its literal, c: is followed by three backslashes and
    // dir%: the first two are one backslash, the third makes d itself, and so c:\dir\file is
    // found. Brackets are plain characters, escaped or not.
    return {
        named("contains %", contains(QStringLiteral("0%"))),
        named("contains _", contains(QStringLiteral("e_c"))),
        named("contains a backslash", contains(QStringLiteral("\\"))),
        named("contains a backslash before a letter", contains(QStringLiteral(":\\d"))),
        named("contains '", contains(QStringLiteral("'"))),
        named("contains \"", contains(QStringLiteral("\""))),
        named("contains [1]", contains(QStringLiteral("[1]"))),
        named("contains nothing", contains(QString())),
        named("starts with 100%", startsWith(QStringLiteral("100%"))),
        named("starts with snake_", startsWith(QStringLiteral("snake_"))),
        named("starts with it's", startsWith(QStringLiteral("it's \""))),
        named("ends with a backslash", endsWith(QStringLiteral("\\"))),
        named("ends with \\file", endsWith(QStringLiteral("\\file"))),
        named("ends with quoted\"", endsWith(QStringLiteral("quoted\""))),
        named("like an escaped %", like(QStringLiteral("100\\%%"))),
        named("like a % wildcard", like(QStringLiteral("100%"))),
        named("like an escaped _", like(QStringLiteral("snake\\_case"))),
        named("like a _ wildcard", like(QStringLiteral("snake_case"))),
        named("like an escaped backslash", like(QStringLiteral("%\\\\%"))),
        named("like an escaped backslash at the end", like(QStringLiteral("%\\\\"))),
        named("like an escaped letter", like(QStringLiteral("c:\\\\\\dir%"))),
        named("like brackets", like(QStringLiteral("%[1]"))),
        named("like an escaped bracket", like(QStringLiteral("%\\[1]"))),
        named("like a quote", like(QStringLiteral("it's%"))),
        {"not like an escaped %", [] { return !Comment::messageField().like(QStringLiteral("%\\%%")); },
         [](R r) { return !r.message.contains(QLatin1Char('%')); }},
        {"not contains a backslash", [] { return !Comment::messageField().contains(QStringLiteral("\\")); },
         [](R r) { return !r.message.contains(QLatin1Char('\\')); }},
    };
}

// The values index the class names in selectKeys() and travel through the test data as int, so a
// new table goes at the end of both.
enum Table { Posts, Scores, Comments };

// Brings a key to one spelling, whether it comes from the engine or from a row here. A uuid may
// arrive with or without braces and in either case of letters; read into a QUuid and written again
// it is in braces and lower case. Integer keys need no more than their digits.
QString keyText(const QVariant &key, Table table)
{
    return table == Comments ? QUuid(key.toString()).toString() : key.toString();
}

// Runs the filter of the case over the rows and gives the keys it keeps. They are sorted as text,
// "10" before "2", which is no order of numbers but the same one the tests give the engine's keys.
// The comparison is thus of which rows were found, and a row found twice still shows as a
// difference.
template <typename Row>
QStringList expectedKeys(const QList<Row> &rows, const Case<Row> &c, Table table)
{
    QStringList keys;
    for (const Row &r : rows)
        if (c.keep(r))
            keys << keyText(r.id, table);
    keys.sort();
    return keys;
}

} // namespace

// QtTest runs each test function once per engine and data row, with init() before each run to see
// that the engine's database is filled. The tests then compare two answers to one condition: the
// keys the engine selects, and those expectedKeys() finds in the rows that fill() saved.
class tst_Conditions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Data of initTestCase is global data to QtTest: all test functions below are repeated for
    // each of its rows, which is how the engines are gone through.
    void initTestCase_data() { orvEngineRows(); }
    void initTestCase();
    void init();
    void cleanupTestCase();

    void selectsWhatCxxSelects_data();
    void selectsWhatCxxSelects();
    void listOutsideInIsRefused_data();
    void listOutsideInIsRefused();
    void integerOfEveryTypeIsANumber_data();
    void integerOfEveryTypeIsANumber();
    void unsignedBeyondQlonglongIsNeverWrapped();
    void searchFindsTheTextItself_data();
    void searchFindsTheTextItself();
    void loneTrailingBackslashIsRefused_data();
    void loneTrailingBackslashIsRefused();

private:
    // True if the filled database of the engine at hand is ready in db.
    bool prepare();
    // Writes to db, which must be open and hold none of the rows yet, as the expected ids count
    // from 1.
    void fill();
    // Gives the text of a statement and does not run it. The constants of the condition are
    // written into the text, so nothing is left to bind.
    QString selectKeys(Table table, const ConditionalPhrase &where);

    EngineMatrix engines;
    // One database per engine, filled once: the cases only read it.
    std::unique_ptr<WeblogDatabase> db;
    // Lives as long as db and is given to orvKeepFixture() together with it, so the two must not
    // be changed apart.
    QString dbEngine;
};

void tst_Conditions::initTestCase()
{
    // A failure here keeps QtTest from running any test function, so the tests themselves need not
    // ask again. The types are registered before the first init() makes a database.
    QVERIFY(engines.isValid());
    registerWeblogTypes();
}

void tst_Conditions::init()
{
    // Comes before each data row too, not just each function, which is why prepare() keeps a
    // fixture that is there already. If the check fails, QtTest leaves out the test it was for.
    ORV_FETCH_GLOBAL_ENGINE(engines);
    QVERIFY(prepare());
}

void tst_Conditions::cleanupTestCase()
{
    // The order counts: the database object goes first and what awaits deletion after it, so that
    // no connection of this test is in use when the engines' databases are dropped.
    db.reset();
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

bool tst_Conditions::prepare()
{
    // fill() works on the member db and not on the argument, so db has to be set by the time the
    // callback runs. Its result says that the set holds no posts in memory once they are saved,
    // and that the tests therefore start from what the engine has.
    return orvKeepFixture(engines, db, dbEngine, [this](WeblogDatabase &fixture) {
        fill();
        return fixture.posts()->length() == 0;
    });
}

void tst_Conditions::fill()
{
    // The one value that differs from run to run; no case looks at it. The comments need it as
    // their author, and the user is appended ahead of the posts they belong to.
    const QUuid author = QUuid::createUuid();
    auto *user = new User;
    user->setId(author);
    user->setUsername(QStringLiteral("author"));
    user->setPassword(QStringLiteral("secret"));
    db->users()->append(user);

    const QList<PostRow> posts = postRows();
    // The order of appending is what the expected keys rest on, for posts here and for scores
    // below: the engine numbers the rows, and nothing checks the numbers before the cases use
    // them.
    for (int i = 0; i < posts.size(); ++i) {
        const PostRow &row = posts.at(i);
        auto *post = new Post;
        post->setTitle(row.title);
        post->setSaveDate(row.saveDate);
        // No else branch: a body never set is the null that the isNull() cases look for, whereas
        // an empty text would be a value.
        if (row.hasBody)
            post->setBody(QStringLiteral("body"));
        post->setPublic(row.isPublic);
        // All comments and scores hang on the first post. The cases ask each table by itself, so
        // it does not matter to them which post owns a row, but adding them for each post would
        // repeat the uuids of the comments.
        if (i == 0) {
            for (const CommentRow &c : commentRows()) {
                auto *comment = new Comment(post);
                comment->setId(c.id);
                comment->setMessage(c.message);
                comment->setSaveDate(row.saveDate);
                comment->setPoint(c.point);
                comment->setAuthorId(author);
                post->comments()->append(comment);
            }
            for (const ScoreRow &s : scoreRows()) {
                auto *score = new Score(post);
                score->setScore(s.score);
                post->scores()->append(score);
            }
        }
        db->posts()->append(post);
    }
    // One save for the whole tree of user, posts, comments and scores. Until it is done the engine
    // has none of the rows.
    db->saveChanges(true);
    dispatchDeletions();
}

QString tst_Conditions::selectKeys(Table table, const ConditionalPhrase &where)
{
    // In the order of the enumerators of Table, which index it.
    static const char *const classes[] = {"Post", "Score", "Comment"};
    const QString className = QLatin1String(classes[table]);
    // The branches of a conditional expression need one common type, so each key field is turned
    // into the base phrase first. A table added to the enum needs a branch here, or it falls to
    // the key of Comment.
    const Orv::AbstractFieldPhrase key = table == Posts ? Orv::AbstractFieldPhrase(Post::idField())
            : table == Scores ? Orv::AbstractFieldPhrase(Score::idField())
                              : Orv::AbstractFieldPhrase(Comment::idField());
    // The key is both the column selected and the one sorted by, so every row gives a single value
    // at index 0, which is where the tests read it.
    return db->sqlGenertor()->selectCommand(db->tableName(className), PhraseList(key), where,
                                            PhraseList(key), {}, -1, -1);
}

void tst_Conditions::selectsWhatCxxSelects_data()
{
    QTest::addColumn<int>("table");
    // Only the place in the list goes into the data, as a Case holds functions that no column type
    // here carries. The test builds the list again and takes the same place.
    QTest::addColumn<int>("index");
    const QList<Case<PostRow>> posts = postCases();
    for (int i = 0; i < posts.size(); ++i)
        QTest::addRow("posts: %s", posts.at(i).name) << int(Posts) << i;
    const QList<Case<ScoreRow>> scores = scoreCases();
    for (int i = 0; i < scores.size(); ++i)
        QTest::addRow("scores: %s", scores.at(i).name) << int(Scores) << i;
    const QList<Case<CommentRow>> comments = commentCases();
    for (int i = 0; i < comments.size(); ++i)
        QTest::addRow("comments: %s", comments.at(i).name) << int(Comments) << i;
}

void tst_Conditions::selectsWhatCxxSelects()
{
    QFETCH(int, table);
    QFETCH(int, index);

    // Filled by the branch for the table, as the three kinds of case differ in their row type;
    // from there on only the condition and the keys matter, and the rest is common.
    ConditionalPhrase where;
    QStringList expected;
    switch (table) {
    case Posts:
        where = postCases().at(index).where();
        expected = expectedKeys(postRows(), postCases().at(index), Posts);
        break;
    case Scores:
        where = scoreCases().at(index).where();
        expected = expectedKeys(scoreRows(), scoreCases().at(index), Scores);
        break;
    // Comments, the one value left of those the data function gives.
    default:
        where = commentCases().at(index).where();
        expected = expectedKeys(commentRows(), commentCases().at(index), Comments);
        break;
    }

    // Run through a plain QSqlQuery, so this test sees the statement as the dialect writes it,
    // with nothing bound. Binding is tried by the tests further down that use the library's query.
    const QString sql = selectKeys(Table(table), where);
    QSqlQuery q(db->database());
    QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
    QStringList actual;
    while (q.next())
        actual << keyText(q.value(0), Table(table));
    actual.sort();
    // Shows the statement and both lists of keys, since a difference is hard to judge from the
    // name of the case alone.
    QVERIFY2(actual == expected,
             qPrintable(QStringLiteral("%1\n   selected: %2\n   expected: %3")
                                .arg(sql, actual.join(QLatin1Char(' ')),
                                     expected.join(QLatin1Char(' ')))));
}

void tst_Conditions::listOutsideInIsRefused_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("one item") << 1;
    QTest::newRow("two items") << 2;
}

// A list has no order against a number: the statement is one the engine refuses,
// not one that selects some rows.
void tst_Conditions::listOutsideInIsRefused()
{
    QFETCH(int, length);
    QVariantList items;
    for (int i = 0; i < length; ++i)
        items << 3 + i;
    // The single item is the telling one. To SQL, id <= (3) is just 3 in parentheses and would
    // select posts 1 to 3, so a list must be written in a form that does not pass for a number;
    // with two items, 3 and 4, the engine has a list to object to.
    const QString sql = selectKeys(Posts, Post::idField() <= QVariant(items));
    QSqlQuery q(db->database());
    QVERIFY2(!q.exec(sql), qPrintable(sql));

    // The library's own query never sends it.
    Orv::Query<Post> *query = db->posts()->query()->where(Post::idField() <= QVariant(items));
    // A count below zero cannot come from a table: -1 says the query failed, as apart from 0,
    // which would say that no post fits.
    QCOMPARE(query->count(), -1);
    QCOMPARE(query->lastError().type(), QSqlError::StatementError);
    // Only the end is compared, because what stands before it varies with the dialect.
    QVERIFY2(query->lastError().text().endsWith(
                     QLatin1String(" dialect cannot write the condition LessEqual with a list as its operand")),
             qPrintable(query->lastError().text()));
}

void tst_Conditions::integerOfEveryTypeIsANumber_data()
{
    // A column of QVariant, so the type each row gives its five reaches the library unchanged; a
    // column of int would make all rows the same.
    QTest::addColumn<QVariant>("five");
    QTest::newRow("int") << QVariant(5);
    QTest::newRow("uint") << QVariant(5u);
    QTest::newRow("qlonglong") << QVariant(Q_INT64_C(5));
    QTest::newRow("qulonglong") << QVariant(Q_UINT64_C(5));
    // fromValue() keeps the type as it is. QVariant(short(5)) would promote the number and hold an
    // int, which is the first row again.
    QTest::newRow("short") << QVariant::fromValue(short(5));
    QTest::newRow("ushort") << QVariant::fromValue(ushort(5));
    QTest::newRow("long") << QVariant::fromValue(long(5));
    QTest::newRow("ulong") << QVariant::fromValue(ulong(5));
    // A char is its number, as C++ makes it (and QVariant('A'), the int 65); a
    // character is a QChar.
    QTest::newRow("char") << QVariant::fromValue(char(5));
    // To C++ char, signed char and unsigned char are three types, so each has a row, whatever the
    // sign of a plain char is on the platform.
    QTest::newRow("signed char") << QVariant::fromValue(qint8(5));
    QTest::newRow("unsigned char") << QVariant::fromValue(quint8(5));
}

// A constant of any C++ integer type is the number it holds: compared, listed, as a
// bound and in integral arithmetic, written into the text and bound alike.
void tst_Conditions::integerOfEveryTypeIsANumber()
{
    QFETCH(QVariant, five);
    const auto score = [] { return Score::scoreField(); };
    // Division shows whether the constant counts as an integer: score / five == 1 keeps 5, 6 and
    // 7, as 7 / 5 is 1, whereas a five taken for a double would keep 5 alone. In the filters the
    // five is a plain int, so the expected keys are the same for every type.
    const QList<Case<ScoreRow>> cases{
        {"equal", [=] { return score() == five; }, [](const ScoreRow &r) { return r.score == 5; }},
        {"in", [=] { return score().in(QVariantList{five, 7}); },
         [](const ScoreRow &r) { return r.score == 5 || r.score == 7; }},
        {"between", [=] { return score().between(-3, five); },
         [](const ScoreRow &r) { return -3 <= r.score && r.score <= 5; }},
        {"integral division", [=] { return (score() / five) == 1; },
         [](const ScoreRow &r) { return r.score / 5 == 1; }},
        {"plus", [=] { return (score() + five) == 12; }, [](const ScoreRow &r) { return r.score + 5 == 12; }},
    };
    // Each case goes both ways in turn, and the first that fails ends the test for this type;
    // hence the name of the case in each message.
    for (const Case<ScoreRow> &c : cases) {
        const QStringList expected = expectedKeys(scoreRows(), c, Scores);

        // Written into the text.
        const QString sql = selectKeys(Scores, c.where());
        QSqlQuery q(db->database());
        QVERIFY2(q.exec(sql), qPrintable(QStringLiteral("%1: %2: %3").arg(QLatin1String(c.name), sql,
                                                                           q.lastError().text())));
        QStringList written;
        while (q.next())
            written << keyText(q.value(0), Scores);
        written.sort();
        QVERIFY2(written == expected, qPrintable(QStringLiteral("%1, written: %2 for %3")
                                                         .arg(QLatin1String(c.name), written.join(' '),
                                                              expected.join(' '))));

        // Bound by the library's query.
        Orv::Query<Score> *query = db->scores()->query()->where(c.where());
        QStringList bound;
        // select() gives the ids as int, and QString::number() spells them as keyText() does for
        // scores, so the list can be held against the same expected one.
        for (int id : query->select(Score::idField()))
            bound << QString::number(id);
        bound.sort();
        // Looked at before the keys, so that a refused statement is reported with its error and
        // not as a mere lack of rows.
        QVERIFY2(query->lastError().type() == QSqlError::NoError,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), query->lastError().text())));
        QVERIFY2(bound == expected, qPrintable(QStringLiteral("%1, bound: %2 for %3")
                                                       .arg(QLatin1String(c.name), bound.join(' '),
                                                            expected.join(' '))));
    }
}

// The largest qulonglong is no -1: every score is below it, or the engine, whose
// integers end at the largest qlonglong, refuses the statement and says why.
void tst_Conditions::unsignedBeyondQlonglongIsNeverWrapped()
{
    // As a signed number of 64 bits it would be -1, and only the scores -96, -7 and -3 are below
    // that. A wrapped value therefore shows as a count of 3 in place of 12.
    const QVariant largest(std::numeric_limits<qulonglong>::max());
    for (const QVariant &v : {largest, QVariant::fromValue(ulong(std::numeric_limits<ulong>::max()))}) {
        // Where long has 32 bits its largest value fits a qlonglong, cannot wrap, and is no case
        // of this test.
        if (v.toULongLong() <= qulonglong(std::numeric_limits<qlonglong>::max()))
            continue; // a 32-bit long
        Orv::Query<Score> *query = db->scores()->query()->where(Score::scoreField() < v);
        const int n = query->count();
        // Either outcome is right for an engine, but a refusal has to be the library's or engine's
        // own error on the statement, with a text, and not silence.
        if (n == -1) {
            QCOMPARE(query->lastError().type(), QSqlError::StatementError);
            QVERIFY(!query->lastError().text().isEmpty());
        } else {
            // Every score is below the constant, so all twelve rows count.
            QCOMPARE(n, scoreRows().size());
        }
        // SQLite would keep a REAL of it, which is not the value.
        if (engines.driver() == QLatin1String("QSQLITE")) {
            // For SQLite the choice above is not open: the statement has to be refused, and the
            // message has to name the limit.
            QCOMPARE(n, -1);
            QVERIFY2(query->lastError().text().contains(QLatin1String("its integers end at 9223372036854775807")),
                     qPrintable(query->lastError().text()));
        }
    }
}


void tst_Conditions::searchFindsTheTextItself_data()
{
    // As in selectsWhatCxxSelects_data(), the place in the list stands for the case, so
    // searchCases() must give the same order each time.
    QTest::addColumn<int>("index");
    const QList<Case<CommentRow>> cases = searchCases();
    for (int i = 0; i < cases.size(); ++i)
        QTest::addRow("%s", cases.at(i).name) << i;
}

// Through the library's query, so that the pattern is bound as the library binds
// it. MariaDB reads the same with NO_BACKSLASH_ESCAPES in its sql_mode, under
// which the ESCAPE clause is spelt otherwise.
void tst_Conditions::searchFindsTheTextItself()
{
    QFETCH(int, index);
    // A copy, as the list it is taken from is a temporary that ends with this line.
    const Case<CommentRow> c = searchCases().at(index);
    const QStringList expected = expectedKeys(commentRows(), c, Comments);

    // May run twice, the second time under another mode of the session, whose name then leads the
    // message. The checks inside are macros that return on failure, and from here they leave only
    // the lambda, not the test.
    const auto select = [&](const char *session) {
        Orv::Query<Comment> *q = db->comments()->query()->where(c.where());
        QStringList actual;
        // toString() gives braces and lower case, the spelling keyText() gives the expected keys.
        for (Comment *comment : q->toList())
            actual << comment->id().toString();
        actual.sort();
        QVERIFY2(!q->lastError().isValid(), qPrintable(q->lastError().text()));
        QVERIFY2(actual == expected,
                 qPrintable(QStringLiteral("%1%2\n   selected: %3\n   expected: %4")
                                    .arg(QLatin1String(session), q->sqlCommand(),
                                         actual.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')))));
    };
    select("");
    // A failure in the lambda did not end the test, so it is asked for here; there is no use in
    // changing the session for a case that is wrong already. Only the driver for MySQL and MariaDB
    // has the mode to try.
    if (QTest::currentTestFailed() || engines.driver() != QLatin1String("QMYSQL"))
        return;

    QSqlQuery mode(db->database());
    QVERIFY_SQL(mode, mode.exec(QStringLiteral("SELECT @@SESSION.sql_mode")));
    QVERIFY(mode.next());
    // Kept to be put back below: the database is shared by the tests that follow, and the mode
    // belongs to the session, not to this query.
    const QString saved = mode.value(0).toString();
    QVERIFY_SQL(mode, mode.exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')")));
    // Opening an open database reads the session's settings again.
    QVERIFY(db->open());
    // If this run fails, only the lambda returns, so the lines below still restore the mode.
    select("NO_BACKSLASH_ESCAPES: ");
    mode.prepare(QStringLiteral("SET SESSION sql_mode = ?"));
    // Bound, so the list of modes needs no quoting, whose rules are just what the mode changes.
    mode.addBindValue(saved);
    QVERIFY_SQL(mode, mode.exec());
    // A second time, as the library would otherwise go on writing patterns for the mode that has
    // just been taken back.
    QVERIFY(db->open());
}

void tst_Conditions::loneTrailingBackslashIsRefused_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("one backslash") << QStringLiteral("\\");
    QTest::newRow("after text") << QStringLiteral("ends in \\");
    // Once C++ has read the literal, this is % and three backslashes: the first two are one
    // escaped backslash and the third is left with nothing to escape. A look at the last character
    // alone could not tell this from the valid pattern with two.
    QTest::newRow("after an escaped backslash") << QStringLiteral("%\\\\\\");
}

// A backslash that escapes nothing has no meaning every engine shares: the query
// is never sent. The same text searched for is no pattern and finds itself.
void tst_Conditions::loneTrailingBackslashIsRefused()
{
    QFETCH(QString, pattern);
    Orv::Query<Comment> *q = db->comments()->query()->where(Comment::messageField().like(pattern));
    // An empty list would also come of a search that finds nothing, so the error is checked next
    // to tell a refusal from that.
    QVERIFY(q->toList().isEmpty());
    QCOMPARE(q->lastError().type(), QSqlError::StatementError);
    QVERIFY2(q->lastError().text().endsWith(
                     QLatin1String(" dialect cannot write a LIKE pattern that ends in a lone backslash, "
                                   "which escapes nothing")),
             qPrintable(q->lastError().text()));
    // The database reports the error as well as the query does.
    QCOMPARE(db->lastError().type(), QSqlError::StatementError);
    // Negated, the pattern has to be refused too; otherwise a condition that cannot be written
    // might come out as one that every comment meets.
    QCOMPARE(db->comments()->query()->where(!Comment::messageField().like(pattern))->count(), -1);

    // endsWith() takes the same string as plain text, in which % and backslashes are themselves.
    // One comment ends in a backslash, so the first two rows of the data find 1, and the third,
    // with its % and three backslashes, finds 0.
    const int found = db->comments()->query()->where(Comment::messageField().endsWith(pattern))->count();
    int expected = 0;
    for (const QString &m : messages())
        expected += m.endsWith(pattern);
    QCOMPARE(found, expected);
}

ORV_TEST_MAIN(tst_Conditions)

#include "tst_conditions.moc"
