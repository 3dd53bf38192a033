// SPDX-License-Identifier: MIT
// Writing rows: statements prepared once per shape, batches, new keys and the row states
// a transaction gives back.
#include "savesession_p.h"

#include <QtCore/QVarLengthArray>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include "database_p.h"
#include "propertyindex_p.h"
#include "sqlgeneratorbase.h"
#include "rowstate_p.h"
#include "tablemodel.h"
#include "tablesetbase.h"

#include <algorithm>
#include <functional>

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
// that are no column come last, sorted. changedFields has bit i set for each changed
// field i of the first 64; others names the changed properties no bit stands for.
Changes orderedChanges(const QSet<QString> &others, const TableModel *model,
                       const FieldProperties &fieldProperties, quint64 changedFields)
{
    Changes changes;
    if (!changedFields && others.isEmpty())
        return changes;
    const QList<FieldModel *> fields = model ? model->fields() : QList<FieldModel *>();
    const QVector<FieldProperty> &properties = fieldProperties.properties;

    const int first = qMin(qMin(fields.size(), properties.size()), 64);
    for (int i = 0; changedFields && i < first; ++i, changedFields >>= 1)
        if (changedFields & 1)
            changes.append(Change{ fields.at(i)->name, &properties.at(i) });
    if (others.isEmpty())
        return changes;

    const auto listed = [&changes](const QString &name) {
        for (const Change &c : qAsConst(changes))
            if (c.name == name)
                return true;
        return false;
    };
    // Fields past the first 64 (or the key of a relation), in field order.
    for (int i = 0; i < fields.size() && i < properties.size(); ++i) {
        const QString &name = fields.at(i)->name;
        if (others.contains(name) && !listed(name))
            changes.append(Change{ name, &properties.at(i) });
    }
    QStringList rest;
    for (const QString &name : others)
        if (!listed(name))
            rest.append(name);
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

// The sessions of this thread whose journals outlive their saves; rows belong to
// the thread of their database, and are destroyed there.
static QVector<SaveSession *> &keptSessions()
{
    static thread_local QVector<SaveSession *> sessions;
    return sessions;
}

SaveSession::~SaveSession()
{
    dropJournal();
    dropPrepared();
}

bool SaveSession::begin(bool keep)
{
    if (journaling)
        return false;
    journaling = true;
    if (keep && !kept) {
        kept = true;
        keptSessions().append(this);
    } else if (!kept) {
        journal.clear();
    }
    mark = journal.size();
    return true;
}

void SaveSession::end()
{
    journaling = false;
    if (!kept)
        journal.clear();
}

void SaveSession::reserve(int rows)
{
    if (!journaling)
        return;
    // Many saves in one transaction: room for more than this one, or each would move
    // the journal of all before it.
    const int needed = journal.size() + rows;
    if (needed > journal.capacity())
        journal.reserve(kept ? qMax(needed, journal.capacity() * 2) : needed);
}

void SaveSession::remember(Table *row, Table *master)
{
    if (!journaling)
        return;
    SavedRow s;
    s.row = row;
    s.status = row->status();
    s.time = ++clock;
    s.changedProperties = RowState::changedNames(row);
    s.changedFields = RowState::changedFields(row);
    s.loadedKey = RowState::loadedKey(row);
    if (s.status == Table::Added) {
        const FieldProperty &key = RowState::fieldProperties(row).autoIncrementKey;
        if (key.property.isReadable())
            s.key = PropertyIndex::read(row, key);
        else if (row->isPrimaryKeyAutoIncrement())
            s.key = row->primaryValue();
    }
    s.relation = master ? RowState::relationTo(row, master) : nullptr;
    if (s.relation)
        s.parentKey = PropertyIndex::read(row, s.relation->localColumn);
    if (kept)
        RowState::track(row);
    journal.append(std::move(s));
}

bool SaveSession::alive(Table *row, quint32 time) const
{
    if (deaths.isEmpty())
        return true;
    const auto it = deaths.constFind(row);
    return it == deaths.constEnd() || it.value() < time;
}

void SaveSession::rowDestroyed(Table *row)
{
    const QVector<SaveSession *> &sessions = keptSessions();
    for (SaveSession *s : sessions)
        s->deaths.insert(row, ++s->clock);
}

void SaveSession::restore(const SavedRow &s)
{
    Table *t = s.row;
    // What changed since the save is still to be written, as well as what it wrote.
    const Table::Status now = t->status();
    const QSet<QString> changedSince = RowState::changedNames(t);
    const quint64 fieldsSince = RowState::changedFields(t);
    if (s.key.isValid())
        t->setProperty(t->primaryKey().toLatin1().constData(), s.key);
    if (s.relation && PropertyIndex::read(t, s.relation->localColumn) != s.parentKey)
        PropertyIndex::write(t, s.relation->localColumn, s.parentKey);

    const auto pending = [](Table::Status status) {
        return status == Table::Added || status == Table::Modified || status == Table::Deleted;
    };
    Table::Status status = s.status;
    if (now == Table::Deleted && s.status != Table::Deleted)
        // Deleted since: a row the database no longer holds has nothing to delete.
        status = s.status == Table::Added || s.status == Table::NewCreated ? Table::NewCreated
                                                                         : Table::Deleted;
    else if (!pending(s.status) && pending(now))
        status = now;
    RowState::Changes changes{ s.changedProperties, s.changedFields | fieldsSince };
    if (!changedSince.isEmpty() && changedSince != s.changedProperties)
        changes.names.unite(changedSince);
    RowState::restore(t, status, std::move(changes));
    RowState::setLoadedKey(t, s.loadedKey);
    // Back among the rows the next save visits.
    if (RowState::isPending(t))
        RowState::queue(t);
}

void SaveSession::restoreRows()
{
    for (int i = journal.size() - 1; i >= mark; --i) {
        const SavedRow &s = journal.at(i);
        if (alive(s.row, s.time))
            restore(s);
    }
    journal.resize(mark);
}

void SaveSession::hold(TableSetBase *set, const QList<Table *> &listed, const QList<Table *> &saved)
{
    if (listed.isEmpty())
        return;
    Held h;
    h.set = set;
    h.time = ++clock;
    h.listed = listed;
    h.saved.reserve(saved.size());
    for (Table *t : saved)
        if (SetState::contains(set, t))
            h.saved.append(t);
    for (Table *t : listed)
        RowState::track(t);
    held.append(std::move(h));
}

void SaveSession::commitJournal()
{
    if (!kept)
        return;
    for (const Held &h : qAsConst(held)) {
        for (Table *t : h.saved) {
            // One that a set lists again was taken back by the application.
            if (alive(t, h.time) && !RowState::isListed(t))
                t->deleteLater();
        }
    }
    dropJournal();
}

void SaveSession::rollBackJournal()
{
    if (!kept)
        return;
    // Back in their sets in the order they were listed, first: restoring a child's
    // key is then no change of a released row, and a row pending again is queued
    // in them.
    for (const Held &h : qAsConst(held)) {
        if (!h.set)
            continue;
        for (Table *t : h.listed)
            if (alive(t, h.time))
                SetState::relist(h.set, t);
    }
    mark = 0;
    restoreRows();
    dropJournal();
}

void SaveSession::dropJournal()
{
    if (kept)
        keptSessions().removeOne(this);
    kept = false;
    journal.clear();
    held.clear();
    deaths.clear();
    mark = 0;
}

RowChange::Kind SaveSession::kindOf(const Table *t)
{
    switch (t->status()) {
    case Table::Added:
        return RowChange::Insert;
    case Table::Modified:
        return RowChange::Update;
    default:
        return RowChange::Delete;
    }
}

// What a statement's values weigh against SqlGeneratorBase::batchBytes().
static qint64 valueBytes(const QVector<QVariant> &values)
{
    qint64 bytes = 0;
    for (const QVariant &v : values) {
        if (v.type() == QVariant::String)
            bytes += qint64(v.toString().size()) * 3;
        else if (v.type() == QVariant::ByteArray)
            bytes += v.toByteArray().size();
        else
            bytes += 8;
    }
    return bytes;
}

// The key an UPDATE or DELETE finds the row by: the one it was loaded with, whatever
// it holds now.
static QVariant findingKey(Table *t)
{
    const QVariant &loaded = RowState::loadedKey(t);
    return loaded.isValid() ? loaded : t->primaryValue();
}

RowChange SaveSession::describe(Table *t, const QString &tableName) const
{
    RowChange c;
    c.tableName = tableName;
    const FieldProperties &properties = RowState::fieldProperties(t);
    c.keyName = properties.primaryKeyName;
    c.kind = kindOf(t);
    if (c.kind != RowChange::Insert) {
        c.key = findingKey(t);
        if (c.kind == RowChange::Delete)
            return c;
    }
    c.returnsKey = c.kind == RowChange::Insert && properties.primaryKeyAutoIncrement
            && !c.keyName.isEmpty();

    const Changes names = orderedChanges(RowState::changedNames(t), RowState::model(t), properties,
                                         RowState::changedFields(t));
    c.columns.reserve(names.size());
    c.values.reserve(names.size());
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
    }
    return c;
}

bool SaveSession::quickShape(const Table *t, RowChange::Kind kind, quint64 *columns)
{
    *columns = 0;
    if (kind == RowChange::Delete)
        return true;
    const FieldProperties &properties = RowState::fieldProperties(t);
    const int fields = properties.properties.size();
    quint64 bits = RowState::changedFields(t);
    // Every changed name must be one of the first 64 fields, which the bits list.
    if (!RowState::changedNames(t).isEmpty() || (fields < 64 && bits >> fields))
        return false;
    const int key = properties.primaryKeyField;
    if (key >= 0 && key < 64 && (bits >> key & 1)) {
        // Only describe() tells whether an UPDATE's new key is a change.
        if (!properties.primaryKeyAutoIncrement && kind == RowChange::Update)
            return false;
        if (properties.primaryKeyAutoIncrement)
            bits &= ~(quint64(1) << key);
    }
    *columns = bits;
    return true;
}

QVector<TableSetBase *> SaveSession::orderedSets(const QSet<TableSetBase *> &sets) const
{
    // The order of the classes is the model's, the same for every save on this connection.
    if (ranks.size() != d->currentModel.size()) {
        ranks.clear();
        QStringList remaining;
        for (const TableModel *t : qAsConst(d->currentModel))
            remaining.append(t->className());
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
            ranks.insert(remaining.takeAt(next), ranks.size());
        }
    }

    QVector<QPair<int, TableSetBase *>> keyed;
    keyed.reserve(sets.size());
    for (TableSetBase *set : sets)
        keyed.append(qMakePair(ranks.value(set->childClassName(), ranks.size()), set));
    std::sort(keyed.begin(), keyed.end(), [](const QPair<int, TableSetBase *> &a,
                                             const QPair<int, TableSetBase *> &b) {
        return a.first != b.first ? a.first < b.first : std::less<TableSetBase *>()(a.second, b.second);
    });
    QVector<TableSetBase *> ordered;
    ordered.reserve(keyed.size());
    for (const auto &k : qAsConst(keyed))
        ordered.append(k.second);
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
    ranks.clear();
}

bool SaveSession::keep(QHash<Shape, Prepared> *cache, const Shape &shape,
                       const SqlStatement &statement, QSqlQuery *query, quint64 columns)
{
    if (statement.parameters.size() != statement.values.size())
        return false;
    Prepared prepared{ statement, query, {} };
    prepared.statement.values.clear();
    prepared.statement.values.squeeze();
    prepared.fields.reserve(qPopulationCount(columns));
    for (int i = 0; columns; ++i, columns >>= 1)
        if (columns & 1)
            prepared.fields.append(i);
    cache->insert(shape, std::move(prepared));
    return true;
}

bool SaveSession::bindParameters(Table *const *rows, int count, const Prepared &prepared,
                                 SqlStatement *statement) const
{
    const SqlGeneratorBase *generator = d->sqlGenertor;
    const QVector<SqlParameter> &parameters = prepared.statement.parameters;
    statement->values.reserve(parameters.size());
    for (const SqlParameter &p : parameters) {
        if (p.source == SqlParameter::Constant) {
            if (!generator->bindParameter(statement, p, p.value))
                return false;
            continue;
        }
        if (p.row < 0 || p.row >= count)
            return false;
        Table *t = rows[p.row];
        if (p.source == SqlParameter::Key) {
            if (!generator->bindParameter(statement, p, findingKey(t)))
                return false;
            continue;
        }
        if (p.index < 0 || p.index >= prepared.fields.size())
            return false;
        const FieldProperty &field = RowState::fieldProperties(t).properties.at(prepared.fields.at(p.index));
        const QVariant v = field.property.isReadable() ? PropertyIndex::read(t, field)
                                                        : PropertyIndex::read(t, p.column.column);
        if (!generator->bindParameter(statement, p, v))
            return false;
    }
    return true;
}

int SaveSession::saveRow(Table *t, const QString &tableName)
{
    SqlGeneratorBase *generator = d->sqlGenertor;
    const RowChange::Kind kind = kindOf(t);
    const FieldProperties &properties = RowState::fieldProperties(t);
    const bool returnsKey = kind == RowChange::Insert && properties.primaryKeyAutoIncrement
            && !properties.primaryKeyName.isEmpty();
    const quint32 edits = RowState::edits(t);

    // Rows of a shape seen before reuse its text and query and bind their values
    // straight from the row, where its parameters say; the generator writes the text
    // once.
    SqlStatement statement;
    QSqlQuery *query = nullptr;
    quint64 columns = 0;
    const bool shaped = quickShape(t, kind, &columns);
    const Shape shape{ tableName, int(kind) | (returnsKey ? 4 : 0), columns };
    auto known = shaped ? shapes.constFind(shape) : shapes.constEnd();
    if (known != shapes.constEnd() && bindParameters(&t, 1, known.value(), &statement)) {
        statement.text = known.value().statement.text;
        query = known.value().query;
    } else {
        statement = generator->rowStatement(describe(t, tableName));
        if (statement.error.isEmpty() && !statement.text.isEmpty()) {
            query = prepared(statement.text);
            if (query && shaped)
                keep(&shapes, shape, statement, query, columns);
        }
    }

    // The statement writes the changes recorded until now; a column changed from here
    // on (by a setter run for the key read back) is left for the next save, and a
    // column written is not written again by the next UPDATE.
    RowState::Changes written = RowState::takeChanges(t);
    int rowsAffected = 0;
    // An UPDATE with nothing to write has no statement.
    if (!statement.text.isEmpty() || !statement.error.isEmpty()) {
        // A statement with a value it can't bind fails in the one execution path too.
        const bool ok = statement.error.isEmpty()
                ? query && d->execute(query, statement, DatabasePrivate::BindPrepared)
                : d->execute(nullptr, statement, DatabasePrivate::BindPrepared);
        if (!ok) {
            // The row keeps its status and changes so that a later save can write it.
            RowState::giveBack(t, std::move(written));
            qCWarning(orvTable, "Could not save a row of %s: %s", qPrintable(tableName),
                      qPrintable(d->saveError.text()));
            return -1;
        }

        if (returnsKey) {
            const FieldProperty &key = properties.autoIncrementKey;
            if (key.property.isWritable())
                PropertyIndex::write(t, key, generator->insertedKey(*query));
            else
                // A key that is no declared property, or one without a setter.
                PropertyIndex::write(t, t->primaryKey(), generator->insertedKey(*query));
        }
        rowsAffected = query->numRowsAffected();
        // Done with its result: the statement waits for its next row. A statement
        // without one is done already.
        if (query->isSelect())
            query->finish();
    }

    saved(t, kind, edits);
    return rowsAffected;
}

void SaveSession::saved(Table *t, RowChange::Kind kind, quint32 edits)
{
    RowState::setLoadedKey(t, kind == RowChange::Delete ? QVariant() : t->primaryValue());
    // Changed since its values were read (by a setter run for another row's key):
    // what the statement did not write waits for the next save.
    if (kind != RowChange::Delete && RowState::edits(t) != edits)
        t->setStatus(Table::Modified);
    else
        t->setStatus(Table::FetchedFromDb);
}

bool SaveSession::batchKeysFollow(const QString &tableName, const QString &keyName, int rows)
{
    const QString check = d->sqlGenertor->batchKeyCheckCommand(tableName, keyName);
    if (check.isEmpty())
        return true;
    auto *query = prepared(check);
    RowsLog log;
    if (!query || !d->execute(query, SqlStatement{ check, {}, QString() }, DatabasePrivate::BindPrepared, &log))
        return false;
    const bool read = query->next();
    log.read(read ? 1 : 0);
    const bool follow = read && d->sqlGenertor->batchKeysFollow(query->value(0), rows);
    query->finish();
    return follow;
}

int SaveSession::saveBatch(const QVector<Table *> &rows, const QString &tableName)
{
    int most = d->sqlGenertor->batchRows();
    const int mostUpdates = d->sqlGenertor->updateBatchRows();
    int rowsAffected = 0;
    QVector<Table *> group;
    QVector<quint32> edits;
    quint64 groupColumns = 0;
    RowChange::Kind groupKind = RowChange::Insert;
    bool keysChecked = false;
    // The keys of the UPDATEs of the group, which one statement takes once each.
    QSet<qlonglong> numberKeys;
    QSet<QString> otherKeys;
    auto flush = [&]() {
        numberKeys.clear();
        otherKeys.clear();
        int n = 0;
        if (group.size() > 1 && groupKind == RowChange::Insert && !keysChecked) {
            // Keys a dialect counts from the last one need a check before the first
            // statement; where they would not follow, rows go one to a statement.
            keysChecked = true;
            const FieldProperties &properties = RowState::fieldProperties(group.first());
            if (properties.primaryKeyAutoIncrement && !properties.primaryKeyName.isEmpty()
                && !batchKeysFollow(tableName, properties.primaryKeyName, rows.size()))
                most = 1;
        }
        if (group.size() == 1 || (groupKind != RowChange::Update && most == 1 && !group.isEmpty())) {
            for (Table *t : qAsConst(group)) {
                const int one = saveRow(t, tableName);
                if (one < 0) {
                    n = -1;
                    break;
                }
                n += one;
            }
        } else if (!group.isEmpty()) {
            n = runBatch(group, edits, groupKind, groupColumns, tableName);
        }
        group.clear();
        edits.clear();
        if (n < 0)
            return false;
        rowsAffected += n;
        return true;
    };
    for (Table *t : rows) {
        const RowChange::Kind kind = kindOf(t);
        quint64 columns = 0;
        // An INSERT without columns has no VALUES list to repeat; an UPDATE without
        // them writes nothing.
        if (!quickShape(t, kind, &columns) || (kind != RowChange::Delete && columns == 0)) {
            if (!flush())
                return -1;
            const int n = saveRow(t, tableName);
            if (n < 0)
                return -1;
            rowsAffected += n;
            continue;
        }
        // Bound values are limited to some tens of thousands per statement.
        const int values = int(qPopulationCount(columns) + 1);
        const int limit = kind == RowChange::Update ? qMin(mostUpdates, 30000 / (2 * values))
                                                    : qMin(most, 30000 / values);
        bool fits = !group.isEmpty() && columns == groupColumns && kind == groupKind
                && group.size() < limit;
        bool number = false;
        qlonglong numberKey = 0;
        QString otherKey;
        if (kind == RowChange::Update) {
            const QVariant key = findingKey(t);
            // An integer of any type is its number, one too large for it its text.
            number = SqlCodec::toInteger(key, &numberKey);
            if (!number)
                otherKey = key.toString();
            // A row changed twice in one set comes in a statement of its own, after the first.
            fits = fits && (number ? !numberKeys.contains(numberKey) : !otherKeys.contains(otherKey));
        }
        if (!fits && !flush())
            return -1;
        if (kind == RowChange::Update) {
            if (number)
                numberKeys.insert(numberKey);
            else
                otherKeys.insert(otherKey);
        }
        groupColumns = columns;
        groupKind = kind;
        group.append(t);
        edits.append(RowState::edits(t));
    }
    return flush() ? rowsAffected : -1;
}

int SaveSession::runBatch(const QVector<Table *> &rows, const QVector<quint32> &edits,
                          RowChange::Kind kind, quint64 columns, const QString &tableName)
{
    SqlGeneratorBase *generator = d->sqlGenertor;
    const FieldProperties &properties = RowState::fieldProperties(rows.first());
    const bool returnsKey = kind == RowChange::Insert && properties.primaryKeyAutoIncrement
            && !properties.primaryKeyName.isEmpty();
    const Shape shape{ tableName, int(kind) | (returnsKey ? 4 : 0) | rows.size() << 3, columns };
    // Groups of a shape seen before reuse its text and query and bind their values
    // straight from the rows; the generator writes the text once.
    SqlStatement statement;
    QSqlQuery *query = nullptr;
    auto known = batches.constFind(shape);
    const bool bound = known != batches.constEnd()
            && bindParameters(rows.constData(), rows.size(), known.value(), &statement);
    if (bound) {
        statement.text = known.value().statement.text;
        query = known.value().query;
    } else {
        QVector<RowChange> changes;
        changes.reserve(rows.size());
        for (Table *t : rows)
            changes.append(describe(t, tableName));
        statement = generator->batchStatement(changes);
    }
    // Rows of large values go in smaller statements, the halves in their order.
    if (statement.error.isEmpty() && rows.size() > 1
            && valueBytes(statement.values) > generator->batchBytes()) {
        const int half = rows.size() / 2;
        const int first = runBatch(rows.mid(0, half), edits.mid(0, half), kind, columns, tableName);
        if (first < 0)
            return -1;
        const int second = runBatch(rows.mid(half), edits.mid(half), kind, columns, tableName);
        return second < 0 ? -1 : first + second;
    }
    if (!bound) {
        query = statement.error.isEmpty() ? prepared(statement.text) : nullptr;
        if (query && !statement.text.isEmpty())
            keep(&batches, shape, statement, query, columns);
    }
    // As in saveRow(): each row's changes go with the statement, and come back if it fails.
    QVarLengthArray<RowState::Changes, 32> written;
    written.reserve(rows.size());
    for (Table *t : rows)
        written.append(RowState::takeChanges(t));
    const auto giveBack = [&rows, &written] {
        for (int i = 0; i < rows.size(); ++i)
            RowState::giveBack(rows.at(i), std::move(written[i]));
    };
    const bool ok = statement.error.isEmpty()
            ? query && d->execute(query, statement, DatabasePrivate::BindPrepared)
            : d->execute(nullptr, statement, DatabasePrivate::BindPrepared);
    if (!ok) {
        giveBack();
        qCWarning(orvTable, "Could not save %d rows of %s: %s", rows.size(), qPrintable(tableName),
                  qPrintable(d->saveError.text()));
        return -1;
    }

    if (returnsKey) {
        // Keys of one statement's rows ascend in the order of its VALUES list; the
        // order the server returns them in is not relied on.
        QVector<qlonglong> keys;
        keys.reserve(rows.size());
        const QVector<QVariant> returned = generator->batchKeys(*query, rows.size());
        for (const QVariant &k : returned)
            keys.append(k.toLongLong());
        if (keys.size() != rows.size()) {
            giveBack();
            d->saveError = QSqlError(QString(), QStringLiteral("%1 keys came back for %2 new rows")
                                     .arg(keys.size()).arg(rows.size()), QSqlError::StatementError);
            qCWarning(orvTable, "Could not save %d rows of %s: %s", rows.size(),
                      qPrintable(tableName), qPrintable(d->saveError.text()));
            return -1;
        }
        std::sort(keys.begin(), keys.end());
        const FieldProperty &key = properties.autoIncrementKey;
        for (int i = 0; i < rows.size(); ++i) {
            Table *t = rows.at(i);
            if (key.property.isWritable())
                PropertyIndex::write(t, key, QVariant(keys.at(i)));
            else
                PropertyIndex::write(t, t->primaryKey(), QVariant(keys.at(i)));
        }
    }
    // The statement's count, shared by its rows.
    const int rowsAffected = returnsKey ? rows.size() : query->numRowsAffected();
    if (query->isSelect())
        query->finish();
    for (int i = 0; i < rows.size(); ++i)
        saved(rows.at(i), kind, edits.at(i));
    return rowsAffected;
}

} // namespace Orv
