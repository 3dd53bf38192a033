// SPDX-License-Identifier: MIT
// Finds and caches the properties behind a model's columns, and reads and writes them.
#include "propertyindex_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QMetaProperty>
#include <QtCore/QObject>
#include <QtCore/QPair>

#include <mutex>

#include "tablemodel.h"

namespace Orv {

namespace {

// Per class, the index of every name asked for so far (-1: no declared property).
// One per thread, so that databases used from different threads never share it.
QHash<const QMetaObject *, QHash<QString, int>> &indexes()
{
    static thread_local QHash<const QMetaObject *, QHash<QString, int>> h;
    return h;
}

} // namespace

int PropertyIndex::indexOf(const QMetaObject *metaObject, const QString &name)
{
    // Rows of one class come in runs; QHash nodes keep their address, so the last
    // class's names can be held by pointer.
    static thread_local const QMetaObject *lastClass = nullptr;
    static thread_local QHash<QString, int> *lastNames = nullptr;
    if (metaObject != lastClass) {
        lastClass = metaObject;
        lastNames = &indexes()[metaObject];
    }
    QHash<QString, int> &byName = *lastNames;
    auto it = byName.constFind(name);
    if (it != byName.constEnd()) {
        // A meta-object built at run time may be gone and its address reused.
        if (*it < 0 || QLatin1String(metaObject->property(*it).name()) == name)
            return *it;
    }
    const int index = metaObject->indexOfProperty(name.toLatin1().constData());
    byName.insert(name, index);
    return index;
}

QVariant PropertyIndex::read(const QObject *object, const QString &name)
{
    const QMetaObject *mo = object->metaObject();
    const int index = indexOf(mo, name);
    const QMetaProperty p = index < 0 ? QMetaProperty() : mo->property(index);
    if (!p.isReadable())
        return object->property(name.toLatin1().constData());
    return p.read(object);
}

bool PropertyIndex::write(QObject *object, const QString &name, const QVariant &value)
{
    const QMetaObject *mo = object->metaObject();
    const int index = indexOf(mo, name);
    const QMetaProperty p = index < 0 ? QMetaProperty() : mo->property(index);
    if (!p.isWritable())
        return object->setProperty(name.toLatin1().constData(), value);
    return p.write(object, value);
}

namespace {

template <typename T>
QVariant readAs(const QObject *object, int index)
{
    T value{};
    int status = -1;
    void *argv[] = { &value, nullptr, &status };
    QMetaObject::metacall(const_cast<QObject *>(object), QMetaObject::ReadProperty, index, argv);
    // The type's own constructor: fromValue() takes the generic, slower one.
    return QVariant(value);
}

// The types read through the getter directly; UnknownType for any other.
int directType(const QMetaProperty &property)
{
    if (!property.isReadable() || property.isEnumType())
        return QMetaType::UnknownType;
    switch (property.userType()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QDateTime:
        return property.userType();
    default:
        return QMetaType::UnknownType;
    }
}

QVariant readDirect(const QObject *object, int type, int index)
{
    switch (type) {
    case QMetaType::QString:
        return readAs<QString>(object, index);
    case QMetaType::Int:
        return readAs<int>(object, index);
    case QMetaType::LongLong:
        return readAs<qlonglong>(object, index);
    case QMetaType::Bool:
        return readAs<bool>(object, index);
    case QMetaType::Double:
        return readAs<double>(object, index);
    case QMetaType::QDateTime:
        return readAs<QDateTime>(object, index);
    default:
        Q_UNREACHABLE();
        return QVariant();
    }
}

template <typename T>
bool writeAs(QObject *object, int index, T value, const QVariant &variant)
{
    int status = -1;
    int flags = 0;
    // The variant is passed along as QMetaProperty::write() passes it.
    void *argv[] = { &value, const_cast<QVariant *>(&variant), &status, &flags };
    QMetaObject::metacall(object, QMetaObject::WriteProperty, index, argv);
    return status;
}

} // namespace

QVariant PropertyIndex::read(const QObject *object, const QMetaProperty &property)
{
    const int type = object ? directType(property) : int(QMetaType::UnknownType);
    if (type == QMetaType::UnknownType)
        return property.read(object);
    return readDirect(object, type, property.propertyIndex());
}

QVariant PropertyIndex::read(const QObject *object, const FieldProperty &field)
{
    if (!object || field.directType == QMetaType::UnknownType)
        return field.property.read(object);
    return readDirect(object, field.directType, field.index);
}

namespace {

int directWriteType(const QMetaProperty &property)
{
    if (!property.isWritable() || property.isEnumType())
        return QMetaType::UnknownType;
    const int type = property.userType();
    return type == QMetaType::Int || type == QMetaType::LongLong ? type : int(QMetaType::UnknownType);
}

bool writeDirect(QObject *object, int type, int index, const QVariant &value)
{
    // Numbers convert as QVariant converts them.
    if (type == QMetaType::Int)
        return writeAs<int>(object, index, value.toInt(), value);
    return writeAs<qlonglong>(object, index, value.toLongLong(), value);
}

bool isNumber(const QVariant &value)
{
    const int from = value.userType();
    return from == QMetaType::Int || from == QMetaType::LongLong;
}

} // namespace

bool PropertyIndex::write(QObject *object, const QMetaProperty &property, const QVariant &value)
{
    const int type = object ? directWriteType(property) : int(QMetaType::UnknownType);
    if (type == QMetaType::UnknownType || !isNumber(value))
        return property.write(object, value);
    return writeDirect(object, type, property.propertyIndex(), value);
}

bool PropertyIndex::write(QObject *object, const FieldProperty &field, const QVariant &value)
{
    if (!object || field.directWriteType == QMetaType::UnknownType || !isNumber(value))
        return field.property.write(object, value);
    return writeDirect(object, field.directWriteType, field.index, value);
}

const FieldProperties &PropertyIndex::fieldProperties(const TableModel *model, const QMetaObject *mo)
{
    // An entry is made once per model and class and never changes or goes away, so
    // that a row can keep a pointer to its own across threads and databases.
    // A std::mutex, whose locking ThreadSanitizer follows.
    static std::mutex mutex;
    static auto *entries = new QHash<QPair<const TableModel *, const QMetaObject *>, FieldProperties *>;
    std::lock_guard<std::mutex> locker(mutex);
    FieldProperties *&e = (*entries)[qMakePair(model, mo)];
    const QList<FieldModel *> fields = model->fields();
    // Rows ask with the models of the class registry, which live as long as the
    // process. Should a model with other fields ever come at the same address, it
    // gets an entry of its own; the old one stays for whoever still holds it.
    if (e && e->count == fields.size())
        return *e;
    e = new FieldProperties;
    e->metaObject = mo;
    e->count = fields.size();
    for (const FieldModel *f : fields) {
        FieldProperty p;
        p.index = indexOf(mo, f->name);
        if (p.index >= 0) {
            p.property = mo->property(p.index);
            p.directType = directType(p.property);
            p.directWriteType = directWriteType(p.property);
        }
        e->properties.append(p);
    }
    // The first key field is the key, as TableModel::primaryKey() reads it.
    for (int i = 0; i < fields.size(); ++i) {
        if (!fields.at(i)->isPrimaryKey)
            continue;
        e->primaryKey = e->properties.at(i);
        if (fields.at(i)->isAutoIncrement)
            e->autoIncrementKey = e->properties.at(i);
        break;
    }
    // Whether the key is assigned is read off the field of the key's name.
    e->primaryKeyName = model->primaryKey();
    for (int i = 0; i < fields.size() && e->primaryKeyField < 0; ++i)
        if (fields.at(i)->name == e->primaryKeyName)
            e->primaryKeyField = i;
    const FieldModel *key = model->field(e->primaryKeyName);
    e->primaryKeyAutoIncrement = key && key->isAutoIncrement;
    return *e;
}

} // namespace Orv
