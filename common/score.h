// SPDX-License-Identifier: MIT
#ifndef SCORE_H
#define SCORE_H

#include <orv/table.h>
#include <orv/tableset.h>
#include "post.h"
#include "user.h"

// Maps a score row with an auto-increment key of its own and foreign keys to a post and a user.
// Both of their headers only forward declare Score, so including them here makes no cycle.
class Score : public Orv::Table
{
    Q_OBJECT

    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(int, score, score, setScore)
    ORV_DECLARE_FOREIGN_KEY(Post, int, post, post, setPost, postId, postId, setPostId)
    ORV_DECLARE_FOREIGN_KEY(User, int, user, user, setUser, userId, userId, setUserId)

public:
    Q_INVOKABLE explicit Score(QObject *parent = nullptr);
};

Q_DECLARE_METATYPE(Score *)

#endif // SCORE_H
