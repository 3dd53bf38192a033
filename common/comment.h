// SPDX-License-Identifier: MIT
#ifndef COMMENT_H
#define COMMENT_H

#include <QtCore/QDateTime>
#include <QtCore/QUuid>

#include <orv/table.h>
#include <orv/tableset.h>
#include "post.h"
#include "user.h"

// Maps a comment row keyed by a QUuid, with an int foreign key to its post and a QUuid one to its
// author.
class Comment : public Orv::Table
{
    Q_OBJECT

    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(QUuid, id, id, setId)
    ORV_DECLARE_FIELD(QString, message, message, setMessage)
    ORV_DECLARE_FIELD(QDateTime, saveDate, saveDate, setSaveDate)
    ORV_DECLARE_FIELD(double, point, point, setPoint)
    ORV_DECLARE_FOREIGN_KEY(Post, int, post, post, setPost, postId, postId, setPostId)
    ORV_DECLARE_FOREIGN_KEY(User, QUuid, author, author, setAuthor, authorId, authorId, setAuthorId)

public:
    // Q_INVOKABLE lets the meta-object construct a row knowing only its class.
    Q_INVOKABLE explicit Comment(QObject *parentTableSet = nullptr);
};

// Needed to hold a Comment * in a QVariant and for qRegisterMetaType().
Q_DECLARE_METATYPE(Comment *)

#endif // COMMENT_H
