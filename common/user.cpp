// SPDX-License-Identifier: MIT
#include "user.h"

#include "comment.h"
#include "score.h"

// Defines User's child sets where Comment and Score are complete types.
ORV_DEFINE_CHILD_TABLE(User, Comment, comments)
ORV_DEFINE_CHILD_TABLE(User, Score, scores)

User::User(QObject *parentTableSet)
    : Orv::Table(parentTableSet)
{
}
