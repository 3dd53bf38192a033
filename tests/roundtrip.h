// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_ROUNDTRIP_H
#define ORV_TEST_ROUNDTRIP_H

// One value's way through the library and back, on the engine a database is open on:
//
//   auto trip = valueRoundTrip(db, db.posts(), Post::idField(), Post::bodyField(), "body",
//                              [](Post *p) { p->setTitle("t"); });
//   const RoundTripOutcome out = trip.run(value, readBack, other);
//   QVERIFY2(out.faults.isEmpty(), qPrintable(out.faults.join('\n')));
//
// run() saves a new row holding the value, reads it back as the row and as the column
// alone, finds the row by the value; changes the loaded row to `other` (when given),
// reads and finds that, and no longer finds the old value; then writes the value over
// a row that held nothing, once through the loaded row and once by an update command,
// and reads each back. Every fault is one line of the outcome.

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

#include <orv/database.h>
#include <orv/query.h>
#include <orv/tableset.h>

#include "samevalue.h"
#include "weblogtest.h"

struct RoundTripOutcome
{
    QStringList faults;
    // Where the first save failed: the database's error, and the rows then in the table.
    QString error;
    int stored = -1;
};

// The null values that are stored as NULL (a null text is stored as an empty one).
inline bool orvStoredAsNull(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
    case QMetaType::QUuid:
        return v.isNull();
    default:
        return false;
    }
}

// The types every engine compares with = and IN; the spatial ones have operators of
// their own on some.
inline bool orvComparedInLists(const QVariant &v)
{
    return v.userType() < QMetaType::User && v.userType() != QMetaType::QPoint
            && v.userType() != QMetaType::QPointF && v.userType() != QMetaType::QPolygon
            && v.userType() != QMetaType::QPolygonF;
}

template <class T, class F>
class ValueRoundTrip
{
public:
    // `prepare` gives a new row what its table needs besides the value (a title, a
    // key of its own); `property` names the field of `field`.
    ValueRoundTrip(Orv::Database &db, Orv::TableSet<T> *set, const Orv::AbstractFieldPhrase &key,
                   const Orv::FieldPhrase<F> &field, const char *property,
                   std::function<void(T *)> prepare = nullptr)
        : db(db), set(set), key(key), field(field), property(property), prepare(std::move(prepare))
    {
    }

    // The whole round for `value`, which reads back as `readBack` where that is valid.
    // With `id` valid the row holding the value is there already (written otherwise
    // than by a save) and the round starts by reading it.
    RoundTripOutcome run(const QVariant &value, const QVariant &readBack = QVariant(),
                         const QVariant &other = QVariant(), QVariant id = QVariant())
    {
        out = RoundTripOutcome();
        const QVariant expected = readBack.isValid() ? readBack : value;
        if (!id.isValid()) {
            T *row = newRow();
            row->setProperty(property, value);
            // A row that failed would be tried again by every later save.
            if (db.saveChanges(false) != 1) {
                out.faults << QStringLiteral("insert failed");
                out.error = db.lastError().text();
                out.stored = set->query()->count();
                set->remove(row);
                return out;
            }
            id = row->primaryValue();
        }
        check(id, expected, "insert");
        found(id, value, 1, "insert");
        dispatchDeletions();

        if (other.isValid()) {
            if (!updateLoaded(id, other, "update"))
                return out;
            check(id, other, "update");
            found(id, other, 1, "update");
            if (!sameValue(value, other))
                found(id, value, 0, "update, the old value");
            dispatchDeletions();
        }

        const QVariant plainId = plainRow();
        if (!plainId.isValid())
            return out;
        if (updateLoaded(plainId, value, "update of a plain row"))
            check(plainId, expected, "update of a plain row");
        dispatchDeletions();

        const QVariant commandedId = plainRow();
        if (!commandedId.isValid())
            return out;
        Orv::AbstractFieldPhrase assigned = field;
        if (set->query()->where(key == commandedId)->update(Orv::AssignmentPhraseList(assigned = value)) != 1)
            out.faults << QStringLiteral("update command failed: ") + db.lastError().text();
        else
            check(commandedId, expected, "update command");
        dispatchDeletions();
        return out;
    }

    // `rows` rows of `value` saved, then all changed to `other` in one save, which the
    // dialects that update several rows to a statement write so: each reads back as
    // `other` and is found by it.
    RoundTripOutcome runBatched(const QVariant &value, const QVariant &other, int rows)
    {
        out = RoundTripOutcome();
        QList<T *> made;
        for (int i = 0; i < rows; ++i) {
            made.append(newRow());
            made.last()->setProperty(property, value);
        }
        if (db.saveChanges(false) != rows) {
            out.faults << QStringLiteral("insert of %1 rows failed").arg(rows);
            out.error = db.lastError().text();
            for (T *row : qAsConst(made))
                set->remove(row);
            return out;
        }
        QVariantList ids;
        for (T *row : qAsConst(made))
            ids.append(row->primaryValue());
        dispatchDeletions();

        const QList<T *> loaded = set->query()->where(key.in(ids))->toList();
        if (loaded.size() != rows) {
            out.faults << QStringLiteral("%1 of %2 rows loaded before the update").arg(loaded.size()).arg(rows);
            return out;
        }
        for (T *row : loaded)
            row->setProperty(property, other);
        if (db.saveChanges(false) != rows) {
            out.faults << QStringLiteral("update of %1 rows failed: %2").arg(rows).arg(db.lastError().text());
            for (T *row : loaded)
                set->remove(row);
            return out;
        }
        dispatchDeletions();
        for (const QVariant &id : qAsConst(ids)) {
            check(id, other, "batched update");
            found(id, other, 1, "batched update");
        }
        dispatchDeletions();
        return out;
    }

private:
    T *newRow()
    {
        T *row = new T(&db);
        if (prepare)
            prepare(row);
        set->append(row);
        return row;
    }

    // A row with nothing but what prepare() gives it.
    QVariant plainRow()
    {
        T *row = newRow();
        if (db.saveChanges(false) != 1) {
            out.faults << QStringLiteral("plain insert failed: ") + db.lastError().text();
            set->remove(row);
            return QVariant();
        }
        return row->primaryValue();
    }

    bool updateLoaded(const QVariant &id, const QVariant &value, const char *step)
    {
        T *loaded = set->query()->where(key == id)->first();
        if (!loaded) {
            out.faults << QStringLiteral("%1: row lost before it").arg(QLatin1String(step));
            return false;
        }
        loaded->setProperty(property, value);
        if (db.saveChanges(false) != 1) {
            out.faults << QStringLiteral("%1 failed: %2").arg(QLatin1String(step), db.lastError().text());
            set->remove(loaded);
            return false;
        }
        return true;
    }

    // Read back as the row and as the column alone.
    void check(const QVariant &id, const QVariant &expected, const char *step)
    {
        T *back = set->query()->where(key == id)->first();
        if (!back) {
            out.faults << QStringLiteral("%1: row not found").arg(QLatin1String(step));
            return;
        }
        const QVariant actual = back->property(property);
        if (!sameValue(actual, expected))
            out.faults << QStringLiteral("%1: read %2, expected %3")
                          .arg(QLatin1String(step), describeValue(actual), describeValue(expected));
        const QList<F> selected = set->query()->where(key == id)->select(field);
        if (selected.size() != 1) {
            out.faults << QStringLiteral("%1: select() gave %2 values").arg(QLatin1String(step)).arg(selected.size());
            return;
        }
        const QVariant column = QVariant::fromValue(selected.first());
        if (!sameValue(column, expected))
            out.faults << QStringLiteral("%1: select() read %2, expected %3")
                          .arg(QLatin1String(step), describeValue(column), describeValue(expected));
    }

    // Whether the row `id` is found by the value `v`: `count` is 1 or 0.
    void found(const QVariant &id, const QVariant &v, int count, const char *step)
    {
        if (orvStoredAsNull(v)) {
            // NULL equals nothing: the comparison is refused, and isNull() finds the row.
            const int refused = set->query()->where(key == id)->where(field == v)->count();
            if (refused != -1 || !db.lastError().text().contains(QLatin1String("isNull()")))
                out.faults << QStringLiteral("%1: equality with a null value gave %2 (%3)")
                              .arg(QLatin1String(step)).arg(refused).arg(db.lastError().text());
            const int n = set->query()->where(key == id)->where(field.isNull())->count();
            if (n != count)
                out.faults << QStringLiteral("%1: %2 rows found by isNull(), expected %3")
                              .arg(QLatin1String(step)).arg(n).arg(count);
            return;
        }
        const int n = set->query()->where(key == id)->where(field == v)->count();
        if (n != count)
            out.faults << QStringLiteral("%1: %2 rows found by equality, expected %3")
                          .arg(QLatin1String(step)).arg(n).arg(count);
        if (!orvComparedInLists(v))
            return;
        const int listed = set->query()->where(key == id)->where(field.in(QVariantList{v}))->count();
        if (listed != count)
            out.faults << QStringLiteral("%1: %2 rows found by in(), expected %3")
                          .arg(QLatin1String(step)).arg(listed).arg(count);
    }

    Orv::Database &db;
    Orv::TableSet<T> *set;
    Orv::AbstractFieldPhrase key;
    Orv::FieldPhrase<F> field;
    const char *property;
    std::function<void(T *)> prepare;
    RoundTripOutcome out;
};

// The round trip of `field`, its value type taken from the field.
template <class T, class F>
ValueRoundTrip<T, F> valueRoundTrip(Orv::Database &db, Orv::TableSet<T> *set,
                                    const Orv::AbstractFieldPhrase &key, const Orv::FieldPhrase<F> &field,
                                    const char *property, std::function<void(T *)> prepare = nullptr)
{
    return ValueRoundTrip<T, F>(db, set, key, field, property, std::move(prepare));
}

#endif // ORV_TEST_ROUNDTRIP_H
