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
class TablePrivate;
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
    // These two and the change record below are read by name by the statement
    // generator and the save journal, which are friends for it.
    TableModel *model() const;
    const FieldProperties &fieldProperties() const;

    TablePrivate *d_ptr;
    Q_DECLARE_PRIVATE(Table)

    Status _status = NewCreated;
    QSet<QString> _changedProperties;
    // Bit i is set while field i of the model (of the first 64) is among the changed
    // properties, so that a statement lists its columns without hashing their names.
    quint64 _changedFields = 0;

    friend class SqlGeneratorBase;
    friend class DatabasePrivate;
};

} // namespace Orv

#endif // ORV_TABLE_H
