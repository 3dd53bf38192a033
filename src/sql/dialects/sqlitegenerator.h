// SPDX-License-Identifier: MIT
// SqliteGenerator: the SQL dialect of SQLite ("QSQLITE").
#ifndef ORV_SQLITEGENERATOR_H
#define ORV_SQLITEGENERATOR_H

#include "sqlgeneratorbase.h"

namespace Orv {

/// \brief The SQL dialect of SQLite ("QSQLITE"); the overrides are documented in SqlGeneratorBase.
class ORV_EXPORT SqliteGenerator : public SqlGeneratorBase
{
public:
    /// A generator owned by \a parent (the database that opens it).
    explicit SqliteGenerator(QObject *parent = nullptr);

    QString dialectName() const override;
    bool hasFeature(Feature feature) const override;

    QString fieldType(FieldModel *field) override;
    void appendSkipTake(QString &sql, int skip, int take) override;
    void appendValue(QString &sql, const QVariant &v) const override;
    QString escapeValue(const QVariant &v) const override;
    QString storeError(const QVariant &v) const override;
    QString doubleLiteral(double value) const override;
    QString dateTimeLiteral(const QDateTime &value) const override;
    QVariant bindableValue(const QVariant &v) const override;
    QString batchKeyClause(const QString &keyName) const override;
    QVector<QVariant> batchKeys(QSqlQuery &query, int rows) const override;
    QString batchKeyCheckCommand(const QString &tableName, const QString &keyName) const override;
    bool batchKeysFollow(const QVariant &checked, int rows) const override;
    QVariant readValue(const QVariant &value, int metaType) const override;
    QVariant readResultValue(const QVariant &value, int metaType,
                             LocalTimeCache *cache) const override;
    using SqlGeneratorBase::readValue;
    bool keepsDriverValues(int metaType) const override;
    QString dateAddition(const QString &unit, const QString &count,
                         const QString &expression) const override;
    QString arithmeticExpression(PhraseData::Condition op, const QString &left,
                                 const QString &right, bool integral) const override;

private:
    QString dateTimeText(const QDateTime &value) const;
};

} // namespace Orv

#endif // ORV_SQLITEGENERATOR_H
