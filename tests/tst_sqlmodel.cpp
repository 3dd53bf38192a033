// SPDX-License-Identifier: MIT
#include <QtCore/QAbstractItemModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

#include <orv/database.h>
#include <orv/sqlmodel.h>
#include <orv/tableset.h>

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

private:
    QTemporaryDir dir;
    WeblogDatabase *db = nullptr;
    int files = 0;
};

void tst_SqlModel::initTestCase()
{
    QVERIFY(dir.isValid());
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

ORV_TEST_MAIN(tst_SqlModel)

#include "tst_sqlmodel.moc"
