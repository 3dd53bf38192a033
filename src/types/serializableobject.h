// SPDX-License-Identifier: MIT
// SerializableObject: an interface for objects that store themselves as one QVariant;
// nothing in the library uses it.
#ifndef ORV_SERIALIZABLEOBJECT_H
#define ORV_SERIALIZABLEOBJECT_H

#include <QtCore/QVariant>

/// \brief The interface of a value type that stores itself as one QVariant.
/// An object that can be stored in a column as one value.
class SerializableObject
{
public:
    /// Nothing to set up.
    SerializableObject() = default;

    /// Takes the value that save() gave.
    virtual void load(const QVariant &value) = 0;
    /// The value to store.
    virtual QVariant save() = 0;

protected:
    /// Not deleted through this interface.
    /// Not owned through this interface.
    ~SerializableObject() = default;
};

#endif // ORV_SERIALIZABLEOBJECT_H
