// SPDX-License-Identifier: MIT
// Values in statements: each one's literal, or its placeholder and bound value, and
// the failure of one that cannot be bound.
#include "sqlgeneratorbase.h"
#include "sqlgeneratorbase_p.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTime>
#include <QtCore/QUuid>

#include "localtimecache_p.h"
#include "serverprofile_p.h"

namespace Orv {

void SqlText::appendNumber(QString &sql, qlonglong n)
{
    QChar buffer[24];
    QChar *end = buffer + 24;
    QChar *p = end;
    // Negated digit by digit, so that the smallest value needs no special case.
    const bool negative = n < 0;
    do {
        const int digit = int(n % 10);
        *--p = QLatin1Char(char('0' + (negative ? -digit : digit)));
        n /= 10;
    } while (n != 0);
    if (negative)
        *--p = QLatin1Char('-');
    sql.append(p, int(end - p));
}

QString SqlGeneratorBase::columnFormsCommand() const
{
    return QString();
}

void SqlGeneratorBase::setColumnForms(const QList<QVariantList> &rows)
{
    _profile->setColumnForms(columnKeys(rows));
}

QString SqlGeneratorBase::valueText(const QVariant &v, const QString &column) const
{
    SqlColumn c;
    c.column = column;
    return valueText(v, c);
}

QString SqlGeneratorBase::valueText(const QVariant &v, const SqlColumn &column) const
{
    return valueText(legacyContext(), v, column);
}

QString SqlGeneratorBase::valueText(const SqlRenderContext &context, const QVariant &v,
                                    const SqlColumn &column) const
{
    if (!context.statement)
        return escapeColumnValue(v, column);
    SqlParameter parameter;
    parameter.column = column;
    parameter.value = v;
    return parameterText(context, std::move(parameter), v);
}

QString SqlGeneratorBase::parameterText(const SqlRenderContext &context, SqlParameter parameter,
                                        const QVariant &v) const
{
    QString error;
    QVariant value = bindValue(v, &error, parameter.column);
    if (!error.isEmpty())
        return refuseValue(context, v, parameter.column, error);
    parameter.placeholder = placeholder(v);
    context.statement->values.append(std::move(value));
    context.statement->parameters.append(std::move(parameter));
    return context.statement->parameters.constLast().placeholder;
}

void SqlGeneratorBase::setCodec(SqlCodec *codec)
{
    _codec.reset(codec ? codec : new SqlCodec(this));
}

QString SqlGeneratorBase::refuseValue(const QVariant &v, const SqlColumn &column,
                                      const QString &error) const
{
    return refuseValue(legacyContext(), v, column, error);
}

QString SqlGeneratorBase::refuseValue(const SqlRenderContext &context, const QVariant &v,
                                      const SqlColumn &column, const QString &error) const
{
    // The first failure is the one reported; the statement never runs.
    SqlStatement *statement = context.statement;
    if (statement && statement->error.isEmpty()) {
        const QString type = QLatin1String(v.typeName() ? v.typeName() : "invalid");
        statement->error = column.column.isEmpty()
                ? QStringLiteral("A value of type %1: %2").arg(type, error)
                : QStringLiteral("Column %1, a value of type %2: %3").arg(column.column, type, error);
    }
    return QStringLiteral("NULL");
}

QString SqlGeneratorBase::refuseConstruct(const QString &construct, const QString &text) const
{
    return refuseConstruct(legacyContext(), construct, text);
}

QString SqlGeneratorBase::refuseConstruct(const SqlRenderContext &context, const QString &construct,
                                          const QString &text) const
{
    // As with values, the first failure is the one reported.
    if (context.statement && context.statement->error.isEmpty())
        context.statement->error = QStringLiteral("The %1 dialect cannot write %2").arg(dialectName(), construct);
    return text;
}

QString SqlGeneratorBase::dialectName() const
{
    return QStringLiteral("common");
}

// The null values that are stored as NULL. A null text is an empty one.
static bool isStoredAsNull(const QVariant &v)
{
    switch (v.type()) {
    case QVariant::Date:
        return !static_cast<const QDate *>(v.constData())->isValid();
    case QVariant::Time:
        return !static_cast<const QTime *>(v.constData())->isValid();
    // One that is not null but names no moment is no value to store.
    case QVariant::DateTime:
        return static_cast<const QDateTime *>(v.constData())->isNull();
    case QVariant::ByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QVariant::Uuid:
        return static_cast<const QUuid *>(v.constData())->isNull();
    default:
        return false;
    }
}

QString SqlGeneratorBase::comparedValueText(const QVariant &v, const SqlColumn &column) const
{
    return comparedValueText(legacyContext(), v, column);
}

QString SqlGeneratorBase::comparedValueText(const SqlRenderContext &context, const QVariant &v,
                                            const SqlColumn &column) const
{
    // NULL equals nothing, itself included: the condition would match no row, or
    // (negated) every row but the NULLs, on every engine.
    if (context.statement && isStoredAsNull(v))
        return refuseValue(context, v, column,
                           QStringLiteral("a null value in a comparison matches no row; "
                                          "ask for the rows without a value with isNull()"));
    return valueText(context, v, column);
}

SqlStatement SqlGeneratorBase::bound(const std::function<QString()> &render)
{
    SqlStatement statement;
    SqlRenderContext context;
    context.statement = &statement;
    const SqlRenderContext *outer = _legacy;
    _legacy = &context;
    statement.text = render();
    _legacy = outer;
    // Whether a value is the row's or a constant, render() did not say.
    for (SqlParameter &p : statement.parameters)
        if (p.source == SqlParameter::Constant)
            p.source = SqlParameter::Rendered;
    return statement;
}

SqlStatement SqlGeneratorBase::bound(const std::function<QString(const SqlRenderContext &)> &render) const
{
    SqlStatement statement;
    SqlRenderContext context;
    context.statement = &statement;
    statement.text = render(context);
    return statement;
}

SqlRenderContext SqlGeneratorBase::legacyContext() const
{
    return _legacy ? *_legacy : SqlRenderContext();
}

// unit is one of year, month, day, hour, minute and second; count a whole number.
QString SqlGeneratorBase::dateAddition(const QString &unit, const QString &count,
                                       const QString &expression) const
{
    return QStringLiteral("DATEADD(%1, %2, %3)").arg(unit, count, expression);
}

QVariant dateTimeFromText(const QVariant &value, LocalTimeCache *cache, bool toLocal)
{
    if (value.isNull())
        return QVariant(QVariant::DateTime);
    const QString &text = *static_cast<const QString *>(value.constData());
    QDateTime dateTime;
    if (parseLocalIsoDateTime(text, &dateTime, cache))
        return QVariant(dateTime);
    dateTime = QDateTime::fromString(text, Qt::ISODate);
    return QVariant(toLocal ? dateTime.toLocalTime() : dateTime);
}

} // namespace Orv
