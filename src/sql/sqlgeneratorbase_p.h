// SPDX-License-Identifier: MIT
// Text helpers the generator's sources share: edits outside quoted parts, number text.
#ifndef ORV_SQLGENERATORBASE_P_H
#define ORV_SQLGENERATORBASE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace Orv {
namespace SqlText {

inline bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

// Runs edit over the parts of a statement that lie outside quoted literals and
// quoted identifiers; those are copied as they are. A quote character doubled
// inside its own quotes stands for itself, as every dialect writes it.
template <typename Edit>
void editOutsideQuotes(QString &sql, Edit edit)
{
    QString result;
    result.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const int start = i;
        while (i < n && !isQuote(sql.at(i)))
            ++i;
        QString plain = sql.mid(start, i - start);
        edit(plain);
        result += plain;
        if (i == n)
            break;

        const QChar quote = sql.at(i);
        const int quoted = i++;
        while (i < n) {
            if (sql.at(i) == quote) {
                if (i + 1 < n && sql.at(i + 1) == quote) {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
        result += sql.midRef(quoted, i - quoted);
    }
    sql = result;
}

// The decimal text of n, as QString::number() writes it, appended to sql.
void appendNumber(QString &sql, qlonglong n);

} // namespace SqlText

class LocalTimeCache;

// A date-time that a select read as text (see resultColumn()): the common zone-less
// forms made through the result's cache, any other as Qt's ISO parser makes it, and
// turned to local time where the driver would have done so (toLocal); a null value
// gives a null date-time.
QVariant dateTimeFromText(const QVariant &value, LocalTimeCache *cache, bool toLocal);

} // namespace Orv

#endif // ORV_SQLGENERATORBASE_P_H
