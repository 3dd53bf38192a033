// SPDX-License-Identifier: MIT
// Rows saved inside the application's own transaction: their state follows the
// transaction, so that whatever ends it, the next save writes what the database
// lacks, every row once.
#include <QtCore/QPointer>
#include <QtCore/QScopedPointer>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "enginematrix.h"
#include "logcapture.h"
#include "weblogtest.h"

using Orv::Table;

namespace {

Post *newPost(WeblogDatabase &db, int i)
{
    auto *post = new Post(&db);
    post->setTitle(QStringLiteral("post %1").arg(i));
    post->setBody(QStringLiteral("body %1").arg(i));
    db.posts()->append(post);
    return post;
}

Comment *newComment(Post *post, int i)
{
    auto *c = new Comment(post);
    c->setId(QUuid::createUuid());
    c->setMessage(QStringLiteral("comment %1").arg(i));
    post->comments()->append(c);
    return c;
}

// id -> "title|body" of every stored post.
QHash<int, QString> storedPosts(const EngineConnection &in)
{
    QSqlQuery q(in.db());
    QHash<int, QString> stored;
    if (!q.exec(QStringLiteral("SELECT id, title, body FROM posts")))
        return stored;
    while (q.next())
        stored.insert(q.value(0).toInt(), q.value(1).toString() + QLatin1Char('|') + q.value(2).toString());
    return stored;
}

QHash<int, QString> expectedPosts(const QList<Post *> &posts)
{
    QHash<int, QString> expected;
    for (const Post *p : posts)
        expected.insert(p->id(), p->title() + QLatin1Char('|') + p->body());
    return expected;
}

} // namespace

class tst_Transactions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void failedSaveThenEnd_data();
    void failedSaveThenEnd();
    void retryInFailedTransactionIsRefused_data() { orvNotNullRows(); }
    void retryInFailedTransactionIsRefused();
    void rollbackAfterSuccessfulSave_data() { orvEngineRows(); }
    void rollbackAfterSuccessfulSave();
    void stackedSavesRollBack_data() { orvEngineRows(); }
    void stackedSavesRollBack();
    void cleanUpWaitsForCommit_data() { orvEngineRows(); }
    void cleanUpWaitsForCommit();
    void rowsDestroyedBeforeTheEnd_data() { orvEngineRows(); }
    void rowsDestroyedBeforeTheEnd();
    void changeAfterReleaseWarns_data() { orvEngineRows(); }
    void changeAfterReleaseWarns();
    void transactionEndsWithTheConnection_data();
    void transactionEndsWithTheConnection();

private:
    EngineMatrix engines;
};

void tst_Transactions::initTestCase()
{
    registerWeblogTypes();
    QVERIFY(engines.isValid());
}

void tst_Transactions::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

void tst_Transactions::failedSaveThenEnd_data()
{
    orvAddEngineColumn();
    QTest::addColumn<bool>("byCommit");
    for (const OrvEngineKind &k : orvEngineKinds()) {
        QTest::newRow(qPrintable(QStringLiteral("%1, commit").arg(QLatin1String(k.tag))))
                << QString::fromLatin1(k.driver) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, rollback").arg(QLatin1String(k.tag))))
                << QString::fromLatin1(k.driver) << false;
    }
}

// In one transaction a save succeeds and the next fails in the middle of thousands
// of rows; the application mends the row and tries again before it ends the
// transaction. Whether it then commits (which rolls back) or rolls back, every row
// is new again, and the next save, in a transaction of its own or in none, writes
// each of them once.
void tst_Transactions::failedSaveThenEnd()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(bool, byCommit);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    QVERIFY_SQL(db, db.transaction());
    QList<Post *> earlier;
    for (int i = 0; i < 500; ++i)
        earlier << newPost(db, 10000 + i);
    QCOMPARE(db.saveChanges(false), earlier.size());

    QList<Post *> posts;
    const int rows = 3050;
    for (int i = 0; i < rows / 2; ++i)
        posts << newPost(db, i);
    // No title for a NOT NULL column: its statement fails, in the middle of the save.
    auto *bad = new Post(&db);
    bad->setBody(QStringLiteral("no title"));
    db.posts()->append(bad);
    posts << bad;
    for (int i = rows / 2 + 1; i < rows; ++i)
        posts << newPost(db, i);

    {
        LogCapture log;
        QCOMPARE(db.saveChanges(false), -1);
    }
    for (const Post *p : qAsConst(posts)) {
        QCOMPARE(p->status(), Table::Added);
        QCOMPARE(p->id(), 0);
    }
    bad->setTitle(QStringLiteral("mended"));
    {
        LogCapture log;
        // Would be rolled back whatever it wrote.
        QCOMPARE(db.saveChanges(false), -1);
        if (byCommit) {
            QVERIFY(!db.commit());
            QCOMPARE(db.lastError().type(), QSqlError::TransactionError);
        } else {
            QVERIFY_SQL(db, db.rollback());
        }
    }
    posts << earlier;
    for (const Post *p : qAsConst(posts)) {
        QCOMPARE(p->status(), Table::Added);
        QCOMPARE(p->id(), 0);
    }
    {
        QScopedPointer<EngineConnection> in(engines.inspect(name));
        QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 0);
    }

    // After a commit, a save of its own; after a rollback, in a new transaction.
    if (!byCommit)
        QVERIFY_SQL(db, db.transaction());
    QCOMPARE(db.saveChanges(false), posts.size());
    if (!byCommit)
        QVERIFY_SQL(db, db.commit());
    QScopedPointer<EngineConnection> in(engines.inspect(name));
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), posts.size());
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(DISTINCT id) FROM posts")).toInt(), posts.size());
    QCOMPARE(storedPosts(*in), expectedPosts(posts));
    QCOMPARE(bad->title(), QStringLiteral("mended"));
}

// Inside a failed transaction nothing more is written: every way of saving refuses
// and says what to do, and the rows keep their changes for the save after it.
void tst_Transactions::retryInFailedTransactionIsRefused()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, notNull);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    QVERIFY_SQL(db, db.transaction());
    Post *good = newPost(db, 1);
    QCOMPARE(db.saveChanges(false), 1);
    const int goodId = good->id();
    QVERIFY(goodId > 0);
    auto *bad = new Post(&db);
    bad->setBody(QStringLiteral("no title"));
    db.posts()->append(bad);
    {
        LogCapture log;
        QCOMPARE(db.saveChanges(false), -1);
    }
    bad->setTitle(QStringLiteral("mended"));

    LogCapture log;
    QCOMPARE(db.saveChanges(false), -1);
    QCOMPARE(db.lastError().type(), QSqlError::TransactionError);
    QVERIFY2(db.lastError().text().contains(QStringLiteral("roll it back")), qPrintable(db.lastError().text()));
    // The failure that made it so.
    QVERIFY2(db.lastError().text().contains(notNull), qPrintable(db.lastError().text()));
    QCOMPARE(log.startingWith(QtWarningMsg, "orv.table", QStringLiteral("The transaction has failed")).size(), 1);
    QCOMPARE(db.posts()->save(&db, false), -1);
    QCOMPARE(db.lastError().type(), QSqlError::TransactionError);
    QCOMPARE(bad->save(&db), -1);
    QCOMPARE(db.lastError().type(), QSqlError::TransactionError);
    // Nothing was marked saved: the earlier save stands until the transaction ends.
    QCOMPARE(bad->status(), Table::Added);
    QCOMPARE(bad->id(), 0);
    QCOMPARE(good->status(), Table::FeatchedFromDB);
    QCOMPARE(good->id(), goodId);

    QVERIFY_SQL(db, db.rollback());
    QCOMPARE(good->status(), Table::Added);
    QCOMPARE(good->id(), 0);
    // A new transaction saves again.
    QVERIFY_SQL(db, db.transaction());
    QCOMPARE(db.saveChanges(false), 2);
    QVERIFY_SQL(db, db.commit());
    QScopedPointer<EngineConnection> in(engines.inspect(name));
    QCOMPARE(in->column(QStringLiteral("SELECT title FROM posts ORDER BY title")),
             (QStringList{"mended", "post 1"}));
}

// The caller rolls back a save that succeeded: new rows are new again without
// keys (their children without their parent's), changed rows changed with the same
// columns, deleted rows deleted; the next save writes all of it once.
void tst_Transactions::rollbackAfterSuccessfulSave()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    QList<Post *> stored;
    for (int i = 0; i < 1000; ++i)
        stored << newPost(db, i);
    QCOMPARE(db.saveChanges(false), stored.size());

    QList<Post *> changed, deleted, added;
    QList<Comment *> comments;
    QHash<Post *, int> keys;
    for (int i = 0; i < stored.size(); ++i) {
        Post *p = stored.at(i);
        keys.insert(p, p->id());
        if (i % 2 == 0) {
            p->setTitle(QStringLiteral("changed %1").arg(i));
            changed << p;
        } else if (i % 5 == 1) {
            p->setStatus(Table::Deleted);
            deleted << p;
        }
    }
    for (int i = 0; i < 2000; ++i) {
        Post *p = newPost(db, 1000 + i);
        added << p;
        if (i % 100 == 0)
            comments << newComment(p, i);
    }
    const int written = changed.size() + deleted.size() + added.size();

    QVERIFY_SQL(db, db.transaction());
    QCOMPARE(db.saveChanges(false), written);
    QVERIFY(added.first()->id() > 0);
    QCOMPARE(comments.first()->postId(), added.first()->id());
    QVERIFY_SQL(db, db.rollback());

    for (Post *p : qAsConst(added)) {
        QCOMPARE(p->status(), Table::Added);
        QCOMPARE(p->id(), 0);
    }
    for (const Comment *c : qAsConst(comments)) {
        QCOMPARE(c->status(), Table::Added);
        QCOMPARE(c->postId(), 0);
    }
    for (Post *p : qAsConst(changed)) {
        QCOMPARE(p->status(), Table::Modified);
        QCOMPARE(p->changedProperties().contains(QStringLiteral("title")), true);
        QCOMPARE(p->id(), keys.value(p));
    }
    for (Post *p : qAsConst(deleted))
        QCOMPARE(p->status(), Table::Deleted);

    QCOMPARE(db.saveChanges(false), written);
    QScopedPointer<EngineConnection> in(engines.inspect(name));
    QList<Post *> kept = changed + added;
    for (Post *p : qAsConst(stored))
        if (!changed.contains(p) && !deleted.contains(p))
            kept << p;
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), kept.size());
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(DISTINCT id) FROM posts")).toInt(), kept.size());
    QCOMPARE(storedPosts(*in), expectedPosts(kept));
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM comments")).toInt(), comments.size());
    for (const Comment *c : qAsConst(comments))
        QCOMPARE(in->scalar(QStringLiteral("SELECT postId FROM comments WHERE message = '%1'")
                            .arg(c->message())).toInt(),
                 qobject_cast<Post *>(c->parent())->id());
}

// Several saves in one transaction, through every way of saving, rolled back
// together: every row as it was before the first of them.
void tst_Transactions::stackedSavesRollBack()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    Post *kept = newPost(db, 0);
    Post *gone = newPost(db, 1);
    QCOMPARE(db.saveChanges(false), 2);
    const int keptId = kept->id();
    kept->setTitle(QStringLiteral("changed before"));

    QVERIFY_SQL(db, db.transaction());
    Post *first = newPost(db, 2);
    first->setBody(QString());
    QCOMPARE(db.saveChanges(false), 2);        // first, kept
    first->setBody(QStringLiteral("body after the first save"));
    Post *second = newPost(db, 3);
    QCOMPARE(db.posts()->save(&db, false), 2); // first again, second
    gone->setStatus(Table::Deleted);
    QCOMPARE(gone->save(&db), 1);
    kept->setBody(QStringLiteral("changed inside"));
    QCOMPARE(db.saveChanges(false), 1);        // kept again
    QVERIFY_SQL(db, db.rollback());

    QCOMPARE(first->status(), Table::Added);
    QCOMPARE(first->id(), 0);
    // What it had before the first save and what changed since.
    QCOMPARE(first->changedProperties().contains(QStringLiteral("title")), true);
    QCOMPARE(first->changedProperties().contains(QStringLiteral("body")), true);
    QCOMPARE(second->status(), Table::Added);
    QCOMPARE(second->id(), 0);
    QCOMPARE(gone->status(), Table::Deleted);
    QCOMPARE(kept->status(), Table::Modified);
    QCOMPARE(kept->id(), keptId);
    QCOMPARE(kept->changedProperties().contains(QStringLiteral("title")), true);
    QCOMPARE(kept->changedProperties().contains(QStringLiteral("body")), true);
    {
        QScopedPointer<EngineConnection> in(engines.inspect(name));
        QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 2);
    }

    QCOMPARE(db.saveChanges(false), 4);
    QScopedPointer<EngineConnection> in(engines.inspect(name));
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(DISTINCT id) FROM posts")).toInt(), 3);
    QCOMPARE(storedPosts(*in), expectedPosts({kept, first, second}));
}

// saveChanges(true) inside a transaction empties the sets at once, but the rows
// live until the commit: a rollback lists them again, new as before.
void tst_Transactions::cleanUpWaitsForCommit()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    QList<QPointer<Post>> posts;
    for (int i = 0; i < 500; ++i)
        posts << newPost(db, i);
    Comment *comment = newComment(posts.first(), 0);

    QVERIFY_SQL(db, db.transaction());
    QCOMPARE(db.saveChanges(true), posts.size());
    QCOMPARE(db.posts()->length(), 0);
    dispatchDeletions();
    for (const QPointer<Post> &p : qAsConst(posts))
        QVERIFY(p);
    QVERIFY_SQL(db, db.rollback());

    QCOMPARE(db.posts()->length(), posts.size());
    for (int i = 0; i < posts.size(); ++i) {
        QCOMPARE(db.posts()->at(i), posts.at(i).data());
        QCOMPARE(posts.at(i)->status(), Table::Added);
        QCOMPARE(posts.at(i)->id(), 0);
    }
    QCOMPARE(comment->postId(), 0);

    QVERIFY_SQL(db, db.transaction());
    QCOMPARE(db.saveChanges(true), posts.size());
    dispatchDeletions();
    QVERIFY(posts.first());
    QVERIFY_SQL(db, db.commit());
    dispatchDeletions();
    for (const QPointer<Post> &p : qAsConst(posts))
        QVERIFY(!p);
    QCOMPARE(db.posts()->length(), 0);

    QScopedPointer<EngineConnection> in(engines.inspect(name));
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), posts.size());
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(DISTINCT id) FROM posts")).toInt(), posts.size());
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM comments")).toInt(), 1);
}

// The application destroys rows that a transaction's saves wrote, or released,
// before it ends; the end restores or releases the others alone, also when new rows
// take the addresses of the destroyed ones.
void tst_Transactions::rowsDestroyedBeforeTheEnd()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    for (const bool commit : {false, true}) {
        QVERIFY_SQL(db, db.transaction());
        QList<QPointer<Post>> saved, released;
        for (int i = 0; i < 200; ++i)
            saved << newPost(db, i);
        QCOMPARE(db.saveChanges(false), saved.size());
        for (int i = 0; i < 200; ++i)
            released << newPost(db, 200 + i);
        QCOMPARE(db.saveChanges(true), released.size());
        for (int i = 0; i < 200; i += 2) {
            delete saved.at(i).data();
            delete released.at(i).data();
        }
        // New rows, likely at the addresses just freed, in no save of the transaction:
        // the end must neither restore nor release them.
        QList<QPointer<Post>> fresh;
        for (int i = 0; i < 200; ++i) {
            auto *p = new Post(&db);
            p->setTitle(QStringLiteral("fresh %1").arg(i));
            p->setId(100000 + i);
            p->setStatus(Table::FeatchedFromDB);
            fresh << p;
        }
        QVERIFY(commit ? db.commit() : db.rollback());
        dispatchDeletions();
        for (int i = 1; i < 200; i += 2) {
            QVERIFY(saved.at(i));
            QCOMPARE(saved.at(i)->status(), commit ? Table::FeatchedFromDB : Table::Added);
            QCOMPARE(bool(released.at(i)), !commit);
        }
        for (int i = 0; i < fresh.size(); ++i) {
            QVERIFY(fresh.at(i));
            QCOMPARE(fresh.at(i)->status(), Table::FeatchedFromDB);
            QCOMPARE(fresh.at(i)->id(), 100000 + i);
        }
        for (const QPointer<Post> &p : qAsConst(fresh))
            delete p.data();
        if (!commit) {
            QCOMPARE(db.posts()->length(), 200);
            QCOMPARE(db.saveChanges(true), 200);
        }
        dispatchDeletions();
    }
    QScopedPointer<EngineConnection> in(engines.inspect(name));
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 600);
}

// A row that saveChanges(true) released is in no set: its first change says that no
// save will write it.
void tst_Transactions::changeAfterReleaseWarns()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    const QString warning = QStringLiteral("A row of posts changed after saveChanges(true) released it");
    QList<Post *> posts;
    for (int i = 0; i < 5; ++i)
        posts << newPost(db, i);
    Post *tracked = newPost(db, 5);
    QCOMPARE(db.saveChanges(false), 6);
    db.posts()->remove(tracked);
    QCOMPARE(db.saveChanges(true), 0);

    Post *fresh = newPost(db, 6);
    QCOMPARE(db.saveChanges(true), 1);
    {
        LogCapture log;
        fresh->setTitle(QStringLiteral("after the release"));
        fresh->setBody(QStringLiteral("twice"));
        posts.at(0)->setStatus(Table::Deleted);
        // Taken out by the application, not released: no warning.
        tracked->setTitle(QStringLiteral("removed by hand"));
        QCOMPARE(log.startingWith(QtWarningMsg, "orv.table", warning).size(), 2);
    }

    // Released inside a transaction: the same, until a rollback lists it again.
    Post *inside = newPost(db, 7);
    QVERIFY_SQL(db, db.transaction());
    QCOMPARE(db.saveChanges(true), 1);
    {
        LogCapture log;
        inside->setTitle(QStringLiteral("changed inside"));
        QCOMPARE(log.startingWith(QtWarningMsg, "orv.table", warning).size(), 1);
    }
    QVERIFY_SQL(db, db.rollback());
    {
        LogCapture log;
        inside->setBody(QStringLiteral("listed again"));
        QCOMPARE(log.startingWith(QtWarningMsg, "orv.table", warning).size(), 0);
    }
    QCOMPARE(db.saveChanges(false), 1);
}

void tst_Transactions::transactionEndsWithTheConnection_data()
{
    orvAddEngineColumn();
    // The statement that tells the session's id, and the one that ends it; none
    // closes the connection.
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("kill");
    QTest::newRow("SQLite, close()") << "QSQLITE" << QString() << QString();
    QTest::newRow("PostgreSQL, close()") << "QPSQL" << QString() << QString();
    QTest::newRow("MariaDB, close()") << "QMYSQL" << QString() << QString();
    // Only a server's session can be ended from outside.
    QTest::newRow("PostgreSQL, killed") << "QPSQL" << "SELECT pg_backend_pid()" << "SELECT pg_terminate_backend(%1)";
    QTest::newRow("MariaDB, killed") << "QMYSQL" << "SELECT CONNECTION_ID()" << "KILL %1";
}

// A transaction that ends with its connection, closed by the application or lost
// in the middle of a save, keeps nothing: its rows are new again.
void tst_Transactions::transactionEndsWithTheConnection()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, session);
    QFETCH(QString, kill);
    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    QVERIFY_SQL(db, db.transaction());
    QList<Post *> posts;
    for (int i = 0; i < 300; ++i)
        posts << newPost(db, i);
    QCOMPARE(db.saveChanges(false), posts.size());
    if (kill.isEmpty()) {
        db.close();
    } else {
        QSqlQuery id = db.exec(session);
        QVERIFY_SQL(id, id.next());
        const QString pid = id.value(0).toString();
        id = QSqlQuery();
        {
            QScopedPointer<EngineConnection> admin(engines.inspect(name));
            QVERIFY(admin->exec(kill.arg(pid)));
        }
        for (int i = 300; i < 310; ++i)
            posts << newPost(db, i);
        LogCapture log;
        QCOMPARE(db.saveChanges(false), -1);
        QCOMPARE(db.lastError().type(), QSqlError::ConnectionError);
    }
    QVERIFY(!db.isOpen());
    for (const Post *p : qAsConst(posts)) {
        QCOMPARE(p->status(), Table::Added);
        QCOMPARE(p->id(), 0);
    }

    QVERIFY_SQL(db, db.open());
    QCOMPARE(db.saveChanges(false), posts.size());
    QScopedPointer<EngineConnection> in(engines.inspect(name));
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(DISTINCT id) FROM posts")).toInt(), posts.size());
    QCOMPARE(storedPosts(*in), expectedPosts(posts));
}

ORV_TEST_MAIN(tst_Transactions)
#include "tst_transactions.moc"
