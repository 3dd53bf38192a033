// SPDX-License-Identifier: MIT
#include <QtCore/QAbstractItemModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>
#ifdef ORV_TEST_QML
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExpression>
#endif

#include <orv/database.h>
#include <orv/sqlmodel.h>
#include <orv/tableset.h>

#include "enginematrix.h"
#include "serverconfig.h"
#include "weblogtest.h"

using Orv::SqlModel;

// A table with display names, to see them in the header.
class Note : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DISPLAY(id, "Number")
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DISPLAY(text, 'Note text')
    ORV_DECLARE_FIELD(QString, text, text, setText)
public:
    Q_INVOKABLE explicit Note(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};
Q_DECLARE_METATYPE(Note *)

class NoteDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Note, notes)
public:
    NoteDatabase() { m_notes = new Orv::TableSet<Note>(this); }
};

// Reaches cells that index() refuses to hand out.
class ProbeModel : public SqlModel
{
public:
    using SqlModel::SqlModel;
    QModelIndex cell(int row, int column) const { return createIndex(row, column); }
};

static Post *newPost(const QString &title, QObject *parent = nullptr)
{
    auto *p = new Post(parent);
    p->setTitle(title);
    p->setBody(title + QStringLiteral(" body"));
    p->setPublic(true);
    return p;
}

static QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList values;
    for (int r = 0; r < model.rowCount(); ++r)
        values << model.data(model.index(r, c)).toString();
    return values;
}

class tst_SqlModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void columnsAndHeaders();
    void displayNamesInHeader();
    void cells();
    void followsTheTableSet();
    void rowsLoadedByAQuery();
    void rowAppendedTwiceBeforeTheModel();
    void tableSetDestroyedFirst();
    void modelDestroyedFirst();
    void roleNamesAndFieldRoles();
    void flagsOfColumns();
    void editWritesThroughTheSetter();
    void editRejected();
    void followsSettersElsewhere();
    void editorValues();
    void insertRemoveEditSave_data() { orvEngineRows(); }
    void insertRemoveEditSave();
    void revertAll();
    void rollbackShowsTheKeyPutBack_data() { orvEngineRows(); }
    void rollbackShowsTheKeyPutBack();
    void insertAndRemoveRejected();
    void qmlBindingFollowsTheRow();

private:
    EngineMatrix engines;
    QTemporaryDir dir;
    WeblogDatabase *db = nullptr;
    int files = 0;
};

void tst_SqlModel::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(engines.isValid());
    registerWeblogTypes();
    qRegisterMetaType<Note *>();
}

void tst_SqlModel::init()
{
    db = new WeblogDatabase;
    QVERIFY(openSqliteFile(*db, dir.filePath(QStringLiteral("model%1.db").arg(++files))));
}

void tst_SqlModel::cleanup()
{
    if (db)
        db->cleanUp();
    dispatchDeletions();
    delete db;
    db = nullptr;
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

void tst_SqlModel::columnsAndHeaders()
{
    SqlModel model(db, db->posts());
    QCOMPARE(model.metaObject()->className(), "Orv::SqlModel");
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 5);

    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"id", "title", "saveDate", "body", "isPublic"}));
}

void tst_SqlModel::displayNamesInHeader()
{
    NoteDatabase notes;
    QVERIFY(openSqliteFile(notes, dir.filePath(QStringLiteral("notes.db"))));

    SqlModel model(&notes, notes.notes());
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Number"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Note text"));

    QObject owner;
    auto *n = new Note(&owner);
    n->setText(QStringLiteral("remember"));
    notes.notes()->append(n);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("remember"));
    QCOMPARE(notes.saveChanges(false), 1);
    QCOMPARE(model.data(model.index(0, 0)).toInt(), n->id());
}

void tst_SqlModel::cells()
{
    QObject owner;
    Post *first = newPost(QStringLiteral("first"), &owner);
    first->setSaveDate(QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7)));
    db->posts()->append(first);
    db->posts()->append(newPost(QStringLiteral("second"), &owner));

    // Rows that are in the set already are shown from the start.
    ProbeModel model(db, db->posts());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);

    QCOMPARE(model.data(model.index(0, 1)), QVariant(QStringLiteral("first")));
    QCOMPARE(model.data(model.index(0, 2)), QVariant(first->saveDate()));
    QCOMPARE(model.data(model.index(0, 3)), QVariant(QStringLiteral("first body")));
    QCOMPARE(model.data(model.index(0, 4)), QVariant(true));
    QCOMPARE(model.data(model.index(1, 1), Qt::DisplayRole), QVariant(QStringLiteral("second")));
    QCOMPARE(model.data(model.index(0, 0)), QVariant(0));

    // Other roles give nothing for a cell.
    for (int role : {int(Qt::EditRole), int(Qt::ToolTipRole), int(Qt::UserRole)})
        QVERIFY(!model.data(model.index(0, 1), role).isValid());

    // Rows past the end read "-", whatever the role. Row -1 makes an invalid index.
    QVERIFY(!model.data(model.cell(-1, 1)).isValid());
    for (int row : {2, 100}) {
        for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::UserRole)}) {
            const QVariant v = model.data(model.cell(row, 1), role);
            QCOMPARE(v.type(), QVariant::String);
            QCOMPARE(v.toString(), QStringLiteral("-"));
        }
    }
    QVERIFY(!model.data(QModelIndex()).isValid());
    QVERIFY(!model.data(model.cell(0, 5)).isValid());
    QVERIFY(!model.data(model.cell(0, -1)).isValid());

    // A stale index, kept while its row went away.
    const QModelIndex stale = model.index(1, 1);
    db->posts()->remove(db->posts()->at(1));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(stale).toString(), QStringLiteral("-"));
}

void tst_SqlModel::followsTheTableSet()
{
    SqlModel model(db, db->posts());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    QObject owner;
    Post *a = newPost(QStringLiteral("a"), &owner);
    Post *b = newPost(QStringLiteral("b"), &owner);
    Post *c = newPost(QStringLiteral("c"), &owner);
    db->posts()->append(a);
    db->posts()->append(b);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(column(model, 1), (QStringList{"a", "b"}));

    // Appending a row again lists it once.
    db->posts()->append(a);
    QCOMPARE(model.rowCount(), 2);

    // The way query results enter a set.
    c->setStatus(Orv::Table::FeatchedFromDB);
    c->setParentTableSet(db->posts());
    QCOMPARE(column(model, 1), (QStringList{"a", "b", "c"}));

    // Saving keeps the rows; their keys show once they are written.
    QCOMPARE(db->saveChanges(false), 2);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0, 0)).toInt(), a->id());
    QVERIFY(a->id() > 0);

    // A row destroyed behind the set's back leaves the model at once.
    delete b;
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(column(model, 1), (QStringList{"a", "c"}));

    db->posts()->remove(a);
    QCOMPARE(column(model, 1), QStringList{"c"});
    db->posts()->append(a);
    QCOMPARE(column(model, 1), (QStringList{"c", "a"}));

    // Clean-up empties the set and the model.
    a->setTitle(QStringLiteral("a2"));
    QCOMPARE(db->saveChanges(true), 1);
    QCOMPARE(model.rowCount(), 0);
    dispatchDeletions();

    Post *d = newPost(QStringLiteral("d"), &owner);
    db->posts()->append(d);
    QCOMPARE(column(model, 1), QStringList{"d"});
    db->posts()->clearChilds();
    QCOMPARE(model.rowCount(), 0);
    dispatchDeletions();
}

void tst_SqlModel::rowsLoadedByAQuery()
{
    db->posts()->append(newPost(QStringLiteral("x")));
    db->posts()->append(newPost(QStringLiteral("y")));
    QCOMPARE(db->saveChanges(true), 2);
    dispatchDeletions();

    SqlModel model(db, db->posts());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);

    // Query results join the query's table set, and so the model.
    const QList<Post *> loaded = db->posts()->query()->orderBy(Post::titleField())->toList();
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(column(model, 1), (QStringList{"x", "y"}));
    QCOMPARE(model.data(model.index(1, 0)).toInt(), loaded.at(1)->id());

    // The self-deleting query takes its rows along; the model lets them go.
    dispatchDeletions();
    QCOMPARE(db->posts()->length(), 0);
    QCOMPARE(model.rowCount(), 0);
}

void tst_SqlModel::rowAppendedTwiceBeforeTheModel()
{
    Post *a = newPost(QStringLiteral("a"));
    Post *b = newPost(QStringLiteral("b"));
    db->posts()->append(a);
    db->posts()->append(b);
    db->posts()->append(a);

    // One model row per distinct row, as for rows appended while the model watches.
    SqlModel model(db, db->posts());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(column(model, 1), (QStringList{"a", "b"}));

    // No trace of the row is left once it is gone.
    delete a;
    QCOMPARE(column(model, 1), QStringList{"b"});
    delete b;
    QCOMPARE(model.rowCount(), 0);
}

void tst_SqlModel::tableSetDestroyedFirst()
{
    QObject owner;
    auto *model = new SqlModel(db, db->posts());
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    db->posts()->append(newPost(QStringLiteral("a"), &owner));
    db->posts()->append(newPost(QStringLiteral("b"), &owner));
    QCOMPARE(model->rowCount(), 2);

    delete db;
    db = nullptr;
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 5);
    delete model;
}

void tst_SqlModel::modelDestroyedFirst()
{
    QObject owner;
    auto *model = new SqlModel(db, db->posts());
    db->posts()->append(newPost(QStringLiteral("a"), &owner));
    delete model;
    // The set must not tell a model that is gone.
    Post *b = newPost(QStringLiteral("b"), &owner);
    db->posts()->append(b);
    delete b;
    db->posts()->clearChilds();
    QCOMPARE(db->posts()->length(), 0);
}

// The model reads and writes rows through their properties only; the engine under
// the table set makes no difference to it, so these run on SQLite alone.
void tst_SqlModel::roleNamesAndFieldRoles()
{
    QObject owner;
    Post *p = newPost(QStringLiteral("first"), &owner);
    db->posts()->append(p);
    SqlModel model(db, db->posts());

    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(names.count(), 6);
    QCOMPARE(names.value(Qt::DisplayRole), QByteArray("display"));
    QStringList fields;
    for (const char *name : {"id", "title", "saveDate", "body", "isPublic"}) {
        const int role = model.fieldRole(QLatin1String(name));
        QVERIFY(role > Qt::UserRole);
        QCOMPARE(names.value(role), QByteArray(name));
        fields << QLatin1String(name);
    }
    QCOMPARE(model.fieldRole(QStringLiteral("nothing")), -1);

    // A field's role reads that field in any column of the row, as a list view asks.
    const int title = model.fieldRole(QStringLiteral("title"));
    QCOMPARE(model.data(model.index(0, 0), title).toString(), QStringLiteral("first"));
    QCOMPARE(model.data(model.index(0, 3), title).toString(), QStringLiteral("first"));
    QCOMPARE(model.data(model.index(0, 0), model.fieldRole(QStringLiteral("isPublic"))),
             QVariant(true));
    // The display behaviour stays: the column's field for DisplayRole, nothing for EditRole.
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("first body"));
    QVERIFY(!model.data(model.index(0, 1), Qt::EditRole).isValid());
}

void tst_SqlModel::flagsOfColumns()
{
    QObject owner;
    db->posts()->append(newPost(QStringLiteral("first"), &owner));
    db->comments()->append(new Comment(&owner));
    SqlModel posts(db, db->posts());
    SqlModel comments(db, db->comments());

    // The auto-increment key is the database's to write; every other column is editable.
    QVERIFY(!(posts.flags(posts.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(posts.flags(posts.index(0, 0)) & Qt::ItemIsSelectable);
    for (int c = 1; c < posts.columnCount(); ++c)
        QVERIFY(posts.flags(posts.index(0, c)) & Qt::ItemIsEditable);
    // A key that is not auto-increment is written by the application.
    QVERIFY(comments.flags(comments.index(0, 0)) & Qt::ItemIsEditable);
    QCOMPARE(posts.flags(QModelIndex()), Qt::ItemFlags());
}

void tst_SqlModel::editWritesThroughTheSetter()
{
    db->posts()->append(newPost(QStringLiteral("x")));
    db->posts()->append(newPost(QStringLiteral("y")));
    QCOMPARE(db->saveChanges(true), 2);
    dispatchDeletions();

    SqlModel model(db, db->posts());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<Post *> loaded = db->posts()->query()->orderBy(Post::titleField())->toList();
    QCOMPARE(loaded.count(), 2);
    Post *y = loaded.at(1);
    QCOMPARE(y->status(), Orv::Table::FeatchedFromDB);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // As a table view's delegate writes: EditRole on the cell of the column.
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("y2")));
    QCOMPARE(y->title(), QStringLiteral("y2"));
    QCOMPARE(y->status(), Orv::Table::Modified);
    QCOMPARE(y->changedProperties(), QSet<QString>{QStringLiteral("title")});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    QVERIFY(changed.at(0).at(2).value<QVector<int>>().contains(Qt::DisplayRole));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("y2"));

    // As QML writes model.body: the field's role, on column 0.
    const int body = model.fieldRole(QStringLiteral("body"));
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("new body"), body));
    QCOMPARE(y->body(), QStringLiteral("new body"));
    QCOMPARE(changed.count(), 2);
    QVERIFY(changed.at(1).at(2).value<QVector<int>>().contains(body));
    // A value the property converts to its type.
    QVERIFY(model.setData(model.index(0, 4), QStringLiteral("false")));
    QCOMPARE(loaded.at(0)->isPublic(), false);

    // saveChanges() stores what the model wrote.
    QCOMPARE(db->saveChanges(false), 2);
    QCOMPARE(y->status(), Orv::Table::FeatchedFromDB);
    Post *again = db->posts()->query()->where(Post::idField() == y->id())->first();
    QVERIFY(again);
    QCOMPARE(again->title(), QStringLiteral("y2"));
    QCOMPARE(again->body(), QStringLiteral("new body"));
    dispatchDeletions();
}

void tst_SqlModel::editRejected()
{
    QObject owner;
    Post *p = newPost(QStringLiteral("first"), &owner);
    db->posts()->append(p);
    ProbeModel model(db, db->posts());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QSet<QString> before = p->changedProperties();

    QVERIFY(!model.setData(model.index(0, 0), 5));                      // auto-increment key
    QVERIFY(!model.setData(model.index(0, 0), 5, model.fieldRole(QStringLiteral("id"))));
    QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x")));
    QVERIFY(!model.setData(model.cell(1, 1), QStringLiteral("x")));      // past the rows
    QVERIFY(!model.setData(model.cell(0, 7), QStringLiteral("x")));      // past the fields
    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x"), Qt::ToolTipRole));
    // A value the property cannot take.
    QVERIFY(!model.setData(model.index(0, 2), QVariant::fromValue(&owner)));
    QCOMPARE(p->id(), 0);
    QCOMPARE(p->title(), QStringLiteral("first"));
    QCOMPARE(p->changedProperties(), before);
    QCOMPARE(changed.count(), 0);
}

void tst_SqlModel::followsSettersElsewhere()
{
    db->posts()->append(newPost(QStringLiteral("x")));
    db->posts()->append(newPost(QStringLiteral("y")));
    QCOMPARE(db->saveChanges(true), 2);
    dispatchDeletions();
    const QList<Post *> loaded = db->posts()->query()->orderBy(Post::titleField())->toList();
    QCOMPARE(loaded.count(), 2);

    SqlModel model(db, db->posts());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const int title = model.fieldRole(QStringLiteral("title"));

    // A setter called by the application, not through the model.
    loaded.at(1)->setTitle(QStringLiteral("y2"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, model.columnCount() - 1));
    const QVector<int> roles = changed.at(0).at(2).value<QVector<int>>();
    QVERIFY(roles.contains(Qt::DisplayRole));
    QVERIFY(roles.contains(title));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("y2"));
    // The same value: nothing changed, nothing to redraw.
    loaded.at(1)->setTitle(QStringLiteral("y2"));
    QCOMPARE(changed.count(), 1);
    // setData() tells its own change once.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("x2")));
    QCOMPARE(changed.count(), 2);

    // A query loading the rows again changes no cell.
    QCOMPARE(db->posts()->query()->count(), 2);
    db->posts()->query()->toList();
    QCOMPARE(changed.count(), 2);

    // A row the model does not show (another set's) is none of its business.
    QObject owner;
    Post *elsewhere = newPost(QStringLiteral("z"), &owner);
    elsewhere->setTitle(QStringLiteral("z2"));
    QCOMPARE(changed.count(), 2);
    dispatchDeletions();
}

void tst_SqlModel::editorValues()
{
    db->posts()->append(newPost(QStringLiteral("x")));
    SqlModel model(db, db->posts());
    const QModelIndex cell = model.index(0, 1);
    // What existing callers see: an editor is given no value.
    QVERIFY(!model.editorValues());
    QVERIFY(!model.data(cell, Qt::EditRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setEditorValues(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(cell, Qt::EditRole), QVariant(QStringLiteral("x")));
    QCOMPARE(model.data(model.index(0, 4), Qt::EditRole), QVariant(true));
    model.setEditorValues(false);
    QVERIFY(!model.data(cell, Qt::EditRole).isValid());
}

void tst_SqlModel::insertRemoveEditSave()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase wdb;
    engines.useFresh(wdb);
    QVERIFY_SQL(wdb.database(), wdb.open());
    for (const char *title : {"first", "second", "third"})
        wdb.posts()->append(newPost(QString::fromLatin1(title), &wdb));
    QCOMPARE(wdb.saveChanges(false), 3);

    SqlModel model(&wdb, wdb.posts());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setEditorValues(true);
    QCOMPARE(model.rowCount(), 3);

    // Two new rows in the middle, as a view inserts them; the set owns them.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY(model.insertRows(1, 2));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(column(model, 1), (QStringList{"first", "", "", "second", "third"}));
    for (int r : {1, 2}) {
        QVERIFY(model.setData(model.index(r, 1), QStringLiteral("new %1").arg(r)));
        QVERIFY(model.setData(model.index(r, 3), QStringLiteral("body %1").arg(r)));
        QCOMPARE(model.data(model.index(r, 1), Qt::EditRole).toString(), QStringLiteral("new %1").arg(r));
    }
    // An edit of a row the database holds, and the removal of another.
    QVERIFY(model.setData(model.index(3, 1), QStringLiteral("second, edited")));
    QVERIFY(model.removeRows(4, 1));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(column(model, 1), (QStringList{"first", "new 1", "new 2", "second, edited"}));

    // One save writes them all: two inserts, one update, one delete.
    QCOMPARE(model.save(), 4);
    QCOMPARE(EngineConnection::orvColumn(wdb.database(), QStringLiteral("SELECT title FROM posts ORDER BY id")),
             (QStringList{"first", "second, edited", "new 1", "new 2"}));
    // The new rows hold the keys the database gave them, and the model shows them.
    QVERIFY(model.data(model.index(1, 0)).toInt() > 0);
    QCOMPARE(model.save(), 0);

    // A removed row the model made before any save leaves no trace.
    QVERIFY(model.insertRows(4, 1));
    QVERIFY(model.setData(model.index(4, 1), QStringLiteral("gone")));
    QVERIFY(model.removeRows(4, 1));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.save(), 0);
    QCOMPARE(EngineConnection::orvColumn(wdb.database(), QStringLiteral("SELECT COUNT(*) FROM posts")),
             QStringList{"4"});
    wdb.cleanUp();
    dispatchDeletions();
}

void tst_SqlModel::rollbackShowsTheKeyPutBack()
{
    ORV_FETCH_ENGINE(engines);
    WeblogDatabase wdb;
    engines.useFresh(wdb);
    QVERIFY_SQL(wdb.database(), wdb.open());
    SqlModel model(&wdb, wdb.posts());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.insertRows(0, 1));
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("kept?")));
    Post *post = wdb.posts()->length() == 1 ? wdb.posts()->at(0) : nullptr;
    QVERIFY(post);
    QSignalSpy ids(post, &Post::idChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The key the save reads back, then the one the rollback puts back: both
    // reach the row through its setter, and the view shows each.
    QVERIFY_SQL(wdb, wdb.transaction());
    QCOMPARE(model.save(), 1);
    QVERIFY(post->id() > 0);
    QCOMPARE(model.data(model.index(0, 0)).toInt(), post->id());
    QVERIFY_SQL(wdb, wdb.rollback());
    QCOMPARE(post->id(), 0);
    QCOMPARE(ids.count(), 2);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 0);
    // Still new: the next save inserts it.
    QCOMPARE(post->status(), Orv::Table::Added);
    QCOMPARE(model.save(), 1);
    QCOMPARE(EngineConnection::orvColumn(wdb.database(), QStringLiteral("SELECT title FROM posts")),
             QStringList{"kept?"});
    wdb.cleanUp();
    dispatchDeletions();
}

void tst_SqlModel::revertAll()
{
    for (const char *title : {"first", "second"})
        db->posts()->append(newPost(QString::fromLatin1(title), db));
    QCOMPARE(db->saveChanges(false), 2);
    QObject owner;
    Post *unsaved = newPost(QStringLiteral("unsaved"), &owner);
    db->posts()->append(unsaved);

    SqlModel model(db, db->posts());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("first, edited")));
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("first, edited twice")));
    QVERIFY(model.insertRows(3, 1));
    QVERIFY(model.removeRows(1, 2));   // a saved row and one the database never saw
    QCOMPARE(column(model, 1), (QStringList{"first, edited twice", ""}));

    model.revertAll();
    QCOMPARE(model.rowCount(), 3);
    QStringList titles = column(model, 1);
    titles.sort();
    QCOMPARE(titles, (QStringList{"first", "second", "unsaved"}));
    // Nothing deleted, nothing new from the model: the saved rows stay as they are,
    // and the row that was never saved is inserted.
    QCOMPARE(model.save(), 2);
    QCOMPARE(EngineConnection::orvColumn(db->database(), QStringLiteral("SELECT title FROM posts ORDER BY id")),
             (QStringList{"first", "second", "unsaved"}));
    dispatchDeletions();
}

void tst_SqlModel::insertAndRemoveRejected()
{
    db->posts()->append(newPost(QStringLiteral("x"), db));
    SqlModel model(db, db->posts());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QVERIFY(!model.insertRows(2, 1));                    // past the end
    QVERIFY(!model.insertRows(-1, 1));
    QVERIFY(!model.insertRows(0, 0));
    QVERIFY(!model.insertRows(0, 1, model.index(0, 0))); // below a cell
    QVERIFY(!model.removeRows(0, 2));
    QVERIFY(!model.removeRows(1, 1));
    QVERIFY(!model.removeRows(0, 0));
    QVERIFY(!model.removeRows(0, 1, model.index(0, 0)));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(db->posts()->query()->count(), 0);
}

// A binding of QML to a row's property, as `text: post.title` in a document:
// the engine hears titleChanged() and evaluates it again.
void tst_SqlModel::qmlBindingFollowsTheRow()
{
#ifndef ORV_TEST_QML
    QSKIP("Qt QML was not found when this program was built (Debian: qtdeclarative5-dev)");
#else
    db->posts()->append(newPost(QStringLiteral("x"), db));
    QCOMPARE(db->saveChanges(true), 1);
    dispatchDeletions();
    Post *post = db->posts()->query()->first();
    QVERIFY(post);
    post->setParent(db);

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("post"), post);
    QQmlExpression binding(engine.rootContext(), nullptr, QStringLiteral("post.title + '!'"));
    binding.setNotifyOnValueChanged(true);
    QCOMPARE(binding.evaluate().toString(), QStringLiteral("x!"));
    QVERIFY2(!binding.hasError(), qPrintable(binding.error().toString()));
    QSignalSpy changed(&binding, &QQmlExpression::valueChanged);

    post->setTitle(QStringLiteral("y"));   // from C++
    QCOMPARE(changed.count(), 1);
    QCOMPARE(binding.evaluate().toString(), QStringLiteral("y!"));
    post->setTitle(QStringLiteral("y"));
    QCOMPARE(changed.count(), 1);
    // A property the binding does not read leaves it alone.
    post->setBody(QStringLiteral("other"));
    QCOMPARE(changed.count(), 1);
#endif
}

ORV_TEST_MAIN(tst_SqlModel)

#include "tst_sqlmodel.moc"
