// SPDX-License-Identifier: MIT
// The declaration macros (ORV_DECLARE_FIELD, ORV_DECLARE_TABLE and the rest) with which
// entity and database classes state their schema, the export macro and the logging categories.
#ifndef ORV_DEFINES_H
#define ORV_DEFINES_H

/// \file
/// \brief The declaration macros of a schema, and the library's logging categories.
///
/// A schema is declared in C++: a class derived from Orv::Database names its
/// tables (ORV_DECLARE_TABLE()) and its version (ORV_DB_VERSION()); a class
/// derived from Orv::Table per table names its columns (ORV_DECLARE_FIELD()),
/// their keys and constraints (ORV_PRIMARY_AUTO_INCREMENT(), ORV_NOT_NULL(),
/// ORV_LEN() ...), its foreign keys (ORV_DECLARE_FOREIGN_KEY()) and its child
/// tables (ORV_DECLARE_CHILD_TABLE()). The macros go in the class body after
/// Q_OBJECT; each leaves the class in a private section. They write class-info
/// entries and properties that Orv reads when the database opens: the classes go in
/// a header that moc runs on.
///
/// \code
/// class Post : public Orv::Table
/// {
///     Q_OBJECT
///
///     ORV_PRIMARY_AUTO_INCREMENT(id)
///     ORV_DECLARE_FIELD(int, id, id, setId)
///
///     ORV_NOT_NULL(title)
///     ORV_LEN(title, 50)
///     ORV_DECLARE_FIELD(QString, title, title, setTitle)
///
/// public:
///     Q_INVOKABLE explicit Post(QObject *parent = nullptr) : Orv::Table(parent) {}
/// };
///
/// class BlogDatabase : public Orv::Database
/// {
///     Q_OBJECT
///
///     ORV_DB_VERSION(1)
///     ORV_DECLARE_TABLE(Post, posts)
///
/// public:
///     explicit BlogDatabase(QObject *parent = nullptr) : Orv::Database(parent)
///     {
///         m_posts = new Orv::TableSet<Post>(this);
///     }
/// };
/// \endcode

#include <QtCore/qglobal.h>
#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <type_traits>
#include <utility>

#if defined(ORV_BUILD_LIBRARY)
#  define ORV_EXPORT Q_DECL_EXPORT
#else
/// Marks a class or function of the library's interface: exported from the shared
/// library when it is built (ORV_BUILD_LIBRARY defined), imported by applications.
/// For the library's own headers; an application does not need it.
#  define ORV_EXPORT Q_DECL_IMPORT
#endif

QT_FORWARD_DECLARE_CLASS(QMetaClassInfo)

// Diagnostics of the library. Every category shows warnings and above unless
// QT_LOGGING_RULES asks for more ("orv.sql.debug=true"). An error is logged once,
// where it is found; passwords are never logged.

/// Category "orv.sql": every executed statement, transaction control included, at
/// debug level (text, bound values, rows, time); the creation of a missing server database at info; SQL errors.
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvSql)
/// Category "orv.schema": reading the declarations, migrations.
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvSchema)
/// Category "orv.table": rows and table sets.
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvTable)
/// Category "orv.query": failed query commands (warning), joins without a relation (debug).
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvQuery)
/// Category "orv.phrase": traces of the expression handles, for debugging the library.
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvPhrase)
/// Category "orv.trace": traces of schema reading and result materialization, for
/// debugging the library.
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvTrace)

/// The key prefix of every declaration entry in a class info ("orv_info::"):
/// Orv reads the class-info entries whose key begins with it, and no others.
#define ORV_INFO_PREFIX "orv_info::"

/// One declaration entry, the class info that the other declaration macros write:
/// key "orv_info::<kind><name><value>", value "<kind>\n<name>\n<value>", every
/// part as written in the call. For declarations that have no macro of their own;
/// orvClassInfoString() reads the entry back.
/// \param kind what the entry declares (`notnull`, `len`, `table`...)
/// \param name the column, table or class it is about
/// \param value its value, `0` where it has none
///
/// \code
/// ORV_INFO(notnull, title, 1)   // what ORV_NOT_NULL(title) writes
/// \endcode
#define ORV_INFO(kind, name, value) \
    Q_CLASSINFO(ORV_INFO_PREFIX #kind #name #value, #kind "\n" #name "\n" #value)

namespace Orv {
namespace Internal {
template <typename T, typename = void>
struct HasEqual : std::false_type {};
template <typename T>
struct HasEqual<T, decltype(void(std::declval<const T &>() == std::declval<const T &>()))>
        : std::true_type {};
} // namespace Internal

/// Whether a setter that ORV_DECLARE_FIELD() writes stores a new value: by the
/// type's operator==, and always for a type that has none.
template <typename T>
inline bool fieldValueDiffers(const T &current, const T &next)
{
    if constexpr (Internal::HasEqual<T>::value)
        return !(current == next);
    else
        return true;
}
} // namespace Orv

// Database class declarations.

/// In a Database class: the version of its schema, recorded with the schema in
/// every change-log row that open() writes.
/// \param version a whole number, written without quotes
///
/// \code
/// class BlogDatabase : public Orv::Database
/// {
///     Q_OBJECT
///     ORV_DB_VERSION(2)
///     ORV_DECLARE_TABLE(Post, posts)
///     // ...
/// };
/// \endcode
#define ORV_DB_VERSION(version) ORV_INFO(database_version, version, 0)
/// In a Database class: the name the change log keeps this class's schema under;
/// the class name unless declared, so that a renamed class (or a class per
/// schema version) keeps its schema. A class migrates from the rows of its own
/// name only.
/// \param name an identifier, written without quotes
///
/// \code
/// class BlogDatabaseV2 : public Orv::Database
/// {
///     Q_OBJECT
///     ORV_DB_OWNER(BlogDatabase)   // the schema that BlogDatabase recorded
///     ORV_DB_VERSION(2)
///     // ...
/// };
/// \endcode
#define ORV_DB_OWNER(name) ORV_INFO(database_owner, name, 0)

/// In a Database class: the table \a name, whose rows are objects of the entity
/// class \a type. Declares the member `m_name` (a `TableSet<type> *`, null until
/// the class's constructor creates the set with the database as parent), the
/// read-only property `name` and its accessor `name()`.
/// \param type the entity class, derived from Orv::Table
/// \param name the table's name in the database, and the name of the accessor
///
/// \code
/// class BlogDatabase : public Orv::Database
/// {
///     Q_OBJECT
///     ORV_DB_VERSION(1)
///     ORV_DECLARE_TABLE(Post, posts)
///
/// public:
///     explicit BlogDatabase(QObject *parent = nullptr) : Orv::Database(parent)
///     {
///         m_posts = new Orv::TableSet<Post>(this);
///     }
/// };
///
/// db.posts()->append(post);
/// \endcode
#define ORV_DECLARE_TABLE(type, name)                                      \
    ORV_INFO(table, type, name)                                            \
    Q_PROPERTY(Orv::TableSet<type> *name READ name)                        \
    Orv::TableSet<type> *m_##name = nullptr;                               \
public:                                                                    \
    Orv::TableSet<type> *name() const { return m_##name; }                 \
private:

/// In an entity class: the column \a name of value type \a type. Declares the
/// property `name`, the member `m_name` (value-initialised, so a new row reads 0,
/// false or empty), the getter \a read, the setter \a write, which stores the value
/// and marks the column changed for the next save, the property's NOTIFY signal
/// `nameChanged()`, and the static field handle `nameField()` for queries. The
/// setter emits `nameChanged()` when the value it stores differs from the one the
/// row held; rows that a query fills do not emit. The column's SQL type follows from \a type; the
/// constraint macros (ORV_NOT_NULL(), ORV_LEN() ...) name the column too.
/// \param type the value type: `int`, `qlonglong`, `bool`, `double`, `QString`,
///        `QDateTime`, `QUuid`... (see the README's "How values are stored")
/// \param name the column name, which is also the property name
/// \param read the getter's name
/// \param write the setter's name
///
/// \code
/// ORV_DECLARE_FIELD(QString, title, title, setTitle)
///
/// post->setTitle("Hello");
/// db.posts()->query()->where(Post::titleField() == "Hello")->toList();
/// \endcode
#define ORV_DECLARE_FIELD(type, name, read, write)                         \
    Q_PROPERTY(type name READ read WRITE write NOTIFY name##Changed)       \
    ORV_INFO(field, name, 0)                                               \
    type m_##name{};                                                       \
public:                                                                    \
    static Orv::FieldPhrase<type> &name##Field()                           \
    {                                                                      \
        static Orv::FieldPhrase<type> f(staticMetaObject.className(), #name); \
        return f;                                                          \
    }                                                                      \
    type read() const { return m_##name; }                                 \
    void write(type name)                                                  \
    {                                                                      \
        /* A query filling the row: no change, no comparison. */           \
        if (!notifiesChanges()) {                                          \
            m_##name = name;                                               \
            return;                                                        \
        }                                                                  \
        const bool orvDiffers = Orv::fieldValueDiffers(m_##name, name);     \
        m_##name = name;                                                   \
        if (fieldWritten(QStringLiteral(#name), orvDiffers))               \
            Q_EMIT name##Changed();                                        \
    }                                                                      \
    Q_SIGNAL void name##Changed();                                         \
private:

/// In an entity class: a foreign key to the master entity class \a type. Declares
/// the pointer property \a name with \a read and \a write (the master row, set by
/// a query that joins it, or by the application) and its NOTIFY signal
/// `nameChanged()`, emitted when the application sets another master row, and the key column \a keyname as
/// with ORV_DECLARE_FIELD(). When the master row is saved with its child rows, its
/// new key is copied into \a keyname. The key column must be named \a name
/// followed by `Id`.
/// \param type the master entity class
/// \param keytype the type of the master's primary key
/// \param name the relation's name: property, member `m_name`
/// \param read the getter of the master row
/// \param write the setter of the master row
/// \param keyname the key column, `<name>Id`
/// \param keyread the key column's getter
/// \param keywrite the key column's setter
///
/// \code
/// class Comment : public Orv::Table
/// {
///     Q_OBJECT
///     ORV_PRIMARY_AUTO_INCREMENT(id)
///     ORV_DECLARE_FIELD(int, id, id, setId)
///     ORV_DECLARE_FOREIGN_KEY(Post, int, post, post, setPost, postId, postId, setPostId)
///     // ...
/// };
/// \endcode
#define ORV_DECLARE_FOREIGN_KEY(type, keytype, name, read, write, keyname, keyread, keywrite) \
    Q_PROPERTY(type *name READ read WRITE write NOTIFY name##Changed)      \
    type *m_##name = nullptr;                                              \
    ORV_DECLARE_FIELD(keytype, keyname, keyread, keywrite)                 \
    ORV_INFO(foregion_key, name, type)                                     \
public:                                                                    \
    type *read() const { return m_##name; }                                \
    void write(type *name)                                                 \
    {                                                                      \
        if (m_##name == name)                                              \
            return;                                                        \
        m_##name = name;                                                   \
        if (notifiesChanges())                                             \
            Q_EMIT name##Changed();                                        \
    }                                                                      \
    Q_SIGNAL void name##Changed();                                         \
private:

/// In an entity class: a foreign key to the master entity class \a type, as
/// ORV_DECLARE_FOREIGN_KEY() declares it, whose key column is \a keyname whatever
/// its name: the schema, joins and saves use that column. For tables whose key
/// columns follow another naming (`author_id`), and for two keys to one table.
/// \code
/// class Message : public Orv::Table
/// {
///     Q_OBJECT
///     // ...
///     ORV_DECLARE_FOREIGN_KEY_COLUMN(Person, int, sender, sender, setSender, from_person, fromPerson, setFromPerson)
/// };
/// \endcode
#define ORV_DECLARE_FOREIGN_KEY_COLUMN(type, keytype, name, read, write, keyname, keyread, keywrite) \
    ORV_DECLARE_FOREIGN_KEY(type, keytype, name, read, write, keyname, keyread, keywrite) \
    ORV_INFO(foreign_key_column, name, keyname)

/// In an entity class: the child rows of class \a type whose foreign key points at
/// this row (one to many). Declares `name()`, the rows' Orv::TableSet, made on its
/// first call (or when a query files a child row under the entity), so that a row
/// nobody asks for children costs no set, and `nameTable()`, a prototype row of
/// \a type. Both are defined by ORV_DEFINE_CHILD_TABLE() in the entity's source
/// file, where \a type is a complete class. Child rows appended to the set are
/// saved with the row, after it, with its key in their foreign key.
/// A constructor may still make the set itself, as entity classes written before
/// sets were made on first use do (`m_name = new Orv::TableSet<type>(this);`):
/// `name()` then returns that set. `m_name` is null for a set made on first use;
/// read the set through `name()`.
///
/// \param type the child entity class, which declares an ORV_DECLARE_FOREIGN_KEY() to this one
/// \param name the name of the accessor
///
/// \code
/// // post.h
/// class Comment;
/// class Post : public Orv::Table
/// {
///     Q_OBJECT
///     // ...
///     ORV_DECLARE_CHILD_TABLE(Comment, comments)
/// };
///
/// // post.cpp
/// #include "comment.h"
/// ORV_DEFINE_CHILD_TABLE(Post, Comment, comments)
///
/// post->comments()->append(comment);
/// \endcode
#define ORV_DECLARE_CHILD_TABLE(type, name)                                \
    Orv::TableSet<type> *m_##name = nullptr;                               \
public:                                                                    \
    static type *name##Table();                                            \
    Orv::TableSet<type> *name() const;                                     \
private:

/// In the entity's source file, at namespace scope: the definitions of what
/// ORV_DECLARE_CHILD_TABLE() declares, and the registration of the child table
/// with the entity class. Once per ORV_DECLARE_CHILD_TABLE(), with the same
/// \a type and \a name.
/// \param className the entity class that declares the child table
/// \param type the child entity class
/// \param name the name of the accessor
///
/// \code
/// // post.cpp
/// #include "post.h"
/// #include "comment.h"
///
/// ORV_DEFINE_CHILD_TABLE(Post, Comment, comments)
/// \endcode
#define ORV_DEFINE_CHILD_TABLE(className, type, name)                      \
    type *className::name##Table()                                         \
    {                                                                      \
        static type *f = new type();                                       \
        return f;                                                          \
    }                                                                      \
    static Orv::TableSetBase *orv_make_##className##_##name(Orv::Table *row) \
    {                                                                      \
        return new Orv::TableSet<type>(row);                               \
    }                                                                      \
    Orv::TableSet<type> *className::name() const                           \
    {                                                                      \
        return static_cast<Orv::TableSet<type> *>(childTableSet(           \
                &type::staticMetaObject, &orv_make_##className##_##name)); \
    }                                                                      \
    Q_DECL_UNUSED static const bool orv_child_##className##_##name =       \
            Orv::Table::registerChildTable(&className::staticMetaObject,   \
                                           &type::staticMetaObject,        \
                                           &orv_make_##className##_##name);

/// In an entity class: the column \a name is the primary key, and the application
/// writes its values (a QUuid it makes, for one) before a row is saved.
/// \param name a column declared with ORV_DECLARE_FIELD()
///
/// \code
/// ORV_PRIMARY_KEY(id)
/// ORV_DECLARE_FIELD(QUuid, id, id, setId)
///
/// user->setId(QUuid::createUuid());
/// \endcode
#define ORV_PRIMARY_KEY(name) ORV_INFO(primary_key, name, 0)
/// In an entity class: the database assigns the values of the column \a name
/// (`SERIAL` on PostgreSQL, `AUTO_INCREMENT` on MySQL/MariaDB), and Orv::SqlModel
/// does not let it be edited. With ORV_PRIMARY_KEY() of the same column it is
/// what ORV_PRIMARY_AUTO_INCREMENT() declares in one line; only the primary key's
/// new values are read back into saved rows.
/// \param name an integer column declared with ORV_DECLARE_FIELD()
///
/// \code
/// ORV_PRIMARY_KEY(id)
/// ORV_AUTO_INCREMENT(id)   // the same as ORV_PRIMARY_AUTO_INCREMENT(id)
/// ORV_DECLARE_FIELD(int, id, id, setId)
/// \endcode
#define ORV_AUTO_INCREMENT(name) ORV_INFO(auto_increment, name, 0)
/// In an entity class: the column \a name is the primary key and the database
/// assigns its values; after the save of a new row it holds the new key.
/// \param name an integer column declared with ORV_DECLARE_FIELD()
///
/// \code
/// ORV_PRIMARY_AUTO_INCREMENT(id)
/// ORV_DECLARE_FIELD(int, id, id, setId)
///
/// db.posts()->append(post);
/// db.saveChanges(false);   // post->id() now holds the new key
/// \endcode
#define ORV_PRIMARY_AUTO_INCREMENT(name) ORV_INFO(primary_key_ai, name, 0)
/// In an entity class: the column \a name is NOT NULL; a save of a row that leaves
/// it NULL fails with the database's error.
/// \param name a column declared with ORV_DECLARE_FIELD()
///
/// \code
/// ORV_NOT_NULL(title)
/// ORV_DECLARE_FIELD(QString, title, title, setTitle)
/// \endcode
#define ORV_NOT_NULL(name) ORV_INFO(notnull, name, 1)
/// In an entity class: the text column \a name holds at most \a length characters
/// (`varchar(length)`); without it a text column has no limit.
/// \param name a QString column declared with ORV_DECLARE_FIELD()
/// \param length a whole number, written without quotes
///
/// \code
/// ORV_LEN(title, 50)
/// ORV_DECLARE_FIELD(QString, title, title, setTitle)
/// \endcode
#define ORV_LEN(name, length) ORV_INFO(len, name, length)
/// In an entity class: the default value of the column \a name, kept in the
/// schema model and the change log (FieldModel::defaultValue). On PostgreSQL a
/// migration that changes it sets it on the column (`ALTER COLUMN ... SET
/// DEFAULT`); CREATE TABLE statements do not carry it.
/// \param name a column declared with ORV_DECLARE_FIELD()
/// \param value the value as text, written without quotes
///
/// \code
/// ORV_DEFAULT_VALUE(level, 5)
/// ORV_DECLARE_FIELD(int, level, level, setLevel)
/// \endcode
#define ORV_DEFAULT_VALUE(name, value) ORV_INFO(def, name, value)
/// In an entity class: the column \a name is unique, in the schema model
/// (FieldModel::isUnique); a migration on SQLite then rebuilds the table rather
/// than adding or dropping the column in place. The statements do not declare a
/// UNIQUE constraint.
/// \param name a column declared with ORV_DECLARE_FIELD()
///
/// \code
/// ORV_UNIQUE(email)
/// ORV_DECLARE_FIELD(QString, email, email, setEmail)
/// \endcode
#define ORV_UNIQUE(name) ORV_INFO(unique, name, 0)
/// In an entity class: the display name of the column \a name, the header of its
/// column in Orv::SqlModel (the column name unless declared).
/// \param name a column declared with ORV_DECLARE_FIELD()
/// \param text the display name in double or single quotes, which are not part of it
///
/// \code
/// ORV_DISPLAY(saveDate, "Saved on")
/// ORV_DECLARE_FIELD(QDateTime, saveDate, saveDate, setSaveDate)
/// \endcode
#define ORV_DISPLAY(name, text) ORV_INFO(display, name, text)

/// Splits a declaration entry into kind, name and value; false for anything else.
ORV_EXPORT bool orvClassInfoString(const QMetaClassInfo &classInfo, QString &type,
                                   QString &name, QString &value);

#endif // ORV_DEFINES_H
