// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_WEBLOGTEST_H
#define ORV_TEST_WEBLOGTEST_H

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <orv/database.h>

#include "comment.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"

// Opening reads the declarations through these types and query results are created
// through them, so a program registers them before its first weblog opening.
inline void registerWeblogTypes()
{
    qRegisterMetaType<Post *>();
    qRegisterMetaType<Comment *>();
    qRegisterMetaType<User *>();
    qRegisterMetaType<Score *>();
    qRegisterMetaType<WeblogDatabase *>();
}

// Points a database at an SQLite file, which the opening creates when it is missing.
inline void useSqliteFile(Orv::Database &db, const QString &file)
{
    db.setDriver(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file);
}

// True when the file opened and its schema was brought up to date.
inline bool openSqliteFile(Orv::Database &db, const QString &file)
{
    useSqliteFile(db, file);
    return db.open();
}

// Frees what deleteLater() scheduled: queries with their rows, rows saved with clean-up.
inline void dispatchDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#endif // ORV_TEST_WEBLOGTEST_H
