// SPDX-License-Identifier: MIT
// The rows every workload writes or reads, and the checksums by which the library and
// its baselines are shown to have stored or loaded the same values.

#ifndef ORVBENCH_DATA_H
#define ORVBENCH_DATA_H

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <string>

class Comment;
class Post;

struct PostInput
{
    QString title;
    QDateTime saveDate;
    QString dateText;
    QString body;
    bool isPublic;
    // The same values in UTF-8, for the sqlite3 C interface.
    std::string titleU8, dateU8, bodyU8;
};

QVector<PostInput> makeInputs(int n);

// Order-independent checksum: the sum of one FNV-1a hash per row, so that two
// readers of the same rows agree whatever order they met them in.
class RowHash
{
public:
    void add(const char *data, int size)
    {
        for (int i = 0; i < size; ++i) {
            h ^= static_cast<unsigned char>(data[i]);
            h *= 1099511628211ull;
        }
        h ^= 0xff; // field separator
        h *= 1099511628211ull;
    }
    void add(const std::string &s) { add(s.data(), int(s.size())); }
    void add(const QByteArray &s) { add(s.constData(), s.size()); }
    void add(const QString &s) { add(s.toUtf8()); }
    void add(qint64 v) { add(QByteArray::number(v)); }
    quint64 value() const { return h; }

private:
    quint64 h = 14695981039346656037ull;
};

quint64 postHash(qint64 id, const QString &title, const QString &date, const QString &body,
                 bool pub);
quint64 postHash(qint64 id, const std::string &title, const std::string &date,
                 const std::string &body, bool pub);
quint64 postHash(const Post *p);
quint64 commentHash(const Comment *c, int masterId);

// Content of the posts table without the keys, which depend on what ran before.
quint64 inputContentChecksum(const QVector<PostInput> &in);

QString updatedTitle(int id, int run);

#endif // ORVBENCH_DATA_H
