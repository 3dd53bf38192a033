// SPDX-License-Identifier: MIT
// MySqlGenerator: the SQL dialect of MySQL and MariaDB ("QMYSQL").
#ifndef ORV_MYSQLGENERATOR_H
#define ORV_MYSQLGENERATOR_H

#include <QtCore/QSet>

#include "sqlgeneratorbase.h"

namespace Orv {

/// \brief The values of MySQL and MariaDB: date-times in UTC in the columns that are
/// marked so, geometry as WKB; the overrides are documented in SqlCodec.
class ORV_EXPORT MySqlCodec : public SqlCodec
{
public:
    /// The codec of \a generator.
    explicit MySqlCodec(const SqlGeneratorBase *generator);

    QString fieldType(FieldModel *field) const override;
    QString escapeValue(const QVariant &v) const override;
    QString storeError(const QVariant &v) const override;
    QString valuePlaceholder(const QVariant &v) const override;
    QVariant bindableValue(const QVariant &v) const override;
    QVariant readValue(const QVariant &value, int metaType) const override;
    using SqlCodec::readValue;
    QString escapeColumnValue(const QVariant &v, const SqlColumn &column) const override;
    QVariant bindableColumnValue(const QVariant &v, const SqlColumn &column) const override;
    QVariant readColumnValue(const QVariant &value, int metaType, const SqlColumn &column,
                             LocalTimeCache *cache) const override;
    QString resultForm(int metaType) const override;
    QVariant readResultValue(const QVariant &value, int metaType,
                             LocalTimeCache *cache) const override;
    QString stringLiteral(const QString &text) const override;
    QString dateLiteral(const QDate &value) const override;
    QString timeLiteral(const QTime &value) const override;
    QString dateTimeLiteral(const QDateTime &value) const override;
    QString doubleLiteral(double value) const override;

    /// Whether \a column is one whose DATETIME holds UTC, as columns made since this
    /// library marks them; older ones hold local wall-clock time.
    bool isUtcColumn(const SqlColumn &column) const;

private:
    // Why v is larger than one statement of the session may carry; empty if it isn't.
    QString packetError(const QVariant &v) const;
    // A point or polygon of WKB, after a four-byte SRID when sridFirst.
    QVariant spatialValue(const QVariant &value, int metaType, bool sridFirst) const;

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
