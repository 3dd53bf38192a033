// Uses the installed headers and library the way an application would.
#include <QtCore/QCoreApplication>
#include <QtCore/QMetaClassInfo>
#include <QtCore/QObject>
#include <QtCore/QTextStream>

#include "defines.h"

class Sample : public QObject
{
    Q_OBJECT
    ORV_LEN(title, 50)
    Q_CLASSINFO("unrelated", "entry")
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    const QMetaObject &mo = Sample::staticMetaObject;
    int declarations = 0;
    for (int i = mo.classInfoOffset(); i < mo.classInfoCount(); ++i) {
        QString type, name, value;
        if (!orvClassInfoString(mo.classInfo(i), type, name, value))
            continue;
        ++declarations;
        if (type != QLatin1String("len") || name != QLatin1String("title")
            || value != QLatin1String("50")) {
            out << "unexpected declaration: " << type << ' ' << name << ' ' << value << '\n';
            return 1;
        }
    }
    if (declarations != 1) {
        out << "expected one declaration, found " << declarations << '\n';
        return 1;
    }
    out << "consumer ok\n";
    return 0;
}

#include "main.moc"
