// SPDX-License-Identifier: MIT
// The generator's model and the server profile it reads, its features, identifiers,
// and the settings and commands a connection asks of its dialect.
#include "sqlgeneratorbase.h"
#include "sqlgeneratorbase_p.h"
#include "serverprofile_p.h"
#include "sqlschemawriter.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtSql/QSqlError>

#include "tablemodel.h"

namespace Orv {

SqlGeneratorBase::SqlGeneratorBase(QObject *parent)
    : QObject(parent), _profile(new ServerProfile), _ownProfile(_profile),
      _schema(new SqlSchemaWriter(this))
{
}

SqlGeneratorBase::~SqlGeneratorBase()
{
    delete _schema;
    delete _ownProfile;
}

bool SqlGeneratorBase::hasFeature(Feature feature) const
{
    return _features & (quint32(1) << feature);
}

void SqlGeneratorBase::setFeature(Feature feature, bool on)
{
    if (on)
        _features |= quint32(1) << feature;
    else
        _features &= ~(quint32(1) << feature);
}

void SqlGeneratorBase::setSchemaWriter(SqlSchemaWriter *writer)
{
    if (!writer || writer == _schema)
        return;
    delete _schema;
    _schema = writer;
}

void SqlGeneratorBase::setProfile(ServerProfile *profile)
{
    _profile = profile ? profile : _ownProfile;
}

DatabaseModel SqlGeneratorBase::model() const
{
    return _model;
}

void SqlGeneratorBase::setModel(const DatabaseModel &model)
{
    _model = model;
}

QString SqlGeneratorBase::serverVersionCommand() const
{
    return _policy.serverVersionCommand;
}

QVersionNumber SqlGeneratorBase::serverVersion() const
{
    return _profile->version;
}

void SqlGeneratorBase::setServerVersion(const QVersionNumber &version)
{
    _profile->version = version;
}

// An ODBC connection string names the database among its other parts; without it the
// server connects to the login's default database.
QString SqlGeneratorBase::masterDatabaseName(QString databaseName)
{
    if (!hasFeature(ConnectionStringDatabase))
        return _policy.masterDatabaseName;
    return databaseName.replace(QRegularExpression(QStringLiteral("DATABASE\\=(\\w+)"),
                                                   QRegularExpression::CaseInsensitiveOption),
                                QStringLiteral("DATABASE="));
}

QString SqlGeneratorBase::escapeIdentifier(const QString &name) const
{
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

// Words that a bare name could be taken for on one of the servers: the reserved
// words of standard SQL that SQLite, PostgreSQL and MySQL share or add. Quoting a
// name that didn't need it is harmless, as long as every statement does it alike.
bool SqlGeneratorBase::isKeyword(const QString &name) const
{
    static const QSet<QString> words = [] {
        static const char *const list[] = {
            "accessible", "add", "all", "alter", "analyse", "analyze", "and", "any", "array",
            "as", "asc", "asymmetric", "authorization", "before", "between", "bigint", "binary",
            "blob", "both", "by", "call", "cascade", "case", "cast", "change", "char",
            "character", "check", "collate", "column", "condition", "constraint", "continue",
            "convert", "create", "cross", "current", "current_catalog", "current_date",
            "current_role", "current_schema", "current_time", "current_timestamp",
            "current_user", "cursor", "database", "databases", "day_hour", "dec", "decimal",
            "declare", "default", "deferrable", "delayed", "delete", "desc", "describe",
            "distinct", "distinctrow", "div", "do", "double", "drop", "dual", "each", "else",
            "elseif", "enclosed", "end", "escape", "escaped", "except", "exists", "exit",
            "explain", "false", "fetch", "float", "for", "force", "foreign", "freeze", "from",
            "full", "fulltext", "function", "glob", "grant", "group", "having", "if", "ignore",
            "ilike", "in", "index", "initially", "inner", "inout", "insert", "int", "integer",
            "intersect", "interval", "into", "is", "isnull", "join", "key", "keys", "kill",
            "lateral", "leading", "leave", "left", "like", "limit", "lines", "load",
            "localtime", "localtimestamp", "lock", "long", "loop", "match", "mod", "modifies",
            "natural", "not", "notnull", "null", "numeric", "of", "offset", "on", "only",
            "optimize", "option", "or", "order", "out", "outer", "over", "partition",
            "placing", "precision", "primary", "procedure", "purge", "range", "read", "reads",
            "real", "recursive", "references", "regexp", "release", "rename", "repeat",
            "replace", "require", "restrict", "return", "returning", "revoke", "right",
            "rlike", "row", "rows", "schema", "schemas", "select", "session_user", "set",
            "show", "similar", "smallint", "some", "spatial", "sql", "symmetric", "table",
            "terminated", "then", "to", "trailing", "transaction", "trigger", "true", "undo",
            "union", "unique", "unlock", "unsigned", "update", "usage", "use", "user",
            "using", "values", "varbinary", "varchar", "variadic", "verbose", "when", "where",
            "while", "window", "with", "write", "xor", "zerofill"
        };
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QLatin1String(w));
        return set;
    }();
    return words.contains(name.toLower());
}

QString SqlGeneratorBase::quotedName(const QString &name) const
{
    bool plain = !name.isEmpty() && !name.at(0).isDigit();
    for (int i = 0; plain && i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    return plain && !isKeyword(name) ? name : escapeIdentifier(catalogName(name));
}

// A table of the model as the query commands name it, quoted.
QString SqlGeneratorBase::tableReference(const QString &tableName) const
{
    return escapeIdentifier(tableName);
}

QString SqlGeneratorBase::recordAlias(const QString &tableName, const QString &fieldName) const
{
    return QStringLiteral("[%1.%2]").arg(tableName, fieldName);
}

// Whether opening a connection to databaseName makes the database, so that it is
// new without having been missing; servers refuse the connection instead.
bool SqlGeneratorBase::createsDatabaseOnOpen(const QString &databaseName) const
{
    return hasFeature(CreatesDatabaseOnOpen) && !QFile::exists(databaseName);
}

// Whether a failed opening failed only because the database is not there yet, so
// that creating it through masterDatabaseName() is worth a try; whether a failed
// statement failed because the server connection is gone, so that the connection
// must be made again before anything else can run (not from the error type: Qt's
// SQLite driver gives a failed step as a ConnectionError); whether a schema
// statement met another session's change.
SqlGeneratorBase::ErrorKinds SqlGeneratorBase::classifyError(const QSqlError &error,
                                                             const QString &databaseName) const
{
    Q_UNUSED(error)
    Q_UNUSED(databaseName)
    return OtherError;
}

bool SqlGeneratorBase::isMissingDatabaseError(const QSqlError &error,
                                              const QString &databaseName) const
{
    return classifyError(error, databaseName).testFlag(MissingDatabase);
}

bool SqlGeneratorBase::isConnectionLost(const QSqlError &error) const
{
    return classifyError(error, QString()).testFlag(ConnectionLost);
}

bool SqlGeneratorBase::isSchemaConflict(const QSqlError &error) const
{
    return classifyError(error, QString()).testFlag(SchemaConflict);
}

QString SqlGeneratorBase::createDatabase(const QString &databaseName) const
{
    // The name comes from the settings; quoted, it can only ever name a database.
    return QLatin1String("CREATE DATABASE ") + escapeIdentifier(databaseName)
            + _policy.createDatabaseOptions;
}

QString SqlGeneratorBase::dropDatabase(const QString &databaseName) const
{
    return QLatin1String("DROP DATABASE ") + escapeIdentifier(databaseName);
}

QString SqlGeneratorBase::beginTransactionCommand() const
{
    return _policy.beginTransactionCommand;
}

QString SqlGeneratorBase::schemaLockCommand() const
{
    return lockWaitText(_policy.schemaLockCommand);
}

QString SqlGeneratorBase::schemaUnlockCommand() const
{
    return _policy.schemaUnlockCommand;
}

QString SqlGeneratorBase::connectOptions() const
{
    return lockWaitText(_policy.connectOptions);
}

QStringList SqlGeneratorBase::sessionCommands() const
{
    QStringList commands;
    commands.reserve(_policy.sessionCommands.size());
    for (const QString &format : _policy.sessionCommands)
        commands.append(lockWaitText(format));
    return commands;
}

QString SqlGeneratorBase::lockWaitText(const QString &format) const
{
    if (!format.contains(QLatin1Char('{')))
        return format;
    const int msecs = lockTimeout();
    QString text = format;
    text.replace(QLatin1String("{lockMs}"), QString::number(msecs));
    text.replace(QLatin1String("{lockSeconds}"), QString::number(qMax(1, (msecs + 999) / 1000)));
    text.replace(QLatin1String("{lockSecondsExact}"), QString::number(msecs / 1000.0, 'f', 3));
    return text;
}

int SqlGeneratorBase::lockTimeout() const
{
    return _profile->lockTimeout;
}

void SqlGeneratorBase::setLockTimeout(int msecs)
{
    _profile->lockTimeout = qMax(0, msecs);
}

// One statement for many rows spares each row the statement's own run; the policy
// says how many a dialect's server takes well.
int SqlGeneratorBase::batchRows() const
{
    return hasFeature(MultiRowInsert) ? qMax(1, _policy.batchRows) : 1;
}

int SqlGeneratorBase::updateBatchRows() const
{
    return hasFeature(UpdateByCase) ? qMax(1, _policy.updateBatchRows) : 1;
}

// More in one statement spares nothing more, and servers cap what one message holds:
// a session that ends on a larger one (MariaDB's max_allowed_packet) gets half of
// it, which leaves room for the statement's text and the protocol's lengths.
qint64 SqlGeneratorBase::batchBytes() const
{
    const qint64 most = qint64(16) << 20;
    const qlonglong maxPacket = _profile->maxPacket;
    return maxPacket > 0 ? qMin(most, qint64(maxPacket / 2)) : most;
}

QString SqlGeneratorBase::tablesCommand() const
{
    return _policy.tablesCommand;
}

QString SqlGeneratorBase::columnsCommand(const QString &catalogTable) const
{
    return QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(escapeIdentifier(catalogTable));
}

QString SqlGeneratorBase::columnKey(const QString &table, const QString &column) const
{
    return nameKey(table) + QLatin1Char('.') + nameKey(column);
}

QSet<QString> SqlGeneratorBase::columnKeys(const QList<QVariantList> &rows) const
{
    QSet<QString> keys;
    for (const QVariantList &row : rows)
        if (row.size() >= 2)
            keys.insert(columnKey(row.at(0).toString(), row.at(1).toString()));
    return keys;
}

QString SqlGeneratorBase::sessionSettingsCommand() const
{
    return _policy.sessionSettingsCommand;
}

void SqlGeneratorBase::readSessionSettings(const QVariant &value, ServerProfile *profile) const
{
    Q_UNUSED(value)
    Q_UNUSED(profile)
}

QByteArray SqlGeneratorBase::openedSettings(const QSqlDriver *driver) const
{
    Q_UNUSED(driver)
    return QByteArray();
}

bool SqlGeneratorBase::statementSettings(const QSqlDriver *driver, const QByteArray &opened,
                                         QString *enter, QString *leave) const
{
    Q_UNUSED(driver)
    Q_UNUSED(opened)
    Q_UNUSED(enter)
    Q_UNUSED(leave)
    return false;
}

void SqlGeneratorBase::replaceTableNames(QString &command)
{
    // Every name this pass changes is bracketed; record statements rarely hold one.
    if (!command.contains(QLatin1Char('[')))
        return;
    // The tables of this generator's database: models of other databases may be
    // read, or freed, on other threads meanwhile.
    const DatabaseModel models = _model;
    SqlText::editOutsideQuotes(command, [this, &models](QString &plain) {
        for (const TableModel *t : models) {
            if (t->className().isEmpty())
                continue;
            plain.replace(QLatin1Char('[') + t->className() + QLatin1Char(']'),
                          tableReference(t->name()));
        }
    });
}

} // namespace Orv
