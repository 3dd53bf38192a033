// SPDX-License-Identifier: MIT
// Reading the live tables, columns and change log, and planning the migration from them:
// the last model, the tables that may be rebuilt, and the check of the result.
#include "schemaupdate_p.h"

#include <QtCore/QJsonObject>
#include <QtSql/QSqlError>
#include <QtSql/QSqlField>
#include <QtSql/QSqlIndex>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include "database_p.h"
#include "recordedschema_p.h"
#include "sqlgeneratorbase.h"
#include "sqlschemawriter.h"
#include "tablemodel.h"

namespace Orv {

namespace {

const char ownerColumn[] = "owner";

// The coarse classes in which a declared type is held against the type a driver reports. Other
// takes part in no contradiction, so such a column is accepted as it is.
enum class Kind { Number, Text, Binary, Other };

Kind kindOf(int type)
{
    if (SqlCodec::isInteger(type))
        return Kind::Number;
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Number;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QByteArray:
        return Kind::Binary;
    default:
        return Kind::Other;
    }
}

// Whether a live column of type liveType cannot hold the declared field. Drivers
// report unknown column types as text, so only a text, or binary, field in a
// numeric column and a number in a binary one count.
bool contradicts(const FieldModel *declared, int liveType)
{
    // A QString field over an int column contradicts. An int field over a text column does not,
    // because text may only be the driver's word for a type it does not know.
    const Kind want = kindOf(declared->type);
    const Kind have = kindOf(liveType);
    return (want == Kind::Text && (have == Kind::Number || have == Kind::Binary))
            || (want == Kind::Number && have == Kind::Binary);
}

// The values of an integer type, as bits and sign; no bits for other types.
struct IntegerRange
{
    int bits;
    bool isSigned;
};

IntegerRange integerRange(int type)
{
    switch (type) {
    case QMetaType::Bool:
        return {1, false};
    case QMetaType::Char:
    case QMetaType::SChar:
        return {8, true};
    case QMetaType::UChar:
        return {8, false};
    case QMetaType::Short:
        return {16, true};
    case QMetaType::UShort:
        return {16, false};
    case QMetaType::Int:
        return {32, true};
    case QMetaType::UInt:
        return {32, false};
    // The width of long depends on the platform: 32 bits on 64-bit Windows, 64 bits on 64-bit
    // Linux.
    case QMetaType::Long:
        return {int(sizeof(long)) * 8, true};
    case QMetaType::ULong:
        return {int(sizeof(long)) * 8, false};
    case QMetaType::LongLong:
        return {64, true};
    case QMetaType::ULongLong:
        return {64, false};
    default:
        return {0, false};
    }
}

// Whether a column as \a column describes it holds every value that one as
// \a values describes may hold: the same type at least as long, a wider integer,
// a double for a float. Any other change of type keeps some values apart.
bool holdsEvery(const FieldModel *column, const FieldModel *values)
{
    // Between equal types only the length of texts and binaries can make a difference, and 0
    // stands for no limit. QString(20) holds QString(10), but neither QString(30) nor a QString
    // without a length.
    if (column->type == values->type) {
        const Kind kind = kindOf(column->type);
        if (kind != Kind::Text && kind != Kind::Binary)
            return true;
        return column->length == 0 || (values->length != 0 && values->length <= column->length);
    }
    const IntegerRange c = integerRange(column->type);
    const IntegerRange v = integerRange(values->type);
    // A signed column needs a spare bit for unsigned values: a 32-bit signed one holds 16-bit
    // unsigned values but not 32-bit unsigned ones. An unsigned column holds no signed type at
    // all, however wide it is.
    if (c.bits && v.bits)
        return c.isSigned ? v.bits < c.bits || (v.bits == c.bits && v.isSigned)
                          : !v.isSigned && v.bits <= c.bits;
    return int(column->type) == QMetaType::Double && int(values->type) == QMetaType::Float;
}

// A column's type as a message names it: QString(20), int.
QString typeText(int type, int length)
{
    const QString name = QString::fromLatin1(QMetaType::typeName(type));
    return length ? QStringLiteral("%1(%2)").arg(name).arg(length) : name;
}

// Whether a recorded column makes rows that leave it empty fail.
bool needsValue(const FieldModel *f)
{
    // An empty default counts as none here. An auto-increment column is exempt, since the database
    // fills it in.
    return f->notNull && f->defaultValue.isEmpty() && !f->isAutoIncrement;
}

// A table model made for this update only, from chosen fields.
TableModel *tableOf(const QString &name, const QList<const FieldModel *> &fields)
{
    // The fields travel as JSON, so the new table shares no FieldModel with the input and
    // planTable() can pass pointers into a local list. The caller has to put the result into made,
    // which is what frees it.
    QJsonObject fo;
    for (const FieldModel *f : fields) {
        QJsonObject o;
        o.insert(QLatin1String("name"), f->name);
        o.insert(QLatin1String("type"), QString::fromLatin1(QVariant::typeToName(f->type)));
        if (f->length)
            o.insert(QLatin1String("len"), f->length);
        if (f->notNull)
            o.insert(QLatin1String("notnull"), true);
        // The test is for null, so a default that is empty but not null is carried over as well.
        if (!f->defaultValue.isNull())
            o.insert(QLatin1String("def"), f->defaultValue);
        fo.insert(f->name, o);
    }
    QJsonObject json;
    json.insert(QLatin1String("fields"), fo);
    auto *table = new TableModel(json, name);
    // The JSON form reads no key marks; a rebuild needs them.
    for (const FieldModel *f : fields) {
        if (FieldModel *made = table->field(f->name)) {
            made->isPrimaryKey = f->isPrimaryKey;
            made->isAutoIncrement = f->isAutoIncrement;
            made->isUnique = f->isUnique;
        }
    }
    return table;
}

// The live column of that name, matched as the server matches names; a field
// without a name when the table has none.
QSqlField liveField(const QSqlRecord &record, const SqlSchemaWriter *schema, const QString &name)
{
    const QString key = schema->nameKey(name);
    for (int i = 0; i < record.count(); ++i)
        if (schema->nameKey(record.fieldName(i)) == key)
            return record.field(i);
    return QSqlField();
}

} // namespace

// schema is taken from the member generator, and members are initialized in the order of their
// declaration, so generator has to stay declared before schema in the class.
SchemaUpdate::SchemaUpdate(DatabasePrivate *database, const QString &ownerName)
    : d(database), generator(database->sqlGenertor), schema(generator->schemaWriter()),
      owner(ownerName)
{
}

// Frees the tables read from the record and those built by planTable(). last may also hold the
// declared change-log table, which comes from the caller's model and is therefore left out of
// made. Pointers taken from recorded or last must not outlive this object.
SchemaUpdate::~SchemaUpdate()
{
    qDeleteAll(made);
}

// A probing pass may be repeated under the schema lock by a new SchemaUpdate, which would find and
// say the same things again. Its messages wait in warnings until updateDatabase() settles for that
// pass, and are discarded with the object otherwise.
void SchemaUpdate::warn(const QString &message)
{
    if (probing)
        warnings.append(message);
    else
        qCWarning(orvSchema, "%s", qPrintable(message));
}

void SchemaUpdate::logWarnings()
{
    for (const QString &message : qAsConst(warnings))
        qCWarning(orvSchema, "%s", qPrintable(message));
    warnings.clear();
}

QString SchemaUpdate::key(const QString &name) const
{
    return schema->nameKey(name);
}

// The change log's name as the server spells it, or an empty string when the table does not exist.
// updateDatabase() skips prepareChangeLog() and readRecord() in the latter case.
QString SchemaUpdate::changeLog() const
{
    return liveTables.value(key(QLatin1String(changeLogTableName)));
}

// The form of the entries of createdColumns. Recorded names are identifiers without a dot, which
// lets recordIsNewer() take the table and the column apart again at the first one.
QString SchemaUpdate::columnKey(const QString &table, const QString &column) const
{
    return key(table) + QLatin1Char('.') + key(column);
}

bool SchemaUpdate::fail(const QString &message)
{
    d->recordFailure(message);
    return false;
}

// error must not be null. It is written on failure only, with the driver's text and the statement
// that caused it.
bool SchemaUpdate::exec(QSqlQuery &query, const QString &sql, QString *error, RowsLog *rows)
{
    if (d->exec(query, sql, rows))
        return true;
    *error = QStringLiteral("%1; Command=%2").arg(query.lastError().text(), sql);
    return false;
}

// Starts from an empty map, so verify() can call it again after the statements and see the tables
// as they are then.
bool SchemaUpdate::readTables()
{
    liveTables.clear();
    QSqlQuery q(d->db);
    q.setForwardOnly(true);
    QString error;
    RowsLog log;
    if (!exec(q, generator->tablesCommand(), &error, &log))
        return fail(QStringLiteral("Could not read the tables of the database: %1").arg(error));
    int count = 0;
    for (; q.next(); ++count) {
        const QString name = q.value(0).toString();
        // The key makes names equal that the server takes as equal, while the value keeps the
        // server's spelling for use in statements and messages.
        liveTables.insert(key(name), name);
    }
    log.read(count);
    return true;
}

// Wants the name as the catalog spells it, which the callers take from liveTables. The record is
// assigned only if the query ran.
bool SchemaUpdate::readColumns(const QString &catalogTable, QSqlRecord *record)
{
    QSqlQuery q(d->db);
    QString error;
    RowsLog log;
    if (!exec(q, generator->columnsCommand(catalogTable), &error, &log))
        return fail(QStringLiteral("Could not read the columns of table %1: %2").arg(catalogTable, error));
    *record = q.record();
    // The select matches no row: its columns are what is read.
    log.read(0);
    return true;
}

bool SchemaUpdate::countRows(const QString &table, qlonglong *rows)
{
    QSqlQuery q(d->db);
    // The argument is a model's spelling and is exchanged for the live one. A table that
    // readTables() did not find is asked for under the name given.
    const QString name = liveTables.value(key(table), table);
    QString error;
    RowsLog log;
    if (!exec(q, QStringLiteral("SELECT COUNT(*) FROM %1").arg(generator->escapeIdentifier(name)), &error, &log))
        return fail(QStringLiteral("Could not count the rows of table %1: %2").arg(table, error));
    const bool counted = q.next();
    log.read(counted ? 1 : 0);
    *rows = counted ? q.value(0).toLongLong() : 0;
    return true;
}

// Has to run after readTables() and before readRecord(), which selects by the owner column. In a
// probing pass true does not mean that the table is ready: needsLock then says that a change is
// due, and the caller must take the lock and start over.
bool SchemaUpdate::prepareChangeLog(const TableModel *declared)
{
    const QString table = changeLog();
    QSqlRecord record;
    if (!readColumns(table, &record))
        return false;
    QSqlQuery q(d->db);
    QString error;
    if (liveField(record, schema, QLatin1String(ownerColumn)).name().isEmpty()) {
        if (probing) {
            needsLock = true;
            return true;
        }
        // The difference from no column to the declared one is the clause that adds it.
        const QString add = schema->diff(nullptr, declared->field(QLatin1String(ownerColumn)));
        if (!exec(q, QStringLiteral("ALTER TABLE %1 \n%2").arg(table, add), &error))
            return fail(QStringLiteral("Could not add the owner column to the change log: %1").arg(error));
    }
    // Only rows that need it are claimed: a database that is up to date must open
    // without writing, read-only files included.
    RowsLog log;
    if (!exec(q, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL")
                     .arg(table, QLatin1String(ownerColumn)), &error, &log))
        return fail(QStringLiteral("Could not read the change log's owners: %1").arg(error));
    const bool counted = q.next();
    log.read(counted ? 1 : 0);
    if (!counted || q.value(0).toLongLong() == 0)
        return true;
    if (probing) {
        needsLock = true;
        return true;
    }
    // The first class to get here takes over every row without an owner. A class that opens the
    // database later finds no NULL left and does not touch them, and rows that have an owner keep
    // it.
    const SqlStatement claim{ QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 IS NULL").arg(table, QLatin1String(ownerColumn)),
                              { owner }, QString() };
    if (!d->execute(&q, claim, DatabasePrivate::Prepare))
        return fail(QStringLiteral("Could not claim the change log's rows: %1").arg(q.lastError().text()));
    return true;
}

// True does not mean that a record was found. With no row of this owner, or one that
// RecordedSchema refuses, the method succeeds without filling the recorded model, and planTable()
// then adopts the live tables it finds.
bool SchemaUpdate::readRecord(const QString &declaredVersion)
{
    QSqlQuery q(d->db);
    q.setForwardOnly(true);
    // Only the row with the highest id counts. When that one is refused, no older row is tried in
    // its place.
    const SqlStatement newest{ QStringLiteral("SELECT data FROM %1 WHERE %2 = ? ORDER BY id DESC")
                                       .arg(changeLog(), QLatin1String(ownerColumn)),
                               { owner }, QString() };
    RowsLog log;
    if (!d->execute(&q, newest, DatabasePrivate::Prepare, &log))
        return fail(QStringLiteral("Could not read the change log: %1").arg(q.lastError().text()));
    const bool found = q.next();
    // Only the newest row is read.
    log.read(found ? 1 : 0, found);
    if (!found) {
        // next() returns false for an empty result as well as for a failed fetch. Taking a failure
        // for "no record" would adopt tables the class has already recorded, so the error is asked
        // for.
        if (q.lastError().type() != QSqlError::NoError)
            return fail(QStringLiteral("Could not read the change log: %1").arg(q.lastError().text()));
        return true;
    }

    RecordedSchema record;
    readable = record.read(q.value(0).toString(), declaredVersion);
    if (!readable) {
        warn(QStringLiteral("The newest change-log row of %1 is not used: %2; the tables found are adopted")
             .arg(owner, record.why()));
        return true;
    }
    recorded = DatabaseModel(record.document());
    // The tables of the recorded model were made from JSON just now, so this object has to free
    // them.
    made.append(recorded);
    // The key marks are taken from the document itself, because the model built from it does not
    // carry them. A table without a mark gets an empty string, and keepNewerSchema() compares
    // these texts with the declared keys.
    const QJsonObject tableObjects = record.document().value(QLatin1String("tables")).toObject();
    for (auto t = tableObjects.constBegin(); t != tableObjects.constEnd(); ++t) {
        const QJsonObject to = t.value().toObject();
        recordedKeys.insert(key(t.key()), to.value(QLatin1String("primary_key")).toString());
        recordedAutoIncrements.insert(key(t.key()), to.value(QLatin1String("auto_increment")).toString());
    }
    const QStringList tables = record.createdTables();
    for (const QString &t : tables)
        createdTables.insert(key(t));
    const QStringList columns = record.createdColumns();
    // users.name gives users as section 0 and name as the rest; each is turned into its key on its
    // own.
    for (const QString &c : columns)
        createdColumns.insert(columnKey(c.section(QLatin1Char('.'), 0, 0), c.section(QLatin1Char('.'), 1)));
    return true;
}

TableModel *SchemaUpdate::byKey(const DatabaseModel &model, const QString &k) const
{
    return schema->tableByKey(model, k);
}

// A key of several columns does not match, because a declaration names one. It is asked only about
// tables without a recorded model; for the others the recorded key decides.
bool SchemaUpdate::hasLivePrimaryKey(const QString &liveName, const TableModel *declared)
{
    const QSqlIndex primary = d->db.primaryIndex(liveName);
    return primary.count() == 1 && key(primary.fieldName(0)) == key(declared->primaryKey());
}

// Needs the results of readTables() and readRecord(). Besides the answer it leaves in laterItems
// what points to a later build, which keepNewerSchema() puts into its message.
bool SchemaUpdate::recordIsNewer(const DatabaseModel &declaredModel)
{
    laterItems.clear();
    const int order = RecordedSchema::compareVersions(recorded.version(), declaredModel.version());
    // Two different version numbers settle it alone: a record of 1.10 is newer than a declared
    // 1.9, whatever the tables look like. laterItems stays empty then.
    if (order != 0)
        return order > 0;

    // Equal versions, or texts that don't say which is later: what the statements
    // from the record would take away tells a later build of the same version.
    const QString log = key(QLatin1String(changeLogTableName));
    // Only tables the class made itself count, since those are the ones planTable() would have
    // dropped. A recorded table it merely adopted would be kept and proves nothing.
    for (const QString &k : qAsConst(createdTables)) {
        if (k == log || byKey(declaredModel, k))
            continue;
        const TableModel *r = byKey(recorded, k);
        laterItems.append(r ? r->name() : liveTables.value(k, k));
    }
    for (const QString &c : qAsConst(createdColumns)) {
        const QString tk = c.section(QLatin1Char('.'), 0, 0);
        const QString ck = c.section(QLatin1Char('.'), 1);
        const TableModel *t = byKey(declaredModel, tk);
        // A column counts only in a table that is still declared and lacks it.
        if (!t || schema->fieldByKey(t, ck))
            continue;
        const TableModel *r = byKey(recorded, tk);
        const FieldModel *rf = r ? schema->fieldByKey(r, ck) : nullptr;
        laterItems.append(t->name() + QLatin1Char('.') + (rf ? rf->name : ck));
    }
    for (const TableModel *t : declaredModel) {
        const TableModel *r = key(t->name()) == log ? nullptr : byKey(recorded, key(t->name()));
        if (!r)
            continue;
        const QList<FieldModel *> fields = t->fields();
        for (const FieldModel *f : fields) {
            const FieldModel *rf = schema->fieldByKey(r, f->name);
            // The declared column must hold every value of the recorded one. A record of
            // QString(50) against a declared QString(20) would be narrowed and counts as later;
            // the other way round is an ordinary widening that the migration carries out.
            if (rf && !holdsEvery(f, rf))
                laterItems.append(t->name() + QLatin1Char('.') + f->name);
        }
    }
    laterItems.sort();
    laterItems.removeDuplicates();
    return !laterItems.isEmpty();
}

// Decides whether these declarations can work on a schema they must not change, and runs no
// statement that alters it. What makes a declared table unusable goes into problems and refuses
// the opening; what only makes some inserts fail goes into mustFill and is logged.
bool SchemaUpdate::keepNewerSchema(const DatabaseModel &declaredModel)
{
    const QString log = key(QLatin1String(changeLogTableName));
    QStringList problems;
    QStringList mustFill;
    for (const TableModel *t : declaredModel) {
        if (key(t->name()) == log)
            continue;
        const QString liveName = liveTables.value(key(t->name()));
        if (liveName.isEmpty()) {
            problems.append(QStringLiteral("table %1 is missing").arg(t->name()));
            continue;
        }
        QSqlRecord live;
        if (!readColumns(liveName, &live))
            return false;
        // Null for a table the record does not know; the checks below then fall back on what the
        // driver reports.
        const TableModel *r = byKey(recorded, key(t->name()));
        const QList<FieldModel *> fields = t->fields();
        for (const FieldModel *f : fields) {
            const QString name = t->name() + QLatin1Char('.') + f->name;
            const QSqlField column = liveField(live, schema, f->name);
            if (column.name().isEmpty()) {
                problems.append(QStringLiteral("column %1 is missing").arg(name));
                continue;
            }
            const FieldModel *rf = r ? schema->fieldByKey(r, f->name) : nullptr;
            // The opposite direction of the test in recordIsNewer(): the column in the database
            // must hold every value the declaration allows. A recorded 64-bit integer serves a
            // declared int, but a recorded int does not serve a declared 64-bit integer.
            if (rf && !holdsEvery(rf, f)) {
                problems.append(QStringLiteral("column %1 is %2 where %3 is declared")
                                .arg(name, typeText(rf->type, rf->length), typeText(f->type, f->length)));
            } else if (!rf && contradicts(f, int(column.type()))) {
                // Without a recorded field only the live type is known, and drivers report it
                // roughly, so nothing but a plain contradiction counts.
                problems.append(QStringLiteral("column %1 holds %2 where %3 is declared")
                                .arg(name, typeText(int(column.type()), 0), typeText(f->type, f->length)));
            } else if (rf && ((needsValue(rf) && !f->notNull)
                              || (f->isAutoIncrement
                                  && key(recordedAutoIncrements.value(key(t->name()))) != key(f->name)))) {
                // Either the column demands a value where the declaration permits none, or the
                // declaration counts on an auto-increment that the record does not give to this
                // column.
                mustFill.append(name);
            }
        }
        const QString declaredKey = t->primaryKey();
        if (!declaredKey.isEmpty()) {
            if (r ? key(recordedKeys.value(key(t->name()))) != key(declaredKey) : !hasLivePrimaryKey(liveName, t))
                problems.append(QStringLiteral("table %1 has another primary key than %2").arg(t->name(), declaredKey));
        }
        if (!r)
            continue;
        // The later version's own columns: rows of this one leave them empty.
        const QList<FieldModel *> recordedFields = r->fields();
        for (const FieldModel *rf : recordedFields) {
            // The first test passes over a second spelling of a recorded column, the other one a
            // column that is declared and was judged above.
            if (schema->fieldByKey(r, rf->name) != rf || schema->fieldByKey(t, rf->name))
                continue;
            if (needsValue(rf) && !liveField(live, schema, rf->name).name().isEmpty())
                mustFill.append(t->name() + QLatin1Char('.') + rf->name);
        }
    }

    QString versions = QStringLiteral("database: version %1, declared: version %2")
            .arg(recorded.version().isEmpty() ? QStringLiteral("none") : recorded.version(),
                 declaredModel.version().isEmpty() ? QStringLiteral("none") : declaredModel.version());
    if (!laterItems.isEmpty())
        versions += QStringLiteral("; a later build of it made %1, which the declarations lack or narrow")
                .arg(laterItems.join(QStringLiteral(", ")));
    const QString head = QStringLiteral("The schema of %1 in the database is newer than the declared one (%2)")
            .arg(owner, versions);
    if (!problems.isEmpty()) {
        // A refusal of the library's own, not a driver's error.
        d->lastError = QSqlError();
        QString message = QStringLiteral("%1 and does not serve it: %2; it is left as it is")
                .arg(head, problems.join(QStringLiteral(", ")));
        if (!laterItems.isEmpty())
            message += QStringLiteral(" (a build that means to change it declares a higher version)");
        return fail(message);
    }
    QString message = head + QStringLiteral(" and was left as it is");
    if (!mustFill.isEmpty())
        message += QStringLiteral("; rows this version saves fail unless they give %1 a value")
                .arg(mustFill.join(QStringLiteral(", ")));
    qCWarning(orvSchema, "%s", qUtf8Printable(message));
    return true;
}

// Fills last with the tables as the migration should take them to be, so that the difference to
// the declarations is the work to do. Tables of both models are visited once per key. A live table
// that neither names is not visited, so it is neither changed nor mentioned.
bool SchemaUpdate::planLastModel(const DatabaseModel &declaredModel)
{
    QStringList keys;
    const DatabaseModel *models[] = {&recorded, &declaredModel};
    for (const DatabaseModel *m : models)
        for (const TableModel *t : *m)
            if (!keys.contains(key(t->name())))
                keys.append(key(t->name()));
    for (const QString &k : qAsConst(keys))
        if (!planTable(k, byKey(recorded, k), byKey(declaredModel, k)))
            return false;
    // updateDatabase() reports this as the old version once the migration is done. It is empty
    // when no record was read.
    last.setVersion(recorded.version());
    return true;
}

// At most one of the two tables is null: without recordedTable the live table is adopted, without
// declared it is dropped or kept. Whatever is put into last but is not declared will be dropped,
// and whatever is declared but left out of last will be created.
bool SchemaUpdate::planTable(const QString &k, TableModel *recordedTable, TableModel *declared)
{
    const bool isLog = k == key(QLatin1String(changeLogTableName));
    const QString liveName = liveTables.value(k);
    // Leaving the table out of last is what gets it created when it is declared. A recorded table
    // that is gone from the database and no longer declared needs nothing.
    if (liveName.isEmpty()) {
        if (declared && !isLog) {
            madeTables.append(declared->name());
            const QList<FieldModel *> fields = declared->fields();
            for (const FieldModel *f : fields)
                madeColumns.append(declared->name() + QLatin1Char('.') + f->name);
        }
        return true;
    }
    // The change log is every class's: it is created, never changed or dropped.
    if (isLog) {
        // The same table stands on both sides of the comparison, so it shows no difference.
        if (declared)
            last.append(declared);
        return true;
    }

    QSqlRecord live;
    if (!readColumns(liveName, &live))
        return false;

    if (!declared) {
        // recordedTable is not null here, as planLastModel() takes each key from one of the two
        // models. Only a table the class lists as created enters last and is dropped for it.
        if (createdTables.contains(k)) {
            QList<const FieldModel *> fields;
            const QList<FieldModel *> recordedFields = recordedTable->fields();
            for (const FieldModel *f : recordedFields)
                if (schema->fieldByKey(recordedTable, f->name) == f)
                    fields.append(f);
            TableModel *t = tableOf(liveName, fields);
            made.append(t);
            last.append(t);
        } else {
            warn(QStringLiteral("Table %1 is not declared by %2, which did not create it; it is kept")
                 .arg(liveName, owner));
            keptSomething = true;
        }
        return true;
    }

    QStringList contradicting;
    QStringList added;
    QList<FieldModel> copies;
    const QList<FieldModel *> declaredFields = declared->fields();
    for (const FieldModel *f : declaredFields) {
        const QSqlField column = liveField(live, schema, f->name);
        // The column stays out of last even if the record has it, so one that was removed from the
        // database by other means is added again.
        if (column.name().isEmpty()) {
            added.append(f->name);
            madeColumns.append(declared->name() + QLatin1Char('.') + f->name);
            continue;
        }
        // A record may spell one column twice, in other letters: the first spelling
        // stands for it.
        const FieldModel *r = recordedTable ? schema->fieldByKey(recordedTable, f->name) : nullptr;
        if (r) {
            // As recorded, under the declared spelling and with the declared keys.
            FieldModel copy = *r;
            // Type, length and default stay as recorded, so a changed declaration shows as a
            // difference. Spelling and key marks come from the declaration, so a change in these
            // alone shows none.
            copy.name = f->name;
            copy.isPrimaryKey = f->isPrimaryKey;
            copy.isAutoIncrement = f->isAutoIncrement;
            copy.isUnique = f->isUnique;
            copies.append(copy);
        } else {
            if (contradicts(f, int(column.type())))
                contradicting.append(f->name);
            // Without a recorded field the declaration itself stands for the live column, which
            // therefore shows no difference and is left as it is.
            copies.append(*f);
        }
    }
    // The live key is compared only when a table is adopted for the first time. A declaration
    // without a primary key puts no demand on it.
    if (!recordedTable && !declared->primaryKey().isEmpty() && !hasLivePrimaryKey(liveName, declared))
        contradicting.append(declared->primaryKey() + QStringLiteral(" (primary key)"));
    if (!contradicting.isEmpty())
        return fail(QStringLiteral("Table %1 exists already and contradicts its declaration "
                                   "in the columns %2; it is not adopted")
                    .arg(liveName, contradicting.join(QStringLiteral(", "))));

    if (recordedTable) {
        const QList<FieldModel *> rs = recordedTable->fields();
        for (const FieldModel *r : rs) {
            // Passes over second spellings, columns that are still declared, and columns that are
            // already gone from the database.
            if (schema->fieldByKey(recordedTable, r->name) != r || schema->fieldByKey(declared, r->name)
                || liveField(live, schema, r->name).name().isEmpty())
                continue;
            // With id, nick and note recorded, only id declared and users.nick listed as created,
            // nick enters last and is dropped, while note is left out of it and kept.
            if (createdColumns.contains(columnKey(declared->name(), r->name)))
                copies.append(*r);
            else {
                warn(QStringLiteral("Column %1.%2 is not declared by %3, which did not create it; it is kept")
                     .arg(liveName, r->name, owner));
                keptSomething = true;
            }
        }
    } else {
        QString message = QStringLiteral("Table %1 exists already and is kept as it is").arg(declared->name());
        if (!added.isEmpty())
            message += QStringLiteral("; the declared columns %1 are added").arg(added.join(QStringLiteral(", ")));
        warn(message);
        // Makes updateDatabase() write a record even if no statement is needed, so that the next
        // opening finds the table recorded and has nothing to report.
        keptSomething = true;
    }

    QList<const FieldModel *> fields;
    // These pointers lead into copies, which must not change until tableOf() has returned.
    for (const FieldModel &c : qAsConst(copies))
        fields.append(&c);
    TableModel *t = tableOf(declared->name(), fields);
    made.append(t);
    last.append(t);

    // Live columns that last does not know, including the undeclared ones kept above. A rebuild
    // makes the table from the models and would lose them, so checkRebuilds() has to know of them.
    QStringList outside;
    for (int i = 0; i < live.count(); ++i) {
        bool managed = false;
        for (const FieldModel &c : qAsConst(copies))
            managed = managed || key(c.name) == key(live.fieldName(i));
        if (!managed)
            outside.append(live.fieldName(i));
    }
    if (!outside.isEmpty())
        unmanaged.insert(t, outside);
    return true;
}

// Runs before the first statement, while refusing costs nothing. It stops a rebuild that would
// lose unmanaged columns, and notes the number of rows of each table to be rebuilt for verify() to
// compare.
bool SchemaUpdate::checkRebuilds(const DatabaseModel &declaredModel, QHash<QString, qlonglong> *rowsBefore)
{
    for (TableModel *t : qAsConst(last)) {
        TableModel *declared = declaredModel.tableByName(t->name());
        // A table without a declaration is to be dropped, not rebuilt, so its rows are not
        // counted.
        if (!declared || !schema->rewritesTable(t, declared))
            continue;
        if (unmanaged.contains(t))
            return fail(QStringLiteral("Table %1 would have to be rebuilt, which would lose its columns %2 "
                                       "that %3 does not manage; it is not changed")
                        .arg(t->name(), unmanaged.value(t).join(QStringLiteral(", ")), owner));
        qlonglong rows = 0;
        if (!countRows(t->name(), &rows))
            return false;
        rowsBefore->insert(t->name(), rows);
    }
    return true;
}

// Runs after the statements and before the commit, so the caller can still roll everything back
// when it returns false. It reads the live tables afresh, because liveTables still holds the state
// from before the migration.
bool SchemaUpdate::verify(const DatabaseModel &declaredModel, const QHash<QString, qlonglong> &rowsBefore)
{
    if (!readTables())
        return false;
    for (auto it = rowsBefore.constBegin(); it != rowsBefore.constEnd(); ++it) {
        qlonglong rows = 0;
        if (!countRows(it.key(), &rows))
            return false;
        // A table that had 120 rows and now has 118 fails the migration; an equal or a higher
        // number passes.
        if (rows < it.value())
            return fail(QStringLiteral("The rebuild of table %1 kept %2 of its %3 rows; it is not changed")
                        .arg(it.key()).arg(rows).arg(it.value()));
    }
    // Looks for every declared table and column by name only; their types are not compared here.
    QStringList missing;
    for (const TableModel *t : declaredModel) {
        const QString liveName = liveTables.value(key(t->name()));
        if (liveName.isEmpty()) {
            missing.append(t->name());
            continue;
        }
        QSqlRecord live;
        if (!readColumns(liveName, &live))
            return false;
        const QList<FieldModel *> fields = t->fields();
        for (const FieldModel *f : fields)
            if (liveField(live, schema, f->name).name().isEmpty())
                missing.append(t->name() + QLatin1Char('.') + f->name);
    }
    if (!missing.isEmpty())
        return fail(QStringLiteral("Unable update database, error = the database lacks %1 after the migration")
                    .arg(missing.join(QStringLiteral(", "))));
    return true;
}

// Joins what this migration made with what earlier records list, as far as it is still declared.
// Since only declared names are looked at, a dropped column falls out of the next record, and a
// column that was merely adopted does not get in and so will not be dropped later.
void SchemaUpdate::owned(const DatabaseModel &declaredModel, QStringList *tables, QStringList *columns) const
{
    *tables = madeTables;
    *columns = madeColumns;
    for (const TableModel *t : declaredModel) {
        // The change log belongs to no single class, so none lists it as its own.
        if (key(t->name()) == key(QLatin1String(changeLogTableName)))
            continue;
        // madeTables may already hold the name, for instance when a recorded table had vanished
        // and is created again; it is listed once.
        if (createdTables.contains(key(t->name())) && !tables->contains(t->name()))
            tables->append(t->name());
        const QList<FieldModel *> fields = t->fields();
        for (const FieldModel *f : fields) {
            const QString c = t->name() + QLatin1Char('.') + f->name;
            if (createdColumns.contains(columnKey(t->name(), f->name)) && !columns->contains(c))
                columns->append(c);
        }
    }
}

} // namespace Orv
