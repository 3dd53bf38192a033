// SPDX-License-Identifier: MIT
#ifndef SCHEMASKETCH_H
#define SCHEMASKETCH_H

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <orv/databasemodel.h>
#include <orv/tablemodel.h>

// A database model written in one line, for generator tests:
//   "posts: id int*, title QString(50)!, body QString = 'none'; tags: name QString"
// A length in parentheses, "!" for NOT NULL, "*" for an auto-increment primary key,
// "#" for a plain primary key, and a default after " = ". Columns come out in alphabetical order, as in every
// model read back from JSON.
inline Orv::DatabaseModel sketchModel(const QString &text)
{
    QJsonObject tables;
    QList<QPair<QString, QString>> keys;
    QSet<QString> autoIncrement;

    const QStringList tableTexts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &tableText : tableTexts) {
        const QString name = tableText.section(QLatin1Char(':'), 0, 0).trimmed();
        QJsonObject fields;
        const QStringList fieldTexts = tableText.section(QLatin1Char(':'), 1)
                .split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString f : fieldTexts) {
            f = f.trimmed();
            QJsonObject field;
            const int def = f.indexOf(QLatin1String(" = "));
            if (def > 0) {
                QString value = f.mid(def + 3).trimmed();
                if (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
                    value = value.mid(1, value.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
                field.insert(QStringLiteral("def"), value);
                f = f.left(def).trimmed();
            }
            bool key = false;
            bool ai = false;
            for (;;) {
                if (f.endsWith(QLatin1Char('!')))
                    field.insert(QStringLiteral("notnull"), true);
                else if (f.endsWith(QLatin1Char('*')))
                    key = ai = true;
                else if (f.endsWith(QLatin1Char('#')))
                    key = true;
                else
                    break;
                f.chop(1);
            }
            const int open = f.indexOf(QLatin1Char('('));
            if (open > 0) {
                field.insert(QStringLiteral("len"), f.mid(open + 1, f.size() - open - 2).toInt());
                f = f.left(open);
            }
            const QString fieldName = f.section(QLatin1Char(' '), 0, 0);
            field.insert(QStringLiteral("name"), fieldName);
            field.insert(QStringLiteral("type"), f.section(QLatin1Char(' '), 1, 1));
            fields.insert(fieldName, field);
            if (key)
                keys.append(qMakePair(name, fieldName));
            if (ai)
                autoIncrement.insert(name + QLatin1Char('.') + fieldName);
        }
        QJsonObject table;
        table.insert(QStringLiteral("fields"), fields);
        table.insert(QStringLiteral("foreign_keys"), QJsonObject());
        tables.insert(name, table);
    }

    QJsonObject doc;
    doc.insert(QStringLiteral("tables"), tables);
    Orv::DatabaseModel model(doc);

    // Keys are declarations only; the JSON form does not carry them.
    for (const auto &key : qAsConst(keys)) {
        Orv::FieldModel *f = model.tableByName(key.first)->field(key.second);
        f->isPrimaryKey = true;
        f->isAutoIncrement = autoIncrement.contains(key.first + QLatin1Char('.') + key.second);
    }
    return model;
}

#endif // SCHEMASKETCH_H
