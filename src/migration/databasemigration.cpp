// SPDX-License-Identifier: MIT
// The schema update of Database::open(): what the live database holds, what this
// database class recorded of it, and the statements between that and the
// declarations. A class acts on its own change-log rows only, drops only what it
// made itself, and records only what the live database holds afterwards.

#include "database.h"
#include "database_p.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaType>
#include <QtSql/QSqlError>

#include "changelogtable.h"
#include "recordedschema_p.h"
#include "schemaupdate_p.h"
#include "sqlgeneratorbase.h"
#include "sqlschemawriter.h"
#include "tablemodel.h"
#include "tableset.h"

namespace Orv {

namespace {

// Empty when this process can make values of the meta-type, else why not and
// what to do. Reading a property (QMetaProperty::read()) hands the getter the
// storage of a QVariant made for the type; where no handler makes the value, the
// storage holds none, and the getter's assignment into it crashes. Qt GUI installs
// its handlers for QVariant and for QMetaType together, when the library is loaded
// (a QGuiApplication is not needed); its types count as registered without them,
// so the probe makes a value. Asked on every opening: a library loaded since the
// last one makes the type good.
QString unmadeTypeAdvice(int type, const QString &typeName)
{
    // Qt Core's handlers are always there.
    if (type > QMetaType::UnknownType && type <= QMetaType::LastCoreType)
        return QString();
    if (type != QMetaType::UnknownType) {
        if (void *value = QMetaType::create(type)) {
            QMetaType::destroy(type, value);
            return QString();
        }
    }
    if (type >= QMetaType::FirstGuiType && type <= QMetaType::LastGuiType)
        return QStringLiteral("Qt GUI, which makes them, is not loaded. Link the program with Qt5Gui and call "
                              "any of its functions (no QGuiApplication is needed), as a linker "
                              "with --as-needed drops a library the program calls nothing of; or link with "
                              "-Wl,--no-as-needed");
    if (type >= QMetaType::FirstWidgetsType && type <= QMetaType::LastWidgetsType)
        return QStringLiteral("Qt Widgets, which makes them, is not loaded. Link the program with Qt5Widgets and "
                              "call one of its functions, as a linker with --as-needed drops a library the "
                              "program calls nothing of; or link with -Wl,--no-as-needed");
    if (type == QMetaType::UnknownType)
        return QStringLiteral("the type is not registered with the Qt meta-type system. Declare it with "
                              "Q_DECLARE_METATYPE(%1) after its definition").arg(typeName);
    return QStringLiteral("its meta-type has no constructor. Register it with qRegisterMetaType<%1>(), "
                          "which needs a default and a copy constructor").arg(typeName);
}

// Every declared column needs a column type of the dialect; a declaration without
// one would make a column that keeps nothing reliably. And its values must be
// ones this process can make, or the first save or load of a row would crash.
bool checkColumnTypes(DatabasePrivate *d)
{
    SqlGeneratorBase *generator = d->sqlGenertor;
    for (const TableModel *t : qAsConst(d->currentModel)) {
        const QList<FieldModel *> fields = t->fields();
        for (FieldModel *f : fields) {
            const QString typeName = f->typeName.isEmpty() ? QString::fromLatin1(QMetaType::typeName(f->type))
                                                           : f->typeName;
            if (!generator->fieldType(f).isEmpty()) {
                const QString advice = unmadeTypeAdvice(int(f->type), typeName);
                if (advice.isEmpty())
                    continue;
                d->recordFailure(QStringLiteral("Column %1.%2 has the type %3, whose values this process "
                                                "cannot make: %4")
                                 .arg(t->name(), f->name, typeName, advice));
                return false;
            }
            // The dialects log nothing for a type they lack, so the probe needs no
            // silencing of a category that other threads log to.
            QStringList supported;
            for (int type = 1; type < QMetaType::HighestInternalId; ++type) {
                FieldModel probe;
                probe.name = f->name;
                probe.type = QVariant::Type(type);
                probe.isAutoIncrement = f->isAutoIncrement;
                if (!generator->fieldType(&probe).isEmpty())
                    supported.append(QString::fromLatin1(QMetaType::typeName(type)));
            }
            d->recordFailure(QStringLiteral("Column %1.%2 has the type %3, which driver %4 cannot store%5; "
                                            "supported types: %6")
                             .arg(t->name(), f->name, typeName, d->driver,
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
    // open() returns false; lastError() says why, with the type and code of the
    // driver's error when one caused it.
    const QSqlError cause = lastError;
    lastError = QSqlError(message, QString(),
                          cause.type() != QSqlError::NoError ? cause.type() : QSqlError::UnknownError,
                          cause.nativeErrorCode());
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

bool DatabasePrivate::lockSchema()
{
    Q_Q(Database);
    if (!q->transaction()) {
        recordFailure(QStringLiteral("Could not begin the migration's transaction: %1").arg(lastError.text()));
        return false;
    }
    const QString sql = sqlGenertor->schemaLockCommand();
    if (sql.isEmpty())
        return true;
    QSqlQuery query(db);
    RowsLog log;
    bool ok = exec(query, sql, &log);
    const bool answered = ok && query.next();
    log.read(answered ? 1 : 0);
    if (answered && !query.isNull(0) && query.value(0).toInt() == 0) {
        ok = false;
        lastError = QSqlError(QStringLiteral("another connection is migrating the database"), QString(),
                              QSqlError::TransactionError);
    }
    query = QSqlQuery();
    if (ok)
        return true;
    const QSqlError error = lastError;
    q->rollback();
    lastError = error;
    recordFailure(QStringLiteral("Could not take the schema lock within %1 ms: %2")
                  .arg(busyTimeout).arg(error.text()));
    return false;
}

bool DatabasePrivate::unlockSchema(bool keep)
{
    Q_Q(Database);
    bool ok = true;
    if (keep) {
        ok = q->commit();
        if (!ok) {
            const QSqlError error = lastError;
            driverTransaction(Rollback);
            lastError = error;
        }
    } else {
        const QSqlError error = lastError;
        q->rollback();
        lastError = error;
    }
    const QString sql = sqlGenertor->schemaUnlockCommand();
    if (!sql.isEmpty() && db.isOpen()) {
        // Closing the connection gives it up as well; the failure that came first is the news.
        const QSqlError error = lastError;
        QSqlQuery query(db);
        if (!exec(query, sql))
            qCWarning(orvSql, "Could not give up the schema lock: %s", qPrintable(lastError.text()));
        lastError = error;
    }
    return ok;
}

bool DatabasePrivate::updateDatabase()
{
    Q_Q(Database);

    failure.clear();
    if (!getCurrectScheema())
        return false;
    sqlGenertor->setModel(currentModel);

    if (!checkColumnTypes(this))
        return false;

    // The first look takes no lock: a database that is up to date opens without
    // writing (read-only files too) and without waiting for anybody. A change is
    // decided again under the schema lock, on what the database holds by then:
    // another process opening it at the same moment may have made it already. A
    // schema statement that finds its work done by a session that took no lock
    // makes the decision start over, twice at most.
    bool locked = false;
    int conflicts = 0;
    QString oldVersion;
    auto abandon = [&]() {
        if (locked)
            unlockSchema(false);
        locked = false;
        return false;
    };
    for (;;) {
        // What the live columns hold decides how their values are written, and how a
        // change of one keeps them.
        if (!readColumnForms())
            return abandon();

        SchemaUpdate update(this, ownerName());
        update.probing = !locked;
        if (!update.readTables())
            return abandon();
        if (!update.changeLog().isEmpty()) {
            if (!update.prepareChangeLog(currentModel.tableByName(QLatin1String(changeLogTableName))))
                return abandon();
            if (!update.needsLock && !update.readRecord(currentModel.version()))
                return abandon();
        }
        // A later version of this class made the schema: the statements back to these
        // declarations would drop and narrow what it keeps, so none runs.
        if (!update.needsLock && update.readable && update.recordIsNewer(currentModel)) {
            update.logWarnings();
            const bool served = update.keepNewerSchema(currentModel);
            if (locked) {
                locked = false;
                unlockSchema(false);
            }
            return served;
        }
        if (!update.needsLock && !update.planLastModel(currentModel))
            return abandon();
        const DatabaseModel &last = update.last;

        if (!update.needsLock && update.readable && last == currentModel) {
            if (update.keptSomething && !locked) {
                // What was kept is said once: a record of the declarations as they
                // are leaves the next openings nothing to say. Writing it takes the
                // lock; a database that takes no writes (a read-only file) opens all
                // the same, and says it again next time.
                if (lockSchema()) {
                    locked = true;
                    continue;
                }
                failure.clear();
                lastError = QSqlError();
                update.logWarnings();
                return true;
            }
            update.logWarnings();
            qCDebug(orvSchema) << "Databse is up-to-date";
            if (update.keptSomething) {
                QStringList ownTables;
                QStringList ownColumns;
                update.owned(currentModel, &ownTables, &ownColumns);
                if (!putModelToDatabase(ownTables, ownColumns)) {
                    locked = false;
                    unlockSchema(false);
                    lastError = QSqlError();
                    return true;
                }
            }
            if (!locked)
                return true;
            // Another connection migrated it meanwhile (the forms were read under the
            // lock), or this one claimed the change log's rows.
            locked = false;
            if (!unlockSchema(true))
                return update.fail(QStringLiteral("Unable update database, error = %1").arg(lastError.text()));
            return true;
        }
        if (!locked) {
            if (!lockSchema())
                return false;
            locked = true;
            continue;
        }
        qCDebug(orvSchema) << (update.readable ? "Databse is changed" : "Databse is new");

        QHash<QString, qlonglong> rowsBefore;
        if (!update.checkRebuilds(currentModel, &rowsBefore))
            return abandon();

        SqlSchemaWriter *schema = sqlGenertor->schemaWriter();
        const QStringList sql = schema->migrationCommands(last, currentModel);
        // One statement per line; each is on orv.sql as it runs, too.
        qCDebug(orvSchema, "database Sql =\n%s", qUtf8Printable(sql.join(QLatin1Char('\n'))));

        bool again = false;
        for (int i = 0; i < sql.size(); ++i) {
            const QString &s = sql.at(i);
            QSqlQuery query(db);
            if (exec(query, s)) {
                Q_EMIT q_ptr->migrationProgress(i + 1, sql.size());
                continue;
            }
            // Logged once, by the failure, with the statement that failed.
            const QSqlError error = lastError;
            query = QSqlQuery();
            abandon();
            lastError = error;
            if (sqlGenertor->isSchemaConflict(error) && conflicts < 2) {
                ++conflicts;
                qCInfo(orvSchema, "The schema changed while it was migrated (%s); reading it again",
                       qPrintable(error.text()));
                again = true;
                break;
            }
            return update.fail(QStringLiteral("Unable update database, error = %1; Command=%2")
                                       .arg(schema->migrationError(s, error), s));
        }
        if (again)
            continue;

        if (!update.verify(currentModel, rowsBefore))
            return abandon();

        QStringList ownTables;
        QStringList ownColumns;
        update.owned(currentModel, &ownTables, &ownColumns);
        saveError = QSqlError();
        if (!putModelToDatabase(ownTables, ownColumns)) {
            const QSqlError error = saveError.type() != QSqlError::NoError ? saveError : lastError;
            abandon();
            lastError = error;
            return update.fail(QStringLiteral("Unable update database, error = %1").arg(error.text()));
        }

        locked = false;
        if (!unlockSchema(true))
            return update.fail(QStringLiteral("Unable update database, error = %1").arg(lastError.text()));
        oldVersion = last.version();
        break;
    }

    // Columns made just now keep the forms of new columns.
    if (!readColumnForms())
        return false;

    const QString newVersion = currentModel.version();
    q->databaseUpdated(oldVersion, newVersion);
    Q_EMIT q->migrated(oldVersion, newVersion);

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
