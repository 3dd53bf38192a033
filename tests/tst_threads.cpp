// SPDX-License-Identifier: MIT
// Database objects on many threads at once, each on a file of its own: they share
// the process-wide registries, the declared-schema cache and the static field
// handles of the entity classes, and nothing else.

#include <QtCore/QAtomicInteger>
#include <QtCore/QDir>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>
#include <thread>
#include <vector>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "serverconfig.h"
#include "notesschema.h"
#include "weblogtest.h"

// One thread's rounds; the first failure ends them and is kept. A std::thread
// rather than a QThread: ThreadSanitizer follows its start and join, but not the
// locks inside Qt, which is not built for it.
class Worker
{
public:
    Worker(const QString &dir, int rounds) : m_dir(dir), m_rounds(rounds) {}

    QString failure;
    QStringList connectionNames;

    void run()
    {
        for (int round = 0; round < m_rounds && failure.isEmpty(); ++round) {
            failure = weblogRound(round);
            if (failure.isEmpty())
                failure = migrationRound(round);
            // This thread has no event loop: its queries go here.
            dispatchDeletions();
        }
    }

private:
    QString weblogRound(int round)
    {
        WeblogDatabase db;
        // Ten rounds on one file: the first makes it, the others find it up to date.
        useSqliteFile(db, m_dir + QStringLiteral("/weblog%1.db").arg(round / 10));
        if (!db.open())
            return QStringLiteral("open: ") + db.lastError().text();
        connectionNames << db.connectionName();

        auto *post = new Post(&db);
        post->setTitle(QStringLiteral("round %1").arg(round));
        post->setPublic(round % 2 == 0);
        auto *comment = new Comment(post);
        comment->setId(QUuid::createUuid());
        comment->setMessage(QStringLiteral("comment %1").arg(round));
        post->comments()->append(comment);
        db.posts()->append(post);
        // A row counts its own statement, not its children's.
        if (db.saveChanges(true) != 1)
            return QStringLiteral("save: ") + db.lastError().text();

        const int expected = round % 10 + 1;
        const int count = db.posts()->query()->where(Post::idField() > 0)->count();
        if (count != expected)
            return QStringLiteral("count %1 instead of %2: %3").arg(count).arg(expected).arg(db.lastError().text());
        const QList<Post *> posts = db.posts()->query()
                ->join<Comment>()
                ->where(Post::titleField().like(QStringLiteral("round%")) && Post::idField() >= 1)
                ->orderBy(!Post::idField())
                ->toList();
        if (posts.count() != expected || posts.first()->comments()->length() != 1)
            return QStringLiteral("select: %1 posts; %2").arg(posts.count()).arg(db.lastError().text());
        if (db.posts()->query()->where(Post::idField() == posts.first()->id())
                    ->update(Post::bodyField() = QStringLiteral("seen")) != 1)
            return QStringLiteral("update: ") + db.lastError().text();
        return QString();
    }

    QString migrationRound(int round)
    {
        const QString file = m_dir + QStringLiteral("/notes%1.db").arg(round);
        {
            NotesV1 db;
            useSqliteFile(db, file);
            if (!db.open())
                return QStringLiteral("open notes 1: ") + db.lastError().text();
            auto *note = new Note(&db);
            note->setText(QStringLiteral("first"));
            db.notes()->append(note);
            if (db.saveChanges() != 1)
                return QStringLiteral("save notes 1: ") + db.lastError().text();
        }
        NotesV2 db;
        useSqliteFile(db, file);
        if (!db.open())
            return QStringLiteral("migrate notes: ") + db.lastError().text();
        auto *note = new TaggedNote(&db);
        note->setText(QStringLiteral("second"));
        note->setTag(round);
        db.notes()->append(note);
        if (db.saveChanges() != 1)
            return QStringLiteral("save notes 2: ") + db.lastError().text();
        const QList<int> tags = db.notes()->query()->orderBy(TaggedNote::idField())->select(TaggedNote::tagField());
        if (tags.count() != 2 || tags.last() != round)
            return QStringLiteral("select notes: %1 tags; %2").arg(tags.count()).arg(db.lastError().text());
        return QString();
    }

    QString m_dir;
    int m_rounds;
};

class tst_Threads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void databasesOnManyThreads();

private:
    QTemporaryDir dir;
};

void tst_Threads::initTestCase()
{
    QVERIFY(dir.isValid());
    registerWeblogTypes();
    qRegisterMetaType<Note *>();
    qRegisterMetaType<TaggedNote *>();
    qRegisterMetaType<NotesV1 *>();
    qRegisterMetaType<NotesV2 *>();
}

void tst_Threads::databasesOnManyThreads()
{
    const int threads = 16;
    const int rounds = 50;
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        const QString path = QDir(dir.path()).filePath(QString::number(i));
        QVERIFY(QDir().mkpath(path));
        workers.emplace_back(new Worker(path, rounds));
    }
    // All at once, so that the first openings of every class race each other.
    for (auto &w : workers)
        running.emplace_back(&Worker::run, w.get());
    for (std::thread &t : running)
        t.join();

    QSet<QString> names;
    int opened = 0;
    for (int i = 0; i < threads; ++i) {
        QVERIFY2(workers[i]->failure.isEmpty(),
                 qPrintable(QStringLiteral("thread %1: %2").arg(i).arg(workers[i]->failure)));
        for (const QString &n : qAsConst(workers[i]->connectionNames))
            names.insert(n);
        opened += workers[i]->connectionNames.count();
    }
    QCOMPARE(opened, threads * rounds);
    // No two databases ever shared a Qt connection name.
    QCOMPARE(names.count(), opened);
}

ORV_TEST_MAIN(tst_Threads)

#include "tst_threads.moc"
#include "moc_notesschema.cpp"
