// Exporting 13 weeks of timesheets with deletion as comma-delimited text, on a
// file-backed data folder of 500 staff with five years of weekly sheets (1,305,000 time
// lines, 130,500 headers): 65,000 lines and 6,500 headers leave. The phases (snapshot,
// file, reading back, deletion) are reported beside the converter writing the same
// rows alone from the live tables. Run by hand: build/bench/export_bench
#include "data/opendata.h"
#include "exchange/copydata.h"
#include "platform/convert/storefile.h"
#include "platform/session.h"
#include "benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

// The first 13 of the 261 weeks are exported, and the others stay as the bulk the deletion has to
// work beside.
constexpr int Staff = 500, Weeks = 261, LinesPerSheet = 10, Exported = 13;
const QDate First(2021, 1, 8);
// Both ends count, hence the minus one: 8 January plus 84 days is 2 April 2021, the thirteenth
// Friday. It is built from First, which must stay above it.
const QDate Last = First.addDays(7 * (Exported - 1));

QString folder() { return QDir::temp().filePath(QStringLiteral("qv_export_bench")); }

void fill(Database& db) {
    WriteTransaction tx(db);
    // A recursive query serves as a number table. It adds one while e is below Staff - 1, so it
    // yields 0 to 499.
    const QString staff = QStringLiteral("(WITH RECURSIVE n(e) AS (SELECT 0 UNION ALL SELECT e + 1 FROM n WHERE e < %1) SELECT e FROM n)").arg(Staff - 1);
    const QString weeks = QStringLiteral("(WITH RECURSIVE n(w) AS (SELECT 0 UNION ALL SELECT w + 1 FROM n WHERE w < %1) SELECT w FROM n)").arg(Weeks - 1);
    // Joining staff and weeks without a condition gives one header for each pair, 500 x 261 =
    // 130,500. Even weeks are marked complete and odd ones are not.
    db.exec(QStringLiteral("INSERT INTO data.time_pri (emp_code, tim_wedate, tim_hrs, tim_complt) SELECT printf('E%04d', "
                           "e), date(?, '+' || (7 * w) || ' days'), 75, CASE WHEN w % 2 = 0 THEN 'C' ELSE '' END FROM %1, %2")
                .arg(staff, weeks),
            {First.toString(Qt::ISODate)});
    // Ten lines for each header, of 3.5 + 4 = 7.5 hours, which add up to the 75 in the header.
    // Only the first line of a sheet has a note.
    db.exec(QStringLiteral(
                "INSERT INTO data.time_sec (emp_code, tim_wedate, dep_code, clt_code, prj_code, act_code, tim_actref, "
                "tim_ccode, tim_ctype, tim_mon, tim_tue, tim_tothrs, tim_chg, tim_totday, tim_notes) "
                "SELECT printf('E%04d', e), date(?, '+' || (7 * w) || ' days'), 'D1', printf('C%03d', (e + k * 7) % 200), "
                "'P' || (k % 5), 'A1', 1 + k, 'C', 'Hourly', 3.5, 4, 7.5, 62.5, 1, CASE WHEN k = 0 THEN 'A note' ELSE '' "
                "END FROM %1, %2, (WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < %3) SELECT k "
                "FROM n)")
                .arg(staff, weeks)
                .arg(LinesPerSheet - 1),
            {First.toString(Qt::ISODate)});
    tx.commit();
}

Session& session() {
    static bench::SilentUi ui;
    static std::unique_ptr<Session> s = [] {
        const QString dir = folder();
        // An export run broken off after its deletion leaves too few lines, so this check fails
        // and the folder is built again.
        bench::keepFilledFolder(dir, [&](Database& probe) {
            return probe.scalar(QStringLiteral("SELECT COUNT(*) FROM data.time_sec")).toLongLong() ==
                   qint64(Staff) * Weeks * LinesPerSheet;
        }, fill);
        auto session = std::make_unique<Session>(ui);
        session->programFolder = dir;
        opendata(*session);
        return session;
    }();
    return *s;
}

// The exported weeks' rows, kept aside so that each run finds them live again.
void keepAside(Database& db) {
    // Must run while the exported weeks are live: the old copy is dropped first, so a call after a
    // deletion would lose the rows. The copies are temp tables and end with the connection.
    for (const char* t : {"time_pri", "time_sec"}) {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.keep_%1").arg(QLatin1String(t)));
        db.exec(QStringLiteral("CREATE TEMP TABLE keep_%1 AS SELECT * FROM data.%1 WHERE tim_wedate BETWEEN ? AND ?")
                    .arg(QLatin1String(t)),
                {First.toString(Qt::ISODate), Last.toString(Qt::ISODate)});
    }
}
void putBack(Database& db) {
    WriteTransaction tx(db);
    // OR IGNORE passes over rows that clash with a unique key, so rows that are still live do not
    // make the insert fail.
    for (const char* t : {"time_pri", "time_sec"})
        db.exec(QStringLiteral("INSERT OR IGNORE INTO data.%1 SELECT * FROM temp.keep_%1").arg(QLatin1String(t)));
    tx.commit();
}

void BM_ExportWithDeletion(benchmark::State& state) {
    Session& s = session();
    keepAside(s.db());
    // The exported files are removed with this object when the benchmark ends.
    QTemporaryDir out;
    double snapshot = 0, write = 0, readBack = 0, removal = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        // Restoring the rows is not timed. Each iteration has to start with the weeks present, or
        // there would be nothing to export and delete.
        state.PauseTiming();
        putBack(s.db());
        state.ResumeTiming();
        // A new run for each iteration, so its results and removal counts belong to that iteration
        // alone. Both tables are copied before finish() is asked for the deletion.
        exchange::ExportRun run(s);
        for (const char* t : {"time_pri", "time_sec"})
            run.copydata(out.path(), QLatin1String(t), convert::Format::Delimited, {First, Last, 1, 1});
        if (!run.finish()) state.SkipWithError("nothing was deleted");
        state.PauseTiming();
        for (const exchange::CopyResult& r : run.results()) {
            // Nanoseconds become milliseconds and are summed over both tables and all iterations.
            snapshot += r.snapshotNs / 1e6;
            write += r.writeNs / 1e6;
            readBack += r.readBackNs / 1e6;
        }
        removal += run.removalNs() / 1e6;
        lines = run.removed().value(QStringLiteral("time_sec"));
        exchange::closePairLists(s);
        state.ResumeTiming();
    }
    // The phases are divided by the iterations to give a mean per export, while the line count is
    // simply that of the last run.
    const double n = double(state.iterations());
    state.counters["lines"] = double(lines);
    state.counters["snapshot ms"] = snapshot / n;
    state.counters["write ms"] = write / n;
    state.counters["read-back ms"] = readBack / n;
    state.counters["deletion ms"] = removal / n;
    // The last deletion is undone here, so the converter benchmark finds its rows and the next run
    // of the program finds the full count.
    putBack(s.db());
}
BENCHMARK(BM_ExportWithDeletion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The converter alone: the same rows written from the live tables by one query each.
void BM_ConverterAlone(benchmark::State& state) {
    Session& s = session();
    Database& db = s.db();
    QTemporaryDir out;
    for (auto _ : state)
        for (const char* t : {"time_pri", "time_sec"}) {
            const TableDef def = db.tableDef(QLatin1String(t));
            QStringList cols;
            // The columns are listed in the order of def.fields, which goes to writeQuery with the
            // query, so values and field definitions line up.
            for (const FieldDef& f : def.fields) cols << quoteIdent(f.name.toLower());
            convert::writeQuery(db, def.fields,
                                QStringLiteral("SELECT %1 FROM data.%2 WHERE tim_wedate BETWEEN ? AND ? ORDER BY _recno")
                                    .arg(cols.join(QLatin1Char(',')), QLatin1String(t)),
                                {First.toString(Qt::ISODate), Last.toString(Qt::ISODate)}, convert::Format::Delimited,
                                QDir(out.path()).filePath(QLatin1String(t) + QStringLiteral(".txt")));
        }
}
BENCHMARK(BM_ConverterAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
