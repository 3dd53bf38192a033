#ifndef ORV_QUERYBASE_H
#define ORV_QUERYBASE_H

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "defines.h"
#include "phrase.h"

QT_FORWARD_DECLARE_CLASS(QSqlQueryModel)

namespace Orv {

class Database;
class QueryPrivate;
class Table;
class TableSetBase;

/// \brief The untyped half of Query<T>; applications use Query<T>.
///
/// The untyped half of Query<T>: builder state, statement execution and the
/// turning of result rows into entity objects. Query<T> only casts.
class ORV_EXPORT QueryBase : public QObject
{
    Q_OBJECT

public:
    /// An empty query with no database; of no use but as a QObject.
    explicit QueryBase(QObject *parent = nullptr);
    /// Destroys the query and the rows it created.
    ~QueryBase() override;

protected:
    QueryBase(Database *database, TableSetBase *tableSet, const char *className,
              bool autoDelete);
    // A new query on the same database with the other's conditions, order, joins
    // and paging; it owns no rows yet and does not delete itself.
    QueryBase(const QueryBase &other);

    void addTableToSet(TableSetBase *set, Table *table);

    void appendWhere(const ConditionalPhrase &ph);
    void replaceWhere(const ConditionalPhrase &ph);
    void appendOrder(const PhraseList &ph);
    void appendFields(const PhraseList &ph);
    void setSkip(int n);
    void setTake(int n);
    void addJoin(const QString &className);

    typedef Table *(*RowFactory)();
    QList<Table *> fetchRows(RowFactory createRow);
    int countRows();
    QVariant averageValue(const AbstractFieldPhrase &f);
    QVariant maxValue(const AbstractFieldPhrase &f);
    QVariant minValue(const AbstractFieldPhrase &f);
    QVariantList selectValues(const AbstractFieldPhrase &f);
    int removeRows();
    int updateRows(const AssignmentPhraseList &ph);
    QVariant insertRow(const AssignmentPhraseList &ph);
    QString selectStatement();
    QSqlQueryModel *createModel();

    QueryPrivate *d_ptr;
    bool m_autoDelete = false;

    inline QueryPrivate *d_func() { return d_ptr; }
    inline const QueryPrivate *d_func() const { return d_ptr; }

private:
    bool isUsable() const;
    QVariant aggregate(int type, const AbstractFieldPhrase &f);
    void deleteLaterIfAuto();

    friend class QueryPrivate;
};

} // namespace Orv

#endif // ORV_QUERYBASE_H
