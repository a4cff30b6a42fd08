// res_sum over 500 staff x 20 allocations spread over five years (50 project codes),
// against the same spread done in plain C++ over the allocation rows read by one
// query, writing nothing.
// Run by hand: build/bench/res_sum_bench
#include "admin/hour_sum.h"
#include "data/opendata.h"
#include "platform/session.h"

#include <QDir>
#include <QHash>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include <sqlite3.h>

#include <cmath>
#include <map>

using namespace qv;

namespace {

constexpr int Staff = 500, PerEmployee = 20, Codes = 50;
const QDate First(2022, 1, 7);   // a Friday: periods ending on Fridays

QString folder() { return QDir::temp().filePath(QStringLiteral("qv_res_sum_bench")); }

// The config update and the 10,000 inserts share one transaction, so SQLite does not commit row by
// row. The inserts use one prepared statement, which is reset and rebound for each row.
void fill(Database& db) {
    WriteTransaction tx(db);
    db.exec(QStringLiteral("UPDATE main.config SET cfg_first = ?, cfg_style = 'Week Ending', cfg_normal = 37.5, "
                           "cfg_mon = 1, cfg_tue = 1, cfg_wed = 1, cfg_thu = 1, cfg_fri = 1, cfg_sat = 0, cfg_sun = 0"),
            {First.toString(Qt::ISODate)});
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle(), "INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code, emp_hours, "
                                    "emp_from, emp_to) VALUES ('C1', ?1, 'A1', ?2, ?3, ?4, ?5)", -1, &st, nullptr);
    for (int e = 0; e < Staff; ++e) {
        const QByteArray emp = QStringLiteral("E%1").arg(e, 4, 10, QLatin1Char('0')).toUtf8();
        for (int a = 0; a < PerEmployee; ++a) {
            // twenty allocations of three to twelve weeks, one after another over five years
            const QDate from = First.addDays(a * 91 + (e * 7 + a * 3) % 30);
            // An allocation ends 21 to 84 days after it starts, while starts lie 94 days apart, or
            // 64 when the remainder wraps at 30, so neighbours can overlap. Employee 124's first
            // runs from day 28 to day 109 and the second starts on day 92.
            const QDate to = from.addDays(21 + (e + a) % 64);
            // Steps of 7 modulo 50 do not repeat within twenty allocations, so an employee has
            // twenty different projects: employee 3 gets P03, P10, P17 and so on.
            const QByteArray prj = QStringLiteral("P%1").arg((e + a * 7) % Codes, 2, 10, QLatin1Char('0')).toUtf8();
            const QByteArray f = from.toString(Qt::ISODate).toUtf8(), t = to.toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(st, 1, prj.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, emp.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, 40 + (e * a) % 200);
            sqlite3_bind_text(st, 4, f.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, t.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    tx.commit();
}

// Opens the session on the first call and hands the same one to later calls. ui is declared before
// s, so it is destroyed after the session that refers to it. The probe checks just the row count:
// a change to fill's dates or hours that keeps 10,000 rows still passes it.
Session& session() {
    static bench::SilentUi ui;
    static std::unique_ptr<Session> s = [] {
        bench::keepFilledFolder(folder(), [](Database& probe) {
            return probe.scalar(QStringLiteral("SELECT COUNT(*) FROM data.actstaff WHERE act_code = 'A1'")).toLongLong() ==
                   qint64(Staff) * PerEmployee;
        }, fill);
        auto session = std::make_unique<Session>(ui);
        session->programFolder = folder();
        opendata(*session);
        return session;
    }();
    return *s;
}

// The session is opened before the loop and the rows are counted after it, so neither is timed.
// The counter describes the table left by the last iteration.
void ResSum(benchmark::State& st) {
    Session& s = session();
    for (auto _ : st) res_sum(s, QStringLiteral("emp_code"));
    st.counters["rows"] = double(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM temp.stafflst")).toLongLong());
}
BENCHMARK(ResSum)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a report pays afterwards: every row of stafflst read through an alias in the
// report's order, against the same rows copied into a stored TEMP table with an index
// on that order.
void readThrough(benchmark::State& st, const QString& table) {
    Session& s = session();
    // Builds stafflst before the timed loop, so the figure covers reading alone.
    res_sum(s, QStringLiteral("emp_code"));
    if (table != QLatin1String("stafflst")) {
        // The copy takes its definition from stafflst itself, which keeps the columns in step for
        // the INSERT ... SELECT * below.
        TableDef def = s.db().tableDef(QStringLiteral("stafflst"));
        def.name = table;
        s.db().createTable(Role::Temp, def, true);
        s.db().exec(QStringLiteral("INSERT INTO temp.%1 SELECT * FROM temp.stafflst").arg(table));
        // arg replaces both %1 markers. The schema goes on the index name because SQLite does not
        // accept one on the table name here; _recno settles ties within an employee and period.
        s.db().exec(QStringLiteral("CREATE INDEX temp.%1_order ON %1 (emp_code, period, _recno)").arg(table));
    }
    Alias a(s.db(), table);
    a.setOrderFields({QStringLiteral("emp_code"), QStringLiteral("period")});
    qint64 rows = 0, sum = 0;
    for (auto _ : st) {
        // Restarted on each pass so that the counter shows one pass, while sum runs on across
        // passes.
        rows = 0;
        for (a.goTop(); !a.eof(); a.skip()) {
            sum += a.value(QStringLiteral("total")).toLongLong();
            ++rows;
        }
    }
    benchmark::DoNotOptimize(sum);
    st.counters["rows"] = double(rows);
}
void ResSum_ReadThrough(benchmark::State& st) { readThrough(st, QStringLiteral("stafflst")); }
BENCHMARK(ResSum_ReadThrough)->Unit(benchmark::kMillisecond)->Iterations(3);
void ResSum_ReadThroughStoredCopy(benchmark::State& st) { readThrough(st, QStringLiteral("stafflst_copy")); }
BENCHMARK(ResSum_ReadThroughStoredCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// res_sum's own spread of every employee, without writing stafflst: what the write costs.
void ResSum_SpreadOnly(benchmark::State& st) {
    Session& s = session();
    // Built once outside the loop, so the calendar's cost is not in the figure.
    const PlanningCalendar cal = PlanningCalendar::of(s);
    qint64 rows = 0;
    for (auto _ : st) {
        rows = 0;
        // This query and the separate allocationsOf call per employee are timed, whereas the
        // baseline reads its rows with a single statement.
        QSqlQuery q = s.db().exec(QStringLiteral("SELECT DISTINCT emp_code FROM data.actstaff ORDER BY emp_code"));
        while (q.next()) rows += spreadAllocations(cal, allocationsOf(s, q.value(0).toString())).rows.size();
    }
    st.counters["rows"] = double(rows);
}
BENCHMARK(ResSum_SpreadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline: the rows read by one statement, each employee's weeks spread by the
// same cases in a plain loop, the weekly sums kept in memory.
void ResSum_Baseline(benchmark::State& st) {
    Session& s = session();
    // Monday comes first, since dayOfWeek runs from 1 to 7. The flags repeat the working days that
    // fill writes to the config, so the two must change together.
    bool working[7] = {true, true, true, true, true, false, false};
    // Counts both end dates, and gives 0 when f is after t.
    auto workdays = [&](const QDate& f, const QDate& t) {
        int n = 0;
        for (QDate d = f; d <= t; d = d.addDays(1)) n += working[d.dayOfWeek() - 1] ? 1 : 0;
        return n;
    };
    qint64 rows = 0;
    for (auto _ : st) {
        rows = 0;
        struct A {
            int col;
            double h;
            QDate f, t;
        };
        std::map<QString, QList<A>> byEmp;
        QHash<QString, int> cols;
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(s.db().handle(), "SELECT emp_code, prj_code, emp_hours, emp_from, emp_to FROM data.actstaff "
                                            "ORDER BY emp_code, _recno", -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW) {
            const QString emp = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
            const QString prj = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
            // A new project takes the next free column, because the size is read before the
            // insert. For a known one the insert merely stores the same number again.
            const int col = cols.contains(prj) ? cols.value(prj) : int(cols.size());
            cols.insert(prj, col);
            byEmp[emp].append({col, sqlite3_column_double(q, 2),
                               QDate::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 3))), Qt::ISODate),
                               QDate::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 4))), Qt::ISODate)});
        }
        sqlite3_finalize(q);
        for (const auto& [emp, list] : byEmp) {
            // list has at least one entry, since byEmp gains an employee only through append.
            QDate lo = list.first().f, hi = list.first().t;
            for (const A& a : list) {
                lo = std::min(lo, a.f);
                hi = std::max(hi, a.t);
            }
            // Finds the first Friday on or after lo, then steps back one week. With dates from
            // 2022-01-10 to 2022-02-02 the weeks run from 7 January to 4 February, five in all.
            // Going on to hi plus 7 days makes sure the week holding hi is included.
            QDate p = First;
            while (p < lo) p = p.addDays(7);
            p = p.addDays(-7);
            std::vector<QDate> weeks;
            for (; p <= hi.addDays(7); p = p.addDays(7)) weeks.push_back(p);
            // The width is the number of projects over all employees, not just this one's.
            std::vector<std::vector<qint64>> grid(weeks.size(), std::vector<qint64>(cols.size(), 0));
            for (const A& a : list) {
                const int wd = workdays(a.f, a.t);
                const double avg = wd ? a.h / wd : 0;
                for (std::size_t w = 0; w < weeks.size(); ++w) {
                    const QDate wc = weeks[w].addDays(-6), we = weeks[w];
                    // A week runs from Saturday wc to Friday we. Take 90 hours from 2022-01-10 to
                    // 2022-02-02: 18 workdays, so avg is 5. The starting week gets 25, the two
                    // full weeks 25 each and the ending week, with three workdays, 15. An
                    // allocation inside one week gives its whole hours without using avg. The
                    // fixed 5 for a full week relies on the five true flags in working.
                    const bool fi = a.f >= wc && a.f <= we, ti = a.t >= wc && a.t <= we;
                    double add;
                    if (fi && ti) add = a.h;
                    else if (fi) add = avg * workdays(a.f, we);
                    else if (a.f < wc && a.t > we) add = avg * 5;
                    else if (ti) add = avg * workdays(wc, a.t);
                    else continue;
                    // Rounds to whole hours after each addition, halves away from zero, so 10.5 is
                    // stored as 11 and the weeks need not add up to the allocation's hours.
                    grid[w][std::size_t(a.col)] = std::llround(double(grid[w][std::size_t(a.col)]) + add);
                }
            }
            rows += qint64(weeks.size());
            benchmark::DoNotOptimize(grid);
        }
    }
    st.counters["rows"] = double(rows);
}
BENCHMARK(ResSum_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
