// SPDX-License-Identifier: MIT
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlQueryModel>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "enginematrix.h"
#include "weblogtest.h"

using Orv::AssignmentPhraseList;
using Orv::Table;

using PostQuery = std::function<Orv::Query<Post> *(Orv::Query<Post> *)>;
// QTest hands data columns to a test through QVariant, so addColumn() and QFETCH need the function
// type known to the meta-type system.
Q_DECLARE_METATYPE(PostQuery)
using ScoreQuery = std::function<Orv::Query<Score> *(Orv::Query<Score> *)>;
Q_DECLARE_METATYPE(ScoreQuery)

// An entity that no database declares.
class Stray : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
public:
    // The constructor is invokable, which lets the meta-object make an instance without knowing
    // the type at compile time.
    Q_INVOKABLE explicit Stray(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// What the library logs, as "category: message".
static QStringList messages;
// The handler that was installed before collect(), filled in by initTestCase(). collect() passes
// each message on to it, so it must be set before the first message arrives.
static QtMessageHandler previousHandler = nullptr;
// Records a message and then forwards it, so the normal test output stays complete. The list is
// never trimmed here; init() and a few tests clear it to start counting afresh.
static void collect(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // The category in the context may be a null pointer, which is replaced before the text is
    // built.
    messages << QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ")
                    + msg;
    previousHandler(type, context, msg);
}

// Compares whole lines, category prefix included. The expected text must therefore carry the
// quotation marks that are part of the logged message, as in "posts.id".
static int logged(const QString &line)
{
    return messages.count(line);
}

// The loose counterpart of logged(): the category must match exactly, the rest only has to occur
// somewhere. It serves messages whose full wording depends on the engine.
static bool loggedContaining(const QString &category, const QString &part)
{
    // The const view keeps the range loop from detaching the shared list.
    for (const QString &m : qAsConst(messages))
        if (m.startsWith(category + QLatin1String(": ")) && m.contains(part))
            return true;
    return false;
}

// Turns a variant into readable text for a failure message, type and value together.
static QString describe(const QVariant &v)
{
    QString text;
    // The QDebug is a temporary that ends with this statement, and what it buffered is in the
    // string by the time it is returned.
    QDebug(&text) << v;
    return text;
}

// The first column of every row, as text ("NULL" for NULL).
static QStringList texts(Orv::Database &db, const QString &sql)
{
    return EngineConnection::orvColumn(db.database(), sql);
}

// Keeps the order of the rows, so comparing the result also checks the sorting. Each pointer must
// be non-null.
static QStringList titles(const QList<Post *> &posts)
{
    QStringList t;
    for (const Post *p : posts)
        t << p->title();
    return t;
}

// Checks queries from building to loaded objects. Around each data row init() opens a new database
// and fills it with a small known data set, and cleanup() takes it down again, so a test may
// change or drop what it likes. Expected values rest on the rows of fill(): posts have the keys 1
// to 3, comments the messages m1 to m4. queries() and joins() open a second database beside it.
// Tests that look at object lifetimes call dispatchDeletions() to let the scheduled deletions
// happen at a known point.
class tst_Query : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test runs once on each engine.
    void initTestCase_data() { orvEngineRows(); }
    void initTestCase();
    void init();
    void cleanup();

    void builders_data();
    void builders();
    void aggregates();
    void selectColumn();
    void selectColumnInOrder_data();
    void selectColumnInOrder();
    void updateRemoveInsert();
    void firstOnEmptyTable();
    void joinWithoutRelation();
    void copyAndStatement();
    void copyOfSelfDeletingQuery();
    void selectList_data();
    void selectList();
    void selfDeletion_data();
    void selfDeletion();

    void rowsWithoutJoin();
    void masterJoinedToSlaves();
    void childSetsOnFirstUse();
    void slavesJoinedToTwoMasters();
    void masterJoinedToTwoSlaveTables();
    void mastersApart_data();
    void mastersApart();
    void slavesWithMastersApart();
    void failingStatement();
    void classOutsideTheModel();
    void queries();
    void joins_data();
    void joins();

private:
    void fill();
    void seedPosts(WeblogDatabase &db, QList<Post *> *posts);
    void moveSecondComment();

    // Declared before the database and so destroyed after it.
    EngineMatrix engines;
    // Null until init() and again after cleanup(). The _data functions run before init(), so they
    // must not touch it.
    std::unique_ptr<WeblogDatabase> db;
    // Keys of the two users, made anew by each fill().
    QUuid alice, bob;
    // Keys of the comments m1 to m4 in the order they were made; fill() empties the list first,
    // since the test object is shared by all rows.
    QList<QUuid> commentIds;
    // A fixed time in whole seconds, so that rowsWithoutJoin() can compare what was stored with
    // what comes back.
    const QDateTime saveDate{QDate(2020, 1, 2), QTime(3, 4, 5)};
};

// Runs once, before the first test. The types are registered here, ahead of the first
// WeblogDatabase.
void tst_Query::initTestCase()
{
    QVERIFY(engines.isValid());
    registerWeblogTypes();
    // The tests count messages of these two categories, so their debug output has to be switched
    // on.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.query.debug=true\norv.trace.debug=true"));
    // Must happen once only: a second installation would return collect() itself as the previous
    // handler, and it would then call itself without end.
    previousHandler = qInstallMessageHandler(collect);
}

// Runs before each data row. The engine of the row is fetched first, the new database object is
// pointed at a fresh database of that engine, and only then is it opened and filled.
void tst_Query::init()
{
    ORV_FETCH_GLOBAL_ENGINE(engines);
    db.reset(new WeblogDatabase);
    engines.useFresh(*db);
    QVERIFY_SQL(db->database(), db->open());
    fill();
    // Comes last, so that what opening and filling logged does not enter the counts of the test.
    messages.clear();
}

// Undoes init() in reverse. Scheduled deletions run while the database object still exists, the
// second pass takes what the reset may have scheduled, and the databases are dropped once the
// connection's owner is gone.
void tst_Query::cleanup()
{
    dispatchDeletions();
    db.reset();
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

// Posts 1 "first" (public, three comments by alice, scores 1, 2, 4), 2 "second"
// (one comment by bob, score 5) and 3 "third" (public, nothing else).
void tst_Query::fill()
{
    // New keys are made for each run, so a test has to refer to the members and cannot write a key
    // down.
    alice = QUuid::createUuid();
    bob = QUuid::createUuid();
    const QList<QPair<QUuid, QString>> users{{alice, QStringLiteral("alice")},
                                             {bob, QStringLiteral("bob")}};
    for (const auto &u : users) {
        auto *user = new User;
        user->setId(u.first);
        user->setUsername(u.second);
        user->setPassword(QStringLiteral("secret"));
        db->users()->append(user);
    }

    commentIds.clear();
    const QStringList postTitles{QStringLiteral("first"), QStringLiteral("second"),
                                 QStringLiteral("third")};
    const QList<QList<int>> scores{{1, 2, 4}, {5}, {}};
    // Counts on across the posts: the first post gets m1, m2 and m3, the second m4. A message thus
    // names one comment in the whole database.
    int message = 0;
    for (int i = 0; i < postTitles.count(); ++i) {
        auto *post = new Post;
        post->setTitle(postTitles.at(i));
        post->setSaveDate(saveDate);
        post->setBody(QStringLiteral("body %1").arg(i + 1));
        // With i counting from 0, the second post is the one that is not public.
        post->setPublic(i != 1);
        const int comments = i == 0 ? 3 : (i == 1 ? 1 : 0);
        for (int c = 0; c < comments; ++c) {
            auto *comment = new Comment(post);
            comment->setId(QUuid::createUuid());
            comment->setMessage(QStringLiteral("m%1").arg(++message));
            comment->setSaveDate(saveDate);
            comment->setPoint(1.5);
            // The author follows the post: alice wrote all comments of the first, bob the one of
            // the second. Tests on two masters rely on this pairing.
            comment->setAuthorId(i == 0 ? alice : bob);
            commentIds << comment->id();
            // The comment gets no post key here, because the post has none before it is saved; it
            // is linked by being in the post's child set.
            post->comments()->append(comment);
        }
        for (int s : scores.at(i)) {
            auto *score = new Score(post);
            score->setScore(s);
            post->scores()->append(score);
        }
        db->posts()->append(post);
    }
    // One call writes the users and posts along with the comments and scores in the child sets.
    QVERIFY(db->saveChanges(true) > 0);
    dispatchDeletions();
    // With the saved objects gone from the set, the posts a test sees later were loaded by its own
    // query and are not leftovers of the filling.
    QCOMPARE(db->posts()->length(), 0);
}

// Each row carries a function instead of a finished query, because the database the query belongs
// to does not exist yet when the rows are made. The function gets a new query and returns it with
// its conditions added.
void tst_Query::builders_data()
{
    QTest::addColumn<PostQuery>("build");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("condition")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->where(Post::idField() > 1)->orderBy(Post::idField());
               })
            << QStringList{"second", "third"};
    // Public posts are 1 and 3, keys above 1 are 2 and 3; both conditions together leave post 3.
    QTest::newRow("where accumulates")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->where(Post::isPublicField())->where(Post::idField() > 1);
               })
            << QStringList{"third"};
    // Post 2 is not public, so it can only come back if setWhere() dropped both earlier
    // conditions.
    QTest::newRow("setWhere replaces")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->where(Post::isPublicField())
                           ->where(Post::idField() > 1)
                           ->setWhere(Post::idField() == 2);
               })
            << QStringList{"second"};
    // The first order stays the leading one. Descending by the public flag puts posts 1 and 3
    // ahead of 2, and descending by title then puts "third" before "first".
    QTest::newRow("orderBy accumulates")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->orderBy(!Post::isPublicField())->orderBy(!Post::titleField());
               })
            << QStringList{"third", "first", "second"};
    QTest::newRow("paging")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->orderBy(Post::titleField())->skip(1)->take(1);
               })
            << QStringList{"second"};
    QTest::newRow("take alone")
            << PostQuery([](Orv::Query<Post> *q) { return q->orderBy(Post::idField())->take(2); })
            << QStringList{"first", "second"};
    // Zero is a real limit and gives no rows, unlike a negative value, which means no limit.
    QTest::newRow("take none")
            << PostQuery([](Orv::Query<Post> *q) { return q->take(0); })
            << QStringList();
    // Naming the same class twice joins it once. The third post is missing because it has no
    // comment to join to, and the first appears once in spite of its three.
    QTest::newRow("joined twice")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->join<Comment>()->join<Comment>()->orderBy(Post::idField());
               })
            << QStringList{"first", "second"};
    // The cast selects the overload that takes a row. A null row adds no join, so the third post,
    // which a join to comments would drop, is still there.
    QTest::newRow("joined to no row")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->join(static_cast<Orv::Table *>(nullptr))->orderBy(Post::idField());
               })
            << QStringList{"first", "second", "third"};
    QTest::newRow("no match")
            << PostQuery([](Orv::Query<Post> *q) { return q->where(Post::idField() == 99); })
            << QStringList();
}

// Runs the row's function on a query of the current database. The loaded posts stay valid for the
// comparison because deletions are not dispatched before cleanup().
void tst_Query::builders()
{
    QFETCH(PostQuery, build);
    QFETCH(QStringList, expected);

    QCOMPARE(titles(build(db->posts()->query())->toList()), expected);
}

void tst_Query::aggregates()
{
    QCOMPARE(db->posts()->query()->count(), 3);
    // count() leaves paging out: two posts are public, although skipping five would leave none.
    QCOMPARE(db->posts()->query()->where(Post::isPublicField())->skip(5)->take(1)->count(), 2);
    // Counts joined rows, not distinct posts: three for the first post, one for the second, none
    // for the third.
    QCOMPARE(db->posts()->query()->join<Comment>()->count(), 4);
    // The condition is on the joined table, while the rows counted are comments.
    QCOMPARE(db->comments()->query()->join<Post>()->where(Post::idField() == 2)->count(), 1);

    // Scores 1, 2 and 4 of the first post: the average 2.33 comes back as an int.
    const QVariant average = db->scores()->query()->join<Post>()
                                     ->setWhere(Post::idField() == 1)
                                     ->average(Score::scoreField());
    // The type is checked on its own, since toInt() would turn a double 2.33 into 2 as well and
    // hide the difference.
    QCOMPARE(average.userType(), int(QMetaType::Int));
    QCOMPARE(average.toInt(), 2);
    QCOMPARE(db->scores()->query()->max(Score::scoreField()), QVariant(5));
    QCOMPARE(db->scores()->query()->where(Score::postIdField() == 1)->min(Score::scoreField()),
             QVariant(1));
    // Post 3 has no scores. The average over no rows comes back as 0, not as an invalid value.
    QCOMPARE(db->scores()->query()->where(Score::postIdField() == 3)->average(Score::scoreField()),
             QVariant(0));
}

void tst_Query::selectColumn()
{
    QList<int> ids = db->posts()->query()->where(Post::isPublicField())->select(Post::idField());
    // The query sets no order, so the engine may return the keys in either one.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{1, 3}));

    // Without an order it is open which row the paging picks; only the number of values can be
    // checked.
    QCOMPARE(db->posts()->query()->skip(1)->take(1)->select(Post::idField()).count(), 1);
    QCOMPARE(db->posts()->query()->take(2)->select(Post::idField()).count(), 2);
    QCOMPARE(db->scores()->query()->join<Post>()->where(Post::idField() == 2)
                     ->select(Score::scoreField()),
             QList<int>{5});
}

// Post 3 is given the scores 10, 30 and 20, in that order, so that neither order
// is the one the rows were written in.
void tst_Query::selectColumnInOrder_data()
{
    QTest::addColumn<ScoreQuery>("build");
    QTest::addColumn<QList<int>>("expected");

    // The common start of most rows. The functions capture it by value, because they run after
    // this function has returned.
    const auto third = [](Orv::Query<Score> *q) { return q->where(Score::postIdField() == 3); };
    QTest::newRow("ascending")
            << ScoreQuery([=](Orv::Query<Score> *q) { return third(q)->orderBy(Score::scoreField()); })
            << QList<int>{10, 20, 30};
    QTest::newRow("descending")
            << ScoreQuery([=](Orv::Query<Score> *q) { return third(q)->orderBy(!Score::scoreField()); })
            << QList<int>{30, 20, 10};
    QTest::newRow("descending, second")
            << ScoreQuery([=](Orv::Query<Score> *q) {
                   return third(q)->orderBy(!Score::scoreField())->skip(1)->take(1);
               })
            << QList<int>{20};
    // An offset without a limit is a case of its own, as SQLite accepts OFFSET only after a LIMIT.
    QTest::newRow("ascending, skip alone")
            << ScoreQuery([=](Orv::Query<Score> *q) {
                   return third(q)->orderBy(Score::scoreField())->skip(1);
               })
            << QList<int>{20, 30};
    QTest::newRow("descending, take alone")
            << ScoreQuery([=](Orv::Query<Score> *q) {
                   return third(q)->orderBy(!Score::scoreField())->take(2);
               })
            << QList<int>{30, 20};
    // Keys above 1 leave posts 2 and 3. Descending by post gives the scores of post 3 first, 30,
    // 20 and 10, and then the 5 of post 2.
    QTest::newRow("by a joined column, then the score")
            << ScoreQuery([](Orv::Query<Score> *q) {
                   return q->join<Post>()->where(Post::idField() > 1)
                           ->orderBy(!Post::idField())->orderBy(!Score::scoreField());
               })
            << QList<int>{30, 20, 10, 5};
    // Negative values are "not set", as -1 is.
    QTest::newRow("negative take")
            << ScoreQuery([=](Orv::Query<Score> *q) {
                   return third(q)->orderBy(Score::scoreField())->skip(1)->take(-5);
               })
            << QList<int>{20, 30};
    QTest::newRow("negative skip")
            << ScoreQuery([=](Orv::Query<Score> *q) {
                   return third(q)->orderBy(Score::scoreField())->skip(-3)->take(2);
               })
            << QList<int>{10, 20};
    // Neither value is set here, so the statement has to work without any paging: all three scores
    // come back.
    QTest::newRow("negative skip alone")
            << ScoreQuery([=](Orv::Query<Score> *q) {
                   return third(q)->orderBy(!Score::scoreField())->skip(-2);
               })
            << QList<int>{30, 20, 10};
}

// Adds the three scores to the data of fill(), then runs the row's function and selects the
// column.
void tst_Query::selectColumnInOrder()
{
    QFETCH(ScoreQuery, build);
    QFETCH(QList<int>, expected);

    for (int value : {10, 30, 20}) {
        auto *score = new Score(db.get());
        score->setScore(value);
        // The key is set directly, so no Post object has to be loaded to link the score.
        score->setPostId(3);
        db->scores()->append(score);
    }
    // The return value counts the three new rows, which shows that nothing else was waiting to be
    // saved.
    QCOMPARE(db->saveChanges(true), 3);
    dispatchDeletions();

    QCOMPARE(build(db->scores()->query())->select(Score::scoreField()), expected);
}

void tst_Query::updateRemoveInsert()
{
    // update() returns the number of rows changed, and the next query reads the title back from
    // the database.
    QCOMPARE(db->posts()->query()->where(Post::idField() == 2)
                     ->update(Post::titleField() = QStringLiteral("renamed")),
             1);
    QCOMPARE(db->posts()->query()->where(Post::idField() == 2)->first()->title(),
             QStringLiteral("renamed"));

    // The first post had three scores; what remains is the single 5 of the second post.
    QCOMPARE(db->scores()->query()->where(Score::postIdField() == 1)->remove(), 3);
    QCOMPARE(db->scores()->query()->count(), 1);

    // The & operator joins single assignments to one list. insert() returns the key the engine
    // made: fill() used 1 to 3, so the new one is 4.
    const QVariant key = db->posts()->query()->insert(
            (Post::titleField() = QStringLiteral("fourth")) & (Post::isPublicField() = true));
    QCOMPARE(key.toInt(), 4);
    Post *inserted = db->posts()->query()->where(Post::idField() == key)->first();
    QVERIFY(inserted);
    QCOMPARE(inserted->title(), QStringLiteral("fourth"));
    QVERIFY(inserted->isPublic());
}

void tst_Query::firstOnEmptyTable()
{
    // Without a condition remove() takes the whole table, here the four comments.
    QCOMPARE(db->comments()->query()->remove(), 4);
    // first() answers an empty result with a null pointer, so callers have to test it before use.
    QVERIFY(!db->comments()->query()->first());
    QCOMPARE(db->comments()->length(), 0);
}

// User and Post are linked only by way of Comment. Joining them directly logs one message and
// leaves the join out, and the query still returns both users.
void tst_Query::joinWithoutRelation()
{
    const QList<User *> users = db->users()->query()->join<Post>()->toList();
    QCOMPARE(logged(QStringLiteral("orv.query: No relation between \"User\" and \"Post\"")), 1);
    QCOMPARE(users.count(), 2);
}

void tst_Query::copyAndStatement()
{
    // The last argument turns self-deletion off. This query runs several commands and is deleted
    // by hand at the end, which a query from query() would not allow.
    auto *original = new Orv::Query<Post>(db.get(), db->posts(), false);
    original->where(Post::isPublicField())->orderBy(Post::idField());
    {
        // The copy starts with the conditions and the order of the original. What is added to it
        // stays in the copy: it returns post 3 alone, while the original still returns posts 1 and
        // 3.
        Orv::Query<Post> copy(*original);
        copy.where(Post::idField() > 1);
        QCOMPARE(titles(copy.toList()), QStringList{"third"});
    }
    QCOMPARE(titles(original->toList()), (QStringList{"first", "third"}));

    // The statement the query would run, and the same rows in an item model.
    QSqlQuery direct(db->database());
    QVERIFY2(direct.exec(original->sqlCommand()), qPrintable(direct.lastError().text()));
    QVERIFY(direct.next());
    // Result columns are named by table and column, so equal column names of joined tables can be
    // told apart.
    QCOMPARE(direct.value(QStringLiteral("posts.title")).toString(), QStringLiteral("first"));

    // The model belongs to the caller, here to the smart pointer.
    std::unique_ptr<QSqlQueryModel> model(original->toModel());
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->record(1).value(QStringLiteral("posts.title")).toString(),
             QStringLiteral("third"));
    delete original;
}

void tst_Query::copyOfSelfDeletingQuery()
{
    // where() returns the query it was called on, so the pointer is still the one that deletes
    // itself after a command.
    Orv::Query<Post> *original = db->posts()->query()->where(Post::idField() == 1);
    QPointer<Orv::QueryBase> originalAlive(original);

    // A copy is its maker's to delete, like any copied value; it may live on the stack.
    auto *copy = new Orv::Query<Post>(*original);
    QPointer<Orv::QueryBase> copyAlive(copy);
    QCOMPARE(titles(copy->toList()), QStringList{"first"});
    dispatchDeletions();
    // The copy has run a command and the deletions were dispatched, yet it lives: self-deletion is
    // not carried over to a copy.
    QVERIFY(copyAlive);
    delete copy;

    // Running the copy did not schedule the original either. That takes a command on the original
    // itself, as the next lines show.
    QVERIFY(originalAlive);
    QCOMPARE(titles(original->toList()), QStringList{"first"});
    dispatchDeletions();
    QVERIFY(!originalAlive);
}

void tst_Query::selectList_data()
{
    QTest::addColumn<bool>("withKey");
    QTest::newRow("with the key") << true;
    QTest::newRow("without the key") << false;
}

void tst_Query::selectList()
{
    QFETCH(bool, withKey);

    // Both branches must have the same type, so the single field is wrapped in a list.
    const Orv::PhraseList fields = withKey ? (Post::idField() | Post::titleField())
                                           : Orv::PhraseList(Post::titleField());
    // Three posts are expected in both rows: without the key column, rows cannot be told apart by
    // key and must not be merged into one.
    const QList<Post *> posts = db->posts()->query()->fields(fields)
                                        ->orderBy(Post::idField())->toList();
    QCOMPARE(titles(posts), (QStringList{"first", "second", "third"}));
    for (int i = 0; i < posts.count(); ++i) {
        // A key that was not selected keeps its default of 0.
        QCOMPARE(posts.at(i)->id(), withKey ? i + 1 : 0);
        // Columns outside the list keep their defaults.
        QVERIFY(posts.at(i)->body().isEmpty());
        QCOMPARE(posts.at(i)->status(), Orv::Table::FeatchedFromDB);
    }
}

// One row for each command that ends a query. The names are matched literally in selfDeletion().
void tst_Query::selfDeletion_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("toList") << "toList" << true;
    QTest::newRow("first") << "first" << true;
    QTest::newRow("select") << "select" << true;
    QTest::newRow("remove") << "remove" << true;
    QTest::newRow("update") << "update" << true;
    QTest::newRow("toModel") << "toModel" << true;
    QTest::newRow("count") << "count" << true;
    QTest::newRow("average") << "average" << true;
    QTest::newRow("insert") << "insert" << true;
}

// Runs one command on a self-deleting query and checks when the query goes away. The condition
// matches posts 1 and 2, hence the twos below.
void tst_Query::selfDeletion()
{
    QFETCH(QString, command);
    QFETCH(bool, deleted);

    Orv::Query<Post> *q = db->posts()->query()->where(Post::idField() < 3);
    QPointer<Orv::QueryBase> alive(q);
    if (command == QLatin1String("toList"))
        QCOMPARE(q->toList().count(), 2);
    else if (command == QLatin1String("first"))
        QVERIFY(q->first());
    else if (command == QLatin1String("select"))
        QCOMPARE(q->select(Post::idField()).count(), 2);
    else if (command == QLatin1String("remove"))
        QCOMPARE(q->remove(), 2);
    else if (command == QLatin1String("update"))
        QCOMPARE(q->update(Post::bodyField() = QStringLiteral("x")), 2);
    else if (command == QLatin1String("toModel"))
        delete q->toModel();
    else if (command == QLatin1String("count"))
        QCOMPARE(q->count(), 2);
    else if (command == QLatin1String("average"))
        // AVG(1, 2) is 1.5; the int result rounds it the way QVariant::toInt does.
        QCOMPARE(q->average(Post::idField()), QVariant(2));
    else if (command == QLatin1String("insert"))
        QVERIFY(q->insert(Post::titleField() = QStringLiteral("new")).isValid());

    // The deletion is only scheduled by the command. Until the event is delivered the query can
    // still be asked for its result or error.
    QVERIFY(alive);
    dispatchDeletions();
    QCOMPARE(alive.isNull(), deleted);

    // The rows went with the query; the table set never hands them out again.
    if (deleted)
        QCOMPARE(db->posts()->length(), 0);
    QVERIFY(db->posts()->toList().count() == db->posts()->length());
    // Saving after the rows are gone must not fail, which it could if the set still held pointers
    // to them.
    QVERIFY(db->saveChanges(false) >= 0);
}

void tst_Query::rowsWithoutJoin()
{
    // The argument does not limit the rows: all three come back.
    const QList<Post *> posts = db->posts()->query()->orderBy(Post::idField())->toList(1);
    QCOMPARE(titles(posts), (QStringList{"first", "second", "third"}));
    // The table set holds the very same objects in the same order, since the lists compare
    // pointers.
    QCOMPARE(db->posts()->toList(), posts);
    for (int i = 0; i < posts.count(); ++i) {
        const Post *p = posts.at(i);
        QCOMPARE(p->id(), i + 1);
        QCOMPARE(p->saveDate(), saveDate);
        QCOMPARE(p->body(), QStringLiteral("body %1").arg(i + 1));
        QCOMPARE(p->isPublic(), i != 1);
        QCOMPARE(p->status(), Orv::Table::FeatchedFromDB);
        // Loading must not count as changing, or the next save would write back rows nobody
        // touched.
        QVERIFY(p->changedProperties().isEmpty());
        // The query is the parent of the rows it loaded, which is why they disappear together with
        // it.
        QVERIFY(qobject_cast<Orv::QueryBase *>(p->parent()));
    }

    // Loaded rows save like any other once changed.
    posts.at(2)->setTitle(QStringLiteral("changed"));
    QCOMPARE(posts.at(2)->status(), Orv::Table::Modified);
    // One of three loaded rows was changed, and only that one is written.
    QCOMPARE(db->saveChanges(false), 1);
    dispatchDeletions();
    QCOMPARE(db->posts()->length(), 0);
    // The rows left the set with their query, so there is nothing more to save.
    QCOMPARE(db->saveChanges(false), 0);
    QCOMPARE(db->posts()->query()->where(Post::idField() == 3)->first()->title(),
             QStringLiteral("changed"));
}

// Joins from the master side: a result row stands for one comment, and rows with the same post key
// are gathered under one Post.
void tst_Query::masterJoinedToSlaves()
{
    const QList<Post *> posts = db->posts()->query()->join<Comment>()
                                        ->orderBy(Post::idField())->toList();
    QCOMPARE(titles(posts), (QStringList{"first", "second"}));
    // Four result rows give two posts. The first post's second and third row repeat its key, which
    // makes two messages; the fourth row starts a new post.
    QCOMPARE(logged(QStringLiteral("orv.trace: key os not changed for \"posts.id\"")), 2);
    QCOMPARE(logged(QStringLiteral("orv.trace: \"comments\" created")), 4);

    QStringList messagesSeen;
    for (int i = 0; i < posts.count(); ++i) {
        Post *p = posts.at(i);
        const QList<Comment *> comments = p->comments()->toList();
        QCOMPARE(comments.count(), i == 0 ? 3 : 1);
        for (Comment *c : comments) {
            QCOMPARE(c->post(), p);
            QCOMPARE(c->postId(), p->id());
            // The set a joined comment belongs to is that of its post.
            QCOMPARE(c->parentTableSet(), p->comments());
            QCOMPARE(c->status(), Orv::Table::FeatchedFromDB);
            QVERIFY(c->changedProperties().isEmpty());
            QCOMPARE(c->point(), 1.5);
            QVERIFY(commentIds.contains(c->id()));
            messagesSeen << c->message();
        }
    }
    // The query orders by post only, so the order of comments within a post is not fixed.
    messagesSeen.sort();
    QCOMPARE(messagesSeen, (QStringList{"m1", "m2", "m3", "m4"}));
    QCOMPARE(db->posts()->length(), 2);
    // Joined comments are filed under their posts and do not show up in the set of the database.
    QCOMPARE(db->comments()->length(), 0);

    dispatchDeletions();
    QCOMPARE(db->posts()->length(), 0);
    QCOMPARE(db->saveChanges(false), 0);
}

// A loaded row has no child set until it is asked for one or a join files a child
// row under it; the set then stays, and one taken away is not made again.
void tst_Query::childSetsOnFirstUse()
{
    // Looks at direct children only, so that sets further down, below a comment for example, are
    // not counted.
    auto childSets = [](const Post *p) {
        return p->findChildren<Orv::TableSetBase *>(QString(), Qt::FindDirectChildrenOnly).count();
    };
    const QList<Post *> posts = db->posts()->query()->join<Comment>()
                                        ->orderBy(Post::idField())->toList();
    QCOMPARE(posts.count(), 2);
    Post *first = posts.at(0);
    // The join made the set for comments; nothing has asked for the scores yet.
    QCOMPARE(childSets(first), 1);
    QCOMPARE(first->childTableSet(QStringLiteral("Comment")), first->comments());
    QCOMPARE(first->comments()->length(), 3);

    // Asking by class name makes the missing set, and the typed accessor then returns the same
    // object. It is empty, as the query did not load scores.
    Orv::TableSetBase *scores = first->childTableSet(QStringLiteral("Score"));
    QVERIFY(scores);
    QCOMPARE(scores, first->scores());
    QCOMPARE(scores->parent(), first);
    QCOMPARE(scores->childClassName(), QStringLiteral("Score"));
    QCOMPARE(first->scores()->length(), 0);
    QCOMPARE(childSets(first), 2);
    // A class that is no child of Post gives null and leaves nothing behind, so the number of sets
    // stays at 2.
    QVERIFY(!first->childTableSet(QStringLiteral("User")));
    QCOMPARE(childSets(first), 2);

    const QList<Post *> plain = db->posts()->query()->orderBy(Post::idField())->toList();
    QCOMPARE(plain.count(), 3);
    for (const Post *p : plain)
        QCOMPARE(childSets(p), 0);

    // A child row appended to a set made on first use saves with its post.
    Post *third = plain.at(2);
    auto *c = new Comment;
    c->setId(QUuid::createUuid());
    c->setMessage(QStringLiteral("late"));
    c->setAuthorId(alice);
    // The comment has no post key of its own; it is written with the key of the post whose set it
    // is in, as the count below confirms.
    third->comments()->append(c);
    third->setTitle(QStringLiteral("third, commented"));
    // The result counts the changed post but not the comment saved along with it, so the comment
    // is looked up separately.
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(db->comments()->query()->where(Comment::postIdField() == third->id())->count(), 1);

    // A deleted set is not the same as one never asked for: both ways of getting it now return
    // null instead of making a new one.
    delete third->comments();
    QVERIFY(!third->comments());
    QVERIFY(!third->childTableSet(QStringLiteral("Comment")));
    third->setTitle(QStringLiteral("third, alone"));
    QCOMPARE(db->saveChanges(false), 1);
    // The comment outlived the set it was appended to, so the test deletes it itself.
    delete c;
}

// Joins from the slave side to two tables at once. Each comment must be linked to its post and its
// author, with one object per distinct master.
void tst_Query::slavesJoinedToTwoMasters()
{
    const QList<Comment *> comments = db->comments()->query()->join<Post>()->join<User>()
                                              ->orderBy(Comment::messageField())->toList();
    QCOMPARE(comments.count(), 4);
    // Four result rows hold two different posts and two different users, and each is made once.
    QCOMPARE(logged(QStringLiteral("orv.trace: \"posts\" created")), 2);
    QCOMPARE(logged(QStringLiteral("orv.trace: \"users\" created")), 2);
    QCOMPARE(db->comments()->toList(), comments);

    Post *first = comments.at(0)->post();
    QVERIFY(first);
    QCOMPARE(first->title(), QStringLiteral("first"));
    QCOMPARE(first->status(), Orv::Table::FeatchedFromDB);
    // Posts that came in through the join are reached by their comments and are not in the set of
    // the database.
    QCOMPARE(db->posts()->length(), 0);
    for (int i = 0; i < comments.count(); ++i) {
        Comment *c = comments.at(i);
        QCOMPARE(c->message(), QStringLiteral("m%1").arg(i + 1));
        QVERIFY(c->post());
        QVERIFY(c->author());
        QCOMPARE(c->post()->title(), QLatin1String(i < 3 ? "first" : "second"));
        QCOMPARE(c->author()->username(), QLatin1String(i < 3 ? "alice" : "bob"));
        QCOMPARE(c->author()->id(), i < 3 ? alice : bob);
        // The link works in both directions, and one comment is in the child sets of two masters
        // at the same time.
        QVERIFY(c->post()->comments()->toList().contains(c));
        QVERIFY(c->author()->comments()->toList().contains(c));
    }
    // Compares pointers: the comments share one Post, not equal copies of it.
    QCOMPARE(comments.at(1)->post(), first);
    QCOMPARE(comments.at(2)->author(), comments.at(0)->author());
    QCOMPARE(first->comments()->length(), 3);

    dispatchDeletions();
    QCOMPARE(db->comments()->length(), 0);
    QCOMPARE(db->saveChanges(false), 0);
}

void tst_Query::masterJoinedToTwoSlaveTables()
{
    // Three comments times three scores: nine result rows, one post.
    const QList<Post *> posts = db->posts()->query()->join<Comment>()->join<Score>()
                                        ->where(Post::idField() == 1)->toList();
    QCOMPARE(posts.count(), 1);
    Post *post = posts.at(0);
    // Each comment occurs in three of the nine rows and must be made only the first time; the same
    // goes for the scores.
    QCOMPARE(logged(QStringLiteral("orv.trace: \"comments\" created")), 3);
    QCOMPARE(logged(QStringLiteral("orv.trace: \"scores\" created")), 3);

    const QList<Comment *> comments = post->comments()->toList();
    QStringList messagesSeen;
    for (Comment *c : comments) {
        QCOMPARE(c->post(), post);
        messagesSeen << c->message();
    }
    messagesSeen.sort();
    QCOMPARE(messagesSeen, (QStringList{"m1", "m2", "m3"}));

    QList<int> scores;
    for (Score *s : post->scores()->toList()) {
        QCOMPARE(s->post(), post);
        scores << s->score();
    }
    std::sort(scores.begin(), scores.end());
    QCOMPARE(scores, (QList<int>{1, 2, 4}));
}

// m2 goes to the second post and to bob: by message, comments then alternate between
// the posts and between the authors.
void tst_Query::moveSecondComment()
{
    // Afterwards m1 and m3 belong to the first post and alice, m2 and m4 to the second post and
    // bob. The count of 1 makes sure the move took place.
    QCOMPARE(db->comments()->query()->where(Comment::messageField() == QStringLiteral("m2"))
                     ->update((Comment::postIdField() = 2) & (Comment::authorIdField() = bob)),
             1);
    // The messages of the update itself must not enter the counts of the calling test.
    messages.clear();
}

// repeatedPosts is the number of result rows less the number of posts. By message there are 4 rows
// for 2 posts, so 2. With scores m1 and m3 give three rows each, m2 and m4 one each: 8 rows, so 6.
void tst_Query::mastersApart_data()
{
    QTest::addColumn<PostQuery>("build");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("repeatedPosts");

    QTest::newRow("by message")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->join<Comment>()->orderBy(Comment::messageField());
               })
            << QStringList{"first: m1 m3", "second: m2 m4"} << 2;
    // Posts come in the order of their first row. Descending starts with m4, so the second post
    // leads.
    QTest::newRow("by message, descending")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->join<Comment>()->orderBy(!Comment::messageField());
               })
            << QStringList{"second: m2 m4", "first: m1 m3"} << 2;
    // m1 with each score of the first post, m2 with 5, m3 with the first post's
    // scores again, m4 with 5.
    QTest::newRow("with scores, by message")
            << PostQuery([](Orv::Query<Post> *q) {
                   return q->join<Comment>()->join<Score>()
                           ->orderBy(Comment::messageField() | Score::scoreField());
               })
            << QStringList{"first: m1 m3 / 1 2 4", "second: m2 m4 / 5"} << 6;
}

// However the rows of a post are spread over the result, the post is made once and
// holds all of its comments.
void tst_Query::mastersApart()
{
    QFETCH(PostQuery, build);
    QFETCH(QStringList, expected);
    QFETCH(int, repeatedPosts);
    moveSecondComment();

    const QList<Post *> posts = build(db->posts()->query())->toList();
    QStringList seen;
    for (Post *p : posts) {
        // Builds a line such as "first: m1 m3 / 1 2 4". Comments and scores are sorted, so that
        // only the grouping is compared and not the order within a set.
        QStringList m;
        for (Comment *c : p->comments()->toList()) {
            QCOMPARE(c->post(), p);
            QCOMPARE(c->parentTableSet(), p->comments());
            m << c->message();
        }
        m.sort();
        QList<int> scores;
        for (Score *s : p->scores()->toList()) {
            QCOMPARE(s->post(), p);
            scores << s->score();
        }
        std::sort(scores.begin(), scores.end());
        QString text = p->title() + QLatin1String(": ") + m.join(QLatin1Char(' '));
        if (!scores.isEmpty()) {
            text += QLatin1String(" /");
            for (int s : qAsConst(scores))
                text += QLatin1Char(' ') + QString::number(s);
        }
        seen << text;
    }
    QCOMPARE(seen, expected);
    QCOMPARE(db->posts()->length(), 2);
    // Four comments in each data row, even where the scores spread them over eight result rows.
    QCOMPARE(logged(QStringLiteral("orv.trace: \"comments\" created")), 4);
    QCOMPARE(logged(QStringLiteral("orv.trace: key os not changed for \"posts.id\"")),
             repeatedPosts);
}

// The same spread seen from the comments: by message the masters alternate, so neither post nor
// author can be recognised by comparing with the previous row alone.
void tst_Query::slavesWithMastersApart()
{
    moveSecondComment();
    const QList<Comment *> comments = db->comments()->query()->join<Post>()->join<User>()
                                              ->orderBy(Comment::messageField())->toList();
    QCOMPARE(comments.count(), 4);
    QCOMPARE(logged(QStringLiteral("orv.trace: \"posts\" created")), 2);
    QCOMPARE(logged(QStringLiteral("orv.trace: \"users\" created")), 2);

    for (int i = 0; i < comments.count(); ++i) {
        const Comment *c = comments.at(i);
        QCOMPARE(c->message(), QStringLiteral("m%1").arg(i + 1));
        QVERIFY(c->post());
        QVERIFY(c->author());
        // Even positions are m1 and m3 of the first post, odd ones m2 and m4 of the second.
        QCOMPARE(c->post()->title(), QLatin1String(i % 2 ? "second" : "first"));
        QCOMPARE(c->author()->username(), QLatin1String(i % 2 ? "bob" : "alice"));
        QCOMPARE(c->post()->comments()->length(), 2);
        QCOMPARE(c->author()->comments()->length(), 2);
    }
    QCOMPARE(comments.at(2)->post(), comments.at(0)->post());
    QCOMPARE(comments.at(3)->post(), comments.at(1)->post());
    QCOMPARE(comments.at(2)->author(), comments.at(0)->author());
    QCOMPARE(comments.at(3)->author(), comments.at(1)->author());
}

void tst_Query::failingStatement()
{
    // With the table gone, the statement is well formed but refused by the engine.
    db->exec(QStringLiteral("DROP TABLE comments"));
    Orv::Query<Comment> *q = db->comments()->query()->join<Post>();
    QPointer<Orv::QueryBase> alive(q);
    QVERIFY(q->toList().isEmpty());
    // Each engine's own words for it.
    const QString missing = engines.isSqlite() ? QStringLiteral("no such table")
            : engines.isPostgres() ? QStringLiteral("does not exist") : QStringLiteral("doesn't exist");
    QVERIFY2(loggedContaining(QStringLiteral("orv.query"), missing), qPrintable(messages.join(QLatin1Char('\n'))));
    // The failure is no empty result, and it outlives the query.
    QVERIFY(q->lastError().isValid());
    // The database keeps the error too, for callers whose query has already been deleted.
    QVERIFY2(db->lastError().text().contains(missing), qPrintable(db->lastError().text()));
    // Released like any other command's query.
    dispatchDeletions();
    QVERIFY(!alive);
    QCOMPARE(db->comments()->length(), 0);
}

void tst_Query::classOutsideTheModel()
{
    // Already the construction logs a message that names the class. Without self-deletion, one
    // query can go through all the commands below.
    auto *q = new Orv::Query<Stray>(db.get(), nullptr, false);
    QVERIFY(loggedContaining(QStringLiteral("orv.query"), QStringLiteral("\"Stray\"")));
    messages.clear();

    // Commands on such a query give their failure value: an empty list, a null pointer, an invalid
    // variant, or -1 where 0 would mean that no row matched.
    QVERIFY(q->where(Stray::idField() == 1)->join<Post>()->toList().isEmpty());
    QVERIFY(!q->first());
    QCOMPARE(q->count(), -1);
    QVERIFY(!q->average(Stray::idField()).isValid());
    QVERIFY(!q->max(Stray::idField()).isValid());
    QVERIFY(q->select(Stray::idField()).isEmpty());
    QCOMPARE(q->update(Stray::idField() = 2), -1);
    QCOMPARE(q->remove(), -1);
    QVERIFY(!q->insert(Stray::idField() = 2).isValid());
    QVERIFY(q->sqlCommand().isEmpty());
    QVERIFY(!q->toModel());
    // Nothing reached the database.
    QVERIFY(!loggedContaining(QStringLiteral("orv.sql"), QString()));
    delete q;
}

// Writes p1 to p5, dated 1 to 5 January 2021 at 8:00, the odd ones public. The caller's list keeps
// the pointers, whose keys are filled in by the save.
void tst_Query::seedPosts(WeblogDatabase &db, QList<Post *> *posts)
{
    for (int i = 1; i <= 5; ++i) {
        auto *p = new Post(&db);
        p->setTitle(QStringLiteral("p%1").arg(i));
        p->setSaveDate(QDateTime(QDate(2021, 1, i), QTime(8, 0)));
        p->setPublic(i % 2 == 1);
        db.posts()->append(p);
        posts->append(p);
    }
    QCOMPARE(db.saveChanges(false), 5);
}


void tst_Query::queries()
{
    // On a database of its own, without the posts that init() wrote.
    WeblogDatabase weblog;
    engines.useFresh(weblog);
    QVERIFY_SQL(weblog.database(), weblog.open());
    QList<Post *> posts;
    seedPosts(weblog, &posts);
    // A failed check inside seedPosts() leaves only that function, so the caller has to stop by
    // itself.
    if (QTest::currentTestFailed())
        return;
    // Written out of order, so that neither order is the one they were written in.
    for (int value : {10, 36, 20}) {
        auto *score = new Score(&weblog);
        score->setScore(value);
        score->setPostId(posts.first()->id());
        weblog.scores()->append(score);
    }
    QCOMPARE(weblog.saveChanges(false), 3);

    // Public, and either p1 or one of the last two; the second where() adds to the first.
    QCOMPARE(titles(weblog.posts()->query()
                    ->where(Post::isPublicField()
                            && (Post::titleField() == QStringLiteral("p1")
                                || Post::idField() >= posts.at(3)->id()))
                    ->where(Post::titleField().like(QStringLiteral("p%")))
                    ->orderBy(Post::idField())
                    ->toList()),
             (QStringList{"p1", "p5"}));
    QCOMPARE(titles(weblog.posts()->query()->orderBy(!Post::saveDateField())->toList()),
             (QStringList{"p5", "p4", "p3", "p2", "p1"}));
    QCOMPARE(titles(weblog.posts()->query()->orderBy(Post::idField())->skip(1)->take(2)->toList()),
             (QStringList{"p2", "p3"}));
    // A limit beyond the end is no error; the two remaining posts are returned.
    QCOMPARE(titles(weblog.posts()->query()->orderBy(Post::idField())->skip(3)->take(10)->toList()),
             (QStringList{"p4", "p5"}));
    QCOMPARE(titles(weblog.posts()->query()->orderBy(Post::idField())->skip(3)->toList()),
             (QStringList{"p4", "p5"}));
    QCOMPARE(titles(weblog.posts()->query()->orderBy(!Post::idField())->take(2)->toList()),
             (QStringList{"p5", "p4"}));
    // Skipping exactly as many rows as there are gives an empty list.
    QVERIFY(weblog.posts()->query()->skip(5)->toList().isEmpty());
    const QDateTime third(QDate(2021, 1, 3), QTime(8, 0));
    // The comparison is strict and the time is that of p3, so p3 itself is left out.
    QCOMPARE(titles(weblog.posts()->query()->where(Post::saveDateField() > third)
                    ->orderBy(Post::idField())->toList()),
             (QStringList{"p4", "p5"}));

    // The shift is applied to the column. p3 becomes 5 January 8:00, which equals the limit and
    // fails, while p4 and p5 lie beyond it.
    QCOMPARE(titles(weblog.posts()->query()
                    ->where(Post::saveDateField().addDays(2) > QDateTime(QDate(2021, 1, 5), QTime(8, 0)))
                    ->orderBy(Post::idField())->toList()),
             (QStringList{"p4", "p5"}));
    // One hour earlier, p2 is at 7:00 on 2 January and just below 7:30; unshifted, at 8:00, it
    // would not match.
    QCOMPARE(titles(weblog.posts()->query()
                    ->where(Post::saveDateField().addHours(-1) < QDateTime(QDate(2021, 1, 2), QTime(7, 30)))
                    ->orderBy(Post::idField())->toList()),
             (QStringList{"p1", "p2"}));
    QCOMPARE(titles(weblog.posts()->query()->where(Post::idField().in({posts.at(1)->id(), posts.at(4)->id()}))
                    ->orderBy(Post::idField())->toList()),
             (QStringList{"p2", "p5"}));

    QCOMPARE(weblog.posts()->query()->where(Post::isPublicField())->count(), 3);
    QCOMPARE(weblog.posts()->query()->where(!Post::isPublicField())->skip(1)->take(1)->count(), 2);

    const QVariant average = weblog.scores()->query()->where(Score::postIdField() == posts.first()->id())
            ->average(Score::scoreField());
    // 10, 36 and 20 add up to 66, so the average is exactly 22 and no rounding is involved.
    QCOMPARE(average, QVariant(22));

    QCOMPARE(weblog.scores()->query()->orderBy(Score::scoreField())->select(Score::scoreField()),
             (QList<int>{10, 20, 36}));
    QCOMPARE(weblog.scores()->query()->orderBy(!Score::scoreField())->skip(1)->take(1)
             ->select(Score::scoreField()),
             QList<int>{20});
    QCOMPARE(weblog.scores()->query()->orderBy(!Score::scoreField())->select(Score::scoreField()),
             (QList<int>{36, 20, 10}));
    // The condition leaves 20 and 36, and skipping applies to what is left.
    QCOMPARE(weblog.scores()->query()->where(Score::scoreField() > 15)->orderBy(Score::scoreField())
             ->skip(1)->select(Score::scoreField()),
             QList<int>{36});
    // Without an order only the counts are known.
    const QList<int> skipped = weblog.scores()->query()->where(Score::scoreField() > 15)->skip(1)
            ->select(Score::scoreField());
    QCOMPARE(skipped.size(), 1);
    QVERIFY2(skipped.first() == 20 || skipped.first() == 36, qPrintable(QString::number(skipped.first())));
    QCOMPARE(weblog.scores()->query()->take(2)->select(Score::scoreField()).size(), 2);
    // Negative values are "not set", as -1 is: the server never sees a negative LIMIT or OFFSET.
    QCOMPARE(weblog.scores()->query()->orderBy(Score::scoreField())->skip(1)->take(-5)
             ->select(Score::scoreField()),
             (QList<int>{20, 36}));
    QCOMPARE(weblog.scores()->query()->orderBy(Score::scoreField())->skip(-3)->take(2)
             ->select(Score::scoreField()),
             (QList<int>{10, 20}));
    QCOMPARE(titles(weblog.posts()->query()->orderBy(!Post::idField())->skip(-2)->take(-1)->toList()),
             (QStringList{"p5", "p4", "p3", "p2", "p1"}));

    QCOMPARE(weblog.posts()->query()->where(!Post::isPublicField())
             ->update(AssignmentPhraseList(Post::bodyField() = QStringLiteral("hidden"))),
             2);
    // Reads the table with plain SQL, so the check does not depend on the query class that made
    // the change.
    QCOMPARE(texts(weblog, QStringLiteral("SELECT title FROM posts WHERE body = 'hidden' ORDER BY id")),
             (QStringList{"p2", "p4"}));

    QCOMPARE(weblog.scores()->query()->where(Score::scoreField() > 15)->remove(), 2);
    QCOMPARE(texts(weblog, QStringLiteral("SELECT score FROM scores")), QStringList{"10"});

    const QVariant key = weblog.posts()->query()->insert(
                (Post::titleField() = QStringLiteral("inserted")) & (Post::isPublicField() = true));
    // The engine counts on from the last post that was saved.
    QCOMPARE(key.toInt(), posts.last()->id() + 1);
    Post *inserted = weblog.posts()->query()->where(Post::idField() == key)->first();
    QVERIFY(inserted);
    QCOMPARE(inserted->title(), QStringLiteral("inserted"));
    QCOMPARE(inserted->isPublic(), true);

    // A table whose keys the engine does not make reports no new key.
    const QUuid userId = QUuid::createUuid();
    const QVariant noKey = weblog.users()->query()->insert(
                (User::idField() = userId) & (User::usernameField() = QStringLiteral("bob"))
                & (User::passwordField() = QStringLiteral("pw")));
    // On failure the message shows the variant that came back instead of an invalid one.
    QVERIFY2(!noKey.isValid(), qPrintable(describe(noKey)));
    User *bob = weblog.users()->query()->where(User::idField() == userId)->first();
    QVERIFY(bob);
    QCOMPARE(bob->username(), QStringLiteral("bob"));

    QVERIFY(!weblog.posts()->query()->where(Post::titleField() == QStringLiteral("nothing"))->first());
    QVERIFY(!weblog.posts()->query()->skip(100)->take(1)->toList().size());
}

// By message alone, the rows of post A are not together: m1 (A), m2 (B), m3 (A), m4 (A).

// By message alone, the rows of post A are not together: m1 (A), m2 (B), m3 (A), m4 (A).
void tst_Query::joins_data()
{
    // Decides whether the result rows of one post follow each other or are split by a row of
    // another.
    QTest::addColumn<bool>("postsApart");
    QTest::newRow("by post") << false;
    QTest::newRow("by message") << true;
}

void tst_Query::joins()
{
    QFETCH(bool, postsApart);
    // On a database of its own, without the posts that init() wrote.
    WeblogDatabase weblog;
    engines.useFresh(weblog);
    QVERIFY_SQL(weblog.database(), weblog.open());

    // The messages are dealt out so that sorting by them separates the comments of A; C has none
    // and has to drop out of the join.
    const struct { const char *title; QList<const char *> messages; } data[] = {
        {"A", {"m1", "m3", "m4"}}, {"B", {"m2"}}, {"C", {}}};
    for (const auto &d : data) {
        auto *p = new Post(&weblog);
        p->setTitle(QString::fromLatin1(d.title));
        weblog.posts()->append(p);
        for (const char *m : d.messages) {
            auto *c = new Comment(p);
            c->setId(QUuid::createUuid());
            c->setMessage(QString::fromLatin1(m));
            p->comments()->append(c);
        }
    }
    // Counts the three posts; the four comments saved with them are not in the number.
    QCOMPARE(weblog.saveChanges(false), 3);
    dispatchDeletions();

    // From the posts: each post once, its comments in its child set.
    const Orv::PhraseList order = postsApart ? Orv::PhraseList(Comment::messageField())
                                             : Post::idField() | Comment::messageField();
    const QList<Post *> posts = weblog.posts()->query()->join<Comment>()->orderBy(order)->toList();
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.at(0)->title(), QStringLiteral("A"));
    QCOMPARE(posts.at(1)->title(), QStringLiteral("B"));
    // This local list hides the one the log is collected in.
    QStringList messages;
    for (Comment *c : posts.at(0)->comments()->toList()) {
        messages << c->message();
        QCOMPARE(c->post(), posts.at(0));
        QCOMPARE(c->postId(), posts.at(0)->id());
        QCOMPARE(c->status(), Table::FeatchedFromDB);
    }
    // Not sorted before comparing: the child set must hold the comments in the order of the result
    // rows, in both data rows.
    QCOMPARE(messages, (QStringList{"m1", "m3", "m4"}));
    QCOMPARE(posts.at(1)->comments()->length(), 1);
    QCOMPARE(posts.at(1)->comments()->at(0)->message(), QStringLiteral("m2"));

    // From the comments: each post is made once and linked to each of its comments.
    Orv::Query<Comment> *fromComments = weblog.comments()->query()->join<Post>();
    // Narrows one data row to the comments of A, so the condition on a joined column is tried as
    // well; the other keeps all four.
    if (!postsApart)
        fromComments->where(Post::titleField() == QStringLiteral("A"));
    const QList<Comment *> comments = fromComments->orderBy(Comment::messageField())->toList();
    QCOMPARE(comments.size(), postsApart ? 4 : 3);
    Post *post = comments.first()->post();
    QVERIFY(post);
    QCOMPARE(post->title(), QStringLiteral("A"));
    QStringList titles;
    for (Comment *c : comments) {
        QVERIFY(c->post());
        // Holds in both directions: a comment of A points to this very object, and a comment of B
        // to another one.
        QCOMPARE(c->post() == post, c->post()->title() == QLatin1String("A"));
        titles << c->post()->title();
    }
    QCOMPARE(titles, postsApart ? (QStringList{"A", "B", "A", "A"}) : (QStringList{"A", "A", "A"}));
    QCOMPARE(comments.last()->message(), QStringLiteral("m4"));
    // The set of A has its three comments whether or not B's row came in between.
    QCOMPARE(post->comments()->length(), 3);
}


// Two classes with Q_OBJECT are declared in this source file itself, so the moc output has to be
// included below.
ORV_TEST_MAIN(tst_Query)

#include "tst_query.moc"
