// SPDX-License-Identifier: MIT
// RecordedSchema: a schema read from a change-log row, checked before anything acts on it.
#ifndef ORV_RECORDEDSCHEMA_P_H
#define ORV_RECORDEDSCHEMA_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Orv API. It may change from version to version
// without notice, or even be removed.
//

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Orv {

// The schema a change-log row records, checked before anything acts on it: the
// row is read from the database, where anybody may have written it.
class RecordedSchema
{
public:
    // Checks the text of a row's data; false, with why(), when it is no model a
    // migration can follow. declaredVersion is the only version text accepted
    // besides numbers.
    bool read(const QString &data, const QString &declaredVersion);

    QString why() const { return _why; }
    // The model document, when read() succeeded.
    QJsonObject document() const { return _document; }
    // What the class whose row it is made itself: tables, and "table.column" for
    // every column it made, with a table or after. Empty for rows that do not say.
    QStringList createdTables() const { return _createdTables; }
    QStringList createdColumns() const { return _createdColumns; }

    // Writes what the class made into the document of its next row.
    static void addCreated(QJsonObject &document, const QStringList &tables,
                           const QStringList &columns);
    static bool isIdentifier(const QString &name);
    // Orders two version texts of one class: above 0 when \a a is the later one,
    // below 0 when \a b is, and 0 when they are equal or not both numbers (dotted
    // numbers compare part by part, so 1.10 comes after 1.9 and 1.0 equals 1).
    static int compareVersions(const QString &a, const QString &b);

private:
    bool fail(const QString &why);

    QString _why;
    QJsonObject _document;
    QStringList _createdTables;
    QStringList _createdColumns;
};

} // namespace Orv

#endif // ORV_RECORDEDSCHEMA_P_H
