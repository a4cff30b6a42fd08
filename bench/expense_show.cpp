// Showing a standard expense sheet (find, totals into t_vals, the grid's first page)
// on a data folder of 500 staff with five years of monthly sheets of 20 lines, 600,000
// lines, against the same four queries in raw SQLite. Run by hand: build/bench/expense_show
#include "data/opendata.h"
#include "data/programfolder.h"
#include "platform/session.h"
#include "platform/ui/grid.h"
#include "sheets/expense_rules.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include <sqlite3.h>

using namespace qv;

namespace {

constexpr int Staff = 500, Months = 60, LinesPerSheet = 20;   // 600,000 lines

using bench::SilentUi;

// Used both to fill the folder and to look sheets up, so the two agree on the padding: 7 gives
// E0007.
QString emp(int i) { return QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0')); }
// Goes to the first of the following month and back one day, which gets every month length right.
// 0 is 31 January 2020, 1 is 29 February 2020 and 59 is 31 December 2024.
QDate monthEnd(int m) { return QDate(2020, 1, 1).addMonths(m + 1).addDays(-1); }
QString folder() { return QDir::temp().filePath(QStringLiteral("qv_expense_bench")); }

// The values are bound by position, so the addBindValue calls must follow the order of the
// question marks. Each exec starts the count again for the next row.
void fill(Database& db) {
    WriteTransaction tx(db);
    QSqlQuery month(db.connection()), head(db.connection()), line(db.connection());
    month.prepare(QStringLiteral("INSERT INTO data.months (m_end, month) VALUES (?, 'Month')"));
    head.prepare(QStringLiteral("INSERT INTO data.expn_pri (emp_code, exp_medate, exp_complt) VALUES (?, ?, '')"));
    // The amounts fit together: 17.5% of 10 is 1.75, and 10 + 1.75 = 11.75. A sheet of 20 lines
    // therefore totals 235.
    line.prepare(QStringLiteral("INSERT INTO data.expn_sec (emp_code, exp_medate, dep_code, clt_code, prj_code, act_code, "
                                "exp_ccode, exp_date, exp_descr, exp_net, exp_vatr, exp_vata, exp_total) "
                                "VALUES (?, ?, 'D1', 'CL1', ?, 'A1', 'C', ?, 'Train fare', 10, 17.5, 1.75, 11.75)"));
    for (int m = 0; m < Months; ++m) {
        month.addBindValue(monthEnd(m).toString(Qt::ISODate));
        month.exec();
    }
    for (int e = 0; e < Staff; ++e) {
        db.exec(QStringLiteral("INSERT INTO data.employee (emp_code, emp_lname) VALUES (?, 'Surname')"), {emp(e)});
        for (int m = 0; m < Months; ++m) {
            const QString date = monthEnd(m).toString(Qt::ISODate);
            head.addBindValue(emp(e));
            head.addBindValue(date);
            head.exec();
            for (int l = 0; l < LinesPerSheet; ++l) {
                line.addBindValue(emp(e));
                line.addBindValue(date);
                line.addBindValue(QStringLiteral("P%1").arg(l));
                // The month end is bound a second time, as the line's own date.
                line.addBindValue(date);
                line.exec();
            }
        }
    }
    tx.commit();
}

// The folder is made once and kept for later runs.
Session& session() {
    static SilentUi ui;
    static std::unique_ptr<Session> s = [] {
        const QString dir = folder();
        // Only the number of expense lines is checked, so a change to other values in fill needs
        // the old folder deleted.
        bench::keepFilledFolder(dir, [&](Database& probe) {
            return probe.scalar(QStringLiteral("SELECT COUNT(*) FROM data.expn_sec")).toLongLong() == qint64(Staff) * Months * LinesPerSheet;
        }, fill);
        auto session = std::make_unique<Session>(ui);
        session->programFolder = dir;
        opendata(*session);   // builds the indexes on a first run
        return session;
    }();
    return *s;
}

// The sheet's grid over the shared lines alias, with the columns it shows.
int loadGrid(Session& s) {
    // The grid is made on the first call, inside the first timed showing, and reused after that.
    // It stays tied to the alias of that first session, which works because session() returns the
    // same one each time.
    static Grid& g = bench::fieldGrid(s, s.alias(QStringLiteral("expn_sec")),
                                     {"dep_code", "clt_code", "prj_code", "act_code", "sub_act", "exp_ccode", "exp_date",
                              "exp_descr", "exp_quant", "exp_q_rate", "exp_net", "exp_vatr", "exp_vata", "exp_total"});
    return bench::loadGrid(g);
}

void BM_ShowSheet(benchmark::State& state) {
    Session& s = session();
    ExpenseSheet sheet(s);
    int i = 0;
    for (auto _ : state) {
        // The multipliers share no factor with 500 or 60, so the first 3000 iterations show 3000
        // different sheets, jumping between staff and months. Iteration 1 is employee 419 and
        // month 29, June 2022.
        const int e = (i * 7919) % Staff, m = (i * 104729) % Months;
        ++i;
        s.main_user = emp(e);
        // the grid drawn as the screen draws it: inside the showing
        int rows = 0;
        // rows starts at zero and is set only by the callback, so a showing that never draws the
        // grid fails the line check below.
        if (sheet.show(emp(e), monthEnd(m), [&] { rows = loadGrid(s); }) != ExpenseState::Open)
            state.SkipWithError("not open");
        if (rows != LinesPerSheet) state.SkipWithError("lines missing");
    }
}
BENCHMARK(BM_ShowSheet)->Unit(benchmark::kMillisecond);

// The same work in raw SQLite: the header, the blank-line count, the three sums, the
// first page of lines with every column the grid shows; each statement on its own
// (oneRead false) or all four in one read transaction, as the sheet reads them.
void rawSqlite(benchmark::State& state, bool oneRead) {
    // Called for its effect alone: the folder is filled and opened with its indexes even when only
    // a raw benchmark is run.
    session();
    sqlite3* db = nullptr;
    // A connection of its own, read-only, so the session's cached pages and prepared statements do
    // not help the baseline.
    sqlite3_open_v2((folder() + QStringLiteral("/DATA/quorvella.db")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt *find = nullptr, *count = nullptr, *sums = nullptr, *page = nullptr, *begin = nullptr, *commit = nullptr;
    // The statements are prepared once, before the loop, so the baseline's time has no parsing in
    // it.
    sqlite3_prepare_v2(db, "SELECT _recno, exp_complt FROM expn_pri WHERE emp_code = ? AND exp_medate = ? ORDER BY _recno LIMIT 1",
                       -1, &find, nullptr);
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM expn_sec WHERE emp_code = ? AND exp_medate = ?", -1, &count, nullptr);
    sqlite3_prepare_v2(db, "SELECT TOTAL(exp_net), TOTAL(exp_vata), TOTAL(exp_total) FROM expn_sec "
                           "WHERE emp_code = ? AND exp_medate = ?", -1, &sums, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM expn_sec WHERE emp_code = ? AND exp_medate = ? "
                           "ORDER BY emp_code, exp_medate, _recno LIMIT 100", -1, &page, nullptr);
    sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    int i = 0;
    for (auto _ : state) {
        // The same sequence as in BM_ShowSheet, so both sides read the same sheets in the same
        // order.
        const int e = (i * 7919) % Staff, m = (i * 104729) % Months;
        ++i;
        const QByteArray code = emp(e).toUtf8(), date = monthEnd(m).toString(Qt::ISODate).toUtf8();
        int rows = 0;
        // After BEGIN the first SELECT takes the read lock and the rest reuse it, all seeing one
        // state of the data. Without it each statement takes and releases a lock of its own.
        if (oneRead) {
            sqlite3_reset(begin);
            sqlite3_step(begin);
        }
        for (sqlite3_stmt* st : {find, count, sums, page}) {
            // A statement that has been stepped takes no new values until it is reset.
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, date.constData(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                if (st == page) {
                    ++rows;
                    // Fetching each column as text makes SQLite decode the whole row, as a grid
                    // that shows it must.
                    for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                }
            }
        }
        if (oneRead) {
            // A SELECT still open would hold the read lock beyond COMMIT, so all four are reset
            // first.
            for (sqlite3_stmt* st : {find, count, sums, page}) sqlite3_reset(st);
            sqlite3_reset(commit);
            sqlite3_step(commit);
        }
        if (rows != LinesPerSheet) state.SkipWithError("lines missing");
    }
    // All statements go before the close, since sqlite3_close refuses a connection that still has
    // any.
    for (sqlite3_stmt* st : {find, count, sums, page, begin, commit}) sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_RawSqlite(benchmark::State& state) { rawSqlite(state, false); }
BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_RawSqliteOneRead(benchmark::State& state) { rawSqlite(state, true); }
BENCHMARK(BM_RawSqliteOneRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // QApplication reads this variable when it is constructed, so it must be set before. A
    // platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
