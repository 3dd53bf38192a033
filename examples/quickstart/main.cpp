// SPDX-License-Identifier: MIT
#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>

#include "blog.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<Post *>();   // open() finds the class Post through it

    BlogDatabase db;
    db.setDriver("QSQLITE");
    db.setDatabaseName("blog.sqlite");
    if (!db.open())                // creates or migrates the schema
        return 1;

    // A table set does not own its rows: give each a parent. Children of the
    // database go with it.
    auto *post = new Post(&db);
    post->setTitle("Hello");
    post->setSaveDate(QDateTime::currentDateTime());
    db.posts()->append(post);
    db.saveChanges(false);         // INSERT; post->id() now holds the new key

    // Rows of toList() belong to the query, which deletes itself (and them) at
    // the next return to the event loop, or with the database.
    const QList<Post *> posts = db.posts()->query()
            ->where(Post::idField() == post->id())
            ->orderBy(!Post::saveDateField())   // ! sorts descending
            ->toList();
    for (const Post *p : posts)
        qInfo() << p->id() << p->title();

    db.close();
    return posts.count() == 1 ? 0 : 1;
}
