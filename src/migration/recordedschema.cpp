// SPDX-License-Identifier: MIT
// Checking a recorded schema and its lists of what the class created.
#include "recordedschema_p.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QVariant>

namespace Orv {

// addCreated() writes under this key and read() looks it up again, so a change of the text would
// make the lists in existing rows invisible.
static const char createdKey[] = "created";

// One leading letter or underscore and up to 62 further characters: a name of 63 characters
// passes, one of 64 does not, nor does an empty name or one that starts with a digit.
bool RecordedSchema::isIdentifier(const QString &name)
{
    // What every dialect takes bare: nothing in it can end a statement.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return identifier.match(name).hasMatch();
}

// Empties everything an earlier read() on the same object may have left, so a refused row hands
// out no document and no lists. It returns false so that read() can refuse and explain in one
// statement.
bool RecordedSchema::fail(const QString &why)
{
    _why = why;
    _document = QJsonObject();
    _createdTables.clear();
    _createdColumns.clear();
    return false;
}

// Groups of digits joined by single dots: 1 and 1.10 pass, while 1., .5, 1.0-beta and an empty
// text do not.
static bool isVersion(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return number.match(text).hasMatch();
}

int RecordedSchema::compareVersions(const QString &a, const QString &b)
{
    // Here 0 means "no order known", which the caller cannot tell from equal versions.
    // SchemaUpdate::recordIsNewer() therefore goes on to compare the contents whenever it gets 0.
    if (!isVersion(a) || !isVersion(b))
        return 0;
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // The shorter version is filled up with parts of 0, so 1 against 1.0.2 is decided by the third
    // part, 0 against 2.
    for (int i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        // Compared as digit strings: no part is too long for a number.
        QString x = i < pa.size() ? pa.at(i) : QStringLiteral("0");
        QString y = i < pb.size() ? pb.at(i) : QStringLiteral("0");
        // Leading zeros would spoil the comparison by length below. One digit stays in any case:
        // 007 becomes 7 and 00 becomes 0.
        while (x.size() > 1 && x.startsWith(QLatin1Char('0')))
            x.remove(0, 1);
        while (y.size() > 1 && y.startsWith(QLatin1Char('0')))
            y.remove(0, 1);
        // Without leading zeros the longer text is the larger number, so 10 beats 9. At equal
        // length the order of the characters is the order of the numbers.
        if (x.size() != y.size())
            return x.size() > y.size() ? 1 : -1;
        const int c = QString::compare(x, y);
        if (c != 0)
            return c > 0 ? 1 : -1;
    }
    return 0;
}

// Checks from the outside in and stops at the first thing wrong, leaving through fail(). The
// created lists are gathered in locals and the members are set at the very end, so a caller sees a
// whole record or an empty one.
bool RecordedSchema::read(const QString &data, const QString &declaredVersion)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("it holds no JSON document (%1)").arg(error.errorString()));
    if (!doc.isObject())
        return fail(QStringLiteral("it holds no JSON object"));
    const QJsonObject root = doc.object();

    const QJsonValue version = root.value(QLatin1String("version"));
    if (!version.isUndefined()) {
        if (!version.isString())
            return fail(QStringLiteral("its version is not a text"));
        const QString v = version.toString();
        // A text such as beta passes only if the class declares the same text. An empty or absent
        // version passes too, and compareVersions() then finds no order for it.
        if (!v.isEmpty() && v != declaredVersion && !isVersion(v))
            return fail(QStringLiteral("its version \"%1\" is not a number").arg(v));
    }

    // An absent member is undefined and so refused here, while an empty object of tables passes.
    const QJsonValue tables = root.value(QLatin1String("tables"));
    if (!tables.isObject())
        return fail(QStringLiteral("its tables are not an object"));
    const QJsonObject tableObjects = tables.toObject();
    for (auto t = tableObjects.constBegin(); t != tableObjects.constEnd(); ++t) {
        const QString table = t.key();
        if (!isIdentifier(table))
            return fail(QStringLiteral("the table name \"%1\" is no identifier").arg(table));
        if (!t.value().isObject())
            return fail(QStringLiteral("table %1 is not an object").arg(table));
        const QJsonObject to = t.value().toObject();
        const QJsonValue fields = to.value(QLatin1String("fields"));
        if (!fields.isObject())
            return fail(QStringLiteral("the fields of table %1 are not an object").arg(table));
        const QJsonObject fieldObjects = fields.toObject();
        if (fieldObjects.isEmpty())
            return fail(QStringLiteral("table %1 has no columns").arg(table));
        for (auto f = fieldObjects.constBegin(); f != fieldObjects.constEnd(); ++f) {
            if (!f.value().isObject())
                return fail(QStringLiteral("column %1.%2 is not an object").arg(table, f.key()));
            const QJsonObject fo = f.value().toObject();
            const QString name = fo.value(QLatin1String("name")).toString();
            // A name that is absent or not a text reads as an empty string, which is no
            // identifier. The key and the name must agree, as later code looks columns up by
            // either of them.
            if (!isIdentifier(name) || name != f.key())
                return fail(QStringLiteral("the column name \"%1\" of table %2 is no identifier")
                            .arg(f.key(), table));
            const QJsonValue type = fo.value(QLatin1String("type"));
            if (!type.isString()
                || QVariant::nameToType(type.toString().toLatin1().constData()) == QVariant::Invalid)
                return fail(QStringLiteral("column %1.%2 has no known type").arg(table, name));
            const QJsonValue length = fo.value(QLatin1String("len"));
            // toInt(-1) gives -1 for a number with a fraction, so 2.5 is refused along with -3. A
            // length of 0 passes.
            if (!length.isUndefined() && (!length.isDouble() || length.toInt(-1) < 0))
                return fail(QStringLiteral("column %1.%2 has no valid length").arg(table, name));
            const QJsonValue def = fo.value(QLatin1String("def"));
            if (!def.isUndefined() && !def.isString())
                return fail(QStringLiteral("the default of column %1.%2 is not a text").arg(table, name));
        }
        for (const char *mark : {"primary_key", "auto_increment"}) {
            const QJsonValue v = to.value(QLatin1String(mark));
            if (!v.isUndefined() && (!v.isString() || !fieldObjects.contains(v.toString())))
                return fail(QStringLiteral("the %1 of table %2 names no column of it")
                            .arg(QLatin1String(mark), table));
        }
    }

    QStringList createdTables;
    QStringList createdColumns;
    const QJsonValue created = root.value(QLatin1String(createdKey));
    // A row without the lists is accepted with both empty. SchemaUpdate::planTable() then takes
    // nothing as made by the class and drops nothing on the strength of that row.
    if (!created.isUndefined()) {
        const QJsonObject co = created.toObject();
        const QJsonValue ts = co.value(QLatin1String("tables"));
        const QJsonValue cs = co.value(QLatin1String("columns"));
        // toObject() on another kind of value gives an empty object, so the two lookups above do
        // no harm before this test. Both arrays must be there, even when they are empty.
        if (!created.isObject() || !ts.isArray() || !cs.isArray())
            return fail(QStringLiteral("what it lists as created is not readable"));
        const QJsonArray tableArray = ts.toArray();
        for (const QJsonValue &v : tableArray) {
            if (!isIdentifier(v.toString()))
                return fail(QStringLiteral("a table it lists as created is no identifier"));
            createdTables.append(v.toString());
        }
        const QJsonArray columnArray = cs.toArray();
        for (const QJsonValue &v : columnArray) {
            // users.name splits into two identifiers and passes; users alone or a.users.name is
            // refused.
            const QStringList parts = v.toString().split(QLatin1Char('.'));
            if (parts.size() != 2 || !isIdentifier(parts.at(0)) || !isIdentifier(parts.at(1)))
                return fail(QStringLiteral("a column it lists as created is no identifier"));
            createdColumns.append(v.toString());
        }
    }

    _why.clear();
    _document = root;
    _createdTables = createdTables;
    _createdColumns = createdColumns;
    return true;
}

// Replaces whatever the document holds under the key. Empty lists are written as empty arrays,
// because read() refuses a created object that lacks either of them.
void RecordedSchema::addCreated(QJsonObject &document, const QStringList &tables,
                                const QStringList &columns)
{
    QJsonObject o;
    o.insert(QLatin1String("tables"), QJsonArray::fromStringList(tables));
    o.insert(QLatin1String("columns"), QJsonArray::fromStringList(columns));
    document.insert(QLatin1String(createdKey), o);
}

} // namespace Orv
