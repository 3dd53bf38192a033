// SPDX-License-Identifier: MIT
#include "materializer_p.h"

#include <QtCore/QMap>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtSql/QSqlQuery>

#include "database.h"
#include "databasemodel.h"
#include "querybase_p.h"
#include "sqlgeneratorbase.h"
#include "table.h"
#include "table_p.h"
#include "tablemodel.h"

namespace Orv {

Materializer::Materializer(const QueryPrivate &query, const QSqlRecord &record)
    : d(&query), record(record)
{
    for (RelationModel *r : qAsConst(d->relations)) {
        addLevel(r->masterTable);
        addLevel(r->slaveTable);
    }
    if (levels.isEmpty())
        addLevel(d->database->model().tableByName(d->tableName));
    findRepeatingKeys();
}

// Masters get their levels before their slaves, so that a row's masters exist
// when it is linked, whatever order the joins came in.
void Materializer::addLevel(TableModel *table)
{
    if (!table || importedTables.contains(table->name()))
        return;
    importedTables.insert(table->name());
    for (const RelationModel *r : qAsConst(d->relations))
        if (r->slaveTable && r->slaveTable->name() == table->name())
            addLevel(r->masterTable);

    LevelData level;
    level.table = table;
    level.keyFiledname = table->name() + QLatin1Char('.') + table->primaryKey();
    level.keyColumn = record.indexOf(level.keyFiledname);
    level.isQueryClass = table->className() == d->className;

    QMap<QString, QString> masterProperties;
    for (const RelationModel *r : qAsConst(d->relations))
        if (r->slaveTable && r->masterTable && r->slaveTable->name() == table->name())
            masterProperties.insert(r->masterTable->name(), r->localProperty);
    for (int i = 0; i < levels.count(); ++i) {
        const auto it = masterProperties.constFind(levels.at(i).table->name());
        if (it == masterProperties.constEnd())
            continue;
        level.masters.append(i);
        level.masterFields.append(it.value());
    }
    levels.append(level);
}

// A row joins exactly one row of each of its masters, and of theirs: a level whose
// masters, followed up, are all the other levels has each of its rows once.
void Materializer::findRepeatingKeys()
{
    for (int i = 0; i < levels.count(); ++i) {
        QVector<bool> reached(levels.count());
        QVector<int> pending{i};
        int count = 0;
        while (!pending.isEmpty()) {
            const int l = pending.takeLast();
            if (reached.at(l))
                continue;
            reached[l] = true;
            ++count;
            pending += levels.at(l).masters.toVector();
        }
        levels[i].keysRepeat = count < levels.count();
    }
}

void Materializer::bindColumns(LevelData &level, const QMetaObject *metaObject,
                               const QSqlRecord &record)
{
    level.metaObject = metaObject;
    const QString prefix = level.table->name() + QLatin1Char('.');
    const QStringList names = level.table->fieldsNames();
    level.columns.reserve(names.count());
    for (const QString &name : names) {
        ColumnBinding b;
        b.column = record.indexOf(prefix + name);
        b.name = name.toLatin1();
        const int index = metaObject->indexOfProperty(b.name.constData());
        if (index >= 0) {
            b.property = metaObject->property(index);
            b.type = b.property.userType();
        }
        level.columns.append(b);
    }
    level.masterBindings.resize(level.masterFields.count());
    for (int i = 0; i < level.masterFields.count(); ++i)
        level.masterBindings[i].name = level.masterFields.at(i).toLatin1();
}

void Materializer::bindMaster(MasterBinding &b, const QMetaObject *slaveMeta, const Table *master)
{
    b.mode = MasterBinding::ByName;
    const int index = slaveMeta->indexOfProperty(b.name.constData());
    if (index < 0)
        return;
    const QMetaProperty p = slaveMeta->property(index);
    const int type = p.userType();
    if (!p.isWritable() || !(QMetaType::typeFlags(type) & QMetaType::PointerToQObject))
        return;
    const QMetaObject *target = QMetaType::metaObjectForType(type);
    if (!target || !master->metaObject()->inherits(target))
        return;
    // The property takes this master's class: hand the pointer over in that type
    // instead of converting a Table* variant on every row.
    b.mode = MasterBinding::Direct;
    b.property = p;
    b.type = type;
}

QList<Table *> Materializer::read(QSqlQuery &q, RowFactory createRow, QObject *owner)
{
    QList<Table *> result;
    QVector<bool> checked(levels.count());
    const SqlGeneratorBase *generator = d->database->sqlGenertor();
    while (q.next()) {
        checked.fill(false);
        for (int i = 0; i < levels.count(); ++i) {
            LevelData &level = levels[i];
            const QVariant key = level.keyColumn >= 0 ? q.value(level.keyColumn) : QVariant();
            // Without its key in the result a row cannot be told from the one before.
            if (level.keyColumn >= 0 && key == level.lastKeyValue) {
                qCDebug(orvQuery) << "key os not changed for" << level.keyFiledname;
                continue;
            }
            Table **known = level.keysRepeat && level.keyColumn >= 0 && !key.isNull()
                    ? &level.rowFor(key)
                    : nullptr;
            level.lastKeyValue = key;
            if (known && *known) {
                // Seen further up: the slaves of this row belong to that object.
                qCDebug(orvQuery) << "key os not changed for" << level.keyFiledname;
                level.lastRow = *known;
                continue;
            }
            for (int m : qAsConst(level.masters))
                if (!checked.at(m))
                    qCDebug(orvQuery) << "row is checked";
            checked[i] = true;

            Table *row;
            if (level.isQueryClass) {
                row = createRow();
                row->setParentTableSet(d->tableSet);
                result.append(row);
            } else {
                const QMetaObject *mo = QMetaType::metaObjectForType(level.table->typeId());
                row = mo ? qobject_cast<Table *>(mo->newInstance()) : nullptr;
                if (!row)
                    qFatal("Could not create instance of %s", qPrintable(level.table->name()));
                qCDebug(orvQuery) << level.table->name() << "created";
            }
            if (!level.metaObject)
                bindColumns(level, row->metaObject(), record);

            TablePrivate *rowData = TablePrivate::get(row);
            rowData->loading = true;
            for (const ColumnBinding &b : qAsConst(level.columns)) {
                const QVariant value = b.column >= 0 ? q.value(b.column) : QVariant();
                if (b.property.isValid())
                    b.property.write(row, generator->readValue(value, b.type));
                else
                    row->setProperty(b.name.constData(), value);
            }

            for (int m = 0; m < level.masters.count(); ++m) {
                Table *master = levels.at(level.masters.at(m)).lastRow;
                if (!master)
                    continue;
                MasterBinding &b = level.masterBindings[m];
                if (b.mode == MasterBinding::Unresolved)
                    bindMaster(b, level.metaObject, master);
                if (b.mode == MasterBinding::Direct) {
                    QObject *object = master;
                    b.property.write(row, QVariant(b.type, &object));
                } else {
                    row->setProperty(b.name.constData(), QVariant::fromValue<Table *>(master));
                }
                row->setParentTableSet(master->childTableSet(level.table->className()));
            }

            rowData->loading = false;
            row->setStatus(Table::FeatchedFromDB);
            row->setParent(owner);
            rowData->clear();
            level.lastRow = row;
            if (known)
                *known = row;
        }
    }
    return result;
}

} // namespace Orv
