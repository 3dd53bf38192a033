// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_SAMEVALUE_H
#define ORV_TEST_SAMEVALUE_H

// The one rule by which the tests hold a value read back to the value written.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cmath>

#include <orv/dbgeography.h>

// The same number: NaN equals NaN, and the sign of a zero counts.
inline bool orvSameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// Exactly the same value, of the same type: the same moment for date-times (the
// engines read them back as local date-times), the same number for doubles and for
// each coordinate of points and geography, and for texts and byte arrays the same
// bytes and null only where null was written (QVariant takes a null text for equal
// to an empty one). A value the driver gives in a type of its own is converted by
// the caller, who knows which type it stands for.
inline bool sameValue(const QVariant &actual, const QVariant &expected)
{
    if (actual.userType() != expected.userType())
        return false;
    const int type = expected.userType();
    if (type == qMetaTypeId<Orv::DbGeography>()) {
        const Orv::DbGeography a = actual.value<Orv::DbGeography>();
        const Orv::DbGeography e = expected.value<Orv::DbGeography>();
        return orvSameDouble(a.longitude(), e.longitude()) && orvSameDouble(a.latitude(), e.latitude());
    }
    switch (type) {
    case QMetaType::Double:
        return orvSameDouble(actual.toDouble(), expected.toDouble());
    case QMetaType::Float:
        return orvSameDouble(actual.toFloat(), expected.toFloat());
    case QMetaType::QPointF:
        return orvSameDouble(actual.toPointF().x(), expected.toPointF().x())
                && orvSameDouble(actual.toPointF().y(), expected.toPointF().y());
    case QMetaType::QDateTime:
        return actual.toDateTime().isValid() == expected.toDateTime().isValid()
                && actual.toDateTime() == expected.toDateTime();
    case QMetaType::QString:
        return actual.toString().isNull() == expected.toString().isNull()
                && actual.toString() == expected.toString();
    case QMetaType::QByteArray:
        return actual.toByteArray().isNull() == expected.toByteArray().isNull()
                && actual.toByteArray() == expected.toByteArray();
    default:
        return actual == expected;
    }
}

// A value as a failure message shows it: every digit of a double, the moment of a
// date-time, long texts cut short.
inline QString describeValue(const QVariant &v)
{
    if (v.userType() == qMetaTypeId<Orv::DbGeography>()) {
        const Orv::DbGeography g = v.value<Orv::DbGeography>();
        return QStringLiteral("DbGeography(%1, %2)").arg(g.longitude(), 0, 'g', 17).arg(g.latitude(), 0, 'g', 17);
    }
    if (v.userType() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ')
                + QString::number(v.toDateTime().toMSecsSinceEpoch());
    if (v.userType() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    // QDebug writes a null text or array as an empty one.
    if ((v.userType() == QMetaType::QString && v.toString().isNull())
        || (v.userType() == QMetaType::QByteArray && v.toByteArray().isNull()))
        return QStringLiteral("null %1").arg(QLatin1String(v.typeName()));
    QString text;
    QDebug(&text) << v;
    return text.size() > 200 ? text.left(200) + QStringLiteral("...") : text;
}

#endif // ORV_TEST_SAMEVALUE_H
