// SPDX-License-Identifier: MIT
// Writing and parsing the spatial forms (WKT, WKB, EWKB, PostgreSQL's point texts).
#include "spatialvalues_p.h"

#include <QtCore/QLocale>
#include <QtCore/QMetaType>
#include <QtCore/QPoint>
#include <QtCore/QtEndian>

#include <cmath>
#include <cstring>

#include "dbgeography.h"

namespace Orv {
namespace SpatialValues {

namespace {

// QPolygon and QPolygonF add nothing to the vectors they derive from; their
// values are read and made through those.
typedef QVector<QPoint> PolygonData;
typedef QVector<QPointF> PolygonFData;

// Looked up by name, as the library does not register the type itself; once the
// application has, the id stays.
int geographyType()
{
    // Zero is both the start value and what QMetaType::type() returns for an unregistered name, so
    // a failed lookup is repeated at the next call. Threads that race here store the same id,
    // which is why relaxed access is enough.
    static QBasicAtomicInt id = Q_BASIC_ATOMIC_INITIALIZER(0);
    int known = id.loadRelaxed();
    if (!known) {
        known = QMetaType::type("Orv::DbGeography");
        id.storeRelaxed(known);
    }
    return known;
}

} // namespace

Kind kindOf(int metaType)
{
    switch (metaType) {
    case QMetaType::QPoint:
    case QMetaType::QPointF:
        return Point;
    case QMetaType::QPolygon:
    case QMetaType::QPolygonF:
        return Polygon;
    default:
        // Qt's own types are no geography; only a type of the application may be.
        if (metaType < QMetaType::User)
            return NotSpatial;
        // Until the type is registered geographyType() is 0, which no id from QMetaType::User on
        // can equal.
        return metaType == geographyType() ? Geography : NotSpatial;
    }
}

QVector<QPointF> pointsOf(const QVariant &value)
{
    QVector<QPointF> points;
    switch (value.userType()) {
    case QMetaType::QPoint:
        points.append(QPointF(value.toPoint()));
        break;
    case QMetaType::QPointF:
        points.append(value.toPointF());
        break;
    case QMetaType::QPolygon: {
        // The variant's own object is read in place as its base vector, since naming QPolygon
        // would need Qt GUI.
        const PolygonData &p = *static_cast<const PolygonData *>(value.constData());
        points.reserve(p.size());
        for (const QPoint &q : p)
            points.append(QPointF(q));
        break;
    }
    case QMetaType::QPolygonF:
        points = *static_cast<const PolygonFData *>(value.constData());
        break;
    default:
        if (kindOf(value) == Geography) {
            const DbGeography g = value.value<DbGeography>();
            // Longitude is x and latitude is y; fromPoints() and the texts rely on this order.
            points.append(QPointF(g.longitude(), g.latitude()));
        }
        break;
    }
    return points;
}

// The range keeps the casts to int in fromPoints() defined: 3.0 passes, 3.5 and 3e9 do not. NaN
// fails the comparison with its own floor.
static bool isWhole(double d)
{
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 2147483647.0;
}

QVariant fromPoints(const QVector<QPointF> &points, int metaType)
{
    switch (metaType) {
    case QMetaType::QPoint:
        // A fraction is refused, not rounded: (1.5, 2) gives an invalid variant.
        if (points.size() != 1 || !isWhole(points.at(0).x()) || !isWhole(points.at(0).y()))
            return QVariant();
        return QVariant(QPoint(int(points.at(0).x()), int(points.at(0).y())));
    case QMetaType::QPointF:
        return points.size() == 1 ? QVariant(points.at(0)) : QVariant();
    case QMetaType::QPolygon: {
        PolygonData p;
        p.reserve(points.size());
        for (const QPointF &q : points) {
            if (!isWhole(q.x()) || !isWhole(q.y()))
                return QVariant();
            p.append(QPoint(int(q.x()), int(q.y())));
        }
        // The variant copies the vector behind the pointer, so a local one will do. No points make
        // an empty polygon here, which is a valid value, while a point type refuses them.
        return QVariant(QMetaType::QPolygon, &p);
    }
    case QMetaType::QPolygonF:
        return QVariant(QMetaType::QPolygonF, &points);
    default:
        if (kindOf(metaType) != Geography || points.size() != 1)
            return QVariant();
        // From zero the fuzzy setters take every other value as it is.
        DbGeography g;
        g.setLongitude(points.at(0).x());
        g.setLatitude(points.at(0).y());
        return QVariant::fromValue(g);
    }
}

QString coordinateError(const QVariant &value)
{
    const Kind kind = kindOf(value);
    const QVector<QPointF> points = pointsOf(value);
    // This has to come before the range check: comparisons with NaN are false, so NaN would pass
    // as a latitude within 90.
    for (const QPointF &p : points)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return QStringLiteral("a coordinate that is not a finite number cannot be stored");
    if (kind == Geography) {
        const QPointF p = points.value(0);
        if (std::fabs(p.y()) > 90 || std::fabs(p.x()) > 180)
            return QStringLiteral("a geography point needs a latitude within 90 and a longitude within 180 degrees of zero");
    }
    return QString();
}

// The text uses a decimal point whatever the locale, and may have an exponent, as in 1e+20, which
// parsePointList() accepts.
QString number(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString wktPoints(const QVector<QPointF> &points)
{
    QString text;
    for (int i = 0; i < points.size(); ++i) {
        if (i)
            text += QLatin1Char(',');
        text += number(points.at(i).x()) + QLatin1Char(' ') + number(points.at(i).y());
    }
    return text;
}

QString wkt(const QVariant &value)
{
    const QVector<QPointF> points = pointsOf(value);
    // Points and geography points share this form. The caller must pass a spatial value: one
    // without points would come out as "POINT()".
    if (kindOf(value) != Polygon)
        return QLatin1String("POINT(") + wktPoints(points) + QLatin1Char(')');
    // Without this the text would be "POLYGON(())", which fromText() could not read back, as it
    // holds no numbers.
    if (points.isEmpty())
        return QStringLiteral("POLYGON EMPTY");
    return QLatin1String("POLYGON((") + wktPoints(points) + QLatin1String("))");
}

QVariant fromText(const QString &text, int metaType)
{
    QVector<QPointF> points;
    // An empty polygon has no parenthesis for parsePointList() to find, so it is recognised here.
    // "POINT EMPTY" goes on and fails, as a point needs a vertex.
    if (kindOf(metaType) == Polygon && text.trimmed().endsWith(QLatin1String("EMPTY")))
        return fromPoints(points, metaType);
    if (!parsePointList(text, &points))
        return QVariant();
    return fromPoints(points, metaType);
}

bool parsePointList(const QString &text, QVector<QPointF> *points)
{
    points->clear();
    // Starting here skips a leading word such as POINT; a letter met later, outside a number,
    // makes the text invalid.
    const int open = text.indexOf(QLatin1Char('('));
    if (open < 0)
        return false;
    QVector<double> numbers;
    const int n = text.size();
    int i = open;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) {
            int end = i;
            while (end < n) {
                const QChar e = text.at(end);
                if (!(e.isDigit() || e == QLatin1Char('-') || e == QLatin1Char('+')
                      || e == QLatin1Char('.') || e == QLatin1Char('e') || e == QLatin1Char('E')))
                    break;
                ++end;
            }
            bool ok = false;
            numbers.append(text.midRef(i, end - i).toDouble(&ok));
            if (!ok)
                return false;
            i = end;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')
                   || c.isSpace()) {
            ++i;
        } else {
            return false;
        }
    }
    // The points are appended only after this check, so a failed parse leaves the list empty.
    if (numbers.isEmpty() || numbers.size() % 2)
        return false;
    for (int k = 0; k < numbers.size(); k += 2)
        points->append(QPointF(numbers.at(k), numbers.at(k + 1)));
    return true;
}

namespace {

// A cursor over bytes it does not own, which must outlive it. Each read advances the offset only
// when it succeeds, and a false result ends the parse.
struct WkbReader
{
    const uchar *data;
    int size;
    int at = 0;
    bool little = true;

    bool has(int n) const { return at + n <= size; }
    bool readUInt(quint32 *v)
    {
        if (!has(4))
            return false;
        *v = little ? qFromLittleEndian<quint32>(data + at) : qFromBigEndian<quint32>(data + at);
        at += 4;
        return true;
    }
    bool readDouble(double *d)
    {
        if (!has(8))
            return false;
        // The bytes are put in order as an integer and then copied bit for bit into the double.
        // The Qt functions accept unaligned data, which is needed here as the one-byte order mark
        // shifts what follows.
        const quint64 bits = little ? qFromLittleEndian<quint64>(data + at)
                                    : qFromBigEndian<quint64>(data + at);
        std::memcpy(d, &bits, 8);
        at += 8;
        return true;
    }
    bool readPoints(quint32 count, QVector<QPointF> *points)
    {
        if (!has(int(qMin<quint32>(count, 0x7ffffff)) * 16))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            double x, y;
            if (!readDouble(&x) || !readDouble(&y))
                return false;
            // Points are added to those already there, which is how the members of a multipoint
            // gather in one list.
            points->append(QPointF(x, y));
        }
        return true;
    }
    // One geometry: byte order, type (with PostGIS's SRID flag), then its points.
    bool readGeometry(QVector<QPointF> *points, bool nested = false)
    {
        if (!has(1))
            return false;
        // Every geometry carries its own byte order, members of a multipoint included. A member
        // may change it for good, since the multipoint reads no number of its own after its count.
        little = data[at++] == 1;
        quint32 type;
        if (!readUInt(&type))
            return false;
        // PostGIS flags: Z and M coordinates are not read, an SRID is skipped.
        if (type & 0xC0000000u)
            return false;
        // The SRID lies between type and contents; left unread, it would be taken for a count or
        // part of a coordinate.
        if (type & 0x20000000u) {
            quint32 srid;
            if (!readUInt(&srid))
                return false;
        }
        // The mask takes the flags off: 0x20000001, a point with an SRID, becomes 1. The ISO code
        // 1001 for a point with Z matches no case and is refused.
        switch (type & 0x0fffffffu) {
        case 1:
            return readPoints(1, points);
        case 2: {
            quint32 count;
            return readUInt(&count) && readPoints(count, points);
        }
        case 3: {
            // The second number is the vertex count of the first ring. A polygon with holes fails
            // as a whole rather than losing them unnoticed.
            quint32 rings, count;
            if (!readUInt(&rings) || rings < 1 || !readUInt(&count))
                return false;
            // Rings beyond the outer one have no place in a QPolygon.
            return rings == 1 && readPoints(count, points);
        }
        case 4: {
            quint32 count;
            // Refusing a multipoint inside another limits the recursion to one level.
            if (nested || !readUInt(&count))
                return false;
            for (quint32 i = 0; i < count; ++i)
                if (!readGeometry(points, true))
                    return false;
            return true;
        }
        default:
            return false;
        }
    }
};

// Binary WKB is not mistaken for hex text, because its byte-order byte is 0 or 1 and neither is
// the code of a hex digit. That holds behind a leading SRID too.
bool isHexText(const QByteArray &data)
{
    if (data.isEmpty() || data.size() % 2)
        return false;
    for (char c : data)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

bool parseWkb(const QByteArray &data, QVector<QPointF> *points, bool sridFirst)
{
    points->clear();
    // The reader keeps a pointer into this array, so it has to stay alive until the parse ends.
    const QByteArray bytes = isHexText(data) ? QByteArray::fromHex(data) : data;
    WkbReader reader{reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()};
    // The SRID is stepped over unread. If the data is shorter than that, the first has() fails.
    if (sridFirst)
        reader.at = 4;
    // The geometry must use up the data exactly; trailing bytes make it invalid. After a failure
    // the list may hold points read before it, so callers must check the result first.
    return reader.readGeometry(points) && reader.at == reader.size;
}

} // namespace SpatialValues
} // namespace Orv
