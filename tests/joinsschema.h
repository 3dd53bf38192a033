// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_JOINSSCHEMA_H
#define ORV_TEST_JOINSSCHEMA_H

// A music library with a staff for the tests of joins: people and their managers
// (a key of a table to itself), messages with a sender and a receiver (two keys
// to one table, in columns named by their declarations), playlists of entries of
// tracks of albums (a chain of three tables), and albums and playlists that have
// no children. The child sets are defined in tst_joins.cpp.

#include <orv/database.h>
#include <orv/table.h>
#include <orv/tableset.h>

// Declares six entity classes linked by foreign keys, and JoinsDatabase with a table set for each
// of them. A row's foreign key names its parent, and some parents also declare a child set for the
// rows that point at them. Those child sets name Message, JoinTrack and PlaylistEntry ahead of
// their definitions, hence the forward declarations. registerJoinsTypes() makes the pointer types
// known at run time.
class Message;
class JoinTrack;
class PlaylistEntry;

// The reports set is the other side of manager: when person 2 has managerId 1, person 2 is one of
// the reports of person 1. Of the two keys in Message, only the sender has a set named for it
// here.
class Person : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_FOREIGN_KEY(Person, int, manager, manager, setManager, managerId, managerId, setManagerId)
    ORV_DECLARE_CHILD_TABLE(Person, reports)
    ORV_DECLARE_CHILD_TABLE(Message, sent)
public:
    Q_INVOKABLE explicit Person(QObject *parent = nullptr) : Orv::Table(parent) {}
};

// Both keys lead to Person, so the target type alone does not tell them apart; sender or receiver
// has to be named.
class Message : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, text, text, setText)
    ORV_DECLARE_FOREIGN_KEY_COLUMN(Person, int, sender, sender, setSender, from_person, fromPerson, setFromPerson)
    ORV_DECLARE_FOREIGN_KEY_COLUMN(Person, int, receiver, receiver, setReceiver, to_person, toPerson, setToPerson)
public:
    Q_INVOKABLE explicit Message(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class Album : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, title, title, setTitle)
    ORV_DECLARE_CHILD_TABLE(JoinTrack, tracks)
public:
    Q_INVOKABLE explicit Album(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class JoinTrack : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, title, title, setTitle)
    ORV_DECLARE_FOREIGN_KEY(Album, int, album, album, setAlbum, albumId, albumId, setAlbumId)
public:
    Q_INVOKABLE explicit JoinTrack(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class Playlist : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, name, name, setName)
    ORV_DECLARE_CHILD_TABLE(PlaylistEntry, entries)
public:
    Q_INVOKABLE explicit Playlist(QObject *parent = nullptr) : Orv::Table(parent) {}
};

// Ties one playlist to one track under an id of its own. Nothing declared here makes the pair
// unique, so a track may occur twice in a playlist. An album is reached from an entry only through
// its track.
class PlaylistEntry : public Orv::Table
{
    Q_OBJECT
    ORV_PRIMARY_KEY(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FOREIGN_KEY(Playlist, int, playlist, playlist, setPlaylist, playlistId, playlistId, setPlaylistId)
    ORV_DECLARE_FOREIGN_KEY(JoinTrack, int, track, track, setTrack, trackId, trackId, setTrackId)
public:
    Q_INVOKABLE explicit PlaylistEntry(QObject *parent = nullptr) : Orv::Table(parent) {}
};

class JoinsDatabase : public Orv::Database
{
    Q_OBJECT
    ORV_DB_VERSION(1)
    ORV_DECLARE_TABLE(Person, people)
    ORV_DECLARE_TABLE(Message, messages)
    ORV_DECLARE_TABLE(Album, albums)
    ORV_DECLARE_TABLE(JoinTrack, tracks)
    ORV_DECLARE_TABLE(Playlist, playlists)
    ORV_DECLARE_TABLE(PlaylistEntry, entries)
public:
    JoinsDatabase()
    {
        // The set pointers come from the ORV_DECLARE_TABLE lines above; a table added there needs
        // its set made here too.
        m_people = new Orv::TableSet<Person>(this);
        m_messages = new Orv::TableSet<Message>(this);
        m_albums = new Orv::TableSet<Album>(this);
        m_tracks = new Orv::TableSet<JoinTrack>(this);
        m_playlists = new Orv::TableSet<Playlist>(this);
        m_entries = new Orv::TableSet<PlaylistEntry>(this);
    }
};

Q_DECLARE_METATYPE(Person *)
Q_DECLARE_METATYPE(Message *)
Q_DECLARE_METATYPE(Album *)
Q_DECLARE_METATYPE(JoinTrack *)
Q_DECLARE_METATYPE(Playlist *)
Q_DECLARE_METATYPE(PlaylistEntry *)

inline void registerJoinsTypes()
{
    // Q_DECLARE_METATYPE works at compile time; these calls also enter the type names at run time,
    // where they can be looked up as strings. Calling this again is harmless.
    qRegisterMetaType<Person *>();
    qRegisterMetaType<Message *>();
    qRegisterMetaType<Album *>();
    qRegisterMetaType<JoinTrack *>();
    qRegisterMetaType<Playlist *>();
    qRegisterMetaType<PlaylistEntry *>();
    qRegisterMetaType<JoinsDatabase *>();
}

#endif // ORV_TEST_JOINSSCHEMA_H
