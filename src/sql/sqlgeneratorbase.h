#ifndef ORV_SQLGENERATORBASE_H
#define ORV_SQLGENERATORBASE_H

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVersionNumber>

#include "defines.h"
#include "databasemodel.h"
#include "phrase.h"

QT_FORWARD_DECLARE_CLASS(QDate)
QT_FORWARD_DECLARE_CLASS(QDateTime)
QT_FORWARD_DECLARE_CLASS(QSqlError)
QT_FORWARD_DECLARE_CLASS(QSqlQuery)
QT_FORWARD_DECLARE_CLASS(QTime)

namespace Orv {

class Table;
class TableModel;
struct FieldModel;
struct RelationModel;

// The dialect-neutral SQL writer. A dialect derives from it, implements fieldType()
// and overrides only what its server spells differently, calling the base for the rest:
//  - column types: fieldType(); column changes: diff(FieldModel*, FieldModel*);
//  - literals: escapeValue(), booleanLiteral(), stringLiteral(), blobLiteral(),
//    dateLiteral(), timeLiteral(), dateTimeLiteral(), and appendValue() for how the
//    record statements append a value's literal; date arithmetic: dateAddition();
//    conditions: arithmeticExpression(), doubleLiteral(), booleanAsNumber();
//    identifiers: escapeIdentifier(), tableReference(), recordAlias(), and
//    catalogName() for how the server lists a name the schema statements declared;
//  - paging: appendSkipTake(); new auto-increment keys: insertKeyClause(), insertedKey();
//    a row with no value to write: defaultValuesInsert();
//  - schema changes the server can't take as one ALTER TABLE: migrationCommands();
//    a missing database: createsDatabaseOnOpen(), isMissingDatabaseError(),
//    masterDatabaseName(), createDatabase();
//    settings every new connection needs: connectOptions(), sessionCommands();
//    what the connection must tell it about the server: serverVersionCommand().
// Then register it for its driver names with SqlDialects::registerDialect().
// A generator only writes statements; the connection runs them and hands back
// what the generator needs to know (the schema model, the server version).
class ORV_EXPORT SqlGeneratorBase : public QObject
{
public:
    enum AgregateType {
        Count,
        Min,
        Max,
        Average,
        SignleField
    };

    explicit SqlGeneratorBase(QObject *parent = nullptr);
    ~SqlGeneratorBase() override;

    // The declared schema the query commands resolve class names and joins in.
    DatabaseModel model() const;
    void setModel(const DatabaseModel &model);

    // The statement whose first value is the server's version, run by the connection
    // once it is open; empty when the dialect writes the same for every version.
    virtual QString serverVersionCommand() const;
    QVersionNumber serverVersion() const;
    void setServerVersion(const QVersionNumber &version);

    virtual QString masterDatabaseName(QString databaseName);
    virtual QString createTable(TableModel *table);
    virtual QString fieldType(FieldModel *field) = 0;
    virtual QString fieldDeclare(FieldModel *field);
    virtual QString relationDeclare(const RelationModel *relation);

    virtual QStringList diff(DatabaseModel lastModel, DatabaseModel newModel);
    virtual QString diff(FieldModel *oldField, FieldModel *newField);
    virtual QString diff(TableModel *oldTable, TableModel *newTable);
    virtual QString diffRelation(TableModel *oldTable, TableModel *newTable);
    virtual QString diff(RelationModel *oldRel, RelationModel *newRel);

    virtual QString join(const QString &mainTable, QList<RelationModel *> list,
                         QStringList *order = nullptr);
    virtual QString join(const QStringList &list, QStringList *order = nullptr);

    virtual QString saveRecord(Table *t, QString tableName);
    virtual QString recordsPhrase(TableModel *table);
    virtual QString insertRecord(Table *t, QString tableName);
    virtual QString updateRecord(Table *t, QString tableName);
    virtual QString deleteRecord(Table *t, QString tableName);
    virtual QString deleteRecords(QString tableName, QString where);

    virtual QString selectCommand(const QString &tableName, const PhraseList &fields,
                                  const ConditionalPhrase &where, const PhraseList &order,
                                  QList<RelationModel *> joins, int skip, int take);
    virtual QString selectCommand(const QString &tableName, const AgregateType &t,
                                  const QString &agregateArg, const ConditionalPhrase &where,
                                  const QList<RelationModel *> &joins, int skip, int take);
    virtual QString deleteCommand(const QString &tableName, const ConditionalPhrase &where);
    virtual QString updateCommand(const QString &tableName,
                                  const AssignmentPhraseList &assigments,
                                  const ConditionalPhrase &where);
    virtual QString insertCommand(const QString &tableName,
                                  const AssignmentPhraseList &assigments);

    virtual QString escapeValue(const QVariant &v) const;
    // Appends escapeValue(v) to sql. A dialect that keeps the literals of this class
    // may write the common ones in place with appendBaseLiteral().
    virtual void appendValue(QString &sql, const QVariant &v) const;
    virtual QVariant readValue(const QVariant::Type &type, const QVariant &dbValue);
    // A column's value as the driver gave it, made ready for a property of type
    // metaType (a QMetaType id); the property system converts the rest. A dialect
    // that stores a type in a form of its own reads it back here.
    virtual QVariant readValue(const QVariant &value, int metaType) const;
    // A key the server made, as callers get it whatever the driver: integers as
    // qlonglong.
    virtual QVariant readKey(const QVariant &key) const;
    virtual QString phrase(const PhraseData *d) const;
    virtual QString operatorString(const PhraseData::Condition &cond) const;
    virtual void appendSkipTake(QString &sql, int skip, int take);

    // Dialect hooks beyond the statement builders above.
    virtual QString escapeIdentifier(const QString &name) const;
    virtual QString tableReference(const QString &tableName) const;
    virtual QString recordAlias(const QString &tableName, const QString &fieldName) const;
    virtual QString booleanLiteral(bool value) const;
    virtual QString insertKeyClause(const QString &keyName) const;
    virtual QString defaultValuesInsert(const QString &tableName) const;
    virtual QVariant insertedKey(QSqlQuery &query) const;
    virtual QStringList migrationCommands(const DatabaseModel &lastModel,
                                          const DatabaseModel &newModel);
    virtual QString stringLiteral(const QString &text) const;
    virtual QString blobLiteral(const QByteArray &data) const;
    virtual QString dateLiteral(const QDate &value) const;
    virtual QString timeLiteral(const QTime &value) const;
    virtual QString dateTimeLiteral(const QDateTime &value) const;
    virtual QString dateAddition(const QString &unit, const QString &count,
                                 const QString &expression) const;
    virtual QString arithmeticExpression(PhraseData::Condition op, const QString &left,
                                         const QString &right, bool integral) const;
    virtual QString doubleLiteral(double value) const;
    // expression, a boolean, as the number 0 or 1 for a comparison with a number.
    virtual QString booleanAsNumber(const QString &expression) const;
    virtual QString catalogName(const QString &declaredName) const;
    virtual bool createsDatabaseOnOpen(const QString &databaseName) const;
    virtual bool isMissingDatabaseError(const QSqlError &error, const QString &databaseName) const;
    virtual QString createDatabase(const QString &databaseName) const;
    virtual QString connectOptions() const;
    virtual QStringList sessionCommands() const;

protected:
    QString createConditionalPhrase(const PhraseData *d) const;
    QString createFieldPhrase(const PhraseList &ph);
    QString createOrderPhrase(const PhraseList &ph);
    void createInsertPhrase(const AssignmentPhraseList &ph, QString &fields, QString &values);
    QString agregateText(const AgregateType &t, const QString &arg = QString()) const;
    QString fromTableText(const QString &tableName, QString &joinClassName,
                          QString &orderBy) const;
    static void appendWhere(QString &sql, const QString &whereText);
    void replaceTableNames(QString &command);
    void removeTableNames(QString &command);
    QString localDateTimeLiteral(const QDateTime &value) const;
    // Appends the text that SqlGeneratorBase::escapeValue() gives v for text, integers
    // and date-times without building it apart; false, with nothing appended, for
    // every other value.
    bool appendBaseLiteral(QString &sql, const QVariant &v) const;

private:
    DatabaseModel _model;
    QVersionNumber _serverVersion;
};

} // namespace Orv

#endif // ORV_SQLGENERATORBASE_H
