// The report engine's time summaries over 500 staff x 261 weeks x 10 lines
// (1,305,000 lines; hours on five days, one line in ten day-rated), each against
// one hand-written SQLite statement giving the same groups and sums.
// Run by hand: build/bench/report_summary
// Also: the whole print of "Time Summary by Project", Total, from its catalogue row
// to a PDF in the temporary folder, and the designer's sample time_sum against the
// same INSERT ... SELECT in raw SQLite.
// Peak memory: QV_BENCH_WEEKS=26 build/bench/report_summary --benchmark_filter=Total_Engine
// prints the peak resident size for 130,500 lines (the default for 1,305,000).
#include "data/opendata.h"
#include "data/programfolder.h"
#include "platform/session.h"
#include "platform/report/output.h"
#include "platform/report/renderer.h"
#include "reports/catalogue.h"
#include "reports/new_rep.h"
#include "reports/report1.h"
#include "reports/time_sum.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include <sqlite3.h>

#include <cstdio>

using namespace qv;

namespace {

// Line l of a sheet goes to project P0 to P9, and fill makes ten projects, so LinesPerSheet must
// not go above 10 without adding more.
constexpr int Staff = 500, LinesPerSheet = 10;
const QDate First(2022, 1, 7);

// The environment is read on each call, and the folder name, the fill and the date range all
// follow from it. The value must be a positive number; text that is no number counts as 0.
int weeks() { return qEnvironmentVariableIsSet("QV_BENCH_WEEKS") ? qEnvironmentVariableIntValue("QV_BENCH_WEEKS") : 261; }
// With 261 weeks this is 1 January 2027, with 26 it is 1 July 2022.
QDate lastDate() { return First.addDays(7 * (weeks() - 1)); }

// Stands in for the windows of the program: it returns fixed answers and shows nothing, so the
// timed code never stops for input.
class SilentUi : public Ui {
public:
    Button messageBox(const QString&, Buttons, Icon, Button, const QString&) override { return Button::Ok; }
    void waitWindow(const QString&) override {}
    void clearWait() override {}
    QString getDir(const QString&, const QString&) override { return {}; }
    QString getFile(const QString&, const QString&, const QString&) override { return {}; }
    QString putFile(const QString&, const QString&, const QString&) override { return {}; }
    bool printDialog(QPrinter&) override { return false; }
    int execDialog(QDialog&) override { return 0; }
};

// The week count is part of the name, so data sets of different sizes keep separate folders and a
// short run does not displace the full one.
QString folder() { return QDir::temp().filePath(QStringLiteral("qv_report_bench_%1").arg(weeks())); }

void fill(Database& db) {
    WriteTransaction tx(db);
    // The period start and style have to agree with First and with the week-ending arithmetic in
    // baselineSql.
    db.exec(QStringLiteral("UPDATE main.config SET cfg_first = ?, cfg_style = 'Week Ending'"), {First.toString(Qt::ISODate)});
    db.exec(QStringLiteral("INSERT INTO data.departmt (dep_code, dep_title, emp_code) VALUES ('D1', 'Design', 'E0001')"));
    db.exec(QStringLiteral("INSERT INTO data.client (clt_code, clt_name) VALUES ('CL1', 'Client one')"));
    for (int p = 0; p < 10; ++p) {
        db.exec(QStringLiteral("INSERT INTO data.project (clt_code, prj_code, prj_desc, emp_code) VALUES ('CL1', ?, 'Project', 'E0002')"),
                {QStringLiteral("P%1").arg(p)});
        db.exec(QStringLiteral("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc) VALUES ('CL1', ?, 'A1', 'Work')"),
                {QStringLiteral("P%1").arg(p)});
    }
    // The statements run on the store's own connection, so their rows belong to the transaction
    // opened above; prepared once, the line statement runs up to 1,305,000 times.
    sqlite3* h = db.handle();
    sqlite3_stmt* staff = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO data.employee (emp_code, emp_inits, emp_lname, dep_code, line_mgr) "
                          "VALUES (?1, 'AB', 'Surname', 'D1', 'E0003')", -1, &staff, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO data.time_sec (emp_code, tim_wedate, dep_code, clt_code, prj_code, act_code, "
                          "tim_ccode, tim_mon, tim_tue, tim_wed, tim_thu, tim_fri, tim_ctype, tim_hlfday, tim_totday, "
                          "tim_cst, tim_chg) VALUES (?1, ?2, 'D1', 'CL1', ?3, 'A1', 'C', 1.5, 2, 0.75, 3, 1.25, ?4, 4, ?5, "
                          "20.05, 60.15)", -1, &line, nullptr);
    for (int e = 0; e < Staff; ++e) {
        const QByteArray code = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_text(staff, 1, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(staff);
        sqlite3_reset(staff);
        for (int w = 0; w < weeks(); ++w) {
            const QByteArray date = First.addDays(7 * w).toString(Qt::ISODate).toUtf8();
            for (int l = 0; l < LinesPerSheet; ++l) {
                const QByteArray prj = QStringLiteral("P%1").arg(l).toUtf8();
                // The tenth line is day-rated. Its five days of 1.5, 2, 0.75, 3 and 1.25 hours are
                // all within tim_hlfday, 4, so each counts as half a day, and 5 x 0.5 is the 2.5
                // stored as tim_totday. Taking the line whole or day by day thus gives the same
                // total.
                const bool daily = l == 9;
                sqlite3_bind_text(line, 1, code.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 2, date.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 3, prj.constData(), -1, SQLITE_TRANSIENT);
                // The literals last as long as the program, so SQLite needs no copy; the other
                // texts are copied.
                sqlite3_bind_text(line, 4, daily ? "Daily" : "Hourly", -1, SQLITE_STATIC);
                sqlite3_bind_double(line, 5, daily ? 2.5 : 0);
                sqlite3_step(line);
                // A statement must be reset before it can be stepped again; its five parameters
                // are then bound anew.
                sqlite3_reset(line);
            }
        }
    }
    sqlite3_finalize(staff);
    sqlite3_finalize(line);
    tx.commit();
}

Session& session() {
    static SilentUi ui;
    static std::unique_ptr<Session> s = [] {
        const QString dir = folder();
        // Follows weeks(), so the kept folder is tested against the size asked for in this run.
        const qint64 want = qint64(Staff) * weeks() * LinesPerSheet;
        bench::keepFilledFolder(dir, [&](Database& probe) {
            return probe.scalar(QStringLiteral("SELECT COUNT(*) FROM data.time_sec")).toLongLong() == want;
        }, fill);
        auto session = std::make_unique<Session>(ui);
        session->programFolder = dir;
        opendata(*session);
        return session;
    }();
    return *s;
}

// The baseline: one statement through the C API, the apportioning as CASE over
// the day columns (week ending: day n is the period date - 7 + n), the parts a VALUES list.
QString baselineSql(const QList<QPair<QDate, QDate>>& parts) {
    // One ('from','to') pair for each part, both dates included.
    QStringList values;
    for (const auto& p : parts)
        values << QStringLiteral("('%1','%2')").arg(p.first.toString(Qt::ISODate), p.second.toString(Qt::ISODate));
    QStringList days;
    const char* cols[] = {"tim_mon", "tim_tue", "tim_wed", "tim_thu", "tim_fri", "tim_sat", "tim_sun"};
    // The columns stand for places in the period, not for the weekdays in their names: for the
    // period of 7 January 2022, a Friday, tim_mon is 1 January and tim_sun the 7th. Days outside
    // the part count as 0. On a "Daily" line, hours above tim_hlfday make a whole day and fewer
    // make half a day.
    for (int n = 0; n < 7; ++n)
        days << QStringLiteral("CASE WHEN date(l.tim_wedate, '%1 days') BETWEEN p.f AND p.t THEN "
                               "(CASE WHEN l.tim_ctype = 'Daily' THEN (CASE WHEN l.%2 = 0 THEN 0 WHEN l.%2 > l.tim_hlfday "
                               "THEN 1 ELSE 0.5 END) ELSE l.%2 END) ELSE 0 END")
                    .arg(n - 6)
                    .arg(QLatin1String(cols[n]));
    // A sheet dated up to six days after a part's end can still hold days of that part, hence the
    // '+6 days'. The sheet of 4 February 2022 covers 29 January to 4 February, so by months it is
    // joined twice, giving three days to January and four to February. Cost and charge are rounded
    // on each line before they are summed, and the sum is rounded again.
    return QStringLiteral(
               "CREATE TEMP TABLE base_sum AS WITH p(f, t) AS (VALUES %2) SELECT tim_ccode, clt_code, prj_code, act_code, emp_code, t AS per_end, "
               "ROUND(SUM(q), 2) AS tim_tot, ROUND(SUM(ROUND(q * tim_cst, 2)), 2) AS cost, "
               "ROUND(SUM(ROUND(q * tim_chg, 2)), 2) AS charge FROM (SELECT l.*, p.t, ROUND(%1, 2) AS q "
               "FROM p JOIN data.time_sec l ON l.tim_wedate >= p.f AND l.tim_wedate <= date(p.t, '+6 days')) "
               "GROUP BY tim_ccode, clt_code, prj_code, act_code, emp_code, t ORDER BY t, tim_ccode, clt_code, prj_code")
        .arg(days.join(QStringLiteral(" + ")), values.join(QLatin1Char(',')));
}

// The baselines share the table name base_sum, and CREATE would fail on a table left by the pass
// before, so the drop comes first and is part of the time. An SQL error is printed to stderr and
// the benchmark goes on.
void runBaseline(Database& db, const QString& sql) {
    sqlite3* h = db.handle();
    sqlite3_exec(h, "DROP TABLE IF EXISTS temp.base_sum", nullptr, nullptr, nullptr);
    char* err = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "baseline: %s\n", err);
        sqlite3_free(err);
    }
}

QDate rangeEnd() { return lastDate().addDays(0); }
// Six days before the first period date, 1 January 2022, so the first week lies wholly inside the
// range, as the last one does.
QDate rangeStart() { return First.addDays(-6); }

void Total_Engine(benchmark::State& st) {
    Session& s = session();
    for (auto _ : st) {
        buildPeriodSummary(s, QStringLiteral("Total"), rangeStart(), rangeEnd(), {});
        // Runs after the summary has been built. The baseline has no counterpart to this step, so
        // the Total timings differ by it as well.
        addManagers(s, {QStringLiteral("clt_code"), QStringLiteral("prj_code"), QStringLiteral("act_code"),
                        QStringLiteral("emp_code")}, {}, {});
    }
    st.counters["rows"] = double(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM temp.time_sum")).toLongLong());
    // VmHWM is the peak for the whole process since it started, so it speaks for this benchmark
    // only when run alone and on a folder already filled. On a system without /proc the file does
    // not open and no label is set.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM")) st.SetLabel(l.simplified().toStdString());
}
BENCHMARK(Total_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);

void Total_Baseline(benchmark::State& st) {
    Session& s = session();
    // The parts come from rangeParts for the same scale and range that the engine is given, and
    // the text is built before the loop so that it is not timed.
    const QString sql = baselineSql(rangeParts(QStringLiteral("Total"), rangeStart(), rangeEnd()));
    for (auto _ : st) runBaseline(s.db(), sql);
}
BENCHMARK(Total_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

void Monthly_Engine(benchmark::State& st) {
    Session& s = session();
    // The managers are left out here, so this compares more directly with its baseline than the
    // Total pair does.
    for (auto _ : st) buildPeriodSummary(s, QStringLiteral("Monthly"), rangeStart(), rangeEnd(), {});
    st.counters["parts"] = double(rangeParts(QStringLiteral("Monthly"), rangeStart(), rangeEnd()).size());
}
BENCHMARK(Monthly_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);

void Monthly_Baseline(benchmark::State& st) {
    Session& s = session();
    // Each month becomes a row of the VALUES list, so a sheet that crosses a month end is read
    // once for each month it touches.
    const QString sql = baselineSql(rangeParts(QStringLiteral("Monthly"), rangeStart(), rangeEnd()));
    for (auto _ : st) runBaseline(s.db(), sql);
}
BENCHMARK(Monthly_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// One quarter for every member of staff.
const QDate QuarterFrom(2024, 1, 1), QuarterTo(2024, 3, 31);

void Weekly_Engine(benchmark::State& st) {
    Session& s = session();
    // The values fill the question marks in order, and dates stored as ISO text compare in date
    // order. The quarter takes in 13 period dates, 5 January to 29 March 2024, which is 65,000
    // lines with the default weeks; a run of 26 weeks ends before it and finds none.
    const Predicate p{QStringLiteral("\"tim_wedate\" >= ? AND \"tim_wedate\" <= ?"),
                      {QuarterFrom.toString(Qt::ISODate), QuarterTo.toString(Qt::ISODate)}};
    for (auto _ : st) buildWeeklySummary(s, p);
    st.counters["rows"] = double(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM temp.time_sum")).toLongLong());
}
BENCHMARK(Weekly_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);

void Weekly_Baseline(benchmark::State& st) {
    Session& s = session();
    // Lines are taken whole by their period date, with no sharing out of days: tim_totday for
    // "Daily", the rounded sum of the seven columns for the rest. Cost and charge are worked out
    // from that rounded quantity.
    const QString sql = QStringLiteral(
        "CREATE TEMP TABLE base_sum AS SELECT *, q AS tim_tot, tim_wedate AS per_end, ROUND(q * tim_cst, 2) AS cost, "
        "ROUND(q * tim_chg, 2) AS charge FROM (SELECT *, CASE WHEN tim_ctype = 'Daily' THEN tim_totday ELSE "
        "ROUND(tim_mon + tim_tue + tim_wed + tim_thu + tim_fri + tim_sat + tim_sun, 2) END AS q FROM data.time_sec "
        "WHERE tim_wedate >= '%1' AND tim_wedate <= '%2' ORDER BY _recno)")
                            .arg(QuarterFrom.toString(Qt::ISODate), QuarterTo.toString(Qt::ISODate));
    for (auto _ : st) runBaseline(s.db(), sql);
}
BENCHMARK(Weekly_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

void Print_TotalByProject(benchmark::State& st) {
    Session& s = session();
    // The session outlives this function, so an alias may still be open from an earlier call and
    // is then used again.
    Alias& reports = s.hasAlias(QStringLiteral("reports")) ? s.alias(QStringLiteral("reports")) : s.openAlias(QStringLiteral("reports"));
    // Places the alias on the report's row, found by name, before the engine is run; run itself is
    // told just "Print".
    reports.go(s.db().scalar(QStringLiteral("SELECT _recno FROM main.reports WHERE rep_name = 'Time Summary by Project'")).toLongLong());
    // The list is made before its alias is opened and set to the first row.
    makeRepList(s.db());
    if (!s.hasAlias(QStringLiteral("rep_list"))) s.openAlias(QStringLiteral("rep_list"));
    s.alias(QStringLiteral("rep_list")).goTop();
    QTemporaryDir out;
    int pages = 0;
    ReportEngine engine(s);
    // Takes the place of a printer: the finished report goes to a PDF and its page count is noted.
    // The callback refers to out and pages, which are declared before the engine and so outlive
    // it.
    engine.setPrinter([&](ReportRenderer& r) {
        writePdf(r, out.filePath(QStringLiteral("print.pdf")));
        pages = r.pageCount();
    });
    for (auto _ : st) {
        // Set again in each pass, so every run starts from the same scale and dates.
        s.mdayscale = QStringLiteral("Total");
        s.mFromDate = rangeStart();
        s.mToDate = rangeEnd();
        engine.run(QStringLiteral("Print"));
    }
    st.counters["pages"] = pages;
}
BENCHMARK(Print_TotalByProject)->Unit(benchmark::kMillisecond)->Iterations(2);

void Sample_Engine(benchmark::State& st) {
    Session& s = session();
    for (auto _ : st) {
        buildWeeklySample(s);
        st.PauseTiming();
        // The table has to go before the next pass can build it afresh; dropping it is not timed.
        dropDesignerSample(s);
        st.ResumeTiming();
    }
}
BENCHMARK(Sample_Engine)->Unit(benchmark::kMillisecond)->Iterations(3);

// The sample's one statement as raw SQLite runs it: the table made afresh (its
// drop untimed, as the engine's is), every line with its total, period, cost and
// charge, the name columns left blank.
void Sample_Baseline(benchmark::State& st) {
    Session& s = session();
    Database& db = s.db();
    // Built once to read the table's CREATE statement, then dropped again, so the baseline fills a
    // table with the very columns the engine makes.
    buildWeeklySample(s);
    QString create = db.scalar(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE name = 'time_sum'")).toString();
    // Covers the name with and without quotes. SQLite keeps the statement without a schema name,
    // so the copy is created in main, where the INSERT looks for it.
    create.replace(QStringLiteral("\"time_sum\""), QStringLiteral("base_sample")).replace(QStringLiteral("time_sum"), QStringLiteral("base_sample"));
    dropDesignerSample(s);
    sqlite3* h = db.handle();
    // One list serves both the INSERT and the SELECT, so the columns agree in number and order.
    const QString cols = db.tableDef(QStringLiteral("time_sec")).fieldNames().join(QStringLiteral(", ")).toLower();
    // Both placeholders are filled by one arg call: %2 is the CREATE statement, %1 the column list
    // in each place it appears. The table is made and filled within a single transaction.
    const QString sql = QStringLiteral(
        "BEGIN IMMEDIATE; %2; INSERT INTO main.base_sample (%1, tim_tot, per_end, cost, charge) "
        "SELECT %1, q, tim_wedate, round(q * tim_cst, 2), round(q * tim_chg, 2) FROM (SELECT %1, CASE WHEN tim_ctype = "
        "'Daily' THEN tim_totday ELSE round(tim_mon + tim_tue + tim_wed + tim_thu + tim_fri + tim_sat + tim_sun, 2) END "
        "AS q FROM data.time_sec ORDER BY _recno); COMMIT;").arg(cols, create);
    for (auto _ : st) {
        char* err = nullptr;
        if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sample baseline: %s\n", err);
            sqlite3_free(err);
            // sqlite3_exec stops at the first statement that fails and leaves the transaction
            // open; without the rollback the next BEGIN IMMEDIATE would fail too.
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        st.PauseTiming();
        // IF EXISTS covers a pass that was rolled back and left no table.
        sqlite3_exec(h, "DROP TABLE IF EXISTS main.base_sample", nullptr, nullptr, nullptr);
        st.ResumeTiming();
    }
}
BENCHMARK(Sample_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // the print lays its pages out with fonts: a GUI application without a screen
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the platform is settled, because the plugin is chosen in the constructor, and
    // kept until the benchmarks are done.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
