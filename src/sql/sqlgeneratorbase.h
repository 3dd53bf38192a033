// SPDX-License-Identifier: MIT
// SqlGeneratorBase: the dialect-neutral writer of every statement, whose virtual
// operations each dialect overrides where its server differs.
#ifndef ORV_SQLGENERATORBASE_H
#define ORV_SQLGENERATORBASE_H

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVersionNumber>

#include <functional>
#include <memory>

#include "defines.h"
#include "databasemodel.h"
#include "phrase.h"
#include "sqlcodec.h"
#include "sqlstatement.h"

QT_FORWARD_DECLARE_CLASS(QDate)
QT_FORWARD_DECLARE_CLASS(QDateTime)
QT_FORWARD_DECLARE_CLASS(QSqlDriver)
QT_FORWARD_DECLARE_CLASS(QSqlError)
QT_FORWARD_DECLARE_CLASS(QSqlQuery)
QT_FORWARD_DECLARE_CLASS(QTime)

namespace Orv {

class LocalTimeCache;
struct ServerProfile;
class SqlSchemaWriter;
class Table;
class TableModel;
struct FieldModel;
struct RelationModel;

/// \brief The dialect-neutral SQL writer, the base of every dialect.
///
/// The dialect-neutral SQL writer. A dialect derives from it, gives it its codec()
/// and overrides only what its server spells differently, calling the base for the rest:
///  - values of every type: the column type, the literal, the placeholder and bound
///    value, what the server cannot keep and how the driver's value reads back are
///    the codec's (SqlCodec, one subclass per dialect, set with setCodec()); the
///    generator's functions of the same names (fieldType(), escapeValue(),
///    bindValue(), readValue() and the others) forward to it;
///    date arithmetic: dateAddition();
///  - columns of one type kept in forms of their own (a form chosen when the column
///    was made, as the server tells): columnFormsCommand() for what the connection
///    reads of them (into profile()->columnForms), the codec for their values, and
///    the schemaWriter()'s columnChange() for changing one;
///    conditions: arithmeticExpression(), doubleLiteral(), booleanAsNumber(), and
///    comparison() for a value type the server compares with an operator of its own;
///    identifiers: escapeIdentifier(), tableReference(), recordAlias();
///  - paging: appendSkipTake(); new auto-increment keys: insertKeyClause(), insertedKey();
///    rows saved several to a statement: batchRows(), batchKeyClause(), batchKeys();
///    a row with no value to write: defaultValuesInsert();
///  - what the server can do: hasFeature(), answered for its version and session;
///  - schema statements and migrations: the schemaWriter(), a SqlSchemaWriter the
///    dialect's constructor sets with setSchemaWriter(); createTable(), diff(),
///    migrationCommands() and the others of that part forward to it;
///  - failures: classifyError() tells a missing database, a lost connection and a
///    schema another session changed (isMissingDatabaseError(), isConnectionLost(),
///    isSchemaConflict() ask it);
///  - what a dialect differs in by a constant or a format only is its policy(),
///    which its constructor fills: the batch sizes of batchRows() and
///    updateBatchRows(), and the texts of serverVersionCommand(), masterDatabaseName(),
///    createDatabase(), beginTransactionCommand(), schemaLockCommand(),
///    schemaUnlockCommand(), connectOptions(), sessionCommands(),
///    sessionSettingsCommand() and tablesCommand();
///  - what the connection must tell it about the session: readSessionSettings() for
///    what decides how the session reads literals; openedSettings() and
///    statementSettings() for a driver that writes bound values into the statement
///    text for the session it connected to.
/// A construct the dialect has no form for (an operator, a function its server
/// lacks) fails the statement with refuseConstruct(), whose error names it and
/// dialectName(); the connection then sends nothing.
/// Then register it for its driver names with SqlDialects::registerDialect().
/// A generator only writes statements; the connection runs them and hands back
/// what the generator needs to know: the schema model, and the profile() of its
/// server and session, which the connection owns and fills at every opening. A
/// generator keeps nothing of the server itself.
class ORV_EXPORT SqlGeneratorBase : public QObject
{
public:
    /// What a server can do, as hasFeature() answers it for its version and session.
    enum Feature {
        /// A prepared INSERT returns the keys it made as rows (RETURNING, OUTPUT
        /// INSERTED); Qt's MariaDB driver returns no rows of a prepared one.
        ReturningKeys,
        /// One INSERT writes several rows and tells the key made for each: it returns
        /// them, or the server makes them consecutive.
        MultiRowInsert,
        /// One UPDATE sets a column of several rows to values of their own, through a
        /// CASE on the key.
        UpdateByCase,
        /// ALTER TABLE drops a column in place.
        DropColumn,
        /// Schema statements are part of the transaction they run in, and roll back
        /// with it.
        TransactionalDdl,
        /// The server has column types of its own for geometry or geography.
        SpatialTypes,
        /// Opening a database that is not there makes it (a file).
        CreatesDatabaseOnOpen,
        /// The server folds a bare name to lower case and lists it so in its catalog.
        FoldsNamesToLowerCase,
        /// Names that differ in letter case only are taken for one name: the server
        /// compares them so (SQLite, SQL Server's default collation), or the
        /// migration makes no second table or column of them (MariaDB and MySQL,
        /// whose table names follow the server's file system).
        CaseInsensitiveNames,
        /// The database name is a connection string that names the database in a
        /// DATABASE= part (ODBC).
        ConnectionStringDatabase
    };

    /// What a failed statement or opening means, as classifyError() tells it.
    enum ErrorKind {
        /// Nothing the library acts on.
        OtherError = 0x0,
        /// The database to open is not there.
        MissingDatabase = 0x1,
        /// The server connection is gone: it must be made again.
        ConnectionLost = 0x2,
        /// A schema statement found what it makes there already, or what it drops
        /// gone: another session changed the schema meanwhile.
        SchemaConflict = 0x4
    };
    /// A combination of ErrorKind values.
    Q_DECLARE_FLAGS(ErrorKinds, ErrorKind)

    /// The aggregate of an aggregate select.
    enum AgregateType {
        /// COUNT(*).
        Count,
        /// MIN of a column.
        Min,
        /// MAX of a column.
        Max,
        /// AVG of a column.
        Average,
        /// One column, not aggregated.
        SingleField,
        /// SingleField under its old misspelled name, kept for existing callers;
        /// use SingleField.
        SignleField = SingleField,
        /// SUM of a column.
        Sum,
        /// COUNT of a column: its non-null values.
        CountValues,
        /// COUNT(DISTINCT) of a column.
        CountDistinct,
        /// AVG of a column as a double, whatever its type: AVG of integers is no
        /// integer, and on some engines no double either unless asked for.
        AverageDouble
    };

    /// One column of a projection: an aggregate of \a field (none for COUNT(*)), or
    /// the field itself (SingleField); \a descending only for an ordering.
    struct AggregateTerm {
        /// The aggregate, or SingleField for the field itself.
        AgregateType type = SingleField;
        /// The column node; null for COUNT(*).
        const PhraseData *field = nullptr;
        /// Whether an ordering by it is descending.
        bool descending = false;
    };
    /// A HAVING condition: \a term compared by \a op with the constant \a value.
    struct HavingTerm {
        /// The aggregate compared.
        AggregateTerm term;
        /// The comparison: Equal, NotEqual, Less, LessEqual, Greater or GreaterEqual.
        PhraseData::Condition op = PhraseData::Equal;
        /// The constant, bound.
        QVariant value;
    };

    /// A generator owned by \a parent.
    explicit SqlGeneratorBase(QObject *parent = nullptr);
    /// Destroys the generator.
    ~SqlGeneratorBase() override;

    /// The declared schema the query commands resolve class names and joins in.
    DatabaseModel model() const;
    /// Sets the declared schema.
    void setModel(const DatabaseModel &model);

    /// Whether the server can do \a feature, for the version and session of the
    /// profile(); the base answers what the dialect's constructor set with
    /// setFeature(), a dialect computes what depends on the server.
    virtual bool hasFeature(Feature feature) const;

    /// The schema writer, which writes the statements of migrations; never null.
    SqlSchemaWriter *schemaWriter() const { return _schema; }

    /// The statement whose first value is the server's version, run by the connection
    /// once it is open; empty when the dialect writes the same for every version.
    QString serverVersionCommand() const;
    /// The server version the connection reported (profile()->version); null before.
    QVersionNumber serverVersion() const;
    /// Sets the version in the profile() the generator reads, for a generator used
    /// apart from a connection; a connection fills its profile at every opening.
    void setServerVersion(const QVersionNumber &version);

    /// What the connection learnt of its server and session when it opened
    /// (src/sql/serverprofile_p.h, not part of the API); a generator no connection
    /// uses reads one of its own, with what no server has said yet. Never null.
    const ServerProfile *profile() const { return _profile; }
    /// Makes the generator read \a profile, which its connection owns and outlives
    /// the generator; null for the generator's own.
    void setProfile(ServerProfile *profile);

    /// The maintenance database to connect to when \a databaseName must be created:
    /// the policy()'s, or for a ConnectionStringDatabase the connection string
    /// without the database.
    QString masterDatabaseName(QString databaseName);
    /// The CREATE TABLE statement of \a table (the schemaWriter()'s).
    QString createTable(TableModel *table);
    /// The column type of \a field in the dialect (SqlCodec::fieldType()); empty for a
    /// type it cannot store.
    QString fieldType(FieldModel *field) { return _codec->fieldType(field); }
    /// The declaration of \a field in a CREATE or ALTER TABLE (the schemaWriter()'s).
    QString fieldDeclare(FieldModel *field);
    /// The declaration of the foreign key \a relation (the schemaWriter()'s).
    QString relationDeclare(const RelationModel *relation);

    /// The statements that turn the schema \a lastModel into \a newModel; never a
    /// drop of a table (the schemaWriter()'s).
    QStringList diff(DatabaseModel lastModel, DatabaseModel newModel);
    /// The change of one column from \a oldField to \a newField; null if none (the
    /// schemaWriter()'s).
    QString diff(FieldModel *oldField, FieldModel *newField);
    /// The change of the column \a oldField of the live table \a tableName to
    /// \a newField (the schemaWriter()'s).
    QString columnChange(const QString &tableName, FieldModel *oldField, FieldModel *newField);
    /// The statements that turn the existing table \a oldTable into \a newTable
    /// (the schemaWriter()'s).
    QStringList tableChanges(TableModel *oldTable, TableModel *newTable);
    /// The statement that turns \a oldTable into \a newTable; null if none (the
    /// schemaWriter()'s).
    QString diff(TableModel *oldTable, TableModel *newTable);
    /// The foreign-key changes between \a oldTable and \a newTable; null if none
    /// (the schemaWriter()'s).
    QString diffRelation(TableModel *oldTable, TableModel *newTable);
    /// The change of one foreign key; null if none (the schemaWriter()'s).
    QString diff(RelationModel *oldRel, RelationModel *newRel);

    /// The FROM clause of \a mainTable joined through \a list; \a order receives the table order.
    QString join(const QString &mainTable, QList<RelationModel *> list,
                         QStringList *order = nullptr);
    /// The FROM clause of the tables \a list joined through their relations.
    QString join(const QStringList &list, QStringList *order = nullptr);
    /// The FROM clause of \a mainTable and the tables of \a joins, each named by its
    /// alias where it has one; for joins without aliases or outer joins it is the
    /// text join() writes for their relations.
    QString joinText(const QString &mainTable, const QVector<SqlJoin> &joins) const;
    /// The column list of \a mainTable and of every table of \a joins, each column
    /// named by the table's alias where it has one; \a forResult as for the rows read.
    QString joinedRecordsText(const QString &mainTable, const QVector<SqlJoin> &joins,
                              bool forResult);

    /// The INSERT, UPDATE or DELETE that the status of \a t asks for; null if none.
    QString saveRecord(Table *t, QString tableName);
    /// The column list of \a table in a select, with their aliases.
    QString recordsPhrase(TableModel *table);
    /// The INSERT of the changed columns of \a t.
    QString insertRecord(Table *t, QString tableName);
    /// The UPDATE of the changed columns of \a t, by its key.
    QString updateRecord(Table *t, QString tableName);
    /// The DELETE of \a t, by its key.
    QString deleteRecord(Table *t, QString tableName);
    /// The DELETE of the records of \a tableName that \a where selects.
    QString deleteRecords(QString tableName, QString where);

    /// The SELECT of a query: columns, joins, conditions, order and paging.
    QString selectCommand(const QString &tableName, const PhraseList &fields,
                                  const ConditionalPhrase &where, const PhraseList &order,
                                  QList<RelationModel *> joins, int skip, int take);
    /// selectCommand() as a query runs it to fill objects: every column of the
    /// records is read through resultColumn(), under the same alias. What
    /// sqlCommand() shows stays selectCommand().
    QString resultSelectCommand(const QString &tableName, const PhraseList &fields,
                                const ConditionalPhrase &where, const PhraseList &order,
                                const QList<RelationModel *> &joins, int skip, int take);
    /// resultSelectCommand() of the table \a tableName in \a context, with \a where,
    /// \a order and paging, over the rows of the application's select \a sql in the
    /// table's place: its columns are named as the table's. The text of \a sql goes
    /// as it stands, before every value \a context binds.
    QString sqlRowsCommand(const SqlRenderContext &context, const QString &tableName, const QString &sql,
                           const ConditionalPhrase &where, const PhraseList &order, int skip, int take);
    /// The SELECT of one column's values, the one \a field of the records, read through
    /// resultColumn() as the rows of resultSelectCommand() read it.
    QString valuesSelectCommand(const QString &tableName, const PhraseList &field,
                                const ConditionalPhrase &where, const PhraseList &order,
                                const QList<RelationModel *> &joins, int skip, int take);
    /// The expression through which a select that fills objects reads \a column
    /// (table name, a point, column name) of \a field: the column itself unless the
    /// codec reads its type in a form of its own (SqlCodec::resultForm()).
    QString resultColumn(const QString &column, const FieldModel *field) const
    {
        return _codec->resultColumn(column, field);
    }
    /// The aggregate SELECT \a t of \a agregateArg.
    QString selectCommand(const QString &tableName, const AgregateType &t,
                                  const QString &agregateArg, const ConditionalPhrase &where,
                                  const QList<RelationModel *> &joins, int skip, int take);
    /// The aggregate SELECT \a t of the column \a field (COUNT(*) when it is null),
    /// the field named as the conditions name it. Query commands run this one, which
    /// writes the text of the other overload for the same arguments.
    QString aggregateCommand(const QString &tableName, AgregateType t, const PhraseData *field,
                             const ConditionalPhrase &where, const QList<RelationModel *> &joins,
                             int skip, int take);
    /// The DELETE of a query.
    QString deleteCommand(const QString &tableName, const ConditionalPhrase &where);
    /// The UPDATE of a query with \a assigments.
    QString updateCommand(const QString &tableName,
                                  const AssignmentPhraseList &assigments,
                                  const ConditionalPhrase &where);
    /// The INSERT of one record with \a assigments.
    QString insertCommand(const QString &tableName,
                                  const AssignmentPhraseList &assigments);

    /// The query statements above, rendered in \a context: with its statement set,
    /// every constant is a placeholder with a Constant parameter. The overloads
    /// without a context render in the one of bound(std::function<QString()>), or
    /// write literals outside it.
    QString selectCommand(const SqlRenderContext &context, const QString &tableName,
                          const PhraseList &fields, const ConditionalPhrase &where,
                          const PhraseList &order, const QList<RelationModel *> &joins,
                          int skip, int take);
    /// resultSelectCommand() in \a context.
    QString resultSelectCommand(const SqlRenderContext &context, const QString &tableName,
                                const PhraseList &fields, const ConditionalPhrase &where,
                                const PhraseList &order, const QList<RelationModel *> &joins,
                                int skip, int take);
    /// valuesSelectCommand() in \a context.
    QString valuesSelectCommand(const SqlRenderContext &context, const QString &tableName,
                                const PhraseList &field, const ConditionalPhrase &where,
                                const PhraseList &order, const QList<RelationModel *> &joins,
                                int skip, int take);
    /// aggregateCommand() in \a context.
    QString aggregateCommand(const SqlRenderContext &context, const QString &tableName,
                             AgregateType t, const PhraseData *field,
                             const ConditionalPhrase &where, const QList<RelationModel *> &joins,
                             int skip, int take);
    /// deleteCommand() in \a context.
    QString deleteCommand(const SqlRenderContext &context, const QString &tableName,
                          const ConditionalPhrase &where);
    /// The SELECT [DISTINCT] of \a columns (fields and aggregates) of the rows \a where
    /// selects, grouped by \a groupBy, the groups kept by \a having (joined with AND),
    /// ordered by \a order, paged by \a skip and \a take. Constants are bound.
    QString projectionCommand(const SqlRenderContext &context, const QString &tableName,
                              const QList<AggregateTerm> &columns, bool distinct,
                              const QList<const PhraseData *> &groupBy,
                              const QList<HavingTerm> &having,
                              const QList<AggregateTerm> &order, const ConditionalPhrase &where,
                              const QList<RelationModel *> &joins, int skip, int take);
    /// updateCommand() in \a context.
    QString updateCommand(const SqlRenderContext &context, const QString &tableName,
                          const AssignmentPhraseList &assigments, const ConditionalPhrase &where);
    /// insertCommand() in \a context.
    QString insertCommand(const SqlRenderContext &context, const QString &tableName,
                          const AssignmentPhraseList &assigments);

    /// The statement of one row's change, with bound values and its parameters: a
    /// dialect that writes it otherwise renders its text with columnValueText(),
    /// keyValueText() and valueText() in a context of its statement, so that the
    /// values of every later row of the shape land where the text names them.
    virtual SqlStatement rowStatement(const RowChange &change);
    /// How many rows one statement of batchStatement() writes at most: the policy()'s
    /// where the server has the MultiRowInsert feature, else 1.
    int batchRows() const;
    /// How many changed rows one UPDATE of batchStatement() writes at most: the
    /// policy()'s where the server has the UpdateByCase feature, else 1.
    int updateBatchRows() const;
    /// How many bytes of text and binary values one statement of batchStatement()
    /// carries at most (texts counted at three bytes a UTF-16 unit); a larger batch
    /// is split. 16 MB, or half the largest message the session takes when the
    /// profile() knows it.
    qint64 batchBytes() const;
    /// One statement for several changes of one kind on one table: INSERTs with the
    /// same columns, whose new keys, when the server makes them, the statement returns
    /// as rows; UPDATEs of the same columns of rows with distinct keys, each column
    /// set by a CASE on the key; or DELETEs, by key. Changes of different kinds,
    /// tables or columns give a statement with an error and no text.
    virtual SqlStatement batchStatement(const QVector<RowChange> &changes);
    /// Fills the values of \a statement, a statement of rowStatement() or
    /// batchStatement() for changes of the same shape, from \a change (the one row)
    /// or \a changes (the rows of the batch), by walking its parameters. False, with
    /// the values left incomplete, when a value can't be bound or needs another
    /// placeholder than the text has: then the statement must be rendered anew.
    bool bindParameters(SqlStatement *statement, const RowChange &change) const;
    /// bindParameters() for the rows of a batch.
    bool bindParameters(SqlStatement *statement, const QVector<RowChange> &changes) const;
    /// Appends to the values of \a statement \a value bound for \a parameter; false
    /// as bindParameters() fails.
    bool bindParameter(SqlStatement *statement, const SqlParameter &parameter,
                       const QVariant &value) const;
    /// What ends a batch INSERT that returns its new keys.
    virtual QString batchKeyClause(const QString &keyName) const;
    /// The new keys of the rows a batch INSERT of \a rows rows wrote, in any order;
    /// the base reads the rows the statement returned.
    virtual QVector<QVariant> batchKeys(QSqlQuery &query, int rows) const;
    /// A query whose one value batchKeysFollow() reads before new rows of
    /// \a tableName go several to a statement; empty, as in the base, when batchKeys()
    /// needs no such check.
    virtual QString batchKeyCheckCommand(const QString &tableName, const QString &keyName) const;
    /// Whether batchKeys() can tell the keys of \a rows new rows, given the value of
    /// batchKeyCheckCommand(); where not, the rows go one to a statement.
    virtual bool batchKeysFollow(const QVariant &checked, int rows) const;
    /// What render() writes, with a placeholder and a bound value wherever it would
    /// write a literal: bound(... selectCommand(...) ...) is the select to run.
    SqlStatement bound(const std::function<QString()> &render);
    /// What \a render writes in the context it is given, whose statement is the one
    /// returned: its placeholders, values and parameters.
    SqlStatement bound(const std::function<QString(const SqlRenderContext &)> &render) const;

    /// For the expression renderers. The literal of v, or its placeholder while
    /// bound() renders; column names the column in the error of a value that can't
    /// be bound.
    QString valueText(const QVariant &v, const QString &column = QString()) const;
    /// valueText() of \a v as a value of \a column, in the form the column keeps.
    QString valueText(const QVariant &v, const SqlColumn &column) const;
    /// valueText() of a constant that a condition compares \a column with: a null
    /// value that is stored as NULL (a null QDate, QTime, QDateTime, QByteArray or
    /// QUuid) fails the statement, as NULL equals nothing; isNull() asks for it.
    QString comparedValueText(const QVariant &v, const SqlColumn &column) const;
    /// Fails the statement being bound with \a error about \a v, a value of \a column,
    /// unless an earlier value failed it; the text that stands in its place.
    QString refuseValue(const QVariant &v, const SqlColumn &column, const QString &error) const;
    /// Fails the statement being bound, unless an earlier failure did, because the
    /// dialect cannot write \a construct: the error reads "The <dialectName()> dialect
    /// cannot write <construct>". Returns \a text, what the text functions show in
    /// its place; a statement with it never runs.
    QString refuseConstruct(const QString &construct, const QString &text) const;
    /// valueText() in \a context: a placeholder with a Constant parameter there.
    QString valueText(const SqlRenderContext &context, const QVariant &v,
                      const SqlColumn &column) const;
    /// The value of the column \a index of \a change, row \a row of a batch, in
    /// \a context: a placeholder with a Column parameter, or its literal.
    QString columnValueText(const SqlRenderContext &context, const RowChange &change, int index,
                            int row = 0) const;
    /// The key \a change finds its row by, row \a row of a batch, in \a context: a
    /// placeholder with a Key parameter, or its literal.
    QString keyValueText(const SqlRenderContext &context, const RowChange &change,
                         int row = 0) const;
    /// comparedValueText() in \a context.
    QString comparedValueText(const SqlRenderContext &context, const QVariant &v,
                              const SqlColumn &column) const;
    /// refuseValue() in \a context.
    QString refuseValue(const SqlRenderContext &context, const QVariant &v,
                        const SqlColumn &column, const QString &error) const;
    /// refuseConstruct() in \a context: the statement it fills fails.
    QString refuseConstruct(const SqlRenderContext &context, const QString &construct,
                            const QString &text) const;
    /// The dialect's name in the errors of refuseConstruct(): "SQLite" and so on;
    /// "common" for the base.
    virtual QString dialectName() const;
    /// The name of \a cond in errors: its enumerator, or its number when it has none.
    static QString conditionName(PhraseData::Condition cond);
    /// The column the field expression \a field names, by its table; empty when it
    /// is no field of the model.
    SqlColumn columnOf(const PhraseData *field) const;
    /// A field as the statement being rendered names it; its field form outside one.
    QString fieldText(const PhraseData *d) const;
    /// fieldText() in \a context.
    QString fieldText(const SqlRenderContext &context, const PhraseData *d) const;
    /// True while bound(std::function<QString()>) renders; renderers with a context
    /// ask it instead.
    bool isBinding() const { return _legacy && _legacy->statement; }
    /// True while the SET list of an UPDATE renders in bound(std::function<QString()>).
    bool isAssigning() const { return _legacy && _legacy->assigning; }

    /// The values of the dialect: each type's column type, literal, bound value and
    /// value read back. Never null.
    const SqlCodec *codec() const { return _codec.get(); }

    /// The literal of \a v in the dialect, for logs and sqlCommand(); a null string
    /// for a value no column holds (SqlCodec::escapeValue()).
    QString escapeValue(const QVariant &v) const { return _codec->escapeValue(v); }
    /// Why this dialect cannot store \a v, or an empty string when it can. A value it
    /// cannot store has no literal: the record statements are then null strings and
    /// the save fails with this text.
    QString storeError(const QVariant &v) const { return _codec->storeError(v); }
    /// For a statement that binds \a v instead of writing its literal: the text that
    /// stands in its place, with one ? for the value.
    QString valuePlaceholder(const QVariant &v) const { return _codec->valuePlaceholder(v); }
    /// What is bound in valuePlaceholder().
    QVariant bindableValue(const QVariant &v) const { return _codec->bindableValue(v); }
    /// The literal of \a v written to or compared with \a column, in the form the
    /// column keeps.
    QString escapeColumnValue(const QVariant &v, const SqlColumn &column) const
    {
        return _codec->escapeColumnValue(v, column);
    }
    /// What is bound for \a v as a value of \a column.
    QVariant bindableColumnValue(const QVariant &v, const SqlColumn &column) const
    {
        return _codec->bindableColumnValue(v, column);
    }
    /// readResultValue() of a value read from \a column; \a cache may be null.
    QVariant readColumnValue(const QVariant &value, int metaType, const SqlColumn &column,
                             LocalTimeCache *cache) const
    {
        return _codec->readColumnValue(value, metaType, column, cache);
    }
    /// The statement whose rows, table name and column name first, list the columns
    /// the dialect must know the form of, run by the connection at every opening
    /// and after every migration; empty when the dialect keeps every type in one form.
    virtual QString columnFormsCommand() const;
    /// Sets the columnKeys() of the rows that columnFormsCommand() returned, each as
    /// its values in order, as the forms of the profile() the generator reads; they
    /// replace those taken before. For a generator used apart from a connection: a
    /// connection fills its profile itself.
    void setColumnForms(const QList<QVariantList> &rows);
    /// The columnKey() of each row's first two values (table and column name), as
    /// a columnFormsCommand() returns them.
    QSet<QString> columnKeys(const QList<QVariantList> &rows) const;
    /// The value to bind for \a v: storeError() decides whether it can be stored
    /// at all (\a error is then set and the result invalid), bindableValue() what the
    /// driver takes; a text is also refused for a surrogate without its other half.
    QVariant bindValue(const QVariant &v, QString *error) const { return _codec->bindValue(v, error); }
    /// bindValue() of \a v as a value of \a column, through bindableColumnValue().
    QVariant bindValue(const QVariant &v, QString *error, const SqlColumn &column) const
    {
        return _codec->bindValue(v, error, column);
    }
    /// valuePlaceholder(), for the values that bindValue() gives.
    QString placeholder(const QVariant &v) const { return _codec->valuePlaceholder(v); }
    /// Appends escapeValue(v) to sql.
    void appendValue(QString &sql, const QVariant &v) const { _codec->appendValue(sql, v); }
    /// The value of a column of \a type as the driver gave it in \a dbValue.
    QVariant readValue(const QVariant::Type &type, const QVariant &dbValue)
    {
        return _codec->readValue(dbValue, int(type));
    }
    /// A column's value as the driver gave it, made ready for a property of type
    /// metaType (a QMetaType id); the property system converts the rest.
    QVariant readValue(const QVariant &value, int metaType) const
    {
        return _codec->readValue(value, metaType);
    }
    /// readValue() for the rows of one result: \a cache is kept from one row to the
    /// next.
    QVariant readResultValue(const QVariant &value, int metaType, LocalTimeCache *cache) const
    {
        return _codec->readResultValue(value, metaType, cache);
    }
    /// True when readValue() hands values for properties of \a metaType over as the
    /// driver gave them, so that a result's rows can skip it for such columns.
    bool keepsDriverValues(int metaType) const { return _codec->keepsDriverValues(metaType); }
    /// A key the server made, as callers get it whatever the driver: integers as
    /// qlonglong.
    QVariant readKey(const QVariant &key) const { return _codec->readKey(key); }
    /// The SQL of the expression \a d.
    QString phrase(const PhraseData *d) const;
    /// The SQL operator of \a cond.
    QString operatorString(const PhraseData::Condition &cond) const;
    /// The dialect's own text for a condition comparing the rendered operand \a left
    /// (\a column, when it is one) with the constant \a value, or a null string where
    /// the operator between them does. The constant is written with valueText().
    virtual QString comparison(const QString &left, PhraseData::Condition cond,
                               const QVariant &value, const SqlColumn &column) const;
    /// comparison() in \a context, which the condition renderer calls: a dialect whose
    /// text binds the constant writes it with valueText(context, ...). The base calls
    /// the overload without a context.
    virtual QString comparison(const SqlRenderContext &context, const QString &left,
                               PhraseData::Condition cond, const QVariant &value,
                               const SqlColumn &column) const;
    /// The escape character of every LIKE, a backslash, as a string literal of the
    /// dialect for its ESCAPE clause: written out, no engine's own default decides.
    virtual QString likeEscape() const;
    /// The LIKE pattern \a pattern (% and _ wildcards, a backslash making the next
    /// character itself) as the engine reads it with likeEscape(): a dialect whose
    /// LIKE knows more wildcards escapes them.
    virtual QString likePattern(const QString &pattern) const;
    /// Appends the paging of \a skip and \a take to \a sql.
    virtual void appendSkipTake(QString &sql, int skip, int take);

    /// Dialect hooks beyond the statement builders above.

    /// The identifier \a name quoted for the dialect.
    virtual QString escapeIdentifier(const QString &name) const;
    /// A table or column name as statements write it: bare, unless it could be read
    /// as something else (a keyword, characters beyond letters, digits and '_').
    QString quotedName(const QString &name) const;
    /// True when \a name could be read as a keyword on one of the servers.
    bool isKeyword(const QString &name) const;
    /// How a statement names the table \a tableName.
    virtual QString tableReference(const QString &tableName) const;
    /// The alias of a column in a select.
    virtual QString recordAlias(const QString &tableName, const QString &fieldName) const;
    /// The literal of \a value.
    QString booleanLiteral(bool value) const { return _codec->booleanLiteral(value); }
    /// What an INSERT adds to return the new key \a keyName; empty if the driver reports it.
    virtual QString insertKeyClause(const QString &keyName) const;
    /// The INSERT of a record with no value to write.
    virtual QString defaultValuesInsert(const QString &tableName) const;
    /// The new key after an INSERT ran in \a query.
    virtual QVariant insertedKey(QSqlQuery &query) const;
    /// The statements of a migration (the schemaWriter()'s).
    QStringList migrationCommands(const DatabaseModel &lastModel, const DatabaseModel &newModel);
    /// What the failure \a error of \a statement, one of the migrationCommands(), means
    /// (the schemaWriter()'s).
    QString migrationError(const QString &statement, const QSqlError &error) const;
    /// The literal of \a text.
    QString stringLiteral(const QString &text) const { return _codec->stringLiteral(text); }
    /// The literal of \a data.
    QString blobLiteral(const QByteArray &data) const { return _codec->blobLiteral(data); }
    /// The literal of \a value.
    QString dateLiteral(const QDate &value) const { return _codec->dateLiteral(value); }
    /// The literal of \a value.
    QString timeLiteral(const QTime &value) const { return _codec->timeLiteral(value); }
    /// The literal of \a value.
    QString dateTimeLiteral(const QDateTime &value) const { return _codec->dateTimeLiteral(value); }
    /// The expression that adds \a count \a unit to \a expression.
    virtual QString dateAddition(const QString &unit, const QString &count,
                                 const QString &expression) const;
    /// The SQL of the arithmetic \a op between \a left and \a right; \a integral when
    /// both sides are integers.
    virtual QString arithmeticExpression(PhraseData::Condition op, const QString &left,
                                         const QString &right, bool integral) const;
    /// arithmeticExpression() in \a context, which the condition renderer calls: a
    /// dialect that refuses an operation does it here, with refuseConstruct(context, ...).
    /// The base calls the overload without a context.
    virtual QString arithmeticExpression(const SqlRenderContext &context, PhraseData::Condition op,
                                         const QString &left, const QString &right,
                                         bool integral) const;
    /// The literal of \a value.
    QString doubleLiteral(double value) const { return _codec->doubleLiteral(value); }
    /// The boolean \a expression as the number 0 or 1, for a comparison with a number.
    virtual QString booleanAsNumber(const QString &expression) const;
    /// How the server lists the name \a declaredName in its catalog (the schemaWriter()'s).
    QString catalogName(const QString &declaredName) const;
    /// Whether opening \a databaseName creates it: for a server with the
    /// CreatesDatabaseOnOpen feature, when there is no such file.
    bool createsDatabaseOnOpen(const QString &databaseName) const;
    /// What the failure \a error means: what the server's codes and messages tell,
    /// \a databaseName the database a failed opening asked for. The base tells nothing.
    virtual ErrorKinds classifyError(const QSqlError &error, const QString &databaseName) const;
    /// Whether \a error tells that \a databaseName does not exist (classifyError()).
    bool isMissingDatabaseError(const QSqlError &error, const QString &databaseName) const;
    /// Whether the failed statement's \a error tells that the server connection is
    /// gone (classifyError()).
    bool isConnectionLost(const QSqlError &error) const;
    /// The statement that creates \a databaseName, with the policy()'s options.
    QString createDatabase(const QString &databaseName) const;
    /// The statement that drops \a databaseName, which open() created and could not
    /// give its schema.
    QString dropDatabase(const QString &databaseName) const;
    /// The statement that begins a transaction where the driver's own BEGIN does not
    /// do; empty for the driver's.
    QString beginTransactionCommand() const;
    /// The statement, run first in a migration's transaction, that makes every other
    /// connection migrating the same database wait until this one is done, at most
    /// lockTimeout(); it fails, or its first value is 0, when the lock could not be
    /// had. Empty when the transaction itself is that lock.
    QString schemaLockCommand() const;
    /// The statement that gives up the lock of schemaLockCommand() after the
    /// transaction ended; empty when the end of the transaction does.
    QString schemaUnlockCommand() const;
    /// Whether the failed schema statement's \a error says that what it makes is there
    /// already, or what it drops gone: another session changed the schema meanwhile
    /// (classifyError()).
    bool isSchemaConflict(const QSqlError &error) const;
    /// The connect options every connection of the dialect needs.
    QString connectOptions() const;
    /// The statements every new connection runs first.
    QStringList sessionCommands() const;
    /// Run by the connection at every opening; its first value goes to
    /// readSessionSettings().
    QString sessionSettingsCommand() const;
    /// Writes what the first value that sessionSettingsCommand() returned says into
    /// the connection's \a profile, which the generator then reads.
    virtual void readSessionSettings(const QVariant &value, ServerProfile *profile) const;
    /// What the connection keeps of a new connection's session for
    /// statementSettings(), asked of \a driver as soon as it is open, before any
    /// statement runs; empty (the base) when the dialect follows nothing.
    virtual QByteArray openedSettings(const QSqlDriver *driver) const;
    /// Asked before every statement the library runs (not the application's own
    /// texts of Database::exec()), with what openedSettings() gave for this
    /// connection: true when the session now reads statements otherwise than the
    /// driver writes its bound values and the library its literals. Then \a enter
    /// is the statement that puts the session back for the next statement and
    /// \a leave the one that restores the session's own settings after it. It
    /// runs before every statement: a look-up of what the client knows, no round
    /// trip, no allocation while nothing changed. The base returns false.
    virtual bool statementSettings(const QSqlDriver *driver, const QByteArray &opened,
                                   QString *enter, QString *leave) const;

    /// How long a statement waits for a lock another connection holds before it
    /// fails, in milliseconds, as the profile() holds it; connectOptions() and
    /// sessionCommands() apply it.
    int lockTimeout() const;
    /// Sets lockTimeout() to \a msecs in the profile() the generator reads.
    void setLockTimeout(int msecs);

    /// The statement listing the base tables of the connection's database, one
    /// name a row; unlike QSqlDatabase::tables(), it fails visibly.
    QString tablesCommand() const;
    /// A statement whose record lists the columns of \a catalogTable, a name
    /// as tablesCommand() lists it.
    QString columnsCommand(const QString &catalogTable) const;
    /// The form under which the server tells names apart (the schemaWriter()'s).
    QString nameKey(const QString &name) const;
    /// \a name, taken from a recorded model, as a schema statement must write it.
    QString schemaIdentifier(const QString &name) const;
    /// Whether the migration from \a oldTable to \a newTable writes the table
    /// afresh (the schemaWriter()'s).
    bool rewritesTable(TableModel *oldTable, TableModel *newTable) const;
    /// The table of \a model named \a name, matched as the server matches names.
    TableModel *tableByKey(const DatabaseModel &model, const QString &name) const;
    /// The field of \a table named \a name, matched as the server matches names;
    /// the first of them when a recorded table spells one name twice.
    FieldModel *fieldByKey(const TableModel *table, const QString &name) const;

protected:
    /// What a dialect differs in by a constant or a format only, filled by its
    /// constructor. In the texts of lock waits, {lockMs} stands for lockTimeout(),
    /// {lockSeconds} for it in whole seconds (at least 1) and {lockSecondsExact}
    /// for it in seconds with three decimals.
    struct Policy
    {
        /// batchRows() of a server with the MultiRowInsert feature.
        int batchRows = 1;
        /// updateBatchRows() of a server with the UpdateByCase feature.
        int updateBatchRows = 1;
        /// serverVersionCommand().
        QString serverVersionCommand;
        /// masterDatabaseName(), unless the server has the ConnectionStringDatabase feature.
        QString masterDatabaseName;
        /// What createDatabase() writes after the database's name.
        QString createDatabaseOptions;
        /// beginTransactionCommand().
        QString beginTransactionCommand;
        /// schemaLockCommand(), a text of lock waits.
        QString schemaLockCommand;
        /// schemaUnlockCommand().
        QString schemaUnlockCommand;
        /// connectOptions(), a text of lock waits.
        QString connectOptions;
        /// sessionCommands(), texts of lock waits.
        QStringList sessionCommands;
        /// sessionSettingsCommand().
        QString sessionSettingsCommand;
        /// tablesCommand().
        QString tablesCommand = QStringLiteral("SELECT table_name FROM information_schema.tables "
                                               "WHERE table_type = 'BASE TABLE'");
    };
    /// The dialect's policy, for its constructor to fill.
    Policy &policy() { return _policy; }
    /// Sets whether the base hasFeature() answers true for \a feature.
    void setFeature(Feature feature, bool on = true);
    /// Makes \a writer the schemaWriter(); the generator owns it and deletes the one
    /// before. A null writer is ignored.
    void setSchemaWriter(SqlSchemaWriter *writer);

    /// \a table and \a column as one key of nameKey() forms, as columnKeys() has them.
    QString columnKey(const QString &table, const QString &column) const;
    /// The names of the tables of both models, each once, old ones first (the
    /// schemaWriter()'s).
    QStringList tableNames(const DatabaseModel &lastModel, const DatabaseModel &newModel) const;
    /// The items of the ALTER TABLE that turns \a oldTable into \a newTable (the
    /// schemaWriter()'s).
    QStringList columnChanges(TableModel *oldTable, TableModel *newTable);

    /// The SQL of the condition \a d.
    QString createConditionalPhrase(const PhraseData *d) const;
    /// The SQL of the condition \a d in \a context.
    QString createConditionalPhrase(const SqlRenderContext &context, const PhraseData *d) const;
    /// The column list of \a ph.
    QString createFieldPhrase(const PhraseList &ph);
    /// The column list of \a ph in \a context.
    QString createFieldPhrase(const SqlRenderContext &context, const PhraseList &ph) const;
    /// The ORDER BY list of \a ph.
    QString createOrderPhrase(const PhraseList &ph);
    /// The ORDER BY list of \a ph in \a context.
    QString createOrderPhrase(const SqlRenderContext &context, const PhraseList &ph) const;
    /// The select list of the aggregate \a t of \a arg.
    QString agregateText(const AgregateType &t, const QString &arg = QString()) const;
    /// The FROM clause of \a tableName with the join to \a joinClassName.
    QString fromTableText(const QString &tableName, QString &joinClassName,
                          QString &orderBy) const;
    /// Appends the WHERE clause \a whereText to \a sql, if any.
    static void appendWhere(QString &sql, const QString &whereText);
    /// The text of a row's change, literals or placeholders as valueText() writes them.
    QString rowText(const RowChange &change) const;
    /// rowText() in \a context: with its statement set, placeholders with their
    /// parameters.
    QString rowText(const SqlRenderContext &context, const RowChange &change) const;
    /// The text of a batch of changes as batchStatement() writes it, in \a context.
    QString batchText(const SqlRenderContext &context, const QVector<RowChange> &changes) const;
    /// The change \a kind of \a t as its public interface shows it, for the text
    /// functions.
    RowChange describeRow(Table *t, const QString &tableName, RowChange::Kind kind) const;
    /// A field form "[Class].field" given as text, resolved as fieldText() does.
    QString fieldFormText(const QString &text) const;
    /// fieldFormText() in \a context.
    QString fieldFormText(const SqlRenderContext &context, const QString &text) const;
    /// A comparison of \a left with a null or a list constant as phrase() writes it;
    /// a null string for any other.
    QString specialComparison(const QString &left, PhraseData::Condition op,
                              const PhraseData *d) const;
    /// specialComparison() in \a context.
    QString specialComparison(const SqlRenderContext &context, const QString &left,
                              PhraseData::Condition op, const PhraseData *d) const;
    /// Replaces the class names in \a command by table names.
    void replaceTableNames(QString &command);
    /// The literal of \a value in local time.
    QString localDateTimeLiteral(const QDateTime &value) const
    {
        return _codec->localDateTimeLiteral(value);
    }
    /// Whether the local wall-clock time of \a value names another moment as well.
    static bool isAmbiguousLocalTime(const QDateTime &value)
    {
        return SqlCodec::isAmbiguousLocalTime(value);
    }
    /// The context the overloads without one render in: that of
    /// bound(std::function<QString()>) while it runs, otherwise one that writes
    /// literals and field forms.
    SqlRenderContext legacyContext() const;
    /// Appends the text that SqlCodec::escapeValue() gives v for text, integers
    /// and date-times without building it apart; false, with nothing appended, for
    /// every other value.
    bool appendBaseLiteral(QString &sql, const QVariant &v) const
    {
        return _codec->appendBaseLiteral(sql, v);
    }
    /// Makes \a codec, which the generator then owns, the one its values go through;
    /// a dialect's constructor sets its own. Null is taken for the common codec.
    void setCodec(SqlCodec *codec);

private:
    friend class SqlCodec;

    QString recordsText(TableModel *table, bool forResult);
    // The placeholder of v, filled as parameter says, with its value bound.
    QString parameterText(const SqlRenderContext &context, SqlParameter parameter,
                          const QVariant &v) const;
    QString phraseText(const SqlRenderContext &context, const PhraseData *d) const;
    // One column of projectionCommand().
    QString termText(const SqlRenderContext &context, const AggregateTerm &term) const;
    QString aggregateText(const SqlRenderContext &context, const QString &tableName,
                          AgregateType t, const QString &column,
                          const ConditionalPhrase &where, const QList<RelationModel *> &joins,
                          int skip, int take);
    // The columns as stored (selectCommand()), every column of the records in the
    // forms rows are read in (resultSelectCommand()), or one field in its form.
    enum SelectForm { StoredForm, RecordsForm, ValuesForm };
    QString selectText(const SqlRenderContext &context, const QString &tableName,
                       const PhraseList &fields, const ConditionalPhrase &where,
                       const PhraseList &order, const QList<RelationModel *> &joins, int skip,
                       int take, SelectForm form);

    // A text of lock waits with lockTimeout() in its place.
    QString lockWaitText(const QString &format) const;

    DatabaseModel _model;
    // The profile read: the connection's, or _ownProfile.
    ServerProfile *_profile;
    ServerProfile *_ownProfile;
    // The values' codec, owned; never null.
    std::unique_ptr<SqlCodec> _codec{new SqlCodec(this)};
    SqlSchemaWriter *_schema;
    Policy _policy;
    quint32 _features = 0;
    // Only for the overloads without a context, which keep working inside
    // bound(std::function<QString()>): the context it renders in, while it does.
    // Every rendering with a context passes its own and never reads this.
    const SqlRenderContext *_legacy = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SqlGeneratorBase::ErrorKinds)

} // namespace Orv

#endif // ORV_SQLGENERATORBASE_H
