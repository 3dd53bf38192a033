// SPDX-License-Identifier: MIT
// Saves through dialects that write their row statements in an order of their own:
// every value must land in the column the text names, for every row of a shape.
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include "database.h"
#include "mysqlgenerator.h"
#include "postgresqlgenerator.h"
#include "sqldialects.h"
#include "sqlitegenerator.h"
#include "tableset.h"

#include "enginematrix.h"

using namespace Orv;

// Columns of different types, so that a value in another's column shows.
class Gauge : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(int, level, level, setLevel)
    ORV_DECLARE_FIELD(QString, label, label, setLabel)
    ORV_DECLARE_FIELD(qlonglong, serial, serial, setSerial)
    // Written by the dialect that adds a column of its own, never by the rows.
    ORV_DECLARE_FIELD(QString, origin, origin, setOrigin)
public:
    Q_INVOKABLE explicit Gauge(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class GaugeDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Gauge, gauges)
public:
    GaugeDatabase() { m_gauges = new Orv::TableSet<Gauge>(this); }
};

Q_DECLARE_METATYPE(Gauge *)
Q_DECLARE_METATYPE(GaugeDatabase *)

namespace {

// How the test dialects write; set before a database opens, read by the generator
// it makes.
struct Writing
{
    // The column the dialect adds, with a constant; none when empty.
    bool addColumn = false;
    // Written the way a dialect did before statements listed their parameters:
    // bound() of a function without a context, values through valueText().
    bool legacy = false;
};
Writing writing;

// A dialect that writes the INSERTs and UPDATEs of the gauges, one row or many, with
// their columns in reverse order, and with writing.addColumn a column of its own.
template <class Base>
class ReversedGenerator : public Base
{
public:
    explicit ReversedGenerator(QObject *parent = nullptr) : Base(parent), how(writing) {}

    SqlStatement rowStatement(const RowChange &change) override
    {
        if (!ours(change))
            return Base::rowStatement(change);
        return render({change}, false);
    }

    SqlStatement batchStatement(const QVector<RowChange> &changes) override
    {
        if (changes.isEmpty() || !ours(changes.first()))
            return Base::batchStatement(changes);
        return render(changes, true);
    }

private:
    bool ours(const RowChange &change) const
    {
        return change.tableName == QLatin1String("gauges") && change.kind != RowChange::Delete
                && !change.columns.isEmpty();
    }

    SqlStatement render(const QVector<RowChange> &changes, bool batch)
    {
        if (how.legacy) {
            SqlRenderContext none;
            return this->bound([&] { return text(none, changes, batch); });
        }
        return this->bound([&](const SqlRenderContext &context) { return text(context, changes, batch); });
    }

    QString value(const SqlRenderContext &context, const RowChange &c, int i, int row) const
    {
        if (how.legacy)
            return this->valueText(c.values.at(i), SqlColumn{c.tableName, c.columns.at(i)});
        return this->columnValueText(context, c, i, row);
    }

    QString key(const SqlRenderContext &context, const RowChange &c, int row) const
    {
        if (how.legacy)
            return this->valueText(c.key, SqlColumn{c.tableName, c.keyName});
        return this->keyValueText(context, c, row);
    }

    QString constant(const SqlRenderContext &context, const QString &v) const
    {
        const SqlColumn column{QStringLiteral("gauges"), QStringLiteral("origin")};
        if (how.legacy)
            return this->valueText(QVariant(v), column);
        return this->valueText(context, QVariant(v), column);
    }

    QString text(const SqlRenderContext &context, const QVector<RowChange> &changes, bool batch) const
    {
        const RowChange &first = changes.first();
        const int n = first.columns.size();
        QString sql;
        if (first.kind == RowChange::Insert) {
            sql = QStringLiteral("INSERT INTO gauges (");
            for (int i = n - 1; i >= 0; --i)
                sql += this->quotedName(first.columns.at(i)) + (i ? QStringLiteral(", ") : QString());
            if (how.addColumn)
                sql += QStringLiteral(", origin");
            sql += QStringLiteral(") VALUES ");
            for (int r = 0; r < changes.size(); ++r) {
                sql += r ? QStringLiteral(", (") : QStringLiteral("(");
                for (int i = n - 1; i >= 0; --i)
                    sql += value(context, changes.at(r), i, r) + (i ? QStringLiteral(", ") : QString());
                if (how.addColumn)
                    sql += QStringLiteral(", ") + constant(context, QStringLiteral("inserted"));
                sql += QLatin1Char(')');
            }
            if (first.returnsKey)
                sql += batch ? this->batchKeyClause(this->quotedName(first.keyName))
                             : this->insertKeyClause(this->quotedName(first.keyName));
            return sql;
        }
        // UPDATE: one row by its key, or several, each column a CASE on the key.
        sql = QStringLiteral("UPDATE gauges SET ");
        for (int i = n - 1; i >= 0; --i) {
            sql += this->quotedName(first.columns.at(i)) + QStringLiteral(" = ");
            if (!batch) {
                sql += value(context, first, i, 0);
            } else {
                sql += QStringLiteral("CASE id");
                // One placeholder a statement: values are taken in the order of the calls.
                for (int r = 0; r < changes.size(); ++r) {
                    sql += QStringLiteral(" WHEN ");
                    sql += key(context, changes.at(r), r);
                    sql += QStringLiteral(" THEN ");
                    sql += value(context, changes.at(r), i, r);
                }
                sql += QStringLiteral(" END");
            }
            if (i)
                sql += QStringLiteral(", ");
        }
        if (how.addColumn)
            sql += QStringLiteral(", origin = ") + constant(context, QStringLiteral("updated"));
        sql += QStringLiteral(" WHERE id IN (");
        for (int r = 0; r < changes.size(); ++r)
            sql += (r ? QStringLiteral(", ") : QString()) + key(context, changes.at(r), r);
        return sql + QLatin1Char(')');
    }

    const Writing how;
};

// What a row must read back as.
struct Expected
{
    int level;
    QString label;
    qlonglong serial;
    QString origin;
};

} // namespace

class tst_StatementSlots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    // Columns in reverse order, in single-row and batch INSERTs and UPDATEs.
    void reversedColumns_data() { rows(); }
    void reversedColumns();
    // The same with a column the dialect adds, with a constant of its own.
    void addedColumn_data() { rows(); }
    void addedColumn();
    // No database: the parameters of one change's statement bind another's values.
    void parametersOfAnotherRow();

private:
    void rows();
    void saveAndCheck(bool addColumn);
    void verifyStored(GaugeDatabase &db, const QMap<int, Expected> &expected);

    EngineMatrix engines;
};

void tst_StatementSlots::initTestCase()
{
    qRegisterMetaType<Gauge *>();
    qRegisterMetaType<GaugeDatabase *>();
    QVERIFY(engines.isValid());
}

void tst_StatementSlots::cleanup()
{
    // The built-in dialects again, whatever the case did.
    SqlDialects::registerDialect(QStringLiteral("QSQLITE"), &SqlDialects::creator<SqliteGenerator>);
    SqlDialects::registerDialect(QStringLiteral("QPSQL"), &SqlDialects::creator<PostgreSqlGenerator>);
    SqlDialects::registerDialect(QStringLiteral("QMYSQL"), &SqlDialects::creator<MySqlGenerator>);
    writing = Writing();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ORV_DROP_ENGINE_DATABASES(engines);
}

// Each engine, with the dialect written with parameters and in the earlier way.
void tst_StatementSlots::rows()
{
    orvAddEngineColumn();
    QTest::addColumn<bool>("legacy");
    for (const OrvEngineKind &k : orvEngineKinds()) {
        QTest::newRow(k.tag) << QString::fromLatin1(k.driver) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, earlier way").arg(QLatin1String(k.tag))))
                << QString::fromLatin1(k.driver) << true;
    }
}

void tst_StatementSlots::reversedColumns()
{
    saveAndCheck(false);
}

void tst_StatementSlots::addedColumn()
{
    saveAndCheck(true);
}

void tst_StatementSlots::parametersOfAnotherRow()
{
    writing.addColumn = true;
    ReversedGenerator<SqliteGenerator> generator;
    RowChange first;
    first.tableName = QStringLiteral("gauges");
    first.keyName = QStringLiteral("id");
    first.returnsKey = true;
    first.columns = QStringList{QStringLiteral("level"), QStringLiteral("label"), QStringLiteral("serial")};
    first.values = {1, QStringLiteral("one"), qlonglong(10)};
    RowChange second = first;
    second.values = {2, QStringLiteral("two"), qlonglong(20)};

    SqlStatement insert = generator.rowStatement(first);
    QVERIFY2(insert.isValid(), qPrintable(insert.error));
    QCOMPARE(insert.parameters.size(), insert.values.size());
    QVERIFY(generator.bindParameters(&insert, second));
    QCOMPARE(insert.values, (QVector<QVariant>{qlonglong(20), QStringLiteral("two"), 2,
                                               QStringLiteral("inserted")}));

    // A batch UPDATE: each row's key and values where its WHENs are, then the keys.
    first.kind = second.kind = RowChange::Update;
    first.returnsKey = second.returnsKey = false;
    first.key = 1;
    second.key = 2;
    SqlStatement update = generator.batchStatement({first, second});
    QVERIFY2(update.isValid(), qPrintable(update.error));
    RowChange third = first;
    RowChange fourth = second;
    third.values = {3, QStringLiteral("three"), qlonglong(30)};
    fourth.values = {4, QStringLiteral("four"), qlonglong(40)};
    QVERIFY(generator.bindParameters(&update, QVector<RowChange>{third, fourth}));
    QCOMPARE(update.values, (QVector<QVariant>{1, qlonglong(30), 2, qlonglong(40),
                                               1, QStringLiteral("three"), 2, QStringLiteral("four"),
                                               1, 3, 2, 4, QStringLiteral("updated"), 1, 2}));
    // Rows past those the statement was rendered for have no placeholders in it.
    QVERIFY(!generator.bindParameters(&update, QVector<RowChange>{third}));

    // Rendered without saying where its values come from, a statement fits only them.
    writing.legacy = true;
    ReversedGenerator<SqliteGenerator> earlier;
    first.kind = second.kind = RowChange::Insert;
    SqlStatement rendered = earlier.rowStatement(first);
    QVERIFY2(rendered.isValid(), qPrintable(rendered.error));
    QVERIFY(!earlier.bindParameters(&rendered, second));
}

void tst_StatementSlots::verifyStored(GaugeDatabase &db, const QMap<int, Expected> &expected)
{
    QSqlQuery q(db.database());
    QVERIFY_SQL(q, q.exec(QStringLiteral("SELECT id, level, label, serial, origin FROM gauges ORDER BY id")));
    int seen = 0;
    while (q.next()) {
        const int id = q.value(0).toInt();
        QVERIFY2(expected.contains(id), qPrintable(QStringLiteral("row %1 was not saved").arg(id)));
        const Expected &e = expected.value(id);
        const QString row = QStringLiteral("row %1").arg(id);
        QCOMPARE(q.value(1).toInt(), e.level);
        QCOMPARE(q.value(2).toString(), e.label);
        QCOMPARE(q.value(3).toLongLong(), e.serial);
        QVERIFY2(q.value(4).toString() == e.origin,
                 qPrintable(row + QStringLiteral(": origin ") + q.value(4).toString()));
        ++seen;
    }
    QCOMPARE(seen, expected.size());
}

void tst_StatementSlots::saveAndCheck(bool addColumn)
{
    ORV_FETCH_ENGINE(engines);
    QFETCH(bool, legacy);
    writing.addColumn = addColumn;
    writing.legacy = legacy;
    if (engine == QLatin1String("QSQLITE"))
        SqlDialects::registerDialect(engine, &SqlDialects::creator<ReversedGenerator<SqliteGenerator>>);
    else if (engine == QLatin1String("QPSQL"))
        SqlDialects::registerDialect(engine, &SqlDialects::creator<ReversedGenerator<PostgreSqlGenerator>>);
    else
        SqlDialects::registerDialect(engine, &SqlDialects::creator<ReversedGenerator<MySqlGenerator>>);

    GaugeDatabase db;
    engines.useFresh(db);
    QVERIFY_SQL(db.database(), db.open());
    const QString inserted = addColumn ? QStringLiteral("inserted") : QString();
    const QString updated = addColumn ? QStringLiteral("updated") : QString();
    QMap<int, Expected> expected;
    QList<Gauge *> saved;
    int next = 0;
    const auto make = [&] {
        auto *g = new Gauge(&db);
        ++next;
        g->setLevel(next);
        g->setLabel(QStringLiteral("label %1").arg(next));
        g->setSerial(1000000000000LL + next);
        db.gauges()->append(g);
        return g;
    };
    const auto remember = [&](Gauge *g, const QString &origin) {
        expected.insert(g->id(), Expected{g->level(), g->label(), g->serial(), origin});
    };

    // Batches of new rows, twice of one size, so that the second reuses the statement.
    for (int round = 0; round < 2; ++round) {
        QList<Gauge *> batch;
        for (int i = 0; i < 5; ++i)
            batch.append(make());
        QCOMPARE(db.saveChanges(false), 5);
        for (Gauge *g : qAsConst(batch))
            remember(g, inserted);
        saved += batch;
    }
    verifyStored(db, expected);

    // New rows one to a save: the row statement, reused from the second on.
    for (int i = 0; i < 3; ++i) {
        Gauge *g = make();
        QCOMPARE(db.saveChanges(false), 1);
        remember(g, inserted);
        saved.append(g);
    }
    verifyStored(db, expected);

    // Changed rows several to a save, twice, then one to a save.
    for (int round = 0; round < 2; ++round) {
        for (Gauge *g : qAsConst(saved)) {
            g->setLevel(g->level() + 100);
            g->setLabel(g->label() + QStringLiteral(" changed"));
        }
        QCOMPARE(db.saveChanges(false), saved.size());
        for (Gauge *g : qAsConst(saved))
            remember(g, updated);
        verifyStored(db, expected);
    }
    for (int i = 0; i < 3; ++i) {
        Gauge *g = saved.at(i);
        g->setSerial(g->serial() * 2);
        g->setLabel(QStringLiteral("alone %1").arg(i));
        QCOMPARE(db.saveChanges(false), 1);
        remember(g, updated);
    }
    verifyStored(db, expected);
}

ORV_TEST_MAIN(tst_StatementSlots)

#include "tst_statementslots.moc"
