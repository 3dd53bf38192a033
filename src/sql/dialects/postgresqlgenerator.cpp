// SPDX-License-Identifier: MIT
// PostgreSQL's types, literals, features, errors, session settings, new keys and values
// read back.
#include "postgresqlgenerator.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QPointF>
#include <QtCore/QTime>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <cmath>

#include "localtimecache_p.h"
#include "postgresqlclient_p.h"
#include "schemawriters_p.h"
#include "serverprofile_p.h"
#include "sqlgeneratorbase_p.h"
#include "spatialvalues_p.h"
#include "tablemodel.h"

namespace Orv {

// The date-time's text of dateTimeLiteral(), which the column's type reads as it should.
static QString zonedDateTimeText(const QDateTime &value)
{
    if (value.timeSpec() == Qt::LocalTime && value.isValid()) {
        // Formatting through Qt took half of what a save of many moments costs.
        const QTime time = value.time();
        const QString fast = isoDateTimeText(value.date(), time, ' ', time.msec() != 0,
                                             localOffsetFromUtc(value));
        if (!fast.isEmpty())
            return fast;
    }
    const QDateTime local = value.toLocalTime();
    const QDateTime offset = local.toOffsetFromUtc(local.offsetFromUtc());
    return offset.toString(local.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                               : QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + offset.toString(Qt::ISODate).mid(19);
}

namespace {

const qint64 msecsPerDay = 86400000;
// What QDateTime::fromString() divides a fraction's digits by, of which it reads four.
const double fractionScale[] = {1, 10, 100, 1000, 10000};

// The fields of a timestamp or timestamptz as the server writes it in the ISO style:
// yyyy-MM-dd HH:mm:ss, a fraction of 1 to 6 digits, and for timestamptz the session
// zone's offset as +HH, +HH:MM or +HH:MM:SS (or -). The milliseconds are those
// QDateTime::fromString(text, Qt::ISODate) makes of the fraction: its first four
// digits, rounded, at most 999. False for any other text (years past 9999, BC,
// infinity, another DateStyle), which is left to Qt.
bool parseServerDateTime(const QString &text, QDate *date, int *msecsOfDay, int *offsetSeconds,
                         bool *hasOffset)
{
    const int size = text.size();
    if (size < 19)
        return false;
    const QChar *c = text.constData();
    auto digit = [c](int i) {
        const ushort u = c[i].unicode();
        return u >= '0' && u <= '9' ? int(u - '0') : -1;
    };
    auto twoDigits = [&digit](int i) {
        const int high = digit(i);
        const int low = digit(i + 1);
        return high < 0 || low < 0 ? -1 : high * 10 + low;
    };
    const int century = twoDigits(0);
    const int year = twoDigits(2);
    const int month = twoDigits(5);
    const int day = twoDigits(8);
    const int hour = twoDigits(11);
    const int minute = twoDigits(14);
    const int second = twoDigits(17);
    if (century < 0 || year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0
        || c[4] != QLatin1Char('-') || c[7] != QLatin1Char('-')
        || (c[10] != QLatin1Char(' ') && c[10] != QLatin1Char('T'))
        || c[13] != QLatin1Char(':') || c[16] != QLatin1Char(':'))
        return false;
    // 24:00 and invalid dates have rules of their own in Qt's parser.
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    *date = QDate(century * 100 + year, month, day);
    if (!date->isValid())
        return false;

    int i = 19;
    int msec = 0;
    if (i < size && c[i] == QLatin1Char('.')) {
        int digits = 0;
        int read = 0;
        for (++i; i < size && digit(i) >= 0; ++i, ++digits)
            if (digits < 4)
                read = read * 10 + digit(i);
        if (digits == 0 || digits > 6)
            return false;
        // The very operations of Qt's parser, so that a half rounds as it does there.
        msec = qMin(qRound(double(read) / fractionScale[qMin(digits, 4)] * 1000.0), 999);
    }

    int offset = 0;
    *hasOffset = i < size;
    if (*hasOffset) {
        const QChar sign = c[i];
        const int rest = size - i - 1;
        if ((sign != QLatin1Char('+') && sign != QLatin1Char('-')) || (rest != 2 && rest != 5 && rest != 8))
            return false;
        const int hours = twoDigits(i + 1);
        if (hours < 0 || hours > 15)
            return false;
        offset = hours * 3600;
        for (int at = i + 3, unit = 60; at < size; at += 3, unit = 1) {
            const int part = twoDigits(at + 1);
            if (c[at] != QLatin1Char(':') || part < 0 || part > 59)
                return false;
            offset += part * unit;
        }
        if (sign == QLatin1Char('-'))
            offset = -offset;
    }
    *msecsOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
    *offsetSeconds = offset;
    return true;
}

// The local date-time of a server text, as Qt's parser and toLocalTime() make it,
// through cache; false when the text is for Qt to read. An offset with seconds, which
// the session's zone has for moments before standard time (+00:53:28 in
// Europe/Berlin), is taken too: Qt's parser makes no value of it.
bool serverDateTime(const QString &text, LocalTimeCache *cache, QDateTime *result)
{
    QDate date;
    int msecs = 0;
    int offset = 0;
    bool hasOffset = false;
    if (!parseServerDateTime(text, &date, &msecs, &offset, &hasOffset))
        return false;
    if (!hasOffset) {
        // A TIMESTAMP column of an older schema keeps the local wall-clock time.
        *result = cache->localDateTime(date, QTime::fromMSecsSinceStartOfDay(msecs));
        return result->isValid();
    }
    qint64 julianDay = date.toJulianDay();
    qint64 utc = msecs - qint64(offset) * 1000;
    if (utc < 0) {
        utc += msecsPerDay;
        --julianDay;
    } else if (utc >= msecsPerDay) {
        utc -= msecsPerDay;
        ++julianDay;
    }
    *result = cache->localFromUtc(QDate::fromJulianDay(julianDay),
                                  QTime::fromMSecsSinceStartOfDay(int(utc)));
    return result->isValid();
}

} // namespace

static bool isSpecialDouble(const QVariant &v)
{
    if (v.type() != QVariant::Double)
        return false;
    const double d = v.toDouble();
    return !qIsFinite(d) || (d == 0 && std::signbit(d));
}

// Every round trip to the server costs what writing many rows does; UPDATEs go one
// row to a statement here.
// Without a database name the server picks the user's own database, which need not
// exist; the maintenance database always does.
// Without a limit a statement waits for a lock as long as the other session holds it.
// Advisory locks are kept per database, and the transaction's end gives this one up;
// the key is "orv" in ASCII. lock_timeout limits the wait.
PostgreSqlGenerator::PostgreSqlGenerator(QObject *parent)
    : SqlGeneratorBase(parent)
{
    Policy &p = policy();
    p.batchRows = 1000;
    p.masterDatabaseName = QStringLiteral("postgres");
    p.tablesCommand = QStringLiteral("SELECT table_name FROM information_schema.tables "
                                     "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'");
    p.sessionCommands = QStringList{QStringLiteral("SET lock_timeout = {lockMs}")};
    p.schemaLockCommand = QStringLiteral("SELECT 1 FROM pg_advisory_xact_lock(7303798)");
    p.sessionSettingsCommand = QStringLiteral("SHOW standard_conforming_strings");

    // The server folds bare names to lower case and lists them so; POINT and
    // POLYGON are its own, geography comes with PostGIS.
    for (Feature f : {ReturningKeys, MultiRowInsert, UpdateByCase, DropColumn, TransactionalDdl,
                      SpatialTypes, FoldsNamesToLowerCase})
        setFeature(f);
    setSchemaWriter(new PostgreSqlSchemaWriter(this));
    setCodec(new PostgreSqlCodec(this));
}

namespace {

class PgBool : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("BOOLEAN"); }
    // A text the parameter's boolean type reads, whatever the driver makes of a bool.
    QVariant bound(const QVariant &v) const override
    {
        return QVariant(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    QString literal(const QVariant &v) const override
    {
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
};

class PgInt : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        return field->isAutoIncrement ? QStringLiteral("SERIAL") : QStringLiteral("INTEGER");
    }
};

// INTEGER is signed: a uint above 2^31 needs the wider column.
class PgBigInt : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        return field->isAutoIncrement ? QStringLiteral("BIGSERIAL") : QStringLiteral("BIGINT");
    }
};

// No serial type holds the unsigned range. NUMERIC(20) reaches a property through
// the driver's double, which has 53 bits; as text it keeps every digit.
class PgUnsigned : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        return field->isAutoIncrement ? QString() : QStringLiteral("NUMERIC(20)");
    }
    QString resultForm(int) const override { return QStringLiteral("CAST(%1 AS TEXT)"); }
    QVariant readResult(const QVariant &value, int metaType, LocalTimeCache *cache) const override
    {
        if (value.userType() != QMetaType::QString)
            return SqlTypeCodec::readResult(value, metaType, cache);
        bool ok = false;
        const qulonglong n = value.toString().toULongLong(&ok);
        return value.isNull() ? QVariant(QVariant::ULongLong) : ok ? QVariant(n) : value;
    }
};

// REAL is single precision here; a double would lose digits. DOUBLE PRECISION keeps
// NaN and both infinities; they and -0 (a bare -0 is the integer 0) are bound as
// texts, cast, and written as what is bound.
class PgDouble : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("DOUBLE PRECISION"); }
    QString storeError(const QVariant &) const override { return QString(); }
    QString placeholder(const QVariant &v) const override
    {
        return isSpecialDouble(v) ? QStringLiteral("?::double precision") : SqlTypeCodec::placeholder(v);
    }
    QVariant bound(const QVariant &v) const override
    {
        if (!isSpecialDouble(v))
            return SqlTypeCodec::bound(v);
        const double d = v.toDouble();
        if (qIsNaN(d))
            return QStringLiteral("NaN");
        if (qIsInf(d))
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        return QStringLiteral("-0");
    }
    QString literal(const QVariant &v) const override
    {
        return isSpecialDouble(v) ? codec()->boundLiteral(v) : SqlTypeCodec::literal(v);
    }
};

// The driver reads texts through QString::fromUtf8(), which takes a leading U+FEFF
// for a byte-order mark and drops it: the server sends such a text with its first
// character twice. The character is taken from the text, so that a database of
// another encoding, which holds no U+FEFF, reads no constant it cannot encode.
// A character has no column type here.
class PgText : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        if (int(field->type) != QMetaType::QString)
            return QString();
        if (field->length)
            return QStringLiteral("VARCHAR(%1)").arg(field->length);
        return QStringLiteral("TEXT");
    }
    QString storeError(const QVariant &v) const override
    {
        if (v.toString().contains(QChar(0)))
            return QStringLiteral("PostgreSQL cannot store a NUL character in a text");
        return SqlTypeCodec::storeError(v);
    }
    QString resultForm(int metaType) const override
    {
        if (metaType != QMetaType::QString)
            return QString();
        return QStringLiteral("CASE WHEN ascii(substr(%1, 1, 1)) = 65279 THEN substr(%1, 1, 1) || %1 "
                              "ELSE %1 END");
    }
};

// decode() reads the same whatever standard_conforming_strings says.
class PgBlob : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("BYTEA"); }
    QString literal(const QVariant &v) const override
    {
        const QByteArray &data = *static_cast<const QByteArray *>(v.constData());
        if (data.isNull())
            return QStringLiteral("NULL");
        return QLatin1String("decode('") + QString::fromLatin1(data.toHex())
                + QLatin1String("', 'hex')");
    }
};

// The server takes no empty text for a date or a time: null ones are NULL, as a
// null date-time is.
class PgDate : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("DATE"); }
    QString literal(const QVariant &v) const override
    {
        return v.toDate().isValid() ? SqlTypeCodec::literal(v) : QStringLiteral("NULL");
    }
};

class PgTime : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("TIME"); }
    QVariant bound(const QVariant &v) const override
    {
        return v.toTime().isValid() ? QVariant(v.toTime().toString(Qt::ISODateWithMs)) : QVariant(QVariant::Time);
    }
    QString literal(const QVariant &v) const override
    {
        return v.toTime().isValid() ? SqlTypeCodec::literal(v) : QStringLiteral("NULL");
    }
};

// A moment, whatever the zone: TIMESTAMP keeps the wall-clock time only, which names
// two moments in the hour that repeats in autumn. Bound and written as the local
// wall-clock time with its offset: a TIMESTAMP column of an older schema keeps the
// wall-clock time as it always has and drops the offset, a TIMESTAMP WITH TIME ZONE
// one keeps the moment.
// The driver parses every TIMESTAMP through QDateTime::fromString(), which asks the C
// library for the zone of each value; read as text, every form the server writes in
// the ISO style (any fraction, any offset) is made through the result's cache, other
// texts exactly as the driver makes them.
class PgDateTime : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("TIMESTAMP WITH TIME ZONE"); }
    QVariant bound(const QVariant &v) const override
    {
        return v.toDateTime().isValid() ? QVariant(zonedDateTimeText(v.toDateTime())) : QVariant(QVariant::DateTime);
    }
    QString literal(const QVariant &v) const override
    {
        if (!v.toDateTime().isValid())
            return QStringLiteral("NULL");
        return codec()->stringLiteral(zonedDateTimeText(v.toDateTime()));
    }
    QString resultForm(int) const override { return QStringLiteral("CAST(%1 AS TEXT)"); }
    QVariant readResult(const QVariant &value, int metaType, LocalTimeCache *cache) const override
    {
        if (value.userType() != QMetaType::QString)
            return SqlTypeCodec::readResult(value, metaType, cache);
        if (value.isNull())
            return QVariant(QVariant::DateTime);
        if (!cache) {
            LocalTimeCache own;
            return readResult(value, metaType, &own);
        }
        QDateTime dateTime;
        if (serverDateTime(*static_cast<const QString *>(value.constData()), cache, &dateTime))
            return QVariant(dateTime);
        return dateTimeFromText(value, cache, true);
    }
};

class PgUuid : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("UUID"); }
};

// The driver hands over the texts of the types it does not know: points as (x,y),
// polygons as ((x,y),...), geography as PostGIS's EWKB in hex.
QVariant readSpatial(const QVariant &value, int metaType)
{
    if (value.isNull())
        return QVariant();
    QVariant v;
    if (SpatialValues::kindOf(metaType) == SpatialValues::Geography) {
        QVector<QPointF> points;
        if (SpatialValues::parseWkb(value.toString().toLatin1(), &points, false))
            v = SpatialValues::fromPoints(points, metaType);
    } else {
        v = SpatialValues::fromText(value.toString(), metaType);
    }
    if (!v.isValid())
        qCWarning(orvSql, "Not a value of type %s: %s", QMetaType::typeName(metaType),
                  qPrintable(value.toString()));
    return v;
}

// The server's own POINT, bound as the text its cast reads.
class PgPoint : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("POINT"); }
    QString storeError(const QVariant &v) const override { return SpatialValues::coordinateError(v); }
    QString placeholder(const QVariant &) const override { return QStringLiteral("?::point"); }
    QVariant bound(const QVariant &v) const override
    {
        const QPointF p = SpatialValues::pointsOf(v).value(0);
        return QString(QLatin1Char('(') + SpatialValues::number(p.x()) + QLatin1Char(',')
                       + SpatialValues::number(p.y()) + QLatin1Char(')'));
    }
    QString literal(const QVariant &v) const override
    {
        const QPointF p = SpatialValues::pointsOf(v).value(0);
        return QStringLiteral("point(%1, %2)").arg(SpatialValues::number(p.x()),
                                                   SpatialValues::number(p.y()));
    }
    QVariant read(const QVariant &value, int metaType) const override { return readSpatial(value, metaType); }
};

// The server's own POLYGON; the literal is the text bound for it, typed.
class PgPolygon : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("POLYGON"); }
    QString storeError(const QVariant &v) const override
    {
        if (SpatialValues::pointsOf(v).isEmpty())
            return QStringLiteral("PostgreSQL cannot store a polygon without points");
        return SpatialValues::coordinateError(v);
    }
    QString placeholder(const QVariant &) const override { return QStringLiteral("?::polygon"); }
    QVariant bound(const QVariant &v) const override
    {
        QString text;
        const QVector<QPointF> points = SpatialValues::pointsOf(v);
        for (const QPointF &p : points)
            text += (text.isEmpty() ? QLatin1String("(") : QLatin1String(",("))
                    + SpatialValues::number(p.x()) + QLatin1Char(',')
                    + SpatialValues::number(p.y()) + QLatin1Char(')');
        return QString(QLatin1Char('(') + text + QLatin1Char(')'));
    }
    QString literal(const QVariant &v) const override
    {
        return QLatin1String("polygon ") + codec()->stringLiteral(bound(v).toString());
    }
    QVariant read(const QVariant &value, int metaType) const override { return readSpatial(value, metaType); }
};

// PostGIS's type; a point on the WGS 84 ellipsoid, as the value is. The literal is
// the bound text in its placeholder's function.
class PgGeography : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("GEOGRAPHY(POINT, 4326)"); }
    QString storeError(const QVariant &v) const override { return SpatialValues::coordinateError(v); }
    QString placeholder(const QVariant &) const override { return QStringLiteral("ST_GeogFromText(?)"); }
    QVariant bound(const QVariant &v) const override
    {
        return QString(QLatin1String("SRID=4326;") + SpatialValues::wkt(v));
    }
    QString literal(const QVariant &v) const override { return codec()->boundLiteral(v); }
    QVariant read(const QVariant &value, int metaType) const override { return readSpatial(value, metaType); }
};

bool isGeography(int metaType)
{
    return SpatialValues::kindOf(metaType) == SpatialValues::Geography;
}

} // namespace

PostgreSqlCodec::PostgreSqlCodec(const SqlGeneratorBase *generator)
    : SqlCodec(generator)
{
    setTypeCodec({QMetaType::Bool}, new PgBool(this));
    setTypeCodec({QMetaType::Int}, new PgInt(this));
    setTypeCodec({QMetaType::UInt, QMetaType::LongLong}, new PgBigInt(this));
    setTypeCodec({QMetaType::ULongLong}, new PgUnsigned(this));
    setTypeCodec({QMetaType::Double}, new PgDouble(this));
    setTypeCodec({QMetaType::QString, QMetaType::QChar}, new PgText(this));
    setTypeCodec({QMetaType::QByteArray}, new PgBlob(this));
    setTypeCodec({QMetaType::QDate}, new PgDate(this));
    setTypeCodec({QMetaType::QTime}, new PgTime(this));
    setTypeCodec({QMetaType::QDateTime}, new PgDateTime(this));
    setTypeCodec({QMetaType::QUuid}, new PgUuid(this));
    setTypeCodec({QMetaType::QPoint, QMetaType::QPointF}, new PgPoint(this));
    setTypeCodec({QMetaType::QPolygon, QMetaType::QPolygonF}, new PgPolygon(this));
    setTypeCodec(isGeography, new PgGeography(this));
}

QString PostgreSqlGenerator::dialectName() const
{
    return QStringLiteral("PostgreSQL");
}

// Class 08 is the connection's own failure; 57P01 to 57P03 a session the server
// ended (pg_terminate_backend, shutdown). With the socket gone libpq gives no
// SQLSTATE, only its message. 42P07, 42701 and 42710 are duplicate_table,
// duplicate_column and duplicate_object.
SqlGeneratorBase::ErrorKinds PostgreSqlGenerator::classifyError(const QSqlError &error,
                                                                const QString &databaseName) const
{
    ErrorKinds kinds;
    const QString text = error.text();
    if (text.contains(QStringLiteral("database \"%1\" does not exist").arg(databaseName)))
        kinds |= MissingDatabase;
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01")
            || code == QLatin1String("57P02") || code == QLatin1String("57P03")
            || text.contains(QLatin1String("server closed the connection unexpectedly"))
            || text.contains(QLatin1String("no connection to the server"))
            || text.contains(QLatin1String("terminating connection due to")))
        kinds |= ConnectionLost;
    if (code == QLatin1String("42P07") || code == QLatin1String("42701") || code == QLatin1String("42710"))
        kinds |= SchemaConflict;
    return kinds;
}

// A negative value, -1 or any other, is "not set", for both; OFFSET stands on
// its own here.
void PostgreSqlGenerator::appendSkipTake(QString &sql, int skip, int take)
{
    if (skip < 0)
        return;
    if (take < 0)
        sql.append(QStringLiteral(" OFFSET %1").arg(skip));
    else
        sql.append(QStringLiteral(" LIMIT %1 OFFSET %2").arg(take).arg(skip));
}

QString PostgreSqlGenerator::escapeIdentifier(const QString &name) const
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The schema statements write table names bare; a quoted reference must name the
// table they made.
QString PostgreSqlGenerator::tableReference(const QString &tableName) const
{
    return escapeIdentifier(catalogName(tableName));
}

QString PostgreSqlGenerator::recordAlias(const QString &tableName, const QString &fieldName) const
{
    return escapeIdentifier(tableName + QLatin1Char('.') + fieldName);
}

// A plain INSERT reports no key here; the statement returns it as a row instead.
QString PostgreSqlGenerator::insertKeyClause(const QString &keyName) const
{
    return QLatin1String(" RETURNING ") + keyName;
}

// Without a RETURNING row the table has no key of the server's making; the driver's
// last insert id would be the last value of any sequence of the session.
QVariant PostgreSqlGenerator::insertedKey(QSqlQuery &query) const
{
    if (query.isSelect() && (query.isValid() || query.first()))
        return query.value(0);
    return QVariant();
}

// Points and polygons have no = here; ~= is their "same as". An assignment of the
// update command keeps its =.
QString PostgreSqlGenerator::comparison(const SqlRenderContext &context, const QString &left,
                                        PhraseData::Condition cond, const QVariant &value,
                                        const SqlColumn &column) const
{
    const SpatialValues::Kind kind = SpatialValues::kindOf(value);
    if (!context.assigning && (kind == SpatialValues::Point || kind == SpatialValues::Polygon)
        && (cond == PhraseData::Equal || cond == PhraseData::NotEqual)) {
        const QString same = left + QLatin1String(" ~= ") + valueText(context, value, column);
        return cond == PhraseData::Equal ? same : QLatin1String("NOT (") + same + QLatin1Char(')');
    }
    return QString();
}

// An escape string is one backslash whatever standard_conforming_strings says.
QString PostgreSqlGenerator::likeEscape() const
{
    return QStringLiteral("E'\\\\'");
}

QString PostgreSqlGenerator::comparison(const QString &left, PhraseData::Condition cond,
                                        const QVariant &value, const SqlColumn &column) const
{
    return comparison(legacyContext(), left, cond, value, column);
}

// With standard_conforming_strings off the session reads a backslash in a literal as
// an escape character.
QString PostgreSqlCodec::stringLiteral(const QString &text) const
{
    if (profile()->standardStrings || !text.contains(QLatin1Char('\\')))
        return SqlCodec::stringLiteral(text);
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return SqlCodec::stringLiteral(escaped);
}


void PostgreSqlGenerator::readSessionSettings(const QVariant &value, ServerProfile *profile) const
{
    profile->standardStrings = value.toString().compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
}

static const char conformingStrings[] = "standard_conforming_strings";

// The server says on or off; a value of any other form is not written into a statement.
static bool isWord(const char *value)
{
    if (!*value)
        return false;
    for (const char *c = value; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')))
            return false;
    return true;
}

// Qt's driver does not send bound values apart: it writes them into the text of an
// EXECUTE, escaped for the standard_conforming_strings it found when it connected.
// A session that changes the setting afterwards reads them otherwise: a backslash
// before a quote ends the text early (and what follows runs as SQL), or doubled
// backslashes stay doubled. The value at connection is what every statement of the
// library is then run under.
QByteArray PostgreSqlGenerator::openedSettings(const QSqlDriver *driver) const
{
    const void *connection = PostgreSqlClient::connection(driver);
    const char *value = PostgreSqlClient::parameter(connection, conformingStrings);
    if (!value) {
        static QBasicAtomicInt warned = Q_BASIC_ATOMIC_INITIALIZER(0);
        if (connection || warned.testAndSetRelaxed(0, 1))
            qCWarning(orvSql, "Cannot see the session's %s (libpq not found in the process, or "
                      "not reported by the server): a change of it after opening is not "
                      "followed", conformingStrings);
        return QByteArray();
    }
    return isWord(value) ? QByteArray(value) : QByteArray();
}

// libpq keeps every setting the server reports (ParameterStatus): reading it asks
// the server nothing.
bool PostgreSqlGenerator::statementSettings(const QSqlDriver *driver, const QByteArray &opened,
                                            QString *enter, QString *leave) const
{
    if (opened.isEmpty())
        return false;
    const void *connection = PostgreSqlClient::connection(driver);
    const char *now = PostgreSqlClient::parameter(connection, conformingStrings);
    if (!now || opened == now || !isWord(now))
        return false;
    QLatin1String set;
    switch (PostgreSqlClient::transactionState(connection)) {
    case PostgreSqlClient::InError:
        // An aborted transaction runs nothing: the statement fails as it would.
        return false;
    case PostgreSqlClient::InTransaction:
        // SET LOCAL ends with the transaction however it ends, also when the
        // statement fails and the restoring SET cannot run; the session's own
        // settings, SET or SET LOCAL, are then what its transaction made them.
        set = QLatin1String("SET LOCAL ");
        break;
    default:
        // Outside a transaction, a plain SET. So too while the rows of an earlier
        // query are still being read, when libpq cannot tell whether a transaction
        // is open: a SET LOCAL outside one would not take, while a SET inside one
        // at worst makes a SET LOCAL of the application's outlive its transaction.
        set = QLatin1String("SET ");
        break;
    }
    *enter = set + QLatin1String(conformingStrings) + QLatin1String(" = ") + QLatin1String(opened);
    *leave = set + QLatin1String(conformingStrings) + QLatin1String(" = ") + QLatin1String(now);
    return true;
}

QString PostgreSqlGenerator::dateAddition(const QString &unit, const QString &count,
                                          const QString &expression) const
{
    return QStringLiteral("(%1 + INTERVAL '%2 %3')").arg(expression, count, unit);
}

// % takes integers and NUMERIC only; mod() of NUMERIC keeps the dividend's sign as
// fmod() does.
QString PostgreSqlGenerator::arithmeticExpression(PhraseData::Condition op, const QString &left,
                                                  const QString &right, bool integral) const
{
    if (op == PhraseData::Mod && !integral)
        return QStringLiteral("mod(CAST(%1 AS NUMERIC), CAST(%2 AS NUMERIC))").arg(left, right);
    return SqlGeneratorBase::arithmeticExpression(op, left, right, integral);
}

// BOOLEAN has no comparison with numbers.
QString PostgreSqlGenerator::booleanAsNumber(const QString &expression) const
{
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(expression);
}

} // namespace Orv
