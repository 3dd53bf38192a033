// SPDX-License-Identifier: MIT
// A QML ListView over the posts of a SQLite file, through SqlModel's role names;
// a delegate's text field writes its title back through the model, and "Save"
// stores the changes (SqlModel::save()). A heading binds to the first post's
// title, which follows changes made from C++. Without a file argument, qml.sqlite in the current
// directory, with three sample posts when it is new.
//
//   qml [file] [--edit <row> <text>]
//
// --edit makes the QML side list the rows it shows on standard output, set the
// title of <row> through the model, save, retitle the first post from C++ (not
// saved), show what the heading and the list then read, and quit: what the
// example's test runs.
#include <QtCore/QCommandLineParser>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>

#include <orv/orv.h>

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"

// The application's side: C++ that changes a row while QML shows it.
class Store : public QObject
{
    Q_OBJECT
public:
    explicit Store(Post *first) : first(first) {}
    // A setter called from C++: the binding to firstPost.title and the model's
    // row both follow, through the property's titleChanged() signal.
    Q_INVOKABLE void retitleFirst(const QString &title) { first->setTitle(title); }
private:
    Post *first;
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("file", "SQLite file (default: qml.sqlite)");
    parser.addOption({"edit", "Set the title of row <row> and save.", "row"});
    parser.addHelpOption();
    parser.process(app);
    const QStringList args = parser.positionalArguments();

    qRegisterMetaType<Post *>();
    qRegisterMetaType<Comment *>();
    qRegisterMetaType<User *>();
    qRegisterMetaType<Score *>();

    WeblogDatabase db;
    db.setDriver("QSQLITE");
    db.setDatabaseName(args.value(0, "qml.sqlite"));
    if (!db.open())
        return 1;
    if (db.posts()->query()->count() == 0) {
        for (const char *title : {"first", "second", "third"}) {
            auto *post = new Post(&db);
            post->setTitle(title);
            db.posts()->append(post);
        }
        db.saveChanges(true);
    }

    Orv::SqlModel model(&db, db.posts());
    const QList<Post *> posts = db.posts()->query()->orderBy(Post::idField())->toList();
    for (Post *post : posts)
        post->setParent(&db); // kept past the query's deletion
    if (posts.isEmpty())
        return 1;
    Store store(posts.first());

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty("postsModel", &model);
    engine.rootContext()->setContextProperty("store", &store);
    engine.rootContext()->setContextProperty("firstPost", posts.first());
    engine.rootContext()->setContextProperty("editRow",
                                             parser.isSet("edit") ? parser.value("edit").toInt() : -1);
    engine.rootContext()->setContextProperty("editText", args.value(1));
    engine.load(QUrl("qrc:/main.qml"));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}

#include "main.moc"
