// SPDX-License-Identifier: MIT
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
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <QtSql/QSqlRecord>

QT_FORWARD_DECLARE_CLASS(QObject)
QT_FORWARD_DECLARE_CLASS(QSqlQuery)

namespace Orv {

class QueryPrivate;
class Table;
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
    QList<Table *> read(QSqlQuery &q, RowFactory createRow, QObject *owner);

private:
    // One column of a level: where it is in the result and which property takes it.
    struct ColumnBinding
    {
        int column = -1;
        QMetaProperty property;
        QByteArray name;
        int type = QMetaType::UnknownType;
    };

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

    void addLevel(TableModel *table);
    void findRepeatingKeys();
    static void bindColumns(LevelData &level, const QMetaObject *metaObject,
                            const QSqlRecord &record);
    static void bindMaster(MasterBinding &b, const QMetaObject *slaveMeta, const Table *master);

    const QueryPrivate *d;
    const QSqlRecord record;
    QVector<LevelData> levels;
    QSet<QString> importedTables;
};

} // namespace Orv

#endif // ORV_MATERIALIZER_P_H
