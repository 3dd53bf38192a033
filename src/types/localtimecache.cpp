// SPDX-License-Identifier: MIT
// The local date-time cache: days of one UTC offset, made once and shifted for every value.
#include "localtimecache_p.h"

#include <cstdlib>
#include <cstring>

namespace Orv {

namespace {

// The days a result may hold before the cache stops learning new ones: a table of
// date-times spread over years gains nothing from it.
enum { MaxDays = 4096 };

const qint64 msecsPerDay = 86400000;
// QDate(1970, 1, 1).toJulianDay()
const qint64 epochJulianDay = 2440588;

quint64 bitsOf(const QDateTime &dt)
{
    quint64 bits;
    std::memcpy(&bits, static_cast<const void *>(&dt), sizeof bits);
    return bits;
}

} // namespace

// Qt keeps a local date-time that fits in one word as its wall-clock milliseconds
// above a status byte whose lowest bit says so. The day is taken only when Qt's own
// values at three times of it agree with that, and with one offset all day.
bool LocalTimeCache::makeDay(const QDate &date, Day *day) const
{
    if (sizeof(QDateTime) != sizeof(quint64))
        return false;
    const QDateTime first(date, QTime(0, 0));
    const QDateTime noon(date, QTime(12, 0));
    const QDateTime last(date, QTime(23, 59, 59, 999));
    if (!first.isValid() || !noon.isValid() || !last.isValid())
        return false;
    if (first.offsetFromUtc() != last.offsetFromUtc()
        || first.offsetFromUtc() != noon.offsetFromUtc()
        || first.isDaylightTime() != last.isDaylightTime())
        return false;
    const quint64 base = bitsOf(first);
    if (!(base & 1))
        return false;
    if (bitsOf(noon) != base + (quint64(msecsPerDay / 2) << 8)
        || bitsOf(last) != base + (quint64(msecsPerDay - 1) << 8))
        return false;
    day->midnight = base;
    day->offset = first.offsetFromUtc();
    return true;
}

QDateTime LocalTimeCache::localDateTime(const QDate &date, const QTime &time)
{
    const qint64 julianDay = date.toJulianDay();
    if (!hasLast || julianDay != lastJulianDay) {
        const auto it = days.constFind(julianDay);
        const bool seen = it != days.cend();
        if (!seen && days.size() >= MaxDays)
            return QDateTime(date, time);
        const Day found = seen ? *it : Day();
        if (hasLast)
            days.insert(lastJulianDay, lastDay);
        lastDay = found;
        lastJulianDay = julianDay;
        hasLast = true;
        // A day is learnt when it comes back, so that one value per day costs no more
        // than Qt's own conversion.
        if (!seen)
            return QDateTime(date, time);
    }
    if (lastDay.state == 0)
        lastDay.state = makeDay(date, &lastDay) ? 1 : -1;
    if (lastDay.state != 1 || !time.isValid())
        return QDateTime(date, time);

    const quint64 bits = lastDay.midnight + (quint64(time.msecsSinceStartOfDay()) << 8);
    QDateTime result;
    std::memcpy(static_cast<void *>(&result), &bits, sizeof bits);
    return result;
}

QDateTime LocalTimeCache::localFromUtc(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime(date, time, Qt::UTC).toLocalTime();
    const qint64 moment = (date.toJulianDay() - epochJulianDay) * msecsPerDay + time.msecsSinceStartOfDay();
    // The offset of the day last found, then that of the day it leads to: a second
    // guess is right unless the wall-clock time falls on a day of two offsets.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const qint64 wallClock = moment + qint64(utcOffset) * 1000;
        qint64 dayNumber = wallClock / msecsPerDay;
        if (wallClock < 0 && wallClock % msecsPerDay)
            --dayNumber;
        const qint64 julianDay = dayNumber + epochJulianDay;
        auto it = utcDays.find(julianDay);
        if (it == utcDays.end()) {
            if (utcDays.size() >= MaxDays)
                break;
            Day day;
            day.state = makeDay(QDate::fromJulianDay(julianDay), &day) ? 1 : -1;
            it = utcDays.insert(julianDay, day);
        }
        if (it->state != 1)
            break;
        if (it->offset == utcOffset) {
            const quint64 bits = it->midnight + (quint64(wallClock - dayNumber * msecsPerDay) << 8);
            QDateTime result;
            std::memcpy(static_cast<void *>(&result), &bits, sizeof bits);
            return result;
        }
        utcOffset = it->offset;
    }
    return QDateTime(date, time, Qt::UTC).toLocalTime();
}

namespace {

struct QuietStretch
{
    bool known = false;
    bool hasZone = false;
    QByteArray zone;
    // Wall-clock milliseconds from the Julian day 0.
    qint64 from = 0;
    qint64 to = -1;
    int offset = 0;
};

// The one stretch of each thread, which every question about local offsets shares.
QuietStretch &quietStretch()
{
    thread_local QuietStretch quiet;
    return quiet;
}

qint64 wallClockOf(const QDateTime &local)
{
    return local.date().toJulianDay() * msecsPerDay + local.time().msecsSinceStartOfDay();
}

bool sameZone(const QuietStretch &quiet)
{
    const char *tz = ::getenv("TZ");
    return quiet.hasZone == (tz != nullptr) && (!tz || quiet.zone == tz);
}

bool isInside(const QuietStretch &quiet, qint64 wallClock)
{
    return quiet.known && wallClock >= quiet.from && wallClock <= quiet.to && sameZone(quiet);
}

void learnStretch(QuietStretch &quiet, const QDateTime &local)
{
    const qint64 halfDay = msecsPerDay / 2;
    const qint64 moment = local.toMSecsSinceEpoch();
    const int offset = local.offsetFromUtc();
    auto offsetAt = [](qint64 msecs) {
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
    };
    // No change within half a day either side, and changes are months apart.
    quiet.known = false;
    if (offsetAt(moment - halfDay) != offset || offsetAt(moment + halfDay) != offset)
        return;
    const char *tz = ::getenv("TZ");
    quiet.known = true;
    quiet.hasZone = tz != nullptr;
    quiet.zone = tz ? QByteArray(tz) : QByteArray();
    const qint64 wallClock = wallClockOf(local);
    quiet.from = wallClock - halfDay * 5 / 6;
    quiet.to = wallClock + halfDay * 5 / 6;
    quiet.offset = offset;
}

} // namespace

int localOffsetFromUtc(const QDateTime &value)
{
    if (value.timeSpec() != Qt::LocalTime || !value.isValid())
        return value.offsetFromUtc();
    QuietStretch &quiet = quietStretch();
    if (isInside(quiet, wallClockOf(value)))
        return quiet.offset;
    learnStretch(quiet, value);
    return value.offsetFromUtc();
}

bool hasSteadyOffset(const QDateTime &local)
{
    if (local.timeSpec() != Qt::LocalTime || !local.isValid())
        return false;
    QuietStretch &quiet = quietStretch();
    if (isInside(quiet, wallClockOf(local)))
        return true;
    learnStretch(quiet, local);
    return quiet.known;
}

int putIsoDateTime(QChar *c, int year, int month, int day, int msecsOfDay, char separator,
                   bool withMsecs, int offsetSeconds)
{
    if (year < 1 || year > 9999 || msecsOfDay < 0)
        return 0;
    QChar *const start = c;
    auto put = [&c](int v, int digits) {
        for (int i = digits - 1; i >= 0; --i, v /= 10)
            c[i] = QLatin1Char(char('0' + v % 10));
        c += digits;
    };
    auto sep = [&c](char ch) { *c++ = QLatin1Char(ch); };
    const int seconds = msecsOfDay / 1000;
    put(year, 4), sep('-'), put(month, 2), sep('-'), put(day, 2), sep(separator);
    put(seconds / 3600, 2), sep(':'), put(seconds / 60 % 60, 2), sep(':'), put(seconds % 60, 2);
    if (withMsecs)
        sep('.'), put(msecsOfDay % 1000, 3);
    if (offsetSeconds == 0) {
        sep('Z');
    } else if (offsetSeconds != NoIsoOffset) {
        const int magnitude = qAbs(offsetSeconds);
        sep(offsetSeconds < 0 ? '-' : '+'), put(magnitude / 3600 % 100, 2), sep(':');
        put(magnitude % 3600 / 60, 2);
    }
    return int(c - start);
}

namespace {

QString isoText(int year, int month, int day, int msecsOfDay, char separator, bool withMsecs,
                int offsetSeconds = NoIsoOffset)
{
    QChar buffer[MaxIsoDateTimeSize];
    const int n = putIsoDateTime(buffer, year, month, day, msecsOfDay, separator, withMsecs,
                                 offsetSeconds);
    return n ? QString(buffer, n) : QString();
}

} // namespace

QString isoDateTimeText(const QDate &date, const QTime &time, char separator, bool withMsecs)
{
    return isoDateTimeText(date, time, separator, withMsecs, NoIsoOffset);
}

QString isoDateTimeText(const QDate &date, const QTime &time, char separator, bool withMsecs,
                        int offsetSeconds)
{
    if (!time.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    return isoText(year, month, day, time.msecsSinceStartOfDay(), separator, withMsecs, offsetSeconds);
}

QString isoUtcText(qint64 msecsSinceEpoch, char separator, bool withMsecs)
{
    qint64 days = msecsSinceEpoch / msecsPerDay;
    qint64 rest = msecsSinceEpoch % msecsPerDay;
    if (rest < 0) {
        rest += msecsPerDay;
        --days;
    }
    // The proleptic Gregorian date of a day number, as QDate counts, without its
    // Julian-day round trip; from the count of 400-year eras since 1 March of year 0.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999)
        return QString();
    return isoText(int(year), month, day, int(rest), separator, withMsecs);
}

// QDateTime::fromString(text, Qt::ISODate)'s fields for the forms yyyy-MM-ddTHH:mm:ss
// and yyyy-MM-dd HH:mm:ss, perhaps with .zzz, at a fraction of its cost.
bool parseIsoDateTimeFields(const QString &text, QDate *date, QTime *time)
{
    if (text.size() != 19 && text.size() != 23)
        return false;
    const QChar *c = text.constData();
    bool ok = true;
    auto number = [c, &ok](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            const ushort u = c[i].unicode();
            if (u < '0' || u > '9')
                ok = false;
            v = v * 10 + (u - '0');
        }
        return v;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    const int msec = text.size() == 23 ? number(20, 3) : 0;
    if (!ok || c[4] != QLatin1Char('-') || c[7] != QLatin1Char('-')
        || (c[10] != QLatin1Char('T') && c[10] != QLatin1Char(' '))
        || c[13] != QLatin1Char(':') || c[16] != QLatin1Char(':')
        || (text.size() == 23 && c[19] != QLatin1Char('.')))
        return false;
    // 24:00 and invalid dates have rules of their own in Qt's parser.
    *date = QDate(year, month, day);
    if (!date->isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    *time = QTime(hour, minute, second, msec);
    return true;
}

} // namespace Orv
