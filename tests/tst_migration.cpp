#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>

#include "database.h"
#include "tableset.h"

#include "weblogtest.h"

// Three generations of one table "items", declared by three entity classes.
class ItemV1 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
public:
    Q_INVOKABLE explicit ItemV1(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

class ItemV2 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 20)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FIELD(int, extra, extra, setExtra)
public:
    Q_INVOKABLE explicit ItemV2(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_extra(0) {}
};

// name grows to 100 characters, extra is dropped again.
class ItemV3 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_LEN(name, 100)
    ORV_DECLARE_FIELD(QString, name, name, setName)
public:
    Q_INVOKABLE explicit ItemV3(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

class ItemsV1 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(ItemV1, items)
public:
    ItemsV1() { m_items = new Orv::TableSet<ItemV1>(this); }
};

class ItemsV2 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(ItemV2, items)
public:
    ItemsV2() { m_items = new Orv::TableSet<ItemV2>(this); }
    QStringList calls;
public Q_SLOTS:
    void update2(QString version) { calls << QStringLiteral("update2:") + version; }
protected:
    void databaseUpdated(QString oldVersion, QString newVersion) override
    {
        calls << QStringLiteral("databaseUpdated:%1:%2").arg(oldVersion, newVersion);
    }
};

class ItemsV3 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(3)
    ORV_DECLARE_TABLE(ItemV3, items)
public:
    ItemsV3() { m_items = new Orv::TableSet<ItemV3>(this); }
};

class TrackedWeblog : public WeblogDatabase
{
    Q_OBJECT
public:
    QStringList calls;
protected:
    void databaseUpdated(QString oldVersion, QString newVersion) override
    {
        calls << QStringLiteral("%1->%2").arg(oldVersion, newVersion);
    }
};

// Collects what the library logs, to check the migration's own account of itself.
static QStringList messages;
static QtMessageHandler previousHandler = nullptr;
static void collect(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    messages << msg;
    if (type == QtFatalMsg)
        previousHandler(type, context, msg);
}

// A plain connection to inspect a file behind the library's back.
class Inspector
{
public:
    explicit Inspector(const QString &path)
        : name(QStringLiteral("inspect_%1").arg(++counter))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Inspector()
    {
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name); }
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
    bool exec(const QString &sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql);
    }
    QStringList tables() const
    {
        QStringList t = db().tables();
        t.sort();
        return t;
    }

private:
    QString name;
    static int counter;
};
int Inspector::counter = 0;

class tst_Migration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newDatabase();
    void secondObjectOfSameClassOnNewFile();
    void reopenInNewProcessIsUpToDate();
    void addedColumnKeepsRows();
    void changedAndDroppedColumnsKeepRows();
    void failingDdlRecordsNothing();
    void unreadableChangeLogAdoptsTables();
    void failedSaveWritesNothing();
    void failedSaveInsideCallerTransaction();
    void cleanUpAfterSuccessfulSave();

private:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

void tst_Migration::initTestCase()
{
    QVERIFY(dir.isValid());
    registerWeblogTypes();
    qRegisterMetaType<TrackedWeblog *>();
    qRegisterMetaType<ItemV1 *>();
    qRegisterMetaType<ItemV2 *>();
    qRegisterMetaType<ItemV3 *>();
}

void tst_Migration::init()
{
    messages.clear();
    previousHandler = qInstallMessageHandler(collect);
}

void tst_Migration::cleanup()
{
    qInstallMessageHandler(previousHandler);
    dispatchDeletions();
}

void tst_Migration::newDatabase()
{
    const QString file = path(QStringLiteral("new.db"));
    {
        TrackedWeblog db;
        useSqliteFile(db, file);
        QVERIFY(db.open());
        QVERIFY(messages.contains(QStringLiteral("Databse is new")));
        QCOMPARE(db.calls, QStringList{QStringLiteral("->1")});
    }
    Inspector in(file);
    QCOMPARE(in.tables(), (QStringList{"__change_logs", "comments", "posts", "scores", "users"}));
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);
    QCOMPARE(in.scalar("SELECT version FROM __change_logs").toString(), QStringLiteral("1"));

    // The record is the model's JSON and reads back as the declared model.
    const QJsonDocument doc = QJsonDocument::fromJson(
                in.scalar("SELECT data FROM __change_logs").toString().toUtf8());
    const Orv::DatabaseModel stored(doc.object());
    QCOMPARE(stored.count(), 5);
    QCOMPARE(stored.version(), QStringLiteral("1"));
}

void tst_Migration::secondObjectOfSameClassOnNewFile()
{
    // The declared model is cached per class; every object still migrates its own file.
    const QString first = path(QStringLiteral("first.db"));
    const QString second = path(QStringLiteral("second.db"));
    WeblogDatabase a;
    useSqliteFile(a, first);
    QVERIFY(a.open());
    WeblogDatabase b;
    useSqliteFile(b, second);
    QVERIFY(b.open());
    QVERIFY(a.model() == b.model());

    Inspector in(second);
    QCOMPARE(in.tables().count(), 5);
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);

    // Opening the first file again with a third object finds it current.
    messages.clear();
    WeblogDatabase c;
    useSqliteFile(c, first);
    QVERIFY(c.open());
    QVERIFY(messages.contains(QStringLiteral("Databse is up-to-date")));
    Inspector in1(first);
    QCOMPARE(in1.scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);
}

void tst_Migration::reopenInNewProcessIsUpToDate()
{
    const QString file = path(QStringLiteral("process.db"));
    const QStringList args{QStringLiteral("--open-weblog"), file};
    for (int run = 0; run < 2; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitCode(), 0);
        if (run == 0) {
            QVERIFY2(out.contains("Databse is new"), qPrintable(out));
        } else {
            QVERIFY2(out.contains("Databse is up-to-date"), qPrintable(out));
            QVERIFY2(!out.contains("database Sql"), qPrintable(out));
            QVERIFY2(!out.contains("updated"), qPrintable(out));
        }
    }
    Inspector in(file);
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);
}

void tst_Migration::addedColumnKeepsRows()
{
    const QString file = path(QStringLiteral("items.db"));
    {
        ItemsV1 db;
        useSqliteFile(db, file);
        QVERIFY(db.open());
        for (const char *n : {"alpha", "beta"}) {
            auto *item = new ItemV1;
            item->setName(QString::fromLatin1(n));
            db.items()->append(item);
        }
        QCOMPARE(db.saveChanges(true), 2);
    }
    dispatchDeletions();
    messages.clear();
    {
        ItemsV2 db;
        useSqliteFile(db, file);
        QVERIFY(db.open());
        QVERIFY(messages.contains(QStringLiteral("Databse is changed")));
        QCOMPARE(db.calls, (QStringList{"databaseUpdated:1:2", "update2:2"}));
    }
    Inspector in(file);
    QVERIFY(in.db().record("items").contains("extra"));
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM items").toInt(), 2);
    QCOMPARE(in.scalar("SELECT name FROM items ORDER BY id").toString(), QStringLiteral("alpha"));
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 2);
    QCOMPARE(in.scalar("SELECT version FROM __change_logs ORDER BY id DESC").toString(),
             QStringLiteral("2"));
}

void tst_Migration::changedAndDroppedColumnsKeepRows()
{
    const QString file = path(QStringLiteral("rebuild.db"));
    {
        ItemsV2 db;
        useSqliteFile(db, file);
        QVERIFY(db.open());
        const QStringList names{QStringLiteral("it's"), QStringLiteral("naïve"), QString()};
        int extra = 7;
        for (const QString &n : names) {
            auto *item = new ItemV2;
            if (!n.isNull())
                item->setName(n);
            item->setExtra(extra++);
            db.items()->append(item);
        }
        QCOMPARE(db.saveChanges(true), 3);
    }
    dispatchDeletions();
    {
        ItemsV3 db;
        useSqliteFile(db, file);
        QVERIFY(db.open());
        // The rebuilt table takes names that the old length would not have declared.
        auto *item = new ItemV3;
        item->setName(QString(80, QLatin1Char('x')));
        db.items()->append(item);
        QCOMPARE(db.saveChanges(true), 1);
    }
    Inspector in(file);
    QVERIFY(!in.db().record("items").contains("extra"));
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM items").toInt(), 4);
    QSqlQuery q(in.db());
    QVERIFY(q.exec("SELECT id, name FROM items ORDER BY id"));
    QStringList names;
    QList<int> ids;
    while (q.next()) {
        ids << q.value(0).toInt();
        names << (q.value(1).isNull() ? QStringLiteral("<null>") : q.value(1).toString());
    }
    QCOMPARE(ids, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(names.mid(0, 3), (QStringList{"it's", "naïve", "<null>"}));
    const QString ddl = in.scalar("SELECT sql FROM sqlite_master WHERE name = 'items'").toString();
    QVERIFY2(ddl.contains("varchar(100)"), qPrintable(ddl));
}

void tst_Migration::failingDdlRecordsNothing()
{
    const QString file = path(QStringLiteral("failing.db"));
    {
        ItemsV1 db;
        useSqliteFile(db, file);
        QVERIFY(db.open());
    }
    {
        // A column of the coming version already exists: its ADD COLUMN must fail.
        Inspector in(file);
        QVERIFY(in.exec("ALTER TABLE items ADD COLUMN extra int"));
    }
    messages.clear();
    {
        ItemsV2 db;
        useSqliteFile(db, file);
        QVERIFY(!db.open());
        QVERIFY(db.calls.isEmpty());
        bool warned = false;
        for (const QString &m : qAsConst(messages))
            warned = warned || m.startsWith(QLatin1String("Unable update database, error = "));
        QVERIFY2(warned, qPrintable(messages.join('\n')));
    }
    Inspector in(file);
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 1);
    QCOMPARE(in.scalar("SELECT version FROM __change_logs").toString(), QStringLiteral("1"));
}

void tst_Migration::unreadableChangeLogAdoptsTables()
{
    const QString file = path(QStringLiteral("adopt.db"));
    {
        WeblogDatabase db;
        useSqliteFile(db, file);
        QVERIFY(db.open());
        auto *post = new Post;
        post->setTitle(QStringLiteral("kept"));
        db.posts()->append(post);
        QCOMPARE(db.saveChanges(true), 1);
    }
    dispatchDeletions();
    {
        Inspector in(file);
        QVERIFY(in.exec("UPDATE __change_logs SET data = 'this is { not json'"));
    }
    messages.clear();
    {
        WeblogDatabase db;
        useSqliteFile(db, file);
        QVERIFY(db.open());
        QVERIFY(messages.contains(QStringLiteral("Databse is new")));
        QVERIFY2(!messages.filter(QStringLiteral("The newest change-log row holds no JSON document")).isEmpty(),
                 qPrintable(messages.join('\n')));
        bool adopted = false;
        for (const QString &m : qAsConst(messages))
            adopted = adopted || (m.contains(QLatin1String("posts")) && m.contains(QLatin1String("exists")));
        QVERIFY2(adopted, qPrintable(messages.join('\n')));
    }
    Inspector in(file);
    QCOMPARE(in.scalar("SELECT title FROM posts").toString(), QStringLiteral("kept"));
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM __change_logs").toInt(), 2);
    const QJsonDocument doc = QJsonDocument::fromJson(
                in.scalar("SELECT data FROM __change_logs ORDER BY id DESC").toString().toUtf8());
    QVERIFY(doc.isObject());
}

void tst_Migration::failedSaveWritesNothing()
{
    const QString file = path(QStringLiteral("atomic.db"));
    WeblogDatabase db;
    useSqliteFile(db, file);
    QVERIFY(db.open());

    // Sets do not own their rows; the database object does here.
    QList<Post *> posts;
    for (int i = 0; i < 3; ++i) {
        auto *p = new Post(&db);
        // The second post has no title: NOT NULL rejects it.
        if (i != 1)
            p->setTitle(QStringLiteral("post %1").arg(i));
        p->setBody(QStringLiteral("body"));
        db.posts()->append(p);
        posts << p;
    }
    auto *comment = new Comment(posts[0]);
    comment->setId(QUuid::createUuid());
    comment->setMessage(QStringLiteral("child of the first post"));
    posts[0]->comments()->append(comment);

    QCOMPARE(db.saveChanges(false), -1);
    bool warned = false;
    for (const QString &m : qAsConst(messages))
        warned = warned || (m.contains(QLatin1String("posts")) && m.contains(QLatin1String("NOT NULL")));
    QVERIFY2(warned, qPrintable(messages.join('\n')));

    Inspector in(file);
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM posts").toInt(), 0);
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM comments").toInt(), 0);
    for (Post *p : qAsConst(posts)) {
        QCOMPARE(p->status(), Orv::Table::Added);
        QCOMPARE(p->id(), 0);
        QVERIFY(p->changedProperties().contains(QStringLiteral("body")));
    }
    QCOMPARE(comment->status(), Orv::Table::Added);

    posts[1]->setTitle(QStringLiteral("post 1"));
    // A row counts its own statement only, not its children's.
    QCOMPARE(db.saveChanges(false), 3);
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM posts").toInt(), 3);
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM comments").toInt(), 1);
    QCOMPARE(in.scalar("SELECT postId FROM comments").toInt(), posts[0]->id());
    for (Post *p : qAsConst(posts))
        QCOMPARE(p->status(), Orv::Table::FeatchedFromDB);
}

void tst_Migration::failedSaveInsideCallerTransaction()
{
    const QString file = path(QStringLiteral("outer.db"));
    WeblogDatabase db;
    useSqliteFile(db, file);
    QVERIFY(db.open());

    QVERIFY(db.transaction());
    auto *good = new Post(&db);
    good->setTitle(QStringLiteral("good"));
    db.posts()->append(good);
    QCOMPARE(db.saveChanges(false), 1);

    auto *bad = new Post(&db);
    bad->setBody(QStringLiteral("no title"));
    db.posts()->append(bad);
    QCOMPARE(db.saveChanges(false), -1);
    // The owner of the transaction decides; until then nothing is undone.
    QCOMPARE(good->status(), Orv::Table::FeatchedFromDB);
    QVERIFY(db.rollback());

    Inspector in(file);
    QCOMPARE(in.scalar("SELECT COUNT(*) FROM posts").toInt(), 0);
}

void tst_Migration::cleanUpAfterSuccessfulSave()
{
    const QString file = path(QStringLiteral("cleanup.db"));
    WeblogDatabase db;
    useSqliteFile(db, file);
    QVERIFY(db.open());
    QPointer<Post> saved = new Post;
    saved->setTitle(QStringLiteral("saved"));
    db.posts()->append(saved);
    QCOMPARE(db.saveChanges(true), 1);
    QCOMPARE(db.posts()->length(), 0);
    dispatchDeletions();
    QVERIFY(saved.isNull());
}

// Child mode: open a weblog file once and report through the log.
static int openWeblogChild(const QString &file)
{
    registerWeblogTypes();
    TrackedWeblog db;
    useSqliteFile(db, file);
    const bool ok = db.open();
    if (!db.calls.isEmpty())
        qInfo("updated %s", qPrintable(db.calls.join(',')));
    return ok ? 0 : 1;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--open-weblog") == 0)
        return openWeblogChild(QString::fromLocal8Bit(argv[2]));
    tst_Migration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_migration.moc"
