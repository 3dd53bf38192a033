// SPDX-License-Identifier: MIT
#include "harness.h"

#include <QtCore/QFile>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// Runs variants in rotation, keeps their times and turns medians into ratios against variant 0,
// the library. Harness::measure() appends each timed result to its variant, prints the rows and
// files the ratios under the current prefix. memory() uses the same rotation but forks a child per
// measurement and gets two numbers back through a pipe. Failed checks and ratios accumulate until
// printSummary() prints them, so setRatioPrefix() has to come before the measurements it labels.
double Figures::median() const
{
    if (ms.isEmpty())
        return 0;
    QVector<double> s = ms;
    std::sort(s.begin(), s.end());
    const int n = s.size();
    // An even count averages the two middle values: 1, 2, 4 and 9 ms give 3.
    return n % 2 ? s.at(n / 2) : (s.at(n / 2 - 1) + s.at(n / 2)) / 2;
}

double Figures::min() const
{
    return ms.isEmpty() ? 0 : *std::min_element(ms.begin(), ms.end());
}

double Figures::max() const
{
    return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

double Workload::ratio(int variant) const
{
    const double lib = median(0);
    // A library median of 0, as when nothing was timed, gives a ratio of 0 instead of a division
    // by zero.
    return lib > 0 ? median(variant) / lib : 0;
}

void rotate(int count, int firstRound, int rounds,
            const std::function<void(int round, int variant)> &run)
{
    // With three variants, round 0 runs 0 1 2, round 1 runs 1 2 0 and round 2 runs 2 0 1.
    for (int round = firstRound; round < rounds; ++round)
        for (int j = 0; j < count; ++j)
            run(round, (j + qMax(round, 0)) % count);
}

void Harness::check(bool ok, const QString &what)
{
    if (!ok) {
        failures << what;
        std::printf("check failed: %s\n", qPrintable(what));
    }
}

void Harness::measure(Workload &w, bool warmUp)
{
    // Rounds up to a multiple of the number of variants, which keeps every variant
    // equally often in each position when a workload has fewer variants on an engine.
    const int count = w.variants.size();
    // Eight rounds stay 8 with four variants and become 9 with three. The test for zero variants
    // avoids a division by zero.
    const int rounds = count > 0 ? (reps + count - 1) / count * count : 0;
    rotate(count, warmUp ? -1 : 0, rounds, [&w](int round, int i) {
        Variant &v = w.variants[i];
        // The warm-up is round -1: its setup, timed part and check all run, but its time is
        // dropped.
        const double ms = v.run();
        if (round >= 0)
            v.figures.ms.append(ms);
    });
    print(w);
    for (int i = 1; i < w.variants.size(); ++i) {
        const Variant &v = w.variants.at(i);
        if (!v.ratioKey.isEmpty())
            (v.target == Variant::HasTarget ? ratios : otherRatios)[prefix + v.ratioKey] =
                w.ratio(i);
    }
}

void Harness::setRatioPrefix(const QString &p)
{
    prefix = p;
    if (!prefixes.contains(p))
        prefixes << p;
}

void Harness::printTableHeader()
{
    std::printf("%-10s %-44s %7s %10s %10s %10s %9s %6s\n", "workload", "variant", "rows",
                "median", "min", "max", "us/row", "ratio");
}

void Harness::print(const Workload &w) const
{
    for (int i = 0; i < w.variants.size(); ++i) {
        const Variant &v = w.variants.at(i);
        const double med = v.figures.median();
        const QString r = i == 0 ? QStringLiteral("-") : QString::number(w.ratio(i), 'f', 2);
        std::printf("%-10s %-44s %7lld %10.1f %10.1f %10.1f %9.2f %6s\n", qPrintable(w.name),
                    qPrintable(v.name), static_cast<long long>(w.rows), med, v.figures.min(),
                    v.figures.max(), w.rows ? med * 1000.0 / w.rows : 0.0, qPrintable(r));
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------
// Memory: one child process per measurement, so that the heap state the parent
// leaves behind (free lists, earlier workloads) cannot hide or inflate the figure.

namespace {

// Returns the number from one line of the status file, or -1 if the file or the line is not found.
// The key includes its colon: from "VmHWM: 5120 kB" the text up to the next space, 5120, is
// converted.
qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(k)) {
            const QByteArray v = line.mid(k.size()).trimmed();
            return v.left(v.indexOf(' ')).toLongLong();
        }
    }
    return -1;
}

struct MemoryFigure
{
    // Stays -1 when a measurement fails, which memory() tests for.
    qint64 peakKb = -1; // growth of the peak resident set while the objects are held
    qint64 rows = 0;
};

MemoryFigure measureInChild(const std::function<qint64()> &load)
{
    int fds[2];
    if (pipe(fds) != 0)
        return MemoryFigure();
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        return MemoryFigure();
    if (pid == 0) {
        ::close(fds[0]);
        // Give free heap pages back so that re-using them counts, then restart the
        // high-water mark at the current resident size.
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        // After a reset the high-water mark is itself the starting level; otherwise the current
        // resident size serves as the start.
        const qint64 before = statusKb(reset ? "VmHWM:" : "VmRSS:");
        const qint64 rows = load();
        const qint64 peak = statusKb("VmHWM:");
        qint64 out[2] = { before >= 0 && peak >= 0 ? peak - before : -1, rows };
        // Sixteen bytes are far below PIPE_BUF, so they enter the pipe in one piece and a single
        // read() gets them whole.
        const ssize_t w = ::write(fds[1], out, sizeof out);
        // _exit() skips destructors and exit handlers, so the child does not tear down objects it
        // inherited from the parent.
        _exit(w == ssize_t(sizeof out) ? 0 : 1);
    }
    ::close(fds[1]);
    qint64 in[2] = { -1, 0 };
    // Blocks until the child writes or ends. The parent has closed its own write end, so a child
    // that dies early gives end of file instead of an endless wait.
    const ssize_t r = ::read(fds[0], in, sizeof in);
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    MemoryFigure m;
    if (r == ssize_t(sizeof in) && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        m.peakKb = in[0];
        m.rows = in[1];
    }
    return m;
}

} // namespace

void Harness::memory(const QString &name, int rounds, const std::function<qint64()> &library,
                     const std::function<qint64()> &hand)
{
    QVector<double> kb[2];
    qint64 rows[2] = { 0, 0 };
    bool failed = false;
    rotate(2, 0, rounds, [&](int, int side) {
        // rotate() cannot be stopped early, so after a failure the remaining calls return at once.
        if (failed)
            return;
        const MemoryFigure m = measureInChild(side == 0 ? library : hand);
        if (m.peakKb < 0) {
            failed = true;
            return;
        }
        kb[side] << double(m.peakKb);
        rows[side] = m.rows;
    });
    if (failed) {
        check(false, QStringLiteral("memory/%1: child measurement failed").arg(name));
        return;
    }
    check(rows[0] == rows[1] && rows[0] > 0,
          QStringLiteral("memory/%1: %2 rows held by the library, %3 by the loop")
              .arg(name).arg(rows[0]).arg(rows[1]));
    // Needs at least one value, hence at least one round; load() and join() ensure this. An even
    // count gives the upper middle value.
    auto median = [](QVector<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const double l = median(kb[0]), h = median(kb[1]);
    // Library over hand-written, the reverse of the time ratios: 30,000 kB against 20,000 kB gives
    // 1.50, meaning the library needs more.
    const double r = h > 0 ? l / h : 0;
    memoryLines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(name, -10)
                       .arg(rows[0], 7)
                       .arg(l * 1024.0 / qMax<qint64>(rows[0], 1), 14, 'f', 0)
                       .arg(h * 1024.0 / qMax<qint64>(rows[1], 1), 16, 'f', 0)
                       .arg(l / 1024.0, 0, 'f', 1)
                       .arg(r, 8, 'f', 2);
    // The worst of an engine's memory ratios is its one figure.
    const QString key = prefix + QStringLiteral("memory");
    // A missing key reads as 0, so the first ratio is taken as it is; 1.2 from one workload and
    // 1.5 from the next leave 1.5.
    ratios[key] = qMax(ratios.value(key), r);
}

void Harness::printSummary(const QStringList &ratioOrder, const QStringList &otherOrder)
{
    if (!memoryLines.isEmpty()) {
        std::printf("\n%-10s %7s %14s %16s %8s %8s\n", "memory", "rows", "library B/row",
                    "hand loop B/row", "lib MiB", "ratio");
        for (const QString &line : qAsConst(memoryLines))
            std::printf("%s\n", qPrintable(line));
    }
    if (!scaling.isEmpty())
        std::printf("\n%s\n", qPrintable(scaling));

    std::printf("\n%s\n", failures.isEmpty()
                              ? "checks: row counts and checksums agree for library and baselines"
                              : qPrintable(QStringLiteral("checks: %1 FAILED").arg(failures.size())));

    // Without a recorded prefix, one empty prefix keeps the loop below running once over the plain
    // keys.
    const QStringList engines = prefixes.isEmpty() ? QStringList(QString()) : prefixes;
    auto fmt = [&engines](const QHash<QString, double> &h, const QStringList &keys) {
        QStringList parts;
        for (const QString &e : engines)
            for (const QString &k : keys)
                if (h.contains(e + k))
                    parts << QStringLiteral("%1=%2").arg(e + k).arg(h.value(e + k), 0, 'f', 2);
        return parts.join(QLatin1Char(' '));
    };
    std::printf("other ratios (no targets): %s\n", qPrintable(fmt(otherRatios, otherOrder)));
    std::printf("ratios: %s\n", qPrintable(fmt(ratios, ratioOrder)));
    std::fflush(stdout);
}
