// SPDX-License-Identifier: MIT
// A cache that makes the local date-times of one result's rows without a zone look-up for each.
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

#include <climits>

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
    // The local date-time of the moment date and time name in UTC, as
    // QDateTime(date, time, Qt::UTC).toLocalTime() gives it, for a column that keeps UTC;
    // on the days of one offset made as localDateTime() makes them, without asking the
    // C library for each.
    QDateTime localFromUtc(const QDate &date, const QTime &time);

private:
    struct Day
    {
        // 0: seen once, left to Qt; 1: made from midnight; -1: left to Qt for good.
        int state = 0;
        quint64 midnight = 0;
        // The day's one offset from UTC, in seconds.
        int offset = 0;
    };

    bool makeDay(const QDate &date, Day *day) const;

    QHash<qint64, Day> days;
    qint64 lastJulianDay = 0;
    Day lastDay;
    bool hasLast = false;
    // The days localFromUtc() found, learnt at once, and the offset it last used.
    QHash<qint64, Day> utcDays;
    int utcOffset = 0;
};

// value.offsetFromUtc() of a local date-time, without asking the C library for most
// values: the offset of the stretch of wall-clock time last found with one offset
// throughout (per thread, learnt again when TZ changes) answers the values inside it.
int localOffsetFromUtc(const QDateTime &value);
// Whether the offset of the local date-time holds for half a day either side of it,
// asked through the same stretch as localOffsetFromUtc(): then no other moment has
// its wall-clock time. False for a value that is no valid local time.
bool hasSteadyOffset(const QDateTime &local);

// What putIsoDateTime() writes for no offset at all, and the most it writes.
const int NoIsoOffset = INT_MIN;
enum { MaxIsoDateTimeSize = 29 };
// The one writer of ISO date-times: the date, separator, HH:mm:ss, then .zzz when
// withMsecs, then the offset from UTC as Qt::ISODate writes it (Z for 0, +hh:mm or
// -hh:mm) unless NoIsoOffset, to c, which has room for MaxIsoDateTimeSize
// characters. Returns the length; 0 for years outside 1 to 9999, left to Qt.
int putIsoDateTime(QChar *c, int year, int month, int day, int msecsOfDay, char separator,
                   bool withMsecs, int offsetSeconds = NoIsoOffset);

// The text yyyy-MM-dd, separator, HH:mm:ss, then .zzz when withMsecs, as
// QDateTime::toString() writes it but without the printf it formats through; empty
// for years outside 1 to 9999, which are left to Qt.
QString isoDateTimeText(const QDate &date, const QTime &time, char separator, bool withMsecs);
// isoDateTimeText() followed by the offset from UTC as Qt::ISODate writes it: Z for
// none, otherwise +hh:mm or -hh:mm.
QString isoDateTimeText(const QDate &date, const QTime &time, char separator, bool withMsecs,
                        int offsetSeconds);
// The date and time of UTC milliseconds since 1970, as isoDateTimeText() writes them.
QString isoUtcText(qint64 msecsSinceEpoch, char separator, bool withMsecs);

// QDateTime::fromString(text, Qt::ISODate) for the zone-less forms yyyy-MM-ddTHH:mm:ss
// and yyyy-MM-dd HH:mm:ss, perhaps with .zzz, made through cache when one is given;
// false for any other text, and for one Qt's parser would not make a valid value of.
bool parseLocalIsoDateTime(const QString &text, QDateTime *result, LocalTimeCache *cache);
// The date and time of the same forms as they stand; false for any other text.
bool parseIsoDateTimeFields(const QString &text, QDate *date, QTime *time);

} // namespace Orv

#endif // ORV_LOCALTIMECACHE_P_H
