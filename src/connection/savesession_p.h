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

    // The change of a row as the statement writes it.
    RowChange describe(Table *row, const QString &tableName) const;

    // Prepared statements belong to one connection.
    void dropPrepared();

private:
    QSqlQuery *prepared(const QString &text);

    DatabasePrivate *d;
    QVector<SavedRow> journal;
    bool journaling = false;
    QHash<QString, QSqlQuery *> statements;
};

} // namespace Orv

Q_DECLARE_TYPEINFO(Orv::SaveSession::SavedRow, Q_MOVABLE_TYPE);

#endif // ORV_SAVESESSION_P_H
