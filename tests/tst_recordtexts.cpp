// SPDX-License-Identifier: MIT
// The record statements and literals have fast paths of their own; these tests hold
// them to fixed texts: the literal of each value, and the INSERT and UPDATE of rows
// with every combination of changed columns.

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <time.h>

#include <orv/mysqlgenerator.h>
#include <orv/postgresqlgenerator.h>
#include <orv/sqlitegenerator.h>
#include <orv/query.h>

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"
#include "serverconfig.h"
#include "weblogtest.h"

using namespace Orv;

// A post that records a change of a name that is no column, as a hand-written
// setter of a dynamic property would.
class TouchedPost : public Post
{
public:
    void touch(const QString &name) { propertyChanged(name); }
};

class tst_RecordTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void dateTimeLiteral_data();
    void dateTimeLiteral();
    void stringLiteral_data();
    void stringLiteral();
    void appendedValue_data();
    void appendedValue();
    void recordStatements_data();
    void recordStatements();
    void otherNames();
    void loadedDateTime_data();
    void loadedDateTime();

private:
    QTemporaryDir dir;
    WeblogDatabase *db = nullptr;
    SqlGeneratorBase *gen = nullptr;
    PostgreSqlGenerator *psql = nullptr;
    MySqlGenerator *mysql = nullptr;
};

void tst_RecordTexts::initTestCase()
{
    registerWeblogTypes();
    // The local times below are those of a zone with summer time.
    qputenv("TZ", "Europe/Berlin");
    tzset();

    QVERIFY(dir.isValid());
    db = new WeblogDatabase;
    QVERIFY(openSqliteFile(*db, dir.filePath(QStringLiteral("weblog.db"))));
    gen = db->sqlGenertor();
    QVERIFY(dynamic_cast<SqliteGenerator *>(gen));
    psql = new PostgreSqlGenerator(db);
    mysql = new MySqlGenerator(db);
}

void tst_RecordTexts::cleanupTestCase()
{
    delete db;
}

void tst_RecordTexts::dateTimeLiteral_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("literal");

    const QTime t(13, 4, 5);
    QTest::newRow("local") << QDateTime(QDate(2021, 3, 4), t) << "'2021-03-04T13:04:05'";
    // Milliseconds are kept.
    QTest::newRow("local with milliseconds") << QDateTime(QDate(2021, 3, 4), QTime(1, 2, 3, 456))
                                             << "'2021-03-04T01:02:03.456'";
    QTest::newRow("local midnight") << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << "'2000-01-01T00:00:00'";
    QTest::newRow("local end of day") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))
                                      << "'1999-12-31T23:59:59.999'";
    QTest::newRow("utc") << QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30), Qt::UTC) << "'2018-03-02T10:20:30Z'";
    QTest::newRow("utc with milliseconds") << QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30, 7), Qt::UTC)
                                           << "'2018-03-02T10:20:30.007Z'";
    QTest::newRow("offset") << QDateTime(QDate(2018, 3, 2), t, Qt::OffsetFromUTC, -5400)
                            << "'2018-03-02T13:04:05-01:30'";
    QTest::newRow("zero offset") << QDateTime(QDate(2018, 3, 2), t, Qt::OffsetFromUTC, 0)
                                 << "'2018-03-02T13:04:05Z'";
    QTest::newRow("time zone") << QDateTime(QDate(2018, 7, 2), t, QTimeZone("Europe/Berlin"))
                               << "'2018-07-02T13:04:05+02:00'";
    QTest::newRow("year 1") << QDateTime(QDate(1, 1, 1), t, Qt::UTC) << "'0001-01-01T13:04:05Z'";
    QTest::newRow("year 999") << QDateTime(QDate(999, 5, 6), t, Qt::UTC) << "'0999-05-06T13:04:05Z'";
    QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 31), t, Qt::UTC) << "'9999-12-31T13:04:05Z'";
    // Qt's ISO texts have no other years: the engines refuse such values at a save.
    QTest::newRow("year 10000") << QDateTime(QDate(10000, 1, 1), t, Qt::UTC) << "''";
    QTest::newRow("year -1") << QDateTime(QDate(-1, 1, 1), t, Qt::UTC) << "''";
    QTest::newRow("local year 10000") << QDateTime(QDate(10000, 1, 1), t) << "''";
    // Not a time of day here: the clocks move forward that night.
    QTest::newRow("local in a gap") << QDateTime(QDate(2021, 3, 28), QTime(2, 30)) << "''";
    QTest::newRow("leap day") << QDateTime(QDate(2020, 2, 29), t) << "'2020-02-29T13:04:05'";
    QTest::newRow("null") << QDateTime() << "''";
    QTest::newRow("invalid date") << QDateTime(QDate(2021, 2, 30), t) << "''";
    QTest::newRow("from epoch") << QDateTime::fromMSecsSinceEpoch(1234567890123)
                                << "'2009-02-14T00:31:30.123'";
    QTest::newRow("from epoch, utc") << QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC)
                                     << "'2009-02-13T23:31:30.123Z'";
}

// What escapeValue() gives, and what the record statements append through the
// fast path of appendValue().
void tst_RecordTexts::dateTimeLiteral()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, literal);
    QCOMPARE(gen->escapeValue(QVariant(value)), literal);
    QString sql = QStringLiteral("x=");
    gen->appendValue(sql, QVariant(value));
    QCOMPARE(sql, QStringLiteral("x=") + literal);
}

void tst_RecordTexts::stringLiteral_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    const struct { const char *tag; QString text; const char *literal; const char *mysql; } texts[] = {
        {"null", QString(), "''", "''"},
        {"empty", QString(QLatin1String("")), "''", "''"},
        {"plain", QStringLiteral("the quick brown fox"), "'the quick brown fox'", "'the quick brown fox'"},
        {"one quote", QStringLiteral("it's"), "'it''s'", "'it''s'"},
        {"only quotes", QStringLiteral("'''"), "''''''''", "''''''''"},
        {"quotes at both ends", QStringLiteral("'a'b'"), "'''a''b'''", "'''a''b'''"},
        {"doubled already", QStringLiteral("a''b"), "'a''''b'", "'a''''b'"},
        // MySQL reads a backslash as an escape; the others take it as it is.
        {"backslash and quote", QStringLiteral("a\\'b\\"), "'a\\''b\\'", "'a\\\\''b\\\\'"},
        {"non-latin", QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x80\x99 '\xe4\xb8\xad' \xf0\x9f\x98\x80"),
         "'\xc3\xa9t\xc3\xa9 \xe2\x80\x99 ''\xe4\xb8\xad'' \xf0\x9f\x98\x80'",
         "'\xc3\xa9t\xc3\xa9 \xe2\x80\x99 ''\xe4\xb8\xad'' \xf0\x9f\x98\x80'"},
    };
    for (const auto &t : texts) {
        QTest::newRow(t.tag) << "sqlite" << t.text << QString::fromUtf8(t.literal);
        QTest::newRow(qPrintable(QLatin1String("psql ") + QLatin1String(t.tag)))
                << "psql" << t.text << QString::fromUtf8(t.literal);
        QTest::newRow(qPrintable(QLatin1String("mysql ") + QLatin1String(t.tag)))
                << "mysql" << t.text << QString::fromUtf8(t.mysql);
    }
    // Half a surrogate pair, which could pair with the closing quote once the text is
    // converted for the server, is written as U+FFFD.
    QTest::newRow("lone surrogate") << "sqlite" << QString(QChar(0xd800)) + QLatin1String("'")
                                    << QString::fromUtf8("'\xef\xbf\xbd'''");
}

void tst_RecordTexts::stringLiteral()
{
    QFETCH(QString, dialect);
    QFETCH(QString, text);
    QFETCH(QString, literal);
    const SqlGeneratorBase *g = dialect == QLatin1String("psql") ? static_cast<SqlGeneratorBase *>(psql)
            : dialect == QLatin1String("mysql") ? static_cast<SqlGeneratorBase *>(mysql) : gen;
    QCOMPARE(g->escapeValue(QVariant(text)), literal);
    QString sql = QStringLiteral("x=");
    g->appendValue(sql, QVariant(text));
    QCOMPARE(sql, QStringLiteral("x=") + literal);
}

// What the record statements append is the value's literal.
void tst_RecordTexts::appendedValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("literal");
    QTest::newRow("int 0") << QVariant(0) << "0";
    QTest::newRow("int 7") << QVariant(7) << "7";
    QTest::newRow("int -42") << QVariant(-42) << "-42";
    QTest::newRow("int max") << QVariant(std::numeric_limits<int>::max()) << "2147483647";
    QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min()) << "-2147483648";
    QTest::newRow("longlong max") << QVariant(std::numeric_limits<qlonglong>::max()) << "9223372036854775807";
    QTest::newRow("longlong min") << QVariant(std::numeric_limits<qlonglong>::min()) << "-9223372036854775808";
    QTest::newRow("longlong -1") << QVariant(qlonglong(-1)) << "-1";
    QTest::newRow("uint") << QVariant(4000000000u) << "4000000000";
    QTest::newRow("ulonglong") << QVariant(std::numeric_limits<qulonglong>::max()) << "18446744073709551615";
    QTest::newRow("double") << QVariant(2.5) << "2.5";
    QTest::newRow("true") << QVariant(true) << "1";
    QTest::newRow("false") << QVariant(false) << "0";
    QTest::newRow("char") << QVariant(QChar(QLatin1Char('\''))) << "''''";
    QTest::newRow("date") << QVariant(QDate(2021, 3, 4)) << "'2021-03-04'";
    QTest::newRow("time") << QVariant(QTime(5, 6, 7)) << "'05:06:07'";
    QTest::newRow("bytes") << QVariant(QByteArray("a'b")) << "X'612762'";
    QTest::newRow("uuid") << QVariant(QUuid(QStringLiteral("{9f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}")))
                          << "'{9f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}'";
    QTest::newRow("string list") << QVariant(QStringList{ QStringLiteral("a"), QStringLiteral("b'c") })
                                 << "('a', 'b''c')";
}

void tst_RecordTexts::appendedValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, literal);
    QCOMPARE(gen->escapeValue(value), literal);
    QString sql = QStringLiteral("x=");
    gen->appendValue(sql, value);
    QCOMPARE(sql, QStringLiteral("x=") + literal);
}

// Every combination of changed columns of a post, with texts that look like SQL,
// like class names or like QString::arg() markers, each with its literal written
// out. The statements name the columns in the order the class declares them
// (title, saveDate, body, isPublic), leave the auto-increment key out of the INSERT
// and never SET it.
void tst_RecordTexts::recordStatements_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("update");

    // The text, its literal, and the literal of the text twice (the body).
    const struct { const char *tag; QString text; const char *literal; const char *twice; } texts[] = {
        {"plain", QStringLiteral("plain"), "'plain'", "'plainplain'"},
        {"quote", QStringLiteral("it's"), "'it''s'", "'it''sit''s'"},
        {"arg markers", QStringLiteral("100% %1 %2"), "'100% %1 %2'", "'100% %1 %2100% %1 %2'"},
        {"field form", QStringLiteral("[Post].title"), "'[Post].title'", "'[Post].title[Post].title'"},
        {"quoted field form", QStringLiteral("'[Post].x' [Comment]."), "'''[Post].x'' [Comment].'",
         "'''[Post].x'' [Comment].''[Post].x'' [Comment].'"},
        {"null", QString(), "''", "''"},
    };
    enum { Title = 1, SaveDate = 2, Body = 4, IsPublic = 8, Key = 16 };
    for (int columns = 1; columns < 32; ++columns) {
        for (const auto &t : texts) {
            QStringList names, values, assignments;
            if (columns & Title) {
                names << QStringLiteral("title");
                values << QString::fromLatin1(t.literal);
            }
            if (columns & SaveDate) {
                // The row's save date is 05:06:07 plus `columns` seconds.
                names << QStringLiteral("saveDate");
                values << QStringLiteral("'2021-03-04T05:06:%1'").arg(7 + columns, 2, 10, QLatin1Char('0'));
            }
            if (columns & Body) {
                names << QStringLiteral("body");
                values << QString::fromLatin1(t.twice);
            }
            if (columns & IsPublic) {
                names << QStringLiteral("isPublic");
                values << ((columns & Key) ? QStringLiteral("1") : QStringLiteral("0"));
            }
            for (int i = 0; i < names.size(); ++i)
                assignments << names.at(i) + QLatin1Char('=') + values.at(i);
            // The key alone makes no new row (the database makes the key), and an
            // UPDATE of it has nothing to set: no statement at all.
            QString insert, update;
            if (!names.isEmpty()) {
                insert = QStringLiteral("INSERT INTO posts (%1) VALUES (%2)")
                        .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
                // Not arg(): the texts hold markers of their own.
                update = QStringLiteral("UPDATE posts SET ") + assignments.join(QStringLiteral(", "))
                        + QStringLiteral(" WHERE id=") + QString::number(columns);
            }
            QTest::newRow(qPrintable(QStringLiteral("columns %1, %2").arg(columns).arg(QLatin1String(t.tag))))
                    << columns << t.text << insert << update;
        }
    }
}

void tst_RecordTexts::recordStatements()
{
    QFETCH(int, columns);
    QFETCH(QString, text);
    QFETCH(QString, insert);
    QFETCH(QString, update);

    // Set in the reverse of the declared order.
    Post p;
    if (columns & 16)
        p.setId(columns);
    if (columns & 8)
        p.setPublic(columns & 16);
    if (columns & 4)
        p.setBody(text + text);
    if (columns & 2)
        p.setSaveDate(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)).addSecs(columns));
    if (columns & 1)
        p.setTitle(text);
    QCOMPARE(p.status(), insert.isNull() ? Table::NewCreated : Table::Added);
    const QString inserted = gen->saveRecord(&p, QStringLiteral("posts"));
    QCOMPARE(inserted, insert);
    QCOMPARE(inserted.isNull(), insert.isNull());

    p.setId(columns);
    p.setStatus(Table::Modified);
    const QString updated = gen->saveRecord(&p, QStringLiteral("posts"));
    QCOMPARE(updated, update);
    QCOMPARE(updated.isNull(), update.isNull());
}

// Names that are no column come after the columns, sorted, whatever the order of
// the changes; a row with a key of its own writes it in the INSERT.
void tst_RecordTexts::otherNames()
{
    TouchedPost touched;
    touched.setBody(QStringLiteral("b"));
    touched.setProperty("tag", QStringLiteral("t'x"));
    touched.touch(QStringLiteral("tag"));
    touched.setProperty("extra", 5);
    touched.touch(QStringLiteral("extra"));
    touched.setTitle(QStringLiteral("t"));
    QCOMPARE(gen->saveRecord(&touched, QStringLiteral("posts")),
             QStringLiteral("INSERT INTO posts (title, body, extra, tag) VALUES ('t', 'b', 5, 't''x')"));
    touched.setId(3);
    touched.setStatus(Table::Modified);
    QCOMPARE(gen->saveRecord(&touched, QStringLiteral("posts")),
             QStringLiteral("UPDATE posts SET title='t', body='b', extra=5, tag='t''x' WHERE id=3"));

    User u;
    u.setId(QUuid(QStringLiteral("{9f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}")));
    u.setUsername(QStringLiteral("o'neil"));
    u.setPassword(QStringLiteral("[User].password"));
    QCOMPARE(gen->saveRecord(&u, QStringLiteral("users")),
             QStringLiteral("INSERT INTO users (id, username, password) VALUES "
                            "('{9f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}', 'o''neil', '[User].password')"));
    u.setStatus(Table::Modified);
    QCOMPARE(gen->saveRecord(&u, QStringLiteral("users")),
             QStringLiteral("UPDATE users SET username='o''neil', password='[User].password' "
                            "WHERE id='{9f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}'"));

    Comment c;
    c.setId(QUuid(QStringLiteral("{1f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}")));
    c.setPoint(2.5);
    c.setPostId(7);
    c.setMessage(QStringLiteral("a 'quoted' [Post].id"));
    QCOMPARE(gen->saveRecord(&c, QStringLiteral("comments")),
             QStringLiteral("INSERT INTO comments (id, message, point, postId) VALUES "
                            "('{1f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}', 'a ''quoted'' [Post].id', 2.5, 7)"));
    c.setStatus(Table::Modified);
    QCOMPARE(gen->saveRecord(&c, QStringLiteral("comments")),
             QStringLiteral("UPDATE comments SET message='a ''quoted'' [Post].id', point=2.5, postId=7 "
                            "WHERE id='{1f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}'"));
}

void tst_RecordTexts::loadedDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("generator form") << QStringLiteral("2021-03-04T05:06:07");
    QTest::newRow("blank separator") << QStringLiteral("2021-03-04 05:06:07");
    QTest::newRow("midnight") << QStringLiteral("2000-01-01T00:00:00");
    QTest::newRow("end of day 24:00") << QStringLiteral("2021-03-04T24:00:00");
    QTest::newRow("leap second") << QStringLiteral("2016-12-31T23:59:60");
    QTest::newRow("invalid day") << QStringLiteral("2021-02-30T05:06:07");
    QTest::newRow("year 0") << QStringLiteral("0000-01-01T00:00:00");
    QTest::newRow("milliseconds") << QStringLiteral("2021-03-04T05:06:07.123");
    QTest::newRow("utc") << QStringLiteral("2021-03-04T05:06:07Z");
    QTest::newRow("offset") << QStringLiteral("2021-03-04T05:06:07+01:30");
    QTest::newRow("date only") << QStringLiteral("2021-03-04");
    QTest::newRow("no seconds") << QStringLiteral("2021-03-04T05:06");
    QTest::newRow("signs in fields") << QStringLiteral("2021-+3-04T05:06:07");
    QTest::newRow("other separators") << QStringLiteral("2021/03/04T05.06.07");
    QTest::newRow("in a gap") << QStringLiteral("2021-03-28T02:30:00");
    QTest::newRow("in a gap, America") << QStringLiteral("2021-03-14T02:30:00");
    QTest::newRow("twice in autumn") << QStringLiteral("2021-10-31T02:30:00");
    QTest::newRow("empty") << QString(QLatin1String(""));
    QTest::newRow("words") << QStringLiteral("not a date, not a time");
}

// A loaded date-time is what Qt's property system makes of the stored text. The
// texts stand for rows another application wrote, in forms the library never
// writes itself, so they go in with a statement of their own.
void tst_RecordTexts::loadedDateTime()
{
    QFETCH(QString, text);
    QSqlQuery q(db->database());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM posts")));
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO posts (title, saveDate) VALUES ('t', ?)")));
    q.addBindValue(text);
    QVERIFY(q.exec());

    const QList<Post *> posts = db->posts()->query()->toList();
    QCOMPARE(posts.size(), 1);
    Post expected;
    expected.setProperty("saveDate", text);
    const QDateTime loaded = posts.first()->saveDate();
    QCOMPARE(loaded, expected.saveDate());
    QCOMPARE(loaded.isValid(), expected.saveDate().isValid());
    QCOMPARE(loaded.timeSpec(), expected.saveDate().timeSpec());
    QCOMPARE(loaded.toString(Qt::ISODateWithMs), expected.saveDate().toString(Qt::ISODateWithMs));
    QCOMPARE(loaded.toMSecsSinceEpoch(), expected.saveDate().toMSecsSinceEpoch());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ORV_TEST_MAIN(tst_RecordTexts)

#include "tst_recordtexts.moc"
