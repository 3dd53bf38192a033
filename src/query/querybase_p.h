// SPDX-License-Identifier: MIT
// The private state of a query: its table, conditions, order, fields, joins and paging.
#ifndef ORV_QUERYBASE_P_H
#define ORV_QUERYBASE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>
#include <QtSql/QSqlError>

#include "aggregatephrase.h"
#include "phrase.h"
#include "rowslog_p.h"
#include "sqlstatement.h"

namespace Orv {

class Database;
class QueryBase;
class TableSetBase;
struct RelationModel;

class QueryPrivate
{
    Q_DECLARE_PUBLIC(QueryBase)

public:
    explicit QueryPrivate(QueryBase *parent);

    // Shares the other query's expression trees and takes its relations and paging.
    void copyFrom(const QueryPrivate &other);
    // The dialects page only when both limits are given: a take alone skips nothing.
    int pagingSkip() const { return take >= 0 && skip < 0 ? 0 : skip; }
    // Adds the join of relation r, from the table named from, unless r is joined
    // from there already; the table joined gets an alias if its name is taken.
    void addJoin(RelationModel *r, bool toMaster, bool outer, const QString &from);

    QueryBase *q_ptr;
    QString className;
    QString tableName;
    Database *database = nullptr;
    TableSetBase *tableSet = nullptr;
    QList<RelationModel *> relations;
    // The joins as the select writes them, in the order they were asked for.
    QVector<SqlJoin> joins;
    int skip = -1;
    int take = -1;
    PhraseList orderPhrase;
    PhraseList fieldPhrase;
    ConditionalPhrase wherePhrase;
    // Grouping and projections: GROUP BY, HAVING, orderings by aggregates, DISTINCT.
    QList<AbstractFieldPhrase> groupFields;
    QList<HavingPhrase::Comparison> having;
    QList<AggregateTerm> aggregateOrder;
    bool distinct = false;
    QSqlError lastError;
    // The line of the last select, for the command that reads its rows to end.
    RowsLog rowsLog;
};

} // namespace Orv

#endif // ORV_QUERYBASE_P_H
