// Opening a week's timesheet (find or create, seed, lock, totals, the grid's first
// page) on a data folder of 500 staff with five years of weekly sheets, about 1.3
// million lines. Run by hand: build/bench/timesheet_open
#include "data/opendata.h"
#include "data/programfolder.h"
#include "platform/session.h"
#include "platform/ui/grid.h"
#include "sheets/timesheet_rules.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include "benchsupport.h"

using namespace qv;

namespace {

constexpr int Staff = 500, Weeks = 261, LinesPerSheet = 10;   // 1,305,000 lines
// A Friday, used as a week-ending date. The filled weeks run from 2022-01-07 to First + 7 * 260
// days, 2027-01-01, so index 261, 2027-01-08, is the first week without sheets.
const QDate First(2022, 1, 7);

using bench::SilentUi;

// Pads the number to four digits, so emp(7) is E0007 and the codes sort as text in number order.
QString emp(int i) { return QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0')); }

// The print benchmark builds the same path and reads this folder, so the two names must change
// together.
QString folder() { return QDir::temp().filePath(QStringLiteral("qv_timesheet_bench")); }

// Fills the folder in one transaction, which avoids a commit for each of more than a million
// inserts.
void fill(Database& db) {
    WriteTransaction tx(db);
    db.exec(QStringLiteral("UPDATE main.config SET cfg_first = ?, cfg_style = 'Week Ending', look_ahead = 4"),
            {First.toString(Qt::ISODate)});
    for (int p = 0; p < 20; ++p)
        db.exec(QStringLiteral("INSERT INTO data.project (clt_code, prj_code, prj_extern) VALUES ('CL1', ?, 'E')"),
                {QStringLiteral("P%1").arg(p)});
    db.exec(QStringLiteral("INSERT INTO data.uplifts (up_lett, up_row, up_rate) VALUES ('S', 1, 1), ('O', 2, 1.5)"));
    // The four statements are prepared once and run again with new values. The addBindValue calls
    // go by position, so their order must follow the question marks.
    QSqlQuery staff(db.connection()), alloc(db.connection()), head(db.connection()), line(db.connection());
    staff.prepare(QStringLiteral("INSERT INTO data.employee (emp_code, emp_lname, dep_code, emp_cost, emp_charge) "
                                 "VALUES (?, 'Surname', 'D1', 20, 60)"));
    alloc.prepare(QStringLiteral("INSERT INTO data.actstaff (emp_code, clt_code, prj_code, act_code, emp_from, emp_to, "
                                 "emp_cost, emp_chg) VALUES (?, 'CL1', ?, 'A1', '2022-01-01', '2030-12-31', 20, 60)"));
    head.prepare(QStringLiteral("INSERT INTO data.time_pri (emp_code, tim_wedate, tim_hrs, day1_tot) VALUES (?, ?, ?, ?)"));
    line.prepare(QStringLiteral("INSERT INTO data.time_sec (emp_code, tim_wedate, dep_code, clt_code, prj_code, act_code, "
                                "tim_ccode, tim_ot, tim_mon, tim_tothrs, tim_seq) "
                                "VALUES (?, ?, 'D1', 'CL1', ?, 'A1', 'C', 'S', 1.5, 1.5, ?)"));
    for (int e = 0; e < Staff; ++e) {
        staff.addBindValue(emp(e));
        staff.exec();
        for (int a = 0; a < 2; ++a) {
            alloc.addBindValue(emp(e));
            // Each employee is allocated to two neighbouring projects, wrapping at 20: employee 18
            // gets P18 and P19, employee 19 gets P19 and P0.
            alloc.addBindValue(QStringLiteral("P%1").arg((e + a) % 20));
            alloc.exec();
        }
        for (int w = 0; w < Weeks; ++w) {
            const QString date = First.addDays(7 * w).toString(Qt::ISODate);
            head.addBindValue(emp(e));
            head.addBindValue(date);
            // Ten lines of 1.5 hours, all on day 1, make 15. The week's total and the day 1 total
            // are therefore the same, and both agree with the lines below.
            head.addBindValue(1.5 * LinesPerSheet);
            head.addBindValue(1.5 * LinesPerSheet);
            head.exec();
            for (int l = 0; l < LinesPerSheet; ++l) {
                line.addBindValue(emp(e));
                line.addBindValue(date);
                line.addBindValue(QStringLiteral("P%1").arg(l));
                line.addBindValue(l + 1);
                line.exec();
            }
        }
    }
    tx.commit();
}

// The folder is made once and kept for later runs.
Session& session() {
    // The session is given a reference to ui. Being declared first, ui is constructed before the
    // session and destroyed after it.
    static SilentUi ui;
    static std::unique_ptr<Session> s = [] {
        const QString dir = folder();
        const qint64 want = qint64(Staff) * Weeks * LinesPerSheet;
        // The kept folder is tested by counting lines dated before week 261. Sheets added later by
        // the new-sheet benchmark fall outside the count, so they do not make a filled folder look
        // wrong.
        bench::keepFilledFolder(dir, [&](Database& probe) {
            return probe.scalar(QStringLiteral("SELECT COUNT(*) FROM data.time_sec WHERE tim_wedate < ?"),
                                {First.addDays(7 * Weeks).toString(Qt::ISODate)})
                       .toLongLong() == want;
        }, fill);
        auto session = std::make_unique<Session>(ui);
        session->programFolder = dir;
        opendata(*session);
        session->main_user = emp(0);
        session->cDefaultOverTime = QStringLiteral("S");
        Database& db = session->db();
        // sheets made by an earlier run
        WriteTransaction tx(db);
        const QVariantList after{First.addDays(7 * Weeks).toString(Qt::ISODate)};
        // Weeks from index 261 on are removed from both tables, so BM_OpenNewSheet starts on a
        // folder without sheets there. ISO date text compares in date order, which makes >= work
        // on it.
        db.exec(QStringLiteral("DELETE FROM data.time_sec WHERE tim_wedate >= ?"), after);
        db.exec(QStringLiteral("DELETE FROM data.time_pri WHERE tim_wedate >= ?"), after);
        tx.commit();
        return session;
    }();
    return *s;
}

// The timesheet's grid over the shared lines alias, with its code, day and total columns.
// The sheet's grid over the shared lines alias, with the columns it shows.
int loadGrid(Session& s) {
    // The static grid is built on the first call and reused, so building the columns is paid once
    // and later calls measure the loading. The result is compared with the expected number of
    // lines.
    static Grid& g = bench::fieldGrid(s, s.alias(QStringLiteral("time_sec")),
                                     {"dep_code", "clt_code", "prj_code", "act_code", "sub_act", "tim_ccode", "tim_ot", "tim_mon",
                              "tim_tue", "tim_wed", "tim_thu", "tim_fri", "tim_sat", "tim_sun", "tim_tothrs"});
    return bench::loadGrid(g);
}

void BM_OpenExistingSheet(benchmark::State& state) {
    Session& s = session();
    WeeklySheet sheet(s);
    int i = 0;
    for (auto _ : state) {
        // The prime multipliers make successive opens jump about the data instead of walking
        // through neighbouring rows: i = 1 gives employee 419 and week 68, i = 2 gives 338 and
        // 136. The first 500 opens use 500 different employees, as 7919 shares no factor with 500.
        const int e = (i * 7919) % Staff, w = (i * 104729) % Weeks;
        ++i;
        // The session's user is switched to the owner of the sheet before it is opened, so the
        // user and the sheet agree.
        s.main_user = emp(e);
        if (sheet.open(emp(e), First.addDays(7 * w)) != SheetState::Editable) state.SkipWithError("not editable");
        if (loadGrid(s) != LinesPerSheet) state.SkipWithError("lines missing");
    }
}
BENCHMARK(BM_OpenExistingSheet)->Unit(benchmark::kMillisecond);

void BM_OpenNewSheet(benchmark::State& state) {
    Session& s = session();
    WeeklySheet sheet(s);
    int i = 0;
    for (auto _ : state) {
        // The employee changes fastest and the week moves on after all 500: i = 499 is E0499 in
        // week 261, i = 500 is E0000 in week 262.
        const int e = i % Staff, w = Weeks + i / Staff;
        ++i;
        s.main_user = emp(e);
        if (sheet.open(emp(e), First.addDays(7 * w)) != SheetState::Editable) state.SkipWithError("not editable");
        if (loadGrid(s) != 4) state.SkipWithError("not seeded");
    }
}
BENCHMARK(BM_OpenNewSheet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so the default must be set
    // before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
