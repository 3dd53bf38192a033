// The record statements and literals have fast paths of their own; these tests hold
// them to the plain definitions: Qt's own text forms and the statement built name by
// name from the row's properties.

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>
#include <QtTest/QtTest>

#include "generators/sqlitegenerator.h"
#include "tablemodel.h"

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"

using namespace Orv;

class tst_RecordTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void dateTimeLiteral_data();
    void dateTimeLiteral();

private:
    QTemporaryDir dir;
    WeblogDatabase *db = nullptr;
    SqlGeneratorBase *gen = nullptr;
};

void tst_RecordTexts::initTestCase()
{
    qRegisterMetaType<Post *>();
    qRegisterMetaType<Comment *>();
    qRegisterMetaType<User *>();
    qRegisterMetaType<Score *>();
    qRegisterMetaType<WeblogDatabase *>();

    QVERIFY(dir.isValid());
    db = new WeblogDatabase;
    db->setDriver(QStringLiteral("QSQLITE"));
    db->setDatabaseName(dir.filePath(QStringLiteral("weblog.db")));
    QVERIFY(db->open());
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
    const QString expected = QLatin1Char('\'') + value.toString(Qt::ISODate) + QLatin1Char('\'');
    QCOMPARE(gen->escapeValue(QVariant(value)), expected);
}

QTEST_MAIN(tst_RecordTexts)

#include "tst_recordtexts.moc"
