// Changing a client code over 1.3 million timesheet lines and the other tables that
// hold client codes, against the same UPDATE statements run in raw SQLite.
// Run by hand: build/bench/globchg_bench
#include "benchsupport.h"
#include "data/dictionary.h"
#include "data/glob_chg.h"
#include "data/opendata.h"
#include "platform/session.h"

#include <QApplication>
#include <sqlite3.h>

using namespace qv;

namespace {

// Used for filling and for checking, so changing it makes the next run rebuild the folder.
constexpr int Lines = 1300000;

QString folder() { return QDir::temp().filePath(QStringLiteral("qv_globchg_bench")); }

// Both benchmarks call this first, so either can run alone. A folder that already has its lines
// costs only the count.
void ensure() {
    bench::keepFilledFolder(
        folder(), [](Database& db) { return db.scalar("SELECT COUNT(*) FROM data.time_sec").toInt() == Lines; },
        [](Database& db) {
            WriteTransaction tx(db);
            for (int c = 0; c < 200; ++c) {
                const QString clt = QStringLiteral("C%1").arg(c);
                db.exec("INSERT INTO data.client (clt_code) VALUES (?)", {clt});
                for (int p = 0; p < 5; ++p)
                    db.exec("INSERT INTO data.project (clt_code, prj_code) VALUES (?, ?)", {clt, QStringLiteral("P%1").arg(p)});
            }
            db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                    "INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_mon, tim_tothrs) "
                    "SELECT 'E' || (i % 500), date('2020-01-03', '+' || (7 * (i / 500 % 260)) || ' days'), "
                    "'C' || (i % 200), 'P' || (i % 5), 'A' || (i % 40), 7.5, 7.5 FROM n",
                    {Lines - 1});
            tx.commit();
        });
}

void GlobalChange(benchmark::State& state) {
    ensure();
    bench::SilentUi ui;
    // Built on ui, which is declared before it and so outlives it.
    Session s(ui);
    s.programFolder = folder();
    opendata(s);
    bool forth = true;
    for (auto _ : state) {
        // there and back, so the folder stays as it was
        glob_chg(s, 2, forth ? "C7" : "X7", forth ? "X7" : "C7");
        forth = !forth;
    }
    // After an odd number of iterations the code stands at X7, so it is changed back, outside the
    // timing.
    if (!forth) glob_chg(s, 2, "X7", "C7");
}
BENCHMARK(GlobalChange)->Unit(benchmark::kMillisecond)->Iterations(2);

void RawUpdates(benchmark::State& state) {
    ensure();
    // Opened only to read from the dictionary which tables have a clt_code, and closed again
    // before the raw connection is made.
    Database probe;
    probe.openProgram(folder());
    const QStringList tables = codeTables(Dictionary::fromTable(probe), QStringLiteral("clt_code"));
    probe.close();
    sqlite3* h = nullptr;
    sqlite3_open((folder() + QStringLiteral("/DATA/quorvella.db")).toLocal8Bit().constData(), &h);
    // Makes each commit wait until the data is synced to disk. The setting holds for this
    // connection only.
    sqlite3_exec(h, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    bool forth = true;
    for (auto _ : state) {
        const QByteArray from = forth ? "C7" : "X7", to = forth ? "X7" : "C7";
        // IMMEDIATE takes the write lock at the start, and the single COMMIT makes the change in
        // all tables or in none.
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const QString& t : tables) {
            const QByteArray name = t.toLower().toUtf8();
            // The generated time lines have no leading blanks, so on them this statement costs a
            // search and changes nothing.
            sqlite3_exec(h, ("UPDATE " + name + " SET clt_code = ltrim(clt_code, ' ') WHERE substr(clt_code, 1, 1) = ' '")
                                .constData(),
                         nullptr, nullptr, nullptr);
            sqlite3_exec(h, ("UPDATE " + name + " SET clt_code = '" + to + "' WHERE clt_code = '" + from + "'").constData(),
                         nullptr, nullptr, nullptr);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        forth = !forth;
    }
    // Puts C7 back after an odd number of iterations, since GlobalChange and later runs expect to
    // find it.
    if (!forth) {
        for (const QString& t : tables)
            sqlite3_exec(h, ("UPDATE " + t.toLower().toUtf8() + " SET clt_code = 'C7' WHERE clt_code = 'X7'").constData(),
                         nullptr, nullptr, nullptr);
    }
    sqlite3_close(h);
}
BENCHMARK(RawUpdates)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    initDataResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
