// SPDX-License-Identifier: MIT
// The application's own statements with bound values: their placeholders found and matched with the values.
#include "statements_p.h"

#include <QtCore/QSet>

#include "sqlstatement.h"

namespace Orv {

namespace {

// Turns an application's SQL and its values into one SqlStatement whose placeholders and values
// match. Both applicationStatement() overloads scan the text with placeholders(), which passes
// over quoted text, comments and dollar-quoted bodies. Values by position leave the text as it is
// and only have to agree in number; values by name have each :name rewritten to a ? and looked up.
// A mismatch comes back as a statement carrying an error, which DatabasePrivate::execute() reports
// without running anything.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// A digit may continue a name but not start one, so the :30 in 12:30 is no placeholder.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// One placeholder of the text: ? (no name) or :name, at [start, end).
struct Placeholder
{
    // In "a = :id" the placeholder has start 4, end 7 and the name "id", without its colon.
    int start;
    int end;
    // Null marks a ?; a named placeholder has at least one character here.
    QString name;
};

// The placeholders outside literals, quoted names and comments. A backslash
// escapes within '...' where the session reads it so, and within E'...'.
QVector<Placeholder> placeholders(const QString &sql, bool backslashEscapes)
{
    QVector<Placeholder> found;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // A null character at the end of the text matches none of the tests below, so they need no
        // bounds check.
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // The E counts only as a word of its own: in LIKE'a' it ends a longer word, and
            // backslashes stay ordinary.
            const bool escapes = c == QLatin1Char('\'')
                    && (backslashEscapes
                        || (i > 0 && (sql.at(i - 1) == QLatin1Char('E') || sql.at(i - 1) == QLatin1Char('e'))
                            && (i < 2 || !isNameChar(sql.at(i - 2)))));
            ++i;
            while (i < n) {
                if (escapes && sql.at(i) == QLatin1Char('\\')) {
                    // Skips the escaped character too, so \' does not end the literal. This may
                    // step past n, which the loop conditions allow for.
                    i += 2;
                    continue;
                }
                if (sql.at(i) == c) {
                    // A doubled quote is one quote of the text.
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Past the closing quote; an unterminated literal has already used up the text and
            // ends the scan.
            ++i;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('$') && (i == 0 || !isNameChar(sql.at(i - 1)))) {
            // PostgreSQL's $tag$...$tag$; a $1 is no tag.
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)) && !sql.at(j).isDigit())
                ++j;
            if (j < n && sql.at(j) == QLatin1Char('$')) {
                // The tag keeps both dollar signs, so $fn$ is closed only by $fn$, and $$ by the
                // next $$.
                const QString tag = sql.mid(i, j - i + 1);
                const int close = sql.indexOf(tag, j + 1);
                i = close < 0 ? n : close + tag.size();
            } else {
                ++i;
            }
        } else if (c == QLatin1Char('?')) {
            found.append({i, i + 1, QString()});
            ++i;
        } else if (c == QLatin1Char(':') && isNameStart(next)
                   && (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            found.append({i, j, sql.mid(i + 1, j - i - 1)});
            i = j;
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // A PostgreSQL cast: taking both colons at once keeps the second one in id::int from
            // starting a placeholder :int.
            i += 2;
        } else {
            ++i;
        }
    }
    return found;
}

// Returns the text unchanged with no values; the error is what stops it from running.
SqlStatement refused(const QString &sql, const QString &why)
{
    return SqlStatement(sql, QVector<QVariant>(),
                        QStringLiteral("The statement's placeholders and values do not match: %1").arg(why));
}

} // namespace

SqlStatement Statements::applicationStatement(const QString &sql, const QVariantList &values,
                                              bool backslashEscapes)
{
    // The scan needs the session's escape rule: a wrong one would end a literal at another quote
    // and miscount the marks after it.
    const QVector<Placeholder> marks = placeholders(sql, backslashEscapes);
    for (const Placeholder &p : marks)
        if (!p.name.isNull())
            return refused(sql, QStringLiteral("the named placeholder :%1 among values given by position")
                                        .arg(p.name));
    if (marks.size() != values.size())
        return refused(sql, QStringLiteral("%1 placeholders, %2 values").arg(marks.size()).arg(values.size()));
    return SqlStatement(sql, values.toVector());
}

SqlStatement Statements::applicationStatement(const QString &sql, const QVariantMap &values,
                                              bool backslashEscapes)
{
    const QVector<Placeholder> marks = placeholders(sql, backslashEscapes);
    // Each name becomes a ? of its own, so that every driver binds by position.
    QString text;
    // Enough for the result, as each :name shrinks to a single ?.
    text.reserve(sql.size());
    QVector<QVariant> bound;
    QSet<QString> used;
    int from = 0;
    for (const Placeholder &p : marks) {
        if (p.name.isNull())
            return refused(sql, QStringLiteral("a ? among values given by name"));
        // A key may be written with or without its colon; the bare name is tried first. With both
        // "id" and ":id" given, the second stays unused and the statement is refused below.
        const auto value = values.constFind(p.name);
        if (value == values.constEnd()) {
            const auto colon = values.constFind(QLatin1Char(':') + p.name);
            if (colon == values.constEnd())
                return refused(sql, QStringLiteral("no value for :%1").arg(p.name));
            bound.append(colon.value());
            used.insert(colon.key());
        } else {
            // A repeated name binds its value again: "a = :x OR b = :x" with x = 5 becomes "a = ?
            // OR b = ?" with 5, 5.
            bound.append(value.value());
            used.insert(value.key());
        }
        // Copies the text between the previous placeholder and this one, so literals and comments
        // come through untouched.
        text += sql.midRef(from, p.start - from);
        text += QLatin1Char('?');
        from = p.end;
    }
    text += sql.midRef(from);
    // A value left over is refused as well, which catches a misspelt key.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (!used.contains(it.key()))
            return refused(sql, QStringLiteral("the value %1 fills no placeholder").arg(it.key()));
    return SqlStatement(text, bound);
}

} // namespace Orv
