#ifndef ORV_SAVESESSION_P_H
#define ORV_SAVESESSION_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include "sqlstatement.h"
#include "table.h"

QT_FORWARD_DECLARE_CLASS(QSqlQuery)

namespace Orv {

class DatabasePrivate;
class TableModel;
class TableSetBase;

// Writes the rows of Database::saveChanges() and Table::save(). Each row's change is
// described as a RowChange, which the generator turns into a statement with bound
// values; a statement of each shape (table, kind, columns) is prepared once per
// connection and reused with new values for every row of that shape. The journal
// keeps what the rows looked like before the save, so that a failure restores them.
class SaveSession
{
public:
    explicit SaveSession(DatabasePrivate *database);
    ~SaveSession();

    // What a row looked like before the save touched it.
    struct SavedRow {
        Table *row;
        Table::Status status;
        QSet<QString> changedProperties;
        quint64 changedFields;
        QVariant key;
        QVariant loadedKey;
    };

    // Starts a journal unless one is kept already; false when the caller is inside
    // a save that keeps it.
    bool begin();
    void end();
    void remember(Table *row);
    void reserve(int rows);
    // Newest first, so that a row touched twice ends as it was before the first touch.
    void restoreRows();

    // Writes one row as its status asks and reads its new key back; the rows the
    // statement affected, or -1 with a warning (and the error in the connection's
    // saveError) on failure, the row left as it was.
    int saveRow(Table *row, const QString &tableName);

    // The database's table sets in the order a save writes them: the tables'
    // declaration order, except that a table comes after the tables its foreign
    // keys name, so that parent rows exist before their children's.
    QVector<TableSetBase *> orderedSets(const QSet<TableSetBase *> &sets) const;

    // Writes rows of one table that all are new or all deleted, none with child rows,
    // several to a statement where the dialect allows it; consecutive rows with the
    // same columns share one. The rows affected, or -1 as saveRow() fails.
    int saveBatch(const QVector<Table *> &rows, const QString &tableName);

    // The change of a row as the statement writes it. columns, when given, gets bit
    // i set for field i of the model among the columns written, or ~0 when a column
    // is no field among the model's first 64 (the statement then has no shape key).
    RowChange describe(Table *row, const QString &tableName, quint64 *columns = nullptr) const;

    // Prepared statements belong to one connection.
    void dropPrepared();

    // A statement's shape: the rows of one shape share its text and differ only in
    // their values.
    struct Shape {
        QString table;
        int kind;
        quint64 columns;
        bool operator==(const Shape &o) const
        {
            return table == o.table && kind == o.kind && columns == o.columns;
        }
    };

private:
    QSqlQuery *prepared(const QString &text);
    // The values of change as the statement of its shape binds them; false when one
    // can't be bound, or would take a placeholder of its own, which only the full
    // rendering knows how to write.
    bool bindShaped(const RowChange &change, SqlStatement *statement) const;
    // columns is the shape key the rows share (see describe()).
    int runBatch(const QVector<Table *> &rows, const QVector<RowChange> &changes,
                 const QVector<quint32> &edits, quint64 columns);
    // A row whose statement ran; edits is its count of changes when its values were read.
    void saved(Table *row, const RowChange &change, quint32 edits);

    DatabasePrivate *d;
    QVector<SavedRow> journal;
    bool journaling = false;
    QHash<QString, QSqlQuery *> statements;
    QHash<Shape, QString> shapes;
    // A multi-row statement of a shape, its kind also counting the rows: its text
    // is long, so the prepared query is kept with it rather than found by the text.
    struct Batch {
        QString text;
        QSqlQuery *query;
    };
    QHash<Shape, Batch> batches;
};

inline uint qHash(const SaveSession::Shape &s, uint seed = 0)
{
    return ::qHash(s.table, seed) ^ ::qHash(s.columns, seed) ^ uint(s.kind);
}

} // namespace Orv

Q_DECLARE_TYPEINFO(Orv::SaveSession::SavedRow, Q_MOVABLE_TYPE);

#endif // ORV_SAVESESSION_P_H
