#ifndef ORV_SERIALIZABLEOBJECT_H
#define ORV_SERIALIZABLEOBJECT_H

#include <QtCore/QVariant>

// An object that can be stored in a column as one value.
class SerializableObject
{
public:
    SerializableObject() = default;

    virtual void load(const QVariant &value) = 0;
    virtual QVariant save() = 0;

protected:
    // Not owned through this interface.
    ~SerializableObject() = default;
};

#endif // ORV_SERIALIZABLEOBJECT_H
