#include "sqlgeneratorbase.h"

namespace Orv {

QString SqlGeneratorBase::phrase(const PhraseData *d) const
{
    if (!d)
        return QString();

    QString ret;
    switch (d->type) {
    case PhraseData::Field:
        ret = d->toString();
        break;
    case PhraseData::WithVariant:
        if (d->operatorCond == PhraseData::Between && d->operand.type() == QVariant::List) {
            const QVariantList range = d->operand.toList();
            ret = phrase(d->left) + QLatin1String(" BETWEEN ") + escapeValue(range.value(0))
                    + QLatin1String(" AND ") + escapeValue(range.value(1));
        } else {
            ret = phrase(d->left) + QLatin1Char(' ') + operatorString(d->operatorCond)
                    + QLatin1Char(' ') + escapeValue(d->operand);
        }
        break;
    case PhraseData::WithOther:
        ret = phrase(d->left) + QLatin1Char(' ') + operatorString(d->operatorCond)
                + QLatin1Char(' ') + phrase(d->right);
        break;
    case PhraseData::WithoutOperand:
        ret = phrase(d->left) + QLatin1Char(' ') + operatorString(d->operatorCond);
        break;
    default:
        ret = QStringLiteral("<FAIL>");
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
    case PhraseData::Mod:
        return QStringLiteral("MOD");
    case PhraseData::Between:
        return QStringLiteral("BETWEEN");
    default:
        return QStringLiteral("<FAIL cond> %1").arg(int(cond));
    }
}

QString SqlGeneratorBase::createConditionalPhrase(const PhraseData *d) const
{
    if (!d)
        return QString();

    PhraseData::Condition op = d->operatorCond;
    if (d->isNot && op <= 19)
        op = static_cast<PhraseData::Condition>((op + 10) % 20);

    QString ret;
    switch (d->type) {
    case PhraseData::Field:
        ret = d->toString();
        break;

    case PhraseData::WithVariant: {
        const char *unit = nullptr;
        switch (op) {
        case PhraseData::AddYears: unit = "year"; break;
        case PhraseData::AddMonths: unit = "month"; break;
        case PhraseData::AddDays: unit = "day"; break;
        case PhraseData::AddHours: unit = "hour"; break;
        case PhraseData::AddMinutes: unit = "minute"; break;
        case PhraseData::AddSeconds: unit = "second"; break;
        default: break;
        }
        if (unit) {
            ret = dateAddition(QLatin1String(unit), d->operand.toString(),
                               createConditionalPhrase(d->left));
        } else if (op == PhraseData::Between && d->operand.type() == QVariant::List) {
            const QVariantList range = d->operand.toList();
            ret = createConditionalPhrase(d->left) + QLatin1String(" BETWEEN ")
                    + escapeValue(range.value(0)) + QLatin1String(" AND ")
                    + escapeValue(range.value(1));
        } else {
            ret = createConditionalPhrase(d->left) + QLatin1Char(' ') + operatorString(op)
                    + QLatin1Char(' ') + escapeValue(d->operand);
        }
        break;
    }

    case PhraseData::WithOther:
        ret = createConditionalPhrase(d->left) + QLatin1Char(' ') + operatorString(op)
                + QLatin1Char(' ') + createConditionalPhrase(d->right);
        break;

    case PhraseData::WithoutOperand:
        ret = createConditionalPhrase(d->left) + QLatin1Char(' ') + operatorString(op);
        break;

    default:
        ret = QStringLiteral("<FAIL phrase>");
    }

    if (d->operatorCond == PhraseData::And || d->operatorCond == PhraseData::Or)
        ret = QLatin1Char('(') + ret + QLatin1Char(')');
    return ret;
}

} // namespace Orv
