// SPDX-License-Identifier: MIT
// PostgreSqlGenerator: the SQL dialect of PostgreSQL ("QPSQL").
#ifndef ORV_POSTGRESQLGENERATOR_H
#define ORV_POSTGRESQLGENERATOR_H

#include "sqlgeneratorbase.h"

namespace Orv {

/// \brief The values of PostgreSQL: points and polygons of the server's own types,
/// geography of PostGIS; its entries of each type (SqlTypeCodec) are in its source.
class ORV_EXPORT PostgreSqlCodec : public SqlCodec
{
public:
    /// The codec of \a generator.
    explicit PostgreSqlCodec(const SqlGeneratorBase *generator);

    QString stringLiteral(const QString &text) const override;
};

/// \brief The SQL dialect of PostgreSQL ("QPSQL"); the overrides are documented in SqlGeneratorBase.
class ORV_EXPORT PostgreSqlGenerator : public SqlGeneratorBase
{
public:
    /// A generator owned by \a parent (the database that opens it).
    explicit PostgreSqlGenerator(QObject *parent = nullptr);

    QString dialectName() const override;
    ErrorKinds classifyError(const QSqlError &error, const QString &databaseName) const override;

    void appendSkipTake(QString &sql, int skip, int take) override;

    QString escapeIdentifier(const QString &name) const override;
    QString tableReference(const QString &tableName) const override;
    QString recordAlias(const QString &tableName, const QString &fieldName) const override;
    QString insertKeyClause(const QString &keyName) const override;
    QVariant insertedKey(QSqlQuery &query) const override;
    QString comparison(const QString &left, PhraseData::Condition cond,
                       const QVariant &value, const SqlColumn &column) const override;
    QString comparison(const SqlRenderContext &context, const QString &left,
                       PhraseData::Condition cond, const QVariant &value,
                       const SqlColumn &column) const override;
    QString likeEscape() const override;
    QString dateAddition(const QString &unit, const QString &count,
                         const QString &expression) const override;
    QString arithmeticExpression(PhraseData::Condition op, const QString &left,
                                 const QString &right, bool integral) const override;
    QString booleanAsNumber(const QString &expression) const override;
    void readSessionSettings(const QVariant &value, ServerProfile *profile) const override;
    QByteArray openedSettings(const QSqlDriver *driver) const override;
    bool statementSettings(const QSqlDriver *driver, const QByteArray &opened,
                           QString *enter, QString *leave) const override;
};

} // namespace Orv

#endif // ORV_POSTGRESQLGENERATOR_H
