// SPDX-License-Identifier: MIT
// The README's example as an application builds it against an installed Orv:
// declare, open a SQLite file, save a row and query it back.
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <orv/database.h>
#include <orv/query.h>
#include <orv/table.h>
#include <orv/tableset.h>

// Saves one Post to a new SQLite file through BlogDatabase and queries it back, returning 0 only
// when the save, the generated key and the title all check out. Post and BlogDatabase give the
// schema; main() registers both, opens the database, appends the row to posts(), saves, then
// filters on the id the save produced.
class Post : public Orv::Table
{
    Q_OBJECT

    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)

    ORV_NOT_NULL(title)
    ORV_LEN(title, 50)
    ORV_DECLARE_FIELD(QString, title, title, setTitle)

    ORV_DECLARE_FIELD(QDateTime, saveDate, saveDate, setSaveDate)

public:
    Q_INVOKABLE Post(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

class BlogDatabase : public Orv::Database
{
    Q_OBJECT

    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Post, posts)

public:
    BlogDatabase(QObject *parent = nullptr) : Orv::Database(parent)
    {
        m_posts = new Orv::TableSet<Post>(this);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    qRegisterMetaType<Post *>();
    qRegisterMetaType<BlogDatabase *>();

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // Declared after dir and so destroyed before it: the database object is gone by the time the
    // directory holding its file is removed.
    BlogDatabase db;
    db.setDriver(QStringLiteral("QSQLITE"));
    db.setDatabaseName(dir.filePath(QStringLiteral("blog.sqlite")));
    if (!db.open()) {
        out << "open failed\n";
        return 1;
    }

    auto *post = new Post(&db);
    post->setTitle(QStringLiteral("Hello"));
    post->setSaveDate(QDateTime::currentDateTime());
    db.posts()->append(post);
    // One new row must count as 1. The constructor set the id to 0, so a nonzero id shows that the
    // key was written back into the object.
    if (db.saveChanges(false) != 1 || post->id() == 0) {
        out << "save failed\n";
        return 1;
    }

    const QList<Post *> posts = db.posts()->query()
            ->where(Post::idField() == post->id())
            ->orderBy(!Post::saveDateField())
            ->toList();
    if (posts.count() != 1 || posts.at(0)->title() != QLatin1String("Hello")) {
        out << "query failed\n";
        return 1;
    }

    out << "consumer ok\n";
    return 0;
}

#include "main.moc"
