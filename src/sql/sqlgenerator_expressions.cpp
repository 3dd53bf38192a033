// SPDX-License-Identifier: MIT
// Expression rendering: conditions, operators, arithmetic and comparisons as SQL text.
#include "sqlgeneratorbase.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>
#include <QtCore/QtNumeric>

#include "tablemodel.h"

namespace Orv {

// The table as the model names it: the class name a field form carries is no table.
SqlColumn SqlGeneratorBase::columnOf(const PhraseData *field) const
{
    SqlColumn column;
    if (!field || field->type != PhraseData::Field || !field->fieldName)
        return column;
    column.column = QString::fromLatin1(field->fieldName);
    if (const TableModel *table = _model.tableByClassName(QString::fromLatin1(field->className)))
        column.table = table->name();
    return column;
}

// A constant compared with a field: NULL by IS NULL, an empty list by a condition
// that no row or every row meets, bound lists item by item with their own types.
// Empty for the shapes that are written as any other.
QString SqlGeneratorBase::specialComparison(const QString &left, PhraseData::Condition op,
                                            const PhraseData *d) const
{
    return specialComparison(legacyContext(), left, op, d);
}

QString SqlGeneratorBase::specialComparison(const SqlRenderContext &context, const QString &left,
                                            PhraseData::Condition op, const PhraseData *d) const
{
    const QVariant &v = d->operand;
    if (!v.isValid() && !context.assigning && (op == PhraseData::Equal || op == PhraseData::NotEqual))
        return left + QLatin1Char(' ')
                + operatorString(op == PhraseData::Equal ? PhraseData::Null : PhraseData::NotNull);
    if ((op != PhraseData::In && op != PhraseData::NotIn)
            || (v.type() != QVariant::List && v.type() != QVariant::StringList))
        return QString();
    const QVariantList items = v.toList();
    if (items.isEmpty())
        return op == PhraseData::In ? QStringLiteral("1 = 0") : QStringLiteral("1 = 1");
    if (!context.statement)
        return QString();
    const SqlColumn column = columnOf(d->left);
    QStringList texts;
    for (const QVariant &item : items)
        texts.append(valueText(context, item, column));
    return left + QLatin1Char(' ') + operatorString(op) + QLatin1String(" (")
            + texts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A field as the statement names it, its class resolved in the generator's own model:
// qualified by its table where the statement may join, bare in UPDATE. A class the
// model doesn't know, or an expression where a column is expected, keeps its field
// form and fails the statement.
QString SqlGeneratorBase::fieldText(const PhraseData *d) const
{
    return fieldText(legacyContext(), d);
}

QString SqlGeneratorBase::fieldText(const SqlRenderContext &context, const PhraseData *d) const
{
    // Outside a statement the renderers write the field form itself.
    if (!context.resolveNames)
        return d->toString();
    if (d->type != PhraseData::Field || !d->fieldName || !*d->fieldName)
        return refuseConstruct(context, QStringLiteral("an expression where a column is expected"),
                               d->toString());
    const QString field = quotedName(QString::fromLatin1(d->fieldName));
    if (!context.qualifyFields)
        return field;
    const TableModel *table = _model.tableByClassName(QString::fromLatin1(d->className));
    if (!table)
        return refuseConstruct(context, QStringLiteral("the column %1: its class is no table of the database")
                                       .arg(d->toString()),
                               d->toString());
    return tableReference(table->name()) + QLatin1Char('.') + field;
}

QString SqlGeneratorBase::phrase(const PhraseData *d) const
{
    return phraseText(legacyContext(), d);
}

QString SqlGeneratorBase::phraseText(const SqlRenderContext &context, const PhraseData *d) const
{
    if (!d)
        return QString();

    QString ret;
    switch (d->type) {
    case PhraseData::Field:
        ret = fieldText(context, d);
        break;
    case PhraseData::WithVariant:
        if (d->operatorCond == PhraseData::Between && d->operand.type() == QVariant::List) {
            const QVariantList range = d->operand.toList();
            // In the order of the text: that is the order the values are bound in.
            const SqlColumn column = columnOf(d->left);
            ret = phraseText(context, d->left);
            ret += QLatin1String(" BETWEEN ") + valueText(context, range.value(0), column);
            ret += QLatin1String(" AND ") + valueText(context, range.value(1), column);
        } else {
            const QString left = phraseText(context, d->left);
            ret = specialComparison(context, left, d->operatorCond, d);
            if (ret.isNull())
                ret = left + QLatin1Char(' ') + operatorString(d->operatorCond)
                        + QLatin1Char(' ') + valueText(context, d->operand, columnOf(d->left));
        }
        break;
    case PhraseData::WithOther:
        ret = phraseText(context, d->left);
        ret += QLatin1Char(' ') + operatorString(d->operatorCond) + QLatin1Char(' ');
        ret += phraseText(context, d->right);
        break;
    case PhraseData::WithoutOperand:
        ret = phraseText(context, d->left) + QLatin1Char(' ') + operatorString(d->operatorCond);
        break;
    default:
        ret = refuseConstruct(context, QStringLiteral("an expression node of type %1").arg(int(d->type)),
                              QStringLiteral("<FAIL>"));
    }

    if (d->operatorCond == PhraseData::And || d->operatorCond == PhraseData::Or)
        ret = QLatin1Char('(') + ret + QLatin1Char(')');
    return ret;
}

QString SqlGeneratorBase::operatorString(const PhraseData::Condition &cond) const
{
    switch (cond) {
    case PhraseData::Equal:
        return QStringLiteral("=");
    case PhraseData::Less:
        return QStringLiteral("<");
    case PhraseData::LessEqual:
        return QStringLiteral("<=");
    case PhraseData::Null:
        return QStringLiteral("IS NULL");
    case PhraseData::In:
        return QStringLiteral("IN");
    case PhraseData::Like:
        return QStringLiteral("LIKE");
    case PhraseData::NotEqual:
        return QStringLiteral("<>");
    case PhraseData::GreaterEqual:
        return QStringLiteral(">=");
    case PhraseData::Greater:
        return QStringLiteral(">");
    case PhraseData::NotNull:
        return QStringLiteral("IS NOT NULL");
    case PhraseData::NotIn:
        return QStringLiteral("NOT IN");
    case PhraseData::NotLike:
        return QStringLiteral("NOT LIKE");
    case PhraseData::And:
        return QStringLiteral("AND");
    case PhraseData::Or:
        return QStringLiteral("OR");
    case PhraseData::Add:
        return QStringLiteral("+");
    case PhraseData::Minus:
        return QStringLiteral("-");
    case PhraseData::Multiple:
        return QStringLiteral("*");
    case PhraseData::Divide:
        return QStringLiteral("/");
    // Every engine knows %; SQLite and PostgreSQL know no MOD operator.
    case PhraseData::Mod:
        return QStringLiteral("%");
    case PhraseData::Between:
        return QStringLiteral("BETWEEN");
    default:
        return refuseConstruct(QStringLiteral("the condition %1").arg(conditionName(cond)),
                               QStringLiteral("<FAIL cond> %1").arg(int(cond)));
    }
}

QString SqlGeneratorBase::conditionName(PhraseData::Condition cond)
{
    switch (cond) {
    case PhraseData::NotAssign: return QStringLiteral("NotAssign");
    case PhraseData::Equal: return QStringLiteral("Equal");
    case PhraseData::Less: return QStringLiteral("Less");
    case PhraseData::LessEqual: return QStringLiteral("LessEqual");
    case PhraseData::Null: return QStringLiteral("Null");
    case PhraseData::In: return QStringLiteral("In");
    case PhraseData::Like: return QStringLiteral("Like");
    case PhraseData::Not: return QStringLiteral("Not");
    case PhraseData::NotEqual: return QStringLiteral("NotEqual");
    case PhraseData::GreaterEqual: return QStringLiteral("GreaterEqual");
    case PhraseData::Greater: return QStringLiteral("Greater");
    case PhraseData::NotNull: return QStringLiteral("NotNull");
    case PhraseData::NotIn: return QStringLiteral("NotIn");
    case PhraseData::NotLike: return QStringLiteral("NotLike");
    case PhraseData::And: return QStringLiteral("And");
    case PhraseData::Or: return QStringLiteral("Or");
    case PhraseData::Add: return QStringLiteral("Add");
    case PhraseData::Minus: return QStringLiteral("Minus");
    case PhraseData::Multiple: return QStringLiteral("Multiple");
    case PhraseData::Divide: return QStringLiteral("Divide");
    case PhraseData::Mod: return QStringLiteral("Mod");
    case PhraseData::Between: return QStringLiteral("Between");
    case PhraseData::AddYears: return QStringLiteral("AddYears");
    case PhraseData::AddMonths: return QStringLiteral("AddMonths");
    case PhraseData::AddDays: return QStringLiteral("AddDays");
    case PhraseData::AddHours: return QStringLiteral("AddHours");
    case PhraseData::AddMinutes: return QStringLiteral("AddMinutes");
    case PhraseData::AddSeconds: return QStringLiteral("AddSeconds");
    }
    return QString::number(int(cond));
}

namespace {

// How tightly what a node renders to binds, loosest first. A child that binds more
// loosely than its parent's operator is put in parentheses, so that no engine's
// precedence regroups what the tree says.
enum Precedence {
    NotLevel,
    ComparisonLevel,
    AdditiveLevel,
    MultiplicativeLevel,
    PrimaryLevel
};

// What C++ would make of a value: arithmetic is integral only when both sides are.
enum class Kind {
    Unknown,
    Boolean,
    Integer,
    Real,
    Other
};

bool isList(const QVariant &v)
{
    return v.type() == QVariant::List || v.type() == QVariant::StringList;
}

bool isNumber(Kind k)
{
    return k == Kind::Integer || k == Kind::Real;
}

bool isIntegral(Kind k)
{
    return k == Kind::Integer || k == Kind::Boolean;
}

Kind kindOfType(int type)
{
    if (SqlCodec::isInteger(type))
        return Kind::Integer;
    switch (type) {
    case QVariant::Bool:
        return Kind::Boolean;
    case QVariant::Double:
    case QMetaType::Float:
        return Kind::Real;
    case QVariant::Invalid:
        return Kind::Unknown;
    default:
        return Kind::Other;
    }
}

bool isArithmetic(PhraseData::Condition op)
{
    return op >= PhraseData::Add && op <= PhraseData::Mod;
}

bool isDateAddition(PhraseData::Condition op)
{
    return op >= PhraseData::AddYears && op <= PhraseData::AddSeconds;
}

// The operator a node stands for once its negation flag is applied: the comparisons
// have a pair that says the opposite; every other operator is negated with NOT.
PhraseData::Condition effectiveOperator(const PhraseData *d)
{
    PhraseData::Condition op = d->operatorCond;
    if (d->isNot && op <= 19)
        op = static_cast<PhraseData::Condition>((op + 10) % 20);
    return op;
}

bool needsNot(const PhraseData *d)
{
    return d->isNot && d->operatorCond > 19 && d->operatorCond != PhraseData::Between;
}

// The comparisons written as an operator between two operands.
bool isBinaryComparison(PhraseData::Condition op)
{
    switch (op) {
    case PhraseData::Equal:
    case PhraseData::Less:
    case PhraseData::LessEqual:
    case PhraseData::Like:
    case PhraseData::NotEqual:
    case PhraseData::GreaterEqual:
    case PhraseData::Greater:
    case PhraseData::NotLike:
        return true;
    default:
        return false;
    }
}

// Renders one condition tree, one function per operator family. Constants go through
// constant(); every other text comes from the generator's virtual operations, so a
// dialect changes spellings there and the structure stays here.
class ExpressionWriter
{
public:
    ExpressionWriter(const SqlGeneratorBase &generator, const SqlRenderContext &context)
        : g(generator), ctx(context), model(generator.model())
    {
    }

    QString node(const PhraseData *d) const
    {
        if (!d)
            return QString();
        if (needsNot(d))
            return negation(d);
        return plainNode(d);
    }

private:
    // What the text functions show of an operand that has no SQL meaning; inside a
    // statement it fails the statement, which is then never sent.
    QString failedOperand(PhraseData::Condition op, const char *what) const
    {
        return g.refuseConstruct(ctx, QStringLiteral("the condition %1 with %2")
                                         .arg(SqlGeneratorBase::conditionName(op), QLatin1String(what)),
                                 QStringLiteral("<FAIL operand>"));
    }

    QString plainNode(const PhraseData *d) const
    {
        const PhraseData::Condition op = effectiveOperator(d);
        if (d->type != PhraseData::Field
                && (!d->left || (d->type == PhraseData::WithOther && !d->right)))
            return g.refuseConstruct(ctx, QStringLiteral("the condition %1 without one of its sides")
                                             .arg(SqlGeneratorBase::conditionName(op)),
                                     QStringLiteral("<FAIL operand>"));
        switch (d->type) {
        case PhraseData::Field:
            return g.fieldText(ctx, d);
        case PhraseData::WithVariant:
        case PhraseData::WithOther:
            if (d->operatorCond == PhraseData::And || d->operatorCond == PhraseData::Or)
                return logical(d);
            if (isDateAddition(op) && d->type == PhraseData::WithVariant)
                return dateAddition(d, op);
            if (isArithmetic(op))
                return arithmetic(d, op);
            if (op == PhraseData::Between)
                return between(d);
            if ((op == PhraseData::In || op == PhraseData::NotIn) && d->type == PhraseData::WithVariant)
                return list(d, op);
            return comparison(d, op);
        case PhraseData::WithoutOperand:
            if (op != PhraseData::Null && op != PhraseData::NotNull) {
                g.refuseConstruct(ctx, QStringLiteral("the condition %1 without an operand")
                                          .arg(SqlGeneratorBase::conditionName(op)),
                                  QString());
            }
            return operand(d->left, ComparisonLevel) + QLatin1Char(' ') + operatorText(op);
        default:
            return g.refuseConstruct(ctx, QStringLiteral("an expression node of type %1").arg(int(d->type)),
                                     QStringLiteral("<FAIL phrase>"));
        }
    }

    // NOT around a condition that has no opposite operator of its own; a negated
    // number is, as in C++, true when it is 0.
    QString negation(const PhraseData *d) const
    {
        const QString text = plainNode(d);
        if (d->operatorCond == PhraseData::And || d->operatorCond == PhraseData::Or)
            return QLatin1String("NOT ") + text;
        if (isArithmetic(d->operatorCond))
            return QLatin1Char('(') + text + QLatin1String(") = 0");
        return QLatin1String("NOT (") + text + QLatin1Char(')');
    }

    // AND and OR always write their own parentheses.
    // Left before right throughout: bound values follow the order of the text.
    QString logical(const PhraseData *d) const
    {
        const QString left = node(d->left);
        // A constant beside AND or OR is a truth value; another would be read as
        // one differently on every engine.
        const QString right = d->type == PhraseData::WithOther ? node(d->right)
                : d->operand.type() == QVariant::Bool ? constant(d->operand, Kind::Boolean)
                                                      : failedOperand(d->operatorCond, "an operand that is no boolean");
        return QLatin1Char('(') + left + QLatin1Char(' ')
                + operatorText(d->operatorCond) + QLatin1Char(' ') + right + QLatin1Char(')');
    }

    QString comparison(const PhraseData *d, PhraseData::Condition op) const
    {
        QString left = operand(d->left, ComparisonLevel);
        const Kind leftKind = kindOf(d->left);
        QString right;
        Kind rightKind;
        // The other operators have a form of their own or none: IS NULL takes no
        // operand, IN a list, a date addition a count.
        if (!isBinaryComparison(op)) {
            const char *what = d->type == PhraseData::WithOther ? "an expression as its operand"
                    : op == PhraseData::Null || op == PhraseData::NotNull ? "an operand"
                    : op == PhraseData::In || op == PhraseData::NotIn ? "an operand that is no list"
                                                                      : "a constant operand";
            const QString failed = failedOperand(op, what);
            return left + QLatin1Char(' ') + operatorText(op) + QLatin1Char(' ') + failed;
        }
        if (d->type == PhraseData::WithVariant) {
            if (isList(d->operand))
                return left + QLatin1Char(' ') + operatorText(op) + QLatin1Char(' ')
                        + failedOperand(op, "a list as its operand");
            if ((op == PhraseData::Like || op == PhraseData::NotLike)
                    && d->operand.type() == QVariant::String)
                return like(d, op, left);
            // Compared with no value, a column is NULL or not; assigned none, it is NULL.
            if (!d->operand.isValid() && !ctx.assigning
                    && (op == PhraseData::Equal || op == PhraseData::NotEqual))
                return left + QLatin1Char(' ')
                        + operatorText(op == PhraseData::Equal ? PhraseData::Null : PhraseData::NotNull);
            const QString own = g.comparison(ctx, left, op, d->operand, g.columnOf(d->left));
            if (!own.isNull())
                return own;
            right = constant(d->operand, leftKind, g.columnOf(d->left), !ctx.assigning);
            rightKind = kindOfType(d->operand.type());
        } else {
            right = operand(d->right, ComparisonLevel);
            rightKind = kindOf(d->right);
        }
        // C++ compares a bool with a number as 0 or 1.
        if (leftKind == Kind::Boolean && isNumber(rightKind))
            left = g.booleanAsNumber(left);
        else if (rightKind == Kind::Boolean && isNumber(leftKind) && d->type == PhraseData::WithOther)
            right = g.booleanAsNumber(right);
        return left + QLatin1Char(' ') + operatorText(op) + QLatin1Char(' ') + right;
    }

    // LIKE with the escape character written out, so that a backslash makes the next
    // character itself on every engine. A lone backslash at the end escapes nothing:
    // PostgreSQL fails on it, the others would each read it their own way.
    QString like(const PhraseData *d, PhraseData::Condition op, const QString &left) const
    {
        const QString pattern = d->operand.toString();
        for (int i = 0; i < pattern.size(); ++i) {
            if (pattern.at(i) != QLatin1Char('\\'))
                continue;
            if (i + 1 == pattern.size())
                return left + QLatin1Char(' ') + operatorText(op) + QLatin1Char(' ')
                        + g.refuseConstruct(ctx, QStringLiteral("a LIKE pattern that ends in a lone "
                                                               "backslash, which escapes nothing"),
                                            QStringLiteral("<FAIL pattern>"));
            ++i;
        }
        const QString right = constant(QVariant(g.likePattern(pattern)), Kind::Other,
                                       g.columnOf(d->left), true);
        return left + QLatin1Char(' ') + operatorText(op) + QLatin1Char(' ') + right
                + QLatin1String(" ESCAPE ") + g.likeEscape();
    }

    // IN and NOT IN; each item is written as the same value compared alone would be.
    QString list(const PhraseData *d, PhraseData::Condition op) const
    {
        if (!isList(d->operand))
            return comparison(d, op);
        const QVariantList items = d->operand.toList();
        // No item equals anything: IN is false and NOT IN true for every row.
        if (items.isEmpty())
            return op == PhraseData::In ? QStringLiteral("1 = 0") : QStringLiteral("1 = 1");

        QString left = operand(d->left, ComparisonLevel);
        const Kind leftKind = kindOf(d->left);
        const SqlColumn column = g.columnOf(d->left);
        QStringList texts;
        texts.reserve(items.size());
        bool numbers = false;
        for (const QVariant &item : items) {
            if (isList(item))
                return left + QLatin1Char(' ') + operatorText(op) + QLatin1Char(' ')
                        + failedOperand(op, "a list among its items");
            texts.append(constant(item, leftKind, column, true));
            numbers = numbers || isNumber(kindOfType(item.type()));
        }
        if (leftKind == Kind::Boolean && numbers)
            left = g.booleanAsNumber(left);
        return left + QLatin1Char(' ') + operatorText(op) + QLatin1String(" (")
                + texts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // between(min, max) keeps its bounds as a list of two.
    QString between(const PhraseData *d) const
    {
        const QString left = operand(d->left, ComparisonLevel);
        const QString keyword = d->isNot ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ");
        if (d->type != PhraseData::WithVariant || d->operand.type() != QVariant::List
                || d->operand.toList().size() != 2) {
            return left + keyword + failedOperand(PhraseData::Between, "an operand other than two bounds");
        }
        const QVariantList range = d->operand.toList();
        if (isList(range.at(0)) || isList(range.at(1)))
            return left + keyword + failedOperand(PhraseData::Between, "a list as a bound");
        const Kind leftKind = kindOf(d->left);
        const SqlColumn column = g.columnOf(d->left);
        QString text = left + keyword + constant(range.at(0), leftKind, column, true);
        text += QLatin1String(" AND ") + constant(range.at(1), leftKind, column, true);
        return text;
    }

    QString arithmetic(const PhraseData *d, PhraseData::Condition op) const
    {
        const Precedence level = op == PhraseData::Add || op == PhraseData::Minus
                ? AdditiveLevel : MultiplicativeLevel;
        QString left = operand(d->left, level);
        const Kind leftKind = kindOf(d->left);
        QString right;
        Kind rightKind;
        if (d->type == PhraseData::WithVariant) {
            if (isList(d->operand))
                return left + QLatin1Char(' ') + operatorText(op) + QLatin1Char(' ')
                        + failedOperand(op, "a list as its operand");
            rightKind = kindOfType(d->operand.type());
            right = constant(d->operand, Kind::Integer, g.columnOf(d->left));
        } else {
            right = operand(d->right, level, true);
            rightKind = kindOf(d->right);
        }
        if (leftKind == Kind::Boolean)
            left = g.booleanAsNumber(left);
        if (rightKind == Kind::Boolean && d->type == PhraseData::WithOther)
            right = g.booleanAsNumber(right);
        return g.arithmeticExpression(ctx, op, left, right, isIntegral(leftKind) && isIntegral(rightKind));
    }

    QString dateAddition(const PhraseData *d, PhraseData::Condition op) const
    {
        static const char *const units[] = {"year", "month", "day", "hour", "minute", "second"};
        // The count is written into the text: only a whole number may be.
        if (kindOfType(d->operand.type()) != Kind::Integer) {
            const QString failed = failedOperand(op, "a count that is no whole number");
            return node(d->left) + QLatin1Char(' ') + operatorText(op) + QLatin1Char(' ') + failed;
        }
        return g.dateAddition(QLatin1String(units[op - PhraseData::AddYears]),
                              SqlCodec::integerText(d->operand),
                              node(d->left));
    }

    // A child's text, in parentheses when the parent's operator binds more tightly,
    // or as tightly on its right (a - (b - c)) or between comparisons (a = (b = c)).
    QString operand(const PhraseData *child, Precedence parent, bool right = false) const
    {
        const QString text = node(child);
        const Precedence level = precedenceOf(child);
        if (level < parent || (level == parent && (right || parent == ComparisonLevel)))
            return QLatin1Char('(') + text + QLatin1Char(')');
        return text;
    }

    Precedence precedenceOf(const PhraseData *d) const
    {
        if (!d || d->type == PhraseData::Field)
            return PrimaryLevel;
        if (needsNot(d))
            return isArithmetic(d->operatorCond) ? ComparisonLevel : NotLevel;
        const PhraseData::Condition op = effectiveOperator(d);
        if (op == PhraseData::And || op == PhraseData::Or || isDateAddition(op))
            return PrimaryLevel;
        if (op == PhraseData::Add || op == PhraseData::Minus)
            return AdditiveLevel;
        if (isArithmetic(op))
            return MultiplicativeLevel;
        return ComparisonLevel;
    }

    // The kind of value a subtree yields, from the declared column types.
    Kind kindOf(const PhraseData *d) const
    {
        if (!d)
            return Kind::Unknown;
        if (d->type == PhraseData::Field) {
            const TableModel *table = model.tableByClassName(QString::fromLatin1(d->className));
            const FieldModel *field = table ? table->field(QString::fromLatin1(d->fieldName)) : nullptr;
            return field ? kindOfType(field->type) : Kind::Unknown;
        }
        const PhraseData::Condition op = effectiveOperator(d);
        if (isDateAddition(op))
            return Kind::Other;
        if (!isArithmetic(op) || needsNot(d))
            return Kind::Boolean;
        const Kind left = kindOf(d->left);
        const Kind right = d->type == PhraseData::WithVariant ? kindOfType(d->operand.type())
                                                               : kindOf(d->right);
        if (left == Kind::Real || right == Kind::Real)
            return Kind::Real;
        if (isIntegral(left) && isIntegral(right))
            return Kind::Integer;
        return Kind::Unknown;
    }

    // A constant as its own type says, a double staying a double; a bool set against
    // a number is the 0 or 1 C++ makes of it. Bound, the value goes as it is, and
    // column names what it was meant for when it can't be bound; compared, a null
    // value that is stored as NULL fails the statement.
    QString constant(const QVariant &v, Kind other, const SqlColumn &column = SqlColumn(),
                     bool compared = false) const
    {
        if (ctx.isBinding()) {
            if (v.type() == QVariant::Bool && isNumber(other))
                return g.valueText(ctx, QVariant(v.toBool() ? 1 : 0), column);
            return compared ? g.comparedValueText(ctx, v, column) : g.valueText(ctx, v, column);
        }
        switch (int(v.type())) {
        case QVariant::Bool:
            if (isNumber(other))
                return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            return g.booleanLiteral(v.toBool());
        case QVariant::Double:
        case QMetaType::Float:
            return g.doubleLiteral(v.toDouble());
        default:
            return g.escapeColumnValue(v, column);
        }
    }

    // The operator's text; one no dialect knows fails the statement of this rendering.
    QString operatorText(PhraseData::Condition cond) const
    {
        const QString text = g.operatorString(cond);
        if (text.startsWith(QLatin1String("<FAIL cond>")))
            g.refuseConstruct(ctx, QStringLiteral("the condition %1")
                                           .arg(SqlGeneratorBase::conditionName(cond)), text);
        return text;
    }

    const SqlGeneratorBase &g;
    const SqlRenderContext &ctx;
    const DatabaseModel model;
};

} // namespace

QString SqlGeneratorBase::createConditionalPhrase(const PhraseData *d) const
{
    return createConditionalPhrase(legacyContext(), d);
}

QString SqlGeneratorBase::createConditionalPhrase(const SqlRenderContext &context,
                                                  const PhraseData *d) const
{
    return ExpressionWriter(*this, context).node(d);
}

// The common form, an operator between the two, is the expression writer's.
QString SqlGeneratorBase::likeEscape() const
{
    return QStringLiteral("'\\'");
}

QString SqlGeneratorBase::likePattern(const QString &pattern) const
{
    return pattern;
}

QString SqlGeneratorBase::comparison(const QString &left, PhraseData::Condition cond,
                                     const QVariant &value, const SqlColumn &column) const
{
    Q_UNUSED(left)
    Q_UNUSED(cond)
    Q_UNUSED(value)
    Q_UNUSED(column)
    return QString();
}

QString SqlGeneratorBase::comparison(const SqlRenderContext &context, const QString &left,
                                     PhraseData::Condition cond, const QVariant &value,
                                     const SqlColumn &column) const
{
    Q_UNUSED(context)
    return comparison(left, cond, value, column);
}

// op is one of Add, Minus, Multiple, Divide and Mod; integral when both operands are
// whole numbers, where / is C++'s integer division and % its remainder.
QString SqlGeneratorBase::arithmeticExpression(PhraseData::Condition op, const QString &left,
                                               const QString &right, bool integral) const
{
    Q_UNUSED(integral)
    return left + QLatin1Char(' ') + operatorString(op) + QLatin1Char(' ') + right;
}

QString SqlGeneratorBase::arithmeticExpression(const SqlRenderContext &context,
                                               PhraseData::Condition op, const QString &left,
                                               const QString &right, bool integral) const
{
    Q_UNUSED(context)
    return arithmeticExpression(op, left, right, integral);
}

// Engines whose booleans are numbers compare them with numbers as they are.
QString SqlGeneratorBase::booleanAsNumber(const QString &expression) const
{
    return expression;
}

} // namespace Orv
