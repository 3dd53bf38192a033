// SPDX-License-Identifier: MIT
// Query statements: the SELECT, aggregate, UPDATE, DELETE and INSERT of a query, and joins.
#include "sqlgeneratorbase.h"
#include "sqlgeneratorbase_p.h"

#include "databasemodel.h"
#include "tablemodel.h"

namespace Orv {

namespace {

// The context of a statement that runs: fields named by their tables.
SqlRenderContext statementContext(const SqlRenderContext &context)
{
    // The copy leaves the caller's context as it was. Setting the flag twice changes nothing more,
    // which matters because aggregateCommand() passes a context already prepared here on to
    // aggregateText(), and that prepares it again.
    SqlRenderContext inner = context;
    inner.resolveNames = true;
    return inner;
}

} // namespace

// Same rewriting under the legacy context, for callers that have no context of their own. The
// other overloads here without a context argument forward in the same way, so a change belongs in
// the version that takes one.
QString SqlGeneratorBase::fieldFormText(const QString &text) const
{
    return fieldFormText(legacyContext(), text);
}

// Turns one bracketed field into SQL by looking its class up in the model. With a class Post
// stored in a table Posts, "[Post].id" becomes the reference of Posts, a dot and the quoted id, or
// just the quoted id when the context doesn't qualify fields. Text of another shape, such as "*",
// comes back unchanged, so callers may pass expressions through it.
QString SqlGeneratorBase::fieldFormText(const SqlRenderContext &context, const QString &text) const
{
    // "[" class "]." field, as PhraseData::toString() writes it; anything else is
    // taken as it stands.
    const int close = text.indexOf(QLatin1String("]."));
    // The closing "]." has to stand at index 2 or later, which leaves at least one character for
    // the class name. In "[A].x" it is at 2, so the class is mid(1, 1) = "A" and the field starts
    // at 4. Text without "]." gives -1 and is returned by the same test.
    if (!text.startsWith(QLatin1Char('[')) || close < 2)
        return text;
    const QString className = text.mid(1, close - 1);
    const QString field = text.mid(close + 2);
    const TableModel *table = _model.tableByClassName(className);
    // An unknown class, an empty field or a field with a space in it leaves the text alone.
    // "[Post].id DESC" is such a case: quoting all that follows the dot would make one wrong name
    // of "id DESC".
    if (!table || field.isEmpty() || field.contains(QLatin1Char(' ')))
        return text;
    if (!context.qualifyFields)
        return quotedName(field);
    return tableReference(table->name()) + QLatin1Char('.') + quotedName(field);
}

// Builds the FROM text for a list of relations that all touch the main table. Each relation is
// written from the main table's side, whichever end of it that table is on. When order is given,
// it also receives the unquoted table and primary key of each table joined, one entry per clause
// written.
QString SqlGeneratorBase::join(const QString &mainTable, QList<RelationModel *> list,
                               QStringList *order)
{
    QString ret = quotedName(mainTable);
    const QString clause = QStringLiteral(" INNER JOIN %3 ON %1.%2 = %3.%4");
    for (const RelationModel *r : qAsConst(list)) {
        const TableModel *master = r->masterTable;
        const TableModel *slave = r->slaveTable;
        // A relation with either end unset can't be written as a join and is left out, along with
        // its order entry.
        if (!master || !slave)
            continue;
        // The main table is the master here, so its primary key is matched with the foreign key
        // column of the slave. With main table Posts and Comments.postId pointing at it, the
        // clause reads INNER JOIN Comments ON Posts.id = Comments.postId, each name quoted. The
        // four names go into one arg() call, which fills all places in a single pass, so a name
        // that contains "%1" isn't substituted again.
        if (master->name() == mainTable) {
            ret += clause.arg(quotedName(master->name()), quotedName(master->primaryKey()),
                              quotedName(slave->name()), quotedName(r->localColumn));
            if (order)
                order->append(slave->name() + QLatin1Char('.') + slave->primaryKey());
        } else {
            // Otherwise the main table is taken as the slave and its foreign key column is matched
            // with the key of the master. For main table Comments the same relation gives INNER
            // JOIN Posts ON Comments.postId = Posts.id.
            ret += clause.arg(quotedName(mainTable), quotedName(r->localColumn),
                              quotedName(master->name()), quotedName(master->primaryKey()));
            if (order)
                order->append(master->name() + QLatin1Char('.') + master->primaryKey());
        }
    }
    return ret;
}

// Each join names the table it starts from as that table was named before it, so a
// chain of joins reaches past the main table, and a table that occurs twice (a self
// join, two keys to one table) is told apart by its alias.
QString SqlGeneratorBase::joinText(const QString &mainTable, const QVector<SqlJoin> &joins) const
{
    // The text has to begin with the quoted main table, as join() begins it too: sqlRowsCommand()
    // finds the FROM of a finished select by exactly that text.
    QString ret = quotedName(mainTable);
    for (const SqlJoin &j : joins) {
        const RelationModel *r = j.relation;
        if (!r || !r->masterTable || !r->slaveTable)
            continue;
        // toMaster tells which end of the relation is being added. The other end is already in the
        // statement under the name in j.from, which may be an alias given by an earlier join, so
        // the order of the list matters.
        const TableModel *joined = j.toMaster ? r->masterTable : r->slaveTable;
        const QString name = quotedName(j.alias.isEmpty() ? joined->name() : j.alias);
        const QString from = quotedName(j.from);
        // An outer join keeps the rows that have no match, with NULL in the joined columns; an
        // inner join drops them.
        ret += j.outer ? QLatin1String(" LEFT JOIN ") : QLatin1String(" INNER JOIN ");
        ret += quotedName(joined->name());
        if (!j.alias.isEmpty())
            ret += QLatin1String(" AS ") + name;
        ret += QLatin1String(" ON ");
        const QString key = quotedName(r->masterTable->primaryKey());
        const QString column = quotedName(r->localColumn);
        // The foreign key column is on the slave's side, so the two directions swap key and
        // column. For a self join of Employees to its master under the alias m, the condition is
        // Employees.managerId = m.id; in the other direction it would be Employees.id =
        // m.managerId.
        if (j.toMaster)
            ret += from + QLatin1Char('.') + column + QLatin1String(" = ") + name + QLatin1Char('.') + key;
        else
            ret += from + QLatin1Char('.') + key + QLatin1String(" = ") + name + QLatin1Char('.') + column;
    }
    return ret;
}

// Writes the select list that goes with joinText(): first the columns of the main table, then
// those of each join in the order of the list. Both methods have to agree on the alias of a join,
// since the columns written here are read under the name joinText() gave the table.
QString SqlGeneratorBase::joinedRecordsText(const QString &mainTable, const QVector<SqlJoin> &joins,
                                            bool forResult)
{
    QStringList phrases;
    phrases.append(recordsText(_model.tableByName(mainTable), forResult));
    for (const SqlJoin &j : joins) {
        const RelationModel *r = j.relation;
        TableModel *joined = r ? (j.toMaster ? r->masterTable : r->slaveTable) : nullptr;
        if (!joined)
            continue;
        // A join without an alias is the plain occurrence of its table, so its columns are written
        // just as those of the main table are.
        if (j.alias.isEmpty()) {
            phrases.append(recordsText(joined, forResult));
            continue;
        }
        // The columns of the alias are read under it, so that the rows of the two
        // occurrences of one table come apart.
        QStringList items;
        const QString prefix = quotedName(j.alias) + QLatin1Char('.');
        const QList<FieldModel *> fields = joined->fields();
        for (const FieldModel *f : fields) {
            const QString column = prefix + quotedName(f->name);
            // The result form wraps the column before it is named. The name comes from the alias
            // and the field together, so the same field of two occurrences gets two different
            // names in the result.
            items.append((forResult ? resultColumn(column, f) : column) + QLatin1String(" AS ")
                         + recordAlias(j.alias, f->name));
        }
        phrases.append(items.join(QStringLiteral(", ")));
    }
    // A null QString compares equal to an empty one, so this removes each empty phrase, such as
    // that of an aliased table without fields. Left in, it would put a stray comma into the select
    // list.
    phrases.removeAll(QString());
    return phrases.join(QStringLiteral(", "));
}

// Builds a join from class names instead of tables. The result keeps the classes in brackets, such
// as [Post] INNER JOIN [Comment] ON Post.id = Comment.postId. Each further class is joined to the
// first one, not to the class before it, so a chain of relations can't be expressed. An empty list
// gives an empty string, and a single class just its bracketed name.
QString SqlGeneratorBase::join(const QStringList &list, QStringList *order)
{
    if (list.isEmpty())
        return QString();

    const QString mainClass = list.first();
    QString ret = QLatin1Char('[') + mainClass + QLatin1Char(']');
    if (list.count() == 1)
        return ret;

    DatabaseModel model = _model;
    const QString clause = QStringLiteral(" INNER JOIN [%1] ON %4.%2 = %1.%3");
    for (int i = 1; i < list.count(); ++i) {
        const QString &className = list.at(i);
        // The relation is looked for in both directions, first with the main class as the master
        // and then with it as the slave. The sides of the ON condition swap accordingly: the key
        // is on the main class in the first case and on the joined class in the second. A class
        // related in neither direction adds no join and no order entry.
        if (const RelationModel *r = model.relationByClassNames(mainClass, className)) {
            const QString key = r->masterTable ? r->masterTable->primaryKey() : QString();
            ret += clause.arg(className, key, r->localColumn, mainClass);
            if (order)
                order->append(mainClass + QLatin1Char('.') + key);
        } else if (const RelationModel *r = model.relationByClassNames(className, mainClass)) {
            const QString key = r->masterTable ? r->masterTable->primaryKey() : QString();
            ret += clause.arg(className, r->localColumn, key, mainClass);
            if (order)
                order->append(mainClass + QLatin1Char('.') + r->localColumn);
        }
    }
    return ret;
}

// The select commands differ only in the form they hand to selectText(). This one asks for the
// stored form, resultSelectCommand() for records and valuesSelectCommand() for the values of a
// column.
QString SqlGeneratorBase::selectCommand(const QString &tableName, const PhraseList &fields,
                                        const ConditionalPhrase &where, const PhraseList &order,
                                        QList<RelationModel *> joins, int skip, int take)
{
    return selectText(legacyContext(), tableName, fields, where, order, joins, skip, take, StoredForm);
}

QString SqlGeneratorBase::selectCommand(const SqlRenderContext &context, const QString &tableName,
                                        const PhraseList &fields, const ConditionalPhrase &where,
                                        const PhraseList &order,
                                        const QList<RelationModel *> &joins, int skip, int take)
{
    return selectText(context, tableName, fields, where, order, joins, skip, take, StoredForm);
}

QString SqlGeneratorBase::resultSelectCommand(const QString &tableName, const PhraseList &fields,
                                              const ConditionalPhrase &where,
                                              const PhraseList &order,
                                              const QList<RelationModel *> &joins, int skip,
                                              int take)
{
    return selectText(legacyContext(), tableName, fields, where, order, joins, skip, take, RecordsForm);
}

QString SqlGeneratorBase::resultSelectCommand(const SqlRenderContext &context,
                                              const QString &tableName, const PhraseList &fields,
                                              const ConditionalPhrase &where,
                                              const PhraseList &order,
                                              const QList<RelationModel *> &joins, int skip,
                                              int take)
{
    return selectText(context, tableName, fields, where, order, joins, skip, take, RecordsForm);
}

// The application's select as a table of its own, under the name the records read
// their columns by: the select of the table itself, its FROM replaced.
QString SqlGeneratorBase::sqlRowsCommand(const SqlRenderContext &context, const QString &tableName,
                                         const QString &sql, const ConditionalPhrase &where,
                                         const PhraseList &order, int skip, int take)
{
    // The field list is passed empty, so that the select names the columns of the table itself;
    // the given SQL therefore has to supply columns with those names.
    const QString select = resultSelectCommand(context, tableName, PhraseList(), where, order,
                                               QList<RelationModel *>(), skip, take);
    const QString from = QLatin1String(" FROM ") + quotedName(tableName);
    // The first match is the FROM of the select, because the select list comes before it and
    // join() starts its text with the quoted table. If no such text is found there is nothing to
    // replace, and the construct is refused rather than sent with the SQL left out.
    const int at = select.indexOf(from);
    if (at < 0)
        return refuseConstruct(context, QStringLiteral("a select of the table %1 from SQL").arg(tableName),
                               select);
    // What follows the table name, meaning WHERE, ORDER BY and paging, is kept and now applies to
    // the rows of the inner select. The inner select takes the table's name as its alias, so
    // conditions that name columns by their table still resolve. The SQL is concatenated, not
    // passed through arg(), so a "%1" inside it stays as written.
    return select.left(at) + QLatin1String(" FROM (") + sql + QLatin1String(") ") + quotedName(tableName)
            + select.mid(at + from.size());
}

QString SqlGeneratorBase::valuesSelectCommand(const QString &tableName, const PhraseList &field,
                                              const ConditionalPhrase &where,
                                              const PhraseList &order,
                                              const QList<RelationModel *> &joins, int skip,
                                              int take)
{
    return selectText(legacyContext(), tableName, field, where, order, joins, skip, take, ValuesForm);
}

QString SqlGeneratorBase::valuesSelectCommand(const SqlRenderContext &context,
                                              const QString &tableName, const PhraseList &field,
                                              const ConditionalPhrase &where,
                                              const PhraseList &order,
                                              const QList<RelationModel *> &joins, int skip,
                                              int take)
{
    return selectText(context, tableName, field, where, order, joins, skip, take, ValuesForm);
}

// Puts a whole select together for the three forms. The select list has four sources, tried in
// this order: a single column in the values form, the given fields, the joins of the context, and
// finally the columns of the tables involved. When the context has joins, they decide the FROM as
// well and the joins argument isn't read.
QString SqlGeneratorBase::selectText(const SqlRenderContext &outer, const QString &tableName,
                                     const PhraseList &fields, const ConditionalPhrase &where,
                                     const PhraseList &order, const QList<RelationModel *> &joins,
                                     int skip, int take, SelectForm form)
{
    const DatabaseModel &model = _model;
    const SqlRenderContext context = statementContext(outer);

    QString select;
    if (form == ValuesForm && fields.data.size() == 1) {
        // One column, read as the rows of its table read it.
        const PhraseData *field = fields.data.first();
        const SqlColumn column = columnOf(field);
        const TableModel *table = model.tableByName(column.table);
        const FieldModel *f = table ? table->field(column.column) : nullptr;
        // The wrapping needs the field's model. If the node can't be traced to a known table and
        // column, its plain text is selected instead.
        select = f ? resultColumn(fieldText(context, field), f) : fieldText(context, field);
    } else if (!fields.data.isEmpty()) {
        select = createFieldPhrase(context, fields);
    } else if (context.joins) {
        select = joinedRecordsText(tableName, *context.joins, form == RecordsForm);
    } else {
        // Each table once, the main table first.
        QList<TableModel *> tables;
        // The main table goes first so that its columns lead the list. Tables are compared by
        // pointer. For main table Posts with relations to Comments and Users the list becomes
        // Posts, Comments, Users, and a relation of a table to itself adds that table only once.
        if (TableModel *main = model.tableByName(tableName))
            tables.append(main);
        for (const RelationModel *r : qAsConst(joins)) {
            if (r->masterTable && !tables.contains(r->masterTable))
                tables.append(r->masterTable);
            if (r->slaveTable && !tables.contains(r->slaveTable))
                tables.append(r->slaveTable);
        }
        QStringList phrases;
        for (TableModel *t : qAsConst(tables))
            phrases.append(form == RecordsForm ? recordsText(t, true) : recordsPhrase(t));
        select = phrases.join(QStringLiteral(", "));
    }

    const QString orderText = createOrderPhrase(context, order);
    const QString whereText = createConditionalPhrase(context, where.data);
    QStringList joinedOrders;
    const QString from = context.joins ? joinText(tableName, *context.joins)
                                       : join(tableName, joins, &joinedOrders);

    QString sql = QLatin1String("SELECT ") + select + QLatin1String(" FROM ") + from;
    appendWhere(sql, whereText);
    if (!orderText.isEmpty())
        sql += QLatin1String(" ORDER BY ") + orderText;

    appendSkipTake(sql, skip, take);
    // The select and aggregate texts end in a space, whereas UPDATE and DELETE end without one and
    // INSERT ends with a semicolon.
    return sql + QLatin1Char(' ');
}

// Takes the aggregate's argument as text, which fieldFormText() rewrites only if it is a single
// bracketed field. Something like "*" reaches the aggregate unchanged.
QString SqlGeneratorBase::selectCommand(const QString &tableName, const AgregateType &t,
                                        const QString &agregateArg,
                                        const ConditionalPhrase &where,
                                        const QList<RelationModel *> &joins, int skip, int take)
{
    const SqlRenderContext context = legacyContext();
    return aggregateText(context, tableName, t, fieldFormText(context, agregateArg), where, joins,
                         skip, take);
}

// The column is named from its node, as conditions name it: no text of it is read again.
QString SqlGeneratorBase::aggregateCommand(const QString &tableName, AgregateType t,
                                           const PhraseData *field, const ConditionalPhrase &where,
                                           const QList<RelationModel *> &joins, int skip, int take)
{
    return aggregateCommand(legacyContext(), tableName, t, field, where, joins, skip, take);
}

QString SqlGeneratorBase::aggregateCommand(const SqlRenderContext &outer, const QString &tableName,
                                           AgregateType t, const PhraseData *field,
                                           const ConditionalPhrase &where,
                                           const QList<RelationModel *> &joins, int skip, int take)
{
    const SqlRenderContext context = statementContext(outer);
    QString column;
    // Only a count makes sense without a column, as COUNT(*). For the other aggregates a null
    // field is refused, and what the refusal returns takes the column's place in the text.
    if (field)
        column = fieldText(context, field);
    else if (t == Count)
        column = QStringLiteral("*");
    else
        column = refuseConstruct(context, QStringLiteral("an aggregate of no column"), QString());
    return aggregateText(context, tableName, t, column, where, joins, skip, take);
}

QString SqlGeneratorBase::aggregateText(const SqlRenderContext &outer, const QString &tableName,
                                        AgregateType t, const QString &column,
                                        const ConditionalPhrase &where,
                                        const QList<RelationModel *> &joins, int skip, int take)
{
    const SqlRenderContext context = statementContext(outer);
    const QString whereText = createConditionalPhrase(context, where.data);
    QStringList joinedOrders;
    const QString from = context.joins ? joinText(tableName, *context.joins)
                                       : join(tableName, joins, &joinedOrders);

    QString sql = QLatin1String("SELECT ") + agregateText(t, column)
            + QLatin1String(" FROM ") + from;
    appendWhere(sql, whereText);

    appendSkipTake(sql, skip, take);
    return sql + QLatin1Char(' ');
}

// An empty condition selects every row, so no WHERE is written for it.
void SqlGeneratorBase::appendWhere(QString &sql, const QString &whereText)
{
    if (!whereText.isEmpty())
        sql += QLatin1String(" WHERE ") + whereText;
}

QString SqlGeneratorBase::deleteCommand(const QString &tableName, const ConditionalPhrase &where)
{
    return deleteCommand(legacyContext(), tableName, where);
}

QString SqlGeneratorBase::deleteCommand(const SqlRenderContext &outer, const QString &tableName,
                                        const ConditionalPhrase &where)
{
    const SqlRenderContext context = statementContext(outer);
    // With an empty condition no WHERE follows, so the statement deletes all rows of the table.
    // The same holds for an UPDATE, which then sets all of them.
    QString sql = QLatin1String("DELETE FROM ") + quotedName(tableName);
    const QString whereText = createConditionalPhrase(context, where.data);
    appendWhere(sql, whereText);
    return sql;
}

QString SqlGeneratorBase::updateCommand(const QString &tableName,
                                        const AssignmentPhraseList &assigments,
                                        const ConditionalPhrase &where)
{
    return updateCommand(legacyContext(), tableName, assigments, where);
}

QString SqlGeneratorBase::updateCommand(const SqlRenderContext &outer, const QString &tableName,
                                        const AssignmentPhraseList &assigments,
                                        const ConditionalPhrase &where)
{
    // One table: SET and WHERE name its columns bare.
    SqlRenderContext context = statementContext(outer);
    // The SET and WHERE parts are both rendered from this context, so the flag has to be cleared
    // before either of them.
    context.qualifyFields = false;
    QStringList items;
    {
        // An assignment of a null value writes NULL; it is no IS NULL test.
        SqlRenderContext assigning = context;
        // The flag is set on a separate copy because the WHERE below is rendered from the outer
        // context. There a comparison with null must still be read as a test for NULL, not as an
        // assignment.
        assigning.assigning = true;
        for (const PhraseData *d : assigments.data) {
            // Anything but column = value would be read as a condition, or not at all.
            if (!d || d->type == PhraseData::Field || d->type == PhraseData::WithoutOperand
                    || d->operatorCond != PhraseData::Equal || d->isNot || !d->left
                    || d->left->type != PhraseData::Field) {
                items.append(refuseConstruct(assigning,
                                             QStringLiteral("an assignment that is no column = value"),
                                             createConditionalPhrase(assigning, d)));
                continue;
            }
            items.append(createConditionalPhrase(assigning, d));
        }
        if (items.isEmpty())
            refuseConstruct(assigning, QStringLiteral("an UPDATE that sets no column"), QString());
    }

    QString sql = QLatin1String("UPDATE ") + quotedName(tableName) + QLatin1String(" SET ")
            + items.join(QStringLiteral(", "));
    const QString whereText = createConditionalPhrase(context, where.data);
    appendWhere(sql, whereText);
    return sql;
}

QString SqlGeneratorBase::insertCommand(const QString &tableName,
                                        const AssignmentPhraseList &assigments)
{
    return insertCommand(legacyContext(), tableName, assigments);
}

// Collects column names and values in two lists that are matched by position, so each assignment
// has to add to both or to neither. The column is given to valueText() with its table, so that the
// constant can be written in the form for that column.
QString SqlGeneratorBase::insertCommand(const SqlRenderContext &context, const QString &tableName,
                                        const AssignmentPhraseList &assigments)
{
    QStringList columns;
    QStringList values;
    for (const PhraseData *d : assigments.data) {
        const QString column = d && d->left ? QString::fromLatin1(d->left->fieldName) : QString();
        // A new row takes constants only: an expression's operand would be written as NULL.
        if (!d || d->type != PhraseData::WithVariant || d->operatorCond != PhraseData::Equal
                || d->isNot || !d->left || d->left->type != PhraseData::Field || column.isEmpty()) {
            // Rendering goes on after the refusal. Only a null entry is skipped, since nothing can
            // be read from it; other refused entries still add a column and a value, which keeps
            // the two lists equally long.
            refuseConstruct(context, QStringLiteral("an INSERT value that is no column = constant"),
                            QString());
            if (!d)
                continue;
        }
        columns.append(quotedName(column));
        values.append(valueText(context, d->operand, SqlColumn{tableName, column}));
    }

    QString keyClause;
    if (const TableModel *table = _model.tableByName(tableName)) {
        const FieldModel *key = table->field(table->primaryKey());
        // The dialect's key clause is asked for only when the primary key is auto-incremented. An
        // unknown table, or a key whose value the caller supplies, leaves the clause empty.
        if (key && key->isAutoIncrement)
            keyClause = insertKeyClause(quotedName(key->name));
    }

    // With no columns, INSERT INTO with two empty lists isn't valid on every engine, so the
    // dialect writes its own form of a row made of defaults. The key clause still follows it.
    if (columns.isEmpty())
        return defaultValuesInsert(quotedName(tableName)) + keyClause + QLatin1Char(';');
    // All four texts go into one arg() call on purpose. Chained calls would search the values
    // inserted earlier as well, and a constant containing "%4" would then be overwritten by the
    // key clause.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4;")
            .arg(quotedName(tableName), columns.join(QStringLiteral(", ")),
                 values.join(QStringLiteral(", ")), keyClause);
}

// Pages the rows of a statement. A negative skip or take, not only -1, is "not
// set"; a dialect pages only when skip is set, and reads a take that isn't as
// "all the rest". The base knows no paging.
void SqlGeneratorBase::appendSkipTake(QString &sql, int skip, int take)
{
    Q_UNUSED(sql)
    Q_UNUSED(skip)
    Q_UNUSED(take)
}

QString SqlGeneratorBase::createFieldPhrase(const PhraseList &ph)
{
    return createFieldPhrase(legacyContext(), ph);
}

// Renders the nodes in list order, separated by commas. A negated node has no meaning in a select
// list, so the negation is logged and dropped while the field itself is still selected.
QString SqlGeneratorBase::createFieldPhrase(const SqlRenderContext &context, const PhraseList &ph) const
{
    QStringList items;
    for (const PhraseData *d : qAsConst(ph.data)) {
        if (d->isNot)
            qCDebug(orvSql) << "Operator ! is ignored in fields phrase";
        items.append(fieldText(context, d));
    }
    return items.join(QStringLiteral(", "));
}

QString SqlGeneratorBase::createOrderPhrase(const PhraseList &ph)
{
    return createOrderPhrase(legacyContext(), ph);
}

QString SqlGeneratorBase::createOrderPhrase(const SqlRenderContext &context, const PhraseList &ph) const
{
    QStringList items;
    for (const PhraseData *d : qAsConst(ph.data)) {
        QString item = fieldText(context, d);
        // In an ordering, negation stands for descending: a negated name field gives its text
        // followed by DESC. Without it no direction is written, and SQL sorts ascending by
        // default.
        if (d->isNot)
            item += QLatin1String(" DESC");
        items.append(item);
    }
    return items.join(QStringLiteral(", "));
}

// Wraps an already rendered argument in the SQL of the aggregate. For the column values 1, NULL, 1
// a count of "*" gives 3, a count of the column gives 2 because NULL is passed over, and a
// distinct count gives 1. A type without a case ends in the empty string at the bottom, so a new
// aggregate needs a case here.
QString SqlGeneratorBase::agregateText(const AgregateType &t, const QString &arg) const
{
    switch (t) {
    case Count:
        return QLatin1String("COUNT(") + arg + QLatin1Char(')');
    case Min:
        return QLatin1String("MIN(") + arg + QLatin1Char(')');
    case Max:
        return QLatin1String("MAX(") + arg + QLatin1Char(')');
    case Average:
        return QLatin1String("AVG(") + arg + QLatin1Char(')');
    case SignleField:
        return arg;
    case Sum:
        return QLatin1String("SUM(") + arg + QLatin1Char(')');
    case CountValues:
        return QLatin1String("COUNT(") + arg + QLatin1Char(')');
    case CountDistinct:
        return QLatin1String("COUNT(DISTINCT ") + arg + QLatin1Char(')');
    case AverageDouble: {
        // The dialect's own double type, so that every engine averages in doubles.
        FieldModel real;
        // The temporary field exists only to ask the dialect for its type name. The cast matters
        // on engines that average integers as integers: 1 and 2 would give 1 there, and with the
        // cast they give 1.5.
        real.type = QVariant::Double;
        const QString type = const_cast<SqlGeneratorBase *>(this)->fieldType(&real);
        return QLatin1String("AVG(CAST(") + arg + QLatin1String(" AS ") + type + QLatin1String("))");
    }
    }
    return QString();
}

// Renders one term for the select list, HAVING and ORDER BY alike, so that an aggregate reads the
// same in all three. Only a count may lack a field; it then counts rows, while a count with a
// field leaves out the rows where that field is NULL.
QString SqlGeneratorBase::termText(const SqlRenderContext &context, const AggregateTerm &term) const
{
    if (!term.field) {
        if (term.type == Count)
            return QStringLiteral("COUNT(*)");
        return refuseConstruct(context, QStringLiteral("an aggregate of no column"), QString());
    }
    if (term.type == Count)
        return agregateText(CountValues, fieldText(context, term.field));
    return agregateText(term.type, fieldText(context, term.field));
}

// Rendered in the order of its text, so that the constants are bound in that order.
QString SqlGeneratorBase::projectionCommand(const SqlRenderContext &outer, const QString &tableName,
                                            const QList<AggregateTerm> &columns, bool distinct,
                                            const QList<const PhraseData *> &groupBy,
                                            const QList<HavingTerm> &having,
                                            const QList<AggregateTerm> &order,
                                            const ConditionalPhrase &where,
                                            const QList<RelationModel *> &joins, int skip,
                                            int take)
{
    const SqlRenderContext context = statementContext(outer);
    // A column neither grouped nor aggregated beside aggregates or groups is an
    // error on PostgreSQL and an arbitrary row's value on SQLite and MariaDB: it is
    // refused on every engine.
    bool grouped = !groupBy.isEmpty() || !having.isEmpty();
    // One aggregate among the columns is enough to make the whole statement grouped, even without
    // GROUP BY. The loop has to finish before the checks below, which read the final value through
    // the lambda's reference.
    for (const AggregateTerm &term : columns)
        grouped = grouped || term.type != SingleField;
    // Columns are matched by the text of class and field name, not by node, because the same
    // column in the select list and in GROUP BY is usually two different nodes. A null node
    // matches nothing.
    const auto isGroupField = [&](const PhraseData *d) {
        for (const PhraseData *g : groupBy)
            if (d && g && qstrcmp(d->className, g->className) == 0
                    && qstrcmp(d->fieldName, g->fieldName) == 0)
                return true;
        return false;
    };
    // Tells whether a plain column has no single value per group. Grouped by city, the columns
    // city and COUNT(*) pass, but name beside them doesn't. A plain term with a null field counts
    // as loose too.
    const auto loose = [&](const AggregateTerm &term) {
        return grouped && term.type == SingleField && !isGroupField(term.field);
    };
    QStringList items;
    for (const AggregateTerm &term : columns) {
        if (loose(term))
            refuseConstruct(context, QStringLiteral("the column %1 beside aggregates, neither grouped nor aggregated")
                                             .arg(term.field ? term.field->toString() : QString()),
                            QString());
        items.append(termText(context, term));
    }
    for (const AggregateTerm &term : order)
        if (loose(term))
            refuseConstruct(context, QStringLiteral("an ordering by the column %1 beside aggregates, neither grouped nor aggregated")
                                             .arg(term.field ? term.field->toString() : QString()),
                            QString());
    if (items.isEmpty())
        items.append(refuseConstruct(context, QStringLiteral("a projection of no column"), QString()));
    QStringList joinedOrders;
    const QString from = join(tableName, joins, &joinedOrders);
    QString sql = QLatin1String(distinct ? "SELECT DISTINCT " : "SELECT ")
            + items.join(QStringLiteral(", ")) + QLatin1String(" FROM ") + from;
    appendWhere(sql, createConditionalPhrase(context, where.data));

    QStringList groups;
    for (const PhraseData *d : groupBy)
        groups.append(fieldText(context, d));
    if (!groups.isEmpty())
        sql += QLatin1String(" GROUP BY ") + groups.join(QStringLiteral(", "));

    QStringList conditions;
    for (const HavingTerm &h : having) {
        // A minimum or maximum compares as a value of its column (a date-time in the
        // form the column keeps); a count, sum or average as the number it is.
        const bool ofColumn = h.term.field
                && (h.term.type == Min || h.term.type == Max || h.term.type == SingleField);
        if (loose(h.term))
            refuseConstruct(context, QStringLiteral("a HAVING condition on the column %1, neither grouped nor aggregated")
                                             .arg(h.term.field ? h.term.field->toString() : QString()),
                            QString());
        const QString left = termText(context, h.term);
        // Only the six plain comparisons fit the form written below: the term, an operator and one
        // value. Other operators are refused by name instead of being forced into it.
        const bool comparison = h.op == PhraseData::Equal || h.op == PhraseData::NotEqual
                || h.op == PhraseData::Less || h.op == PhraseData::LessEqual
                || h.op == PhraseData::Greater || h.op == PhraseData::GreaterEqual;
        if (!comparison) {
            conditions.append(refuseConstruct(context, QStringLiteral("the HAVING condition %1")
                                                      .arg(conditionName(h.op)),
                                              QString()));
            continue;
        }
        // NULL equals nothing: the group would silently never pass.
        if (h.value.isNull()) {
            conditions.append(refuseConstruct(context, QStringLiteral("a HAVING comparison with NULL"),
                                              QString()));
            continue;
        }
        conditions.append(left + QLatin1Char(' ') + operatorString(h.op) + QLatin1Char(' ')
                          + valueText(context, h.value,
                                      ofColumn ? columnOf(h.term.field) : SqlColumn()));
    }
    // The conditions are joined by AND only, so a group has to pass all of them.
    if (!conditions.isEmpty())
        sql += QLatin1String(" HAVING ") + conditions.join(QStringLiteral(" AND "));

    QStringList orders;
    for (const AggregateTerm &term : order)
        orders.append(termText(context, term) + QLatin1String(term.descending ? " DESC" : ""));
    if (!orders.isEmpty())
        sql += QLatin1String(" ORDER BY ") + orders.join(QStringLiteral(", "));

    appendSkipTake(sql, skip, take);
    return sql + QLatin1Char(' ');
}

// Gives the FROM text for a table and, if a class name is passed, for its child table, with all
// names unquoted. Both reference arguments can be changed: orderBy is set only when a join is
// written, and joinClassName is cleared when no relation exists, which tells the caller that the
// plain table was returned.
QString SqlGeneratorBase::fromTableText(const QString &tableName, QString &joinClassName,
                                        QString &orderBy) const
{
    // The test is for a null string, not an empty one: an empty but non-null class name still goes
    // through the lookup below.
    if (joinClassName.isNull())
        return tableName;

    const TableModel *child = _model.tableByClassName(joinClassName);
    const QString childTable = child ? child->name() : QString();
    DatabaseModel model = _model;
    const RelationModel *r = model.relationByTableNames(tableName, childTable);
    if (!r) {
        qCWarning(orvSql, "Relation between table %s and class %s (%s) not exists!",
                  qPrintable(tableName), qPrintable(joinClassName),
                  childTable.isEmpty() ? "NULL" : qPrintable(childTable));
        joinClassName = QString();
        return tableName;
    }

    const TableModel *main = model.tableByName(tableName);
    const QString key = main ? main->primaryKey() : QString();
    orderBy = tableName + QLatin1Char('.') + key;
    // The table is treated as the master and the class as its child. For Posts and a class stored
    // in Comments this gives Posts INNER JOIN Comments ON (Posts.id = Comments.postId), with
    // orderBy set to Posts.id, so that the rows of one parent can be read together.
    return QStringLiteral("%1 INNER JOIN %2 ON (%1.%3 = %2.%4)")
            .arg(tableName, childTable, key, r->localColumn);
}

} // namespace Orv
