// SPDX-License-Identifier: MIT
// The schema of a database class: table and relation look-ups, comparison and JSON.
#include "databasemodel.h"

#include <QtCore/QStringList>

#include <mutex>

#include "tablemodel.h"

namespace Orv {

// Lives as long as the process: models held in static containers elsewhere may be
// destroyed at exit after it would otherwise be gone.
static QMap<QString, DatabaseModel *> &registry()
{
    // The static initialisation is thread-safe, but the map itself is not: each caller locks
    // registryMutex() before touching it.
    static auto *r = new QMap<QString, DatabaseModel *>;
    return *r;
}

// Every database object makes models on its own thread.
static std::mutex &registryMutex()
{
    // Never freed either, since a named model destroyed during exit still locks it in its
    // destructor.
    static auto *m = new std::mutex;
    return *m;
}

// The library itself makes unnamed models only (and copies, which stay unlisted):
// those never touch the shared list, so that no model made or dropped on one
// thread waits for another.
DatabaseModel::DatabaseModel(const QString &name)
    : _databaseClassName(name)
{
    if (name.isEmpty())
        return;
    // A second model of the same name replaces the first in the map, so a look-up yields the newer
    // one.
    std::lock_guard<std::mutex> locker(registryMutex());
    registry().insert(name, this);
}

DatabaseModel::DatabaseModel(const DatabaseModel &other)
    : QList<TableModel *>(other),
      _databaseClassName(other._databaseClassName),
      _version(other._version)
{
}

DatabaseModel::DatabaseModel(const QJsonObject &json)
{
    readJson(json);
}

DatabaseModel::~DatabaseModel()
{
    // Never hand out a destroyed model.
    if (_databaseClassName.isEmpty())
        return;
    std::lock_guard<std::mutex> locker(registryMutex());
    QMap<QString, DatabaseModel *> &models = registry();
    // The entry may belong to another model: with A and then B made under one name, the map holds
    // B, and destroying A must leave it there. A copy carries the name without being listed, so it
    // too must match by address before erasing.
    auto it = models.find(_databaseClassName);
    if (it != models.end() && it.value() == this)
        models.erase(it);
}

DatabaseModel &DatabaseModel::operator=(const DatabaseModel &other)
{
    QList<TableModel *>::operator=(other);
    _databaseClassName = other._databaseClassName;
    _version = other._version;
    return *this;
}

void DatabaseModel::readJson(const QJsonObject &json)
{
    // A version that is not a JSON string reads as empty.
    _version = json.value(QLatin1String("version")).toString();

    const QJsonObject tables = json.value(QLatin1String("tables")).toObject();
    const QStringList keys = tables.keys();
    // Tables are appended in the sorted order of the JSON keys, not in the order they were
    // declared. Entries already in the list stay.
    for (const QString &key : keys) {
        const QJsonValue v = tables.value(key);
        if (!v.isObject())
            continue;
        append(new TableModel(v.toObject(), key));
    }
}

TableModel *DatabaseModel::tableByName(QString tableName) const
{
    for (TableModel *t : *this)
        if (t->name() == tableName)
            return t;
    return nullptr;
}

TableModel *DatabaseModel::tableByClassName(QString className) const
{
    for (TableModel *t : *this)
        if (t->className() == className)
            return t;
    return nullptr;
}

RelationModel *DatabaseModel::relationByClassNames(const QString &masterClassName,
                                                   const QString &childClassName)
{
    // Relations are kept on the child's side, so the child table is found first and its foreign
    // keys are searched. With two keys to one master class, the first in foreignKeys() wins.
    TableModel *child = tableByClassName(childClassName);
    if (!child)
        return nullptr;
    const QList<RelationModel *> keys = child->foreignKeys();
    for (RelationModel *r : keys)
        if (r->masterClassName == masterClassName)
            return r;
    return nullptr;
}

RelationModel *DatabaseModel::relationByTableNames(const QString &masterTableName,
                                                   const QString &childTableName)
{
    TableModel *child = tableByName(childTableName);
    if (!child)
        return nullptr;
    const QList<RelationModel *> keys = child->foreignKeys();
    // Unlike the look-up by class, this one needs the resolved master table; a relation whose
    // masterTable is null is passed over.
    for (RelationModel *r : keys)
        if (r->masterTable && r->masterTable->name() == masterTableName)
            return r;
    return nullptr;
}

bool DatabaseModel::operator==(const DatabaseModel &other) const
{
    // The loop checks one direction only, so without this test two tables would equal three that
    // include them. Tables are matched by name: their order is irrelevant, and neither the version
    // nor the class name is compared.
    if (count() != other.count())
        return false;
    for (const TableModel *t : *this) {
        const TableModel *o = other.tableByName(t->name());
        if (!o || *t != *o)
            return false;
    }
    return true;
}

DatabaseModel DatabaseModel::operator+(const DatabaseModel &other)
{
    // The sum has no name and an empty version. It shares the table pointers of both operands, and
    // a table name found in both is listed twice.
    DatabaseModel sum;
    sum.append(*this);
    sum.append(other);
    return sum;
}

QJsonObject DatabaseModel::toJson() const
{
    QJsonObject tables;
    // Keyed by table name, so of two tables with the same name only the later one is written.
    for (const TableModel *t : *this)
        tables.insert(t->name(), t->toJson());

    QJsonObject o;
    o.insert(QLatin1String("version"), _version);
    o.insert(QLatin1String("tables"), tables);
    return o;
}

DatabaseModel::operator QJsonObject()
{
    return toJson();
}

DatabaseModel DatabaseModel::fromJson(QJsonObject &json)
{
    // The braces make this a variable; with QString() the line would declare a function.
    DatabaseModel model(QString{});
    model.readJson(json);
    return model;
}

QString DatabaseModel::version() const
{
    return _version;
}

void DatabaseModel::setVersion(QString version)
{
    _version = version;
}

bool DatabaseModel::remove(const QString &tableName)
{
    for (int i = 0; i < count(); ++i) {
        if (at(i)->name() == tableName) {
            // Returning at once means the shifted indexes are never used; a further table of the
            // same name would stay.
            removeAt(i);
            return true;
        }
    }
    return false;
}

DatabaseModel *DatabaseModel::modelByName(const QString &name)
{
    std::lock_guard<std::mutex> locker(registryMutex());
    return registry().value(name);
}

void DatabaseModel::deleteAllModels()
{
    std::lock_guard<std::mutex> locker(registryMutex());
    // Models still alive find no entry in their destructors later and erase nothing.
    registry().clear();
}

} // namespace Orv
