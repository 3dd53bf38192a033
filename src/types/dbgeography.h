// SPDX-License-Identifier: MIT
// DbGeography: a point on the earth (longitude, latitude), a value type with a column of its own.
#ifndef ORV_DBGEOGRAPHY_H
#define ORV_DBGEOGRAPHY_H

#include <QtCore/QMetaType>
#include <QtCore/QVariant>

#include "defines.h"

namespace Orv {

/// \brief A geographic point: longitude and latitude, stored in the point type of the dialect.
class ORV_EXPORT DbGeography
{
public:
    /// The point (0, 0).
    DbGeography();
    /// A copy of \a other.
    DbGeography(const DbGeography &other);
    /// The point whose text form "longitude,latitude" \a value holds; (0, 0), with a warning, for any other text.
    DbGeography(const QVariant &value);
    /// Copies \a other.
    DbGeography &operator=(const DbGeography &other);

    /// The longitude in degrees.
    qreal longitude() const;
    /// The latitude in degrees.
    qreal latitude() const;
    /// Sets the longitude in degrees.
    void setLongitude(qreal longitude);
    /// Sets the latitude in degrees.
    void setLatitude(qreal latitude);

    /// The point in its text form "longitude,latitude".
    operator QVariant() const;

private:
    qreal m_longitude;
    qreal m_latitude;
};

} // namespace Orv

Q_DECLARE_METATYPE(Orv::DbGeography)

#endif // ORV_DBGEOGRAPHY_H
