// SPDX-License-Identifier: MIT
// Database: the base of database classes; opens the connection, migrates the schema,
// runs transactions and saves every table set with saveChanges().
#ifndef ORV_DATABASE_H
#define ORV_DATABASE_H

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include "defines.h"
#include "databasemodel.h"

namespace Orv {

class DatabasePrivate;
class SqlGeneratorBase;
class SqlStatement;
class TableSetBase;
class Table;

/// \brief The connection to one database and the root of its table sets.
///
/// Derive one class per application schema and declare its tables with
/// ORV_DB_VERSION() and ORV_DECLARE_TABLE(); its constructor creates one TableSet<T>
/// per table with the database as parent. Set the driver and connection settings,
/// then call open(), which creates a missing database and migrates the schema to
/// the declarations. The generator, the table sets and the queries are children of
/// the database and die with it.
///
/// Errors: open(), saveChanges(), exec() and the terminal commands of the queries
/// report failure by their result (false, -1, null, an invalid QVariant) and set
/// lastError(): the driver's error as the driver gives it, or the library's own
/// refusal (unknown driver, unregistered class, unsupported column type, database
/// not open) with a text that says what to do. The next success clears it. The
/// queries of query() delete themselves, so lastError() also carries the failure of
/// the last command run on any of them. A statement the server refuses (a NOT NULL
/// or unique violation, a text too long) is a QSqlError::StatementError on every
/// engine. A lost server connection is reported as a QSqlError::ConnectionError;
/// isOpen() is then false and the next open() connects again.
///
/// Threads: a database object, its table sets, rows and queries belong to the
/// thread that opened it. Different database objects may be used on different
/// threads at the same time, also objects of the same class.
class ORV_EXPORT Database : public QObject
{
    Q_OBJECT

public:
    /// A database with no settings; \a parent owns it as any QObject.
    explicit Database(QObject *parent = nullptr);
    /// A database with the settings (not the connection) of \a other.
    Database(const Database &other);
    /// A database with the settings of the Qt connection \a other.
    explicit Database(const QSqlDatabase &other);
    /// Closes the connection; the table sets, their queries and the generator go with it.
    ~Database() override;

    /// Opens the connection and migrates the schema: creates a missing database,
    /// compares the declarations with the newest change-log record, runs the DDL that
    /// turns one into the other in a transaction and records the new schema. A schema
    /// that a later version of the class made is left as it is: nothing runs, and
    /// open() succeeds when the database serves the declarations.
    /// Returns false when the connection or the migration fails; lastError() says why.
    bool open();
    /// Opens the connection; with \a updateDatabase false the schema is not migrated.
    bool open(bool updateDatabase);
    /// Closes the connection; the object can be opened again.
    void close();
    /// Whether the connection is open and not known to be lost.
    bool isOpen() const;

    /// The failure of the last open(), saveChanges(), exec(), commit() or query
    /// command; invalid after a success.
    QSqlError lastError() const;

    /// Runs \a sql on the connection and returns the query for the caller to inspect
    /// (QSqlQuery::lastError() and lastError() tell of failure, which is also logged).
    QSqlQuery exec(QString sql);
    /// Runs the statement \a sql with \a values bound to its ? placeholders, in
    /// order, and returns its rows: each a map of
    /// the result's column names to the values as the driver gives them. It is
    /// logged and fails as the library's own statements do: on failure the list is
    /// empty, \a ok (when given) false, and lastError() says why: a StatementError
    /// when placeholders and values do not match in number, and then nothing is
    /// sent. A ? in a literal, a quoted name or a comment is text. With values the
    /// statement runs under the session settings the connection opened with, as
    /// the library's own do, so that a value stays one whatever the application
    /// SET since; without, as exec() runs it.
    QVector<QVariantMap> queryRows(const QString &sql, const QVariantList &values = QVariantList(),
                                   bool *ok = nullptr);
    /// queryRows() with \a values for the :name placeholders of \a sql, by name
    /// (with or without the colon); a name used twice takes its value twice. A
    /// placeholder without a value, or a value without a placeholder, fails it.
    QVector<QVariantMap> queryRows(const QString &sql, const QVariantMap &values, bool *ok = nullptr);

    /// Writes every new, changed and deleted row of every table set (INSERT, UPDATE,
    /// DELETE; new keys are read back, child rows get their parent's key) and returns
    /// the number of rows the statements affected, or -1 when one fails (everything
    /// is then rolled back and the rows keep their changes). Only rows with a pending
    /// change are visited, table by table in declaration order, a table after those
    /// its foreign keys name; each row's child rows follow it. With \a cleanUp the
    /// sets are emptied afterwards and the saved rows released with deleteLater();
    /// a released row's first change logs a warning, as no save sees it any more.
    ///
    /// Inside a transaction of transaction() the rows read as saved, but a rollback
    /// returns them to their state before the transaction's first save, and
    /// \a cleanUp deletes them only when it commits (a rollback lists them in their
    /// sets again). After a failed save in it every save is refused with -1 and a
    /// QSqlError::TransactionError until the transaction is rolled back.
    int saveChanges(bool cleanUp = false);
    /// saveChanges() for QML and queued calls: the same save, with \a cleanUp true
    /// unless given, so that a QML "Save" button leaves no saved rows behind.
    Q_INVOKABLE int save(bool cleanUp = true);
    /// Empties every table set; their rows are released with deleteLater().
    void cleanUp();

    /// Starts a transaction on the connection; false if the driver refuses. On SQLite
    /// it takes the write lock at once (BEGIN IMMEDIATE), waiting busyTimeout() for it.
    /// Transactions opened here are known to saveChanges(), which then leaves the
    /// commit or rollback to the caller. A saveChanges() that fails inside one marks
    /// it failed: commit() then rolls back and returns false, with lastError() saying
    /// why, so that no half of a save is ever committed.
    bool transaction();
    /// Commits the transaction that transaction() started; rolls it back and returns
    /// false when a saveChanges() in it failed, or when the engine refuses the
    /// commit. Rows that saveChanges(true) released in it are deleted now.
    bool commit();
    /// Rolls back the transaction that transaction() started; the rows its saves
    /// wrote are as they were before the first of them, to be saved again.
    bool rollback();

    /// The database name; for SQLite the file name.
    QString databaseName() const;
    /// The server host name.
    QString hostName() const;
    /// The server port; -1 for the default of the driver.
    int port() const;
    /// The user name of the connection.
    QString userName() const;
    /// The password of the connection.
    QString password() const;
    /// The name of the Qt connection; one is made up when none is set.
    QString connectionName() const;
    /// The Qt SQL driver name, such as "QSQLITE" or "QPSQL".
    QString driver() const;
    /// How long opening, the migration and the statements wait for a lock another
    /// connection holds, in milliseconds, before they fail; 5000 unless set.
    int busyTimeout() const;

    /// The schema the declarations give, as read by open().
    DatabaseModel model() const;
    /// The table name declared for the entity class \a className; empty if none.
    QString tableName(QString className);

    /// The SQL generator of the dialect of the driver; null before the first open().
    /// Owned by the database. One per object: open() keeps it, and makes another
    /// (deleting this one) only when the driver was changed since.
    SqlGeneratorBase *sqlGenerator() const;
    /// The same as sqlGenerator(), under its old misspelled name, kept for existing
    /// callers; use sqlGenerator().
    SqlGeneratorBase *sqlGenertor() const;
    /// The Qt connection this object opened.
    QSqlDatabase database();

Q_SIGNALS:
    /// open() succeeded: the connection is open and the schema serves the declarations.
    void opened();
    /// open() migrated the schema from version \a oldVersion (empty for a new
    /// database) to \a newVersion; emitted before opened(), after databaseUpdated().
    void migrated(const QString &oldVersion, const QString &newVersion);
    /// A saveChanges() or save() succeeded and its statements affected \a rows rows;
    /// once per call, a save nested in another (a setter saving) included in it.
    void saved(int rows);
    /// A command of this object (open(), a save, exec(), a transaction, a query of
    /// its table sets) set lastError() to \a error, a failure.
    void error(const QSqlError &error);
    /// A save has written \a done of \a total rows; emitted after each batch
    /// statement, and every few hundred rows where rows are written one by one, so
    /// that a long save can drive a progress bar. \a total is the rows listed in
    /// the table sets with changes when the save began; child rows written with
    /// their parents raise it as they are written. The last one has done == total.
    void saveProgress(int done, int total);
    /// A migration has run \a done of its \a total schema statements (a table
    /// SQLite rebuilds, rows and all, is one of them); emitted after each, before
    /// migrated(), so that a long migration can drive a progress bar.
    void migrationProgress(int done, int total);

public Q_SLOTS:
    /// Sets the database name (for SQLite the file name); takes effect at open().
    void setDatabaseName(QString databaseName);
    /// Sets the server host name; takes effect at open().
    void setHostName(QString hostName);
    /// Sets the server port; takes effect at open(). -1, the default, leaves it to
    /// the driver's client library: 5432 for PostgreSQL and 3306 for MariaDB, unless
    /// its environment (PGPORT, MYSQL_TCP_PORT) names another.
    void setPort(int port);
    /// Sets the user name; takes effect at open().
    void setUserName(QString userName);
    /// Sets the password; takes effect at open(). It is never logged.
    void setPassword(QString password);
    /// Sets the name of the Qt connection; takes effect at open().
    void setConnectionName(QString connectionName);
    /// Sets the Qt SQL driver name; takes effect at open().
    void setDriver(QString driver);
    /// Sets busyTimeout() to \a msecs; takes effect at open().
    void setBusyTimeout(int msecs);

protected:
    /// Called by open() after a migration from schema version \a oldVersion to \a newVersion.
    virtual void databaseUpdated(QString oldVersion, QString newVersion);

private:
    QVector<QVariantMap> applicationRows(const SqlStatement &statement, bool *ok);

    DatabasePrivate *d_ptr;
    Q_DECLARE_PRIVATE(Database)
};

} // namespace Orv

#endif // ORV_DATABASE_H
