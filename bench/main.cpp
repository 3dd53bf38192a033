// orvbench: the library against hand-written code on the same driver and the same
// SQLite file, in one process and one run. Every workload runs several times, its
// variants interleaved in a rotating order; medians are reported with min and max,
// and the last line printed holds the ratios (baseline time / library time).

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtCore/QVector>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <sqlite3.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comment.h"
#include "sqlgeneratorbase.h"
#include "post.h"
#include "score.h"
#include "user.h"
#include "weblogdatabase.h"

#ifndef ORV_BENCH_BUILD_TYPE
#  define ORV_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

const char *const loggingRules = "orv.*.debug=false";

// ---------------------------------------------------------------------------------
// Figures

struct Figures
{
    QVector<double> ms;

    double median() const
    {
        if (ms.isEmpty())
            return 0;
        QVector<double> s = ms;
        std::sort(s.begin(), s.end());
        const int n = s.size();
        return n % 2 ? s.at(n / 2) : (s.at(n / 2 - 1) + s.at(n / 2)) / 2;
    }
    double min() const { return ms.isEmpty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    double max() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Order-independent checksum: the sum of one FNV-1a hash per row, so that two
// readers of the same rows agree whatever order they met them in.
class RowHash
{
public:
    void add(const char *data, int size)
    {
        for (int i = 0; i < size; ++i) {
            h ^= static_cast<unsigned char>(data[i]);
            h *= 1099511628211ull;
        }
        h ^= 0xff; // field separator
        h *= 1099511628211ull;
    }
    void add(const std::string &s) { add(s.data(), int(s.size())); }
    void add(const QByteArray &s) { add(s.constData(), s.size()); }
    void add(const QString &s) { add(s.toUtf8()); }
    void add(qint64 v) { add(QByteArray::number(v)); }
    quint64 value() const { return h; }

private:
    quint64 h = 14695981039346656037ull;
};

quint64 postHash(qint64 id, const QString &title, const QString &date, const QString &body,
                 bool pub)
{
    RowHash h;
    h.add(id);
    h.add(title);
    h.add(date);
    h.add(body);
    h.add(qint64(pub));
    return h.value();
}

quint64 postHash(qint64 id, const std::string &title, const std::string &date,
                 const std::string &body, bool pub)
{
    RowHash h;
    h.add(id);
    h.add(title);
    h.add(date);
    h.add(body);
    h.add(qint64(pub));
    return h.value();
}

quint64 postHash(const Post *p)
{
    return postHash(p->id(), p->title(), p->saveDate().toString(Qt::ISODate), p->body(),
                    p->isPublic());
}

quint64 commentHash(const Comment *c, int masterId)
{
    RowHash h;
    h.add(c->id().toString());
    h.add(c->message());
    h.add(c->saveDate().toString(Qt::ISODate));
    h.add(QByteArray::number(c->point(), 'g', 17));
    h.add(qint64(c->postId()));
    h.add(qint64(masterId));
    return h.value();
}

// ---------------------------------------------------------------------------------
// Data

struct PostInput
{
    QString title;
    QDateTime saveDate;
    QString dateText;
    QString body;
    bool isPublic;
    std::string titleU8, dateU8, bodyU8;
};

QVector<PostInput> makeInputs(int n)
{
    // Whole seconds: the stored text form carries no milliseconds.
    const QDateTime base(QDate(2021, 3, 4), QTime(5, 6, 7));
    QVector<PostInput> v;
    v.reserve(n);
    for (int i = 0; i < n; ++i) {
        PostInput p;
        p.title = QStringLiteral("Post number %1").arg(i);
        p.saveDate = base.addSecs(i);
        p.dateText = p.saveDate.toString(Qt::ISODate);
        p.body = QStringLiteral("Body %1: the quick brown fox jumps over the lazy dog again").arg(i, 6, 10, QLatin1Char('0'));
        p.isPublic = i % 2 == 0;
        p.titleU8 = p.title.toStdString();
        p.dateU8 = p.dateText.toStdString();
        p.bodyU8 = p.body.toStdString();
        v.append(p);
    }
    return v;
}

// Content of the posts table without the keys, which depend on what ran before.
quint64 inputContentChecksum(const QVector<PostInput> &in)
{
    quint64 sum = 0;
    for (const PostInput &p : in)
        sum += postHash(0, p.titleU8, p.dateU8, p.bodyU8, p.isPublic);
    return sum;
}

QString updatedTitle(int id, int run)
{
    return QStringLiteral("Updated %1 in run %2").arg(id).arg(run);
}

// ---------------------------------------------------------------------------------
// Memory: one child process per measurement, so that the heap state the parent
// leaves behind (free lists, earlier workloads) cannot hide or inflate the figure.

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
    qint64 peakKb = -1; // growth of the peak resident set while the objects are held
    qint64 rows = 0;
};

MemoryFigure measureInChild(const std::function<qint64()> &load)
{
    int fds[2];
    if (pipe(fds) != 0)
        return MemoryFigure();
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
        const qint64 before = statusKb(reset ? "VmHWM:" : "VmRSS:");
        const qint64 rows = load();
        const qint64 peak = statusKb("VmHWM:");
        qint64 out[2] = { before >= 0 && peak >= 0 ? peak - before : -1, rows };
        const ssize_t w = ::write(fds[1], out, sizeof out);
        _exit(w == ssize_t(sizeof out) ? 0 : 1);
    }
    ::close(fds[1]);
    qint64 in[2] = { -1, 0 };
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

// ---------------------------------------------------------------------------------

struct Options
{
    // A multiple of every workload's number of variants (2 or 4), so that in the
    // rotating order each variant runs equally often in each position.
    int reps = 8;
    int rows = 20000;
    int memoryRounds = 3;
    QStringList workloads;
    QVector<int> scalingSizes;
};

class Bench
{
public:
    bool setUp();
    int run(const Options &o);

private:
    struct Variant
    {
        QString name;
        std::function<double(int round)> run; // returns the timed milliseconds
        Figures figures;
        qint64 rows = 0;
    };
    struct Workload
    {
        QString name;
        QVector<Variant> variants;
    };

    // Runs every variant reps times (after one untimed warm-up round when asked),
    // rotating the order from round to round.
    void measure(Workload &w, int reps, bool warmUp);
    void printWorkload(const Workload &w);
    double ratio(const Workload &w, int baseline) const;
    void check(bool ok, const QString &what);

    // Untimed helpers.
    void wipe();
    qint64 countRows(const char *table);
    quint64 postsContentChecksum();
    void insertPostsDirect(const QVector<PostInput> &in);
    QList<Post *> makePosts(const QVector<PostInput> &in, bool append);
    static void dispatchDeletes();
    bool sqliteExec(const char *sql);

    // Workloads.
    void insertWorkload(int reps, int n);
    void loadWorkload(int reps, int n, int memoryRounds);
    void joinWorkload(int reps, int posts, int commentsPerPost, int memoryRounds);
    void updateWorkload(int reps, int n);
    void scalingWorkload(int reps, const QVector<int> &sizes);
    // Peak memory of the library's read against the hand-written one, each returning
    // the number of rows it holds.
    void memoryFigures(const QString &name, int rounds, const std::function<qint64()> &lib,
                       const std::function<qint64()> &hand);

    // The reads that the memory figures repeat in child processes.
    QList<Post *> handLoad();
    QList<Post *> handJoin(QList<QObject *> *keep);
    static quint64 postsChecksum(const QList<Post *> &posts);
    static quint64 graphChecksum(const QList<Post *> &posts, int *comments);

    QTemporaryDir dir;
    WeblogDatabase *db = nullptr;
    QSqlDatabase sql;
    sqlite3 *handle = nullptr;
    Orv::SqlGeneratorBase *gen = nullptr;
    QString postsTable;
    QString selectText;
    QString joinText;

    QStringList failures;
    QHash<QString, double> ratios;
    QHash<QString, double> otherRatios;
    QStringList memory;
    double memoryRatio = 0;
    QString scaling;
};

void Bench::check(bool ok, const QString &what)
{
    if (!ok) {
        failures << what;
        std::printf("check failed: %s\n", qPrintable(what));
    }
}

bool Bench::setUp()
{
    qRegisterMetaType<Post *>();
    qRegisterMetaType<Comment *>();
    qRegisterMetaType<User *>();
    qRegisterMetaType<Score *>();
    qRegisterMetaType<WeblogDatabase *>();

    if (!dir.isValid()) {
        std::printf("cannot create a temporary directory\n");
        return false;
    }
    db = new WeblogDatabase;
    db->setDriver(QStringLiteral("QSQLITE"));
    db->setDatabaseName(dir.filePath(QStringLiteral("bench.sqlite")));
    if (!db->open()) {
        std::printf("cannot open the weblog database\n");
        return false;
    }
    sql = db->database();
    gen = db->sqlGenertor();
    postsTable = db->tableName(QStringLiteral("Post"));

    // The driver links the same shared engine as this program; its handle lets the
    // C baselines run on the very connection the library uses.
    const QVariant h = sql.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle = *static_cast<sqlite3 *const *>(h.constData());
    if (!handle) {
        std::printf("the SQLite driver gives no engine handle\n");
        return false;
    }

    Orv::RelationModel *rel = db->model().relationByClassNames(QStringLiteral("Post"),
                                                               QStringLiteral("Comment"));
    if (!rel) {
        std::printf("no relation between Post and Comment in the model\n");
        return false;
    }
    selectText = gen->selectCommand(postsTable, Orv::PhraseList(), Orv::ConditionalPhrase(),
                                    Orv::PhraseList(), QList<Orv::RelationModel *>(), -1, -1);
    joinText = gen->selectCommand(postsTable, Orv::PhraseList(), Orv::ConditionalPhrase(),
                                  Orv::PhraseList(), QList<Orv::RelationModel *>() << rel, -1, -1);
    return true;
}

bool Bench::sqliteExec(const char *text)
{
    char *err = nullptr;
    if (sqlite3_exec(handle, text, nullptr, nullptr, &err) != SQLITE_OK) {
        check(false, QStringLiteral("%1: %2").arg(QLatin1String(text), QLatin1String(err)));
        sqlite3_free(err);
        return false;
    }
    return true;
}

void Bench::wipe()
{
    sqliteExec("DELETE FROM comments");
    sqliteExec("DELETE FROM scores");
    sqliteExec("DELETE FROM posts");
}

qint64 Bench::countRows(const char *table)
{
    sqlite3_stmt *st = nullptr;
    const std::string text = std::string("SELECT COUNT(*) FROM ") + table;
    qint64 n = -1;
    if (sqlite3_prepare_v2(handle, text.c_str(), -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

quint64 Bench::postsContentChecksum()
{
    sqlite3_stmt *st = nullptr;
    quint64 sum = 0;
    if (sqlite3_prepare_v2(handle, "SELECT title, saveDate, body, isPublic FROM posts", -1, &st,
                           nullptr) != SQLITE_OK)
        return 0;
    auto text = [st](int i) {
        const unsigned char *t = sqlite3_column_text(st, i);
        return t ? std::string(reinterpret_cast<const char *>(t), sqlite3_column_bytes(st, i))
                 : std::string();
    };
    while (sqlite3_step(st) == SQLITE_ROW)
        sum += postHash(0, text(0), text(1), text(2), sqlite3_column_int(st, 3) != 0);
    sqlite3_finalize(st);
    return sum;
}

void Bench::insertPostsDirect(const QVector<PostInput> &in)
{
    sqlite3_stmt *st = nullptr;
    sqliteExec("BEGIN");
    sqlite3_prepare_v2(handle,
                       "INSERT INTO posts (title, saveDate, body, isPublic) VALUES (?1, ?2, ?3, ?4)",
                       -1, &st, nullptr);
    for (const PostInput &p : in) {
        sqlite3_bind_text(st, 1, p.titleU8.data(), int(p.titleU8.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, p.dateU8.data(), int(p.dateU8.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, p.bodyU8.data(), int(p.bodyU8.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 4, p.isPublic ? 1 : 0);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqliteExec("COMMIT");
}

QList<Post *> Bench::makePosts(const QVector<PostInput> &in, bool append)
{
    QList<Post *> list;
    list.reserve(in.size());
    for (const PostInput &i : in) {
        auto *p = new Post;
        p->setTitle(i.title);
        p->setSaveDate(i.saveDate);
        p->setBody(i.body);
        p->setPublic(i.isPublic);
        if (append)
            db->posts()->append(p);
        list.append(p);
    }
    return list;
}

void Bench::dispatchDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Bench::measure(Workload &w, int reps, bool warmUp)
{
    const int k = w.variants.size();
    for (int round = warmUp ? -1 : 0; round < reps; ++round) {
        for (int j = 0; j < k; ++j) {
            Variant &v = w.variants[(j + qMax(round, 0)) % k];
            const double ms = v.run(round);
            if (round >= 0)
                v.figures.ms.append(ms);
        }
    }
}

double Bench::ratio(const Workload &w, int baseline) const
{
    const double lib = w.variants.at(0).figures.median();
    return lib > 0 ? w.variants.at(baseline).figures.median() / lib : 0;
}

void Bench::printWorkload(const Workload &w)
{
    for (int i = 0; i < w.variants.size(); ++i) {
        const Variant &v = w.variants.at(i);
        const double med = v.figures.median();
        const QString r = i == 0 ? QStringLiteral("-") : QString::number(ratio(w, i), 'f', 2);
        std::printf("%-10s %-44s %7lld %10.1f %10.1f %10.1f %9.2f %6s\n", qPrintable(w.name),
                    qPrintable(v.name), static_cast<long long>(v.rows), med, v.figures.min(),
                    v.figures.max(), v.rows ? med * 1000.0 / v.rows : 0.0, qPrintable(r));
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------
// insert

void Bench::insertWorkload(int reps, int n)
{
    const QVector<PostInput> in = makeInputs(n);
    const quint64 expected = inputContentChecksum(in);

    // The statements the generator writes for exactly these rows.
    QStringList texts;
    {
        const QList<Post *> posts = makePosts(in, false);
        for (Post *p : posts)
            texts << gen->saveRecord(p, postsTable);
        qDeleteAll(posts);
    }

    auto verify = [this, n, expected](const QString &who, const QSet<qint64> &keys) {
        check(keys.size() == n && !keys.contains(0),
              QStringLiteral("insert/%1: %2 distinct keys read back for %3 rows")
                  .arg(who).arg(keys.size()).arg(n));
        check(countRows("posts") == n, QStringLiteral("insert/%1: row count").arg(who));
        check(postsContentChecksum() == expected,
              QStringLiteral("insert/%1: stored values differ").arg(who));
    };

    Workload w;
    w.name = QStringLiteral("insert");

    Variant lib;
    lib.name = QStringLiteral("library: saveChanges(false)");
    lib.rows = n;
    lib.run = [this, &in, n, verify](int) {
        wipe();
        const QList<Post *> posts = makePosts(in, true);
        QElapsedTimer t;
        t.start();
        const int affected = db->saveChanges(false);
        const double ms = t.nsecsElapsed() / 1e6;
        check(affected == n, QStringLiteral("insert/library: saveChanges gave %1").arg(affected));
        QSet<qint64> keys;
        for (Post *p : posts)
            keys.insert(p->id());
        verify(QStringLiteral("library"), keys);
        qDeleteAll(posts);
        return ms;
    };
    w.variants << lib;

    Variant a;
    a.name = QStringLiteral("(a) generator texts, QSqlQuery::exec");
    a.rows = n;
    a.run = [this, &texts, verify](int) {
        wipe();
        QSet<qint64> keys;
        QElapsedTimer t;
        t.start();
        sql.transaction();
        QSqlQuery q(sql);
        for (const QString &s : texts) {
            q.exec(s);
            keys.insert(q.lastInsertId().toLongLong());
        }
        sql.commit();
        const double ms = t.nsecsElapsed() / 1e6;
        verify(QStringLiteral("(a)"), keys);
        return ms;
    };
    w.variants << a;

    Variant b;
    b.name = QStringLiteral("(b) prepared QSqlQuery, bound values");
    b.rows = n;
    b.run = [this, &in, verify](int) {
        wipe();
        QSet<qint64> keys;
        QElapsedTimer t;
        t.start();
        sql.transaction();
        QSqlQuery q(sql);
        q.prepare(QStringLiteral("INSERT INTO posts (title, saveDate, body, isPublic) "
                                 "VALUES (?, ?, ?, ?)"));
        for (const PostInput &p : in) {
            q.bindValue(0, p.title);
            q.bindValue(1, p.dateText);
            q.bindValue(2, p.body);
            q.bindValue(3, p.isPublic);
            q.exec();
            keys.insert(q.lastInsertId().toLongLong());
        }
        sql.commit();
        const double ms = t.nsecsElapsed() / 1e6;
        verify(QStringLiteral("(b)"), keys);
        return ms;
    };
    w.variants << b;

    Variant c;
    c.name = QStringLiteral("(c) sqlite3 C API, prepared");
    c.rows = n;
    c.run = [this, &in, verify](int) {
        wipe();
        QSet<qint64> keys;
        QElapsedTimer t;
        t.start();
        sqliteExec("BEGIN");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(handle,
                           "INSERT INTO posts (title, saveDate, body, isPublic) "
                           "VALUES (?1, ?2, ?3, ?4)",
                           -1, &st, nullptr);
        for (const PostInput &p : in) {
            sqlite3_bind_text(st, 1, p.titleU8.data(), int(p.titleU8.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, p.dateU8.data(), int(p.dateU8.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, p.bodyU8.data(), int(p.bodyU8.size()), SQLITE_STATIC);
            sqlite3_bind_int(st, 4, p.isPublic ? 1 : 0);
            sqlite3_step(st);
            keys.insert(sqlite3_last_insert_rowid(handle));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqliteExec("COMMIT");
        const double ms = t.nsecsElapsed() / 1e6;
        verify(QStringLiteral("(c)"), keys);
        return ms;
    };
    w.variants << c;

    measure(w, reps, true);
    printWorkload(w);
    ratios[QStringLiteral("insert")] = ratio(w, 1);
    otherRatios[QStringLiteral("insertprepared")] = ratio(w, 2);
    otherRatios[QStringLiteral("insertcapi")] = ratio(w, 3);
    wipe();
}

// ---------------------------------------------------------------------------------
// load

quint64 Bench::postsChecksum(const QList<Post *> &posts)
{
    quint64 sum = 0;
    for (const Post *p : posts)
        sum += postHash(p);
    return sum;
}

QList<Post *> Bench::handLoad()
{
    QList<Post *> list;
    QSqlQuery q(sql);
    q.setForwardOnly(true);
    q.exec(selectText);
    const QSqlRecord r = q.record();
    const int iId = r.indexOf(QStringLiteral("posts.id"));
    const int iTitle = r.indexOf(QStringLiteral("posts.title"));
    const int iDate = r.indexOf(QStringLiteral("posts.saveDate"));
    const int iBody = r.indexOf(QStringLiteral("posts.body"));
    const int iPublic = r.indexOf(QStringLiteral("posts.isPublic"));
    while (q.next()) {
        auto *p = new Post;
        p->setId(q.value(iId).toInt());
        p->setTitle(q.value(iTitle).toString());
        p->setSaveDate(q.value(iDate).toDateTime());
        p->setBody(q.value(iBody).toString());
        p->setPublic(q.value(iPublic).toBool());
        list.append(p);
    }
    return list;
}

void Bench::loadWorkload(int reps, int n, int memoryRounds)
{
    wipe();
    insertPostsDirect(makeInputs(n));

    struct PostRow
    {
        int id;
        QString title;
        QDateTime saveDate;
        QString body;
        bool isPublic;
    };
    struct CPostRow
    {
        int id;
        std::string title, saveDate, body;
        bool isPublic;
    };

    auto expected = std::make_shared<quint64>(0);
    auto haveExpected = std::make_shared<bool>(false);
    auto verify = [this, n, expected, haveExpected](const QString &who, qint64 rows,
                                                    quint64 sum) {
        check(rows == n, QStringLiteral("load/%1: %2 rows for %3").arg(who).arg(rows).arg(n));
        if (!*haveExpected) {
            *expected = sum;
            *haveExpected = true;
        }
        check(sum == *expected, QStringLiteral("load/%1: checksum differs").arg(who));
    };

    Workload w;
    w.name = QStringLiteral("load");

    Variant lib;
    lib.name = QStringLiteral("library: query()->toList()");
    lib.rows = n;
    lib.run = [this, verify](int) {
        QElapsedTimer t;
        t.start();
        const QList<Post *> list = db->posts()->query()->toList();
        const double ms = t.nsecsElapsed() / 1e6;
        check(std::all_of(list.begin(), list.end(),
                          [](const Post *p) {
                              return p->status() == Orv::Table::FeatchedFromDB
                                  && p->changedProperties().isEmpty();
                          }),
              QStringLiteral("load/library: rows not clean after loading"));
        verify(QStringLiteral("library"), list.size(), postsChecksum(list));
        dispatchDeletes();
        return ms;
    };
    w.variants << lib;

    Variant a;
    a.name = QStringLiteral("(a) QSqlQuery loop into Post objects");
    a.rows = n;
    a.run = [this, verify](int) {
        QElapsedTimer t;
        t.start();
        const QList<Post *> list = handLoad();
        const double ms = t.nsecsElapsed() / 1e6;
        verify(QStringLiteral("(a)"), list.size(), postsChecksum(list));
        qDeleteAll(list);
        return ms;
    };
    w.variants << a;

    Variant b;
    b.name = QStringLiteral("(b) QSqlQuery loop into plain structs");
    b.rows = n;
    b.run = [this, verify](int) {
        QElapsedTimer t;
        t.start();
        QVector<PostRow> rows;
        QSqlQuery q(sql);
        q.setForwardOnly(true);
        q.exec(selectText);
        const QSqlRecord r = q.record();
        const int iId = r.indexOf(QStringLiteral("posts.id"));
        const int iTitle = r.indexOf(QStringLiteral("posts.title"));
        const int iDate = r.indexOf(QStringLiteral("posts.saveDate"));
        const int iBody = r.indexOf(QStringLiteral("posts.body"));
        const int iPublic = r.indexOf(QStringLiteral("posts.isPublic"));
        while (q.next()) {
            rows.append(PostRow{ q.value(iId).toInt(), q.value(iTitle).toString(),
                                 q.value(iDate).toDateTime(), q.value(iBody).toString(),
                                 q.value(iPublic).toBool() });
        }
        const double ms = t.nsecsElapsed() / 1e6;
        quint64 sum = 0;
        for (const PostRow &p : qAsConst(rows))
            sum += postHash(p.id, p.title, p.saveDate.toString(Qt::ISODate), p.body, p.isPublic);
        verify(QStringLiteral("(b)"), rows.size(), sum);
        return ms;
    };
    w.variants << b;

    Variant c;
    c.name = QStringLiteral("(c) sqlite3 C API into plain structs");
    c.rows = n;
    c.run = [this, verify](int) {
        QElapsedTimer t;
        t.start();
        std::vector<CPostRow> rows;
        const QByteArray text = selectText.toUtf8();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(handle, text.constData(), text.size(), &st, nullptr);
        int iId = -1, iTitle = -1, iDate = -1, iBody = -1, iPublic = -1;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const char *name = sqlite3_column_name(st, i);
            if (!qstrcmp(name, "posts.id"))
                iId = i;
            else if (!qstrcmp(name, "posts.title"))
                iTitle = i;
            else if (!qstrcmp(name, "posts.saveDate"))
                iDate = i;
            else if (!qstrcmp(name, "posts.body"))
                iBody = i;
            else if (!qstrcmp(name, "posts.isPublic"))
                iPublic = i;
        }
        auto column = [st](int i) {
            const unsigned char *s = sqlite3_column_text(st, i);
            return s ? std::string(reinterpret_cast<const char *>(s), sqlite3_column_bytes(st, i))
                     : std::string();
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows.push_back(CPostRow{ sqlite3_column_int(st, iId), column(iTitle), column(iDate),
                                     column(iBody), sqlite3_column_int(st, iPublic) != 0 });
        }
        sqlite3_finalize(st);
        const double ms = t.nsecsElapsed() / 1e6;
        quint64 sum = 0;
        for (const CPostRow &p : rows)
            sum += postHash(p.id, p.title, p.saveDate, p.body, p.isPublic);
        verify(QStringLiteral("(c)"), qint64(rows.size()), sum);
        return ms;
    };
    w.variants << c;

    measure(w, reps, true);
    printWorkload(w);
    ratios[QStringLiteral("load")] = ratio(w, 1);
    ratios[QStringLiteral("loadstructs")] = ratio(w, 2);
    otherRatios[QStringLiteral("loadcapi")] = ratio(w, 3);

    if (memoryRounds > 0) {
        memoryFigures(QStringLiteral("load"), memoryRounds,
                      [this] {
                          const QList<Post *> list = db->posts()->query()->toList();
                          return qint64(list.size());
                      },
                      [this] { return qint64(handLoad().size()); });
    }
}

// ---------------------------------------------------------------------------------
// join

quint64 Bench::graphChecksum(const QList<Post *> &posts, int *comments)
{
    quint64 sum = 0;
    *comments = 0;
    for (const Post *p : posts) {
        sum += postHash(p);
        const QList<Comment *> cs = p->comments()->toList();
        *comments += cs.size();
        for (const Comment *c : cs)
            sum += commentHash(c, c->post() ? c->post()->id() : -1);
    }
    return sum;
}

QList<Post *> Bench::handJoin(QList<QObject *> *keep)
{
    QSqlQuery q(sql);
    q.setForwardOnly(true);
    q.exec(joinText);
    const QSqlRecord r = q.record();
    const int pId = r.indexOf(QStringLiteral("posts.id"));
    const int pTitle = r.indexOf(QStringLiteral("posts.title"));
    const int pDate = r.indexOf(QStringLiteral("posts.saveDate"));
    const int pBody = r.indexOf(QStringLiteral("posts.body"));
    const int pPublic = r.indexOf(QStringLiteral("posts.isPublic"));
    const int cId = r.indexOf(QStringLiteral("comments.id"));
    const int cMessage = r.indexOf(QStringLiteral("comments.message"));
    const int cDate = r.indexOf(QStringLiteral("comments.saveDate"));
    const int cPoint = r.indexOf(QStringLiteral("comments.point"));
    const int cPostId = r.indexOf(QStringLiteral("comments.postId"));
    const int cAuthorId = r.indexOf(QStringLiteral("comments.authorId"));

    QHash<int, Post *> byId;
    QList<Post *> posts;
    while (q.next()) {
        const int id = q.value(pId).toInt();
        Post *p = byId.value(id);
        if (!p) {
            p = new Post;
            p->setId(id);
            p->setTitle(q.value(pTitle).toString());
            p->setSaveDate(q.value(pDate).toDateTime());
            p->setBody(q.value(pBody).toString());
            p->setPublic(q.value(pPublic).toBool());
            byId.insert(id, p);
            posts.append(p);
            keep->append(p);
        }
        auto *c = new Comment;
        c->setId(q.value(cId).toUuid());
        c->setMessage(q.value(cMessage).toString());
        c->setSaveDate(q.value(cDate).toDateTime());
        c->setPoint(q.value(cPoint).toDouble());
        c->setPostId(q.value(cPostId).toInt());
        c->setAuthorId(q.value(cAuthorId).toUuid());
        c->setPost(p);
        p->comments()->append(c);
        keep->append(c);
    }
    return posts;
}

void Bench::joinWorkload(int reps, int postCount, int commentsPerPost, int memoryRounds)
{
    wipe();
    insertPostsDirect(makeInputs(postCount));
    {
        // Comments grouped by post, as an application adding them post by post would.
        sqlite3_stmt *ids = nullptr;
        sqlite3_prepare_v2(handle, "SELECT id FROM posts ORDER BY id", -1, &ids, nullptr);
        std::vector<int> postIds;
        while (sqlite3_step(ids) == SQLITE_ROW)
            postIds.push_back(sqlite3_column_int(ids, 0));
        sqlite3_finalize(ids);

        sqliteExec("BEGIN");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(handle,
                           "INSERT INTO comments (id, message, saveDate, point, postId) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)",
                           -1, &st, nullptr);
        const QDateTime base(QDate(2022, 5, 6), QTime(7, 8, 9));
        int k = 0;
        for (int postId : postIds) {
            for (int j = 0; j < commentsPerPost; ++j, ++k) {
                const std::string id = QUuid::createUuid().toString().toStdString();
                const std::string msg =
                    QStringLiteral("Comment %1 on post %2").arg(j).arg(postId).toStdString();
                const std::string date = base.addSecs(k).toString(Qt::ISODate).toStdString();
                sqlite3_bind_text(st, 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, msg.data(), int(msg.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, date.data(), int(date.size()), SQLITE_TRANSIENT);
                sqlite3_bind_double(st, 4, j + 0.5);
                sqlite3_bind_int(st, 5, postId);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
        sqliteExec("COMMIT");
    }
    const int expectedComments = postCount * commentsPerPost;

    auto expected = std::make_shared<quint64>(0);
    auto haveExpected = std::make_shared<bool>(false);
    auto verify = [this, postCount, expectedComments, expected, haveExpected](
                      const QString &who, const QList<Post *> &posts) {
        int comments = 0;
        const quint64 sum = graphChecksum(posts, &comments);
        check(posts.size() == postCount && comments == expectedComments,
              QStringLiteral("join/%1: %2 posts with %3 comments, expected %4 with %5")
                  .arg(who).arg(posts.size()).arg(comments).arg(postCount).arg(expectedComments));
        if (!*haveExpected) {
            *expected = sum;
            *haveExpected = true;
        }
        check(sum == *expected, QStringLiteral("join/%1: checksum differs").arg(who));
    };

    Workload w;
    w.name = QStringLiteral("join");

    Variant lib;
    lib.name = QStringLiteral("library: query()->join<Comment>()->toList()");
    lib.rows = expectedComments;
    lib.run = [this, verify](int) {
        QElapsedTimer t;
        t.start();
        const QList<Post *> list = db->posts()->query()->join<Comment>()->toList();
        const double ms = t.nsecsElapsed() / 1e6;
        verify(QStringLiteral("library"), list);
        dispatchDeletes();
        return ms;
    };
    w.variants << lib;

    Variant hand;
    hand.name = QStringLiteral("QSqlQuery loop building the same graph");
    hand.rows = expectedComments;
    hand.run = [this, verify](int) {
        QList<QObject *> keep;
        QElapsedTimer t;
        t.start();
        const QList<Post *> posts = handJoin(&keep);
        const double ms = t.nsecsElapsed() / 1e6;
        verify(QStringLiteral("hand-written"), posts);
        qDeleteAll(keep);
        return ms;
    };
    w.variants << hand;

    measure(w, reps, true);
    printWorkload(w);
    ratios[QStringLiteral("join")] = ratio(w, 1);

    if (memoryRounds > 0) {
        memoryFigures(QStringLiteral("join"), memoryRounds,
                      [this] {
                          const QList<Post *> list =
                              db->posts()->query()->join<Comment>()->toList();
                          int comments = 0;
                          for (const Post *p : list)
                              comments += p->comments()->length();
                          return qint64(comments);
                      },
                      [this] {
                          QList<QObject *> keep;
                          int comments = 0;
                          for (const Post *p : handJoin(&keep))
                              comments += p->comments()->length();
                          return qint64(comments);
                      });
    }
}

// ---------------------------------------------------------------------------------
// update

void Bench::updateWorkload(int reps, int n)
{
    wipe();
    insertPostsDirect(makeInputs(n));

    // Every run writes titles of its own. Were two runs to write the same ones, the
    // second would rewrite equal rows, which SQLite does without touching a page, and
    // whichever variant ran second in a round would look faster.
    int runs = 0;

    // Every title in the table must be the one of this run.
    auto verify = [this, n](const QString &who, int run, qint64 affected) {
        check(affected == n, QStringLiteral("update/%1: %2 rows affected for %3")
                                 .arg(who).arg(affected).arg(n));
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(handle, "SELECT id, title FROM posts", -1, &st, nullptr);
        int rows = 0, wrong = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            const QString title = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                sqlite3_column_bytes(st, 1));
            if (title != updatedTitle(sqlite3_column_int(st, 0), run))
                ++wrong;
        }
        sqlite3_finalize(st);
        check(rows == n && wrong == 0, QStringLiteral("update/%1: %2 of %3 rows not updated")
                                           .arg(who).arg(wrong).arg(rows));
    };

    Workload w;
    w.name = QStringLiteral("update");

    Variant lib;
    lib.name = QStringLiteral("library: setTitle() + saveChanges(false)");
    lib.rows = n;
    lib.run = [this, verify, &runs](int) {
        const int run = ++runs;
        const QList<Post *> list = db->posts()->query()->toList();
        for (Post *p : list)
            p->setTitle(updatedTitle(p->id(), run));
        QElapsedTimer t;
        t.start();
        const int affected = db->saveChanges(false);
        const double ms = t.nsecsElapsed() / 1e6;
        check(std::all_of(list.begin(), list.end(),
                          [](const Post *p) { return p->status() == Orv::Table::FeatchedFromDB; }),
              QStringLiteral("update/library: rows not saved"));
        dispatchDeletes();
        verify(QStringLiteral("library"), run, affected);
        return ms;
    };
    w.variants << lib;

    Variant hand;
    hand.name = QStringLiteral("generator texts, QSqlQuery::exec");
    hand.rows = n;
    hand.run = [this, verify, &runs](int) {
        const int run = ++runs;
        QStringList texts;
        {
            const QList<Post *> list = db->posts()->query()->toList();
            for (Post *p : list) {
                p->setTitle(updatedTitle(p->id(), run));
                texts << gen->saveRecord(p, postsTable);
            }
            // The rows go before anything else saves them.
            dispatchDeletes();
        }
        qint64 affected = 0;
        QElapsedTimer t;
        t.start();
        sql.transaction();
        QSqlQuery q(sql);
        for (const QString &s : qAsConst(texts)) {
            q.exec(s);
            affected += q.numRowsAffected();
        }
        sql.commit();
        const double ms = t.nsecsElapsed() / 1e6;
        verify(QStringLiteral("baseline"), run, affected);
        return ms;
    };
    w.variants << hand;

    measure(w, reps, true);
    printWorkload(w);
    ratios[QStringLiteral("update")] = ratio(w, 1);
}

// ---------------------------------------------------------------------------------
// scaling

void Bench::scalingWorkload(int reps, const QVector<int> &sizes)
{
    QVector<double> insertPerRow, loadPerRow, insertBasePerRow, loadBasePerRow;
    for (int n : sizes) {
        const QVector<PostInput> in = makeInputs(n);
        QStringList texts;
        {
            const QList<Post *> posts = makePosts(in, false);
            for (Post *p : posts)
                texts << gen->saveRecord(p, postsTable);
            qDeleteAll(posts);
        }

        Workload ins;
        ins.name = QStringLiteral("insert-%1").arg(n);
        Variant lib;
        lib.name = QStringLiteral("library: saveChanges(false)");
        lib.rows = n;
        lib.run = [this, &in, n](int) {
            wipe();
            const QList<Post *> posts = makePosts(in, true);
            QElapsedTimer t;
            t.start();
            const int affected = db->saveChanges(false);
            const double ms = t.nsecsElapsed() / 1e6;
            check(affected == n && countRows("posts") == n,
                  QStringLiteral("scaling/insert %1: %2 rows saved").arg(n).arg(affected));
            qDeleteAll(posts);
            return ms;
        };
        ins.variants << lib;
        Variant a;
        a.name = QStringLiteral("(a) generator texts, QSqlQuery::exec");
        a.rows = n;
        a.run = [this, &texts, n](int) {
            wipe();
            QElapsedTimer t;
            t.start();
            sql.transaction();
            QSqlQuery q(sql);
            for (const QString &s : texts) {
                q.exec(s);
                q.lastInsertId();
            }
            sql.commit();
            const double ms = t.nsecsElapsed() / 1e6;
            check(countRows("posts") == n, QStringLiteral("scaling/insert %1: (a) row count").arg(n));
            return ms;
        };
        ins.variants << a;
        measure(ins, reps, false);
        printWorkload(ins);

        // The table now holds the n rows of the last insert.
        Workload load;
        load.name = QStringLiteral("load-%1").arg(n);
        Variant llib;
        llib.name = QStringLiteral("library: query()->toList()");
        llib.rows = n;
        llib.run = [this, n](int) {
            QElapsedTimer t;
            t.start();
            const int rows = db->posts()->query()->toList().size();
            const double ms = t.nsecsElapsed() / 1e6;
            check(rows == n, QStringLiteral("scaling/load %1: %2 rows").arg(n).arg(rows));
            dispatchDeletes();
            return ms;
        };
        load.variants << llib;
        Variant la;
        la.name = QStringLiteral("(a) QSqlQuery loop into Post objects");
        la.rows = n;
        la.run = [this, n](int) {
            QElapsedTimer t;
            t.start();
            const QList<Post *> list = handLoad();
            const double ms = t.nsecsElapsed() / 1e6;
            check(list.size() == n, QStringLiteral("scaling/load %1: (a) rows").arg(n));
            qDeleteAll(list);
            return ms;
        };
        load.variants << la;
        measure(load, reps, false);
        printWorkload(load);

        insertPerRow << ins.variants.at(0).figures.median() / n;
        insertBasePerRow << ins.variants.at(1).figures.median() / n;
        loadPerRow << load.variants.at(0).figures.median() / n;
        loadBasePerRow << load.variants.at(1).figures.median() / n;
        wipe();
    }

    // Flat: the largest size costs at most 1.25 times the middle one per row.
    if (sizes.size() >= 3) {
        const int mid = sizes.size() / 2, last = sizes.size() - 1;
        const double fi = insertPerRow.at(last) / insertPerRow.at(mid);
        const double fl = loadPerRow.at(last) / loadPerRow.at(mid);
        scaling = QStringLiteral(
                      "scaling: per-row time at %1 rows / at %2 rows: insert %3 (baseline (a) %4), "
                      "load %5 (baseline (a) %6); limit 1.25: %7")
                      .arg(sizes.at(last)).arg(sizes.at(mid))
                      .arg(fi, 0, 'f', 2).arg(insertBasePerRow.at(last) / insertBasePerRow.at(mid), 0, 'f', 2)
                      .arg(fl, 0, 'f', 2).arg(loadBasePerRow.at(last) / loadBasePerRow.at(mid), 0, 'f', 2)
                      .arg(fi <= 1.25 && fl <= 1.25 ? QStringLiteral("flat") : QStringLiteral("NOT flat"));
    }
}

// ---------------------------------------------------------------------------------
// memory

void Bench::memoryFigures(const QString &name, int rounds, const std::function<qint64()> &lib,
                          const std::function<qint64()> &hand)
{
    QVector<double> libKb, handKb;
    qint64 libRows = 0, handRows = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int j = 0; j < 2; ++j) {
            const bool isLib = (j + round) % 2 == 0;
            const MemoryFigure m = measureInChild(isLib ? lib : hand);
            if (m.peakKb < 0) {
                check(false, QStringLiteral("memory/%1: child measurement failed").arg(name));
                return;
            }
            (isLib ? libKb : handKb) << double(m.peakKb);
            (isLib ? libRows : handRows) = m.rows;
        }
    }
    check(libRows == handRows && libRows > 0,
          QStringLiteral("memory/%1: %2 rows held by the library, %3 by the loop")
              .arg(name).arg(libRows).arg(handRows));
    auto median = [](QVector<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const double l = median(libKb), h = median(handKb);
    const double r = h > 0 ? l / h : 0;
    memory << QStringLiteral("%1 %2 %3 %4 %5 %6")
                  .arg(name, -10)
                  .arg(libRows, 7)
                  .arg(l * 1024.0 / qMax<qint64>(libRows, 1), 14, 'f', 0)
                  .arg(h * 1024.0 / qMax<qint64>(handRows, 1), 16, 'f', 0)
                  .arg(l / 1024.0, 0, 'f', 1)
                  .arg(r, 8, 'f', 2);
    memoryRatio = qMax(memoryRatio, r);
}

// ---------------------------------------------------------------------------------

int Bench::run(const Options &o)
{
    std::printf("orvbench: Orv against hand-written code on the same SQLite connection\n");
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

    std::printf("%-10s %-44s %7s %10s %10s %10s %9s %6s\n", "workload", "variant", "rows",
                "median", "min", "max", "us/row", "ratio");

    if (o.workloads.contains(QLatin1String("insert")))
        insertWorkload(o.reps, o.rows);
    if (o.workloads.contains(QLatin1String("load")))
        loadWorkload(o.reps, o.rows, o.memoryRounds);
    if (o.workloads.contains(QLatin1String("update")))
        updateWorkload(o.reps, o.rows);
    if (o.workloads.contains(QLatin1String("join")))
        joinWorkload(o.reps, o.rows / 10, 5, o.memoryRounds);
    if (o.workloads.contains(QLatin1String("scaling")))
        scalingWorkload(o.reps, o.scalingSizes);
    wipe();

    if (!memory.isEmpty()) {
        std::printf("\n%-10s %7s %14s %16s %8s %8s\n", "memory", "rows", "library B/row",
                    "hand loop B/row", "lib MiB", "ratio");
        for (const QString &line : qAsConst(memory))
            std::printf("%s\n", qPrintable(line));
    }
    if (!scaling.isEmpty())
        std::printf("\n%s\n", qPrintable(scaling));

    std::printf("\n%s\n", failures.isEmpty()
                              ? "checks: row counts and checksums agree for library and baselines"
                              : qPrintable(QStringLiteral("checks: %1 FAILED").arg(failures.size())));

    auto fmt = [](const QHash<QString, double> &h, const QStringList &keys) {
        QStringList parts;
        for (const QString &k : keys)
            if (h.contains(k))
                parts << QStringLiteral("%1=%2").arg(k).arg(h.value(k), 0, 'f', 2);
        return parts.join(QLatin1Char(' '));
    };
    std::printf("other ratios (no targets): %s\n",
                qPrintable(fmt(otherRatios, { QStringLiteral("insertprepared"),
                                              QStringLiteral("insertcapi"),
                                              QStringLiteral("loadcapi") })));
    if (memoryRatio > 0)
        ratios[QStringLiteral("memory")] = memoryRatio;
    std::printf("ratios: %s\n",
                qPrintable(fmt(ratios, { QStringLiteral("insert"), QStringLiteral("load"),
                                         QStringLiteral("loadstructs"), QStringLiteral("join"),
                                         QStringLiteral("update"), QStringLiteral("memory") })));
    std::fflush(stdout);
    return failures.isEmpty() ? 0 : 1;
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
        "Measures Orv against hand-written Qt SQL and sqlite3 code on one SQLite file."));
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
        QStringLiteral("Comma-separated workloads: insert,load,update,join,scaling,memory."),
        QStringLiteral("list"), QStringLiteral("insert,load,update,join,scaling,memory"));
    const QCommandLineOption sizesOption(QStringLiteral("scaling-sizes"),
                                         QStringLiteral("Row counts of the scaling workload."),
                                         QStringLiteral("list"),
                                         QStringLiteral("2000,20000,200000"));
    parser.addOptions({ repsOption, rowsOption, onlyOption, sizesOption });
    parser.process(app);

    Options o;
    o.reps = qMax(1, parser.value(repsOption).toInt());
    o.rows = qMax(10, parser.value(rowsOption).toInt());
    o.workloads = parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    o.memoryRounds = o.workloads.contains(QLatin1String("memory")) ? 3 : 0;
    for (const QString &s : parser.value(sizesOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        o.scalingSizes << qMax(10, s.toInt());

    Bench bench;
    if (!bench.setUp())
        return 2;
    return bench.run(o);
}
