// SPDX-License-Identifier: MIT
// The query builder: where, order, fields, joins and paging, and running its statements.
#include "querybase.h"
#include "querybase_p.h"

#include "database.h"
#include "databasemodel.h"
#include "sqlgeneratorbase.h"
#include "statements_p.h"
#include "tablemodel.h"

namespace Orv {

QueryPrivate::QueryPrivate(QueryBase *parent)
    : q_ptr(parent)
{
}

void QueryPrivate::copyFrom(const QueryPrivate &other)
{
    className = other.className;
    tableName = other.tableName;
    database = other.database;
    tableSet = other.tableSet;
    relations = other.relations;
    joins = other.joins;
    skip = other.skip;
    take = other.take;
    // Phrase assignment shares the trees; the other query keeps its own.
    orderPhrase = other.orderPhrase;
    fieldPhrase = other.fieldPhrase;
    wherePhrase = other.wherePhrase;
    groupFields = other.groupFields;
    having = other.having;
    aggregateOrder = other.aggregateOrder;
    distinct = other.distinct;
}

QueryBase::QueryBase(QObject *parent)
    : QObject(parent), d_ptr(new QueryPrivate(this))
{
}

QueryBase::QueryBase(Database *database, TableSetBase *tableSet, const char *className,
                     bool autoDelete)
    : QObject(database), d_ptr(new QueryPrivate(this)), m_autoDelete(autoDelete)
{
    Q_D(Query);
    d->database = database;
    d->tableSet = tableSet;
    d->className = QString::fromLatin1(className);

    if (!database) {
        qCWarning(orvQuery) << "Query of" << d->className << "has no database";
        return;
    }
    const TableModel *table = database->model().tableByClassName(d->className);
    if (table)
        d->tableName = table->name();
    else if (database->sqlGenertor())
        // Before any opening there is no model; the command says so when it runs.
        qCWarning(orvQuery) << "Class" << d->className << "is not a table of the database"
                            << database->metaObject()->className();
}

// A copy belongs to whoever made it, often a variable on the stack: it never
// deletes itself.
QueryBase::QueryBase(const QueryBase &other)
    : QObject(other.parent()), d_ptr(new QueryPrivate(this))
{
    d_ptr->copyFrom(*other.d_ptr);
}

QueryBase::~QueryBase()
{
    delete d_ptr;
}

QSqlError QueryBase::lastError() const
{
    return d_func()->lastError;
}

bool QueryBase::isUsable()
{
    Q_D(Query);
    // Without a table model there is nothing the generator could be asked for.
    if (!d->database) {
        fail(QSqlError(QStringLiteral("The query of %1 has no database").arg(d->className),
                       QString(), QSqlError::UnknownError));
        return false;
    }
    if (!d->database->sqlGenertor() || !d->database->isOpen()) {
        fail(QSqlError(QStringLiteral("The database is not open: call open() before running a query of %1")
                               .arg(d->className),
                       QString(), QSqlError::ConnectionError));
        return false;
    }
    if (d->tableName.isEmpty()) {
        fail(QSqlError(QStringLiteral("The class %1 is not a table of the database %2")
                               .arg(d->className, QString::fromLatin1(d->database->metaObject()->className())),
                       QString(), QSqlError::UnknownError));
        return false;
    }
    return true;
}

bool QueryBase::run(QSqlQuery &q, const std::function<QString(const SqlRenderContext &)> &render)
{
    Q_D(Query);
    // Joins reach the select through the context, which names their tables.
    const SqlStatement statement = d->joins.isEmpty()
            ? d->database->sqlGenertor()->bound(render)
            : d->database->sqlGenertor()->bound([&](const SqlRenderContext &context) {
                  SqlRenderContext joined = context;
                  joined.joins = &d->joins;
                  return render(joined);
              });
    if (Statements::run(d->database, &q, statement, &d->rowsLog)) {
        d->lastError = QSqlError();
        return true;
    }
    d->lastError = d->database->lastError();
    qCWarning(orvQuery, "Query failed: %s; Command=%s", qPrintable(d->lastError.text()),
              qPrintable(statement.text));
    return false;
}

void QueryBase::fail(const QSqlError &error)
{
    Q_D(Query);
    d->lastError = error;
    if (d->database)
        Statements::setLastError(d->database, error);
    qCWarning(orvQuery, "%s", qPrintable(error.text()));
}

void QueryBase::deleteLaterIfAuto()
{
    if (m_autoDelete)
        deleteLater();
}

void QueryBase::appendWhere(const ConditionalPhrase &ph)
{
    Q_D(Query);
    if (d->wherePhrase.data)
        d->wherePhrase = d->wherePhrase && ph;
    else
        d->wherePhrase = ph;
}

void QueryBase::replaceWhere(const ConditionalPhrase &ph)
{
    d_func()->wherePhrase = ph;
}

void QueryBase::appendOrder(const PhraseList &ph)
{
    d_func()->orderPhrase = ph;
}

void QueryBase::appendGroup(const PhraseList &ph)
{
    // Handles of their own on the nodes: a list gives its entries away when copied.
    for (PhraseData *d : qAsConst(ph.data)) {
        PhraseData::addRef(d);
        d_func()->groupFields.append(AbstractFieldPhrase(d));
    }
}

void QueryBase::appendHaving(const HavingPhrase &ph)
{
    d_func()->having.append(ph.comparisons);
}

void QueryBase::appendAggregateOrder(const AggregateTerm &term)
{
    d_func()->aggregateOrder.append(term);
}

void QueryBase::setDistinct(bool distinct)
{
    d_func()->distinct = distinct;
}

void QueryBase::appendFields(const PhraseList &ph)
{
    d_func()->fieldPhrase = ph;
}

void QueryBase::setSkip(int n)
{
    d_func()->skip = n;
}

void QueryBase::setTake(int n)
{
    d_func()->take = n;
}

void QueryBase::addJoin(const QString &className)
{
    addClassJoin(className, false);
}

void QueryBase::addOuterJoin(const QString &className)
{
    addClassJoin(className, true);
}

namespace {

// The tables of a query as its select names them: the main table, then each join's.
struct TableOccurrence
{
    const TableModel *table;
    QString name;
};

QVector<TableOccurrence> occurrences(const QueryPrivate *d, const DatabaseModel &model)
{
    QVector<TableOccurrence> list;
    list.append(TableOccurrence{model.tableByName(d->tableName), d->tableName});
    for (const SqlJoin &j : d->joins) {
        const TableModel *t = j.toMaster ? j.relation->masterTable : j.relation->slaveTable;
        list.append(TableOccurrence{t, j.alias.isEmpty() ? (t ? t->name() : QString()) : j.alias});
    }
    return list;
}

} // namespace

// The class is looked for among the masters and slaves of the main table first, then
// of the tables joined so far, in their order: a chain of joins reaches further.
void QueryBase::addClassJoin(const QString &className, bool outer)
{
    Q_D(Query);
    if (!d->database) {
        qCDebug(orvQuery) << "No relation between" << d->className << "and" << className;
        return;
    }
    DatabaseModel model = d->database->model();
    const QVector<TableOccurrence> tables = occurrences(d, model);
    for (const TableOccurrence &o : tables) {
        if (!o.table)
            continue;
        const QString fromClass = o.table->className();
        RelationModel *relation = model.relationByClassNames(fromClass, className);
        bool toMaster = false;
        if (!relation) {
            relation = model.relationByClassNames(className, fromClass);
            toMaster = true;
        }
        if (!relation)
            continue;
        // The same relation joined twice would repeat every row it joins.
        if (d->relations.contains(relation))
            return;
        d->addJoin(relation, toMaster, outer, o.name);
        return;
    }
    qCDebug(orvQuery) << "No relation between" << d->className << "and" << className;
}

void QueryBase::addMasterJoin(const QString &relationName, bool outer)
{
    Q_D(Query);
    if (d->database) {
        DatabaseModel model = d->database->model();
        const QVector<TableOccurrence> tables = occurrences(d, model);
        for (const TableOccurrence &o : tables) {
            if (!o.table)
                continue;
            const QList<RelationModel *> keys = o.table->foreignKeys();
            for (RelationModel *r : keys) {
                if (r->localProperty != relationName || !r->masterTable)
                    continue;
                d->addJoin(r, true, outer, o.name);
                return;
            }
        }
    }
    qCDebug(orvQuery) << "No foreign key" << relationName << "in" << d->className
                      << "or the tables it joins";
}

void QueryPrivate::addJoin(RelationModel *r, bool toMaster, bool outer, const QString &from)
{
    QStringList names{tableName};
    for (const SqlJoin &j : qAsConst(joins)) {
        if (j.relation == r && j.toMaster == toMaster && j.from == from)
            return;
        const TableModel *t = j.toMaster ? j.relation->masterTable : j.relation->slaveTable;
        names.append(j.alias.isEmpty() ? (t ? t->name() : QString()) : j.alias);
    }
    const TableModel *joined = toMaster ? r->masterTable : r->slaveTable;
    SqlJoin join;
    join.relation = r;
    join.toMaster = toMaster;
    join.outer = outer;
    join.from = from;
    const QString name = joined ? joined->name() : QString();
    if (names.contains(name, Qt::CaseInsensitive)) {
        // A master is named by the key that points at it (a message's "sender"), the
        // children by their table and that key.
        const QString base = toMaster ? r->localProperty
                                      : name + QLatin1Char('_') + r->localProperty;
        join.alias = base;
        for (int n = 2; names.contains(join.alias, Qt::CaseInsensitive); ++n)
            join.alias = base + QString::number(n);
    }
    joins.append(join);
    relations.append(r);
}

} // namespace Orv
