// SPDX-License-Identifier: MIT
#ifndef USER_H
#define USER_H

#include <QtCore/QUuid>

#include <orv/table.h>
#include <orv/tableset.h>

// Declares a user row keyed by a QUuid, with a required username and password of length 50 and
// child sets of comments and scores. The child classes are forward declared because their headers
// include this one.
class Comment;
class Score;

class User : public Orv::Table
{
    Q_OBJECT

    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(QUuid, id, id, setId)

    ORV_NOT_NULL(username)
    ORV_LEN(username, 50)
    ORV_DECLARE_FIELD(QString, username, username, setUsername)

    ORV_NOT_NULL(password)
    ORV_LEN(password, 50)
    ORV_DECLARE_FIELD(QString, password, password, setPassword)

    ORV_DECLARE_CHILD_TABLE(Comment, comments)
    ORV_DECLARE_CHILD_TABLE(Score, scores)

public:
    Q_INVOKABLE explicit User(QObject *parentTableSet = nullptr);
};

Q_DECLARE_METATYPE(User *)

#endif // USER_H
