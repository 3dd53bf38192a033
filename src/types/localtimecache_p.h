// SPDX-License-Identifier: MIT
#ifndef ORV_LOCALTIMECACHE_P_H
#define ORV_LOCALTIMECACHE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QDateTime>
#include <QtCore/QHash>

namespace Orv {

// Makes local date-times for the rows of one result without asking the C library
// for the zone of each of them, which it does at every QDateTime(date, time): with
// TZ unset, glibc then looks at the zone file again. Within a day that has one
// offset from UTC throughout, Qt's local date-times differ only in their wall-clock
// milliseconds, so the day's midnight, made once by Qt, gives all the others. Every
// value is equal in every respect to the one QDateTime(date, time) makes: days
// with a zone transition, days seen once and any representation this check cannot
// confirm are left to Qt. Kept for one result only, as the zone may change between
// results.
class LocalTimeCache
{
public:
    QDateTime localDateTime(const QDate &date, const QTime &time);

private:
    struct Day
    {
        // 0: seen once, left to Qt; 1: made from midnight; -1: left to Qt for good.
        int state = 0;
        quint64 midnight = 0;
    };

    bool makeDay(const QDate &date, Day *day) const;

    QHash<qint64, Day> days;
    qint64 lastJulianDay = 0;
    Day lastDay;
    bool hasLast = false;
};

// QDateTime::fromString(text, Qt::ISODate) for the zone-less forms yyyy-MM-ddTHH:mm:ss
// and yyyy-MM-dd HH:mm:ss, perhaps with .zzz, made through cache when one is given;
// false for any other text, and for one Qt's parser would not make a valid value of.
bool parseLocalIsoDateTime(const QString &text, QDateTime *result, LocalTimeCache *cache);

} // namespace Orv

#endif // ORV_LOCALTIMECACHE_P_H
