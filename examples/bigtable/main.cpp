// SPDX-License-Identifier: MIT
// A large table loaded off the GUI thread: a worker thread with a database object
// of its own fills a new file with many posts (a progress bar follows the save),
// then reads them page by page (the bar follows the pages) while the window stays
// live. Without a file argument, bigtable.sqlite in the current directory.
//
//   bigtable [file] [--rows <count>] [--edit <row> <text>]
//
// --rows is how many posts a new file gets (20000 unless given). --edit sets the
// title of the loaded row <row> to <text> with a job on the worker, and quits when
// it is saved: what the example's test runs headless.
#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFutureWatcher>
#include <QtCore/QStringListModel>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <functional>

#include <orv/orv.h>

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"

// Rows per page: one job, one hand-over, one step of the bar.
static const int pageRows = 5000;

// Calls done with the future's result on this thread when it finishes.
template <class T>
static void whenDone(QFuture<T> future, QObject *context, std::function<void(const T &)> done)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done]() {
        watcher->deleteLater();
        if (!watcher->future().isCanceled())
            done(watcher->future().result());
    });
    watcher->setFuture(future);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("file", "SQLite file (default: bigtable.sqlite)");
    parser.addOption({"rows", "Posts a new file gets (default: 20000).", "count", "20000"});
    parser.addOption({"edit", "Set the title of row <row> and save.", "row"});
    parser.addHelpOption();
    parser.process(app);
    const QStringList args = parser.positionalArguments();

    qRegisterMetaType<Post *>();
    qRegisterMetaType<Comment *>();
    qRegisterMetaType<User *>();
    qRegisterMetaType<Score *>();

    // The GUI thread's database only carries the settings: the worker opens its own.
    WeblogDatabase settings;
    settings.setDriver("QSQLITE");
    settings.setDatabaseName(args.value(0, "bigtable.sqlite"));
    Orv::DatabaseWorker<WeblogDatabase> worker(settings);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *status = new QLabel(QObject::tr("Opening..."));
    auto *bar = new QProgressBar;
    auto *view = new QListView;
    QStringListModel titles;
    view->setModel(&titles);
    layout->addWidget(status);
    layout->addWidget(bar);
    layout->addWidget(view);
    window.resize(480, 480);
    window.show();

    QObject::connect(&worker, &Orv::Worker::error, &app, [](const QSqlError &e) {
        qWarning("database error: %s", qPrintable(e.text()));
        QCoreApplication::exit(1);
    });
    // The worker's save reports per batch; the bar follows on this thread.
    QObject::connect(&worker, &Orv::Worker::saveProgress, bar, [bar](int done, int total) {
        bar->setMaximum(total);
        bar->setValue(done);
    });

    const int newRows = parser.value("rows").toInt();
    const bool edit = parser.isSet("edit");
    const int editRow = parser.value("edit").toInt();
    const QString editText = args.value(1);

    QStringList loaded;
    QVector<int> ids;
    QElapsedTimer clock;
    clock.start();

    // Each page's job reads the rows after the last key read, and the next page
    // starts when this one is here; the rows are this thread's when it gets them.
    std::function<void(int, int)> loadPage;
    loadPage = [&](int afterId, int total) {
        QFuture<QList<Post *>> page = worker.run([afterId](WeblogDatabase &db) {
            return db.posts()->query()->where(Post::idField() > afterId)->orderBy(Post::idField())
                    ->take(pageRows)->toList();
        });
        whenDone<QList<Post *>>(page, &app, [&, total](const QList<Post *> &posts) {
            for (Post *p : posts) {
                loaded << p->title();
                ids << p->id();
            }
            const int last = posts.isEmpty() ? afterId : posts.last()->id();
            qDeleteAll(posts);
            bar->setMaximum(total);
            bar->setValue(loaded.count());
            status->setText(QObject::tr("Loaded %1 of %2 posts").arg(loaded.count()).arg(total));
            if (posts.count() == pageRows) {
                loadPage(last, total);
                return;
            }
            titles.setStringList(loaded);
            qInfo("loaded %d rows in %lld ms", loaded.count(), clock.elapsed());
            if (!edit)
                return;
            if (editRow < 0 || editRow >= ids.count())
                QCoreApplication::exit(2);
            const int id = ids.at(editRow);
            QFuture<int> written = worker.run([id, editText](WeblogDatabase &db) {
                return db.posts()->query()->where(Post::idField() == id)->update(Post::titleField() = editText);
            });
            whenDone<int>(written, &app, [](const int &n) {
                qInfo("saved %d", n);
                QCoreApplication::exit(n == 1 ? 0 : 1);
            });
        });
    };

    // A new file gets its posts first, in one save on the worker.
    QFuture<int> filled = worker.run([newRows](WeblogDatabase &db) {
        const int present = db.posts()->query()->count();
        if (present != 0)
            return present;
        for (int i = 0; i < newRows; ++i) {
            auto *post = new Post(&db);
            post->setTitle(QStringLiteral("post %1").arg(i + 1));
            post->setSaveDate(QDateTime::currentDateTime());
            db.posts()->append(post);
        }
        return db.saveChanges(true) < 0 ? -1 : newRows;
    });
    whenDone<int>(filled, &app, [&](const int &total) {
        if (total < 0) {
            QCoreApplication::exit(1);
            return;
        }
        qInfo("the file holds %d rows", total);
        status->setText(QObject::tr("Loading %1 posts...").arg(total));
        loadPage(0, total);
    });

    return app.exec();
}
