// SPDX-License-Identifier: MIT
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>

#include <cstring>
#include <limits>

#include <orv/sqlitegenerator.h>
#include <orv/phrase.h>
#include <orv/tablemodel.h>

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"
#include "serverconfig.h"
#include "weblogtest.h"

#include "schemasketch.h"

using namespace Orv;

namespace {

const QUuid alice(QStringLiteral("{11111111-1111-4111-8111-111111111111}"));
const QUuid bob(QStringLiteral("{22222222-2222-4222-8222-222222222222}"));

QString cell(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
}

// The same value, the same type and, for date-times, the same zone.
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    if (expected.type() == QVariant::DateTime) {
        const QDateTime a = actual.toDateTime();
        const QDateTime e = expected.toDateTime();
        return a == e && a.timeSpec() == e.timeSpec() && a.offsetFromUtc() == e.offsetFromUtc();
    }
    if (expected.type() == QVariant::Double) {
        // Bitwise, so that the sign of a zero counts as well.
        const double a = actual.toDouble();
        const double e = expected.toDouble();
        return std::memcmp(&a, &e, sizeof a) == 0 || (a == 0 && e == 0);
    }
    QVariant converted = actual;
    if (!converted.convert(expected.userType()))
        return false;
    return converted == expected;
}

} // namespace

class tst_SqliteStatements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void selects_data();
    void selects();
    void changes();
    void untouchedRow();
    void values_data();
    void values();
    void refusedValues();
    void migration_data();
    void migration();

private:
    QSqlQuery run(const QString &sql);
    QStringList rows(const QString &sql);
    QString save(Table *row, const QString &table);

    QTemporaryDir dir;
    WeblogDatabase *db = nullptr;
    SqlGeneratorBase *gen = nullptr;
    int firstPost = 0;
};

QSqlQuery tst_SqliteStatements::run(const QString &sql)
{
    QSqlQuery q(db->database());
    if (!q.exec(sql))
        qWarning("%s\n  in: %s", qPrintable(q.lastError().text()), qPrintable(sql));
    return q;
}

QStringList tst_SqliteStatements::rows(const QString &sql)
{
    QSqlQuery q = run(sql);
    QStringList ret;
    if (q.lastError().type() != QSqlError::NoError)
        return QStringList{QStringLiteral("error: ") + q.lastError().text()};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells.append(cell(q.value(i)));
        ret.append(cells.join(QLatin1Char('|')));
    }
    return ret;
}

// Writes the row as Table::save does and returns the driver's error text.
QString tst_SqliteStatements::save(Table *row, const QString &table)
{
    const bool added = row->status() == Table::Added;
    QSqlQuery q = run(gen->saveRecord(row, table));
    if (q.lastError().type() != QSqlError::NoError)
        return q.lastError().text();
    if (added && row->isPrimaryKeyAutoIncrement())
        row->setProperty(row->primaryKey().toLatin1().constData(), gen->insertedKey(q));
    row->setStatus(Table::FeatchedFromDB);
    return QString();
}

void tst_SqliteStatements::initTestCase()
{
    registerWeblogTypes();

    QVERIFY(dir.isValid());
    db = new WeblogDatabase;
    QVERIFY(openSqliteFile(*db, dir.filePath(QStringLiteral("weblog.db"))));
    gen = db->sqlGenertor();
    QVERIFY(dynamic_cast<SqliteGenerator *>(gen));

    const struct { const char *title; const char *body; bool isPublic; int day; } posts[] = {
        {"First", "a", true, 1}, {"Second", "b", false, 2}, {"Third", nullptr, true, 3}};
    QList<int> ids;
    for (const auto &p : posts) {
        Post post;
        post.setTitle(QString::fromLatin1(p.title));
        if (p.body)
            post.setBody(QString::fromLatin1(p.body));
        post.setPublic(p.isPublic);
        post.setSaveDate(QDateTime(QDate(2018, 1, p.day), QTime(10, 0), Qt::UTC));
        QCOMPARE(save(&post, QStringLiteral("posts")), QString());
        QVERIFY(post.id() > 0);
        ids.append(post.id());
    }
    firstPost = ids.first();
    QCOMPARE(ids, (QList<int>{firstPost, firstPost + 1, firstPost + 2}));

    const struct { QUuid id; const char *name; } users[] = {{alice, "alice"}, {bob, "bob"}};
    for (const auto &u : users) {
        User user;
        user.setId(u.id);
        user.setUsername(QString::fromLatin1(u.name));
        user.setPassword(QStringLiteral("secret"));
        QCOMPARE(save(&user, QStringLiteral("users")), QString());
    }

    const struct { int post; QUuid author; const char *message; double point; } comments[] = {
        {0, alice, "nice", 1.5}, {0, bob, "meh", 2.5}, {1, alice, "ok", 3}};
    for (const auto &c : comments) {
        Comment comment;
        comment.setId(QUuid::createUuid());
        comment.setPostId(ids.at(c.post));
        comment.setAuthorId(c.author);
        comment.setMessage(QString::fromLatin1(c.message));
        comment.setPoint(c.point);
        QCOMPARE(save(&comment, QStringLiteral("comments")), QString());
    }

    for (const auto &s : {qMakePair(0, 10), qMakePair(0, 20), qMakePair(1, 30)}) {
        Score score;
        score.setPostId(ids.at(s.first));
        score.setScore(s.second);
        QCOMPARE(save(&score, QStringLiteral("scores")), QString());
        QVERIFY(score.id() > 0);
    }
}

void tst_SqliteStatements::cleanupTestCase()
{
    delete db;
}

void tst_SqliteStatements::selects_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");

    DatabaseModel model = db->model();
    RelationModel *postComments = model.relationByClassNames(QStringLiteral("Post"),
                                                             QStringLiteral("Comment"));
    QVERIFY(postComments);
    const QString posts = QStringLiteral("posts");
    const QString p1 = QString::number(firstPost);
    const QString p2 = QString::number(firstPost + 1);
    const QString p3 = QString::number(firstPost + 2);
    const PhraseList titles(Post::titleField());

    QTest::newRow("all rows")
            << gen->selectCommand(posts, PhraseList(), ConditionalPhrase(), Post::idField(), {}, -1, -1)
            << QStringList{p1 + "|First|2018-01-01T10:00:00Z|a|1",
                           p2 + "|Second|2018-01-02T10:00:00Z|b|0",
                           p3 + "|Third|2018-01-03T10:00:00Z|NULL|1"};
    QTest::newRow("where key")
            << gen->selectCommand(posts, titles, Post::idField() == firstPost + 1, PhraseList(), {}, -1, -1)
            << QStringList{"Second"};
    QTest::newRow("order descending")
            << gen->selectCommand(posts, titles, ConditionalPhrase(), !Post::titleField(), {}, -1, -1)
            << QStringList{"Third", "Second", "First"};
    QTest::newRow("two order fields")
            << gen->selectCommand(posts, titles, ConditionalPhrase(),
                                  (!Post::isPublicField()) | Post::titleField(), {}, -1, -1)
            << QStringList{"First", "Third", "Second"};
    QTest::newRow("page")
            << gen->selectCommand(posts, titles, ConditionalPhrase(), Post::idField(), {}, 1, 1)
            << QStringList{"Second"};
    QTest::newRow("page past the end")
            << gen->selectCommand(posts, titles, ConditionalPhrase(), Post::idField(), {}, 5, 10)
            << QStringList();
    QTest::newRow("skip alone")
            << gen->selectCommand(posts, titles, ConditionalPhrase(), Post::idField(), {}, 1, -1)
            << QStringList{"Second", "Third"};
    QTest::newRow("skip alone past the end")
            << gen->selectCommand(posts, titles, ConditionalPhrase(), Post::idField(), {}, 3, -1)
            << QStringList();
    QTest::newRow("take alone")
            << gen->selectCommand(posts, titles, ConditionalPhrase(), !Post::idField(), {}, 0, 2)
            << QStringList{"Third", "Second"};
    QTest::newRow("skip none alone, single field")
            << gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::SignleField,
                                  QStringLiteral("[Score].score"), Score::scoreField() > 25, {}, 0, -1)
            << QStringList{"30"};
    QTest::newRow("skip alone, single field")
            << gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::SignleField,
                                  QStringLiteral("[Score].score"), Score::scoreField() > 25, {}, 1, -1)
            << QStringList();
    QTest::newRow("fields")
            << gen->selectCommand(posts, Post::idField() | Post::titleField(), Post::isPublicField(),
                                  Post::idField(), {}, -1, -1)
            << QStringList{p1 + "|First", p3 + "|Third"};
    QTest::newRow("not public")
            << gen->selectCommand(posts, titles, !Post::isPublicField(), PhraseList(), {}, -1, -1)
            << QStringList{"Second"};
    QTest::newRow("negated comparison")
            << gen->selectCommand(posts, titles, !(Post::idField() == firstPost), Post::idField(), {}, -1, -1)
            << QStringList{"Second", "Third"};
    QTest::newRow("negated less")
            << gen->selectCommand(posts, titles, !(Post::idField() < firstPost + 1), Post::idField(), {}, -1, -1)
            << QStringList{"Second", "Third"};
    QTest::newRow("in")
            << gen->selectCommand(posts, titles, Post::idField().in({firstPost, firstPost + 2}),
                                  Post::idField(), {}, -1, -1)
            << QStringList{"First", "Third"};
    QTest::newRow("not in")
            << gen->selectCommand(posts, titles, !Post::idField().in({firstPost, firstPost + 2}),
                                  Post::idField(), {}, -1, -1)
            << QStringList{"Second"};
    QTest::newRow("between")
            << gen->selectCommand(posts, titles, Post::idField().between(firstPost + 1, firstPost + 2),
                                  Post::idField(), {}, -1, -1)
            << QStringList{"Second", "Third"};
    QTest::newRow("between dates")
            << gen->selectCommand(posts, titles,
                                  Post::saveDateField().between(QDateTime(QDate(2018, 1, 2), QTime(0, 0), Qt::UTC),
                                                                QDateTime(QDate(2018, 1, 3), QTime(23, 0), Qt::UTC)),
                                  Post::idField(), {}, -1, -1)
            << QStringList{"Second", "Third"};
    // Date arithmetic keeps the stored text form, zone designator included.
    const QDateTime jan2(QDate(2018, 1, 2), QTime(0, 0), Qt::UTC);
    QTest::newRow("add days")
            << gen->selectCommand(posts, titles,
                                  Post::saveDateField().addDays(1) > jan2.addSecs(34 * 3600),
                                  Post::idField(), {}, -1, -1)
            << QStringList{"Third"};
    QTest::newRow("subtract hours")
            << gen->selectCommand(posts, titles, Post::saveDateField().addHours(-12) < jan2,
                                  Post::idField(), {}, -1, -1)
            << QStringList{"First", "Second"};
    QTest::newRow("subtract a month across the year")
            << gen->selectCommand(posts, titles,
                                  Post::saveDateField().addMonths(-1)
                                  == QDateTime(QDate(2017, 12, 1), QTime(10, 0), Qt::UTC),
                                  Post::idField(), {}, -1, -1)
            << QStringList{"First"};
    QTest::newRow("like")
            << gen->selectCommand(posts, titles, Post::titleField().like(QStringLiteral("S%")),
                                  PhraseList(), {}, -1, -1)
            << QStringList{"Second"};
    QTest::newRow("is null")
            << gen->selectCommand(posts, titles, Post::bodyField().isNull(), PhraseList(), {}, -1, -1)
            << QStringList{"Third"};
    QTest::newRow("is not null or")
            << gen->selectCommand(posts, titles,
                                  !Post::bodyField().isNull() && (Post::titleField() == "Second"
                                                                  || Post::isPublicField()),
                                  Post::idField(), {}, -1, -1)
            << QStringList{"First", "Second"};
    QTest::newRow("arithmetic")
            << gen->selectCommand(QStringLiteral("scores"), Score::scoreField(),
                                  (Score::scoreField() + 5) > 20, Score::scoreField(), {}, -1, -1)
            << QStringList{"20", "30"};
    QTest::newRow("join children")
            << gen->selectCommand(posts, Post::titleField() | Comment::messageField(),
                                  Post::idField() == firstPost, Comment::messageField(),
                                  {postComments}, -1, -1)
            << QStringList{"First|meh", "First|nice"};
    QTest::newRow("join master")
            << gen->selectCommand(QStringLiteral("comments"), Comment::messageField() | Post::titleField(),
                                  Post::titleField() == "Second", PhraseList(), {postComments}, -1, -1)
            << QStringList{"ok|Second"};
    QTest::newRow("join two fields")
            << gen->selectCommand(QStringLiteral("comments"), Comment::messageField(),
                                  Comment::postIdField() == Post::idField() && Post::isPublicField(),
                                  Comment::messageField(), {postComments}, -1, -1)
            << QStringList{"meh", "nice"};
    QTest::newRow("count")
            << gen->selectCommand(posts, SqlGeneratorBase::Count, QStringLiteral("[Post].id"),
                                  Post::isPublicField(), {}, -1, -1)
            << QStringList{"2"};
    QTest::newRow("min")
            << gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::Min,
                                  QStringLiteral("[Score].score"), ConditionalPhrase(), {}, -1, -1)
            << QStringList{"10"};
    QTest::newRow("max")
            << gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::Max,
                                  QStringLiteral("[Score].score"), ConditionalPhrase(), {}, -1, -1)
            << QStringList{"30"};
    QTest::newRow("average")
            << gen->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::Average,
                                  QStringLiteral("[Score].score"), Score::postIdField() == firstPost,
                                  {}, -1, -1)
            << QStringList{"15"};
    QTest::newRow("single field over a join")
            << gen->selectCommand(posts, SqlGeneratorBase::SignleField,
                                  QStringLiteral("[Comment].point"), Comment::messageField() == "ok",
                                  {postComments}, -1, -1)
            << QStringList{"3"};
}

void tst_SqliteStatements::selects()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(sql), expected);
}

// Every statement that changes rows, each checked by reading the table back.
void tst_SqliteStatements::changes()
{
    // Readers find the columns of a row select by their aliases.
    QSqlQuery q = run(gen->selectCommand(QStringLiteral("users"), PhraseList(), User::idField() == alice,
                                         PhraseList(), {}, -1, -1));
    QVERIFY(q.next());
    QCOMPARE(q.record().fieldName(0), QStringLiteral("users.id"));
    QCOMPARE(q.value(QStringLiteral("users.username")).toString(), QStringLiteral("alice"));
    QCOMPARE(q.value(QStringLiteral("users.id")).toUuid(), alice);

    const QString titles = gen->selectCommand(QStringLiteral("posts"), Post::titleField(),
                                              ConditionalPhrase(), Post::idField(), {}, -1, -1);

    q = run(gen->updateCommand(QStringLiteral("posts"),
                               (Post::titleField() = QStringLiteral("Renamed")) & (Post::isPublicField() = true),
                               Post::idField() == firstPost + 1));
    QCOMPARE(q.numRowsAffected(), 1);
    QCOMPARE(rows(titles), (QStringList{"First", "Renamed", "Third"}));

    Post loaded;
    loaded.setId(firstPost + 2);
    loaded.setStatus(Table::FeatchedFromDB);
    loaded.setBody(QStringLiteral("now with a body"));
    loaded.setPublic(false);
    QCOMPARE(save(&loaded, QStringLiteral("posts")), QString());
    // The bool is written as a number, so that numeric conditions find the row.
    QCOMPARE(rows(gen->selectCommand(QStringLiteral("posts"), Post::bodyField(), !Post::isPublicField(),
                                     PhraseList(), {}, -1, -1)),
             QStringList{"now with a body"});

    q = run(gen->insertCommand(QStringLiteral("posts"),
                               (Post::titleField() = QStringLiteral("Inserted")) & (Post::isPublicField() = true)));
    QVERIFY(q.lastError().type() == QSqlError::NoError);
    const int inserted = gen->insertedKey(q).toInt();
    QCOMPARE(inserted, firstPost + 3);
    QCOMPARE(rows(titles), (QStringList{"First", "Renamed", "Third", "Inserted"}));

    q = run(gen->deleteCommand(QStringLiteral("posts"), Post::idField() == inserted));
    QCOMPARE(q.numRowsAffected(), 1);

    Post deleted;
    deleted.setId(firstPost + 2);
    deleted.setStatus(Table::Deleted);
    QCOMPARE(save(&deleted, QStringLiteral("posts")), QString());
    QCOMPARE(rows(titles), (QStringList{"First", "Renamed"}));

    User user;
    user.setId(bob);
    user.setStatus(Table::FeatchedFromDB);
    user.setPassword(QStringLiteral("changed"));
    QCOMPARE(save(&user, QStringLiteral("users")), QString());
    QCOMPARE(rows(gen->selectCommand(QStringLiteral("users"), User::passwordField(),
                                     User::idField() == bob, PhraseList(), {}, -1, -1)),
             QStringList{"changed"});
    user.setStatus(Table::Deleted);
    QCOMPARE(save(&user, QStringLiteral("users")), QString());
    QCOMPARE(rows(gen->selectCommand(QStringLiteral("users"), SqlGeneratorBase::Count,
                                     QStringLiteral("[User].id"), ConditionalPhrase(), {}, -1, -1)),
             QStringList{"1"});

    q = run(gen->deleteRecords(QStringLiteral("scores"), QStringLiteral("[Score].score > 15")));
    QCOMPARE(q.numRowsAffected(), 2);
    q = run(gen->deleteCommand(QStringLiteral("scores"), ConditionalPhrase()));
    QCOMPARE(q.numRowsAffected(), 1);
}

void tst_SqliteStatements::untouchedRow()
{
    // Every column of scores may be NULL, so a row with nothing set can be written.
    Score score;
    score.setStatus(Table::Added);
    QVERIFY(score.changedProperties().isEmpty());
    QCOMPARE(save(&score, QStringLiteral("scores")), QString());
    QVERIFY(score.id() > 0);
    QCOMPARE(rows(QStringLiteral("SELECT score, postId, userId FROM scores WHERE id = %1").arg(score.id())),
             QStringList{"NULL|NULL|NULL"});

    QSqlQuery q = run(gen->insertCommand(QStringLiteral("scores"), AssignmentPhraseList()));
    QVERIFY(q.lastError().type() == QSqlError::NoError);
    QCOMPARE(gen->insertedKey(q).toInt(), score.id() + 1);
}

// Values SQLite would give back changed have no statement text: -0 (a whole REAL is
// kept as an integer), U+FFFE and U+FFFF (read back as U+FFFD); storeError() says why.
void tst_SqliteStatements::refusedValues()
{
    const QList<QPair<QVariant, QString>> values{
        {QVariant(-0.0), QStringLiteral("cannot store -0")},
        {QVariant(QString(QChar(0xfffe)) + QLatin1String("bom")), QStringLiteral("U+FFFE or U+FFFF")},
    };
    for (const auto &v : values) {
        Comment comment;
        comment.setId(QUuid::createUuid());
        if (v.first.type() == QVariant::Double)
            comment.setPoint(v.first.toDouble());
        else
            comment.setMessage(v.first.toString());
        QVERIFY(gen->saveRecord(&comment, QStringLiteral("comments")).isNull());
        QVERIFY2(gen->storeError(v.first).contains(v.second), qPrintable(gen->storeError(v.first)));
    }
}

void tst_SqliteStatements::values_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");

    const QString message = QStringLiteral("message");
    const struct { const char *name; const char *text; } texts[] = {
        {"quotes", "it's \"quoted\" ''twice'' `ticked`"},
        {"backslashes", "C:\\path\\ and \\' and \\\\"},
        {"percent signs", "100% of %1 and %2 %%"},
        {"newlines", "line one\nline two\r\n\ttabbed"},
        {"class names", "[Post].title, Post.id, [Comment]., Comment.postId and [User]"},
        {"sql", "'); DROP TABLE posts; --"},
        {"empty", ""},
    };
    for (const auto &t : texts)
        QTest::newRow(t.name) << message << QVariant(QString::fromUtf8(t.text));
    QTest::newRow("non-ASCII") << message
                               << QVariant(QStringLiteral("Grüße, Ελληνικά, 日本語, emoji \U0001F600"));
    QTest::newRow("null string") << message << QVariant(QString());
    QTest::newRow("long text") << message << QVariant(QString(5000, QLatin1Char('x')) + QLatin1Char('\''));

    const QString point = QStringLiteral("point");
    QTest::newRow("double") << point << QVariant(0.1);
    QTest::newRow("third") << point << QVariant(1.0 / 3);
    QTest::newRow("zero") << point << QVariant(0.0);
    QTest::newRow("double max") << point << QVariant(std::numeric_limits<double>::max());
    QTest::newRow("double lowest") << point << QVariant(std::numeric_limits<double>::lowest());
    QTest::newRow("double min") << point << QVariant(std::numeric_limits<double>::min());
    QTest::newRow("double denormal") << point << QVariant(std::numeric_limits<double>::denorm_min());

    const QString postId = QStringLiteral("postId");
    QTest::newRow("int max") << postId << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("int min") << postId << QVariant(std::numeric_limits<int>::min());

    const QString saveDate = QStringLiteral("saveDate");
    QTest::newRow("local date-time") << saveDate
                                     << QVariant(QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9)));
    QTest::newRow("utc date-time") << saveDate
                                   << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC));
    QTest::newRow("date-time with offset")
            << saveDate << QVariant(QDateTime(QDate(2020, 2, 29), QTime(0, 0, 1), Qt::OffsetFromUTC, 19800));
    QTest::newRow("negative offset")
            << saveDate << QVariant(QDateTime(QDate(2020, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, -36000));

    const QString authorId = QStringLiteral("authorId");
    QTest::newRow("uuid") << authorId << QVariant(QUuid::createUuid());
    QTest::newRow("null uuid") << authorId << QVariant(QUuid());

    // Types without a weblog column: the literal alone.
    QTest::newRow("true") << QString() << QVariant(true);
    QTest::newRow("false") << QString() << QVariant(false);
    QTest::newRow("qlonglong max") << QString() << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("qlonglong min") << QString() << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("date") << QString() << QVariant(QDate(2018, 3, 2));
    QTest::newRow("time") << QString() << QVariant(QTime(23, 4, 5));
    QTest::newRow("blob") << QString() << QVariant(QByteArray("\0\x01'\"\\\xff", 6));
    QTest::newRow("empty blob") << QString() << QVariant(QByteArray(""));
}

// A value survives INSERT, SELECT and UPDATE, through the row statements and the
// query commands alike.
void tst_SqliteStatements::values()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);

    QSqlQuery q = run(QStringLiteral("SELECT ") + gen->escapeValue(value));
    QVERIFY(q.next());
    QVERIFY2(sameValue(q.value(0), value), qPrintable(cell(q.value(0))));

    if (column.isEmpty())
        return;

    const QByteArray property = column.toLatin1();
    const AbstractFieldPhrase field("Comment", property.constData());
    const QString comments = QStringLiteral("comments");

    const auto readBack = [&](const QUuid &id) {
        QSqlQuery r = run(gen->selectCommand(comments, PhraseList(), Comment::idField() == id,
                                             PhraseList(), {}, -1, -1));
        if (!r.next())
            return QVariant(QStringLiteral("no row"));
        // As a loaded row gets it.
        Comment loaded;
        loaded.setProperty(property.constData(), r.value(QStringLiteral("comments.") + column));
        return loaded.property(property.constData());
    };

    // INSERT of a new row, then UPDATE of a row that held something else.
    Comment comment;
    comment.setId(QUuid::createUuid());
    comment.setProperty(property.constData(), value);
    QCOMPARE(save(&comment, comments), QString());
    QVariant back = readBack(comment.id());
    QVERIFY2(sameValue(back, value), qPrintable(cell(back)));

    Comment other;
    other.setId(QUuid::createUuid());
    other.setMessage(QStringLiteral("before"));
    QCOMPARE(save(&other, comments), QString());
    other.setProperty(property.constData(), value);
    QCOMPARE(other.status(), Table::Modified);
    QCOMPARE(save(&other, comments), QString());
    back = readBack(other.id());
    QVERIFY2(sameValue(back, value), qPrintable(cell(back)));

    // The value as a condition finds the rows, and as an assignment writes it again.
    const QStringList found = rows(gen->selectCommand(comments, Comment::idField(),
                                                      field == value && !Comment::idField().isNull(),
                                                      PhraseList(), {}, -1, -1));
    QVERIFY(found.contains(comment.id().toString()));
    QVERIFY(found.contains(other.id().toString()));

    q = run(gen->updateCommand(comments, AssignmentPhrase(&field, QVariant(QStringLiteral("x")))
                                         & AssignmentPhrase(&field, value),
                               Comment::idField() == comment.id()));
    QCOMPARE(q.numRowsAffected(), 1);
    back = readBack(comment.id());
    QVERIFY2(sameValue(back, value), qPrintable(cell(back)));

    const QUuid third = QUuid::createUuid();
    q = run(gen->insertCommand(comments, AssignmentPhrase(&field, value)
                                         & (Comment::idField() = third)));
    QVERIFY(q.lastError().type() == QSqlError::NoError);
    back = readBack(third);
    QVERIFY2(sameValue(back, value), qPrintable(cell(back)));

    q = run(gen->deleteCommand(comments, field == value && Comment::idField() == third));
    QCOMPARE(q.numRowsAffected(), 1);
}

void tst_SqliteStatements::migration_data()
{
    QTest::addColumn<QString>("newModel");
    QTest::addColumn<bool>("rebuilds");
    QTest::addColumn<QString>("expectedColumns");

    QTest::newRow("longer text")
            << "posts: id int*, title QString(100)!, body QString, saveDate QDateTime, isPublic bool"
            << true << "body text|id integer|isPublic int|saveDate datetime|title varchar(100)!";
    QTest::newRow("dropped column")
            << "posts: id int*, title QString(50)!, saveDate QDateTime, isPublic bool"
            << false << "id integer|isPublic int|saveDate datetime|title varchar(50)!";
    QTest::newRow("added column")
            << "posts: id int*, title QString(50)!, body QString, saveDate QDateTime, isPublic bool, summary QString(20)"
            << false << "body text|id integer|isPublic int|saveDate datetime|title varchar(50)!|summary varchar(20)";
    QTest::newRow("dropped and added")
            << "posts: id int*, title QString(50)!, saveDate QDateTime, isPublic bool, rank int"
            << false << "id integer|isPublic int|saveDate datetime|title varchar(50)!|rank integer";
    QTest::newRow("added not-null column")
            << "posts: id int*, title QString(50)!, body QString, saveDate QDateTime, isPublic bool, rank int!"
            << true << "";
    QTest::newRow("not null on a column with nulls")
            << "posts: id int*, title QString(50)!, body QString!, saveDate QDateTime, isPublic bool"
            << true << "";
    QTest::newRow("nullable again")
            << "posts: id int*, title QString(50), body QString, saveDate QDateTime, isPublic bool"
            << true << "body text|id integer|isPublic int|saveDate datetime|title varchar(50)";
    QTest::newRow("changed type")
            << "posts: id int*, title QString(50)!, body QString, saveDate QDateTime, isPublic int"
            << true << "body text|id integer|isPublic integer|saveDate datetime|title varchar(50)!";
    // A change of letter case alone changes nothing; with a longer column the
    // rebuilt table takes the declared spelling.
    QTest::newRow("case of a name")
            << "posts: id int*, Title QString(100)!, body QString, saveDate QDateTime, isPublic bool"
            << true << "Title varchar(100)!|body text|id integer|isPublic int|saveDate datetime";
    QTest::newRow("dropped key column")
            << "posts: title QString(50)!, body QString, saveDate QDateTime, isPublic bool"
            << true << "body text|isPublic int|saveDate datetime|title varchar(50)!";
}

// Every row and value survives a migration on SQLite, which changes one column per
// statement and columns only by rebuilding the table.
void tst_SqliteStatements::migration()
{
    QFETCH(QString, newModel);
    QFETCH(bool, rebuilds);
    QFETCH(QString, expectedColumns);
    // No columns: the rows can't take the new schema, and the migration fails whole.
    const bool fails = expectedColumns.isEmpty();

    const DatabaseModel last = sketchModel(QStringLiteral(
            "posts: id int*, title QString(50)!, body QString, saveDate QDateTime, isPublic bool"));
    const DatabaseModel next = sketchModel(newModel);

    const QString file = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QLatin1String(".db"));
    const QString connection = QStringLiteral("migration ") + QString::fromLatin1(QTest::currentDataTag());
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        sql.setDatabaseName(file);
        QVERIFY(sql.open());

        const auto exec = [&sql](const QString &statement) {
            QSqlQuery q(sql);
            const bool ok = q.exec(statement);
            if (!ok)
                qWarning("%s\n  in: %s", qPrintable(q.lastError().text()), qPrintable(statement));
            return ok;
        };

        for (const QString &s : gen->migrationCommands(DatabaseModel(), last))
            QVERIFY(exec(s));

        const QStringList titles{QStringLiteral("it's [Post].title"), QStringLiteral("Grüße\n"),
                                 QStringLiteral("100%"), QString(50, QLatin1Char('w'))};
        for (int i = 0; i < titles.size(); ++i) {
            QVERIFY(exec(QStringLiteral("INSERT INTO posts (title, body, saveDate, isPublic) VALUES (%1, %2, %3, %4)")
                         .arg(gen->escapeValue(titles.at(i)),
                              i == 2 ? QStringLiteral("NULL") : gen->escapeValue(QStringLiteral("body %1").arg(i)),
                              gen->escapeValue(QDateTime(QDate(2018, 1, i + 1), QTime(i, 0), Qt::UTC)),
                              gen->escapeValue(i % 2 == 0))));
        }
        const auto snapshot = [&sql](const QStringList &columns) {
            QStringList ret;
            QSqlQuery q(sql);
            q.exec(QStringLiteral("SELECT %1 FROM posts ORDER BY title").arg(columns.join(QStringLiteral(", "))));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < columns.size(); ++i)
                    cells.append(cell(q.value(i)) + QLatin1Char(':')
                                 + QString::fromLatin1(q.value(i).typeName()));
                ret.append(cells.join(QLatin1Char('|')));
            }
            return ret;
        };

        // The columns both models have, under their old names.
        QStringList common;
        QStringList renamed;
        for (const FieldModel *f : last.first()->fields()) {
            for (const FieldModel *n : next.first()->fields()) {
                if (f->name.compare(n->name, Qt::CaseInsensitive) == 0) {
                    common.append(f->name);
                    renamed.append(n->name);
                }
            }
        }
        const QStringList before = snapshot(common);

        const QStringList statements = gen->migrationCommands(last, next);
        QVERIFY(!statements.isEmpty());
        QCOMPARE(statements.first().startsWith(QLatin1String("CREATE TABLE posts__rebuild")), rebuilds);
        QVERIFY(sql.transaction());
        if (fails)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("NOT NULL constraint failed")));
        bool ok = true;
        for (const QString &s : statements) {
            if (!exec(s)) {
                ok = false;
                break;
            }
        }
        QCOMPARE(ok, !fails);
        QVERIFY(ok ? sql.commit() : sql.rollback());

        QStringList columns;
        QSqlQuery info(sql);
        QVERIFY(info.exec(QStringLiteral("PRAGMA table_info(posts)")));
        while (info.next())
            columns.append(info.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                           + info.value(QStringLiteral("type")).toString().toLower()
                           + (info.value(QStringLiteral("notnull")).toBool() ? QStringLiteral("!") : QString()));
        QCOMPARE(before.size(), titles.size());
        if (fails) {
            QCOMPARE(columns.join(QLatin1Char('|')),
                     QStringLiteral("body text|id integer|isPublic int|saveDate datetime|title varchar(50)!"));
            QCOMPARE(snapshot(common), before);
            QCOMPARE(sql.tables(), QStringList{QStringLiteral("posts")});
            return;
        }
        QCOMPARE(columns.join(QLatin1Char('|')), expectedColumns);
        QCOMPARE(snapshot(renamed), before);

        // An auto-increment key still gets its values from the database.
        if (next.first()->field(QStringLiteral("id"))) {
            QSqlQuery q(sql);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO posts (title) VALUES ('new')")));
            QCOMPARE(q.lastInsertId().toInt(), titles.size() + 1);
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

ORV_TEST_MAIN(tst_SqliteStatements)

#include "tst_sqlite_statements.moc"
