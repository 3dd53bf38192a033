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

// Diagnostics of the library, filterable with QT_LOGGING_RULES ("orv.sql.debug=false").
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvSql)
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvSchema)
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvTable)
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvQuery)
ORV_EXPORT Q_DECLARE_LOGGING_CATEGORY(orvPhrase)

#define ORV_INFO_PREFIX "orv_info::"

// One declaration entry: key "orv_info::<kind><name><value>", value "<kind>\n<name>\n<value>".
#define ORV_INFO(kind, name, value) \
    Q_CLASSINFO(ORV_INFO_PREFIX #kind #name #value, #kind "\n" #name "\n" #value)

// Database class declarations.
#define ORV_DB_VERSION(version) ORV_INFO(database_version, version, 0)

#define ORV_DECLARE_TABLE(type, name)                                      \
    ORV_INFO(table, type, name)                                            \
    Q_PROPERTY(Orv::TableSet<type> *name READ name)                        \
    Orv::TableSet<type> *m_##name = nullptr;                               \
public:                                                                    \
    Orv::TableSet<type> *name() const { return m_##name; }                 \
private:

// Entity column: class-info entry, property, member, getter, setter and field handle.
#define ORV_DECLARE_FIELD(type, name, read, write)                         \
    Q_PROPERTY(type name READ read WRITE write)                            \
    ORV_INFO(field, name, 0)                                               \
    type m_##name;                                                         \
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

// Relation to a master entity: the pointer property plus its key column, declared
// as a column right before the foreign-key entry.
#define ORV_DECLARE_FOREIGN_KEY(type, keytype, name, read, write, keyname, keyread, keywrite) \
    Q_PROPERTY(type *name READ read WRITE write)                           \
    type *m_##name = nullptr;                                              \
    ORV_DECLARE_FIELD(keytype, keyname, keyread, keywrite)                 \
    ORV_INFO(foregion_key, name, type)                                     \
public:                                                                    \
    type *read() const { return m_##name; }                                \
    void write(type *name) { m_##name = name; }                            \
private:

// One-to-many collection of child rows; created in the entity's constructor. The
// prototype row of name##Table() is defined with ORV_DEFINE_CHILD_TABLE in the
// entity's source, where the child class is complete.
#define ORV_DECLARE_CHILD_TABLE(type, name)                                \
    Orv::TableSet<type> *m_##name = nullptr;                               \
public:                                                                    \
    static type *name##Table();                                            \
    Orv::TableSet<type> *name() const { return m_##name; }                 \
private:

#define ORV_DEFINE_CHILD_TABLE(className, type, name)                      \
    type *className::name##Table()                                         \
    {                                                                      \
        static type *f = new type();                                       \
        return f;                                                          \
    }

#define ORV_PRIMARY_KEY(name) ORV_INFO(primary_key, name, 0)
#define ORV_AUTO_INCREMENT(name) ORV_INFO(auto_increment, name, 0)
#define ORV_PRIMARY_AUTO_INCREMENT(name) ORV_INFO(primary_key_ai, name, 0)
#define ORV_NOT_NULL(name) ORV_INFO(notnull, name, 1)
#define ORV_LEN(name, length) ORV_INFO(len, name, length)
#define ORV_DEFAULT_VALUE(name, value) ORV_INFO(def, name, value)
#define ORV_UNIQUE(name) ORV_INFO(unique, name, 0)
#define ORV_DISPLAY(name, text) ORV_INFO(display, name, text)

// Splits a declaration entry into kind, name and value; false for anything else.
ORV_EXPORT bool orvClassInfoString(const QMetaClassInfo &classInfo, QString &type,
                                   QString &name, QString &value);

#endif // ORV_DEFINES_H
