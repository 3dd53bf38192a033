// SPDX-License-Identifier: MIT
// MySqlGenerator: the SQL dialect of MySQL and MariaDB ("QMYSQL").
#ifndef ORV_MYSQLGENERATOR_H
#define ORV_MYSQLGENERATOR_H

#include <QtCore/QSet>

#include "sqlgeneratorbase.h"

namespace Orv {

/// \brief The values of MySQL and MariaDB: date-times in UTC in the columns that are
/// marked so, geometry as WKB; its entries of each type (SqlTypeCodec) are in its
/// source.
class ORV_EXPORT MySqlCodec : public SqlCodec
{
public:
    /// The codec of \a generator.
    explicit MySqlCodec(const SqlGeneratorBase *generator);

    QString stringLiteral(const QString &text) const override;

    /// Whether \a column is one whose DATETIME holds UTC, as columns made since this
    /// library marks them; older ones hold local wall-clock time.
    bool isUtcColumn(const SqlColumn &column) const;

private:
    // The column isUtcColumn() was last asked about, its answer, and the
    // profile's formsRevision it was given under: a result asks for one column
    // row after row.
    mutable SqlColumn lastColumn;
    mutable bool lastIsUtc = false;
    mutable quint64 lastRevision = 0;
};

/// \brief The SQL dialect of MySQL and MariaDB ("QMYSQL"); the overrides are documented in SqlGeneratorBase.
class ORV_EXPORT MySqlGenerator : public SqlGeneratorBase
{
public:
    /// A generator owned by \a parent (the database that opens it).
    explicit MySqlGenerator(QObject *parent = nullptr);

    QString dialectName() const override;
    bool hasFeature(Feature feature) const override;
    ErrorKinds classifyError(const QSqlError &error, const QString &databaseName) const override;

    void appendSkipTake(QString &sql, int skip, int take) override;

    QString columnFormsCommand() const override;

    QString recordAlias(const QString &tableName, const QString &fieldName) const override;
    QString defaultValuesInsert(const QString &tableName) const override;
    QString dateAddition(const QString &unit, const QString &count,
                         const QString &expression) const override;
    QString arithmeticExpression(PhraseData::Condition op, const QString &left,
                                 const QString &right, bool integral) const override;
    QString likeEscape() const override;
    void readSessionSettings(const QVariant &value, ServerProfile *profile) const override;
    QString batchKeyClause(const QString &keyName) const override;
    QVector<QVariant> batchKeys(QSqlQuery &query, int rows) const override;
};

} // namespace Orv

#endif // ORV_MYSQLGENERATOR_H
