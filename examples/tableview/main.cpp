// SPDX-License-Identifier: MIT
// A Widgets table over the posts of a SQLite file: edit a title in the table,
// then press "Save" to store it. Without a file argument, tableview.sqlite in
// the current directory, with three sample posts when it is new.
//
//   tableview [file] [--edit <row> <text>]
//
// --edit writes <text> into the title cell of <row> through the view's delegate,
// as typing it would, saves, and quits: what the example's test runs headless.
#include <QtCore/QCommandLineParser>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractItemDelegate>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <orv/orv.h>

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("file", "SQLite file (default: tableview.sqlite)");
    parser.addOption({"edit", "Edit the title of row <row> and save.", "row"});
    parser.addHelpOption();
    parser.process(app);
    const QStringList args = parser.positionalArguments();

    qRegisterMetaType<Post *>();
    qRegisterMetaType<Comment *>();
    qRegisterMetaType<User *>();
    qRegisterMetaType<Score *>();

    WeblogDatabase db;
    db.setDriver("QSQLITE");
    db.setDatabaseName(args.value(0, "tableview.sqlite"));
    if (!db.open())
        return 1;

    if (db.posts()->query()->count() == 0) {
        for (const char *title : {"first", "second", "third"}) {
            auto *post = new Post(&db);
            post->setTitle(title);
            post->setSaveDate(QDateTime::currentDateTime());
            db.posts()->append(post);
        }
        db.saveChanges(true);
    }

    // The model shows the rows of the set, which a query's rows join. They would go
    // with their query at the next return to the event loop: the database keeps them.
    Orv::SqlModel model(&db, db.posts());
    // An editor opens with the cell's value to change, not empty.
    model.setEditorValues(true);
    for (Post *post : db.posts()->query()->orderBy(Post::idField())->toList())
        post->setParent(&db);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QTableView;
    view->setModel(&model);
    view->horizontalHeader()->setStretchLastSection(true);
    auto *save = new QPushButton(QObject::tr("Save"));
    layout->addWidget(view);
    layout->addWidget(save);
    QObject::connect(save, &QPushButton::clicked, &db, [&db] { db.saveChanges(false); });
    window.resize(640, 320);
    window.show();

    if (parser.isSet("edit")) {
        const QString text = args.value(1);
        const int row = parser.value("edit").toInt();
        QTimer::singleShot(0, view, [&, row, text] {
            // What a user's typing does: the delegate's editor, then its commit.
            const QModelIndex cell = model.index(row, 1);
            view->setCurrentIndex(cell);
            view->edit(cell);
            auto *editor = view->viewport()->findChild<QLineEdit *>();
            if (!editor) {
                app.exit(2);
                return;
            }
            // The editor opened with what the cell shows.
            if (editor->text() != model.data(cell).toString()) {
                app.exit(4);
                return;
            }
            editor->setText(text);
            view->itemDelegate()->setModelData(editor, &model, cell);
            view->itemDelegate()->destroyEditor(editor, cell);
            save->click();
            app.exit(model.data(cell).toString() == text ? 0 : 3);
        });
    }
    return app.exec();
}
