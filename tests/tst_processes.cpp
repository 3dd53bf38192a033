// SPDX-License-Identifier: MIT
// Several processes on one database at once. The program starts copies of itself
// ("--child ROLE ...") as the other processes: each opens the database on a
// connection of its own, as separate applications do, and they all start their
// work at the same moment.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <cstdio>
#include <memory>
#include <vector>

#include <orv/database.h>
#include <orv/query.h>
#include <orv/tableset.h>

#include "enginematrix.h"
#include "notesschema.h"
#include "weblogtest.h"

// The row that the save and open children write. saveChild() puts its own number in writer, which
// lets writersWaitForEachOther() count what each child got into the file.
class Entry : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(int, writer, writer, setWriter)
    ORV_LEN(text, 40)
    ORV_DECLARE_FIELD(QString, text, text, setText)
public:
    Q_INVOKABLE explicit Entry(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class EntryDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Entry, entries)
public:
    // The set behind entries(), which saveChild() and openChild() append to.
    EntryDatabase() { m_entries = new Orv::TableSet<Entry>(this); }
};

// Three tables whose second version changes two columns and adds two: three ALTER
// TABLE statements that copy the rows. One shape per version, three classes of it.
#define PARTS_TABLE_V1(Name)                                                         \
    class Name : public Orv::Table                                                   \
    {                                                                                \
        Q_OBJECT                                                                     \
        ORV_PRIMARY_AUTO_INCREMENT(id)                                               \
        ORV_DECLARE_FIELD(int, id, id, setId)                                        \
        ORV_LEN(name, 20)                                                            \
        ORV_DECLARE_FIELD(QString, name, name, setName)                              \
        ORV_DECLARE_FIELD(int, amount, amount, setAmount)                            \
    public:                                                                          \
        Q_INVOKABLE explicit Name(QObject *parent = nullptr) : Orv::Table(parent) {} \
    };

// Against the first version, name grows from 20 to 200, amount goes from int to qlonglong, and
// note and checked are new. killedMigrationIsCompleted() spells out the resulting MariaDB column
// types, so a change here has to be made there too.
#define PARTS_TABLE_V2(Name)                                                         \
    class Name : public Orv::Table                                                   \
    {                                                                                \
        Q_OBJECT                                                                     \
        ORV_PRIMARY_AUTO_INCREMENT(id)                                               \
        ORV_DECLARE_FIELD(int, id, id, setId)                                        \
        ORV_LEN(name, 200)                                                           \
        ORV_DECLARE_FIELD(QString, name, name, setName)                              \
        ORV_DECLARE_FIELD(qlonglong, amount, amount, setAmount)                      \
        ORV_DECLARE_FIELD(QString, note, note, setNote)                              \
        ORV_DECLARE_FIELD(bool, checked, checked, setChecked)                        \
    public:                                                                          \
        Q_INVOKABLE explicit Name(QObject *parent = nullptr) : Orv::Table(parent) {} \
    };

// Both versions live in one program, so their classes need different names; the table names alpha,
// beta and gamma are given in PartsV1 and PartsV2 and are the same in both.
PARTS_TABLE_V1(AlphaV1)
PARTS_TABLE_V1(BetaV1)
PARTS_TABLE_V1(GammaV1)
PARTS_TABLE_V2(AlphaV2)
PARTS_TABLE_V2(BetaV2)
PARTS_TABLE_V2(GammaV2)

class PartsV1 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Parts)
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(AlphaV1, alpha)
    ORV_DECLARE_TABLE(BetaV1, beta)
    ORV_DECLARE_TABLE(GammaV1, gamma)
public:
    PartsV1()
    {
        m_alpha = new Orv::TableSet<AlphaV1>(this);
        m_beta = new Orv::TableSet<BetaV1>(this);
        m_gamma = new Orv::TableSet<GammaV1>(this);
    }
};

// Has the owner and table names of PartsV1 but version 2, so opening it on a database that PartsV1
// made is an upgrade of the same three tables.
class PartsV2 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Parts)
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(AlphaV2, alpha)
    ORV_DECLARE_TABLE(BetaV2, beta)
    ORV_DECLARE_TABLE(GammaV2, gamma)
public:
    PartsV2()
    {
        m_alpha = new Orv::TableSet<AlphaV2>(this);
        m_beta = new Orv::TableSet<BetaV2>(this);
        m_gamma = new Orv::TableSet<GammaV2>(this);
    }
};

// Schemas whose first opening fails: a table class nobody registered, and a column
// longer than the servers' VARCHAR can be.
class Unregistered : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
public:
    Q_INVOKABLE explicit Unregistered(QObject *parent = nullptr) : Orv::Table(parent) {}
};

// Its open() has to fail with a message that names the missing qRegisterMetaType() call, which
// failedFirstOpenDropsDatabase() looks for.
class UnregisteredDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Unregistered, unregistered)
public:
    UnregisteredDatabase() { m_unregistered = new Orv::TableSet<Unregistered>(this); }
};

// 100000000 is above PostgreSQL's limit of 10485760 characters and MariaDB's of 65535 bytes. The
// class itself is registered in registerTypes(), so the opening gets as far as a statement that
// the server refuses, unlike with Unregistered.
class Overlong : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(text, 100000000)
    ORV_DECLARE_FIELD(QString, text, text, setText)
public:
    Q_INVOKABLE explicit Overlong(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class OverlongDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Overlong, overlong)
public:
    OverlongDatabase() { m_overlong = new Orv::TableSet<Overlong>(this); }
};

Q_DECLARE_METATYPE(Entry *)
Q_DECLARE_METATYPE(AlphaV1 *)
Q_DECLARE_METATYPE(BetaV1 *)
Q_DECLARE_METATYPE(GammaV1 *)
Q_DECLARE_METATYPE(AlphaV2 *)
Q_DECLARE_METATYPE(BetaV2 *)
Q_DECLARE_METATYPE(GammaV2 *)
Q_DECLARE_METATYPE(Overlong *)

static void registerTypes()
{
    // main() calls this before it decides between test and child, so both sides know the same
    // types. Note and TaggedNote belong to the schemas that openChild() calls notes1 and notes2.
    qRegisterMetaType<Entry *>();
    qRegisterMetaType<Note *>();
    qRegisterMetaType<TaggedNote *>();
    qRegisterMetaType<AlphaV1 *>();
    qRegisterMetaType<BetaV1 *>();
    qRegisterMetaType<GammaV1 *>();
    qRegisterMetaType<AlphaV2 *>();
    qRegisterMetaType<BetaV2 *>();
    qRegisterMetaType<GammaV2 *>();
    qRegisterMetaType<Overlong *>();
    // Unregistered stays so.
}

using Inspector = QScopedPointer<EngineConnection>;

// An unset variable, or one that is not a number, reads as 0 and gives the short run.
static bool longRun()
{
    return qEnvironmentVariableIntValue("ORV_TEST_LONG") != 0;
}

// Child processes of one case, started together and let go at one moment; the
// ones still running when it ends are killed.
class Children
{
public:
    // A failed check returns from the test function early, with children perhaps still at work.
    // Waiting after the kill means they are gone before cleanup() drops the databases they had
    // open.
    ~Children()
    {
        for (const auto &c : m_children) {
            if (c->process.state() != QProcess::NotRunning) {
                c->process.kill();
                c->process.waitForFinished(10000);
            }
        }
    }

    // Returns the index by which the other methods know the child. The channels are merged so that
    // warnings on stderr end up in output() and so in the failure messages. It does not wait for
    // the process: one that cannot start is noticed in release().
    int start(const QStringList &arguments)
    {
        m_children.emplace_back(new Child);
        QProcess &p = m_children.back()->process;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + arguments);
        return int(m_children.size()) - 1;
    }

    // Waits until every child is ready, then lets them all go.
    bool release(QString *why)
    {
        // The word may arrive in pieces or after other output, so what has been read is collected
        // until it holds the whole line. A child that ends early makes waitForReadyRead() fail,
        // and its output so far becomes the reason.
        for (const auto &c : m_children) {
            while (!c->output.contains("ready\n")) {
                if (!c->process.waitForReadyRead(60000)) {
                    *why = QStringLiteral("a child did not get ready: ") + QString::fromUtf8(c->output)
                            + c->process.errorString();
                    return false;
                }
                c->output += c->process.readAll();
            }
        }
        // No event loop runs during a test function, so write() may only queue the word;
        // waitForBytesWritten() sees it sent. All children are ready by now, so none is held up by
        // another's start.
        for (const auto &c : m_children)
            c->process.write("go\n");
        for (const auto &c : m_children)
            c->process.waitForBytesWritten(10000);
        return true;
    }

    // Waits for the children one after another on a shared budget of msecs, and collects the rest
    // of their output. It returns true for children that ended with an error too; succeeded()
    // tells those apart.
    bool finish(int msecs, QString *why)
    {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count(); ++i) {
            Child &c = *m_children[i];
            // With 180000 ms given and 170000 gone, the next child has 10000 left. The lower bound
            // of 1 matters once the budget is spent, as a timeout of -1 would mean waiting without
            // limit.
            const int left = int(qMax<qint64>(1, msecs - timer.elapsed()));
            // The state is asked first because waitForFinished() also returns false for a process
            // that has already ended.
            if (c.process.state() != QProcess::NotRunning && !c.process.waitForFinished(left)) {
                *why = QStringLiteral("child %1 did not finish: %2").arg(i).arg(output(i));
                return false;
            }
            c.output += c.process.readAll();
        }
        return true;
    }

    // On return the process is gone, but not necessarily its work: a database server can still be
    // busy with the last statement it received.
    void kill(int i)
    {
        QProcess &p = m_children[i]->process;
        p.kill();
        p.waitForFinished(10000);
        m_children[i]->output += p.readAll();
    }

    int count() const { return int(m_children.size()); }
    // Ask only after finish() or kill(), as the exit values say nothing about a running process. A
    // crashed or killed child fails on exitStatus(), whatever its exit code.
    bool succeeded(int i) const
    {
        const QProcess &p = m_children[i]->process;
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    int exitCode(int i) const { return m_children[i]->process.exitCode(); }
    QString output(int i) const { return QString::fromUtf8(m_children[i]->output); }

private:
    struct Child
    {
        QProcess process;
        // Everything read so far; release(), finish() and kill() each add to it, so a message
        // shows the child's output from its start.
        QByteArray output;
    };
    // A QProcess can be neither copied nor moved. Behind pointers the children stay where they are
    // when the vector grows.
    std::vector<std::unique_ptr<Child>> m_children;
};

class tst_Processes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void writersWaitForEachOther();
    // One row for each engine. The tests for a single engine choose it themselves with select().
    void firstOpensAtOnce_data() { orvEngineRows(); }
    void firstOpensAtOnce();
    void twoVersionsOnNewFile();
    void killedMigrationIsCompleted();
    void failedFirstOpenDropsDatabase_data();
    void failedFirstOpenDropsDatabase();

private:
    // Shared by all test functions: the engine selected last stays in force, so each test selects
    // or fetches its own before it calls fresh().
    EngineMatrix engines;
};

void tst_Processes::initTestCase()
{
    QVERIFY(engines.isValid());
}

// QtTest runs this after every data row, failed ones included, so no test has to drop its
// databases on an early return.
void tst_Processes::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

// SQLite only: it locks the whole file, so every writer waits for the others; the
// servers lock rows, and these saves insert rows of their own.
void tst_Processes::writersWaitForEachOther()
{
    QVERIFY(engines.select(QStringLiteral("QSQLITE")));
    // The short run makes 4 * 10 * 200 = 8000 rows, the long one 8 * 100 * 200 = 160000.
    const int processes = longRun() ? 8 : 4;
    const int saves = longRun() ? 100 : 10;
    const int rows = 200;
    const QString file = engines.fresh();
    {
        // The schema first: the writers find it up to date.
        EntryDatabase db;
        // The block ends this connection before the children start, so the parent takes no part in
        // the contest for the file.
        useSqliteFile(db, file);
        QVERIFY_SQL(db, db.open());
    }

    Children children;
    for (int i = 0; i < processes; ++i)
        children.start({QStringLiteral("save"), file, QString::number(i), QString::number(saves),
                        QString::number(rows)});
    QString why;
    QVERIFY2(children.release(&why), qPrintable(why));
    QVERIFY2(children.finish(longRun() ? 900000 : 180000, &why), qPrintable(why));
    for (int i = 0; i < processes; ++i)
        QVERIFY2(children.succeeded(i), qPrintable(children.output(i)));

    Inspector in(engines.inspect(file));
    // The total shows that no save was lost; the counts per writer below show that each child got
    // its full share.
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(DISTINCT id) FROM entries")).toInt(),
             processes * saves * rows);
    // In the short run this is "2000" four times. A writer without rows would have no group at
    // all, which makes the list shorter and fails the comparison too.
    QStringList perWriter;
    for (int i = 0; i < processes; ++i)
        perWriter << QString::number(saves * rows);
    QCOMPARE(in->column(QStringLiteral("SELECT COUNT(*) FROM entries GROUP BY writer ORDER BY writer")),
             perWriter);
}

// Every process finds the database missing or empty, and all but one find it made
// when they come to make it.
void tst_Processes::firstOpensAtOnce()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    const int processes = 8;
    Children children;
    for (int i = 0; i < processes; ++i)
        children.start({QStringLiteral("open"), engines.driver(), name, QStringLiteral("entries")});
    QString why;
    QVERIFY2(children.release(&why), qPrintable(why));
    QVERIFY2(children.finish(180000, &why), qPrintable(why));
    for (int i = 0; i < processes; ++i)
        QVERIFY2(children.succeeded(i), qPrintable(children.output(i)));

    Inspector in(engines.inspect(name));
    // Compares the whole list, so a second "1", from a process that found the schema made and
    // recorded it again, fails as well.
    QCOMPARE(in->column(QStringLiteral("SELECT version FROM __change_logs")), QStringList{"1"});
    // Each child saved a row once it had opened.
    QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM entries")).toInt(), processes);
}

// Two versions of an application opening a new SQLite file at once: the newer one
// always opens; the older one opens too, or is refused with a message. SQLite
// only: firstOpensAtOnce() races the servers' locks already.
void tst_Processes::twoVersionsOnNewFile()
{
    QVERIFY(engines.select(QStringLiteral("QSQLITE")));
    // Which child comes first differs from round to round, so the race is repeated, each time on a
    // new file.
    const int rounds = longRun() ? 100 : 10;
    for (int round = 0; round < rounds; ++round) {
        const QString file = engines.fresh();
        Children children;
        const int older = children.start({QStringLiteral("open"), engines.driver(), file, QStringLiteral("notes1")});
        const int newer = children.start({QStringLiteral("open"), engines.driver(), file, QStringLiteral("notes2")});
        QString why;
        QVERIFY2(children.release(&why), qPrintable(why));
        QVERIFY2(children.finish(60000, &why), qPrintable(why));

        const QString olderOutput = children.output(older);
        QVERIFY2(children.succeeded(newer), qPrintable(children.output(newer)));
        // SQLite says this when a CREATE TABLE meets a table that the other process has just made.
        // Even a refused older version must not have run into that.
        QVERIFY2(!olderOutput.contains(QLatin1String("already exists")), qPrintable(olderOutput));
        // The exit codes of openChild() matter here: 1 is a failed open(), while 3 is a failed
        // save after a good opening and is not accepted. The pattern wants text after "open
        // failed: ", so a refusal with an empty message fails.
        const bool olderOpened = children.succeeded(older);
        // Refused at open(), with a reason.
        QVERIFY2(olderOpened || (children.exitCode(older) == 1
                                 && olderOutput.contains(QRegularExpression(QStringLiteral("open failed: \\S")))),
                 qPrintable(olderOutput));

        // Every row a child saved is there. The newer version is recorded once; the
        // older one too when it came first, and not when it found the newer schema,
        // which it leaves as it is.
        Inspector in(engines.inspect(file));
        // The newer child has succeeded, so its row must be there. The older one's goes in front
        // because the query sorts by text.
        QStringList texts{QStringLiteral("version 2")};
        if (olderOpened)
            texts.prepend(QStringLiteral("version 1"));
        QCOMPARE(in->column(QStringLiteral("SELECT text FROM notes ORDER BY text")), texts);
        QStringList recorded = in->column(QStringLiteral("SELECT version FROM __change_logs"));
        recorded.sort();
        QCOMPARE(recorded.count(QStringLiteral("2")), 1);
        // An older version that opened may have recorded itself or not; a refused one must not
        // have.
        QVERIFY2(recorded.count(QStringLiteral("1")) <= (olderOpened ? 1 : 0), qPrintable(recorded.join(',')));
        // Rules out any other version: {"1", "2"} gives 2 = 1 + 1, and {"2"} gives 1 = 1 + 0.
        QCOMPARE(recorded.size(), 1 + recorded.count(QStringLiteral("1")));
        // The newer version's column stays, whichever came first.
        QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('notes') WHERE name = 'tag'")).toInt(), 1);
    }
}

// MariaDB only: it commits each schema statement by itself, so a process killed
// during a migration leaves it half done, while the server goes on with the ALTER
// TABLE it was running. PostgreSQL and SQLite roll the whole migration back with the
// connection.
void tst_Processes::killedMigrationIsCompleted()
{
    if (!engines.select(QStringLiteral("QMYSQL")))
        ORV_SKIP_OR_FAIL_NO_SERVER(QStringLiteral("MariaDB"));
    const int points = longRun() ? 48 : 12;
    // 32768 rows for each table, so that copying them in an ALTER TABLE takes long enough for a
    // kill to fall into it.
    const int rows = 1 << 15;
    const QStringList tables{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};

    // A new database of the first version with rows in every table.
    auto prepare = [&](QString *name) {
        *name = engines.fresh();
        {
            PartsV1 db;
            engines.use(db, *name);
            QVERIFY_SQL(db, db.open());
        }
        Inspector in(engines.inspect(*name));
        for (const QString &t : tables) {
            QVERIFY(in->exec(QStringLiteral("INSERT INTO %1 (name, amount) VALUES ('part', 1)").arg(t)));
            // Each statement doubles the table: n runs through 1, 2, 4 up to 16384, which is 15
            // rounds and turns 1 row into 32768.
            for (int n = 1; n < rows; n *= 2)
                QVERIFY(in->exec(QStringLiteral("INSERT INTO %1 (name, amount) SELECT name, amount + 1 FROM %1").arg(t)));
        }
    };
    // Returns as soon as the child has been told to go, with the migration just beginning. The
    // caller then either waits for it or kills it.
    auto migrate = [&](Children &children, const QString &name) {
        children.start({QStringLiteral("migrate"), engines.driver(), name});
        QString why;
        QVERIFY2(children.release(&why), qPrintable(why));
    };

    // How long a whole migration takes here, so that the kills fall inside one.
    qint64 whole = 0;
    {
        QString name;
        prepare(&name);
        // A failed QVERIFY inside a lambda only leaves the lambda, so the test function has to
        // look for the failure itself after each call of prepare() and migrate().
        if (QTest::currentTestFailed())
            return;
        Children children;
        QElapsedTimer timer;
        migrate(children, name);
        if (QTest::currentTestFailed())
            return;
        // Started only after the release, so that the start of the process is not counted. The
        // delays of the kills below count from the same point.
        timer.start();
        QString why;
        QVERIFY2(children.finish(120000, &why), qPrintable(why));
        whole = timer.elapsed();
        QVERIFY2(children.succeeded(0), qPrintable(children.output(0)));
        ORV_DROP_ENGINE_DATABASES(engines);
    }

    const quint32 seed = QRandomGenerator::global()->generate();
    // The seed is part of the messages. It brings back the same delays only together with the same
    // value of whole, which is the range they are drawn from.
    QRandomGenerator random(seed);
    int interrupted = 0;
    for (int point = 0; point < points; ++point) {
        QString name;
        prepare(&name);
        if (QTest::currentTestFailed())
            return;
        // For a migration of 900 ms the delay is between 0 and 899. The lower bound keeps the
        // range from being empty if whole is 0.
        const int delay = random.bounded(int(qMax<qint64>(1, whole)));
        {
            Children children;
            migrate(children, name);
            if (QTest::currentTestFailed())
                return;
            QThread::msleep(ulong(delay));
            children.kill(0);
        }
        Inspector in(engines.inspect(name));
        // Only counted, not checked: a kill with a long delay may come after the version was
        // recorded, and the opening below must succeed then too.
        if (!in->column(QStringLiteral("SELECT version FROM __change_logs")).contains(QStringLiteral("2")))
            ++interrupted;

        // The first opening after the kill completes the migration.
        {
            // The tables can be in different states here, for instance alpha altered, beta in the
            // middle of it and gamma untouched. One open() has to bring all three to the second
            // version.
            PartsV2 db;
            engines.use(db, name);
            QVERIFY2(db.open(), qPrintable(QStringLiteral("seed %1, kill after %2 ms of %3: %4")
                                               .arg(seed).arg(delay).arg(whole).arg(db.lastError().text())));
        }
        for (const QString &t : tables) {
            const QString columns = QStringLiteral(
                    "SELECT CONCAT(column_name, ' ', column_type) FROM information_schema.columns "
                    "WHERE table_schema = DATABASE() AND table_name = '%1' AND column_name <> 'id' "
                    "ORDER BY column_name").arg(t);
            // Sorted by name, without the id. Each column appears once with its new type, whether
            // its table was altered before the kill or after it.
            QCOMPARE(in->column(columns), (QStringList{"amount bigint(20)", "checked tinyint(1)",
                                                       "name varchar(200)", "note longtext"}));
            // A statement cut short or run again must neither lose rows nor double them.
            QCOMPARE(in->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), rows);
        }
        // Version 2 must be recorded exactly once, after version 1, even if the kill came between
        // the last ALTER TABLE and the record.
        QCOMPARE(in->column(QStringLiteral("SELECT version FROM __change_logs ORDER BY id")),
                 (QStringList{"1", "2"}));
        // The inspector would otherwise live to the end of the loop body; this ends its connection
        // before the database is dropped.
        in.reset();
        dispatchDeletions();
        ORV_DROP_ENGINE_DATABASES(engines);
    }
    // Shows how many kills really hit a migration, since the test also passes when few of them do.
    qInfo("%d of %d kills fell before the migration was recorded (seed %u, a migration took %lld ms)",
          interrupted, points, seed, whole);
}

void tst_Processes::failedFirstOpenDropsDatabase_data()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("schema");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QString>("failure");
    // SQLite is left out: its driver makes the file, which open() leaves as it is.
    for (const OrvEngineKind &k : orvEngineKinds()) {
        if (qstrcmp(k.driver, "QSQLITE") == 0)
            continue;
        const QString driver = QString::fromLatin1(k.driver);
        // The failure column holds a part of the expected error text. It tells the two ways of
        // failing apart: the missing registration, and the statement the server refuses.
        QTest::addRow("%s, before any statement", k.tag) << driver << "unregistered" << false
                                                         << "qRegisterMetaType<Unregistered*>()";
        QTest::addRow("%s, failing statement", k.tag) << driver << "overlong" << false
                                                      << "Unable update database";
        // The same failing schema as in the row above, so the only difference is that the database
        // already exists.
        QTest::addRow("%s, database there before", k.tag) << driver << "overlong" << true
                                                          << "Unable update database";
    }
}

// A database that open() made and could not give its schema goes again; one that was
// there before stays.
void tst_Processes::failedFirstOpenDropsDatabase()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, schema);
    QFETCH(bool, existed);
    QFETCH(QString, failure);
    const QString name = engines.fresh();
    if (existed) {
        // Leaves a database with the entries table and version 1 recorded, which the failed
        // opening below must not take away.
        EntryDatabase db;
        engines.use(db, name);
        QVERIFY_SQL(db, db.open());
    }
    {
        std::unique_ptr<Orv::Database> db;
        if (schema == QLatin1String("unregistered"))
            db.reset(new UnregisteredDatabase);
        else
            db.reset(new OverlongDatabase);
        engines.use(*db, name);
        // The block ends the failed database object before the server is asked what is left.
        QVERIFY(!db->open());
        QVERIFY(!db->isOpen());
        QVERIFY2(db->lastError().text().contains(failure), qPrintable(db->lastError().text()));
    }

    OrvTestServer server;
    QVERIFY(orvTestServerConfigured(engines.driver(), &server));
    // The database under test may be gone, so the question goes through the server's maintenance
    // database and not through inspect().
    EngineConnection admin(server, server.maintenanceDatabase);
    const QString sql = engines.isPostgres()
            ? QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = '%1'")
            : QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = '%1'");
    QCOMPARE(admin.scalar(sql.arg(name)).toInt(), existed ? 1 : 0);
    if (existed) {
        Inspector in(engines.inspect(name));
        // Still the one record from the first opening; the failed one added none.
        QCOMPARE(in->column(QStringLiteral("SELECT version FROM __change_logs")), QStringList{"1"});
    }
}

// --- the children --------------------------------------------------------------

// Says so and waits for the parent's word, so that all children start at once.
static bool awaitStart()
{
    std::fputs("ready\n", stdout);
    // Into a pipe, stdout is fully buffered. Without the flush the word would stay in the child,
    // and release() would wait for it until it times out.
    std::fflush(stdout);
    char line[16];
    // False when stdin ends before a line has come, as when the parent is gone. The child then
    // leaves with status 2 and does not touch the database.
    return std::fgets(line, sizeof line, stdin) != nullptr;
}

// Prepares the connection without opening it, so that after the start signal only the opening
// itself is left to do. False means that the engine could not be selected, and the callers exit
// with 2.
static bool useEngine(Orv::Database &db, const QString &driver, const QString &name)
{
    EngineMatrix engines;
    if (!engines.select(driver))
        return false;
    engines.use(db, name);
    return true;
}

// save FILE WRITER SAVES ROWS: SAVES saves of ROWS new entries each; every failed
// save counts, none is tried again.
static int saveChild(const QStringList &args)
{
    // value() gives an empty string for a missing argument, which toInt() turns into 0.
    const int writer = args.value(1).toInt();
    const int saves = args.value(2).toInt();
    const int rows = args.value(3).toInt();
    EntryDatabase db;
    useSqliteFile(db, args.value(0));
    if (!awaitStart())
        return 2;
    if (!db.open()) {
        std::printf("open failed: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    int failed = 0;
    QString first;
    for (int s = 0; s < saves; ++s) {
        for (int r = 0; r < rows; ++r) {
            auto *e = new Entry(&db);
            e->setWriter(writer);
            e->setText(QStringLiteral("%1/%2/%3").arg(writer).arg(s).arg(r));
            db.entries()->append(e);
        }
        // A negative result is a failed save. Only the first error text is kept, as an example for
        // the summary line; the count covers all of them.
        if (db.saveChanges(true) < 0) {
            ++failed;
            if (first.isEmpty())
                first = db.lastError().text();
            // Nothing is saved twice.
            db.entries()->clearChilds();
        }
        // A child runs no event loop that would take care of this between the saves.
        dispatchDeletions();
    }
    std::printf("failed saves: %d of %d%s\n", failed, saves,
                first.isEmpty() ? "" : qPrintable(QStringLiteral(", the first: ") + first));
    // One failed save is enough to fail the child, even if all the others went through.
    return failed == 0 ? 0 : 1;
}

// open DRIVER NAME SCHEMA: opens, then saves a row.
static int openChild(const QStringList &args)
{
    // Any name other than notes1 and notes2 means the entries schema. The test passes "entries"
    // for it.
    const QString schema = args.value(2);
    std::unique_ptr<Orv::Database> db;
    if (schema == QLatin1String("notes1"))
        db.reset(new NotesV1);
    else if (schema == QLatin1String("notes2"))
        db.reset(new NotesV2);
    else
        db.reset(new EntryDatabase);
    if (!useEngine(*db, args.value(0), args.value(1)))
        return 2;
    if (!awaitStart())
        return 2;
    if (!db->open()) {
        std::printf("open failed: %s\n", qPrintable(db->lastError().text()));
        return 1;
    }
    // The casts find out which schema was made above; when neither fits, only EntryDatabase is
    // left, which is why the static_cast below holds.
    if (auto *notes = qobject_cast<NotesV1 *>(db.get())) {
        auto *n = new Note(notes);
        n->setText(QStringLiteral("version 1"));
        notes->notes()->append(n);
    } else if (auto *tagged = qobject_cast<NotesV2 *>(db.get())) {
        auto *n = new TaggedNote(tagged);
        n->setText(QStringLiteral("version 2"));
        tagged->notes()->append(n);
    } else {
        auto *entries = static_cast<EntryDatabase *>(db.get());
        auto *e = new Entry(entries);
        e->setText(QStringLiteral("opened"));
        entries->entries()->append(e);
    }
    // Exactly one row was appended, so any other result is a failure. It has a status of its own,
    // 3, because twoVersionsOnNewFile() accepts 1 as a refused opening.
    if (db->saveChanges(false) != 1) {
        std::printf("save failed: %s\n", qPrintable(db->lastError().text()));
        return 3;
    }
    return 0;
}

// migrate DRIVER NAME: opens the second version of the parts.
static int migrateChild(const QStringList &args)
{
    // The status counts only in the run that measures the time; in the others the child is killed,
    // and the parent looks at the database instead.
    PartsV2 db;
    if (!useEngine(db, args.value(0), args.value(1)))
        return 2;
    if (!awaitStart())
        return 2;
    if (!db.open()) {
        std::printf("open failed: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    registerTypes();
    // Decided before QtTest sees the command line, which would not know --child.
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0) {
        const QString role = QString::fromLocal8Bit(argv[2]);
        // Drops the program, --child and the role: from "--child save FILE 0 10 200" the role gets
        // FILE, 0, 10 and 200.
        const QStringList args = app.arguments().mid(3);
        // Stays 2 for an unknown role, the same status as for a child that could not be set up.
        int status = 2;
        if (role == QLatin1String("save"))
            status = saveChild(args);
        else if (role == QLatin1String("open"))
            status = openChild(args);
        else if (role == QLatin1String("migrate"))
            status = migrateChild(args);
        dispatchDeletions();
        std::fflush(stdout);
        return status;
    }
    tst_Processes test;
    return orvFinishTestRun(QTest::qExec(&test, argc, argv));
}

#include "tst_processes.moc"
#include "moc_notesschema.cpp"
