// SPDX-License-Identifier: MIT
// What orv.sql says at debug level: every statement the connection runs, the
// transaction control included, one line each, with the rows a select returned,
// bound values cut to a readable length, and never the password.
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopedPointer>
#include <QtSql/QSqlQueryModel>
#include <QtTest/QtTest>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "enginematrix.h"
#include "logcapture.h"
#include "weblogtest.h"

namespace {

// Shows the categories' debug lines while it lives.
class DebugLines
{
public:
    explicit DebugLines(const QString &rules = QStringLiteral("orv.sql.debug=true"))
    {
        QLoggingCategory::setFilterRules(rules);
    }
    ~DebugLines() { QLoggingCategory::setFilterRules(QString()); }
};

Post *newPost(WeblogDatabase &db, const QString &title)
{
    auto *post = new Post(&db);
    post->setTitle(title);
    db.posts()->append(post);
    return post;
}

// The index of the first line from `from` on that pattern finds something in, or -1.
int lineMatching(const QStringList &lines, const QString &pattern, int from = 0)
{
    const QRegularExpression re(pattern);
    for (int i = qMax(0, from); i < lines.count(); ++i)
        if (re.match(lines.at(i)).hasMatch())
            return i;
    return -1;
}

QString shown(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class tst_SqlLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void transactionControl_data();
    void transactionControl();
    void migrationTransaction_data() { orvEngineRows(); }
    void migrationTransaction();
    void rowsReturnedAfterReading_data() { orvEngineRows(); }
    void rowsReturnedAfterReading();
    void longValuesShortened_data() { orvEngineRows(); }
    void longValuesShortened();
    void valuesInPlaceholderOrder_data() { orvEngineRows(); }
    void valuesInPlaceholderOrder();
    void noPassword_data();
    void noPassword();

private:
    EngineMatrix engines;
};

void tst_SqlLog::initTestCase()
{
    QVERIFY(engines.isValid());
    registerWeblogTypes();
}

void tst_SqlLog::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

void tst_SqlLog::transactionControl_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("ending");
    for (const OrvEngineKind &k : orvEngineKinds()) {
        const QString driver = QString::fromLatin1(k.driver);
        // The save's own transaction, and the application's, committed and rolled back.
        QTest::newRow(qPrintable(QStringLiteral("%1 save alone").arg(k.tag))) << driver << "COMMIT";
        QTest::newRow(qPrintable(QStringLiteral("%1 commit").arg(k.tag))) << driver << "commit";
        QTest::newRow(qPrintable(QStringLiteral("%1 rollback").arg(k.tag))) << driver << "rollback";
    }
}

// A save's INSERT sits between the BEGIN and the COMMIT or ROLLBACK of its
// transaction, whoever began it: Qt's driver runs them, or the dialect's own
// BEGIN (SQLite's BEGIN IMMEDIATE).
void tst_SqlLog::transactionControl()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, ending);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    LogCapture log;
    {
        DebugLines debug;
        newPost(db, QStringLiteral("in a transaction"));
        if (ending == QLatin1String("COMMIT")) {
            QCOMPARE(db.saveChanges(), 1);
        } else {
            QVERIFY_SQL(db, db.transaction());
            QCOMPARE(db.saveChanges(), 1);
            if (ending == QLatin1String("commit"))
                QVERIFY_SQL(db, db.commit());
            else
                QVERIFY_SQL(db, db.rollback());
        }
    }
    const QStringList lines = log.texts(QtDebugMsg, "orv.sql");
    const int begin = lineMatching(lines, QStringLiteral("^BEGIN( IMMEDIATE)? -- \\d+\\.\\d{3} ms$"));
    const int insert = lineMatching(lines, QStringLiteral("^INSERT INTO posts .*in a transaction"), begin + 1);
    const QString end = ending == QLatin1String("rollback") ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT");
    const int last = lineMatching(lines, QStringLiteral("^%1 -- \\d+\\.\\d{3} ms$").arg(end), insert + 1);
    QVERIFY2(begin >= 0 && insert > begin && last > insert, qPrintable(shown(lines)));
    // Nothing else ends it.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^(COMMIT|ROLLBACK) "))).count(), 1);
}

// Opening a new database migrates it in a transaction of its own, on every engine.
void tst_SqlLog::migrationTransaction()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    LogCapture log;
    bool opened;
    {
        DebugLines debug;
        opened = db.open();
    }
    QVERIFY_SQL(db, opened);
    const QStringList lines = log.texts(QtDebugMsg, "orv.sql");
    const int begin = lineMatching(lines, QStringLiteral("^BEGIN( IMMEDIATE)? -- "));
    const int create = lineMatching(lines, QStringLiteral("^CREATE TABLE "), begin + 1);
    const int record = lineMatching(lines, QStringLiteral("^INSERT INTO __change_logs "), create + 1);
    const int commit = lineMatching(lines, QStringLiteral("^COMMIT -- "), record + 1);
    QVERIFY2(begin >= 0 && create > begin && record > create && commit > record, qPrintable(shown(lines)));
}

// SQLite, and PostgreSQL for a result read row by row, know the number of rows
// only once they are read: the line comes then, with the number.
void tst_SqlLog::rowsReturnedAfterReading()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    for (int i = 1; i <= 3; ++i)
        newPost(db, QStringLiteral("post %1").arg(i));
    QCOMPARE(db.saveChanges(), 3);

    LogCapture log;
    {
        DebugLines debug;
        QCOMPARE(db.posts()->query()->toList().count(), 3);
        QCOMPARE(db.posts()->query()->select(Post::titleField()).count(), 3);
        QCOMPARE(db.posts()->query()->where(Post::titleField() == QStringLiteral("none"))->toList().count(), 0);
        QCOMPARE(db.posts()->query()->count(), 3);
        QScopedPointer<QSqlQueryModel> model(db.posts()->query()->toModel());
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 3);
        dispatchDeletions();
    }
    const QStringList lines = log.texts(QtDebugMsg, "orv.sql");
    const QStringList selects = lines.filter(QRegularExpression(QStringLiteral("^SELECT ")));
    QCOMPARE(selects.count(), 5);
    const QStringList expected{ "3", "3", "0", "1", "3" };
    for (int i = 0; i < selects.count(); ++i)
        QVERIFY2(selects.at(i).contains(QRegularExpression(
                         QStringLiteral(" -- (values: .* -- )?rows returned: %1, \\d+\\.\\d{3} ms").arg(expected.at(i)))),
                 qPrintable(selects.at(i)));
    // Every statement has its line, each once.
    QCOMPARE(lines.count(), selects.count());
}

// A long bound value shows its start and its length, the change log's schema as
// much as a row's text.
void tst_SqlLog::longValuesShortened()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    LogCapture log;
    bool opened;
    {
        DebugLines debug;
        opened = db.open();
        if (opened) {
            Post *post = newPost(db, QStringLiteral("long"));
            post->setBody(QStringLiteral("first line\n") + QString(5000, QLatin1Char('x')) + QStringLiteral("END"));
            opened = db.saveChanges() == 1;
        }
    }
    QVERIFY_SQL(db, opened);
    const QStringList lines = log.texts(QtDebugMsg, "orv.sql");

    const QStringList insert = lines.filter(QRegularExpression(QStringLiteral("^INSERT INTO posts ")));
    QCOMPARE(insert.count(), 1);
    const QString line = insert.first();
    // 200 characters of the value, its line break written out.
    const QString start = QStringLiteral("'first line\\n") + QString(189, QLatin1Char('x')) + QLatin1Char('\'');
    QVERIFY2(line.contains(start + QChar(0x2026) + QStringLiteral(" (5014 characters)")), qPrintable(line));
    QVERIFY2(!line.contains(QString(190, QLatin1Char('x'))) && !line.contains(QLatin1String("END")),
             qPrintable(line));
    // The other values stay whole.
    QVERIFY2(line.contains(QLatin1String("'long'")), qPrintable(line));

    const QStringList record = lines.filter(QRegularExpression(QStringLiteral("^INSERT INTO __change_logs ")));
    QCOMPARE(record.count(), 1);
    QVERIFY2(record.first().length() < 600
                     && record.first().contains(QRegularExpression(QStringLiteral("\\x{2026} \\(\\d+ characters\\)"))),
             qPrintable(record.first()));
}

// A statement of many rows lists its values as its placeholders take them.
void tst_SqlLog::valuesInPlaceholderOrder()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    QStringList titles;
    for (int i = 1; i <= 20; ++i) {
        titles << QStringLiteral("'p%1'").arg(i, 2, 10, QLatin1Char('0'));
        newPost(db, titles.last().mid(1, 3));
    }
    LogCapture log;
    {
        DebugLines debug;
        QCOMPARE(db.saveChanges(), 20);
    }
    const QStringList insert = log.texts(QtDebugMsg, "orv.sql").filter(QRegularExpression(QStringLiteral("^INSERT INTO posts ")));
    // One statement for all of them on every engine.
    QCOMPARE(insert.count(), 1);
    QVERIFY2(insert.first().contains(QStringLiteral(" -- values: ") + titles.join(QStringLiteral(", ")) + QStringLiteral(" -- ")),
             qPrintable(insert.first()));
}

void tst_SqlLog::noPassword_data()
{
    orvAddEngineColumn();
    QTest::addColumn<bool>("right");
    // A password exists only for a server.
    for (const OrvEngineKind &k : orvEngineKinds()) {
        if (qstrcmp(k.driver, "QSQLITE") == 0)
            continue;
        QTest::newRow(qPrintable(QStringLiteral("%1 right").arg(k.tag))) << QString::fromLatin1(k.driver) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 wrong").arg(k.tag))) << QString::fromLatin1(k.driver) << false;
    }
}

// With every category at its most, neither the password that opens the database
// nor one that is refused is in any line: connecting, migrating, saving, reading.
void tst_SqlLog::noPassword()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(bool, right);
    WeblogDatabase db;
    engines.useFresh(db);
    if (!right)
        db.setPassword(QStringLiteral("wrongSecret") + orvUniqueDatabaseName(QStringLiteral("pw")));
    const QString password = db.password();
    QVERIFY2(!password.isEmpty(), "the test servers have passwords");

    LogCapture log;
    {
        DebugLines debug(QStringLiteral("orv.*=true"));
        if (db.open()) {
            QVERIFY(right);
            newPost(db, QStringLiteral("saved"));
            QCOMPARE(db.saveChanges(), 1);
            QCOMPARE(db.posts()->query()->toList().count(), 1);
            db.close();
            QVERIFY_SQL(db, db.open());
        } else {
            QVERIFY(!right);
        }
        dispatchDeletions();
    }
    QVERIFY(!log.texts(QtDebugMsg, "orv.sql").isEmpty() || !right);
    for (const LogCapture::Message &m : qAsConst(log.messages))
        QVERIFY2(!m.text.contains(password), qPrintable(QString::fromLatin1(m.category) + QStringLiteral(": ") + m.text));
}

ORV_TEST_MAIN(tst_SqlLog)

#include "tst_sqllog.moc"
