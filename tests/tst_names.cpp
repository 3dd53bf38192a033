// Table and column names that the statement text must not confuse: a class whose
// name ends another table's name, one class under two table names, and columns named
// with keywords. Created, saved, queried and migrated on each engine.
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include "database.h"
#include "query.h"
#include "tableset.h"

#include "enginematrix.h"
#include "weblogtest.h"

using Orv::Table;

// The first version of Item, before `real` and `select` were added.
class ItemV1 : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, where, where, setWhere)
    ORV_DECLARE_FIELD(int, order, order, setOrder)
public:
    // The two int members are set here because a plain int has no default value; where is a
    // QString and starts out null by itself.
    Q_INVOKABLE explicit ItemV1(QObject *parent = nullptr) : Orv::Table(parent), m_id(0), m_order(0) {}
};

// Shares id, where and order with ItemV1 and adds real and select. Shop names its set items, as
// ShopV1 does, so rows saved as ItemV1 are read back as Item after the migration.
class Item : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, where, where, setWhere)
    ORV_DECLARE_FIELD(int, order, order, setOrder)
    ORV_DECLARE_FIELD(double, real, real, setReal)
    ORV_DECLARE_FIELD(QString, select, select, setSelect)
public:
    Q_INVOKABLE explicit Item(QObject *parent = nullptr)
        : Orv::Table(parent), m_id(0), m_order(0), m_real(0)
    {
    }
};

// Its table's name ends in the class name Item.
class BasketEntry : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(int, quantity, quantity, setQuantity)
    ORV_DECLARE_FOREIGN_KEY(Item, int, item, item, setItem, itemId, itemId, setItemId)
public:
    Q_INVOKABLE explicit BasketEntry(QObject *parent = nullptr)
        : Orv::Table(parent), m_id(0), m_quantity(0), m_itemId(0)
    {
    }
};

// Declares no basketItem, so when Shop opens the same database it needs a new table as well as the
// two new columns of items.
class ShopV1 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(ItemV1, items)
public:
    ShopV1() { m_items = new Orv::TableSet<ItemV1>(this); }
};

// Version 2 against version 1 of ShopV1: keywordColumns opens it on the database that ShopV1 has
// filled, while oneClassTwoTables starts it on a fresh one.
class Shop : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(Item, items)
    ORV_DECLARE_TABLE(BasketEntry, basketItem)
public:
    Shop()
    {
        m_items = new Orv::TableSet<Item>(this);
        m_basketItem = new Orv::TableSet<BasketEntry>(this);
    }
};

// The same entity class under a table name of its own.
class Warehouse : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Item, stock)
public:
    Warehouse() { m_stock = new Orv::TableSet<Item>(this); }
};

// Each test function runs once for every engine row that its _data slot adds, and cleanup drops
// the databases after each of these runs.
class tst_Names : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void keywordColumns_data() { orvEngineRows(); }
    void keywordColumns();
    void oneClassTwoTables_data() { orvEngineRows(); }
    void oneClassTwoTables();

private:
    EngineMatrix engines;
};

// Qt Test runs this before the first test function, so the pointer types are registered before a
// database is opened. If the check on engines fails, no test function runs.
void tst_Names::initTestCase()
{
    qRegisterMetaType<ItemV1 *>();
    qRegisterMetaType<Item *>();
    qRegisterMetaType<BasketEntry *>();
    qRegisterMetaType<ShopV1 *>();
    qRegisterMetaType<Shop *>();
    qRegisterMetaType<Warehouse *>();
    QVERIFY(engines.isValid());
}

// Runs after each data row, also when a failed check made the test function return early, so a
// failing row does not leave its databases to the next one.
void tst_Names::cleanup()
{
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

// Columns named where, order, real and select, next to a table whose name ends in
// the class name Item: the first version is created, the second migrates it.
void tst_Names::keywordColumns()
{
    ORV_FETCH_ENGINE(engines);
    // One name for both versions: with a fresh name for Shop there would be nothing to migrate.
    const QString name = engines.fresh();
    {
        // The block ends the life of v1 before Shop opens the same database.
        ShopV1 v1;
        engines.use(v1, name);
        QVERIFY_SQL(v1.database(), v1.open());
        auto *old = new ItemV1(&v1);
        old->setWhere(QStringLiteral("old"));
        old->setOrder(1);
        v1.items()->append(old);
        QCOMPARE(v1.saveChanges(false), 1);
    }
    dispatchDeletions();

    Shop shop;
    engines.use(shop, name);
    QVERIFY_SQL(shop.database(), shop.open());

    // The row must have survived the migration with its order value. QVERIFY returns from the test
    // on null, so the next line never follows a null pointer.
    Item *old = shop.items()->query()->where(Item::whereField() == QStringLiteral("old"))->first();
    QVERIFY(old);
    QCOMPARE(old->order(), 1);

    auto *item = new Item(&shop);
    item->setWhere(QStringLiteral("where"));
    item->setOrder(2);
    item->setReal(2.5);
    item->setSelect(QStringLiteral("select"));
    shop.items()->append(item);
    QCOMPARE(shop.saveChanges(false), 1);
    // Saving fills in the id of the new row, which has to continue after the migrated one.
    QVERIFY(item->id() > old->id());

    // The migrated row has order 1 and fails order > 1, which leaves the new row. Comparing real
    // with == works because 2.5 has an exact binary form.
    QList<Item *> found = shop.items()->query()
            ->where(Item::orderField() > 1 && Item::realField() == 2.5)
            ->orderBy(Item::selectField())->toList();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->select(), QStringLiteral("select"));
    // The migrated row holds "old" in where, so one row is updated.
    QCOMPARE(shop.items()->query()->where(Item::whereField() == QStringLiteral("where"))
                     ->update(Item::selectField() = QStringLiteral("chosen")), 1);

    // Only real is set on the loaded row. The join below still looks for "chosen", so this save
    // must not write back the value of select that was loaded before the update.
    found.first()->setReal(3.5);
    QCOMPARE(shop.saveChanges(false), 1);
    QCOMPARE(shop.items()->query()->where(Item::realField() == 3.5)->count(), 1);

    auto *entry = new BasketEntry(&shop);
    entry->setQuantity(4);
    // The item has to be saved before this, because its id comes from that save.
    entry->setItemId(item->id());
    shop.basketItem()->append(entry);
    QCOMPARE(shop.saveChanges(false), 1);

    // The filter is on a column of the joined Item, while the rows returned are BasketEntry
    // objects.
    const QList<BasketEntry *> entries = shop.basketItem()->query()->join<Item>()
            ->where(Item::selectField() == QStringLiteral("chosen"))->toList();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()->quantity(), 4);
    QCOMPARE(shop.basketItem()->query()->where(BasketEntry::itemIdField() == item->id())->remove(), 1);
    // Removing the entry must leave both items, the migrated one and the new one.
    QCOMPARE(shop.items()->query()->count(), 2);
}

// Each database class queries its own table for the class, whichever opened last.
void tst_Names::oneClassTwoTables()
{
    ORV_FETCH_ENGINE(engines);
    Shop shop;
    const QString shopName = engines.useFresh(shop);
    QVERIFY_SQL(shop.database(), shop.open());
    // Opened while shop is still open, so Item stands for items in one database and for stock in
    // the other at the same time.
    Warehouse warehouse;
    const QString warehouseName = engines.useFresh(warehouse);
    QVERIFY_SQL(warehouse.database(), warehouse.open());

    auto *inShop = new Item(&shop);
    inShop->setWhere(QStringLiteral("shop"));
    shop.items()->append(inShop);
    QCOMPARE(shop.saveChanges(false), 1);
    // Two rows here against one in shop: with equal numbers, a count taken from the wrong table
    // would go unnoticed.
    for (const char *where : {"one", "two"}) {
        auto *stocked = new Item(&warehouse);
        stocked->setWhere(QLatin1String(where));
        warehouse.stock()->append(stocked);
    }
    QCOMPARE(warehouse.saveChanges(false), 2);

    QCOMPARE(shop.items()->query()->count(), 1);
    QCOMPARE(warehouse.stock()->query()->count(), 2);
    // The row in shop keeps order 0, so a 7 found there could only come from an update that
    // reached the wrong table.
    QCOMPARE(warehouse.stock()->query()->where(Item::whereField() == QStringLiteral("two"))
                     ->update(Item::orderField() = 7), 1);
    QCOMPARE(shop.items()->query()->where(Item::orderField() == 7)->count(), 0);

    // Reads the table by its literal name in plain SQL, without going through a table set. The
    // scoped pointer deletes the connection when the function ends, before cleanup drops the
    // databases.
    QScopedPointer<EngineConnection> check(engines.inspect(warehouseName));
    QCOMPARE(check->column(QStringLiteral("SELECT COUNT(*) FROM stock")), QStringList{QStringLiteral("2")});
    Q_UNUSED(shopName)
}

ORV_TEST_MAIN(tst_Names)
#include "tst_names.moc"
