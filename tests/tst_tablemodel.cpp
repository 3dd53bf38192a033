// SPDX-License-Identifier: MIT
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <orv/database.h>
#include <orv/databasemodel.h>
#include <orv/tablemodel.h>
#include <orv/tableset.h>

#include "serverconfig.h"
#include "weblogtest.h"

using Orv::DatabaseModel;
using Orv::FieldModel;
using Orv::RelationModel;
using Orv::TableModel;

// Checks how table models are built from the class-info entries and properties of entity classes,
// how they are looked up, compared and written to JSON and back, and how a database model groups
// them. Small entity classes serve as declaration fixtures, and helper functions flatten a model
// into strings, so one comparison covers a table's columns, their order and its relations. One
// database is opened before the first test; its declared model is shared by the later tests, which
// change only copies of the table list. Log lines are captured during that opening alone and
// examined later. Heap-allocated models stay alive in a common list until the final cleanup, while
// tables of database models read from JSON are deleted by the test that read them.
class Master : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
public:
    Q_INVOKABLE explicit Master(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// The same declarations twice: once through the helper macros, once as plain
// class-info entries. Both must read into the same model.
class MacroItem : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)

    ORV_INFO(notnull, name, 0)
    ORV_LEN(name, 20)
    ORV_DISPLAY(name, "Full name")
    ORV_DECLARE_FIELD(QString, name, name, setName)

    ORV_LEN(note, many)
    ORV_DEFAULT_VALUE(note, hello)
    ORV_UNIQUE(note)
    ORV_DISPLAY(note, 'Remark')
    ORV_DECLARE_FIELD(QString, note, note, setNote)

    ORV_DISPLAY(flag, x)
    ORV_DECLARE_FIELD(bool, flag, flag, setFlag)

    ORV_INFO(field, loose, 0)
    ORV_LEN(ghost, 10)

    ORV_DECLARE_FOREIGN_KEY(Master, int, master, master, setMaster, masterId, masterId, setMasterId)

    Q_CLASSINFO("orv_info:fieldbad0", "field\nbad\n0")
    Q_CLASSINFO("fieldbad0", "field\nbad\n0")
    Q_CLASSINFO("orv_info::fieldtwo", "field\ntwo")
    Q_CLASSINFO("orv_info::fieldfour00", "field\nfour\n0\n0")
    Q_CLASSINFO("orv_info::lenname", "len\nname")
public:
    Q_INVOKABLE explicit MacroItem(QObject *parent = nullptr)
        : Orv::Table(parent), m_id(0), m_flag(false), m_masterId(0) {}
};

// Each valid entry's key is the prefix "orv_info::" followed by the parts of its value run
// together: "len\nname\n20" belongs to "orv_info::lenname20". entryParser() finds entries by these
// keys. The order of the "field" entries is the column order, so it has to follow MacroItem.
// Column types come from the properties: loose has an entry but no property, master a property but
// no "field" entry. The spelling "foregion_key" has to stay, because declarations() expects a
// relation from it.
class PlainItem : public Orv::Table
{
    Q_OBJECT
    Q_CLASSINFO("orv_info::primary_key_aiid0", "primary_key_ai\nid\n0")
    Q_CLASSINFO("orv_info::fieldid0", "field\nid\n0")
    Q_CLASSINFO("orv_info::notnullname0", "notnull\nname\n0")
    Q_CLASSINFO("orv_info::lenname20", "len\nname\n20")
    Q_CLASSINFO("orv_info::displayname\"Full name\"", "display\nname\n\"Full name\"")
    Q_CLASSINFO("orv_info::fieldname0", "field\nname\n0")
    Q_CLASSINFO("orv_info::lennotemany", "len\nnote\nmany")
    Q_CLASSINFO("orv_info::defnotehello", "def\nnote\nhello")
    Q_CLASSINFO("orv_info::uniquenote0", "unique\nnote\n0")
    Q_CLASSINFO("orv_info::displaynote'Remark'", "display\nnote\n'Remark'")
    Q_CLASSINFO("orv_info::fieldnote0", "field\nnote\n0")
    Q_CLASSINFO("orv_info::displayflagx", "display\nflag\nx")
    Q_CLASSINFO("orv_info::fieldflag0", "field\nflag\n0")
    Q_CLASSINFO("orv_info::fieldloose0", "field\nloose\n0")
    Q_CLASSINFO("orv_info::lenghost10", "len\nghost\n10")
    Q_CLASSINFO("orv_info::fieldmasterId0", "field\nmasterId\n0")
    Q_CLASSINFO("orv_info::foregion_keymasterMaster", "foregion_key\nmaster\nMaster")
    Q_CLASSINFO("orv_info:fieldbad0", "field\nbad\n0")
    Q_CLASSINFO("fieldbad0", "field\nbad\n0")
    Q_CLASSINFO("orv_info::fieldtwo", "field\ntwo")
    Q_CLASSINFO("orv_info::fieldfour00", "field\nfour\n0\n0")
    Q_CLASSINFO("orv_info::lenname", "len\nname")

    Q_PROPERTY(int id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString note READ note WRITE setNote)
    Q_PROPERTY(bool flag READ flag WRITE setFlag)
    Q_PROPERTY(Master *master READ master WRITE setMaster)
    Q_PROPERTY(int masterId READ masterId WRITE setMasterId)

public:
    Q_INVOKABLE explicit PlainItem(QObject *parent = nullptr) : Orv::Table(parent) {}

    int id() const { return m_id; }
    // The setters store the value first and then report the property by name. There is no
    // comparison with the old value, so setting an equal value reports a change as well.
    void setId(int v) { m_id = v; propertyChanged(QStringLiteral("id")); }
    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; propertyChanged(QStringLiteral("name")); }
    QString note() const { return m_note; }
    void setNote(const QString &v) { m_note = v; propertyChanged(QStringLiteral("note")); }
    bool flag() const { return m_flag; }
    void setFlag(bool v) { m_flag = v; propertyChanged(QStringLiteral("flag")); }
    Master *master() const { return m_master; }
    // The relation object is not a column, so unlike the other setters this one reports no change.
    void setMaster(Master *v) { m_master = v; }
    int masterId() const { return m_masterId; }
    void setMasterId(int v) { m_masterId = v; propertyChanged(QStringLiteral("masterId")); }

private:
    int m_id = 0;
    QString m_name;
    QString m_note;
    bool m_flag = false;
    Master *m_master = nullptr;
    int m_masterId = 0;
};

// The value "\n\n" splits into three empty parts, which makes it a well-formed entry with nothing
// in it. Only the static meta-object is used, by entryParser(); no table model is built from this
// class.
class EmptyParts : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("orv_info::", "\n\n")
};

// Only for the registry test, so that no other test has built a model of it before.
class RegistryItem : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
public:
    Q_INVOKABLE explicit RegistryItem(QObject *parent = nullptr) : Orv::Table(parent), m_id(0) {}
};

// Models are built from the type id of the entity pointer, not of the class itself.
// QMetaType::metaObjectForType() leads from that id to the meta-object with the entries and
// properties.
Q_DECLARE_METATYPE(Master *)
Q_DECLARE_METATYPE(MacroItem *)
Q_DECLARE_METATYPE(PlainItem *)
Q_DECLARE_METATYPE(RegistryItem *)

// One line per column, everything the model keeps about it.
static QString describe(const FieldModel *f)
{
    // The order of these checks is the order of the words in the text. An auto-increment key
    // therefore reads "pk ai", and the expected strings in the tests rely on that.
    QStringList flags;
    if (f->notNull)
        flags << QStringLiteral("notnull");
    if (f->isPrimaryKey)
        flags << QStringLiteral("pk");
    if (f->isAutoIncrement)
        flags << QStringLiteral("ai");
    if (f->isUnique)
        flags << QStringLiteral("unique");
    // typeToName has no name for Invalid (a column without property).
    const QString type = f->type == QVariant::Invalid ? QStringLiteral("<invalid>")
                                                      : QString::fromLatin1(QVariant::typeToName(f->type));
    // The type appears twice, once derived from the type id and once as the stored type name. They
    // can differ: a column read back from JSON shows "QString/" with nothing after the slash. A
    // null default is printed as <null> to keep it apart from an empty one. The last three texts
    // go in with a single arg() call, so a default value that looks like a place marker is not
    // replaced by the text after it.
    return QStringLiteral("%1 %2/%3 len=%4 def=%5 [%6] display=\"%7\"")
            .arg(f->name, type, f->typeName)
            .arg(f->length)
            .arg(f->defaultValue.isNull() ? QStringLiteral("<null>") : f->defaultValue,
                 flags.join(QLatin1Char(' ')), f->displayName);
}

// Gives one string per column in the order of the model, so comparing two lists checks the column
// order too.
static QStringList describe(const TableModel *t)
{
    QStringList lines;
    const QList<FieldModel *> fields = t->fields();
    for (const FieldModel *f : fields)
        lines << describe(f);
    return lines;
}

static QStringList describeKeys(const TableModel *t)
{
    QStringList lines;
    const QList<RelationModel *> keys = t->foregionKeys();
    for (const RelationModel *r : keys)
        lines << QStringLiteral("%1 %2 %3 %4 master=%5 slave=%6")
                 .arg(r->localColumn, r->localProperty, r->masterClassName, r->foreignColumn,
                      r->masterTable ? r->masterTable->name() : QStringLiteral("<none>"),
                      r->slaveTable ? r->slaveTable->name() : QStringLiteral("<none>"));
    return lines;
}

// The stored form of a database without the table-level key names, which are
// written but not read back.
static QJsonObject withoutKeyNames(QJsonObject json)
{
    // QJsonObject hands out copies of nested objects, so each changed object has to be inserted
    // again one level up. The argument is a copy as well, and the caller's object keeps its key
    // names.
    QJsonObject tables = json.value(QLatin1String("tables")).toObject();
    const QStringList names = tables.keys();
    for (const QString &name : names) {
        QJsonObject t = tables.value(name).toObject();
        t.remove(QLatin1String("primary_key"));
        t.remove(QLatin1String("auto_increment"));
        tables.insert(name, t);
    }
    json.insert(QLatin1String("tables"), tables);
    return json;
}

// Malformed text ends the whole run through qFatal(). Otherwise a typing error in a test would
// give an empty object and could pass for a table without columns.
static QJsonObject parse(const char *json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(error.errorString()));
    return doc.object();
}

// A Qt message handler is a plain function without a context argument, so what it collects and the
// handler it replaced have to be static.
static QStringList messages;
static QtMessageHandler previousHandler = nullptr;
// Keeps the messages of two logging categories and forwards every message, kept or not, so the
// normal test output stays complete. previousHandler is called without a null check and must be
// set before the first message arrives.
static void collect(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (context.category && (qstrcmp(context.category, "orv.schema") == 0
                             || qstrcmp(context.category, "orv.trace") == 0))
        messages << msg;
    previousHandler(type, context, msg);
}

class tst_TableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase() before and cleanupTestCase() after all other slots, and runs
    // the tests in the order of their declaration. A slot ending in _data supplies the rows for
    // the test of the same name.
    void initTestCase();
    void cleanupTestCase();

    void declarations_data();
    void declarations();
    void plainAndMacroDeclarationsAgree();
    void entryParser_data();
    void entryParser();
    void registry();
    void lookups();
    void tableJson();
    void tableJsonRoundTrip();
    void fieldAndRelationJson();
    void fieldEquality_data();
    void fieldEquality();
    void tableEquality();
    void toStringForm();

    void weblogDeclaredModel();
    void weblogTables_data();
    void weblogTables();
    void weblogRelations();
    void databaseModelJsonRoundTrip();
    void databaseModelEquality();
    void databaseModelSumAndRemove();
    void databaseModelRecord();

private:
    // The directory is removed when the test object is destroyed. That comes after
    // cleanupTestCase(), so the database object using a file in it is already gone.
    QTemporaryDir dir;
    // A pointer, because the object may only be created after the types are registered and the
    // message handler is in place, not together with the test object.
    WeblogDatabase *weblog = nullptr;
    // A copy of the messages from the first opening only; weblogDeclaredModel() counts them.
    QStringList openingMessages;
    // Table models the tests create with new. They are added right after construction, before the
    // first check that could leave the test early, and deleted in cleanupTestCase().
    QList<TableModel *> owned;
};

void tst_TableModel::initTestCase()
{
    QVERIFY(dir.isValid());
    registerWeblogTypes();
    qRegisterMetaType<Master *>();
    qRegisterMetaType<MacroItem *>();
    qRegisterMetaType<PlainItem *>();
    qRegisterMetaType<RegistryItem *>();

    // The declared model is read at the first opening of the class; its trace lines
    // are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.trace.debug=true"));
    // The filter rule and the handler have to be active before the database is opened, because the
    // reading of the declared model is traced only at that moment.
    messages.clear();
    previousHandler = qInstallMessageHandler(collect);
    weblog = new WeblogDatabase;
    // The result is kept and checked at the very end. QVERIFY returns from the function on
    // failure, which would otherwise leave the handler and the filter rule in force for everything
    // after it.
    const bool opened = openSqliteFile(*weblog, dir.filePath(QStringLiteral("weblog.db")));
    qInstallMessageHandler(previousHandler);
    openingMessages = messages;
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(opened);
}

void tst_TableModel::cleanupTestCase()
{
    // If initTestCase() stops at its first check, weblog is still null and the list is empty, and
    // both deletions do nothing.
    delete weblog;
    qDeleteAll(owned);
}

void tst_TableModel::declarations_data()
{
    // Both rows go through the same expectations, so a difference between the macros and the plain
    // entries shows up as one failing row.
    QTest::addColumn<int>("typeId");
    QTest::newRow("macros") << qMetaTypeId<MacroItem *>();
    QTest::newRow("plain entries") << qMetaTypeId<PlainItem *>();
}

void tst_TableModel::declarations()
{
    QFETCH(int, typeId);
    auto *t = new TableModel(typeId, QStringLiteral("items"));
    owned << t;

    QCOMPARE(t->name(), QStringLiteral("items"));
    QCOMPARE(t->typeId(), typeId);
    // The type id belongs to the pointer type, but the model's class name is that of the class,
    // without an asterisk.
    QCOMPARE(t->className(), QString::fromLatin1(QMetaType::metaObjectForType(typeId)->className()));

    // Columns in the order of their "field" entries; invalid entries (no prefix, two or
    // four parts) add nothing, a modifier of an undeclared name neither. "notnull" does
    // not read its value, a non-numeric "len" is 0, "display" drops one character at
    // each end. The relation property is no column; a column without property has no type.
    const QStringList expected{
        QStringLiteral("id int/int len=0 def=<null> [pk ai] display=\"id\""),
        QStringLiteral("name QString/QString len=20 def=<null> [notnull] display=\"Full name\""),
        QStringLiteral("note QString/QString len=0 def=hello [unique] display=\"Remark\""),
        QStringLiteral("flag bool/bool len=0 def=<null> [] display=\"\""),
        QStringLiteral("loose <invalid>/ len=0 def=<null> [] display=\"loose\""),
        QStringLiteral("masterId int/int len=0 def=<null> [] display=\"masterId\""),
    };
    // Worked cases for the display name: 'Remark' in single quotes becomes Remark just as a
    // double-quoted text would, and the lone x of flag has nothing left after both ends are cut.
    // Columns without a "display" entry, such as id and loose, show their own name. The length
    // "many" of note reads as 0.
    QCOMPARE(describe(t), expected);
    QCOMPARE(t->fieldsNames(), (QStringList{"id", "name", "note", "flag", "loose", "masterId"}));
    QCOMPARE(t->primaryKey(), QStringLiteral("id"));

    // The relation is listed under its key column masterId, with the property master beside it. No
    // database model is involved here, so there is nothing to link as the master table.
    QCOMPARE(describeKeys(t), QStringList{QStringLiteral("masterId master Master Master master=<none> slave=items")});
    QCOMPARE(t->foregionKeys().first()->slaveTable, t);
}

void tst_TableModel::plainAndMacroDeclarationsAgree()
{
    auto *macro = new TableModel(qMetaTypeId<MacroItem *>(), QStringLiteral("items"));
    auto *plain = new TableModel(qMetaTypeId<PlainItem *>(), QStringLiteral("items"));
    owned << macro << plain;
    // Equality ignores display names, key flags and relations, as fieldEquality_data() and
    // tableEquality() show. The text form and the relation are therefore compared separately
    // below.
    QVERIFY(*macro == *plain);
    QCOMPARE(macro->toJson(), plain->toJson());
    QCOMPARE(describe(macro), describe(plain));
    QCOMPARE(*macro->foregionKeys().first(), *plain->foregionKeys().first());
}

void tst_TableModel::entryParser_data()
{
    // The key is the name of a class-info entry, not its value. The last three columns matter only
    // for valid rows.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("len") << QByteArray("orv_info::lenname20") << true << "len" << "name" << "20";
    QTest::newRow("quoted display") << QByteArray("orv_info::displayname\"Full name\"") << true
                                    << "display" << "name" << "\"Full name\"";
    // An entry is judged by its prefix and its number of parts; whether the parts hold text makes
    // no difference.
    QTest::newRow("empty parts") << QByteArray("orv_info::") << true << "" << "" << "";
    // One colon is missing from the prefix. The value itself has three proper parts, so the prefix
    // alone makes this entry invalid.
    QTest::newRow("short prefix") << QByteArray("orv_info:fieldbad0") << false << "" << "" << "";
    QTest::newRow("no prefix") << QByteArray("fieldbad0") << false << "" << "" << "";
    // The value is "field\ntwo", one part short. The next row has one part too many, so exactly
    // three are accepted.
    QTest::newRow("two parts") << QByteArray("orv_info::fieldtwo") << false << "" << "" << "";
    QTest::newRow("four parts") << QByteArray("orv_info::fieldfour00") << false << "" << "" << "";
}

void tst_TableModel::entryParser()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, valid);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, value);

    // The entry with the bare prefix exists only in EmptyParts; the other keys are all found in
    // PlainItem.
    const QMetaObject &mo = key == "orv_info::" ? EmptyParts::staticMetaObject : PlainItem::staticMetaObject;
    // A key that matches no entry gives -1. The check stops the row there, before the index is
    // passed to classInfo().
    const int index = mo.indexOfClassInfo(key.constData());
    QVERIFY(index >= 0);

    // Out-arguments stay untouched on failure.
    QString k = QStringLiteral("k"), n = QStringLiteral("n"), v = QStringLiteral("v");
    QCOMPARE(orvClassInfoString(mo.classInfo(index), k, n, v), valid);
    if (valid) {
        // For the row with empty parts this also proves that success overwrites the starting
        // letters, here with empty strings.
        QCOMPARE(k, kind);
        QCOMPARE(n, name);
        QCOMPARE(v, value);
    } else {
        QCOMPARE(k, QStringLiteral("k"));
        QCOMPARE(n, QStringLiteral("n"));
        QCOMPARE(v, QStringLiteral("v"));
    }
}

void tst_TableModel::registry()
{
    const int id = qMetaTypeId<RegistryItem *>();
    QVERIFY(!TableModel::findByTypeId(id));

    // A model without table name stays out of the registry.
    auto *nameless = new TableModel(id, QString());
    owned << nameless;
    QVERIFY(!TableModel::findByTypeId(id));
    QVERIFY(!TableModel::allModels().contains(nameless));

    auto *first = new TableModel(id, QStringLiteral("first"));
    auto *second = new TableModel(id, QStringLiteral("second"));
    owned << first << second;
    // The first named model of a type keeps its place. A second one with the same type id neither
    // replaces it nor joins the list, although it was constructed normally.
    QCOMPARE(TableModel::findByTypeId(id), first);
    QCOMPARE(TableModel::findByClassName(QStringLiteral("RegistryItem")), first);
    QVERIFY(TableModel::allModels().contains(first));
    QVERIFY(!TableModel::allModels().contains(second));
    // Class names are matched with exact case.
    QVERIFY(!TableModel::findByClassName(QStringLiteral("registryitem")));

    // Entities find the first model too.
    RegistryItem row;
    // The row was given no model. It finds the registered one through its class, and since the key
    // is declared without auto-increment, the second answer is false.
    QCOMPARE(row.primaryKey(), QStringLiteral("id"));
    QVERIFY(!row.isPrimaryKeyAutoIncrement());

    // Models read from JSON are registered whatever their content.
    auto *fromJson = new TableModel(QJsonObject(), QStringLiteral("json"));
    owned << fromJson;
    QVERIFY(TableModel::allModels().contains(fromJson));
    QCOMPARE(fromJson->className(), QString());
    QCOMPARE(fromJson->typeId(), 0);

    QVERIFY(!TableModel::findByTypeId(-1));
    // The model read from JSON above is in the registry with an empty class name, yet a search for
    // an empty name does not return it.
    QVERIFY(!TableModel::findByClassName(QString()));
}

void tst_TableModel::lookups()
{
    const TableModel *comments = weblog->model().tableByName(QStringLiteral("comments"));
    QVERIFY(comments);

    // The table has six columns in declaration order, so 5 is the last valid index. An index past
    // either end gives null.
    QCOMPARE(comments->field(0)->name, QStringLiteral("id"));
    QCOMPARE(comments->field(5)->name, QStringLiteral("authorId"));
    QVERIFY(!comments->field(6));
    QVERIFY(!comments->field(-1));
    // Lookup by name returns the same object as lookup by index, not a copy. The name has to match
    // exactly, and post, the relation property, is not a column name.
    QCOMPARE(comments->field(QStringLiteral("postId")), comments->field(4));
    QVERIFY(!comments->field(QStringLiteral("postid")));
    QVERIFY(!comments->field(QStringLiteral("post")));

    // This lookup takes the class name of the master. Neither other case nor the table name users
    // is accepted.
    QCOMPARE(comments->foregionKey(QStringLiteral("User"))->localColumn, QStringLiteral("authorId"));
    QVERIFY(!comments->foregionKey(QStringLiteral("user")));
    QVERIFY(!comments->foregionKey(QStringLiteral("users")));
    // This lookup takes the local key column instead. The relation property post finds nothing,
    // though it belongs to the same relation.
    QCOMPARE(comments->foregionKeyByField(QStringLiteral("postId"))->localProperty, QStringLiteral("post"));
    QVERIFY(!comments->foregionKeyByField(QStringLiteral("post")));
    QVERIFY(!comments->foregionKeyByField(QStringLiteral("PostId")));

    const DatabaseModel m = weblog->model();
    QVERIFY(!m.tableByName(QStringLiteral("Posts")));
    QVERIFY(!m.tableByClassName(QStringLiteral("post")));
    // A class in a namespace is known only by its qualified name; the bare name finds nothing.
    QCOMPARE(m.tableByClassName(QStringLiteral("Orv::ChangeLogTable"))->name(), QStringLiteral("__change_logs"));
    QVERIFY(!m.tableByClassName(QStringLiteral("ChangeLogTable")));

    // No primary key: null, and not just empty.
    TableModel noKey(parse(R"({"fields": {"a": {"name": "a", "type": "int"}}})"), QStringLiteral("nokey"));
    QVERIFY(noKey.primaryKey().isNull());
}

void tst_TableModel::tableJson()
{
    const TableModel *posts = weblog->model().tableByName(QStringLiteral("posts"));
    QVERIFY(posts);
    // The table form leaves out what is not set: "len" appears only for the length 50 of title,
    // and "notnull" only when true. Keys are named once at table level and not in the columns. The
    // table's own name is absent too, so a reader has to supply it. The order of members does not
    // matter in this comparison.
    const QJsonObject expected = parse(R"({
        "fields": {
            "id": {"name": "id", "type": "int"},
            "title": {"name": "title", "type": "QString", "len": 50, "notnull": true},
            "saveDate": {"name": "saveDate", "type": "QDateTime"},
            "body": {"name": "body", "type": "QString"},
            "isPublic": {"name": "isPublic", "type": "bool"}
        },
        "foreign_keys": {},
        "primary_key": "id",
        "auto_increment": "id"
    })");
    QCOMPARE(posts->toJson(), expected);

    const TableModel *scores = weblog->model().tableByName(QStringLiteral("scores"));
    const QJsonObject keys = scores->toJson().value(QLatin1String("foreign_keys")).toObject();
    // Relations are stored under their local column and carry only names. The pointers to the
    // master and slave tables are not written.
    QCOMPARE(keys, parse(R"({
        "postId": {"localColumn": "postId", "localProperty": "post", "masterClassName": "Post", "foreignColumn": "Post"},
        "userId": {"localColumn": "userId", "localProperty": "user", "masterClassName": "User", "foreignColumn": "User"}
    })"));

    // A non-numeric length is no length; the default is kept, display and unique are not.
    auto *items = new TableModel(qMetaTypeId<MacroItem *>(), QStringLiteral("items"));
    owned << items;
    const QJsonObject note = items->toJson().value(QLatin1String("fields")).toObject()
            .value(QLatin1String("note")).toObject();
    QCOMPARE(note, parse(R"({"name": "note", "type": "QString", "def": "hello"})"));
    const QJsonObject name = items->toJson().value(QLatin1String("fields")).toObject()
            .value(QLatin1String("name")).toObject();
    QCOMPARE(name, parse(R"({"name": "name", "type": "QString", "len": 20, "notnull": true})"));
    // A column without property has a type without name.
    const QJsonObject loose = items->toJson().value(QLatin1String("fields")).toObject()
            .value(QLatin1String("loose")).toObject();
    QCOMPARE(loose, parse(R"({"name": "loose", "type": ""})"));
    // The type name after loose is empty, but the separating space is still written, hence the
    // space before the comma.
    QVERIFY(items->toString().contains(QLatin1String(", loose , masterId int")));
}

void tst_TableModel::tableJsonRoundTrip()
{
    auto *items = new TableModel(qMetaTypeId<MacroItem *>(), QStringLiteral("items"));
    // The name is passed again because the JSON of a table does not contain it.
    auto *back = new TableModel(items->toJson(), QStringLiteral("items"));
    owned << items << back;

    // Equal although the column order has changed and display names and key flags are lost, since
    // equality looks at none of these.
    QVERIFY(*items == *back);
    // Only the columns are compared here. The whole objects differ, because "primary_key" and
    // "auto_increment" are written but not read back.
    QCOMPARE(back->toJson().value(QLatin1String("fields")), items->toJson().value(QLatin1String("fields")));
    // Columns come back in alphabetical order, with what the JSON carries and no more.
    QCOMPARE(back->fieldsNames(), (QStringList{"flag", "id", "loose", "masterId", "name", "note"}));
    // The type is restored from its name, but typeName stays empty, so nothing follows the slash.
    QCOMPARE(describe(back->field(QStringLiteral("name"))),
             QStringLiteral("name QString/ len=20 def=<null> [notnull] display=\"\""));
    QCOMPARE(describe(back->field(QStringLiteral("note"))),
             QStringLiteral("note QString/ len=0 def=hello [] display=\"\""));
    QVERIFY(back->primaryKey().isNull());
    QCOMPARE(back->field(QStringLiteral("loose"))->type, QVariant::Invalid);

    // A relation read from JSON is linked to neither side, not even to the table it was read with.
    // The comparison below still succeeds, because relation equality leaves the links out.
    QCOMPARE(describeKeys(back), QStringList{QStringLiteral("masterId master Master Master master=<none> slave=<none>")});
    QCOMPARE(*back->foregionKeys().first(), *items->foregionKeys().first());

    // An unknown type name reads as Invalid.
    TableModel odd(parse(R"({"fields": {"a": {"name": "a", "type": "NoSuchType"}}})"), QStringLiteral("odd"));
    // The column itself is kept; only its type is lost.
    QCOMPARE(odd.field(0)->type, QVariant::Invalid);
}

void tst_TableModel::fieldAndRelationJson()
{
    const TableModel *users = weblog->model().tableByName(QStringLiteral("users"));
    const FieldModel *username = users->field(QStringLiteral("username"));

    // The stand-alone form writes every key.
    const QJsonObject json = username->toJson();
    // Unlike the table form, this one writes false flags and turns the null default into "". The
    // column read back still equals the original, because a null and an empty default count as
    // equal.
    QCOMPARE(json, parse(R"({"name": "username", "type": "QString", "len": 50, "notnull": true,
                             "auto_increment": false, "primary_key": false, "def": ""})"));
    const FieldModel back(json);
    QVERIFY(back == *username);
    QCOMPARE(back.type, QVariant::String);

    // "unique" is understood when reading, although the written form above does not contain it.
    const FieldModel key(parse(R"({"name": "id", "type": "QUuid", "primary_key": true,
                                   "auto_increment": true, "unique": true})"));
    QVERIFY(key.isPrimaryKey && key.isAutoIncrement && key.isUnique);
    QCOMPARE(key.type, QVariant::Uuid);
    QVERIFY(!key.notNull);
    QCOMPARE(key.length, 0);

    // The braces are needed: with parentheses, C++ would take this line as the declaration of a
    // function.
    const FieldModel empty{QJsonObject()};
    QCOMPARE(describe(&empty), QStringLiteral(" <invalid>/ len=0 def=<null> [] display=\"\""));
    const FieldModel plain;
    QCOMPARE(describe(&plain), describe(&empty));

    const RelationModel *author = weblog->model().tableByName(QStringLiteral("comments"))
            ->foregionKeyByField(QStringLiteral("authorId"));
    const RelationModel relation(author->toJson());
    QVERIFY(relation == *author);
    // Only names travel through the JSON, so both links start out null.
    QVERIFY(!relation.masterTable && !relation.slaveTable);
    RelationModel other(relation);
    other.localProperty = QStringLiteral("writer");
    QVERIFY(other != relation);
    // Assigning again undoes the changed property. The copy then gets a slave table that relation
    // does not have, and both still compare equal.
    other = relation;
    other.masterTable = nullptr;
    other.slaveTable = author->slaveTable;
    QVERIFY(other == relation);
}

void tst_TableModel::fieldEquality_data()
{
    // The text selects the branch in fieldEquality() that alters one member. A new row needs a
    // branch there, or the two columns stay identical.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("equal");
    QTest::newRow("name case") << "name" << true;
    QTest::newRow("type") << "type" << false;
    QTest::newRow("length") << "length" << false;
    QTest::newRow("default") << "default" << false;
    // Defaults are not part of a column's DDL, so none and '' need no migration.
    QTest::newRow("null default vs empty") << "emptydefault" << true;
    QTest::newRow("not null") << "notnull" << false;
    QTest::newRow("type name") << "typename" << true;
    QTest::newRow("key flags") << "flags" << true;
    QTest::newRow("display name") << "display" << true;
}

void tst_TableModel::fieldEquality()
{
    QFETCH(QString, change);
    QFETCH(bool, equal);

    // Both columns start the same, title with type String and length 50, and b then differs in one
    // respect per row. The flags row sets three members at once, as none of them counts.
    FieldModel a;
    a.name = QStringLiteral("title");
    a.type = QVariant::String;
    a.length = 50;
    FieldModel b = a;
    if (change == QLatin1String("name"))
        b.name = QStringLiteral("Title");
    else if (change == QLatin1String("type"))
        b.type = QVariant::ByteArray;
    else if (change == QLatin1String("length"))
        b.length = 51;
    else if (change == QLatin1String("default"))
        b.defaultValue = QStringLiteral("x");
    else if (change == QLatin1String("emptydefault"))
        b.defaultValue = QStringLiteral("");
    else if (change == QLatin1String("notnull"))
        b.notNull = true;
    else if (change == QLatin1String("typename"))
        b.typeName = QStringLiteral("QByteArray");
    else if (change == QLatin1String("flags"))
        b.isPrimaryKey = b.isAutoIncrement = b.isUnique = true;
    else if (change == QLatin1String("display"))
        b.displayName = QStringLiteral("Title");

    // Beyond the expected result, this checks that != is the exact opposite of == and that
    // swapping the two sides changes nothing.
    QCOMPARE(a == b, equal);
    QCOMPARE(a != b, !equal);
    QCOMPARE(b == a, equal);
}

void tst_TableModel::tableEquality()
{
    const TableModel lower(parse(R"({"fields": {"title": {"name": "title", "type": "QString"}}})"), QStringLiteral("t"));
    const TableModel upper(parse(R"({"fields": {"Title": {"name": "Title", "type": "QString"}}})"), QStringLiteral("t"));
    // The columns compare equal, but the tables look them up by exact name.
    QVERIFY(*lower.field(0) == *upper.field(0));
    // Since the exact name is used, a table that differs only in the case of a column counts as
    // changed even though the columns themselves compare equal.
    QVERIFY(lower != upper);
    QVERIFY(!(lower == upper));

    // Same columns, read from the other table's own JSON, so only the table name differs. Its case
    // counts, unlike that of a column name.
    const TableModel renamed(lower.toJson(), QStringLiteral("T"));
    QVERIFY(renamed != lower);

    const TableModel more(parse(R"({"fields": {"title": {"name": "title", "type": "QString"},
                                               "body": {"name": "body", "type": "QString"}}})"), QStringLiteral("t"));
    // Both directions are needed. A check that merely looked for each column of one table in the
    // other would accept lower against more, because title is present in both.
    QVERIFY(more != lower);
    QVERIFY(lower != more);

    // Foreign keys, class names and type ids are not compared.
    auto *declared = new TableModel(qMetaTypeId<MacroItem *>(), QStringLiteral("items"));
    owned << declared;
    QJsonObject json = declared->toJson();
    // Inserting under an existing key replaces the relations by an empty object. The table read
    // from it also has no class name or type id, so one comparison covers all three.
    json.insert(QLatin1String("foreign_keys"), QJsonObject());
    const TableModel withoutKeys(json, QStringLiteral("items"));
    QVERIFY(withoutKeys == *declared);
}

void tst_TableModel::toStringForm()
{
    const TableModel *posts = weblog->model().tableByName(QStringLiteral("posts"));
    QCOMPARE(posts->toString(),
             QStringLiteral("posts (id int, title QString, saveDate QDateTime, body QString, isPublic bool)"));
    const TableModel none(QJsonObject(), QStringLiteral("empty"));
    // A table without columns keeps its name and an empty pair of parentheses.
    QCOMPARE(none.toString(), QStringLiteral("empty ()"));
}

void tst_TableModel::weblogDeclaredModel()
{
    const DatabaseModel m = weblog->model();
    QStringList names;
    for (const TableModel *t : m)
        names << t->name();
    // This is the order of the declared model, not the alphabetical order that a model read from
    // JSON has.
    QCOMPARE(names, (QStringList{"__change_logs", "posts", "comments", "users", "scores"}));
    QCOMPARE(m.version(), QStringLiteral("1"));

    QStringList classNames;
    for (const TableModel *t : m)
        classNames << t->className();
    QCOMPARE(classNames, (QStringList{"Orv::ChangeLogTable", "Post", "Comment", "User", "Score"}));
    QCOMPARE(m.tableByName(QStringLiteral("posts"))->typeId(), qMetaTypeId<Post *>());

    // Entities find these very models.
    QCOMPARE(TableModel::findByClassName(QStringLiteral("Post")), m.tableByName(QStringLiteral("posts")));
    QCOMPARE(TableModel::findByTypeId(qMetaTypeId<Score *>()), m.tableByName(QStringLiteral("scores")));

    QCOMPARE(weblog->tableName(QStringLiteral("Post")), QStringLiteral("posts"));
    QCOMPARE(weblog->tableName(QStringLiteral("Orv::ChangeLogTable")), QStringLiteral("__change_logs"));
    // Master is a registered type but no table of this database, so the answer is a null string.
    QVERIFY(weblog->tableName(QStringLiteral("Master")).isNull());

    // One debug line per class-info entry of the database class, none about invalid ones.
    QCOMPARE(openingMessages.count(QStringLiteral("\"WeblogDatabase\"")), 5);
    // qAsConst() keeps the loop from detaching the list, which would copy it.
    for (const QString &msg : qAsConst(openingMessages))
        QVERIFY2(!msg.startsWith(QLatin1String("No valid table in")), qPrintable(msg));

    // A second object of the class shares the cached model.
    WeblogDatabase second;
    QVERIFY(openSqliteFile(second, dir.filePath(QStringLiteral("second.db"))));
    // Equality alone could hold for two separately built models. The pointer comparison below
    // shows that both database objects use the same table, even with different files.
    QVERIFY(second.model() == m);
    QCOMPARE(second.model().tableByName(QStringLiteral("posts")), m.tableByName(QStringLiteral("posts")));
}

void tst_TableModel::weblogTables_data()
{
    // The rows hold the text forms of describe() and describeKeys(), so a change to either format
    // has to be carried over here.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("posts") << "posts" << QStringList{
        "id int/int len=0 def=<null> [pk ai] display=\"id\"",
        "title QString/QString len=50 def=<null> [notnull] display=\"title\"",
        "saveDate QDateTime/QDateTime len=0 def=<null> [] display=\"saveDate\"",
        "body QString/QString len=0 def=<null> [] display=\"body\"",
        "isPublic bool/bool len=0 def=<null> [] display=\"isPublic\"",
    } << QStringList();

    // Both ends of each relation are linked here, in contrast to the stand-alone model in
    // declarations(). The QUuid key is a primary key without auto-increment.
    QTest::newRow("comments") << "comments" << QStringList{
        "id QUuid/QUuid len=0 def=<null> [pk] display=\"id\"",
        "message QString/QString len=0 def=<null> [] display=\"message\"",
        "saveDate QDateTime/QDateTime len=0 def=<null> [] display=\"saveDate\"",
        "point double/double len=0 def=<null> [] display=\"point\"",
        "postId int/int len=0 def=<null> [] display=\"postId\"",
        "authorId QUuid/QUuid len=0 def=<null> [] display=\"authorId\"",
    } << QStringList{
        "postId post Post Post master=posts slave=comments",
        "authorId author User User master=users slave=comments",
    };

    QTest::newRow("users") << "users" << QStringList{
        "id QUuid/QUuid len=0 def=<null> [pk] display=\"id\"",
        "username QString/QString len=50 def=<null> [notnull] display=\"username\"",
        "password QString/QString len=50 def=<null> [notnull] display=\"password\"",
    } << QStringList();

    QTest::newRow("scores") << "scores" << QStringList{
        "id int/int len=0 def=<null> [pk ai] display=\"id\"",
        "score int/int len=0 def=<null> [] display=\"score\"",
        "postId int/int len=0 def=<null> [] display=\"postId\"",
        "userId int/int len=0 def=<null> [] display=\"userId\"",
    } << QStringList{
        "postId post Post Post master=posts slave=scores",
        "userId user User User master=users slave=scores",
    };

    // This table comes from the library's own class. It is part of the declared model like the
    // others and is checked in the same way.
    QTest::newRow("change log") << "__change_logs" << QStringList{
        "id int/int len=0 def=<null> [pk ai] display=\"id\"",
        "data QString/QString len=0 def=<null> [] display=\"data\"",
        "version QString/QString len=0 def=<null> [] display=\"version\"",
        "owner QString/QString len=0 def=<null> [] display=\"owner\"",
    } << QStringList();
}

void tst_TableModel::weblogTables()
{
    QFETCH(QString, table);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, keys);

    const TableModel *t = weblog->model().tableByName(table);
    QVERIFY(t);
    QCOMPARE(describe(t), fields);
    QCOMPARE(describeKeys(t), keys);
}

void tst_TableModel::weblogRelations()
{
    DatabaseModel m = weblog->model();
    // The master comes first, the table holding the key column second. Post and Comment therefore
    // lead to postId in comments.
    RelationModel *r = m.relationByClassNames(QStringLiteral("Post"), QStringLiteral("Comment"));
    QVERIFY(r);
    QCOMPARE(r->localColumn, QStringLiteral("postId"));
    r = m.relationByTableNames(QStringLiteral("users"), QStringLiteral("comments"));
    QVERIFY(r);
    QCOMPARE(r->localColumn, QStringLiteral("authorId"));
    QCOMPARE(m.relationByTableNames(QStringLiteral("users"), QStringLiteral("scores"))->localColumn,
             QStringLiteral("userId"));

    // The order of the arguments matters: no key leads from Post to Comment, so the swapped call
    // finds nothing.
    QVERIFY(!m.relationByClassNames(QStringLiteral("Comment"), QStringLiteral("Post")));
    QVERIFY(!m.relationByClassNames(QStringLiteral("Post"), QStringLiteral("Nothing")));
    QVERIFY(!m.relationByClassNames(QStringLiteral("post"), QStringLiteral("Comment")));
    // The two lookups do not mix: the class name Post is not accepted where the table name posts
    // is expected.
    QVERIFY(!m.relationByTableNames(QStringLiteral("Post"), QStringLiteral("comments")));
    QVERIFY(!m.relationByTableNames(QStringLiteral("posts"), QStringLiteral("nothing")));

    // Relations of a model read back from JSON are not linked, so table names find nothing.
    DatabaseModel stored(m.toJson());
    QVERIFY(!stored.relationByTableNames(QStringLiteral("users"), QStringLiteral("comments")));
    // A database model does not delete its tables, as copies share the same pointers. Those read
    // from JSON belong to this test, while the tables of m must not be deleted here.
    qDeleteAll(stored);
}

void tst_TableModel::databaseModelJsonRoundTrip()
{
    const DatabaseModel m = weblog->model();
    QJsonObject json = m.toJson();
    QCOMPARE(json.value(QLatin1String("version")).toString(), QStringLiteral("1"));
    QCOMPARE(json.value(QLatin1String("tables")).toObject().keys(),
             (QStringList{"__change_logs", "comments", "posts", "scores", "users"}));
    QCOMPARE(json.value(QLatin1String("tables")).toObject().value(QLatin1String("posts")).toObject(),
             m.tableByName(QStringLiteral("posts"))->toJson());

    DatabaseModel back(json);
    DatabaseModel viaFromJson = DatabaseModel::fromJson(json);
    // Both ways of reading go through the same checks. The loop runs over pointers, so the two
    // objects themselves are examined and not copies.
    for (const DatabaseModel *read : {&back, &viaFromJson}) {
        QVERIFY(*read == m);
        QCOMPARE(read->version(), QStringLiteral("1"));
        QStringList names;
        for (const TableModel *t : *read)
            names << t->name();
        // JSON objects keep their keys sorted, so the declaration order is lost on the way
        // through.
        QCOMPARE(names, (QStringList{"__change_logs", "comments", "posts", "scores", "users"}));
        // Key flags are not restored, everything else comes back as written.
        QVERIFY(read->tableByName(QStringLiteral("posts"))->primaryKey().isNull());
        QCOMPARE(read->toJson(), withoutKeyNames(json));
    }
    // The conversion to QJsonObject has to give the same result as toJson().
    QCOMPARE(QJsonObject(back), withoutKeyNames(json));
    // Makes sure the original did contain a key name. Without it, withoutKeyNames() would have
    // nothing to remove and the comparisons above would say nothing about the lost keys.
    QVERIFY(json.value(QLatin1String("tables")).toObject().value(QLatin1String("posts")).toObject()
            .contains(QLatin1String("primary_key")));
    // Each of the two models was read separately and has its own tables, so both lists have to be
    // deleted.
    qDeleteAll(back);
    qDeleteAll(viaFromJson);

    // Tables of one name collapse into one member.
    DatabaseModel left = m;
    DatabaseModel twice = left + m;
    // The sum lists ten tables, five names twice each. Tables are stored under their names, so the
    // JSON has five members again.
    QCOMPARE(twice.toJson().value(QLatin1String("tables")), json.value(QLatin1String("tables")));
    // The sum carries no version.
    QCOMPARE(twice.toJson().value(QLatin1String("version")).toString(), QString());
}

void tst_TableModel::databaseModelEquality()
{
    const DatabaseModel m = weblog->model();

    // Holds the same table pointers in the opposite order and with another version. Neither the
    // order nor the version takes part in equality.
    DatabaseModel reversed;
    for (int i = m.count() - 1; i >= 0; --i)
        reversed.append(m.at(i));
    reversed.setVersion(QStringLiteral("99"));
    QVERIFY(reversed == m);
    QVERIFY(m == reversed);

    DatabaseModel fewer = m;
    QVERIFY(fewer.remove(QStringLiteral("users")));
    // Checked both ways, because all four remaining tables do occur in m; only the missing fifth
    // makes the difference.
    QVERIFY(!(fewer == m));
    QVERIFY(!(m == fewer));

    // Same count, one table replaced by another of the same name but other columns.
    QJsonObject json = m.toJson();
    QJsonObject tables = json.value(QLatin1String("tables")).toObject();
    QJsonObject posts = tables.value(QLatin1String("posts")).toObject();
    QJsonObject fields = posts.value(QLatin1String("fields")).toObject();
    QJsonObject title = fields.value(QLatin1String("title")).toObject();
    // The length goes from 50 to 51. Nested JSON objects are copies, so the change has to be
    // inserted again at each level, from the column outwards to the database.
    title.insert(QLatin1String("len"), 51);
    fields.insert(QLatin1String("title"), title);
    posts.insert(QLatin1String("fields"), fields);
    tables.insert(QLatin1String("posts"), posts);
    json.insert(QLatin1String("tables"), tables);
    DatabaseModel changed(json);
    // The number of tables and all names still match, so only a comparison of the columns can
    // reveal the difference.
    QVERIFY(!(changed == m));
    qDeleteAll(changed);
}

void tst_TableModel::databaseModelSumAndRemove()
{
    const DatabaseModel m = weblog->model();
    DatabaseModel left = m;
    DatabaseModel sum = left + m;
    QCOMPARE(sum.count(), 2 * m.count());
    // The sum is a plain concatenation of pointers and does not merge duplicates. With five tables
    // on each side it has ten entries, and index 5 is the first table again.
    QCOMPARE(sum.at(m.count()), m.at(0));
    QVERIFY(sum.version().isEmpty());
    QVERIFY(!(sum == m));

    DatabaseModel copy = m;
    QVERIFY(copy.remove(QStringLiteral("posts")));
    // The first call already took the table out, so the second finds nothing and returns false.
    // The next line shows that the name must match in case.
    QVERIFY(!copy.remove(QStringLiteral("posts")));
    QVERIFY(!copy.remove(QStringLiteral("Users")));
    QCOMPARE(copy.count(), m.count() - 1);
    QVERIFY(!copy.tableByName(QStringLiteral("posts")));
    // Removing takes the table out of the list only.
    QVERIFY(m.tableByName(QStringLiteral("posts")));
    QCOMPARE(m.tableByName(QStringLiteral("posts"))->name(), QStringLiteral("posts"));
}

void tst_TableModel::databaseModelRecord()
{
    QVERIFY(!DatabaseModel::modelByName(QStringLiteral("recorded")));
    {
        // The inner block ends the lives of these models before the record is asked again.
        DatabaseModel named(QStringLiteral("recorded"));
        // The address of the object itself is returned, not a copy, so a recorded model has to be
        // forgotten when it is destroyed.
        QCOMPARE(DatabaseModel::modelByName(QStringLiteral("recorded")), &named);
        DatabaseModel copy(named);
        // Making a copy does not take over the name; the original stays recorded.
        QCOMPARE(DatabaseModel::modelByName(QStringLiteral("recorded")), &named);

        DatabaseModel later(QStringLiteral("recorded"));
        // A newly constructed model with a name already in use replaces the earlier one in the
        // record, even though that one still exists.
        QCOMPARE(DatabaseModel::modelByName(QStringLiteral("recorded")), &later);
    }
    // Destroyed models are never handed out.
    QVERIFY(!DatabaseModel::modelByName(QStringLiteral("recorded")));

    // This is a local object, destroyed at the end of the function. deleteAllModels() may
    // therefore only drop it from the record; deleting it would destroy it twice. The lookup fails
    // although the object is still alive.
    DatabaseModel kept(QStringLiteral("kept"));
    DatabaseModel::deleteAllModels();
    QVERIFY(!DatabaseModel::modelByName(QStringLiteral("kept")));
}

// The moc output is included below because the classes with Q_OBJECT are defined in this source
// file and not in a header.
ORV_TEST_MAIN(tst_TableModel)

#include "tst_tablemodel.moc"
