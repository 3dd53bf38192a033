#include "table.h"

#include <QtCore/QMetaObject>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include "database.h"
#include "database_p.h"
#include "sqlgeneratorbase.h"
#include "propertyindex_p.h"
#include "tablemodel.h"
#include "tablesetbase.h"

namespace Orv {

Table::Table(QObject *parent)
    : QObject(parent)
{
    setStatus(NewCreated);
}

Table::~Table()
{
    // Sets hold plain pointers; take this row out of every set that lists it.
    const auto sets = _memberOf;
    for (TableSetBase *set : sets)
        set->rowDestroyed(this);
    // The child sets die with this object, after it; they must not look back.
    for (TableSetBase *set : qAsConst(childTableSets))
        set->_table = nullptr;
}

TableModel *Table::model() const
{
    if (!myModel) {
        myModel = TableModel::findByClassName(QString::fromLatin1(metaObject()->className()));
        if (!myModel)
            qFatal("model for this class not found");
    }
    return myModel;
}

const FieldProperties &Table::fieldProperties() const
{
    if (!_fieldProperties)
        _fieldProperties = &PropertyIndex::fieldProperties(model(), metaObject());
    return *_fieldProperties;
}

void Table::propertyChanged(QString propName)
{
    if (_loading)
        return;
    if (!recordChange(propName))
        return;

    ++_edits;
    if (_status == FeatchedFromDB)
        _status = Modified;
    else if (_status == NewCreated)
        _status = Added;
}

bool Table::recordChange(const QString &name)
{
    // The key read back after an insert comes through here for every row.
    const FieldProperties &properties = fieldProperties();
    if (properties.primaryKeyAutoIncrement && properties.primaryKeyName == name)
        return false;
    const QList<FieldModel *> fields = model()->fields();
    int index = -1;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldModel *f = fields.at(i);
        if (f->name != name)
            continue;
        if (f->isPrimaryKey && f->isAutoIncrement)
            return false;
        if (index < 0)
            index = i;
    }
    _changedProperties.insert(name);
    if (index >= 0 && index < 64)
        _changedFields |= quint64(1) << index;
    return true;
}

void Table::clear()
{
    _changedProperties.clear();
    _changedFields = 0;
}

void Table::add(TableSetBase *t)
{
    childTableSets.insert(t);
}

void Table::joinSet(TableSetBase *set)
{
    if (!_memberOf.contains(set))
        _memberOf.append(set);
}

void Table::leaveSet(TableSetBase *set, bool destroyed)
{
    for (int i = 0; i < _memberOf.size(); ++i) {
        if (_memberOf.at(i) == set) {
            _memberOf.remove(i);
            break;
        }
    }
    if (destroyed && _parentTableSet == set)
        _parentTableSet = nullptr;
}

QString Table::primaryKey() const
{
    return fieldProperties().primaryKeyName;
}

bool Table::isPrimaryKeyAutoIncrement() const
{
    return fieldProperties().primaryKeyAutoIncrement;
}

QVariant Table::primaryValue() const
{
    const FieldProperty &key = fieldProperties().primaryKey;
    if (key.property.isReadable())
        return PropertyIndex::read(this, key);
    return PropertyIndex::read(this, primaryKey());
}

Table::Status Table::status() const
{
    return _status;
}

void Table::setStatus(const Status &status)
{
    _status = status;
}

TableSetBase *Table::parentTableSet() const
{
    return _parentTableSet;
}

void Table::setParentTableSet(TableSetBase *parent)
{
    _parentTableSet = parent;
    if (parent)
        parent->add(this);
}

TableSetBase *Table::childTableSet(const QString &name) const
{
    for (TableSetBase *t : childTableSets)
        if (t->childClassName() == name)
            return t;
    return nullptr;
}

QSet<QString> Table::changedProperties() const
{
    return _changedProperties;
}

bool Table::setParentTable(Table *master)
{
    const QString masterClassName = QString::fromLatin1(master->metaObject()->className());
    const QList<RelationModel *> keys = model()->foregionKeys();
    for (const RelationModel *r : keys) {
        if (r->masterClassName != masterClassName)
            continue;
        PropertyIndex::write(this, r->localColumn, master->primaryValue());
        // Recorded even when it is the key, as the column of the relation.
        if (!recordChange(r->localColumn))
            _changedProperties.insert(r->localColumn);
        return true;
    }
    return false;
}

int Table::save(Database *db)
{
    DatabasePrivate *d = db->d_func();
    const QString tableName = d->tableNameOf(metaObject());
    if (tableName.isEmpty()) {
        qCWarning(orvTable, "Table::save: class %s is not a table of the database",
                  metaObject()->className());
        return -1;
    }

    return saveStatement(db, tableName, d->sqlGenertor->saveRecord(this, tableName));
}

int Table::saveStatement(Database *db, const QString &tableName, const QString &sql)
{
    DatabasePrivate *d = db->d_func();
    SqlGeneratorBase *generator = d->sqlGenertor;
    if (!d->execRecord(sql)) {
        // The row keeps its status and changes so that a later save can write it.
        qCWarning(orvTable, "Could not save a row of %s: %s", qPrintable(tableName),
                  qPrintable(d->saveError.text()));
        return -1;
    }

    // Everything is read from the record query before the child rows reuse it. The
    // statement is released by the next one, or when the connection closes.
    QSqlQuery &q = d->recordQuery;
    if (_status == Added) {
        const FieldProperty &key = fieldProperties().autoIncrementKey;
        if (key.property.isWritable())
            PropertyIndex::write(this, key, generator->insertedKey(q));
        else if (isPrimaryKeyAutoIncrement())
            // A key that is no declared property, or one without a setter.
            PropertyIndex::write(this, primaryKey(), generator->insertedKey(q));
    }
    const int rowsAffected = q.numRowsAffected();

    setStatus(FeatchedFromDB);

    bool childrenSaved = true;
    // A child set without rows has nothing to write.
    if (_filledChildSets > 0)
        for (TableSetBase *ts : qAsConst(childTableSets))
            if (ts->save(db, false) < 0)
                childrenSaved = false;

    return childrenSaved ? rowsAffected : -1;
}

} // namespace Orv
