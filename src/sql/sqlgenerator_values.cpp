// SPDX-License-Identifier: MIT
// Values: literals, bound values, what a dialect cannot store, and values read back.
#include "sqlgeneratorbase.h"
#include "sqlgeneratorbase_p.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTime>
#include <QtCore/QUuid>

#include "localtimecache_p.h"
#include "serverprofile_p.h"

namespace Orv {

namespace {

// Digits of n, zero-padded to width, written backwards from end.
void putDigits(QChar *end, int n, int width)
{
    for (int i = 0; i < width; ++i, n /= 10)
        *--end = QLatin1Char(char('0' + n % 10));
}

// Writes the text of QDateTime::toString(Qt::ISODate) to p, which has room for 20
// characters, and returns its length; 0 for a value left to Qt, such as one with
// milliseconds. Qt formats it through two printf-style calls; local and UTC times of
// years 1 to 9999 in whole seconds, most values an application stores, are written
// here to the same text.
int putIsoDateTime(QChar *p, const QDateTime &dt)
{
    const Qt::TimeSpec timeSpec = dt.timeSpec();
    if ((timeSpec != Qt::LocalTime && timeSpec != Qt::UTC) || !dt.isValid())
        return 0;
    // Milliseconds are written as Qt::ISODateWithMs writes them.
    if (dt.time().msec())
        return 0;
    int year, month, day;
    dt.date().getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return 0;
    const QTime time = dt.time();

    // yyyy-MM-ddTHH:mm:ss, then Z for UTC
    putDigits(p + 4, year, 4);
    p[4] = QLatin1Char('-');
    putDigits(p + 7, month, 2);
    p[7] = QLatin1Char('-');
    putDigits(p + 10, day, 2);
    p[10] = QLatin1Char('T');
    putDigits(p + 13, time.hour(), 2);
    p[13] = QLatin1Char(':');
    putDigits(p + 16, time.minute(), 2);
    p[16] = QLatin1Char(':');
    putDigits(p + 19, time.second(), 2);
    if (timeSpec != Qt::UTC)
        return 19;
    p[19] = QLatin1Char('Z');
    return 20;
}

QString isoDateTimeText(const QDateTime &dt)
{
    QChar buffer[20];
    const int n = putIsoDateTime(buffer, dt);
    return n ? QString(buffer, n) : dt.toString(dt.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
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

void SqlText::appendNumber(QString &sql, qlonglong n)
{
    QChar buffer[24];
    QChar *end = buffer + 24;
    QChar *p = end;
    // Negated digit by digit, so that the smallest value needs no special case.
    const bool negative = n < 0;
    do {
        const int digit = int(n % 10);
        *--p = QLatin1Char(char('0' + (negative ? -digit : digit)));
        n /= 10;
    } while (n != 0);
    if (negative)
        *--p = QLatin1Char('-');
    sql.append(p, int(end - p));
}

QString SqlGeneratorBase::escapeValue(const QVariant &v) const
{
    switch (v.type()) {
    // The null value of no type.
    case QVariant::Invalid:
        return QStringLiteral("NULL");

    case QVariant::Bool:
        return booleanLiteral(v.toBool());

    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
        return v.toString();
    case QVariant::Double:
        return doubleLiteral(v.toDouble());

    case QVariant::Char:
    case QVariant::String:
        return stringLiteral(v.toString());

    case QVariant::List:
    case QVariant::StringList: {
        QStringList items;
        const QStringList texts = v.toStringList();
        for (const QString &s : texts)
            items.append(stringLiteral(s));
        return QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    case QVariant::Date:
        return dateLiteral(v.toDate());
    case QVariant::Time:
        return timeLiteral(v.toTime());
    case QVariant::DateTime:
        return dateTimeLiteral(v.toDateTime());

    case QVariant::Uuid:
        return stringLiteral(v.toUuid().toString());

    case QVariant::ByteArray:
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

QVariant SqlGeneratorBase::bindValue(const QVariant &v, QString *error) const
{
    return bindValue(v, error, SqlColumn());
}

QVariant SqlGeneratorBase::bindValue(const QVariant &v, QString *error, const SqlColumn &column) const
{
    const QString stored = storeError(v);
    if (!stored.isEmpty()) {
        *error = stored;
        return QVariant();
    }
    switch (v.type()) {
    case QVariant::Char:
    case QVariant::String: {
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

QString SqlGeneratorBase::escapeColumnValue(const QVariant &v, const SqlColumn &column) const
{
    Q_UNUSED(column)
    return escapeValue(v);
}

QVariant SqlGeneratorBase::bindableColumnValue(const QVariant &v, const SqlColumn &column) const
{
    Q_UNUSED(column)
    return bindableValue(v);
}

QVariant SqlGeneratorBase::readColumnValue(const QVariant &value, int metaType,
                                           const SqlColumn &column, LocalTimeCache *cache) const
{
    Q_UNUSED(column)
    if (cache)
        return readResultValue(value, metaType, cache);
    LocalTimeCache own;
    return readResultValue(value, metaType, &own);
}

QString SqlGeneratorBase::columnFormsCommand() const
{
    return QString();
}

void SqlGeneratorBase::setColumnForms(const QList<QVariantList> &rows)
{
    _profile->setColumnForms(columnKeys(rows));
}

QString SqlGeneratorBase::placeholder(const QVariant &v) const
{
    return valuePlaceholder(v);
}

QString SqlGeneratorBase::valuePlaceholder(const QVariant &v) const
{
    Q_UNUSED(v)
    return QStringLiteral("?");
}

QVariant SqlGeneratorBase::bindableValue(const QVariant &v) const
{
    return v;
}

QString SqlGeneratorBase::storeError(const QVariant &v) const
{
    switch (v.type()) {
    case QVariant::Invalid:
    case QVariant::Bool:
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Char:
    case QVariant::String:
    case QVariant::List:
    case QVariant::StringList:
    case QVariant::Time:
    case QVariant::Uuid:
    case QVariant::ByteArray:
        return QString();
    case QVariant::Date:
        return dateRangeError(*static_cast<const QDate *>(v.constData()));
    case QVariant::DateTime:
        return dateTimeRangeError(*static_cast<const QDateTime *>(v.constData()));
    case QVariant::Double:
        if (qIsFinite(v.toDouble()))
            return QString();
        return QStringLiteral("cannot store %1: this database keeps only finite numbers")
                .arg(doubleLiteral(v.toDouble()));
    default:
        return QStringLiteral("cannot store a value of type %1: this database has no form for it")
                .arg(QLatin1String(v.typeName()));
    }
}

QString SqlGeneratorBase::valueText(const QVariant &v, const QString &column) const
{
    SqlColumn c;
    c.column = column;
    return valueText(v, c);
}

QString SqlGeneratorBase::valueText(const QVariant &v, const SqlColumn &column) const
{
    return valueText(legacyContext(), v, column);
}

QString SqlGeneratorBase::valueText(const SqlRenderContext &context, const QVariant &v,
                                    const SqlColumn &column) const
{
    if (!context.statement)
        return escapeColumnValue(v, column);
    SqlParameter parameter;
    parameter.column = column;
    parameter.value = v;
    return parameterText(context, std::move(parameter), v);
}

QString SqlGeneratorBase::parameterText(const SqlRenderContext &context, SqlParameter parameter,
                                        const QVariant &v) const
{
    QString error;
    QVariant value = bindValue(v, &error, parameter.column);
    if (!error.isEmpty())
        return refuseValue(context, v, parameter.column, error);
    parameter.placeholder = placeholder(v);
    context.statement->values.append(std::move(value));
    context.statement->parameters.append(std::move(parameter));
    return context.statement->parameters.constLast().placeholder;
}

QString SqlGeneratorBase::refuseValue(const QVariant &v, const SqlColumn &column,
                                      const QString &error) const
{
    return refuseValue(legacyContext(), v, column, error);
}

QString SqlGeneratorBase::refuseValue(const SqlRenderContext &context, const QVariant &v,
                                      const SqlColumn &column, const QString &error) const
{
    // The first failure is the one reported; the statement never runs.
    SqlStatement *statement = context.statement;
    if (statement && statement->error.isEmpty()) {
        const QString type = QLatin1String(v.typeName() ? v.typeName() : "invalid");
        statement->error = column.column.isEmpty()
                ? QStringLiteral("A value of type %1: %2").arg(type, error)
                : QStringLiteral("Column %1, a value of type %2: %3").arg(column.column, type, error);
    }
    return QStringLiteral("NULL");
}

QString SqlGeneratorBase::refuseConstruct(const QString &construct, const QString &text) const
{
    return refuseConstruct(legacyContext(), construct, text);
}

QString SqlGeneratorBase::refuseConstruct(const SqlRenderContext &context, const QString &construct,
                                          const QString &text) const
{
    // As with values, the first failure is the one reported.
    if (context.statement && context.statement->error.isEmpty())
        context.statement->error = QStringLiteral("The %1 dialect cannot write %2").arg(dialectName(), construct);
    return text;
}

QString SqlGeneratorBase::dialectName() const
{
    return QStringLiteral("common");
}

// The null values that are stored as NULL. A null text is an empty one.
static bool isStoredAsNull(const QVariant &v)
{
    switch (v.type()) {
    case QVariant::Date:
        return !static_cast<const QDate *>(v.constData())->isValid();
    case QVariant::Time:
        return !static_cast<const QTime *>(v.constData())->isValid();
    // One that is not null but names no moment is no value to store.
    case QVariant::DateTime:
        return static_cast<const QDateTime *>(v.constData())->isNull();
    case QVariant::ByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QVariant::Uuid:
        return static_cast<const QUuid *>(v.constData())->isNull();
    default:
        return false;
    }
}

QString SqlGeneratorBase::comparedValueText(const QVariant &v, const SqlColumn &column) const
{
    return comparedValueText(legacyContext(), v, column);
}

QString SqlGeneratorBase::comparedValueText(const SqlRenderContext &context, const QVariant &v,
                                            const SqlColumn &column) const
{
    // NULL equals nothing, itself included: the condition would match no row, or
    // (negated) every row but the NULLs, on every engine.
    if (context.statement && isStoredAsNull(v))
        return refuseValue(context, v, column,
                           QStringLiteral("a null value in a comparison matches no row; "
                                          "ask for the rows without a value with isNull()"));
    return valueText(context, v, column);
}

SqlStatement SqlGeneratorBase::bound(const std::function<QString()> &render)
{
    SqlStatement statement;
    SqlRenderContext context;
    context.statement = &statement;
    const SqlRenderContext *outer = _legacy;
    _legacy = &context;
    statement.text = render();
    _legacy = outer;
    // Whether a value is the row's or a constant, render() did not say.
    for (SqlParameter &p : statement.parameters)
        if (p.source == SqlParameter::Constant)
            p.source = SqlParameter::Rendered;
    return statement;
}

SqlStatement SqlGeneratorBase::bound(const std::function<QString(const SqlRenderContext &)> &render) const
{
    SqlStatement statement;
    SqlRenderContext context;
    context.statement = &statement;
    statement.text = render(context);
    return statement;
}

SqlRenderContext SqlGeneratorBase::legacyContext() const
{
    return _legacy ? *_legacy : SqlRenderContext();
}

void SqlGeneratorBase::appendValue(QString &sql, const QVariant &v) const
{
    sql += escapeValue(v);
}

bool SqlGeneratorBase::appendBaseLiteral(QString &sql, const QVariant &v) const
{
    switch (v.type()) {
    case QVariant::String:
        appendQuoted(sql, *static_cast<const QString *>(v.constData()));
        return true;
    case QVariant::Bool:
        sql += booleanLiteral(v.toBool());
        return true;
    case QVariant::Int:
    case QVariant::LongLong:
        SqlText::appendNumber(sql, v.toLongLong());
        return true;
    case QVariant::DateTime: {
        QChar buffer[22];
        buffer[0] = QLatin1Char('\'');
        const int n = putIsoDateTime(buffer + 1, *static_cast<const QDateTime *>(v.constData()));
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

QVariant SqlGeneratorBase::readValue(const QVariant::Type &type, const QVariant &dbValue)
{
    return readValue(dbValue, int(type));
}

QVariant SqlGeneratorBase::readValue(const QVariant &value, int metaType) const
{
    Q_UNUSED(metaType)
    return value;
}

QVariant SqlGeneratorBase::readResultValue(const QVariant &value, int metaType,
                                           LocalTimeCache *cache) const
{
    Q_UNUSED(cache)
    return readValue(value, metaType);
}

// The types every dialect reads as the driver gives them; date-times, points and
// the library's own value types are left to readValue().
bool SqlGeneratorBase::keepsDriverValues(int metaType) const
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

QVariant SqlGeneratorBase::readKey(const QVariant &key) const
{
    // Drivers report a new integer key as int, qlonglong or qulonglong.
    switch (key.type()) {
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::ULongLong:
        return QVariant(key.toLongLong());
    default:
        return key;
    }
}

QString SqlGeneratorBase::booleanLiteral(bool value) const
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString SqlGeneratorBase::stringLiteral(const QString &text) const
{
    // One allocation for the common text without quotes in it.
    QString quoted;
    quoted.reserve(text.size() + 2);
    appendQuoted(quoted, text);
    return quoted;
}

QString SqlGeneratorBase::blobLiteral(const QByteArray &data) const
{
    return QLatin1String("X'") + QString::fromLatin1(data.toHex()) + QLatin1Char('\'');
}

QString SqlGeneratorBase::dateLiteral(const QDate &value) const
{
    return stringLiteral(value.toString(Qt::ISODate));
}

QString SqlGeneratorBase::timeLiteral(const QTime &value) const
{
    return stringLiteral(value.toString(value.msec() ? Qt::ISODateWithMs : Qt::ISODate));
}

QString SqlGeneratorBase::dateTimeLiteral(const QDateTime &value) const
{
    return stringLiteral(isoDateTimeText(value));
}

// unit is one of year, month, day, hour, minute and second; count a whole number.
QString SqlGeneratorBase::dateAddition(const QString &unit, const QString &count,
                                       const QString &expression) const
{
    return QStringLiteral("DATEADD(%1, %2, %3)").arg(unit, count, expression);
}

// For columns that hold no zone and come back from the driver as local time: the
// local wall-clock time keeps the moment, whatever zone the value was given in.
// Such servers take no empty text for a date-time, so a null one is NULL.
QString SqlGeneratorBase::localDateTimeLiteral(const QDateTime &value) const
{
    if (!value.isValid())
        return QStringLiteral("NULL");
    const QDateTime local = value.toLocalTime();
    return stringLiteral(local.toString(local.time().msec()
                                        ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Whether another moment has the same local wall-clock time: one of the hour that
// repeats when the clocks go back. Which of the two Qt makes of the wall-clock time
// alone depends on the C library's last conversion, so the offsets of the moments
// around are asked instead.
bool SqlGeneratorBase::isAmbiguousLocalTime(const QDateTime &value)
{
    if (!value.isValid())
        return false;
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    const qint64 day = 24 * 3600 * 1000;
    const qint64 wallClock = local.date().toJulianDay() * day + local.time().msecsSinceStartOfDay();

    // Every conversion asks the C library, at some microseconds each: the stretch of
    // wall-clock time last found without a change of offset answers most values.
    thread_local qint64 quietFrom = 1;
    thread_local qint64 quietTo = 0;
    if (wallClock >= quietFrom && wallClock <= quietTo)
        return false;

    const qint64 moment = local.toMSecsSinceEpoch();
    auto offsetAt = [](qint64 msecs) {
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
    };
    const int offset = offsetAt(moment);
    const int before = offsetAt(moment - day / 2);
    const int after = offsetAt(moment + day / 2);
    if (before == offset && after == offset) {
        // No change within half a day either side, and changes are hours, not days, apart.
        quietFrom = wallClock - day * 5 / 12;
        quietTo = wallClock + day * 5 / 12;
        return false;
    }
    const qint64 utcWallClock = moment + qint64(offset) * 1000;
    for (const int other : {before, after}) {
        const qint64 candidate = utcWallClock - qint64(other) * 1000;
        if (other != offset && offsetAt(candidate) == other)
            return true;
    }
    return false;
}

QVariant dateTimeFromText(const QVariant &value, LocalTimeCache *cache, bool toLocal)
{
    if (value.isNull())
        return QVariant(QVariant::DateTime);
    const QString &text = *static_cast<const QString *>(value.constData());
    QDateTime dateTime;
    if (parseLocalIsoDateTime(text, &dateTime, cache))
        return QVariant(dateTime);
    dateTime = QDateTime::fromString(text, Qt::ISODate);
    return QVariant(toLocal ? dateTime.toLocalTime() : dateTime);
}

} // namespace Orv
