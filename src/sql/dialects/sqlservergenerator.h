// SPDX-License-Identifier: MIT
// SqlServerGenerator: the SQL dialect of Microsoft SQL Server through ODBC ("QODBC").
#ifndef ORV_SQLSERVERGENERATOR_H
#define ORV_SQLSERVERGENERATOR_H

#include <QtCore/QSet>

#include "sqlgeneratorbase.h"

namespace Orv {

/// \brief The values of SQL Server: texts as N'', date-times with their offset but in
/// the columns of local times, geography of the server's own; its entries of each
/// type (SqlTypeCodec) are in its source.
class ORV_EXPORT SqlServerCodec : public SqlCodec
{
public:
    /// The codec of \a generator.
    explicit SqlServerCodec(const SqlGeneratorBase *generator);

    /// Whether \a column is a DATETIME2 or DATETIME of an earlier version, which keeps
    /// local wall-clock time; the library's own are DATETIMEOFFSET. Those columns
    /// are the profile's column forms.
    bool isLocalColumn(const SqlColumn &column) const;
};

/// \brief The SQL dialect of Microsoft SQL Server through ODBC ("QODBC"); the overrides are documented in SqlGeneratorBase.
class ORV_EXPORT SqlServerGenerator : public SqlGeneratorBase
{
public:
    /// A generator owned by \a parent (the database that opens it).
    explicit SqlServerGenerator(QObject *parent = nullptr);

    QString dialectName() const override;
    ErrorKinds classifyError(const QSqlError &error, const QString &databaseName) const override;

    QString columnFormsCommand() const override;
    QString comparison(const QString &left, PhraseData::Condition cond,
                       const QVariant &value, const SqlColumn &column) const override;
    QString comparison(const SqlRenderContext &context, const QString &left,
                       PhraseData::Condition cond, const QVariant &value,
                       const SqlColumn &column) const override;
    QString likePattern(const QString &pattern) const override;
    void appendSkipTake(QString &sql, int skip, int take) override;

    QString escapeIdentifier(const QString &name) const override;
    QString arithmeticExpression(PhraseData::Condition op, const QString &left,
                                 const QString &right, bool integral) const override;
};

} // namespace Orv

#endif // ORV_SQLSERVERGENERATOR_H
