// The weekly print's work table "All Timesheets For All Users" over 13 weeks (about
// 65,000 rows) on the data folder of timesheet_open (500 staff, five years of weekly
// sheets, 1.3 million lines; run build/bench/timesheet_open once first), against the
// same INSERT ... SELECT in raw SQLite, and the whole print laid out to the scratch
// output. Run by hand: build/bench/timesheet_print
#include "data/opendata.h"
#include "platform/report/output.h"
#include "platform/report/sessionreport.h"
#include "platform/session.h"
#include "sheets/prntopts_rules.h"
#include "sheets/sheetprint.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "benchsupport.h"

using namespace qv;

namespace {

// Must equal the first week that timesheet_open fills, as the range below is counted from it.
const QDate First(2022, 1, 7);
// Both ends are included: 2023-12-08 to 2024-03-01 is 12 steps of 7 days, so 13 weeks. With 500
// staff and 10 lines a sheet that makes 65,000 rows.
const QDate From = First.addDays(7 * 100), To = From.addDays(7 * 12);   // 13 weeks

QString folder() { return QDir::temp().filePath(QStringLiteral("qv_timesheet_bench")); }

// Opens the session on the first call and returns null when the folder has no program.db. The
// result is static, so a null also stands for the rest of the run, and the benchmarks skip
// themselves.
Session* session() {
    static bench::SilentUi ui;
    static std::unique_ptr<Session> s = []() -> std::unique_ptr<Session> {
        if (!QFileInfo::exists(folder() + QStringLiteral("/program.db"))) return nullptr;
        auto session = std::make_unique<Session>(ui);
        session->programFolder = folder();
        opendata(*session);
        return session;
    }();
    return s.get();
}

TimePrintChoice allUsers() { return TimePrintChoice{3, QString(), From, From, To}; }

void BM_WeeklyWorkTable(benchmark::State& state) {
    Session* s = session();
    if (!s) return state.SkipWithError("run timesheet_open first");
    qint64 rows = 0;
    // The session is opened before the loop, so its opening is not timed. The counter reports the
    // rows of the last pass.
    for (auto _ : state) rows = buildWeeklyPrint(*s, allUsers());
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_WeeklyWorkTable)->Unit(benchmark::kMillisecond);

// The same statement in raw SQLite, on a connection of its own with the data file attached.
void BM_RawInsertSelect(benchmark::State& state) {
    // The session is used here just as a test that the folder exists. The statement itself runs on
    // the separate connection below.
    if (!session()) return state.SkipWithError("run timesheet_open first");
    sqlite3* db = nullptr;
    // The main database is in memory and the data file is attached as data, the name the SQL uses.
    sqlite3_open(":memory:", &db);
    const QByteArray attach = QStringLiteral("ATTACH '%1/DATA/quorvella.db' AS data").arg(folder()).toUtf8();
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    // The MIN(_recno) subqueries pick one header and one employee per line, so duplicate keys do
    // not multiply the lines; a line lacking either is dropped by the inner joins. The leading
    // NULL lets SQLite number _recno, and ORDER BY makes that numbering follow the print order.
    const char* sql =
        "INSERT INTO temp.rep_data SELECT NULL, l.emp_code, e.emp_inits, e.emp_lname, l.tim_wedate, l.dep_code, "
        "l.clt_code, l.prj_code, l.act_code, l.sub_act, h.authorised, l.tim_ot, l.tim_mon, l.tim_tue, l.tim_wed, "
        "l.tim_thu, l.tim_fri, l.tim_sat, l.tim_sun, l.tim_notes, l.tim_seq FROM data.time_sec l "
        "JOIN data.time_pri h ON h._recno = (SELECT MIN(x._recno) FROM data.time_pri x WHERE x.emp_code = l.emp_code "
        "AND x.tim_wedate = l.tim_wedate) JOIN data.employee e ON e._recno = (SELECT MIN(x._recno) FROM data.employee x "
        "WHERE x.emp_code = l.emp_code) WHERE l.tim_wedate BETWEEN ? AND ? "
        "ORDER BY l.emp_code, l.tim_wedate, l.tim_seq, l._recno";
    const QByteArray from = From.toString(Qt::ISODate).toUtf8(), to = To.toString(Qt::ISODate).toUtf8();
    for (auto _ : state) {
        // The table is made anew in every pass, or the rows would pile up. It must exist before
        // the statement is prepared, so the drop, the create and the prepare are all part of the
        // measured time.
        sqlite3_exec(db,
                     "DROP TABLE IF EXISTS temp.rep_data; CREATE TEMP TABLE rep_data (_recno INTEGER PRIMARY KEY "
                     "AUTOINCREMENT, emp_code, emp_inits, emp_lname, tim_wedate, dep_code, clt_code, prj_code, act_code, "
                     "sub_act, authorised, tim_ot, tim_mon, tim_tue, tim_wed, tim_thu, tim_fri, tim_sat, tim_sun, "
                     "tim_notes, tim_seq)",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, from.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, to.constData(), -1, SQLITE_TRANSIENT);
        // An INSERT returns no rows, so a single step carries out the whole copy. Finalizing it
        // then releases the table for the drop in the next pass.
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RawInsertSelect)->Unit(benchmark::kMillisecond);

void BM_LayOutWholePrint(benchmark::State& state) {
    Session* s = session();
    if (!s) return state.SkipWithError("run timesheet_open first");
    // The work table is built and reduced once before the loop, so the time covers the layout and
    // not the query. The reduction works on the rows just built and must come second.
    buildWeeklyPrint(*s, allUsers());
    keepWeeklyRowsWithHours(*s);
    const ReportLayout layout = weeklyTimesheetLayout();
    const QString scratch = QDir::temp().filePath(QStringLiteral("qv_timesheet_print.pdf"));
    int pages = 0;
    for (auto _ : state) {
        // Each pass goes back to the first row before the report is made. The page count is read
        // after the printing, when the pages have been laid out.
        Alias& rows = s->openAlias(QStringLiteral("rep_data"));
        rows.goTop();
        SessionReport report(*s, layout, rows);
        if (!printToScratch(report.renderer(), scratch)) state.SkipWithError("not laid out");
        pages = report.renderer().pageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_LayOutWholePrint)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, because the platform is chosen there; a value
    // already given wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
