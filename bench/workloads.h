// SPDX-License-Identifier: MIT
// What the library is measured doing, each workload as a table of variants: the
// library first, then the hand-written baselines of baselines.h on the same
// connection, all checked against the same expectations.

#ifndef ORVBENCH_WORKLOADS_H
#define ORVBENCH_WORKLOADS_H

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVector>
#include <QtSql/QSqlDatabase>

#include "data.h"
#include "engine.h"

struct sqlite3;
class Harness;
class Post;
class WeblogDatabase;
namespace Orv {
class SqlGeneratorBase;
}

class Workloads
{
public:
    Workloads(Harness &harness, const Engine &engine) : harness(harness), engine(engine) {}
    ~Workloads();

    // Opens the weblog database: on SQLite a file in a temporary directory, on a
    // server a database of its own that the library creates and the destructor drops.
    bool setUp();
    bool hasCInterface() const { return handle != nullptr; }

    void insert(int n);
    void load(int n, int memoryRounds);
    void update(int n);
    void remove(int n);
    void singleSaves(int saves, int held);
    void join(int posts, int commentsPerPost, int memoryRounds);
    void scaling(const QVector<int> &sizes);
    // A sum and a grouped projection over n rows.
    void group(int n);

    // Empties the tables the workloads fill.
    void wipe();

private:
    void check(bool ok, const QString &what);

    // Untimed helpers, on the engine's own interface where they read or write:
    // sqlite3 on SQLite, QSqlQuery on the servers.
    bool exec(const char *sql);
    qint64 countRows(const char *table);
    quint64 postsContentChecksum();
    void insertPostsDirect(const QVector<PostInput> &in);
    void insertCommentsDirect(int commentsPerPost);
    QList<Post *> makePosts(const QVector<PostInput> &in, bool append);
    // The INSERT texts the generator writes for exactly these rows.
    QStringList insertTexts(const QVector<PostInput> &in);
    static void dispatchDeletes();

    static quint64 postsChecksum(const QList<Post *> &posts);
    static quint64 graphChecksum(const QList<Post *> &posts, int *comments);

    Harness &harness;
    Engine engine;
    QString serverDatabase;
    QTemporaryDir dir;
    WeblogDatabase *db = nullptr;
    QSqlDatabase sql;
    sqlite3 *handle = nullptr;
    Orv::SqlGeneratorBase *gen = nullptr;
    QString postsTable;
    QString selectText;
    QString joinText;
};

#endif // ORVBENCH_WORKLOADS_H
