// How a save finds and writes its rows, on each engine: by the key a row was loaded
// with, only where something changed, children of clean rows included, and with
// statements that belong to the connection they were prepared on.
#include <QtCore/QUuid>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "enginematrix.h"
#include "logcapture.h"
#include "weblogtest.h"

using Orv::Table;

// Keys as wide as a rowid.
class Ticket : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(qlonglong, id, id, setId)
    ORV_DECLARE_FIELD(QString, title, title, setTitle)
public:
    Q_INVOKABLE explicit Ticket(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class TicketDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Ticket, tickets)
public:
    TicketDatabase() { m_tickets = new Orv::TableSet<Ticket>(this); }
};

Q_DECLARE_METATYPE(Ticket *)
Q_DECLARE_METATYPE(TicketDatabase *)

class tst_SaveSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void updateByLoadedKey_data() { orvEngineRows(); }
    void updateByLoadedKey();
    void nothingToWrite_data() { orvEngineRows(); }
    void nothingToWrite();
    void childOfCleanRow_data() { orvEngineRows(); }
    void childOfCleanRow();
    void reopenedConnection_data() { orvEngineRows(); }
    void reopenedConnection();
    void manyRows_data() { orvEngineRows(); }
    void manyRows();
    // The rule for rowids is SQLite's.
    void keysPastTheLargestRowid_data()
    {
        orvAddEngineColumn();
        QTest::newRow("SQLite") << QStringLiteral("QSQLITE");
    }
    void keysPastTheLargestRowid();
    void manyUpdates_data() { orvEngineRows(); }
    void manyUpdates();
    // A trigger makes one UPDATE fail; its syntax is SQLite's, and only SQLite writes
    // changed rows several to a statement.
    void failingUpdateAmongMany_data()
    {
        orvAddEngineColumn();
        QTest::newRow("SQLite") << QStringLiteral("QSQLITE");
    }
    void failingUpdateAmongMany();
    void othersChangesKept_data();
    void othersChangesKept();
    void appendedLoadedRows_data();
    void appendedLoadedRows();
    void rowsOfDifferentColumns_data();
    void rowsOfDifferentColumns();

private:
    EngineMatrix engines;
    WeblogDatabase *db = nullptr;
    QString name;
};

void tst_SaveSession::initTestCase()
{
    registerWeblogTypes();
    qRegisterMetaType<Ticket *>();
    qRegisterMetaType<TicketDatabase *>();
    QVERIFY(engines.isValid());
}

void tst_SaveSession::init()
{
    ORV_FETCH_ENGINE(engines);
    db = new WeblogDatabase;
    name = engines.useFresh(*db);
    QVERIFY_SQL(db->database(), db->open());
}

void tst_SaveSession::cleanup()
{
    delete db;
    db = nullptr;
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

// A key that the row sets itself can change; the row it was loaded as is updated.
void tst_SaveSession::updateByLoadedKey()
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    for (const QUuid &id : {first, second}) {
        auto *user = new User(db);
        user->setId(id);
        user->setUsername(id == first ? QStringLiteral("first") : QStringLiteral("second"));
        user->setPassword(QStringLiteral("p"));
        db->users()->append(user);
    }
    QCOMPARE(db->saveChanges(false), 2);

    User *loaded = db->users()->query()->where(User::idField() == first)->first();
    QVERIFY(loaded);
    const QUuid renamed = QUuid::createUuid();
    loaded->setId(renamed);
    loaded->setUsername(QStringLiteral("renamed"));
    QCOMPARE(db->saveChanges(false), 1);

    QCOMPARE(db->users()->query()->where(User::idField() == first)->count(), 0);
    User *back = db->users()->query()->where(User::idField() == renamed)->first();
    QVERIFY(back);
    QCOMPARE(back->username(), QStringLiteral("renamed"));
    User *other = db->users()->query()->where(User::idField() == second)->first();
    QVERIFY(other);
    QCOMPARE(other->username(), QStringLiteral("second"));

    // Saved, the row is found by its new key from then on.
    loaded->setPassword(QStringLiteral("q"));
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(db->users()->query()->where(User::passwordField() == QStringLiteral("q"))->count(), 1);
}

// A row marked changed without a change to write runs no statement and fails nothing.
void tst_SaveSession::nothingToWrite()
{
    auto *post = new Post(db);
    post->setTitle(QStringLiteral("t"));
    db->posts()->append(post);
    QCOMPARE(db->saveChanges(false), 1);
    Post *loaded = db->posts()->query()->first();
    QVERIFY(loaded);
    loaded->setStatus(Table::Modified);
    QCOMPARE(db->saveChanges(false), 0);
    QCOMPARE(loaded->status(), Table::FeatchedFromDB);
}

// A new child of a row that has nothing to write itself is saved with its key.
void tst_SaveSession::childOfCleanRow()
{
    auto *post = new Post(db);
    post->setTitle(QStringLiteral("parent"));
    db->posts()->append(post);
    QCOMPARE(db->saveChanges(false), 1);
    QCOMPARE(post->status(), Table::FeatchedFromDB);

    auto *comment = new Comment(post);
    comment->setId(QUuid::createUuid());
    comment->setMessage(QStringLiteral("late"));
    post->comments()->append(comment);
    // Rows count their own statements only, as the post did not run one.
    QCOMPARE(db->saveChanges(false), 0);
    QCOMPARE(comment->status(), Table::FeatchedFromDB);
    QCOMPARE(db->comments()->query()->where(Comment::postIdField() == post->id())->count(), 1);
}

// Statements prepared on a connection go with it.
void tst_SaveSession::reopenedConnection()
{
    for (int round = 0; round < 2; ++round) {
        auto *post = new Post(db);
        post->setTitle(QStringLiteral("round %1").arg(round));
        db->posts()->append(post);
        QCOMPARE(db->saveChanges(false), 1);
        post->setBody(QStringLiteral("changed"));
        QCOMPARE(db->saveChanges(false), 1);
        db->close();
        QVERIFY_SQL(db->database(), db->open());
    }
    QCOMPARE(db->posts()->query()->where(Post::bodyField() == QStringLiteral("changed"))->count(), 2);
}

// More rows than one statement takes on the servers: every row gets the key of the
// row that holds its values, and all of them go again in one save.
void tst_SaveSession::manyRows()
{
    QList<Post *> posts;
    for (int i = 0; i < 1234; ++i) {
        auto *post = new Post(db);
        post->setTitle(QStringLiteral("post %1").arg(i));
        // Two column sets, interleaved in runs, so that statements of both shapes follow.
        if (i / 100 % 2)
            post->setBody(QStringLiteral("body %1").arg(i));
        db->posts()->append(post);
        posts << post;
    }
    QCOMPARE(db->saveChanges(false), posts.size());

    QSqlQuery q = db->exec(QStringLiteral("SELECT id, title, body FROM posts"));
    QHash<int, QString> stored;
    while (q.next())
        stored.insert(q.value(0).toInt(), q.value(1).toString() + QLatin1Char('|') + q.value(2).toString());
    QCOMPARE(stored.size(), posts.size());
    for (const Post *p : qAsConst(posts))
        QCOMPARE(stored.value(p->id()), p->title() + QLatin1Char('|') + p->body());

    for (Post *p : qAsConst(posts))
        p->setStatus(Table::Deleted);
    QCOMPARE(db->saveChanges(false), posts.size());
    QCOMPARE(db->posts()->query()->count(), 0);
}

// Once a table holds the largest rowid the engine gives new rows random ones, which
// no count from the last key can tell; every row must still get its own.
void tst_SaveSession::keysPastTheLargestRowid()
{
    TicketDatabase tickets;
    engines.useFresh(tickets);
    QVERIFY_SQL(tickets.database(), tickets.open());
    const qlonglong largest = std::numeric_limits<qint64>::max();
    for (const qlonglong id : {largest - 3, largest}) {
        QSqlQuery q(tickets.database());
        QVERIFY_SQL(q, q.prepare(QStringLiteral("INSERT INTO tickets (id, title) VALUES (?, 'by hand')")));
        q.addBindValue(id);
        QVERIFY_SQL(q, q.exec());
    }

    QList<Ticket *> rows;
    for (int i = 0; i < 40; ++i) {
        auto *t = new Ticket(&tickets);
        t->setTitle(QStringLiteral("ticket %1").arg(i));
        tickets.tickets()->append(t);
        rows << t;
    }
    QCOMPARE(tickets.saveChanges(false), rows.size());
    QSet<qlonglong> keys;
    for (const Ticket *t : qAsConst(rows)) {
        QSqlQuery q(tickets.database());
        QVERIFY_SQL(q, q.prepare(QStringLiteral("SELECT title FROM tickets WHERE id = ?")));
        q.addBindValue(t->id());
        QVERIFY_SQL(q, q.exec());
        QVERIFY2(q.next(), qPrintable(t->title()));
        QCOMPARE(q.value(0).toString(), t->title());
        keys.insert(t->id());
    }
    QCOMPARE(keys.size(), rows.size());
}

namespace {

QHash<int, QString> storedPosts(Orv::Database *db)
{
    QSqlQuery q = db->exec(QStringLiteral("SELECT id, title, body FROM posts"));
    QHash<int, QString> stored;
    while (q.next())
        stored.insert(q.value(0).toInt(), q.value(1).toString() + QLatin1Char('|') + q.value(2).toString());
    return stored;
}

} // namespace

// Changed rows in runs of two column sets, one of them changed through a second
// object of the same row as well: every row ends as the last change to it says.
void tst_SaveSession::manyUpdates()
{
    QList<Post *> posts;
    for (int i = 0; i < 150; ++i) {
        auto *post = new Post(db);
        post->setTitle(QStringLiteral("post %1").arg(i));
        db->posts()->append(post);
        posts << post;
    }
    QCOMPARE(db->saveChanges(false), posts.size());

    QHash<int, QString> expected;
    for (int i = 0; i < posts.size(); ++i) {
        Post *p = posts.at(i);
        p->setTitle(QStringLiteral("changed %1").arg(i));
        if (i / 20 % 2)
            p->setBody(QStringLiteral("body %1").arg(i));
        expected.insert(p->id(), p->title() + QLatin1Char('|') + p->body());
    }
    // Loaded again: the second object's change is saved after the first one's.
    Post *again = db->posts()->query()->where(Post::idField() == posts.at(7)->id())->first();
    QVERIFY(again);
    QVERIFY(again != posts.at(7));
    again->setTitle(QStringLiteral("changed twice"));
    expected.insert(again->id(), QStringLiteral("changed twice|"));
    QCOMPARE(db->saveChanges(false), posts.size() + 1);
    QCOMPARE(storedPosts(db), expected);
}

void tst_SaveSession::failingUpdateAmongMany()
{
    QList<Post *> posts;
    for (int i = 0; i < 100; ++i) {
        auto *post = new Post(db);
        post->setTitle(QStringLiteral("post %1").arg(i));
        db->posts()->append(post);
        posts << post;
    }
    QCOMPARE(db->saveChanges(false), posts.size());
    const QHash<int, QString> before = storedPosts(db);
    QSqlQuery trigger(db->database());
    QVERIFY_SQL(trigger, trigger.exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON posts WHEN NEW.title = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'refused title'); END")));

    for (int i = 0; i < posts.size(); ++i)
        posts.at(i)->setTitle(i == 70 ? QStringLiteral("refused") : QStringLiteral("changed %1").arg(i));
    {
        LogCapture log;
        QCOMPARE(db->saveChanges(false), -1);
    }
    QVERIFY2(db->lastError().text().contains(QStringLiteral("refused title")),
             qPrintable(db->lastError().text()));
    QCOMPARE(storedPosts(db), before);
    for (const Post *p : qAsConst(posts))
        QCOMPARE(p->status(), Table::Modified);

    QVERIFY_SQL(trigger, trigger.exec(QStringLiteral("DROP TRIGGER refuse")));
    QCOMPARE(db->saveChanges(false), posts.size());
    QCOMPARE(storedPosts(db).value(posts.at(70)->id()), QStringLiteral("refused|"));
    QCOMPARE(storedPosts(db).value(posts.at(99)->id()), QStringLiteral("changed 99|"));
}

namespace {

// One data row per engine and case, the case's value in a column named `column`.
template <typename V>
void engineCaseRows(const char *column, const QList<QPair<const char *, V>> &cases)
{
    orvAddEngineColumn();
    QTest::addColumn<V>(column);
    for (const OrvEngineKind &k : orvEngineKinds())
        for (const auto &c : cases)
            QTest::addRow("%s, %s", k.tag, c.first) << QString::fromLatin1(k.driver) << c.second;
}

// A post's columns as stored, read through a query of its own.
struct StoredPost
{
    QString title;
    QString body;
    QDateTime saveDate;
    bool isPublic = false;
};

QHash<int, StoredPost> readPosts(Orv::TableSet<Post> *posts)
{
    QHash<int, StoredPost> stored;
    for (const Post *p : posts->query()->toList())
        stored.insert(p->id(), StoredPost{ p->title(), p->body(), p->saveDate(), p->isPublic() });
    return stored;
}

} // namespace

void tst_SaveSession::othersChangesKept_data()
{
    engineCaseRows<QString>("writer", {{"another connection", QStringLiteral("connection")},
                                       {"bulk update of another connection", QStringLiteral("other bulk")},
                                       {"own bulk update", QStringLiteral("own bulk")}});
}

// A row this connection inserted is changed in between by another connection's
// saved row or by a bulk update(); every UPDATE of the row afterwards writes the
// columns changed since its last statement, and nothing it holds from before.
void tst_SaveSession::othersChangesKept()
{
    QFETCH(QString, writer);
    const QDateTime saved(QDate(2020, 5, 1), QTime(12, 30));
    auto *post = new Post(db);
    post->setTitle(QStringLiteral("first"));
    post->setBody(QStringLiteral("first body"));
    post->setSaveDate(saved);
    post->setPublic(false);
    db->posts()->append(post);
    QCOMPARE(db->saveChanges(false), 1);

    WeblogDatabase other;
    engines.use(other, name);
    QVERIFY_SQL(other.database(), other.open());

    // The other side writes columns this row wrote last, then the row writes others.
    struct Round { QString theirTitle, theirBody, ownTitle, ownBody; };
    const QVector<Round> rounds{
        { QString(), QStringLiteral("their body"), QStringLiteral("own title"), QString() },
        { QStringLiteral("their title"), QString(), QString(), QStringLiteral("own body") },
    };
    for (const Round &r : rounds) {
        Orv::TableSet<Post> *set = writer == QLatin1String("own bulk") ? db->posts() : other.posts();
        if (writer == QLatin1String("connection")) {
            Post *seen = other.posts()->query()->where(Post::idField() == post->id())->first();
            QVERIFY(seen);
            if (!r.theirTitle.isNull())
                seen->setTitle(r.theirTitle);
            else
                seen->setBody(r.theirBody);
            seen->setPublic(true);
            QCOMPARE(other.saveChanges(false), 1);
        } else {
            Orv::AssignmentPhraseList assignments = r.theirTitle.isNull()
                    ? (Post::bodyField() = r.theirBody) & (Post::isPublicField() = true)
                    : (Post::titleField() = r.theirTitle) & (Post::isPublicField() = true);
            QCOMPARE(set->query()->where(Post::idField() == post->id())->update(assignments), 1);
        }
        if (!r.ownTitle.isNull())
            post->setTitle(r.ownTitle);
        else
            post->setBody(r.ownBody);
        QCOMPARE(db->saveChanges(false), 1);
        dispatchDeletions();

        QSqlQuery q = other.exec(QStringLiteral("SELECT title, body FROM posts"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), r.ownTitle.isNull() ? r.theirTitle : r.ownTitle);
        QCOMPARE(q.value(1).toString(), r.ownBody.isNull() ? r.theirBody : r.ownBody);
        QVERIFY(!q.next());
        QVERIFY(post->changedProperties().isEmpty());
    }
    const QHash<int, StoredPost> stored = readPosts(other.posts());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.value(post->id()).saveDate, saved);
    QCOMPARE(stored.value(post->id()).isPublic, true);
}

void tst_SaveSession::appendedLoadedRows_data()
{
    // More than one UPDATE of SQLite takes, in runs of rows of the same columns.
    engineCaseRows<int>("rows", {{"a few rows", 1}, {"many rows", 40}});
}

// Loaded rows appended to the table set, whether it lists them or they were taken
// out first, stay what they were: changed rows are updated, the others left alone,
// deleted ones deleted. Only a row never saved becomes a new one.
void tst_SaveSession::appendedLoadedRows()
{
    QFETCH(int, rows);
    enum Case { TitleListed, TitleTakenOut, BodyListed, UntouchedTakenOut, DeletedTakenOut, Cases };
    for (int i = 0; i < rows * Cases; ++i) {
        auto *post = new Post(db);
        post->setTitle(QStringLiteral("post %1").arg(i));
        post->setBody(QStringLiteral("body %1").arg(i));
        db->posts()->append(post);
    }
    QCOMPARE(db->saveChanges(true), rows * Cases);
    dispatchDeletions();

    QList<Post *> loaded = db->posts()->query()->orderBy(Post::idField())->toList();
    QCOMPARE(loaded.size(), rows * Cases);
    QHash<int, QString> expected;
    for (int i = 0; i < loaded.size(); ++i) {
        Post *p = loaded.at(i);
        const Case c = Case(i / rows);
        if (c == TitleTakenOut || c == UntouchedTakenOut || c == DeletedTakenOut)
            db->posts()->remove(p);
        if (c == TitleListed || c == TitleTakenOut)
            p->setTitle(QStringLiteral("changed %1").arg(i));
        else if (c == BodyListed)
            p->setBody(QStringLiteral("changed body %1").arg(i));
        else if (c == DeletedTakenOut)
            p->setStatus(Table::Deleted);
        const Table::Status before = p->status();
        db->posts()->append(p);
        QCOMPARE(p->status(), before);
        if (c != DeletedTakenOut)
            expected.insert(p->id(), p->title() + QLatin1Char('|') + p->body());
    }
    QCOMPARE(db->posts()->length(), loaded.size());
    // The set's rows keep their order: appending a listed row moves nothing.
    QCOMPARE(db->posts()->at(0), loaded.first());

    QList<Post *> added;
    for (int i = 0; i < rows; ++i) {
        auto *post = new Post(db);
        post->setTitle(QStringLiteral("new %1").arg(i));
        db->posts()->append(post);
        QCOMPARE(post->status(), Table::Added);
        added << post;
    }

    QCOMPARE(db->saveChanges(false), 5 * rows);
    for (const Post *p : qAsConst(added))
        expected.insert(p->id(), p->title() + QLatin1Char('|'));
    QSqlQuery count = db->exec(QStringLiteral("SELECT COUNT(*) FROM posts"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), expected.size());
    QCOMPARE(storedPosts(db), expected);
    for (const Post *p : qAsConst(loaded)) {
        QCOMPARE(p->status(), Table::FeatchedFromDB);
        QVERIFY(p->changedProperties().isEmpty());
    }
    // Nothing left to write.
    QCOMPARE(db->saveChanges(false), 0);
}

void tst_SaveSession::rowsOfDifferentColumns_data()
{
    engineCaseRows<bool>("loaded", {{"rows inserted here", false}, {"loaded rows", true}});
}

// Rows of one save with different changed columns, in runs longer than one UPDATE
// of SQLite takes and interleaved: each row writes its own changed columns only, and
// keeps the values another connection gave the others, over two saves.
void tst_SaveSession::rowsOfDifferentColumns()
{
    QFETCH(bool, loaded);
    const int count = 100;
    QList<Post *> posts;
    for (int i = 0; i < count; ++i) {
        auto *post = new Post(db);
        post->setTitle(QStringLiteral("post %1").arg(i));
        post->setBody(QStringLiteral("body %1").arg(i));
        post->setSaveDate(QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
        post->setPublic(false);
        db->posts()->append(post);
        posts << post;
    }
    QCOMPARE(db->saveChanges(false), count);
    if (loaded) {
        posts = db->posts()->query()->orderBy(Post::idField())->toList();
        QCOMPARE(posts.size(), count);
        for (Post *p : qAsConst(posts))
            p->setParent(db);
    }

    WeblogDatabase other;
    engines.use(other, name);
    QVERIFY_SQL(other.database(), other.open());

    enum Column { Title = 1, Body = 2, SaveDate = 4, IsPublic = 8 };
    // Long runs of one set of columns, then short ones, then alternating sets.
    const auto columnsOf = [](int i, int round) {
        if (round == 0)
            return i < 40 ? Title : i < 80 ? (i % 2 ? Body : Title | IsPublic) : SaveDate | Body;
        return i < 40 ? Body : i < 80 ? (i % 3 ? Title : SaveDate) : IsPublic | Title;
    };
    for (int round = 0; round < 2; ++round) {
        const QDateTime theirs(QDate(2030, 1, 1 + round), QTime(9, 0));
        const QDateTime ours(QDate(2040, 1, 1 + round), QTime(10, 0));
        // The other connection writes every column of every row.
        const QList<Post *> seen = other.posts()->query()->toList();
        QCOMPARE(seen.size(), count);
        for (Post *p : seen) {
            p->setTitle(QStringLiteral("theirs %1.%2").arg(round).arg(p->id()));
            p->setBody(QStringLiteral("their body %1.%2").arg(round).arg(p->id()));
            p->setSaveDate(theirs);
            p->setPublic(true);
        }
        QCOMPARE(other.saveChanges(false), count);

        QHash<int, StoredPost> expected = readPosts(other.posts());
        for (int i = 0; i < count; ++i) {
            Post *p = posts.at(i);
            const int columns = columnsOf(i, round);
            StoredPost &e = expected[p->id()];
            if (columns & Title)
                p->setTitle(e.title = QStringLiteral("ours %1.%2").arg(round).arg(i));
            if (columns & Body)
                p->setBody(e.body = QStringLiteral("our body %1.%2").arg(round).arg(i));
            if (columns & SaveDate)
                p->setSaveDate(e.saveDate = ours);
            if (columns & IsPublic)
                p->setPublic(e.isPublic = false);
        }
        QCOMPARE(db->saveChanges(false), count);
        dispatchDeletions();

        const QHash<int, StoredPost> stored = readPosts(other.posts());
        QCOMPARE(stored.size(), count);
        for (int i = 0; i < count; ++i) {
            const int id = posts.at(i)->id();
            const QByteArray where = QStringLiteral("round %1, row %2").arg(round).arg(i).toUtf8();
            QVERIFY2(stored.value(id).title == expected.value(id).title, where.constData());
            QVERIFY2(stored.value(id).body == expected.value(id).body, where.constData());
            QVERIFY2(stored.value(id).saveDate == expected.value(id).saveDate, where.constData());
            QVERIFY2(stored.value(id).isPublic == expected.value(id).isPublic, where.constData());
        }
        dispatchDeletions();
    }
}

ORV_TEST_MAIN(tst_SaveSession)
#include "tst_savesession.moc"
