// SPDX-License-Identifier: MIT
// orvbench: the library against hand-written code on the same driver and the same
// connection (a SQLite file, and the servers when asked), in one process and one run. Every workload runs several times, its
// variants interleaved in a rotating order; medians are reported with min and max,
// and the last line printed holds the ratios (baseline time / library time).
//
// harness.*   rounds, rotation, timing, output; knows nothing of the library
// workloads.* what the library does, each workload a table of variants, and the
//             untimed fixture around them
// baselines.* the hand-written Qt SQL and sqlite3 code it is measured against
// data.*      the rows written and the checksums comparing what was read
// engine.*    the engines measured: SQLite, and the servers scripts/bench starts

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>

#include <sqlite3.h>

#include <cstdio>

#include "engine.h"
#include "harness.h"
#include "workloads.h"

#ifndef ORV_BENCH_BUILD_TYPE
#  define ORV_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

const char *const loggingRules = "orv.*.debug=false";

struct Options
{
    // A multiple of every workload's number of variants (2 or 4), so that in the
    // rotating order each variant runs equally often in each position.
    int reps = 8;
    int rows = 20000;
    int memoryRounds = 3;
    QStringList workloads;
    QVector<int> scalingSizes;
    QVector<Engine> engines;
};

void printHeader(const Options &o)
{
    QStringList names;
    for (const Engine &e : o.engines)
        names << e.displayName();
    std::printf("orvbench: Orv against hand-written code on the same connection, per engine\n");
    std::printf("engines: %s\n", qPrintable(names.join(QLatin1String("; "))));
    std::printf("build: %s; Qt %s; SQLite %s; TZ %s\n", ORV_BENCH_BUILD_TYPE, qVersion(),
                sqlite3_libversion(),
                qEnvironmentVariableIsSet("TZ") ? qPrintable(qEnvironmentVariable("TZ"))
                                                : "unset (left as found)");
    std::printf("logging: QT_LOGGING_RULES=\"%s\" is set by the program, so the library's "
                "debug categories stay silent\n", loggingRules);
    std::printf("method: %d timed rounds per workload after one untimed warm-up, variants "
                "interleaved in a rotating order; times in ms (median, min, max), us/row from "
                "the median; ratio = variant median / library median\n", o.reps);
    std::printf("timed: insert and update time saveChanges() alone against executing the "
                "generator's own statements (rows are built or changed untimed on both sides); "
                "loads time from the query to the filled objects; QSqlQuery baselines read "
                "forward-only with column indexes looked up once\n");
    std::printf("memory: one forked child per measurement: malloc_trim(), reset of the "
                "peak resident set through /proc/self/clear_refs, load while holding the "
                "objects, growth of VmHWM; median of %d children per variant\n\n",
                o.memoryRounds);
    Harness::printTableHeader();
}

int run(const Options &o)
{
    Harness harness(o.reps);
    printHeader(o);
    for (const Engine &engine : o.engines) {
        std::printf("-- %s\n", qPrintable(engine.displayName()));
        std::fflush(stdout);
        Workloads w(harness, engine);
        if (!w.setUp())
            return 2;
        harness.setRatioPrefix(engine.ratioPrefix());
        if (o.workloads.contains(QLatin1String("insert")))
            w.insert(o.rows);
        if (o.workloads.contains(QLatin1String("load")))
            w.load(o.rows, o.memoryRounds);
        if (o.workloads.contains(QLatin1String("update")))
            w.update(o.rows);
        if (o.workloads.contains(QLatin1String("delete")))
            w.remove(o.rows);
        // Saves one row at a time, where commits cost nothing: SQLite in memory.
        if (o.workloads.contains(QLatin1String("singlesave")) && !engine.isServer())
            w.singleSaves(500, o.rows);
        if (o.workloads.contains(QLatin1String("join")))
            w.join(o.rows / 10, 5, o.memoryRounds);
        if (o.workloads.contains(QLatin1String("group")))
            w.group(o.rows * 10);
        // Scaling is a property of the library's code, measured where it is fastest.
        if (o.workloads.contains(QLatin1String("scaling")) && !engine.isServer())
            w.scaling(o.scalingSizes);
        w.wipe();
    }

    harness.printSummary({ QStringLiteral("insert"), QStringLiteral("load"),
                           QStringLiteral("loadstructs"), QStringLiteral("join"),
                           QStringLiteral("update"), QStringLiteral("memory"),
                           QStringLiteral("insertprepared"), QStringLiteral("insertbatch"),
                           QStringLiteral("updateprepared"), QStringLiteral("deleteprepared"),
                           QStringLiteral("deletebatch"), QStringLiteral("singlesave"),
                           QStringLiteral("singlesaveheld"), QStringLiteral("group") },
                         { QStringLiteral("insertcapi"),
                           QStringLiteral("loadcapi") });
    return harness.failed() ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything logs: the library's tracing would otherwise dominate the times.
    qputenv("QT_LOGGING_RULES", loggingRules);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvbench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Measures Orv against hand-written Qt SQL and sqlite3 code on the same connection."));
    parser.addHelpOption();
    const QCommandLineOption repsOption(QStringLiteral("reps"),
                                        QStringLiteral("Timed rounds per workload (default 8)."),
                                        QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
                                        QStringLiteral("Rows of insert, load and update "
                                                       "(default 20000; join uses a tenth)."),
                                        QStringLiteral("n"), QStringLiteral("20000"));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"),
        QStringLiteral("Comma-separated workloads: insert,load,update,delete,singlesave,join,group,scaling,memory."),
        QStringLiteral("list"), QStringLiteral("insert,load,update,delete,singlesave,join,group,scaling,memory"));
    const QCommandLineOption sizesOption(QStringLiteral("scaling-sizes"),
                                         QStringLiteral("Row counts of the scaling workload."),
                                         QStringLiteral("list"),
                                         QStringLiteral("2000,20000,200000"));
    const QCommandLineOption enginesOption(
        QStringLiteral("engines"),
        QStringLiteral("Comma-separated engines: sqlite,psql,mysql (default sqlite; the "
                       "servers come from the ORV_PSQL_* and ORV_MYSQL_* variables, as "
                       "scripts/bench sets them)."),
        QStringLiteral("list"), QStringLiteral("sqlite"));
    parser.addOptions({ repsOption, rowsOption, onlyOption, sizesOption, enginesOption });
    parser.process(app);

    Options o;
    o.reps = qMax(1, parser.value(repsOption).toInt());
    o.rows = qMax(10, parser.value(rowsOption).toInt());
    o.workloads = parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    o.memoryRounds = o.workloads.contains(QLatin1String("memory")) ? 3 : 0;
    for (const QString &s : parser.value(sizesOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        o.scalingSizes << qMax(10, s.toInt());

    for (const QString &name :
         parser.value(enginesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Engine e;
        QString error;
        if (!Engine::fromName(name.trimmed(), &e, &error)) {
            std::fprintf(stderr, "orvbench: %s\n", qPrintable(error));
            return 2;
        }
        o.engines << e;
    }
    if (o.engines.isEmpty()) {
        std::fprintf(stderr, "orvbench: no engine given\n");
        return 2;
    }

    return run(o);
}
