#ifndef ORV_TABLE_H
#define ORV_TABLE_H

#include <QtCore/QMetaProperty>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVarLengthArray>

#include "defines.h"

namespace Orv {

class Database;
class TableModel;
class TableSetBase;
class QueryBase;
struct FieldProperties;

class ORV_EXPORT Table : public QObject
{
    Q_OBJECT

public:
    enum Status {
        NewCreated,
        FeatchedFromDB,
        Added,
        Modified,
        Deleted
    };
    Q_ENUM(Status)

    explicit Table(QObject *parent = nullptr);
    ~Table() override;

    int save(Database *db);

    QString primaryKey() const;
    bool isPrimaryKeyAutoIncrement() const;
    QVariant primaryValue() const;

    Status status() const;
    void setStatus(const Status &status);

    TableSetBase *parentTableSet() const;
    void setParentTableSet(TableSetBase *parent);

    TableSetBase *childTableSet(const QString &name) const;

    QSet<QString> changedProperties() const;

    bool setParentTable(Table *master);

protected:
    void propertyChanged(QString propName);

private:
    TableModel *model() const;
    void clear();
    void add(TableSetBase *t);
    // Records name as changed; false when it is the auto-increment key, which the
    // database assigns and no statement writes.
    bool recordChange(const QString &name);

    // The part of save() after the statement is written: runs sql, reads the key back
    // and saves the child rows.
    int saveStatement(Database *db, const QString &tableName, const QString &sql);

    // Table sets that list this row, so that neither side outlives the other's pointer.
    void joinSet(TableSetBase *set);
    void leaveSet(TableSetBase *set, bool destroyed = false);

    // The properties of the model's fields in this class, looked up on first use.
    const FieldProperties &fieldProperties() const;

    mutable TableModel *myModel = nullptr;
    mutable const FieldProperties *_fieldProperties = nullptr;
    Status _status = NewCreated;
    // Set while a query fills the row: what it writes is no change, and would be
    // forgotten right after, so it is not recorded at all.
    bool _loading = false;
    // Counts recorded changes, so a statement written ahead of its turn can tell
    // whether the row changed since.
    quint32 _edits = 0;
    QSet<QString> _changedProperties;
    // Bit i is set while field i of the model (of the first 64) is among the changed
    // properties, so that a statement lists its columns without hashing their names.
    quint64 _changedFields = 0;
    TableSetBase *_parentTableSet = nullptr;
    QSet<TableSetBase *> childTableSets;
    // How many of the child sets hold rows: a save visits them only then.
    int _filledChildSets = 0;
    QVarLengthArray<TableSetBase *, 2> _memberOf;

    friend class TableSetBase;
    friend class Materializer;
    friend class SqlGeneratorBase;
    friend class Database;
    friend class DatabasePrivate;
};

} // namespace Orv

#endif // ORV_TABLE_H
