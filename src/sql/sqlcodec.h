// SPDX-License-Identifier: MIT
// SqlCodec: how a dialect stores, binds, writes and reads back the values of each type.
#ifndef ORV_SQLCODEC_H
#define ORV_SQLCODEC_H

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <array>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "defines.h"
#include "sqlstatement.h"

QT_FORWARD_DECLARE_CLASS(QDate)
QT_FORWARD_DECLARE_CLASS(QDateTime)
QT_FORWARD_DECLARE_CLASS(QTime)

namespace Orv {

class LocalTimeCache;
class SqlCodec;
class SqlGeneratorBase;
struct FieldModel;
struct ServerProfile;

/// \brief What one type is in one dialect: its column type, what stands for a
/// value of it in a statement and what is bound there, its literal, and how a
/// value the driver gives reads back.
///
/// A codec holds one entry for each type it knows, by QMetaType id
/// (SqlCodec::typeCodec()); its value functions look the entry up and call it. A
/// dialect registers entries for the types it stores in forms of its own
/// (SqlCodec::setTypeCodec()); each entry falls back on the one it replaced, its
/// base(), for what it does not override, and the common codec's entries fall
/// back on none: a type without an entry is not stored (storeError() says so).
/// Where a value is bound in a form of its own, its literal is made of what is
/// bound (SqlCodec::boundLiteral()).
/// The functions that take \a metaType are given the property's or the value's
/// id, as one entry may serve several.
class ORV_EXPORT SqlTypeCodec
{
public:
    /// An entry of \a codec, which owns it once it is registered.
    explicit SqlTypeCodec(const SqlCodec *codec) : _codec(codec) {}
    virtual ~SqlTypeCodec();

    /// The codec the entry belongs to.
    const SqlCodec *codec() const { return _codec; }
    /// The entry this one replaced for its types; null for the common ones.
    const SqlTypeCodec *base() const { return _base; }

    /// The column type of \a field; empty when the type is not stored.
    virtual QString columnType(FieldModel *field) const;
    /// Why \a v cannot be stored, or an empty string when it can.
    virtual QString storeError(const QVariant &v) const;
    /// The text that stands for \a v when it is bound, with one ? for the value.
    virtual QString placeholder(const QVariant &v) const;
    /// What is bound for \a v in placeholder().
    virtual QVariant bound(const QVariant &v) const;
    /// The literal of \a v; a null string when it has none.
    virtual QString literal(const QVariant &v) const;
    /// Appends literal(v) to \a sql.
    virtual void appendLiteral(QString &sql, const QVariant &v) const;
    /// The literal of \a v written to or compared with \a column: literal().
    virtual QString columnLiteral(const QVariant &v, const SqlColumn &column) const;
    /// What is bound for \a v as a value of \a column: bound().
    virtual QVariant columnBound(const QVariant &v, const SqlColumn &column) const;
    /// readResult() of a value read from \a column; \a cache may be null.
    virtual QVariant readColumn(const QVariant &value, int metaType, const SqlColumn &column,
                                LocalTimeCache *cache) const;
    /// The form a select that fills objects reads a column of the type in, with %1
    /// for the column; a null string for the column as it is.
    virtual QString resultForm(int metaType) const;
    /// A value as the driver gave it, made ready for a property of \a metaType.
    virtual QVariant read(const QVariant &value, int metaType) const;
    /// read() for the rows of one result, which share \a cache.
    virtual QVariant readResult(const QVariant &value, int metaType, LocalTimeCache *cache) const;
    /// Whether read() hands values for properties of \a metaType over as they are.
    virtual bool keepsDriverValues(int metaType) const;

private:
    Q_DISABLE_COPY(SqlTypeCodec)
    friend class SqlCodec;
    const SqlCodec *_codec;
    const SqlTypeCodec *_base = nullptr;
};

/// \brief The values of one dialect: for each type it stores (by its QMetaType id),
/// the column type, the placeholder and the value bound for it, its literal, and
/// how the driver's value reads back.
///
/// Every generator has one (SqlGeneratorBase::codec()), made by its dialect; the
/// generator's value functions of the same names forward to it. What one type is
/// in the dialect is one entry, a SqlTypeCodec, looked up by the type's QMetaType
/// id (typeCodec()); the value functions here are the entry points that call it. A
/// dialect derives from SqlCodec and registers the entries of the types it stores
/// (setTypeCodec()), each over the common one it replaces. The literal of a value
/// bound in a form of its own is made of the text bound for it (boundLiteral()), so
/// that what a log or sqlCommand() shows is what the server is sent.
/// A codec keeps nothing of the server: what it needs of the session it reads from
/// its generator's profile() at every value.
class ORV_EXPORT SqlCodec
{
public:
    /// The codec of \a generator, which owns it.
    explicit SqlCodec(const SqlGeneratorBase *generator);
    virtual ~SqlCodec();

    /// The generator the codec writes for.
    const SqlGeneratorBase *generator() const { return _generator; }
    /// The profile() of the generator: what its connection learnt of the server.
    const ServerProfile *profile() const;

    /// Whether a value of \a metaType is a whole number of C++: the integer types
    /// of every width and sign, char among them (a bool is not one). Every place that
    /// asks whether a value or a column is an integer asks this: such a value is
    /// written as its number, bound as one, compared as one and integral in
    /// arithmetic. A char is its number, as C++ and QVariant('A'), the int 65, make it;
    /// a character is a QChar, which is text.
    static bool isInteger(int metaType)
    {
        switch (metaType) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
        }
    }
    /// The value of \a v, an integer of isInteger(), as a qlonglong in \a n; false
    /// for a value of any other type and for an unsigned one above the largest
    /// qlonglong, which would wrap.
    static bool toInteger(const QVariant &v, qlonglong *n)
    {
        switch (v.userType()) {
        case QMetaType::ULongLong:
        case QMetaType::ULong: {
            const qulonglong u = v.toULongLong();
            if (u > qulonglong(std::numeric_limits<qlonglong>::max()))
                return false;
            *n = qlonglong(u);
            return true;
        }
        default:
            if (!isInteger(v.userType()))
                return false;
            *n = v.toLongLong();
            return true;
        }
    }
    /// The decimal text of \a v, an integer of isInteger(); a char's is its number,
    /// not its character.
    static QString integerText(const QVariant &v);
    /// The shortest text of \a value that reads back as it, with an exponent
    /// ("2e0") where it has none, for a server that would otherwise take an
    /// integral text for an exact number.
    static QString exponentDoubleText(double value);

    /// The entry of \a metaType; the refusing one for a type the codec does not know.
    const SqlTypeCodec *typeCodec(int metaType) const
    {
        return unsigned(metaType) < unsigned(FlatTypes) ? _types[size_t(metaType)]
                                                        : otherTypeCodec(metaType);
    }

    /// The column type of \a field in the dialect; empty for a type it cannot store.
    /// The common codec stores nothing.
    virtual QString fieldType(FieldModel *field) const;

    /// The literal of \a v in the dialect, for logs and sqlCommand(); a null string
    /// for a value no column holds.
    virtual QString escapeValue(const QVariant &v) const;
    /// Why this dialect cannot store \a v, or an empty string when it can.
    virtual QString storeError(const QVariant &v) const;
    /// For a statement that binds \a v instead of writing its literal: the text that
    /// stands in its place, with one ? for the value. The base: a bare ?.
    virtual QString valuePlaceholder(const QVariant &v) const;
    /// What is bound in valuePlaceholder(); the base: \a v, as the driver converts it.
    virtual QVariant bindableValue(const QVariant &v) const;
    /// The literal of \a v written to or compared with \a column; the base: escapeValue().
    virtual QString escapeColumnValue(const QVariant &v, const SqlColumn &column) const;
    /// What is bound for \a v as a value of \a column; the base: bindableValue().
    virtual QVariant bindableColumnValue(const QVariant &v, const SqlColumn &column) const;
    /// readResultValue() of a value read from \a column; \a cache may be null.
    virtual QVariant readColumnValue(const QVariant &value, int metaType, const SqlColumn &column,
                                     LocalTimeCache *cache) const;
    /// The value to bind for \a v: storeError() decides whether it can be stored
    /// at all (\a error is then set and the result invalid), bindableValue() what the
    /// driver takes; a text is also refused for a surrogate without its other half.
    QVariant bindValue(const QVariant &v, QString *error) const;
    /// bindValue() of \a v as a value of \a column, through bindableColumnValue().
    QVariant bindValue(const QVariant &v, QString *error, const SqlColumn &column) const;
    /// valuePlaceholder(), for the values that bindValue() gives.
    QString placeholder(const QVariant &v) const { return valuePlaceholder(v); }
    /// Appends escapeValue(v) to sql.
    virtual void appendValue(QString &sql, const QVariant &v) const;

    /// The value of a column of \a type as the driver gave it in \a dbValue.
    QVariant readValue(const QVariant::Type &type, const QVariant &dbValue) const
    {
        return readValue(dbValue, int(type));
    }
    /// A column's value as the driver gave it, made ready for a property of type
    /// metaType (a QMetaType id); the property system converts the rest.
    virtual QVariant readValue(const QVariant &value, int metaType) const;
    /// readValue() for the rows of one result: \a cache is kept from one row to the
    /// next.
    virtual QVariant readResultValue(const QVariant &value, int metaType,
                                     LocalTimeCache *cache) const;
    /// True when readValue() hands values for properties of \a metaType over as the
    /// driver gave them.
    virtual bool keepsDriverValues(int metaType) const;
    /// A key the server made, as callers get it whatever the driver: integers as
    /// qlonglong.
    QVariant readKey(const QVariant &key) const;

    /// The expression through which a select that fills objects reads \a column of
    /// \a field: resultForm() of its type, the column itself by default.
    QString resultColumn(const QString &column, const FieldModel *field) const;
    /// The form a select that fills objects reads a column of \a metaType in, with
    /// %1 for the column; a null string for the column as it is. A dialect whose
    /// driver converts a type at a high cost reads it in a cheaper form, which
    /// readResultValue() turns into what the driver would have given.
    virtual QString resultForm(int metaType) const;
    /// Whether columns of \a metaType are read in a form of resultForm().
    bool readsResultForm(int metaType) const { return !resultForm(metaType).isNull(); }

    /// The literal of \a value.
    virtual QString booleanLiteral(bool value) const;
    /// The literal of \a text.
    virtual QString stringLiteral(const QString &text) const;
    /// The literal of \a data.
    virtual QString blobLiteral(const QByteArray &data) const;
    /// The literal of \a value.
    virtual QString dateLiteral(const QDate &value) const;
    /// The literal of \a value.
    virtual QString timeLiteral(const QTime &value) const;
    /// The literal of \a value.
    virtual QString dateTimeLiteral(const QDateTime &value) const;
    /// The literal of \a value: what is integral in it still reads as a double.
    virtual QString doubleLiteral(double value) const;

    /// The literal of what is bound for \a v: valuePlaceholder(v) with its ? replaced
    /// by the literal of bindableValue(v), so that the statement a log shows reads
    /// as the one the server is sent. For a type whose bound value is a text or a
    /// number, never of its own type.
    QString boundLiteral(const QVariant &v) const;
    /// The literal of \a value in local time.
    QString localDateTimeLiteral(const QDateTime &value) const;
    /// Whether the local wall-clock time of \a value names another moment as well:
    /// one of the hour that repeats when the clocks go back.
    static bool isAmbiguousLocalTime(const QDateTime &value);
    /// Appends the text that SqlCodec::escapeValue() gives v for text, integers
    /// and date-times without building it apart; false, with nothing appended, for
    /// every other value.
    bool appendBaseLiteral(QString &sql, const QVariant &v) const;

    /// The text of a date (yyyy-MM-dd) as the base literals and bound values hold it.
    static QString dateText(const QDate &value);
    /// The text of a time, with milliseconds when it has some.
    static QString timeText(const QTime &value);
    /// QDateTime::toString(Qt::ISODate), or Qt::ISODateWithMs for a value with
    /// milliseconds, most values written without Qt's formatting.
    static QString dateTimeText(const QDateTime &value);

protected:
    /// \a table and \a column as the generator's columnKeys() have them.
    QString columnKey(const QString &table, const QString &column) const;

    /// Makes \a entry, which the codec then owns, the one of \a metaTypes; its
    /// base() is the entry they had, which they must share.
    void setTypeCodec(std::initializer_list<int> metaTypes, SqlTypeCodec *entry);
    /// Makes \a entry the one of the types outside Qt's own for which \a claims is
    /// true (an application's type known by name, whose id comes late).
    void setTypeCodec(bool (*claims)(int metaType), SqlTypeCodec *entry);

private:
    Q_DISABLE_COPY(SqlCodec)
    // The ids looked up in the flat table; Qt's own types are below.
    enum { FlatTypes = 128 };
    const SqlTypeCodec *otherTypeCodec(int metaType) const;

    const SqlGeneratorBase *_generator;
    std::vector<std::unique_ptr<SqlTypeCodec>> _entries;
    std::array<const SqlTypeCodec *, FlatTypes> _types;
    // Entries of types past the table, by id, before the claims are asked.
    std::vector<std::pair<int, const SqlTypeCodec *>> _exact;
    std::vector<std::pair<bool (*)(int), const SqlTypeCodec *>> _others;
    // The entry of every type nobody registered: nothing stored.
    const SqlTypeCodec *_refusing;
};

} // namespace Orv

#endif // ORV_SQLCODEC_H
