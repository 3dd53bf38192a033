// SPDX-License-Identifier: MIT
// MySQL's and MariaDB's types, literals, features, errors, session, column forms, batch
// keys and values read back.
#include "mysqlgenerator.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QPointF>
#include <QtCore/QLocale>
#include <QtCore/QtNumeric>
#include <QtCore/QTime>
#include <QtCore/QVersionNumber>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <cmath>
#include <initializer_list>

#include "localtimecache_p.h"
#include "schemawriters_p.h"
#include "serverprofile_p.h"
#include "sqlgeneratorbase_p.h"
#include "spatialvalues_p.h"
#include "tablemodel.h"

namespace Orv {

// Each schema statement commits by itself, so a transaction makes no one wait: a
// named lock does, for the whole migration. The server keeps it until the session
// ends, and a session whose client died ends only when its running statement has:
// an ALTER TABLE that a killed process left running is waited for. The name is the
// server's, so it holds the database's (as a digest: names end at 64 characters).
// GET_LOCK() gives 0 when the time ran out and NULL on an error.
// Each run of a prepared statement costs the driver two round trips (it resets the
// statement first), which one UPDATE with a CASE on the key shares out among its
// rows. The server walks a CASE's WHENs in turn, so each row costs more the more
// rows its statement has: past some hundred that outweighs the round trips spared.
// The server's own default character set may be latin1, which loses text.
// The server counts the rows an UPDATE changed, not those it matched; a row saved
// with the values it has would look lost.
// The driver settles for three-byte UTF-8 with some client libraries, which can't
// carry characters beyond the Basic Multilingual Plane.
// A lock another session holds is waited for as long as the server's own
// limits say, which is a year for a table's definition; the limit is in whole seconds.
// Strict, the server refuses a value it would otherwise cut short or bend to fit.
// The session settings are blank-separated: the mode holds no blank.
MySqlGenerator::MySqlGenerator(QObject *parent)
    : SqlGeneratorBase(parent)
{
    Policy &p = policy();
    p.batchRows = 1000;
    p.updateBatchRows = 128;
    p.createDatabaseOptions = QStringLiteral(" CHARACTER SET utf8mb4");
    p.connectOptions = QStringLiteral("CLIENT_FOUND_ROWS");
    p.sessionCommands = QStringList{
        QStringLiteral("SET NAMES utf8mb4"),
        QStringLiteral("SET SESSION lock_wait_timeout = {lockSeconds}"),
        QStringLiteral("SET SESSION innodb_lock_wait_timeout = {lockSeconds}"),
        QStringLiteral("SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'STRICT_ALL_TABLES')")};
    const QString lockName = QStringLiteral("CONCAT('orv_schema_', MD5(DATABASE()))");
    p.schemaLockCommand = QStringLiteral("SELECT COALESCE(GET_LOCK(%1, {lockSecondsExact}), 0)").arg(lockName);
    p.schemaUnlockCommand = QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(lockName);
    p.tablesCommand = QStringLiteral("SELECT table_name FROM information_schema.tables "
                                     "WHERE table_schema = DATABASE() AND table_type = 'BASE TABLE'");
    p.sessionSettingsCommand = QStringLiteral(
            "SELECT CONCAT(@@SESSION.sql_mode, ' ', @@innodb_autoinc_lock_mode, ' ', "
            "@@SESSION.auto_increment_increment, ' ', @@SESSION.max_allowed_packet)");

    // Column names never differ by case alone here; table names follow the file
    // system, so a name in other letters is taken for the same table rather than
    // made a second time. Schema statements commit the transaction they run in.
    for (Feature f : {UpdateByCase, DropColumn, SpatialTypes, CaseInsensitiveNames})
        setFeature(f);
    setSchemaWriter(new MySqlSchemaWriter(this));
    setCodec(new MySqlCodec(this));
}

QString MySqlGenerator::dialectName() const
{
    return QStringLiteral("MySQL/MariaDB");
}

// The keys of a multi-row INSERT are certain only while they are consecutive; the
// driver returns no rows of a prepared INSERT ... RETURNING, which MySQL has not at all.
bool MySqlGenerator::hasFeature(Feature feature) const
{
    switch (feature) {
    case MultiRowInsert:
        return profile()->consecutiveKeys;
    default:
        return SqlGeneratorBase::hasFeature(feature);
    }
}

// Whether the driver's native code of error is one of codes.
static bool hasErrorCode(const QSqlError &error, std::initializer_list<const char *> codes)
{
    const QString code = error.nativeErrorCode();
    for (const char *c : codes)
        if (code == QLatin1String(c))
            return true;
    return false;
}

// Client errors 2006 (server gone away), 2013 (lost during a query), 2055 (lost
// at a system call); server errors 1927 (connection killed) and 4031 (dropped
// for inactivity). 1050 table exists, 1060 duplicate column, 1061 duplicate key
// name, 1091 nothing of that name to drop, 1826 duplicate foreign key.
SqlGeneratorBase::ErrorKinds MySqlGenerator::classifyError(const QSqlError &error,
                                                           const QString &databaseName) const
{
    ErrorKinds kinds;
    if (error.text().contains(QStringLiteral("Unknown database '%1'").arg(databaseName)))
        kinds |= MissingDatabase;
    if (hasErrorCode(error, {"2006", "2013", "2055", "1927", "4031"}))
        kinds |= ConnectionLost;
    if (hasErrorCode(error, {"1050", "1060", "1061", "1091", "1826"}))
        kinds |= SchemaConflict;
    return kinds;
}

// A negative value, -1 or any other, is "not set", for both. OFFSET needs a
// LIMIT, and the server knows no "all rows" one but its largest count.
void MySqlGenerator::appendSkipTake(QString &sql, int skip, int take)
{
    if (skip < 0)
        return;
    if (take < 0)
        sql.append(QStringLiteral(" LIMIT 18446744073709551615 OFFSET %1").arg(skip));
    else
        sql.append(QStringLiteral(" LIMIT %1 OFFSET %2").arg(take).arg(skip));
}

namespace {

// The comment that marks a DATETIME column holding UTC. Columns of earlier versions
// have none and hold local wall-clock time, which they keep.
const char utcComment[] = "UTC";

// The text of the moment in UTC, the local ones without asking the C library for most.
QString utcText(const QDateTime &value)
{
    if (value.isValid()) {
        qint64 utc = 0;
        if (value.timeSpec() == Qt::LocalTime) {
            const qint64 epochJulianDay = 2440588;
            utc = (value.date().toJulianDay() - epochJulianDay) * 86400000
                    + value.time().msecsSinceStartOfDay() - qint64(localOffsetFromUtc(value)) * 1000;
        } else {
            utc = value.toMSecsSinceEpoch();
        }
        const QString fast = isoUtcText(utc, ' ', true);
        if (!fast.isEmpty())
            return fast;
    }
    return value.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}


} // namespace

// A result asks for the same column row after row: the last answer is kept, which
// spares the key's text. The UTC columns are the profile's column forms.
bool MySqlCodec::isUtcColumn(const SqlColumn &column) const
{
    const ServerProfile *server = profile();
    if (server->columnForms.isEmpty() || column.table.isEmpty())
        return false;
    if (lastRevision == server->formsRevision && column.column == lastColumn.column
            && column.table == lastColumn.table)
        return lastIsUtc;
    lastColumn = column;
    lastRevision = server->formsRevision;
    lastIsUtc = server->columnForms.contains(columnKey(column.table, column.column));
    return lastIsUtc;
}

QString MySqlGenerator::columnFormsCommand() const
{
    return QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                          "WHERE table_schema = DATABASE() AND data_type = 'datetime' "
                          "AND column_comment = '%1'").arg(QLatin1String(utcComment));
}

QString MySqlGenerator::recordAlias(const QString &tableName, const QString &fieldName) const
{
    return escapeIdentifier(tableName + QLatin1Char('.') + fieldName);
}

// The backslash of ESCAPE, written for the session's sql_mode: with
// NO_BACKSLASH_ESCAPES '\\' would be two characters, without it '\' no literal.
QString MySqlGenerator::likeEscape() const
{
    return profile()->noBackslashEscapes ? QStringLiteral("'\\'") : QStringLiteral("'\\\\'");
}

// The server reads a backslash in a literal as an escape character, unless the
// session's sql_mode says otherwise.
QString MySqlCodec::stringLiteral(const QString &text) const
{
    if (profile()->noBackslashEscapes || !text.contains(QLatin1Char('\\')))
        return SqlCodec::stringLiteral(text);
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return SqlCodec::stringLiteral(escaped);
}


// The server allocates one INSERT's new keys at once, consecutive, unless
// innodb_autoinc_lock_mode is 2.
void MySqlGenerator::readSessionSettings(const QVariant &value, ServerProfile *profile) const
{
    const QStringList parts = value.toString().split(QLatin1Char(' '));
    profile->noBackslashEscapes = parts.value(0).contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    bool known = false;
    const int lockMode = parts.value(1).toInt(&known);
    profile->consecutiveKeys = known && lockMode <= 1;
    profile->keyStep = qMax(qlonglong(1), parts.value(2).toLongLong());
    profile->maxPacket = parts.value(3).toLongLong();
}

QString MySqlGenerator::batchKeyClause(const QString &keyName) const
{
    Q_UNUSED(keyName)
    return QString();
}

// LAST_INSERT_ID() is the key of the statement's first row.
QVector<QVariant> MySqlGenerator::batchKeys(QSqlQuery &query, int rows) const
{
    QVector<QVariant> keys;
    const QVariant first = query.lastInsertId();
    if (!first.isValid())
        return keys;
    keys.reserve(rows);
    const qlonglong keyStep = profile()->keyStep;
    for (int i = 0; i < rows; ++i)
        keys.append(QVariant(first.toLongLong() + i * keyStep));
    return keys;
}

// The server knows no DEFAULT VALUES; empty lists mean the same here.
QString MySqlGenerator::defaultValuesInsert(const QString &tableName) const
{
    return QLatin1String("INSERT INTO ") + tableName + QLatin1String(" () VALUES ()");
}

QString MySqlGenerator::dateAddition(const QString &unit, const QString &count,
                                     const QString &expression) const
{
    return QStringLiteral("DATE_ADD(%1, INTERVAL %2 %3)").arg(expression, count, unit.toUpper());
}

// The server's / always gives a fraction; DIV truncates toward zero as C++ does.
QString MySqlGenerator::arithmeticExpression(PhraseData::Condition op, const QString &left,
                                             const QString &right, bool integral) const
{
    if (op == PhraseData::Divide && integral)
        return left + QLatin1String(" DIV ") + right;
    return SqlGeneratorBase::arithmeticExpression(op, left, right, integral);
}

namespace {

// The server ends the session on a statement larger than its max_allowed_packet,
// with no word of why; a value that alone is larger is refused before it is sent.
// Some hundred bytes of the packet are the statement's own.
QString packetError(const ServerProfile *profile, const QVariant &v)
{
    const qlonglong maxPacket = profile->maxPacket;
    if (maxPacket <= 0)
        return QString();
    qint64 bytes = 0;
    if (v.userType() == QMetaType::QByteArray) {
        bytes = v.toByteArray().size();
    } else if (v.userType() == QMetaType::QString) {
        const QString text = v.toString();
        // UTF-8 takes at most three bytes for a UTF-16 unit; counted only when that could be too many.
        if (qint64(text.size()) * 3 + 1024 <= maxPacket)
            return QString();
        bytes = text.toUtf8().size();
    } else {
        return QString();
    }
    if (bytes + 1024 <= maxPacket)
        return QString();
    return QStringLiteral("MariaDB and MySQL cannot take a value of %1 bytes in one statement: "
                          "the server's max_allowed_packet is %2 bytes").arg(bytes).arg(maxPacket);
}

// A point or polygon of WKB, after a four-byte SRID when sridFirst.
QVariant spatialValue(const QVariant &value, int metaType, bool sridFirst)
{
    if (value.isNull())
        return QVariant();
    QVector<QPointF> points;
    QVariant v;
    if (SpatialValues::parseWkb(value.toByteArray(), &points, sridFirst))
        v = SpatialValues::fromPoints(points, metaType);
    if (!v.isValid())
        qCWarning(orvSql, "Not a value of type %s: %s", QMetaType::typeName(metaType),
                  value.toByteArray().toHex().constData());
    return v;
}

// The column type of an integer, with AUTO_INCREMENT for a key the server makes.
QString integerColumn(FieldModel *field, const char *type)
{
    const QString column = QLatin1String(type);
    return field->isAutoIncrement ? column + QLatin1String(" AUTO_INCREMENT") : column;
}

class MyBool : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("BOOLEAN"); }
};

class MyInt : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        return integerColumn(field, int(field->type) == QMetaType::Int ? "INT(4)" : "BIGINT");
    }
};

// An unsigned parameter makes the server's arithmetic unsigned, where a negative
// column DIV 5 is out of range: a number a BIGINT holds goes as a signed one.
class MyUnsigned : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        switch (int(field->type)) {
        case QMetaType::UInt:
            return integerColumn(field, "INT UNSIGNED");
        case QMetaType::ULongLong:
            return integerColumn(field, "BIGINT UNSIGNED");
        default:
            return QString();
        }
    }
    QVariant bound(const QVariant &v) const override
    {
        qlonglong n;
        if (!v.isNull() && SqlCodec::toInteger(v, &n))
            return QVariant(n);
        return SqlTypeCodec::bound(v);
    }
};

// REAL is single precision under REAL_AS_FLOAT. 2.5 would be a DECIMAL, whose
// quotients keep four more digits only; with an exponent the constant is a DOUBLE.
class MyDouble : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("DOUBLE"); }
    QString storeError(const QVariant &v) const override
    {
        const double d = *static_cast<const double *>(v.constData());
        if (!qIsFinite(d))
            return QStringLiteral("MariaDB and MySQL cannot store %1: a DOUBLE keeps only finite numbers")
                    .arg(qIsNaN(d) ? QStringLiteral("NaN") : QStringLiteral("infinity"));
        // The server makes 0 of it, in the column and in a comparison.
        if (d == 0 && std::signbit(d))
            return QStringLiteral("MariaDB and MySQL cannot store -0: a DOUBLE keeps 0 instead");
        return QString();
    }
    QString literal(const QVariant &v) const override
    {
        return SqlCodec::exponentDoubleText(v.toDouble());
    }
};

// TEXT ends at 64 KB. The driver reads texts through Qt's UTF-8 conversion, which
// takes a leading U+FEFF for a byte-order mark and drops it: the server sends such a
// text with its first character twice (ORD() of U+FEFF in UTF-8 is 0xEFBBBF). A
// character has no column type here.
class MyText : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        if (int(field->type) != QMetaType::QString)
            return QString();
        if (field->length)
            return QStringLiteral("VARCHAR(%1)").arg(field->length);
        return QStringLiteral("LONGTEXT");
    }
    QString storeError(const QVariant &v) const override
    {
        const QString tooLarge = packetError(codec()->profile(), v);
        return tooLarge.isEmpty() ? SqlTypeCodec::storeError(v) : tooLarge;
    }
    QString resultForm(int metaType) const override
    {
        if (metaType != QMetaType::QString)
            return QString();
        return QStringLiteral("IF(ORD(%1) = 15711167, CONCAT(LEFT(%1, 1), %1), %1)");
    }
};

class MyBlob : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("LONGBLOB"); }
    QString storeError(const QVariant &v) const override
    {
        const QString tooLarge = packetError(codec()->profile(), v);
        return tooLarge.isEmpty() ? SqlTypeCodec::storeError(v) : tooLarge;
    }
};

// The server takes no empty text for a date or a time: null ones are NULL, as a
// null date-time is.
class MyDate : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("DATE"); }
    QString literal(const QVariant &v) const override
    {
        return v.toDate().isValid() ? SqlTypeCodec::literal(v) : QStringLiteral("NULL");
    }
};

// Without a precision the server drops the milliseconds.
class MyTime : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("TIME(3)"); }
    QVariant bound(const QVariant &v) const override
    {
        if (v.toTime().isValid())
            return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        return SqlTypeCodec::bound(v);
    }
    QString literal(const QVariant &v) const override
    {
        return v.toTime().isValid() ? SqlTypeCodec::literal(v) : QStringLiteral("NULL");
    }
};

// DATETIME keeps no zone, and the server rejects a zone designator in the text. The
// driver binds a date-time's fields as they are, whatever its zone, and the columns
// of earlier versions keep local time; those marked UTC (isUtcColumn()) the moment
// in UTC, read back as the local date-time the other columns give.
// The driver parses every DATETIME through QDateTime::fromString(), which asks the C
// library for the zone of each value; read as text, the common forms are made through
// the result's cache, the others exactly as the driver makes them.
class MyDateTime : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("DATETIME(3)"); }
    QVariant bound(const QVariant &v) const override
    {
        if (!v.toDateTime().isValid())
            return SqlTypeCodec::bound(v);
        const QDateTime local = v.toDateTime().toLocalTime();
        const QString text = isoDateTimeText(local.date(), local.time(), ' ', true);
        return text.isEmpty() ? local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : text;
    }
    QString literal(const QVariant &v) const override
    {
        return codec()->localDateTimeLiteral(v.toDateTime());
    }
    QString columnLiteral(const QVariant &v, const SqlColumn &column) const override
    {
        if (!mysql()->isUtcColumn(column))
            return literal(v);
        const QDateTime value = v.toDateTime();
        return value.isValid() ? codec()->stringLiteral(utcText(value)) : QStringLiteral("NULL");
    }
    QVariant columnBound(const QVariant &v, const SqlColumn &column) const override
    {
        if (v.toDateTime().isValid() && mysql()->isUtcColumn(column))
            return utcText(v.toDateTime());
        return bound(v);
    }
    QVariant readColumn(const QVariant &value, int metaType, const SqlColumn &column,
                        LocalTimeCache *cache) const override
    {
        if (!mysql()->isUtcColumn(column))
            return SqlTypeCodec::readColumn(value, metaType, column, cache);
        if (value.isNull())
            return QVariant(QVariant::DateTime);
        QDate date;
        QTime time;
        if (value.userType() == QMetaType::QDateTime) {
            // The driver made a local time of the fields; they are UTC's.
            const QDateTime given = value.toDateTime();
            date = given.date();
            time = given.time();
        } else if (value.userType() == QMetaType::QString) {
            // CAST(... AS CHAR) of a DATETIME(3).
            parseIsoDateTimeFields(value.toString(), &date, &time);
        }
        if (!date.isValid() || !time.isValid()) {
            qCWarning(orvSql, "Not a date-time: %s", qPrintable(value.toString()));
            return QVariant(QVariant::DateTime);
        }
        if (cache)
            return QVariant(cache->localFromUtc(date, time));
        return QVariant(QDateTime(date, time, Qt::UTC).toLocalTime());
    }
    QString resultForm(int) const override { return QStringLiteral("CAST(%1 AS CHAR)"); }
    QVariant readResult(const QVariant &value, int metaType, LocalTimeCache *cache) const override
    {
        if (value.userType() != QMetaType::QString)
            return SqlTypeCodec::readResult(value, metaType, cache);
        return dateTimeFromText(value, cache, false);
    }

private:
    const MySqlCodec *mysql() const { return static_cast<const MySqlCodec *>(codec()); }
};

class MyUuid : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("VARCHAR(64)"); }
};

// Geometry is bound as its well-known text, in its placeholder's function, and its
// literal is what is bound. A POLYGON here is a closed ring of four points or more;
// a QPolygon is any list of points, which a line string keeps as it is. MariaDB's
// column attribute gives a geography point its SRID; MySQL skips the comment.
// Geometry comes as the server keeps it: a four-byte SRID, then WKB. A prepared
// statement reserves a geometry column's declared length, 4 GB, for each value (the
// driver keeps its buffer as long as the value only for blobs), which takes seconds a
// query; as WKB the column is a blob.
class MySpatial : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        switch (SpatialValues::kindOf(int(field->type))) {
        case SpatialValues::Geography:
            return QStringLiteral("POINT /*M! REF_SYSTEM_ID=4326 */");
        case SpatialValues::Polygon:
            return QStringLiteral("LINESTRING");
        default:
            return QStringLiteral("POINT");
        }
    }
    QString storeError(const QVariant &v) const override
    {
        if (SpatialValues::kindOf(v) == SpatialValues::Polygon && SpatialValues::pointsOf(v).size() < 2)
            return QStringLiteral("MariaDB and MySQL cannot store a polygon of fewer than two points");
        return SpatialValues::coordinateError(v);
    }
    QString placeholder(const QVariant &v) const override
    {
        if (SpatialValues::kindOf(v) == SpatialValues::Geography)
            return QStringLiteral("ST_GeomFromText(?, 4326)");
        return QStringLiteral("ST_GeomFromText(?)");
    }
    QVariant bound(const QVariant &v) const override
    {
        if (SpatialValues::kindOf(v) == SpatialValues::Polygon)
            return QString(QLatin1String("LINESTRING(") + SpatialValues::wktPoints(SpatialValues::pointsOf(v))
                           + QLatin1Char(')'));
        return SpatialValues::wkt(v);
    }
    QString literal(const QVariant &v) const override { return codec()->boundLiteral(v); }
    QVariant read(const QVariant &value, int metaType) const override
    {
        return spatialValue(value, metaType, true);
    }
    QString resultForm(int) const override { return QStringLiteral("ST_AsBinary(%1)"); }
    QVariant readResult(const QVariant &value, int metaType, LocalTimeCache *) const override
    {
        return spatialValue(value, metaType, false);
    }
};

bool isGeography(int metaType)
{
    return SpatialValues::kindOf(metaType) == SpatialValues::Geography;
}

} // namespace

MySqlCodec::MySqlCodec(const SqlGeneratorBase *generator)
    : SqlCodec(generator)
{
    setTypeCodec({QMetaType::Bool}, new MyBool(this));
    setTypeCodec({QMetaType::Int, QMetaType::LongLong}, new MyInt(this));
    setTypeCodec({QMetaType::UInt, QMetaType::ULongLong, QMetaType::ULong}, new MyUnsigned(this));
    setTypeCodec({QMetaType::Double}, new MyDouble(this));
    setTypeCodec({QMetaType::QString, QMetaType::QChar}, new MyText(this));
    setTypeCodec({QMetaType::QByteArray}, new MyBlob(this));
    setTypeCodec({QMetaType::QDate}, new MyDate(this));
    setTypeCodec({QMetaType::QTime}, new MyTime(this));
    setTypeCodec({QMetaType::QDateTime}, new MyDateTime(this));
    setTypeCodec({QMetaType::QUuid}, new MyUuid(this));
    setTypeCodec({QMetaType::QPoint, QMetaType::QPointF, QMetaType::QPolygon, QMetaType::QPolygonF},
                 new MySpatial(this));
    setTypeCodec(isGeography, new MySpatial(this));
}

} // namespace Orv
