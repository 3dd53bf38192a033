// SPDX-License-Identifier: MIT
// The logging categories, and the reading of the class infos the declaration macros write.
#include "defines.h"

#include <QtCore/QMetaClassInfo>
#include <QtCore/QStringList>

Q_LOGGING_CATEGORY(orvSql, "orv.sql", QtWarningMsg)
Q_LOGGING_CATEGORY(orvSchema, "orv.schema", QtWarningMsg)
Q_LOGGING_CATEGORY(orvTable, "orv.table", QtWarningMsg)
Q_LOGGING_CATEGORY(orvQuery, "orv.query", QtWarningMsg)
Q_LOGGING_CATEGORY(orvPhrase, "orv.phrase", QtWarningMsg)
Q_LOGGING_CATEGORY(orvTrace, "orv.trace", QtWarningMsg)

bool orvClassInfoString(const QMetaClassInfo &classInfo, QString &type, QString &name,
                        QString &value)
{
    // Class infos with other keys are ordinary Qt ones; on false the output arguments are left
    // untouched.
    if (!QByteArray(classInfo.name()).startsWith(ORV_INFO_PREFIX))
        return false;

    const QStringList parts = QString::fromUtf8(classInfo.value()).split(QLatin1Char('\n'));
    // Empty parts count, so an entry with an empty value still has three; a line break inside a
    // part makes a fourth and rejects the entry.
    if (parts.count() != 3)
        return false;

    // ORV_LEN(title, 50) gives "len", "title" and "50": the value stays text.
    type = parts.at(0);
    name = parts.at(1);
    value = parts.at(2);
    return true;
}
