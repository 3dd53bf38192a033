#include "querybase.h"
#include "querybase_p.h"

#include <functional>

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QMetaObject>
#include <QtCore/QMetaProperty>
#include <QtCore/QMetaType>
#include <QtCore/QSet>
#include <QtCore/QVector>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlQueryModel>
#include <QtSql/QSqlRecord>

#include "database.h"
#include "databasemodel.h"
#include "sqlgeneratorbase.h"
#include "table.h"
#include "tablemodel.h"
#include "tablesetbase.h"

namespace Orv {

QueryPrivate::QueryPrivate(QueryBase *parent)
    : q_ptr(parent)
{
}

void QueryPrivate::copyFrom(const QueryPrivate &other)
{
    sql = other.sql;
    className = other.className;
    tableName = other.tableName;
    select = other.select;
    database = other.database;
    tableSet = other.tableSet;
    joins = other.joins;
    relations = other.relations;
    skip = other.skip;
    take = other.take;
    // Phrase assignment shares the trees; the other query keeps its own.
    orderPhrase = other.orderPhrase;
    fieldPhrase = other.fieldPhrase;
    wherePhrase = other.wherePhrase;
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
    else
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

void QueryBase::addTableToSet(TableSetBase *set, Table *table)
{
    set->add(table);
}

bool QueryBase::isUsable() const
{
    // Without a table model there is nothing the generator could be asked for.
    const QueryPrivate *d = d_func();
    return d->database && !d->tableName.isEmpty();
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
    Q_D(Query);
    RelationModel *relation = nullptr;
    if (d->database) {
        DatabaseModel model = d->database->model();
        relation = model.relationByClassNames(d->className, className);
        if (!relation)
            relation = model.relationByClassNames(className, d->className);
    }
    if (!relation) {
        qCDebug(orvQuery) << "No relation between" << d->className << "and" << className;
        return;
    }
    // The same table joined twice would make every one of its columns ambiguous.
    if (d->relations.contains(relation))
        return;
    d->relations.append(relation);
    d->joins.append(className);
}

namespace {

// One column of a level: where it is in the result and which property takes it.
struct ColumnBinding
{
    int column = -1;
    QMetaProperty property;
    QByteArray name;
    bool isDateTime = false;
};

// What the property system makes of a driver's text for a QDateTime property,
// QDateTime::fromString(text, Qt::ISODate), for the one form the generator writes
// (yyyy-MM-ddTHH:mm:ss, local time). Qt's parser handles every form; this one is a
// fraction of its cost. False for any other text, which is then left to Qt.
bool parseLocalIsoDateTime(const QString &text, QDateTime *result)
{
    if (text.size() != 19)
        return false;
    const QChar *c = text.constData();
    bool ok = true;
    auto number = [c, &ok](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            const ushort u = c[i].unicode();
            if (u < '0' || u > '9')
                ok = false;
            v = v * 10 + (u - '0');
        }
        return v;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    if (!ok || c[4] != QLatin1Char('-') || c[7] != QLatin1Char('-')
        || (c[10] != QLatin1Char('T') && c[10] != QLatin1Char(' '))
        || c[13] != QLatin1Char(':') || c[16] != QLatin1Char(':'))
        return false;
    // 24:00 and invalid dates have rules of their own in Qt's parser.
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    // A local time that the clocks skip is no valid value; Qt's conversion then
    // fails and the property keeps what it had.
    *result = QDateTime(date, QTime(hour, minute, second));
    return result->isValid();
}

// The relation property of a slave row that points to one of its masters.
struct MasterBinding
{
    enum Mode { Unresolved, Direct, ByName };
    Mode mode = Unresolved;
    QMetaProperty property;
    int type = QMetaType::UnknownType;
    QByteArray name;
};

struct LevelData
{
    QList<int> masters;
    QList<QString> masterFields;
    QString keyFiledname;
    QVariant lastKeyValue;
    TableModel *table = nullptr;
    Table *lastRow = nullptr;

    // Looked up once per query, on the level's first row.
    bool isQueryClass = false;
    int keyColumn = -1;
    const QMetaObject *metaObject = nullptr;
    QVector<ColumnBinding> columns;
    QVector<MasterBinding> masterBindings;

    // The object made for each key of the level so far, kept when the level's rows
    // can come more than once. A join has no order of its own: the rows of one
    // master need not come together, and a master joined to two slave tables
    // repeats each slave row once per row of the other.
    bool keysRepeat = false;
    QHash<qlonglong, Table *> byNumber;
    QHash<QString, Table *> byText;

    // Where the object of a non-null key is kept; null when none was made yet.
    Table *&rowFor(const QVariant &key)
    {
        switch (key.userType()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return byNumber[key.toLongLong()];
        default:
            return byText[key.toString()];
        }
    }
};

void bindColumns(LevelData &level, const QMetaObject *metaObject, const QSqlRecord &record)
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
            b.isDateTime = b.property.userType() == QMetaType::QDateTime;
        }
        level.columns.append(b);
    }
    level.masterBindings.resize(level.masterFields.count());
    for (int i = 0; i < level.masterFields.count(); ++i)
        level.masterBindings[i].name = level.masterFields.at(i).toLatin1();
}

void bindMaster(MasterBinding &b, const QMetaObject *slaveMeta, const Table *master)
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

} // namespace

QList<Table *> QueryBase::fetchRows(RowFactory createRow)
{
    Q_D(Query);
    QList<Table *> result;
    if (!isUsable())
        return result;

    d->select = QStringLiteral("*");
    d->sql = d->database->sqlGenertor()->selectCommand(d->tableName, d->fieldPhrase,
                                                       d->wherePhrase, d->orderPhrase,
                                                       d->relations, d->pagingSkip(), d->take);
    QSqlQuery q = d->database->exec(d->sql);
    if (q.lastError().isValid()) {
        qCDebug(orvQuery) << q.lastError().text();
        return result;
    }

    const QSqlRecord record = q.record();
    QVector<LevelData> levels;
    QSet<QString> importedTables;

    // Masters get their levels before their slaves, so that a row's masters exist
    // when it is linked, whatever order the joins came in.
    std::function<void(TableModel *)> addLevel = [&](TableModel *table) {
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
    };

    for (RelationModel *r : qAsConst(d->relations)) {
        addLevel(r->masterTable);
        addLevel(r->slaveTable);
    }
    if (levels.isEmpty())
        addLevel(d->database->model().tableByName(d->tableName));
    if (levels.isEmpty())
        return result;

    // A row joins exactly one row of each of its masters, and of theirs: a level whose
    // masters, followed up, are all the other levels has each of its rows once.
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
    QVector<bool> checked(levels.count());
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

            row->_loading = true;
            for (const ColumnBinding &b : qAsConst(level.columns)) {
                const QVariant value = b.column >= 0 ? q.value(b.column) : QVariant();
                QDateTime dateTime;
                if (b.isDateTime && value.userType() == QMetaType::QString
                    && parseLocalIsoDateTime(value.toString(), &dateTime))
                    b.property.write(row, QVariant(dateTime));
                else if (b.property.isValid())
                    b.property.write(row, value);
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

            row->_loading = false;
            row->setStatus(Table::FeatchedFromDB);
            row->setParent(this);
            row->clear();
            level.lastRow = row;
            if (known)
                *known = row;
        }
    }

    deleteLaterIfAuto();
    return result;
}

QVariant QueryBase::aggregate(int type, const AbstractFieldPhrase &f)
{
    Q_D(Query);
    if (!isUsable())
        return QVariant();

    const QString field = f.data ? f.data->toString() : QString();
    d->sql = d->database->sqlGenertor()->selectCommand(
            d->tableName, static_cast<SqlGeneratorBase::AgregateType>(type), field,
            d->wherePhrase, d->relations, -1, -1);
    QSqlQuery q = d->database->exec(d->sql);
    return QVariant(q.next() ? q.value(0).toInt() : 0);
}

int QueryBase::countRows()
{
    Q_D(Query);
    if (!isUsable())
        return 0;

    d->select = QStringLiteral("COUNT(*)");
    d->sql = d->database->sqlGenertor()->selectCommand(d->tableName, SqlGeneratorBase::Count,
                                                       QStringLiteral("*"), d->wherePhrase,
                                                       d->relations, -1, -1);
    QSqlQuery q = d->database->exec(d->sql);
    return q.next() ? q.value(0).toInt() : 0;
}

QVariant QueryBase::averageValue(const AbstractFieldPhrase &f)
{
    return aggregate(SqlGeneratorBase::Average, f);
}

QVariant QueryBase::maxValue(const AbstractFieldPhrase &f)
{
    return aggregate(SqlGeneratorBase::Max, f);
}

QVariant QueryBase::minValue(const AbstractFieldPhrase &f)
{
    return aggregate(SqlGeneratorBase::Min, f);
}

QVariantList QueryBase::selectValues(const AbstractFieldPhrase &f)
{
    Q_D(Query);
    QVariantList values;
    if (isUsable() && f.data) {
        // A list of one field, so that the column comes in the query's order.
        d->sql = d->database->sqlGenertor()->selectCommand(
                d->tableName, PhraseList(f), d->wherePhrase, d->orderPhrase,
                d->relations, d->pagingSkip(), d->take);
        QSqlQuery q = d->database->exec(d->sql);
        while (q.next())
            values.append(q.value(0));
    }
    deleteLaterIfAuto();
    return values;
}

int QueryBase::removeRows()
{
    Q_D(Query);
    int rows = -1;
    if (isUsable()) {
        d->sql = d->database->sqlGenertor()->deleteCommand(d->tableName, d->wherePhrase);
        rows = d->database->exec(d->sql).numRowsAffected();
    }
    deleteLaterIfAuto();
    return rows;
}

int QueryBase::updateRows(const AssignmentPhraseList &ph)
{
    Q_D(Query);
    int rows = -1;
    if (isUsable()) {
        d->sql = d->database->sqlGenertor()->updateCommand(d->tableName, ph, d->wherePhrase);
        rows = d->database->exec(d->sql).numRowsAffected();
    }
    deleteLaterIfAuto();
    return rows;
}

QVariant QueryBase::insertRow(const AssignmentPhraseList &ph)
{
    Q_D(Query);
    if (!isUsable())
        return QVariant();
    d->sql = d->database->sqlGenertor()->insertCommand(d->tableName, ph);
    QSqlQuery q = d->database->exec(d->sql);
    QVariant key = d->database->sqlGenertor()->insertedKey(q);
    // Drivers report a new integer key as int, qlonglong or qulonglong; callers
    // get the same type whatever the database.
    switch (key.type()) {
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::ULongLong:
        key = QVariant(key.toLongLong());
        break;
    default:
        break;
    }
    return key;
}

QString QueryBase::selectStatement()
{
    Q_D(Query);
    if (!isUsable())
        return QString();
    return d->database->sqlGenertor()->selectCommand(d->tableName, d->fieldPhrase,
                                                     d->wherePhrase, d->orderPhrase,
                                                     d->relations, d->pagingSkip(), d->take);
}

QSqlQueryModel *QueryBase::createModel()
{
    Q_D(Query);
    if (!isUsable())
        return nullptr;

    d->select = QStringLiteral("*");
    d->sql = selectStatement();
    // The model outlives a self-deleting query: it has no parent, the caller owns it.
    auto *model = new QSqlQueryModel;
    model->setQuery(d->database->exec(d->sql));
    if (model->lastError().isValid()) {
        qCDebug(orvQuery) << model->lastError().text();
        return model;
    }
    deleteLaterIfAuto();
    return model;
}

} // namespace Orv
