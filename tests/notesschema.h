// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_NOTESSCHEMA_H
#define ORV_TEST_NOTESSCHEMA_H

// Two generations of one table for the tests of migrations that race: the second
// adds a column, so opening it on a database of the first migrates; and the
// database classes of the two.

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

// The two versions of one database class (one owner in the change log).
class NotesV1 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Notes)
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Note, notes)
public:
    NotesV1() { m_notes = new Orv::TableSet<Note>(this); }
};

class NotesV2 : public Orv::Database
{
    Q_OBJECT
    ORV_DB_OWNER(Notes)
    ORV_DB_VERSION(2)
    ORV_DECLARE_TABLE(TaggedNote, notes)
public:
    NotesV2() { m_notes = new Orv::TableSet<TaggedNote>(this); }
};

Q_DECLARE_METATYPE(Note *)
Q_DECLARE_METATYPE(TaggedNote *)
Q_DECLARE_METATYPE(NotesV1 *)
Q_DECLARE_METATYPE(NotesV2 *)

#endif // ORV_TEST_NOTESSCHEMA_H
