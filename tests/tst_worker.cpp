// SPDX-License-Identifier: MIT
// The database's signals, and work off the caller's thread: a worker that loads and
// saves while the caller's event loop keeps running, and a pool under many requests
// at once, each thread with a connection of its own.

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFutureWatcher>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <atomic>
#include <thread>

#include "database.h"
#include "query.h"
#include "tableset.h"
#include "worker.h"

#include "enginematrix.h"
#include "notesschema.h"
#include "serverconfig.h"
#include "weblogtest.h"

Q_DECLARE_METATYPE(QSqlError)


namespace {

bool longRounds()
{
    return qEnvironmentVariableIntValue("ORV_TEST_LONG") != 0;
}

// Adds rows posts titled prefix0, prefix1, ... and saves them with one call.
int savePosts(WeblogDatabase &db, int rows, const QString &prefix)
{
    for (int i = 0; i < rows; ++i) {
        auto *post = new Post(&db);
        post->setTitle(prefix + QString::number(i));
        db.posts()->append(post);
    }
    return db.saveChanges(true);
}

// The longest stretch between two ticks of a 10 ms timer on this thread while it
// waits for the futures: the event loop must never be held up by the work.
class TickWatch : public QObject
{
public:
    TickWatch()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            m_longest = qMax(m_longest, m_since.restart());
            ++m_ticks;
        });
        m_since.start();
        m_timer.start();
    }
    qint64 longest() const { return qMax(m_longest, m_since.elapsed()); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

// Runs this thread's event loop until every future has finished; false after a
// minute (a stuck worker fails the case instead of hanging it).
template <class T>
bool waitFor(const QList<QFuture<T>> &futures)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(60000);
    QList<QFutureWatcher<T> *> watchers;
    int open = 0;
    for (const QFuture<T> &f : futures) {
        auto *w = new QFutureWatcher<T>(&loop);
        QObject::connect(w, &QFutureWatcherBase::finished, &loop, [&open, &loop]() {
            if (--open == 0)
                loop.quit();
        });
        ++open;
        w->setFuture(f);
    }
    if (open > 0)
        loop.exec();
    return open == 0;
}

// What a request of the pool saw.
struct Answer
{
    QString connection;
    quintptr thread = 0;
    int found = -1;
    QString error;
};

} // namespace

class tst_Worker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void databaseSignals_data() { orvEngineRows(); }
    void databaseSignals();
    void migratedFromOneVersionToTheNext_data() { orvEngineRows(); }
    void migratedFromOneVersionToTheNext();
    void saveProgress_data() { orvEngineRows(); }
    void saveProgress();
    void workerOffTheCallersThread_data() { orvEngineRows(); }
    void workerOffTheCallersThread();
    void poolUnderConcurrentRequests_data() { orvEngineRows(); }
    void poolUnderConcurrentRequests();
    void workerThatCannotOpen();
    void destroyingTheWorker_data() { orvEngineRows(); }
    void destroyingTheWorker();

private:
    EngineMatrix engines;
};

void tst_Worker::initTestCase()
{
    QVERIFY(engines.isValid());
    registerWeblogTypes();
    qRegisterMetaType<Note *>();
    qRegisterMetaType<TaggedNote *>();
    qRegisterMetaType<NotesV1 *>();
    qRegisterMetaType<NotesV2 *>();
    qRegisterMetaType<QSqlError>();
}

void tst_Worker::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

void tst_Worker::databaseSignals()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        WeblogDatabase db;
        engines.use(db, name);
        QSignalSpy opened(&db, &Orv::Database::opened);
        QSignalSpy migrated(&db, &Orv::Database::migrated);
        QSignalSpy saved(&db, &Orv::Database::saved);
        QSignalSpy failed(&db, &Orv::Database::error);
        QVERIFY_SQL(db, db.open());
        QCOMPARE(opened.count(), 1);
        // A new database: from no version to the class's.
        QCOMPARE(migrated.count(), 1);
        QCOMPARE(migrated.at(0).at(0).toString(), QString());
        QCOMPARE(migrated.at(0).at(1).toString(), QStringLiteral("1"));
        QCOMPARE(failed.count(), 0);

        QCOMPARE(savePosts(db, 3, QStringLiteral("post ")), 3);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toInt(), 3);

        // The QML form: invokable by name, clean-up on unless told.
        auto *post = new Post(&db);
        post->setTitle(QStringLiteral("from QML"));
        db.posts()->append(post);
        int written = -2;
        QVERIFY(QMetaObject::invokeMethod(&db, "save", Q_RETURN_ARG(int, written)));
        QCOMPARE(written, 1);
        QCOMPARE(saved.count(), 2);
        QCOMPARE(saved.at(1).at(0).toInt(), 1);
        QCOMPARE(db.posts()->length(), 0);

        // A refused row: one error() with the error lastError() holds, no saved().
        auto *untitled = new Post(&db);
        db.posts()->append(untitled);
        QCOMPARE(db.saveChanges(), -1);
        QCOMPARE(failed.count(), 1);
        const QSqlError error = qvariant_cast<QSqlError>(failed.at(0).at(0));
        QCOMPARE(error.type(), QSqlError::StatementError);
        QCOMPARE(error.text(), db.lastError().text());
        QCOMPARE(saved.count(), 2);

        // exec() of the database, and a query of its table sets, are its commands too.
        QVERIFY(db.exec(QStringLiteral("SELECT * FROM no_such_table")).lastError().isValid());
        QCOMPARE(failed.count(), 2);
        QCOMPARE(qvariant_cast<QSqlError>(failed.at(1).at(0)).text(), db.lastError().text());
        db.close();
        QCOMPARE(db.posts()->query()->where(Post::idField() > 0)->count(), -1);
        QCOMPARE(failed.count(), 3);
        QCOMPARE(qvariant_cast<QSqlError>(failed.at(2).at(0)).text(), db.lastError().text());
        // Opening again finds the schema up to date: opened, not migrated.
        QVERIFY_SQL(db, db.open());
        QCOMPARE(opened.count(), 2);
        QCOMPARE(migrated.count(), 1);
        QCOMPARE(failed.count(), 3);
    }
    // A database that cannot open says so through error() and does not say opened().
    WeblogDatabase broken;
    broken.setDriver(QStringLiteral("QNOSUCHDRIVER"));
    QSignalSpy opened(&broken, &Orv::Database::opened);
    QSignalSpy failed(&broken, &Orv::Database::error);
    QVERIFY(!broken.open());
    QCOMPARE(opened.count(), 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(qvariant_cast<QSqlError>(failed.at(0).at(0)).type(), QSqlError::ConnectionError);
}

void tst_Worker::migratedFromOneVersionToTheNext()
{
    ORV_FETCH_ENGINE(engines);
    const QString name = engines.fresh();
    {
        NotesV1 db;
        engines.use(db, name);
        QVERIFY_SQL(db, db.open());
    }
    NotesV2 db;
    engines.use(db, name);
    QStringList heard;
    connect(&db, &Orv::Database::migrated, this, [&heard](const QString &from, const QString &to) {
        heard << QStringLiteral("migrated %1 -> %2").arg(from, to);
    });
    connect(&db, &Orv::Database::opened, this, [&heard]() { heard << QStringLiteral("opened"); });
    // What the migration probes and finds missing on its way is no failure.
    connect(&db, &Orv::Database::error, this, [&heard](const QSqlError &e) { heard << e.text(); });
    // Every schema statement counts once, in order, and the last one is the total.
    QVector<QPair<int, int>> steps;
    connect(&db, &Orv::Database::migrationProgress, this, [&](int done, int total) {
        if (heard.isEmpty())
            steps.append({done, total});
        else
            heard << QStringLiteral("progress after %1").arg(heard.last());
    });
    QVERIFY_SQL(db, db.open());
    QCOMPARE(heard, QStringList({QStringLiteral("migrated 1 -> 2"), QStringLiteral("opened")}));
    QVERIFY(!steps.isEmpty());
    for (int i = 0; i < steps.size(); ++i)
        QCOMPARE(steps.at(i), qMakePair(i + 1, steps.size()));
}

void tst_Worker::saveProgress()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    QSignalSpy progress(&db, &Orv::Database::saveProgress);
    const int rows = 2000;
    QCOMPARE(savePosts(db, rows, QStringLiteral("row ")), rows);
    QVERIFY(!progress.isEmpty());
    // Per batch or per few hundred rows, never per row.
    QVERIFY2(progress.count() <= rows / 10, qPrintable(QString::number(progress.count())));
    int last = 0;
    for (const QList<QVariant> &args : qAsConst(progress)) {
        const int done = args.at(0).toInt();
        const int total = args.at(1).toInt();
        QVERIFY(done > last);
        QVERIFY(done <= total);
        QCOMPARE(total, rows);
        last = done;
    }
    QCOMPARE(last, rows);
}

void tst_Worker::workerOffTheCallersThread()
{
    ORV_FETCH_ENGINE(engines);
    // The long round is the full size; the short one keeps the same shape.
    const int saveRows = longRounds() ? 50000 : 5000;
    const int loadRows = longRounds() ? 200000 : 20000;

    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    Orv::DatabaseWorker<WeblogDatabase> worker(db);
    QSignalSpy progress(&worker, &Orv::Worker::saveProgress);
    QThread *caller = QThread::currentThread();

    TickWatch ticks;
    // The saves first (the queue keeps their order): the loaded table holds them.
    QFuture<int> saved = worker.run([saveRows](WeblogDatabase &wdb) {
        return savePosts(wdb, saveRows, QStringLiteral("saved "));
    });
    QFuture<int> more = worker.run([saveRows, loadRows](WeblogDatabase &wdb) {
        return savePosts(wdb, loadRows - saveRows, QStringLiteral("more "));
    });
    QFuture<QList<Post *>> loaded = worker.run([](WeblogDatabase &wdb) {
        return wdb.posts()->query()->orderBy(Post::idField())->toList();
    });
    QThread *finishedOn = nullptr;
    QFutureWatcher<QList<Post *>> watcher;
    connect(&watcher, &QFutureWatcherBase::finished, this, [&finishedOn]() { finishedOn = QThread::currentThread(); });
    watcher.setFuture(loaded);
    // One call queued each; nothing has run on this thread.
    QVERIFY(waitFor(QList<QFuture<int>>{saved, more}));
    QVERIFY(waitFor(QList<QFuture<QList<Post *>>>{loaded}));
    const qint64 longest = ticks.longest();

    QCOMPARE(saved.result(), saveRows);
    QCOMPARE(more.result(), loadRows - saveRows);
    const QList<Post *> posts = loaded.result();
    QCOMPARE(posts.count(), loadRows);
    QCOMPARE(finishedOn, caller);
    // The rows live on this thread, under the worker, and read as saved.
    int wrongThread = 0;
    for (Post *p : posts)
        wrongThread += (p->thread() != caller || !p->parent() || p->parent()->parent() != &worker);
    QCOMPARE(wrongThread, 0);
    QCOMPARE(posts.first()->title(), QStringLiteral("saved 0"));
    QCOMPARE(posts.at(saveRows)->title(), QStringLiteral("more 0"));
    QCOMPARE(posts.last()->title(), QStringLiteral("more %1").arg(loadRows - saveRows - 1));

    // The worker relays its database's progress on this thread, ending each save complete.
    QVERIFY(!progress.isEmpty());
    QVERIFY(progress.count() < loadRows / 10);
    QCOMPARE(progress.last().at(0).toInt(), loadRows - saveRows);
    QCOMPARE(progress.last().at(1).toInt(), loadRows - saveRows);

    // No tick came more than 100 ms after the one before: ten times the timer's
    // interval, far above a busy machine's scheduling delay, far below the seconds
    // that loading the rows on this thread would hold it. This is no speed test:
    // how fast the worker is does not matter, only that this thread kept running.
    qInfo("%d rows saved and %d loaded on the worker; longest stretch between ticks: %lld ms",
          saveRows, loadRows, longest);
    QVERIFY2(ticks.ticks() > 0, "the timer never fired");
    QVERIFY2(longest <= 100, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longest)));

    // The caller's own database sees what the worker wrote.
    QCOMPARE(db.posts()->query()->count(), loadRows);
    qDeleteAll(posts);
}

void tst_Worker::poolUnderConcurrentRequests()
{
    ORV_FETCH_ENGINE(engines);
    const int requests = 16;
    const int rounds = longRounds() ? 100 : 10;
    const int threads = 4;

    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());

    Orv::DatabasePool<WeblogDatabase> pool(db, threads);
    QCOMPARE(pool.maxThreads(), threads);
    QHash<QString, quintptr> threadOf;
    QHash<quintptr, QString> connectionOf;
    for (int round = 0; round < rounds; ++round) {
        QList<QFuture<Answer>> futures;
        for (int r = 0; r < requests; ++r) {
            const QString title = QStringLiteral("r%1 q%2").arg(round).arg(r);
            futures << pool.run([title](WeblogDatabase &wdb) {
                Answer a;
                a.connection = wdb.connectionName();
                a.thread = quintptr(QThread::currentThreadId());
                auto *post = new Post(&wdb);
                post->setTitle(title);
                wdb.posts()->append(post);
                if (wdb.saveChanges(true) != 1) {
                    a.error = wdb.lastError().text();
                    return a;
                }
                a.found = wdb.posts()->query()->where(Post::titleField() == title)->count();
                if (a.found < 0)
                    a.error = wdb.lastError().text();
                return a;
            });
        }
        QVERIFY(waitFor(futures));
        for (const QFuture<Answer> &f : qAsConst(futures)) {
            QVERIFY(!f.isCanceled());
            const Answer a = f.result();
            QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
            QCOMPARE(a.found, 1);
            // One connection per thread and one thread per connection.
            QCOMPARE(threadOf.value(a.connection, a.thread), a.thread);
            QCOMPARE(connectionOf.value(a.thread, a.connection), a.connection);
            threadOf.insert(a.connection, a.thread);
            connectionOf.insert(a.thread, a.connection);
        }
    }
    QVERIFY(pool.threadCount() <= threads);
    QVERIFY(threadOf.count() <= threads);
    QVERIFY(!threadOf.contains(db.connectionName()));
    QCOMPARE(db.posts()->query()->count(), requests * rounds);
}

// No engine: the factory's database cannot open at all.
void tst_Worker::workerThatCannotOpen()
{
    WeblogDatabase settings;
    settings.setDriver(QStringLiteral("QNOSUCHDRIVER"));
    Orv::DatabaseWorker<WeblogDatabase> worker(settings);
    QSignalSpy failed(&worker, &Orv::Worker::error);
    QFuture<int> f = worker.run([](WeblogDatabase &) { return 1; });
    QVERIFY(waitFor(QList<QFuture<int>>{f}));
    QVERIFY(f.isCanceled());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(qvariant_cast<QSqlError>(failed.at(0).at(0)).type(), QSqlError::ConnectionError);
    // A later job finds it still unable, and says so again.
    QFuture<int> g = worker.run([](WeblogDatabase &) { return 2; });
    QVERIFY(waitFor(QList<QFuture<int>>{g}));
    QVERIFY(g.isCanceled());
    QCOMPARE(failed.count(), 2);
}

void tst_Worker::destroyingTheWorker()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db, db.open());
    auto *worker = new Orv::DatabaseWorker<WeblogDatabase>(db);
    std::atomic<bool> started(false);
    std::atomic<bool> armed(false);
    QFuture<int> running = worker->run([worker, &started, &armed](WeblogDatabase &wdb) {
        started = true;
        // Runs on until the destructor has taken the queued job away: it must wait
        // for this one, and deliver its result.
        while (!armed)
            std::this_thread::yield();
        while (worker->queuedJobs() > 0)
            std::this_thread::yield();
        return savePosts(wdb, 10, QStringLiteral("last "));
    });
    while (!started)
        std::this_thread::yield();
    // The one thread is busy: this job stays queued until the destructor drops it.
    QFuture<int> queued = worker->run([](WeblogDatabase &wdb) { return savePosts(wdb, 1, QStringLiteral("never ")); });
    armed = true;
    delete worker;
    QVERIFY(running.isFinished());
    QVERIFY(!running.isCanceled());
    QCOMPARE(running.result(), 10);
    QVERIFY(queued.isFinished());
    QVERIFY(queued.isCanceled());
    QCOMPARE(db.posts()->query()->count(), 10);
}

ORV_TEST_MAIN(tst_Worker)

#include "tst_worker.moc"
#include "moc_notesschema.cpp"
