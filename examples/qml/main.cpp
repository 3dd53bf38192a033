// SPDX-License-Identifier: MIT
// A QML ListView over the posts of a SQLite file, through SqlModel's role names;
// a delegate's text field writes its title back through the model, and "Save"
// stores the changes. Without a file argument, qml.sqlite in the current
// directory, with three sample posts when it is new.
//
//   qml [file] [--edit <row> <text>]
//
// --edit makes the QML side list the rows it shows on standard output, set the
// title of <row> through the model, save and quit: what the example's test runs.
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

// What QML calls to store the edits.
class Store : public QObject
{
    Q_OBJECT
public:
    explicit Store(Orv::Database *db) : db(db) {}
    Q_INVOKABLE int save() { return db->saveChanges(false); }
private:
    Orv::Database *db;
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
    for (Post *post : db.posts()->query()->orderBy(Post::idField())->toList())
        post->setParent(&db); // kept past the query's deletion
    Store store(&db);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty("postsModel", &model);
    engine.rootContext()->setContextProperty("store", &store);
    engine.rootContext()->setContextProperty("editRow",
                                             parser.isSet("edit") ? parser.value("edit").toInt() : -1);
    engine.rootContext()->setContextProperty("editText", args.value(1));
    engine.load(QUrl("qrc:/main.qml"));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}

#include "main.moc"
