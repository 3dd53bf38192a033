// SPDX-License-Identifier: MIT
// Worker, DatabaseWorker<DB> and DatabasePool<DB>: queries and saves on threads of
// their own, each with its own database object, their results handed back.
#ifndef ORV_WORKER_H
#define ORV_WORKER_H

#include <QtCore/QFuture>
#include <QtCore/QFutureInterface>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QVector>
#include <QtSql/QSqlError>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "database.h"

namespace Orv {

class WorkerPrivate;

namespace WorkerHandover {

/// The rows of one result on their way to the caller's thread. The worker's side
/// gives them with give(); finish() moves them there in groups of a few hundred,
/// as each move holds the event queues of both threads (one move of a large result
/// would stop the caller's event loop for its length); adopt() on the caller's
/// side makes the groups children of the worker.
class ORV_EXPORT Handover
{
public:
    /// Rows given will go to \a target.
    explicit Handover(QThread *target) : m_target(target) {}
    /// Takes \a row (with its child rows) from its parent, the query that made it.
    void give(QObject *row);
    /// On the worker's thread: moves the rows given to the target thread.
    void finish();
    /// On the target thread: makes the rows' groups children of \a owner.
    void adopt(QObject *owner);

private:
    QThread *m_target;
    QVector<QObject *> m_groups;
    int m_inGroup = 0;
};

/// How a job's result crosses from the worker's thread to the caller's: a row (a
/// QObject pointer), or a QList or QVector of them, is given to the Handover; any
/// other value is copied as it is. Specialise it for a type of your own that holds
/// rows.
template <class T, class = void>
struct Rows
{
    /// On the worker's thread: gives the rows of \a value to \a handover.
    static void release(T &value, Handover &handover) { Q_UNUSED(value) Q_UNUSED(handover) }
};

/// A single row, or null.
template <class T>
struct Rows<T *, typename std::enable_if<std::is_base_of<QObject, T>::value>::type>
{
    /// Gives the row, with its child rows, to \a handover.
    static void release(T *&row, Handover &handover)
    {
        if (row)
            handover.give(row);
    }
};

/// Rows in a list or a vector.
template <template <class> class List, class T>
struct RowList
{
    /// Gives every row to \a handover, in order: each leaves its parent's list of
    /// children from the front, so that a long list costs no search.
    static void release(List<T *> &rows, Handover &handover)
    {
        for (T *row : rows)
            if (row)
                handover.give(row);
    }
};

/// A QList of rows.
template <class T>
struct Rows<QList<T *>, typename std::enable_if<std::is_base_of<QObject, T>::value>::type>
    : RowList<QList, T>
{
};

/// A QVector of rows.
template <class T>
struct Rows<QVector<T *>, typename std::enable_if<std::is_base_of<QObject, T>::value>::type>
    : RowList<QVector, T>
{
};

} // namespace WorkerHandover

/// \brief Threads of their own, each with a database object of its own, that run
/// queries and saves for the thread that made the worker.
///
/// The worker starts a thread when a job is queued and no thread of it is idle,
/// up to maxThreads() (1 unless given; a worker of more threads is a pool, and the
/// next idle thread takes the oldest queued job). Each thread makes its database
/// object with the factory, opens it at its first job (and again before a job when
/// it is not open), runs the jobs on it and deletes it when the worker goes: no
/// connection, database object or row is ever used by two threads.
///
/// run() queues a job and returns at once with a QFuture of its result. The result
/// is handed back on the worker's own thread (the caller's), where the future
/// finishes: watch it with a QFutureWatcher or the worker's signals rather than
/// waiting on it in that thread, whose event loop delivers it. Rows in the result
/// (see WorkerHandover::Rows) are moved to that thread and live under the worker
/// (in objects it keeps for them, a few hundred rows each) until they are deleted
/// or given another parent: delete them when done, or they go with the worker. They are rows read
/// for the caller; to change and save rows, do it in a job.
///
/// When a thread cannot open its database, the job's future is canceled and
/// error() says why. A failure inside a job is the job's to report (in its result,
/// from its database's lastError()); the worker's error() relays every error()
/// of its databases as well.
///
/// Destroying the worker cancels the queued jobs, waits for the running ones (their
/// results are delivered before it ends) and ends its threads.
class ORV_EXPORT Worker : public QObject
{
    Q_OBJECT

public:
    /// Makes a database object, on the thread that is to use it.
    using Factory = std::function<Database *()>;

    /// A worker whose threads (\a maxThreads at most) make their database objects
    /// with \a factory; \a parent owns it as any QObject.
    explicit Worker(Factory factory, int maxThreads = 1, QObject *parent = nullptr);
    /// Cancels the queued jobs, waits for the running ones and ends the threads.
    ~Worker() override;

    /// The most threads this worker runs at once.
    int maxThreads() const;
    /// The threads started so far.
    int threadCount() const;
    /// The jobs queued and not yet taken by a thread.
    int queuedJobs() const;

    /// Queues \a job, a callable taking a Database &, and returns the future of its
    /// result; see the class documentation for how the result comes back.
    template <class F>
    auto run(F job) -> QFuture<typename std::decay<decltype(job(std::declval<Database &>()))>::type>
    {
        using R = typename std::decay<decltype(job(std::declval<Database &>()))>::type;
        auto promise = std::make_shared<QFutureInterface<R>>();
        promise->reportStarted();
        QFuture<R> future = promise->future();
        QThread *target = thread();
        enqueue(
                [promise, job, target, this](Database &db) mutable -> std::function<void()> {
                    return runJob<R>(job, db, promise, target);
                },
                [promise]() {
                    promise->reportCanceled();
                    promise->reportFinished();
                });
        return future;
    }

    /// Copies the connection settings of \a from (driver, database, host, port,
    /// user, password, busy timeout; not the connection name, which stays \a to's
    /// own) to \a to.
    static void copySettings(const Database &from, Database &to);

Q_SIGNALS:
    /// A thread opened its database object.
    void opened();
    /// A thread's database object reported \a error, or could not be opened.
    void error(const QSqlError &error);
    /// A save on a thread has written \a done of \a total rows (the database's
    /// saveProgress(), relayed to the worker's thread).
    void saveProgress(int done, int total);

protected:
    /// Queues \a work, run on a thread of the worker with its open database; what
    /// it returns runs on the worker's own thread. \a cancel runs there instead when
    /// the job cannot run (the worker goes, the database does not open).
    void enqueue(std::function<std::function<void()>(Database &)> work, std::function<void()> cancel);

private:
    template <class R, class F>
    typename std::enable_if<!std::is_void<R>::value, std::function<void()>>::type
    runJob(F &job, Database &db, const std::shared_ptr<QFutureInterface<R>> &promise, QThread *target)
    {
        auto value = std::make_shared<R>(job(db));
        auto handover = std::make_shared<WorkerHandover::Handover>(target);
        WorkerHandover::Rows<R>::release(*value, *handover);
        handover->finish();
        return [promise, value, handover, this]() {
            handover->adopt(this);
            promise->reportResult(*value);
            promise->reportFinished();
        };
    }
    template <class R, class F>
    typename std::enable_if<std::is_void<R>::value, std::function<void()>>::type
    runJob(F &job, Database &db, const std::shared_ptr<QFutureInterface<R>> &promise, QThread *target)
    {
        Q_UNUSED(target)
        job(db);
        return [promise]() { promise->reportFinished(); };
    }

    Q_INVOKABLE void deliver();

    friend class WorkerPrivate;
    WorkerPrivate *d;
};

/// \brief A Worker whose database objects are of class \a DB, made with the
/// connection settings of a given object, and whose jobs take a \a DB &.
///
///     WeblogDatabase db;                  // set up, and opened, on the GUI thread
///     auto *worker = new Orv::DatabaseWorker<WeblogDatabase>(db, 1, this);
///     QFuture<QList<Post *>> posts = worker->run([](WeblogDatabase &wdb) {
///         return wdb.posts()->query()->toList();
///     });
///
/// With more than one thread it is a pool (see DatabasePool).
template <class DB>
class DatabaseWorker : public Worker
{
public:
    /// A worker with \a maxThreads threads, each with a \a DB of its own made with
    /// the connection settings that \a settings has now.
    explicit DatabaseWorker(const DB &settings, int maxThreads = 1, QObject *parent = nullptr)
        : Worker(factoryLike(settings), maxThreads, parent)
    {
    }
    /// A worker whose threads make their \a DB with \a factory.
    explicit DatabaseWorker(std::function<DB *()> factory, int maxThreads = 1, QObject *parent = nullptr)
        : Worker([factory]() -> Database * { return factory(); }, maxThreads, parent)
    {
    }

    /// Queues \a job, a callable taking a DB &; see Worker::run().
    template <class F>
    auto run(F job) -> QFuture<typename std::decay<decltype(job(std::declval<DB &>()))>::type>
    {
        return Worker::run([job](Database &db) mutable { return job(static_cast<DB &>(db)); });
    }

private:
    static Factory factoryLike(const DB &settings)
    {
        // The settings are read here, on the caller's thread, into an object no
        // thread opens: each thread copies them into its own.
        auto model = std::make_shared<Database>();
        copySettings(settings, *model);
        return [model]() -> Database * {
            auto *db = new DB;
            copySettings(*model, *db);
            return db;
        };
    }
};

/// \brief A bounded pool for servers: \a DB objects on at most maxThreads() threads,
/// one connection each, jobs queued until a thread is free.
template <class DB>
class DatabasePool : public DatabaseWorker<DB>
{
public:
    /// A pool of \a maxThreads threads with the connection settings of \a settings.
    DatabasePool(const DB &settings, int maxThreads, QObject *parent = nullptr)
        : DatabaseWorker<DB>(settings, maxThreads, parent)
    {
    }
};

} // namespace Orv

#endif // ORV_WORKER_H
