// SPDX-License-Identifier: MIT
#include "workloads.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtCore/QUuid>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "baselines.h"
#include "comment.h"
#include "harness.h"
#include "post.h"
#include "score.h"
#include <orv/query.h>
#include <orv/sqlgeneratorbase.h>
#include "user.h"
#include "weblogdatabase.h"

// ---------------------------------------------------------------------------------
// Fixture

bool Workloads::setUp()
{
    // Makes the model's pointer types known to Qt's meta-type system at run time, before the
    // database object that works with them is created.
    qRegisterMetaType<Post *>();
    qRegisterMetaType<Comment *>();
    qRegisterMetaType<User *>();
    qRegisterMetaType<Score *>();
    qRegisterMetaType<WeblogDatabase *>();

    db = new WeblogDatabase;
    db->setDriver(engine.driver);
    if (engine.isServer()) {
        // The process id keeps the databases of simultaneous runs on one server apart: process
        // 4711 uses orvbench_4711. A non-empty name also tells the destructor that there is a
        // database to drop.
        serverDatabase = QStringLiteral("orvbench_%1").arg(QCoreApplication::applicationPid());
        db->setHostName(engine.host);
        db->setPort(engine.port);
        db->setUserName(engine.userName);
        db->setPassword(engine.password);
        db->setDatabaseName(serverDatabase);
    } else {
        if (!dir.isValid()) {
            std::printf("cannot create a temporary directory\n");
            return false;
        }
        db->setDatabaseName(dir.filePath(QStringLiteral("bench.sqlite")));
    }
    if (!db->open()) {
        std::printf("cannot open the weblog database on %s\n", qPrintable(engine.name));
        return false;
    }
    // A copied QSqlDatabase refers to the same connection, so the Qt SQL baselines run on the one
    // the library opened. The destructor has to let go of it before db is deleted.
    sql = db->database();
    gen = db->sqlGenerator();
    postsTable = db->tableName(QStringLiteral("Post"));

    // The driver links the same shared engine as this program; its handle lets the
    // C baselines run on the very connection the library uses.
    if (!engine.isServer()) {
        // The handle comes as an untyped variant, so its type name is compared before the raw data
        // is read as a sqlite3 pointer. From here on a null handle means a server, and the helpers
        // below choose between QSqlQuery and the C interface by it.
        const QVariant h = sql.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            handle = *static_cast<sqlite3 *const *>(h.constData());
        if (!handle) {
            std::printf("the SQLite driver gives no engine handle\n");
            return false;
        }
    }

    // The relation is needed for the joined SELECT below. Its absence ends the setup, since join()
    // would have no text to run.
    Orv::RelationModel *rel = db->model().relationByClassNames(QStringLiteral("Post"),
                                                               QStringLiteral("Comment"));
    if (!rel) {
        std::printf("no relation between Post and Comment in the model\n");
        return false;
    }
    // The hand-written loads execute texts from the library's own generator. Both are built once
    // here, so that building them is not part of a baseline's time.
    selectText = gen->selectCommand(postsTable, Orv::PhraseList(), Orv::ConditionalPhrase(),
                                    Orv::PhraseList(), QList<Orv::RelationModel *>(), -1, -1);
    // The same call with the relation between posts and comments added; join() uses this text and
    // load() the one above.
    joinText = gen->selectCommand(postsTable, Orv::PhraseList(), Orv::ConditionalPhrase(),
                                  Orv::PhraseList(), QList<Orv::RelationModel *>() << rel, -1, -1);
    return true;
}

// Releases things in the order of their dependence: first the copied connection, then the database
// object, and last, for a server, the run's own database. The drop goes through a second
// connection to the maintenance database, as PostgreSQL refuses to drop the database a session is
// connected to.
Workloads::~Workloads()
{
    // No copy of the connection may outlive the database that owns it.
    sql = QSqlDatabase();
    delete db;
    if (serverDatabase.isEmpty())
        return;
    // The server keeps what a run leaves behind; each run drops its own database.
    const QString name = QStringLiteral("orvbench_admin_%1").arg(engine.name);
    {
        // The inner block ends the life of admin and q before removeDatabase() is called. Qt
        // requires that no QSqlDatabase or open query still uses a connection when it is removed.
        QSqlDatabase admin = QSqlDatabase::addDatabase(engine.driver, name);
        admin.setHostName(engine.host);
        admin.setPort(engine.port);
        admin.setUserName(engine.userName);
        admin.setPassword(engine.password);
        admin.setDatabaseName(engine.maintenanceDatabase);
        QSqlQuery q(admin);
        // An identifier cannot be a bound value, so the name is appended to the text; setUp()
        // composed it from a fixed prefix and digits. IF EXISTS covers a run that ended before the
        // database was created.
        if (!admin.open() || !q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + serverDatabase))
            std::printf("could not drop %s on %s\n", qPrintable(serverDatabase),
                        qPrintable(engine.name));
    }
    QSqlDatabase::removeDatabase(name);
}

void Workloads::check(bool ok, const QString &what)
{
    harness.check(ok, what);
}

// Runs a statement that gives no rows, through QSqlQuery on a server and through the C interface
// on SQLite. A failure is recorded as a failed check with the text and the engine's message, so
// wipe() can ignore the returned value and the run still ends as failed.
bool Workloads::exec(const char *text)
{
    if (!handle) {
        QSqlQuery q(sql);
        if (!q.exec(QLatin1String(text))) {
            check(false, QStringLiteral("%1: %2").arg(QLatin1String(text), q.lastError().text()));
            return false;
        }
        return true;
    }
    char *err = nullptr;
    if (sqlite3_exec(handle, text, nullptr, nullptr, &err) != SQLITE_OK) {
        check(false, QStringLiteral("%1: %2").arg(QLatin1String(text), QLatin1String(err)));
        // sqlite3_exec() allocated the message, so it has to be released by SQLite's own function,
        // after the text above has been built from it.
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Comments are deleted before posts, so that at no point does a comment refer to a post that is
// already gone.
void Workloads::wipe()
{
    exec("DELETE FROM comments");
    exec("DELETE FROM scores");
    exec("DELETE FROM posts");
}

// Gives -1 when the query fails, which no expected count equals, so a failed query shows up as a
// failed check. The table name goes into the text as it stands and has to be a plain identifier;
// the calls here pass a literal.
qint64 Workloads::countRows(const char *table)
{
    const std::string text = std::string("SELECT COUNT(*) FROM ") + table;
    qint64 n = -1;
    if (!handle) {
        QSqlQuery q(sql);
        if (q.exec(QString::fromStdString(text)) && q.next())
            n = q.value(0).toLongLong();
        return n;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(handle, text.c_str(), -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    // Finalizing a null statement does nothing, so this line also serves the case where preparing
    // failed.
    sqlite3_finalize(st);
    return n;
}

// The reading side of inputContentChecksum(): the stored columns are hashed with key 0 and summed.
// After storing the same inputs the two sums agree, whatever keys the rows got and in whatever
// order they come back.
quint64 Workloads::postsContentChecksum()
{
    quint64 sum = 0;
    if (!handle) {
        // The servers give the date back as a date-time; its ISO text is what SQLite keeps.
        QSqlQuery q(sql);
        // Forward-only reading spares Qt from caching rows that are visited once.
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT title, saveDate, body, isPublic FROM posts")))
            return 0;
        while (q.next())
            sum += postHash(0, q.value(0).toString(),
                            q.value(1).toDateTime().toString(Qt::ISODate), q.value(2).toString(),
                            q.value(3).toBool());
        return sum;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT title, saveDate, body, isPublic FROM posts", -1, &st,
                           nullptr) != SQLITE_OK)
        return 0;
    auto text = [st](int i) {
        // The text is fetched before its size, because sqlite3_column_bytes() then reports the
        // length of the UTF-8 form. A NULL column becomes an empty string instead of a null
        // pointer handed to std::string.
        const unsigned char *t = sqlite3_column_text(st, i);
        return t ? std::string(reinterpret_cast<const char *>(t), sqlite3_column_bytes(st, i))
                 : std::string();
    };
    while (sqlite3_step(st) == SQLITE_ROW)
        sum += postHash(0, text(0), text(1), text(2), sqlite3_column_int(st, 3) != 0);
    sqlite3_finalize(st);
    return sum;
}

// Fills posts without the library, as the untimed starting point of the workloads that read,
// change or delete rows. One transaction around all rows avoids a commit for each of them.
void Workloads::insertPostsDirect(const QVector<PostInput> &in)
{
    if (!handle) {
        sql.transaction();
        QSqlQuery q(sql);
        q.prepare(QStringLiteral(
            "INSERT INTO posts (title, saveDate, body, isPublic) VALUES (?, ?, ?, ?)"));
        for (const PostInput &p : in) {
            // After exec() the next addBindValue() starts again at the first placeholder, so the
            // four calls have to follow the column order of the statement.
            q.addBindValue(p.title);
            q.addBindValue(p.saveDate);
            q.addBindValue(p.body);
            q.addBindValue(p.isPublic);
            if (!q.exec())
                check(false, QStringLiteral("insert posts: %1").arg(q.lastError().text()));
        }
        sql.commit();
        return;
    }
    sqlite3_stmt *st = nullptr;
    exec("BEGIN");
    sqlite3_prepare_v2(handle,
                       "INSERT INTO posts (title, saveDate, body, isPublic) VALUES (?1, ?2, ?3, ?4)",
                       -1, &st, nullptr);
    for (const PostInput &p : in) {
        // SQLITE_STATIC tells SQLite not to copy the bytes. They belong to the input rows, which
        // outlive the statement, so the pointers are still valid when the row is stepped.
        sqlite3_bind_text(st, 1, p.titleU8.data(), int(p.titleU8.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, p.dateU8.data(), int(p.dateU8.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, p.bodyU8.data(), int(p.bodyU8.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 4, p.isPublic ? 1 : 0);
        sqlite3_step(st);
        // A statement that has been stepped must be reset before new values can be bound to it for
        // the next row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec("COMMIT");
}

// Gives each post the same number of comments. The counter k runs on across posts, so each comment
// has a date of its own: with five per post, the second comment of the third post has k = 11 and
// is dated 07:08:20.
void Workloads::insertCommentsDirect(int commentsPerPost)
{
    // Comments grouped by post, as an application adding them post by post would.
    std::vector<int> postIds;
    {
        // The keys are read completely and the query is destroyed at the end of this block, so no
        // SELECT is still open when the transaction begins.
        QSqlQuery ids(sql);
        ids.setForwardOnly(true);
        ids.exec(QStringLiteral("SELECT id FROM posts ORDER BY id"));
        while (ids.next())
            postIds.push_back(ids.value(0).toInt());
    }

    sql.transaction();
    QSqlQuery q(sql);
    q.prepare(QStringLiteral("INSERT INTO comments (id, message, saveDate, point, postId) "
                             "VALUES (?, ?, ?, ?, ?)"));
    const QDateTime base(QDate(2022, 5, 6), QTime(7, 8, 9));
    int k = 0;
    for (int postId : postIds) {
        for (int j = 0; j < commentsPerPost; ++j, ++k) {
            // Text on SQLite, as the library writes it there; the servers take the types.
            const QString date = base.addSecs(k).toString(Qt::ISODate);
            // Comment keys are random and go into commentHash(). A join checksum can therefore be
            // compared between variants that read the same fill, but not between two fills or two
            // runs.
            q.addBindValue(QUuid::createUuid().toString());
            q.addBindValue(QStringLiteral("Comment %1 on post %2").arg(j).arg(postId));
            q.addBindValue(handle ? QVariant(date) : QVariant(base.addSecs(k)));
            // Values such as 0.5 and 1.5 are exact in binary, so storing and reading them brings
            // in no rounding that could change the hash.
            q.addBindValue(j + 0.5);
            q.addBindValue(postId);
            if (!q.exec())
                check(false, QStringLiteral("insert comments: %1").arg(q.lastError().text()));
        }
    }
    sql.commit();
}

// With append set, the new posts also join the database's set, where the next saveChanges() finds
// them; without it they are plain objects. In both cases the callers here delete the returned
// posts themselves.
QList<Post *> Workloads::makePosts(const QVector<PostInput> &in, bool append)
{
    QList<Post *> list;
    list.reserve(in.size());
    for (const PostInput &i : in) {
        auto *p = new Post;
        p->setTitle(i.title);
        p->setSaveDate(i.saveDate);
        p->setBody(i.body);
        p->setPublic(i.isPublic);
        if (append)
            db->posts()->append(p);
        list.append(p);
    }
    return list;
}

// Lets the library's generator write one statement per input row, from posts that were not added
// to the set and are deleted again here. The baselines then execute finished texts, so neither the
// objects nor the text building enters their time.
QStringList Workloads::insertTexts(const QVector<PostInput> &in)
{
    QStringList texts;
    const QList<Post *> posts = makePosts(in, false);
    for (Post *p : posts)
        texts << gen->saveRecord(p, postsTable);
    qDeleteAll(posts);
    return texts;
}

// Objects passed to deleteLater() are normally freed when control returns to an event loop, and
// this program runs none. Without this call the objects scheduled in each round would stay in
// memory and weigh on the later ones.
void Workloads::dispatchDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

quint64 Workloads::postsChecksum(const QList<Post *> &posts)
{
    quint64 sum = 0;
    for (const Post *p : posts)
        sum += postHash(p);
    return sum;
}

// Each comment is hashed together with the key of the post it points back to, or -1 if it has
// none. A comment listed under the right post but linked to another one therefore still changes
// the sum. The number of comments goes out through the pointer, which must not be null.
quint64 Workloads::graphChecksum(const QList<Post *> &posts, int *comments)
{
    quint64 sum = 0;
    *comments = 0;
    for (const Post *p : posts) {
        sum += postHash(p);
        const QList<Comment *> cs = p->comments()->toList();
        *comments += cs.size();
        for (const Comment *c : cs)
            sum += commentHash(c, c->post() ? c->post()->id() : -1);
    }
    return sum;
}

// ---------------------------------------------------------------------------------
// insert: new rows saved, their keys read back

void Workloads::insert(int n)
{
    const QVector<PostInput> in = makeInputs(n);
    // The expected sum and the statement texts are worked out once, ahead of the measuring, and
    // shared by all rounds.
    const quint64 expected = inputContentChecksum(in);
    const QStringList texts = insertTexts(in);

    auto verify = [this, n, expected](const QString &who, const QSet<qint64> &keys) {
        // A set drops duplicates, so a size of n shows that no key was handed out twice. Row count
        // and content are then read from the table itself, which does not rely on what the variant
        // reported.
        check(keys.size() == n && !keys.contains(0),
              QStringLiteral("insert/%1: %2 distinct keys read back for %3 rows")
                  .arg(who).arg(keys.size()).arg(n));
        check(countRows("posts") == n, QStringLiteral("insert/%1: row count").arg(who));
        check(postsContentChecksum() == expected,
              QStringLiteral("insert/%1: stored values differ").arg(who));
    };
    auto verifyAs = [verify](const QString &who) {
        // Workload::add() calls a check with the timed result alone, so the variant's name is
        // bound here in advance.
        return [verify, who](const QSet<qint64> &keys) { verify(who, keys); };
    };
    auto wiped = [this] { wipe(); };

    Workload w(QStringLiteral("insert"), n);

    // Setup, timed part and check are separate lambdas stored in the variant. The shared list
    // hands the objects made by the setup on to the check, which reads their keys and frees them.
    auto posts = std::make_shared<QList<Post *>>();
    w.add(QStringLiteral("library: saveChanges(false)"),
          [this, &in, posts] {
              // The table is emptied before the posts are created, so the row count checked later
              // comes from this round alone.
              wipe();
              *posts = makePosts(in, true);
          },
          [this] { return db->saveChanges(false); },
          [this, n, verify, posts](int affected) {
              check(affected == n,
                    QStringLiteral("insert/library: saveChanges gave %1").arg(affected));
              QSet<qint64> keys;
              // Saving is expected to have written the new keys into the objects, so they are read
              // from the posts and not from the table.
              for (Post *p : qAsConst(*posts))
                  keys.insert(p->id());
              verify(QStringLiteral("library"), keys);
              qDeleteAll(*posts);
              posts->clear();
          });
    w.add(QStringLiteral("(a) generator texts, QSqlQuery::exec"), wiped,
          [this, &texts] {
              QSet<qint64> keys;
              Baseline::execInserts(sql, texts, &keys);
              return keys;
          },
          verifyAs(QStringLiteral("(a)")))
        .ratio(QStringLiteral("insert"));
    w.add(QStringLiteral("(b) prepared QSqlQuery, bound values"), wiped,
          [this, &in] { return Baseline::insertPrepared(sql, in); },
          verifyAs(QStringLiteral("(b)")))
        .ratio(QStringLiteral("insertprepared"));
    // What an application writes for a server without the library: rows in
    // multi-row statements, their keys returned by the statement.
    if (engine.isServer())
        w.add(QStringLiteral("(d) multi-row INSERTs of 1,000 bound rows, keys returned"), wiped,
              [this, &in] {
                  // Two drivers reach this branch: the flag is true for QPSQL and false for
                  // QMYSQL.
                  return Baseline::insertBatches(sql, in, 1000, engine.driver != QLatin1String("QMYSQL"));
              },
              verifyAs(QStringLiteral("(d)")))
            .ratio(QStringLiteral("insertbatch"));
    // A server gets (d) and SQLite gets (c), so the workload has four variants on each engine.
    // With eight rounds every variant runs twice in each position.
    if (handle)
        w.add(QStringLiteral("(c) sqlite3 C API, prepared"), wiped,
              [this, &in] { return Baseline::insertSqlite(handle, in); },
              verifyAs(QStringLiteral("(c)")))
            .ratio(QStringLiteral("insertcapi"), Variant::NoTarget);

    // The variants hold references to the inputs and texts of this call, so they have to be run
    // before it returns.
    harness.measure(w, true);
    wipe();
}

// ---------------------------------------------------------------------------------
// load: one table into objects

void Workloads::load(int n, int memoryRounds)
{
    // The variants below just read, so one fill serves all rounds. It goes in without the library,
    // which keeps a fault in saving from affecting what is loaded.
    wipe();
    insertPostsDirect(makeInputs(n));

    // The first variant checked sets the checksum the others must meet.
    auto expected = std::make_shared<quint64>(0);
    // A flag of its own marks whether a checksum has been set, since 0 is a possible sum and could
    // not stand for unset.
    auto haveExpected = std::make_shared<bool>(false);
    auto verify = [this, n, expected, haveExpected](const QString &who, qint64 rows,
                                                    quint64 sum) {
        check(rows == n, QStringLiteral("load/%1: %2 rows for %3").arg(who).arg(rows).arg(n));
        if (!*haveExpected) {
            *expected = sum;
            *haveExpected = true;
        }
        check(sum == *expected, QStringLiteral("load/%1: checksum differs").arg(who));
    };

    Workload w(QStringLiteral("load"), n);

    w.add(QStringLiteral("library: query()->toList()"), noSetup,
          [this] { return db->posts()->query()->toList(); },
          [this, verify](const QList<Post *> &list) {
              // A freshly loaded row has to carry the fetched status and no changed properties. A
              // loader that filled objects in a way that marks them as changed would fail here,
              // even with all values right.
              check(std::all_of(list.begin(), list.end(),
                                [](const Post *p) {
                                    return p->status() == Orv::Table::FetchedFromDb
                                        && p->changedProperties().isEmpty();
                                }),
                    QStringLiteral("load/library: rows not clean after loading"));
              // The checksum reads the objects, so it has to be taken before the pending deletes
              // are dispatched.
              verify(QStringLiteral("library"), list.size(), postsChecksum(list));
              dispatchDeletes();
          });
    w.add(QStringLiteral("(a) QSqlQuery loop into Post objects"), noSetup,
          [this] { return Baseline::loadPosts(sql, selectText); },
          [verify](const QList<Post *> &list) {
              verify(QStringLiteral("(a)"), list.size(), postsChecksum(list));
              // These posts come from the baseline and not from the library's query, so they are
              // deleted directly.
              qDeleteAll(list);
          })
        .ratio(QStringLiteral("load"));
    w.add(QStringLiteral("(b) QSqlQuery loop into plain structs"), noSetup,
          [this] { return Baseline::loadRows(sql, selectText); },
          [verify](const QVector<PostRow> &rows) {
              quint64 sum = 0;
              // The date becomes text here, after the clock has stopped, so the formatting does
              // not count against this variant.
              for (const PostRow &p : rows)
                  sum += postHash(p.id, p.title, p.saveDate.toString(Qt::ISODate), p.body,
                                  p.isPublic);
              verify(QStringLiteral("(b)"), rows.size(), sum);
          })
        .ratio(QStringLiteral("loadstructs"));
    if (handle)
        w.add(QStringLiteral("(c) sqlite3 C API into plain structs"), noSetup,
              [this] { return Baseline::loadSqliteRows(handle, selectText); },
              [verify](const std::vector<CPostRow> &rows) {
                  quint64 sum = 0;
                  // The fields are already UTF-8 strings, and the matching postHash() overload
                  // gives the same hash as for the Qt types, so this sum can be compared with the
                  // others.
                  for (const CPostRow &p : rows)
                      sum += postHash(p.id, p.title, p.saveDate, p.body, p.isPublic);
                  verify(QStringLiteral("(c)"), qint64(rows.size()), sum);
              })
            .ratio(QStringLiteral("loadcapi"), Variant::NoTarget);

    harness.measure(w, true);

    // A forked child would share the server connection with its parent.
    if (memoryRounds > 0 && !engine.isServer()) {
        // Both callables return the row count, which Harness::memory() compares between the two
        // sides. The objects are not freed one by one: they exist together when the peak is read,
        // and their memory goes with the child process.
        harness.memory(QStringLiteral("load"), memoryRounds,
                       [this] {
                           const QList<Post *> list = db->posts()->query()->toList();
                           return qint64(list.size());
                       },
                       [this] { return qint64(Baseline::loadPosts(sql, selectText).size()); });
    }
}

// ---------------------------------------------------------------------------------
// join: posts with their comments, as one graph

void Workloads::join(int postCount, int commentsPerPost, int memoryRounds)
{
    wipe();
    insertPostsDirect(makeInputs(postCount));
    insertCommentsDirect(commentsPerPost);
    // With the default 20,000 rows, join gets 2,000 posts with five comments each, hence 10,000
    // comments.
    const int expectedComments = postCount * commentsPerPost;

    auto expected = std::make_shared<quint64>(0);
    auto haveExpected = std::make_shared<bool>(false);
    auto verify = [this, postCount, expectedComments, expected, haveExpected](
                      const QString &who, const QList<Post *> &posts) {
        int comments = 0;
        const quint64 sum = graphChecksum(posts, &comments);
        // Both counts are checked: joined rows that were not merged into one post each would give
        // too many posts, and a lost link too few comments.
        check(posts.size() == postCount && comments == expectedComments,
              QStringLiteral("join/%1: %2 posts with %3 comments, expected %4 with %5")
                  .arg(who).arg(posts.size()).arg(comments).arg(postCount).arg(expectedComments));
        if (!*haveExpected) {
            *expected = sum;
            *haveExpected = true;
        }
        check(sum == *expected, QStringLiteral("join/%1: checksum differs").arg(who));
    };

    // The row figure is the number of comments, one per joined row, so the time per row refers to
    // what the query returns and not to the posts.
    Workload w(QStringLiteral("join"), expectedComments);

    w.add(QStringLiteral("library: query()->join<Comment>()->toList()"), noSetup,
          [this] { return db->posts()->query()->join<Comment>()->toList(); },
          [verify](const QList<Post *> &list) {
              verify(QStringLiteral("library"), list);
              dispatchDeletes();
          });

    struct Graph
    {
        QList<Post *> posts;
        // Filled by the baseline with the objects to delete once the graph has been checked.
        QList<QObject *> owned;
    };
    w.add(QStringLiteral("QSqlQuery loop building the same graph"), noSetup,
          [this] {
              Graph g;
              g.posts = Baseline::loadPostsWithComments(sql, joinText, &g.owned);
              return g;
          },
          [verify](const Graph &g) {
              verify(QStringLiteral("hand-written"), g.posts);
              // Freeing goes through this list alone, after the checksum has walked the posts and
              // their comments.
              qDeleteAll(g.owned);
          })
        .ratio(QStringLiteral("join"));

    harness.measure(w, true);

    // A forked child would share the server connection with its parent.
    if (memoryRounds > 0 && !engine.isServer()) {
        harness.memory(QStringLiteral("join"), memoryRounds,
                       [this] {
                           const QList<Post *> list =
                               db->posts()->query()->join<Comment>()->toList();
                           int comments = 0;
                           // Counting through the posts also shows that the comments were linked
                           // to them, and not merely read.
                           for (const Post *p : list)
                               comments += p->comments()->length();
                           return qint64(comments);
                       },
                       [this] {
                           QList<QObject *> owned;
                           int comments = 0;
                           for (const Post *p :
                                Baseline::loadPostsWithComments(sql, joinText, &owned))
                               comments += p->comments()->length();
                           return qint64(comments);
                       });
    }
}

// ---------------------------------------------------------------------------------
// group: a sum over every row, then counts, maxima and sums per group

namespace {

// The figures both sides read: the sum of the keys, and per value of isPublic its
// count, largest key and sum of keys.
struct GroupResult
{
    // Needs 64 bits: the keys 1 to 200,000 already sum to 20,000,100,000, beyond the range of a
    // 32-bit integer.
    qlonglong total = 0;
    QList<std::tuple<bool, int, int, qlonglong>> groups;
    // Lists are compared position by position, which is why both variants order their groups by
    // isPublic.
    bool operator==(const GroupResult &o) const { return total == o.total && groups == o.groups; }
};

} // namespace

void Workloads::group(int n)
{
    wipe();
    insertPostsDirect(makeInputs(n));

    auto expected = std::make_shared<GroupResult>();
    auto haveExpected = std::make_shared<bool>(false);
    auto verify = [this, n, expected, haveExpected](const QString &who, const GroupResult &r) {
        int rows = 0;
        // The group counts have to add up to n. There are two groups because makeInputs()
        // alternates the flag: 200,000 rows give two groups of 100,000.
        for (const auto &g : r.groups)
            rows += std::get<1>(g);
        check(rows == n && r.groups.size() == 2,
              QStringLiteral("group/%1: %2 rows in %3 groups for %4").arg(who).arg(rows)
                  .arg(r.groups.size()).arg(n));
        if (!*haveExpected) {
            *expected = r;
            *haveExpected = true;
        }
        check(r == *expected, QStringLiteral("group/%1: figures differ").arg(who));
    };

    Workload w(QStringLiteral("group"), n);
    w.add(QStringLiteral("library: sum(), groupBy()->select(field, count(), maximum(), sum())"), noSetup,
          [this] {
              GroupResult r;
              r.total = db->posts()->query()->sum(Post::idField()).toLongLong();
              r.groups = db->posts()->query()
                                 ->groupBy(Post::isPublicField())
                                 ->orderBy(Post::isPublicField())
                                 ->select(Post::isPublicField(), Orv::count(),
                                          Orv::maximum(Post::idField()), Orv::sum(Post::idField()));
              dispatchDeletes();
              return r;
          },
          [verify](const GroupResult &r) { verify(QStringLiteral("library"), r); });
    // Both texts are put together here, so the timed part of the baseline is left with executing
    // and reading them.
    const QString sumText = QStringLiteral("SELECT SUM(id) FROM %1").arg(postsTable);
    const QString groupText = QStringLiteral(
            "SELECT isPublic, COUNT(*), MAX(id), SUM(id) FROM %1 GROUP BY isPublic ORDER BY isPublic")
            .arg(postsTable);
    w.add(QStringLiteral("QSqlQuery: the same two selects"), noSetup,
          [this, sumText, groupText] {
              GroupResult r;
              QSqlQuery q(sql);
              q.setForwardOnly(true);
              // When a statement fails, total stays 0 or the groups stay empty, and the check
              // reports the difference.
              if (q.exec(sumText) && q.next())
                  r.total = q.value(0).toLongLong();
              QSqlQuery g(sql);
              g.setForwardOnly(true);
              if (g.exec(groupText))
                  while (g.next())
                      r.groups.append(std::make_tuple(g.value(0).toBool(), g.value(1).toInt(),
                                                      g.value(2).toInt(), g.value(3).toLongLong()));
              return r;
          },
          [verify](const GroupResult &r) { verify(QStringLiteral("hand-written"), r); })
        .ratio(QStringLiteral("group"));

    harness.measure(w, true);
}

// ---------------------------------------------------------------------------------
// update: one column changed in every loaded row

void Workloads::update(int n)
{
    wipe();
    insertPostsDirect(makeInputs(n));

    // Every run writes titles of its own. Were two runs to write the same ones, the
    // second would rewrite equal rows, which SQLite does without touching a page, and
    // whichever variant ran second in a round would look faster.
    auto runs = std::make_shared<int>(0);

    // Every title in the table must be the one of this run.
    auto verify = [this, n](const QString &who, int run, qint64 affected) {
        check(affected == n, QStringLiteral("update/%1: %2 rows affected for %3")
                                 .arg(who).arg(affected).arg(n));
        // The affected count says how many rows were touched but not what they hold, so the titles
        // are read back. After run 3, the row with key 7 must read "Updated 7 in run 3".
        QSqlQuery q(sql);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT id, title FROM posts"));
        int rows = 0, wrong = 0;
        while (q.next()) {
            ++rows;
            if (q.value(1).toString() != updatedTitle(q.value(0).toInt(), run))
                ++wrong;
        }
        check(rows == n && wrong == 0, QStringLiteral("update/%1: %2 of %3 rows not updated")
                                           .arg(who).arg(wrong).arg(rows));
    };

    // What a variant's setup changed, for its timed part and its check.
    struct Changed
    {
        // Remembered per variant, since the shared counter moves on with the setup of the next
        // one.
        int run = 0;
        QList<Post *> posts;
        QStringList texts;
    };

    Workload w(QStringLiteral("update"), n);

    auto lib = std::make_shared<Changed>();
    w.add(QStringLiteral("library: setTitle() + saveChanges(false)"),
          [this, runs, lib] {
              // Each setup takes the next number, the warm-up included. With three variants, eight
              // requested rounds become nine, so the numbers reach 30 on each engine.
              lib->run = ++*runs;
              // Loading and changing the rows belong to the setup; the clock covers saveChanges()
              // alone, which finds the changed posts in the database's set.
              lib->posts = db->posts()->query()->toList();
              for (Post *p : qAsConst(lib->posts))
                  p->setTitle(updatedTitle(p->id(), lib->run));
          },
          [this] { return db->saveChanges(false); },
          [this, verify, lib](int affected) {
              // A saved row has to be back in the fetched status. This is looked at before the
              // pending deletes are dispatched, because the pointers may not be used afterwards.
              check(std::all_of(lib->posts.begin(), lib->posts.end(),
                                [](const Post *p) {
                                    return p->status() == Orv::Table::FetchedFromDb;
                                }),
                    QStringLiteral("update/library: rows not saved"));
              dispatchDeletes();
              verify(QStringLiteral("library"), lib->run, affected);
              // The objects may be gone by now, so the list must not keep pointers to them.
              lib->posts.clear();
          });

    auto hand = std::make_shared<Changed>();
    w.add(QStringLiteral("generator texts, QSqlQuery::exec"),
          [this, runs, hand] {
              hand->run = ++*runs;
              // The generator works from changed objects, so the rows are loaded and altered as in
              // the library variant. Only the texts made from them are kept for the timed part.
              const QList<Post *> list = db->posts()->query()->toList();
              for (Post *p : list) {
                  p->setTitle(updatedTitle(p->id(), hand->run));
                  hand->texts << gen->saveRecord(p, postsTable);
              }
              // The rows go before anything else saves them.
              dispatchDeletes();
          },
          [this, hand] { return Baseline::execUpdates(sql, hand->texts); },
          [verify, hand](qint64 affected) {
              verify(QStringLiteral("baseline"), hand->run, affected);
              // The setup appends to this list, so texts left here would be executed again in the
              // next round.
              hand->texts.clear();
          })
        .ratio(QStringLiteral("update"));

    auto prepared = std::make_shared<Changed>();
    auto titles = std::make_shared<QVector<QPair<int, QString>>>();
    w.add(QStringLiteral("prepared UPDATE, bound values"),
          [this, runs, prepared, titles] {
              prepared->run = ++*runs;
              // This variant needs just keys and new titles, so it reads the ids directly and
              // creates no Post objects. The list is emptied first because the setup appends to
              // it.
              titles->clear();
              QSqlQuery q(sql);
              q.exec(QStringLiteral("SELECT id FROM posts"));
              while (q.next())
                  titles->append(qMakePair(q.value(0).toInt(),
                                           updatedTitle(q.value(0).toInt(), prepared->run)));
          },
          [this, titles] { return Baseline::updatePrepared(sql, *titles); },
          [verify, prepared](qint64 affected) {
              verify(QStringLiteral("prepared"), prepared->run, affected);
          })
        .ratio(QStringLiteral("updateprepared"));

    harness.measure(w, true);
}

// ---------------------------------------------------------------------------------
// delete: every loaded row marked deleted and saved at once

void Workloads::remove(int n)
{
    const QVector<PostInput> in = makeInputs(n);
    // Each variant removes all the rows, so every setup has to fill the table again. The inputs
    // are built once and reused.
    auto refill = [this, in] {
        wipe();
        insertPostsDirect(in);
    };
    auto verify = [this, n](const QString &who, qint64 affected) {
        check(affected == n, QStringLiteral("delete/%1: %2 rows deleted for %3")
                                 .arg(who).arg(affected).arg(n));
        check(countRows("posts") == 0, QStringLiteral("delete/%1: rows left").arg(who));
    };
    auto ids = std::make_shared<QVector<int>>();
    auto readIds = [this, refill, ids] {
        // The refill comes first: it may give the rows new keys, so ids read in an earlier round
        // could match nothing.
        refill();
        ids->clear();
        QSqlQuery q(sql);
        q.exec(QStringLiteral("SELECT id FROM posts"));
        while (q.next())
            ids->append(q.value(0).toInt());
    };

    Workload w(QStringLiteral("delete"), n);
    auto posts = std::make_shared<QList<Post *>>();
    w.add(QStringLiteral("library: setStatus(Deleted) + saveChanges(false)"),
          [this, refill, posts] {
              // The rows are stored without the library and then loaded through it, so that the
              // posts are known to the set when their status changes.
              refill();
              *posts = db->posts()->query()->toList();
              for (Post *p : qAsConst(*posts))
                  p->setStatus(Orv::Table::Deleted);
          },
          [this] { return db->saveChanges(false); },
          [this, verify, posts](int affected) {
              // Checked first, then cleaned up: the set is tidied, the pending deletes are
              // dispatched, and the list of pointers is dropped last.
              verify(QStringLiteral("library"), affected);
              db->cleanUp();
              dispatchDeletes();
              posts->clear();
          });
    w.add(QStringLiteral("prepared DELETE, bound key"), readIds,
          [this, ids] { return Baseline::deletePrepared(sql, *ids); },
          [verify](qint64 affected) { verify(QStringLiteral("prepared"), affected); })
        .ratio(QStringLiteral("deleteprepared"));
    // On SQLite two variants remain, on a server there are three, and measure() adjusts the number
    // of rounds to that.
    if (engine.isServer())
        w.add(QStringLiteral("DELETE ... IN of 1,000 bound keys"), readIds,
              [this, ids] { return Baseline::deleteBatches(sql, *ids, 1000); },
              [verify](qint64 affected) { verify(QStringLiteral("batches"), affected); })
            .ratio(QStringLiteral("deletebatch"));

    harness.measure(w, true);
    wipe();
}

// ---------------------------------------------------------------------------------
// singlesave: one saveChanges() per new row, on an in-memory database where the
// commits cost nothing, so that what is left is what a save costs on its own

void Workloads::singleSaves(int saves, int held)
{
    Orv::Database *memory = nullptr;
    auto *weblog = new WeblogDatabase;
    weblog->setDriver(QStringLiteral("QSQLITE"));
    // An in-memory SQLite database belongs to the connection that opened it, and a second
    // connection would see an empty one of its own. The helpers below therefore ask weblog for its
    // connection.
    weblog->setDatabaseName(QStringLiteral(":memory:"));
    memory = weblog;
    if (!weblog->open()) {
        check(false, QStringLiteral("singlesave: cannot open an in-memory database"));
        delete weblog;
        return;
    }
    const QVector<PostInput> in = makeInputs(saves);
    const QVector<PostInput> heldRows = makeInputs(held);

    // The connection is asked for where it is used: no copy of it may outlive the database.
    auto refill = [weblog](const QVector<PostInput> &rows) {
        QSqlDatabase db = weblog->database();
        QSqlQuery q(db);
        // Called with no rows, the helper just empties the table; otherwise it replaces the
        // content in a single transaction.
        q.exec(QStringLiteral("DELETE FROM posts"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO posts (title, saveDate, body, isPublic) VALUES (?, ?, ?, ?)"));
        for (const PostInput &p : rows) {
            q.bindValue(0, p.title);
            // Bound as ISO text, the form in which SQLite keeps the dates elsewhere in this
            // benchmark. Binding by position replaces the values of the row before.
            q.bindValue(1, p.dateText);
            q.bindValue(2, p.body);
            q.bindValue(3, p.isPublic);
            q.exec();
        }
        db.commit();
    };
    auto newPosts = [](const QVector<PostInput> &rows) {
        QList<Post *> list;
        for (const PostInput &i : rows) {
            auto *p = new Post;
            p->setTitle(i.title);
            p->setSaveDate(i.saveDate);
            p->setBody(i.body);
            p->setPublic(i.isPublic);
            list.append(p);
        }
        return list;
    };
    auto count = [weblog]() {
        QSqlQuery q(weblog->database());
        // A failed query gives -1, which differs from any count expected below.
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM posts")) && q.next() ? q.value(0).toInt() : -1;
    };
    // Appends and saves one post at a time and adds up the affected rows. If each save writes its
    // own row, 500 posts give 500; a save that also wrote other rows would push the sum higher and
    // fail the check.
    auto saveEach = [weblog](const QList<Post *> &list) {
        int saved = 0;
        for (Post *p : list) {
            weblog->posts()->append(p);
            saved += weblog->saveChanges(false);
        }
        return saved;
    };

    auto posts = std::make_shared<QList<Post *>>();
    auto loaded = std::make_shared<QList<Post *>>();
    // Run by the library variants once their counts are checked. The posts are not deleted by hand
    // here: the set is cleaned up, the pending deletes are dispatched, and the two lists then drop
    // pointers that may no longer be valid.
    auto release = [weblog, posts, loaded] {
        weblog->cleanUp();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        posts->clear();
        loaded->clear();
    };

    {
    // The surrounding block destroys both workloads, and the lambdas stored in them, before the
    // database they work on is deleted.
    Workload single(QStringLiteral("singlesave"), saves);
    single.add(QStringLiteral("library: append() + saveChanges(false) per row"),
               [refill, newPosts, posts, &in] {
                   // Starting from an empty table lets the check demand exactly as many rows as
                   // were saved.
                   refill(QVector<PostInput>());
                   *posts = newPosts(in);
               },
               [saveEach, posts] { return saveEach(*posts); },
               [this, count, release, saves](int saved) {
                   check(saved == saves && count() == saves,
                         QStringLiteral("singlesave/library: %1 saved").arg(saved));
                   release();
               });
    single.add(QStringLiteral("prepared INSERT, one transaction per row"),
               [refill] { refill(QVector<PostInput>()); },
               [weblog, &in] {
                   QSqlDatabase db = weblog->database();
                   return Baseline::insertEach(db, in);
               },
               [this, count, saves](const QSet<qint64> &keys) {
                   check(keys.size() == saves && count() == saves,
                         QStringLiteral("singlesave/prepared: %1 keys").arg(keys.size()));
               })
        .ratio(QStringLiteral("singlesave"));
    harness.measure(single, true);

    // The same saves while the set holds many loaded rows: a save must not walk them.
    Workload heldSaves(QStringLiteral("singlesaveheld"), saves);
    heldSaves.add(QStringLiteral("library: the same, the set holding loaded rows"),
                  [weblog, refill, newPosts, posts, loaded, &in, &heldRows] {
                      // The held rows are stored first and then loaded through the library, so
                      // they are in the set when the new posts are saved one by one.
                      refill(heldRows);
                      *loaded = weblog->posts()->query()->toList();
                      *posts = newPosts(in);
                  },
                  [saveEach, posts] { return saveEach(*posts); },
                  [this, count, release, saves, held](int saved) {
                      // The table holds both kinds of rows: with 500 saves and 20,000 held rows
                      // the count has to be 20,500.
                      check(saved == saves && count() == saves + held,
                            QStringLiteral("singlesaveheld/held: %1 saved").arg(saved));
                      release();
                  });
    // The table has the same content as in the variant above, but none of it is loaded, so the two
    // differ in the size of the set alone. The ratio is this median over the held one: about 1
    // when held rows cost nothing, 0.5 when they double the time of a save.
    heldSaves.add(QStringLiteral("library: the same, the set empty"),
                  [refill, newPosts, posts, &in, &heldRows] {
                      refill(heldRows);
                      *posts = newPosts(in);
                  },
                  [saveEach, posts] { return saveEach(*posts); },
                  [this, count, release, saves, held](int saved) {
                      check(saved == saves && count() == saves + held,
                            QStringLiteral("singlesaveheld/empty: %1 saved").arg(saved));
                      release();
                  })
        .ratio(QStringLiteral("singlesaveheld"));
    harness.measure(heldSaves, true);
    }

    // Comes last, since the helpers above all reach the database through weblog, which is the same
    // object. The in-memory content goes with its connection.
    delete memory;
}

// ---------------------------------------------------------------------------------
// scaling: insert and load against baseline (a) at several sizes, no warm-up

void Workloads::scaling(const QVector<int> &sizes)
{
    // One entry per size in the order of the list, so an index into sizes also finds the matching
    // figures.
    QVector<double> insertPerRow, loadPerRow, insertBasePerRow, loadBasePerRow;
    for (int n : sizes) {
        const QVector<PostInput> in = makeInputs(n);
        const QStringList texts = insertTexts(in);

        Workload ins(QStringLiteral("insert-%1").arg(n), n);
        auto posts = std::make_shared<QList<Post *>>();
        ins.add(QStringLiteral("library: saveChanges(false)"),
                [this, &in, posts] {
                    wipe();
                    *posts = makePosts(in, true);
                },
                [this] { return db->saveChanges(false); },
                [this, n, posts](int affected) {
                    check(affected == n && countRows("posts") == n,
                          QStringLiteral("scaling/insert %1: %2 rows saved").arg(n).arg(affected));
                    // The posts made by the setup are freed after the check, outside the timed
                    // part. At the largest size this keeps the objects of one round from adding to
                    // the next.
                    qDeleteAll(*posts);
                    posts->clear();
                });
        // A null key set is passed here because this workload checks the row count and has no use
        // for the keys.
        ins.add(QStringLiteral("(a) generator texts, QSqlQuery::exec"), [this] { wipe(); },
                [this, &texts] { Baseline::execInserts(sql, texts, nullptr); },
                [this, n] {
                    check(countRows("posts") == n,
                          QStringLiteral("scaling/insert %1: (a) row count").arg(n));
                });
        // The insert variants have to be measured before the load ones, which read what they leave
        // in the table.
        harness.measure(ins, false);

        // The table now holds the n rows of the last insert.
        Workload load(QStringLiteral("load-%1").arg(n), n);
        load.add(QStringLiteral("library: query()->toList()"), noSetup,
                 [this] { return db->posts()->query()->toList().size(); },
                 [this, n](int rows) {
                     check(rows == n, QStringLiteral("scaling/load %1: %2 rows").arg(n).arg(rows));
                     dispatchDeletes();
                 });
        load.add(QStringLiteral("(a) QSqlQuery loop into Post objects"), noSetup,
                 [this] { return Baseline::loadPosts(sql, selectText); },
                 [this, n](const QList<Post *> &list) {
                     check(list.size() == n, QStringLiteral("scaling/load %1: (a) rows").arg(n));
                     qDeleteAll(list);
                 });
        harness.measure(load, false);

        // Milliseconds per row from the median: variant 0 is the library and variant 1 the
        // baseline, in the order they were added above.
        insertPerRow << ins.median(0) / n;
        insertBasePerRow << ins.median(1) / n;
        loadPerRow << load.median(0) / n;
        loadBasePerRow << load.median(1) / n;
        wipe();
    }

    // Flat: the largest size costs at most 1.25 times the middle one per row.
    if (sizes.size() >= 3) {
        // The sizes are picked by position, so the list has to ascend. The default 2000, 20000 and
        // 200000 compare index 2 with index 1. At 0.010 ms per row in the middle, 0.012 at the end
        // gives 1.20 and counts as flat, while 0.013 gives 1.30 and does not.
        const int mid = sizes.size() / 2, last = sizes.size() - 1;
        const double fi = insertPerRow.at(last) / insertPerRow.at(mid);
        const double fl = loadPerRow.at(last) / loadPerRow.at(mid);
        // The verdict rests on the two library figures; the baseline growth stands beside them for
        // comparison. The line is printed in the summary and is not a check, so "NOT flat" does
        // not make the run fail.
        harness.setScaling(
            QStringLiteral(
                "scaling: per-row time at %1 rows / at %2 rows: insert %3 (baseline (a) %4), "
                "load %5 (baseline (a) %6); limit 1.25: %7")
                .arg(sizes.at(last)).arg(sizes.at(mid))
                .arg(fi, 0, 'f', 2).arg(insertBasePerRow.at(last) / insertBasePerRow.at(mid), 0, 'f', 2)
                .arg(fl, 0, 'f', 2).arg(loadBasePerRow.at(last) / loadBasePerRow.at(mid), 0, 'f', 2)
                .arg(fi <= 1.25 && fl <= 1.25 ? QStringLiteral("flat") : QStringLiteral("NOT flat")));
    }
}
