// SPDX-License-Identifier: MIT
// The common codec: literals, bound values, what no column keeps, and values read back.
#include "sqlcodec.h"

#include <algorithm>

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

// The common entries: what every dialect's types are unless it registers its own.

// The null value of no type.
class NullCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &) const override { return QString(); }
    QString literal(const QVariant &) const override { return QStringLiteral("NULL"); }
};

// The integers of every width, written as their numbers.
class IntegerCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &) const override { return QString(); }
    QString literal(const QVariant &v) const override { return SqlCodec::integerText(v); }
    // The drivers bind int, uint, qlonglong and qulonglong as numbers, and the other
    // integer types as their text, a char as its character.
    QVariant bound(const QVariant &v) const override
    {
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
    bool keepsDriverValues(int metaType) const override
    {
        return metaType == QMetaType::Int || metaType == QMetaType::LongLong;
    }
};

class BoolCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &) const override { return QString(); }
    QString literal(const QVariant &v) const override
    {
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    bool keepsDriverValues(int) const override { return true; }
};

class DoubleCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &v) const override
    {
        if (qIsFinite(v.toDouble()))
            return QString();
        return QStringLiteral("cannot store %1: this database keeps only finite numbers")
                .arg(codec()->doubleLiteral(v.toDouble()));
    }
    // What is integral in the value still reads as a double, so that the engine
    // divides as C++ does.
    QString literal(const QVariant &v) const override
    {
        const double value = v.toDouble();
        QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))
                && qIsFinite(value)) {
            text += QLatin1String(".0");
        }
        return text;
    }
    bool keepsDriverValues(int) const override { return true; }
};

// Texts and characters.
class TextCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &) const override { return QString(); }
    QString literal(const QVariant &v) const override { return codec()->stringLiteral(v.toString()); }
    bool keepsDriverValues(int metaType) const override { return metaType == QMetaType::QString; }
};

// A list, for IN: its items as texts.
class ListCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &) const override { return QString(); }
    QString literal(const QVariant &v) const override
    {
        QStringList items;
        const QStringList texts = v.toStringList();
        for (const QString &s : texts)
            items.append(codec()->stringLiteral(s));
        return QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
};

class DateCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &v) const override
    {
        return dateRangeError(*static_cast<const QDate *>(v.constData()));
    }
    QString literal(const QVariant &v) const override
    {
        return codec()->stringLiteral(SqlCodec::dateText(v.toDate()));
    }
};

class TimeCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &) const override { return QString(); }
    QString literal(const QVariant &v) const override
    {
        return codec()->stringLiteral(SqlCodec::timeText(v.toTime()));
    }
};

class DateTimeCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &v) const override
    {
        return dateTimeRangeError(*static_cast<const QDateTime *>(v.constData()));
    }
    QString literal(const QVariant &v) const override
    {
        return codec()->stringLiteral(SqlCodec::dateTimeText(v.toDateTime()));
    }
};

class UuidCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &) const override { return QString(); }
    QString literal(const QVariant &v) const override
    {
        return codec()->stringLiteral(v.toUuid().toString());
    }
    bool keepsDriverValues(int) const override { return true; }
};

class BlobCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString storeError(const QVariant &) const override { return QString(); }
    // A null array is NULL, as it is bound; an empty one is an empty value.
    QString literal(const QVariant &v) const override
    {
        const QByteArray &data = *static_cast<const QByteArray *>(v.constData());
        if (data.isNull())
            return QStringLiteral("NULL");
        return QLatin1String("X'") + QString::fromLatin1(data.toHex()) + QLatin1Char('\'');
    }
    bool keepsDriverValues(int) const override { return true; }
};

} // namespace

SqlTypeCodec::~SqlTypeCodec() = default;

QString SqlTypeCodec::columnType(FieldModel *field) const
{
    return _base ? _base->columnType(field) : QString();
}

// Never NULL in its place: a condition would test something else, and a saved row
// would lose the value.
QString SqlTypeCodec::storeError(const QVariant &v) const
{
    if (_base)
        return _base->storeError(v);
    return QStringLiteral("cannot store a value of type %1: this database has no form for it")
            .arg(QLatin1String(v.typeName()));
}

QString SqlTypeCodec::placeholder(const QVariant &v) const
{
    return _base ? _base->placeholder(v) : QStringLiteral("?");
}

QVariant SqlTypeCodec::bound(const QVariant &v) const
{
    return _base ? _base->bound(v) : v;
}

QString SqlTypeCodec::literal(const QVariant &v) const
{
    return _base ? _base->literal(v) : QString();
}

void SqlTypeCodec::appendLiteral(QString &sql, const QVariant &v) const
{
    sql += literal(v);
}

QString SqlTypeCodec::columnLiteral(const QVariant &v, const SqlColumn &column) const
{
    Q_UNUSED(column)
    return literal(v);
}

QVariant SqlTypeCodec::columnBound(const QVariant &v, const SqlColumn &column) const
{
    Q_UNUSED(column)
    return bound(v);
}

QVariant SqlTypeCodec::readColumn(const QVariant &value, int metaType, const SqlColumn &column,
                                  LocalTimeCache *cache) const
{
    Q_UNUSED(column)
    if (cache)
        return readResult(value, metaType, cache);
    LocalTimeCache own;
    return readResult(value, metaType, &own);
}

QString SqlTypeCodec::resultForm(int metaType) const
{
    return _base ? _base->resultForm(metaType) : QString();
}

QVariant SqlTypeCodec::read(const QVariant &value, int metaType) const
{
    return _base ? _base->read(value, metaType) : value;
}

QVariant SqlTypeCodec::readResult(const QVariant &value, int metaType, LocalTimeCache *cache) const
{
    Q_UNUSED(cache)
    return read(value, metaType);
}

bool SqlTypeCodec::keepsDriverValues(int metaType) const
{
    return _base && _base->keepsDriverValues(metaType);
}

SqlCodec::SqlCodec(const SqlGeneratorBase *generator)
    : _generator(generator)
{
    SqlTypeCodec *refusing = new SqlTypeCodec(this);
    _entries.emplace_back(refusing);
    _refusing = refusing;
    _types.fill(refusing);
    auto common = [this](std::initializer_list<int> metaTypes, SqlTypeCodec *entry) {
        _entries.emplace_back(entry);
        for (const int t : metaTypes)
            _types[size_t(t)] = entry;
    };
    common({QMetaType::UnknownType}, new NullCodec(this));
    common({QMetaType::Int, QMetaType::UInt, QMetaType::LongLong, QMetaType::ULongLong,
            QMetaType::Short, QMetaType::UShort, QMetaType::Long, QMetaType::ULong,
            QMetaType::Char, QMetaType::SChar, QMetaType::UChar}, new IntegerCodec(this));
    common({QMetaType::Bool}, new BoolCodec(this));
    common({QMetaType::Double}, new DoubleCodec(this));
    common({QMetaType::QChar, QMetaType::QString}, new TextCodec(this));
    common({QMetaType::QVariantList, QMetaType::QStringList}, new ListCodec(this));
    common({QMetaType::QDate}, new DateCodec(this));
    common({QMetaType::QTime}, new TimeCodec(this));
    common({QMetaType::QDateTime}, new DateTimeCodec(this));
    common({QMetaType::QUuid}, new UuidCodec(this));
    common({QMetaType::QByteArray}, new BlobCodec(this));
}

SqlCodec::~SqlCodec() = default;

void SqlCodec::setTypeCodec(std::initializer_list<int> metaTypes, SqlTypeCodec *entry)
{
    _entries.emplace_back(entry);
    for (const int t : metaTypes) {
        if (t < 0)
            continue;
        // An entry of several types falls back on what the first of them had.
        if (unsigned(t) < unsigned(FlatTypes)) {
            if (!entry->_base)
                entry->_base = _types[size_t(t)];
            _types[size_t(t)] = entry;
            continue;
        }
        // Types registered at run time are past the table: kept by their id.
        auto known = std::find_if(_exact.begin(), _exact.end(),
                                  [t](const std::pair<int, const SqlTypeCodec *> &e) { return e.first == t; });
        if (!entry->_base)
            entry->_base = known != _exact.end() ? known->second : otherTypeCodec(t);
        if (known != _exact.end())
            known->second = entry;
        else
            _exact.emplace_back(t, entry);
    }
}

void SqlCodec::setTypeCodec(bool (*claims)(int metaType), SqlTypeCodec *entry)
{
    _entries.emplace_back(entry);
    entry->_base = _refusing;
    _others.emplace_back(claims, entry);
}

const SqlTypeCodec *SqlCodec::otherTypeCodec(int metaType) const
{
    for (const auto &exact : _exact)
        if (exact.first == metaType)
            return exact.second;
    for (const auto &other : _others)
        if (other.first(metaType))
            return other.second;
    return _refusing;
}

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
    return typeCodec(int(field->type))->columnType(field);
}

QString SqlCodec::escapeValue(const QVariant &v) const
{
    return typeCodec(v.userType())->literal(v);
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
    return typeCodec(v.userType())->columnLiteral(v, column);
}

QVariant SqlCodec::bindableColumnValue(const QVariant &v, const SqlColumn &column) const
{
    return typeCodec(v.userType())->columnBound(v, column);
}

QVariant SqlCodec::readColumnValue(const QVariant &value, int metaType,
                                   const SqlColumn &column, LocalTimeCache *cache) const
{
    return typeCodec(metaType)->readColumn(value, metaType, column, cache);
}

QString SqlCodec::valuePlaceholder(const QVariant &v) const
{
    return typeCodec(v.userType())->placeholder(v);
}

QVariant SqlCodec::bindableValue(const QVariant &v) const
{
    return typeCodec(v.userType())->bound(v);
}

QString SqlCodec::storeError(const QVariant &v) const
{
    return typeCodec(v.userType())->storeError(v);
}

void SqlCodec::appendValue(QString &sql, const QVariant &v) const
{
    typeCodec(v.userType())->appendLiteral(sql, v);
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
    return typeCodec(metaType)->read(value, metaType);
}

QVariant SqlCodec::readResultValue(const QVariant &value, int metaType,
                                   LocalTimeCache *cache) const
{
    return typeCodec(metaType)->readResult(value, metaType, cache);
}

bool SqlCodec::keepsDriverValues(int metaType) const
{
    return typeCodec(metaType)->keepsDriverValues(metaType);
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

QString SqlCodec::exponentDoubleText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (qIsFinite(value) && !text.contains(QLatin1Char('e')))
        text += QLatin1String("e0");
    return text;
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
    return typeCodec(QMetaType::Bool)->literal(QVariant(value));
}

QString SqlCodec::stringLiteral(const QString &text) const
{
    // One allocation for the common text without quotes in it.
    QString quoted;
    quoted.reserve(text.size() + 2);
    appendQuoted(quoted, text);
    return quoted;
}

// An array's literal even when it is null: the literal of no data.
QString SqlCodec::blobLiteral(const QByteArray &data) const
{
    return typeCodec(QMetaType::QByteArray)->literal(data.isNull() ? QVariant(QByteArray("")) : QVariant(data));
}

QString SqlCodec::dateLiteral(const QDate &value) const
{
    return typeCodec(QMetaType::QDate)->literal(QVariant(value));
}

QString SqlCodec::timeLiteral(const QTime &value) const
{
    return typeCodec(QMetaType::QTime)->literal(QVariant(value));
}

QString SqlCodec::dateTimeLiteral(const QDateTime &value) const
{
    return typeCodec(QMetaType::QDateTime)->literal(QVariant(value));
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

QString SqlCodec::doubleLiteral(double value) const
{
    return typeCodec(QMetaType::Double)->literal(QVariant(value));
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
    return typeCodec(metaType)->resultForm(metaType);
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
