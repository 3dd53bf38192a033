// SPDX-License-Identifier: MIT
#ifndef POST_H
#define POST_H

#include <QtCore/QDateTime>

#include <orv/table.h>
#include <orv/tableset.h>

// Declares a post row with an auto-increment int key and child sets of comments and scores.
// Comment and Score are only forward declared because their headers include this one.
class Comment;
class Score;

class Post : public Orv::Table
{
    Q_OBJECT

    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)

    ORV_NOT_NULL(title)
    ORV_LEN(title, 50)
    ORV_DECLARE_FIELD(QString, title, title, setTitle)

    ORV_DECLARE_FIELD(QDateTime, saveDate, saveDate, setSaveDate)
    ORV_DECLARE_FIELD(QString, body, body, setBody)
    ORV_DECLARE_FIELD(bool, isPublic, isPublic, setPublic)

    ORV_DECLARE_CHILD_TABLE(Comment, comments)
    ORV_DECLARE_CHILD_TABLE(Score, scores)

public:
    // A row without a parent has to be deleted by its creator.
    Q_INVOKABLE explicit Post(QObject *parentTableSet = nullptr);
};

Q_DECLARE_METATYPE(Post *)

#endif // POST_H
