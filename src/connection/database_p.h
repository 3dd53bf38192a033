// SPDX-License-Identifier: MIT
// The private state of a database: the connection, the generator, the models and the
// save session, and the one place where statements run.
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
#include "rowslog_p.h"
#include "rowstore_p.h"
#include "savesession_p.h"
#include "serverprofile_p.h"
#include "sqlstatement.h"
#include "table.h"

namespace Orv {

class ChangeLogTable;
class Database;
class SqlGeneratorBase;
class TableSetBase;
template <class T>
class TableSet;

// The change log's table: the connection lists it in every model it reads, the
// migration reads and writes it.
constexpr char changeLogTableName[] = "__change_logs";

// lastError: a QSqlError that tells the database's error() signal of every failure
// set in it, by whichever layer sets it, so that no command has to remember to.
// Setting the failure it holds already (a failure kept across a rollback) tells
// nothing new.
class ReportedError : public QSqlError
{
public:
    explicit ReportedError(Database *db) : m_db(db) {}
    ReportedError &operator=(const QSqlError &error);
    ReportedError &operator=(const ReportedError &error) { return *this = static_cast<const QSqlError &>(error); }

private:
    Database *m_db;
};

// The row store of rows and sets (src/entity/rowstore_p.h) is this side of the
// database: they save themselves through it.
class DatabasePrivate : public RowStore
{
    Q_DECLARE_PUBLIC(Database)

public:
    explicit DatabasePrivate(Database *parent);
    virtual ~DatabasePrivate() = default;

    // RowStore
    QObject *object() override { return q_ptr; }
    void addSet(TableSetBase *set) override;
    void removeSet(TableSetBase *set) override;
    QString tableToSave(const Table *row) override;
    bool isCallerSave() const override;
    bool beginCallerSave() override;
    void remember(Table *row, Table *master = nullptr) override;
    void reserve(int rows) override;
    int batchRows() const override;
    int updateBatchRows() const override;
    int writeRow(Table *row, const QString &tableName) override;
    int writeBatch(const QVector<Table *> &rows, const QString &tableName) override;
    void hold(TableSetBase *set, const QList<Table *> &listed, const QList<Table *> &saved) override;

    static DatabasePrivate *get(Database *db) { return db->d_func(); }

    // The one place where the library runs a statement: every statement is logged
    // on orv.sql at debug level (text, bound values, rows, time), and a failure
    // goes to lastError, a lost connection closing ours. No warning is logged here;
    // the caller does that, once. A caller that reads the rows of a select passes
    // rows and tells it how many it read (see RowsLog).
    bool exec(QSqlQuery &query, const QString &sql, RowsLog *rows = nullptr);
    void setError(const QSqlError &error);
    // A refusal of the library itself, as a QSqlError.
    void setError(const QString &text, QSqlError::ErrorType type = QSqlError::UnknownError);

    bool open(bool update);
    void readServerVersion();
    // Drops the server database that open() created, after a failure; closes the connection.
    void dropCreatedDatabase();

    // The schema update; src/migration/databasemigration.cpp.
    bool updateDatabase();
    // Begins the migration's transaction and takes the lock that makes other
    // connections' migrations of the database wait; false, with the failure recorded.
    bool lockSchema();
    // Commits (keep) or rolls back the migration's transaction and gives up the lock;
    // false when the commit failed.
    bool unlockSchema(bool keep);
    // The model the migration works on, the change log's table first, and the
    // change log's set; src/migration/currentschema.cpp. False, with lastError
    // set, when a declared class cannot be read.
    void createChangeLogs();
    bool getCurrectScheema();
    // Appends this class's change-log row for the declared model, with what the
    // class has made itself so far, and saves it.
    bool putModelToDatabase(const QStringList &createdTables, const QStringList &createdColumns);
    // The name this class's change-log rows are kept under.
    QString ownerName() const;
    // Why the last open() failed; logged once as a warning.
    void recordFailure(const QString &message);

    // How execute() runs a statement.
    enum ExecMode {
        Direct,         // the text as it is: it has no values
        PrepareOnly,    // prepared for BindPrepared runs
        BindPrepared,   // a prepared query, with the statement's values bound
        Prepare,        // prepared, bound and run once
        Application,    // the application's own text (Database::exec()), run as
                        // it is in the session as it stands
        Control         // a dialect's transaction control (BEGIN IMMEDIATE), logged
                        // as the driver's is: it affects no rows
    };
    // The one way every statement of the library reaches the server. A statement
    // with an error, or one that fails, leaves its error in saveError and a warning
    // naming the statement; query may then be null. Every statement but the
    // application's own and transaction control runs under the session settings it
    // was written for (statementSettings()). rows as for exec().
    bool execute(QSqlQuery *query, const SqlStatement &statement, ExecMode mode, RowsLog *rows = nullptr);
    // Runs sql on query as the session stands, logged but leaving lastError as it is.
    bool runLogged(QSqlQuery &query, const QString &sql, RowsLog *rows = nullptr);
    // The transaction control Qt's driver does (QSqlDatabase::transaction(), commit(),
    // rollback()), on orv.sql like every statement; false when the driver refused.
    enum TransactionStep { Begin, Commit, Rollback };
    bool driverTransaction(TransactionStep step);
    // Writes the line of a statement that ran (on orv.sql at debug level; the caller
    // checks that it is on), or leaves it to rows to end.
    static void logStatement(const QSqlQuery &query, const SqlStatement &statement, bool ok, qint64 nsecs,
                             RowsLog *rows, bool control = false);
    // Runs one of the session statements of statementSettings(); false when it
    // fails, with lastError set and a warning if report is true.
    bool runSetting(const QString &sql, bool report = true);
    // Runs the application's own text once on a new query of the connection.
    QSqlQuery run(const SqlStatement &statement, bool *ok = nullptr, bool forwardOnly = false);
    // Keeps in the profile what the generator follows of a connection just opened
    // (openedSettings()).
    void connectionOpened();
    // Reads into the profile what decides how this session reads literals.
    void readSessionSettings();
    // Reads into the profile the forms the live columns keep (columnFormsCommand());
    // false, with lastError set, when the server would not say.
    bool readColumnForms();


    // tableName() of a row's class, for every saved row: the class map does not
    // change between schema readings.
    QString tableNameOf(const QMetaObject *metaObject) override;

    Database *q_ptr;
    QSqlDatabase db;
    // What this connection learnt of its server and session; the generator reads
    // it (SqlGeneratorBase::profile()). Reset whenever db is replaced.
    ServerProfile profile;
    QString hostName;
    QString databaseName;
    // -1: the driver's default, which Qt's drivers take for "not set".
    int port = -1;
    QString userName;
    QString password;
    QString connectionName;
    QString driver;
    SqlGeneratorBase *sqlGenertor = nullptr;
    // The driver the generator was made for.
    QString generatorDriver;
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

    // False, with lastError set and a warning logged, when a save would run inside
    // the caller's transaction after a save in it failed: whatever it wrote would be
    // rolled back.
    bool checkTransaction();
    // Ends the journal of a save of the caller's transaction that began it: after
    // a failure the save's rows are restored and the transaction marked failed, and
    // when the server dropped the transaction every row of it is restored.
    void endCallerSave(bool failed) override;
    // The caller's transaction ended without a commit: its rows go back to what they
    // were before its first save.
    void undoTransaction();
    ReportedError lastError;
    QHash<const QMetaObject *, QString> tableNames;
    // The progress of the save running now: rows written, rows expected, and the
    // count at the last saveProgress() signal.
    int savedRows = 0;
    int expectedRows = 0;
    int reportedRows = 0;
    void reportProgress(bool batch);
    // open() is running: the change log it saves is no save of the application's,
    // and tells neither saved() nor saveProgress().
    bool opening = false;

    SaveSession session;
    // The database's error of the last statement that failed.
    QSqlError saveError;

    static QAtomicInteger<qulonglong> lastId;
    // Declared models by database class, read once per process.
    static QMap<QString, DatabaseModel> &allTableMaps();
};

} // namespace Orv


#endif // ORV_DATABASE_P_H
