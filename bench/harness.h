// SPDX-License-Identifier: MIT
// The measuring side of orvbench, which knows nothing of the library: a workload is a
// table of variants, each an untimed setup, a timed part and an untimed check. The
// harness runs the variants in rotating order, keeps their times, prints one table row
// per variant and collects the checks and ratios for the closing lines.

#ifndef ORVBENCH_HARNESS_H
#define ORVBENCH_HARNESS_H

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <functional>
#include <type_traits>
#include <utility>

struct Figures
{
    QVector<double> ms;

    double median() const;
    double min() const;
    double max() const;
};

struct Variant
{
    enum Target { HasTarget, NoTarget };

    QString name;
    std::function<double()> run; // one round; returns the timed milliseconds
    Figures figures;
    // Key under which median / library median goes to the closing lines, if any.
    QString ratioKey;
    Target target = HasTarget;

    Variant &ratio(const QString &key, Target t = HasTarget)
    {
        ratioKey = key;
        target = t;
        return *this;
    }
};

inline void noSetup() {}

struct Workload
{
    QString name;
    qint64 rows = 0;
    // The library's first: every ratio is a variant's median over its median.
    QVector<Variant> variants;

    Workload(const QString &name, qint64 rows) : name(name), rows(rows) {}

    // Adds a variant: setup() runs before the clock starts, timed() is all that is
    // timed, and verify() gets what timed() returned once the clock has stopped, so
    // that checking and freeing the result stays out of the figure.
    template <typename Setup, typename Timed, typename Verify>
    Variant &add(const QString &variantName, Setup setup, Timed timed, Verify verify)
    {
        Variant v;
        v.name = variantName;
        v.run = [setup, timed, verify]() mutable {
            setup();
            QElapsedTimer clock;
            clock.start();
            if constexpr (std::is_void_v<decltype(timed())>) {
                timed();
                const double ms = clock.nsecsElapsed() / 1e6;
                verify();
                return ms;
            } else {
                auto result = timed();
                const double ms = clock.nsecsElapsed() / 1e6;
                verify(result);
                return ms;
            }
        };
        variants.append(std::move(v));
        return variants.last();
    }

    double median(int variant) const { return variants.at(variant).figures.median(); }
    double ratio(int variant) const;
};

// Calls run(round, variant) for every variant in every round, the order shifted by one
// from round to round, so that over a multiple of count rounds each variant runs
// equally often in each position. Rounds below zero keep the order of round zero.
void rotate(int count, int firstRound, int rounds,
            const std::function<void(int round, int variant)> &run);

class Harness
{
public:
    explicit Harness(int reps) : reps(reps) {}

    void check(bool ok, const QString &what);
    bool failed() const { return !failures.isEmpty(); }

    // Runs every variant reps times, after one untimed warm-up round when asked, prints
    // the workload's rows and records the ratios its variants report.
    void measure(Workload &w, bool warmUp);

    // Peak memory of the library's read against the hand-written one, each in a child
    // process of its own and returning the number of rows it holds; rounds children
    // per side, alternating which goes first.
    void memory(const QString &name, int rounds, const std::function<qint64()> &library,
                const std::function<qint64()> &hand);

    void setScaling(const QString &line) { scaling = line; }

    // Ratios recorded from now on go under prefix + key, one set per engine; the
    // closing lines give each ratio order once per prefix, in the order set here.
    void setRatioPrefix(const QString &prefix);

    static void printTableHeader();
    // The memory table, the scaling line, the checks line and the two ratio lines,
    // each ratio line in the given order of keys.
    void printSummary(const QStringList &ratioOrder, const QStringList &otherOrder);

private:
    void print(const Workload &w) const;

    int reps;
    QStringList failures;
    QHash<QString, double> ratios;
    QHash<QString, double> otherRatios;
    QStringList prefixes;
    QString prefix;
    QStringList memoryLines;
    QString scaling;
};

#endif // ORVBENCH_HARNESS_H
