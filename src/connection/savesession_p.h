// SPDX-License-Identifier: MIT
// SaveSession: how a save writes its rows, with prepared statements, batches and the
// undo of a rolled-back transaction.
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
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include "sqlstatement.h"
#include "table.h"

QT_FORWARD_DECLARE_CLASS(QSqlQuery)

namespace Orv {

class DatabasePrivate;
struct RelationModel;
class TableModel;
class TableSetBase;

// Writes the rows of Database::saveChanges() and Table::save(). Each row's change is
// described as a RowChange, which the generator turns into a statement with bound
// values and its parameters; a statement of each shape (table, kind, columns) is
// prepared once per connection and reused for every row of that shape, whose values
// are read from the row by walking the statement's parameters. The journal
// keeps what the rows looked like before the save, so that a failure restores them.
// Inside the caller's transaction the journal lives until the transaction ends: a
// rollback restores every row its saves touched, and the rows that saveChanges(true)
// released are deleted only once it commits.
class SaveSession
{
public:
    explicit SaveSession(DatabasePrivate *database);
    ~SaveSession();

    // What a row looked like before the save touched it.
    struct SavedRow {
        Table *row;
        Table::Status status;
        // When it was taken, against the deaths of rows (see alive()).
        quint32 time;
        QSet<QString> changedProperties;
        quint64 changedFields;
        QVariant key;
        QVariant loadedKey;
        // A child row: the relation whose column gets its parent's key, and what
        // that column held.
        const RelationModel *relation;
        QVariant parentKey;
    };

    // Starts the journal of a save; false when the caller is inside a save that
    // keeps it. With keep the journal outlives the save, until the caller's
    // transaction ends (commitJournal(), rollBackJournal()).
    bool begin(bool keep = false);
    // Ends the save; the journal is forgotten unless it is kept.
    void end();
    bool isSaving() const { return journaling; }
    bool isKept() const { return kept; }
    // Records row as it is before the save writes it; master is the row whose child
    // set lists it, whose key the save writes into it.
    void remember(Table *row, Table *master = nullptr);
    void reserve(int rows);
    // The rows of the save that failed, newest first, so that a row touched twice
    // ends as it was before the first touch; the rows of earlier saves of a kept
    // journal stay as their saves left them.
    void restoreRows();

    // The rows that saveChanges(true) released from set inside the caller's
    // transaction: listed is what set held, saved what the save wrote. They are
    // deleted when the transaction commits and listed again when it rolls back.
    void hold(TableSetBase *set, const QList<Table *> &listed, const QList<Table *> &saved);
    // The caller's transaction committed: the journal is forgotten and the held rows
    // are released.
    void commitJournal();
    // It rolled back, or the server dropped it: every row of the journal as it was
    // before the first save, held rows back in their sets.
    void rollBackJournal();
    // A row that a kept journal may list is being destroyed.
    static void rowDestroyed(Table *row);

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

    // The change of a row as the statement writes it.
    RowChange describe(Table *row, const QString &tableName) const;
    static RowChange::Kind kindOf(const Table *row);
    // The columns describe() lists for row, as bit i for field i of the model, told
    // from the row's change bits alone; false when only describe() can tell (a name
    // that is no field among the first 64, an UPDATE's changed key).
    static bool quickShape(const Table *row, RowChange::Kind kind, quint64 *columns);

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

    // The statement of text, prepared once per connection and kept until
    // dropPrepared(); null when it cannot be prepared.
    QSqlQuery *prepared(const QString &text);

private:
    // Each model class's place in orderedSets(), worked out once per connection.
    mutable QHash<QString, int> ranks;

    struct Prepared;
    // Keeps statement, rendered for rows of the shape columns, with its query; false
    // when its parameters do not account for its values (a dialect that bound them
    // otherwise), so that each row is rendered anew.
    static bool keep(QHash<Shape, Prepared> *cache, const Shape &shape, const SqlStatement &statement,
                     QSqlQuery *query, quint64 columns);
    // The values of the statement of prepared for rows, which have its shape, read
    // from the rows themselves as its parameters say; false when one can't be bound,
    // or would take another placeholder, which only the full rendering knows how to
    // write.
    bool bindParameters(Table *const *rows, int count, const Prepared &prepared,
                        SqlStatement *statement) const;
    // Whether the dialect can count the keys of rows new rows inserted by one
    // statement into tableName.
    bool batchKeysFollow(const QString &tableName, const QString &keyName, int rows);
    // Rows of one kind and the same columns (quickShape()) in one statement.
    int runBatch(const QVector<Table *> &rows, const QVector<quint32> &edits,
                 RowChange::Kind kind, quint64 columns, const QString &tableName);
    // A row whose statement ran; edits is its count of changes when its values were read.
    void saved(Table *row, RowChange::Kind kind, quint32 edits);

    void restore(const SavedRow &s);
    // Whether row, as recorded at time, was not destroyed since.
    bool alive(Table *row, quint32 time) const;
    // Forgets the kept journal without touching its rows.
    void dropJournal();

    DatabasePrivate *d;
    QVector<SavedRow> journal;
    bool journaling = false;
    bool kept = false;
    // Where the journal of the running save starts.
    int mark = 0;
    // Counts journal records, holds and deaths, so that a row destroyed after it was
    // recorded is told from a new row at the same address recorded after.
    quint32 clock = 0;
    // Rows destroyed while the journal is kept, with the time they went.
    QHash<Table *, quint32> deaths;
    struct Held {
        QPointer<TableSetBase> set;
        quint32 time;
        QList<Table *> listed;
        QList<Table *> saved;
    };
    QVector<Held> held;
    QHash<QString, QSqlQuery *> statements;
    // A statement of a shape (its text and parameters, no values) and its prepared
    // query, kept together so that rows of the shape need not find the query by its
    // text; fields holds, for each column of the shape's changes, its field index.
    struct Prepared {
        SqlStatement statement;
        QSqlQuery *query;
        QVector<int> fields;
    };
    QHash<Shape, Prepared> shapes;
    // Multi-row statements; their shape's kind also counts the rows.
    QHash<Shape, Prepared> batches;
};

inline uint qHash(const SaveSession::Shape &s, uint seed = 0)
{
    return ::qHash(s.table, seed) ^ ::qHash(s.columns, seed) ^ uint(s.kind);
}

} // namespace Orv

Q_DECLARE_TYPEINFO(Orv::SaveSession::SavedRow, Q_MOVABLE_TYPE);

#endif // ORV_SAVESESSION_P_H
