// The actuals update over every project: 500 staff x 261 weeks x 10 lines
// (1,305,000 chargeable and non-chargeable time lines over 500 projects, weeks
// split at month ends) and 200,000 expense lines, against one hand-written
// statement in raw SQLite giving the same per-project month sums.
// Run by hand: build/bench/act_updt_bench
#include "admin/act_updt.h"
#include "data/opendata.h"
#include "platform/session.h"

#include <QDir>
#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include <sqlite3.h>

#include <cstdio>

using namespace qv;

namespace {

// 500 projects come out as 5 clients with 100 projects each, since clientCode and projectCode
// split the project number by 100.
constexpr int Staff = 500, Weeks = 261, LinesPerSheet = 10, Projects = 500, Expenses = 200000;
// A Friday. With the Week Ending style that fill sets, the first sheet covers Saturday 1 January
// to Friday 7 January 2022.
const QDate First(2022, 1, 7);

// keepFilledFolder deletes this folder with all it holds when its rows are not as expected, so the
// name must stay this benchmark's own.
QString folder() { return QDir::temp().filePath(QStringLiteral("qv_act_updt_bench")); }

// A project code is unique only together with its client: project 237 is C2 with P037, and project
// 137 is C1 with P037.
QByteArray projectCode(int p) { return QStringLiteral("P%1").arg(p % 100, 3, 10, QLatin1Char('0')).toUtf8(); }
QByteArray clientCode(int p) { return QStringLiteral("C%1").arg(p / 100).toUtf8(); }

// Everything goes in as one transaction through statements prepared once, so the rows are neither
// parsed nor committed one by one.
void fill(Database& db) {
    WriteTransaction tx(db);
    db.exec(QStringLiteral("UPDATE main.config SET cfg_first = ?, cfg_style = 'Week Ending'"), {First.toString(Qt::ISODate)});
    sqlite3* h = db.handle();
    sqlite3_stmt* prj = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_stmt* exp = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_budval, prj_budcst) "
                          "VALUES (?1, ?2, 'Project', 1000, 800)", -1, &prj, nullptr);
    for (int p = 0; p < Projects; ++p) {
        // The code is a temporary that dies at the end of this statement, so SQLITE_TRANSIENT is
        // needed to make SQLite take its own copy before the step reads it.
        sqlite3_bind_text(prj, 1, clientCode(p).constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(prj, 2, projectCode(p).constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(prj);
        sqlite3_reset(prj);
    }
    // The days add up to 8.5 hours a line, in unequal parts, so a week split at the wrong day
    // gives visibly different month sums.
    sqlite3_prepare_v2(h, "INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_ccode, "
                          "tim_mon, tim_tue, tim_wed, tim_thu, tim_fri, tim_cst, tim_chg) VALUES (?1, ?2, ?3, ?4, 'A1', "
                          "?5, 1.5, 2, 0.75, 3, 1.25, 20.05, 60.15)", -1, &line, nullptr);
    for (int e = 0; e < Staff; ++e) {
        const QByteArray emp = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0')).toUtf8();
        for (int w = 0; w < Weeks; ++w) {
            const QByteArray date = First.addDays(7 * w).toString(Qt::ISODate).toUtf8();
            for (int l = 0; l < LinesPerSheet; ++l) {
                const int p = (e * 7 + l * 53) % Projects;
                sqlite3_bind_text(line, 1, emp.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 2, date.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 3, clientCode(p).constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 4, projectCode(p).constData(), -1, SQLITE_TRANSIENT);
                // The tenth line of each sheet is non-chargeable, and the baseline leaves it out
                // by its tim_ccode filter. The literals live as long as the program, so
                // SQLITE_STATIC avoids a copy.
                sqlite3_bind_text(line, 5, l == 9 ? "N" : "C", -1, SQLITE_STATIC);
                sqlite3_step(line);
                sqlite3_reset(line);
            }
        }
    }
    // ?2 is bound once and fills both dates. The net value of each line is 120 - 20 = 100.
    sqlite3_prepare_v2(h, "INSERT INTO data.expn_sec (emp_code, exp_medate, exp_date, clt_code, prj_code, exp_ccode, "
                          "exp_total, exp_vata) VALUES (?1, ?2, ?2, ?3, ?4, 'C', 120, 20)", -1, &exp, nullptr);
    for (int i = 0; i < Expenses; ++i) {
        // 13 shares no factor with 500, so each run of 500 expenses touches every project once and
        // each project ends with 400.
        const int p = (i * 13) % Projects;
        const QByteArray emp = QStringLiteral("E%1").arg(i % Staff, 4, 10, QLatin1Char('0')).toUtf8();
        const QByteArray date = First.addDays(7 * (i % Weeks)).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(exp, 1, emp.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(exp, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(exp, 3, clientCode(p).constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(exp, 4, projectCode(p).constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(exp);
        sqlite3_reset(exp);
    }
    // The statements must be gone before keepFilledFolder closes the database, because SQLite
    // cannot fully close a connection that still has some.
    sqlite3_finalize(prj);
    sqlite3_finalize(line);
    sqlite3_finalize(exp);
    tx.commit();
}

// The session is built on the first call and shared by both benchmarks. The ui is declared first,
// so it is destroyed after the session that was built on it.
Session& session() {
    static bench::SilentUi ui;
    static std::unique_ptr<Session> s = [] {
        // Only row counts decide whether the folder is kept. A change to the values fill writes,
        // with the counts unchanged, takes effect only once the old folder is deleted.
        const qint64 want = qint64(Staff) * Weeks * LinesPerSheet;
        bench::keepFilledFolder(folder(), [&](Database& probe) {
            return probe.scalar(QStringLiteral("SELECT COUNT(*) FROM data.time_sec")).toLongLong() == want &&
                   probe.scalar(QStringLiteral("SELECT COUNT(*) FROM data.expn_sec")).toLongLong() == Expenses;
        }, fill);
        auto session = std::make_unique<Session>(ui);
        session->programFolder = folder();
        opendata(*session);
        return session;
    }();
    return *s;
}

void ActUpdt_AllProjects(benchmark::State& st) {
    Session& s = session();
    Alias& project = s.alias(QStringLiteral("project"));
    // Filter and position are reset once, before the timed loop, and not between its iterations.
    project.clearFilter();
    project.goTop();
    for (auto _ : st) act_updt(s);
    st.counters["months"] = double(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.proj_sec")).toLongLong());
}
BENCHMARK(ActUpdt_AllProjects)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same split by hand: each line's hours in the month of its first day F and,
// when the week runs on, the rest in the next month, summed per project and
// month with the net expenses, in one statement.
void ActUpdt_Baseline(benchmark::State& st) {
    Session& s = session();
    // F is the week-ending date less six days and k the days from F to the next month. For
    // 2022-02-04, F is 29 January and k is 3, so the first three day columns (1.5 + 2 + 0.75 =
    // 4.25) go to January and the other 4.25 hours to February. With k at 7 or more the week lies
    // in one month and has no second row. Expenses join with zero hours and only their net value.
    const char* sql =
        "DROP TABLE IF EXISTS temp.base_act; CREATE TEMP TABLE base_act AS "
        "WITH d AS (SELECT clt_code, prj_code, date(tim_wedate, '-6 days') AS f, tim_chg, tim_cst, "
        "tim_mon, tim_tue, tim_wed, tim_thu, tim_fri, tim_sat, tim_sun FROM data.time_sec WHERE tim_ccode = 'C'), "
        "k AS (SELECT *, CAST(julianday(date(f, 'start of month', '+1 month')) - julianday(f) AS INTEGER) AS k, "
        "tim_mon + tim_tue + tim_wed + tim_thu + tim_fri + tim_sat + tim_sun AS tot FROM d), "
        "a AS (SELECT *, (CASE WHEN k > 0 THEN tim_mon ELSE 0 END) + (CASE WHEN k > 1 THEN tim_tue ELSE 0 END) + "
        "(CASE WHEN k > 2 THEN tim_wed ELSE 0 END) + (CASE WHEN k > 3 THEN tim_thu ELSE 0 END) + "
        "(CASE WHEN k > 4 THEN tim_fri ELSE 0 END) + (CASE WHEN k > 5 THEN tim_sat ELSE 0 END) + "
        "(CASE WHEN k > 6 THEN tim_sun ELSE 0 END) AS ha FROM k), "
        "b AS (SELECT clt_code, prj_code, strftime('%Y-%m', f) AS ym, ha AS h, tim_chg, tim_cst, 0 AS ev FROM a "
        "UNION ALL SELECT clt_code, prj_code, strftime('%Y-%m', date(f, '+6 days')), tot - ha, tim_chg, tim_cst, 0 "
        "FROM a WHERE k < 7 "
        "UNION ALL SELECT clt_code, prj_code, strftime('%Y-%m', exp_medate), 0, 0, 0, exp_total - exp_vata "
        "FROM data.expn_sec WHERE exp_ccode = 'C') "
        "SELECT clt_code, prj_code, ym, SUM(h) AS hrs, SUM(h * tim_chg) AS val, SUM(h * tim_cst) AS cst, "
        "SUM(ev) AS ev FROM b GROUP BY clt_code, prj_code, ym";
    for (auto _ : st) {
        char* err = nullptr;
        // sqlite3_exec runs both statements in the string, so each iteration drops the last result
        // before building it again.
        if (sqlite3_exec(s.db().handle(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "baseline: %s\n", err);
            sqlite3_free(err);
        }
    }
    st.counters["months"] = double(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM temp.base_act")).toLongLong());
}
BENCHMARK(ActUpdt_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The macro defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
