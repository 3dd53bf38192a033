/*
 * Produces the SQL Server dialect on top of SqlGeneratorBase: column types, schema changes,
 * literals, paging and quoting. The methods here keep no state of their own; each turns its
 * arguments into text, which is returned or, for paging, appended to the caller's string. diff()
 * compares two field models and passes a new one on to fieldDeclare(), while escapeValue() leaves
 * the types it does not handle to the base class.
 */
#include "sqlservergenerator.h"

#include <QtCore/QMetaType>
#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QRegularExpression>
#include <QtSql/QSqlError>

#include "../tablemodel.h"

namespace Orv {

SqlServerGenerator::SqlServerGenerator(Database *parent)
    : SqlGeneratorBase(parent)
{
}

// Blanks the database name but keeps the key and the rest of the connection string:
// "Server=a;Database=shop;UID=b" becomes "Server=a;DATABASE=;UID=b".
QString SqlServerGenerator::masterDatabaseName(QString databaseName)
{
    return databaseName.replace(QRegularExpression(QStringLiteral("DATABASE\\=(\\w+)"),
                                                   QRegularExpression::CaseInsensitiveOption),
                                QStringLiteral("DATABASE="));
}

// The database name is a connection string here, which the server's message does
// not repeat.
bool SqlServerGenerator::isMissingDatabaseError(const QSqlError &error,
                                                const QString &databaseName) const
{
    Q_UNUSED(databaseName)
    return error.text().contains(QLatin1String("Cannot open database"));
}

QString SqlServerGenerator::fieldType(FieldModel *field)
{
    switch (field->type) {
    case QVariant::Bool:
        return QStringLiteral("BIT");
    case QVariant::Int:
        return field->isAutoIncrement ? QStringLiteral("INT IDENTITY(1,1)") : QStringLiteral("INT");
    case QVariant::Double:
        return QStringLiteral("REAL");
    case QVariant::String:
        // A length of 0 means no limit: 40 gives NVARCHAR(40), 0 gives NVARCHAR(MAX). Binary
        // columns follow the same rule.
        if (field->length)
            return QStringLiteral("NVARCHAR(%1)").arg(field->length);
        return QStringLiteral("NVARCHAR(MAX)");
    case QVariant::ByteArray:
        if (field->length)
            return QStringLiteral("VARBINARY (%1)").arg(field->length);
        return QStringLiteral("VARBINARY (MAX)");
    case QVariant::Date:
        return QStringLiteral("DATE");
    case QVariant::Time:
        return QStringLiteral("TIME");
    case QVariant::DateTime:
        return QStringLiteral("DATETIME");
    case QVariant::Point:
    case QVariant::PointF:
        return QStringLiteral("GEOMETRY");
    case QVariant::Uuid:
        return QStringLiteral("UNIQUEIDENTIFIER");
    default:
        qCWarning(orvSql, "Type %s::%s(%d) is not supported",
                  field->name.toLocal8Bit().constData(), QMetaType::typeName(field->type),
                  int(field->type));
        // An unsupported type is only logged, so callers see the failure as an empty type name.
        return QString();
    }
}

QString SqlServerGenerator::diff(FieldModel *oldField, FieldModel *newField)
{
    // Both pointers are tested before the models are compared, since either may be null. Equal
    // models, like two null pointers, give an empty string.
    if (oldField && newField && *oldField == *newField)
        return QString();

    if (newField)
        return (oldField ? QLatin1String("MODIFY COLUMN ") : QLatin1String("ADD "))
                + fieldDeclare(newField);
    if (oldField)
        return QLatin1String("DROP COLUMN ") + oldField->name;
    return QString();
}

QString SqlServerGenerator::escapeValue(const QVariant &v) const
{
    switch (v.type()) {
    case QVariant::String:
    case QVariant::Char:
        // Without the N prefix the server would read the literal in the database's code page and
        // lose characters outside it.
        return QLatin1Char('N') + stringLiteral(v.toString());
    case QVariant::Point: {
        const QPoint p = v.toPoint();
        return QStringLiteral("geography::POINT(%1, %2, 4326)").arg(p.x()).arg(p.y());
    }
    case QVariant::PointF: {
        const QPointF p = v.toPointF();
        return QStringLiteral("geography::POINT(%1, %2, 4326)")
                .arg(p.x(), 0, 'g', -1).arg(p.y(), 0, 'g', -1);
    }
    default:
        return SqlGeneratorBase::escapeValue(v);
    }
}

// A skip of 20 and a take of 10 append " OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY". The server
// accepts this clause only after ORDER BY, so sql must already end with one.
void SqlServerGenerator::appendSkipTake(QString &sql, int skip, int take)
{
    if (take == -1 || skip == -1)
        return;
    sql.append(QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(skip).arg(take));
}

// The server knows no backtick quoting.
QString SqlServerGenerator::escapeIdentifier(const QString &name) const
{
    QString quoted = name;
    // Only the closing bracket can end the name early, so it alone is doubled, and before the
    // outer brackets are added: a]b becomes [a]]b].
    quoted.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + quoted + QLatin1Char(']');
}

QString SqlServerGenerator::blobLiteral(const QByteArray &data) const
{
    // Binary constants stand unquoted; the bytes 01 AB give 0x01ab, and empty data gives 0x, an
    // empty binary value.
    return QLatin1String("0x") + QString::fromLatin1(data.toHex());
}

} // namespace Orv
