// SPDX-License-Identifier: MIT
// The hand-written code the library is measured against: what an application would
// write with QSqlQuery or the sqlite3 C interface instead of the library. Each function
// is the whole timed part of one baseline; the benchmark only calls it and checks what
// it returns.

#ifndef ORVBENCH_BASELINES_H
#define ORVBENCH_BASELINES_H

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>
#include <QtSql/QSqlDatabase>

#include <string>
#include <vector>

#include "data.h"

struct sqlite3;
class QObject;
class Post;

struct PostRow
{
    int id;
    QString title;
    QDateTime saveDate;
    QString body;
    bool isPublic;
};

struct CPostRow
{
    int id;
    std::string title, saveDate, body;
    bool isPublic;
};

namespace Baseline {

// Runs ready INSERT texts in one transaction, reading every new key; keys, when given,
// receives them.
void execInserts(QSqlDatabase &db, const QStringList &statements, QSet<qint64> *keys);

// One prepared QSqlQuery with bound values, in one transaction; returns the new keys.
QSet<qint64> insertPrepared(QSqlDatabase &db, const QVector<PostInput> &posts);

// One prepared sqlite3 statement, in one transaction; returns the new keys.
QSet<qint64> insertSqlite(sqlite3 *db, const QVector<PostInput> &posts);

// A forward-only QSqlQuery over select, into Post objects through their setters.
// The caller owns the objects.
QList<Post *> loadPosts(QSqlDatabase &db, const QString &select);

// The same loop into plain structs.
QVector<PostRow> loadRows(QSqlDatabase &db, const QString &select);

// The sqlite3 C interface over the same SELECT, into plain structs.
std::vector<CPostRow> loadSqliteRows(sqlite3 *db, const QString &select);

// A forward-only QSqlQuery over a posts-comments join, building posts with their
// comments attached. Every object made is appended to owned, for the caller to delete.
QList<Post *> loadPostsWithComments(QSqlDatabase &db, const QString &select,
                                    QList<QObject *> *owned);

// Runs ready UPDATE texts in one transaction; returns the rows they changed.
qint64 execUpdates(QSqlDatabase &db, const QStringList &statements);

// Multi-row INSERTs of `batch` rows with bound values, in one transaction, each
// returning the new keys (INSERT ... RETURNING) or, where the driver returns no rows
// of a prepared INSERT (MariaDB's), giving the first of its consecutive keys as the
// last insert id.
QSet<qint64> insertBatches(QSqlDatabase &db, const QVector<PostInput> &posts, int batch,
                           bool returning);

// Every post inserted by one prepared statement, each in a transaction of its own.
QSet<qint64> insertEach(QSqlDatabase &db, const QVector<PostInput> &posts);

// One prepared UPDATE of the title by id, in one transaction; returns the rows changed.
qint64 updatePrepared(QSqlDatabase &db, const QVector<QPair<int, QString>> &titles);

// One prepared DELETE by id, in one transaction; returns the rows deleted.
qint64 deletePrepared(QSqlDatabase &db, const QVector<int> &ids);

// DELETE ... WHERE id IN (...) of `batch` bound keys each, in one transaction.
qint64 deleteBatches(QSqlDatabase &db, const QVector<int> &ids, int batch);

} // namespace Baseline

#endif // ORVBENCH_BASELINES_H
