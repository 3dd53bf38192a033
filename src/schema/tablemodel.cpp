// SPDX-License-Identifier: MIT
// Reading a table's model from the declarations or from JSON, comparing two of them,
// and the process-wide registry of the models made so far.
#include "tablemodel.h"

#include <QtCore/QHash>
#include <QtCore/QMetaClassInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QMetaProperty>
#include <QtCore/QMetaType>

#include <mutex>

namespace Orv {

// The registries live as long as the process and are never destroyed: models
// stay reachable to the end, and no static destructor can find them gone.
static QSet<TableModel *> &allModelsSet()
{
    // The reference is to the shared set itself, so callers hold registryMutex() while they use
    // it; allModels() hands out a copy instead.
    static auto *s = new QSet<TableModel *>;
    return *s;
}

// Look-ups by type id and class name run for every entity that finds its model;
// keep them off the registry set.
static QHash<int, TableModel *> &modelsByTypeId()
{
    static auto *h = new QHash<int, TableModel *>;
    return *h;
}

// Holds the first model registered under each class name; later ones don't replace it.
static QHash<QString, TableModel *> &modelsByClassName()
{
    static auto *h = new QHash<QString, TableModel *>;
    return *h;
}

// Databases on several threads read their schemas at the same time. A std::mutex,
// whose locking ThreadSanitizer follows.
static std::mutex &registryMutex()
{
    static auto *m = new std::mutex;
    return *m;
}

// QVariant::nameToType() gives UserType for every registered type of the
// application; a field's type is the type's own id, as its property reports it.
static QVariant::Type fieldTypeOf(const QJsonValue &name)
{
    const QByteArray text = name.toString().toLatin1();
    const QVariant::Type type = QVariant::nameToType(text.constData());
    if (type != QVariant::UserType)
        return type;
    // A type registered by the application gets a second look-up, and its id is cast into
    // QVariant::Type, though the enumeration has no such member. Built-in names such as QString
    // have returned above.
    const int id = QMetaType::type(text.constData());
    return id != QMetaType::UnknownType ? QVariant::Type(id) : type;
}

// A missing key reads as a null string, 0 or false, so a sparse object gives the same values as a
// default-constructed column.
FieldModel::FieldModel(const QJsonObject &json)
{
    name = json.value(QLatin1String("name")).toString();
    type = fieldTypeOf(json.value(QLatin1String("type")));
    length = json.value(QLatin1String("len")).toInt();
    notNull = json.value(QLatin1String("notnull")).toBool();
    isAutoIncrement = json.value(QLatin1String("auto_increment")).toBool();
    isPrimaryKey = json.value(QLatin1String("primary_key")).toBool();
    defaultValue = json.value(QLatin1String("def")).toString();
    isUnique = json.value(QLatin1String("unique")).toBool();
}

QJsonObject FieldModel::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("name"), name);
    // Written as a name, since ids of application types are given out at registration and can
    // differ between runs; fieldTypeOf() turns the name back into an id.
    o.insert(QLatin1String("type"), QString::fromLatin1(QVariant::typeToName(type)));
    o.insert(QLatin1String("len"), length);
    o.insert(QLatin1String("notnull"), notNull);
    o.insert(QLatin1String("auto_increment"), isAutoIncrement);
    o.insert(QLatin1String("primary_key"), isPrimaryKey);
    o.insert(QLatin1String("def"), defaultValue);
    return o;
}

// Compares names without regard to case, and a null default equals an empty one. Key,
// auto-increment and unique flags and the display name take no part, so columns that differ only
// there count as equal.
bool FieldModel::operator==(const FieldModel &other) const
{
    return name.toLower() == other.name.toLower()
            && type == other.type
            && length == other.length
            && defaultValue == other.defaultValue
            && notNull == other.notNull;
}

bool FieldModel::operator!=(const FieldModel &other) const
{
    return !(*this == other);
}

// Restores names only; slaveTable and masterTable stay null until someone sets them.
RelationModel::RelationModel(const QJsonObject &json)
{
    localColumn = json.value(QLatin1String("localColumn")).toString();
    localProperty = json.value(QLatin1String("localProperty")).toString();
    masterClassName = json.value(QLatin1String("masterClassName")).toString();
    foreignColumn = json.value(QLatin1String("foreignColumn")).toString();
}

QJsonObject RelationModel::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("localColumn"), localColumn);
    o.insert(QLatin1String("localProperty"), localProperty);
    o.insert(QLatin1String("masterClassName"), masterClassName);
    o.insert(QLatin1String("foreignColumn"), foreignColumn);
    return o;
}

// Leaves out the table pointers, so a relation read from JSON can equal one read from
// declarations.
bool operator==(const RelationModel &l, const RelationModel &r)
{
    return l.foreignColumn == r.foreignColumn
            && l.localColumn == r.localColumn
            && l.localProperty == r.localProperty
            && l.masterClassName == r.masterClassName;
}

bool operator!=(const RelationModel &l, const RelationModel &r)
{
    return !(l == r);
}

// Reads the declarations in three passes: columns, then their types from the properties, then
// attributes and foreign keys. The order matters, because the later passes look columns up by name
// with field() and skip what they don't find.
TableModel::TableModel(int typeId, QString tableName)
{
    const QMetaObject *mo = QMetaType::metaObjectForType(typeId);
    _typeId = typeId;
    _name = tableName;
    if (!mo) {
        // Only pointers to QObject classes carry declarations.
        qCWarning(orvSchema, "TableModel: type id %d has no meta-object", typeId);
        // Leaves before registration: the object keeps its name and type id, but has no columns
        // and can't be found through the registry.
        return;
    }
    _className = QString::fromLatin1(mo->className());

    QString type, name, value;
    for (int i = 0; i < mo->classInfoCount(); ++i) {
        if (!orvClassInfoString(mo->classInfo(i), type, name, value))
            continue;
        if (type == QLatin1String("field")) {
            auto *f = new FieldModel;
            f->name = name;
            f->displayName = name;
            _fields.append(f);
        }
    }

    // Starts at 1 because property 0 is QObject's objectName. A property without a declared column
    // is ignored, and a column without a property keeps the type Invalid.
    for (int i = 1; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (FieldModel *f = field(QString::fromLatin1(p.name()))) {
            // The registered id: type() is UserType for every type of the application.
            f->type = QVariant::Type(p.userType());
            f->typeName = QString::fromLatin1(p.typeName());
        }
    }

    for (int i = 0; i < mo->classInfoCount(); ++i) {
        if (!orvClassInfoString(mo->classInfo(i), type, name, value))
            continue;

        // The tag is matched letter for letter, so its spelling must stay the same as in the
        // declarations. An entry with name author and value User gives the local property author,
        // the local column authorId and the master class User. The master table itself is not
        // known here; SchemaReader::read() fills it in.
        if (type == QLatin1String("foregion_key")) {
            auto *r = new RelationModel;
            r->slaveTable = this;
            r->localColumn = name + QLatin1String("Id");
            r->localProperty = name;
            r->foreignColumn = value;
            r->masterClassName = value;
            _foreignKeys.append(r);
        }

        // Declared after its foreign key, by ORV_DECLARE_FOREIGN_KEY_COLUMN().
        if (type == QLatin1String("foreign_key_column")) {
            // Replaces the default column name: for the property author, the value writer_id turns
            // authorId into writer_id. If no relation with that property has been read yet,
            // nothing changes.
            for (RelationModel *r : qAsConst(_foreignKeys))
                if (r->localProperty == name)
                    r->localColumn = value;
            continue;
        }

        // The remaining tags describe a column, so entries whose name is not a column of this
        // table end here.
        FieldModel *f = field(name);
        if (!f)
            continue;

        // Flag tags count by their presence and their value is ignored; primary_key_ai sets two
        // flags at once. A length that isn't a number becomes 0, meaning none. The display text
        // loses its first and last character, the quotes around it: seven characters of "Title"
        // with quotes become the five of Title.
        if (type == QLatin1String("len"))
            f->length = value.toInt();
        else if (type == QLatin1String("notnull"))
            f->notNull = true;
        else if (type == QLatin1String("def"))
            f->defaultValue = value;
        else if (type == QLatin1String("primary_key"))
            f->isPrimaryKey = true;
        else if (type == QLatin1String("auto_increment"))
            f->isAutoIncrement = true;
        else if (type == QLatin1String("primary_key_ai"))
            f->isPrimaryKey = f->isAutoIncrement = true;
        else if (type == QLatin1String("unique"))
            f->isUnique = true;
        else if (type == QLatin1String("display"))
            f->displayName = value.mid(1, value.length() - 2);
    }

    // Taken only after everything is read, so that other threads never find a half-filled model
    // and don't wait while declarations are parsed.
    std::lock_guard<std::mutex> locker(registryMutex());
    // The first model of a type id stays the one that look-ups return. A further model of the same
    // type, or one with a null table name, works as an object but enters none of the registries.
    if (!modelsByTypeId().contains(typeId) && !tableName.isNull()) {
        allModelsSet().insert(this);
        modelsByTypeId().insert(_typeId, this);
        if (!modelsByClassName().contains(_className))
            modelsByClassName().insert(_className, this);
    }
}

// Leaves the type id at 0 and the class name empty, so the model enters allModelsSet() alone.
// Columns come in the sorted order of the JSON keys, which need not be the order of declaration.
TableModel::TableModel(QJsonObject json, QString tableName)
{
    _name = tableName;

    const QJsonObject fields = json.value(QLatin1String("fields")).toObject();
    const QStringList fieldKeys = fields.keys();
    for (const QString &key : fieldKeys) {
        const QJsonObject fo = fields.value(key).toObject();
        auto *f = new FieldModel;
        f->name = fo.value(QLatin1String("name")).toString();
        f->type = fieldTypeOf(fo.value(QLatin1String("type")));
        // Keys that toJson() leaves out keep the defaults of FieldModel.
        if (fo.contains(QLatin1String("notnull")))
            f->notNull = fo.value(QLatin1String("notnull")).toBool();
        if (fo.contains(QLatin1String("len")))
            f->length = fo.value(QLatin1String("len")).toInt();
        if (fo.contains(QLatin1String("def")))
            f->defaultValue = fo.value(QLatin1String("def")).toString();
        _fields.append(f);
    }

    const QJsonObject keys = json.value(QLatin1String("foreign_keys")).toObject();
    const QStringList relationKeys = keys.keys();
    for (const QString &key : relationKeys)
        _foreignKeys.append(new RelationModel(keys.value(key).toObject()));

    std::lock_guard<std::mutex> locker(registryMutex());
    allModelsSet().insert(this);
}

// Takes the model out of the registry first and frees its parts afterwards, so no look-up can
// return a model whose columns are already gone. Pointers handed out earlier, to the model, its
// columns or its relations, are dangling from here on.
TableModel::~TableModel()
{
    // Destroyed models must not be found again (the scenario program frees them all).
    std::unique_lock<std::mutex> locker(registryMutex());
    allModelsSet().remove(this);
    auto &byId = modelsByTypeId();
    auto id = byId.find(_typeId);
    // A second model of the same type was never entered, so its destruction must not remove the
    // entry of the first.
    if (id != byId.end() && id.value() == this)
        byId.erase(id);
    auto &byName = modelsByClassName();
    auto n = byName.find(_className);
    if (n != byName.end() && n.value() == this)
        byName.erase(n);
    // The mutex guards the registries alone; freeing the columns doesn't need it.
    locker.unlock();

    qDeleteAll(_fields);
    qDeleteAll(_foreignKeys);
}

// Writes columns keyed by name and relations keyed by local column, so a repeated key would keep
// the last entry only. Attributes at their default are left out, which keeps the stored text
// short.
QJsonObject TableModel::toJson() const
{
    QJsonObject fields;
    QJsonObject foreignKeys;
    QJsonObject o;

    for (const FieldModel *f : _fields) {
        QJsonObject fo;
        fo.insert(QLatin1String("name"), f->name);
        fo.insert(QLatin1String("type"), QString::fromLatin1(QVariant::typeToName(f->type)));
        if (f->length)
            fo.insert(QLatin1String("len"), f->length);
        if (f->notNull)
            fo.insert(QLatin1String("notnull"), true);
        // Tests for null rather than empty: a default that is an empty but non-null text is still
        // written.
        if (!f->defaultValue.isNull())
            fo.insert(QLatin1String("def"), f->defaultValue);
        // Key and auto-increment columns are named at the level of the table, not inside the
        // column's own object.
        if (f->isPrimaryKey)
            o.insert(QLatin1String("primary_key"), f->name);
        if (f->isAutoIncrement)
            o.insert(QLatin1String("auto_increment"), f->name);
        fields.insert(f->name, fo);
    }

    for (const RelationModel *r : _foreignKeys)
        foreignKeys.insert(r->localColumn, r->toJson());

    o.insert(QLatin1String("fields"), fields);
    o.insert(QLatin1String("foreign_keys"), foreignKeys);
    return o;
}

QString TableModel::name() const { return _name; }
// No registry is keyed by table name, so renaming doesn't affect look-ups.
void TableModel::setName(const QString &name) { _name = name; }
QString TableModel::className() const { return _className; }
void TableModel::setClassName(const QString &className) { _className = className; }
int TableModel::typeId() const { return _typeId; }
void TableModel::setTypeId(const int &typeId) { _typeId = typeId; }
// The list is a copy, but its pointers are the table's own: changing a column through them changes
// this table.
QList<FieldModel *> TableModel::fields() const { return _fields; }
QList<RelationModel *> TableModel::foreignKeys() const { return _foreignKeys; }
QList<RelationModel *> TableModel::foregionKeys() const { return _foreignKeys; }

FieldModel *TableModel::field(int n) const
{
    if (n < 0 || n >= _fields.count())
        return nullptr;
    return _fields.at(n);
}

// Matches the exact name, including case, by walking the list.
FieldModel *TableModel::field(QString name) const
{
    for (FieldModel *f : _fields)
        if (f->name == name)
            return f;
    return nullptr;
}

QStringList TableModel::fieldsNames() const
{
    QStringList names;
    names.reserve(_fields.count());
    for (const FieldModel *f : _fields)
        names.append(f->name);
    return names;
}

// Gives the first column flagged as primary key, even if several are.
QString TableModel::primaryKey() const
{
    for (const FieldModel *f : _fields)
        if (f->isPrimaryKey)
            return f->name;
    return QString();
}

// Expects the class name of the master, not its table name. With two relations to the same class
// the first declared wins; foregionKeyByField() tells them apart.
RelationModel *TableModel::foregionKey(const QString &otherTable) const
{
    for (RelationModel *r : _foreignKeys)
        if (r->masterClassName == otherTable)
            return r;
    return nullptr;
}

// Compares with the column, such as authorId, not with the property author.
RelationModel *TableModel::foregionKeyByField(const QString &fieldName) const
{
    for (RelationModel *r : _foreignKeys)
        if (r->localColumn == fieldName)
            return r;
    return nullptr;
}

QString TableModel::toString() const
{
    QStringList columns;
    for (const FieldModel *f : _fields)
        columns.append(f->name + QLatin1Char(' ') + QString::fromLatin1(QVariant::typeToName(f->type)));
    // Both texts go into one arg() call, so a percent sign in the table name is not taken for a
    // placeholder. A result looks like: books (id int, title QString).
    return QStringLiteral("%1 (%2)").arg(_name, columns.join(QStringLiteral(", ")));
}

// Class name and type id take no part, so a declared table can equal one read from JSON.
bool TableModel::operator==(const TableModel &other) const
{
    if (_name != other._name || _fields.count() != other._fields.count())
        return false;
    for (const FieldModel *f : _fields) {
        // Looked up by name, so the order of columns doesn't matter. With equal counts and
        // distinct names, checking in one direction is enough.
        const FieldModel *o = other.field(f->name);
        if (!o || *f != *o)
            return false;
    }
    return true;
}

bool TableModel::operator!=(const TableModel &other) const
{
    return !(*this == other);
}

// The copy is made under the lock, so callers can walk it while other threads register models; it
// doesn't follow later changes.
QSet<TableModel *> TableModel::allModels()
{
    std::lock_guard<std::mutex> locker(registryMutex());
    return allModelsSet();
}

// value() gives null for an unknown id and, unlike the index operator, adds no entry. The lock
// covers the look-up, not the later use of the model.
TableModel *TableModel::findByTypeId(int typeId)
{
    std::lock_guard<std::mutex> locker(registryMutex());
    return modelsByTypeId().value(typeId);
}

// The key is the name as the meta-object gives it, with its namespace, for example App::Book.
TableModel *TableModel::findByClassName(QString className)
{
    std::lock_guard<std::mutex> locker(registryMutex());
    return modelsByClassName().value(className);
}

} // namespace Orv
