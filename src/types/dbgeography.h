#ifndef ORV_DBGEOGRAPHY_H
#define ORV_DBGEOGRAPHY_H

#include <QtCore/QMetaType>
#include <QtCore/QVariant>

#include "defines.h"

namespace Orv {

class ORV_EXPORT DbGeography
{
public:
    DbGeography();
    DbGeography(const DbGeography &other);
    DbGeography(const QVariant &value);
    DbGeography &operator=(const DbGeography &other);

    qreal longitude() const;
    qreal latitude() const;
    void setLongitude(qreal longitude);
    void setLatitude(qreal latitude);

    operator QVariant() const;

private:
    qreal m_longitude;
    qreal m_latitude;
};

} // namespace Orv

Q_DECLARE_METATYPE(Orv::DbGeography)

#endif // ORV_DBGEOGRAPHY_H
