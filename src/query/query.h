#ifndef ORV_QUERY_H
#define ORV_QUERY_H

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "defines.h"
#include "phrase.h"
#include "querybase.h"
#include "table.h"
#include "tablesetbase.h"

QT_FORWARD_DECLARE_CLASS(QSqlQueryModel)

namespace Orv {

class Database;

// A typed query over the entity class T. Builder calls return the query so that
// they chain; a self-deleting query releases itself (and the rows it loaded) after
// toList(), first(), select(), remove(), update() and toModel().
template <class T>
class Query : public QueryBase
{
public:
    explicit Query(Database *database, TableSetBase *tableSet, bool autoDelete = true)
        : QueryBase(database, tableSet, T::staticMetaObject.className(), autoDelete)
    {
    }
    Query(const Query<T> &other) : QueryBase(other) { }
    ~Query() override = default;

    Query<T> *join(const QString &className)
    {
        addJoin(className);
        return this;
    }
    template <class TJoin>
    Query<T> *join()
    {
        return join(QString::fromLatin1(TJoin::staticMetaObject.className()));
    }
    Query<T> *join(Table *c)
    {
        if (!c)
            return this;
        return join(QString::fromLatin1(c->metaObject()->className()));
    }

    Query<T> *where(const ConditionalPhrase &ph)
    {
        appendWhere(ph);
        return this;
    }
    Query<T> *setWhere(const ConditionalPhrase &ph)
    {
        replaceWhere(ph);
        return this;
    }
    Query<T> *fields(const PhraseList &ph)
    {
        appendFields(ph);
        return this;
    }
    Query<T> *orderBy(const PhraseList &ph)
    {
        appendOrder(ph);
        return this;
    }
    Query<T> *skip(int n)
    {
        setSkip(n);
        return this;
    }
    Query<T> *take(int n)
    {
        setTake(n);
        return this;
    }

    // count has no effect: the number of rows comes from skip() and take().
    QList<T *> toList(int count = -1)
    {
        Q_UNUSED(count)
        const QList<Table *> rows = fetchRows(&Query<T>::createRow);
        QList<T *> list;
        list.reserve(rows.count());
        for (Table *t : rows)
            list.append(static_cast<T *>(t));
        return list;
    }
    T *first()
    {
        skip(0);
        take(1);
        const QList<T *> list = toList(1);
        return list.isEmpty() ? nullptr : list.first();
    }

    int count() { return countRows(); }
    QVariant average(const FieldPhrase<int> &f) { return averageValue(f); }
    QVariant max(const FieldPhrase<int> &f) { return maxValue(f); }
    QVariant min(const FieldPhrase<int> &f) { return minValue(f); }

    template <typename F>
    QList<F> select(const FieldPhrase<F> f)
    {
        const QVariantList values = selectValues(f);
        QList<F> list;
        list.reserve(values.count());
        for (const QVariant &v : values)
            list.append(v.value<F>());
        return list;
    }

    int remove() { return removeRows(); }
    int update(const AssignmentPhraseList &ph) { return updateRows(ph); }
    QVariant insert(AssignmentPhraseList ph) { return insertRow(ph); }

    // The rows of toList() in a plain item model, owned by the caller.
    QSqlQueryModel *toModel() { return createModel(); }
    // The statement toList() would run now.
    QString sqlCommand() { return selectStatement(); }

private:
    static Table *createRow() { return new T(); }
};

} // namespace Orv

#endif // ORV_QUERY_H
