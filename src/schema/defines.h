// SPDX-License-Identifier: MIT
#ifndef ORV_DEFINES_H
#define ORV_DEFINES_H

#include <QtCore/qglobal.h>
#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#if defined(ORV_BUILD_LIBRARY)
#  define ORV_EXPORT Q_DECL_EXPORT
#else
#  define ORV_EXPORT Q_DECL_IMPORT
#endif

QT_FORWARD_DECLARE_CLASS(QMetaClassInfo)

// Diagnostics of the library. Every category shows warnings and above unless
// QT_LOGGING_RULES asks for more ("orv.sql.debug=true"). An error is logged once,
// where it is found; passwords are never logged.

/// Category "orv.sql": every executed statement at debug level (text, bound values,
/// rows, time); the creation of a missing server database at info; SQL errors.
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

/// The key prefix of every declaration entry in a class info.
#define ORV_INFO_PREFIX "orv_info::"

/// One declaration entry: key "orv_info::<kind><name><value>", value "<kind>\n<name>\n<value>".
#define ORV_INFO(kind, name, value) \
    Q_CLASSINFO(ORV_INFO_PREFIX #kind #name #value, #kind "\n" #name "\n" #value)

// Database class declarations.

/// In a Database class: the schema version, recorded in the change log.
#define ORV_DB_VERSION(version) ORV_INFO(database_version, version, 0)
/// In a Database class: the name the change log keeps this class's schema under;
/// the class name unless declared, so that a renamed class (or a class per
/// schema version) keeps its schema.
#define ORV_DB_OWNER(name) ORV_INFO(database_owner, name, 0)

/// In a Database class: the table \a name of the entity class \a type, with the
/// property and accessor `name()` returning its TableSet<type>; the class's
/// constructor creates the set in `m_name`.
#define ORV_DECLARE_TABLE(type, name)                                      \
    ORV_INFO(table, type, name)                                            \
    Q_PROPERTY(Orv::TableSet<type> *name READ name)                        \
    Orv::TableSet<type> *m_##name = nullptr;                               \
public:                                                                    \
    Orv::TableSet<type> *name() const { return m_##name; }                 \
private:

/// Entity column: class-info entry, property, member, getter, setter and field handle.
/// The member is value-initialised, so a new row reads 0, false or empty, not garbage.
#define ORV_DECLARE_FIELD(type, name, read, write)                         \
    Q_PROPERTY(type name READ read WRITE write)                            \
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
        m_##name = name;                                                   \
        propertyChanged(QStringLiteral(#name));                            \
    }                                                                      \
private:

/// Relation to a master entity: the pointer property plus its key column, declared
/// as a column right before the foreign-key entry.
#define ORV_DECLARE_FOREIGN_KEY(type, keytype, name, read, write, keyname, keyread, keywrite) \
    Q_PROPERTY(type *name READ read WRITE write)                           \
    type *m_##name = nullptr;                                              \
    ORV_DECLARE_FIELD(keytype, keyname, keyread, keywrite)                 \
    ORV_INFO(foregion_key, name, type)                                     \
public:                                                                    \
    type *read() const { return m_##name; }                                \
    void write(type *name) { m_##name = name; }                            \
private:

/// One-to-many collection of child rows, made on the first call of `name()` (or
/// when a query files a child row under the entity), so that a row nobody asks for
/// children costs no set. `name()` and the prototype row of `name##Table()` are
/// defined with ORV_DEFINE_CHILD_TABLE in the entity's source, where the child class
/// is complete. A constructor may still make the set itself, as entity classes
/// written before sets were made on first use do
/// (`m_name = new Orv::TableSet<type>(this);`): `name()` then returns that set.
/// `m_name` is null for a set made on first use; read the set through `name()`.
#define ORV_DECLARE_CHILD_TABLE(type, name)                                \
    Orv::TableSet<type> *m_##name = nullptr;                               \
public:                                                                    \
    static type *name##Table();                                            \
    Orv::TableSet<type> *name() const;                                     \
private:

/// In the entity's source file: the definitions that ORV_DECLARE_CHILD_TABLE() needs.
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

/// In an entity class: \a name is the primary key, written by the application.
#define ORV_PRIMARY_KEY(name) ORV_INFO(primary_key, name, 0)
/// In an entity class: the database assigns the values of \a name.
#define ORV_AUTO_INCREMENT(name) ORV_INFO(auto_increment, name, 0)
/// In an entity class: \a name is the primary key, assigned by the database.
#define ORV_PRIMARY_AUTO_INCREMENT(name) ORV_INFO(primary_key_ai, name, 0)
/// In an entity class: \a name is NOT NULL.
#define ORV_NOT_NULL(name) ORV_INFO(notnull, name, 1)
/// In an entity class: the text column \a name holds at most \a length characters.
#define ORV_LEN(name, length) ORV_INFO(len, name, length)
/// In an entity class: the default value of \a name.
#define ORV_DEFAULT_VALUE(name, value) ORV_INFO(def, name, value)
/// In an entity class: \a name is UNIQUE.
#define ORV_UNIQUE(name) ORV_INFO(unique, name, 0)
/// In an entity class: the display name of \a name, the header of SqlModel.
#define ORV_DISPLAY(name, text) ORV_INFO(display, name, text)

/// Splits a declaration entry into kind, name and value; false for anything else.
ORV_EXPORT bool orvClassInfoString(const QMetaClassInfo &classInfo, QString &type,
                                   QString &name, QString &value);

#endif // ORV_DEFINES_H
