// Values that reach the server through saves and query commands, on each engine:
// hostile texts under the session settings that change how literals are read (also
// when the session changes them after opening), and values no column can store,
// which must fail without harm.
#include <QtCore/QUrl>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <limits>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "enginematrix.h"
#include "weblogtest.h"

using Orv::Table;

namespace {

// A post that records a change of a name that is no column, as a hand-written
// setter of a dynamic property would.
class TouchedPost : public Post
{
public:
    void touch(const char *name, const QVariant &value)
    {
        setProperty(name, value);
        propertyChanged(QString::fromLatin1(name));
    }
};

Post *newPost(QObject *parent, const QString &title, const QString &body)
{
    auto *p = new Post(parent);
    p->setTitle(title);
    p->setBody(body);
    p->setPublic(true);
    p->setSaveDate(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)));
    return p;
}

QStringList titles(const QList<Post *> &posts)
{
    QStringList list;
    for (const Post *p : posts)
        list << p->title();
    return list;
}

} // namespace

class tst_BoundValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void hostileTexts_data();
    void hostileTexts();
    void settingInTransactions_data();
    void settingInTransactions();
    void settingWhileReading_data();
    void settingWhileReading();
    void settingsPerConnection_data();
    void settingsPerConnection();
    void nullComparisons_data() { orvEngineRows(); }
    void nullComparisons();
    void unstorableNumbers_data();
    void unstorableNumbers();
    void nulCharacter_data();
    void nulCharacter();
    void unknownTypes_data() { orvEngineRows(); }
    void unknownTypes();
    void emptyIn_data() { orvEngineRows(); }
    void emptyIn();

private:
    EngineMatrix engines;
};

void tst_BoundValues::initTestCase()
{
    registerWeblogTypes();
    QVERIFY(engines.isValid());
}

void tst_BoundValues::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

void tst_BoundValues::hostileTexts_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("text");
    // Whether a text column can hold it: a lone surrogate is no character at all.
    QTest::addColumn<bool>("storable");

    const QChar high(0xd800);
    const QChar low(0xdc00);
    const struct {
        const char *name;
        QString text;
        bool storable;
    } texts[] = {
        {"high surrogate at the end", QStringLiteral("x") + high, false},
        {"low surrogate at the end", QStringLiteral("x") + low, false},
        {"high surrogate in the middle", QStringLiteral("a") + high + QStringLiteral("' OR 1=1 --"), false},
        {"low surrogate in the middle", QStringLiteral("a") + low + QStringLiteral("b"), false},
        {"pair", QStringLiteral("a") + high + low + QStringLiteral("b"), true},
        {"backslash quote", QStringLiteral("\\'); DELETE FROM posts; --"), true},
        {"backslash quote, other table", QStringLiteral("\\'); DELETE FROM users; --"), true},
        {"backslashes", QStringLiteral("\\\\ \\\\\\ \\n"), true},
        {"windows path", QStringLiteral("C:\\dir\\file"), true},
        {"quote or", QStringLiteral("' OR 1=1) --"), true},
        {"double quotes", QStringLiteral("\" OR \"\"=\""), true},
        {"backticks", QStringLiteral("`x` [y]"), true},
    };
    // Every engine with its usual settings; the servers also with the settings
    // under which a backslash in a literal is no escape, or "..." no text. Qt's
    // PostgreSQL driver alone writes bound values into the statement text itself,
    // escaped for the standard_conforming_strings it found when it connected: its
    // rows also change the setting after opening, either way.
    const struct {
        const char *engine;
        const char *driver;
        const char *session;
    } sessions[] = {
        {"SQLite", "QSQLITE", ""},
        {"PostgreSQL", "QPSQL", ""},
        {"PostgreSQL", "QPSQL", "standard_conforming_strings=off"},
        {"PostgreSQL", "QPSQL", "standard_conforming_strings off after opening"},
        {"PostgreSQL", "QPSQL", "standard_conforming_strings on after opening"},
        {"MariaDB", "QMYSQL", ""},
        {"MariaDB", "QMYSQL", "NO_BACKSLASH_ESCAPES"},
        {"MariaDB", "QMYSQL", "ANSI_QUOTES"},
    };
    for (const auto &s : sessions)
        for (const auto &t : texts)
            QTest::newRow(qPrintable(QStringLiteral("%1%2: %3")
                                     .arg(QLatin1String(s.engine),
                                          *s.session ? QStringLiteral(" ") + QLatin1String(s.session) : QString(),
                                          QLatin1String(t.name))))
                    << QString::fromLatin1(s.driver) << QString::fromLatin1(s.session) << t.text
                    << t.storable;
}

static QString conformingStrings(WeblogDatabase &db)
{
    QSqlQuery show = db.exec(QStringLiteral("SHOW standard_conforming_strings"));
    return show.next() ? show.value(0).toString() : show.lastError().text();
}

// A saved user named sentinel, a row of a table the hostile texts are not stored in;
// null if the save failed.
static User *saveSentinel(WeblogDatabase &db)
{
    auto *sentinel = new User(&db);
    sentinel->setId(QUuid::createUuid());
    sentinel->setUsername(QStringLiteral("sentinel"));
    sentinel->setPassword(QStringLiteral("secret"));
    db.users()->append(sentinel);
    return db.saveChanges(false) == 1 ? sentinel : nullptr;
}

// Makes the connections of the role in database name start with
// standard_conforming_strings off (the role's setting: other tests share the role),
// and reopens db.
static bool openWithStringsOff(EngineMatrix &engines, const QString &name, WeblogDatabase &db)
{
    QScopedPointer<EngineConnection> admin(engines.inspect(name));
    if (!admin->exec(QStringLiteral("ALTER ROLE CURRENT_USER IN DATABASE %1 SET "
                                    "standard_conforming_strings = off").arg(name)))
        return false;
    db.close();
    return db.open() && conformingStrings(db) == QLatin1String("off");
}

// The text round-trips byte for byte through a save, equality, like, in() and an
// update command, and no other row changes, in this table or another; the literal
// text of the same query (sqlCommand()) finds the same row when it is run as it
// stands. A session setting changed after opening is the session's still.
void tst_BoundValues::hostileTexts()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, session);
    QFETCH(QString, text);
    QFETCH(bool, storable);

    WeblogDatabase db;
    const QString name = engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    // The session's setting as the test made it, which the library must leave so.
    QString setting;
    if (session == QLatin1String("standard_conforming_strings=off")) {
        QVERIFY(openWithStringsOff(engines, name, db));
    } else if (session == QLatin1String("standard_conforming_strings off after opening")) {
        // As an application would, through the library.
        QVERIFY(!db.exec(QStringLiteral("SET standard_conforming_strings = off")).lastError().isValid());
        setting = QStringLiteral("off");
    } else if (session == QLatin1String("standard_conforming_strings on after opening")) {
        QVERIFY(openWithStringsOff(engines, name, db));
        // Or on the connection itself.
        QSqlQuery set(db.database());
        QVERIFY_SQL(set, set.exec(QStringLiteral("SET standard_conforming_strings = on")));
        setting = QStringLiteral("on");
    } else if (!session.isEmpty()) {
        QVERIFY(!db.exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',%1')")
                                 .arg(session)).lastError().isValid());
    }
    // Opening an open database tells the library what the session reads now, for
    // the literal texts of sqlCommand(). The rows that change a setting after
    // opening tell it only before those texts: the saves and queries run on the
    // session as the application left it.
    if (!session.isEmpty() && setting.isEmpty())
        QVERIFY(db.open());
    if (!setting.isEmpty())
        QCOMPARE(conformingStrings(db), setting);

    // A row of another table, which no statement of the test is about.
    QVERIFY(saveSentinel(db));

    Post *bystander = newPost(&db, QStringLiteral("bystander"), QStringLiteral("untouched"));
    Post *post = newPost(&db, text, text);
    db.posts()->append(bystander);
    db.posts()->append(post);

    if (!storable) {
        QCOMPARE(db.saveChanges(false), -1);
        QCOMPARE(post->status(), Table::Added);
        QCOMPARE(db.posts()->query()->count(), 0);
        // Asked for, the text fails the query rather than matching anything.
        QCOMPARE(db.posts()->query()->where(Post::titleField() == text)->count(), -1);
        // Nor does its literal text, run as it stands, match a row.
        db.posts()->remove(post);
        QCOMPARE(db.saveChanges(false), 1);
        if (!setting.isEmpty())
            QVERIFY(db.open());
        const QString sql = db.posts()->query()
                ->where(Post::titleField() == text)
                ->where(Post::bodyField() == QStringLiteral(" OR 1=1) --"))->sqlCommand();
        QSqlQuery raw = db.exec(sql);
        QVERIFY(!raw.next());
        QCOMPARE(bystander->title(), QStringLiteral("bystander"));
        QCOMPARE(db.users()->query()->where(User::usernameField() == QStringLiteral("sentinel"))->count(), 1);
        if (!setting.isEmpty())
            QCOMPARE(conformingStrings(db), setting);
        return;
    }

    QVERIFY_SQL(db.database(), db.saveChanges(false) == 2);
    const int id = post->id();

    Post *found = db.posts()->query()->where(Post::titleField() == text)->first();
    QVERIFY(found);
    QCOMPARE(found->id(), id);
    QCOMPARE(found->title(), text);
    QCOMPARE(found->body(), text);

    // The part after the last backslash, which is no escape in any LIKE.
    const QString tail = text.mid(text.lastIndexOf(QLatin1Char('\\')) + 1);
    QCOMPARE(titles(db.posts()->query()->where(Post::bodyField().like(QLatin1Char('%') + tail))->toList()),
             QStringList{text});
    QCOMPARE(titles(db.posts()->query()
                    ->where(Post::titleField().in(QStringList{text, QStringLiteral("nothing")}))->toList()),
             QStringList{text});

    const QString changed = text + text;
    QCOMPARE(db.posts()->query()->where(Post::idField() == id)->update(Post::bodyField() = changed), 1);
    Post *updated = db.posts()->query()->where(Post::bodyField() == changed)->first();
    QVERIFY(updated);
    QCOMPARE(updated->id(), id);

    // The literal text finds the row too.
    if (!setting.isEmpty())
        QVERIFY(db.open());
    QSqlQuery raw = db.exec(db.posts()->query()->where(Post::titleField() == text)
                                    ->where(Post::bodyField() == changed)->sqlCommand());
    QVERIFY_SQL(raw, raw.isActive());
    QVERIFY(raw.next());
    QVERIFY(!raw.next());

    Post *other = db.posts()->query()->where(Post::idField() == bystander->id())->first();
    QVERIFY(other);
    QCOMPARE(other->title(), QStringLiteral("bystander"));
    QCOMPARE(other->body(), QStringLiteral("untouched"));
    QCOMPARE(db.posts()->query()->count(), 2);
    QCOMPARE(db.users()->query()->count(), 1);
    QCOMPARE(db.users()->query()->where(User::usernameField() == QStringLiteral("sentinel"))->count(), 1);
    if (!setting.isEmpty())
        QCOMPARE(conformingStrings(db), setting);
}

// PostgreSQL only: its driver alone writes bound values into the statement text
// for the standard_conforming_strings of the connection's opening. A save in a
// transaction of the application, the setting changed before it or in it (by SET
// or SET LOCAL), and the transaction committed, rolled back or failed: the row is
// stored byte for byte or not at all, and the setting is afterwards what the
// application's own statements and its transaction make it.
void tst_BoundValues::settingInTransactions_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("after");
    const struct {
        const char *name;
        const char *change;
        const char *ending;
        const char *after;
    } cases[] = {
        {"SET before, committed", "before", "commit", "off"},
        {"SET before, rolled back", "before", "rollback", "off"},
        {"SET before, failed", "before", "failure", "off"},
        {"SET in it, committed", "SET", "commit", "off"},
        {"SET in it, rolled back", "SET", "rollback", "on"},
        {"SET in it, failed", "SET", "failure", "on"},
        {"SET LOCAL in it, committed", "SET LOCAL", "commit", "on"},
        {"SET LOCAL in it, failed", "SET LOCAL", "failure", "on"},
    };
    for (const auto &c : cases)
        QTest::newRow(qPrintable(QStringLiteral("PostgreSQL: %1").arg(QLatin1String(c.name))))
                << QStringLiteral("QPSQL") << QString::fromLatin1(c.change)
                << QString::fromLatin1(c.ending) << QString::fromLatin1(c.after);
}

void tst_BoundValues::settingInTransactions()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, change);
    QFETCH(QString, ending);
    QFETCH(QString, after);

    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    User *sentinel = saveSentinel(db);
    QVERIFY(sentinel);

    const QString set = QStringLiteral(" standard_conforming_strings = off");
    if (change == QLatin1String("before"))
        QVERIFY(!db.exec(QStringLiteral("SET") + set).lastError().isValid());
    QVERIFY(db.transaction());
    if (change != QLatin1String("before"))
        QVERIFY(!db.exec(change + set).lastError().isValid());
    QCOMPARE(conformingStrings(db), QStringLiteral("off"));

    const QString text = QStringLiteral("\\'); DELETE FROM users; --");
    Post *post = newPost(&db, text, text);
    db.posts()->append(post);
    if (ending == QLatin1String("failure")) {
        // The server refuses the second row: the transaction is aborted there.
        auto *twin = new User(&db);
        twin->setId(sentinel->id());
        twin->setUsername(text);
        twin->setPassword(text);
        db.users()->append(twin);
        QCOMPARE(db.saveChanges(false), -1);
        QVERIFY(!db.commit());
    } else {
        QCOMPARE(db.saveChanges(false), 1);
        QCOMPARE(db.posts()->query()->where(Post::titleField() == text)->count(), 1);
        QVERIFY(ending == QLatin1String("commit") ? db.commit() : db.rollback());
    }

    QCOMPARE(conformingStrings(db), after);
    const int stored = ending == QLatin1String("commit") ? 1 : 0;
    QCOMPARE(db.posts()->query()->count(), stored);
    QCOMPARE(db.posts()->query()->where(Post::titleField() == text)->count(), stored);
    QCOMPARE(db.users()->query()->count(), 1);
    QCOMPARE(conformingStrings(db), after);
}

void tst_BoundValues::settingWhileReading_data()
{
    orvAddEngineColumn();
    QTest::newRow("PostgreSQL") << QStringLiteral("QPSQL");
}

// PostgreSQL only, as settingInTransactions(): the rows of the application's own
// query are still being read when a query command runs, outside a transaction,
// where libpq cannot tell whether a transaction is open.
void tst_BoundValues::settingWhileReading()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    QVERIFY(saveSentinel(db));
    QVERIFY(!db.exec(QStringLiteral("SET standard_conforming_strings = off")).lastError().isValid());

    QSqlQuery rows(db.database());
    rows.setForwardOnly(true);
    QVERIFY_SQL(rows, rows.exec(QStringLiteral("SELECT generate_series(1, 1000)")));
    QVERIFY(rows.next());
    const QString text = QStringLiteral("\\'); DELETE FROM users; --");
    QCOMPARE(db.posts()->query()->where(Post::titleField() == text)->count(), 0);
    QCOMPARE(db.users()->query()->count(), 1);
    QCOMPARE(conformingStrings(db), QStringLiteral("off"));
}

void tst_BoundValues::settingsPerConnection_data()
{
    orvAddEngineColumn();
    // The literal of C:\dir\file in a session that reads a backslash as an escape
    // character, and in one that reads it as itself. The servers only: SQLite has
    // no setting that changes how it reads a literal.
    QTest::addColumn<QString>("escaping");
    QTest::addColumn<QString>("plain");
    const QString escaping = QStringLiteral("'C:\\\\dir\\\\file'");
    const QString plain = QStringLiteral("'C:\\dir\\file'");
    QTest::newRow("PostgreSQL") << QStringLiteral("QPSQL") << escaping << plain;
    QTest::newRow("MariaDB") << QStringLiteral("QMYSQL") << escaping << plain;
}

// Two databases of one class in one process, on one server, whose sessions read a
// backslash in a literal differently: what each connection learnt of its session
// is its own. Each writes the literal its session reads, also after the other one
// opened or opened again, and each stores and finds the text.
void tst_BoundValues::settingsPerConnection()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, escaping);
    QFETCH(QString, plain);
    const bool postgres = engines.driver() == QLatin1String("QPSQL");

    // The server's default: standard_conforming_strings on, backslash escapes in
    // MariaDB's sql_mode.
    WeblogDatabase usual;
    engines.useFresh(usual);
    QVERIFY_SQL(usual.database(), usual.open());
    // The other setting: on PostgreSQL from the start of the session, on MariaDB
    // set after opening and read by opening again.
    WeblogDatabase changed;
    const QString changedName = engines.useFresh(changed);
    QVERIFY_SQL(changed.database(), changed.open());
    if (postgres) {
        QVERIFY(openWithStringsOff(engines, changedName, changed));
    } else {
        QVERIFY(!changed.exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, "
                                             "',NO_BACKSLASH_ESCAPES')")).lastError().isValid());
        QVERIFY(changed.open());
    }
    const QString usualLiteral = postgres ? plain : escaping;
    const QString changedLiteral = postgres ? escaping : plain;

    const QString text = QStringLiteral("C:\\dir\\file");
    auto command = [&text](WeblogDatabase &db) {
        return db.posts()->query()->where(Post::titleField() == text)->sqlCommand();
    };
    QVERIFY2(command(usual).contains(usualLiteral), qPrintable(command(usual)));
    QVERIFY2(command(changed).contains(changedLiteral), qPrintable(command(changed)));
    // Opening one again tells it of its own session only.
    QVERIFY(usual.open());
    QVERIFY2(command(changed).contains(changedLiteral), qPrintable(command(changed)));
    QVERIFY(changed.open());
    QVERIFY2(command(usual).contains(usualLiteral), qPrintable(command(usual)));

    for (WeblogDatabase *db : {&usual, &changed}) {
        db->posts()->append(newPost(db, text, text));
        QCOMPARE(db->saveChanges(false), 1);
        Post *found = db->posts()->query()->where(Post::titleField() == text)->first();
        QVERIFY(found);
        QCOMPARE(found->body(), text);
        // The literal text, run as it stands, finds the row.
        QSqlQuery raw = db->exec(command(*db));
        QVERIFY_SQL(raw, raw.isActive());
        QVERIFY(raw.next());
        QVERIFY(!raw.next());
    }
}

// == QVariant() is IS NULL, != is IS NOT NULL, and assigning one writes NULL.
void tst_BoundValues::nullComparisons()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    Post *withBody = newPost(&db, QStringLiteral("with body"), QStringLiteral("b"));
    auto *without = new Post(&db);
    without->setTitle(QStringLiteral("without body"));
    db.posts()->append(withBody);
    db.posts()->append(without);
    QCOMPARE(db.saveChanges(false), 2);

    QCOMPARE(titles(db.posts()->query()->where(Post::bodyField() == QVariant())->toList()),
             QStringList{QStringLiteral("without body")});
    QCOMPARE(titles(db.posts()->query()->where(Post::bodyField() != QVariant())->toList()),
             QStringList{QStringLiteral("with body")});
    QCOMPARE(db.posts()->query()->where(Post::idField() == withBody->id())
                     ->update(Post::bodyField() = QVariant()), 1);
    QCOMPARE(db.posts()->query()->where(Post::bodyField() == QVariant())->count(), 2);
}

void tst_BoundValues::unstorableNumbers_data()
{
    orvAddEngineColumn();
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("storable");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const OrvEngineKind &k : orvEngineKinds()) {
        // PostgreSQL's DOUBLE PRECISION holds all three; SQLite keeps the infinities
        // but would store NULL for NaN; MariaDB refuses all three.
        const bool psql = qstrcmp(k.driver, "QPSQL") == 0;
        const bool sqlite = qstrcmp(k.driver, "QSQLITE") == 0;
        QTest::newRow(qPrintable(QStringLiteral("%1: NaN").arg(QLatin1String(k.tag))))
                << QString::fromLatin1(k.driver) << nan << psql;
        QTest::newRow(qPrintable(QStringLiteral("%1: infinity").arg(QLatin1String(k.tag))))
                << QString::fromLatin1(k.driver) << inf << (psql || sqlite);
        QTest::newRow(qPrintable(QStringLiteral("%1: -infinity").arg(QLatin1String(k.tag))))
                << QString::fromLatin1(k.driver) << -inf << (psql || sqlite);
    }
}

// A number the column can't hold fails the save, and the row waits to be saved
// again; one it can comes back as it was.
void tst_BoundValues::unstorableNumbers()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(double, value);
    QFETCH(bool, storable);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    auto *comment = new Comment(&db);
    comment->setId(QUuid::createUuid());
    comment->setMessage(QStringLiteral("m"));
    comment->setPoint(value);
    db.comments()->append(comment);
    if (!storable) {
        QCOMPARE(db.saveChanges(false), -1);
        QCOMPARE(comment->status(), Table::Added);
        QCOMPARE(db.comments()->query()->count(), 0);
        QCOMPARE(db.comments()->query()->where(Comment::pointField() == value)->count(), -1);
        return;
    }
    QCOMPARE(db.saveChanges(false), 1);
    Comment *back = db.comments()->query()->where(Comment::idField() == comment->id())->first();
    QVERIFY(back);
    if (qIsNaN(value))
        QVERIFY(qIsNaN(back->point()));
    else
        QCOMPARE(back->point(), value);
}

void tst_BoundValues::nulCharacter_data()
{
    orvAddEngineColumn();
    QTest::addColumn<bool>("storable");
    // PostgreSQL's text types can't hold NUL; the others keep it.
    QTest::newRow("SQLite") << "QSQLITE" << true;
    QTest::newRow("PostgreSQL") << "QPSQL" << false;
    QTest::newRow("MariaDB") << "QMYSQL" << true;
}

void tst_BoundValues::nulCharacter()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(bool, storable);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    Post *post = newPost(&db, QStringLiteral("nul"), text);
    db.posts()->append(post);
    if (!storable) {
        QCOMPARE(db.saveChanges(false), -1);
        QCOMPARE(db.posts()->query()->count(), 0);
        return;
    }
    QCOMPARE(db.saveChanges(false), 1);
    Post *back = db.posts()->query()->where(Post::bodyField() == text)->first();
    QVERIFY(back);
    QCOMPARE(back->body(), text);
}

// A value of a type no column holds fails the save or the query that carries it,
// and nothing reaches the database.
void tst_BoundValues::unknownTypes()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());

    Post *kept = newPost(&db, QStringLiteral("kept"), QStringLiteral("b"));
    db.posts()->append(kept);
    QCOMPARE(db.saveChanges(false), 1);

    auto *post = new TouchedPost;
    post->setParent(&db);
    post->setTitle(QStringLiteral("url"));
    post->touch("link", QUrl(QStringLiteral("http://example.org/")));
    db.posts()->append(post);
    QCOMPARE(db.saveChanges(false), -1);
    // The failure names the column and the type.
    QVERIFY2(db.lastError().text().contains(QLatin1String("link"))
                     && db.lastError().text().contains(QLatin1String("QUrl")),
             qPrintable(db.lastError().text()));
    QCOMPARE(post->status(), Table::Added);
    db.posts()->remove(post);

    QCOMPARE(db.posts()->query()->where(Post::titleField() == QUrl(QStringLiteral("http://x/")))->count(), -1);
    QVERIFY(db.posts()->query()->where(Post::titleField() == QVariantMap{{QStringLiteral("k"), 1}})
                    ->toList().isEmpty());
    QCOMPARE(db.posts()->query()->update(Post::titleField() = QVariantMap{{QStringLiteral("k"), 1}}), -1);
    QCOMPARE(titles(db.posts()->query()->toList()), QStringList{QStringLiteral("kept")});
}

// in() of nothing matches no row, and its negation every row.
void tst_BoundValues::emptyIn()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    db.posts()->append(newPost(&db, QStringLiteral("a"), QString()));
    db.posts()->append(newPost(&db, QStringLiteral("b"), QString()));
    QCOMPARE(db.saveChanges(false), 2);

    QCOMPARE(db.posts()->query()->where(Post::idField().in(QVariantList()))->count(), 0);
    QCOMPARE(db.posts()->query()->where(!Post::idField().in(QVariantList()))->count(), 2);
    QCOMPARE(db.posts()->query()->where(Post::titleField().in(QStringList()))->remove(), 0);
    QCOMPARE(db.posts()->query()->count(), 2);
}

ORV_TEST_MAIN(tst_BoundValues)
#include "tst_boundvalues.moc"
