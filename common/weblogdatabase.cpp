// SPDX-License-Identifier: MIT
#include "weblogdatabase.h"

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"

// Creates one table set per declared table, each with the database as its parent, so the sets go
// with it.
WeblogDatabase::WeblogDatabase()
    : Orv::Database(nullptr)
{
    m_posts = new Orv::TableSet<Post>(this);
    m_comments = new Orv::TableSet<Comment>(this);
    m_users = new Orv::TableSet<User>(this);
    m_scores = new Orv::TableSet<Score>(this);
}
