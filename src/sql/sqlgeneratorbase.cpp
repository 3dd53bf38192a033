// SPDX-License-Identifier: MIT
// The generator's state (model, the server profile it reads, lock timeout),
// identifiers and the settings and commands a connection asks of its dialect.
#include "sqlgeneratorbase.h"
#include "sqlgeneratorbase_p.h"
#include "serverprofile_p.h"

#include <QtCore/QSet>
#include <QtSql/QSqlError>

#include "tablemodel.h"

namespace Orv {

SqlGeneratorBase::SqlGeneratorBase(QObject *parent)
    : QObject(parent), _profile(new ServerProfile), _ownProfile(_profile)
{
}

SqlGeneratorBase::~SqlGeneratorBase()
{
    delete _ownProfile;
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
    return QString();
}

QVersionNumber SqlGeneratorBase::serverVersion() const
{
    return _profile->version;
}

void SqlGeneratorBase::setServerVersion(const QVersionNumber &version)
{
    _profile->version = version;
}

QString SqlGeneratorBase::masterDatabaseName(QString databaseName)
{
    Q_UNUSED(databaseName)
    return QString();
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

// The schema statements write table and column names bare; this is the name the
// server lists such a declaration under, in QSqlDatabase::tables() and records.
QString SqlGeneratorBase::catalogName(const QString &declaredName) const
{
    return declaredName;
}

// Whether opening a connection to databaseName makes the database, so that it is
// new without having been missing; servers refuse the connection instead.
bool SqlGeneratorBase::createsDatabaseOnOpen(const QString &databaseName) const
{
    Q_UNUSED(databaseName)
    return false;
}

// Whether a failed opening failed only because the database is not there yet, so
// that creating it through masterDatabaseName() is worth a try.
bool SqlGeneratorBase::isMissingDatabaseError(const QSqlError &error,
                                              const QString &databaseName) const
{
    Q_UNUSED(error)
    Q_UNUSED(databaseName)
    return false;
}

// Whether a failed statement failed because the server connection is gone, so
// that the connection must be made again before anything else can run. Not from
// the error type: Qt's SQLite driver gives a failed step as a ConnectionError.
bool SqlGeneratorBase::isConnectionLost(const QSqlError &error) const
{
    Q_UNUSED(error)
    return false;
}

QString SqlGeneratorBase::createDatabase(const QString &databaseName) const
{
    // The name comes from the settings; quoted, it can only ever name a database.
    return QLatin1String("CREATE DATABASE ") + escapeIdentifier(databaseName);
}

QString SqlGeneratorBase::dropDatabase(const QString &databaseName) const
{
    return QLatin1String("DROP DATABASE ") + escapeIdentifier(databaseName);
}

QString SqlGeneratorBase::beginTransactionCommand() const
{
    return QString();
}

QString SqlGeneratorBase::schemaLockCommand() const
{
    return QString();
}

QString SqlGeneratorBase::schemaUnlockCommand() const
{
    return QString();
}

bool SqlGeneratorBase::isSchemaConflict(const QSqlError &error) const
{
    Q_UNUSED(error)
    return false;
}

QString SqlGeneratorBase::connectOptions() const
{
    return QString();
}

QStringList SqlGeneratorBase::sessionCommands() const
{
    return QStringList();
}

int SqlGeneratorBase::lockTimeout() const
{
    return _lockTimeout;
}

void SqlGeneratorBase::setLockTimeout(int msecs)
{
    _lockTimeout = qMax(0, msecs);
}

QString SqlGeneratorBase::tablesCommand() const
{
    return QStringLiteral("SELECT table_name FROM information_schema.tables "
                          "WHERE table_type = 'BASE TABLE'");
}

QString SqlGeneratorBase::columnsCommand(const QString &catalogTable) const
{
    return QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(escapeIdentifier(catalogTable));
}

QString SqlGeneratorBase::nameKey(const QString &name) const
{
    return catalogName(name);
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

QString SqlGeneratorBase::schemaIdentifier(const QString &name) const
{
    return escapeIdentifier(catalogName(name));
}

bool SqlGeneratorBase::rewritesTable(TableModel *oldTable, TableModel *newTable) const
{
    Q_UNUSED(oldTable)
    Q_UNUSED(newTable)
    return false;
}

QString SqlGeneratorBase::sessionSettingsCommand() const
{
    return QString();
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
