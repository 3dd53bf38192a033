// SPDX-License-Identifier: MIT
// Points, polygons and geography points in the text and binary forms of the dialects.
#ifndef ORV_SPATIALVALUES_P_H
#define ORV_SPATIALVALUES_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>

namespace Orv {

// Points, polygons and geography points in the forms the dialects write and the
// drivers hand back: well-known text and binary (WKT, WKB, PostGIS's EWKB) and
// PostgreSQL's own point and polygon texts.
namespace SpatialValues {

enum Kind { NotSpatial, Point, Polygon, Geography };

// What a value or property of the meta-type stands for; QPolygon and QPolygonF
// are told by their ids, so the library needs no Qt GUI for them.
Kind kindOf(int metaType);
inline Kind kindOf(const QVariant &value) { return kindOf(value.userType()); }

// The vertices of a point, polygon or geography point (longitude, latitude).
QVector<QPointF> pointsOf(const QVariant &value);

// A value of metaType made of the points read back; invalid when they do not
// make one (a QPoint needs whole numbers, a point exactly one vertex).
QVariant fromPoints(const QVector<QPointF> &points, int metaType);

// Why the value's coordinates cannot be stored, or an empty string: every
// coordinate must be a finite number, and a geography point must lie on Earth.
QString coordinateError(const QVariant &value);

// Shortest text that reads back as the same double.
QString number(double d);

// "x y" pairs joined by commas, as WKT lists them.
QString wktPoints(const QVector<QPointF> &points);

// The value as well-known text: POINT(x y), a geography point as POINT(longitude
// latitude), a polygon's vertices as they are, unclosed, POLYGON((x y,...)) or
// POLYGON EMPTY.
QString wkt(const QVariant &value);

// A value of metaType from a text of parsePointList() or wkt(); invalid when the
// text holds none.
QVariant fromText(const QString &text, int metaType);

// The pairs of numbers in a text that lists them, from its first parenthesis on:
// WKT ("POINT(1 2)", "LINESTRING(0 0,1 1)") and PostgreSQL ("(1,2)", "((0,0),(1,1))").
bool parsePointList(const QString &text, QVector<QPointF> *points);

// Points of WKB (any byte order), EWKB as PostGIS writes it, in bytes or hex
// text, and MariaDB's form, a four-byte SRID before the WKB. Points, line strings,
// polygons (the outer ring) and multipoints.
bool parseWkb(const QByteArray &data, QVector<QPointF> *points, bool sridFirst);

} // namespace SpatialValues
} // namespace Orv

#endif // ORV_SPATIALVALUES_P_H
