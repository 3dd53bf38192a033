#include "propertyindex_p.h"

#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QMetaProperty>
#include <QtCore/QObject>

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

} // namespace Orv
