// SPDX-License-Identifier: MIT
// Reading result records into rows: one object per key and table, linked to its masters.
#include "materializer_p.h"

#include <QtCore/QMap>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtSql/QSqlQuery>

#include "database.h"
#include "databasemodel.h"
#include "localtimecache_p.h"
#include "querybase_p.h"
#include "rowstate_p.h"
#include "sqlgeneratorbase.h"
#include "table.h"
#include "tablemodel.h"

namespace Orv {

Materializer::Materializer(const QueryPrivate &query, const QSqlRecord &record)
    : d(&query), record(record)
{
    // The tables as the select names them: the main one, then each join's, every
    // occurrence of a table a level of its own, its columns read under its name or alias.
    struct Node
    {
        TableModel *table = nullptr;
        QString name;
        // The nodes this one's rows point at, and the properties that hold them.
        QList<int> masters;
        QList<QString> masterFields;
    };
    QVector<Node> nodes;
    Node main;
    main.table = d->database->model().tableByName(d->tableName);
    main.name = d->tableName;
    nodes.append(main);
    for (const SqlJoin &j : qAsConst(d->joins)) {
        int from = -1;
        for (int i = 0; i < nodes.count() && from < 0; ++i)
            if (nodes.at(i).name == j.from)
                from = i;
        Node node;
        node.table = j.toMaster ? j.relation->masterTable : j.relation->slaveTable;
        node.name = j.alias.isEmpty() && node.table ? node.table->name() : j.alias;
        if (from >= 0 && j.toMaster) {
            nodes[from].masters.append(nodes.count());
            nodes[from].masterFields.append(j.relation->localProperty);
        } else if (from >= 0) {
            node.masters.append(from);
            node.masterFields.append(j.relation->localProperty);
        }
        nodes.append(node);
    }

    // Masters get their levels before their slaves, so that a row's masters exist
    // when it is linked, whatever order the joins came in.
    QVector<int> levelOf(nodes.count(), -1);
    for (bool added = true; added;) {
        added = false;
        for (int i = 0; i < nodes.count(); ++i) {
            const Node &node = nodes.at(i);
            if (levelOf.at(i) >= 0 || !node.table)
                continue;
            bool ready = true;
            for (int m : node.masters)
                ready = ready && levelOf.at(m) >= 0;
            if (!ready)
                continue;
            LevelData level;
            level.table = node.table;
            level.prefix = node.name + QLatin1Char('.');
            level.keyFiledname = level.prefix + node.table->primaryKey();
            level.keyColumn = record.indexOf(level.keyFiledname);
            level.isQueryClass = i == 0;
            for (int m = 0; m < node.masters.count(); ++m) {
                level.masters.append(levelOf.at(node.masters.at(m)));
                level.masterFields.append(node.masterFields.at(m));
            }
            levelOf[i] = levels.count();
            levels.append(level);
            added = true;
        }
    }
    findRepeatingKeys();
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

namespace {

// A non-null integer of any of the integer types (SqlCodec::isInteger()); the two
// the drivers give most are read in place.
inline bool integerValue(const QVariant &v, qlonglong *n)
{
    const int type = v.userType();
    switch (type) {
    case QMetaType::LongLong:
        *n = *static_cast<const qlonglong *>(v.constData());
        break;
    case QMetaType::Int:
        *n = *static_cast<const int *>(v.constData());
        break;
    default:
        if (!SqlCodec::isInteger(type))
            return false;
        *n = v.toLongLong();
        break;
    }
    return !v.isNull();
}

// What QMetaProperty::write does once the value has the property's type.
inline void writeProperty(Table *row, int propertyIndex, const void *value)
{
    QVariant unused;
    int status = -1;
    int flags = 0;
    void *argv[] = { const_cast<void *>(value), &unused, &status, &flags };
    QMetaObject::metacall(row, QMetaObject::WriteProperty, propertyIndex, argv);
}

} // namespace

void Materializer::bindColumns(LevelData &level, const QMetaObject *metaObject) const
{
    const SqlGeneratorBase *generator = d->database->sqlGenertor();
    level.metaObject = metaObject;
    const QString &prefix = level.prefix;
    const QStringList names = level.table->fieldsNames();
    level.columns.reserve(names.count());
    for (const QString &name : names) {
        ColumnBinding b;
        b.column = record.indexOf(prefix + name);
        b.isKey = b.column >= 0 && b.column == level.keyColumn;
        b.name = name.toLatin1();
        b.source = SqlColumn{level.table->name(), name};
        const FieldModel *field = level.table->field(name);
        const int index = metaObject->indexOfProperty(b.name.constData());
        if (index >= 0) {
            b.property = metaObject->property(index);
            b.propertyIndex = index;
            b.type = b.property.userType();
            b.mode = General;
            if (b.property.isWritable()) {
                switch (b.type) {
                case QMetaType::Int: b.mode = AsInt; break;
                case QMetaType::LongLong: b.mode = AsLongLong; break;
                case QMetaType::Bool: b.mode = AsBool; break;
                case QMetaType::Double: b.mode = AsDouble; break;
                case QMetaType::QString: b.mode = AsString; break;
                case QMetaType::QByteArray: b.mode = AsByteArray; break;
                case QMetaType::QDateTime: b.mode = AsDateTime; break;
                case QMetaType::QUuid: b.mode = AsUuid; break;
                default: break;
                }
            }
            b.asGiven = generator->keepsDriverValues(b.type);
        }
        // A date-time column read in another form is made a date-time first when the
        // property is of another type, as the driver would have given it.
        b.dateTimeFirst = field && int(field->type) == QMetaType::QDateTime
                && b.type != QMetaType::QDateTime
                && generator->codec()->readsResultForm(QMetaType::QDateTime);
        level.columns.append(b);
    }
    level.masterBindings.resize(level.masterFields.count());
    for (int i = 0; i < level.masterFields.count(); ++i)
        level.masterBindings[i].name = level.masterFields.at(i).toLatin1();

    // The constructor newInstance() would find, looked up once instead of by name per row.
    for (int i = 0; i < metaObject->constructorCount(); ++i) {
        if (metaObject->constructor(i).parameterCount() == 0) {
            level.constructor = i;
            break;
        }
    }
}

void Materializer::bindMaster(MasterBinding &b, const QMetaObject *slaveMeta, const Table *master,
                              const QString &slaveClassName)
{
    b.mode = MasterBinding::ByName;
    b.makeSet = RowState::childTableFactory(master->metaObject(), slaveClassName, &b.setClass);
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
    b.propertyIndex = index;
    b.type = type;
}

Table *Materializer::createInstance(LevelData &level)
{
    const QMetaObject *mo = level.metaObject;
    // The first row finds its constructor by name, the others reuse it.
    if (!mo)
        mo = QMetaType::metaObjectForType(level.table->typeId());
    if (!mo)
        return nullptr;
    if (!level.metaObject || level.constructor < 0)
        return qobject_cast<Table *>(mo->newInstance());
    QObject *object = nullptr;
    void *argv[] = { &object };
    if (mo->static_metacall(QMetaObject::CreateInstance, level.constructor, argv) >= 0)
        return nullptr;
    return qobject_cast<Table *>(object);
}

// True when value went to the property without QMetaProperty::write.
bool Materializer::writeTyped(Table *row, const ColumnBinding &b, const QVariant &value)
{
    const int type = value.userType();
    qlonglong n;
    switch (b.mode) {
    case AsInt:
        if (!integerValue(value, &n))
            return false;
        {
            const int v = int(n);
            writeProperty(row, b.propertyIndex, &v);
        }
        return true;
    case AsLongLong:
        if (!integerValue(value, &n))
            return false;
        writeProperty(row, b.propertyIndex, &n);
        return true;
    case AsBool:
        if (type == QMetaType::Bool && !value.isNull()) {
            writeProperty(row, b.propertyIndex, value.constData());
            return true;
        }
        if (!integerValue(value, &n))
            return false;
        {
            const bool v = n != 0;
            writeProperty(row, b.propertyIndex, &v);
        }
        return true;
    case AsDouble:
        if (type != QMetaType::Double || value.isNull())
            return false;
        writeProperty(row, b.propertyIndex, value.constData());
        return true;
    case AsString:
    case AsByteArray:
    case AsDateTime:
        // A null value of the same type is what the property gets as well.
        if (type != b.type)
            return false;
        writeProperty(row, b.propertyIndex, value.constData());
        return true;
    case AsUuid:
        if (type == QMetaType::QUuid) {
            writeProperty(row, b.propertyIndex, value.constData());
            return true;
        }
        if (type != QMetaType::QString || value.isNull())
            return false;
        {
            const QUuid v(*static_cast<const QString *>(value.constData()));
            writeProperty(row, b.propertyIndex, &v);
        }
        return true;
    default:
        return false;
    }
}

QList<Table *> Materializer::read(QSqlQuery &q, RowFactory createRow, QObject *owner)
{
    QList<Table *> result;
    QVector<bool> checked(levels.count());
    const SqlGeneratorBase *generator = d->database->sqlGenertor();
    LocalTimeCache times;
    while (q.next()) {
        ++records;
        checked.fill(false);
        for (int i = 0; i < levels.count(); ++i) {
            LevelData &level = levels[i];
            const QVariant key = level.keyColumn >= 0 ? q.value(level.keyColumn) : QVariant();
            qlonglong number = 0;
            const bool isNumber = integerValue(key, &number);
            // An outer join's row that joined nothing: no row here, and none to link to.
            if (level.keyColumn >= 0 && key.isNull()) {
                level.lastRow = nullptr;
                level.lastIsNumber = false;
                level.lastKeyValue = QVariant();
                continue;
            }
            // Without its key in the result a row cannot be told from the one before.
            if (level.keyColumn >= 0
                && (isNumber ? level.lastIsNumber && number == level.lastNumber
                             : !level.lastIsNumber && key == level.lastKeyValue)) {
                qCDebug(orvTrace) << "key os not changed for" << level.keyFiledname;
                continue;
            }
            Table **known = level.keysRepeat && level.keyColumn >= 0 && !key.isNull()
                    ? &level.rowFor(key, isNumber, number)
                    : nullptr;
            level.lastIsNumber = isNumber;
            level.lastNumber = number;
            level.lastKeyValue = isNumber ? QVariant() : key;
            if (known && *known) {
                // Seen further up: the slaves of this row belong to that object.
                qCDebug(orvTrace) << "key os not changed for" << level.keyFiledname;
                level.lastRow = *known;
                continue;
            }
            for (int m : qAsConst(level.masters))
                if (!checked.at(m))
                    qCDebug(orvTrace) << "row is checked";
            checked[i] = true;

            Table *row;
            if (level.isQueryClass) {
                row = createRow();
                row->setParentTableSet(d->tableSet);
                result.append(row);
            } else {
                row = createInstance(level);
                if (!row) {
                    error = QStringLiteral("Could not create instance of %1: the class %2 needs a "
                                           "Q_INVOKABLE constructor taking a QObject* parent, and "
                                           "qRegisterMetaType<%2*>() before open()")
                                    .arg(level.table->name(), level.table->className());
                    discard();
                    return QList<Table *>();
                }
                qCDebug(orvTrace) << level.table->name() << "created";
            }
            if (!level.metaObject)
                bindColumns(level, row->metaObject());

            RowState::beginLoad(row);
            for (const ColumnBinding &b : qAsConst(level.columns)) {
                QVariant value = b.isKey ? key : b.column >= 0 ? q.value(b.column) : QVariant();
                if (b.dateTimeFirst)
                    value = generator->readColumnValue(value, QMetaType::QDateTime, b.source, &times);
                if (b.mode == Dynamic) {
                    row->setProperty(b.name.constData(), value);
                    if (b.isKey)
                        RowState::setLoadedKey(row, value);
                    continue;
                }
                if (b.asGiven) {
                    if (!writeTyped(row, b, value))
                        b.property.write(row, generator->readColumnValue(value, b.type, b.source, &times));
                    if (b.isKey)
                        RowState::setLoadedKey(row, value);
                    continue;
                }
                // The dialect has its say on the value; what it gives is written by
                // type where it can be.
                const QVariant v = generator->readColumnValue(value, b.type, b.source, &times);
                if (!writeTyped(row, b, v))
                    b.property.write(row, v);
                if (b.isKey)
                    RowState::setLoadedKey(row, v);
            }

            for (int m = 0; m < level.masters.count(); ++m) {
                Table *master = levels.at(level.masters.at(m)).lastRow;
                if (!master)
                    continue;
                MasterBinding &b = level.masterBindings[m];
                if (b.mode == MasterBinding::Unresolved)
                    bindMaster(b, level.metaObject, master, level.table->className());
                if (b.mode == MasterBinding::Direct) {
                    QObject *object = master;
                    writeProperty(row, b.propertyIndex, &object);
                } else {
                    row->setProperty(b.name.constData(), QVariant::fromValue<Table *>(master));
                }
                // The master's child set is made now if this is its first child.
                TableSetBase *set = b.makeSet
                        ? RowState::childSet(master, b.setClass, b.makeSet)
                        : master->childTableSet(level.table->className());
                row->setParentTableSet(set);
            }

            RowState::endLoad(row);
            row->setParent(owner);
            created.append(row);
            level.lastRow = row;
            if (known)
                *known = row;
        }
    }
    return result;
}

void Materializer::discard()
{
    // A row leaves the table sets that list it as it is destroyed.
    qDeleteAll(created);
    created.clear();
    for (LevelData &level : levels) {
        level.lastRow = nullptr;
        level.byNumber.clear();
        level.byText.clear();
    }
}

} // namespace Orv
