// SPDX-License-Identifier: MIT
#ifndef BLOG_H
#define BLOG_H

#include <orv/orv.h>

// Declares a one-table blog schema: a post with an auto-increment key, and a database whose
// constructor creates the set that posts() works on.
class Post : public Orv::Table
{
    Q_OBJECT

    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)

    ORV_NOT_NULL(title)
    ORV_LEN(title, 50)
    ORV_DECLARE_FIELD(QString, title, title, setTitle)

    ORV_DECLARE_FIELD(QDateTime, saveDate, saveDate, setSaveDate)

public:
    // Only the id needs a start value; the title stays a null string until it is set.
    Q_INVOKABLE explicit Post(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

class BlogDatabase : public Orv::Database
{
    Q_OBJECT

    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Post, posts)

public:
    explicit BlogDatabase(QObject *parent = nullptr) : Orv::Database(parent)
    {
        m_posts = new Orv::TableSet<Post>(this);
    }
};

#endif // BLOG_H
