// How a save finds and writes its rows, on each engine: by the key a row was loaded
// with, only where something changed, children of clean rows included, and with
// statements that belong to the connection they were prepared on.
#include <QtCore/QScopeGuard>
#include <QtCore/QUuid>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <ctime>

#include "database.h"
#include "query.h"
#include "sqlgeneratorbase.h"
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
    void failingUpdateAmongMany_data() { orvEngineRows(); }
    void failingUpdateAmongMany();
    void updatedValuesInBatches_data() { orvEngineRows(); }
    void updatedValuesInBatches();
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

// The changed rows of one save, as many as three UPDATEs of the engine take (or of
// SQLite's, where the engine updates a row at a time); a trigger refuses one row in
// the third, after two statements ran: nothing is written, every row stays changed,
// and the next save writes them all.
void tst_SaveSession::failingUpdateAmongMany()
{
    const int batch = qMax(db->sqlGenerator()->updateBatchRows(), 32);
    const int refused = 2 * batch + 6;
    QList<Post *> posts;
    for (int i = 0; i < 3 * batch + 4; ++i) {
        auto *post = new Post(db);
        post->setTitle(QStringLiteral("post %1").arg(i));
        db->posts()->append(post);
        posts << post;
    }
    QCOMPARE(db->saveChanges(false), posts.size());
    const QHash<int, QString> before = storedPosts(db);
    // Each engine's own words for a trigger that raises an error.
    QStringList create;
    QString drop;
    if (engines.isSqlite()) {
        create << QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON posts WHEN NEW.title = 'refused' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused title'); END");
        drop = QStringLiteral("DROP TRIGGER refuse");
    } else if (engines.isPostgres()) {
        create << QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN "
                                 "IF NEW.title = 'refused' THEN RAISE EXCEPTION 'refused title'; END IF; "
                                 "RETURN NEW; END $$ LANGUAGE plpgsql")
               << QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON posts FOR EACH ROW "
                                 "EXECUTE FUNCTION refuse()");
        drop = QStringLiteral("DROP TRIGGER refuse ON posts");
    } else {
        create << QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON posts FOR EACH ROW "
                                 "IF NEW.title = 'refused' THEN "
                                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused title'; END IF");
        drop = QStringLiteral("DROP TRIGGER refuse");
    }
    QSqlQuery trigger(db->database());
    for (const QString &statement : qAsConst(create))
        QVERIFY_SQL(trigger, trigger.exec(statement));

    for (int i = 0; i < posts.size(); ++i)
        posts.at(i)->setTitle(i == refused ? QStringLiteral("refused") : QStringLiteral("changed %1").arg(i));
    {
        LogCapture log;
        QCOMPARE(db->saveChanges(false), -1);
    }
    QVERIFY2(db->lastError().text().contains(QStringLiteral("refused title")),
             qPrintable(db->lastError().text()));
    QCOMPARE(storedPosts(db), before);
    for (const Post *p : qAsConst(posts))
        QCOMPARE(p->status(), Table::Modified);

    QVERIFY_SQL(trigger, trigger.exec(drop));
    QCOMPARE(db->saveChanges(false), posts.size());
    QCOMPARE(storedPosts(db).value(posts.at(refused)->id()), QStringLiteral("refused|"));
    QCOMPARE(storedPosts(db).value(posts.last()->id()),
             QStringLiteral("changed %1|").arg(posts.size() - 1));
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

// Changed rows of two column sets, as many as two UPDATEs of the engine take and
// more (or of SQLite's, where the engine updates a row at a time), in a zone off UTC
// by a fraction of an hour, so that a date-time converted twice or not at all shows:
// date-times with milliseconds and NULL ones, a text longer than 64 KB, a row whose
// new values another connection wrote first and a row it deleted. Every row found is
// counted, changed values or not, and holds what its row wrote.
void tst_SaveSession::updatedValuesInBatches()
{
    const QByteArray zone = qgetenv("TZ");
    const bool zoneSet = qEnvironmentVariableIsSet("TZ");
    const auto restore = qScopeGuard([&zone, zoneSet] {
        if (zoneSet)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    });
    qputenv("TZ", "ORV-05:45");
    tzset();

    const int batch = qMax(db->sqlGenerator()->updateBatchRows(), 32);
    const int count = 2 * batch + 10;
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

    const QString longText = QStringLiteral("long \U0001F600 text, ").repeated(6000);
    const int same = 6;
    const int gone = batch + 3;
    QHash<int, StoredPost> expected;
    int nulls = 0;
    for (int i = 0; i < count; ++i) {
        Post *p = posts.at(i);
        StoredPost e{ p->title(), p->body(), p->saveDate(), p->isPublic() };
        // Most rows change three columns, every fourth two others, NULL among them.
        if (i % 4 == 3) {
            p->setPublic(e.isPublic = true);
            p->setSaveDate(e.saveDate = QDateTime());
            if (i != gone)
                ++nulls;
        } else {
            p->setTitle(e.title = QStringLiteral("changed %1").arg(i));
            p->setBody(e.body = i == 10 ? longText : QStringLiteral("changed body %1").arg(i));
            p->setSaveDate(e.saveDate = QDateTime(QDate(2040, 6, 1 + i % 28),
                                                  QTime(i % 24, i % 60, 7, 1 + i % 999)));
        }
        if (i != gone)
            expected.insert(p->id(), e);
    }

    WeblogDatabase other;
    engines.use(other, name);
    QVERIFY_SQL(other.database(), other.open());
    Post *twin = other.posts()->query()->where(Post::idField() == posts.at(same)->id())->first();
    QVERIFY(twin);
    twin->setTitle(posts.at(same)->title());
    twin->setBody(posts.at(same)->body());
    twin->setSaveDate(posts.at(same)->saveDate());
    QCOMPARE(other.saveChanges(false), 1);
    QCOMPARE(other.posts()->query()->where(Post::idField() == posts.at(gone)->id())->remove(), 1);

    QCOMPARE(db->saveChanges(false), count - 1);
    for (const Post *p : qAsConst(posts))
        QCOMPARE(p->status(), Table::FeatchedFromDB);

    const QHash<int, StoredPost> stored = readPosts(other.posts());
    QCOMPARE(stored.size(), count - 1);
    for (int i = 0; i < count; ++i) {
        if (i == gone)
            continue;
        const int id = posts.at(i)->id();
        const QByteArray where = QStringLiteral("row %1").arg(i).toUtf8();
        const StoredPost &s = stored.value(id);
        const StoredPost &e = expected.value(id);
        QVERIFY2(s.title == e.title, where.constData());
        QVERIFY2(s.body == e.body, where.constData());
        QVERIFY2(s.saveDate.isValid() == e.saveDate.isValid(), where.constData());
        QVERIFY2(s.saveDate == e.saveDate, where.constData());
        QVERIFY2(s.isPublic == e.isPublic, where.constData());
    }
    QSqlQuery q = other.exec(QStringLiteral("SELECT COUNT(*) FROM posts WHERE saveDate IS NULL"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), nulls);
    // MariaDB's columns of this library hold UTC text; the others keep the moment in
    // forms the round trip above reads.
    if (engines.isMariaDb()) {
        QSqlQuery utc = other.exec(QStringLiteral("SELECT CAST(saveDate AS CHAR) FROM posts WHERE id = %1")
                                   .arg(posts.at(same)->id()));
        QVERIFY(utc.next());
        QCOMPARE(utc.value(0).toString(),
                 posts.at(same)->saveDate().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
}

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
    // More than one UPDATE of SQLite takes, and of MariaDB, in runs of rows of the
    // same columns.
    engineCaseRows<int>("rows", {{"a few rows", 1}, {"many rows", 40}, {"more rows", 150}});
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
// of the engine takes (or of SQLite's, where the engine updates a row at a time) and
// interleaved: each row writes its own changed columns only, and keeps the values
// another connection gave the others, over two saves.
void tst_SaveSession::rowsOfDifferentColumns()
{
    QFETCH(bool, loaded);
    const int run = qMax(db->sqlGenerator()->updateBatchRows(), 32) + 8;
    const int count = 2 * run + 20;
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
    const auto columnsOf = [run](int i, int round) {
        if (round == 0)
            return i < run ? Title : i < 2 * run ? (i % 2 ? Body : Title | IsPublic) : SaveDate | Body;
        return i < run ? Body : i < 2 * run ? (i % 3 ? Title : SaveDate) : IsPublic | Title;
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
