// SPDX-License-Identifier: MIT
// The statements of the SQLite dialect, run as the library sends them (the text with
// placeholders, prepared, its values bound) on rows the library saved, and read
// back through the library.
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>

#include <limits>

#include <orv/sqlitegenerator.h>
#include <orv/phrase.h>
#include <orv/tablemodel.h>

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"
#include "serverconfig.h"
#include "weblogtest.h"

#include "roundtrip.h"
#include "samevalue.h"
#include "schemasketch.h"

using namespace Orv;

// Fills a temporary SQLite file with a few posts, users, comments and scores, then checks selects,
// row changes, single values and table migrations against it. Statements rendered by the generator
// go through run() and rows(), which turn a result into plain strings that can be compared with
// literals. The select rows depend on the data exactly as initTestCase() saved it, and changes()
// alters that data, so the order of the test slots matters. Migrations work on database files of
// their own and share only the generator and the directory. The metatype lets a SqlStatement
// travel in a QtTest data column.
Q_DECLARE_METATYPE(Orv::SqlStatement)

namespace {

// Fixed keys, so that users can be looked up by key in changes() and named as authors of the
// comments saved in initTestCase().
const QUuid alice(QStringLiteral("{11111111-1111-4111-8111-111111111111}"));
const QUuid bob(QStringLiteral("{22222222-2222-4222-8222-222222222222}"));

// An SQL NULL shows as the word NULL, which tells it apart from an empty text, shown as nothing at
// all.
QString cell(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
}

} // namespace

// A statement as the library renders it to be run: placeholders and bound values.
#define BOUND(expr) gen->bound([&] { return (expr); })

// QtTest runs the slots in the order they are declared. selects() needs the rows untouched, so it
// has to stay ahead of changes(), which renames and deletes posts, deletes a user and empties the
// scores table.
class tst_SqliteStatements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void selects_data();
    void selects();
    void changes();
    void untouchedRow();
    void values_data();
    void values();
    void refusedValues();
    void migration_data();
    void migration();

private:
    QSqlQuery run(const SqlStatement &statement);
    QStringList rows(const SqlStatement &statement);
    QStringList rows(const QString &sql);

    // Holds weblog.db and one file per migration row. It is removed along with the test object,
    // after cleanupTestCase() has deleted db.
    QTemporaryDir dir;
    // Owned here: created in initTestCase(), deleted in cleanupTestCase().
    WeblogDatabase *db = nullptr;
    // Obtained from db and not deleted here; it must not be used once db is gone.
    SqlGeneratorBase *gen = nullptr;
    // Key of the post "First". "Second" and "Third" are firstPost + 1 and firstPost + 2, which
    // initTestCase() checks, so tests can compute every key from this one.
    int firstPost = 0;
};

// Runs the statement as the connection does: prepared when it has values to bind.
QSqlQuery tst_SqliteStatements::run(const SqlStatement &statement)
{
    QSqlQuery q(db->database());
    // A statement the generator refused is not sent. The query returned then was never run and
    // reports no error of its own, so a caller has to look at statement.error as well.
    if (!statement.error.isEmpty()) {
        qWarning("%s\n  in: %s", qPrintable(statement.error), qPrintable(statement.text));
        return q;
    }
    bool ok = true;
    if (statement.values.isEmpty()) {
        ok = q.exec(statement.text);
    } else {
        // Values are bound by position, counted from 0. A failed prepare skips both the binding
        // and the exec, so the error logged below is the one from prepare.
        ok = q.prepare(statement.text);
        for (int i = 0; ok && i < statement.values.size(); ++i)
            q.bindValue(i, statement.values.at(i));
        ok = ok && q.exec();
    }
    if (!ok)
        qWarning("%s\n  in: %s", qPrintable(q.lastError().text()), qPrintable(statement.text));
    return q;
}

// Gives one string per row, its cells joined by bars, for example "First|meh". A failure becomes a
// single line starting with "error: ", so the comparison in the test prints the reason, and an
// empty list can only mean that no row matched.
QStringList tst_SqliteStatements::rows(const SqlStatement &statement)
{
    QSqlQuery q = run(statement);
    QStringList ret;
    // Checked ahead of lastError(), which is clear for a query that run() did not execute.
    if (!statement.error.isEmpty())
        return QStringList{QStringLiteral("error: ") + statement.error};
    if (q.lastError().type() != QSqlError::NoError)
        return QStringList{QStringLiteral("error: ") + q.lastError().text()};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells.append(cell(q.value(i)));
        ret.append(cells.join(QLatin1Char('|')));
    }
    return ret;
}

// What a plain statement reads, behind the library's back.
QStringList tst_SqliteStatements::rows(const QString &sql)
{
    // With no values set, run() takes its direct exec branch.
    SqlStatement plain;
    plain.text = sql;
    return rows(plain);
}

void tst_SqliteStatements::initTestCase()
{
    registerWeblogTypes();

    QVERIFY(dir.isValid());
    db = new WeblogDatabase;
    QVERIFY(openSqliteFile(*db, dir.filePath(QStringLiteral("weblog.db"))));
    gen = db->sqlGenertor();
    // The statements below are built by gen and run on SQLite, so another dialect's generator
    // would make every result meaningless.
    QVERIFY(dynamic_cast<SqliteGenerator *>(gen));

    // The rows differ in each column the selects filter on: only "Second" is not public, only
    // "Third" has no body, and the dates are one day apart, all at 10:00 UTC.
    const struct { const char *title; const char *body; bool isPublic; int day; } posts[] = {
        {"First", "a", true, 1}, {"Second", "b", false, 2}, {"Third", nullptr, true, 3}};
    QList<Post *> saved;
    for (const auto &p : posts) {
        auto *post = new Post(db);
        post->setTitle(QString::fromLatin1(p.title));
        // Leaving the body unset is what puts NULL in the column; setting an empty text would
        // store a text instead, and the "is null" row would find nothing.
        if (p.body)
            post->setBody(QString::fromLatin1(p.body));
        post->setPublic(p.isPublic);
        post->setSaveDate(QDateTime(QDate(2018, 1, p.day), QTime(10, 0), Qt::UTC));
        db->posts()->append(post);
        saved.append(post);
    }
    QCOMPARE(db->saveChanges(false), 3);
    QList<int> ids;
    // Saving has written the new keys back into the objects. They have to be consecutive, because
    // the tests reach the later posts by adding to firstPost.
    for (const Post *post : qAsConst(saved))
        ids.append(post->id());
    firstPost = ids.first();
    QVERIFY(firstPost > 0);
    QCOMPARE(ids, (QList<int>{firstPost, firstPost + 1, firstPost + 2}));

    const struct { QUuid id; const char *name; } users[] = {{alice, "alice"}, {bob, "bob"}};
    for (const auto &u : users) {
        auto *user = new User(db);
        user->setId(u.id);
        user->setUsername(QString::fromLatin1(u.name));
        user->setPassword(QStringLiteral("secret"));
        db->users()->append(user);
    }
    QCOMPARE(db->saveChanges(false), 2);

    // The first number is an index into ids, not a key: 0 is "First", 1 is "Second". So "First"
    // has the comments "nice" and "meh", and "Second" has "ok".
    const struct { int post; QUuid author; const char *message; double point; } comments[] = {
        {0, alice, "nice", 1.5}, {0, bob, "meh", 2.5}, {1, alice, "ok", 3}};
    for (const auto &c : comments) {
        auto *comment = new Comment(db);
        comment->setId(QUuid::createUuid());
        comment->setPostId(ids.at(c.post));
        comment->setAuthorId(c.author);
        comment->setMessage(QString::fromLatin1(c.message));
        comment->setPoint(c.point);
        db->comments()->append(comment);
    }
    QCOMPARE(db->saveChanges(false), 3);

    // Pairs of post index and score: 10 and 20 for "First", 30 for "Second". Each is saved alone,
    // so every save has to report exactly one row and give that row a key.
    for (const auto &s : {qMakePair(0, 10), qMakePair(0, 20), qMakePair(1, 30)}) {
        auto *score = new Score(db);
        score->setPostId(ids.at(s.first));
        score->setScore(s.second);
        db->scores()->append(score);
        QCOMPARE(db->saveChanges(false), 1);
        QVERIFY(score->id() > 0);
    }
}

void tst_SqliteStatements::cleanupTestCase()
{
    // If initTestCase() stopped before creating the database, db is still null and the delete does
    // nothing.
    delete db;
}

// Called after initTestCase(), which it needs for db, gen and firstPost. Each row carries a
// rendered statement and the strings rows() should make of its result. In the last two arguments,
// the number of rows to skip and the number to take, -1 stands for no limit.
void tst_SqliteStatements::selects_data()
{
    QTest::addColumn<SqlStatement>("statement");
    QTest::addColumn<QStringList>("expected");

    DatabaseModel model = db->model();
    // One relation serves the joins from either side: from posts to their comments and from
    // comments to their post.
    RelationModel *postComments = model.relationByClassNames(QStringLiteral("Post"),
                                                             QStringLiteral("Comment"));
    QVERIFY(postComments);
    const QString posts = QStringLiteral("posts");
    const QString p1 = QString::number(firstPost);
    const QString p2 = QString::number(firstPost + 1);
    const QString p3 = QString::number(firstPost + 2);
    const PhraseList titles(Post::titleField());

    // An empty field list selects all the columns, in the order seen in the expected text: id,
    // title, saveDate, body, isPublic. Booleans come back as 1 and 0.
    QTest::newRow("all rows")
            << BOUND(gen->selectCommand(posts, PhraseList(), ConditionalPhrase(), Post::idField(), {}, -1, -1))
            << QStringList{p1 + "|First|2018-01-01T10:00:00Z|a|1",
                           p2 + "|Second|2018-01-02T10:00:00Z|b|0",
                           p3 + "|Third|2018-01-03T10:00:00Z|NULL|1"};
    QTest::newRow("where key")
            << BOUND(gen->selectCommand(posts, titles, Post::idField() == firstPost + 1, PhraseList(), {}, -1, -1))
            << QStringList{"Second"};
    // In the order argument, ! on a field means descending. The titles sort as First, Second,
    // Third, so the result is their reverse.
    QTest::newRow("order descending")
            << BOUND(gen->selectCommand(posts, titles, ConditionalPhrase(), !Post::titleField(), {}, -1, -1))
            << QStringList{"Third", "Second", "First"};
    // Public posts come first because isPublic is descending, 1 before 0; the title then decides
    // between "First" and "Third".
    QTest::newRow("two order fields")
            << BOUND(gen->selectCommand(posts, titles, ConditionalPhrase(),
                                  (!Post::isPublicField()) | Post::titleField(), {}, -1, -1))
            << QStringList{"First", "Third", "Second"};
    // Skips one row and takes one, which leaves the middle of the three.
    QTest::newRow("page")
            << BOUND(gen->selectCommand(posts, titles, ConditionalPhrase(), Post::idField(), {}, 1, 1))
            << QStringList{"Second"};
    QTest::newRow("page past the end")
            << BOUND(gen->selectCommand(posts, titles, ConditionalPhrase(), Post::idField(), {}, 5, 10))
            << QStringList();
    // SQLite's grammar has no OFFSET without a LIMIT, so a skip with no take is a case of its own
    // for the generator.
    QTest::newRow("skip alone")
            << BOUND(gen->selectCommand(posts, titles, ConditionalPhrase(), Post::idField(), {}, 1, -1))
            << QStringList{"Second", "Third"};
    // Skipping 3 of 3 rows is the exact boundary: the result is empty and not an error.
    QTest::newRow("skip alone past the end")
            << BOUND(gen->selectCommand(posts, titles, ConditionalPhrase(), Post::idField(), {}, 3, -1))
            << QStringList();
    // The order is applied before the limit: by descending key the first two are "Third" and
    // "Second".
    QTest::newRow("take alone")
            << BOUND(gen->selectCommand(posts, titles, ConditionalPhrase(), !Post::idField(), {}, 0, 2))
            << QStringList{"Third", "Second"};
    // Of the scores 10, 20 and 30 only 30 passes the condition, and a skip of 0 has to keep it.
    // The next row skips 1 and so loses that single match.
    QTest::newRow("skip none alone, single field")
            << BOUND(gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::SignleField,
                                  QStringLiteral("[Score].score"), Score::scoreField() > 25, {}, 0, -1))
            << QStringList{"30"};
    QTest::newRow("skip alone, single field")
            << BOUND(gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::SignleField,
                                  QStringLiteral("[Score].score"), Score::scoreField() > 25, {}, 1, -1))
            << QStringList();
    // A boolean field standing alone as a condition means that it is true, which holds for the
    // first and third posts.
    QTest::newRow("fields")
            << BOUND(gen->selectCommand(posts, Post::idField() | Post::titleField(), Post::isPublicField(),
                                  Post::idField(), {}, -1, -1))
            << QStringList{p1 + "|First", p3 + "|Third"};
    // The same ! that means descending in an order list means "not" here, because the argument is
    // a condition.
    QTest::newRow("not public")
            << BOUND(gen->selectCommand(posts, titles, !Post::isPublicField(), PhraseList(), {}, -1, -1))
            << QStringList{"Second"};
    QTest::newRow("negated comparison")
            << BOUND(gen->selectCommand(posts, titles, !(Post::idField() == firstPost), Post::idField(), {}, -1, -1))
            << QStringList{"Second", "Third"};
    // The opposite of "less than" includes equality: with the limit at firstPost + 1, "Second"
    // itself has to be in the result.
    QTest::newRow("negated less")
            << BOUND(gen->selectCommand(posts, titles, !(Post::idField() < firstPost + 1), Post::idField(), {}, -1, -1))
            << QStringList{"Second", "Third"};
    QTest::newRow("in")
            << BOUND(gen->selectCommand(posts, titles, Post::idField().in({firstPost, firstPost + 2}),
                                  Post::idField(), {}, -1, -1))
            << QStringList{"First", "Third"};
    // The ! has to negate the whole list test, so the one key that is not listed remains.
    QTest::newRow("not in")
            << BOUND(gen->selectCommand(posts, titles, !Post::idField().in({firstPost, firstPost + 2}),
                                  Post::idField(), {}, -1, -1))
            << QStringList{"Second"};
    // Both ends belong to the range, so the posts at firstPost + 1 and firstPost + 2 are both
    // found.
    QTest::newRow("between")
            << BOUND(gen->selectCommand(posts, titles, Post::idField().between(firstPost + 1, firstPost + 2),
                                  Post::idField(), {}, -1, -1))
            << QStringList{"Second", "Third"};
    // The range runs from January 2 at 00:00 to January 3 at 23:00. The posts of those days, saved
    // at 10:00, lie inside it, and the one of January 1 lies before it.
    QTest::newRow("between dates")
            << BOUND(gen->selectCommand(posts, titles,
                                  Post::saveDateField().between(QDateTime(QDate(2018, 1, 2), QTime(0, 0), Qt::UTC),
                                                                QDateTime(QDate(2018, 1, 3), QTime(23, 0), Qt::UTC)),
                                  Post::idField(), {}, -1, -1))
            << QStringList{"Second", "Third"};
    // Date arithmetic keeps the stored text form, zone designator included.
    const QDateTime jan2(QDate(2018, 1, 2), QTime(0, 0), Qt::UTC);
    // 34 hours after January 2 at 00:00 is January 3 at 10:00. "Second" plus one day is that very
    // moment, so a strict comparison has to leave it out; "Third" gives January 4 and passes.
    QTest::newRow("add days")
            << BOUND(gen->selectCommand(posts, titles,
                                  Post::saveDateField().addDays(1) > jan2.addSecs(34 * 3600),
                                  Post::idField(), {}, -1, -1))
            << QStringList{"Third"};
    // Twelve hours earlier the posts fall on December 31, January 1 and January 2, each at 22:00.
    // Only the first two lie before January 2 at 00:00.
    QTest::newRow("subtract hours")
            << BOUND(gen->selectCommand(posts, titles, Post::saveDateField().addHours(-12) < jan2,
                                  Post::idField(), {}, -1, -1))
            << QStringList{"First", "Second"};
    // January 1, 2018 at 10:00 less one month is December 1, 2017 at 10:00. Testing for equality
    // means the computed date has to match the bound one exactly, not just sort near it.
    QTest::newRow("subtract a month across the year")
            << BOUND(gen->selectCommand(posts, titles,
                                  Post::saveDateField().addMonths(-1)
                                  == QDateTime(QDate(2017, 12, 1), QTime(10, 0), Qt::UTC),
                                  Post::idField(), {}, -1, -1))
            << QStringList{"First"};
    QTest::newRow("like")
            << BOUND(gen->selectCommand(posts, titles, Post::titleField().like(QStringLiteral("S%")),
                                  PhraseList(), {}, -1, -1))
            << QStringList{"Second"};
    QTest::newRow("is null")
            << BOUND(gen->selectCommand(posts, titles, Post::bodyField().isNull(), PhraseList(), {}, -1, -1))
            << QStringList{"Third"};
    // The parentheses around the "or" have to survive rendering. AND binds tighter in SQL, so
    // without them "Third", which is public but has no body, would match as well.
    QTest::newRow("is not null or")
            << BOUND(gen->selectCommand(posts, titles,
                                  !Post::bodyField().isNull() && (Post::titleField() == "Second"
                                                                  || Post::isPublicField()),
                                  Post::idField(), {}, -1, -1))
            << QStringList{"First", "Second"};
    // The sums are 15, 25 and 35, so the scores 20 and 30 pass. The field list asks for the plain
    // score, not the sum.
    QTest::newRow("arithmetic")
            << BOUND(gen->selectCommand(QStringLiteral("scores"), Score::scoreField(),
                                  (Score::scoreField() + 5) > 20, Score::scoreField(), {}, -1, -1))
            << QStringList{"20", "30"};
    // Gives one row per matching comment, so the title "First" appears twice, ordered by message.
    QTest::newRow("join children")
            << BOUND(gen->selectCommand(posts, Post::titleField() | Comment::messageField(),
                                  Post::idField() == firstPost, Comment::messageField(),
                                  {postComments}, -1, -1))
            << QStringList{"First|meh", "First|nice"};
    // The same relation used from the comments side: the condition is on the joined post, while
    // the rows come from comments.
    QTest::newRow("join master")
            << BOUND(gen->selectCommand(QStringLiteral("comments"), Comment::messageField() | Post::titleField(),
                                  Post::titleField() == "Second", PhraseList(), {postComments}, -1, -1))
            << QStringList{"ok|Second"};
    // A comparison between two columns instead of with a bound value. "ok" drops out because its
    // post, "Second", is not public.
    QTest::newRow("join two fields")
            << BOUND(gen->selectCommand(QStringLiteral("comments"), Comment::messageField(),
                                  Comment::postIdField() == Post::idField() && Post::isPublicField(),
                                  Comment::messageField(), {postComments}, -1, -1))
            << QStringList{"meh", "nice"};
    // For the aggregate and single-field forms the field is given as text, a class name in
    // brackets with a column name. Two of the three posts are public.
    QTest::newRow("count")
            << BOUND(gen->selectCommand(posts, SqlGeneratorBase::Count, QStringLiteral("[Post].id"),
                                  Post::isPublicField(), {}, -1, -1))
            << QStringList{"2"};
    QTest::newRow("min")
            << BOUND(gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::Min,
                                  QStringLiteral("[Score].score"), ConditionalPhrase(), {}, -1, -1))
            << QStringList{"10"};
    QTest::newRow("max")
            << BOUND(gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::Max,
                                  QStringLiteral("[Score].score"), ConditionalPhrase(), {}, -1, -1))
            << QStringList{"30"};
    // Only the scores of "First" count: (10 + 20) / 2 = 15. Including the 30 of "Second" would
    // give 20.
    QTest::newRow("average")
            << BOUND(gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::Average,
                                  QStringLiteral("[Score].score"), Score::postIdField() == firstPost,
                                  {}, -1, -1))
            << QStringList{"15"};
    // Reads a column of the joined table rather than of posts. The point was saved as 3.0 and
    // prints as "3".
    QTest::newRow("single field over a join")
            << BOUND(gen->selectCommand(posts, SqlGeneratorBase::SignleField,
                                  QStringLiteral("[Comment].point"), Comment::messageField() == "ok",
                                  {postComments}, -1, -1))
            << QStringList{"3"};
}

void tst_SqliteStatements::selects()
{
    QFETCH(SqlStatement, statement);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(statement), expected);
}

// Every statement that changes rows, each checked by reading the table back.
void tst_SqliteStatements::changes()
{
    // Readers find the columns of a row select by their aliases.
    QSqlQuery q = run(BOUND(gen->selectCommand(QStringLiteral("users"), PhraseList(), User::idField() == alice,
                                               PhraseList(), {}, -1, -1)));
    QVERIFY(q.next());
    QCOMPARE(q.record().fieldName(0), QStringLiteral("users.id"));
    QCOMPARE(q.value(QStringLiteral("users.username")).toString(), QStringLiteral("alice"));
    QCOMPARE(q.value(QStringLiteral("users.id")).toUuid(), alice);

    // Read with plain SQL after the steps on posts below, so the outcome is not judged by the
    // library's own reader. Ordering by key keeps "Renamed" in second place.
    const QString titles = QStringLiteral("SELECT title FROM posts ORDER BY id");

    // Updates the table directly, without loading the post; the result is the number of rows
    // changed. "Second" also becomes public here, so "Third" can be the only non-public post after
    // the next step.
    QCOMPARE(db->posts()->query()->where(Post::idField() == firstPost + 1)
                     ->update((Post::titleField() = QStringLiteral("Renamed")) & (Post::isPublicField() = true)),
             1);
    QCOMPARE(rows(titles), (QStringList{"First", "Renamed", "Third"}));

    // The other way to change a row: load the object, set its properties and let saveChanges()
    // write what differs. The count of 1 covers both properties, as they belong to one row.
    Post *loaded = db->posts()->query()->where(Post::idField() == firstPost + 2)->first();
    QVERIFY(loaded);
    loaded->setBody(QStringLiteral("now with a body"));
    loaded->setPublic(false);
    QCOMPARE(db->saveChanges(false), 1);
    // The bool is written as a number, so that numeric conditions find the row.
    QCOMPARE(rows(BOUND(gen->selectCommand(QStringLiteral("posts"), Post::bodyField(), !Post::isPublicField(),
                                           PhraseList(), {}, -1, -1))),
             QStringList{"now with a body"});
    QCOMPARE(rows(QStringLiteral("SELECT id FROM posts WHERE isPublic = 0")),
             QStringList{QString::number(firstPost + 2)});

    // The query's insert returns the new row's key, expected to follow directly on the three saved
    // posts.
    const QVariant inserted = db->posts()->query()->insert(
                (Post::titleField() = QStringLiteral("Inserted")) & (Post::isPublicField() = true));
    QCOMPARE(inserted.toInt(), firstPost + 3);
    QCOMPARE(rows(titles), (QStringList{"First", "Renamed", "Third", "Inserted"}));

    // The returned key can be used as it is in a condition. Removing the row leaves the three
    // titles that the next step starts from.
    QCOMPARE(db->posts()->query()->where(Post::idField() == inserted)->remove(), 1);

    // Marking a loaded object as Deleted only takes effect in the table when saveChanges() runs.
    loaded->setStatus(Table::Deleted);
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(rows(titles), (QStringList{"First", "Renamed"}));
    dispatchDeletions();

    User *user = db->users()->query()->where(User::idField() == bob)->first();
    QVERIFY(user);
    user->setPassword(QStringLiteral("changed"));
    QCOMPARE(db->saveChanges(false), 1);
    // Bob's row is read by a rendered statement, not through the object that has just been
    // changed, so the new password must come from the table.
    QCOMPARE(rows(BOUND(gen->selectCommand(QStringLiteral("users"), User::passwordField(),
                                           User::idField() == bob, PhraseList(), {}, -1, -1))),
             QStringList{"changed"});
    user->setStatus(Table::Deleted);
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(db->users()->query()->count(), 1);
    dispatchDeletions();

    // A condition written as text, which only an application's own statement
    // carries: run as the application runs it.
    q = db->exec(gen->deleteRecords(QStringLiteral("scores"), QStringLiteral("[Score].score > 15")));
    // The scores are 10, 20 and 30, so two are above 15. The remaining one is removed next by a
    // query with no condition, which applies to every row left.
    QCOMPARE(q.numRowsAffected(), 2);
    QCOMPARE(db->scores()->query()->remove(), 1);
}

void tst_SqliteStatements::untouchedRow()
{
    // Every column of scores may be NULL, so a row with nothing set can be written.
    auto *score = new Score(db);
    // The status is set by hand because no property setter has been called. The next check makes
    // sure of it: the insert has no changed column to name and still has to be a valid statement.
    score->setStatus(Table::Added);
    QVERIFY(score->changedProperties().isEmpty());
    db->scores()->append(score);
    QCOMPARE(db->saveChanges(false), 1);
    QVERIFY(score->id() > 0);
    QCOMPARE(rows(QStringLiteral("SELECT score, postId, userId FROM scores WHERE id = %1").arg(score->id())),
             QStringList{"NULL|NULL|NULL"});

    // The query's insert meets the same case with an empty assignment list. Its row takes the key
    // right after the one saved above.
    const QVariant key = db->scores()->query()->insert(AssignmentPhraseList());
    QCOMPARE(key.toInt(), score->id() + 1);
}

// Values SQLite would give back changed have no statement text: -0 (a whole REAL is
// kept as an integer), U+FFFE and U+FFFF (read back as U+FFFD); storeError() says why.
void tst_SqliteStatements::refusedValues()
{
    // Each value comes with a piece of the message that storeError() must give for it.
    const QList<QPair<QVariant, QString>> values{
        {QVariant(-0.0), QStringLiteral("cannot store -0")},
        {QVariant(QString(QChar(0xfffe)) + QLatin1String("bom")), QStringLiteral("U+FFFE or U+FFFF")},
    };
    for (const auto &v : values) {
        // Kept on the stack and not added to db, since only the statement text is wanted. The key
        // is set, so the refused value is what stops the statement.
        Comment comment;
        comment.setId(QUuid::createUuid());
        // A double goes to the point column and a text to message, so each value is refused in a
        // column of its own type.
        if (v.first.type() == QVariant::Double)
            comment.setPoint(v.first.toDouble());
        else
            comment.setMessage(v.first.toString());
        // A refusal shows as a null string in place of a statement.
        QVERIFY(gen->saveRecord(&comment, QStringLiteral("comments")).isNull());
        QVERIFY2(gen->storeError(v.first).contains(v.second), qPrintable(gen->storeError(v.first)));
    }
}

void tst_SqliteStatements::values_data()
{
    // An invalid readBack means that the value itself is expected, and an empty stored text means
    // that the raw column is not checked. An empty column name limits the test to the literal.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    // What the library reads back, where that is not the value itself.
    QTest::addColumn<QVariant>("readBack");
    // The text the column holds, where the form matters.
    QTest::addColumn<QString>("stored");

    const QString message = QStringLiteral("message");
    // Texts that break if they are pasted or rewritten on the way: quotes of each kind, %1 marks
    // that QString::arg() would replace, and names in brackets that look like the generator's own
    // field notation but must stay plain data here.
    const struct { const char *name; const char *text; } texts[] = {
        {"quotes", "it's \"quoted\" ''twice'' `ticked`"},
        {"backslashes", "C:\\path\\ and \\' and \\\\"},
        {"percent signs", "100% of %1 and %2 %%"},
        {"newlines", "line one\nline two\r\n\ttabbed"},
        {"class names", "[Post].title, Post.id, [Comment]., Comment.postId and [User]"},
        {"sql", "'); DROP TABLE posts; --"},
        {"empty", ""},
    };
    for (const auto &t : texts)
        QTest::newRow(t.name) << message << QVariant(QString::fromUtf8(t.text)) << QVariant() << QString();
    QTest::newRow("non-ASCII") << message
                               << QVariant(QStringLiteral("Grüße, Ελληνικά, 日本語, emoji \U0001F600"))
                               << QVariant() << QString();
    // Texts are never written as NULL.
    QTest::newRow("null string") << message << QVariant(QString()) << QVariant(QStringLiteral("")) << QString();
    // 5000 letters and then a single quote, so the text is long and still needs escaping at its
    // very end.
    QTest::newRow("long text") << message << QVariant(QString(5000, QLatin1Char('x')) + QLatin1Char('\''))
                               << QVariant() << QString();

    const QString point = QStringLiteral("point");
    // 0.1 and one third have no exact binary form. A double can need 17 significant digits to come
    // back unchanged, so a shorter literal would show up here.
    QTest::newRow("double") << point << QVariant(0.1) << QVariant() << QString();
    QTest::newRow("third") << point << QVariant(1.0 / 3) << QVariant() << QString();
    QTest::newRow("zero") << point << QVariant(0.0) << QVariant() << QString();
    QTest::newRow("double max") << point << QVariant(std::numeric_limits<double>::max()) << QVariant() << QString();
    QTest::newRow("double lowest") << point << QVariant(std::numeric_limits<double>::lowest()) << QVariant() << QString();
    QTest::newRow("double min") << point << QVariant(std::numeric_limits<double>::min()) << QVariant() << QString();
    // The smallest positive double, far below the normal minimum; rounding it away would give 0.
    QTest::newRow("double denormal") << point << QVariant(std::numeric_limits<double>::denorm_min())
                                     << QVariant() << QString();

    const QString postId = QStringLiteral("postId");
    QTest::newRow("int max") << postId << QVariant(std::numeric_limits<int>::max()) << QVariant() << QString();
    QTest::newRow("int min") << postId << QVariant(std::numeric_limits<int>::min()) << QVariant() << QString();

    // Read back as local date-times of the same moment; the text keeps the zone.
    const QString saveDate = QStringLiteral("saveDate");
    // A local time has no zone designator in its text, while the UTC row after it ends in Z.
    QTest::newRow("local date-time") << saveDate << QVariant(QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9)))
                                     << QVariant() << "2018-03-02T07:08:09";
    QTest::newRow("utc date-time") << saveDate
                                   << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC))
                                   << QVariant() << "1999-12-31T23:59:59Z";
    // 19800 seconds are 5 hours 30 minutes, so the stored text ends in +05:30. The date is a leap
    // day.
    QTest::newRow("date-time with offset")
            << saveDate << QVariant(QDateTime(QDate(2020, 2, 29), QTime(0, 0, 1), Qt::OffsetFromUTC, 19800))
            << QVariant() << "2020-02-29T00:00:01+05:30";
    // -36000 seconds are ten hours behind UTC, written as -10:00.
    QTest::newRow("negative offset")
            << saveDate << QVariant(QDateTime(QDate(2020, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, -36000))
            << QVariant() << "2020-06-01T12:00:00-10:00";

    const QString authorId = QStringLiteral("authorId");
    QTest::newRow("uuid") << authorId << QVariant(QUuid::createUuid()) << QVariant() << QString();
    // Passed through the same steps as a real key value; the test asks orvStoredAsNull() how such
    // a value has to be searched for.
    QTest::newRow("null uuid") << authorId << QVariant(QUuid()) << QVariant() << QString();

    // Types without a weblog column: the literal alone.
    QTest::newRow("true") << QString() << QVariant(true) << QVariant() << QString();
    QTest::newRow("false") << QString() << QVariant(false) << QVariant() << QString();
    QTest::newRow("qlonglong max") << QString() << QVariant(std::numeric_limits<qlonglong>::max())
                                   << QVariant() << QString();
    // Its digits, without the sign, are one more than the largest 64-bit integer can hold, which
    // makes it the edge case for a literal made of a minus sign and a number.
    QTest::newRow("qlonglong min") << QString() << QVariant(std::numeric_limits<qlonglong>::min())
                                   << QVariant() << QString();
    QTest::newRow("date") << QString() << QVariant(QDate(2018, 3, 2)) << QVariant() << QString();
    QTest::newRow("time") << QString() << QVariant(QTime(23, 4, 5)) << QVariant() << QString();
    // The length 6 is given explicitly because the data starts with a zero byte, at which a plain
    // C string would end. The quotes and the backslash test the escaping.
    QTest::newRow("blob") << QString() << QVariant(QByteArray("\0\x01'\"\\\xff", 6)) << QVariant() << QString();
    QTest::newRow("empty blob") << QString() << QVariant(QByteArray("")) << QVariant() << QString();
}

// A value survives INSERT, SELECT and UPDATE, through the row statements and the
// query commands alike; and the literal that sqlCommand() and the log show for it
// means the value when SQLite reads it.
void tst_SqliteStatements::values()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QVariant, readBack);
    QFETCH(QString, stored);
    const QVariant expected = readBack.isValid() ? readBack : value;

    QSqlQuery q(db->database());
    // First the literal alone: SQLite parses the escaped text and hands the value back, with no
    // table or column type involved.
    QVERIFY(q.exec(QStringLiteral("SELECT ") + gen->escapeValue(value)));
    QVERIFY(q.next());
    // The driver gives its own types: converted to the value's.
    QVariant literal = q.value(0);
    // For example, true comes back as the integer 1 and a date as text. The conversion can fail,
    // and then the message shows what the driver gave.
    QVERIFY2(literal.convert(value.userType()), qPrintable(cell(q.value(0))));
    if (value.userType() == QMetaType::QByteArray && value.toByteArray().isEmpty()) {
        // The driver gives a null array for an empty blob: SQLite tells them apart.
        QCOMPARE(rows(QStringLiteral("SELECT typeof(%1), length(%1)").arg(gen->escapeValue(value))),
                 QStringList{QStringLiteral("blob|0")});
        // Replaced with an empty array that is not null, so that the comparison below treats it
        // like the value.
        literal = QVariant(QByteArray(""));
    }
    QVERIFY2(sameValue(literal, expected), qPrintable(describeValue(literal)));

    // Types with no matching weblog column are done at this point; the rest also go through a row
    // of the comments table.
    if (column.isEmpty())
        return;

    // The column and the property have the same name. This array has to outlive trip(), which uses
    // its raw pointer.
    const QByteArray property = column.toLatin1();
    const QUuid third = QUuid::createUuid();
    // Generic because each field phrase has a type of its own. A failed check returns from the
    // lambda only, which is enough as the call to it is the last step of values().
    auto trip = [&](auto field) {
        // Rows that hold something else, for the updates to change.
        const std::function<void(Comment *)> other = [](Comment *c) {
            // A new key for every row, so that several of these rows can be in the table at once.
            c->setId(QUuid::createUuid());
            c->setMessage(QStringLiteral("before"));
        };
        auto round = valueRoundTrip(*db, db->comments(), Comment::idField(), field, property.constData(), other);
        const RoundTripOutcome out = round.run(value, readBack);
        QVERIFY2(out.faults.isEmpty(), qPrintable(out.faults.join(QLatin1Char('\n'))));
        dispatchDeletions();

        // The query's own insert, an update that assigns the column twice (the last
        // assignment wins), and the removal by the value.
        Orv::AbstractFieldPhrase assigned = field;
        // Through the base phrase type, = builds an assignment from whatever is given, so the text
        // "x" can be assigned below even to a numeric column.
        Orv::AbstractFieldPhrase key = Comment::idField();
        db->comments()->query()->insert((assigned = value) & (key = third));
        // The key returned by insert() is not used, so a failure has to be looked for in
        // lastError().
        QVERIFY2(!db->lastError().isValid(), qPrintable(db->lastError().text()));
        const auto readThird = [&] {
            Comment *back = db->comments()->query()->where(Comment::idField() == third)->first();
            // A missing row yields the text "no row", which fails the comparison with a readable
            // message instead of following a null pointer.
            return back ? back->property(property.constData()) : QVariant(QStringLiteral("no row"));
        };
        QVariant back = readThird();
        QVERIFY2(sameValue(back, expected), qPrintable(describeValue(back)));
        // If the first assignment won, the column would hold "x". The count of 1 also shows that
        // the row is still found by its key.
        QCOMPARE(db->comments()->query()->where(Comment::idField() == third)
                         ->update((assigned = QStringLiteral("x")) & (assigned = value)),
                 1);
        back = readThird();
        QVERIFY2(sameValue(back, expected), qPrintable(describeValue(back)));
        if (!stored.isEmpty()) {
            // The raw text is read with a separate query, because the library's reader would turn
            // it into a date-time and hide its written form.
            QSqlQuery text(db->database());
            QVERIFY(text.prepare(QStringLiteral("SELECT %1 FROM comments WHERE id = ?").arg(column)));
            text.addBindValue(third.toString());
            QVERIFY(text.exec());
            QVERIFY(text.next());
            QCOMPARE(text.value(0).toString(), stored);
        }
        // In SQL nothing equals NULL, not even NULL, so a value stored as NULL can only be found
        // with an IS NULL test.
        const ConditionalPhrase byValue = orvStoredAsNull(value) ? field.isNull() : (field == value);
        // The key limits the removal to this row, and the count of 1 shows that the condition on
        // the value does match it.
        QCOMPARE(db->comments()->query()->where(byValue && Comment::idField() == third)->remove(), 1);
        dispatchDeletions();
    };
    // Picks the field phrase for the column's name. The last branch takes any other name as
    // authorId, so data for a further column needs a branch here.
    if (column == QLatin1String("message"))
        trip(Comment::messageField());
    else if (column == QLatin1String("point"))
        trip(Comment::pointField());
    else if (column == QLatin1String("postId"))
        trip(Comment::postIdField());
    else if (column == QLatin1String("saveDate"))
        trip(Comment::saveDateField());
    else
        trip(Comment::authorIdField());
}

void tst_SqliteStatements::migration_data()
{
    // In a model, * marks the key, ! a column that may not be NULL, and a number in parentheses
    // the length of a text.
    QTest::addColumn<QString>("newModel");
    QTest::addColumn<bool>("rebuilds");
    // Columns are listed in table order. One added in place comes last, as summary does after
    // title, while a newly created table has them sorted by name, capitals first.
    QTest::addColumn<QString>("expectedColumns");

    // SQLite cannot change the declared type of an existing column, so going from 50 to 100
    // characters means a rebuild.
    QTest::newRow("longer text")
            << "posts: id int*, title QString(100)!, body QString, saveDate QDateTime, isPublic bool"
            << true << "body text|id integer|isPublic int|saveDate datetime|title varchar(100)!";
    QTest::newRow("dropped column")
            << "posts: id int*, title QString(50)!, saveDate QDateTime, isPublic bool"
            << false << "id integer|isPublic int|saveDate datetime|title varchar(50)!";
    // A column that may be NULL can be added in place: the rows already there simply have no value
    // in it.
    QTest::newRow("added column")
            << "posts: id int*, title QString(50)!, body QString, saveDate QDateTime, isPublic bool, summary QString(20)"
            << false << "body text|id integer|isPublic int|saveDate datetime|title varchar(50)!|summary varchar(20)";
    QTest::newRow("dropped and added")
            << "posts: id int*, title QString(50)!, saveDate QDateTime, isPublic bool, rank int"
            << false << "id integer|isPublic int|saveDate datetime|title varchar(50)!|rank integer";
    // The four existing rows have no rank to give, so the rebuild has to fail, which the empty
    // column list announces.
    QTest::newRow("added not-null column")
            << "posts: id int*, title QString(50)!, body QString, saveDate QDateTime, isPublic bool, rank int!"
            << true << "";
    // Fails because the third row that migration() writes has a NULL body.
    QTest::newRow("not null on a column with nulls")
            << "posts: id int*, title QString(50)!, body QString!, saveDate QDateTime, isPublic bool"
            << true << "";
    QTest::newRow("nullable again")
            << "posts: id int*, title QString(50), body QString, saveDate QDateTime, isPublic bool"
            << true << "body text|id integer|isPublic int|saveDate datetime|title varchar(50)";
    // The values stay whole numbers; only the declared type changes, from int to integer.
    QTest::newRow("changed type")
            << "posts: id int*, title QString(50)!, body QString, saveDate QDateTime, isPublic int"
            << true << "body text|id integer|isPublic integer|saveDate datetime|title varchar(50)!";
    // A change of letter case alone changes nothing; with a longer column the
    // rebuilt table takes the declared spelling.
    QTest::newRow("case of a name")
            << "posts: id int*, Title QString(100)!, body QString, saveDate QDateTime, isPublic bool"
            << true << "Title varchar(100)!|body text|id integer|isPublic int|saveDate datetime";
    // SQLite cannot drop a primary key column in place. With no id in the new model, the key check
    // at the end of migration() is left out.
    QTest::newRow("dropped key column")
            << "posts: title QString(50)!, body QString, saveDate QDateTime, isPublic bool"
            << true << "body text|isPublic int|saveDate datetime|title varchar(50)!";
}

// Every row and value survives a migration on SQLite, which changes one column per
// statement and columns only by rebuilding the table.
void tst_SqliteStatements::migration()
{
    QFETCH(QString, newModel);
    QFETCH(bool, rebuilds);
    QFETCH(QString, expectedColumns);
    // No columns: the rows can't take the new schema, and the migration fails whole.
    const bool fails = expectedColumns.isEmpty();

    const DatabaseModel last = sketchModel(QStringLiteral(
            "posts: id int*, title QString(50)!, body QString, saveDate QDateTime, isPublic bool"));
    const DatabaseModel next = sketchModel(newModel);

    // The row's name goes into both the file and the connection, so no row finds a table left by
    // another.
    const QString file = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QLatin1String(".db"));
    const QString connection = QStringLiteral("migration ") + QString::fromLatin1(QTest::currentDataTag());
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        sql.setDatabaseName(file);
        QVERIFY(sql.open());

        // Logs the failure as a warning, and the rows that are meant to fail expect exactly that
        // message.
        const auto exec = [&sql](const QString &statement) {
            QSqlQuery q(sql);
            const bool ok = q.exec(statement);
            if (!ok)
                qWarning("%s\n  in: %s", qPrintable(q.lastError().text()), qPrintable(statement));
            return ok;
        };

        // Starting from an empty model, the commands create the table of the old one.
        for (const QString &s : gen->migrationCommands(DatabaseModel(), last))
            QVERIFY(exec(s));

        // Rows already in the table, as any application may have left them: written
        // with a statement of its own, its values bound in the forms the columns hold.
        const QStringList titles{QStringLiteral("it's [Post].title"), QStringLiteral("Grüße\n"),
                                 QStringLiteral("100%"), QString(50, QLatin1Char('w'))};
        // The titles hold a quote, text in field notation, non-ASCII letters with a newline, a
        // percent sign, and one title of exactly 50 characters, the old limit.
        for (int i = 0; i < titles.size(); ++i) {
            QSqlQuery q(sql);
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO posts (title, body, saveDate, isPublic) VALUES (?, ?, ?, ?)")));
            q.addBindValue(titles.at(i));
            // Index 2 gets a typed null, the one NULL body in the table.
            q.addBindValue(i == 2 ? QVariant(QVariant::String) : QVariant(QStringLiteral("body %1").arg(i)));
            // Day and hour follow the index: for 2 the text is 2018-01-03T02:00:00Z.
            q.addBindValue(QStringLiteral("2018-01-0%1T0%2:00:00Z").arg(i + 1).arg(i));
            q.addBindValue(i % 2 == 0 ? 1 : 0);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // Adds each value's type name to its text, so a number that turned into text would show
        // even if it prints the same. Sorting by title allows a comparison without the key column,
        // which one of the models drops.
        const auto snapshot = [&sql](const QStringList &columns) {
            QStringList ret;
            QSqlQuery q(sql);
            q.exec(QStringLiteral("SELECT %1 FROM posts ORDER BY title").arg(columns.join(QStringLiteral(", "))));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < columns.size(); ++i)
                    cells.append(cell(q.value(i)) + QLatin1Char(':')
                                 + QString::fromLatin1(q.value(i).typeName()));
                ret.append(cells.join(QLatin1Char('|')));
            }
            return ret;
        };

        // The columns both models have, under their old names.
        QStringList common;
        QStringList renamed;
        // Pairs columns whose names differ at most in letter case, such as title and Title. Both
        // lists grow together, so the same position means the same column in either snapshot;
        // dropped and added columns are in neither.
        for (const FieldModel *f : last.first()->fields()) {
            for (const FieldModel *n : next.first()->fields()) {
                if (f->name.compare(n->name, Qt::CaseInsensitive) == 0) {
                    common.append(f->name);
                    renamed.append(n->name);
                }
            }
        }
        const QStringList before = snapshot(common);

        const QStringList statements = gen->migrationCommands(last, next);
        QVERIFY(!statements.isEmpty());
        // A rebuild is recognised by its first statement, which creates the table posts__rebuild.
        QCOMPARE(statements.first().startsWith(QLatin1String("CREATE TABLE posts__rebuild")), rebuilds);
        // SQLite can roll back table changes too, so a migration that stops halfway can be undone
        // as a whole.
        QVERIFY(sql.transaction());
        // Has to be announced before the statements run. QtTest fails the test if the message does
        // not come, so the failure must have this very cause.
        if (fails)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("NOT NULL constraint failed")));
        bool ok = true;
        for (const QString &s : statements) {
            // Stops at the first failure, since later statements count on the earlier ones having
            // worked.
            if (!exec(s)) {
                ok = false;
                break;
            }
        }
        QCOMPARE(ok, !fails);
        QVERIFY(ok ? sql.commit() : sql.rollback());

        QStringList columns;
        QSqlQuery info(sql);
        QVERIFY(info.exec(QStringLiteral("PRAGMA table_info(posts)")));
        while (info.next())
            columns.append(info.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                           + info.value(QStringLiteral("type")).toString().toLower()
                           + (info.value(QStringLiteral("notnull")).toBool() ? QStringLiteral("!") : QString()));
        // snapshot() does not check its own query, and two empty lists would compare as equal.
        // This makes sure that all four rows were really read before the migration.
        QCOMPARE(before.size(), titles.size());
        if (fails) {
            // After the rollback the old columns and rows have to be back, with posts as the only
            // table, so no half-built copy remains.
            QCOMPARE(columns.join(QLatin1Char('|')),
                     QStringLiteral("body text|id integer|isPublic int|saveDate datetime|title varchar(50)!"));
            QCOMPARE(snapshot(common), before);
            QCOMPARE(sql.tables(), QStringList{QStringLiteral("posts")});
            return;
        }
        QCOMPARE(columns.join(QLatin1Char('|')), expectedColumns);
        // Reads the columns under their new names and compares them with the rows taken under the
        // old ones.
        QCOMPARE(snapshot(renamed), before);

        // An auto-increment key still gets its values from the database.
        if (next.first()->field(QStringLiteral("id"))) {
            QSqlQuery q(sql);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO posts (title) VALUES ('new')")));
            // Four rows were there, so the next key is 5, in a rebuilt table as well.
            QCOMPARE(q.lastInsertId().toInt(), titles.size() + 1);
        }
    }
    // Comes after the inner block so that sql and its queries are destroyed by then, as Qt
    // requires.
    QSqlDatabase::removeDatabase(connection);
}

ORV_TEST_MAIN(tst_SqliteStatements)

#include "tst_sqlite_statements.moc"
