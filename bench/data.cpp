// SPDX-License-Identifier: MIT
#include "data.h"

#include "comment.h"
#include "post.h"

// Builds the repeatable rows that the workloads write and hashes rows, from inputs or model
// objects, into figures that can be compared. The postHash() overloads feed the same fields in the
// same order, so a row hashes alike whether it arrives as QString, as UTF-8 or as a Post. Changing
// the order or the date format in one of them makes equal rows differ.
QVector<PostInput> makeInputs(int n)
{
    // Whole seconds: the stored text form carries no milliseconds.
    const QDateTime base(QDate(2021, 3, 4), QTime(5, 6, 7));
    QVector<PostInput> v;
    v.reserve(n);
    for (int i = 0; i < n; ++i) {
        PostInput p;
        p.title = QStringLiteral("Post number %1").arg(i);
        // One second apart per row: row 60 is dated 05:07:07.
        p.saveDate = base.addSecs(i);
        p.dateText = p.saveDate.toString(Qt::ISODate);
        p.body = QStringLiteral("Body %1: the quick brown fox jumps over the lazy dog again").arg(i, 6, 10, QLatin1Char('0'));
        // Alternating values give two groups as soon as there are two rows, which group() checks.
        p.isPublic = i % 2 == 0;
        p.titleU8 = p.title.toStdString();
        p.dateU8 = p.dateText.toStdString();
        p.bodyU8 = p.body.toStdString();
        v.append(p);
    }
    return v;
}

quint64 postHash(qint64 id, const QString &title, const QString &date, const QString &body,
                 bool pub)
{
    RowHash h;
    h.add(id);
    h.add(title);
    h.add(date);
    h.add(body);
    h.add(qint64(pub));
    return h.value();
}

quint64 postHash(qint64 id, const std::string &title, const std::string &date,
                 const std::string &body, bool pub)
{
    RowHash h;
    h.add(id);
    h.add(title);
    h.add(date);
    h.add(body);
    h.add(qint64(pub));
    return h.value();
}

quint64 postHash(const Post *p)
{
    return postHash(p->id(), p->title(), p->saveDate().toString(Qt::ISODate), p->body(),
                    p->isPublic());
}

quint64 commentHash(const Comment *c, int masterId)
{
    RowHash h;
    h.add(c->id().toString());
    h.add(c->message());
    h.add(c->saveDate().toString(Qt::ISODate));
    // Seventeen significant digits tell any two different doubles apart.
    h.add(QByteArray::number(c->point(), 'g', 17));
    h.add(qint64(c->postId()));
    h.add(qint64(masterId));
    return h.value();
}

quint64 inputContentChecksum(const QVector<PostInput> &in)
{
    quint64 sum = 0;
    // The key is hashed as 0, as in postsContentChecksum(); unsigned overflow wraps, so order
    // still does not matter.
    for (const PostInput &p : in)
        sum += postHash(0, p.titleU8, p.dateU8, p.bodyU8, p.isPublic);
    return sum;
}

QString updatedTitle(int id, int run)
{
    return QStringLiteral("Updated %1 in run %2").arg(id).arg(run);
}
