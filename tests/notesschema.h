// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_NOTESSCHEMA_H
#define ORV_TEST_NOTESSCHEMA_H

// Two generations of one table for the tests of migrations that race: the second
// adds a column, so opening it on a database of the first migrates.

#include <orv/database.h>
#include <orv/table.h>
#include <orv/tableset.h>

class Note : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, text, text, setText)
public:
    Q_INVOKABLE explicit Note(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class TaggedNote : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, text, text, setText)
    ORV_DECLARE_FIELD(int, tag, tag, setTag)
public:
    Q_INVOKABLE explicit TaggedNote(QObject *parent = nullptr) : Orv::Table(parent) {}
};

Q_DECLARE_METATYPE(Note *)
Q_DECLARE_METATYPE(TaggedNote *)

#endif // ORV_TEST_NOTESSCHEMA_H
