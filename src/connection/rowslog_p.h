// SPDX-License-Identifier: MIT
// The orv.sql line of a select that waits for the caller to count the rows it reads.
#ifndef ORV_ROWSLOG_P_H
#define ORV_ROWSLOG_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

namespace Orv {

// The orv.sql line of a select whose size the engine tells only once its rows are
// read (SQLite, a result read row by row): the caller that reads them ends it with
// their number, so that the statement still has one line. Empty, and free, while
// orv.sql shows no debug lines; a line never ended is written when this goes.
class RowsLog
{
public:
    RowsLog() = default;
    ~RowsLog()
    {
        if (!line.isEmpty())
            write(-1);
    }
    RowsLog(const RowsLog &) = delete;
    RowsLog &operator=(const RowsLog &) = delete;

    // The caller has read the statement's rows, this many; more: it left the rest
    // unread, or for later.
    void read(int rows, bool more = false)
    {
        if (!line.isEmpty())
            write(rows, more);
    }

private:
    friend class DatabasePrivate;
    void write(int rows, bool more = false);

    QString line;
    qint64 nsecs = 0;
    QElapsedTimer reading;
};

} // namespace Orv

#endif // ORV_ROWSLOG_P_H
