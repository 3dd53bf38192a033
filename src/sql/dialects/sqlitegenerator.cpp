// SPDX-License-Identifier: MIT
// SQLite's types, literals, paging, features and values read back.
#include "sqlitegenerator.h"

#include <QtCore/QDateTime>
#include <QtCore/QVersionNumber>
#include <QtSql/QSqlQuery>

#include "localtimecache_p.h"
#include "schemawriters_p.h"
#include "spatialvalues_p.h"
#include "tablemodel.h"

#include <cmath>
#include <limits>

namespace Orv {

// What the property system makes of the stored text for a QDateTime property,
// QDateTime::fromString(text, Qt::ISODate), for the forms the generator writes
// without a zone (yyyy-MM-ddTHH:mm:ss, perhaps with .zzz; local time). Qt's parser
// handles every form; this one is a fraction of its cost. False for any other text,
// which is then left to Qt. cache, when given, makes the local date-time.
bool parseLocalIsoDateTime(const QString &text, QDateTime *result, LocalTimeCache *cache)
{
    QDate date;
    QTime time;
    if (!parseIsoDateTimeFields(text, &date, &time))
        return false;
    // A local time that the clocks skip is no valid value; Qt's conversion then
    // fails and the property keeps what it had.
    *result = cache ? cache->localDateTime(date, time) : QDateTime(date, time);
    return result->isValid();
}

// One statement for many rows spares each row the statement's own run. Batches stay
// short: the driver names every placeholder, and the engine matches each name
// against all the others, so preparing grows with the square of the values. Each
// UPDATE runs as a statement of its own too, which costs a row more than its share
// of one CASE on the key.
// The library linked into the driver decides what ALTER TABLE can do: its version
// is read at every opening.
// Without a timeout the driver fails at once while another connection writes.
// A plain BEGIN takes the write lock at the first write, and a transaction that read
// before is then refused it at once ("database is locked") rather than waiting the
// busy timeout: it could not be upgraded without losing what it read. Every
// transaction of the library is there to write.
SqliteGenerator::SqliteGenerator(QObject *parent)
    : SqlGeneratorBase(parent)
{
    Policy &p = policy();
    p.batchRows = 32;
    p.updateBatchRows = 32;
    p.serverVersionCommand = QStringLiteral("SELECT sqlite_version()");
    p.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT={lockMs}");
    p.beginTransactionCommand = QStringLiteral("BEGIN IMMEDIATE");
    p.tablesCommand = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");

    // The driver makes the file it is asked to open. SQLite compares table and
    // column names without regard to case.
    for (Feature f : {MultiRowInsert, UpdateByCase, TransactionalDdl, CreatesDatabaseOnOpen,
                      CaseInsensitiveNames})
        setFeature(f);
    setSchemaWriter(new SqliteSchemaWriter(this));
    setCodec(new SqliteCodec(this));
}

QString SqliteGenerator::dialectName() const
{
    return QStringLiteral("SQLite");
}

// DROP COLUMN and RETURNING came with SQLite 3.35; with the version unknown, neither.
bool SqliteGenerator::hasFeature(Feature feature) const
{
    switch (feature) {
    case DropColumn:
    case ReturningKeys:
        return serverVersion() >= QVersionNumber(3, 35, 0);
    default:
        return SqlGeneratorBase::hasFeature(feature);
    }
}


// RETURNING would cost each row a result row; the engine gives a rowid key one more
// than the largest in the table, row after row, so the keys end at the last one.
QString SqliteGenerator::batchKeyClause(const QString &keyName) const
{
    Q_UNUSED(keyName)
    return QString();
}

QVector<QVariant> SqliteGenerator::batchKeys(QSqlQuery &query, int rows) const
{
    QVector<QVariant> keys;
    const QVariant last = query.lastInsertId();
    if (!last.isValid())
        return keys;
    keys.reserve(rows);
    for (int i = rows - 1; i >= 0; --i)
        keys.append(QVariant(last.toLongLong() - i));
    return keys;
}

// Once the largest key is the largest rowid the engine picks keys at random.
QString SqliteGenerator::batchKeyCheckCommand(const QString &tableName, const QString &keyName) const
{
    return QLatin1String("SELECT max(") + quotedName(keyName) + QLatin1String(") FROM ")
            + quotedName(tableName);
}

bool SqliteGenerator::batchKeysFollow(const QVariant &checked, int rows) const
{
    return checked.isNull() || checked.toLongLong() < std::numeric_limits<qint64>::max() - rows;
}

// A negative value, -1 or any other, is "not set", for both. OFFSET needs a
// LIMIT, and a negative one means none.
void SqliteGenerator::appendSkipTake(QString &sql, int skip, int take)
{
    if (skip < 0)
        return;
    sql.append(QStringLiteral(" LIMIT %1 OFFSET %2").arg(qMax(take, -1)).arg(skip));
}

// Date-times are stored as ISO text, perhaps with a zone designator after the
// seconds. The sum is taken on the wall-clock part and the designator put back, so
// that the result compares with stored values and literals as text.
QString SqliteGenerator::dateAddition(const QString &unit, const QString &count,
                                      const QString &expression) const
{
    return QStringLiteral("(strftime('%Y-%m-%dT%H:%M:%S', substr(%1, 1, 19), '%2 %3') || substr(%1, 20))")
            .arg(expression, count.startsWith(QLatin1Char('-')) ? count : QLatin1Char('+') + count, unit);
}

// % turns both operands into integers first; mod() keeps the fraction, as fmod() does.
// It came with SQLite 3.35: an older library has no form for it.
QString SqliteGenerator::arithmeticExpression(const SqlRenderContext &context,
                                              PhraseData::Condition op, const QString &left,
                                              const QString &right, bool integral) const
{
    if (op == PhraseData::Mod && !integral) {
        const QString text = QStringLiteral("mod(%1, %2)").arg(left, right);
        if (!serverVersion().isNull() && serverVersion() < QVersionNumber(3, 35, 0))
            return refuseConstruct(context, QStringLiteral("the remainder of a fraction before SQLite 3.35 "
                                                  "(this is %1)").arg(serverVersion().toString()),
                                   text);
        return text;
    }
    return SqlGeneratorBase::arithmeticExpression(op, left, right, integral);
}

QString SqliteGenerator::arithmeticExpression(PhraseData::Condition op, const QString &left,
                                              const QString &right, bool integral) const
{
    return arithmeticExpression(legacyContext(), op, left, right, integral);
}

namespace {

// Whether text holds U+FFFE or U+FFFF. The driver reads texts as UTF-16, which the
// engine makes of what it keeps, and it turns both into U+FFFD on the way.
bool hasUnreadableCharacter(const QChar *data, int n)
{
    for (int i = 0; i < n; ++i)
        if (data[i].unicode() >= 0xfffe)
            return true;
    return false;
}

// The byte-order mark the engine takes a leading U+FEFF (native order) or U+FFFE
// (the other order) of a UTF-16 value for.
inline bool startsWithByteOrderMark(const QString &text)
{
    if (text.isEmpty())
        return false;
    const ushort first = text.at(0).unicode();
    return first == 0xfeff || first == 0xfffe;
}


const char unreadableText[] = "SQLite cannot store U+FFFE or U+FFFF in a text: it would read "
                              "them back as U+FFFD";

// Local wall-clock text reads back as local time, as it always has; only a moment
// of the hour that repeats gets its offset, which tells it from the other.
QString sqliteDateTimeText(const QDateTime &value)
{
    const Qt::DateFormat format = value.time().msec() ? Qt::ISODateWithMs : Qt::ISODate;
    if (value.timeSpec() == Qt::LocalTime && SqlCodec::isAmbiguousLocalTime(value))
        return value.toOffsetFromUtc(value.offsetFromUtc()).toString(format);
    return SqlCodec::dateTimeText(value);
}

// The literals of the common codec, appended without being built apart.
void appendFast(const SqlTypeCodec *entry, QString &sql, const QVariant &v)
{
    if (!entry->codec()->appendBaseLiteral(sql, v))
        sql += entry->literal(v);
}

class SqliteBool : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("int"); }
};

// INTEGER holds signed 64-bit values only: no column keeps a qulonglong above 2^63
// as a number, so the declaration is refused rather than wrapped.
class SqliteInteger : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("integer"); }
    void appendLiteral(QString &sql, const QVariant &v) const override { appendFast(this, sql, v); }
};

// Bound or written, the engine would keep a REAL of a larger one, without its last
// digits.
class SqliteUnsigned : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &v) const override
    {
        qlonglong n;
        if (!v.isNull() && !SqlCodec::toInteger(v, &n))
            return QStringLiteral("SQLite cannot store %1: its integers end at %2")
                    .arg(SqlCodec::integerText(v))
                    .arg(std::numeric_limits<qlonglong>::max());
        return SqlTypeCodec::storeError(v);
    }
};

// A REAL keeps both infinities, but NaN becomes NULL, and a whole number is kept as
// an integer, which has no -0. The server reads a number too large for a double as
// infinity.
class SqliteDouble : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("real"); }
    QString storeError(const QVariant &v) const override
    {
        const double d = *static_cast<const double *>(v.constData());
        if (qIsNaN(d))
            return QStringLiteral("SQLite cannot store NaN: it would keep NULL instead");
        if (d == 0 && std::signbit(d))
            return QStringLiteral("SQLite cannot store -0: it would keep 0 instead");
        return QString();
    }
    QString literal(const QVariant &v) const override
    {
        const double value = v.toDouble();
        if (qIsInf(value))
            return value > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
        return SqlTypeCodec::literal(v);
    }
};

// Texts and characters. The driver binds UTF-16, and the engine reads its first code
// unit as a byte-order mark if it is one, taking it away (and, for U+FFFE, reading
// the rest in the other byte order). It takes one mark only: one more, in native
// order, leaves the text as it is.
class SqliteText : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        if (int(field->type) == QMetaType::QString && field->length)
            return QStringLiteral("varchar(%1)").arg(field->length);
        return QStringLiteral("text");
    }
    QString storeError(const QVariant &v) const override
    {
        if (v.userType() == QMetaType::QChar) {
            const QChar c = *static_cast<const QChar *>(v.constData());
            if (hasUnreadableCharacter(&c, 1))
                return QLatin1String(unreadableText);
        } else {
            const QString &text = *static_cast<const QString *>(v.constData());
            if (hasUnreadableCharacter(text.constData(), text.size()))
                return QLatin1String(unreadableText);
        }
        return SqlTypeCodec::storeError(v);
    }
    QVariant bound(const QVariant &v) const override
    {
        if (v.userType() == QMetaType::QString) {
            const QString &text = *static_cast<const QString *>(v.constData());
            if (startsWithByteOrderMark(text))
                return QVariant(QChar(0xfeff) + text);
        }
        return SqlTypeCodec::bound(v);
    }
    void appendLiteral(QString &sql, const QVariant &v) const override { appendFast(this, sql, v); }
};

// The driver makes a null array of an empty blob (the engine gives no data for it)
// and a null text of NULL: read here, which tells an empty one from NULL.
class SqliteBlob : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("blob"); }
    QVariant read(const QVariant &value, int) const override
    {
        if (value.userType() == QMetaType::QByteArray
                && static_cast<const QByteArray *>(value.constData())->isNull())
            return QVariant(QByteArray(""));
        if (value.userType() == QMetaType::QString && value.isNull())
            return QVariant(QVariant::ByteArray);
        return value;
    }
    bool keepsDriverValues(int) const override { return false; }
};

// Dates and times are stored as their texts, and their literals are those of the
// texts bound.
class SqliteDate : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("date"); }
    QVariant bound(const QVariant &v) const override
    {
        return SqlCodec::dateText(*static_cast<const QDate *>(v.constData()));
    }
    QString literal(const QVariant &v) const override { return codec()->boundLiteral(v); }
};

class SqliteTime : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("time"); }
    QVariant bound(const QVariant &v) const override
    {
        return SqlCodec::timeText(*static_cast<const QTime *>(v.constData()));
    }
    QString literal(const QVariant &v) const override { return codec()->boundLiteral(v); }
};

// Date-times as ISO text, which the driver hands over as it is.
class SqliteDateTime : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("datetime"); }
    QVariant bound(const QVariant &v) const override { return sqliteDateTimeText(v.toDateTime()); }
    QString literal(const QVariant &v) const override { return codec()->boundLiteral(v); }
    // The common literal, but for the moments of a repeated hour.
    void appendLiteral(QString &sql, const QVariant &v) const override
    {
        const QDateTime &value = *static_cast<const QDateTime *>(v.constData());
        if (value.timeSpec() == Qt::LocalTime && SqlCodec::isAmbiguousLocalTime(value))
            sql += literal(v);
        else
            appendFast(this, sql, v);
    }
    QVariant read(const QVariant &value, int metaType) const override
    {
        if (value.userType() != QMetaType::QString)
            return SqlTypeCodec::read(value, metaType);
        const QString &text = *static_cast<const QString *>(value.constData());
        QDateTime dateTime;
        if (parseLocalIsoDateTime(text, &dateTime, nullptr))
            return QVariant(dateTime);
        dateTime = QDateTime::fromString(text, Qt::ISODate);
        // The offset was written for a local time of the hour that repeats.
        if (dateTime.timeSpec() == Qt::OffsetFromUTC && SqlCodec::isAmbiguousLocalTime(dateTime))
            return QVariant(dateTime.toLocalTime());
        return dateTime.isValid() ? QVariant(dateTime) : value;
    }
    QVariant readResult(const QVariant &value, int metaType, LocalTimeCache *cache) const override
    {
        QDateTime dateTime;
        if (value.userType() == QMetaType::QString
            && parseLocalIsoDateTime(*static_cast<const QString *>(value.constData()), &dateTime,
                                     cache))
            return QVariant(dateTime);
        return read(value, metaType);
    }
};

class SqliteUuid : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("text"); }
};

// Points, polygons and geography points as text, which reads back exactly: their
// well-known text, a geography point its own text form with every digit kept; the
// literals are the texts bound.
class SqliteSpatial : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("text"); }
    QString storeError(const QVariant &v) const override { return SpatialValues::coordinateError(v); }
    QVariant bound(const QVariant &v) const override
    {
        if (SpatialValues::kindOf(v) == SpatialValues::Geography) {
            const QPointF p = SpatialValues::pointsOf(v).value(0);
            return QString(SpatialValues::number(p.x()) + QLatin1Char(',') + SpatialValues::number(p.y()));
        }
        return SpatialValues::wkt(v);
    }
    QString literal(const QVariant &v) const override { return codec()->boundLiteral(v); }
    QVariant read(const QVariant &value, int metaType) const override
    {
        if (value.userType() != QMetaType::QString)
            return value;
        if (value.isNull())
            return QVariant();
        const QString &text = *static_cast<const QString *>(value.constData());
        if (SpatialValues::kindOf(metaType) == SpatialValues::Geography) {
            const QStringList parts = text.split(QLatin1Char(','));
            bool okX = false, okY = false;
            const double x = parts.value(0).toDouble(&okX);
            const double y = parts.value(1).toDouble(&okY);
            const QVariant g = parts.size() == 2 && okX && okY
                    ? SpatialValues::fromPoints({QPointF(x, y)}, metaType) : QVariant();
            if (!g.isValid())
                qCWarning(orvSql, "Not a geography point: %s", qPrintable(text));
            return g;
        }
        const QVariant v = SpatialValues::fromText(text, metaType);
        if (!v.isValid())
            qCWarning(orvSql, "Not a value of type %s: %s", QMetaType::typeName(metaType),
                      qPrintable(text));
        return v;
    }
};

bool isGeography(int metaType)
{
    return SpatialValues::kindOf(metaType) == SpatialValues::Geography;
}

} // namespace

SqliteCodec::SqliteCodec(const SqlGeneratorBase *generator)
    : SqlCodec(generator)
{
    setTypeCodec({QMetaType::Bool}, new SqliteBool(this));
    setTypeCodec({QMetaType::Int, QMetaType::UInt, QMetaType::LongLong}, new SqliteInteger(this));
    setTypeCodec({QMetaType::ULongLong, QMetaType::ULong}, new SqliteUnsigned(this));
    setTypeCodec({QMetaType::Double}, new SqliteDouble(this));
    setTypeCodec({QMetaType::QString, QMetaType::QChar}, new SqliteText(this));
    setTypeCodec({QMetaType::QByteArray}, new SqliteBlob(this));
    setTypeCodec({QMetaType::QDate}, new SqliteDate(this));
    setTypeCodec({QMetaType::QTime}, new SqliteTime(this));
    setTypeCodec({QMetaType::QDateTime}, new SqliteDateTime(this));
    setTypeCodec({QMetaType::QUuid}, new SqliteUuid(this));
    setTypeCodec({QMetaType::QPoint, QMetaType::QPointF, QMetaType::QPolygon, QMetaType::QPolygonF},
                 new SqliteSpatial(this));
    setTypeCodec(isGeography, new SqliteSpatial(this));
}

} // namespace Orv
