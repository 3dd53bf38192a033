// SPDX-License-Identifier: MIT
// The threads of a Worker: the job queue they take from, the database object each
// makes and owns, and the hand-back of results to the worker's own thread.
#include "worker.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Orv {

// A worker's thread runs no event loop: what deleteLater() asked for is done here. Qt's
// queue of the thread keeps an entry for every event sent by type until it is
// sent everything at once, and every object a move takes along scans the whole
// queue while both threads' queues are held: after a save that released many
// rows, that stopped the caller's thread for seconds.
static void sendDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

// The threads are std::threads and the hand-over is guarded by a std::mutex, not by
// Qt's locks: what one thread writes and another reads is ordered by the same lock
// on both sides, which ThreadSanitizer (and any reader) can follow.
class WorkerPrivate
{
public:
    struct Job
    {
        std::function<std::function<void()>(Database &)> work;
        std::function<void()> cancel;
    };

    WorkerPrivate(Worker *worker, Worker::Factory f, int threads)
        : q(worker), factory(std::move(f)), maxThreads(qMax(1, threads))
    {
    }

    void threadMain();
    // Runs f on the worker's thread, from its event loop.
    void post(std::function<void()> f);

    Worker *q;
    const Worker::Factory factory;
    const int maxThreads;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<std::thread> threads;
    int busy = 0;
    bool stopping = false;
    std::vector<std::function<void()>> outbox;
    bool deliveryPosted = false;
};

void WorkerPrivate::post(std::function<void()> f)
{
    bool first;
    {
        std::lock_guard<std::mutex> lock(mutex);
        outbox.push_back(std::move(f));
        first = !deliveryPosted;
        deliveryPosted = true;
    }
    // One event carries every delivery queued until it runs.
    if (first)
        QMetaObject::invokeMethod(q, "deliver", Qt::QueuedConnection);
}

void WorkerPrivate::threadMain()
{
    // Made, used and deleted on this thread only.
    std::unique_ptr<Database> db(factory ? factory() : nullptr);
    if (db) {
        QObject::connect(db.get(), &Database::error, [this](const QSqlError &e) {
            post([this, e]() { Q_EMIT q->error(e); });
        });
        QObject::connect(db.get(), &Database::opened, [this]() { post([this]() { Q_EMIT q->opened(); }); });
        QObject::connect(db.get(), &Database::saveProgress, [this](int done, int total) {
            post([this, done, total]() { Q_EMIT q->saveProgress(done, total); });
        });
    }
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this]() { return stopping || !jobs.empty(); });
            if (stopping)
                break;
            job = std::move(jobs.front());
            jobs.pop_front();
            ++busy;
        }
        if (!db) {
            const QSqlError e(QStringLiteral("The worker's factory made no database object"), QString(),
                              QSqlError::ConnectionError);
            post([this, e]() { Q_EMIT q->error(e); });
            post(std::move(job.cancel));
        } else if (db->isOpen() || db->open()) {
            post(job.work(*db));
        } else {
            // The database said why through error().
            post(std::move(job.cancel));
        }
        // The job's captures go here, and so do the queries it made, which delete
        // themselves: this thread has no event loop.
        job = Job();
        sendDeferredDeletions();
        std::lock_guard<std::mutex> lock(mutex);
        --busy;
    }
    db.reset();
    sendDeferredDeletions();
}

namespace WorkerHandover {

// Rows per group: a move holds both threads' event queues for a group's length.
static const int groupRows = 256;

void Handover::give(QObject *row)
{
    if (m_groups.isEmpty() || m_inGroup == groupRows) {
        m_groups.append(new QObject);
        m_inGroup = 0;
    }
    row->setParent(m_groups.last());
    ++m_inGroup;
}

void Handover::finish()
{
    // The queries that made the rows go first; the rows are the groups' now.
    sendDeferredDeletions();
    for (QObject *group : qAsConst(m_groups))
        group->moveToThread(m_target);
}

void Handover::adopt(QObject *owner)
{
    for (QObject *group : qAsConst(m_groups))
        group->setParent(owner);
    m_groups.clear();
}

} // namespace WorkerHandover

Worker::Worker(Factory factory, int maxThreads, QObject *parent)
    : QObject(parent), d(new WorkerPrivate(this, std::move(factory), maxThreads))
{
}

Worker::~Worker()
{
    std::deque<WorkerPrivate::Job> dropped;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
        dropped.swap(d->jobs);
    }
    d->wake.notify_all();
    for (std::thread &t : d->threads)
        t.join();
    for (WorkerPrivate::Job &job : dropped)
        job.cancel();
    // What the last jobs handed back.
    deliver();
    delete d;
}

int Worker::maxThreads() const
{
    return d->maxThreads;
}

int Worker::threadCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return int(d->threads.size());
}

int Worker::queuedJobs() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return int(d->jobs.size());
}

void Worker::enqueue(std::function<std::function<void()>(Database &)> work, std::function<void()> cancel)
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->stopping) {
            cancel();
            return;
        }
        d->jobs.push_back({std::move(work), std::move(cancel)});
        // A thread more when the queue is longer than the threads free to take it.
        const int free = int(d->threads.size()) - d->busy;
        if (int(d->jobs.size()) > free && int(d->threads.size()) < d->maxThreads)
            d->threads.emplace_back(&WorkerPrivate::threadMain, d);
    }
    d->wake.notify_one();
}

void Worker::deliver()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        batch.swap(d->outbox);
        d->deliveryPosted = false;
    }
    for (std::function<void()> &f : batch)
        f();
}

void Worker::copySettings(const Database &from, Database &to)
{
    to.setDriver(from.driver());
    to.setDatabaseName(from.databaseName());
    to.setHostName(from.hostName());
    to.setPort(from.port());
    to.setUserName(from.userName());
    to.setPassword(from.password());
    to.setBusyTimeout(from.busyTimeout());
}

} // namespace Orv
