// SPDX-License-Identifier: MIT
// Materializer: turns the records of one select, joins included, into linked entity objects.
#ifndef ORV_MATERIALIZER_P_H
#define ORV_MATERIALIZER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMetaProperty>
#include <QtCore/QMetaType>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUuid>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <QtSql/QSqlRecord>

#include "sqlstatement.h"
#include "table.h"

QT_FORWARD_DECLARE_CLASS(QObject)
QT_FORWARD_DECLARE_CLASS(QSqlQuery)

namespace Orv {

class QueryPrivate;
class TableModel;

// Turns the records of a select, joins included, into entity objects: one object
// per key and table, each slave linked to its masters and put in their child sets.
// Used once, for one result.
class Materializer
{
public:
    typedef Table *(*RowFactory)();

    Materializer(const QueryPrivate &query, const QSqlRecord &record);

    // True when the result maps to no table, and there is nothing to read.
    bool isEmpty() const { return levels.isEmpty(); }

    // Reads every remaining record of q. Objects of the query's class come from
    // createRow and are returned in their order; all objects made are children of
    // owner.
    // On a failure (a class that cannot be made) it stops, deletes every object it
    // made and returns what it had; errorText() then says why.
    QList<Table *> read(QSqlQuery &q, RowFactory createRow, QObject *owner);
    QString errorText() const { return error; }
    // The records read() went through.
    int recordsRead() const { return records; }
    // Deletes the objects read, for a result that turned out to be broken.
    void discard();

private:
    // How a column's value reaches its property, chosen once per query and column
    // from the property's type. Values of the expected types go straight to the
    // class's meta-call; anything else takes QMetaProperty::write and its conversions.
    enum WriteMode {
        Dynamic,    // no such property: a dynamic one is set by name
        General,
        AsInt,
        AsLongLong,
        AsBool,
        AsDouble,
        AsString,
        AsByteArray,
        AsDateTime,
        AsUuid
    };

    // One column of a level: where it is in the result and which property takes it.
    struct ColumnBinding
    {
        int column = -1;
        QMetaProperty property;
        int propertyIndex = -1;
        QByteArray name;
        // The table and column, for the dialect that reads some columns by their form.
        SqlColumn source;
        int type = QMetaType::UnknownType;
        WriteMode mode = Dynamic;
        // The dialect leaves the driver's values of this column as they are.
        bool asGiven = false;
        // A column the select read in a form of the dialect's own, for a property of
        // another type than its field's: the dialect makes the driver's value first.
        bool dateTimeFirst = false;
        // The level's key column, whose value is already read for the row.
        bool isKey = false;
    };

    // The relation property of a slave row that points to one of its masters, and
    // how the master makes the child set the row goes in.
    struct MasterBinding
    {
        enum Mode { Unresolved, Direct, ByName };
        Mode mode = Unresolved;
        QMetaProperty property;
        int propertyIndex = -1;
        int type = QMetaType::UnknownType;
        QByteArray name;
        const QMetaObject *setClass = nullptr;
        Table::ChildTableFactory makeSet = nullptr;
    };

    struct LevelData
    {
        QList<int> masters;
        QList<QString> masterFields;
        QString keyFiledname;
        // The table's name or alias in the result, and the dot after it.
        QString prefix;
        TableModel *table = nullptr;
        Table *lastRow = nullptr;

        // The key of the last row: integers apart, so that most keys compare without
        // a QVariant.
        bool lastIsNumber = false;
        qlonglong lastNumber = 0;
        QVariant lastKeyValue;

        // Looked up once per query, on the level's first row.
        bool isQueryClass = false;
        int keyColumn = -1;
        const QMetaObject *metaObject = nullptr;
        int constructor = -1;
        QVector<ColumnBinding> columns;
        QVector<MasterBinding> masterBindings;

        // The object made for each key of the level so far, kept when the level's rows
        // can come more than once. A join has no order of its own: the rows of one
        // master need not come together, and a master joined to two slave tables
        // repeats each slave row once per row of the other.
        bool keysRepeat = false;
        QHash<qlonglong, Table *> byNumber;
        QHash<QUuid, Table *> byUuid;
        QHash<QString, Table *> byText;

        // Where the object of a non-null key is kept; null when none was made yet.
        Table *&rowFor(const QVariant &key, bool isNumber, qlonglong number)
        {
            if (isNumber)
                return byNumber[number];
            if (key.userType() == QMetaType::QUuid)
                return byUuid[*static_cast<const QUuid *>(key.constData())];
            if (key.userType() == QMetaType::QString)
                return byText[*static_cast<const QString *>(key.constData())];
            return byText[key.toString()];
        }
    };

    void findRepeatingKeys();
    void bindColumns(LevelData &level, const QMetaObject *metaObject) const;
    static void bindMaster(MasterBinding &b, const QMetaObject *slaveMeta, const Table *master,
                           const QString &slaveClassName);
    static Table *createInstance(LevelData &level);
    static bool writeTyped(Table *row, const ColumnBinding &b, const QVariant &value);

    const QueryPrivate *d;
    const QSqlRecord record;
    QVector<LevelData> levels;
    QVector<Table *> created;
    QString error;
    int records = 0;
};

} // namespace Orv

#endif // ORV_MATERIALIZER_P_H
