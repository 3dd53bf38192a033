// SPDX-License-Identifier: MIT
// Opening and closing the connection, reading the declared schema, running and logging
// statements, transactions and saveChanges().
#include "database.h"
#include "database_p.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaType>
#include <QtCore/QVersionNumber>
#include <QtSql/QSqlError>
#include <QtSql/QSqlRecord>

#include <mutex>

#include "rowstate_p.h"
#include "sqldialects.h"
#include "sqlgeneratorbase.h"
#include "statements_p.h"
#include "tablemodel.h"
#include "tablesetbase.h"

namespace Orv {

QAtomicInteger<qulonglong> DatabasePrivate::lastId = 0;
QMap<QString, DatabaseModel> &DatabasePrivate::allTableMaps()
{
    // Never destroyed, like the table-model registry its models are listed in.
    static auto *maps = new QMap<QString, DatabaseModel>;
    return *maps;
}

DatabasePrivate::DatabasePrivate(Database *parent)
    : q_ptr(parent), currentModel(QString()), lastError(parent), session(this)
{
    id = lastId.fetchAndAddOrdered(1) + 1;
}

ReportedError &ReportedError::operator=(const QSqlError &error)
{
    const bool news = error.type() != QSqlError::NoError
            && (error.type() != type() || error.text() != text() || error.nativeErrorCode() != nativeErrorCode());
    QSqlError::operator=(error);
    if (news)
        Q_EMIT m_db->error(error);
    return *this;
}

void DatabasePrivate::reportProgress(bool batch)
{
    // Rows written one by one report every few hundred: a signal per row would
    // cost the save path more than the row's statement on SQLite.
    if (opening || (!batch && savedRows - reportedRows < 256))
        return;
    reportedRows = savedRows;
    Q_EMIT q_ptr->saveProgress(savedRows, qMax(savedRows, expectedRows));
}

// Longer bound values (a change-log row's JSON, a text or blob of a row) show their
// start and their length: a line per statement stays readable.
static const int loggedValueLength = 200;

static QString elapsed(qint64 nsecs)
{
    return QString::number(double(nsecs) / 1e6, 'f', 3) + QStringLiteral(" ms");
}

// A bound value as its statement's line shows it: on one line, and shortened.
static QString loggedValue(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.userType() == QMetaType::QByteArray) {
        // Bytes are no text: a NUL or a line break would cut the line.
        const QByteArray bytes = v.toByteArray();
        const int shown = loggedValueLength / 2;
        QString text = QLatin1String("x'") + QString::fromLatin1(bytes.left(shown).toHex()) + QLatin1Char('\'');
        if (bytes.size() > shown)
            text += QChar(0x2026) + QStringLiteral(" (%1 bytes)").arg(bytes.size());
        return text;
    }
    QString text = v.toString();
    const int length = text.size();
    if (length > loggedValueLength)
        // Not between the halves of a surrogate pair.
        text.truncate(text.at(loggedValueLength - 1).isHighSurrogate() ? loggedValueLength - 1
                                                                        : loggedValueLength);
    // Bound values may hold line breaks (a change-log row's JSON): one line still.
    text.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text = QLatin1Char('\'') + text + QLatin1Char('\'');
    if (length > loggedValueLength)
        text += QChar(0x2026) + QStringLiteral(" (%1 characters)").arg(length);
    return text;
}

// What ran, with which values: the start of a statement's line on orv.sql.
// The values come in the order of their placeholders, as execute() bound them (the
// driver's own list of bound values is sorted by its names for them).
static QString statementText(const QString &sql, const QVector<QVariant> &values)
{
    // One line per statement, also for the schema statements written over several.
    QString line = sql;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!values.isEmpty()) {
        QStringList texts;
        texts.reserve(values.size());
        for (const QVariant &v : values)
            texts << loggedValue(v);
        line += QStringLiteral(" -- values: ") + texts.join(QStringLiteral(", "));
    }
    return line;
}

// A statement's line on orv.sql: what ran, with which values, what came of it and
// how long it took. The rows of a select whose size the engine cannot tell before
// they are read are counted by rows, when the caller gave one, and otherwise by
// the caller that reads them.
void DatabasePrivate::logStatement(const QSqlQuery &query, const SqlStatement &statement, bool ok,
                                   qint64 nsecs, RowsLog *rows, bool control)
{
    const QString line = statementText(statement.text, statement.values);
    if (!ok) {
        qCDebug(orvSql, "%s -- failed after %s: %s", qUtf8Printable(line), qUtf8Printable(elapsed(nsecs)),
                qUtf8Printable(query.lastError().text()));
        return;
    }
    if (control) {
        // SQLite's count would be the last INSERT's, UPDATE's or DELETE's.
        qCDebug(orvSql, "%s -- %s", qUtf8Printable(line), qUtf8Printable(elapsed(nsecs)));
        return;
    }
    if (!query.isSelect()) {
        qCDebug(orvSql, "%s -- rows affected: %d, %s", qUtf8Printable(line), query.numRowsAffected(),
                qUtf8Printable(elapsed(nsecs)));
        return;
    }
    const int size = query.size();
    if (size >= 0) {
        qCDebug(orvSql, "%s -- rows returned: %d, %s", qUtf8Printable(line), size, qUtf8Printable(elapsed(nsecs)));
        return;
    }
    if (!rows) {
        qCDebug(orvSql, "%s -- rows returned: as the caller reads them, %s", qUtf8Printable(line),
                qUtf8Printable(elapsed(nsecs)));
        return;
    }
    // A line of the same log not ended yet: its statement was followed by this one.
    if (!rows->line.isEmpty())
        rows->write(-1);
    rows->line = line;
    rows->nsecs = nsecs;
    rows->reading.start();
}

void RowsLog::write(int rows, bool more)
{
    if (rows < 0)
        qCDebug(orvSql, "%s -- rows returned: not read, %s", qUtf8Printable(line), qUtf8Printable(elapsed(nsecs)));
    else
        qCDebug(orvSql, "%s -- rows returned: %d%s, %s, read in %s", qUtf8Printable(line), rows,
                more ? " read, any more not read yet" : "", qUtf8Printable(elapsed(nsecs)),
                qUtf8Printable(elapsed(reading.nsecsElapsed())));
    line.clear();
}

void DatabasePrivate::setError(const QSqlError &error)
{
    // Some drivers tell isOpen() the truth already; the library closes it anyway.
    if (sqlGenertor && db.isValid() && sqlGenertor->isConnectionLost(error)) {
        // The server ended the session: say so, and let the next open() connect
        // again instead of answering from a dead connection.
        lastError = QSqlError(QStringLiteral("The connection to the server is lost; open() connects again"),
                              error.databaseText().isEmpty() ? error.driverText() : error.databaseText(),
                              QSqlError::ConnectionError, error.nativeErrorCode());
        session.dropPrepared();
        db.close();
        // The server dropped the caller's transaction with the session.
        const bool inTransaction = transactionDepth > 0;
        transactionDepth = 0;
        transactionFailed = false;
        if (inTransaction)
            undoTransaction();
        return;
    }
    // Qt's SQLite driver labels every failed step a ConnectionError, a NOT NULL or
    // UNIQUE violation too; on a connection that is not lost it is the statement's.
    if (error.type() == QSqlError::ConnectionError && db.isOpen()) {
        lastError = QSqlError(error.driverText(), error.databaseText(), QSqlError::StatementError,
                              error.nativeErrorCode());
        return;
    }
    lastError = error;
}

bool DatabasePrivate::checkTransaction()
{
    if (transactionDepth == 0 || !transactionFailed)
        return true;
    lastError = QSqlError(QStringLiteral("The transaction has failed: a save in it failed (%1); roll it back "
                                         "(rollback(), or commit(), which rolls it back) before saving again")
                                  .arg(transactionError.text()),
                          QString(), QSqlError::TransactionError, transactionError.nativeErrorCode());
    qCWarning(orvTable, "%s", qPrintable(lastError.text()));
    return false;
}

void DatabasePrivate::endCallerSave(bool failed)
{
    if (failed) {
        if (transactionDepth > 0) {
            transactionFailed = true;
            transactionError = lastError;
        }
        session.restoreRows();
    }
    session.end();
    if (transactionDepth == 0)
        undoTransaction();
}

void DatabasePrivate::undoTransaction()
{
    // A save running now restores its rows itself when it ends.
    if (!session.isSaving())
        session.rollBackJournal();
}

void DatabasePrivate::setError(const QString &text, QSqlError::ErrorType type)
{
    lastError = QSqlError(text, QString(), type);
}

// Qt SQL registers the clean-up of its driver table when the table is first used,
// behind a flag no lock guards: threads making their first connections at once
// registered it twice, and at exit the two clean-ups registered each other again
// for ever. The first use is made here, by one thread.
static void useDriverTableOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { QSqlDatabase::drivers(); });
}

bool DatabasePrivate::open(bool update)
{
    Q_Q(Database);
    Q_UNUSED(update)
    useDriverTableOnce();

    // Only this attempt decides whether the database is new; a reopen must read the change log.
    isDatabaseNew = false;
    lastError = QSqlError();
    // Whether this call made the server database, which a failure then drops again.
    bool created = false;
    // Why making the database failed: another process may have made it first.
    QSqlError creationError;
    for (;;) {
        if (db.isOpen()) {
            readServerVersion();
            readSessionSettings();
            return true;
        }

        // Statements prepared before belong to no connection or to the old one.
        session.dropPrepared();
        if (db.isValid()) {
            // Reopening after close(): the new connection replaces the old one.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
        }
        // Nothing the last connection learnt holds for the new one.
        profile.reset();
        connectionName = QString::fromLatin1(q->metaObject()->className()) + QString::number(id);
        db = QSqlDatabase::addDatabase(driver, connectionName);
        db.setHostName(hostName);
        db.setPort(port);
        db.setDatabaseName(databaseName);
        db.setUserName(userName);
        db.setPassword(password);
        profile.lockTimeout = qMax(0, busyTimeout);
        db.setConnectOptions(sqlGenertor->connectOptions());

        if (sqlGenertor->createsDatabaseOnOpen(databaseName))
            isDatabaseNew = true;

        if (db.open()) {
            connectionOpened();
            readServerVersion();
            const QStringList session = sqlGenertor->sessionCommands();
            for (const QString &sql : session) {
                QSqlQuery query(db);
                if (!exec(query, sql))
                    qCWarning(orvSql, "Error executing sql command: %s; Command=%s",
                              lastError.text().toLatin1().constData(), sql.toUtf8().constData());
            }
            readSessionSettings();
            if (updateDatabase()) {
                lastError = QSqlError();
                return true;
            }
            // Half a migration is no schema to work on: the next open() decides again.
            this->session.dropPrepared();
            if (created)
                dropCreatedDatabase();
            db.close();
            transactionDepth = 0;
            return false;
        }

        const QSqlError error = db.lastError();
        // A database that is not there yet is made, which is no failure to warn of.
        if (!sqlGenertor->isMissingDatabaseError(error, databaseName)) {
            qCWarning(orvSql, "Could not connect to database, error = %s", error.text().toLocal8Bit().constData());
            lastError = error;
            return false;
        }
        if (creationError.isValid()) {
            // Nobody else made it either.
            qCWarning(orvSql, "Creating database error: %s", creationError.text().toLatin1().constData());
            lastError = creationError;
            return false;
        }

        qCInfo(orvSql, "Database %s does not exist yet: %s", qPrintable(databaseName),
               error.text().toLocal8Bit().constData());
        db.close();
        db.setDatabaseName(sqlGenertor->masterDatabaseName(databaseName));
        const bool ok = db.open();
        if (ok)
            connectionOpened();
        qCInfo(orvSql, "Creating database");
        if (!ok) {
            qCWarning(orvSql, "Unknown error detecting change logs, %s",
                      db.lastError().text().toLatin1().constData());
            lastError = db.lastError();
            return false;
        }

        bool made;
        {
            QSqlQuery query(db);
            made = exec(query, sqlGenertor->createDatabase(databaseName));
        }
        db.close();
        if (!made) {
            // Processes opening a new database at once all try to make it; connecting
            // again tells whether one of the others did.
            qCInfo(orvSql, "Creating database %s failed, connecting again: %s", qPrintable(databaseName),
                   lastError.text().toLocal8Bit().constData());
            creationError = lastError;
            continue;
        }

        created = true;
        isDatabaseNew = true;
        // The retry builds a new connection under the configured name.
    }
}

// open() made the server database and could not give it its schema: the empty
// database goes again, unless another process opening it at the same time has
// recorded a schema in it meanwhile, or is connected to it (the server then refuses).
// What the failure was stays in lastError.
void DatabasePrivate::dropCreatedDatabase()
{
    const QSqlError failure = lastError;
    if (transactionDepth > 0 && db.isOpen())
        driverTransaction(Rollback);
    transactionDepth = 0;
    const QString changeLogKey = sqlGenertor->nameKey(QLatin1String(changeLogTableName));
    bool unused = false;
    if (db.isOpen()) {
        QString changeLog;
        QSqlQuery tables(db);
        RowsLog tablesLog;
        unused = exec(tables, sqlGenertor->tablesCommand(), &tablesLog);
        int count = 0;
        for (; unused && tables.next(); ++count)
            if (sqlGenertor->nameKey(tables.value(0).toString()) == changeLogKey)
                changeLog = tables.value(0).toString();
        tablesLog.read(count);
        tables = QSqlQuery();
        if (unused && !changeLog.isEmpty()) {
            QSqlQuery rows(db);
            RowsLog rowsLog;
            unused = exec(rows, QStringLiteral("SELECT COUNT(*) FROM %1").arg(sqlGenertor->escapeIdentifier(changeLog)),
                          &rowsLog);
            const bool counted = unused && rows.next();
            rowsLog.read(counted ? 1 : 0);
            unused = counted && rows.value(0).toLongLong() == 0;
        }
    }
    session.dropPrepared();
    db.close();
    if (!unused) {
        qCWarning(orvSql, "Database %s, which this open() created, is kept: it may be in use",
                  qPrintable(databaseName));
        lastError = failure;
        return;
    }
    db.setDatabaseName(sqlGenertor->masterDatabaseName(databaseName));
    bool dropped = db.open();
    if (dropped) {
        QSqlQuery query(db);
        dropped = exec(query, sqlGenertor->dropDatabase(databaseName));
    } else {
        lastError = db.lastError();
    }
    if (dropped)
        qCInfo(orvSql, "Dropped database %s again, which this open() created", qPrintable(databaseName));
    else
        qCWarning(orvSql, "Could not drop database %s, which this open() created: %s",
                  qPrintable(databaseName), lastError.text().toLocal8Bit().constData());
    db.close();
    db.setDatabaseName(databaseName);
    lastError = failure;
}

// The generator writes some statements for the server's version, which it reads in
// the profile; it cannot ask the server itself.
void DatabasePrivate::readServerVersion()
{
    const QString sql = sqlGenertor->serverVersionCommand();
    if (sql.isEmpty())
        return;
    QSqlQuery query(db);
    RowsLog log;
    const bool ok = exec(query, sql, &log) && query.next();
    log.read(ok ? 1 : 0);
    if (ok)
        profile.version = QVersionNumber::fromString(query.value(0).toString());
    else
        qCWarning(orvSql, "Could not read the server version: %s; Command=%s",
                  query.lastError().text().toLatin1().constData(), sql.toUtf8().constData());
}

bool DatabasePrivate::exec(QSqlQuery &query, const QString &sql, RowsLog *rows)
{
    return execute(&query, SqlStatement{ sql, {}, QString() }, Direct, rows);
}

bool DatabasePrivate::execute(QSqlQuery *query, const SqlStatement &statement, ExecMode mode, RowsLog *rows)
{
    QElapsedTimer timer;
    // Preparing runs nothing: the run that binds its values is logged.
    const bool log = mode != PrepareOnly && orvSql().isDebugEnabled();
    if (log)
        timer.start();
    bool ok = false;
    if (!statement.error.isEmpty()) {
        // A value that can't be bound fails the statement before the server sees it.
        setError(statement.error, QSqlError::StatementError);
        saveError = lastError;
        return false;
    }
    QString enter, leave;
    const bool resettle = mode != Application && mode != Control && query
            && sqlGenertor->statementSettings(db.driver(), profile.openedSettings, &enter, &leave);
    if (resettle) {
        // The restoring statement would discard the rest of a result read row by
        // row: this one is read whole.
        query->setForwardOnly(false);
        if (!runSetting(enter)) {
            saveError = lastError;
            return false;
        }
        if (log)
            timer.start();
    }
    if (mode == Control && query->lastQuery() == statement.text) {
        // Transaction control prepared before.
        ok = query->exec();
    } else if (mode == Direct || mode == Application || mode == Control) {
        ok = query->exec(statement.text);
    } else if (mode == PrepareOnly) {
        ok = query->prepare(statement.text);
    } else {
        ok = mode != Prepare || query->prepare(statement.text);
        for (int i = 0; ok && i < statement.values.size(); ++i)
            query->bindValue(i, statement.values.at(i));
        ok = ok && query->exec();
    }
    if (log)
        logStatement(*query, statement, ok, timer.nsecsElapsed(), rows, mode == Control);
    // After a failure within a transaction the restoring SET LOCAL fails too: the
    // setting ends with the transaction. Once the statement ran, a session left with
    // a setting it did not choose fails the statement.
    if (resettle && !runSetting(leave, ok) && ok) {
        saveError = lastError;
        return false;
    }
    if (ok) {
        // Rows of a save run this once each: a fresh QSqlError costs an allocation.
        if (lastError.isValid())
            lastError = QSqlError();
        return true;
    }
    if (statement.error.isEmpty())
        setError(query->lastError());
    saveError = lastError;
    return false;
}

bool DatabasePrivate::runLogged(QSqlQuery &query, const QString &sql, RowsLog *rows)
{
    const bool log = orvSql().isDebugEnabled();
    QElapsedTimer timer;
    if (log)
        timer.start();
    const bool ok = query.exec(sql);
    if (log)
        logStatement(query, SqlStatement{ sql, {}, QString() }, ok, timer.nsecsElapsed(), rows);
    return ok;
}

bool DatabasePrivate::driverTransaction(TransactionStep step)
{
    const bool log = orvSql().isDebugEnabled();
    QElapsedTimer timer;
    if (log)
        timer.start();
    const bool ok = step == Begin ? db.transaction() : step == Commit ? db.commit() : db.rollback();
    if (log) {
        // What the driver sends, or does through its client library's own call.
        static const char *const texts[] = { "BEGIN", "COMMIT", "ROLLBACK" };
        if (ok)
            qCDebug(orvSql, "%s -- %s", texts[step], qUtf8Printable(elapsed(timer.nsecsElapsed())));
        else
            qCDebug(orvSql, "%s -- failed after %s: %s", texts[step], qUtf8Printable(elapsed(timer.nsecsElapsed())),
                    qUtf8Printable(db.lastError().text()));
    }
    return ok;
}

bool DatabasePrivate::runSetting(const QString &sql, bool report)
{
    QSqlQuery query(db);
    const bool ok = runLogged(query, sql);
    if (ok || !report)
        return ok;
    setError(query.lastError());
    qCWarning(orvSql, "Could not set the session's settings for a statement: %s; Command=%s",
              qPrintable(lastError.text()), qPrintable(sql));
    return false;
}

void DatabasePrivate::connectionOpened()
{
    profile.openedSettings = sqlGenertor->openedSettings(db.driver());
}

QSqlQuery DatabasePrivate::run(const SqlStatement &statement, bool *ok, bool forwardOnly)
{
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    const bool done = execute(&query, statement, Application);
    if (!done)
        qCWarning(orvSql, "Error executing sql command: %s; Command=%s",
                  lastError.text().toLatin1().constData(), statement.text.toUtf8().constData());
    if (ok)
        *ok = done;
    return query;
}

bool DatabasePrivate::readColumnForms()
{
    const QString sql = sqlGenertor->columnFormsCommand();
    if (sql.isEmpty())
        return true;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    RowsLog log;
    if (!exec(query, sql, &log)) {
        qCWarning(orvSql, "Could not read the forms of the columns: %s; Command=%s",
                  qPrintable(lastError.text()), qPrintable(sql));
        return false;
    }
    QList<QVariantList> rows;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    log.read(rows.size());
    profile.setColumnForms(sqlGenertor->columnKeys(rows));
    return true;
}

void DatabasePrivate::readSessionSettings()
{
    const QString sql = sqlGenertor->sessionSettingsCommand();
    if (sql.isEmpty())
        return;
    // As the session stands: the statement settings of execute() would change what it reads.
    QSqlQuery query(db);
    RowsLog log;
    const bool ok = runLogged(query, sql, &log) && query.next();
    log.read(ok ? 1 : 0);
    if (ok)
        sqlGenertor->readSessionSettings(query.value(0), &profile);
    else
        qCWarning(orvSql, "Could not read the session's settings: %s; Command=%s",
                  query.lastError().text().toLatin1().constData(), sql.toUtf8().constData());
}

namespace {

// Rows and sets find a database's store through this, registered while the library
// loads.
const bool rowStoreInstalled = [] {
    RowStore::install(RowStore::Hooks{ [](Database *db) -> RowStore * { return DatabasePrivate::get(db); },
                                       &SaveSession::rowDestroyed });
    return true;
}();

} // namespace

bool Statements::run(Database *db, QSqlQuery *query, const SqlStatement &statement, RowsLog *rows)
{
    return DatabasePrivate::get(db)->execute(query, statement,
                                             statement.values.isEmpty() ? DatabasePrivate::Direct
                                                                        : DatabasePrivate::Prepare,
                                             rows);
}

bool Statements::backslashEscapes(Database *db)
{
    const DatabasePrivate *d = DatabasePrivate::get(db);
    const QString driver = d->db.driverName();
    return (driver == QLatin1String("QMYSQL") && !d->profile.noBackslashEscapes)
            || (driver == QLatin1String("QPSQL") && !d->profile.standardStrings);
}

bool Statements::runApplication(Database *db, QSqlQuery *query, const SqlStatement &statement, RowsLog *rows)
{
    DatabasePrivate *d = DatabasePrivate::get(db);
    // With values, under the settings Qt's driver escapes them for, as the library's
    // own statements: a value stays a value whatever SET the application ran since.
    const bool ok = d->execute(query, statement,
                               statement.values.isEmpty() ? DatabasePrivate::Application
                                                          : DatabasePrivate::Prepare,
                               rows);
    if (!ok)
        qCWarning(orvSql, "Error executing sql command: %s; Command=%s",
                  d->lastError.text().toLatin1().constData(), statement.text.toUtf8().constData());
    return ok;
}

QSqlError Statements::driverFailed(Database *db, const QSqlError &error)
{
    DatabasePrivate *d = DatabasePrivate::get(db);
    d->setError(error);
    return d->lastError;
}

void Statements::setLastError(Database *db, const QSqlError &error)
{
    DatabasePrivate::get(db)->lastError = error;
}

void DatabasePrivate::addSet(TableSetBase *set)
{
    tableSets.insert(set);
}

void DatabasePrivate::removeSet(TableSetBase *set)
{
    tableSets.remove(set);
}

QString DatabasePrivate::tableToSave(const Table *row)
{
    Q_Q(Database);
    if (!sqlGenertor || !db.isOpen()) {
        setError(QStringLiteral("The database is not open: call open() before saveChanges()"),
                 QSqlError::ConnectionError);
        qCWarning(orvTable, "%s", qPrintable(lastError.text()));
        return QString();
    }
    const QString tableName = tableNameOf(row->metaObject());
    if (tableName.isEmpty()) {
        setError(QStringLiteral("Table::save: class %1 is not a table of the database %2")
                         .arg(QString::fromLatin1(row->metaObject()->className()),
                              QString::fromLatin1(q->metaObject()->className())));
        qCWarning(orvTable, "%s", qPrintable(lastError.text()));
    }
    return tableName;
}

bool DatabasePrivate::isCallerSave() const
{
    return transactionDepth > 0 && !session.isSaving();
}

bool DatabasePrivate::beginCallerSave()
{
    if (!checkTransaction())
        return false;
    session.begin(true);
    return true;
}

void DatabasePrivate::remember(Table *row, Table *master)
{
    session.remember(row, master);
}

void DatabasePrivate::reserve(int rows)
{
    session.reserve(rows);
}

int DatabasePrivate::batchRows() const
{
    return sqlGenertor ? sqlGenertor->batchRows() : 1;
}

int DatabasePrivate::updateBatchRows() const
{
    return sqlGenertor ? sqlGenertor->updateBatchRows() : 1;
}

int DatabasePrivate::writeRow(Table *row, const QString &tableName)
{
    const int n = session.saveRow(row, tableName);
    if (n >= 0) {
        ++savedRows;
        reportProgress(false);
    }
    return n;
}

int DatabasePrivate::writeBatch(const QVector<Table *> &rows, const QString &tableName)
{
    const int n = session.saveBatch(rows, tableName);
    if (n >= 0) {
        savedRows += rows.size();
        reportProgress(true);
    }
    return n;
}

void DatabasePrivate::hold(TableSetBase *set, const QList<Table *> &listed, const QList<Table *> &saved)
{
    session.hold(set, listed, saved);
}

QString DatabasePrivate::tableNameOf(const QMetaObject *metaObject)
{
    auto it = tableNames.constFind(metaObject);
    if (it == tableNames.constEnd()) {
        Q_Q(Database);
        it = tableNames.insert(metaObject, q->tableName(QString::fromLatin1(metaObject->className())));
    }
    return it.value();
}

Database::Database(QObject *parent)
    : QObject(parent), d_ptr(new DatabasePrivate(this))
{
}

Database::Database(const Database &other)
    : QObject(other.parent()), d_ptr(new DatabasePrivate(this))
{
    setDriver(other.driver());
    setHostName(other.hostName());
    setPort(other.port());
    setDatabaseName(other.databaseName());
    setUserName(other.userName());
    setPassword(other.password());
}

Database::Database(const QSqlDatabase &other)
    : QObject(nullptr), d_ptr(new DatabasePrivate(this))
{
    setHostName(other.hostName());
    setPort(other.port());
    setDatabaseName(other.databaseName());
    setUserName(other.userName());
    setPassword(other.password());
}

Database::~Database()
{
    Q_D(Database);
    d->session.dropPrepared();
    if (d->db.isOpen())
        d->db.close();
    // Release the named connection too, so that databases opened and dropped over a
    // long run leave no drivers behind.
    const QString name = d->db.isValid() ? d->db.connectionName() : QString();
    d->db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
    // The table sets die with this object, after it; they must not look back.
    for (TableSetBase *t : qAsConst(d->tableSets))
        SetState::databaseGone(t);
    delete d_ptr;
}

QString Database::databaseName() const { return d_func()->databaseName; }
QString Database::hostName() const { return d_func()->hostName; }
int Database::port() const { return d_func()->port; }
QString Database::userName() const { return d_func()->userName; }
QString Database::password() const { return d_func()->password; }
QString Database::connectionName() const { return d_func()->connectionName; }
QString Database::driver() const { return d_func()->driver; }

void Database::setDatabaseName(QString databaseName) { d_func()->databaseName = databaseName; }
void Database::setHostName(QString hostName) { d_func()->hostName = hostName; }
void Database::setPort(int port) { d_func()->port = port; }
void Database::setUserName(QString userName) { d_func()->userName = userName; }
void Database::setPassword(QString password) { d_func()->password = password; }
void Database::setConnectionName(QString connectionName) { d_func()->connectionName = connectionName; }
void Database::setDriver(QString driver) { d_func()->driver = driver.toUpper(); }

int Database::busyTimeout() const { return d_func()->busyTimeout; }
void Database::setBusyTimeout(int msecs) { d_func()->busyTimeout = msecs; }

DatabaseModel Database::model() const
{
    return d_func()->currentModel;
}

QString Database::tableName(QString className)
{
    Q_D(Database);
    // Served from the class map of this database; equal to a model look-up.
    auto it = d->tables.constFind(className);
    if (it != d->tables.constEnd())
        return it.value();
    TableModel *t = d->currentModel.tableByClassName(className);
    return t ? t->name() : QString();
}

SqlGeneratorBase *Database::sqlGenerator() const
{
    return d_func()->sqlGenertor;
}

SqlGeneratorBase *Database::sqlGenertor() const
{
    return d_func()->sqlGenertor;
}

QSqlDatabase Database::database()
{
    return d_func()->db;
}

bool Database::open()
{
    return open(true);
}

bool Database::open(bool updateDatabase)
{
    Q_D(Database);
    // A failure of this opening is news, even when the last one failed alike.
    d->lastError = QSqlError();
    // One generator per object, made again only for another driver. What the
    // connection learns of the server (version, session settings, column forms) is
    // the connection's profile, which the generator reads and every opening fills.
    if (!d->sqlGenertor || d->generatorDriver != d->driver) {
        SqlGeneratorBase *generator = SqlDialects::create(d->driver, this);
        if (!generator) {
            // A generator made for an earlier driver stays; nothing is opened.
            qCWarning(orvSql, "Sql generator for driver %s not found", d->driver.toLatin1().constData());
            d->setError(QStringLiteral("Sql generator for driver \"%1\" not found; the supported drivers are %2")
                                .arg(d->driver, SqlDialects::driverNames().join(QStringLiteral(", "))),
                        QSqlError::ConnectionError);
            return false;
        }
        d->session.dropPrepared();
        delete d->sqlGenertor;
        d->sqlGenertor = generator;
        d->generatorDriver = d->driver;
        generator->setProfile(&d->profile);
    }
    d->sqlGenertor->setModel(d->currentModel);

    d->opening = true;
    const bool ok = d->open(updateDatabase);
    d->opening = false;
    if (!ok)
        return false;
    Q_EMIT opened();
    return true;
}

void Database::close()
{
    Q_D(Database);
    d->session.dropPrepared();
    d->db.close();
    // The server drops an open transaction with the session, and its rows are as
    // they were before it.
    const bool inTransaction = d->transactionDepth > 0;
    d->transactionDepth = 0;
    d->transactionFailed = false;
    if (inTransaction)
        d->undoTransaction();
}

bool Database::isOpen() const
{
    // A connection found lost has been closed already.
    return d_func()->db.isOpen();
}

QSqlError Database::lastError() const
{
    return d_func()->lastError;
}

QSqlQuery Database::exec(QString sql)
{
    Q_D(Database);
    return d->run(SqlStatement{ sql, {}, QString() });
}

QVector<QVariantMap> Database::queryRows(const QString &sql, const QVariantList &values, bool *ok)
{
    return applicationRows(Statements::applicationStatement(sql, values, Statements::backslashEscapes(this)), ok);
}

QVector<QVariantMap> Database::queryRows(const QString &sql, const QVariantMap &values, bool *ok)
{
    return applicationRows(Statements::applicationStatement(sql, values, Statements::backslashEscapes(this)), ok);
}

QVector<QVariantMap> Database::applicationRows(const SqlStatement &statement, bool *ok)
{
    Q_D(Database);
    QVector<QVariantMap> rows;
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    RowsLog log;
    bool done = Statements::runApplication(this, &query, statement, &log);
    if (done && query.isSelect()) {
        const QSqlRecord record = query.record();
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names.append(record.fieldName(i));
        while (query.next()) {
            QVariantMap row;
            for (int i = 0; i < names.size(); ++i)
                row.insert(names.at(i), query.value(i));
            rows.append(row);
        }
        log.read(rows.size());
        // A result that broke off while it was read is no result.
        if (query.lastError().isValid()) {
            Statements::driverFailed(this, query.lastError());
            rows.clear();
            done = false;
        }
    }
    if (ok)
        *ok = done;
    return rows;
}

bool Database::transaction()
{
    Q_D(Database);
    if (d->transactionDepth > 0)
        return false;
    // Qt begins with a plain BEGIN; a dialect may need its own, on the same connection.
    const QString begin = d->sqlGenertor && d->db.isOpen() ? d->sqlGenertor->beginTransactionCommand()
                                                           : QString();
    if (!begin.isEmpty()) {
        // Prepared once per connection: every save begins with it.
        QSqlQuery *query = d->session.prepared(begin);
        if (!query || !d->execute(query, SqlStatement{ begin, {}, QString() }, DatabasePrivate::Control))
            return false;
    } else if (!d->driverTransaction(DatabasePrivate::Begin)) {
        d->setError(d->db.lastError());
        return false;
    }
    ++d->transactionDepth;
    d->transactionFailed = false;
    return true;
}

bool Database::commit()
{
    Q_D(Database);
    if (d->transactionDepth == 0)
        return false;
    --d->transactionDepth;
    if (d->transactionFailed) {
        // Committing would keep the statements before the failure and lose the rest.
        d->transactionFailed = false;
        d->driverTransaction(DatabasePrivate::Rollback);
        d->undoTransaction();
        d->setError(QSqlError(QStringLiteral("The transaction is rolled back: a saveChanges() in it failed"),
                              d->transactionError.text(), QSqlError::TransactionError,
                              d->transactionError.nativeErrorCode()));
        qCWarning(orvSql, "%s", qPrintable(d->lastError.text()));
        return false;
    }
    if (!d->driverTransaction(DatabasePrivate::Commit)) {
        const QSqlError error = d->db.lastError();
        // Where the engine keeps the transaction open after a failed COMMIT, nothing of
        // it may stay either: the rows are to be saved again.
        d->driverTransaction(DatabasePrivate::Rollback);
        d->undoTransaction();
        d->setError(error);
        qCWarning(orvSql, "Could not commit: %s", qPrintable(d->lastError.text()));
        return false;
    }
    // The saves in it stand now.
    d->session.commitJournal();
    return true;
}

bool Database::rollback()
{
    Q_D(Database);
    if (d->transactionDepth == 0)
        return false;
    --d->transactionDepth;
    d->transactionFailed = false;
    const bool ok = d->driverTransaction(DatabasePrivate::Rollback);
    const QSqlError error = d->db.lastError();
    // The database holds nothing of the saves in it: their rows are as before them.
    d->undoTransaction();
    if (!ok) {
        d->setError(error);
        return false;
    }
    return true;
}

int Database::saveChanges(bool cleanUp)
{
    Q_D(Database);

    d->lastError = QSqlError();
    // A save inside another (a setter saving) is part of that one.
    if (!d->session.isSaving() && !d->checkTransaction())
        return -1;

    // One transaction for the whole save unless somebody else owns one already;
    // a failure then undoes the rows' bookkeeping as well as their statements. A
    // database that is not open has nothing to begin; a row to save says so.
    // A save with nothing to write takes no lock (SQLite's is the whole file's, and a
    // read-only file has none to give).
    bool pending = false;
    for (TableSetBase *ts : qAsConst(d->tableSets))
        pending = pending || SetState::hasPending(ts);
    const bool own = pending && d->db.isOpen() && d->transactionDepth == 0;
    if (own && !transaction()) {
        // Without it, the statements of a save that then failed would stay.
        qCWarning(orvSql, "Could not begin the save's transaction: %s", qPrintable(d->lastError.text()));
        return -1;
    }
    // Inside the caller's transaction the rows' bookkeeping waits for its end: the
    // journal is kept until then.
    const bool keep = !own && d->transactionDepth > 0;
    const bool outer = !d->session.begin(keep);
    // The progress of the outermost save; a nested one counts into it.
    if (!outer) {
        d->savedRows = d->reportedRows = d->expectedRows = 0;
        if (pending)
            for (TableSetBase *ts : qAsConst(d->tableSets))
                if (SetState::hasPending(ts))
                    d->expectedRows += SetState::rows(ts).size();
    }

    int rowsAffected = 0;
    bool failed = false;
    const QVector<TableSetBase *> sets = d->session.orderedSets(d->tableSets);
    for (TableSetBase *ts : sets) {
        // Clean-up waits until every set is written.
        const int n = ts->save(this, false);
        if (n < 0) {
            failed = true;
            break;
        }
        rowsAffected += n;
    }

    if (own) {
        if (failed) {
            const QSqlError error = d->lastError;
            rollback();
            d->lastError = error;
        } else if (!commit()) {
            // commit() rolled back.
            failed = true;
        }
    } else if (failed && d->transactionDepth > 0) {
        d->transactionFailed = true;
        d->transactionError = d->lastError;
    }

    if (failed) {
        if (!outer)
            d->session.restoreRows();
    } else if (cleanUp) {
        // Inside the caller's transaction the released rows live until it commits.
        RowStore *holder = d->session.isKept() ? d : nullptr;
        for (TableSetBase *ts : sets)
            SetState::releaseSaved(ts, holder);
    }

    if (!outer) {
        d->session.end();
        // The connection was lost, and the caller's transaction with it.
        if (keep && d->transactionDepth == 0)
            d->undoTransaction();
    }
    if (failed)
        return -1;
    d->lastError = QSqlError();
    if (!outer && !d->opening) {
        if (d->savedRows > 0 && (d->savedRows != d->reportedRows || d->expectedRows != d->savedRows)) {
            d->expectedRows = d->savedRows;
            d->reportProgress(true);
        }
        Q_EMIT saved(rowsAffected);
    }
    return rowsAffected;
}

int Database::save(bool cleanUp)
{
    return saveChanges(cleanUp);
}

void Database::cleanUp()
{
    Q_D(Database);
    for (TableSetBase *ts : qAsConst(d->tableSets))
        ts->clearChilds();
}

void Database::databaseUpdated(QString oldVersion, QString newVersion)
{
    Q_UNUSED(oldVersion)
    Q_UNUSED(newVersion)
}

} // namespace Orv
