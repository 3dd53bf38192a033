// SPDX-License-Identifier: MIT
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

#include <orv/database.h>
#include <orv/query.h>
#include <orv/tablemodel.h>
#include <orv/tableset.h>

#include "enginematrix.h"
#include "joinsschema.h"
#include "weblogtest.h"

// Runs a list of join queries against a small fixed data set and compares the loaded objects,
// flattened to text lines, with lines computed by plain loops over the same constants. Qt Test
// repeats the test functions for the engine rows that initTestCase_data() sets up; init() selects
// the engine and has prepare() provide a database filled by fill() before a test reads it. Two
// further tests look beneath the objects, one at the stored key columns and the table model, the
// other at the generated SQL text. Since the constants feed both fill() and the expected lines, a
// changed row moves both sides together.
ORV_DEFINE_CHILD_TABLE(Person, Person, reports)
ORV_DEFINE_CHILD_TABLE(Person, Message, sent)
ORV_DEFINE_CHILD_TABLE(Album, JoinTrack, tracks)
ORV_DEFINE_CHILD_TABLE(Playlist, PlaylistEntry, entries)

// Every join loads on the engine the rows, linked, that the same join written as
// plain C++ over the rows the test saved gives.

namespace {

struct PersonRow
{
    int id;
    const char *name;
    // Refers to the id of another row in the same list, or of the row itself, as for Ada.
    int managerId;
};
struct MessageRow
{
    int id;
    const char *text;
    // The sender's id. fill() stores it through setParentTable(), while the receiver's id below
    // goes in through setToPerson().
    int from;
    int to;
};
struct AlbumRow
{
    int id;
    const char *title;
};
struct TrackRow
{
    int id;
    const char *title;
    int albumId;
};
struct PlaylistRow
{
    int id;
    const char *name;
};
struct EntryRow
{
    int id;
    int playlistId;
    int trackId;
};

// Ada manages herself, so that every person has a manager in every engine's keys.
const QList<PersonRow> people{{1, "Ada", 1}, {2, "Ben", 1}, {3, "Cy", 1}, {4, "Dee", 2}, {5, "Eve", 4}};
// No message goes back to its own sender, so swapping the two keys would change each loaded line.
// Ada sends two of them, which gives the condition case more than one row to find.
const QList<MessageRow> messages{{1, "hi", 1, 2}, {2, "re", 2, 1}, {3, "fyi", 4, 5}, {4, "memo", 1, 4}};
// "Quiet" has no tracks, "Empty" no entries.
const QList<AlbumRow> albums{{1, "Blue"}, {2, "Red"}, {3, "Quiet"}};
const QList<TrackRow> tracks{{1, "b1", 1}, {2, "b2", 1}, {3, "r1", 2}};
const QList<PlaylistRow> playlists{{1, "Mix"}, {2, "Empty"}, {3, "Solo"}};
// Track 3 is in two playlists (entries 1 and 4), so a join from tracks to entries yields its row
// twice. Playlist 2 is left out on purpose for the inner and outer join cases.
const QList<EntryRow> entries{{1, 1, 3}, {2, 1, 1}, {3, 1, 2}, {4, 3, 3}};

// Linear search that returns the first row with the id. The result is a reference into the list,
// or to a shared blank row, so it stays valid after the call.
template <typename Row>
const Row &byId(const QList<Row> &rows, int id)
{
    for (const Row &r : rows)
        if (r.id == id)
            return r;
    // One blank row per Row type, with zero ids and null strings. QString::fromLatin1() turns a
    // null pointer into a null QString, so a missing id reads as empty text instead of crashing.
    static const Row none{};
    return none;
}

QString personName(int id) { return QString::fromLatin1(byId(people, id).name); }

// Sorts before joining, because the order in which children are loaded is not part of what the
// cases check. Both sides use it: "r1", "b1", "b2" becomes "b1,b2,r1" either way.
QString names(QStringList list)
{
    list.sort();
    return list.join(QLatin1Char(','));
}

// Maps the children of a set to text with the given function. A null set gives an empty list, so a
// parent without a child set prints like one without children.
template <class T>
QStringList childNames(Orv::TableSet<T> *set, const std::function<QString(T *)> &name)
{
    QStringList list;
    // The null test sits in the loop condition, ahead of the length() call it protects.
    for (int i = 0; set && i < set->length(); ++i)
        list << name(set->at(i));
    return list;
}

// A case: what the library loads, written as lines, and the same lines in C++.
struct Case
{
    const char *name;
    std::function<QStringList(JoinsDatabase &)> load;
    std::function<QStringList()> expected;
};

// Builds the list anew on each call. The data function and the test function call it separately
// and share just an index, so the order must not vary between calls.
QList<Case> cases()
{
    return {
        {"self join: people and their managers",
         [](JoinsDatabase &db) {
             QStringList lines;
             // A manager that was not linked prints as "-", which the expected side does not
             // produce for this data, so a lost link shows as a difference. For Dee both sides
             // give "Dee>Ben".
             for (Person *p : db.people()->query()->joinMaster(QStringLiteral("manager"))->toList())
                 lines << p->name() + QLatin1Char('>') + (p->manager() ? p->manager()->name() : QStringLiteral("-"));
             return lines;
         },
         [] {
             QStringList lines;
             for (const PersonRow &p : people)
                 lines << QString::fromLatin1(p.name) + QLatin1Char('>') + personName(p.managerId);
             return lines;
         }},
        {"self join by class: managers and their reports",
         [](JoinsDatabase &db) {
             QStringList lines;
             // Here the joined class is reached as children, through reports(), where the case
             // above goes up to the master. The expected lines are "Ada:Ada,Ben,Cy", "Ben:Dee" and
             // "Dee:Eve".
             for (Person *p : db.people()->query()->join<Person>()->toList())
                 lines << p->name() + QLatin1Char(':')
                                 + names(childNames<Person>(p->reports(), [](Person *r) { return r->name(); }));
             return lines;
         },
         [] {
             QStringList lines;
             for (const PersonRow &m : people) {
                 QStringList reports;
                 for (const PersonRow &p : people)
                     if (p.managerId == m.id)
                         reports << QString::fromLatin1(p.name);
                 // An inner join: who manages nobody is not selected.
                 if (!reports.isEmpty())
                     lines << QString::fromLatin1(m.name) + QLatin1Char(':') + names(reports);
             }
             return lines;
         }},
        {"self outer join: everyone and their reports",
         [](JoinsDatabase &db) {
             QStringList lines;
             for (Person *p : db.people()->query()->leftJoin<Person>()->toList())
                 lines << p->name() + QLatin1Char(':')
                                 + names(childNames<Person>(p->reports(), [](Person *r) { return r->name(); }));
             return lines;
         },
         [] {
             QStringList lines;
             for (const PersonRow &m : people) {
                 QStringList reports;
                 for (const PersonRow &p : people)
                     if (p.managerId == m.id)
                         reports << QString::fromLatin1(p.name);
                 // No test for an empty list here: an outer join keeps people without reports, so
                 // "Cy:" and "Eve:" are expected too.
                 lines << QString::fromLatin1(m.name) + QLatin1Char(':') + names(reports);
             }
             return lines;
         }},
        {"two keys to one table: sender and receiver",
         [](JoinsDatabase &db) {
             QStringList lines;
             // Both joins go to the same table, so each names its key. The first message must give
             // "hi:Ada>Ben", which fails if the two persons are mixed up or one is not linked.
             for (Message *m : db.messages()->query()->joinMaster(QStringLiteral("sender"))
                                       ->joinMaster(QStringLiteral("receiver"))->toList())
                 lines << m->text() + QLatin1Char(':') + (m->sender() ? m->sender()->name() : QString())
                                 + QLatin1Char('>') + (m->receiver() ? m->receiver()->name() : QString());
             return lines;
         },
         [] {
             QStringList lines;
             for (const MessageRow &m : messages)
                 lines << QString::fromLatin1(m.text) + QLatin1Char(':') + personName(m.from)
                                 + QLatin1Char('>') + personName(m.to);
             return lines;
         }},
        {"two keys to one table: a condition names the first",
         [](JoinsDatabase &db) {
             QStringList lines;
             // The condition names a person's field without saying which of the two joined persons
             // is meant. It has to bind to the sender, giving "hi>Ben" and "memo>Dee"; bound to
             // the receiver it would select "re" alone.
             for (Message *m : db.messages()->query()->joinMaster(QStringLiteral("sender"))
                                       ->joinMaster(QStringLiteral("receiver"))
                                       ->where(Person::nameField() == QStringLiteral("Ada"))->toList())
                 lines << m->text() + QLatin1Char('>') + (m->receiver() ? m->receiver()->name() : QString());
             return lines;
         },
         [] {
             QStringList lines;
             for (const MessageRow &m : messages)
                 if (personName(m.from) == QLatin1String("Ada"))
                     lines << QString::fromLatin1(m.text) + QLatin1Char('>') + personName(m.to);
             return lines;
         }},
        {"declared key column: the first key by class",
         [](JoinsDatabase &db) {
             QStringList lines;
             // Joining by class leaves the choice of key to the library, which must take the
             // sender's. A receiver that got linked as well would add "!" to the line, and the
             // expected side has none.
             for (Message *m : db.messages()->query()->join<Person>()->toList())
                 lines << m->text() + QLatin1Char(':') + (m->sender() ? m->sender()->name() : QString())
                                 + (m->receiver() ? QStringLiteral("!") : QString());
             return lines;
         },
         [] {
             QStringList lines;
             for (const MessageRow &m : messages)
                 lines << QString::fromLatin1(m.text) + QLatin1Char(':') + personName(m.from);
             return lines;
         }},
        {"three tables: entries, their tracks, their albums",
         [](JoinsDatabase &db) {
             QStringList lines;
             // The second join has to continue from the track, as the album is reached through the
             // track and not through the entry. Entry 1 gives "1:r1/Red".
             for (PlaylistEntry *e : db.entries()->query()->join<JoinTrack>()->join<Album>()->toList()) {
                 const JoinTrack *t = e->track();
                 lines << QString::number(e->id()) + QLatin1Char(':') + (t ? t->title() : QString())
                                 + QLatin1Char('/') + (t && t->album() ? t->album()->title() : QString());
             }
             return lines;
         },
         [] {
             QStringList lines;
             for (const EntryRow &e : entries) {
                 const TrackRow &t = byId(tracks, e.trackId);
                 lines << QString::number(e.id) + QLatin1Char(':') + QString::fromLatin1(t.title)
                                 + QLatin1Char('/') + QString::fromLatin1(byId(albums, t.albumId).title);
             }
             return lines;
         }},
        {"three tables: playlists, their entries, their tracks",
         [](JoinsDatabase &db) {
             QStringList lines;
             // Goes down to the children and then up to the master of each child. An entry whose
             // track was not linked adds an empty title, so it shows up in the line:
             // "Mix:b1,b2,r1" is expected.
             for (Playlist *p : db.playlists()->query()->join<PlaylistEntry>()->join<JoinTrack>()->toList())
                 lines << p->name() + QLatin1Char(':')
                                 + names(childNames<PlaylistEntry>(p->entries(), [](PlaylistEntry *e) {
                                       return e->track() ? e->track()->title() : QString();
                                   }));
             return lines;
         },
         [] {
             QStringList lines;
             for (const PlaylistRow &p : playlists) {
                 QStringList titles;
                 for (const EntryRow &e : entries)
                     if (e.playlistId == p.id)
                         titles << QString::fromLatin1(byId(tracks, e.trackId).title);
                 if (!titles.isEmpty())
                     lines << QString::fromLatin1(p.name) + QLatin1Char(':') + names(titles);
             }
             return lines;
         }},
        {"outer join: playlists without entries stay, empty",
         [](JoinsDatabase &db) {
             QStringList lines;
             // Lists entry ids instead of titles, as tracks are not joined here. The expected
             // lines are "Mix:1,2,3", "Empty:" and "Solo:4".
             for (Playlist *p : db.playlists()->query()->leftJoin<PlaylistEntry>()->toList())
                 lines << p->name() + QLatin1Char(':')
                                 + names(childNames<PlaylistEntry>(p->entries(), [](PlaylistEntry *e) {
                                       return QString::number(e->id());
                                   }));
             return lines;
         },
         [] {
             QStringList lines;
             for (const PlaylistRow &p : playlists) {
                 QStringList ids;
                 for (const EntryRow &e : entries)
                     if (e.playlistId == p.id)
                         ids << QString::number(e.id);
                 lines << QString::fromLatin1(p.name) + QLatin1Char(':') + names(ids);
             }
             return lines;
         }},
        {"inner join: playlists without entries go",
         [](JoinsDatabase &db) {
             QStringList lines;
             // The join yields three rows for "Mix", but one object must come out of them: the
             // compared lists keep duplicates, so a playlist loaded three times would fail.
             for (Playlist *p : db.playlists()->query()->join<PlaylistEntry>()->toList())
                 lines << p->name();
             return lines;
         },
         [] {
             QStringList lines;
             for (const PlaylistRow &p : playlists)
                 for (const EntryRow &e : entries)
                     if (e.playlistId == p.id) {
                         lines << QString::fromLatin1(p.name);
                         // Stops at the first entry, so that a playlist is listed once however
                         // many entries it has.
                         break;
                     }
             return lines;
         }},
        {"outer join chain: albums, tracks, entries",
         [](JoinsDatabase &db) {
             QStringList lines;
             // Track "r1" has two entries and so two joined rows, yet it must appear once under
             // "Red". "Quiet" has neither tracks nor entries and must survive both outer joins as
             // "Quiet:".
             for (Album *a : db.albums()->query()->leftJoin<JoinTrack>()->leftJoin<PlaylistEntry>()->toList())
                 lines << a->title() + QLatin1Char(':')
                                 + names(childNames<JoinTrack>(a->tracks(), [](JoinTrack *t) {
                                       return t->title();
                                   }));
             return lines;
         },
         [] {
             QStringList lines;
             for (const AlbumRow &a : albums) {
                 QStringList titles;
                 for (const TrackRow &t : tracks)
                     if (t.albumId == a.id)
                         titles << QString::fromLatin1(t.title);
                 lines << QString::fromLatin1(a.title) + QLatin1Char(':') + names(titles);
             }
             return lines;
         }},
        {"an unknown key joins nothing",
         [](JoinsDatabase &db) {
             QStringList lines;
             // The name matches no key, and the query is expected to run as if the join were not
             // there: all five people load, and a manager linked anyway would add ">" to a line.
             for (Person *p : db.people()->query()->joinMaster(QStringLiteral("nobody"))->toList())
                 lines << p->name() + (p->manager() ? QStringLiteral(">") : QString());
             return lines;
         },
         [] {
             QStringList lines;
             for (const PersonRow &p : people)
                 lines << QString::fromLatin1(p.name);
             return lines;
         }},
        {"outer join: count counts the rows joined",
         [](JoinsDatabase &db) {
             // Unlike toList(), which gives one object per playlist, count() is expected to give
             // the number of joined rows.
             return QStringList{QString::number(db.playlists()->query()->leftJoin<PlaylistEntry>()->count())};
         },
         [] {
             int rows = 0;
             for (const PlaylistRow &p : playlists) {
                 int children = 0;
                 for (const EntryRow &e : entries)
                     children += e.playlistId == p.id ? 1 : 0;
                 // An outer join gives a parent without children one row of its own, hence the
                 // minimum of 1. The data gives 3 for "Mix", 1 for "Empty" and 1 for "Solo", so 5
                 // and not the 3 playlists.
                 rows += qMax(children, 1);
             }
             return QStringList{QString::number(rows)};
         }},
    };
}

} // namespace

class tst_Joins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test takes the rows made here as global data and runs the test functions once for each of
    // them, which is how the tests repeat per engine.
    void initTestCase_data() { orvEngineRows(); }
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadsWhatCxxJoins_data();
    void loadsWhatCxxJoins();
    void declaredKeyColumnIsTheColumn();
    void secondOccurrenceIsAliased();

private:
    bool prepare();
    bool fill();

    // Declared before db, so that it is destroyed after it: C++ destroys members in reverse order.
    EngineMatrix engines;
    // One database per engine, filled once: the cases only read it.
    std::unique_ptr<JoinsDatabase> db;
    // Kept between calls for orvKeepFixture(), which receives it along with db; nothing else in
    // this class touches it.
    QString dbEngine;
};

// Runs before the first init(), so the types are registered before any database is built. If the
// check fails, Qt Test does not go on to the test functions.
void tst_Joins::initTestCase()
{
    QVERIFY(engines.isValid());
    registerJoinsTypes();
}

// Qt Test calls this before each test function and each data row. The engine has to be fetched
// first, as prepare() works with the engine selected in engines. A failure here keeps the test
// function from running.
void tst_Joins::init()
{
    ORV_FETCH_GLOBAL_ENGINE(engines);
    QVERIFY(prepare());
}

void tst_Joins::cleanupTestCase()
{
    // The database object goes first, so that it no longer exists when the engines' databases are
    // dropped.
    db.reset();
    dispatchDeletions();
    ORV_DROP_ENGINE_DATABASES(engines);
}

bool tst_Joins::prepare()
{
    // The callback ignores its argument because fill() works on the member db, which must
    // therefore already hold the new database when the callback runs.
    return orvKeepFixture(engines, db, dbEngine, [this](JoinsDatabase &) { return fill(); });
}

// Masters are saved before the rows that point at them, for the engines that check keys.
bool tst_Joins::fill()
{
    // Maps the ids to the objects, which setParentTable() needs further down. The pointers are
    // used after the first save, so the objects must live until the messages are built.
    QHash<int, Person *> saved;
    // The list names a manager no later than the people reporting to them. Keep that order when
    // adding rows, so that masters are appended first within this table as well.
    for (const PersonRow &r : people) {
        auto *p = new Person;
        p->setId(r.id);
        p->setName(QString::fromLatin1(r.name));
        p->setManagerId(r.managerId);
        db->people()->append(p);
        saved.insert(r.id, p);
    }
    for (const AlbumRow &r : albums) {
        auto *a = new Album;
        a->setId(r.id);
        a->setTitle(QString::fromLatin1(r.title));
        db->albums()->append(a);
    }
    for (const PlaylistRow &r : playlists) {
        auto *p = new Playlist;
        p->setId(r.id);
        p->setName(QString::fromLatin1(r.name));
        db->playlists()->append(p);
    }
    // First of three saves. People, albums and playlists must be stored before messages and tracks
    // refer to them; entries wait for the third save because they refer to tracks. A negative
    // result means failure, while zero counts as success.
    if (db->saveChanges(true) < 0)
        return false;
    // The sender's key is written by setParentTable() into the column the declaration
    // names, and saved from there.
    for (const MessageRow &r : messages) {
        auto *m = new Message;
        m->setId(r.id);
        m->setText(QString::fromLatin1(r.text));
        m->setToPerson(r.to);
        // Links by object instead of by id, in contrast to setToPerson() above, so that both ways
        // of setting a key are exercised. declaredKeyColumnIsTheColumn() later reads the stored
        // value back.
        if (!m->setParentTable(saved.value(r.from)))
            return false;
        db->messages()->append(m);
    }
    for (const TrackRow &r : tracks) {
        auto *t = new JoinTrack;
        t->setId(r.id);
        t->setTitle(QString::fromLatin1(r.title));
        t->setAlbumId(r.albumId);
        db->tracks()->append(t);
    }
    if (db->saveChanges(true) < 0)
        return false;
    for (const EntryRow &r : entries) {
        auto *e = new PlaylistEntry;
        e->setId(r.id);
        e->setPlaylistId(r.playlistId);
        e->setTrackId(r.trackId);
        db->entries()->append(e);
    }
    // The result is kept in a variable so that the deletions are dispatched whether or not the
    // last save worked.
    const bool ok = db->saveChanges(true) >= 0;
    dispatchDeletions();
    return ok;
}

void tst_Joins::loadsWhatCxxJoins_data()
{
    QTest::addColumn<int>("index");
    const QList<Case> list = cases();
    // The row carries an index, as an int needs no metatype registration while a Case with its
    // functions would. The case name becomes the row's name in the test output.
    for (int i = 0; i < list.size(); ++i)
        QTest::addRow("%s", list.at(i).name) << i;
}

void tst_Joins::loadsWhatCxxJoins()
{
    QFETCH(int, index);
    const Case c = cases().at(index);
    QStringList actual = c.load(*db);
    QStringList expected = c.expected();
    // The queries set no ordering, so the engine may return rows in any order. Sorting keeps
    // duplicates, so a row loaded twice still differs from the expected list.
    actual.sort();
    expected.sort();
    // Checked before the lines are compared, so that a failed query is reported with the engine's
    // message and not as a puzzling difference in rows.
    QVERIFY2(db->lastError().type() == QSqlError::NoError, qPrintable(db->lastError().text()));
    QVERIFY2(actual == expected,
             qPrintable(QStringLiteral("\n   loaded:   %1\n   expected: %2")
                                .arg(actual.join(QLatin1String("; ")), expected.join(QLatin1String("; ")))));
    dispatchDeletions();
}

// The table has the columns the declarations name, and the save wrote the sender's
// key through the child set into the one it names.
void tst_Joins::declaredKeyColumnIsTheColumn()
{
    // Reads the table with plain SQL, past the library's own mapping, so a wrong column name
    // cannot be hidden by being used for both writing and reading. Message 1 must come back as
    // "1:1>2".
    QSqlQuery q(db->database());
    QVERIFY2(q.exec(QStringLiteral("SELECT id, from_person, to_person FROM messages")),
             qPrintable(q.lastError().text()));
    QStringList actual;
    while (q.next())
        actual << QStringLiteral("%1:%2>%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    QStringList expected;
    for (const MessageRow &m : messages)
        expected << QStringLiteral("%1:%2>%3").arg(m.id).arg(m.from).arg(m.to);
    actual.sort();
    expected.sort();
    QCOMPARE(actual, expected);

    const Orv::TableModel *table = db->model().tableByName(QStringLiteral("messages"));
    QVERIFY(table);
    // The key must exist under its declared column name alone; a field called senderId would mean
    // that a name had been derived from the relation instead.
    QVERIFY(!table->field(QStringLiteral("senderId")));
    QVERIFY(table->foregionKeyByField(QStringLiteral("from_person")));
    QVERIFY(table->foregionKeyByField(QStringLiteral("to_person")));
}

// Only the second occurrence of a table takes an alias: the first keeps its name,
// which conditions and orderings use; a join that worked before reads as before.
void tst_Joins::secondOccurrenceIsAliased()
{
    // Asks for the SQL text without loading rows. Both joins go to the people table, so the second
    // needs a name of its own, and the key's name, receiver, serves as the alias.
    const QString twice = db->messages()->query()->joinMaster(QStringLiteral("sender"))
                                  ->joinMaster(QStringLiteral("receiver"))->sqlCommand();
    QVERIFY2(twice.contains(QLatin1String(" AS receiver ON ")), qPrintable(twice));
    QVERIFY2(!twice.contains(QLatin1String(" AS sender ")), qPrintable(twice));
    // joinMaster() must not turn into an outer join; the next check shows that leftJoin() does.
    QVERIFY2(twice.contains(QLatin1String("LEFT JOIN")) == false, qPrintable(twice));

    const QString outer = db->playlists()->query()->leftJoin<PlaylistEntry>()->sqlCommand();
    QVERIFY2(outer.contains(QLatin1String(" LEFT JOIN ")), qPrintable(outer));

    const QString once = db->tracks()->query()->join<Album>()->sqlCommand();
    // Each table occurs once in this query, so neither may get an alias.
    QVERIFY2(!once.contains(QLatin1String(" AS albums")) && !once.contains(QLatin1String(" AS tracks")),
             qPrintable(once));
    QVERIFY2(once.contains(QLatin1String(" INNER JOIN ")), qPrintable(once));
    dispatchDeletions();
}

ORV_TEST_MAIN(tst_Joins)

#include "tst_joins.moc"
#include "moc_joinsschema.cpp"
