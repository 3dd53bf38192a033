// SPDX-License-Identifier: MIT
#ifndef ORV_DATABASE_P_H
#define ORV_DATABASE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QAtomicInteger>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVector>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include "database.h"
#include "databasemodel.h"
#include "table.h"

namespace Orv {

class ChangeLogTable;
class Database;
class SqlGeneratorBase;
class TableSetBase;
template <class T>
class TableSet;

class DatabasePrivate
{
    Q_DECLARE_PUBLIC(Database)

public:
    explicit DatabasePrivate(Database *parent);

    static DatabasePrivate *get(Database *db) { return db->d_func(); }

    // The one place where the library runs a statement: every statement is logged
    // on orv.sql at debug level (text, bound values, rows, time), and a failure
    // goes to lastError, a lost connection closing ours. No warning is logged here;
    // the caller does that, once.
    bool exec(QSqlQuery &query, const QString &sql);
    void setError(const QSqlError &error);
    // A refusal of the library itself, as a QSqlError.
    void setError(const QString &text, QSqlError::ErrorType type = QSqlError::UnknownError);

    bool open(bool update);
    void readServerVersion();

    // The schema update; src/migration/databasemigration.cpp.
    bool updateDatabase();
    void createChangeLogs();
    // False, with lastError set, when a declared class cannot be read.
    bool getCurrectScheema();
    // Appends this class's change-log row for the declared model, with what the
    // class has made itself so far, and saves it.
    bool putModelToDatabase(const QStringList &createdTables, const QStringList &createdColumns);
    // The name this class's change-log rows are kept under.
    QString ownerName() const;
    // Why the last open() failed; logged once as a warning.
    void recordFailure(const QString &message);

    // What a row looked like before saveChanges() touched it, to undo a failed save.
    struct SavedRow {
        Table *row;
        Table::Status status;
        QSet<QString> changedProperties;
        quint64 changedFields;
        QVariant key;
    };
    void remember(Table *row);
    void restoreRows();

    // Runs one record statement of Table::save on the connection's record query and
    // keeps the database's error when it fails (with the same warning as
    // Database::exec); what the statement returned stays readable on recordQuery.
    bool execRecord(const QString &sql);
    // Drops the record query; it is made again on the connection in use next time.
    void resetRecordQuery();

    // tableName() of a row's class, for every saved row: the class map does not
    // change between schema readings.
    QString tableNameOf(const QMetaObject *metaObject);

    Database *q_ptr;
    QSqlDatabase db;
    QString hostName;
    QString databaseName;
    int port = 0;
    QString userName;
    QString password;
    QString connectionName;
    QString driver;
    SqlGeneratorBase *sqlGenertor = nullptr;
    DatabaseModel currentModel;
    TableSet<ChangeLogTable> *changeLogs = nullptr;
    QMap<QString, QString> tables;
    QSet<TableSetBase *> tableSets;
    bool isDatabaseNew = false;
    int busyTimeout = 5000;
    QString failure;

    // Fixed at construction so that databases of one class never share a connection name.
    qulonglong id = 0;
    int transactionDepth = 0;
    // A saveChanges() failed inside the caller's transaction: commit() must not
    // keep the statements before the failure.
    bool transactionFailed = false;
    QSqlError transactionError;
    QSqlError lastError;
    QVector<SavedRow> *journal = nullptr;
    QHash<const QMetaObject *, QString> tableNames;

    // The record statements of Table::save run one after another on this one query,
    // so that a row's statement does not build and drop a driver result of its own.
    QSqlQuery recordQuery;
    bool hasRecordQuery = false;
    // The database's error of the last record statement that failed.
    QSqlError saveError;

    static QAtomicInteger<qulonglong> lastId;
    // Declared models by database class, read once per process.
    static QMap<QString, DatabaseModel> &allTableMaps();
};

} // namespace Orv

Q_DECLARE_TYPEINFO(Orv::DatabasePrivate::SavedRow, Q_MOVABLE_TYPE);

#endif // ORV_DATABASE_P_H
