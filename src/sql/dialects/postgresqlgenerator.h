// SPDX-License-Identifier: MIT
// PostgreSqlGenerator: the SQL dialect of PostgreSQL ("QPSQL").
#ifndef ORV_POSTGRESQLGENERATOR_H
#define ORV_POSTGRESQLGENERATOR_H

#include "sqlgeneratorbase.h"

namespace Orv {

/// \brief The SQL dialect of PostgreSQL ("QPSQL"); the overrides are documented in SqlGeneratorBase.
class ORV_EXPORT PostgreSqlGenerator : public SqlGeneratorBase
{
public:
    /// A generator owned by \a parent (the database that opens it).
    explicit PostgreSqlGenerator(QObject *parent = nullptr);

    QString dialectName() const override;

    ErrorKinds classifyError(const QSqlError &error, const QString &databaseName) const override;
    QString fieldType(FieldModel *field) override;
    void appendSkipTake(QString &sql, int skip, int take) override;

    QString escapeIdentifier(const QString &name) const override;
    QString tableReference(const QString &tableName) const override;
    QString recordAlias(const QString &tableName, const QString &fieldName) const override;
    QString resultColumn(const QString &column, const FieldModel *field) const override;
    QVariant readResultValue(const QVariant &value, int metaType,
                             LocalTimeCache *cache) const override;
    QString booleanLiteral(bool value) const override;
    QString insertKeyClause(const QString &keyName) const override;
    QVariant insertedKey(QSqlQuery &query) const override;
    QString blobLiteral(const QByteArray &data) const override;
    QString dateLiteral(const QDate &value) const override;
    QString timeLiteral(const QTime &value) const override;
    QString dateTimeLiteral(const QDateTime &value) const override;
    QString doubleLiteral(double value) const override;
    QString escapeValue(const QVariant &v) const override;
    QString valuePlaceholder(const QVariant &v) const override;
    QVariant bindableValue(const QVariant &v) const override;
    QString storeError(const QVariant &v) const override;
    QString comparison(const QString &left, PhraseData::Condition cond,
                       const QVariant &value, const SqlColumn &column) const override;
    QVariant readValue(const QVariant &value, int metaType) const override;
    using SqlGeneratorBase::readValue;
    QString dateAddition(const QString &unit, const QString &count,
                         const QString &expression) const override;
    QString arithmeticExpression(PhraseData::Condition op, const QString &left,
                                 const QString &right, bool integral) const override;
    QString booleanAsNumber(const QString &expression) const override;
    QString stringLiteral(const QString &text) const override;
    void readSessionSettings(const QVariant &value, ServerProfile *profile) const override;
    QByteArray openedSettings(const QSqlDriver *driver) const override;
    bool statementSettings(const QSqlDriver *driver, const QByteArray &opened,
                           QString *enter, QString *leave) const override;
};

} // namespace Orv

#endif // ORV_POSTGRESQLGENERATOR_H
