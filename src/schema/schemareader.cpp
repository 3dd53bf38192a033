// SPDX-License-Identifier: MIT
// Reading the declared schema of a database class from its meta-object.
#include "schemareader_p.h"

#include <QtCore/QMetaObject>
#include <QtCore/QMetaProperty>
#include <QtCore/QMetaType>

#include "databasemodel.h"
#include "tablemodel.h"

namespace Orv {

namespace SchemaReader {

// Turns the class-info entries of a database class into the tables of a DatabaseModel. Both
// functions split each entry with orvClassInfoString(); for a table, the name part is the entity
// class and the value part the table name. unregisteredTable() changes nothing and runs first,
// because read() builds a TableModel from the type id of each class pointer, and an id without a
// meta-object gives a table with no columns.
QString unregisteredTable(const QMetaObject *mo)
{
    // Every table class must be known before a model is made, so that a mistake
    // leaves nothing half-read behind.
    for (int i = 0; i < mo->classInfoCount(); ++i) {
        QString type, name, value;
        if (!orvClassInfoString(mo->classInfo(i), type, name, value) || type != QLatin1String("table"))
            continue;
        const QByteArray pointerType = (name + QLatin1Char('*')).toLatin1();
        const int typeId = QMetaType::type(pointerType.constData());
        if (!typeId || !QMetaType::metaObjectForType(typeId))
            return QStringLiteral("The class %1 of table %2 is not registered with the Qt meta-type system: "
                                  "call qRegisterMetaType<%1*>() before open()").arg(name, value);
    }
    return QString();
}

void read(const QMetaObject *mo, DatabaseModel *model, QMap<QString, QString> *tables)
{
    const QString className = QString::fromLatin1(mo->className());
    for (int i = 0; i < mo->classInfoCount(); ++i) {
        const QMetaClassInfo ci = mo->classInfo(i);
        qCDebug(orvTrace) << className;

        QString type, name, value;
        if (!orvClassInfoString(ci, type, name, value)) {
            qCDebug(orvTrace) << "No valid table in" << ci.value();
            continue;
        }

        // An entry with name Book and value books is looked up as the type Book* and becomes the
        // table books.
        if (type == QLatin1String("table")) {
            tables->insert(name, value);
            const int typeId = QMetaType::type((name + QLatin1Char('*')).toLatin1().constData());
            model->append(new TableModel(typeId, value));
        } else if (type == QLatin1String("database_version")) {
            // The version stands in the name part of its entry, not in the value.
            model->setVersion(name);
        }
    }

    for (int i = 1; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        if (!tables->values().contains(name))
            continue;
        const int typeId = QMetaType::type(p.typeName());
        // Ids from 1024 up belong to types registered at run time; built-in types make no table.
        if (typeId > 1023)
            model->append(new TableModel(typeId, name));
    }

    // Runs last because a relation may point at a table declared after its own.
    for (TableModel *table : qAsConst(*model)) {
        const QList<RelationModel *> keys = table->foregionKeys();
        for (RelationModel *r : keys)
            r->masterTable = model->tableByClassName(r->masterClassName);
    }
}

} // namespace SchemaReader

} // namespace Orv
