// SPDX-License-Identifier: MIT
#include <QtCore/QFile>
#include <QtGui/QPolygon>
#include <QtGui/QPolygonF>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtCore/QVersionNumber>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <limits>

#include <orv/mysqlgenerator.h>
#include <orv/sqldialects.h>
#include <orv/sqlschemawriter.h>
#include <orv/postgresqlgenerator.h>
#include <orv/sqlitegenerator.h>
#include <orv/sqlservergenerator.h>
#include <orv/phrase.h>
#include <orv/tablemodel.h>
#include <orv/dbgeography.h>

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"
#include "serverconfig.h"
#include "weblogtest.h"

#include "schemasketch.h"
#include "serverprofile_p.h"

using namespace Orv;

namespace {

// The UTC offset PostgreSQL literals give a local time, as ISO text writes it.
QString localOffset(const QDateTime &local)
{
    // ISO text without milliseconds is 19 characters up to the seconds, so mid(19) leaves just the
    // zone part: "2018-03-02T10:20:30+01:00" gives "+01:00". The offset is taken at that very
    // moment, so summer time counts. At offset zero Qt turns the value into UTC and the result is
    // "Z", not "+00:00".
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate).mid(19);
}

// Exposes the expression renderer, which the commands use for WHERE and SET.
class SqliteProbe : public SqliteGenerator
{
public:
    using SqliteGenerator::SqliteGenerator;
    using SqlGeneratorBase::createConditionalPhrase;
    using SqlGeneratorBase::fromTableText;
};

// The condition renderer of any dialect's generator, which statements use.
struct ConditionRenderer : SqlGeneratorBase
{
    // Works on a generator of which just the base class is known, such as one made by
    // SqlDialects::create(). The two probe classes cannot help there, because they expose the
    // renderer on objects of their own type alone.
    static QString render(const SqlGeneratorBase &g, const PhraseData *d)
    {
        // Access to a protected member through a pointer to member is granted when it is named
        // through the deriving class, so the address is taken as
        // &ConditionRenderer::createConditionalPhrase. Its type still belongs to SqlGeneratorBase,
        // which is why it can be applied to g below. Naming it through SqlGeneratorBase would not
        // compile.
        QString (SqlGeneratorBase::*write)(const PhraseData *) const = &ConditionRenderer::createConditionalPhrase;
        return (g.*write)(d);
    }
};

// Gives the expression rows a second dialect to render with: SQL Server differs in its floating
// literals, in the remainder of a fraction and in date arithmetic, and those texts are compared
// without a whole statement around them.
class SqlServerProbe : public SqlServerGenerator
{
public:
    using SqlServerGenerator::SqlServerGenerator;
    using SqlGeneratorBase::createConditionalPhrase;
};

// Builds a column description by hand, without a model around it. The caller owns the result; the
// tests hold it in a QScopedPointer. A length of 0 stands for no length given, which is what turns
// varchar(50) into text in the expected types.
FieldModel *fieldOf(QVariant::Type type, int length = 0, bool autoIncrement = false,
                    const QString &name = QStringLiteral("f"))
{
    auto *f = new FieldModel;
    f->name = name;
    f->type = type;
    // The type is given twice, as a number and as Qt's name for it, so that the two agree as they
    // would in a model read from a class. For QVariant::String the name is "QString".
    f->typeName = QString::fromLatin1(QMetaType::typeName(type));
    f->length = length;
    f->isAutoIncrement = autoIncrement;
    return f;
}

} // namespace

// Checks the SQL texts of four dialect generators against literal expectations, without a server
// for three of them: a single SQLite file supplies the model and a real version. Qt Test runs the
// slots in the order declared, each with its _data() slot first, and the generators are shared by
// the whole run. A test that changes one, as sqliteMigration() and columnForms() do, has to put it
// back, or later rows compare texts made under other settings.
class tst_Generators : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first _data() slot. Several of those slots already call
    // the generators while they fill their tables, so the generators have to exist by then.
    void initTestCase();
    void cleanupTestCase();

    // Qt Test pairs a slot with the one named after it plus _data. The data slot fills a table,
    // and the test slot then runs once for each row, fetching the columns by name and type.
    void fieldType_data();
    void fieldType();
    void diff_data();
    void diff();
    void sqliteMigration_data();
    void sqliteMigration();
    void records_data();
    void records();
    void escapeValue_data();
    void escapeValue();
    void columnForms_data();
    void columnForms();
    void expressions_data();
    void expressions();
    void commands_data();
    void commands();
    void refusedConstructs_data();
    void refusedConstructs();
    void paging_data();
    void paging();
    void missingDatabase_data();
    void missingDatabase();
    void catalogName_data();
    void catalogName();
    void readValue_data();
    void readValue();
    void comparison_data();
    void comparison();
    // Has no data slot and so runs once. It is one long chain of checks, and the first that fails
    // returns from the function, so the checks after it do not run.
    void helpers();
    void batchOfOneShape_data();
    void batchOfOneShape();
    void features_data();
    void features();
    void batching_data();
    void batching();
    void sessionTexts_data();
    void sessionTexts();
    void likeTexts_data();
    void likeTexts();
    void errorKinds_data();
    void errorKinds();

private:
    // Maps the short dialect name in a data row to a shared generator. Rows carry the name and not
    // a pointer, which keeps the tables readable.
    SqlGeneratorBase *generator(const QString &dialect) const;

    // Removes the directory with the database file when the test object is destroyed. That comes
    // after cleanupTestCase() has deleted db, so the file is no longer held by it.
    QTemporaryDir dir;
    WeblogDatabase *db = nullptr;
    // Kept as the probe type and not as SqliteGenerator, because expressions_data() and helpers()
    // call members that are made public by the probe.
    SqliteProbe *sqlite = nullptr;
    PostgreSqlGenerator *psql = nullptr;
    MySqlGenerator *mysql = nullptr;
    SqlServerProbe *mssql = nullptr;
};

// Opens one SQLite database for its model and then sets up the four generators by hand in the way
// a connection does: first the model, then, for SQLite, the server version. A failed QVERIFY here
// returns early and Qt Test runs none of the test slots.
void tst_Generators::initTestCase()
{
    registerWeblogTypes();

    QVERIFY(dir.isValid());
    db = new WeblogDatabase;
    QVERIFY(openSqliteFile(*db, dir.filePath(QStringLiteral("weblog.db"))));

    sqlite = new SqliteProbe(db);
    psql = new PostgreSqlGenerator(db);
    mysql = new MySqlGenerator(db);
    mssql = new SqlServerProbe(db);
    // What the connection hands the generator it makes itself.
    for (SqlGeneratorBase *g : {static_cast<SqlGeneratorBase *>(sqlite), static_cast<SqlGeneratorBase *>(psql),
                                static_cast<SqlGeneratorBase *>(mysql), static_cast<SqlGeneratorBase *>(mssql)})
        g->setModel(db->model());
    // This probe did not open the connection, so it has no version of its own, and an unknown
    // version counts as older than 3.35. Without this line the "removed column" row of diff()
    // would get a table rebuild in place of ALTER TABLE ... DROP COLUMN.
    sqlite->setServerVersion(db->sqlGenertor()->serverVersion());
}

void tst_Generators::cleanupTestCase()
{
    // db starts as a null pointer, so this does nothing if initTestCase() stopped before creating
    // it.
    delete db;
}

// Picks the shared generator for a dialect name. The name "sqlite" is not compared: whatever
// matches none of the three names ends at the last line, so a misspelt dialect in a new row would
// be tested against SQLite.
SqlGeneratorBase *tst_Generators::generator(const QString &dialect) const
{
    if (dialect == QLatin1String("psql"))
        return psql;
    if (dialect == QLatin1String("mysql"))
        return mysql;
    if (dialect == QLatin1String("mssql"))
        return mssql;
    return sqlite;
}

// Fills one row per dialect, type, length and auto-increment flag. An empty expected type means
// that the dialect has no column type for it, as for QVariant::Map, or for an auto-increment
// qulonglong on PostgreSQL.
void tst_Generators::fieldType_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("autoIncrement");
    QTest::addColumn<QString>("expected");
    // What the declaration of a NOT NULL column f adds after NOT NULL.
    QTest::addColumn<QString>("declared");

    // The member declared has a default, so a row may leave it out. Just the MySQL date-time row
    // sets it, because its declaration goes on after NOT NULL.
    const struct {
        const char *dialect;
        QVariant::Type type;
        int length;
        bool autoIncrement;
        const char *expected;
        const char *declared = nullptr;
    } cases[] = {
        {"sqlite", QVariant::Bool, 0, false, "int"},
        {"sqlite", QVariant::Int, 0, true, "integer"},
        {"sqlite", QVariant::Double, 0, false, "real"},
        {"sqlite", QVariant::String, 50, false, "varchar(50)"},
        {"sqlite", QVariant::String, 0, false, "text"},
        {"sqlite", QVariant::ByteArray, 0, false, "blob"},
        {"sqlite", QVariant::Date, 0, false, "date"},
        {"sqlite", QVariant::Time, 0, false, "time"},
        {"sqlite", QVariant::DateTime, 0, false, "datetime"},
        {"sqlite", QVariant::Uuid, 0, false, "text"},
        {"sqlite", QVariant::UInt, 0, false, "integer"},
        {"sqlite", QVariant::LongLong, 0, false, "integer"},
        {"sqlite", QVariant::LongLong, 0, true, "integer"},
        {"sqlite", QVariant::ULongLong, 0, false, ""},
        {"sqlite", QVariant::Char, 0, false, "text"},
        {"sqlite", QVariant::Map, 0, false, ""},
        {"psql", QVariant::Bool, 0, false, "BOOLEAN"},
        {"psql", QVariant::Double, 0, false, "DOUBLE PRECISION"},
        {"psql", QVariant::Int, 0, true, "SERIAL"},
        {"psql", QVariant::Int, 0, false, "INTEGER"},
        {"psql", QVariant::LongLong, 0, true, "BIGSERIAL"},
        {"psql", QVariant::UInt, 0, false, "BIGINT"},
        {"psql", QVariant::LongLong, 0, false, "BIGINT"},
        {"psql", QVariant::ULongLong, 0, false, "NUMERIC(20)"},
        {"psql", QVariant::ULongLong, 0, true, ""},
        {"psql", QVariant::String, 50, false, "VARCHAR(50)"},
        {"psql", QVariant::String, 0, false, "TEXT"},
        {"psql", QVariant::ByteArray, 0, false, "BYTEA"},
        {"psql", QVariant::DateTime, 0, false, "TIMESTAMP WITH TIME ZONE"},
        {"psql", QVariant::Uuid, 0, false, "UUID"},
        {"psql", QVariant::PointF, 0, false, "POINT"},
        {"psql", QVariant::PolygonF, 0, false, "POLYGON"},
        {"psql", QVariant::Map, 0, false, ""},
        {"mysql", QVariant::Bool, 0, false, "BOOLEAN"},
        {"mysql", QVariant::Int, 0, true, "INT(4) AUTO_INCREMENT"},
        {"mysql", QVariant::Int, 0, false, "INT(4)"},
        {"mysql", QVariant::String, 0, false, "LONGTEXT"},
        {"mysql", QVariant::ByteArray, 0, false, "LONGBLOB"},
        // New columns hold UTC and say so; older ones hold local time.
        {"mysql", QVariant::DateTime, 0, false, "DATETIME(3)", " COMMENT 'UTC'"},
        {"mssql", QVariant::DateTime, 0, false, "DATETIMEOFFSET(3)"},
        {"mysql", QVariant::Uuid, 0, false, "VARCHAR(64)"},
        {"mysql", QVariant::LongLong, 0, false, "BIGINT"},
        {"mysql", QVariant::LongLong, 0, true, "BIGINT AUTO_INCREMENT"},
        {"mysql", QVariant::UInt, 0, false, "INT UNSIGNED"},
        {"mysql", QVariant::ULongLong, 0, false, "BIGINT UNSIGNED"},
        {"mysql", QVariant::Map, 0, false, ""},
        {"mssql", QVariant::Bool, 0, false, "BIT"},
        {"mssql", QVariant::Int, 0, true, "INT IDENTITY(1,1)"},
        {"mssql", QVariant::String, 0, false, "NVARCHAR(MAX)"},
        {"mssql", QVariant::String, 20, false, "NVARCHAR(20)"},
        {"mssql", QVariant::ByteArray, 16, false, "VARBINARY (16)"},
        {"mssql", QVariant::ByteArray, 0, false, "VARBINARY (MAX)"},
        {"mssql", QVariant::Uuid, 0, false, "UNIQUEIDENTIFIER"},
        {"mssql", QVariant::Point, 0, false, "NVARCHAR(MAX)"},
        {"mssql", QVariant::UInt, 0, false, "BIGINT"},
        {"mssql", QVariant::LongLong, 0, true, "BIGINT IDENTITY(1,1)"},
        {"mssql", QVariant::ULongLong, 0, false, "NUMERIC(20)"},
    };
    // The row name is put together from what tells the rows apart, for instance "sqlite
    // QString(50)" or "mysql int ai". Length and flag have to be in it because the same type
    // occurs with and without them. The temporary text behind qPrintable() lives until the end of
    // the whole statement, which is long enough for addRow().
    for (const auto &c : cases)
        QTest::addRow("%s %s%s%s", c.dialect, QMetaType::typeName(c.type),
                      c.length ? qPrintable(QStringLiteral("(%1)").arg(c.length)) : "",
                      c.autoIncrement ? " ai" : "")
                << QString::fromLatin1(c.dialect) << int(c.type) << c.length << c.autoIncrement
                << QString::fromLatin1(c.expected) << QString::fromLatin1(c.declared ? c.declared : "");
}

// Asks for the bare type first and then for the whole column declaration, using the same field.
// The declaration is built from the type that has just been confirmed, so a failure in the second
// comparison points at the declaration and not at the type.
void tst_Generators::fieldType()
{
    QFETCH(QString, dialect);
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(bool, autoIncrement);
    QFETCH(QString, expected);
    QFETCH(QString, declared);

    // The scoped pointer frees the field on the early returns too: QCOMPARE leaves the function
    // when it fails, and so does the check for an empty type below.
    QScopedPointer<FieldModel> f(fieldOf(QVariant::Type(type), length, autoIncrement));
    // An empty type is no warning here: opening refuses the schema, once, with the column's name.
    QCOMPARE(generator(dialect)->fieldType(f.data()), expected);

    // A type the dialect cannot store has no declaration a server takes; only the
    // declarations of the types it stores are pinned.
    if (expected.isEmpty())
        return;
    // Set after fieldType() has been compared, since the flag belongs to the declaration and not
    // to the type text.
    f->notNull = true;
    // For the MySQL date-time row the parts join to "f DATETIME(3) NOT NULL COMMENT 'UTC'".
    // Auto-increment is part of the type text, so it comes before NOT NULL: "f INT(4)
    // AUTO_INCREMENT NOT NULL".
    QCOMPARE(generator(dialect)->fieldDeclare(f.data()),
             QStringLiteral("f ") + expected + QStringLiteral(" NOT NULL") + declared);
}

// Models are written as short texts which sketchModel() turns into tables: a table name and a
// colon, then its columns as name and type. A length stands in parentheses, "!" means NOT NULL, "=
// value" gives a default, and ";" starts the next table.
void tst_Generators::diff_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("lastModel");
    QTest::addColumn<QString>("newModel");
    QTest::addColumn<QStringList>("expected");

    const QString posts = QStringLiteral("posts: id int, title QString(50)!, body QString");

    QTest::newRow("equal models") << "sqlite" << posts << posts << QStringList();
    // The columns come out in name order, n before name, although the sketch lists name first.
    // Expected texts for sketched tables have to be written in that order. Tables of the real
    // model keep their declared order, as helpers() shows.
    QTest::newRow("new table without key")
            << "sqlite" << posts << posts + QStringLiteral("; tags: name QString, n qlonglong!")
            << QStringList{QStringLiteral("CREATE TABLE tags \n(n integer NOT NULL,\nname text)")};
    // The name in a DROP is quoted in the style of the dialect, here with backticks, while CREATE
    // and ALTER TABLE write the table name bare.
    QTest::newRow("removed table")
            << "sqlite" << posts + QStringLiteral("; tags: name QString") << posts
            << QStringList{QStringLiteral("DROP TABLE `tags`")};
    QTest::newRow("added column")
            << "sqlite" << posts << posts + QStringLiteral(", summary QString(10)")
            << QStringList{QStringLiteral("ALTER TABLE posts ADD COLUMN summary varchar(10)")};
    // The connection's SQLite drops a column in place (3.35 and later).
    QTest::newRow("removed column")
            << "sqlite" << posts << QStringLiteral("posts: id int, title QString(50)!")
            << QStringList{QStringLiteral("ALTER TABLE posts DROP COLUMN `body`")};
    // SQLite changes no column in place: the table is rebuilt with its rows.
    QTest::newRow("changed length")
            << "sqlite" << posts << QStringLiteral("posts: id int, title QString(100)!, body QString")
            << QStringList{QStringLiteral("CREATE TABLE posts__rebuild \n(body text,\nid integer,\ntitle varchar(100) NOT NULL)"),
                           QStringLiteral("INSERT INTO posts__rebuild (body, id, title) SELECT `body`, `id`, `title` FROM posts"),
                           QStringLiteral("DROP TABLE posts"),
                           QStringLiteral("ALTER TABLE posts__rebuild RENAME TO posts")};
    // MySQL takes several changes in one ALTER TABLE, so a table gets a single statement with the
    // drops first, then the changed columns, then the new ones. The title column lost its "!" in
    // the new sketch, hence a MODIFY without NOT NULL.
    QTest::newRow("mysql several changes in one table")
            << "mysql" << posts << QStringLiteral("posts: id int, title QString(50), extra bool")
            << QStringList{QStringLiteral("ALTER TABLE posts \nDROP COLUMN `body`,\n"
                                          "MODIFY COLUMN title VARCHAR(50),\n"
                                          "ADD COLUMN extra BOOLEAN")};
    // The server folds bare names: Title is the column title, which stays as it is.
    QTest::newRow("psql case-only rename")
            << "psql" << posts << QStringLiteral("posts: id int, Title QString(50)!, body QString")
            << QStringList();
    // Here the table name and two column names differ in letter case, and still nothing is to be
    // done. Taking them for different names would drop and recreate columns together with their
    // contents.
    QTest::newRow("mysql case-only rename")
            << "mysql" << posts << QStringLiteral("Posts: id int, Title QString(50)!, BODY QString")
            << QStringList();
    // PostgreSQL changes one property of a column at a time. The column stays NOT NULL and this is
    // not said again, unlike in the MySQL MODIFY below. Text to longer text needs no USING clause.
    QTest::newRow("psql changed length")
            << "psql" << posts << QStringLiteral("posts: id int, title QString(100)!, body QString")
            << QStringList{QStringLiteral("ALTER TABLE posts \nALTER COLUMN title TYPE VARCHAR(100)")};
    QTest::newRow("psql not-null only")
            << "psql" << posts << QStringLiteral("posts: id int, title QString(50), body QString")
            << QStringList{QStringLiteral("ALTER TABLE posts \nALTER COLUMN title DROP NOT NULL")};
    // Two properties of one column change, so the statement has two ALTER COLUMN parts, NOT NULL
    // before the default. The default in the sketch is already an SQL literal with its quote
    // doubled, and it reaches the statement unchanged.
    QTest::newRow("psql not-null and default")
            << "psql" << QStringLiteral("posts: id int, title QString(50)") << QStringLiteral("posts: id int, title QString(50)! = 'it''s'")
            << QStringList{QStringLiteral("ALTER TABLE posts \nALTER COLUMN title SET NOT NULL,\n"
                                          "ALTER COLUMN title SET DEFAULT 'it''s'")};
    QTest::newRow("psql default dropped")
            << "psql" << QStringLiteral("posts: id int = 5") << QStringLiteral("posts: id int")
            << QStringList{QStringLiteral("ALTER TABLE posts \nALTER COLUMN id DROP DEFAULT")};
    // PostgreSQL does not turn text into a number by itself when a column changes its type. The
    // USING clause supplies the cast; without it the server would refuse the statement.
    QTest::newRow("psql type with cast")
            << "psql" << QStringLiteral("posts: id int, title QString(50)") << QStringLiteral("posts: id int, title qlonglong")
            << QStringList{QStringLiteral("ALTER TABLE posts \nALTER COLUMN title TYPE BIGINT USING title::BIGINT")};
    // The dropped column is quoted and the added one is bare, as in the other dialects. Both
    // changes share one statement, the drop first.
    QTest::newRow("psql dropped and added")
            << "psql" << posts << QStringLiteral("posts: id int, title QString(50)!, at QDateTime")
            << QStringList{QStringLiteral("ALTER TABLE posts \nDROP COLUMN \"body\",\nADD COLUMN at TIMESTAMP WITH TIME ZONE")};
    // MODIFY COLUMN replaces the whole definition of the column, so NOT NULL has to be repeated
    // even though just the length changed. Left out, the column would start to accept NULL.
    QTest::newRow("mysql changed length")
            << "mysql" << posts << QStringLiteral("posts: id int, title QString(100)!, body QString")
            << QStringList{QStringLiteral("ALTER TABLE posts \nMODIFY COLUMN title VARCHAR(100) NOT NULL")};
    // T-SQL writes ADD without the word COLUMN, while its DROP and ALTER forms have it.
    QTest::newRow("mssql added column")
            << "mssql" << posts << posts + QStringLiteral(", data QByteArray")
            << QStringList{QStringLiteral("ALTER TABLE posts ADD data VARBINARY (MAX)")};
    // T-SQL: ALTER COLUMN, and one ADD or DROP a statement.
    QTest::newRow("mssql several changes in one table")
            << "mssql" << posts << QStringLiteral("posts: id int, title QString(100)!, extra bool, n qlonglong")
            << QStringList{QStringLiteral("ALTER TABLE posts DROP COLUMN [body]"),
                           QStringLiteral("ALTER TABLE posts ALTER COLUMN title NVARCHAR(100) NOT NULL"),
                           QStringLiteral("ALTER TABLE posts ADD extra BIT"),
                           QStringLiteral("ALTER TABLE posts ADD n BIGINT")};
    QTest::newRow("mssql removed table")
            << "mssql" << posts + QStringLiteral("; tags: name QString") << posts
            << QStringList{QStringLiteral("DROP TABLE [tags]")};
}

void tst_Generators::diff()
{
    QFETCH(QString, dialect);
    QFETCH(QString, lastModel);
    QFETCH(QString, newModel);
    QFETCH(QStringList, expected);

    // For SQLite the answer depends on the version set in initTestCase(), so the rows that drop a
    // column in place need a linked SQLite of 3.35 or later. The versions before that are covered
    // by sqliteMigration(), which sets the version itself.
    QCOMPARE(generator(dialect)->diff(sketchModel(lastModel), sketchModel(newModel)), expected);
}

// Like diff_data(), but with the SQLite version as a further input, so that both ways of changing
// a table are tested whatever SQLite the test is linked with.
void tst_Generators::sqliteMigration_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("lastModel");
    QTest::addColumn<QString>("newModel");
    QTest::addColumn<QStringList>("expected");

    const QString posts = QStringLiteral("posts: body QString, id int, title QString(50)!");
    // The order of the four steps matters. The rows are copied while the old table still exists,
    // and the old table is dropped before the rename, because the name posts has to be free by
    // then.
    const QStringList rebuild{
        QStringLiteral("CREATE TABLE posts__rebuild \n(body text,\nid integer,\ntitle varchar(100) NOT NULL)"),
        QStringLiteral("INSERT INTO posts__rebuild (body, id, title) SELECT `body`, `id`, `title` FROM posts"),
        QStringLiteral("DROP TABLE posts"),
        QStringLiteral("ALTER TABLE posts__rebuild RENAME TO posts")};

    QTest::newRow("equal") << "3.35.0" << posts << posts << QStringList();
    QTest::newRow("new table") << "3.35.0"
            << posts << posts + QStringLiteral("; tags: name QString")
            << QStringList{QStringLiteral("CREATE TABLE tags \n(name text)")};
    QTest::newRow("removed table") << "3.35.0"
            << posts + QStringLiteral("; tags: name QString") << posts
            << QStringList{QStringLiteral("DROP TABLE `tags`")};
    // SQLite accepts one change in an ALTER TABLE, so three changes need three statements, the
    // drop before the two additions.
    QTest::newRow("one statement per column") << "3.35.0"
            << posts << QStringLiteral("posts: id int, title QString(50)!, a QString, b bool")
            << QStringList{QStringLiteral("ALTER TABLE posts DROP COLUMN `body`"),
                           QStringLiteral("ALTER TABLE posts ADD COLUMN a text"),
                           QStringLiteral("ALTER TABLE posts ADD COLUMN b int")};
    // The version can drop columns, yet a changed length still leads to a rebuild: DROP COLUMN in
    // place does not help when a column has to keep its contents under another type.
    QTest::newRow("changed length") << "3.35.0" << posts
            << QStringLiteral("posts: body QString, id int, title QString(100)!") << rebuild;
    // Before 3.35 SQLite drops no column in place; a version not read counts as old.
    const QStringList dropRebuild{
        QStringLiteral("CREATE TABLE posts__rebuild \n(id integer,\ntitle varchar(50) NOT NULL)"),
        QStringLiteral("INSERT INTO posts__rebuild (id, title) SELECT `id`, `title` FROM posts"),
        QStringLiteral("DROP TABLE posts"),
        QStringLiteral("ALTER TABLE posts__rebuild RENAME TO posts")};
    // The copy lists just id and title, the columns that both tables have. Leaving body out of the
    // INSERT and of the SELECT is what removes it.
    QTest::newRow("dropped column before 3.35")
            << "3.34.1" << posts << QStringLiteral("posts: id int, title QString(50)!") << dropRebuild;
    // The empty text becomes a null QVersionNumber. Treating that as an old version picks the
    // rebuild, which works on new and old SQLite alike.
    QTest::newRow("dropped column, version unknown")
            << "" << posts << QStringLiteral("posts: id int, title QString(50)!") << dropRebuild;
    // Adding a column that may be NULL needs no rebuild even on the older version; the limit of
    // 3.35 concerns the drop.
    QTest::newRow("added column before 3.35")
            << "3.34.1" << posts << posts + QStringLiteral(", a QString")
            << QStringList{QStringLiteral("ALTER TABLE posts ADD COLUMN a text")};
    // SQLite refuses to add a NOT NULL column that has no default, so this addition goes through a
    // new table as well. The copy names id alone, since the old table has no title to select.
    QTest::newRow("added not-null column") << "3.35.0"
            << QStringLiteral("posts: id int") << QStringLiteral("posts: id int, title QString!")
            << QStringList{QStringLiteral("CREATE TABLE posts__rebuild \n(id integer,\ntitle text NOT NULL)"),
                           QStringLiteral("INSERT INTO posts__rebuild (id) SELECT `id` FROM posts"),
                           QStringLiteral("DROP TABLE posts"),
                           QStringLiteral("ALTER TABLE posts__rebuild RENAME TO posts")};
    // SQLite takes Title for title: a change of letter case alone rebuilds nothing.
    QTest::newRow("case-only rename changes nothing") << "3.35.0"
            << posts << QStringLiteral("Posts: body QString, id int, Title QString(50)!")
            << QStringList();
}

// Sets the version of the shared SQLite generator for one call and puts the former one back at
// once.
void tst_Generators::sqliteMigration()
{
    QFETCH(QString, version);
    QFETCH(QString, lastModel);
    QFETCH(QString, newModel);
    QFETCH(QStringList, expected);

    // The version the connection reads from the server once it is open.
    const QVersionNumber known = sqlite->serverVersion();
    // An empty text gives a null version here, the state of a connection that has not read one.
    sqlite->setServerVersion(QVersionNumber::fromString(version));
    const QStringList actual = sqlite->migrationCommands(sketchModel(lastModel), sketchModel(newModel));
    // Restored before the comparison and not after it: a failing QCOMPARE returns from the
    // function, and the generator would go on with the version of this row.
    sqlite->setServerVersion(known);
    QCOMPARE(actual, expected);
}

// The statements are made while the table is filled, and the rows carry finished texts. The same
// object can therefore be changed between two rows, as modified and user are below, without
// affecting a row already added.
void tst_Generators::records_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    const QUuid uuid(QStringLiteral("{9f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}"));
    const QString uuidText = uuid.toString();

    // The title holds a quote, a backslash, a percent sign and a text that looks like the
    // generator's own [Class].column form. Whatever replaces such forms in a statement has to
    // leave them alone inside a literal.
    Post added;
    added.setTitle(QStringLiteral("It's \\ 100% [Post].title"));
    added.setPublic(true);
    // A new object whose setters have run counts as a row to insert. QCOMPARE works in a data slot
    // too; a failure ends the slot, and the rows below are not added.
    QCOMPARE(added.status(), Table::Added);
    // Columns that were not set are left out of the list, among them id, so the database makes the
    // key and fills in the defaults.
    QTest::newRow("insert, key left to the database")
            << sqlite->saveRecord(&added, QStringLiteral("posts"))
            << "INSERT INTO posts (title, isPublic) VALUES ('It''s \\ 100% [Post].title', 1)";
    // PostgreSQL hands the new key back from the INSERT itself. The clause depends on the table:
    // comments and users, which bring their own keys, get none in the rows further down.
    QTest::newRow("psql insert returns the key")
            << psql->saveRecord(&added, QStringLiteral("posts"))
            << "INSERT INTO posts (title, isPublic) VALUES ('It''s \\ 100% [Post].title', TRUE) RETURNING id";
    // A backslash starts an escape in a MySQL string, so it is doubled there. The other dialects
    // take it as an ordinary character and keep it single, as the rows around this one show. The
    // quote is doubled in each of the four.
    QTest::newRow("mysql insert doubles backslashes")
            << mysql->saveRecord(&added, QStringLiteral("posts"))
            << "INSERT INTO posts (title, isPublic) VALUES ('It''s \\\\ 100% [Post].title', 1)";
    // The N prefix makes the literal a Unicode string. Without it SQL Server converts the text to
    // the code page of the database and may lose characters.
    QTest::newRow("mssql insert")
            << mssql->saveRecord(&added, QStringLiteral("posts"))
            << "INSERT INTO posts (title, isPublic) VALUES (N'It''s \\ 100% [Post].title', 1)";

    // Nothing to write: every column takes its default.
    Post untouched;
    // No setter has run, so the status is set by hand; the list of changed columns stays empty.
    untouched.setStatus(Table::Added);
    QTest::newRow("insert of an untouched row")
            << sqlite->saveRecord(&untouched, QStringLiteral("posts"))
            << "INSERT INTO posts DEFAULT VALUES";
    QTest::newRow("psql insert of an untouched row")
            << psql->saveRecord(&untouched, QStringLiteral("posts"))
            << "INSERT INTO posts DEFAULT VALUES RETURNING id";
    // MySQL has no DEFAULT VALUES. An empty column list with an empty value list says the same
    // there.
    QTest::newRow("mysql insert of an untouched row")
            << mysql->saveRecord(&untouched, QStringLiteral("posts"))
            << "INSERT INTO posts () VALUES ()";
    QTest::newRow("mssql insert of an untouched row")
            << mssql->saveRecord(&untouched, QStringLiteral("posts"))
            << "INSERT INTO posts DEFAULT VALUES";
    Comment untouchedComment;
    untouchedComment.setStatus(Table::Added);
    // No RETURNING clause here, in contrast to posts: the database does not make the key of this
    // table, so there is nothing to read back.
    QTest::newRow("psql insert of an untouched row with its own key")
            << psql->saveRecord(&untouchedComment, QStringLiteral("comments"))
            << "INSERT INTO comments DEFAULT VALUES";

    User user;
    user.setId(uuid);
    user.setUsername(QStringLiteral("o'neil"));
    // The key was set and is written like any other column. toString() of a QUuid includes the
    // braces, and they become part of the stored text.
    QTest::newRow("insert with a key of its own")
            << sqlite->saveRecord(&user, QStringLiteral("users"))
            << "INSERT INTO users (id, username) VALUES ('" + uuidText + "', 'o''neil')";

    Post modified;
    modified.setId(5);
    modified.setStatus(Table::FeatchedFromDB);
    // The place markers %1 and %2 would be replaced if the statement were put together with
    // QString::arg() after the value had gone in. The expected texts below show that they survive.
    modified.setTitle(QStringLiteral("new name %1 %2"));
    modified.setPublic(false);
    // A UTC value makes the SQLite row below the same on every machine: its text ends in Z and
    // does not depend on the local zone.
    modified.setSaveDate(QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30), Qt::UTC));
    QDateTime localSaveDate(QDate(2018, 3, 2), QTime(10, 20, 30));
    // The object was marked as fetched, and the setters after that turned it into a modified one.
    // saveRecord() picks UPDATE by this status.
    QCOMPARE(modified.status(), Table::Modified);
    // The SET list follows the column order of the table and not the order of the setter calls:
    // isPublic was set before saveDate but is written after it. The key stays out of the list and
    // appears in the WHERE part.
    QTest::newRow("update writes literals as inserts do")
            << sqlite->saveRecord(&modified, QStringLiteral("posts"))
            << "UPDATE posts SET title='new name %1 %2', saveDate='2018-03-02T10:20:30Z', isPublic=0 WHERE id=5";
    // From here on the value is a local time, so the expected texts for PostgreSQL and SQL Server
    // are completed with localOffset() and fit the zone of the machine that runs the test.
    modified.setSaveDate(localSaveDate);
    QTest::newRow("psql update")
            << psql->saveRecord(&modified, QStringLiteral("posts"))
            << "UPDATE posts SET title='new name %1 %2', saveDate='2018-03-02 10:20:30"
               + localOffset(localSaveDate) + "', isPublic=FALSE WHERE id=5";
    // SQL Server's new columns take the offset too; MariaDB's the local time, where
    // the column is not known to hold UTC (columnForms() has the rest).
    QTest::newRow("mssql update")
            << mssql->saveRecord(&modified, QStringLiteral("posts"))
            << "UPDATE posts SET title=N'new name %1 %2', saveDate='2018-03-02T10:20:30"
               + localOffset(localSaveDate) + "', isPublic=0 WHERE id=5";
    // No offset is written here although the value is the same one: this MySQL generator has been
    // told of no UTC column, so it writes the plain local time.
    QTest::newRow("mysql update")
            << mysql->saveRecord(&modified, QStringLiteral("posts"))
            << "UPDATE posts SET title='new name %1 %2', saveDate='2018-03-02 10:20:30', isPublic=0 WHERE id=5";

    // The user still holds the id set earlier, but the UPDATE does not put it into the SET list. A
    // text key is compared as a quoted literal, while the integer key above is written bare.
    user.setStatus(Table::Modified);
    QTest::newRow("update of a row with a text key")
            << sqlite->saveRecord(&user, QStringLiteral("users"))
            << "UPDATE users SET username='o''neil' WHERE id='" + uuidText + "'";

    // DELETE writes the key in quotes even when it is an integer, so the expected text is id='5'
    // and not id=5 as in the UPDATE.
    modified.setStatus(Table::Deleted);
    QTest::newRow("delete") << sqlite->saveRecord(&modified, QStringLiteral("posts"))
                            << "DELETE FROM posts WHERE id='5'";
    user.setStatus(Table::Deleted);
    QTest::newRow("delete by text key") << sqlite->saveRecord(&user, QStringLiteral("users"))
                                        << "DELETE FROM users WHERE id='" + uuidText + "'";

    // A row that is the same as in the database needs no statement. The result is a null string,
    // and records() checks that it is null and not merely empty.
    modified.setStatus(Table::FeatchedFromDB);
    QTest::newRow("unchanged row") << sqlite->saveRecord(&modified, QStringLiteral("posts"))
                                   << QString();

    QTest::newRow("delete rows") << sqlite->deleteRecords(QStringLiteral("posts"), QString())
                                 << "DELETE FROM posts";
    // The class name in brackets is replaced by the quoted table name, once on each side of the
    // AND. The same characters inside the quoted text stay as they are, so the replacement has to
    // know where literals begin and end.
    QTest::newRow("delete rows where")
            << sqlite->deleteRecords(QStringLiteral("posts"),
                                     QStringLiteral("[Post].id > 3 AND [Post].title = '[Post].x'"))
            << "DELETE FROM posts WHERE `posts`.id > 3 AND `posts`.title = '[Post].x'";

    const TableModel *users = db->model().tableByName(QStringLiteral("users"));
    // Each column gets an alias made of table and column name. In a join both tables may have a
    // column called id, and the alias is what keeps users.id apart from posts.id in the result.
    QTest::newRow("records phrase")
            << sqlite->recordsPhrase(const_cast<TableModel *>(users))
            << "users.id AS [users.id], users.username AS [users.username], "
               "users.password AS [users.password]";
    QTest::newRow("psql records phrase")
            << psql->recordsPhrase(const_cast<TableModel *>(users))
            << "users.id AS \"users.id\", users.username AS \"users.username\", "
               "users.password AS \"users.password\"";
    QTest::newRow("mysql records phrase")
            << mysql->recordsPhrase(const_cast<TableModel *>(users))
            << "users.id AS `users.id`, users.username AS `users.username`, "
               "users.password AS `users.password`";
    // A null table gives a null text and no crash.
    QTest::newRow("no records phrase") << sqlite->recordsPhrase(nullptr) << QString();
}

// Compares texts that were made in records_data(); no generator is called here.
void tst_Generators::records()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
    // QCOMPARE takes a null QString and an empty one for equal. This second check tells "no
    // statement" from an empty statement.
    QCOMPARE(actual.isNull(), expected.isNull());
}

// Unlike records_data(), the rows carry the dialect and the value, and the literal is made in the
// test slot. A QVariant column is filled with explicit QVariant objects so that the exact type
// inside reaches the generator.
void tst_Generators::escapeValue_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    const QUuid uuid(QStringLiteral("{9f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}"));

    QTest::newRow("invalid") << "sqlite" << QVariant() << "NULL";
    QTest::newRow("psql invalid") << "psql" << QVariant() << "NULL";
    QTest::newRow("true") << "sqlite" << QVariant(true) << "1";
    QTest::newRow("false") << "sqlite" << QVariant(false) << "0";
    QTest::newRow("psql true") << "psql" << QVariant(true) << "TRUE";
    QTest::newRow("int") << "sqlite" << QVariant(-42) << "-42";
    // The lowest qlonglong has no positive counterpart of the same type, so code that negates it
    // to write the sign would go wrong. The digits have to come out whole.
    QTest::newRow("qlonglong min") << "sqlite" << QVariant(std::numeric_limits<qlonglong>::min())
                                   << "-9223372036854775808";
    // The literal is written although SQLite has no integer that large. Refusing the value is the
    // task of storeError(), which helpers() checks with the same number.
    QTest::newRow("qulonglong max") << "sqlite" << QVariant(std::numeric_limits<qulonglong>::max())
                                    << "18446744073709551615";
    // Every integer type is its number; a char too, not its character.
    QTest::newRow("short") << "sqlite" << QVariant::fromValue(short(-7)) << "-7";
    QTest::newRow("ushort") << "psql" << QVariant::fromValue(ushort(65535)) << "65535";
    QTest::newRow("long") << "mysql" << QVariant::fromValue(long(-7)) << "-7";
    // An unsigned long has 32 or 64 bits depending on the platform, so the expected digits are
    // computed and not written out.
    QTest::newRow("ulong max") << "mssql" << QVariant::fromValue(std::numeric_limits<ulong>::max())
                               << QString::number(std::numeric_limits<ulong>::max());
    QTest::newRow("char") << "sqlite" << QVariant::fromValue(char('A')) << "65";
    QTest::newRow("signed char") << "psql" << QVariant::fromValue(qint8(-128)) << "-128";
    QTest::newRow("unsigned char") << "mysql" << QVariant::fromValue(quint8(255)) << "255";
    QTest::newRow("double") << "sqlite" << QVariant(0.1) << "0.1";
    // The 17 significant digits are enough to read back exactly the same double. A shorter text
    // for the largest double could be rounded to a neighbour or beyond the range.
    QTest::newRow("double max") << "sqlite" << QVariant(std::numeric_limits<double>::max())
                                << "1.7976931348623157e+308";
    QTest::newRow("string") << "sqlite" << QVariant(QStringLiteral("it's")) << "'it''s'";
    // A null QString is written as an empty text. In contrast, an invalid QVariant and a null
    // QByteArray become NULL.
    QTest::newRow("null string") << "sqlite" << QVariant(QString()) << "''";
    // The character is a single quote. Doubled and put between quotes it gives four quotes in a
    // row.
    QTest::newRow("char") << "sqlite" << QVariant(QChar(QLatin1Char('\''))) << "''''";
    QTest::newRow("mssql string") << "mssql" << QVariant(QStringLiteral("it's")) << "N'it''s'";
    // The value is a, backslash, quote, b. Both special characters are doubled, each by its own
    // rule, which gives 'a\\''b' in the statement. Doubling the quote alone would leave the
    // backslash to take the first quote with it.
    QTest::newRow("mysql backslash") << "mysql" << QVariant(QStringLiteral("a\\'b")) << "'a\\\\''b'";
    QTest::newRow("psql backslash") << "psql" << QVariant(QStringLiteral("a\\b")) << "'a\\b'";
    QTest::newRow("string list") << "sqlite" << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b'")})
                                 << "('a', 'b''')";
    // Inside a list the numbers are quoted by this function. The In condition writes its items in
    // another way, bare, as the "in" row of expressions_data() shows.
    QTest::newRow("number list") << "sqlite" << QVariant(QVariantList{1, 2}) << "('1', '2')";
    QTest::newRow("date") << "sqlite" << QVariant(QDate(2018, 3, 2)) << "'2018-03-02'";
    QTest::newRow("time") << "sqlite" << QVariant(QTime(7, 8, 9)) << "'07:08:09'";
    QTest::newRow("local date-time")
            << "sqlite" << QVariant(QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9)))
            << "'2018-03-02T07:08:09'";
    // The offset is given in seconds: -5400 is an hour and a half behind UTC and is written as
    // -01:30. A plain local time, one row up, gets no offset on SQLite.
    QTest::newRow("date-time with offset")
            << "sqlite" << QVariant(QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9), Qt::OffsetFromUTC, -5400))
            << "'2018-03-02T07:08:09-01:30'";
    // Servers whose date-time columns keep no zone get the local wall-clock time.
    const QDateTime local(QDate(2018, 3, 2), QTime(7, 8, 9));
    // PostgreSQL gets its offset as well: a TIMESTAMP column drops it, one WITH TIME
    // ZONE keeps the moment.
    QTest::newRow("psql local date-time") << "psql" << QVariant(local)
                                          << "'2018-03-02 07:08:09" + localOffset(local) + "'";
    // The UTC value is first turned into local time and then written with the local offset, so the
    // moment stays the same. On a machine one hour ahead of UTC the text is '2018-03-02
    // 08:08:09.891+01:00'.
    QTest::newRow("psql UTC date-time with msecs")
            << "psql" << QVariant(QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9, 891), Qt::UTC))
            << "'" + QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9, 891), Qt::UTC).toLocalTime()
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
               + localOffset(QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9, 891), Qt::UTC).toLocalTime()) + "'";
    // Milliseconds are padded to three digits: 50 becomes .050, since .50 would mean half a
    // second. They are written when they are not zero, as the plain "time" row shows.
    QTest::newRow("time with msecs") << "sqlite" << QVariant(QTime(7, 8, 9, 50)) << "'07:08:09.050'";
    QTest::newRow("sqlite date-time with msecs")
            << "sqlite" << QVariant(local.addMSecs(891)) << "'2018-03-02T07:08:09.891'";
    QTest::newRow("mysql local date-time") << "mysql" << QVariant(local) << "'2018-03-02 07:08:09'";
    QTest::newRow("mysql date-time with msecs")
            << "mysql" << QVariant(local.addMSecs(250)) << "'2018-03-02 07:08:09.250'";
    QTest::newRow("psql null date-time") << "psql" << QVariant(QDateTime()) << "NULL";
    // SQLite columns take any text, so a null date-time is an empty text there and not NULL, and
    // the same goes for a null date and a null time further down. The three servers get NULL.
    QTest::newRow("sqlite null date-time") << "sqlite" << QVariant(QDateTime()) << "''";
    // The servers take no empty text for a date or a time either.
    QTest::newRow("psql date") << "psql" << QVariant(QDate(2018, 3, 2)) << "'2018-03-02'";
    QTest::newRow("psql time") << "psql" << QVariant(QTime(7, 8, 9)) << "'07:08:09'";
    QTest::newRow("mysql date") << "mysql" << QVariant(QDate(2018, 3, 2)) << "'2018-03-02'";
    QTest::newRow("mysql time") << "mysql" << QVariant(QTime(7, 8, 9)) << "'07:08:09'";
    QTest::newRow("psql null date") << "psql" << QVariant(QDate()) << "NULL";
    QTest::newRow("psql null time") << "psql" << QVariant(QTime()) << "NULL";
    QTest::newRow("mysql null date") << "mysql" << QVariant(QDate()) << "NULL";
    QTest::newRow("mysql null time") << "mysql" << QVariant(QTime()) << "NULL";
    QTest::newRow("sqlite null date") << "sqlite" << QVariant(QDate()) << "''";
    QTest::newRow("sqlite null time") << "sqlite" << QVariant(QTime()) << "''";
    // SQL Server would read an empty text as 1900-01-01 or midnight.
    QTest::newRow("mssql date") << "mssql" << QVariant(QDate(2018, 3, 2)) << "'2018-03-02'";
    QTest::newRow("mssql time") << "mssql" << QVariant(QTime(7, 8, 9)) << "'07:08:09'";
    // DATETIMEOFFSET takes the offset, so that the hour the clocks repeat keeps both moments.
    QTest::newRow("mssql date-time") << "mssql" << QVariant(local)
                                     << "'2018-03-02T07:08:09" + localOffset(local) + "'";
    // Built like the PostgreSQL row with milliseconds, with a T between date and time in place of
    // the space.
    QTest::newRow("mssql UTC date-time with msecs")
            << "mssql" << QVariant(QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9, 891), Qt::UTC))
            << "'" + QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9, 891), Qt::UTC).toLocalTime()
                     .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
               + localOffset(QDateTime(QDate(2018, 3, 2), QTime(7, 8, 9, 891), Qt::UTC).toLocalTime()) + "'";
    QTest::newRow("mssql null date") << "mssql" << QVariant(QDate()) << "NULL";
    QTest::newRow("mssql null time") << "mssql" << QVariant(QTime()) << "NULL";
    QTest::newRow("mssql null date-time") << "mssql" << QVariant(QDateTime()) << "NULL";
    // This variant has a type but no value, which is a different state from one that holds a null
    // QDateTime. Both have to end as NULL.
    QTest::newRow("mssql null date-time of no value")
            << "mssql" << QVariant(QVariant::DateTime) << "NULL";
    QTest::newRow("uuid") << "sqlite" << QVariant(uuid) << "'{9f1c3e2a-5b7d-4c8e-a1f0-0123456789ab}'";
    // Points are text where the engine has no geometric type the driver reads back.
    QTest::newRow("point") << "sqlite" << QVariant(QPoint(3, -4)) << "'POINT(3 -4)'";
    QTest::newRow("pointf") << "sqlite" << QVariant(QPointF(1.5, 2)) << "'POINT(1.5 2)'";
    QTest::newRow("mysql pointf") << "mysql" << QVariant(QPointF(1.5, 2))
                                  << "ST_GeomFromText('POINT(1.5 2)')";
    // PostgreSQL has a point type of its own, so the value is written with its point() function
    // and not as a text.
    QTest::newRow("psql pointf") << "psql" << QVariant(QPointF(1.5, 0.1)) << "point(1.5, 0.1)";
    QTest::newRow("mssql point") << "mssql" << QVariant(QPoint(3, 4)) << "N'POINT(3 4)'";
    // The last corner does not repeat the first one. The expected texts list exactly these three
    // points, so no closing point is added.
    const QPolygonF triangle({QPointF(0, 0), QPointF(1.25, 0), QPointF(1, 1)});
    QTest::newRow("sqlite polygon") << "sqlite" << QVariant(triangle) << "'POLYGON((0 0,1.25 0,1 1))'";
    QTest::newRow("psql polygon") << "psql" << QVariant(triangle) << "polygon '((0,0),(1.25,0),(1,1))'";
    // The integer polygon is written as a line string on MySQL, which may stay open; a polygon in
    // this text form would need its first point repeated at the end.
    QTest::newRow("mysql polygon") << "mysql" << QVariant(QPolygon({QPoint(0, 0), QPoint(2, 0), QPoint(2, 3)}))
                                   << "ST_GeomFromText('LINESTRING(0 0,2 0,2 3)')";
    QTest::newRow("mssql polygon") << "mssql" << QVariant(triangle) << "N'POLYGON((0 0,1.25 0,1 1))'";
    Orv::DbGeography berlin;
    berlin.setLongitude(13.404954);
    berlin.setLatitude(52.520008);
    // In SQLite a geography is a plain text, longitude before latitude, parted by a comma.
    QTest::newRow("sqlite geography") << "sqlite" << QVariant::fromValue(berlin) << "'13.404954,52.520008'";
    // Longitude comes first in the point text, as in the MySQL row after it. The reference system
    // 4326 is given inside the text here and as a second argument there.
    QTest::newRow("psql geography") << "psql" << QVariant::fromValue(berlin)
                                    << "ST_GeogFromText('SRID=4326;POINT(13.404954 52.520008)')";
    QTest::newRow("mysql geography") << "mysql" << QVariant::fromValue(berlin)
                                     << "ST_GeomFromText('POINT(13.404954 52.520008)', 4326)";
    // Latitude first.
    QTest::newRow("mssql geography") << "mssql" << QVariant::fromValue(berlin)
                                     << "geography::Point(52.520008, 13.404954, 4326)";
    // Small coordinates come out with an exponent, as Qt writes numbers. Whatever reads a point
    // text back has to accept that form; readValue_data() has a row for it.
    QTest::newRow("mssql pointf") << "mssql" << QVariant(QPointF(-0.5, 1e-7)) << "N'POINT(-0.5 1e-07)'";
    // Where the server keeps them.
    QTest::newRow("psql NaN") << "psql" << QVariant(qQNaN()) << "'NaN'::double precision";
    // PostgreSQL has no bare number for infinity, so a quoted word is cast to the type.
    QTest::newRow("psql infinity") << "psql" << QVariant(qInf()) << "'Infinity'::double precision";
    // A bare -0 would be the integer zero and lose its sign; the cast from text keeps it.
    QTest::newRow("psql minus zero") << "psql" << QVariant(-0.0) << "'-0'::double precision";
    // The number is far outside the range of a double, and SQLite reads it as minus infinity. It
    // has no word for the value itself.
    QTest::newRow("sqlite infinity") << "sqlite" << QVariant(-qInf()) << "-9e999";
    // The bytes include a zero and values above 127. Hexadecimal digits carry them through a
    // statement text, where raw bytes would be cut off or converted.
    const QVariant blob(QByteArray::fromHex("00ff7f27"));
    QTest::newRow("blob") << "sqlite" << blob << "X'00ff7f27'";
    QTest::newRow("mysql blob") << "mysql" << blob << "X'00ff7f27'";
    QTest::newRow("psql blob") << "psql" << blob << "decode('00ff7f27', 'hex')";
    QTest::newRow("mssql blob") << "mssql" << blob << "0x00ff7f27";
    // An empty byte array built from "" is not null, so it is a blob of no bytes and stays apart
    // from NULL.
    QTest::newRow("empty blob") << "sqlite" << QVariant(QByteArray("")) << "X''";
    // Bound as NULL, and so written.
    QTest::newRow("null blob") << "sqlite" << QVariant(QByteArray()) << "NULL";
    QTest::newRow("psql null blob") << "psql" << QVariant(QByteArray()) << "NULL";
}

void tst_Generators::escapeValue()
{
    QFETCH(QString, dialect);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // QCOMPARE does not tell a null text from an empty one; the expected literals here have at
    // least one character, so nothing is lost by that.
    QCOMPARE(generator(dialect)->escapeValue(value), expected);
}

// Renders conditions on their own. Without a statement around them the columns keep the class
// name, as in [Post].id; the table name is put in when a command is built, which commands_data()
// shows.
void tst_Generators::expressions_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    // Three ways to render the same phrase: the full SQLite renderer, the plain phrase() function,
    // and the SQL Server renderer. The rows are finished texts, so the lambdas and the temporary
    // phrases are not needed after this slot.
    const auto render = [this](const ConditionalPhrase &c) {
        return sqlite->createConditionalPhrase(c.data);
    };
    const auto plain = [this](const ConditionalPhrase &c) { return sqlite->phrase(c.data); };
    // Date arithmetic in the base form, which SQL Server keeps.
    const auto dated = [this](const ConditionalPhrase &c) { return mssql->createConditionalPhrase(c.data); };
    const auto mssqlText = dated;

    // A condition without content renders to an empty text, which lets a command leave out its
    // WHERE part.
    QTest::newRow("empty") << render(ConditionalPhrase()) << QString();
    QTest::newRow("equal") << render(Post::idField() == 5) << "[Post].id = 5";
    // Negating a single comparison swaps its operator and adds no NOT: == becomes <>, < becomes >=
    // and <= becomes >.
    QTest::newRow("not equal") << render(!(Post::idField() == 5)) << "[Post].id <> 5";
    QTest::newRow("negated less") << render(!(Post::idField() < 5)) << "[Post].id >= 5";
    QTest::newRow("negated less-equal") << render(!(Post::idField() <= 5)) << "[Post].id > 5";
    QTest::newRow("is null") << render(Post::titleField().isNull()) << "[Post].title IS NULL";
    QTest::newRow("negated is null") << render(!Post::titleField().isNull())
                                     << "[Post].title IS NOT NULL";
    QTest::newRow("and") << render(Post::idField() == 5 && Post::titleField().isNull())
                         << "([Post].id = 5 AND [Post].title IS NULL)";
    // A group joined with AND or OR is negated as a whole, with NOT in front of its parentheses.
    // The operators inside stay as they are.
    QTest::newRow("negated and")
            << render(!(Post::idField() == 5 && Post::titleField().isNull()))
            << "NOT ([Post].id = 5 AND [Post].title IS NULL)"; // the NOT was dropped
    // Every AND and OR brings its own parentheses. Without those around the OR, SQL would bind the
    // AND first and select other rows.
    QTest::newRow("nested or")
            << render((Post::idField() == 1 || Post::idField() == 2) && Post::bodyField() != "x")
            << "(([Post].id = 1 OR [Post].id = 2) AND [Post].body <> 'x')";
    QTest::newRow("two fields") << render(Comment::postIdField() == Post::idField())
                                << "[Comment].postId = [Post].id";
    // Arithmetic binds tighter than a comparison in SQL, so the sum needs no parentheses.
    QTest::newRow("arithmetic") << render((Score::scoreField() + 2) > 10)
                                << "[Score].score + 2 > 10";
    // A boolean column used alone becomes a comparison with the boolean literal of the dialect: =
    // 1 here and = TRUE for PostgreSQL. Its negation compares with the other value.
    QTest::newRow("bool field") << render(Post::isPublicField()) << "[Post].isPublic = 1";
    QTest::newRow("negated bool field") << render(!Post::isPublicField()) << "[Post].isPublic = 0";
    // The escape character is named in the statement because SQLite has none by default. The C++
    // text shows two backslashes for the one that is written.
    QTest::newRow("like") << render(Post::titleField().like(QStringLiteral("a%")))
                          << "[Post].title LIKE 'a%' ESCAPE '\\'";
    QTest::newRow("negated like") << render(!Post::titleField().like(QStringLiteral("a%")))
                                  << "[Post].title NOT LIKE 'a%' ESCAPE '\\'";
    // Items as the same value alone: quoted, a boolean or a fraction matched other rows.
    QTest::newRow("in") << render(Post::idField().in({1, 2, 3})) << "[Post].id IN (1, 2, 3)";
    QTest::newRow("not in") << render(!Post::idField().in({1, 2})) << "[Post].id NOT IN (1, 2)";
    QTest::newRow("between") << render(Post::idField().between(2, 9))
                             << "[Post].id BETWEEN 2 AND 9";
    QTest::newRow("between dates")
            << render(Post::saveDateField().between(QDateTime(QDate(2018, 1, 1), QTime(0, 0), Qt::UTC),
                                                    QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC)))
            << "[Post].saveDate BETWEEN '2018-01-01T00:00:00Z' AND '2019-01-01T00:00:00Z'";
    QTest::newRow("negated or") << render(!(Post::idField() == 1 || Post::idField() == 2))
                                << "NOT ([Post].id = 1 OR [Post].id = 2)";
    QTest::newRow("negated between") << render(!Post::idField().between(2, 9))
                                     << "[Post].id NOT BETWEEN 2 AND 9";
    // A condition used as an operand is put in parentheses. Without them SQL would read a chain of
    // comparisons and group it in another way.
    QTest::newRow("conditions compared")
            << render((Post::idField() > 2) == Post::isPublicField())
            << "([Post].id > 2) = ([Post].isPublic = 1)";
    QTest::newRow("negation compared")
            << render(Post::isPublicField() == !(Post::idField() > 2 && Post::idField() < 5))
            << "[Post].isPublic = (NOT ([Post].id > 2 AND [Post].id < 5))";
    // The fraction .0 has to stay. On an integer column with the value 10, 10 / -96 is an integer
    // division and gives 0, which is not below 0, whereas 10 / -96.0 is about -0.104 and matches.
    QTest::newRow("whole double") << render((Score::scoreField() / -96.0) < 0)
                                  << "[Score].score / -96.0 < 0";
    QTest::newRow("modulo") << render((Score::scoreField() % 3) == 1) << "[Score].score % 3 = 1";
    // The % operator of SQLite cuts both sides to integers first: 3.5 % 2 gives 1. The function
    // mod() keeps the fraction and gives 1.5, so it is used when the column is a double.
    QTest::newRow("modulo of a double") << render((Comment::pointField() % 2) == 1.5)
                                        << "mod([Comment].point, 2) = 1.5";
    // An arithmetic result is a number and no condition, so its negation is written as a
    // comparison with 0, with the operation in parentheses.
    QTest::newRow("negated arithmetic") << render(!(Score::scoreField() % 2))
                                        << "([Score].score % 2) = 0";
    QTest::newRow("bool items") << render(Post::isPublicField().in(QVariantList{true}))
                                << "[Post].isPublic IN (1)";
    // An empty list in parentheses is a syntax error on several servers. A condition that is
    // always false takes its place, and one that is always true for the negation.
    QTest::newRow("in nothing") << render(Post::idField().in(QVariantList())) << "1 = 0";
    QTest::newRow("not in nothing") << render(!Post::idField().in(QVariantList())) << "1 = 1";
    // An operand that has no SQL form leaves a marker in the text. The renderer itself does not
    // stop; the refusal appears when the statement is built through bound(), as
    // refusedConstructs_data() checks for the same phrase.
    QTest::newRow("list compared") << render(Post::idField() <= QVariant(QVariantList{1, 2}))
                                   << "[Post].id <= <FAIL operand>";
    // In T-SQL a number with a decimal point is an exact decimal, while an exponent makes it a
    // floating one. The e0 keeps the calculation in the type of the C++ double.
    QTest::newRow("mssql double") << mssqlText((Score::scoreField() / -96.0) < 0)
                                  << "[Score].score / -96e0 < 0";
    // SQL Server has no % for floating numbers, so the remainder is worked out: ROUND with 1 as
    // its third argument cuts off the fraction. For 3.5 the quotient 1.75 becomes 1, and 3.5 - 2 *
    // 1 is 1.5.
    QTest::newRow("mssql modulo of a double")
            << mssqlText((Comment::pointField() % 2) == 1.5)
            << "([Comment].point - 2 * ROUND([Comment].point / 2, 0, 1)) = 1.5e0";
    QTest::newRow("mssql modulo") << mssqlText((Score::scoreField() % 3) == 1)
                                  << "[Score].score % 3 = 1";
    QTest::newRow("add years") << dated(Post::saveDateField().addYears(2))
                               << "DATEADD(year, 2, [Post].saveDate)";
    // A negative count goes into the same function with its sign; there is no separate form for
    // subtraction.
    QTest::newRow("add months") << dated(Post::saveDateField().addMonths(-1))
                                << "DATEADD(month, -1, [Post].saveDate)";
    QTest::newRow("add days") << dated(Post::saveDateField().addDays(3))
                              << "DATEADD(day, 3, [Post].saveDate)";
    QTest::newRow("add hours") << dated(Post::saveDateField().addHours(4))
                               << "DATEADD(hour, 4, [Post].saveDate)";
    QTest::newRow("add minutes") << dated(Post::saveDateField().addMinutes(5))
                                 << "DATEADD(minute, 5, [Post].saveDate)";
    QTest::newRow("add seconds") << dated(Post::saveDateField().addSeconds(6))
                                 << "DATEADD(second, 6, [Post].saveDate)";
    // phrase() is the simpler renderer: it writes = although the condition is negated. A caller
    // that needs negation has to use createConditionalPhrase().
    QTest::newRow("plain renderer ignores negation") << plain(!(Post::idField() == 5))
                                                     << "[Post].id = 5";
    // For an operator that phrase() has no form for, it writes a marker into the text. Date
    // arithmetic therefore has to go through the dialect's own renderer.
    QTest::newRow("plain renderer has no date arithmetic")
            << plain(Post::saveDateField().addDays(3)) << "[Post].saveDate <FAIL cond> 30 3";
    QTest::newRow("plain renderer and")
            << plain(Post::idField() == 5 && Post::titleField().isNull())
            << "([Post].id = 5 AND [Post].title IS NULL)";
}

void tst_Generators::expressions()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Whole statements, made here and compared later. The trailing space in the SELECT texts is part
// of what selectCommand() returns and has to be kept in the expected values.
void tst_Generators::commands_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    DatabaseModel model = db->model();
    RelationModel *postComments = model.relationByClassNames(QStringLiteral("Post"),
                                                             QStringLiteral("Comment"));
    // The relation is used as a pointer in many rows below, so a missing one ends the slot here.
    QVERIFY(postComments);

    // The column list a SELECT gets when no fields are asked for: the whole table in model order,
    // each column under its table.column alias. The bracketed aliases are the form of SQLite and
    // SQL Server.
    const QString postsRecords = QStringLiteral(
            "posts.id AS [posts.id], posts.title AS [posts.title], "
            "posts.saveDate AS [posts.saveDate], posts.body AS [posts.body], "
            "posts.isPublic AS [posts.isPublic]");
    const QString commentsRecords = QStringLiteral(
            "comments.id AS [comments.id], comments.message AS [comments.message], "
            "comments.saveDate AS [comments.saveDate], comments.point AS [comments.point], "
            "comments.postId AS [comments.postId], comments.authorId AS [comments.authorId]");
    const QString posts = QStringLiteral("posts");

    // An empty field list means the whole table, an empty condition no WHERE, and -1 for skip and
    // take no paging.
    QTest::newRow("select all")
            << sqlite->selectCommand(posts, PhraseList(), ConditionalPhrase(), PhraseList(), {}, -1, -1)
            << "SELECT " + postsRecords + " FROM posts ";
    // On a field in an order list, "!" means descending, and "|" adds the next field. The class
    // names in the condition and in the order become quoted table names.
    QTest::newRow("select where, order")
            << sqlite->selectCommand(posts, PhraseList(), Post::idField() == 5,
                                     (!Post::saveDateField()) | Post::bodyField(), {}, -1, -1)
            << "SELECT " + postsRecords
               + " FROM posts WHERE `posts`.id = 5 ORDER BY `posts`.saveDate DESC, `posts`.body ";
    // Fields that are asked for by name get no alias, unlike the full column list.
    QTest::newRow("select fields")
            << sqlite->selectCommand(posts, Post::idField() | Post::titleField(), ConditionalPhrase(),
                                     PhraseList(), {}, -1, -1)
            << "SELECT `posts`.id, `posts`.title FROM posts ";
    // The joined table adds its columns after those of the main table. The condition of the join
    // starts with the main table's side.
    QTest::newRow("select joined children")
            << sqlite->selectCommand(posts, PhraseList(), ConditionalPhrase(), PhraseList(),
                                     {postComments}, -1, -1)
            << "SELECT " + postsRecords + ", " + commentsRecords
               + " FROM posts INNER JOIN comments ON posts.id = comments.postId ";
    // The same relation object, now seen from the child table: the two sides of the ON condition
    // change places, and so do the column lists. The relation itself does not say which table is
    // the main one.
    QTest::newRow("select joined master")
            << sqlite->selectCommand(QStringLiteral("comments"), PhraseList(),
                                     Post::titleField() == "a", PhraseList(), {postComments}, -1, -1)
            << "SELECT " + commentsRecords + ", " + postsRecords
               + " FROM comments INNER JOIN posts ON comments.postId = posts.id"
                 " WHERE `posts`.title = 'a' ";
    // The last two arguments are skip and take in that order, so 10 and 5 become LIMIT 5 OFFSET
    // 10.
    QTest::newRow("select page")
            << sqlite->selectCommand(posts, PhraseList(), ConditionalPhrase(), Post::idField(), {}, 10, 5)
            << "SELECT " + postsRecords + " FROM posts ORDER BY `posts`.id LIMIT 5 OFFSET 10 ";
    QTest::newRow("mssql select page")
            << mssql->selectCommand(posts, PhraseList(), ConditionalPhrase(), Post::idField(), {}, 20, 10)
            << "SELECT " + postsRecords
               + " FROM posts ORDER BY [posts].id OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY ";
    // Without a number of rows to take, the FETCH part is left out and the statement reads to the
    // end.
    QTest::newRow("mssql select skip")
            << mssql->selectCommand(posts, PhraseList(), ConditionalPhrase(), !Post::idField(), {}, 20, -1)
            << "SELECT " + postsRecords + " FROM posts ORDER BY [posts].id DESC OFFSET 20 ROWS ";
    QTest::newRow("mssql unordered page")
            << mssql->selectCommand(posts, PhraseList(), Post::idField() > 3, PhraseList(), {}, 20, 10)
            << "SELECT " + postsRecords + " FROM posts WHERE [posts].id > 3"
               " ORDER BY (SELECT NULL) OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY ";
    // The text in the condition contains the words ORDER BY. Searching the finished statement for
    // them would find an order that is not there, and SQL Server would refuse the OFFSET; the
    // missing order has to be recognized in another way.
    QTest::newRow("mssql unordered, order in a text")
            << mssql->selectCommand(posts, Post::titleField(),
                                    Post::titleField() == "x) ORDER BY [y", PhraseList(), {}, 2, -1)
            << "SELECT [posts].title FROM posts WHERE [posts].title = N'x) ORDER BY [y'"
               " ORDER BY (SELECT NULL) OFFSET 2 ROWS ";
    // This overload takes the kind of result and the column as a text in class form. An order is
    // added here as well, since even skipping 0 rows writes an OFFSET.
    QTest::newRow("mssql unordered single field")
            << mssql->selectCommand(posts, SqlGeneratorBase::SignleField, QStringLiteral("[Post].title"),
                                    ConditionalPhrase(), {}, 0, 1)
            << "SELECT [posts].title FROM posts"
               " ORDER BY (SELECT NULL) OFFSET 0 ROWS FETCH NEXT 1 ROWS ONLY ";
    QTest::newRow("mssql unpaged")
            << mssql->selectCommand(posts, Post::titleField(), ConditionalPhrase(), PhraseList(), {}, -1, -1)
            << "SELECT [posts].title FROM posts ";
    // An UPDATE names its columns without the table, in the SET list and in the WHERE part. The
    // null date-time becomes NULL and not an empty text.
    QTest::newRow("mssql null date-time")
            << mssql->updateCommand(posts, Post::saveDateField() = QDateTime(), Post::idField() == 5)
            << "UPDATE posts SET saveDate = NULL WHERE id = 5";
    // The expected column list is derived from the bracketed one by turning both brackets into
    // double quotes, which is the alias form of PostgreSQL.
    QTest::newRow("psql select")
            << psql->selectCommand(posts, PhraseList(), Post::isPublicField(), PhraseList(), {}, 0, 3)
            << "SELECT " + QString(postsRecords).replace(QLatin1Char('['), QLatin1Char('"'))
                                                .replace(QLatin1Char(']'), QLatin1Char('"'))
               + " FROM posts WHERE \"posts\".isPublic = TRUE LIMIT 3 OFFSET 0 ";
    const QDateTime local(QDate(2018, 3, 2), QTime(7, 8, 9));
    // The count of days goes into a quoted interval with its sign, and the sum is put in
    // parentheses so that it can be compared.
    QTest::newRow("psql date arithmetic")
            << psql->selectCommand(posts, SqlGeneratorBase::Count, QStringLiteral("*"),
                                   Post::saveDateField().addDays(-3) > local, {}, -1, -1)
            << "SELECT COUNT(*) FROM posts WHERE (\"posts\".saveDate + INTERVAL '-3 day') > '2018-03-02 07:08:09"
               + localOffset(local) + "' ";
    QTest::newRow("mysql date arithmetic")
            << mysql->selectCommand(posts, SqlGeneratorBase::Count, QStringLiteral("*"),
                                    Post::saveDateField().addMonths(2) > local, {}, -1, -1)
            << "SELECT COUNT(*) FROM posts WHERE DATE_ADD(`posts`.saveDate, INTERVAL 2 MONTH) > '2018-03-02 07:08:09' ";
    // strftime() gives back whole seconds without a zone. So the first 19 characters are moved and
    // the rest is appended again: '2018-03-02T07:08:09.250Z' plus two years is
    // '2020-03-02T07:08:09' followed by '.250Z'. The result keeps the stored form and can be
    // compared as text.
    QTest::newRow("sqlite date arithmetic")
            << sqlite->selectCommand(posts, SqlGeneratorBase::Count, QStringLiteral("*"),
                                     Post::saveDateField().addYears(2) > local, {}, -1, -1)
            << "SELECT COUNT(*) FROM posts WHERE (strftime('%Y-%m-%dT%H:%M:%S', substr(`posts`.saveDate, 1, 19), "
               "'+2 year') || substr(`posts`.saveDate, 20)) > '2018-03-02T07:08:09' ";
    // The text holds a class form, a bare class name and all three kinds of quotes. Just the
    // single quotes change, by doubling; the column to the left of the comparison is still
    // translated.
    QTest::newRow("select keeps literals")
            << sqlite->selectCommand(posts, PhraseList(),
                                     Post::titleField() == "[Post].title Post.id 'x' `y` \"z\"",
                                     PhraseList(), {}, -1, -1)
            << "SELECT " + postsRecords
               + " FROM posts WHERE `posts`.title = '[Post].title Post.id ''x'' `y` \"z\"' ";

    QTest::newRow("count")
            << sqlite->selectCommand(posts, SqlGeneratorBase::Count, QStringLiteral("[Post].id"),
                                     Post::isPublicField(), {}, -1, -1)
            << "SELECT COUNT(`posts`.id) FROM posts WHERE `posts`.isPublic = 1 ";
    QTest::newRow("min")
            << sqlite->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::Min,
                                     QStringLiteral("[Score].score"), ConditionalPhrase(), {}, -1, -1)
            << "SELECT MIN(`scores`.score) FROM scores ";
    QTest::newRow("max")
            << sqlite->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::Max,
                                     QStringLiteral("[Score].score"), ConditionalPhrase(), {}, -1, -1)
            << "SELECT MAX(`scores`.score) FROM scores ";
    QTest::newRow("average")
            << sqlite->selectCommand(QStringLiteral("scores"), SqlGeneratorBase::Average,
                                     QStringLiteral("[Score].score"), Score::postIdField() == 1, {}, -1, -1)
            << "SELECT AVG(`scores`.score) FROM scores WHERE `scores`.postId = 1 ";
    // aggregateCommand() takes the phrase node of the field in place of a text and has to give the
    // same statement as the row before.
    QTest::newRow("aggregate of a field node")
            << sqlite->aggregateCommand(QStringLiteral("scores"), SqlGeneratorBase::Average,
                                        Score::scoreField().data, Score::postIdField() == 1, {}, -1, -1)
            << "SELECT AVG(`scores`.score) FROM scores WHERE `scores`.postId = 1 ";
    // Without a field the rows themselves are counted. Other aggregates need a column: Max with a
    // null node is refused, as refusedConstructs_data() shows.
    QTest::newRow("count of no field node")
            << sqlite->aggregateCommand(posts, SqlGeneratorBase::Count, nullptr, Post::isPublicField(),
                                        {}, -1, -1)
            << "SELECT COUNT(*) FROM posts WHERE `posts`.isPublic = 1 ";
    QTest::newRow("single field over a join")
            << sqlite->selectCommand(posts, SqlGeneratorBase::SignleField,
                                     QStringLiteral("[Comment].message"), ConditionalPhrase(),
                                     {postComments}, 0, 1)
            << "SELECT `comments`.message FROM posts INNER JOIN comments ON posts.id = comments.postId"
               " LIMIT 1 OFFSET 0 ";
    // A single column as select() asks for it: a field list of one, in order and paged.
    const QString scores = QStringLiteral("scores");
    QTest::newRow("single field list over a join")
            << sqlite->selectCommand(posts, PhraseList(Comment::messageField()), ConditionalPhrase(),
                                     PhraseList(), {postComments}, 0, 1)
            << "SELECT `comments`.message FROM posts INNER JOIN comments ON posts.id = comments.postId"
               " LIMIT 1 OFFSET 0 ";
    QTest::newRow("mssql unordered single field list")
            << mssql->selectCommand(posts, PhraseList(Post::titleField()), ConditionalPhrase(),
                                    PhraseList(), {}, 0, 1)
            << "SELECT [posts].title FROM posts"
               " ORDER BY (SELECT NULL) OFFSET 0 ROWS FETCH NEXT 1 ROWS ONLY ";
    QTest::newRow("single field in order, paged")
            << sqlite->selectCommand(scores, PhraseList(Score::scoreField()), Score::postIdField() == 1,
                                     !Score::scoreField(), {}, 1, 1)
            << "SELECT `scores`.score FROM scores WHERE `scores`.postId = 1"
               " ORDER BY `scores`.score DESC LIMIT 1 OFFSET 1 ";
    QTest::newRow("psql single field in order, paged")
            << psql->selectCommand(scores, PhraseList(Score::scoreField()), ConditionalPhrase(),
                                   !Score::scoreField(), {}, 1, 1)
            << "SELECT \"scores\".score FROM scores ORDER BY \"scores\".score DESC LIMIT 1 OFFSET 1 ";
    // MySQL has no OFFSET without a LIMIT. The largest unsigned 64-bit number stands in for "no
    // limit".
    QTest::newRow("mysql single field in order, skipped")
            << mysql->selectCommand(scores, PhraseList(Score::scoreField()), ConditionalPhrase(),
                                    Score::scoreField(), {}, 2, -1)
            << "SELECT `scores`.score FROM scores ORDER BY `scores`.score"
               " LIMIT 18446744073709551615 OFFSET 2 ";
    QTest::newRow("mssql single field in order, paged")
            << mssql->selectCommand(scores, PhraseList(Score::scoreField()), ConditionalPhrase(),
                                    !Score::scoreField(), {}, 1, 1)
            << "SELECT [scores].score FROM scores ORDER BY [scores].score DESC"
               " OFFSET 1 ROWS FETCH NEXT 1 ROWS ONLY ";
    QTest::newRow("single field in order, unpaged")
            << sqlite->selectCommand(scores, PhraseList(Score::scoreField()), ConditionalPhrase(),
                                     Score::scoreField(), {}, -1, -1)
            << "SELECT `scores`.score FROM scores ORDER BY `scores`.score ";

    // DELETE keeps the table name in front of the column, in contrast to UPDATE, whose WHERE part
    // has the bare id.
    QTest::newRow("delete")
            << sqlite->deleteCommand(posts, Post::idField() == 5)
            << "DELETE FROM posts WHERE `posts`.id = 5";
    QTest::newRow("delete all") << sqlite->deleteCommand(posts, ConditionalPhrase())
                                << "DELETE FROM posts";
    QTest::newRow("update")
            << sqlite->updateCommand(posts, Post::titleField() = QStringLiteral("New title"),
                                     Post::idField() == 5)
            << "UPDATE posts SET title = 'New title' WHERE id = 5";
    // Assignments are joined with "&". The parentheses around them are needed in C++, because &
    // binds tighter than =. The literal keeps its class form although the column names around it
    // lose theirs.
    QTest::newRow("update several, literal kept")
            << sqlite->updateCommand(posts,
                                     (Post::titleField() = QStringLiteral("[Post].title"))
                                     & (Post::isPublicField() = true),
                                     ConditionalPhrase())
            << "UPDATE posts SET title = '[Post].title', isPublic = 1";
    // insertCommand() ends its statement with a semicolon, which saveRecord() does not.
    QTest::newRow("insert")
            << sqlite->insertCommand(posts, (Post::titleField() = QStringLiteral("x"))
                                            & (Post::isPublicField() = false))
            << "INSERT INTO posts (title, isPublic) VALUES ('x', 0);";
    QTest::newRow("psql insert")
            << psql->insertCommand(posts, (Post::titleField() = QStringLiteral("x"))
                                          & (Post::isPublicField() = false))
            << "INSERT INTO posts (title, isPublic) VALUES ('x', FALSE) RETURNING id;";
    QTest::newRow("insert without assignments")
            << sqlite->insertCommand(posts, AssignmentPhraseList())
            << "INSERT INTO posts DEFAULT VALUES;";
    QTest::newRow("psql insert without assignments")
            << psql->insertCommand(posts, AssignmentPhraseList())
            << "INSERT INTO posts DEFAULT VALUES RETURNING id;";
    QTest::newRow("mysql insert without assignments")
            << mysql->insertCommand(posts, AssignmentPhraseList())
            << "INSERT INTO posts () VALUES ();";
    QTest::newRow("psql insert, own key")
            << psql->insertCommand(QStringLiteral("users"),
                                   AssignmentPhraseList(User::usernameField() = QStringLiteral("u")))
            << "INSERT INTO users (username) VALUES ('u');";

    QTest::newRow("join, main table is master")
            << sqlite->join(posts, {postComments}) << "posts INNER JOIN comments ON posts.id = comments.postId";
    // This overload works on class names and finds the relation itself. Its text keeps the class
    // names, bracketed for the tables and bare in the condition, and does not yet hold table
    // names.
    QTest::newRow("join over class names")
            << sqlite->join(QStringList{QStringLiteral("Post"), QStringLiteral("Comment")})
            << "[Post] INNER JOIN [Comment] ON Post.id = Comment.postId";
    QTest::newRow("join over class names, child first")
            << sqlite->join(QStringList{QStringLiteral("Comment"), QStringLiteral("Post")})
            << "[Comment] INNER JOIN [Post] ON Comment.postId = Post.id";
    QTest::newRow("join over one class name") << sqlite->join(QStringList{QStringLiteral("Post")})
                                              << "[Post]";

    // Joins that name their tables: a chain, an outer join and a table that occurs
    // twice, under an alias, in every dialect.
    SqlJoin children;
    // A SqlJoin says where it starts, so joins can be chained. The former join() takes a bare list
    // of relations and derives the direction from the main table.
    children.relation = postComments;
    children.from = posts;
    SqlJoin outerChildren = children;
    outerChildren.outer = true;
    // Goes from comments back to posts, the master side, hence toMaster. The table posts is then
    // in the statement twice, and the alias gives the second one a name of its own.
    SqlJoin againPost;
    againPost.relation = postComments;
    againPost.toMaster = true;
    againPost.from = QStringLiteral("comments");
    againPost.alias = QStringLiteral("post");
    // For a join that both functions can express, the new one has to write exactly the text of the
    // old one.
    QTest::newRow("join text of a join that worked before")
            << sqlite->joinText(posts, {children}) << sqlite->join(posts, {postComments});
    const QString twice = QStringLiteral("posts LEFT JOIN comments ON posts.id = comments.postId"
                                         " INNER JOIN posts AS post ON comments.postId = post.id");
    // The join text has no quoted names, so one expected value serves the four dialects. The class
    // name in the tag keeps the rows apart.
    for (SqlGeneratorBase *g : {static_cast<SqlGeneratorBase *>(sqlite), static_cast<SqlGeneratorBase *>(psql),
                                static_cast<SqlGeneratorBase *>(mysql), static_cast<SqlGeneratorBase *>(mssql)})
        QTest::addRow("join text, a table twice, %s", g->metaObject()->className())
                << g->joinText(posts, {outerChildren, againPost}) << twice;
    {
        const QVector<SqlJoin> joins{outerChildren, againPost};
        SqlRenderContext context;
        // The context holds a pointer to the list and no copy, so joins has to stay alive while
        // the statement is made. Both live in the same block, and the text is finished inside it.
        context.joins = &joins;
        // The relation is listed twice, once for each join. The second occurrence of posts has its
        // columns read through the alias, as in post.id AS [post.id], while the condition on Post
        // still means the first one, `posts`.
        QTest::newRow("select, a table twice")
                << sqlite->selectCommand(context, posts, PhraseList(), Post::titleField() == "a",
                                         PhraseList(), {postComments, postComments}, -1, -1)
                << "SELECT " + postsRecords + ", " + commentsRecords
                   + ", post.id AS [post.id], post.title AS [post.title], "
                     "post.saveDate AS [post.saveDate], post.body AS [post.body], "
                     "post.isPublic AS [post.isPublic] FROM " + twice
                   + " WHERE `posts`.title = 'a' ";
    }
}

void tst_Generators::commands()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Tests just the tail of a statement. The general rule is that skip decides: without it nothing is
// added, even if take is set.
void tst_Generators::paging_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("take");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sqlite") << "sqlite" << 10 << 5 << " LIMIT 5 OFFSET 10";
    QTest::newRow("sqlite from start") << "sqlite" << 0 << 5 << " LIMIT 5 OFFSET 0";
    QTest::newRow("sqlite without skip") << "sqlite" << -1 << 5 << "";
    // SQLite has no OFFSET without a LIMIT either; a negative limit means no limit there.
    // PostgreSQL can write OFFSET alone.
    QTest::newRow("sqlite without take") << "sqlite" << 3 << -1 << " LIMIT -1 OFFSET 3";
    QTest::newRow("sqlite neither") << "sqlite" << -1 << -1 << "";
    QTest::newRow("psql") << "psql" << 10 << 5 << " LIMIT 5 OFFSET 10";
    QTest::newRow("psql without take") << "psql" << 3 << -1 << " OFFSET 3";
    QTest::newRow("psql neither") << "psql" << -1 << -1 << "";
    QTest::newRow("mysql") << "mysql" << 10 << 5 << " LIMIT 5 OFFSET 10";
    QTest::newRow("mysql without take")
            << "mysql" << 3 << -1 << " LIMIT 18446744073709551615 OFFSET 3";
    QTest::newRow("mysql neither") << "mysql" << -1 << -1 << "";
    // OFFSET needs an ORDER BY there; a statement without one gets the server's order.
    QTest::newRow("mssql")
            << "mssql" << 20 << 10 << " ORDER BY (SELECT NULL) OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY";
    QTest::newRow("mssql without take") << "mssql" << 20 << -1 << " ORDER BY (SELECT NULL) OFFSET 20 ROWS";
    QTest::newRow("mssql neither") << "mssql" << -1 << -1 << "";
    // Any negative value is "not set", as -1 is: never a negative OFFSET or LIMIT.
    const int lowest = std::numeric_limits<int>::min();
    QTest::newRow("sqlite negative take") << "sqlite" << 3 << -7 << " LIMIT -1 OFFSET 3";
    QTest::newRow("sqlite negative skip") << "sqlite" << -4 << 5 << "";
    // The lowest int cannot be negated within its type, so it tests that the sign is checked and
    // the value is not turned around.
    QTest::newRow("psql negative take") << "psql" << 3 << lowest << " OFFSET 3";
    QTest::newRow("psql negative skip") << "psql" << lowest << 5 << "";
    QTest::newRow("mysql negative take")
            << "mysql" << 3 << -2 << " LIMIT 18446744073709551615 OFFSET 3";
    QTest::newRow("mysql negative both") << "mysql" << -3 << -2 << "";
    QTest::newRow("mssql negative take")
            << "mssql" << 20 << -10 << " ORDER BY (SELECT NULL) OFFSET 20 ROWS";
    QTest::newRow("mssql negative skip") << "mssql" << -20 << 10 << "";
}

void tst_Generators::paging()
{
    QFETCH(QString, dialect);
    QFETCH(int, skip);
    QFETCH(int, take);
    QFETCH(QString, expected);

    // appendSkipTake() adds to the string it is given. The statement has no ORDER BY, which is why
    // the SQL Server rows expect one in the added text.
    QString sql = QStringLiteral("SELECT 1");
    generator(dialect)->appendSkipTake(sql, skip, take);
    QCOMPARE(sql, QStringLiteral("SELECT 1") + expected);
}

// The rows hold the servers' own messages. The answer has to be true just when the server was
// reached and says that this very database is not there; a wrong answer on a refused login would
// lead to an attempt to create the database.
void tst_Generators::missingDatabase_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("databaseText");
    QTest::addColumn<bool>("missing");

    // As the drivers report a refused connection to the database "weblog".
    QTest::newRow("psql missing")
            << "psql" << "connection to server failed: FATAL:  database \"weblog\" does not exist" << true;
    // The name begins with the one that is looked for. The whole name has to match, closing quote
    // included, and the MySQL row with weblog2 tests the same.
    QTest::newRow("psql another database missing")
            << "psql" << "FATAL:  database \"weblog_old\" does not exist" << false;
    QTest::newRow("psql wrong password")
            << "psql" << "FATAL:  password authentication failed for user \"orv\"" << false;
    QTest::newRow("psql in another server's words") << "psql" << "Unknown database 'weblog'" << false;
    QTest::newRow("mysql missing") << "mysql" << "Unknown database 'weblog'" << true;
    QTest::newRow("mysql another database missing") << "mysql" << "Unknown database 'weblog2'" << false;
    QTest::newRow("mysql access denied")
            << "mysql" << "Access denied for user 'orv'@'localhost' to database 'weblog'" << false;
    // The ODBC driver puts its own names in front of the message, so the sentence has to be found
    // inside the text and not at its start.
    QTest::newRow("mssql missing")
            << "mssql" << "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]Cannot open database "
                          "\"weblog\" requested by the login. The login failed." << true;
    QTest::newRow("mssql login failed")
            << "mssql" << "[SQL Server]Login failed for user 'sa'." << false;
    // The SQLite driver makes a missing file itself; any failure is final.
    QTest::newRow("sqlite") << "sqlite" << "Cannot open database \"weblog\"" << false;
}

void tst_Generators::missingDatabase()
{
    QFETCH(QString, dialect);
    QFETCH(QString, databaseText);
    QFETCH(bool, missing);

    // The error has no native code, so the answer must come from the message alone. errorKinds()
    // covers errors that do have a code.
    const QSqlError error(QStringLiteral("Unable to connect"), databaseText, QSqlError::ConnectionError);
    QCOMPARE(generator(dialect)->isMissingDatabaseError(error, QStringLiteral("weblog")), missing);
}

// The name under which a server's catalog lists a table declared with a bare name. PostgreSQL
// folds such names to lower case, so looking for dailyNotes there would find nothing.
void tst_Generators::catalogName_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("listed");

    QTest::newRow("psql folds") << "psql" << "dailyNotes" << "dailynotes";
    QTest::newRow("psql lower case") << "psql" << "__change_logs" << "__change_logs";
    QTest::newRow("mysql") << "mysql" << "dailyNotes" << "dailyNotes";
    QTest::newRow("sqlite") << "sqlite" << "dailyNotes" << "dailyNotes";
    QTest::newRow("mssql") << "mssql" << "dailyNotes" << "dailyNotes";
}

void tst_Generators::catalogName()
{
    QFETCH(QString, dialect);
    QFETCH(QString, declared);
    QFETCH(QString, listed);
    QCOMPARE(generator(dialect)->catalogName(declared), listed);
}

// Rows hold a value as a driver delivers it, the type of the property that is to receive it, and
// what should arrive. The target type decides how a text is read.
void tst_Generators::readValue_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("metaType");
    QTest::addColumn<QVariant>("expected");

    const QDateTime local(QDate(2018, 3, 2), QTime(10, 20, 30));
    QTest::newRow("sqlite date-time text") << "sqlite" << QVariant(QStringLiteral("2018-03-02T10:20:30"))
                                           << int(QMetaType::QDateTime) << QVariant(local);
    QTest::newRow("sqlite date-time text with a space")
            << "sqlite" << QVariant(QStringLiteral("2018-03-02 10:20:30"))
            << int(QMetaType::QDateTime) << QVariant(local);
    // Other ISO forms are read as Qt reads them.
    QTest::newRow("sqlite UTC text") << "sqlite" << QVariant(QStringLiteral("2018-03-02T10:20:30Z"))
                                     << int(QMetaType::QDateTime)
                                     << QVariant(QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30), Qt::UTC));
    QTest::newRow("sqlite text with msecs") << "sqlite" << QVariant(QStringLiteral("2018-03-02T10:20:30.891"))
                                            << int(QMetaType::QDateTime)
                                            << QVariant(QDateTime(QDate(2018, 3, 2), QTime(10, 20, 30, 891)));
    // What no ISO text is stays for the property system, which makes no date-time of it.
    QTest::newRow("sqlite other text") << "sqlite" << QVariant(QStringLiteral("yesterday"))
                                       << int(QMetaType::QDateTime) << QVariant(QStringLiteral("yesterday"));
    QTest::newRow("sqlite point text") << "sqlite" << QVariant(QStringLiteral("POINT(1.5 -2e-3)"))
                                       << int(QMetaType::QPointF) << QVariant(QPointF(1.5, -2e-3));
    // The property takes whole coordinates and the text has a fraction. The result is an invalid
    // value and not a rounded point.
    QTest::newRow("psql point text") << "psql" << QVariant(QStringLiteral("(1.5,-2)"))
                                     << int(QMetaType::QPoint) << QVariant();
    QTest::newRow("psql whole point text") << "psql" << QVariant(QStringLiteral("(1,-2)"))
                                           << int(QMetaType::QPoint) << QVariant(QPoint(1, -2));
    QTest::newRow("psql polygon text") << "psql" << QVariant(QStringLiteral("((0,0),(1.25,0),(1,1))"))
                                       << int(QMetaType::QPolygonF)
                                       << QVariant(QPolygonF({QPointF(0, 0), QPointF(1.25, 0), QPointF(1, 1)}));
    // MariaDB's geometry: the SRID, then WKB, both little-endian.
    QTest::newRow("mysql point bytes")
            << "mysql" << QVariant(QByteArray::fromHex("000000000101000000000000000000f83f00000000000000c0"))
            << int(QMetaType::QPointF) << QVariant(QPointF(1.5, -2));
    // The text looks like a date-time but the property is a text, so it has to come through
    // unchanged.
    QTest::newRow("sqlite text for a text property")
            << "sqlite" << QVariant(QStringLiteral("2018-03-02T10:20:30"))
            << int(QMetaType::QString) << QVariant(QStringLiteral("2018-03-02T10:20:30"));
    QTest::newRow("sqlite null") << "sqlite" << QVariant() << int(QMetaType::QDateTime) << QVariant();
    QTest::newRow("psql date-time") << "psql" << QVariant(local) << int(QMetaType::QDateTime)
                                    << QVariant(local);
    QTest::newRow("mysql integer") << "mysql" << QVariant(7) << int(QMetaType::Int) << QVariant(7);
}

void tst_Generators::readValue()
{
    QFETCH(QString, dialect);
    QFETCH(QVariant, value);
    QFETCH(int, metaType);
    QFETCH(QVariant, expected);

    const QVariant actual = generator(dialect)->readValue(value, metaType);
    // The types are compared first, because QVariant's own comparison in Qt 5 converts between
    // types: the text "7" and the number 7 would pass as equal.
    QCOMPARE(actual.userType(), expected.userType());
    QCOMPARE(actual, expected);
    // The older form of the call reads the same.
    QCOMPARE(generator(dialect)->readValue(QVariant::Type(metaType), value), expected);
}

// comparison() gives a dialect the chance to write a comparison with a constant in its own way.
// The condition travels as an int, since the data table needs a registered type.
void tst_Generators::comparison_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    Orv::DbGeography g;
    g.setLongitude(13.5);
    g.setLatitude(52.25);
    // A null text leaves the condition to the common form, an operator between the two.
    QTest::newRow("sqlite number") << "sqlite" << int(PhraseData::Equal) << QVariant(2) << QString();
    // PostgreSQL has no = for points and polygons.
    QTest::newRow("psql point") << "psql" << int(PhraseData::Equal) << QVariant(QPointF(1.5, 2))
                                << "t.v ~= point(1.5, 2)";
    // There is no operator for "not the same point" in use here, so the whole comparison is
    // negated, with parentheses around it.
    QTest::newRow("psql other point") << "psql" << int(PhraseData::NotEqual) << QVariant(QPoint(1, 2))
                                      << "NOT (t.v ~= point(1, 2))";
    QTest::newRow("psql polygon") << "psql" << int(PhraseData::Equal)
                                  << QVariant(QPolygon(QVector<QPoint>{QPoint(0, 0), QPoint(1, 1)}))
                                  << "t.v ~= polygon '((0,0),(1,1))'";
    QTest::newRow("psql geography") << "psql" << int(PhraseData::Equal) << QVariant::fromValue(g) << QString();
    // STEquals() gives 1 or 0 and no truth value in T-SQL, so the result is compared with 1. The
    // point has its latitude first.
    QTest::newRow("mssql geography") << "mssql" << int(PhraseData::Equal) << QVariant::fromValue(g)
                                     << "t.v.STEquals(geography::Point(52.25, 13.5, 4326)) = 1";
    QTest::newRow("mysql geography") << "mysql" << int(PhraseData::NotEqual) << QVariant::fromValue(g)
                                     << QString();
}

void tst_Generators::comparison()
{
    QFETCH(QString, dialect);
    QFETCH(int, condition);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // The column is passed as an empty SqlColumn, which names no table or field; the form is
    // chosen by the dialect and the value.
    const QString actual = generator(dialect)->comparison(QStringLiteral("t.v"),
                                                          PhraseData::Condition(condition), value,
                                                          Orv::SqlColumn());
    QCOMPARE(actual, expected);
    // A null text means "use the common form", which an empty text would not say. The comparison
    // above cannot tell them apart.
    QCOMPARE(actual.isNull(), expected.isNull());
}

// Collects checks that fit no table: what can be stored, keys, binding, versions, database names,
// the former join function and the statements for a whole schema.
void tst_Generators::helpers()
{
    // A value without a literal must not end the process, nor be written as NULL.
    QCOMPARE(mysql->escapeValue(QVariantMap{{QStringLiteral("k"), 1}}), QString());
    // escapeValue() gives a null text for a value without a form, and storeError() supplies the
    // sentence for the user, with the type name in it.
    QCOMPARE(mysql->storeError(QVariantMap{{QStringLiteral("k"), 1}}),
             QStringLiteral("cannot store a value of type QVariantMap: this database has no form for it"));
    QVERIFY(mysql->storeError(QVariant(1.5)).isEmpty());
    QVERIFY(mysql->storeError(QVariant(qQNaN())).contains(QLatin1String("cannot store NaN")));
    QVERIFY(sqlite->storeError(QVariant(qQNaN())).contains(QLatin1String("cannot store NaN")));
    // Infinity can be stored in SQLite through an oversized number, NaN cannot. MySQL refuses NaN,
    // while PostgreSQL takes it.
    QVERIFY(sqlite->storeError(QVariant(qInf())).isEmpty());
    QVERIFY(psql->storeError(QVariant(qQNaN())).isEmpty());
    QVERIFY(mssql->storeError(QVariant(-qInf())).contains(QLatin1String("cannot store")));

    // New integer keys come as qlonglong whatever the driver made of them.
    for (const QVariant &key : {QVariant(5), QVariant(5u), QVariant(Q_UINT64_C(5)), QVariant(Q_INT64_C(5))}) {
        // The type is checked as well as the number. The loop runs over signed and unsigned types
        // of both sizes, since a driver may deliver a new key as any of them.
        QCOMPARE(sqlite->readKey(key).userType(), int(QMetaType::LongLong));
        QCOMPARE(sqlite->readKey(key).toLongLong(), Q_INT64_C(5));
    }
    // One beyond qlonglong stays what it is rather than wrap.
    const QVariant largest(std::numeric_limits<qulonglong>::max());
    QCOMPARE(mysql->readKey(largest), largest);
    // SQLite's integers end at the largest qlonglong; the servers keep it.
    QCOMPARE(sqlite->storeError(largest),
             QStringLiteral("SQLite cannot store 18446744073709551615: its integers end at 9223372036854775807"));
    // The type is unsigned, but the value still fits a qlonglong. The limit depends on the number
    // and not on the type that carries it.
    QVERIFY(sqlite->storeError(QVariant(qulonglong(std::numeric_limits<qlonglong>::max()))).isEmpty());
    QVERIFY(psql->storeError(largest).isEmpty());
    QVERIFY(mysql->storeError(largest).isEmpty());
    // The drivers bind only four integer types as numbers: the others go as one of
    // them, and on MariaDB a number a BIGINT holds as a signed one, since an unsigned
    // parameter makes a negative column's arithmetic out of range.
    QString error;
    // Puts type name and value into one text, so that a single comparison checks both: a char 'A'
    // has to be bound as "int 65". The error text is shared by the calls and checked once after
    // them.
    const auto bound = [&error](const Orv::SqlGeneratorBase *g, const QVariant &v) {
        const QVariant b = g->bindValue(v, &error);
        return QStringLiteral("%1 %2").arg(QLatin1String(b.typeName()), b.toString());
    };
    QCOMPARE(bound(sqlite, QVariant::fromValue(char('A'))), QStringLiteral("int 65"));
    QCOMPARE(bound(psql, QVariant::fromValue(ushort(65535))), QStringLiteral("int 65535"));
    QCOMPARE(bound(sqlite, QVariant::fromValue(long(-7))), QStringLiteral("qlonglong -7"));
    // The same unsigned 7 is bound as a signed 64-bit number for MySQL and stays an unsigned one
    // for PostgreSQL. The largest qulonglong does not fit the signed type and so stays unsigned.
    QCOMPARE(bound(mysql, QVariant(7u)), QStringLiteral("qlonglong 7"));
    QCOMPARE(bound(mysql, largest), QStringLiteral("qulonglong 18446744073709551615"));
    QCOMPARE(bound(psql, QVariant(7u)), QStringLiteral("uint 7"));
    QVERIFY(error.isEmpty());
    // A text key passes through unchanged and an invalid one stays invalid, so a missing key does
    // not turn into 0.
    QCOMPARE(psql->readKey(QVariant(QStringLiteral("k"))), QVariant(QStringLiteral("k")));
    QVERIFY(!psql->readKey(QVariant()).isValid());

    // The connection reads the version the SQLite generator asks for.
    QSqlQuery version = db->database().exec(sqlite->serverVersionCommand());
    // A result starts before its first row, so next() is needed before value() can be read.
    QVERIFY(version.next());
    QCOMPARE(db->sqlGenertor()->serverVersion(), QVersionNumber::fromString(version.value(0).toString()));
    // Two null versions would be equal, so the comparison before could pass without a version ever
    // having been read. This check rules that out.
    QVERIFY(!db->sqlGenertor()->serverVersion().isNull());
    QVERIFY(psql->serverVersionCommand().isEmpty());

    // Only the SQLite driver makes the database file it opens.
    const QString existing = dir.filePath(QStringLiteral("weblog.db"));
    const QString absent = dir.filePath(QStringLiteral("absent.db"));
    QVERIFY(!sqlite->createsDatabaseOnOpen(existing));
    QVERIFY(sqlite->createsDatabaseOnOpen(absent));
    // Asking the question must not create the file; otherwise the next answer would be another
    // one.
    QVERIFY(!QFile::exists(absent));
    QVERIFY(!psql->createsDatabaseOnOpen(absent));
    QVERIFY(!mysql->createsDatabaseOnOpen(absent));
    QVERIFY(!mssql->createsDatabaseOnOpen(absent));

    // "!" means descending order; in a select list it is dropped with a note.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.sql.debug=true"));
    // The expected message has to be announced before the call. It is a debug message, which the
    // logging rule above switches on; if it did not appear, Qt Test would report the test as
    // failed.
    QTest::ignoreMessage(QtDebugMsg, "Operator ! is ignored in fields phrase");
    QCOMPARE(sqlite->selectCommand(QStringLiteral("posts"), Post::idField() | !Post::titleField(),
                                   ConditionalPhrase(), PhraseList(), {}, -1, -1),
             QStringLiteral("SELECT `posts`.id, `posts`.title FROM posts "));

    // In an ODBC connection string the database is one entry among several. Its value is emptied
    // and the other entries stay, so a connection to the server is possible before the database
    // exists. The lower-case key is recognized and written back in capitals.
    QCOMPARE(mssql->masterDatabaseName(QStringLiteral("DRIVER={SQL Server};Server=.;database=weblog;Uid=sa")),
             QStringLiteral("DRIVER={SQL Server};Server=.;DATABASE=;Uid=sa"));
    // Without a database entry there is nothing to empty and the string comes back as it was.
    QCOMPARE(mssql->masterDatabaseName(QStringLiteral("Server=.")), QStringLiteral("Server=."));
    QCOMPARE(psql->masterDatabaseName(QStringLiteral("weblog")), QStringLiteral("postgres"));
    // SQLite has no server and so no database to connect to in the meantime; a null name says so.
    QVERIFY(sqlite->masterDatabaseName(QStringLiteral("weblog")).isNull());
    QCOMPARE(psql->createDatabase(QStringLiteral("weblog")), QStringLiteral("CREATE DATABASE \"weblog\""));
    QCOMPARE(mysql->createDatabase(QStringLiteral("weblog")),
             QStringLiteral("CREATE DATABASE `weblog` CHARACTER SET utf8mb4"));
    // PostgreSQL folds the bare names of the schema statements to lower case.
    QCOMPARE(psql->tableReference(QStringLiteral("dailyNotes")), QStringLiteral("\"dailynotes\""));
    QCOMPARE(mysql->tableReference(QStringLiteral("dailyNotes")), QStringLiteral("`dailyNotes`"));
    QVERIFY(sqlite->createTable(nullptr).isNull());
    TableModel *posts = db->model().tableByName(QStringLiteral("posts"));
    // Creating a table is the difference between no table and the table, so both calls must give
    // the same text.
    QCOMPARE(sqlite->createTable(posts), sqlite->diff(nullptr, posts));
    QVERIFY(sqlite->createTable(posts).startsWith(QLatin1String("CREATE TABLE posts \n(")));

    QString joinClass = QStringLiteral("Comment");
    QString orderBy;
    // joinClass and orderBy are passed as variables because the function writes to them: orderBy
    // receives the key of the main table, checked in the next lines.
    QCOMPARE(sqlite->fromTableText(QStringLiteral("posts"), joinClass, orderBy),
             QStringLiteral("posts INNER JOIN comments ON (posts.id = comments.postId)"));
    QCOMPARE(orderBy, QStringLiteral("posts.id"));

    joinClass = QStringLiteral("Nothing");
    // The warning is expected because the model has no relation to a class of that name. The
    // function then gives the main table alone.
    QTest::ignoreMessage(QtWarningMsg, "Relation between table posts and class Nothing (NULL) not exists!");
    QCOMPARE(sqlite->fromTableText(QStringLiteral("posts"), joinClass, orderBy),
             QStringLiteral("posts"));
    // The class name is cleared, so the caller can see that no join was made and does not ask for
    // its columns.
    QVERIFY(joinClass.isNull());

    // A new database gets one CREATE TABLE per table, in model order.
    const QStringList creates = sqlite->diff(DatabaseModel(), db->model());
    QCOMPARE(creates.size(), db->model().size());
    // Index 1 is posts, the second table of the model. Its columns keep the order of the model,
    // unlike the sketched tables in diff(), and the primary key comes last as a named constraint.
    QCOMPARE(creates.at(1), QStringLiteral("CREATE TABLE posts \n(id integer,\n"
                                           "title varchar(50) NOT NULL,\nsaveDate datetime,\n"
                                           "body text,\nisPublic int,\n"
                                           "CONSTRAINT pk_posts PRIMARY KEY (id))"));
    QCOMPARE(psql->diff(nullptr, db->model().tableByName(QStringLiteral("posts"))),
             QStringLiteral("CREATE TABLE posts \n(id SERIAL,\ntitle VARCHAR(50) NOT NULL,\n"
                            "saveDate TIMESTAMP WITH TIME ZONE,\nbody TEXT,\nisPublic BOOLEAN,\n"
                            "CONSTRAINT pk_posts PRIMARY KEY (id))"));
    // No tables on either side give an empty list and not a list with an empty statement.
    QVERIFY(sqlite->diff(DatabaseModel(), DatabaseModel()).isEmpty());

    TableModel *comments = db->model().tableByName(QStringLiteral("comments"));
    // Foreign keys are written apart from CREATE TABLE, one constraint for each relation in a
    // single ALTER TABLE. The name is FK_ and the local column.
    QCOMPARE(sqlite->diffRelation(nullptr, comments),
             QStringLiteral("ALTER TABLE comments\n"
                            "ADD CONSTRAINT FK_postId FOREIGN KEY (postId) REFERENCES posts(id),\n"
                            "ADD CONSTRAINT FK_authorId FOREIGN KEY (authorId) REFERENCES users(id)"));
    // Comparing a table with itself leaves no key to add.
    QVERIFY(sqlite->diffRelation(comments, comments).isEmpty());
    QCOMPARE(sqlite->relationDeclare(comments->foregionKeyByField(QStringLiteral("postId"))),
             QStringLiteral("FOREIGN KEY (postId) REFERENCES posts(id)"));
    // Without the master's table its key column is unknown: no text is written.
    RelationModel unresolved;
    // Filled by hand with the column and the class name but without the master table, as a
    // relation looks before its model has been resolved.
    unresolved.localColumn = QStringLiteral("postId");
    unresolved.masterClassName = QStringLiteral("Post");
    QVERIFY(sqlite->relationDeclare(&unresolved).isNull());
    QVERIFY(sqlite->diff(nullptr, &unresolved).isNull());
}

// The date-time columns a dialect keeps in forms of their own, as the server lists
// them: MariaDB's new columns hold UTC, SQL Server's older ones local time.
void tst_Generators::batchOfOneShape_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("secondColumns");
    QTest::addColumn<bool>("valid");
    // The kinds are stored as int in the table and turned back into RowChange::Kind in the test,
    // which avoids registering the enum as a type.
    const int insert = RowChange::Insert;
    const int update = RowChange::Update;
    for (const char *dialect : {"sqlite", "psql", "mysql"}) {
        QTest::addRow("%s, UPDATE of the same columns", dialect)
                << dialect << update << QStringList{"title", "body"} << true;
        QTest::addRow("%s, UPDATE of fewer columns", dialect)
                << dialect << update << QStringList{"title"} << false;
        // The same two columns in another order are refused as well. The statement has one column
        // list, so values are matched by position.
        QTest::addRow("%s, UPDATE of other columns", dialect)
                << dialect << update << QStringList{"body", "title"} << false;
        QTest::addRow("%s, INSERT of the same columns", dialect)
                << dialect << insert << QStringList{"title", "body"} << true;
        QTest::addRow("%s, INSERT of more columns", dialect)
                << dialect << insert << QStringList{"title", "body", "isPublic"} << false;
    }
}

// One statement for several rows names the columns once: rows that change other
// columns are refused, never written with one another's values or NULL.
void tst_Generators::batchOfOneShape()
{
    QFETCH(QString, dialect);
    QFETCH(int, kind);
    QFETCH(QStringList, secondColumns);
    QFETCH(bool, valid);
    QVector<RowChange> changes;
    // Makes two changes: the first with title and body in each case, the second with the columns
    // of the row. The list has to hold two elements for the key numbering below.
    for (const QStringList &columns : {QStringList{"title", "body"}, secondColumns}) {
        RowChange c;
        c.kind = RowChange::Kind(kind);
        c.tableName = QStringLiteral("posts");
        c.keyName = QStringLiteral("id");
        // The size before the append is 0 and then 1, so the keys are 1 and 2.
        c.key = changes.size() + 1;
        c.columns = columns;
        // The values follow the columns one by one, which is the link between the two lists. A
        // text column gets its own name as its value, and isPublic gets true.
        for (const QString &column : columns)
            c.values.append(column == QLatin1String("isPublic") ? QVariant(true) : QVariant(column));
        changes.append(c);
    }
    const SqlStatement statement = generator(dialect)->batchStatement(changes);
    QCOMPARE(statement.isValid(), valid);
    if (valid) {
        QVERIFY(statement.error.isEmpty());
        // An INSERT of two rows with two columns binds 4 values. The UPDATE expects 10: two values
        // for each of the 4 cells make 8, and 2 more are added to them.
        QCOMPARE(statement.values.size(), kind == RowChange::Update ? 2 * 2 * 2 + 2 : 4);
    } else {
        // A refused batch has no text at all, so it cannot be sent by mistake, and the error tells
        // the reason.
        QVERIFY(statement.text.isEmpty());
        QVERIFY2(statement.error.contains(QLatin1String("same columns")), qPrintable(statement.error));
    }
}

// Tests one date-time column whose form the server has listed or not listed. For MySQL being
// listed means that the column holds UTC; for SQL Server it means that it is an older column
// without an offset.
void tst_Generators::columnForms_data()
{
    QTest::addColumn<QString>("dialect");
    // The row columnFormsCommand() gives for posts.saveDate.
    QTest::addColumn<QVariantList>("form");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("bound");
    // The change of the column to NOT NULL.
    QTest::addColumn<QString>("change");

    const QDateTime utc(QDate(2018, 3, 2), QTime(7, 8, 9, 250), Qt::UTC);
    const QDateTime local = utc.toLocalTime();
    const QString localText = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The table is written in capitals and the model says posts, so the entry has to be found
    // without regard to letter case.
    const QVariantList listed{QStringLiteral("POSTS"), QStringLiteral("saveDate")};
    // The literal and the bound text are the UTC time itself. The change has to repeat the
    // comment: MODIFY replaces the definition, and without the comment the column would afterwards
    // be taken for one in local time.
    QTest::newRow("mysql UTC column") << "mysql" << listed << "'2018-03-02 07:08:09.250'"
                                      << QVariant(QStringLiteral("2018-03-02 07:08:09.250"))
                                      << "MODIFY COLUMN saveDate DATETIME(3) NOT NULL COMMENT 'UTC'";
    QTest::newRow("mysql local column") << "mysql" << QVariantList() << "'" + localText + "'"
                                        << QVariant(localText)
                                        << "MODIFY COLUMN saveDate DATETIME(3) NOT NULL";
    // The older column keeps its type DATETIME2(3) when it changes to NOT NULL. The value is bound
    // as a date-time here, while the new form below binds a text with the offset.
    QTest::newRow("mssql local column") << "mssql" << listed << "'2018-03-02T07:08:09.250Z'"
                                        << QVariant(utc) << "ALTER COLUMN saveDate DATETIME2(3) NOT NULL";
    QTest::newRow("mssql new column")
            << "mssql" << QVariantList()
            << "'" + local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + localOffset(local) + "'"
            << QVariant(local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + localOffset(local))
            << "ALTER COLUMN saveDate DATETIMEOFFSET(3) NOT NULL";
}

void tst_Generators::columnForms()
{
    QFETCH(QString, dialect);
    QFETCH(QVariantList, form);
    QFETCH(QString, literal);
    QFETCH(QVariant, bound);
    QFETCH(QString, change);

    SqlGeneratorBase *g = generator(dialect);
    QVERIFY(!g->columnFormsCommand().isEmpty());
    // The list begins with the column of the same name in another table. The entry must not be
    // taken for posts.saveDate, so a search by column name alone would fail the "mysql local
    // column" row.
    QList<QVariantList> rows{QVariantList{QStringLiteral("comments"), QStringLiteral("saveDate")}};
    if (!form.isEmpty())
        rows.append(form);
    // Taken out after the row's own entry was appended, so what is left for SQL Server is that
    // entry or an empty list.
    if (dialect == QLatin1String("mssql"))
        rows.removeFirst();
    g->setColumnForms(rows);

    // The same moment as in columnForms_data(); the two have to be changed together.
    const QDateTime utc(QDate(2018, 3, 2), QTime(7, 8, 9, 250), Qt::UTC);
    const Orv::SqlColumn column{QStringLiteral("posts"), QStringLiteral("saveDate")};
    QCOMPARE(g->escapeColumnValue(utc, column), literal);
    QCOMPARE(g->bindableColumnValue(utc, column), bound);
    // A null date-time is NULL in either form of the column.
    QCOMPARE(g->escapeColumnValue(QDateTime(), column), QStringLiteral("NULL"));
    // Read back as the local date-time of the moment.
    const QVariant back = g->readColumnValue(bound, QMetaType::QDateTime, column, nullptr);
    // Compares moments and not QDateTime objects, since what was read back may be in another time
    // zone form than the UTC original. It shows that writing and reading use the same rule for the
    // column.
    QCOMPARE(back.toDateTime().toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
    if (bound.userType() == QMetaType::QString)
        QCOMPARE(back.toDateTime().timeSpec(), Qt::LocalTime);

    QScopedPointer<FieldModel> before(fieldOf(QVariant::DateTime, 0, false, QStringLiteral("saveDate")));
    QScopedPointer<FieldModel> after(fieldOf(QVariant::DateTime, 0, false, QStringLiteral("saveDate")));
    // The two fields differ in this flag alone, so the expected change shows what else the dialect
    // repeats about the column.
    after->notNull = true;
    QCOMPARE(g->columnChange(QStringLiteral("posts"), before.data(), after.data()), change);
    // Taken again, the forms replace the old ones.
    g->setColumnForms({});
    // With an empty list the column is an ordinary one again and is written as escapeValue()
    // writes it. The call before also resets the shared generator for the tests that follow.
    QCOMPARE(g->escapeColumnValue(utc, column), g->escapeValue(utc));
}

void tst_Generators::refusedConstructs_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expected");

    const QString posts = QStringLiteral("posts");
    // bound() runs the given function and returns a statement with values and an error; just the
    // error is kept. The condition passes through a full SELECT, so the check covers what a caller
    // of the library would see.
    const auto where = [&](SqlGeneratorBase *g, const ConditionalPhrase &c) {
        return g->bound([&] { return g->selectCommand(posts, PhraseList(), c, PhraseList(), {}, -1, -1); }).error;
    };
    const auto sqliteWhere = [&](const ConditionalPhrase &c) { return where(sqlite, c); };
    const QString cannot = QStringLiteral("The SQLite dialect cannot write ");

    QTest::newRow("like without a pattern")
            << sqliteWhere(ConditionalPhrase(&Post::titleField(), PhraseData::Like))
            << cannot + "the condition Like without an operand";
    // A number outside the enum has no name, so the message shows the number itself.
    QTest::newRow("unknown operator")
            << sqliteWhere(ConditionalPhrase(&Post::idField(), PhraseData::Condition(99), QVariant(5)))
            << cannot + "the condition 99 with a constant operand";
    QTest::newRow("no operator")
            << sqliteWhere(ConditionalPhrase(&Post::idField(), PhraseData::NotAssign, QVariant(5)))
            << cannot + "the condition NotAssign with a constant operand";
    QTest::newRow("is null of a value")
            << sqliteWhere(ConditionalPhrase(&Post::titleField(), PhraseData::Null, QVariant("x")))
            << cannot + "the condition Null with an operand";
    QTest::newRow("in a field")
            << sqliteWhere(ConditionalPhrase(&Post::idField(), PhraseData::In, Post::idField()))
            << cannot + "the condition In with an expression as its operand";
    // A single value would need guessing whether a list of one was meant, so it is refused and not
    // wrapped in a list.
    QTest::newRow("in one value")
            << sqliteWhere(ConditionalPhrase(&Post::idField(), PhraseData::In, QVariant(5)))
            << cannot + "the condition In with an operand that is no list";
    QTest::newRow("list compared")
            << sqliteWhere(Post::idField() <= QVariant(QVariantList{1, 2}))
            << cannot + "the condition LessEqual with a list as its operand";
    QTest::newRow("list in a list")
            << sqliteWhere(Post::idField().in(QVariantList{1, QVariant(QVariantList{2})}))
            << cannot + "the condition In with a list among its items";
    QTest::newRow("between one value")
            << sqliteWhere(ConditionalPhrase(&Post::idField(), PhraseData::Between, QVariant(5)))
            << cannot + "the condition Between with an operand other than two bounds";
    // The count is written into the statement as part of an interval text, not as a value. This
    // one holds a quote and a parenthesis that would end that text, so a count has to be a whole
    // number.
    QTest::newRow("days as text")
            << sqliteWhere(ConditionalPhrase(&Post::saveDateField(), PhraseData::AddDays,
                                             QVariant("1 day') || ('")) > QDateTime())
            << cannot + "the condition AddDays with a count that is no whole number";
    QTest::newRow("days of a field")
            << sqliteWhere(ConditionalPhrase(&Post::saveDateField(), PhraseData::AddDays, Post::idField()))
            << cannot + "the condition AddDays with an expression as its operand";
    ConditionalPhrase published = Post::isPublicField();
    QTest::newRow("and a number")
            << sqliteWhere(ConditionalPhrase(&published, PhraseData::And, QVariant(2)))
            << cannot + "the condition And with an operand that is no boolean";
    // The class has no table in the model, so there is no name to put in its place. Without a
    // check the class form would go to the server as it stands.
    QTest::newRow("field of no table")
            << sqliteWhere(FieldPhrase<int>("Nobody", "id") == 5)
            << cannot + "the column [Nobody].id: its class is no table of the database";
    // The first construct that fails is the one named.
    QTest::newRow("first of two")
            << sqliteWhere(ConditionalPhrase(&Post::titleField(), PhraseData::Like)
                           && Post::idField() <= QVariant(QVariantList{1}))
            << cannot + "the condition Like without an operand";

    // A SET list without entries has no valid SQL form, in contrast to an INSERT without
    // assignments, which becomes DEFAULT VALUES.
    QTest::newRow("update of nothing")
            << sqlite->bound([&] { return sqlite->updateCommand(posts, AssignmentPhraseList(), ConditionalPhrase()); }).error
            << cannot + "an UPDATE that sets no column";
    QTest::newRow("update by a condition")
            << sqlite->bound([&] {
                   return sqlite->updateCommand(posts, AssignmentPhrase((Post::idField() > 5).data),
                                                ConditionalPhrase());
               }).error
            << cannot + "an assignment that is no column = value";
    // A new row has no former score to add to, so an INSERT takes constants and refuses an
    // expression over a column.
    QTest::newRow("insert of an expression")
            << sqlite->bound([&] {
                   return sqlite->insertCommand(QStringLiteral("scores"), Score::scoreField() = Score::scoreField() + 1);
               }).error
            << cannot + "an INSERT value that is no column = constant";
    QTest::newRow("aggregate of nothing")
            << sqlite->bound([&] {
                   return sqlite->aggregateCommand(posts, SqlGeneratorBase::Max, nullptr, ConditionalPhrase(), {}, -1, -1);
               }).error
            << cannot + "an aggregate of no column";

    // A constant with no form in a column fails as it does in a save.
    QTest::newRow("value of no column form")
            << sqliteWhere(Post::titleField() == QVariant(QVariantMap{{QStringLiteral("a"), 1}}))
            << "Column title, a value of type QVariantMap: cannot store a value of type QVariantMap: "
               "this database has no form for it";

    // mod() came with SQLite 3.35.
    SqliteProbe old;
    // This generator belongs to no connection, so it needs the model to translate class names and
    // a version to answer for. The shared probe is left as it is.
    old.setModel(db->model());
    old.setServerVersion(QVersionNumber(3, 31, 1));
    QTest::newRow("sqlite without mod()")
            << where(&old, (Comment::pointField() % 2) == 1.5)
            << cannot + "the remainder of a fraction before SQLite 3.35 (this is 3.31.1)";
    // The same condition passes with the shared probe, whose version is that of the linked SQLite;
    // the row therefore needs 3.35 or later.
    QTest::newRow("sqlite with mod()")
            << where(sqlite, (Comment::pointField() % 2) == 1.5) << QString();

    // Each dialect names itself.
    const ConditionalPhrase noPattern(&Post::titleField(), PhraseData::Like);
    // The same faulty phrase goes to the three other dialects. It does not depend on the dialect,
    // so the name at the start of the message is the one thing that varies.
    QTest::newRow("postgresql") << where(psql, noPattern)
                                << "The PostgreSQL dialect cannot write the condition Like without an operand";
    QTest::newRow("mysql") << where(mysql, noPattern)
                           << "The MySQL/MariaDB dialect cannot write the condition Like without an operand";
    QTest::newRow("sql server") << where(mssql, noPattern)
                                << "The SQL Server dialect cannot write the condition Like without an operand";
    // What every dialect writes is no refusal.
    QTest::newRow("valid") << sqliteWhere(Post::idField().in({1, 2}) && Post::saveDateField().addDays(2) > QDateTime::currentDateTime())
                           << QString();
}

// A construct the dialect cannot write fails the statement, which the connection
// then never sends.
void tst_Generators::refusedConstructs()
{
    QFETCH(QString, error);
    QFETCH(QString, expected);
    // An empty expectation means that the statement was accepted.
    QCOMPARE(error, expected);
}

namespace {

// The driver name of each dialect of the tables below.
QString driverOf(const QString &dialect)
{
    // The names are those of Qt's SQL driver plugins, by which SqlDialects::create() picks a
    // generator. SQL Server is reached through ODBC. As in generator(), an unknown dialect ends up
    // as SQLite.
    if (dialect == QLatin1String("psql"))
        return QStringLiteral("QPSQL");
    if (dialect == QLatin1String("mysql"))
        return QStringLiteral("QMYSQL");
    if (dialect == QLatin1String("mssql"))
        return QStringLiteral("QODBC");
    return QStringLiteral("QSQLITE");
}

// A new generator of the dialect that reads profile, as a connection hands it over.
SqlGeneratorBase *reading(const QString &dialect, ServerProfile *profile)
{
    // The caller owns the generator. The result is null if there is no dialect for the driver, so
    // the tests check it before use. The profile is read through a pointer and has to outlive the
    // generator.
    SqlGeneratorBase *g = SqlDialects::create(driverOf(dialect));
    if (g)
        g->setProfile(profile);
    return g;
}

// MariaDB's answer to the session settings query: sql_mode, innodb_autoinc_lock_mode,
// auto_increment_increment, max_allowed_packet.
const char consecutiveSession[] = "STRICT_TRANS_TABLES 1 1 16777216";
// Differs from the first text in the second number alone, the lock mode. With 2, the keys of one
// INSERT need not follow one another, so they cannot be worked out from the first.
const char interleavedSession[] = "STRICT_TRANS_TABLES 2 1 16777216";

} // namespace

void tst_Generators::features_data()
{
    QTest::addColumn<QString>("dialect");
    // The server version the connection read, and the session settings it read.
    QTest::addColumn<QString>("version");
    // An empty text means that the settings were not read, which is a case of its own: the answer
    // has to be the careful one.
    QTest::addColumn<QString>("session");
    QTest::addColumn<int>("feature");
    QTest::addColumn<bool>("expected");

    using G = SqlGeneratorBase;
    // Plain constants keep the table compact. The tag is written out for each row because the same
    // feature and dialect occur with several versions or sessions.
    const struct {
        const char *tag;
        const char *dialect;
        const char *version;
        const char *session;
        G::Feature feature;
        bool expected;
    } cases[] = {
        // What came with SQLite 3.35; without the version, nothing of it.
        {"sqlite drop column 3.35", "sqlite", "3.35.0", "", G::DropColumn, true},
        {"sqlite drop column 3.34", "sqlite", "3.34.1", "", G::DropColumn, false},
        {"sqlite drop column unknown", "sqlite", "", "", G::DropColumn, false},
        {"sqlite returning 3.35", "sqlite", "3.35.0", "", G::ReturningKeys, true},
        {"sqlite returning 3.34", "sqlite", "3.34.1", "", G::ReturningKeys, false},
        {"sqlite multi-row insert", "sqlite", "", "", G::MultiRowInsert, true},
        {"sqlite transactional ddl", "sqlite", "", "", G::TransactionalDdl, true},
        {"sqlite spatial", "sqlite", "", "", G::SpatialTypes, false},
        {"sqlite creates database", "sqlite", "", "", G::CreatesDatabaseOnOpen, true},
        {"sqlite case", "sqlite", "", "", G::CaseInsensitiveNames, true},
        {"sqlite folds", "sqlite", "", "", G::FoldsNamesToLowerCase, false},
        {"psql returning", "psql", "", "", G::ReturningKeys, true},
        {"psql multi-row insert", "psql", "", "", G::MultiRowInsert, true},
        {"psql drop column", "psql", "", "", G::DropColumn, true},
        {"psql transactional ddl", "psql", "", "", G::TransactionalDdl, true},
        {"psql spatial", "psql", "", "", G::SpatialTypes, true},
        {"psql creates database", "psql", "", "", G::CreatesDatabaseOnOpen, false},
        {"psql folds", "psql", "", "", G::FoldsNamesToLowerCase, true},
        {"psql case", "psql", "", "", G::CaseInsensitiveNames, false},
        {"psql connection string", "psql", "", "", G::ConnectionStringDatabase, false},
        // New keys of one INSERT are known only while the session makes them one after
        // the other.
        {"mysql multi-row insert consecutive", "mysql", "", consecutiveSession, G::MultiRowInsert, true},
        {"mysql multi-row insert interleaved", "mysql", "", interleavedSession, G::MultiRowInsert, false},
        {"mysql multi-row insert unknown", "mysql", "", "", G::MultiRowInsert, false},
        {"mysql returning", "mysql", "", consecutiveSession, G::ReturningKeys, false},
        {"mysql update by case", "mysql", "", "", G::UpdateByCase, true},
        {"mysql drop column", "mysql", "", "", G::DropColumn, true},
        {"mysql transactional ddl", "mysql", "", "", G::TransactionalDdl, false},
        {"mysql spatial", "mysql", "", "", G::SpatialTypes, true},
        {"mysql case", "mysql", "", "", G::CaseInsensitiveNames, true},
        {"mssql returning", "mssql", "", "", G::ReturningKeys, true},
        {"mssql transactional ddl", "mssql", "", "", G::TransactionalDdl, true},
        {"mssql case", "mssql", "", "", G::CaseInsensitiveNames, true},
        {"mssql connection string", "mssql", "", "", G::ConnectionStringDatabase, true},
        {"mssql creates database", "mssql", "", "", G::CreatesDatabaseOnOpen, false},
    };
    for (const auto &c : cases)
        QTest::newRow(c.tag) << c.dialect << c.version << c.session << int(c.feature) << c.expected;
}

void tst_Generators::features()
{
    QFETCH(QString, dialect);
    QFETCH(QString, version);
    QFETCH(QString, session);
    QFETCH(int, feature);
    QFETCH(bool, expected);

    // Declared before the generator, so it is destroyed after it; the generator points to it.
    ServerProfile profile;
    QScopedPointer<SqlGeneratorBase> g(reading(dialect, &profile));
    QVERIFY(g);
    // Set after the profile was handed over. The generator has to look into the profile when it is
    // asked and must not keep a copy from before.
    profile.version = QVersionNumber::fromString(version);
    if (!session.isEmpty())
        g->readSessionSettings(session, &profile);
    QCOMPARE(g->hasFeature(SqlGeneratorBase::Feature(feature)), expected);
    // The answers are the profile's: another connection's profile answers for its server.
    ServerProfile fresh;
    // Swaps in a profile that knows nothing. The two checks below name features whose answer
    // depends on what was read, and they have to fall back to false whatever the first profile
    // said.
    g->setProfile(&fresh);
    if (feature == SqlGeneratorBase::MultiRowInsert && dialect == QLatin1String("mysql"))
        QVERIFY(!g->hasFeature(SqlGeneratorBase::MultiRowInsert));
    if (feature == SqlGeneratorBase::DropColumn && dialect == QLatin1String("sqlite"))
        QVERIFY(!g->hasFeature(SqlGeneratorBase::DropColumn));
}

void tst_Generators::batching_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("session");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("updateRows");
    QTest::addColumn<qint64>("bytes");

    // The shift gives 16777216. The number is made a qint64 first so that the result has the type
    // of the column.
    const qint64 sixteenMegabytes = qint64(16) << 20;
    QTest::newRow("sqlite") << "sqlite" << "" << 32 << 32 << sixteenMegabytes;
    QTest::newRow("psql") << "psql" << "" << 1000 << 1 << sixteenMegabytes;
    // The size of a statement is limited to half of the server's largest packet: 16777216 / 2 is
    // 8388608 bytes. Rows and updates have limits of their own.
    QTest::newRow("mysql consecutive keys") << "mysql" << consecutiveSession << 1000 << 128
                                            << qint64(16777216 / 2);
    // The lock mode brings the INSERT down to one row, while updates stay at 128, since they need
    // no new keys.
    QTest::newRow("mysql interleaved keys") << "mysql" << interleavedSession << 1 << 128
                                            << qint64(16777216 / 2);
    // A smaller packet lowers just the size, to 524288 bytes; the row limits stay as they were.
    QTest::newRow("mysql small packets") << "mysql" << "STRICT_TRANS_TABLES 1 1 1048576" << 1000 << 128
                                         << qint64(1048576 / 2);
    // Before the settings are known, inserts go one row at a time and the size is the common
    // default, not half of a packet.
    QTest::newRow("mysql before the session is read") << "mysql" << "" << 1 << 128 << sixteenMegabytes;
    QTest::newRow("mssql") << "mssql" << "" << 1 << 1 << sixteenMegabytes;
}

void tst_Generators::batching()
{
    QFETCH(QString, dialect);
    QFETCH(QString, session);
    QFETCH(int, rows);
    QFETCH(int, updateRows);
    QFETCH(qint64, bytes);

    ServerProfile profile;
    QScopedPointer<SqlGeneratorBase> g(reading(dialect, &profile));
    QVERIFY(g);
    if (!session.isEmpty())
        g->readSessionSettings(session, &profile);
    // Inserts and updates have separate limits, and PostgreSQL shows why both are checked: 1000
    // rows for the one and 1 for the other.
    QCOMPARE(g->batchRows(), rows);
    QCOMPARE(g->updateBatchRows(), updateRows);
    QCOMPARE(g->batchBytes(), bytes);
}

// A pattern of a backslash, wildcards and brackets goes through two sets of rules: those of string
// literals and those of LIKE. Each dialect needs its own mixture.
void tst_Generators::likeTexts_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // The ESCAPE literal is one backslash in each dialect's string rules; the
    // pattern is written as any text constant is.
    QTest::newRow("sqlite") << "sqlite" << "" << "a\\%[b]%"
                            << "LIKE 'a\\%[b]%' ESCAPE '\\'";
    // PostgreSQL takes backslashes literally in a plain string, so the pattern stays single. The E
    // string after ESCAPE does interpret them, so two of them there make one.
    QTest::newRow("psql") << "psql" << "" << "a\\%[b]%"
                          << "LIKE 'a\\%[b]%' ESCAPE E'\\\\'";
    QTest::newRow("mysql") << "mysql" << "" << "a\\%[b]%"
                           << "LIKE 'a\\\\%[b]%' ESCAPE '\\\\'";
    // In this SQL mode MySQL treats the backslash as an ordinary character. Doubling it would then
    // give an escape text of two characters, so both literals change to the single form.
    QTest::newRow("mysql NO_BACKSLASH_ESCAPES") << "mysql" << "NO_BACKSLASH_ESCAPES 1 1 16777216"
                                                << "a\\%[b]%" << "LIKE 'a\\%[b]%' ESCAPE '\\'";
    // SQL Server reads [...] as a set of characters: an unescaped [ is escaped, an
    // escaped one kept.
    QTest::newRow("mssql") << "mssql" << "" << "a\\%[b]%\\[c"
                           << "LIKE N'a\\%\\[b]%\\[c' ESCAPE '\\'";
    // The "!" at the start is a sign of this table and no part of the pattern; likeTexts() takes
    // it off and negates the condition.
    QTest::newRow("mssql negated") << "mssql" << "" << "!x_"
                                   << "NOT LIKE N'x_' ESCAPE '\\'";
}

void tst_Generators::likeTexts()
{
    QFETCH(QString, dialect);
    QFETCH(QString, session);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    ServerProfile profile;
    QScopedPointer<SqlGeneratorBase> g(reading(dialect, &profile));
    QVERIFY(g);
    if (!session.isEmpty())
        g->readSessionSettings(session, &profile);
    // Splits the sign from the pattern before the phrase is made, so the expected text begins with
    // NOT LIKE and holds x_ alone.
    const bool negated = pattern.startsWith(QLatin1Char('!'));
    ConditionalPhrase like = Post::titleField().like(negated ? pattern.mid(1) : pattern);
    if (negated)
        like = !like;
    const QString text = ConditionRenderer::render(*g, like.data);
    // The column in front of the operator is not part of the expectation, so just the end of the
    // text is compared. On a failure QVERIFY2 prints the whole text, which a bare true or false
    // would not show.
    QVERIFY2(text.endsWith(QLatin1Char(' ') + expected), qPrintable(text));
}

// What a connection sends around its work: options before opening, commands after it, the lock
// that lets one process at a time change the schema, and the start of a transaction. An empty text
// or list means that the dialect sends nothing for that step.
void tst_Generators::sessionTexts_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<int>("lockTimeout");
    QTest::addColumn<QString>("connectOptions");
    QTest::addColumn<QStringList>("sessionCommands");
    QTest::addColumn<QString>("schemaLock");
    QTest::addColumn<QString>("schemaUnlock");
    QTest::addColumn<QString>("begin");

    // Adds the strict mode to whatever the session has. NULLIF() turns an empty mode into NULL,
    // which CONCAT_WS() skips, so the result has no comma at its start: an empty mode gives
    // STRICT_ALL_TABLES alone.
    const QString mysqlMode = QStringLiteral(
            "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'STRICT_ALL_TABLES')");
    // Named locks in MySQL hold for the whole server, so the database name goes into the lock's
    // name and two databases do not wait for each other. MD5 makes it a fixed 32 characters, which
    // keeps long names within the limit for lock names.
    const QString mysqlLock = QStringLiteral("CONCAT('orv_schema_', MD5(DATABASE()))");
    // SQLite gets its timeout as a connect option in milliseconds. BEGIN IMMEDIATE takes the write
    // lock at the start, so no separate schema lock is needed and a transaction does not fail
    // halfway for want of it.
    QTest::newRow("sqlite") << "sqlite" << 2500 << "QSQLITE_BUSY_TIMEOUT=2500" << QStringList()
                            << QString() << QString() << "BEGIN IMMEDIATE";
    // This advisory lock belongs to the transaction and ends with it, so there is no command to
    // release it.
    QTest::newRow("psql") << "psql" << 2500 << QString() << QStringList{"SET lock_timeout = 2500"}
                          << "SELECT 1 FROM pg_advisory_xact_lock(7303798)" << QString() << QString();
    // Whole seconds, rounded up, for the session; the lock's own wait to the millisecond.
    QTest::newRow("mysql")
            << "mysql" << 2500 << "CLIENT_FOUND_ROWS"
            << QStringList{"SET NAMES utf8mb4", "SET SESSION lock_wait_timeout = 3",
                           "SET SESSION innodb_lock_wait_timeout = 3", mysqlMode}
            << "SELECT COALESCE(GET_LOCK(" + mysqlLock + ", 2.500), 0)"
            << "SELECT RELEASE_LOCK(" + mysqlLock + ")" << QString();
    // No wait at all is one second for the session, whose limits start there.
    QTest::newRow("mysql no wait")
            << "mysql" << 0 << "CLIENT_FOUND_ROWS"
            << QStringList{"SET NAMES utf8mb4", "SET SESSION lock_wait_timeout = 1",
                           "SET SESSION innodb_lock_wait_timeout = 1", mysqlMode}
            << "SELECT COALESCE(GET_LOCK(" + mysqlLock + ", 0.000), 0)"
            << "SELECT RELEASE_LOCK(" + mysqlLock + ")" << QString();
    // A negative timeout is none.
    QTest::newRow("mssql negative") << "mssql" << -5 << QString() << QStringList{"SET LOCK_TIMEOUT 0"}
                                    << QString() << QString() << QString();
    QTest::newRow("mssql") << "mssql" << 120000 << QString() << QStringList{"SET LOCK_TIMEOUT 120000"}
                           << QString() << QString() << QString();
}

void tst_Generators::sessionTexts()
{
    QFETCH(QString, dialect);
    QFETCH(int, lockTimeout);
    QFETCH(QString, connectOptions);
    QFETCH(QStringList, sessionCommands);
    QFETCH(QString, schemaLock);
    QFETCH(QString, schemaUnlock);
    QFETCH(QString, begin);

    ServerProfile profile;
    QScopedPointer<SqlGeneratorBase> g(reading(dialect, &profile));
    QVERIFY(g);
    // Set before the texts are asked for, since connect options, session commands and the schema
    // lock are built from it.
    g->setLockTimeout(lockTimeout);
    // Negative input is stored as 0 and not merely read as such: the profile checked next holds
    // the same number.
    QCOMPARE(g->lockTimeout(), qMax(0, lockTimeout));
    // The timeout is the connection's, in the profile it hands over.
    QCOMPARE(profile.lockTimeout, qMax(0, lockTimeout));
    QCOMPARE(g->connectOptions(), connectOptions);
    QCOMPARE(g->sessionCommands(), sessionCommands);
    QCOMPARE(g->schemaLockCommand(), schemaLock);
    QCOMPARE(g->schemaUnlockCommand(), schemaUnlock);
    QCOMPARE(g->beginTransactionCommand(), begin);
}

// Sorts errors into kinds on which the connection and the migration act: connect again, look at
// the schema anew, create the database, or give up. The rows pair a message with the code of the
// driver.
void tst_Generators::errorKinds_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kinds");

    using G = SqlGeneratorBase;
    QTest::newRow("psql terminated") << "psql" << "FATAL:  terminating connection due to administrator command"
                                     << "57P01" << int(G::ConnectionLost);
    // The connection broke before the server could send a code, so the message has to be enough.
    QTest::newRow("psql socket gone") << "psql" << "server closed the connection unexpectedly" << ""
                                      << int(G::ConnectionLost);
    QTest::newRow("psql link failure") << "psql" << "could not send data" << "08006" << int(G::ConnectionLost);
    // Another process may have made the table between the reading of the schema and this
    // statement. That is a conflict and not a plain failure, and the same goes for the duplicate
    // column.
    QTest::newRow("psql table exists") << "psql" << "relation \"posts\" already exists" << "42P07"
                                       << int(G::SchemaConflict);
    QTest::newRow("psql column exists") << "psql" << "column \"body\" already exists" << "42701"
                                        << int(G::SchemaConflict);
    QTest::newRow("psql not null") << "psql" << "null value in column" << "23502" << int(G::OtherError);
    QTest::newRow("psql missing database") << "psql" << "FATAL:  database \"weblog\" does not exist" << ""
                                           << int(G::MissingDatabase);
    QTest::newRow("mysql gone away") << "mysql" << "MySQL server has gone away" << "2006" << int(G::ConnectionLost);
    QTest::newRow("mysql killed") << "mysql" << "Connection was killed" << "1927" << int(G::ConnectionLost);
    QTest::newRow("mysql duplicate column") << "mysql" << "Duplicate column name 'body'" << "1060"
                                            << int(G::SchemaConflict);
    // The column to drop is already gone, which is the mirror image of adding one that exists.
    // Both mean that the schema is no longer the one that was read.
    QTest::newRow("mysql nothing to drop") << "mysql" << "Can't DROP COLUMN `body`" << "1091"
                                           << int(G::SchemaConflict);
    // The connection is still alive after a lock timeout and the schema is unchanged, so neither
    // of the two kinds applies.
    QTest::newRow("mysql lock wait") << "mysql" << "Lock wait timeout exceeded" << "1205" << int(G::OtherError);
    QTest::newRow("mysql missing database") << "mysql" << "Unknown database 'weblog'" << "1049"
                                            << int(G::MissingDatabase);
    // Qt's SQLite driver gives failed steps as connection errors; none is a lost one.
    QTest::newRow("sqlite locked") << "sqlite" << "database is locked" << "5" << int(G::OtherError);
    QTest::newRow("sqlite table exists") << "sqlite" << "table posts already exists" << "1" << int(G::OtherError);
    // Here both the message and the code point to the missing database, while the rows of
    // missingDatabase_data() work without a code.
    QTest::newRow("mssql missing database") << "mssql" << "Cannot open database \"weblog\"" << "4060"
                                            << int(G::MissingDatabase);
}

void tst_Generators::errorKinds()
{
    QFETCH(QString, dialect);
    QFETCH(QString, driverText);
    QFETCH(QString, code);
    QFETCH(int, kinds);

    // The message is put in as the driver's text and the database text stays empty, the other way
    // round from missingDatabase(). The type is StatementError for each row, so a lost connection
    // has to be recognized by code or message.
    const QSqlError error(driverText, QString(), QSqlError::StatementError, code);
    SqlGeneratorBase *g = generator(dialect);
    QCOMPARE(int(g->classifyError(error, QStringLiteral("weblog"))), kinds);
    // The questions of the connection and the migration ask the classifier.
    QCOMPARE(g->isConnectionLost(error), bool(kinds & SqlGeneratorBase::ConnectionLost));
    QCOMPARE(g->isSchemaConflict(error), bool(kinds & SqlGeneratorBase::SchemaConflict));
    QCOMPARE(g->isMissingDatabaseError(error, QStringLiteral("weblog")),
             bool(kinds & SqlGeneratorBase::MissingDatabase));
}

ORV_TEST_MAIN(tst_Generators)

#include "tst_generators.moc"
