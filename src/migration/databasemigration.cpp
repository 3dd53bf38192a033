// SPDX-License-Identifier: MIT
// The schema update of Database::open(): what the live database holds, what this
// database class recorded of it, and the statements between that and the
// declarations. A class acts on its own change-log rows only, drops only what it
// made itself, and records only what the live database holds afterwards.

#include "database.h"
#include "database_p.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QMetaMethod>
#include <QtSql/QSqlError>
#include <QtSql/QSqlField>
#include <QtSql/QSqlIndex>
#include <QtSql/QSqlRecord>

#include "changelogtable.h"
#include "recordedschema_p.h"
#include "sqlgeneratorbase.h"
#include "tablemodel.h"
#include "tableset.h"

namespace Orv {

namespace {

const char changeLogTableName[] = "__change_logs";
const char ownerColumn[] = "owner";

enum class Kind { Number, Text, Binary, Other };

Kind kindOf(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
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
    const Kind want = kindOf(declared->type);
    const Kind have = kindOf(liveType);
    return (want == Kind::Text && (have == Kind::Number || have == Kind::Binary))
            || (want == Kind::Number && have == Kind::Binary);
}

// A table model made for this update only, from chosen fields.
TableModel *tableOf(const QString &name, const QList<const FieldModel *> &fields)
{
    QJsonObject fo;
    for (const FieldModel *f : fields) {
        QJsonObject o;
        o.insert(QLatin1String("name"), f->name);
        o.insert(QLatin1String("type"), QString::fromLatin1(QVariant::typeToName(f->type)));
        if (f->length)
            o.insert(QLatin1String("len"), f->length);
        if (f->notNull)
            o.insert(QLatin1String("notnull"), true);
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

// The columns of a field list by name, as a record lists them.
QSqlField liveField(const QSqlRecord &record, const SqlGeneratorBase *generator, const QString &name)
{
    const QString key = generator->nameKey(name);
    for (int i = 0; i < record.count(); ++i)
        if (generator->nameKey(record.fieldName(i)) == key)
            return record.field(i);
    return QSqlField();
}

struct SchemaUpdate
{
    SchemaUpdate(DatabasePrivate *database, const QString &ownerName)
        : d(database), generator(database->sqlGenertor), owner(ownerName)
    {
    }

    DatabasePrivate *d;
    SqlGeneratorBase *generator;
    QString owner;
    // Live base tables by name key, with the name the catalog gives them.
    QHash<QString, QString> liveTables;
    // The models made for this update, freed with it.
    QList<TableModel *> made;

    // This class's newest readable record, and what it says the class made, by key.
    bool readable = false;
    DatabaseModel recorded{QString()};
    QSet<QString> createdTables;
    QSet<QString> createdColumns;

    // The last model, and what the migration from it makes.
    DatabaseModel last{QString()};
    QStringList madeTables;
    QStringList madeColumns;
    // Live columns of a table in the last model that it does not list.
    QHash<TableModel *, QStringList> unmanaged;

    ~SchemaUpdate() { qDeleteAll(made); }

    QString key(const QString &name) const { return generator->nameKey(name); }
    QString columnKey(const QString &table, const QString &column) const
    {
        return key(table) + QLatin1Char('.') + key(column);
    }
    bool fail(const QString &message)
    {
        d->recordFailure(message);
        return false;
    }

    bool exec(QSqlQuery &query, const QString &sql, QString *error)
    {
        if (query.exec(sql))
            return true;
        *error = QStringLiteral("%1; Command=%2").arg(query.lastError().text(), sql);
        return false;
    }

    bool readTables()
    {
        liveTables.clear();
        QSqlQuery q(d->db);
        q.setForwardOnly(true);
        QString error;
        if (!exec(q, generator->tablesCommand(), &error))
            return fail(QStringLiteral("Could not read the tables of the database: %1").arg(error));
        while (q.next()) {
            const QString name = q.value(0).toString();
            liveTables.insert(key(name), name);
        }
        return true;
    }

    bool readColumns(const QString &catalogTable, QSqlRecord *record)
    {
        QSqlQuery q(d->db);
        QString error;
        if (!exec(q, generator->columnsCommand(catalogTable), &error))
            return fail(QStringLiteral("Could not read the columns of table %1: %2").arg(catalogTable, error));
        *record = q.record();
        return true;
    }

    bool countRows(const QString &table, qlonglong *rows)
    {
        QSqlQuery q(d->db);
        const QString name = liveTables.value(key(table), table);
        QString error;
        if (!exec(q, QStringLiteral("SELECT COUNT(*) FROM %1").arg(generator->escapeIdentifier(name)), &error))
            return fail(QStringLiteral("Could not count the rows of table %1: %2").arg(table, error));
        *rows = q.next() ? q.value(0).toLongLong() : 0;
        return true;
    }

    QString changeLog() const { return liveTables.value(key(QLatin1String(changeLogTableName))); }

    // The change log's own migration: rows name the class that wrote them, and
    // rows from before belong to the first class that reads them.
    bool prepareChangeLog(const TableModel *declared)
    {
        const QString table = changeLog();
        QSqlRecord record;
        if (!readColumns(table, &record))
            return false;
        QSqlQuery q(d->db);
        QString error;
        if (liveField(record, generator, QLatin1String(ownerColumn)).name().isEmpty()) {
            const QString add = generator->diff(nullptr, declared->field(QLatin1String(ownerColumn)));
            if (!exec(q, QStringLiteral("ALTER TABLE %1 \n%2").arg(table, add), &error))
                return fail(QStringLiteral("Could not add the owner column to the change log: %1").arg(error));
        }
        q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 IS NULL").arg(table, QLatin1String(ownerColumn)));
        q.addBindValue(owner);
        if (!q.exec())
            return fail(QStringLiteral("Could not claim the change log's rows: %1").arg(q.lastError().text()));
        return true;
    }

    // Reads this class's newest row; false only when it could not be read. A row
    // that is read but fails the check counts as none.
    bool readRecord(const QString &declaredVersion)
    {
        QSqlQuery q(d->db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT data FROM %1 WHERE %2 = ? ORDER BY id DESC")
                  .arg(changeLog(), QLatin1String(ownerColumn)));
        q.addBindValue(owner);
        if (!q.exec())
            return fail(QStringLiteral("Could not read the change log: %1").arg(q.lastError().text()));
        if (!q.next()) {
            if (q.lastError().type() != QSqlError::NoError)
                return fail(QStringLiteral("Could not read the change log: %1").arg(q.lastError().text()));
            return true;
        }

        RecordedSchema record;
        readable = record.read(q.value(0).toString(), declaredVersion);
        if (!readable) {
            qCWarning(orvSchema, "The newest change-log row of %s is not used: %s; the tables found are adopted",
                      qPrintable(owner), qPrintable(record.why()));
            return true;
        }
        recorded = DatabaseModel(record.document());
        made.append(recorded);
        const QStringList tables = record.createdTables();
        for (const QString &t : tables)
            createdTables.insert(key(t));
        const QStringList columns = record.createdColumns();
        for (const QString &c : columns)
            createdColumns.insert(columnKey(c.section(QLatin1Char('.'), 0, 0), c.section(QLatin1Char('.'), 1)));
        return true;
    }

    TableModel *byKey(const DatabaseModel &model, const QString &k) const
    {
        for (TableModel *t : model)
            if (key(t->name()) == k)
                return t;
        return nullptr;
    }

    // The last model: what the live database holds of the recorded and the declared
    // tables, described by the record where it has the column, by the declaration
    // where it does not. What neither lists, and what this class did not make, is
    // left out, so that no statement touches it.
    bool planLastModel(const DatabaseModel &declaredModel)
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
        last.setVersion(recorded.version());
        return true;
    }

    bool planTable(const QString &k, TableModel *recordedTable, TableModel *declared)
    {
        const bool isLog = k == key(QLatin1String(changeLogTableName));
        const QString liveName = liveTables.value(k);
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
            if (declared)
                last.append(declared);
            return true;
        }

        QSqlRecord live;
        if (!readColumns(liveName, &live))
            return false;

        if (!declared) {
            if (createdTables.contains(k)) {
                QList<const FieldModel *> fields;
                const QList<FieldModel *> recordedFields = recordedTable->fields();
                for (const FieldModel *f : recordedFields)
                    fields.append(f);
                TableModel *t = tableOf(liveName, fields);
                made.append(t);
                last.append(t);
            } else {
                qCWarning(orvSchema, "Table %s is not declared by %s, which did not create it; it is kept",
                          qPrintable(liveName), qPrintable(owner));
            }
            return true;
        }

        QStringList contradicting;
        QStringList added;
        QList<FieldModel> copies;
        const QList<FieldModel *> declaredFields = declared->fields();
        for (const FieldModel *f : declaredFields) {
            const QSqlField column = liveField(live, generator, f->name);
            if (column.name().isEmpty()) {
                added.append(f->name);
                madeColumns.append(declared->name() + QLatin1Char('.') + f->name);
                continue;
            }
            const FieldModel *r = nullptr;
            if (recordedTable) {
                const QList<FieldModel *> rs = recordedTable->fields();
                for (const FieldModel *x : rs)
                    if (key(x->name) == key(f->name))
                        r = x;
            }
            if (r) {
                // As recorded, under the declared spelling and with the declared keys.
                FieldModel copy = *r;
                copy.name = f->name;
                copy.isPrimaryKey = f->isPrimaryKey;
                copy.isAutoIncrement = f->isAutoIncrement;
                copy.isUnique = f->isUnique;
                copies.append(copy);
            } else {
                if (contradicts(f, int(column.type())))
                    contradicting.append(f->name);
                copies.append(*f);
            }
        }
        if (!recordedTable && !declared->primaryKey().isEmpty()) {
            const QSqlIndex primary = d->db.primaryIndex(liveName);
            if (primary.count() != 1 || key(primary.fieldName(0)) != key(declared->primaryKey()))
                contradicting.append(declared->primaryKey() + QStringLiteral(" (primary key)"));
        }
        if (!contradicting.isEmpty())
            return fail(QStringLiteral("Table %1 exists already and contradicts its declaration "
                                       "in the columns %2; it is not adopted")
                        .arg(liveName, contradicting.join(QStringLiteral(", "))));

        if (recordedTable) {
            const QList<FieldModel *> rs = recordedTable->fields();
            for (const FieldModel *r : rs) {
                bool isDeclared = false;
                for (const FieldModel *f : declaredFields)
                    isDeclared = isDeclared || key(f->name) == key(r->name);
                if (isDeclared || liveField(live, generator, r->name).name().isEmpty())
                    continue;
                if (createdColumns.contains(columnKey(declared->name(), r->name)))
                    copies.append(*r);
                else
                    qCWarning(orvSchema, "Column %s.%s is not declared by %s, which did not create it; it is kept",
                              qPrintable(liveName), qPrintable(r->name), qPrintable(owner));
            }
        } else {
            QString message = QStringLiteral("Table %1 exists already and is kept as it is").arg(declared->name());
            if (!added.isEmpty())
                message += QStringLiteral("; the declared columns %1 are added").arg(added.join(QStringLiteral(", ")));
            qCWarning(orvSchema, "%s", qPrintable(message));
        }

        QList<const FieldModel *> fields;
        for (const FieldModel &c : qAsConst(copies))
            fields.append(&c);
        TableModel *t = tableOf(declared->name(), fields);
        made.append(t);
        last.append(t);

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

    // A table written afresh keeps only the columns of the last model, so one with
    // columns outside it is not rebuilt; the rows of the others are counted.
    bool checkRebuilds(const DatabaseModel &declaredModel, QHash<QString, qlonglong> *rowsBefore)
    {
        for (TableModel *t : qAsConst(last)) {
            TableModel *declared = declaredModel.tableByName(t->name());
            if (!declared || !generator->rewritesTable(t, declared))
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

    // The record says what the database holds: every declared table and column,
    // and every row of a rebuilt table.
    bool verify(const DatabaseModel &declaredModel, const QHash<QString, qlonglong> &rowsBefore)
    {
        if (!readTables())
            return false;
        for (auto it = rowsBefore.constBegin(); it != rowsBefore.constEnd(); ++it) {
            qlonglong rows = 0;
            if (!countRows(it.key(), &rows))
                return false;
            if (rows < it.value())
                return fail(QStringLiteral("The rebuild of table %1 kept %2 of its %3 rows; it is not changed")
                            .arg(it.key()).arg(rows).arg(it.value()));
        }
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
                if (liveField(live, generator, f->name).name().isEmpty())
                    missing.append(t->name() + QLatin1Char('.') + f->name);
        }
        if (!missing.isEmpty())
            return fail(QStringLiteral("Unable update database, error = the database lacks %1 after the migration")
                        .arg(missing.join(QStringLiteral(", "))));
        return true;
    }

    // What this class made: what its record said, less what is not declared any
    // more, and what this migration made.
    void owned(const DatabaseModel &declaredModel, QStringList *tables, QStringList *columns) const
    {
        *tables = madeTables;
        *columns = madeColumns;
        for (const TableModel *t : declaredModel) {
            if (key(t->name()) == key(QLatin1String(changeLogTableName)))
                continue;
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
};

// Every declared column needs a column type of the dialect; a declaration without
// one would make a column that keeps nothing reliably.
bool checkColumnTypes(DatabasePrivate *d)
{
    SqlGeneratorBase *generator = d->sqlGenertor;
    for (const TableModel *t : qAsConst(d->currentModel)) {
        const QList<FieldModel *> fields = t->fields();
        for (FieldModel *f : fields) {
            if (!generator->fieldType(f).isEmpty())
                continue;
            // The dialect's own word on the type is logged already; the probe is not.
            QLoggingCategory &category = const_cast<QLoggingCategory &>(orvSql());
            const bool warnings = category.isWarningEnabled();
            const bool debug = category.isDebugEnabled();
            category.setEnabled(QtWarningMsg, false);
            category.setEnabled(QtDebugMsg, false);
            QStringList supported;
            for (int type = 1; type < QMetaType::HighestInternalId; ++type) {
                FieldModel probe;
                probe.name = f->name;
                probe.type = QVariant::Type(type);
                probe.isAutoIncrement = f->isAutoIncrement;
                if (!generator->fieldType(&probe).isEmpty())
                    supported.append(QString::fromLatin1(QMetaType::typeName(type)));
            }
            category.setEnabled(QtWarningMsg, warnings);
            category.setEnabled(QtDebugMsg, debug);
            d->recordFailure(QStringLiteral("Column %1.%2 has the type %3, which driver %4 cannot store%5; "
                                            "supported types: %6")
                             .arg(t->name(), f->name,
                                  f->typeName.isEmpty() ? QString::fromLatin1(QMetaType::typeName(f->type)) : f->typeName,
                                  d->driver,
                                  f->isAutoIncrement ? QStringLiteral(" as an auto-increment key") : QString(),
                                  supported.join(QStringLiteral(", "))));
            return false;
        }
    }
    return true;
}

} // namespace

QString DatabasePrivate::ownerName() const
{
    Q_Q(const Database);
    const QMetaObject *mo = q->metaObject();
    for (int i = 0; i < mo->classInfoCount(); ++i) {
        QString type, name, value;
        if (orvClassInfoString(mo->classInfo(i), type, name, value)
            && type == QLatin1String("database_owner") && !name.isEmpty())
            return name;
    }
    return QString::fromLatin1(mo->className());
}

void DatabasePrivate::recordFailure(const QString &message)
{
    failure = message;
    qCWarning(orvSchema, "%s", message.toUtf8().constData());
}

bool DatabasePrivate::putModelToDatabase(const QStringList &createdTables,
                                         const QStringList &createdColumns)
{
    Q_Q(Database);
    QJsonObject document = currentModel.toJson();
    RecordedSchema::addCreated(document, createdTables, createdColumns);

    auto *row = new ChangeLogTable();
    row->setData(QString::fromUtf8(QJsonDocument(document).toJson()));
    row->setVersion(currentModel.version());
    row->setOwner(ownerName());
    changeLogs->append(row);

    const int n = q->saveChanges(false);

    // The row is recorded once; the set must never see it again.
    changeLogs->remove(row);
    row->deleteLater();
    return n >= 0;
}

bool DatabasePrivate::updateDatabase()
{
    Q_Q(Database);

    getCurrectScheema();
    sqlGenertor->setModel(currentModel);
    failure.clear();

    if (!checkColumnTypes(this))
        return false;

    SchemaUpdate update(this, ownerName());
    if (!update.readTables())
        return false;
    if (!update.changeLog().isEmpty()) {
        if (!update.prepareChangeLog(currentModel.tableByName(QLatin1String(changeLogTableName))))
            return false;
        if (!isDatabaseNew && !update.readRecord(currentModel.version()))
            return false;
    }
    if (!update.planLastModel(currentModel))
        return false;
    const DatabaseModel &last = update.last;

    if (update.readable && last == currentModel) {
        qCDebug(orvSchema) << "Databse is up-to-date";
        return true;
    }
    qCDebug(orvSchema) << (update.readable ? "Databse is changed" : "Databse is new");

    QHash<QString, qlonglong> rowsBefore;
    if (!update.checkRebuilds(currentModel, &rowsBefore))
        return false;

    const QStringList sql = sqlGenertor->migrationCommands(last, currentModel);
    qCDebug(orvSchema) << "database Sql =\n" << sql;

    const bool own = q->transaction();
    auto rollback = [&]() {
        if (own)
            q->rollback();
        return false;
    };

    for (const QString &s : sql) {
        QSqlQuery query(db);
        if (!query.exec(s)) {
            const QString text = query.lastError().text();
            qCWarning(orvSchema, "Error executing sql command `%s`, %s", s.toLocal8Bit().constData(),
                      text.toLatin1().constData());
            rollback();
            return update.fail(QStringLiteral("Unable update database, error = %1").arg(text));
        }
    }

    if (!update.verify(currentModel, rowsBefore))
        return rollback();

    QStringList ownTables;
    QStringList ownColumns;
    update.owned(currentModel, &ownTables, &ownColumns);
    saveError = QSqlError();
    if (!putModelToDatabase(ownTables, ownColumns)) {
        const QString text = saveError.type() != QSqlError::NoError ? saveError.text() : db.lastError().text();
        rollback();
        return update.fail(QStringLiteral("Unable update database, error = %1").arg(text));
    }

    if (own && !q->commit()) {
        const QString text = db.lastError().text();
        db.rollback();
        return update.fail(QStringLiteral("Unable update database, error = %1").arg(text));
    }

    const QString oldVersion = last.version();
    const QString newVersion = currentModel.version();
    q->databaseUpdated(oldVersion, newVersion);

    const QByteArray methodName = "update" + newVersion.toLatin1();
    const QMetaObject *mo = q->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() != methodName)
            continue;
        m.invoke(q, Qt::DirectConnection, Q_ARG(QString, newVersion));
        break;
    }
    return true;
}

} // namespace Orv
