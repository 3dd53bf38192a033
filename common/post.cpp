// SPDX-License-Identifier: MIT
#include "post.h"

#include "comment.h"
#include "score.h"

// Defines Post's child sets where Comment and Score are complete types, and starts the NOT NULL
// title as empty text instead of null.
ORV_DEFINE_CHILD_TABLE(Post, Comment, comments)
ORV_DEFINE_CHILD_TABLE(Post, Score, scores)

Post::Post(QObject *parentTableSet)
    : Orv::Table(parentTableSet), m_id(0), m_title(QLatin1String("")), m_isPublic(false)
{
}
