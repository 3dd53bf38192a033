// SPDX-License-Identifier: MIT
// The record statements and literals have fast paths of their own; these tests hold
// them to the plain definitions: Qt's own text forms and the statement built name by
// name from the row's properties.

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <orv/sqlitegenerator.h>
#include <orv/query.h>
#include <orv/tablemodel.h>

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
    void recordStatements();
    void loadedDateTime_data();
    void loadedDateTime();

private:
    QTemporaryDir dir;
    WeblogDatabase *db = nullptr;
    SqlGeneratorBase *gen = nullptr;
};

void tst_RecordTexts::initTestCase()
{
    registerWeblogTypes();

    QVERIFY(dir.isValid());
    db = new WeblogDatabase;
    QVERIFY(openSqliteFile(*db, dir.filePath(QStringLiteral("weblog.db"))));
    gen = db->sqlGenertor();
    QVERIFY(gen);
}

void tst_RecordTexts::cleanupTestCase()
{
    delete db;
}

void tst_RecordTexts::dateTimeLiteral_data()
{
    QTest::addColumn<QDateTime>("value");

    const QTime t(13, 4, 5);
    QTest::newRow("local") << QDateTime(QDate(2021, 3, 4), t);
    QTest::newRow("local with milliseconds") << QDateTime(QDate(2021, 3, 4), QTime(1, 2, 3, 456));
    QTest::newRow("local midnight") << QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    QTest::newRow("local end of day") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999));
    QTest::newRow("utc") << QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30), Qt::UTC);
    QTest::newRow("utc with milliseconds") << QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30, 7), Qt::UTC);
    QTest::newRow("offset") << QDateTime(QDate(2018, 3, 2), t, Qt::OffsetFromUTC, -5400);
    QTest::newRow("zero offset") << QDateTime(QDate(2018, 3, 2), t, Qt::OffsetFromUTC, 0);
    QTest::newRow("time zone") << QDateTime(QDate(2018, 7, 2), t, QTimeZone("Europe/Berlin"));
    QTest::newRow("year 1") << QDateTime(QDate(1, 1, 1), t, Qt::UTC);
    QTest::newRow("year 999") << QDateTime(QDate(999, 5, 6), t, Qt::UTC);
    QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 31), t, Qt::UTC);
    QTest::newRow("year 10000") << QDateTime(QDate(10000, 1, 1), t, Qt::UTC);
    QTest::newRow("year -1") << QDateTime(QDate(-1, 1, 1), t, Qt::UTC);
    QTest::newRow("local year 10000") << QDateTime(QDate(10000, 1, 1), t);
    // Not a time of day in zones that move their clocks forward that night.
    QTest::newRow("local in a gap") << QDateTime(QDate(2021, 3, 28), QTime(2, 30));
    QTest::newRow("leap day") << QDateTime(QDate(2020, 2, 29), t);
    QTest::newRow("null") << QDateTime();
    QTest::newRow("invalid date") << QDateTime(QDate(2021, 2, 30), t);
    QTest::newRow("from epoch") << QDateTime::fromMSecsSinceEpoch(1234567890123);
    QTest::newRow("from epoch, utc") << QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC);
}

void tst_RecordTexts::dateTimeLiteral()
{
    QFETCH(QDateTime, value);
    // Milliseconds are kept.
    const QString expected = QLatin1Char('\'')
            + value.toString(value.time().msec() ? Qt::ISODateWithMs : Qt::ISODate) + QLatin1Char('\'');
    QCOMPARE(gen->escapeValue(QVariant(value)), expected);
    QString sql = QStringLiteral("x=");
    gen->appendValue(sql, QVariant(value));
    QCOMPARE(sql, QStringLiteral("x=") + expected);
}

void tst_RecordTexts::stringLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QString();
    QTest::newRow("empty") << QString(QLatin1String(""));
    QTest::newRow("plain") << QStringLiteral("the quick brown fox");
    QTest::newRow("one quote") << QStringLiteral("it's");
    QTest::newRow("only quotes") << QStringLiteral("'''");
    QTest::newRow("quotes at both ends") << QStringLiteral("'a'b'");
    QTest::newRow("doubled already") << QStringLiteral("a''b");
    QTest::newRow("non-latin") << QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x80\x99 '\xe4\xb8\xad'");
}

void tst_RecordTexts::stringLiteral()
{
    QFETCH(QString, text);
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    QCOMPARE(gen->escapeValue(QVariant(text)), QLatin1Char('\'') + quoted + QLatin1Char('\''));
    QString sql = QStringLiteral("x=");
    gen->appendValue(sql, QVariant(text));
    QCOMPARE(sql, QStringLiteral("x='") + quoted + QLatin1Char('\''));
}

// What the record statements append is the value's escapeValue() text.
void tst_RecordTexts::appendedValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("int 0") << QVariant(0);
    QTest::newRow("int 7") << QVariant(7);
    QTest::newRow("int -42") << QVariant(-42);
    QTest::newRow("int max") << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("longlong max") << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("longlong min") << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("longlong -1") << QVariant(qlonglong(-1));
    QTest::newRow("uint") << QVariant(4000000000u);
    QTest::newRow("ulonglong") << QVariant(std::numeric_limits<qulonglong>::max());
    QTest::newRow("double") << QVariant(2.5);
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("char") << QVariant(QChar(QLatin1Char('\'')));
    QTest::newRow("date") << QVariant(QDate(2021, 3, 4));
    QTest::newRow("time") << QVariant(QTime(5, 6, 7));
    QTest::newRow("bytes") << QVariant(QByteArray("a'b"));
    QTest::newRow("uuid") << QVariant(QUuid::createUuid());
    QTest::newRow("string list") << QVariant(QStringList{ QStringLiteral("a"), QStringLiteral("b'c") });
}

void tst_RecordTexts::appendedValue()
{
    QFETCH(QVariant, value);
    QString sql = QStringLiteral("x=");
    gen->appendValue(sql, value);
    QCOMPARE(sql, QStringLiteral("x=") + gen->escapeValue(value));
}

// The INSERT and UPDATE of a row as defined: its changed columns in field order,
// then changed names that are no field, sorted, each value read by name and
// escaped, the auto-increment key left out of the INSERT and the key never in the
// SET list.
static QString plainStatement(SqlGeneratorBase *gen, Table *t, const QString &tableName)
{
    const TableModel *model = TableModel::findByClassName(QString::fromLatin1(t->metaObject()->className()));
    QStringList names;
    const QList<FieldModel *> fields = model->fields();
    for (const FieldModel *f : fields)
        if (t->changedProperties().contains(f->name))
            names.append(f->name);
    QStringList others;
    for (const QString &name : t->changedProperties())
        if (!model->field(name))
            others.append(name);
    others.sort();
    names += others;
    const QString key = t->primaryKey();
    QStringList columns, values, assignments;
    for (const QString &name : qAsConst(names)) {
        const QString value = gen->escapeValue(t->property(name.toLatin1().constData()));
        if (name != key || !t->isPrimaryKeyAutoIncrement()) {
            columns.append(name);
            values.append(value);
        }
        if (name != key)
            assignments.append(name + QLatin1Char('=') + value);
    }
    if (t->status() == Table::Added)
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(tableName, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    const QVariant k = t->primaryValue();
    const QString keyText = k.type() == QVariant::Int ? k.toString() : gen->escapeValue(k.toString());
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3=%4")
            .arg(tableName, assignments.join(QStringLiteral(", ")), key, keyText);
}

void tst_RecordTexts::recordStatements()
{
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    const QString texts[] = { QStringLiteral("plain"), QStringLiteral("it's"),
                              QStringLiteral("100% %1 %2"), QStringLiteral("[Post].title"),
                              QStringLiteral("'[Post].x' [Comment]."), QString() };
    int checked = 0;
    for (int mask = 1; mask < 32; ++mask) {
        for (const QString &text : texts) {
            Post p;
            if (mask & 1)
                p.setTitle(text);
            if (mask & 2)
                p.setSaveDate(when.addSecs(mask));
            if (mask & 4)
                p.setBody(text + text);
            if (mask & 8)
                p.setPublic(mask & 16);
            if (mask & 16)
                p.setId(mask);
            if (p.status() != Table::Added)
                continue;
            QCOMPARE(gen->saveRecord(&p, QStringLiteral("posts")),
                     plainStatement(gen, &p, QStringLiteral("posts")));
            p.setId(mask);
            p.setStatus(Table::Modified);
            QCOMPARE(gen->saveRecord(&p, QStringLiteral("posts")),
                     plainStatement(gen, &p, QStringLiteral("posts")));
            checked += 2;
        }
    }
    QVERIFY(checked > 100);

    // Names that are no column come after the columns, whatever the order of the
    // changes.
    TouchedPost touched;
    touched.setBody(QStringLiteral("b"));
    touched.setProperty("tag", QStringLiteral("t'x"));
    touched.touch(QStringLiteral("tag"));
    touched.setProperty("extra", 5);
    touched.touch(QStringLiteral("extra"));
    touched.setTitle(QStringLiteral("t"));
    QCOMPARE(gen->saveRecord(&touched, QStringLiteral("posts")),
             QStringLiteral("INSERT INTO posts (title, body, extra, tag) VALUES ('t', 'b', 5, 't''x')"));
    QCOMPARE(gen->saveRecord(&touched, QStringLiteral("posts")),
             plainStatement(gen, &touched, QStringLiteral("posts")));
    touched.setId(3);
    touched.setStatus(Table::Modified);
    QCOMPARE(gen->saveRecord(&touched, QStringLiteral("posts")),
             plainStatement(gen, &touched, QStringLiteral("posts")));

    User u;
    u.setId(QUuid(QStringLiteral("{9f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}")));
    u.setUsername(QStringLiteral("o'neil"));
    u.setPassword(QStringLiteral("[User].password"));
    QCOMPARE(gen->saveRecord(&u, QStringLiteral("users")), plainStatement(gen, &u, QStringLiteral("users")));
    u.setStatus(Table::Modified);
    QCOMPARE(gen->saveRecord(&u, QStringLiteral("users")), plainStatement(gen, &u, QStringLiteral("users")));

    Comment c;
    c.setId(QUuid(QStringLiteral("{1f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}")));
    c.setPoint(2.5);
    c.setPostId(7);
    c.setMessage(QStringLiteral("a 'quoted' [Post].id"));
    QCOMPARE(gen->saveRecord(&c, QStringLiteral("comments")),
             plainStatement(gen, &c, QStringLiteral("comments")));
    c.setStatus(Table::Modified);
    QCOMPARE(gen->saveRecord(&c, QStringLiteral("comments")),
             plainStatement(gen, &c, QStringLiteral("comments")));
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

// A loaded date-time is what the property system makes of the stored text.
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
