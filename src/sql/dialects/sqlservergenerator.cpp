// SPDX-License-Identifier: MIT
// SQL Server's types, literals, paging, features and values read back.
#include "sqlservergenerator.h"

#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QPointF>
#include <QtCore/QLocale>
#include <QtCore/QtNumeric>
#include <QtCore/QRegularExpression>
#include <QtSql/QSqlError>

#include "localtimecache_p.h"
#include "schemawriters_p.h"
#include "serverprofile_p.h"
#include "spatialvalues_p.h"
#include "tablemodel.h"

namespace Orv {

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@')
            || c == QLatin1Char('#') || c == QLatin1Char('$');
}

bool startsWord(const QString &sql, int at, QLatin1String word)
{
    const int end = at + word.size();
    return (at == 0 || !isWordCharacter(sql.at(at - 1)))
            && sql.midRef(at, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (end == sql.size() || !isWordCharacter(sql.at(end)));
}

// Whether the statement has an ORDER BY of its own: one outside literals, quoted
// names and parentheses, so that neither a text nor a subquery counts.
bool ordersRows(const QString &sql)
{
    const int n = sql.size();
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // Up to the closing character; a doubled one stands for itself.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i; i < n; ++i) {
                if (sql.at(i) != close)
                    continue;
                if (i + 1 < n && sql.at(i + 1) == close)
                    ++i;
                else
                    break;
            }
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && startsWord(sql, i, QLatin1String("ORDER"))) {
            int j = i + 5;
            while (j < n && sql.at(j).isSpace())
                ++j;
            if (j > i + 5 && startsWord(sql, j, QLatin1String("BY")))
                return true;
        }
    }
    return false;
}

// The local wall-clock time of value with its offset, as DATETIMEOFFSET reads it; the
// offset asked as the other dialects ask it, without the C library for most values.
QString offsetText(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    const int offset = localOffsetFromUtc(local);
    const QString fast = isoDateTimeText(local.date(), local.time(), 'T', local.time().msec() != 0,
                                         offset);
    if (!fast.isEmpty())
        return fast;
    QString text = local.toString(local.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                     : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!offset)
        return text + QLatin1Char('Z');
    const int minutes = qAbs(offset) / 60;
    text += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    text += QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

// A DATETIMEOFFSET as text: the date, the time with up to seven digits of a second,
// and the offset, a blank or a T between date and time and before the offset.
QDateTime fromOffsetText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
            "^(\\d{4}-\\d{2}-\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,7}))? ?(?:([+-])(\\d{2}):(\\d{2})|Z)$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return QDateTime();
    const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
    const int msec = (m.captured(5) + QLatin1String("00")).left(3).toInt();
    const QTime time(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), msec);
    int offset = (m.captured(7).toInt() * 60 + m.captured(8).toInt()) * 60;
    if (m.captured(6) == QLatin1String("-"))
        offset = -offset;
    const QDateTime moment(date, time, Qt::OffsetFromUTC, offset);
    return moment.isValid() ? moment.toLocalTime() : QDateTime();
}

} // namespace

// The driver's database name is an ODBC connection string. The server's default
// collation compares names without regard to case.
SqlServerGenerator::SqlServerGenerator(QObject *parent)
    : SqlGeneratorBase(parent)
{
    policy().sessionCommands = QStringList{QStringLiteral("SET LOCK_TIMEOUT {lockMs}")};
    for (Feature f : {ReturningKeys, MultiRowInsert, UpdateByCase, DropColumn, TransactionalDdl,
                      SpatialTypes, CaseInsensitiveNames, ConnectionStringDatabase})
        setFeature(f);
    setSchemaWriter(new SqlServerSchemaWriter(this));
    setCodec(new SqlServerCodec(this));
}

QString SqlServerGenerator::dialectName() const
{
    return QStringLiteral("SQL Server");
}

// The database name is a connection string here, which the server's message does
// not repeat.
SqlGeneratorBase::ErrorKinds SqlServerGenerator::classifyError(const QSqlError &error,
                                                               const QString &databaseName) const
{
    Q_UNUSED(databaseName)
    return error.text().contains(QLatin1String("Cannot open database")) ? MissingDatabase : OtherError;
}

bool SqlServerCodec::isLocalColumn(const SqlColumn &column) const
{
    const QSet<QString> &localColumns = profile()->columnForms;
    if (localColumns.isEmpty() || column.table.isEmpty())
        return false;
    return localColumns.contains(columnKey(column.table, column.column));
}

QString SqlServerGenerator::columnFormsCommand() const
{
    return QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS "
                          "WHERE DATA_TYPE IN ('datetime2', 'datetime', 'smalldatetime')");
}

// GEOGRAPHY has no = here; STEquals() is its equality.
QString SqlServerGenerator::comparison(const SqlRenderContext &context, const QString &left,
                                       PhraseData::Condition cond, const QVariant &value,
                                       const SqlColumn &column) const
{
    if (SpatialValues::kindOf(value) == SpatialValues::Geography
        && (cond == PhraseData::Equal || cond == PhraseData::NotEqual))
        return QStringLiteral("%1.STEquals(%2) = %3")
                .arg(left, valueText(context, value, column), cond == PhraseData::Equal ? QStringLiteral("1") : QStringLiteral("0"));
    return QString();
}

// LIKE here also reads [...] as a set of characters; an escaped [ is itself, as
// on the other engines.
QString SqlServerGenerator::likePattern(const QString &pattern) const
{
    if (!pattern.contains(QLatin1Char('[')))
        return pattern;
    QString escaped;
    escaped.reserve(pattern.size() + 4);
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            escaped += c;
            escaped += pattern.at(++i);
        } else {
            if (c == QLatin1Char('['))
                escaped += QLatin1Char('\\');
            escaped += c;
        }
    }
    return escaped;
}

QString SqlServerGenerator::comparison(const QString &left, PhraseData::Condition cond,
                                       const QVariant &value, const SqlColumn &column) const
{
    return comparison(legacyContext(), left, cond, value, column);
}

// A negative value, -1 or any other, is "not set", for both. OFFSET belongs to
// ORDER BY here, so a statement that doesn't order its rows is given an order
// that leaves them as the server reads them, as the other dialects do.
void SqlServerGenerator::appendSkipTake(QString &sql, int skip, int take)
{
    if (skip < 0)
        return;
    if (!ordersRows(sql))
        sql.append(QStringLiteral(" ORDER BY (SELECT NULL)"));
    sql.append(QStringLiteral(" OFFSET %1 ROWS").arg(skip));
    if (take >= 0)
        sql.append(QStringLiteral(" FETCH NEXT %1 ROWS ONLY").arg(take));
}


// The server knows no backtick quoting.
QString SqlServerGenerator::escapeIdentifier(const QString &name) const
{
    QString quoted = name;
    quoted.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + quoted + QLatin1Char(']');
}

// % takes no FLOAT; the remainder is what is left over a quotient truncated toward
// zero, as fmod() computes it.
QString SqlServerGenerator::arithmeticExpression(PhraseData::Condition op, const QString &left,
                                                 const QString &right, bool integral) const
{
    if (op == PhraseData::Mod && !integral)
        return QStringLiteral("(%1 - %2 * ROUND(%1 / %2, 0, 1))").arg(left, right);
    return SqlGeneratorBase::arithmeticExpression(op, left, right, integral);
}

namespace {

// An integer column, an IDENTITY for a key the server makes.
QString integerColumn(FieldModel *field, const char *type)
{
    const QString column = QLatin1String(type);
    return field->isAutoIncrement ? column + QLatin1String(" IDENTITY(1,1)") : column;
}

class MsBool : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("BIT"); }
};

class MsInt : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override { return integerColumn(field, "INT"); }
};

// INT is signed: a uint above 2^31 needs the wider column.
class MsBigInt : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override { return integerColumn(field, "BIGINT"); }
};

// The unsigned range in a column that takes no identity.
class MsUnsigned : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        return field->isAutoIncrement ? QString() : QStringLiteral("NUMERIC(20)");
    }
};

// REAL is single precision here. 2.5 would be a DECIMAL, whose quotients keep six
// digits only; with an exponent the constant is a FLOAT.
class MsDouble : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("FLOAT"); }
    QString storeError(const QVariant &v) const override
    {
        if (!qIsFinite(v.toDouble()))
            return QStringLiteral("SQL Server cannot store NaN or infinity: a FLOAT keeps only finite numbers");
        return SqlTypeCodec::storeError(v);
    }
    QString literal(const QVariant &v) const override
    {
        return SqlCodec::exponentDoubleText(v.toDouble());
    }
};

// Texts are N'' here. A character has no column type.
class MsText : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        if (int(field->type) != QMetaType::QString)
            return QString();
        if (field->length)
            return QStringLiteral("NVARCHAR(%1)").arg(field->length);
        return QStringLiteral("NVARCHAR(MAX)");
    }
    QString literal(const QVariant &v) const override
    {
        return QLatin1Char('N') + codec()->stringLiteral(v.toString());
    }
};

class MsBlob : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *field) const override
    {
        if (field->length)
            return QStringLiteral("VARBINARY (%1)").arg(field->length);
        return QStringLiteral("VARBINARY (MAX)");
    }
    QString literal(const QVariant &v) const override
    {
        const QByteArray &data = *static_cast<const QByteArray *>(v.constData());
        if (data.isNull())
            return QStringLiteral("NULL");
        return QLatin1String("0x") + QString::fromLatin1(data.toHex());
    }
};

// The server reads an empty text as 1900-01-01 or midnight without a word, so null
// dates and times are NULL.
class MsDate : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("DATE"); }
    QString literal(const QVariant &v) const override
    {
        return v.toDate().isValid() ? SqlTypeCodec::literal(v) : QStringLiteral("NULL");
    }
};

class MsTime : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("TIME"); }
    QString literal(const QVariant &v) const override
    {
        return v.toTime().isValid() ? SqlTypeCodec::literal(v) : QStringLiteral("NULL");
    }
};

// DATETIME rounds to a third of a millisecond, and DATETIME2 keeps no zone: the hour
// the clocks repeat would hold its two moments alike. Date-times go with their
// offset: the driver binds only the fields, which a DATETIMEOFFSET would take for
// UTC. A column of local times (isLocalColumn()) keeps its literal and its bound
// value without offset. A DATETIMEOFFSET may come back as its text.
class MsDateTime : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("DATETIMEOFFSET(3)"); }
    QVariant bound(const QVariant &v) const override
    {
        if (v.toDateTime().isValid())
            return offsetText(v.toDateTime());
        return SqlTypeCodec::bound(v);
    }
    QString literal(const QVariant &v) const override
    {
        return v.toDateTime().isValid() ? codec()->stringLiteral(offsetText(v.toDateTime()))
                                        : QStringLiteral("NULL");
    }
    QString columnLiteral(const QVariant &v, const SqlColumn &column) const override
    {
        if (!sqlServer()->isLocalColumn(column))
            return literal(v);
        return v.toDateTime().isValid() ? base()->literal(v) : QStringLiteral("NULL");
    }
    QVariant columnBound(const QVariant &v, const SqlColumn &column) const override
    {
        return sqlServer()->isLocalColumn(column) ? base()->bound(v) : bound(v);
    }
    QVariant read(const QVariant &value, int metaType) const override
    {
        if (value.userType() != QMetaType::QString)
            return SqlTypeCodec::read(value, metaType);
        if (value.isNull())
            return QVariant(QVariant::DateTime);
        const QDateTime moment = fromOffsetText(value.toString());
        if (moment.isValid())
            return QVariant(moment);
        return SqlTypeCodec::read(value, metaType);
    }

private:
    const SqlServerCodec *sqlServer() const { return static_cast<const SqlServerCodec *>(codec()); }
};

class MsUuid : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("UNIQUEIDENTIFIER"); }
};

// Points and polygons are text here: the driver hands GEOMETRY over in the server's
// own serialisation, while their well-known text reads back. The literal is the text
// bound.
class MsShape : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("NVARCHAR(MAX)"); }
    QString storeError(const QVariant &v) const override { return SpatialValues::coordinateError(v); }
    QVariant bound(const QVariant &v) const override { return SpatialValues::wkt(v); }
    QString literal(const QVariant &v) const override { return codec()->boundLiteral(v); }
    QVariant read(const QVariant &value, int metaType) const override
    {
        if (value.isNull())
            return QVariant();
        const QVariant v = SpatialValues::fromText(value.toString(), metaType);
        if (!v.isValid())
            qCWarning(orvSql, "Not a value of type %s: %s", QMetaType::typeName(metaType),
                      qPrintable(value.toString()));
        return v;
    }
};

// The server's own GEOGRAPHY, made of its well-known text, longitude first; its
// literal names latitude first.
class MsGeography : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("GEOGRAPHY"); }
    QString storeError(const QVariant &v) const override { return SpatialValues::coordinateError(v); }
    QString placeholder(const QVariant &) const override
    {
        return QStringLiteral("geography::STGeomFromText(?, 4326)");
    }
    QVariant bound(const QVariant &v) const override { return SpatialValues::wkt(v); }
    QString literal(const QVariant &v) const override
    {
        const QPointF p = SpatialValues::pointsOf(v).value(0);
        return QStringLiteral("geography::Point(%1, %2, 4326)")
                .arg(SpatialValues::number(p.y()), SpatialValues::number(p.x()));
    }
};

bool isGeography(int metaType)
{
    return SpatialValues::kindOf(metaType) == SpatialValues::Geography;
}

} // namespace

SqlServerCodec::SqlServerCodec(const SqlGeneratorBase *generator)
    : SqlCodec(generator)
{
    setTypeCodec({QMetaType::Bool}, new MsBool(this));
    setTypeCodec({QMetaType::Int}, new MsInt(this));
    setTypeCodec({QMetaType::UInt, QMetaType::LongLong}, new MsBigInt(this));
    setTypeCodec({QMetaType::ULongLong}, new MsUnsigned(this));
    setTypeCodec({QMetaType::Double}, new MsDouble(this));
    setTypeCodec({QMetaType::QString, QMetaType::QChar}, new MsText(this));
    setTypeCodec({QMetaType::QByteArray}, new MsBlob(this));
    setTypeCodec({QMetaType::QDate}, new MsDate(this));
    setTypeCodec({QMetaType::QTime}, new MsTime(this));
    setTypeCodec({QMetaType::QDateTime}, new MsDateTime(this));
    setTypeCodec({QMetaType::QUuid}, new MsUuid(this));
    setTypeCodec({QMetaType::QPoint, QMetaType::QPointF, QMetaType::QPolygon, QMetaType::QPolygonF},
                 new MsShape(this));
    setTypeCodec(isGeography, new MsGeography(this));
}

} // namespace Orv
