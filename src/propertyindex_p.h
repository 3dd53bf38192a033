#ifndef ORV_PROPERTYINDEX_P_H
#define ORV_PROPERTYINDEX_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QString>
#include <QtCore/QVariant>

QT_FORWARD_DECLARE_CLASS(QMetaObject)
QT_FORWARD_DECLARE_CLASS(QObject)

namespace Orv {

// Property access by name for the record statements and the key write-back.
// QObject::property() and setProperty() search the class's property names on every
// call; the index of a name in a compiled meta-object never changes, so each name is
// looked up once per class. Names that are no declared property (dynamic properties)
// take the QObject way, with the same results.
class PropertyIndex
{
public:
    static int indexOf(const QMetaObject *metaObject, const QString &name);
    static QVariant read(const QObject *object, const QString &name);
    static bool write(QObject *object, const QString &name, const QVariant &value);
};

} // namespace Orv

#endif // ORV_PROPERTYINDEX_P_H
