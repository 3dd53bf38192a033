// The weblog sample on the database servers, end to end: every test opens a
// database of its own that the library creates, and drops it again afterwards
// through a separate connection.
#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <functional>
#include <limits>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "serverconfig.h"
#include "weblogtest.h"

using Orv::AbstractFieldPhrase;
using Orv::AssignmentPhraseList;
using Orv::Table;

// Dates and times on their own, in columns of their own types; the table and one
// column are named in mixed case.
class Appointment : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QDate, day, day, setDay)
    ORV_DECLARE_FIELD(QTime, startTime, startTime, setStartTime)
public:
    // Q_INVOKABLE lets a row be built through its meta-object, without naming the class. The key
    // starts at 0 and holds the server's value only after the row has been saved, so id() means
    // nothing before that.
    Q_INVOKABLE explicit Appointment(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// A database with dayPlan as its one table. It keeps the date and time columns apart from the
// weblog sample, and only datesAndTimes() opens it.
class Agenda : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Appointment, dayPlan)
public:
    // The macro declares the member, but the set itself has to be made here. Without it dayPlan()
    // would have nothing to hand to roundTrips().
    Agenda() { m_dayPlan = new Orv::TableSet<Appointment>(this); }
};

namespace {

// Prints the type together with the value, so a fault caused by a type mismatch alone can still be
// told from its message. The temporary QDebug ends with its statement, so the text is complete
// before it is returned.
QString describe(const QVariant &v)
{
    QString text;
    QDebug(&text) << v;
    return text;
}

// Date-times are equal when they name the same moment; doubles only when they are
// the same number, which QVariant's fuzzy comparison would not insist on.
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    // The types must match first, because QVariant's own comparison converts between numeric
    // types: an int 5 and a qlonglong 5 would pass as equal. It also means the conversions below
    // change nothing on the actual side.
    if (actual.userType() != expected.userType())
        return false;
    switch (expected.userType()) {
    case QMetaType::Double:
        return actual.toDouble() == expected.toDouble();
    // QString's == takes a null and an empty string as equal, so nullness is compared as well. The
    // "null" text case depends on this: it has to come back empty but not null.
    case QMetaType::QString:
        return actual.toString() == expected.toString()
                && actual.toString().isNull() == expected.toString().isNull();
    case QMetaType::QDateTime: {
        const QDateTime a = actual.toDateTime();
        const QDateTime e = expected.toDateTime();
        // Validity is compared too, so that a null date-time cannot match a real one. The zone may
        // differ: 00:30 on 29 February at UTC+09:00 equals 15:30 UTC on 28 February.
        return a.isValid() == e.isValid() && a == e;
    }
    default:
        return actual == expected;
    }
}

// One value to send through a column. The label goes into the fault messages. An invalid "read"
// means that the value must come back as written, so most lists give {} there.
struct ValueCase
{
    QString what;
    QVariant written;
    QVariant read; // what comes back, when that is not what was written
};

// Writes every value into one column through an insert, the update of a loaded
// row and an update command, reads each back, and looks the row up by the value.
// Returns what went wrong, one line per fault.
template <class T>
QStringList roundTrips(Orv::Database &db, Orv::TableSet<T> *set, const AbstractFieldPhrase &key,
                       AbstractFieldPhrase &field, const char *property,
                       const QList<ValueCase> &cases, const std::function<void(T *)> &prepare)
{
    // Faults are collected instead of asserted, so one bad value does not hide the rest, and a
    // QVERIFY in a helper would only leave the helper.
    QStringList faults;
    // Gives a row that is in the set but not yet saved. prepare() runs first and fills in what the
    // table needs for an insert, so a value set afterwards by the caller wins over it.
    auto newRow = [&]() -> T * {
        T *row = new T(&db);
        prepare(row);
        set->append(row);
        return row;
    };
    // Fetches the row by its key through a new query. The result is null when no row has that key,
    // which check() reports as a fault.
    auto reload = [&](const QVariant &id) -> T * {
        return set->query()->where(key == id)->first();
    };

    // Each case uses three rows of its own, one for each way of writing, so a value left by one
    // way cannot make the next one look right.
    for (const ValueCase &c : cases) {
        const QString what = QString::fromLatin1(property) + QLatin1Char(' ') + c.what;
        // A null value inside a variant still counts as valid; only a {} entry makes this fall
        // back to the written value.
        const QVariant expected = c.read.isValid() ? c.read : c.written;
        auto check = [&](const QVariant &id, const char *path) {
            T *back = reload(id);
            if (!back) {
                faults << QStringLiteral("%1, %2: row not found").arg(what, QLatin1String(path));
                return;
            }
            // "property" and "field" have to name the same column. With a wrong property name,
            // setProperty() would only add a dynamic property to the object, and the reloaded row
            // would give an invalid variant here.
            const QVariant actual = back->property(property);
            if (!sameValue(actual, expected))
                faults << QStringLiteral("%1, %2: got %3, expected %4")
                          .arg(what, QLatin1String(path), describe(actual), describe(expected));
        };

        T *inserted = newRow();
        inserted->setProperty(property, c.written);
        // A row that failed would be tried again by every later save.
        if (db.saveChanges(false) != 1) {
            faults << what + QStringLiteral(": insert failed");
            set->remove(inserted);
            continue;
        }
        // Read after the save, since a key made by the server is not known before it.
        const QVariant insertedId = inserted->primaryValue();
        check(insertedId, "insert");
        // Null values are not looked up, because in SQL no row satisfies an equality with NULL.
        // The key is part of the condition, so rows of other cases that hold the same value cannot
        // raise the count above 1.
        if (!c.written.isNull()
            && set->query()->where(key == insertedId)->where(field == c.written)->count() != 1)
            faults << what + QStringLiteral(": not found by its value");

        // Saved with nothing but what prepare() sets, so that the value under test reaches the
        // column through the UPDATE alone.
        T *plain = newRow();
        if (db.saveChanges(false) != 1) {
            faults << what + QStringLiteral(": plain insert failed");
            set->remove(plain);
            continue;
        }
        const QVariant plainId = plain->primaryValue();
        if (T *loaded = reload(plainId)) {
            loaded->setProperty(property, c.written);
            // Exactly one row must be written for every case, zero, false and null included; a
            // setter that left the row unmarked for such values would show up here as a fault.
            if (db.saveChanges(false) != 1) {
                faults << what + QStringLiteral(": update failed");
                set->remove(loaded);
            } else {
                check(plainId, "update");
            }
        }

        // The third row is changed by a command on the server, without setting anything on the
        // object. Its key picks the one row, so the command has to report 1.
        T *commanded = newRow();
        if (db.saveChanges(false) != 1) {
            faults << what + QStringLiteral(": plain insert failed");
            set->remove(commanded);
            continue;
        }
        const QVariant commandedId = commanded->primaryValue();
        // Here = does not copy anything into the field: it builds the assignment phrase that
        // becomes the SET part of the command.
        if (set->query()->where(key == commandedId)->update(AssignmentPhraseList(field = c.written)) != 1)
            faults << what + QStringLiteral(": update command failed");
        else
            check(commandedId, "update command");
        // The rows of this case are no longer used from here on, so objects waiting for deletion
        // can go before the next case adds its own.
        dispatchDeletions();
    }
    return faults;
}

} // namespace

// The server of the current data row, named by the row's tag up to a comma; without
// one the test skips, or fails when ORV_REQUIRE_SERVERS=1.
#define FETCH_SERVER(s)                                                                    \
    QFETCH(QString, driver);                                                               \
    OrvTestServer s;                                                                       \
    if (!orvTestServerConfigured(driver, &s))                                              \
        ORV_SKIP_OR_FAIL_NO_SERVER(                                                        \
            QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(','), 0, 0));     \
    QVERIFY2(QSqlDatabase::isDriverAvailable(driver),                                      \
             qPrintable(QStringLiteral("Qt SQL driver %1 is not installed").arg(driver)))

// Each test runs once per data row, and the row's "driver" column picks the server. The test opens
// a fresh database as a local object, and cleanup(), which Qt Test calls after every data row,
// drops what freshDatabase() has noted.
class tst_ServerWeblog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    // Qt Test finds the data of a test by the slot name with _data added, so each test needs such
    // a slot even where the rows are the shared ones.
    void saveNewRows_data() { servers(); }
    void saveNewRows();
    void saveLoadedRows_data() { servers(); }
    void saveLoadedRows();
    void queries_data() { servers(); }
    void queries();
    void joins_data();
    void joins();
    void values_data() { servers(); }
    void values();
    void datesAndTimes_data() { servers(); }
    void datesAndTimes();

private:
    void servers();
    QString freshDatabase(const OrvTestServer &s);
    static void configure(Orv::Database &db, const OrvTestServer &s, const QString &name);
    static QStringList column(Orv::Database &db, const QString &sql);
    void seedPosts(WeblogDatabase &db, QList<Post *> *posts);

    // Databases that cleanup() still has to drop, each with its server, because the test's own
    // server variable is gone by then. freshDatabase() adds entries and cleanup() empties the
    // list.
    QList<QPair<OrvTestServer, QString>> m_databases;
};

void tst_ServerWeblog::initTestCase()
{
    // Runs once before the first test. Agenda and Appointment are declared here and not in the
    // weblog sample, so they are registered next to its types.
    registerWeblogTypes();
    qRegisterMetaType<Appointment *>();
    qRegisterMetaType<Agenda *>();
}

void tst_ServerWeblog::servers()
{
    // The column name has to stay "driver", since FETCH_SERVER fetches it by that name. The row
    // names serve as well: they are what the skip message calls the server.
    QTest::addColumn<QString>("driver");
    QTest::newRow("PostgreSQL") << QStringLiteral("QPSQL");
    QTest::newRow("MariaDB") << QStringLiteral("QMYSQL");
}

// Only named here: opening creates it.
QString tst_ServerWeblog::freshDatabase(const OrvTestServer &s)
{
    // The name is noted before the database exists, so that a test which fails at any later point
    // still has it dropped. If it was never created, IF EXISTS in the DROP makes that harmless.
    const QString name = orvUniqueDatabaseName(QStringLiteral("orv_weblog"));
    m_databases.append(qMakePair(s, name));
    return name;
}

// The library's connections are gone by now: a server drops no database in use.
void tst_ServerWeblog::cleanup()
{
    // The test's local database object has already been destroyed when this runs; pending
    // deletions are carried out before the servers are asked to drop anything.
    dispatchDeletions();
    QStringList failures;
    for (const auto &entry : qAsConst(m_databases)) {
        const OrvTestServer &s = entry.first;
        const QString connection = QStringLiteral("drop_") + entry.second;
        {
            // The inner block ends the life of the QSqlDatabase and the QSqlQuery before
            // removeDatabase() is called. Qt warns that a connection is still in use if a copy of
            // it is alive at that point.
            QSqlDatabase admin = QSqlDatabase::addDatabase(s.driver, connection);
            admin.setHostName(s.host);
            admin.setPort(s.port);
            admin.setUserName(s.userName);
            admin.setPassword(s.password);
            // The connection goes to another database, since PostgreSQL refuses to drop the one a
            // session is connected to.
            admin.setDatabaseName(s.maintenanceDatabase);
            if (!admin.open()) {
                failures << admin.lastError().text();
            } else {
                QSqlQuery q(admin);
                // A database name cannot be bound as a value, so it is put into the statement as
                // it is, without quotes. Names made by freshDatabase() therefore have to be valid
                // as unquoted identifiers.
                if (!q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + entry.second))
                    failures << entry.second + QStringLiteral(": ") + q.lastError().text();
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    // Cleared before the check, because QVERIFY2 returns on failure and the old entries would then
    // be tried again after the next test.
    m_databases.clear();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Only fills in the connection settings, so it has to come before open(). The database called
// "name" does not exist yet at that point.
void tst_ServerWeblog::configure(Orv::Database &db, const OrvTestServer &s, const QString &name)
{
    db.setDriver(s.driver);
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setUserName(s.userName);
    db.setPassword(s.password);
    db.setDatabaseName(name);
}

// The first column of every row, as text ("NULL" for NULL).
QStringList tst_ServerWeblog::column(Orv::Database &db, const QString &sql)
{
    // Uses the library's own connection but plain SQL, so the tests see what is stored and not
    // what the row objects hold.
    QSqlQuery q(db.database());
    QStringList values;
    if (!q.exec(sql)) {
        // A failed statement becomes a value in the list, so the comparison in the test prints the
        // server's message where an empty list would say nothing.
        values << QStringLiteral("error: ") + q.lastError().text();
        return values;
    }
    while (q.next())
        values << (q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString());
    return values;
}

void tst_ServerWeblog::saveNewRows()
{
    FETCH_SERVER(s);
    WeblogDatabase db;
    configure(db, s, freshDatabase(s));
    QVERIFY(db.open());

    auto *alice = new User(&db);
    // User keys are made by the client, so alice's id can be used for the comments below before
    // anything is saved.
    alice->setId(QUuid::createUuid());
    alice->setUsername(QStringLiteral("alice"));
    alice->setPassword(QStringLiteral("secret"));
    db.users()->append(alice);

    auto *first = new Post(&db);
    first->setTitle(QStringLiteral("First"));
    first->setSaveDate(QDateTime(QDate(2020, 5, 1), QTime(12, 30)));
    first->setPublic(true);
    db.posts()->append(first);
    QList<Comment *> comments;
    for (const char *message : {"one", "two", "three"}) {
        // No post id is set here, because the first post has no key yet. Being in its child set is
        // what gives the comment the key during the save.
        auto *c = new Comment(first);
        c->setId(QUuid::createUuid());
        c->setMessage(QString::fromLatin1(message));
        c->setAuthorId(alice->id());
        first->comments()->append(c);
        comments << c;
    }

    auto *second = new Post(&db);
    second->setTitle(QStringLiteral("Second"));
    db.posts()->append(second);
    // In the child set of the second post and not in db.scores(), so it adds nothing to the count
    // the save returns: one user and two posts make 3, although three comments and this score are
    // inserted as well.
    auto *score = new Score(second);
    score->setScore(7);
    second->scores()->append(score);

    // Each row counts its own statement; children are written with their master.
    QCOMPARE(db.saveChanges(false), 3);

    // Keys the server assigned come back into the rows.
    QVERIFY(first->id() > 0);
    // Consecutive keys can be expected because the database is new and nobody else writes to it;
    // they also show that posts are inserted in the order they were appended.
    QCOMPARE(second->id(), first->id() + 1);
    QVERIFY(score->id() > 0);
    // The list type is spelled out because the pointers have different classes, from which no
    // common type would be deduced. A saved row must end in the same status as a loaded one.
    for (Table *row : std::initializer_list<Table *>{alice, first, second, score, comments.first()})
        QCOMPARE(row->status(), Table::FeatchedFromDB);
    // Children carry their master's key.
    for (Comment *c : qAsConst(comments))
        QCOMPARE(c->postId(), first->id());
    QCOMPARE(score->postId(), second->id());

    QCOMPARE(column(db, QStringLiteral("SELECT title FROM posts ORDER BY id")),
             (QStringList{"First", "Second"}));
    QCOMPARE(column(db, QStringLiteral("SELECT COUNT(*) FROM comments WHERE postId = %1").arg(first->id())),
             QStringList{"3"});
    const QStringList ids = column(db, QStringLiteral("SELECT id FROM comments WHERE message = 'two'"));
    QCOMPARE(ids.size(), 1);
    // Compared as QUuid and not as text, since the spelling depends on the server: QUuid reads the
    // text with or without braces and in either letter case.
    QCOMPARE(QUuid(ids.first()), comments.at(1)->id());
    // DISTINCT folds the three comments into one line, so a single result shows that all of them
    // carry the same author.
    const QStringList authors = column(db, QStringLiteral("SELECT DISTINCT authorId FROM comments"));
    QCOMPARE(authors.size(), 1);
    QCOMPARE(QUuid(authors.first()), alice->id());
    QCOMPARE(column(db, QStringLiteral("SELECT username FROM users")), QStringList{"alice"});
    QCOMPARE(column(db, QStringLiteral("SELECT score FROM scores WHERE postId = %1").arg(second->id())),
             QStringList{"7"});

    // Nothing left to write.
    QCOMPARE(db.saveChanges(false), 0);
}

void tst_ServerWeblog::seedPosts(WeblogDatabase &db, QList<Post *> *posts)
{
    // Makes p1 to p5, saved at 08:00 on 1 to 5 January 2021, the odd ones public. The list keeps
    // them in this order with rising keys, and the tests count on it: posts.at(3) is p4.
    for (int i = 1; i <= 5; ++i) {
        auto *p = new Post(&db);
        p->setTitle(QStringLiteral("p%1").arg(i));
        p->setSaveDate(QDateTime(QDate(2021, 1, i), QTime(8, 0)));
        p->setPublic(i % 2 == 1);
        db.posts()->append(p);
        posts->append(p);
    }
    // On failure this returns from the helper only, so callers have to ask currentTestFailed()
    // before they go on.
    QCOMPARE(db.saveChanges(false), 5);
}

void tst_ServerWeblog::saveLoadedRows()
{
    FETCH_SERVER(s);
    WeblogDatabase db;
    configure(db, s, freshDatabase(s));
    QVERIFY(db.open());
    QList<Post *> posts;
    seedPosts(db, &posts);
    if (QTest::currentTestFailed())
        return;

    // Index 1 is p2, which was seeded as not public.
    Post *renamed = db.posts()->query()->where(Post::idField() == posts.at(1)->id())->first();
    QVERIFY(renamed);
    QCOMPARE(renamed->title(), QStringLiteral("p2"));
    QCOMPARE(renamed->status(), Table::FeatchedFromDB);
    // The apostrophe would end the SQL string early if the value were put into the statement
    // unescaped.
    renamed->setTitle(QStringLiteral("it's renamed"));
    renamed->setPublic(true);
    Post *gone = db.posts()->query()->where(Post::titleField() == QStringLiteral("p4"))->first();
    QVERIFY(gone);
    // Only marks the row; the DELETE is sent by the next save.
    gone->setStatus(Table::Deleted);

    // One UPDATE and one DELETE. Two fields of the renamed post were changed, but they go out in a
    // single statement.
    QCOMPARE(db.saveChanges(false), 2);
    dispatchDeletions();
    QCOMPARE(column(db, QStringLiteral("SELECT title FROM posts ORDER BY id")),
             (QStringList{"p1", "it's renamed", "p3", "p5"}));
    // p1, p3 and p5 were public and p2 has become so, which makes 4. The deleted p4 was not public
    // and does not change the number.
    QCOMPARE(db.posts()->query()->where(Post::isPublicField())->count(), 4);

    // Rows saved earlier in this session are written again when they change.
    posts.at(0)->setBody(QStringLiteral("body of p1"));
    QCOMPARE(db.saveChanges(false), 1);
    QCOMPARE(column(db, QStringLiteral("SELECT body FROM posts WHERE title = 'p1'")),
             QStringList{"body of p1"});

    // Rows whose key is a UUID are found by it for UPDATE and DELETE.
    QList<QUuid> ids;
    for (const char *message : {"kept", "gone"}) {
        // These comments have no post and go straight into the set of the database, so unlike
        // children of a post they count in the result of the save: 2.
        auto *c = new Comment(&db);
        ids << QUuid::createUuid();
        c->setId(ids.last());
        c->setMessage(QString::fromLatin1(message));
        db.comments()->append(c);
    }
    QCOMPARE(db.saveChanges(false), 2);
    Comment *kept = db.comments()->query()->where(Comment::idField() == ids.at(0))->first();
    Comment *dropped = db.comments()->query()->where(Comment::idField() == ids.at(1))->first();
    QVERIFY(kept && dropped);
    QCOMPARE(kept->id(), ids.at(0));
    kept->setMessage(QStringLiteral("changed"));
    dropped->setStatus(Table::Deleted);
    QCOMPARE(db.saveChanges(false), 2);
    dispatchDeletions();
    QCOMPARE(column(db, QStringLiteral("SELECT message FROM comments")), QStringList{"changed"});
}

void tst_ServerWeblog::queries()
{
    FETCH_SERVER(s);
    WeblogDatabase db;
    configure(db, s, freshDatabase(s));
    QVERIFY(db.open());
    QList<Post *> posts;
    seedPosts(db, &posts);
    if (QTest::currentTestFailed())
        return;
    // Written out of order, so that neither order is the one they were written in.
    for (int value : {10, 36, 20}) {
        // The post already has its key from the seeding, so the score can refer to it directly
        // without going through a child set.
        auto *score = new Score(&db);
        score->setScore(value);
        score->setPostId(posts.first()->id());
        db.scores()->append(score);
    }
    QCOMPARE(db.saveChanges(false), 3);

    // Keeps the order of the list, so the comparisons below check the order of the rows as well as
    // which ones were found.
    auto titles = [](const QList<Post *> &list) {
        QStringList t;
        for (const Post *p : list)
            t << p->title();
        return t;
    };

    // Public, and either p1 or one of the last two; the second where() adds to the first.
    QCOMPARE(titles(db.posts()->query()
                    ->where(Post::isPublicField()
                            && (Post::titleField() == QStringLiteral("p1")
                                || Post::idField() >= posts.at(3)->id()))
                    ->where(Post::titleField().like(QStringLiteral("p%")))
                    ->orderBy(Post::idField())
                    ->toList()),
             (QStringList{"p1", "p5"}));
    // Within orderBy(), ! before a field means descending; within where(), before a boolean field,
    // it means "not".
    QCOMPARE(titles(db.posts()->query()->orderBy(!Post::saveDateField())->toList()),
             (QStringList{"p5", "p4", "p3", "p2", "p1"}));
    QCOMPARE(titles(db.posts()->query()->orderBy(Post::idField())->skip(1)->take(2)->toList()),
             (QStringList{"p2", "p3"}));
    // Asking for more rows than are left is no error: after skipping three of five, the two
    // remaining ones come back.
    QCOMPARE(titles(db.posts()->query()->orderBy(Post::idField())->skip(3)->take(10)->toList()),
             (QStringList{"p4", "p5"}));
    // A skip without a take needs care on MariaDB, whose SQL has no OFFSET without a LIMIT.
    QCOMPARE(titles(db.posts()->query()->orderBy(Post::idField())->skip(3)->toList()),
             (QStringList{"p4", "p5"}));
    QCOMPARE(titles(db.posts()->query()->orderBy(!Post::idField())->take(2)->toList()),
             (QStringList{"p5", "p4"}));
    QVERIFY(db.posts()->query()->skip(5)->toList().isEmpty());
    const QDateTime third(QDate(2021, 1, 3), QTime(8, 0));
    // The comparison is strict, so p3, saved at exactly this moment, stays out.
    QCOMPARE(titles(db.posts()->query()->where(Post::saveDateField() > third)
                    ->orderBy(Post::idField())->toList()),
             (QStringList{"p4", "p5"}));

    // p3 plus two days is exactly 5 January 08:00 and fails the strict comparison; p4 becomes 6
    // January and passes.
    QCOMPARE(titles(db.posts()->query()
                    ->where(Post::saveDateField().addDays(2) > QDateTime(QDate(2021, 1, 5), QTime(8, 0)))
                    ->orderBy(Post::idField())->toList()),
             (QStringList{"p4", "p5"}));
    // One hour earlier p2 is at 07:00 on 2 January, before 07:30. Without the subtraction it would
    // be at 08:00 and drop out, leaving only p1.
    QCOMPARE(titles(db.posts()->query()
                    ->where(Post::saveDateField().addHours(-1) < QDateTime(QDate(2021, 1, 2), QTime(7, 30)))
                    ->orderBy(Post::idField())->toList()),
             (QStringList{"p1", "p2"}));
    QCOMPARE(titles(db.posts()->query()->where(Post::idField().in({posts.at(1)->id(), posts.at(4)->id()}))
                    ->orderBy(Post::idField())->toList()),
             (QStringList{"p2", "p5"}));

    QCOMPARE(db.posts()->query()->where(Post::isPublicField())->count(), 3);
    // count() takes no notice of skip and take: p2 and p4 match, and the answer is 2, not the 1
    // row that the window would leave.
    QCOMPARE(db.posts()->query()->where(!Post::isPublicField())->skip(1)->take(1)->count(), 2);

    // (10 + 36 + 20) / 3 is exactly 22, so rounding cannot blur the result.
    const QVariant average = db.scores()->query()->where(Score::postIdField() == posts.first()->id())
            ->average(Score::scoreField());
    QCOMPARE(average, QVariant(22));

    QCOMPARE(db.scores()->query()->orderBy(Score::scoreField())->select(Score::scoreField()),
             (QList<int>{10, 20, 36}));
    QCOMPARE(db.scores()->query()->orderBy(!Score::scoreField())->skip(1)->take(1)
             ->select(Score::scoreField()),
             QList<int>{20});
    QCOMPARE(db.scores()->query()->orderBy(!Score::scoreField())->select(Score::scoreField()),
             (QList<int>{36, 20, 10}));
    // The condition leaves 20 and 36, and the skip applies to what is left, so 36 remains.
    QCOMPARE(db.scores()->query()->where(Score::scoreField() > 15)->orderBy(Score::scoreField())
             ->skip(1)->select(Score::scoreField()),
             QList<int>{36});
    // Without an order only the counts are known.
    const QList<int> skipped = db.scores()->query()->where(Score::scoreField() > 15)->skip(1)
            ->select(Score::scoreField());
    // Either 20 or 36 may be the one skipped, so the test accepts both but insists on a single
    // row.
    QCOMPARE(skipped.size(), 1);
    QVERIFY2(skipped.first() == 20 || skipped.first() == 36, qPrintable(QString::number(skipped.first())));
    QCOMPARE(db.scores()->query()->take(2)->select(Score::scoreField()).size(), 2);
    // Negative values are "not set", as -1 is: the server never sees a negative LIMIT or OFFSET.
    QCOMPARE(db.scores()->query()->orderBy(Score::scoreField())->skip(1)->take(-5)
             ->select(Score::scoreField()),
             (QList<int>{20, 36}));
    QCOMPARE(db.scores()->query()->orderBy(Score::scoreField())->skip(-3)->take(2)
             ->select(Score::scoreField()),
             (QList<int>{10, 20}));
    QCOMPARE(titles(db.posts()->query()->orderBy(!Post::idField())->skip(-2)->take(-1)->toList()),
             (QStringList{"p5", "p4", "p3", "p2", "p1"}));

    // An update command for all matching rows at once, p2 and p4; it returns how many rows it
    // touched.
    QCOMPARE(db.posts()->query()->where(!Post::isPublicField())
             ->update(AssignmentPhraseList(Post::bodyField() = QStringLiteral("hidden"))),
             2);
    QCOMPARE(column(db, QStringLiteral("SELECT title FROM posts WHERE body = 'hidden' ORDER BY id")),
             (QStringList{"p2", "p4"}));

    // Removes 36 and 20 on the server without loading them, so only 10 is left.
    QCOMPARE(db.scores()->query()->where(Score::scoreField() > 15)->remove(), 2);
    QCOMPARE(column(db, QStringLiteral("SELECT score FROM scores")), QStringList{"10"});

    // & joins the assignments into one list for the INSERT, and the call returns the key the
    // server made for the row.
    const QVariant key = db.posts()->query()->insert(
                (Post::titleField() = QStringLiteral("inserted")) & (Post::isPublicField() = true));
    // No post was inserted since the seeding, so the new key directly follows that of p5.
    QCOMPARE(key.toInt(), posts.last()->id() + 1);
    Post *inserted = db.posts()->query()->where(Post::idField() == key)->first();
    QVERIFY(inserted);
    QCOMPARE(inserted->title(), QStringLiteral("inserted"));
    QCOMPARE(inserted->isPublic(), true);

    // A table whose keys the server does not make reports no new key.
    const QUuid userId = QUuid::createUuid();
    const QVariant noKey = db.users()->query()->insert(
                (User::idField() = userId) & (User::usernameField() = QStringLiteral("bob"))
                & (User::passwordField() = QStringLiteral("pw")));
    QVERIFY2(!noKey.isValid(), qPrintable(describe(noKey)));
    User *bob = db.users()->query()->where(User::idField() == userId)->first();
    QVERIFY(bob);
    QCOMPARE(bob->username(), QStringLiteral("bob"));

    // A query that finds nothing gives a null pointer from first() and an empty list from
    // toList(), so results of first() have to be checked before use.
    QVERIFY(!db.posts()->query()->where(Post::titleField() == QStringLiteral("nothing"))->first());
    QVERIFY(!db.posts()->query()->skip(100)->take(1)->toList().size());
}

// By message alone, the rows of post A are not together: m1 (A), m2 (B), m3 (A), m4 (A).
void tst_ServerWeblog::joins_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("postsApart");
    const struct { const char *name; const char *driver; } servers[] = {
        {"PostgreSQL", "QPSQL"}, {"MariaDB", "QMYSQL"}};
    for (const auto &server : servers) {
        // The part of the tag before the comma has to be the server's name, because FETCH_SERVER
        // cuts it out for the skip message.
        QTest::addRow("%s, by post", server.name) << QString::fromLatin1(server.driver) << false;
        QTest::addRow("%s, by message", server.name) << QString::fromLatin1(server.driver) << true;
    }
}

void tst_ServerWeblog::joins()
{
    FETCH_SERVER(s);
    QFETCH(bool, postsApart);
    WeblogDatabase db;
    configure(db, s, freshDatabase(s));
    QVERIFY(db.open());

    // m2 belongs to B and falls between the comments of A, which is what keeps A's rows apart when
    // sorted by message. C has no comments and must not turn up in the joins.
    const struct { const char *title; QList<const char *> messages; } data[] = {
        {"A", {"m1", "m3", "m4"}}, {"B", {"m2"}}, {"C", {}}};
    for (const auto &d : data) {
        auto *p = new Post(&db);
        p->setTitle(QString::fromLatin1(d.title));
        db.posts()->append(p);
        for (const char *m : d.messages) {
            auto *c = new Comment(p);
            c->setId(QUuid::createUuid());
            c->setMessage(QString::fromLatin1(m));
            p->comments()->append(c);
        }
    }
    // Only the three posts count; their four comments are written along with them.
    QCOMPARE(db.saveChanges(false), 3);
    dispatchDeletions();

    // From the posts: each post once, its comments in its child set.
    const Orv::PhraseList order = postsApart ? Orv::PhraseList(Comment::messageField())
                                             : Post::idField() | Comment::messageField();
    // The join gives one row per comment, four in all, and C has none, so two posts remain. Sorted
    // by message, A comes again after B, and its later rows must be added to the A already made.
    const QList<Post *> posts = db.posts()->query()->join<Comment>()->orderBy(order)->toList();
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts.at(0)->title(), QStringLiteral("A"));
    QCOMPARE(posts.at(1)->title(), QStringLiteral("B"));
    QStringList messages;
    // The child set has to keep the order of the rows, and each comment must point back to the
    // very object that holds it.
    for (Comment *c : posts.at(0)->comments()->toList()) {
        messages << c->message();
        QCOMPARE(c->post(), posts.at(0));
        QCOMPARE(c->postId(), posts.at(0)->id());
        QCOMPARE(c->status(), Table::FeatchedFromDB);
    }
    QCOMPARE(messages, (QStringList{"m1", "m3", "m4"}));
    QCOMPARE(posts.at(1)->comments()->length(), 1);
    QCOMPARE(posts.at(1)->comments()->at(0)->message(), QStringLiteral("m2"));

    // From the comments: each post is made once and linked to each of its comments.
    Orv::Query<Comment> *fromComments = db.comments()->query()->join<Post>();
    // Filters by a column of the joined table, which leaves A's three comments. The by-message run
    // goes without the filter, so that B's comment still separates those of A.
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
        // Compares pointers: a comment shares the first comment's post object exactly when its
        // post is titled A. A second object made for A, or B's comment linked to A, would both
        // fail.
        QCOMPARE(c->post() == post, c->post()->title() == QLatin1String("A"));
        titles << c->post()->title();
    }
    QCOMPARE(titles, postsApart ? (QStringList{"A", "B", "A", "A"}) : (QStringList{"A", "A", "A"}));
    QCOMPARE(comments.last()->message(), QStringLiteral("m4"));
    // The link works both ways: loading from the comments also fills the child set of the post.
    QCOMPARE(post->comments()->length(), 3);
}

void tst_ServerWeblog::values()
{
    FETCH_SERVER(s);
    WeblogDatabase db;
    configure(db, s, freshDatabase(s));
    QVERIFY(db.open());

    // Five characters repeated 2000 times make 10,000, with a quote, a backslash, a percent sign
    // and a line break in each round.
    const QString longText = QStringLiteral("x'\\%\n").repeated(2000);
    const QList<ValueCase> texts{
        {"quotes", QStringLiteral("it's ''quoted'' \"twice\""), {}},
        {"backslashes", QStringLiteral("C:\\path\\ \\' \\\\ \\n \\"), {}},
        {"percent signs", QStringLiteral("100% _x_ %1 %2 %%"), {}},
        {"line breaks", QStringLiteral("one\ntwo\r\nthree\tfour\n"), {}},
        {"non-ASCII", QStringLiteral("Grüße, Ελληνικά, 日本語, \U0001F600"), {}},
        {"names in the text", QStringLiteral("[Post].title Post.id posts.id `posts` \"posts\""), {}},
        {"long text", longText, {}},
        {"empty", QStringLiteral(""), {}},
        // Text values are never written as NULL.
        {"null", QString(), QStringLiteral("")},
    };
    // Each of these characters takes two bytes in UTF-8, so the text is 50 characters but 100
    // bytes long; a limit counted in bytes would show here.
    const QList<ValueCase> titles{
        {"fifty non-ASCII characters", QString(50, QChar(0x00e4)), {}},
    };
    // The offset is given in seconds: -(3 * 3600 + 1800) is -12600. The last second of 2018 at
    // that offset is 03:29:59 UTC on 1 January 2019, so even the year changes if an offset is
    // handled wrongly.
    const QList<ValueCase> dateTimes{
        {"local", QDateTime(QDate(2019, 7, 14), QTime(13, 45, 7)), {}},
        {"UTC", QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30), Qt::UTC), {}},
        {"UTC-03:30", QDateTime(QDate(2018, 12, 31), QTime(23, 59, 59), Qt::OffsetFromUTC, -(3 * 3600 + 1800)), {}},
        {"UTC+09:00 across midnight", QDateTime(QDate(2020, 2, 29), QTime(0, 30), Qt::OffsetFromUTC, 9 * 3600), {}},
        {"null", QDateTime(), {}},
    };
    const QList<ValueCase> bools{{"true", true, {}}, {"false", false, {}}};
    const QList<ValueCase> ints{
        {"max", std::numeric_limits<int>::max(), {}},
        {"min", std::numeric_limits<int>::min(), {}},
        {"zero", 0, {}},
        {"minus one", -1, {}},
    };
    // A double can need 17 significant digits to survive being written as text; with fewer, 0.1
    // might pass while a third came back as a neighbouring number.
    const QList<ValueCase> doubles{
        {"max", std::numeric_limits<double>::max(), {}},
        {"lowest", std::numeric_limits<double>::lowest(), {}},
        {"smallest normal", std::numeric_limits<double>::min(), {}},
        {"0.1", 0.1, {}},
        {"a third", 1.0 / 3, {}},
        {"tiny negative", -2.5e-300, {}},
        {"exact binary fraction", 123456789.125, {}},
    };
    const QList<ValueCase> uuids{
        {"random", QUuid::createUuid(), {}},
        {"null", QUuid(), {}},
    };

    // Declared as std::function because roundTrips() deduces T from this argument as well, and a
    // bare lambda would not match the parameter type.
    const std::function<void(Post *)> titled = [](Post *p) { p->setTitle(QStringLiteral("t")); };
    // Comments get no key from the server, so each row needs a new UUID before it is inserted.
    const std::function<void(Comment *)> keyed = [](Comment *c) { c->setId(QUuid::createUuid()); };
    const std::function<void(Score *)> untouched = [](Score *) { };

    QStringList faults;
    faults << roundTrips(db, db.posts(), Post::idField(), Post::bodyField(), "body", texts, titled);
    // prepare() puts "t" into the title first, and the value under test then replaces it, which is
    // why the same function serves for this column too.
    faults << roundTrips(db, db.posts(), Post::idField(), Post::titleField(), "title", titles, titled);
    faults << roundTrips(db, db.posts(), Post::idField(), Post::saveDateField(), "saveDate", dateTimes, titled);
    faults << roundTrips(db, db.posts(), Post::idField(), Post::isPublicField(), "isPublic", bools, titled);
    // Scores need no column at all: their plain rows are inserted with defaults only.
    faults << roundTrips(db, db.scores(), Score::idField(), Score::scoreField(), "score", ints, untouched);
    faults << roundTrips(db, db.comments(), Comment::idField(), Comment::pointField(), "point", doubles, keyed);
    faults << roundTrips(db, db.comments(), Comment::idField(), Comment::authorIdField(), "authorId", uuids, keyed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // A column never written is NULL, and reads back as a null value.
    auto *plain = new Post(&db);
    plain->setTitle(QStringLiteral("plain"));
    db.posts()->append(plain);
    QCOMPARE(db.saveChanges(false), 1);
    Post *back = db.posts()->query()->where(Post::idField() == plain->id())->first();
    QVERIFY(back);
    QVERIFY(back->body().isNull());
    QVERIFY(!back->saveDate().isValid());
    // Asks the server itself whether the column is NULL, which a null value in the loaded object
    // does not prove.
    QCOMPARE(db.posts()->query()->where(Post::bodyField().isNull())->where(Post::idField() == plain->id())->count(), 1);
}

void tst_ServerWeblog::datesAndTimes()
{
    FETCH_SERVER(s);
    Agenda db;
    configure(db, s, freshDatabase(s));
    QVERIFY(db.open());

    // Year 1 checks that years of fewer than four digits get through to the server and back.
    const QList<ValueCase> days{
        {"ordinary", QDate(2019, 7, 14), {}},
        {"leap day", QDate(2020, 2, 29), {}},
        {"first of the era", QDate(1, 1, 1), {}},
        {"null", QDate(), {}},
    };
    // Midnight is a valid time and must not be mistaken for the null time, which is in the list as
    // well.
    const QList<ValueCase> times{
        {"morning", QTime(7, 8, 9), {}},
        {"midnight", QTime(0, 0), {}},
        {"last second", QTime(23, 59, 59), {}},
        {"null", QTime(), {}},
    };
    const std::function<void(Appointment *)> untouched = [](Appointment *) { };

    QStringList faults;
    faults << roundTrips(db, db.dayPlan(), Appointment::idField(), Appointment::dayField(), "day",
                         days, untouched);
    faults << roundTrips(db, db.dayPlan(), Appointment::idField(), Appointment::startTimeField(),
                         "startTime", times, untouched);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // Null ones are stored as NULL, not as some date or time the server made of them.
    auto *empty = new Appointment(&db);
    // Null values are set on purpose here, unlike in a row whose columns were never touched.
    empty->setDay(QDate());
    empty->setStartTime(QTime());
    db.dayPlan()->append(empty);
    QCOMPARE(db.saveChanges(false), 1);
    QCOMPARE(column(db, QStringLiteral("SELECT COUNT(*) FROM dayPlan WHERE id = %1 AND day IS NULL AND startTime IS NULL")
                    .arg(empty->id())),
             QStringList{"1"});
}

int main(int argc, char *argv[])
{
    // Local time away from UTC by a fraction of an hour, so that a zone lost or
    // applied twice on the way to the server and back shows.
    qputenv("TZ", "ORV-05:45");
    // The zone has to be in place before the first local date-time is made. In this POSIX form a
    // minus sign means east of UTC, so 12:30 local time is 06:45 UTC. The application object comes
    // before any database because Qt loads its SQL drivers as plugins.
    QCoreApplication app(argc, argv);
    tst_ServerWeblog test;
    return orvFinishTestRun(QTest::qExec(&test, argc, argv));
}

#include "tst_server_weblog.moc"
