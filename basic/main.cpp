// SPDX-License-Identifier: MIT
#include <QtCore/QByteArray>
#include <QtCore/QProcessEnvironment>
#include <QtTest/QtTest>
#include <QtCore/QCoreApplication>

#include <cstdio>
#include <cstring>

#include "maintest.h"

namespace {

// Runs the weblog scenario as a command-line program. Connection settings start from the defaults
// of ConnectionSettings, are overridden by environment variables and then by options, and end up
// in the MainTest object that Qt Test executes. takeSettings walks one table of options and hands
// the row number to assign, which picks the field; printUsage prints the same table. Parsing comes
// before QCoreApplication and the test runner are given argv, because the settings have to be gone
// from it by then.
struct Setting
{
    const char *option;
    const char *variable;
    const char *description;
};

// Row order is part of the contract with assign: the row number is its switch index, so --port in
// row 2 is handled by case 2. Moving or inserting a row means renumbering the cases.
const Setting settingList[] = {
    { "--driver", "ORV_BASIC_DRIVER", "Qt SQL driver name (default: QSQLITE)" },
    { "--host", "ORV_BASIC_HOST", "server host name (default: 127.0.0.1)" },
    { "--port", "ORV_BASIC_PORT", "server port (default: the driver's default)" },
    { "--database", "ORV_BASIC_DATABASE",
      "database name; for SQLite the file name (default: orv_tst_basic)" },
    { "--user", "ORV_BASIC_USER", "user name (default: root)" },
    { "--password", "ORV_BASIC_PASSWORD", "password (default: the sample's built-in one)" },
};

void printUsage(const char *program)
{
    std::printf("Usage: %s [settings] [Qt Test options] [test functions]\n\n"
                "Runs the weblog scenario against one database.\n\n"
                "Settings (--name value or --name=value; the environment variable is used\n"
                "when the option is not given, an empty one counts as unset):\n", program);
    for (const Setting &s : settingList)
        std::printf("  %-12s %-20s %s\n", s.option, s.variable, s.description);
    std::printf("  %-12s %-20s %s\n", "-h, --help", "", "show this text and exit");
    std::printf("\nAll other arguments go to the Qt Test runner; run with -help to list its options.\n");
}

bool assign(ConnectionSettings &settings, int index, const QString &value, QString *error)
{
    switch (index) {
    case 0: settings.driver = value; break;
    case 1: settings.hostName = value; break;
    case 2: {
        bool ok = false;
        const int port = value.toInt(&ok);
        // Zero is accepted, while text that is no number, an empty value and anything above 65535
        // are refused; settings.port then keeps its old value.
        if (!ok || port < 0 || port > 65535) {
            *error = QStringLiteral("invalid port \"%1\"").arg(value);
            return false;
        }
        settings.port = port;
        break;
    }
    case 3: settings.databaseName = value; break;
    case 4: settings.userName = value; break;
    case 5: settings.password = value; break;
    }
    return true;
}

// Takes the connection settings out of argv, so that the Qt Test runner never sees
// them; argc shrinks accordingly.
bool takeSettings(int &argc, char **argv, ConnectionSettings &settings, bool *help,
                  QString *error)
{
    const int settingCount = int(sizeof(settingList) / sizeof(settingList[0]));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (int i = 0; i < settingCount; ++i) {
        const QString name = QLatin1String(settingList[i].variable);
        const QString value = env.value(name);
        // The environment is applied first so that options overwrite it. A malformed port here
        // ends the parse at once, even when a valid --port is on the command line.
        if (!value.isEmpty() && !assign(settings, i, value, error)) {
            error->prepend(name + QLatin1String(": "));
            return false;
        }
    }

    int kept = 1;
    for (int a = 1; a < argc; ++a) {
        const char *arg = argv[a];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            *help = true;
            continue;
        }
        int index = -1;
        const char *value = nullptr;
        for (int i = 0; i < settingCount && index == -1; ++i) {
            const size_t length = std::strlen(settingList[i].option);
            // A matching prefix is not enough: --portable passes this test for --port, but its
            // next character is neither the end nor '=', so index stays -1 and the argument goes
            // on to Qt Test.
            if (std::strncmp(arg, settingList[i].option, length))
                continue;
            if (arg[length] == '\0') {
                if (a + 1 >= argc) {
                    *error = QStringLiteral("%1 needs a value").arg(QLatin1String(arg));
                    return false;
                }
                index = i;
                // The next argument is taken as it is, even if it looks like an option, and the
                // extra step keeps the outer loop from reading it again.
                value = argv[++a];
            } else if (arg[length] == '=') {
                index = i;
                value = arg + length + 1;
            }
        }
        if (index == -1) {
            // Kept arguments move down over the removed ones; kept never exceeds a, so no unread
            // entry is overwritten.
            argv[kept++] = argv[a];
            continue;
        }
        if (!assign(settings, index, QString::fromLocal8Bit(value), error)) {
            error->prepend(QLatin1String(settingList[index].option) + QLatin1String(": "));
            return false;
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    ConnectionSettings settings;
    bool help = false;
    QString error;
    // Errors win over help: with --help and a bad port the program prints the error and returns 2.
    if (!takeSettings(argc, argv, settings, &help, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(error));
        return 2;
    }
    if (help) {
        printUsage(argv[0]);
        return 0;
    }

    QCoreApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    MainTest test;
    test.setConnectionSettings(settings);
    QTest::setMainSourcePath(__FILE__, QT_TESTCASE_BUILDDIR);
    return QTest::qExec(&test, argc, argv);
}
