// SPDX-License-Identifier: MIT
#include "maintest.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMetaType>
#include <QtCore/QSysInfo>
#include <QtCore/QUuid>

#include <orv/tablemodel.h>
#include <orv/query.h>
#include "post.h"
#include "comment.h"
#include "user.h"
#include "score.h"

// Plays one weblog story against a live database, as Qt Test slots that run in the order the class
// declares them. The slots build on each other: initTestCase opens the database and empties the
// tables, createUser and createPost leave the user and postId members for later slots, and the
// expected row counts hold only for the rows created up to that point. Writes go either through
// row objects and db.saveChanges() or straight through queries. A failed ORV_EXPECT ends the
// process, so no later slot runs on a broken state.
MainTest::MainTest(QObject *parent) : QObject(parent)
{
}

void MainTest::setConnectionSettings(const ConnectionSettings &settings)
{
    this->settings = settings;
}

ConnectionSettings MainTest::connectionSettings() const
{
    return settings;
}

void MainTest::initTestCase()
{
    qDebug() << "User type id:" << qRegisterMetaType<User *>();
    qDebug() << "Post type id:" << qRegisterMetaType<Post *>();
    qDebug() << "Score type id:" << qRegisterMetaType<Score *>();
    qDebug() << "Comment type id:" << qRegisterMetaType<Comment *>();
    qDebug() << "WeblogDatabase type id:" << qRegisterMetaType<WeblogDatabase *>();

    db.setDriver(settings.driver);
    db.setHostName(settings.hostName);
    if (settings.port != -1)
        db.setPort(settings.port);
    db.setDatabaseName(settings.databaseName);
    db.setUserName(settings.userName);
    db.setPassword(settings.password);
    bool ok = db.open();
    ORV_EXPECT(ok);

    // Rows of an earlier run would break the exact counts expected later, such as the one public
    // and one non-public post in selectPublicts.
    db.comments()->query()->remove();
    db.posts()->query()->remove();
    db.users()->query()->remove();
    db.scores()->query()->remove();
}

void MainTest::dataScheema()
{
}

void MainTest::createUser()
{
    user = new User;
    // The key is made here and not by the database; createPost and createPost2 name this user as
    // the author of their comments.
    user->setId(QUuid::createUuid());
    user->setUsername(QStringLiteral("admin"));
    user->setPassword(QStringLiteral("907315"));
    db.users()->append(user);
    db.saveChanges();
}

void MainTest::createPost()
{
    QElapsedTimer timer;
    timer.start();

    Post *newPost = new Post;
    newPost->setTitle(QStringLiteral("post title"));
    newPost->setSaveDate(QDateTime::currentDateTime());
    newPost->setPublic(false);
    db.posts()->append(newPost);

    // Sets do not own their rows; the child rows go with their post.
    for (int i = 0; i < 3; ++i) {
        Comment *comment = new Comment(newPost);
        comment->setId(QUuid::createUuid());
        comment->setMessage(QStringLiteral("comment #") + QString::number(i));
        comment->setSaveDate(QDateTime::currentDateTime());
        comment->setAuthorId(user->id());
        newPost->comments()->append(comment);
    }
    for (int i = 0; i < 10; ++i) {
        Score *score = new Score(newPost);
        // The ten rows carry the scores 0 to 4, each twice: i = 2 and i = 7 both give 2.
        score->setScore(i % 5);
        newPost->scores()->append(score);
    }

    db.saveChanges();
    // The key is read after saveChanges() because the post was given none before. selectPosts,
    // updatePostOnTheFly and modifyPost use postId to find this post again.
    postId = newPost->id();
    ORV_EXPECT(newPost->id() != 0);

    qDebug() << QStringLiteral("Elapsed time: %1ms for %2")
                .arg(timer.elapsed()).arg(QStringLiteral("createPost"));
    qDebug() << "New post inserted with id:" << newPost->id();
}

void MainTest::createPost2()
{
    // Inserts without a Post object: the two field assignments joined by & describe the row, and
    // its key comes back in the QVariant. This is the one public post that selectPublicts counts.
    QVariant postIdVar = db.posts()->query()->insert(
                (Post::titleField() = QStringLiteral("This is a sample"))
                & (Post::isPublicField() = true));
    ORV_EXPECT(postIdVar.type() == QVariant::LongLong);
    // Deliberately local: the member keeps the post of createPost.
    int postId = postIdVar.toInt();

    for (int i = 0; i < 3; ++i) {
        Comment *comment = new Comment;
        comment->setId(QUuid::createUuid());
        comment->setMessage(QStringLiteral("comment #") + QString::number(i + 2));
        comment->setSaveDate(QDateTime::currentDateTime());
        comment->setAuthor(user);
        // There is no Post object to attach to, so the comment is linked by key, while the author
        // is set from the object.
        comment->setPostId(postId);
        db.comments()->append(comment);
    }
    db.saveChanges();
    ORV_EXPECT(postId != 0);
}

void MainTest::selectPublicts()
{
    // createPost stored false and createPost2 true, so the condition and its negation match one
    // row each. testDate adds another post and so has to run later.
    int q = db.posts()->query()->where(Post::isPublicField())->count();
    int q2 = db.posts()->query()->where(!Post::isPublicField())->count();
    ORV_EXPECT(q == 1);
    ORV_EXPECT(q2 == 1);
}

void MainTest::join()
{
    QElapsedTimer timer;
    timer.start();
    QList<Comment *> comments = db.comments()->query()
            ->join<User>()
            ->join<Post>()
            ->toList();
    qDebug() << QStringLiteral("Elapsed time: %1ms for %2")
                .arg(timer.elapsed()).arg(QStringLiteral("join"));

    ORV_EXPECT(comments.length());
    // The comments of both posts have the same author, so the first one must lead to admin
    // whatever order the join returns.
    ORV_EXPECT(comments[0]->author());
    ORV_EXPECT(comments[0]->author()->username() == "admin");
}

void MainTest::selectPosts()
{
    // The filter on postId leaves out the comments of createPost2, which are numbered 2 to 4.
    // Ordering by message is what lets the expectations below address the comments by position.
    Orv::Query<Post> *q = db.posts()->query()
            ->join<Comment>()
            // A join returns the comments in no order of its own; InnoDB gives them in
            // the order of their random keys.
            ->orderBy((!Post::saveDateField()) | Post::bodyField() | Comment::messageField())
            ->setWhere(Post::idField() == postId);
    QList<Post *> posts = q->toList();

    post = posts.at(0);
    post->setBody(QString(""));

    qDebug() << "posts.length()=" << posts.length();
    qDebug() << "posts.at(0)->comments()->length()=" << posts.at(0)->comments()->length();
    qDebug() << posts.at(0)->comments()->length();

    ORV_EXPECT(posts.length() == 1);
    ORV_EXPECT(posts.at(0)->comments()->length() == 3);
    ORV_EXPECT(posts.at(0)->title() == "post title");
    ORV_EXPECT(posts.at(0)->comments()->at(0)->message() == "comment #0");
    ORV_EXPECT(posts.at(0)->comments()->at(1)->message() == "comment #1");
    ORV_EXPECT(posts.at(0)->comments()->at(2)->message() == "comment #2");

    // Comes last because it may release the rows that the expectations above still read.
    db.cleanUp();
}

void MainTest::selectScoreAverage()
{
    QVariant a = db.scores()->query()
            ->join<Post>()
            ->setWhere(Post::idField() == 1)
            ->average(Score::scoreField());
    // The average is only printed; no expectation depends on it.
    qDebug() << a;
}

void MainTest::selectFirst()
{
    Post *posts = db.posts()->query()->first();
    ORV_EXPECT(posts != Q_NULLPTR);
}

void MainTest::selectPostsWithoutTitle()
{
    // createPost and createPost2 both set a title, so no row may match.
    int count = db.posts()->query()->setWhere(Post::titleField().isNull())->count();
    ORV_EXPECT(count == 0);
}

void MainTest::selectPostIds()
{
    // Reads the key column alone, without building Post objects. The two keys belong to createPost
    // and createPost2, which is another reason for testDate to come later.
    QList<int> ids = db.posts()->query()->select(Post::idField());
    qDebug() << ids.count();
    ORV_EXPECT(ids.count() == 2);
}

void MainTest::updatePostOnTheFly()
{
    // Changes the row in the database without loading it. One key is selected, so exactly one row
    // has to be reported.
    int c = db.posts()->query()
            ->where(Post::idField() == postId)
            ->update(Post::titleField() = QStringLiteral("New title"));
    ORV_EXPECT(c == 1);
}

void MainTest::testDate()
{
    QDateTime d = QDateTime::currentDateTime();
    const QTime t = d.time();
    // Drops the milliseconds, 12:30:45.678 becoming 12:30:45.000, because a column that keeps
    // whole seconds would return a different value and fail the comparison below.
    d.setTime(QTime(t.hour(), t.minute(), t.second()));

    Post *newPost = new Post;
    newPost->setTitle(QStringLiteral("post title"));
    newPost->setSaveDate(d);
    db.posts()->append(newPost);
    db.saveChanges(true);

    // The saved row is only scheduled for deletion, so its key is still readable.
    const int id = newPost->id();
    Post *q = db.posts()->query()->setWhere(Post::idField() == id)->first();
    ORV_EXPECT(q->saveDate() == d);
}

void MainTest::selectWithInvalidRelation()
{
    Orv::Query<Post> *q = db.posts()->query();
    // The relation is given as a string that is meant to match no class. The result is not looked
    // at: the slot passes if the query returns at all.
    q->join(QStringLiteral("Invalid_Class_Name"));
    q->toList();
}

void MainTest::modifyPost()
{
    post = db.posts()->query()->setWhere(Post::idField() == postId)->first();
    ORV_EXPECT(post != nullptr);

    post->setTitle(QStringLiteral("new name"));
    db.saveChanges();

    // Queried again, so the title is compared on the result of a new query and not simply on the
    // pointer it was set through. updatePostOnTheFly had left another title, so the save had
    // something to change.
    post = db.posts()->query()->setWhere(Post::idField() == postId)->first();
    qDebug() << "post->title()=" << post->title();
    ORV_EXPECT(post->title() == "new name");
}

void MainTest::emptyDatabase()
{
}

void MainTest::cleanupTestCase()
{
    // A QPointer turns null when its object is deleted, so a row released earlier is not deleted a
    // second time.
    if (user)
        user->deleteLater();
    if (post)
        post->deleteLater();

    qDeleteAll(Orv::TableModel::allModels());

    // Kept as byte arrays and printed through constData(), because QDebug would put a QByteArray
    // in quotes and escape its newline and tab.
    const QByteArray os = QByteArray("\n\tOS: ") + QSysInfo::prettyProductName().toUtf8();
    const QByteArray qtVersion = QByteArray("\n\tQt version: ") + qVersion();
    // The banner can claim success because a failed expectation would have ended the process
    // before this slot.
    qDebug() << "\n\n****************************"
             << "\nAll tests passed,"
             << "\n\tDriver:" << db.driver()
             << os.constData()
             << qtVersion.constData()
             << "\n\tTest:" << metaObject()->className()
             << "\n****************************\n";
}
