// SPDX-License-Identifier: MIT
// The property of every column of an entity class, looked up once, so that saves and
// loads read and write rows without searching the meta-object by name.
#ifndef ORV_PROPERTYINDEX_P_H
#define ORV_PROPERTYINDEX_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QMetaProperty>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>

QT_FORWARD_DECLARE_CLASS(QMetaObject)
QT_FORWARD_DECLARE_CLASS(QObject)

namespace Orv {

class TableModel;

// A declared property and what reading it takes, looked up once.
struct FieldProperty
{
    QMetaProperty property;
    int index = -1;
    // The meta-type read through the getter directly, or UnknownType for
    // QMetaProperty::read().
    int directType = QMetaType::UnknownType;
    // Int or LongLong for a number written through the setter directly, else
    // UnknownType for QMetaProperty::write().
    int directWriteType = QMetaType::UnknownType;
};

// The property of every field of a model in the class's meta-object (invalid for a
// field that is no declared property), and the primary key among them.
struct FieldProperties
{
    const QMetaObject *metaObject = nullptr;
    int count = -1;
    QVector<FieldProperty> properties;
    // The primary key's property (invalid without one).
    FieldProperty primaryKey;
    // The primary key's property when the database assigns the key, else invalid.
    FieldProperty autoIncrementKey;
    QString primaryKeyName;
    // The position among the fields of the field named primaryKeyName, or -1.
    int primaryKeyField = -1;
    // Whether the database assigns the key, declared property or not.
    bool primaryKeyAutoIncrement = false;
};

// Property access by name for the record statements and the key write-back.
// QObject::property() and setProperty() search the class's property names on every
// call; the index of a name in a compiled meta-object never changes, so each name is
// looked up once per class. Names that are no declared property (dynamic properties)
// take the QObject way, with the same results. Hidden from the library's exports:
// only the library calls it, for every value saved.
class Q_DECL_HIDDEN PropertyIndex
{
public:
    static int indexOf(const QMetaObject *metaObject, const QString &name);
    static QVariant read(const QObject *object, const QString &name);
    static bool write(QObject *object, const QString &name, const QVariant &value);

    // QMetaProperty::read() and write() with the same results. The value types of
    // nearly every column go through the property's getter or setter directly,
    // without the empty QVariant that read() builds first or the conversion that
    // write() makes of a key read back as a 64-bit number.
    static QVariant read(const QObject *object, const QMetaProperty &property);
    static bool write(QObject *object, const QMetaProperty &property, const QVariant &value);
    // read() and write() of a field's property, with the look-ups made once.
    static QVariant read(const QObject *object, const FieldProperty &field);
    static bool write(QObject *object, const FieldProperty &field, const QVariant &value);

    // Made once per model and class and kept for the life of the process. A model's
    // fields are its class's declarations, fixed when the model is made.
    static const FieldProperties &fieldProperties(const TableModel *model, const QMetaObject *mo);
};

} // namespace Orv

#endif // ORV_PROPERTYINDEX_P_H
