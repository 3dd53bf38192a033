// SPDX-License-Identifier: MIT
// The common codec: literals, bound values, what no column keeps, and values read back.
#include "sqlcodec.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QTime>
#include <QtCore/QUuid>
#include <QtCore/QtNumeric>

#include "localtimecache_p.h"
#include "sqlgeneratorbase.h"
#include "sqlgeneratorbase_p.h"
#include "tablemodel.h"

namespace Orv {

namespace {

// Writes the text of QDateTime::toString(Qt::ISODate), or Qt::ISODateWithMs for a
// value with milliseconds, to p, which has room for MaxIsoDateTimeSize characters,
// and returns its length; 0 for a value left to Qt. Qt formats it through
// printf-style calls; local and UTC times of years 1 to 9999, most values an
// application stores, are written here to the same text.
int putBaseDateTime(QChar *p, const QDateTime &dt)
{
    const Qt::TimeSpec timeSpec = dt.timeSpec();
    if ((timeSpec != Qt::LocalTime && timeSpec != Qt::UTC) || !dt.isValid())
        return 0;
    int year, month, day;
    dt.date().getDate(&year, &month, &day);
    const int msecs = dt.time().msecsSinceStartOfDay();
    return putIsoDateTime(p, year, month, day, msecs, 'T', msecs % 1000 != 0,
                          timeSpec == Qt::UTC ? 0 : NoIsoOffset);
}

// The base string literal of text, appended to sql. A surrogate without its other
// half is written as U+FFFD: passed on, it could pair with the closing quote once
// the text is converted for the server.
void appendQuoted(QString &sql, const QString &text)
{
    const QChar quote(QLatin1Char('\''));
    const QChar *data = text.constData();
    const int n = text.size();
    sql += quote;
    int from = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = data[i];
        if (c == quote) {
            sql.append(data + from, i + 1 - from);
            sql += quote;
            from = i + 1;
        } else if (c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < n && data[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            sql.append(data + from, i - from);
            sql += QChar(QChar::ReplacementCharacter);
            from = i + 1;
        }
    }
    sql.append(data + from, n - from);
    sql += quote;
}

// Whether text holds a surrogate without its other half, which no text column can
// store as it is.
bool hasLoneSurrogate(const QString &text)
{
    const QChar *data = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (!data[i].isSurrogate())
            continue;
        if (!data[i].isHighSurrogate() || i + 1 == n || !data[i + 1].isLowSurrogate())
            return true;
        ++i;
    }
    return false;
}

// The years a date or the UTC and local forms of a date-time may have: every engine
// keeps them, and Qt's ISO texts write no others (it writes nothing for year 10000).
bool isKeptYear(int year)
{
    return year >= 1 && year <= 9999;
}

QString dateRangeError(const QDate &date)
{
    if (!date.isValid() || isKeptYear(date.year()))
        return QString();
    return QStringLiteral("cannot store a date of the year %1: dates are kept for the years 1 to 9999")
            .arg(date.year());
}

QString dateTimeRangeError(const QDateTime &dt)
{
    // A null date-time is NULL. One that names no moment would be NULL as well.
    if (!dt.isValid())
        return dt.isNull() ? QString()
                           : QStringLiteral("cannot store a date-time that names no moment (a local "
                                            "time the clocks skip, or a time zone that is not valid)");
    const Qt::TimeSpec kind = dt.timeSpec();
    const int year = dt.date().year();
    // Offsets from UTC stay within a day: the UTC and local forms of the years inside
    // need no conversion, which for a local time would ask the C library.
    if (year >= 2 && year <= 9998
            && (kind == Qt::LocalTime || kind == Qt::UTC || qAbs(dt.offsetFromUtc()) < 86400))
        return QString();
    const int utcYear = dt.toUTC().date().year();
    const int localYear = dt.toLocalTime().date().year();
    if (isKeptYear(utcYear) && isKeptYear(localYear))
        return QString();
    return QStringLiteral("cannot store a date-time of the year %1 in UTC and %2 in local time: "
                          "date-times are kept for the years 1 to 9999, in UTC and in local time")
            .arg(utcYear).arg(localYear);
}

} // namespace

SqlCodec::SqlCodec(const SqlGeneratorBase *generator)
    : _generator(generator)
{
}

SqlCodec::~SqlCodec() = default;

const ServerProfile *SqlCodec::profile() const
{
    return _generator->profile();
}

QString SqlCodec::columnKey(const QString &table, const QString &column) const
{
    return _generator->columnKey(table, column);
}

QString SqlCodec::fieldType(FieldModel *field) const
{
    Q_UNUSED(field)
    return QString();
}

QString SqlCodec::escapeValue(const QVariant &v) const
{
    if (isInteger(v.userType()))
        return integerText(v);
    switch (v.userType()) {
    // The null value of no type.
    case QMetaType::UnknownType:
        return QStringLiteral("NULL");

    case QMetaType::Bool:
        return booleanLiteral(v.toBool());

    case QMetaType::Double:
        return doubleLiteral(v.toDouble());

    case QMetaType::QChar:
    case QMetaType::QString:
        return stringLiteral(v.toString());

    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList items;
        const QStringList texts = v.toStringList();
        for (const QString &s : texts)
            items.append(stringLiteral(s));
        return QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    case QMetaType::QDate:
        return dateLiteral(v.toDate());
    case QMetaType::QTime:
        return timeLiteral(v.toTime());
    case QMetaType::QDateTime:
        return dateTimeLiteral(v.toDateTime());

    case QMetaType::QUuid:
        return stringLiteral(v.toUuid().toString());

    case QMetaType::QByteArray:
        // A null array is NULL, as it is bound; an empty one is an empty value.
        if (static_cast<const QByteArray *>(v.constData())->isNull())
            return QStringLiteral("NULL");
        return blobLiteral(v.toByteArray());

    default:
        // Never NULL in its place: a condition would test something else, and a
        // saved row would lose the value. storeError() says why.
        return QString();
    }
}

QVariant SqlCodec::bindValue(const QVariant &v, QString *error) const
{
    return bindValue(v, error, SqlColumn());
}

QVariant SqlCodec::bindValue(const QVariant &v, QString *error, const SqlColumn &column) const
{
    const QString stored = storeError(v);
    if (!stored.isEmpty()) {
        *error = stored;
        return QVariant();
    }
    switch (v.userType()) {
    case QMetaType::QChar:
    case QMetaType::QString: {
        const QString text = v.toString();
        if (hasLoneSurrogate(text)) {
            *error = QStringLiteral("the text holds a UTF-16 surrogate without its other half");
            return QVariant();
        }
        // A null text is an empty one, as its literal is.
        return bindableColumnValue(text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text),
                                   column);
    }
    // A null array is bound as it is, which every driver sends as NULL.
    default:
        return bindableColumnValue(v, column);
    }
}

QString SqlCodec::escapeColumnValue(const QVariant &v, const SqlColumn &column) const
{
    Q_UNUSED(column)
    return escapeValue(v);
}

QVariant SqlCodec::bindableColumnValue(const QVariant &v, const SqlColumn &column) const
{
    Q_UNUSED(column)
    return bindableValue(v);
}

QVariant SqlCodec::readColumnValue(const QVariant &value, int metaType,
                                   const SqlColumn &column, LocalTimeCache *cache) const
{
    Q_UNUSED(column)
    if (cache)
        return readResultValue(value, metaType, cache);
    LocalTimeCache own;
    return readResultValue(value, metaType, &own);
}

QString SqlCodec::valuePlaceholder(const QVariant &v) const
{
    Q_UNUSED(v)
    return QStringLiteral("?");
}

QVariant SqlCodec::bindableValue(const QVariant &v) const
{
    // The drivers bind int, uint, qlonglong and qulonglong as numbers, and the other
    // integer types as their text, a char as its character.
    switch (v.userType()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return v.isNull() ? QVariant(QVariant::Int) : QVariant(v.toInt());
    case QMetaType::Long:
        return v.isNull() ? QVariant(QVariant::LongLong) : QVariant(v.toLongLong());
    case QMetaType::ULong:
        return v.isNull() ? QVariant(QVariant::ULongLong) : QVariant(v.toULongLong());
    default:
        return v;
    }
}

QString SqlCodec::storeError(const QVariant &v) const
{
    if (isInteger(v.userType()))
        return QString();
    switch (v.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QTime:
    case QMetaType::QUuid:
    case QMetaType::QByteArray:
        return QString();
    case QMetaType::QDate:
        return dateRangeError(*static_cast<const QDate *>(v.constData()));
    case QMetaType::QDateTime:
        return dateTimeRangeError(*static_cast<const QDateTime *>(v.constData()));
    case QMetaType::Double:
        if (qIsFinite(v.toDouble()))
            return QString();
        return QStringLiteral("cannot store %1: this database keeps only finite numbers")
                .arg(doubleLiteral(v.toDouble()));
    default:
        return QStringLiteral("cannot store a value of type %1: this database has no form for it")
                .arg(QLatin1String(v.typeName()));
    }
}

void SqlCodec::appendValue(QString &sql, const QVariant &v) const
{
    sql += escapeValue(v);
}

bool SqlCodec::appendBaseLiteral(QString &sql, const QVariant &v) const
{
    switch (v.userType()) {
    case QMetaType::QString:
        appendQuoted(sql, *static_cast<const QString *>(v.constData()));
        return true;
    case QMetaType::Bool:
        sql += booleanLiteral(v.toBool());
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
        SqlText::appendNumber(sql, v.toLongLong());
        return true;
    case QMetaType::QDateTime: {
        QChar buffer[MaxIsoDateTimeSize + 2];
        buffer[0] = QLatin1Char('\'');
        const int n = putBaseDateTime(buffer + 1, *static_cast<const QDateTime *>(v.constData()));
        if (!n)
            return false;
        // The ISO text holds no quote.
        buffer[n + 1] = QLatin1Char('\'');
        sql.append(buffer, n + 2);
        return true;
    }
    default:
        return false;
    }
}

QVariant SqlCodec::readValue(const QVariant &value, int metaType) const
{
    Q_UNUSED(metaType)
    return value;
}

QVariant SqlCodec::readResultValue(const QVariant &value, int metaType,
                                   LocalTimeCache *cache) const
{
    Q_UNUSED(cache)
    return readValue(value, metaType);
}

// The types every dialect reads as the driver gives them; date-times, points and
// the library's own value types are left to readValue().
bool SqlCodec::keepsDriverValues(int metaType) const
{
    switch (metaType) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QUuid:
        return true;
    default:
        return false;
    }
}

QVariant SqlCodec::readKey(const QVariant &key) const
{
    // Drivers report a new integer key as int, qlonglong or qulonglong; a qulonglong
    // beyond qlonglong stays one rather than wrap.
    if (key.userType() == QMetaType::LongLong)
        return key;
    qlonglong n;
    return toInteger(key, &n) ? QVariant(n) : key;
}

QString SqlCodec::integerText(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QString::number(v.toULongLong());
    default:
        return QString::number(v.toLongLong());
    }
}

QString SqlCodec::booleanLiteral(bool value) const
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString SqlCodec::stringLiteral(const QString &text) const
{
    // One allocation for the common text without quotes in it.
    QString quoted;
    quoted.reserve(text.size() + 2);
    appendQuoted(quoted, text);
    return quoted;
}

QString SqlCodec::blobLiteral(const QByteArray &data) const
{
    return QLatin1String("X'") + QString::fromLatin1(data.toHex()) + QLatin1Char('\'');
}

QString SqlCodec::dateLiteral(const QDate &value) const
{
    return stringLiteral(dateText(value));
}

QString SqlCodec::timeLiteral(const QTime &value) const
{
    return stringLiteral(timeText(value));
}

QString SqlCodec::dateTimeLiteral(const QDateTime &value) const
{
    return stringLiteral(dateTimeText(value));
}

QString SqlCodec::boundLiteral(const QVariant &v) const
{
    QString text = valuePlaceholder(v);
    const QString literal = escapeValue(bindableValue(v));
    const int at = text.indexOf(QLatin1Char('?'));
    if (at < 0)
        return literal;
    text.replace(at, 1, literal);
    return text;
}

// For columns that hold no zone and come back from the driver as local time: the
// local wall-clock time keeps the moment, whatever zone the value was given in.
// Such servers take no empty text for a date-time, so a null one is NULL.
QString SqlCodec::localDateTimeLiteral(const QDateTime &value) const
{
    if (!value.isValid())
        return QStringLiteral("NULL");
    const QDateTime local = value.toLocalTime();
    const bool withMsecs = local.time().msec() != 0;
    const QString text = isoDateTimeText(local.date(), local.time(), ' ', withMsecs);
    if (!text.isEmpty())
        return stringLiteral(text);
    return stringLiteral(local.toString(withMsecs ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                  : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// The text a double constant is written as: what is integral in value still reads
// as a double, so that the engine divides as C++ does.
QString SqlCodec::doubleLiteral(double value) const
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))
            && qIsFinite(value)) {
        text += QLatin1String(".0");
    }
    return text;
}

QString SqlCodec::resultColumn(const QString &column, const FieldModel *field) const
{
    if (!field)
        return column;
    const QString form = resultForm(int(field->type));
    return form.isNull() ? column : form.arg(column);
}

QString SqlCodec::resultForm(int metaType) const
{
    Q_UNUSED(metaType)
    return QString();
}

// Whether another moment has the same local wall-clock time: one of the hour that
// repeats when the clocks go back. Which of the two Qt makes of the wall-clock time
// alone depends on the C library's last conversion, so the offsets of the moments
// around are asked instead.
bool SqlCodec::isAmbiguousLocalTime(const QDateTime &value)
{
    if (!value.isValid())
        return false;
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    // Every conversion asks the C library, at some microseconds each: the stretch of
    // wall-clock time last found without a change of offset, which the local offsets
    // of the values written share, answers most values.
    if (hasSteadyOffset(local))
        return false;

    const qint64 day = 24 * 3600 * 1000;
    const qint64 moment = local.toMSecsSinceEpoch();
    auto offsetAt = [](qint64 msecs) {
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
    };
    const int offset = offsetAt(moment);
    const int before = offsetAt(moment - day / 2);
    const int after = offsetAt(moment + day / 2);
    const qint64 utcWallClock = moment + qint64(offset) * 1000;
    for (const int other : {before, after}) {
        const qint64 candidate = utcWallClock - qint64(other) * 1000;
        if (other != offset && offsetAt(candidate) == other)
            return true;
    }
    return false;
}

QString SqlCodec::dateText(const QDate &value)
{
    return value.toString(Qt::ISODate);
}

QString SqlCodec::timeText(const QTime &value)
{
    return value.toString(value.msec() ? Qt::ISODateWithMs : Qt::ISODate);
}

QString SqlCodec::dateTimeText(const QDateTime &value)
{
    QChar buffer[MaxIsoDateTimeSize];
    const int n = putBaseDateTime(buffer, value);
    return n ? QString(buffer, n)
             : value.toString(value.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
}

} // namespace Orv
