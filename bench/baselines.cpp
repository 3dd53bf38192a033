// SPDX-License-Identifier: MIT
#include "baselines.h"

#include <QtCore/QHash>
#include <QtCore/QVariant>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <sqlite3.h>

#include "comment.h"
#include "post.h"

namespace Baseline {

// Performs the same inserts, loads, updates and deletes on the posts table in several hand-written
// ways, through QSqlQuery and through the sqlite3 C interface. The functions share no state: each
// works on the open connection it is given and hands back keys, rows or a count for the caller to
// check. Writers begin a transaction, run their statements and commit once at the end, except
// insertEach, which commits per row. Loaders resolve column positions once, before the row loop,
// and then read by number.
void execInserts(QSqlDatabase &db, const QStringList &statements, QSet<qint64> *keys)
{
    db.transaction();
    QSqlQuery q(db);
    for (const QString &s : statements) {
        q.exec(s);
        // The key is fetched even when keys is null, so the cost of reading it is part of the work
        // either way.
        const QVariant id = q.lastInsertId();
        if (keys)
            keys->insert(id.toLongLong());
    }
    db.commit();
}

QSet<qint64> insertPrepared(QSqlDatabase &db, const QVector<PostInput> &posts)
{
    QSet<qint64> keys;
    db.transaction();
    QSqlQuery q(db);
    // The SQL text is prepared once and each row only replaces the four values. Positions count
    // from 0 here, but from 1 in insertSqlite.
    q.prepare(QStringLiteral("INSERT INTO posts (title, saveDate, body, isPublic) "
                             "VALUES (?, ?, ?, ?)"));
    for (const PostInput &p : posts) {
        q.bindValue(0, p.title);
        // The date is bound as ready text, so no QDateTime has to be converted inside the loop.
        q.bindValue(1, p.dateText);
        q.bindValue(2, p.body);
        q.bindValue(3, p.isPublic);
        q.exec();
        keys.insert(q.lastInsertId().toLongLong());
    }
    db.commit();
    return keys;
}

QSet<qint64> insertSqlite(sqlite3 *db, const QVector<PostInput> &posts)
{
    QSet<qint64> keys;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO posts (title, saveDate, body, isPublic) "
                       "VALUES (?1, ?2, ?3, ?4)",
                       -1, &st, nullptr);
    for (const PostInput &p : posts) {
        // SQLITE_STATIC tells SQLite not to copy the bytes, so they must stay unchanged until the
        // step is done; they belong to posts, which outlives the loop. The length is given in
        // bytes, which spares SQLite the search for a terminator.
        sqlite3_bind_text(st, 1, p.titleU8.data(), int(p.titleU8.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, p.dateU8.data(), int(p.dateU8.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, p.bodyU8.data(), int(p.bodyU8.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 4, p.isPublic ? 1 : 0);
        sqlite3_step(st);
        // SQLite keeps this value per connection and the next insert replaces it, so it is read
        // right after the step.
        keys.insert(sqlite3_last_insert_rowid(db));
        // A stepped statement has to be reset before it takes new bindings. The old bindings
        // survive the reset, but the next round overwrites all four.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return keys;
}

QList<Post *> loadPosts(QSqlDatabase &db, const QString &select)
{
    QList<Post *> list;
    QSqlQuery q(db);
    // Has to be set before exec(). The rows are read once from start to end, so the driver need
    // not keep those already passed.
    q.setForwardOnly(true);
    q.exec(select);
    const QSqlRecord r = q.record();
    // Looked up once per query; a lookup by name inside the loop would be repeated for each value
    // of each row.
    const int iId = r.indexOf(QStringLiteral("posts.id"));
    const int iTitle = r.indexOf(QStringLiteral("posts.title"));
    const int iDate = r.indexOf(QStringLiteral("posts.saveDate"));
    const int iBody = r.indexOf(QStringLiteral("posts.body"));
    const int iPublic = r.indexOf(QStringLiteral("posts.isPublic"));
    while (q.next()) {
        // Created without a parent, so nothing but the returned list leads the caller to the
        // object.
        auto *p = new Post;
        p->setId(q.value(iId).toInt());
        p->setTitle(q.value(iTitle).toString());
        p->setSaveDate(q.value(iDate).toDateTime());
        p->setBody(q.value(iBody).toString());
        p->setPublic(q.value(iPublic).toBool());
        list.append(p);
    }
    return list;
}

QVector<PostRow> loadRows(QSqlDatabase &db, const QString &select)
{
    // Same query and conversions as loadPosts, but the values go into structs held by the vector,
    // so there is no object to allocate per row and nothing for the caller to delete.
    QVector<PostRow> rows;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(select);
    const QSqlRecord r = q.record();
    const int iId = r.indexOf(QStringLiteral("posts.id"));
    const int iTitle = r.indexOf(QStringLiteral("posts.title"));
    const int iDate = r.indexOf(QStringLiteral("posts.saveDate"));
    const int iBody = r.indexOf(QStringLiteral("posts.body"));
    const int iPublic = r.indexOf(QStringLiteral("posts.isPublic"));
    while (q.next()) {
        rows.append(PostRow{ q.value(iId).toInt(), q.value(iTitle).toString(),
                             q.value(iDate).toDateTime(), q.value(iBody).toString(),
                             q.value(iPublic).toBool() });
    }
    return rows;
}

std::vector<CPostRow> loadSqliteRows(sqlite3 *db, const QString &select)
{
    std::vector<CPostRow> rows;
    const QByteArray text = select.toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, text.constData(), text.size(), &st, nullptr);
    int iId = -1, iTitle = -1, iDate = -1, iBody = -1, iPublic = -1;
    // Names are compared in full, so the SELECT has to label its columns exactly this way, for
    // example with AS "posts.id". A column that is not found leaves its index at -1.
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const char *name = sqlite3_column_name(st, i);
        if (!qstrcmp(name, "posts.id"))
            iId = i;
        else if (!qstrcmp(name, "posts.title"))
            iTitle = i;
        else if (!qstrcmp(name, "posts.saveDate"))
            iDate = i;
        else if (!qstrcmp(name, "posts.body"))
            iBody = i;
        else if (!qstrcmp(name, "posts.isPublic"))
            iPublic = i;
    }
    // Copies the text, since SQLite's pointer is valid only until the next step. The byte count is
    // asked for after the text because fetching the text may convert the value; NULL becomes an
    // empty string.
    auto column = [st](int i) {
        const unsigned char *s = sqlite3_column_text(st, i);
        return s ? std::string(reinterpret_cast<const char *>(s), sqlite3_column_bytes(st, i))
                 : std::string();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The date stays text here, whereas loadRows turns it into a QDateTime.
        rows.push_back(CPostRow{ sqlite3_column_int(st, iId), column(iTitle), column(iDate),
                                 column(iBody), sqlite3_column_int(st, iPublic) != 0 });
    }
    sqlite3_finalize(st);
    return rows;
}

QList<Post *> loadPostsWithComments(QSqlDatabase &db, const QString &select,
                                    QList<QObject *> *owned)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(select);
    const QSqlRecord r = q.record();
    const int pId = r.indexOf(QStringLiteral("posts.id"));
    const int pTitle = r.indexOf(QStringLiteral("posts.title"));
    const int pDate = r.indexOf(QStringLiteral("posts.saveDate"));
    const int pBody = r.indexOf(QStringLiteral("posts.body"));
    const int pPublic = r.indexOf(QStringLiteral("posts.isPublic"));
    const int cId = r.indexOf(QStringLiteral("comments.id"));
    const int cMessage = r.indexOf(QStringLiteral("comments.message"));
    const int cDate = r.indexOf(QStringLiteral("comments.saveDate"));
    const int cPoint = r.indexOf(QStringLiteral("comments.point"));
    const int cPostId = r.indexOf(QStringLiteral("comments.postId"));
    const int cAuthorId = r.indexOf(QStringLiteral("comments.authorId"));

    // A join repeats the post on each of its comment rows, so this maps a post key to the object
    // already made. Three rows for post 7 give one Post with three comments, and four entries in
    // owned.
    QHash<int, Post *> byId;
    QList<Post *> posts;
    while (q.next()) {
        const int id = q.value(pId).toInt();
        // Yields null for a key not met before. Rows of one post need not be adjacent, and posts
        // keeps the order of first appearance.
        Post *p = byId.value(id);
        if (!p) {
            p = new Post;
            p->setId(id);
            p->setTitle(q.value(pTitle).toString());
            p->setSaveDate(q.value(pDate).toDateTime());
            p->setBody(q.value(pBody).toString());
            p->setPublic(q.value(pPublic).toBool());
            byId.insert(id, p);
            posts.append(p);
            owned->append(p);
        }
        // A comment is made for every row, so select should be a join that returns only posts
        // having comments. owned must not be null.
        auto *c = new Comment;
        c->setId(q.value(cId).toUuid());
        c->setMessage(q.value(cMessage).toString());
        c->setSaveDate(q.value(cDate).toDateTime());
        c->setPoint(q.value(cPoint).toDouble());
        c->setPostId(q.value(cPostId).toInt());
        c->setAuthorId(q.value(cAuthorId).toUuid());
        // The link is set in both directions: the comment points to its post, and the post's set
        // receives the comment.
        c->setPost(p);
        p->comments()->append(c);
        owned->append(c);
    }
    return posts;
}

qint64 execUpdates(QSqlDatabase &db, const QStringList &statements)
{
    qint64 affected = 0;
    db.transaction();
    QSqlQuery q(db);
    for (const QString &s : statements) {
        q.exec(s);
        // The count belongs to the statement just run, so it is added up before the next exec()
        // replaces it.
        affected += q.numRowsAffected();
    }
    db.commit();
    return affected;
}

QSet<qint64> insertBatches(QSqlDatabase &db, const QVector<PostInput> &posts, int batch,
                           bool returning)
{
    QSet<qint64> keys;
    db.transaction();
    QSqlQuery q(db);
    QString prepared;
    // batch must be above zero or the loop would not advance. With 250 posts and a batch of 100, n
    // is 100, 100 and then 50.
    for (int from = 0; from < posts.size(); from += batch) {
        const int n = qMin(batch, posts.size() - from);
        QString text = QStringLiteral("INSERT INTO posts (title, saveDate, body, isPublic) VALUES ");
        for (int i = 0; i < n; ++i)
            text += i ? QStringLiteral(", (?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?)");
        if (returning)
            text += QStringLiteral(" RETURNING id");
        // The text depends only on n, so full batches reuse the prepared statement and just a
        // shorter last one is prepared anew. In the example above that makes two prepares for
        // three executions.
        if (text != prepared) {
            q.prepare(text);
            prepared = text;
        }
        for (int i = 0; i < n; ++i) {
            const PostInput &p = posts.at(from + i);
            // Placeholders are numbered through the whole statement, four per row: the title of
            // row i = 2 is at position 8. A batch thus binds 4 * n values, which must stay within
            // the database's limit on parameters.
            q.bindValue(4 * i, p.title);
            q.bindValue(4 * i + 1, p.dateText);
            q.bindValue(4 * i + 2, p.body);
            q.bindValue(4 * i + 3, p.isPublic);
        }
        q.exec();
        if (returning) {
            // With RETURNING the INSERT delivers one result row per new post, holding its key.
            while (q.next())
                keys.insert(q.value(0).toLongLong());
        } else {
            // Here the last insert id is taken as the first key of the batch: 101 with n = 3 gives
            // 101, 102 and 103. That holds only for a database that reports the first key and
            // numbers the rows without gaps.
            const qint64 first = q.lastInsertId().toLongLong();
            for (int i = 0; i < n; ++i)
                keys.insert(first + i);
        }
    }
    db.commit();
    return keys;
}

QSet<qint64> insertEach(QSqlDatabase &db, const QVector<PostInput> &posts)
{
    QSet<qint64> keys;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO posts (title, saveDate, body, isPublic) "
                             "VALUES (?, ?, ?, ?)"));
    for (const PostInput &p : posts) {
        // Each post pays for its own begin and commit, which is the difference from
        // insertPrepared. The statement is prepared once, outside the transactions, and reused
        // across them.
        db.transaction();
        q.bindValue(0, p.title);
        q.bindValue(1, p.dateText);
        q.bindValue(2, p.body);
        q.bindValue(3, p.isPublic);
        q.exec();
        keys.insert(q.lastInsertId().toLongLong());
        db.commit();
    }
    return keys;
}

qint64 updatePrepared(QSqlDatabase &db, const QVector<QPair<int, QString>> &titles)
{
    qint64 affected = 0;
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE posts SET title = ? WHERE id = ?"));
    for (const auto &t : titles) {
        // The pair holds the key first and the title second, while the SQL names the title first,
        // so the two are bound crosswise.
        q.bindValue(0, t.second);
        q.bindValue(1, t.first);
        q.exec();
        affected += q.numRowsAffected();
    }
    db.commit();
    return affected;
}

qint64 deletePrepared(QSqlDatabase &db, const QVector<int> &ids)
{
    qint64 affected = 0;
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM posts WHERE id = ?"));
    for (int id : ids) {
        q.bindValue(0, id);
        q.exec();
        // A key that matches no row adds 0, so a repeated id is counted once.
        affected += q.numRowsAffected();
    }
    db.commit();
    return affected;
}

qint64 deleteBatches(QSqlDatabase &db, const QVector<int> &ids, int batch)
{
    qint64 affected = 0;
    db.transaction();
    QSqlQuery q(db);
    QString prepared;
    // As in insertBatches, batch has to be positive and the last round takes what is left: 5 ids
    // with a batch of 2 run as 2, 2 and 1.
    for (int from = 0; from < ids.size(); from += batch) {
        const int n = qMin(batch, ids.size() - from);
        QString text = QStringLiteral("DELETE FROM posts WHERE id IN (");
        for (int i = 0; i < n; ++i)
            text += i ? QStringLiteral(", ?") : QStringLiteral("?");
        text += QLatin1Char(')');
        // Only a change in the number of placeholders calls for a new prepare; otherwise the new
        // keys are bound to the statement already there.
        if (text != prepared) {
            q.prepare(text);
            prepared = text;
        }
        for (int i = 0; i < n; ++i)
            q.bindValue(i, ids.at(from + i));
        q.exec();
        // One count covers the whole IN list, so the sum equals what deletePrepared returns for
        // the same ids.
        affected += q.numRowsAffected();
    }
    db.commit();
    return affected;
}

} // namespace Baseline
