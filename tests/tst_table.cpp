// SPDX-License-Identifier: MIT
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include "database.h"
#include "sqlgeneratorbase.h"
#include "table.h"
#include "tablemodel.h"
#include "tableset.h"

#include "eagerweblog.h"
#include "enginematrix.h"
#include "logcapture.h"
#include "weblogtest.h"

// In the entity's source, as the weblog sample's post.cpp was written.
ORV_DEFINE_CHILD_TABLE(EagerPost, EagerComment, comments)

EagerPost::EagerPost(QObject *parentTableSet)
    : Orv::Table(parentTableSet), m_id(0)
{
    m_comments = new Orv::TableSet<EagerComment>(this);
}

using Orv::Table;

// A row whose own key setter edits the next row, as an application's setter may:
// rows of a save can change while the rows before them are written.
class Linked : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    Q_PROPERTY(int id READ id WRITE setId)
    ORV_INFO(field, id, 0)
    ORV_DECLARE_FIELD(QString, name, name, setName)
public:
    Q_INVOKABLE explicit Linked(QObject *parent = nullptr) : Orv::Table(parent) {}
    int id() const { return m_id; }
    void setId(int id)
    {
        m_id = id;
        propertyChanged(QStringLiteral("id"));
        if (next)
            next->setName(name() + QLatin1String(" then next"));
    }
    Linked *next = nullptr;

private:
    int m_id = 0;
};

class LinkedDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Linked, linked)
public:
    LinkedDatabase() { m_linked = new Orv::TableSet<Linked>(this); }
};

// A row that counts the change signals of every row of its class, from the moment
// it exists: a query's rows are seen while they are filled.
class Watched : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(int, level, level, setLevel)
public:
    Q_INVOKABLE explicit Watched(QObject *parent = nullptr) : Orv::Table(parent)
    {
        for (auto signal : {&Watched::idChanged, &Watched::nameChanged, &Watched::levelChanged})
            connect(this, signal, this, [] { ++emitted; });
    }
    static int emitted;
};
int Watched::emitted = 0;

class WatchedDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Watched, watched)
public:
    WatchedDatabase() { m_watched = new Orv::TableSet<Watched>(this); }
};

static QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

static Post *newPost(const QString &title)
{
    auto *p = new Post;
    p->setTitle(title);
    p->setSaveDate(QDateTime(QDate(2020, 5, 1), QTime(12, 30)));
    p->setPublic(true);
    return p;
}

// Child rows are QObject children of their post, so that they go with it.
static Comment *newComment(const QString &message, QObject *parent = nullptr)
{
    auto *c = new Comment(parent);
    c->setId(QUuid::createUuid());
    c->setMessage(message);
    return c;
}

class tst_Table : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void statusTransitions_data();
    void statusTransitions();
    void oldAndNewSpellings();
    void saveWithoutDatabase();
    void everySetterCallRecordedOnce();
    void setParentTable();
    void newPostValues();

    void appendLengthAt_data() { orvEngineRows(); }
    void appendLengthAt();
    void saveKeepsRows_data() { orvEngineRows(); }
    void saveKeepsRows();
    void saveWithCleanUp_data() { orvEngineRows(); }
    void saveWithCleanUp();
    void clearChilds_data() { orvEngineRows(); }
    void clearChilds();
    void childSetFillsForeignKeyOnEverySave_data() { orvEngineRows(); }
    void childSetFillsForeignKeyOnEverySave();
    void destroyedRowsAreNeverReached_data() { orvEngineRows(); }
    void destroyedRowsAreNeverReached();
    void childSetsThatGainRowsAreSaved_data() { orvEngineRows(); }
    void childSetsThatGainRowsAreSaved();
    void childSetMadeByTheConstructor_data() { orvEngineRows(); }
    void childSetMadeByTheConstructor();
    void destroyedChildSetAndRows_data() { orvEngineRows(); }
    void destroyedChildSetAndRows();
    void setsDestroyedBeforeTheirOwner_data() { orvEngineRows(); }
    void setsDestroyedBeforeTheirOwner();
    void failedStatementKeepsRow_data() { orvNotNullRows(); }
    void failedStatementKeepsRow();
    void manyRowsOneFailing_data() { orvEngineRows(); }
    void manyRowsOneFailing();
    void rowEditedWhileEarlierRowsAreSaved_data() { orvEngineRows(); }
    void rowEditedWhileEarlierRowsAreSaved();
    void saveNewRows_data() { orvEngineRows(); }
    void saveNewRows();
    void saveLoadedRows_data() { orvEngineRows(); }
    void saveLoadedRows();
    void changeSignals_data() { orvEngineRows(); }
    void changeSignals();

private:
    QVariant scalar(const QString &sql);
    QList<QVariant> column(const QString &sql);
    QStringList texts(const QString &sql) { return EngineConnection::orvColumn(db->database(), sql); }
    void seedPosts(QList<Post *> *posts);

    EngineMatrix engines;
    WeblogDatabase *db = nullptr;
    QScopedPointer<WeblogDatabase> models;
};

// The weblog on a fresh database of the current row's engine, as `db`.
#define OPEN_WEBLOG()                                                                      \
    ORV_FETCH_ENGINE(engines);                                                             \
    db = new WeblogDatabase;                                                               \
    engines.useFresh(*db);                                                                 \
    QVERIFY_SQL(db->database(), db->open())

void tst_Table::initTestCase()
{
    QVERIFY(engines.isValid());
    registerWeblogTypes();
    qRegisterMetaType<EagerPost *>();
    qRegisterMetaType<EagerComment *>();
    qRegisterMetaType<EagerWeblog *>();
    qRegisterMetaType<Watched *>();
    // Rows find their table's model through a weblog opened before: the tests of
    // rows alone get one on SQLite, and no database of their own.
    models.reset(new WeblogDatabase);
    QVERIFY(engines.select(QStringLiteral("QSQLITE")));
    engines.useFresh(*models);
    QVERIFY_SQL(models->database(), models->open());
}

void tst_Table::cleanupTestCase()
{
    models.reset();
}

void tst_Table::cleanup()
{
    // Sets do not own their rows.
    if (db)
        db->cleanUp();
    dispatchDeletions();
    delete db;
    db = nullptr;
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

QVariant tst_Table::scalar(const QString &sql)
{
    QSqlQuery q = db->exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

QList<QVariant> tst_Table::column(const QString &sql)
{
    QList<QVariant> values;
    QSqlQuery q = db->exec(sql);
    while (q.next())
        values << q.value(0);
    return values;
}

void tst_Table::statusTransitions_data()
{
    QTest::addColumn<QString>("entity");
    QTest::addColumn<Table::Status>("initial");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Table::Status>("expected");
    QTest::addColumn<QStringList>("changed");

    const QVariant uuid = QVariant::fromValue(QUuid::createUuid());
    const QVariant when = QDateTime(QDate(2021, 1, 2), QTime(3, 4));
    QTest::newRow("new, auto-increment key") << "Post" << Table::NewCreated << QByteArray("id") << QVariant(5)
                                             << Table::NewCreated << QStringList();
    QTest::newRow("new, column") << "Post" << Table::NewCreated << QByteArray("title") << QVariant("t")
                                 << Table::Added << QStringList{"title"};
    QTest::newRow("loaded, column") << "Post" << Table::FeatchedFromDB << QByteArray("body") << QVariant("b")
                                    << Table::Modified << QStringList{"body"};
    QTest::newRow("loaded, auto-increment key") << "Post" << Table::FeatchedFromDB << QByteArray("id") << QVariant(3)
                                                << Table::FeatchedFromDB << QStringList();
    QTest::newRow("added") << "Post" << Table::Added << QByteArray("isPublic") << QVariant(true)
                           << Table::Added << QStringList{"isPublic"};
    QTest::newRow("modified") << "Post" << Table::Modified << QByteArray("saveDate") << when
                              << Table::Modified << QStringList{"saveDate"};
    QTest::newRow("deleted") << "Post" << Table::Deleted << QByteArray("title") << QVariant("t")
                             << Table::Deleted << QStringList{"title"};
    QTest::newRow("new, key without auto-increment") << "Comment" << Table::NewCreated << QByteArray("id") << uuid
                                                     << Table::Added << QStringList{"id"};
    QTest::newRow("loaded, foreign-key column") << "Score" << Table::FeatchedFromDB << QByteArray("postId") << QVariant(9)
                                                << Table::Modified << QStringList{"postId"};
}

void tst_Table::statusTransitions()
{
    QFETCH(QString, entity);
    QFETCH(Table::Status, initial);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(Table::Status, expected);
    QFETCH(QStringList, changed);

    QScopedPointer<Table> row;
    if (entity == QLatin1String("Post"))
        row.reset(new Post);
    else if (entity == QLatin1String("Comment"))
        row.reset(new Comment);
    else
        row.reset(new Score);
    QCOMPARE(row->status(), Table::NewCreated);

    row->setStatus(initial);
    QVERIFY(row->changedProperties().isEmpty());
    QVERIFY(row->setProperty(property.constData(), value));
    QCOMPARE(row->property(property.constData()), value);
    QCOMPARE(row->status(), expected);
    QCOMPARE(sorted(row->changedProperties()), changed);

    // A second call of the same setter records nothing new and moves nothing.
    QVERIFY(row->setProperty(property.constData(), value));
    QCOMPARE(row->status(), expected);
    QCOMPARE(sorted(row->changedProperties()), changed);
}

// A row or set saved to no database fails, with a warning, and keeps its changes.
void tst_Table::saveWithoutDatabase()
{
    Post row;
    row.setTitle(QStringLiteral("nowhere"));
    {
        LogCapture log;
        QCOMPARE(row.save(nullptr), -1);
        QCOMPARE(log.texts(QtWarningMsg, "orv.table").count(), 1);
    }
    QCOMPARE(row.status(), Table::Added);
    QCOMPARE(row.changedProperties(), QSet<QString>{ QStringLiteral("title") });

    Orv::TableSet<Post> set(static_cast<Orv::Database *>(nullptr));
    set.append(&row);
    {
        LogCapture log;
        QCOMPARE(set.save(nullptr), -1);
        QCOMPARE(log.texts(QtWarningMsg, "orv.table").count(), 1);
    }
    QCOMPARE(row.status(), Table::Added);
    set.remove(&row);
}

// The misspelled public names stay for the code that uses them; the new ones are
// the same things.
void tst_Table::oldAndNewSpellings()
{
    static_assert(Table::FetchedFromDb == Table::FeatchedFromDB, "one status");
    static_assert(Orv::SqlGeneratorBase::SingleField == Orv::SqlGeneratorBase::SignleField, "one aggregate");
    // The meta-object names the status by its new name, and still reads the old one.
    const QMetaEnum status = QMetaEnum::fromType<Table::Status>();
    QCOMPARE(QByteArray(status.valueToKey(Table::FetchedFromDb)), QByteArray("FetchedFromDb"));
    bool ok = false;
    QCOMPARE(status.keyToValue("FeatchedFromDB", &ok), int(Table::FetchedFromDb));
    QVERIFY(ok);

    QVERIFY(models->sqlGenerator());
    QCOMPARE(models->sqlGenerator(), models->sqlGenertor());
    const Orv::TableModel *comments = models->model().tableByName(QStringLiteral("comments"));
    QVERIFY(comments);
    QCOMPARE(comments->foreignKeys().count(), 2);
    QCOMPARE(comments->foreignKeys(), comments->foregionKeys());

    // Either name empties a set and releases its rows.
    for (const bool newName : {true, false}) {
        Orv::TableSet<Post> set(models.data());
        QPointer<Post> post = newPost(QStringLiteral("released"));
        set.append(post);
        if (newName)
            set.clearChildren();
        else
            set.clearChilds();
        QCOMPARE(set.length(), 0);
        QVERIFY(post);
        dispatchDeletions();
        QVERIFY(!post);
    }
}

void tst_Table::everySetterCallRecordedOnce()
{
    Post post;
    // The title is "" already: setting it again still counts.
    post.setTitle(post.title());
    QCOMPARE(post.status(), Table::Added);
    QCOMPARE(sorted(post.changedProperties()), QStringList{"title"});
    post.setBody(QStringLiteral("b"));
    post.setBody(QStringLiteral("b"));
    post.setTitle(QStringLiteral("x"));
    QCOMPARE(sorted(post.changedProperties()), (QStringList{"body", "title"}));

    // setStatus leaves the record alone.
    post.setStatus(Table::FeatchedFromDB);
    QCOMPARE(sorted(post.changedProperties()), (QStringList{"body", "title"}));

    // Relation setters only store the object.
    Comment comment;
    comment.setPost(&post);
    QCOMPARE(comment.post(), &post);
    QCOMPARE(comment.postId(), 0);
    QVERIFY(comment.changedProperties().isEmpty());
    QCOMPARE(comment.status(), Table::NewCreated);
}

void tst_Table::setParentTable()
{
    Post post;
    post.setId(7);
    User user;
    user.setId(QUuid::createUuid());

    Comment comment;
    QVERIFY(comment.setParentTable(&post));
    QCOMPARE(comment.postId(), 7);
    QCOMPARE(sorted(comment.changedProperties()), QStringList{"postId"});
    QCOMPARE(comment.status(), Table::Added);
    QVERIFY(comment.setParentTable(&user));
    QCOMPARE(comment.authorId(), user.id());
    QCOMPARE(sorted(comment.changedProperties()), (QStringList{"authorId", "postId"}));

    Score score;
    score.setStatus(Table::FeatchedFromDB);
    QVERIFY(score.setParentTable(&post));
    QCOMPARE(score.postId(), 7);
    QCOMPARE(score.status(), Table::Modified);

    // No relation to that class: nothing changes.
    Comment other;
    QVERIFY(!other.setParentTable(&comment));
    QVERIFY(!other.setParentTable(&score));
    QVERIFY(other.changedProperties().isEmpty());
    QCOMPARE(other.status(), Table::NewCreated);
    QVERIFY(!post.setParentTable(&user));
    QVERIFY(post.changedProperties().isEmpty());
}

void tst_Table::newPostValues()
{
    Post post;
    QCOMPARE(post.id(), 0);
    QVERIFY(post.title().isEmpty());
    QVERIFY(!post.title().isNull());
    QVERIFY(post.body().isNull());
    QVERIFY(post.saveDate().isNull());
    QCOMPARE(post.status(), Table::NewCreated);
    QVERIFY(post.changedProperties().isEmpty());
    QVERIFY(!post.parentTableSet());

    QVERIFY(post.comments());
    QVERIFY(post.scores());
    QCOMPARE(post.comments()->parent(), &post);
    QCOMPARE(post.scores()->parent(), &post);
    QCOMPARE(post.comments()->length(), 0);
    QVERIFY(!post.comments()->database());
    QCOMPARE(post.comments()->childClassName(), QStringLiteral("Comment"));
    QCOMPARE(post.childTableSet(QStringLiteral("Comment")), post.comments());
    QCOMPARE(post.childTableSet(QStringLiteral("Score")), post.scores());
    QVERIFY(!post.childTableSet(QStringLiteral("comment")));
    QVERIFY(!post.childTableSet(QStringLiteral("User")));

    QCOMPARE(post.primaryKey(), QStringLiteral("id"));
    QVERIFY(post.isPrimaryKeyAutoIncrement());
    QCOMPARE(post.primaryValue(), QVariant(0));
    Comment comment;
    QVERIFY(!comment.isPrimaryKeyAutoIncrement());
    QVERIFY(!comment.childTableSet(QStringLiteral("Comment")));

    WeblogDatabase weblog;
    QCOMPARE(weblog.posts()->database(), &weblog);
    QCOMPARE(weblog.posts()->childClassName(), QStringLiteral("Post"));
}

void tst_Table::appendLengthAt()
{
    OPEN_WEBLOG();
    Orv::TableSet<Post> *posts = db->posts();
    QCOMPARE(posts->length(), 0);

    Post *a = newPost(QStringLiteral("a"));
    auto *b = new Post;
    posts->append(a);
    posts->append(b);
    QCOMPARE(posts->length(), 2);
    QCOMPARE(posts->at(0), a);
    QCOMPARE(posts->at(1), b);
    QCOMPARE(a->parentTableSet(), posts);
    QCOMPARE(a->status(), Table::Added);
    // An untouched row is Added by the append alone, with nothing changed yet.
    QCOMPARE(b->status(), Table::Added);
    QVERIFY(b->changedProperties().isEmpty());
    // The title is NOT NULL: give the row what the table needs before it is saved.
    b->setTitle(QStringLiteral("b"));
    QCOMPARE(b->status(), Table::Added);

    auto *loaded = newPost(QStringLiteral("loaded"));
    loaded->setStatus(Table::FeatchedFromDB);
    posts->append(loaded);
    QCOMPARE(loaded->status(), Table::FeatchedFromDB);
    auto *deleted = newPost(QStringLiteral("deleted"));
    deleted->setStatus(Table::Deleted);
    posts->append(deleted);
    QCOMPARE(deleted->status(), Table::Added);

    // The same row twice counts once, and is written once.
    posts->append(a);
    QCOMPARE(posts->length(), 4);
    QCOMPARE(posts->at(0), a);
    {
        LogCapture log;
        posts->append(nullptr);
        QCOMPARE(log.texts(QtWarningMsg, "orv.table").count(), 1);
    }
    QCOMPARE(posts->length(), 4);
    QCOMPARE(posts->save(db, false), 3);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts WHERE title = 'a'")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts WHERE title = 'loaded'")).toInt(), 0);
    // Only what was set is written; the rest is left to the column's default.
    QVERIFY(b->id() > 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts WHERE id = %1 AND title = 'b'"
                                   " AND body IS NULL AND saveDate IS NULL").arg(b->id())).toInt(), 1);
}

void tst_Table::saveKeepsRows()
{
    OPEN_WEBLOG();
    Orv::TableSet<Post> *posts = db->posts();
    Post *a = newPost(QStringLiteral("a"));
    Post *b = newPost(QStringLiteral("b"));
    posts->append(a);
    posts->append(b);

    QCOMPARE(posts->save(db, false), 2);
    QCOMPARE(posts->length(), 2);
    QVERIFY(a->id() > 0);
    QVERIFY(b->id() > 0);
    QVERIFY(a->id() != b->id());
    QCOMPARE(a->status(), Table::FeatchedFromDB);
    // Written, the columns are no change any more; the key read back is none either.
    QVERIFY(a->changedProperties().isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT title FROM posts WHERE id = %1").arg(b->id())).toString(),
             QStringLiteral("b"));

    // Nothing left to write.
    QCOMPARE(posts->save(db, false), 0);
    QCOMPARE(db->saveChanges(false), 0);

    a->setTitle(QStringLiteral("a2"));
    QCOMPARE(a->status(), Table::Modified);
    QCOMPARE(sorted(a->changedProperties()), QStringList{"title"});
    QCOMPARE(posts->save(db, false), 1);
    QVERIFY(a->changedProperties().isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT title FROM posts WHERE id = %1").arg(a->id())).toString(),
             QStringLiteral("a2"));

    b->setStatus(Table::Deleted);
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(b->status(), Table::FeatchedFromDB);
    QCOMPARE(posts->length(), 2);
    QCOMPARE(column(QStringLiteral("SELECT id FROM posts")), QList<QVariant>{a->id()});
}

void tst_Table::saveWithCleanUp()
{
    OPEN_WEBLOG();
    Orv::TableSet<Post> *posts = db->posts();
    QPointer<Post> a = newPost(QStringLiteral("a"));
    QPointer<Post> b = newPost(QStringLiteral("b"));
    QPointer<Post> loaded = newPost(QStringLiteral("loaded"));
    loaded->setStatus(Table::FeatchedFromDB);
    posts->append(a);
    posts->append(b);
    posts->append(loaded);

    QCOMPARE(posts->save(db, true), 2);
    QCOMPARE(posts->length(), 0);
    QCOMPARE(posts->toList(), QList<Post *>());
    // Released later, so the rows are still readable right after the save.
    QVERIFY(a && b);
    QVERIFY(a->id() > 0);
    dispatchDeletions();
    QVERIFY(!a);
    QVERIFY(!b);
    // The unsaved row just leaves the set.
    QVERIFY(loaded);
    delete loaded;
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 2);
}

void tst_Table::clearChilds()
{
    OPEN_WEBLOG();
    Orv::TableSet<Post> *posts = db->posts();
    QPointer<Post> a = newPost(QStringLiteral("a"));
    QPointer<Post> loaded = newPost(QStringLiteral("loaded"));
    loaded->setStatus(Table::FeatchedFromDB);
    posts->append(a);
    posts->append(loaded);

    db->cleanUp();
    QCOMPARE(posts->length(), 0);
    QVERIFY(a && loaded);
    dispatchDeletions();
    QVERIFY(!a);
    QVERIFY(!loaded);
    QCOMPARE(posts->save(db, false), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 0);
}

void tst_Table::childSetFillsForeignKeyOnEverySave()
{
    OPEN_WEBLOG();
    Post *post = newPost(QStringLiteral("with children"));
    Comment *c1 = newComment(QStringLiteral("one"), post);
    Comment *c2 = newComment(QStringLiteral("two"), post);
    auto *score = new Score(post);
    score->setScore(4);
    post->comments()->append(c1);
    post->comments()->append(c2);
    post->scores()->append(score);
    db->posts()->append(post);

    // The post's own count; its children follow it with its new key.
    QCOMPARE(db->posts()->save(db, false), 1);
    QVERIFY(post->id() > 0);
    QCOMPARE(c1->postId(), post->id());
    QCOMPARE(c2->postId(), post->id());
    QCOMPARE(score->postId(), post->id());
    QVERIFY(score->id() > 0);
    QCOMPARE(c1->status(), Table::FeatchedFromDB);
    QCOMPARE(column(QStringLiteral("SELECT postId FROM comments")),
             (QList<QVariant>{post->id(), post->id()}));
    QCOMPARE(scalar(QStringLiteral("SELECT postId FROM scores WHERE id = %1").arg(score->id())).toInt(),
             post->id());

    // On the next save of the post the key is written into every child again,
    // also into one that nobody touched since it was saved.
    c1->setPostId(999);
    QCOMPARE(db->exec(QStringLiteral("UPDATE comments SET postId = 0 WHERE id = '%1'")
                      .arg(c2->id().toString())).numRowsAffected(), 1);
    QCOMPARE(c2->status(), Table::FeatchedFromDB);
    Comment *c3 = newComment(QStringLiteral("three"), post);
    post->comments()->append(c3);
    post->setTitle(QStringLiteral("changed"));
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(c1->postId(), post->id());
    QCOMPARE(c3->postId(), post->id());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM comments WHERE postId = %1").arg(post->id())).toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM comments")).toInt(), 3);

    // Through the row itself: one affected row for the post.
    post->setBody(QStringLiteral("body"));
    QCOMPARE(post->save(db), 1);
}

// A save visits the child sets that hold rows, however they came to hold them.
void tst_Table::childSetsThatGainRowsAreSaved()
{
    OPEN_WEBLOG();
    Post *post = newPost(QStringLiteral("parent"));
    db->posts()->append(post);
    QCOMPARE(db->saveChanges(false), 1);

    // In, out, and in again before the next save.
    Comment *late = newComment(QStringLiteral("late"), post);
    post->comments()->append(late);
    post->comments()->remove(late);
    post->setTitle(QStringLiteral("second"));
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(late->status(), Table::Added);
    post->comments()->append(late);
    post->setTitle(QStringLiteral("third"));
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(late->status(), Table::FeatchedFromDB);
    QCOMPARE(late->postId(), post->id());

    // The only child destroyed, then a new one: the set holds rows again.
    delete late;
    Comment *next = newComment(QStringLiteral("next"), post);
    post->comments()->append(next);
    post->setTitle(QStringLiteral("fourth"));
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(next->status(), Table::FeatchedFromDB);

    // One set emptied, the other filled.
    post->comments()->remove(next);
    auto *score = new Score(post);
    score->setScore(3);
    post->scores()->append(score);
    post->setTitle(QStringLiteral("fifth"));
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(score->status(), Table::FeatchedFromDB);
    QCOMPARE(score->postId(), post->id());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM comments")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM scores WHERE postId = %1").arg(post->id())).toInt(), 1);

    // Cleared children, then one more.
    post->scores()->clearChilds();
    dispatchDeletions();
    Comment *last = newComment(QStringLiteral("last"), post);
    post->comments()->append(last);
    post->setTitle(QStringLiteral("sixth"));
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(last->status(), Table::FeatchedFromDB);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM comments")).toInt(), 3);
    delete next;
}

// An entity class whose constructor makes its child set, as the ones written
// before sets were made on first use: the accessor gives that set, no second one
// is made, and saving and loading with a join go through it.
void tst_Table::childSetMadeByTheConstructor()
{
    ORV_FETCH_ENGINE(engines);
    EagerWeblog eager;
    engines.useFresh(eager);
    QVERIFY_SQL(eager.database(), eager.open());

    auto *post = new EagerPost(&eager);
    QVERIFY(post->madeComments());
    QCOMPARE(post->comments(), post->madeComments());
    post->setTitle(QStringLiteral("made eagerly"));
    auto *comment = new EagerComment(&eager);
    comment->setId(QUuid::createUuid());
    comment->setMessage(QStringLiteral("first"));
    post->comments()->append(comment);
    eager.posts()->append(post);
    // The post's own count; its comment follows it with its new key.
    QCOMPARE(eager.saveChanges(false), 1);
    QVERIFY(post->id() > 0);
    QCOMPARE(comment->postId(), post->id());
    QCOMPARE(comment->status(), Table::FetchedFromDb);
    QCOMPARE(post->findChildren<Orv::TableSetBase *>().count(), 1);

    const QList<EagerPost *> loaded = eager.posts()->query()->join<EagerComment>()->toList();
    QCOMPARE(loaded.count(), 1);
    EagerPost *p = loaded.first();
    QCOMPARE(p->id(), post->id());
    // The join filed the comment in the set the constructor made.
    QCOMPARE(p->comments(), p->madeComments());
    QCOMPARE(p->findChildren<Orv::TableSetBase *>().count(), 1);
    QCOMPARE(p->comments()->length(), 1);
    QCOMPARE(p->comments()->at(0)->message(), QStringLiteral("first"));
    QCOMPARE(p->comments()->at(0)->post(), p);
}

void tst_Table::destroyedRowsAreNeverReached()
{
    OPEN_WEBLOG();
    Orv::TableSet<Post> *posts = db->posts();
    Post *a = newPost(QStringLiteral("a"));
    Post *b = newPost(QStringLiteral("b"));
    Post *c = newPost(QStringLiteral("c"));
    posts->append(a);
    posts->append(b);
    posts->append(c);
    posts->append(b);

    delete b;
    QCOMPARE(posts->length(), 2);
    QCOMPARE(posts->at(0), a);
    QCOMPARE(posts->at(1), c);
    QCOMPARE(posts->toList(), (QList<Post *>{a, c}));
    QCOMPARE(posts->save(db, false), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 2);

    // Destroyed while scheduled for deletion, then cleared.
    a->deleteLater();
    dispatchDeletions();
    QCOMPARE(posts->toList(), QList<Post *>{c});

    // Cleared with a destroyed row among live ones: only the live one is released.
    QPointer<Post> d = newPost(QStringLiteral("d"));
    posts->append(d);
    delete c;
    QCOMPARE(posts->length(), 1);
    posts->clearChilds();
    QCOMPARE(posts->length(), 0);
    QVERIFY(d);
    dispatchDeletions();
    QVERIFY(!d);

    // A child row destroyed behind its set: the parent's save skips it.
    Post *post = newPost(QStringLiteral("parent"));
    Comment *kept = newComment(QStringLiteral("kept"), post);
    Comment *gone = newComment(QStringLiteral("gone"), post);
    post->comments()->append(gone);
    post->comments()->append(kept);
    posts->append(post);
    delete gone;
    QCOMPARE(post->comments()->length(), 1);
    QCOMPARE(posts->save(db, true), 1);
    QCOMPARE(column(QStringLiteral("SELECT message FROM comments")), QList<QVariant>{QStringLiteral("kept")});
    dispatchDeletions();
    QCOMPARE(posts->length(), 0);
}

void tst_Table::destroyedChildSetAndRows()
{
    OPEN_WEBLOG();
    // A row in two sets, the owner of one set destroyed before the row.
    auto *post = new Post;
    Comment *comment = newComment(QStringLiteral("shared"));
    post->comments()->append(comment);
    db->comments()->append(comment);
    QCOMPARE(comment->parentTableSet(), db->comments());

    delete post;
    QCOMPARE(db->comments()->length(), 1);
    delete comment;
    QCOMPARE(db->comments()->length(), 0);
    QCOMPARE(db->saveChanges(false), 0);

    // The set destroyed first: the row forgets it.
    auto *owner = new Post;
    Comment *orphan = newComment(QStringLiteral("orphan"));
    owner->comments()->append(orphan);
    QCOMPARE(orphan->parentTableSet(), owner->comments());
    delete owner;
    QVERIFY(!orphan->parentTableSet());
    orphan->setMessage(QStringLiteral("still usable"));
    delete orphan;
}

void tst_Table::setsDestroyedBeforeTheirOwner()
{
    OPEN_WEBLOG();
    // A scratch set of the database, gone before it: saving and clearing skip it.
    auto *scratch = new Orv::TableSet<Post>(db);
    Post *kept = newPost(QStringLiteral("in scratch"));
    scratch->append(kept);
    delete scratch;
    QVERIFY(!kept->parentTableSet());
    QCOMPARE(db->saveChanges(false), 0);
    db->cleanUp();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 0);

    // A child set taken away from its post: the post saves without it.
    kept->setTitle(QStringLiteral("saved alone"));
    Comment *orphan = newComment(QStringLiteral("orphan"));
    kept->comments()->append(orphan);
    delete kept->comments();
    QVERIFY(!kept->childTableSet(QStringLiteral("Comment")));
    db->posts()->append(kept);
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM comments")).toInt(), 0);
    QCOMPARE(orphan->status(), Table::Added);
    delete orphan;
}

// A long set of rows of every kind, saved in order; one bad row far into it stops
// the save there, and after a failed save every row is as it was.
void tst_Table::rowEditedWhileEarlierRowsAreSaved()
{
    qRegisterMetaType<Linked *>();
    qRegisterMetaType<LinkedDatabase *>();
    ORV_FETCH_ENGINE(engines);
    LinkedDatabase linkedDb;
    engines.useFresh(linkedDb);
    QVERIFY_SQL(linkedDb.database(), linkedDb.open());

    QList<Linked *> rows;
    for (int i = 0; i < 5; ++i) {
        auto *row = new Linked(&linkedDb);
        row->setName(QStringLiteral("row %1").arg(i));
        if (!rows.isEmpty())
            rows.last()->next = row;
        linkedDb.linked()->append(row);
        rows << row;
    }
    QCOMPARE(linkedDb.saveChanges(false), 5);

    auto storedNames = [&linkedDb] {
        QSqlQuery q = linkedDb.exec(QStringLiteral("SELECT name FROM linked ORDER BY id"));
        QStringList stored;
        while (q.next())
            stored << q.value(0).toString();
        return stored;
    };
    // Each row's name was changed by the key of the row before it; what is stored
    // is the name it had when its own statement ran.
    QStringList expected;
    QString name = QStringLiteral("row 0");
    for (int i = 0; i < 5; ++i, name += QLatin1String(" then next"))
        expected << name;
    // New rows go to the server in one statement, before any key comes back: the
    // names changed after it wait, changed, for the next save. Without RETURNING
    // (SQLite before 3.35) each row's statement runs in its turn.
    if (linkedDb.sqlGenertor()->batchRows() > 1) {
        QCOMPARE(storedNames(), (QStringList{"row 0", "row 1", "row 2", "row 3", "row 4"}));
        QCOMPARE(rows.first()->status(), Table::FeatchedFromDB);
        QCOMPARE(rows.last()->status(), Table::Modified);
        QCOMPARE(linkedDb.saveChanges(false), 4);
    }
    QCOMPARE(storedNames(), expected);
}

void tst_Table::manyRowsOneFailing()
{
    OPEN_WEBLOG();
    QList<Post *> posts;
    for (int i = 0; i < 200; ++i) {
        Post *p = newPost(QStringLiteral("post %1").arg(i));
        if (i % 7 == 3)
            p->comments()->append(newComment(QStringLiteral("child of %1").arg(i), p));
        db->posts()->append(p);
        posts << p;
    }
    QCOMPARE(db->saveChanges(false), 200);
    for (int i = 0; i < posts.size(); ++i)
        QCOMPARE(posts.at(i)->id(), i + 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM comments")).toInt(), 29);

    // Changed, deleted, untouched and new rows mixed; a new row without a title fails.
    int modified = 0;
    int deleted = 0;
    for (int i = 0; i < posts.size(); ++i) {
        if (i % 3 == 0) {
            posts.at(i)->setBody(QStringLiteral("body %1").arg(i));
            ++modified;
        } else if (i % 3 == 1 && i % 2 == 0) {
            posts.at(i)->setStatus(Table::Deleted);
            ++deleted;
        }
    }
    QList<Post *> added;
    for (int i = 0; i < 100; ++i) {
        Post *p = i == 80 ? new Post : newPost(QStringLiteral("new %1").arg(i));
        if (i == 80)
            p->setBody(QStringLiteral("no title"));
        db->posts()->append(p);
        added << p;
    }
    {
        LogCapture log;
        QCOMPARE(db->saveChanges(false), -1);
    }
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 200);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts WHERE body IS NOT NULL")).toInt(), 0);
    for (int i = 0; i < posts.size(); ++i) {
        const Table::Status expected = i % 3 == 0 ? Table::Modified
                : (i % 3 == 1 && i % 2 == 0) ? Table::Deleted : Table::FeatchedFromDB;
        QCOMPARE(posts.at(i)->status(), expected);
    }
    for (Post *p : qAsConst(added)) {
        QCOMPARE(p->status(), Table::Added);
        QCOMPARE(p->id(), 0);
    }

    // Mended, all of it goes through in order.
    added.at(80)->setTitle(QStringLiteral("new 80"));
    QCOMPARE(db->saveChanges(false), modified + deleted + 100);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 300 - deleted);
    // The servers do not give back the keys that the undone inserts took; SQLite
    // counts on from the highest key in the table.
    const int firstKey = added.first()->id();
    if (engines.isSqlite())
        QCOMPARE(firstKey, 201);
    else
        QVERIFY2(firstKey > 201, qPrintable(QString::number(firstKey)));
    for (int i = 0; i < added.size(); ++i)
        QCOMPARE(added.at(i)->id(), firstKey + i);
    QCOMPARE(scalar(QStringLiteral("SELECT title FROM posts WHERE id = %1").arg(added.at(80)->id())).toString(),
             QStringLiteral("new 80"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts WHERE body IS NOT NULL")).toInt(),
             modified + 1);
}

void tst_Table::failedStatementKeepsRow()
{
    OPEN_WEBLOG();
    QFETCH(QString, notNull);
    // No title: the NOT NULL column makes the insert fail.
    auto *post = new Post;
    post->setBody(QStringLiteral("no title"));
    Comment *comment = newComment(QStringLiteral("child"), post);
    post->comments()->append(comment);
    db->posts()->append(post);

    for (int attempt = 0; attempt < 2; ++attempt) {
        LogCapture log;
        const int n = attempt == 0 ? post->save(db) : db->posts()->save(db, true);
        QCOMPARE(n, -1);
        QCOMPARE(post->status(), Table::Added);
        QCOMPARE(sorted(post->changedProperties()), QStringList{"body"});
        QCOMPARE(post->id(), 0);
        // The children wait for their parent.
        QCOMPARE(comment->status(), Table::Added);
        QCOMPARE(comment->postId(), 0);

        const QStringList warnings = log.texts(QtWarningMsg, "orv.table");
        QCOMPARE(warnings.count(), 1);
        QVERIFY2(warnings.first().contains(QLatin1String("posts")), qPrintable(warnings.first()));
        QVERIFY2(warnings.first().contains(notNull), qPrintable(warnings.first()));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM posts")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM comments")).toInt(), 0);
    }
    // Nothing was released by the failed save with clean-up.
    QCOMPARE(db->posts()->length(), 1);

    // Mended, the same row goes through with its children.
    post->setTitle(QStringLiteral("now titled"));
    QCOMPARE(db->posts()->save(db, false), 1);
    QVERIFY(post->id() > 0);
    QCOMPARE(comment->postId(), post->id());
    QCOMPARE(scalar(QStringLiteral("SELECT body FROM posts")).toString(), QStringLiteral("no title"));
    QCOMPARE(scalar(QStringLiteral("SELECT postId FROM comments")).toInt(), post->id());
}

void tst_Table::saveNewRows()
{
    OPEN_WEBLOG();

    auto *alice = new User(db);
    alice->setId(QUuid::createUuid());
    alice->setUsername(QStringLiteral("alice"));
    alice->setPassword(QStringLiteral("secret"));
    db->users()->append(alice);

    auto *first = new Post(db);
    first->setTitle(QStringLiteral("First"));
    first->setSaveDate(QDateTime(QDate(2020, 5, 1), QTime(12, 30)));
    first->setPublic(true);
    db->posts()->append(first);
    QList<Comment *> comments;
    for (const char *message : {"one", "two", "three"}) {
        auto *c = new Comment(first);
        c->setId(QUuid::createUuid());
        c->setMessage(QString::fromLatin1(message));
        c->setAuthorId(alice->id());
        first->comments()->append(c);
        comments << c;
    }

    auto *second = new Post(db);
    second->setTitle(QStringLiteral("Second"));
    db->posts()->append(second);
    auto *score = new Score(second);
    score->setScore(7);
    second->scores()->append(score);

    // Each row counts its own statement; children are written with their master.
    QCOMPARE(db->saveChanges(false), 3);

    // Keys the server assigned come back into the rows.
    QVERIFY(first->id() > 0);
    QCOMPARE(second->id(), first->id() + 1);
    QVERIFY(score->id() > 0);
    for (Table *row : std::initializer_list<Table *>{alice, first, second, score, comments.first()})
        QCOMPARE(row->status(), Table::FeatchedFromDB);
    // Children carry their master's key.
    for (Comment *c : qAsConst(comments))
        QCOMPARE(c->postId(), first->id());
    QCOMPARE(score->postId(), second->id());

    QCOMPARE(texts(QStringLiteral("SELECT title FROM posts ORDER BY id")),
             (QStringList{"First", "Second"}));
    QCOMPARE(texts(QStringLiteral("SELECT COUNT(*) FROM comments WHERE postId = %1").arg(first->id())),
             QStringList{"3"});
    const QStringList ids = texts(QStringLiteral("SELECT id FROM comments WHERE message = 'two'"));
    QCOMPARE(ids.size(), 1);
    QCOMPARE(QUuid(ids.first()), comments.at(1)->id());
    const QStringList authors = texts(QStringLiteral("SELECT DISTINCT authorId FROM comments"));
    QCOMPARE(authors.size(), 1);
    QCOMPARE(QUuid(authors.first()), alice->id());
    QCOMPARE(texts(QStringLiteral("SELECT username FROM users")), QStringList{"alice"});
    QCOMPARE(texts(QStringLiteral("SELECT score FROM scores WHERE postId = %1").arg(second->id())),
             QStringList{"7"});

    // Nothing left to write.
    QCOMPARE(db->saveChanges(false), 0);
}


void tst_Table::seedPosts(QList<Post *> *posts)
{
    for (int i = 1; i <= 5; ++i) {
        auto *p = new Post(db);
        p->setTitle(QStringLiteral("p%1").arg(i));
        p->setSaveDate(QDateTime(QDate(2021, 1, i), QTime(8, 0)));
        p->setPublic(i % 2 == 1);
        db->posts()->append(p);
        posts->append(p);
    }
    QCOMPARE(db->saveChanges(false), 5);
}


void tst_Table::saveLoadedRows()
{
    OPEN_WEBLOG();
    QList<Post *> posts;
    seedPosts(&posts);
    if (QTest::currentTestFailed())
        return;

    Post *renamed = db->posts()->query()->where(Post::idField() == posts.at(1)->id())->first();
    QVERIFY(renamed);
    QCOMPARE(renamed->title(), QStringLiteral("p2"));
    QCOMPARE(renamed->status(), Table::FeatchedFromDB);
    renamed->setTitle(QStringLiteral("it's renamed"));
    renamed->setPublic(true);
    Post *gone = db->posts()->query()->where(Post::titleField() == QStringLiteral("p4"))->first();
    QVERIFY(gone);
    gone->setStatus(Table::Deleted);

    QCOMPARE(db->saveChanges(false), 2);
    dispatchDeletions();
    QCOMPARE(texts(QStringLiteral("SELECT title FROM posts ORDER BY id")),
             (QStringList{"p1", "it's renamed", "p3", "p5"}));
    QCOMPARE(db->posts()->query()->where(Post::isPublicField())->count(), 4);

    // Rows saved earlier in this session are written again when they change.
    posts.at(0)->setBody(QStringLiteral("body of p1"));
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(texts(QStringLiteral("SELECT body FROM posts WHERE title = 'p1'")),
             QStringList{"body of p1"});

    // Rows whose key is a UUID are found by it for UPDATE and DELETE.
    QList<QUuid> ids;
    for (const char *message : {"kept", "gone"}) {
        auto *c = new Comment(db);
        ids << QUuid::createUuid();
        c->setId(ids.last());
        c->setMessage(QString::fromLatin1(message));
        db->comments()->append(c);
    }
    QCOMPARE(db->saveChanges(false), 2);
    Comment *kept = db->comments()->query()->where(Comment::idField() == ids.at(0))->first();
    Comment *dropped = db->comments()->query()->where(Comment::idField() == ids.at(1))->first();
    QVERIFY(kept && dropped);
    QCOMPARE(kept->id(), ids.at(0));
    kept->setMessage(QStringLiteral("changed"));
    dropped->setStatus(Table::Deleted);
    QCOMPARE(db->saveChanges(false), 2);
    dispatchDeletions();
    QCOMPARE(texts(QStringLiteral("SELECT message FROM comments")), QStringList{"changed"});
}


void tst_Table::changeSignals()
{
    ORV_FETCH_ENGINE(engines);
    WatchedDatabase wdb;
    engines.useFresh(wdb);
    QVERIFY_SQL(wdb.database(), wdb.open());

    // The property's NOTIFY signal is the one the macro declares, as QML binds to it.
    const QMetaObject *mo = &Watched::staticMetaObject;
    const QMetaProperty name = mo->property(mo->indexOfProperty("name"));
    QVERIFY(name.hasNotifySignal());
    QCOMPARE(name.notifySignal().name(), QByteArray("nameChanged"));

    auto *w = new Watched(&wdb);
    QSignalSpy names(w, &Watched::nameChanged);
    QSignalSpy levels(w, &Watched::levelChanged);
    QSignalSpy ids(w, &Watched::idChanged);
    w->setName(QStringLiteral("a"));
    QCOMPARE(names.count(), 1);
    // The same value again: no signal, though the setter still records the column.
    w->setName(QStringLiteral("a"));
    QCOMPARE(names.count(), 1);
    QCOMPARE(w->changedProperties(), QSet<QString>{QStringLiteral("name")});
    w->setName(QStringLiteral("b"));
    w->setLevel(0);   // what a new row holds
    w->setLevel(3);
    QCOMPARE(names.count(), 2);
    QCOMPARE(levels.count(), 1);

    // The key the database assigned reaches the row through its setter: a view
    // showing the row sees it.
    wdb.watched()->append(w);
    QCOMPARE(wdb.saveChanges(false), 1);
    QCOMPARE(ids.count(), 1);
    QVERIFY(w->id() > 0);
    QCOMPARE(names.count(), 2);

    // Rows a query fills emit nothing, though every value they get is new to them.
    Watched::emitted = 0;
    const QList<Watched *> loaded = wdb.watched()->query()->toList();
    QCOMPARE(loaded.count(), 1);
    Watched *again = loaded.first();
    QCOMPARE(again->name(), QStringLiteral("b"));
    QCOMPARE(again->level(), 3);
    QCOMPARE(Watched::emitted, 0);
    QCOMPARE(again->status(), Table::FetchedFromDb);
    again->setLevel(4);
    QCOMPARE(Watched::emitted, 1);
    QCOMPARE(again->status(), Table::Modified);
    wdb.cleanUp();
    dispatchDeletions();
}

ORV_TEST_MAIN(tst_Table)

#include "tst_table.moc"
#include "moc_eagerweblog.cpp"
