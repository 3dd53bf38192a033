// SPDX-License-Identifier: MIT
// ServerProfile: what a connection learnt of its server and session when it opened,
// which the connection owns and its generator reads.
#ifndef ORV_SERVERPROFILE_P_H
#define ORV_SERVERPROFILE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QAtomicInteger>
#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVersionNumber>

namespace Orv {

// One per connection, filled by every opening and reset when the connection is
// replaced; a generator reads the one it was handed (SqlGeneratorBase::profile()).
// The defaults are what a server says before it is asked, so that a generator no
// connection uses writes the same as before one did. The dialects read these
// fields for every value: they are plain members, no look-ups.
struct ServerProfile
{
    // The server's version (serverVersionCommand()); null when not asked.
    QVersionNumber version;

    // How long a statement waits for another connection's lock, in milliseconds
    // (SqlGeneratorBase::lockTimeout()): the connection's setting, which its
    // connect options and session commands apply.
    int lockTimeout = 5000;

    // Session settings (sessionSettingsCommand(), readSessionSettings()).
    // PostgreSQL's standard_conforming_strings: a backslash in '...' is itself.
    bool standardStrings = true;
    // NO_BACKSLASH_ESCAPES in MariaDB's sql_mode: the same.
    bool noBackslashEscapes = false;
    // Whether one multi-row INSERT's new keys are consecutive, in steps of keyStep
    // (MariaDB's innodb_autoinc_lock_mode and auto_increment_increment).
    bool consecutiveKeys = false;
    qlonglong keyStep = 1;
    // The session's max_allowed_packet, in bytes; 0 when not known.
    qlonglong maxPacket = 0;

    // The columns kept in a form of their own (columnFormsCommand()), as
    // table.column in nameKey() form.
    QSet<QString> columnForms;
    // Changes with every setting of columnForms, in any profile: a dialect that
    // keeps the answer for the last column asked about knows when it is stale.
    quint64 formsRevision = 0;

    // What the session read statements under when it opened (openedSettings()),
    // which Qt's driver writes bound values for as long as it is open.
    QByteArray openedSettings;

    void setColumnForms(const QSet<QString> &forms)
    {
        columnForms = forms;
        formsRevision = nextRevision();
    }

    // Back to what no server has said yet, for a new connection.
    void reset()
    {
        *this = ServerProfile();
        formsRevision = nextRevision();
    }

private:
    static quint64 nextRevision()
    {
        static QAtomicInteger<quint64> last(0);
        return ++last;
    }
};

} // namespace Orv

#endif // ORV_SERVERPROFILE_P_H
