// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_EAGERWEBLOG_H
#define ORV_TEST_EAGERWEBLOG_H

// Entity classes written the way the weblog sample was before child table sets
// were made on first use: the constructor makes them itself
// (`m_comments = new Orv::TableSet<EagerComment>(this)`, see tst_table.cpp).

#include <QtCore/QUuid>

#include <orv/database.h>
#include <orv/table.h>
#include <orv/tableset.h>

class EagerComment;

class EagerPost : public Orv::Table
{
    Q_OBJECT

    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)

    ORV_NOT_NULL(title)
    ORV_LEN(title, 50)
    ORV_DECLARE_FIELD(QString, title, title, setTitle)

    ORV_DECLARE_CHILD_TABLE(EagerComment, comments)

public:
    Q_INVOKABLE explicit EagerPost(QObject *parentTableSet = nullptr);

    // The set the constructor made.
    Orv::TableSet<EagerComment> *madeComments() const { return m_comments; }
};

class EagerComment : public Orv::Table
{
    Q_OBJECT

    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(QUuid, id, id, setId)
    ORV_DECLARE_FIELD(QString, message, message, setMessage)
    ORV_DECLARE_FOREIGN_KEY(EagerPost, int, post, post, setPost, postId, postId, setPostId)

public:
    Q_INVOKABLE explicit EagerComment(QObject *parentTableSet = nullptr)
        : Orv::Table(parentTableSet), m_postId(0)
    {
    }
};

class EagerWeblog : public Orv::Database
{
    Q_OBJECT

    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(EagerPost, posts)
    ORV_DECLARE_TABLE(EagerComment, comments)

public:
    EagerWeblog()
    {
        m_posts = new Orv::TableSet<EagerPost>(this);
        m_comments = new Orv::TableSet<EagerComment>(this);
    }
};

Q_DECLARE_METATYPE(EagerPost *)
Q_DECLARE_METATYPE(EagerComment *)

#endif // ORV_TEST_EAGERWEBLOG_H
