// SPDX-License-Identifier: MIT
// The geography point's constructors and accessors.
#include "dbgeography.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>

namespace Orv {

// Holds a point as two doubles and converts it to and from the text "longitude,latitude". The
// QVariant constructor and the QVariant operator must keep the same order and separator, since
// each reads what the other writes; neither checks that the numbers are in range.
DbGeography::DbGeography()
    : m_longitude(0), m_latitude(0)
{
}

DbGeography::DbGeography(const DbGeography &other)
    : m_longitude(other.m_longitude), m_latitude(other.m_latitude)
{
}

DbGeography::DbGeography(const QVariant &value)
    : m_longitude(0), m_latitude(0)
{
    // A variant holding a geography value has no text to give.
    if (value.userType() == qMetaTypeId<DbGeography>()) {
        *this = *static_cast<const DbGeography *>(value.constData());
        return;
    }
    const QString text = value.toString();
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
    // An invalid variant ends here too: its empty text splits into one part, and the point stays
    // (0, 0).
    if (parts.count() != 2) {
        qCWarning(orvSql, "Input value for DbGeography is invalid: %s", text.toLocal8Bit().constData());
        return;
    }
    m_longitude = parts.at(0).toDouble();
    m_latitude = parts.at(1).toDouble();
}

DbGeography &DbGeography::operator=(const DbGeography &other)
{
    m_longitude = other.m_longitude;
    m_latitude = other.m_latitude;
    return *this;
}

qreal DbGeography::longitude() const
{
    return m_longitude;
}

qreal DbGeography::latitude() const
{
    return m_latitude;
}

void DbGeography::setLongitude(qreal longitude)
{
    // The comparison is relative, to about one part in 10^12, so a smaller change is dropped. Zero
    // equals only zero here, so a new point takes any other value.
    if (qFuzzyCompare(m_longitude, longitude))
        return;
    m_longitude = longitude;
}

void DbGeography::setLatitude(qreal latitude)
{
    if (qFuzzyCompare(m_latitude, latitude))
        return;
    m_latitude = latitude;
}

DbGeography::operator QVariant() const
{
    // Every digit: precision -1 of QString::arg() would keep six, some hundred metres.
    return QVariant(QStringLiteral("%1,%2")
                    .arg(m_longitude, 0, 'g', QLocale::FloatingPointShortest)
                    .arg(m_latitude, 0, 'g', QLocale::FloatingPointShortest));
}

} // namespace Orv
