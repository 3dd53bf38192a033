// SPDX-License-Identifier: MIT
#ifndef WEBLOGDATABASE_H
#define WEBLOGDATABASE_H

#include <orv/database.h>
#include <orv/tableset.h>

// Declares the weblog schema, at version 1, as four tables over forward-declared row classes. Code
// that touches the rows includes their headers itself.
class Post;
class Comment;
class User;
class Score;

class WeblogDatabase : public Orv::Database
{
    Q_OBJECT

    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Post, posts)
    ORV_DECLARE_TABLE(Comment, comments)
    ORV_DECLARE_TABLE(User, users)
    ORV_DECLARE_TABLE(Score, scores)

public:
    WeblogDatabase();
};

Q_DECLARE_METATYPE(WeblogDatabase *)

#endif // WEBLOGDATABASE_H
