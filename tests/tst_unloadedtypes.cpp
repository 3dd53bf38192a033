// SPDX-License-Identifier: MIT
// Declared types whose values this process cannot make. The program links Qt GUI
// for the polygon types' headers but calls none of its functions, and is linked
// with --as-needed, so Qt GUI is not loaded until a test loads it: reading a
// polygon property then has no handler to make the value, and crashed the save.
// The tests run in order: the ones without Qt GUI come first.

// Qt Test adds its helpers for windows and events when Qt GUI is linked, and they
// call into it: none of them here.
#undef QT_GUI_LIB

#include <QtCore/QCoreApplication>
#include <QtCore/QLibrary>
#include <QtCore/QScopedPointer>
#include <QtGui/QPolygon>
#include <QtGui/QPolygonF>
#include <QtSql/QSqlError>
#include <QtTest/QtTest>

#include <dlfcn.h>

#include <orv/database.h>
#include <orv/query.h>
#include <orv/sqldialects.h>
#include <orv/sqlitegenerator.h>
#include <orv/tableset.h>

#include "enginematrix.h"
#include "logcapture.h"
#include "weblogtest.h"

// A table with a key and one column of the type, in a database of its own.
#define SHAPE_TABLE(Name, Type)                                                    \
    class Name##Row : public Orv::Table                                            \
    {                                                                              \
        Q_OBJECT                                                                   \
        ORV_PRIMARY_AUTO_INCREMENT(id)                                             \
        ORV_DECLARE_FIELD(int, id, id, setId)                                      \
        ORV_DECLARE_FIELD(Type, value, value, setValue)                            \
    public:                                                                        \
        Q_INVOKABLE explicit Name##Row(QObject *parent = nullptr)                  \
            : Orv::Table(parent), m_id(0) {}                                       \
    };                                                                             \
    class Name##Store : public Orv::Database                                       \
    {                                                                              \
        Q_OBJECT                                                                   \
        ORV_DB_VERSION(1)                                                          \
        ORV_DECLARE_TABLE(Name##Row, Name)                                         \
    public:                                                                        \
        typedef Name##Row Row;                                                     \
        typedef Type Value;                                                        \
        Name##Store() { m_##Name = new Orv::TableSet<Name##Row>(this); }          \
        Orv::TableSet<Name##Row> *rows() const { return m_##Name; }                \
    };

// A value type of the application that nobody declared to the meta-type system.
struct Undeclared
{
    int n = 0;
    bool operator==(const Undeclared &other) const { return n == other.n; }
    bool operator!=(const Undeclared &other) const { return n != other.n; }
};

SHAPE_TABLE(polygons, QPolygon)
SHAPE_TABLE(polygonfs, QPolygonF)
SHAPE_TABLE(undeclareds, Undeclared)

namespace {

using Inspector = QScopedPointer<EngineConnection>;

// Whether Qt GUI is in the process; asked by its name, which references nothing of it.
bool guiLoaded()
{
    void *handle = dlopen(ORV_QT_GUI_SONAME, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// An SQLite dialect of the application's that gives every type a text column.
class TextForAnyTypeCodec : public Orv::SqliteCodec
{
public:
    using Orv::SqliteCodec::SqliteCodec;
    QString fieldType(Orv::FieldModel *field) const override
    {
        const QString type = Orv::SqliteCodec::fieldType(field);
        return type.isEmpty() ? QStringLiteral("text") : type;
    }
};

class TextForAnyTypeGenerator : public Orv::SqliteGenerator
{
public:
    explicit TextForAnyTypeGenerator(QObject *parent = nullptr)
        : Orv::SqliteGenerator(parent)
    {
        setCodec(new TextForAnyTypeCodec(this));
    }
};

template <typename T>
T sample();

template <>
QPolygon sample()
{
    return QPolygon({QPoint(0, 0), QPoint(4, 0), QPoint(4, 3)});
}

template <>
QPolygonF sample()
{
    return QPolygonF({QPointF(0.1, 0.2), QPointF(1.5, -2.25), QPointF(1.0 / 3, 7)});
}

} // namespace

class tst_UnloadedTypes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void guiTypeFailsOpen_data() { typeRows(); }
    void guiTypeFailsOpen();
    void undeclaredTypeFailsOpen();
    void guiTypeOpensOnceGuiIsLoaded_data() { typeRows(); }
    void guiTypeOpensOnceGuiIsLoaded();

private:
    static void typeRows();
    template <typename Store>
    void refuse(const QString &table, const QString &type);
    template <typename Store>
    void roundTrip();

    EngineMatrix engines;
};

void tst_UnloadedTypes::initTestCase()
{
    QVERIFY(engines.isValid());
    registerWeblogTypes();
    qRegisterMetaType<polygonsRow *>();
    qRegisterMetaType<polygonfsRow *>();
    qRegisterMetaType<undeclaredsRow *>();
}

void tst_UnloadedTypes::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

void tst_UnloadedTypes::typeRows()
{
    orvAddEngineColumn();
    QTest::addColumn<QString>("type");
    for (const OrvEngineKind &k : orvEngineKinds()) {
        for (const char *type : {"QPolygon", "QPolygonF"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(k.tag), QLatin1String(type))))
                    << QString::fromLatin1(k.driver) << QString::fromLatin1(type);
    }
}

template <typename Store>
void tst_UnloadedTypes::refuse(const QString &table, const QString &type)
{
    // A database the weblog made: the refused opening must leave it as it is.
    const QString name = engines.fresh();
    {
        WeblogDatabase weblog;
        engines.use(weblog, name);
        QVERIFY_SQL(weblog.database(), weblog.open());
    }

    Store db;
    engines.use(db, name);
    LogCapture log;
    const bool opened = db.open();
    const QSqlError error = db.lastError();
    // What the program does next: a save that reads the row's properties, which
    // crashed once the opening had let the type pass. Refused now, and nothing read.
    auto *row = new typename Store::Row(&db);
    row->setValue(sample<typename Store::Value>());
    db.rows()->append(row);
    QCOMPARE(db.saveChanges(false), -1);

    QVERIFY(!opened);
    const QString expected = QStringLiteral("Column %1.value has the type %2, whose values this process cannot "
                                            "make: Qt GUI, which makes them, is not loaded. Link the program "
                                            "with Qt5Gui and call any of its functions")
            .arg(table, type);
    QVERIFY2(error.text().startsWith(expected), qPrintable(error.text()));
    QCOMPARE(error.type(), QSqlError::UnknownError);
    QCOMPARE(log.texts(QtWarningMsg, "orv.schema"), QStringList{error.text()});
    QVERIFY(!db.isOpen());

    Inspector in(engines.inspect(name));
    QCOMPARE(in->tables(), (QStringList{"__change_logs", "comments", "posts", "scores", "users"}));
}

void tst_UnloadedTypes::guiTypeFailsOpen()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, type);
    // Without this, nothing below would show the fault.
    QVERIFY2(!guiLoaded(), "Qt GUI is loaded: the program references it, or the linker kept it");
    if (type == QLatin1String("QPolygon"))
        refuse<polygonsStore>(QStringLiteral("polygons"), type);
    else
        refuse<polygonfsStore>(QStringLiteral("polygonfs"), type);
}

// A dialect that gives the type a column lets the opening past the column types; a
// property of a type the meta-type system does not know would then read as null,
// and be saved as NULL. SQLite only: the application's dialect is one of SQLite.
void tst_UnloadedTypes::undeclaredTypeFailsOpen()
{
    Orv::SqlDialects::registerDialect(QStringLiteral("QSQLITE"),
                                      &Orv::SqlDialects::creator<TextForAnyTypeGenerator>);
    QTemporaryDir dir;
    undeclaredsStore db;
    LogCapture log;
    const bool opened = openSqliteFile(db, dir.filePath(QStringLiteral("undeclared.db")));
    Orv::SqlDialects::registerDialect(QStringLiteral("QSQLITE"), &Orv::SqlDialects::creator<Orv::SqliteGenerator>);
    QVERIFY(!opened);
    QCOMPARE(db.lastError().text(),
             QStringLiteral("Column undeclareds.value has the type Undeclared, whose values this process cannot "
                            "make: the type is not registered with the Qt meta-type system. Declare it with "
                            "Q_DECLARE_METATYPE(Undeclared) after its definition"));
    QCOMPARE(log.texts(QtWarningMsg, "orv.schema"), QStringList{db.lastError().text()});
}

template <typename Store>
void tst_UnloadedTypes::roundTrip()
{
    const typename Store::Value value = sample<typename Store::Value>();
    const QString name = engines.fresh();
    {
        Store db;
        engines.use(db, name);
        QVERIFY_SQL(db.database(), db.open());
        auto *row = new typename Store::Row(&db);
        row->setValue(value);
        db.rows()->append(row);
        QCOMPARE(db.saveChanges(false), 1);
    }
    Store db;
    engines.use(db, name);
    QVERIFY_SQL(db.database(), db.open());
    const QList<typename Store::Row *> rows = db.rows()->query()->toList();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0)->value(), value);
}

// The same process, once Qt GUI is loaded: the check follows what the process has,
// not what it had at its first opening.
void tst_UnloadedTypes::guiTypeOpensOnceGuiIsLoaded()
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(QString, type);
    QLibrary gui(QStringLiteral(ORV_QT_GUI_LIBRARY));
    QVERIFY2(gui.load(), qPrintable(gui.errorString()));
    QVERIFY(guiLoaded());
    if (type == QLatin1String("QPolygon"))
        roundTrip<polygonsStore>();
    else
        roundTrip<polygonfsStore>();
}

ORV_TEST_MAIN(tst_UnloadedTypes)

#include "tst_unloadedtypes.moc"
