// SPDX-License-Identifier: MIT
#include "localtimecache_p.h"

#include <cstring>

namespace Orv {

namespace {

// The days a result may hold before the cache stops learning new ones: a table of
// date-times spread over years gains nothing from it.
enum { MaxDays = 4096 };

const qint64 msecsPerDay = 86400000;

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

} // namespace Orv
