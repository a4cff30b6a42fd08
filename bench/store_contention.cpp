// Ten sessions in ten processes writing one data folder at once for 30 s: short
// write transactions, some under a header lock, with no pause and with a 50 ms pause.
// Reports the wait for each write (p50, p99, max), the work of each process, and
// checks the counts and sums at the end. Run by hand: build/bench/store_contention
#include "platform/store/alias.h"
#include "platform/store/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace qv;

namespace {

// The workers take ids 0 to 9, and the set-up appends one time_pri row for each of them. Worker id
// works on record id + 1, so the count of header rows and the count of processes must stay equal.
constexpr int Processes = 10;
constexpr int Seconds = 30;

// A worker: writes until the time is up; prints "<done> <errors> <waits in us ...>".
int worker(const QString& prog, const QString& data, int id, int pauseMs) {
    Database db;
    db.openProgram(prog);
    db.attachData(data);
    Alias header(db, QStringLiteral("time_pri"));
    Alias lines(db, QStringLiteral("time_sec"));
    header.go(id + 1);
    const QString emp = QStringLiteral("E%1").arg(id);
    QList<qint64> waits;
    int done = 0, errors = 0;
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < Seconds * 1000) {
        QElapsedTimer t;
        t.start();
        try {
            // Rounds 0, 5, 10 and so on take the header lock first. The test uses done, which a
            // failure leaves unchanged, so a failed locked round is followed by another locked
            // one.
            const bool locked = done % 5 == 0;
            const QString lock = QStringLiteral("time_pri:%1").arg(id + 1);
            if (locked && !db.tryLock(lock, 1000)) {
                // A lock that is not obtained counts as an error and adds no wait. The continue
                // also skips the pause, so the next try follows at once.
                ++errors;
                continue;
            }
            WriteTransaction tx(db, locked ? lock : QString());
            lines.append({{QStringLiteral("emp_code"), emp}, {QStringLiteral("tim_mon"), 1}});
            // The hours are read and replaced inside the same write transaction as the appended
            // line, so one commit covers both. The ten workers use different header rows.
            header.go(id + 1);
            header.replace(QStringLiteral("tim_hrs"), header.value(QStringLiteral("tim_hrs")).toDouble() + 1);
            tx.commit();
            if (locked) db.unlock(lock);
            ++done;
            // The wait runs from before the lock to after the unlock, in microseconds. Rounds that
            // throw never reach this line, so the percentiles cover successful writes alone.
            waits << t.nsecsElapsed() / 1000;
        } catch (const StoreError& e) {
            ++errors;
            std::fprintf(stderr, "worker %d: %s\n", id, e.what());
        }
        if (pauseMs) QThread::msleep(pauseMs);
    }
    // This line is the whole protocol with the parent, which splits standard output at single
    // spaces. Other text on standard output would shift the fields, so messages go to standard
    // error.
    std::printf("%d %d", done, errors);
    for (qint64 w : waits) std::printf(" %lld", w);
    std::printf("\n");
    return 0;
}

void contention(benchmark::State& state, int pauseMs) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("prog")), data = dir.filePath(QStringLiteral("data"));
        {
            // The inner block closes this Database and its alias before the workers start, so the
            // set-up holds nothing open during the run.
            Database db;
            db.openProgram(prog, true);
            db.attachData(data, true);
            db.createTable(Role::Data, {"time_pri", {{"emp_code", 'C', 10, 0}, {"tim_hrs", 'N', 9, 2}}});
            db.createTable(Role::Data, {"time_sec", {{"emp_code", 'C', 10, 0}, {"tim_mon", 'N', 8, 2}}});
            Alias h(db, QStringLiteral("time_pri"));
            for (int i = 0; i < Processes; ++i) h.append({{QStringLiteral("emp_code"), QStringLiteral("E%1").arg(i)}});
        }
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < Processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The program starts itself again, and main goes to worker when the first argument is
            // --worker. The order of these five arguments must match the indexes read there.
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--worker"), prog, data, QString::number(i), QString::number(pauseMs)});
            procs.push_back(std::move(p));
        }
        std::vector<qint64> all;
        std::vector<int> work;
        int errors = 0;
        for (auto& p : procs) {
            // The workers run side by side, so the first wait spans nearly the whole run and the
            // later ones are short. A worker that printed nothing counts as 0 writes and 0 errors
            // through value().
            p->waitForFinished((Seconds + 60) * 1000);
            const QList<QByteArray> parts = p->readAllStandardOutput().trimmed().split(' ');
            work.push_back(parts.value(0).toInt());
            errors += parts.value(1).toInt();
            for (int i = 2; i < parts.size(); ++i) all.push_back(parts.at(i).toLongLong());
        }
        std::sort(all.begin(), all.end());
        // Takes the sorted wait at the truncated index and turns microseconds into milliseconds.
        // With 1,000 waits, pct(0.99) gives 0.99 * 999 = 989.01, so element 989. No waits at all
        // gives 0.
        auto pct = [&](double q) { return all.empty() ? 0.0 : double(all[std::size_t(q * double(all.size() - 1))]) / 1000.0; };
        Database db;
        db.openProgram(prog);
        db.attachData(data);
        const qint64 lines = db.scalar(QStringLiteral("SELECT COUNT(*) FROM data.time_sec")).toLongLong();
        const double sum = db.scalar(QStringLiteral("SELECT SUM(tim_hrs) FROM data.time_pri")).toDouble();
        qint64 total = 0;
        for (int w : work) total += w;
        state.counters["p50_ms"] = pct(0.5);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["max_ms"] = all.empty() ? 0.0 : double(all.back()) / 1000.0;
        state.counters["errors"] = errors;
        state.counters["writes"] = double(total);
        // The divisor is at least 1, so a worker without a single write does not cause a division
        // by zero.
        state.counters["busiest_over_least"] =
            double(*std::max_element(work.begin(), work.end())) / std::max(1, *std::min_element(work.begin(), work.end()));
        state.counters["counts_match"] = lines == total && qint64(sum) == total ? 1 : 0;
        QStringList per;
        for (int w : work) per << QString::number(w);
        std::fprintf(stderr, "pause %d ms: work per process %s\n", pauseMs, qPrintable(per.join(QLatin1Char(' '))));
    }
}

void BM_TenWriters_NoPause(benchmark::State& state) { contention(state, 0); }
void BM_TenWriters_Pause50ms(benchmark::State& state) { contention(state, 50); }
// One iteration already lasts for the workers' full 30 seconds, so the count is fixed at 1 instead
// of being left to the library.
BENCHMARK(BM_TenWriters_NoPause)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_TenWriters_Pause50ms)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--worker"))
        return worker(args.value(2), args.value(3), args.value(4).toInt(), args.value(5).toInt());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
