// SPDX-License-Identifier: MIT
// The application's own statements with bound values: rows as values, rows as
// entity objects, their failures, placeholders that do not match their values,
// and their lines on orv.sql.
#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlError>
#include <QtTest/QtTest>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "enginematrix.h"
#include "logcapture.h"
#include "weblogtest.h"

namespace {

// Shows orv.sql's debug lines while it lives.
class DebugLines
{
public:
    DebugLines() { QLoggingCategory::setFilterRules(QStringLiteral("orv.sql.debug=true")); }
    ~DebugLines() { QLoggingCategory::setFilterRules(QString()); }
};

QDateTime savedAt(int day)
{
    return QDateTime(QDate(2021, 3, day), QTime(9, 30, 15), Qt::UTC);
}

// Titles a value spliced into the text would break or change the meaning of.
const QStringList &titles()
{
    static const QStringList texts{QStringLiteral("it's"), QStringLiteral("back\\slash"),
                                   QStringLiteral("what?"), QStringLiteral(":name"),
                                   QStringLiteral("\"quoted\"")};
    return texts;
}

// Saves one post per title, in order; their keys, or none if the save failed.
QList<int> savePosts(WeblogDatabase &db)
{
    QList<Post *> posts;
    for (int i = 0; i < titles().size(); ++i) {
        auto *post = new Post(&db);
        post->setTitle(titles().at(i));
        post->setSaveDate(savedAt(i + 1));
        post->setPublic(i % 2 == 0);
        db.posts()->append(post);
        posts.append(post);
    }
    QList<int> ids;
    if (db.saveChanges(false) != posts.size())
        return ids;
    for (Post *p : qAsConst(posts))
        ids.append(p->id());
    return ids;
}

QStringList titlesOf(const QVector<QVariantMap> &rows)
{
    QStringList list;
    for (const QVariantMap &row : rows)
        list << row.value(QStringLiteral("title")).toString();
    return list;
}

QStringList titlesOf(const QList<Post *> &posts)
{
    QStringList list;
    for (const Post *p : posts)
        list << p->title();
    return list;
}

} // namespace

class tst_RawSql : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerWeblogTypes(); }
    void cleanup() { dispatchDeletions(); ORV_DROP_ENGINE_DATABASES(engines); }

    void rowsAsValues_data() { orvEngineRows(); }
    void rowsAsValues();
    void rowsAsObjects_data() { orvEngineRows(); }
    void rowsAsObjects();
    void failingStatementSaysWhy_data() { orvEngineRows(); }
    void failingStatementSaysWhy();
    void mismatchedPlaceholdersAreNeverSent_data() { orvEngineRows(); }
    void mismatchedPlaceholdersAreNeverSent();
    void statementIsLogged_data() { orvEngineRows(); }
    void statementIsLogged();

private:
    EngineMatrix engines;
};

// Values are bound, by position or by name, and find the rows that hold them; a
// ? or :name in a literal is text. A statement without rows runs as well.
void tst_RawSql::rowsAsValues()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    const QList<int> ids = savePosts(db);
    QCOMPARE(ids.size(), titles().size());

    bool ok = false;
    QVector<QVariantMap> rows = db.queryRows(
            QStringLiteral("SELECT id, title FROM posts WHERE title = ? OR title = ? OR id = ? ORDER BY id"),
            {titles().at(0), titles().at(1), ids.at(4)}, &ok);
    QVERIFY2(ok, qPrintable(db.lastError().text()));
    QCOMPARE(titlesOf(rows), (QStringList{titles().at(0), titles().at(1), titles().at(4)}));
    QCOMPARE(rows.at(0).value(QStringLiteral("id")).toInt(), ids.at(0));

    rows = db.queryRows(QStringLiteral("SELECT title FROM posts WHERE title = :t OR (title = 'what?' AND id <> :id)"
                                       " OR title = ':name' ORDER BY id"),
                        QVariantMap{{QStringLiteral("t"), titles().at(1)}, {QStringLiteral(":id"), -1}}, &ok);
    QVERIFY2(ok, qPrintable(db.lastError().text()));
    QCOMPARE(titlesOf(rows), (QStringList{titles().at(1), titles().at(2), titles().at(3)}));

    // One name twice.
    rows = db.queryRows(QStringLiteral("SELECT title FROM posts WHERE title = :t OR title = :t"),
                        QVariantMap{{QStringLiteral("t"), titles().at(3)}}, &ok);
    QVERIFY(ok);
    QCOMPARE(titlesOf(rows), QStringList{titles().at(3)});

    // PostgreSQL alone has Qt's driver write the values into the text, escaped for
    // the setting it opened with: a SET since changes nothing of what they mean.
    if (db.driver() == QLatin1String("QPSQL")) {
        QVERIFY(!db.exec(QStringLiteral("SET standard_conforming_strings = off")).lastError().isValid());
        for (const QString &text : {titles().at(0), titles().at(1), QStringLiteral("\\' OR 1=1 --")}) {
            rows = db.queryRows(QStringLiteral("SELECT title FROM posts WHERE title = ?"), {text}, &ok);
            QVERIFY2(ok, qPrintable(db.lastError().text()));
            QCOMPARE(titlesOf(rows), titles().contains(text) ? QStringList{text} : QStringList());
        }
        QVERIFY(!db.exec(QStringLiteral("SET standard_conforming_strings = on")).lastError().isValid());
    }

    rows = db.queryRows(QStringLiteral("UPDATE posts SET title = ? WHERE id = ?"),
                        {QStringLiteral("changed"), ids.at(0)}, &ok);
    QVERIFY2(ok && rows.isEmpty(), qPrintable(db.lastError().text()));
    QVERIFY(!db.lastError().isValid());
    QCOMPARE(db.posts()->query()->where(Post::titleField() == QStringLiteral("changed"))->count(), 1);
}

// Objects of a declared class from the application's select: values read as a
// query's rows read them (the date-time is the one saved), the rows saved again
// as a query's rows are, by key.
void tst_RawSql::rowsAsObjects()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    const QList<int> ids = savePosts(db);
    QCOMPARE(ids.size(), titles().size());
    db.cleanUp();

    // The query's order: an ORDER BY inside would not be kept on every engine.
    const QList<Post *> posts = db.posts()->query()->orderBy(!Post::idField())->fromSql(
            QStringLiteral("SELECT * FROM posts WHERE isPublic = ? AND title <> ?"),
            {true, titles().at(2)});
    QVERIFY2(!db.lastError().isValid(), qPrintable(db.lastError().text()));
    QCOMPARE(titlesOf(posts), (QStringList{titles().at(4), titles().at(0)}));
    QCOMPARE(posts.at(0)->id(), ids.at(4));
    QCOMPARE(posts.at(0)->saveDate(), savedAt(5));
    QCOMPARE(posts.at(0)->isPublic(), true);
    QCOMPARE(posts.at(0)->status(), Orv::Table::FetchedFromDb);

    // As a query's rows: they join the table set, and a change is saved.
    QCOMPARE(db.posts()->length(), 2);
    posts.at(1)->setTitle(QStringLiteral("renamed"));
    QCOMPARE(db.saveChanges(false), 1);
    QCOMPARE(db.posts()->query()->where(Post::idField() == ids.at(0))->first()->title(),
             QStringLiteral("renamed"));

    // The query's conditions and paging apply to the statement's rows, their values
    // bound after the statement's own.
    const QList<Post *> named = db.posts()->query()
            ->where(Post::titleField() != titles().at(3))->orderBy(Post::idField())->skip(1)->take(2)
            ->fromSql(QStringLiteral("SELECT * FROM posts WHERE id >= :id"), QVariantMap{{QStringLiteral("id"), ids.at(1)}});
    QVERIFY2(!db.lastError().isValid(), qPrintable(db.lastError().text()));
    QCOMPARE(titlesOf(named), (QStringList{titles().at(2), titles().at(4)}));

    // Joins would name tables the statement stands in for.
    const QList<Post *> joined = db.posts()->query()->join<Comment>()->fromSql(QStringLiteral("SELECT * FROM posts"));
    QVERIFY(joined.isEmpty());
    QCOMPARE(db.lastError().type(), QSqlError::StatementError);
    QVERIFY2(db.lastError().text().contains(QLatin1String("from SQL takes no joins")),
             qPrintable(db.lastError().text()));
}

// The engine's refusal is the command's failure, as with the library's statements.
void tst_RawSql::failingStatementSaysWhy()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    bool ok = true;
    const QVector<QVariantMap> rows = db.queryRows(QStringLiteral("SELECT title FROM no_such_table WHERE id = ?"),
                                                   {1}, &ok);
    QVERIFY(!ok);
    QVERIFY(rows.isEmpty());
    QCOMPARE(db.lastError().type(), QSqlError::StatementError);
    QVERIFY(!db.lastError().text().isEmpty());

    // A success clears it.
    db.queryRows(QStringLiteral("SELECT title FROM posts WHERE id = ?"), {1}, &ok);
    QVERIFY(ok);
    QVERIFY(!db.lastError().isValid());

    const QList<Post *> posts = db.posts()->query()->fromSql(QStringLiteral("SELECT * FROM no_such_table"));
    QVERIFY(posts.isEmpty());
    QCOMPARE(db.lastError().type(), QSqlError::StatementError);
}

// Placeholders and values that do not match fail the command before the server
// sees the statement.
void tst_RawSql::mismatchedPlaceholdersAreNeverSent()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    const struct {
        const char *sql;
        QVariantList positional;
        QVariantMap named;
        const char *why;
    } cases[] = {
        {"SELECT title FROM posts WHERE id = ? AND title = ?", {1}, {}, "2 placeholders, 1 values"},
        {"SELECT title FROM posts WHERE id = ?", {1, 2}, {}, "1 placeholders, 2 values"},
        {"SELECT title FROM posts WHERE title = 'a?'", {1}, {}, "0 placeholders, 1 values"},
        {"SELECT title FROM posts WHERE id = :id", {1}, {}, "the named placeholder :id among values given by position"},
        {"SELECT title FROM posts WHERE id = :id", {}, {{QStringLiteral("key"), 1}}, "no value for :id"},
        {"SELECT title FROM posts WHERE id = :id", {}, {{QStringLiteral("id"), 1}, {QStringLiteral("more"), 2}},
         "the value more fills no placeholder"},
        {"SELECT title FROM posts WHERE id = ? OR id = :id", {}, {{QStringLiteral("id"), 1}},
         "a ? among values given by name"},
    };
    LogCapture log;
    DebugLines debug;
    for (const auto &c : cases) {
        const QString sql = QString::fromLatin1(c.sql);
        bool ok = true;
        const QVector<QVariantMap> rows = c.named.isEmpty() ? db.queryRows(sql, c.positional, &ok)
                                                            : db.queryRows(sql, c.named, &ok);
        QVERIFY2(!ok && rows.isEmpty(), c.sql);
        QCOMPARE(db.lastError().type(), QSqlError::StatementError);
        QCOMPARE(db.lastError().text(),
                 QStringLiteral("The statement's placeholders and values do not match: %1").arg(QLatin1String(c.why)));
        const QList<Post *> posts = c.named.isEmpty() ? db.posts()->query()->fromSql(sql, c.positional)
                                                      : db.posts()->query()->fromSql(sql, c.named);
        QVERIFY(posts.isEmpty());
        QCOMPARE(db.lastError().type(), QSqlError::StatementError);
    }
    QVERIFY2(log.texts(QtDebugMsg, "orv.sql").isEmpty(), qPrintable(log.texts(QtDebugMsg, "orv.sql").join('\n')));
}

// One debug line per statement, with its values, as the library's own have.
void tst_RawSql::statementIsLogged()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    QCOMPARE(savePosts(db).size(), titles().size());

    LogCapture log;
    {
        DebugLines debug;
        bool ok = false;
        db.queryRows(QStringLiteral("SELECT title FROM posts WHERE title = :t"),
                     QVariantMap{{QStringLiteral("t"), titles().at(0)}}, &ok);
        QVERIFY(ok);
        QCOMPARE(db.posts()->query()->fromSql(QStringLiteral("SELECT * FROM posts WHERE title = ?"),
                                              {titles().at(2)}).size(), 1);
    }
    const QStringList lines = log.texts(QtDebugMsg, "orv.sql");
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(lines.filter(QRegularExpression(QStringLiteral(
                     "^SELECT title FROM posts WHERE title = \\? -- values: .*it's.* -- rows returned: 1, ")))
                     .size() == 1, qPrintable(all));
    QVERIFY2(lines.filter(QRegularExpression(QStringLiteral(
                     "^SELECT .* FROM \\(SELECT \\* FROM posts WHERE title = \\?\\) .* -- values: .*what\\?.* -- rows returned: 1, ")))
                     .size() == 1, qPrintable(all));
}

ORV_TEST_MAIN(tst_RawSql)

#include "tst_rawsql.moc"
