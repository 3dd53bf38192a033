// SPDX-License-Identifier: MIT
// SqliteGenerator: the SQL dialect of SQLite ("QSQLITE").
#ifndef ORV_SQLITEGENERATOR_H
#define ORV_SQLITEGENERATOR_H

#include "sqlgeneratorbase.h"

namespace Orv {

/// \brief The values of SQLite: date-times, points and polygons as text; its
/// entries of each type (SqlTypeCodec) are in its source.
class ORV_EXPORT SqliteCodec : public SqlCodec
{
public:
    /// The codec of \a generator.
    explicit SqliteCodec(const SqlGeneratorBase *generator);
};

/// \brief The SQL dialect of SQLite ("QSQLITE"); the overrides are documented in SqlGeneratorBase.
class ORV_EXPORT SqliteGenerator : public SqlGeneratorBase
{
public:
    /// A generator owned by \a parent (the database that opens it).
    explicit SqliteGenerator(QObject *parent = nullptr);

    QString dialectName() const override;
    bool hasFeature(Feature feature) const override;

    void appendSkipTake(QString &sql, int skip, int take) override;
    QString batchKeyClause(const QString &keyName) const override;
    QVector<QVariant> batchKeys(QSqlQuery &query, int rows) const override;
    QString batchKeyCheckCommand(const QString &tableName, const QString &keyName) const override;
    bool batchKeysFollow(const QVariant &checked, int rows) const override;
    QString dateAddition(const QString &unit, const QString &count,
                         const QString &expression) const override;
    QString arithmeticExpression(PhraseData::Condition op, const QString &left,
                                 const QString &right, bool integral) const override;
    QString arithmeticExpression(const SqlRenderContext &context, PhraseData::Condition op,
                                 const QString &left, const QString &right,
                                 bool integral) const override;

private:
};

} // namespace Orv

#endif // ORV_SQLITEGENERATOR_H
