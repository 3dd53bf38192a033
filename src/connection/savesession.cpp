#include "savesession_p.h"

#include <QtCore/QVarLengthArray>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include "database_p.h"
#include "propertyindex_p.h"
#include "sqlgeneratorbase.h"
#include "table_p.h"
#include "tablemodel.h"
#include "tablesetbase.h"

#include <algorithm>

namespace Orv {

namespace {

// A changed column and the property that holds it (null for a name that is no
// declared field, which is then read by name).
struct Change
{
    QString name;
    const FieldProperty *field;
};
typedef QVarLengthArray<Change, 12> Changes;

QVariant valueOf(const Table *t, const Change &c)
{
    return c.field && c.field->property.isReadable() ? PropertyIndex::read(t, *c.field)
                                                     : PropertyIndex::read(t, c.name);
}

// Field order first, so that the statement text does not depend on hashing; names
// that are no column come last, sorted. changedFields has bit i set for field i
// among the changed properties (of the first 64 fields).
Changes orderedChanges(const QSet<QString> &changed, const TableModel *model,
                       const FieldProperties &fieldProperties, quint64 changedFields)
{
    Changes changes;
    if (changed.isEmpty())
        return changes;
    const QList<FieldModel *> fields = model->fields();
    const QVector<FieldProperty> &properties = fieldProperties.properties;

    // Every changed name is one of the first fields: the bits list them in order.
    if (uint(changed.size()) == qPopulationCount(changedFields)
        && (fields.size() >= 64 || changedFields >> fields.size() == 0)) {
        for (int i = 0; changedFields; ++i, changedFields >>= 1)
            if (changedFields & 1)
                changes.append(Change{ fields.at(i)->name, &properties.at(i) });
        return changes;
    }

    // Distinct members of the set, so once as many are listed as it holds, the
    // fields left need no look-up.
    for (int i = 0; i < fields.size() && changes.size() < changed.size(); ++i) {
        const QString &name = fields.at(i)->name;
        if (!changed.contains(name))
            continue;
        bool listed = false;
        for (const Change &c : qAsConst(changes))
            listed = listed || c.name == name;
        if (!listed)
            changes.append(Change{ name, &properties.at(i) });
    }
    if (changes.size() == changed.size())
        return changes;
    QStringList rest;
    for (const QString &name : changed) {
        bool listed = false;
        for (const Change &c : qAsConst(changes))
            listed = listed || c.name == name;
        if (!listed)
            rest.append(name);
    }
    rest.sort();
    for (const QString &name : qAsConst(rest))
        changes.append(Change{ name, nullptr });
    return changes;
}

// Statement shapes are few per table; a connection that saw this many is given a
// fresh start rather than a cache that grows without end.
const int maxPrepared = 256;

} // namespace

SaveSession::SaveSession(DatabasePrivate *database)
    : d(database)
{
}

SaveSession::~SaveSession()
{
    dropPrepared();
}

bool SaveSession::begin()
{
    if (journaling)
        return false;
    journaling = true;
    journal.clear();
    return true;
}

void SaveSession::end()
{
    journaling = false;
    journal.clear();
}

void SaveSession::reserve(int rows)
{
    if (journaling)
        journal.reserve(journal.size() + rows);
}

void SaveSession::remember(Table *row)
{
    if (!journaling)
        return;
    SavedRow s;
    s.row = row;
    s.status = row->_status;
    s.changedProperties = row->_changedProperties;
    s.changedFields = row->_changedFields;
    s.loadedKey = TablePrivate::get(row)->loadedKey;
    if (row->_status == Table::Added) {
        const FieldProperty &key = row->fieldProperties().autoIncrementKey;
        if (key.property.isReadable())
            s.key = PropertyIndex::read(row, key);
        else if (row->isPrimaryKeyAutoIncrement())
            s.key = row->primaryValue();
    }
    journal.append(std::move(s));
}

void SaveSession::restoreRows()
{
    for (int i = journal.size() - 1; i >= 0; --i) {
        const SavedRow &s = journal.at(i);
        if (s.key.isValid())
            s.row->setProperty(s.row->primaryKey().toLatin1().constData(), s.key);
        s.row->_status = s.status;
        s.row->_changedProperties = s.changedProperties;
        s.row->_changedFields = s.changedFields;
        TablePrivate *row = TablePrivate::get(s.row);
        row->loadedKey = s.loadedKey;
        // Back among the rows the next save visits.
        if (row->isPending())
            row->queue();
    }
}

RowChange SaveSession::describe(Table *t, const QString &tableName, quint64 *columns) const
{
    RowChange c;
    c.tableName = tableName;
    const FieldProperties &properties = t->fieldProperties();
    c.keyName = properties.primaryKeyName;
    switch (t->_status) {
    case Table::Added:
        c.kind = RowChange::Insert;
        break;
    case Table::Modified:
        c.kind = RowChange::Update;
        break;
    default:
        c.kind = RowChange::Delete;
        break;
    }
    if (columns)
        *columns = 0;
    if (c.kind != RowChange::Insert) {
        // The row is found by the key it was loaded with, whatever it holds now.
        const QVariant &loaded = TablePrivate::get(t)->loadedKey;
        c.key = loaded.isValid() ? loaded : t->primaryValue();
        if (c.kind == RowChange::Delete)
            return c;
    }
    c.returnsKey = c.kind == RowChange::Insert && properties.primaryKeyAutoIncrement
            && !c.keyName.isEmpty();

    const Changes names = orderedChanges(t->_changedProperties, t->model(), properties,
                                         t->_changedFields);
    c.columns.reserve(names.size());
    c.values.reserve(names.size());
    const FieldProperty *first = properties.properties.constData();
    for (const Change &ch : names) {
        const bool isKey = ch.name == c.keyName;
        // The server writes an auto-increment key.
        if (isKey && properties.primaryKeyAutoIncrement)
            continue;
        QVariant value = valueOf(t, ch);
        // A key set to what it was is no change.
        if (isKey && c.kind == RowChange::Update && value == c.key)
            continue;
        c.columns.append(ch.name);
        c.values.append(std::move(value));
        if (columns && *columns != ~quint64(0)) {
            const qptrdiff index = ch.field ? ch.field - first : -1;
            *columns = index >= 0 && index < 64 ? *columns | quint64(1) << index : ~quint64(0);
        }
    }
    return c;
}

QVector<TableSetBase *> SaveSession::orderedSets(const QSet<TableSetBase *> &sets) const
{
    QStringList remaining;
    for (const TableModel *t : qAsConst(d->currentModel))
        remaining.append(t->className());
    QHash<QString, int> rank;
    while (!remaining.isEmpty()) {
        int next = 0;
        for (int i = 0; i < remaining.size(); ++i) {
            const TableModel *t = d->currentModel.tableByClassName(remaining.at(i));
            bool ready = true;
            const QList<RelationModel *> keys = t ? t->foregionKeys() : QList<RelationModel *>();
            for (const RelationModel *r : keys)
                if (r->masterClassName != remaining.at(i) && remaining.contains(r->masterClassName))
                    ready = false;
            if (ready) {
                next = i;
                break;
            }
        }
        // A cycle of foreign keys keeps declaration order.
        rank.insert(remaining.takeAt(next), rank.size());
    }

    QVector<TableSetBase *> ordered;
    ordered.reserve(sets.size());
    for (TableSetBase *set : sets)
        ordered.append(set);
    std::stable_sort(ordered.begin(), ordered.end(), [&rank](TableSetBase *a, TableSetBase *b) {
        const int ra = rank.value(a->childClassName(), rank.size());
        const int rb = rank.value(b->childClassName(), rank.size());
        return ra != rb ? ra < rb : a < b;
    });
    return ordered;
}

QSqlQuery *SaveSession::prepared(const QString &text)
{
    auto it = statements.constFind(text);
    if (it != statements.constEnd())
        return it.value();
    if (statements.size() >= maxPrepared)
        dropPrepared();
    auto *query = new QSqlQuery(d->db);
    if (!d->execute(query, SqlStatement{ text, {}, QString() }, DatabasePrivate::PrepareOnly)) {
        delete query;
        return nullptr;
    }
    statements.insert(text, query);
    return query;
}

void SaveSession::dropPrepared()
{
    qDeleteAll(statements);
    statements.clear();
    shapes.clear();
    batches.clear();
}

bool SaveSession::bindShaped(const RowChange &change, SqlStatement *statement) const
{
    SqlGeneratorBase *generator = d->sqlGenertor;
    const QLatin1String plain("?");
    statement->values.reserve(change.values.size() + 1);
    auto bind = [&](const QVariant &v) {
        QString error;
        const QVariant value = generator->bindValue(v, &error);
        if (!error.isEmpty() || generator->placeholder(v) != plain)
            return false;
        statement->values.append(value);
        return true;
    };
    // In the order rowText() writes them: the columns, then the key that finds the row.
    for (const QVariant &v : change.values)
        if (!bind(v))
            return false;
    return change.kind == RowChange::Insert || bind(change.key);
}

int SaveSession::saveRow(Table *t, const QString &tableName)
{
    SqlGeneratorBase *generator = d->sqlGenertor;
    quint64 columns = 0;
    const RowChange change = describe(t, tableName, &columns);
    const quint32 edits = TablePrivate::get(t)->edits;

    // Rows of a shape seen before reuse its text; the generator writes it once.
    SqlStatement statement;
    const Shape shape{ tableName, int(change.kind) | (change.returnsKey ? 4 : 0), columns };
    const bool shaped = columns != ~quint64(0);
    auto known = shaped ? shapes.constFind(shape) : shapes.constEnd();
    if (known != shapes.constEnd() && bindShaped(change, &statement)) {
        statement.text = known.value();
    } else {
        statement = generator->rowStatement(change);
        if (shaped && statement.error.isEmpty() && !statement.text.isEmpty())
            shapes.insert(shape, statement.text);
    }

    int rowsAffected = 0;
    // An UPDATE with nothing to write has no statement.
    if (!statement.text.isEmpty() || !statement.error.isEmpty()) {
        // A statement with a value it can't bind fails in the one execution path too.
        QSqlQuery *query = statement.error.isEmpty() ? prepared(statement.text) : nullptr;
        const bool ok = statement.error.isEmpty()
                ? query && d->execute(query, statement, DatabasePrivate::BindPrepared)
                : d->execute(nullptr, statement, DatabasePrivate::BindPrepared);
        if (!ok) {
            // The row keeps its status and changes so that a later save can write it.
            qCWarning(orvTable, "Could not save a row of %s: %s", qPrintable(tableName),
                      qPrintable(d->saveError.text()));
            return -1;
        }

        if (change.kind == RowChange::Insert && change.returnsKey) {
            const FieldProperty &key = t->fieldProperties().autoIncrementKey;
            if (key.property.isWritable())
                PropertyIndex::write(t, key, generator->insertedKey(*query));
            else
                // A key that is no declared property, or one without a setter.
                PropertyIndex::write(t, t->primaryKey(), generator->insertedKey(*query));
        }
        rowsAffected = query->numRowsAffected();
        // Done with its result: the statement waits for its next row.
        query->finish();
    }

    saved(t, change, edits);
    return rowsAffected;
}

void SaveSession::saved(Table *t, const RowChange &change, quint32 edits)
{
    TablePrivate *p = TablePrivate::get(t);
    p->loadedKey = change.kind == RowChange::Delete ? QVariant() : t->primaryValue();
    // Changed since its values were read (by a setter run for another row's key):
    // what the statement did not write waits for the next save.
    if (change.kind != RowChange::Delete && p->edits != edits)
        t->setStatus(Table::Modified);
    else
        t->setStatus(Table::FeatchedFromDB);
}

int SaveSession::saveBatch(const QVector<Table *> &rows, const QString &tableName)
{
    const int most = d->sqlGenertor->batchRows();
    int rowsAffected = 0;
    QVector<Table *> group;
    QVector<RowChange> changes;
    QVector<quint32> edits;
    quint64 groupColumns = 0;
    auto flush = [&]() {
        int n = 0;
        if (group.size() == 1)
            n = saveRow(group.first(), tableName);
        else if (!group.isEmpty())
            n = runBatch(group, changes, edits, groupColumns);
        group.clear();
        changes.clear();
        edits.clear();
        if (n < 0)
            return false;
        rowsAffected += n;
        return true;
    };
    for (Table *t : rows) {
        quint64 columns = 0;
        RowChange change = describe(t, tableName, &columns);
        // Bound values are limited to some tens of thousands per statement.
        const int limit = qMin(most, 30000 / qMax(1, change.columns.size() + 1));
        const bool fits = !group.isEmpty() && columns != ~quint64(0) && columns == groupColumns
                && change.kind == changes.first().kind && group.size() < limit;
        if (!fits && !flush())
            return -1;
        // An INSERT without columns has no VALUES list to repeat.
        if (change.kind == RowChange::Insert && change.columns.isEmpty()) {
            if (!flush())
                return -1;
            const int n = saveRow(t, tableName);
            if (n < 0)
                return -1;
            rowsAffected += n;
            continue;
        }
        groupColumns = columns;
        group.append(t);
        changes.append(std::move(change));
        edits.append(TablePrivate::get(t)->edits);
    }
    return flush() ? rowsAffected : -1;
}

int SaveSession::runBatch(const QVector<Table *> &rows, const QVector<RowChange> &changes,
                          const QVector<quint32> &edits, quint64 columns)
{
    SqlGeneratorBase *generator = d->sqlGenertor;
    const RowChange &head = changes.first();
    const Shape shape{ head.tableName,
                       int(head.kind) | (head.returnsKey ? 4 : 0) | changes.size() << 3, columns };
    // Groups of a shape seen before reuse its text and query; the generator writes
    // the text once.
    SqlStatement statement;
    QSqlQuery *query = nullptr;
    auto known = batches.constFind(shape);
    bool bound = known != batches.constEnd();
    if (bound) {
        statement.values.reserve(changes.size() * (head.values.size() + 1));
        for (int i = 0; bound && i < changes.size(); ++i)
            bound = bindShaped(changes.at(i), &statement);
    }
    if (bound) {
        statement.text = known.value().text;
        query = known.value().query;
    } else {
        statement = generator->batchStatement(changes);
        query = statement.error.isEmpty() ? prepared(statement.text) : nullptr;
        if (query && !statement.text.isEmpty())
            batches.insert(shape, Batch{ statement.text, query });
    }
    const bool ok = statement.error.isEmpty()
            ? query && d->execute(query, statement, DatabasePrivate::BindPrepared)
            : d->execute(nullptr, statement, DatabasePrivate::BindPrepared);
    const QString tableName = changes.first().tableName;
    if (!ok) {
        qCWarning(orvTable, "Could not save %d rows of %s: %s", rows.size(), qPrintable(tableName),
                  qPrintable(d->saveError.text()));
        return -1;
    }

    const RowChange &first = changes.first();
    if (first.kind == RowChange::Insert && first.returnsKey) {
        // Keys of one statement's rows ascend in the order of its VALUES list; the
        // order the server returns them in is not relied on.
        QVector<qlonglong> keys;
        keys.reserve(rows.size());
        const QVector<QVariant> returned = generator->batchKeys(*query, rows.size());
        for (const QVariant &k : returned)
            keys.append(k.toLongLong());
        if (keys.size() != rows.size()) {
            d->saveError = QSqlError(QString(), QStringLiteral("%1 keys came back for %2 new rows")
                                     .arg(keys.size()).arg(rows.size()), QSqlError::StatementError);
            qCWarning(orvTable, "Could not save %d rows of %s: %s", rows.size(),
                      qPrintable(tableName), qPrintable(d->saveError.text()));
            return -1;
        }
        std::sort(keys.begin(), keys.end());
        for (int i = 0; i < rows.size(); ++i) {
            Table *t = rows.at(i);
            const FieldProperty &key = t->fieldProperties().autoIncrementKey;
            if (key.property.isWritable())
                PropertyIndex::write(t, key, QVariant(keys.at(i)));
            else
                PropertyIndex::write(t, t->primaryKey(), QVariant(keys.at(i)));
        }
    }
    // The statement's count, shared by its rows.
    const int rowsAffected = first.kind == RowChange::Insert && first.returnsKey
            ? rows.size() : query->numRowsAffected();
    query->finish();
    for (int i = 0; i < rows.size(); ++i)
        saved(rows.at(i), changes.at(i), edits.at(i));
    return rowsAffected;
}

} // namespace Orv
