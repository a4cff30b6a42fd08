// Gathering the chargeable sheet lines for invoicing on a file-backed data folder of
// 500 staff with five years of weekly sheets (1,305,000 time lines, 200 clients of
// 5 projects, 80 % chargeable, 5 % "Daily"), against the same selection written as
// one raw INSERT ... SELECT plus the marking UPDATE through the sqlite3 C API on the
// same file. Run by hand: build/bench/invoice_gather
#include "data/opendata.h"
#include "data/programfolder.h"
#include "invoicing/qvl_inv.h"
#include "platform/session.h"
#include "benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <thread>

using namespace qv;

namespace {

// 500 x 261 x 10 gives the 1,305,000 lines that session() expects to count, so a change to one of
// these makes a kept folder fail that test.
constexpr int Staff = 500, Weeks = 261, LinesPerSheet = 10;
// The first week's date; the last, 260 weeks later, is 2 January 2026.
const QDate First(2021, 1, 8);

QString folder() { return QDir::temp().filePath(QStringLiteral("qv_invoice_bench")); }
// The raw benchmark opens this path directly, beside the session's own connection to the same
// file.
QString dataFile() { return folder() + QStringLiteral("/DATA/quorvella.db"); }

// Clients come before projects and projects before activities, because each INSERT selects from
// the table before it. In the time lines, e = 3, w = 2, k = 4 gives client C031, project P4 and
// activity reference 1 + 31 * 5 + 4 = 160; 3 + 2 + 4 = 9 is no multiple of 5, so the line is 'C',
// and 3 * 3 + 2 + 4 = 15 is no multiple of 20, so it is "Hourly".
void fill(Database& db) {
    WriteTransaction tx(db);
    db.exec(QStringLiteral("INSERT INTO data.vat_rate (vat_rate, vat_type) VALUES (20, 'Standard')"));
    db.exec(QStringLiteral(
        "INSERT INTO data.client (clt_code, clt_name, clt_in_use) SELECT printf('C%03d', i), 'Client ' || i, 1 FROM "
        "(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) SELECT i FROM n)"));
    db.exec(QStringLiteral(
        "INSERT INTO data.project (clt_code, prj_code, prj_desc, emp_code, prj_vat) SELECT c.clt_code, 'P' || p.j, "
        "'Project ' || p.j, 'E0001', 20 FROM data.client c, (WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j + 1 "
        "FROM n WHERE j < 4) SELECT j FROM n) p"));
    // act_ref takes the project's record number. The time lines work out the same reference by
    // formula, which holds as long as projects are numbered from 1, client by client, five to a
    // client: C012 with P3 is 1 + 60 + 3 = 64.
    db.exec(QStringLiteral(
        "INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref) SELECT clt_code, prj_code, 'A1', "
        "'Work', _recno FROM data.project"));
    db.exec(QStringLiteral(
        "INSERT INTO data.employee (emp_code, emp_inits, emp_lname) SELECT printf('E%04d', i), 'AB', 'Surname' FROM "
        "(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i FROM n)"),
            {Staff - 1});
    // line k of sheet (e, w): client (e + k * 7) mod 200, project k mod 5; every fifth line
    // non-chargeable, one in twenty "Daily"
    db.exec(QStringLiteral(
        "INSERT INTO data.time_sec (emp_code, tim_wedate, dep_code, clt_code, prj_code, act_code, tim_actref, "
        "tim_ccode, tim_ctype, tim_mon, tim_tue, tim_tothrs, tim_chg, tim_totday) "
        "SELECT printf('E%04d', e), date(?, '+' || (7 * w) || ' days'), 'D1', printf('C%03d', (e + k * 7) % 200), "
        "'P' || (k % 5), 'A1', 1 + ((e + k * 7) % 200) * 5 + k % 5, CASE WHEN (e + w + k) % 5 = 0 THEN 'N' ELSE 'C' "
        "END, CASE WHEN (e * 3 + w + k) % 20 = 0 THEN 'Daily' ELSE 'Hourly' END, 3.5, 4, 7.5, 62.5, 1 "
        "FROM (WITH RECURSIVE n(e) AS (SELECT 0 UNION ALL SELECT e + 1 FROM n WHERE e < ?) SELECT e FROM n), "
        "(WITH RECURSIVE n(w) AS (SELECT 0 UNION ALL SELECT w + 1 FROM n WHERE w < ?) SELECT w FROM n), "
        "(WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?) SELECT k FROM n)"),
            {First.toString(Qt::ISODate), Staff - 1, Weeks - 1, LinesPerSheet - 1});
    // The whole fill is one transaction, so a broken-off fill leaves no part of the lines behind
    // for the count in session() to meet.
    tx.commit();
}

Session& session() {
    static bench::SilentUi ui;
    static std::unique_ptr<Session> s = [] {
        const QString dir = folder();
        // The count must match exactly. A line 'ZZ' left by an interrupted BM_OpenAndClose makes
        // it 1,305,001, and the test fails.
        bench::keepFilledFolder(dir, [&](Database& probe) {
            return probe.scalar(QStringLiteral("SELECT COUNT(*) FROM data.time_sec")).toLongLong() == qint64(Staff) * Weeks * LinesPerSheet;
        }, fill);
        auto session = std::make_unique<Session>(ui);
        session->programFolder = dir;
        opendata(*session);
        OpenInvoice(*session);
        return session;
    }();
    return *s;
}

// Every line untransferred again (or those of the last week only), and no invoice lines.
void reset(Session& s, bool lastWeekOnly) {
    Database& db = s.db();
    WriteTransaction tx(db);
    const QString last = First.addDays(7 * (Weeks - 1)).toString(Qt::ISODate);
    if (lastWeekOnly) {
        // The extra test on tim_tsfd keeps the UPDATE from rewriting lines that already have the
        // value, which matters with 1.3 million of them.
        db.exec(QStringLiteral("UPDATE data.time_sec SET tim_tsfd = 1 WHERE tim_wedate < ? AND tim_tsfd = 0"), {last});
        db.exec(QStringLiteral("UPDATE data.time_sec SET tim_tsfd = 0 WHERE tim_wedate = ?"), {last});
        db.exec(QStringLiteral("DELETE FROM data.inv_sec WHERE per_end = ?"), {last});
    } else {
        db.exec(QStringLiteral("UPDATE data.time_sec SET tim_tsfd = 0 WHERE tim_tsfd <> 0"));
        db.exec(QStringLiteral("DELETE FROM data.inv_sec"));
    }
    db.exec(QStringLiteral("DROP TABLE IF EXISTS data.raw_sec"));
    // WHERE 0 copies the columns of inv_sec and no rows. rawGather writes here, so inv_sec is left
    // as it was.
    db.exec(QStringLiteral("CREATE TABLE data.raw_sec AS SELECT * FROM data.inv_sec WHERE 0"));
    tx.commit();
    // This happens when the all-weeks case has just emptied inv_sec and rawGather filled raw_sec
    // instead. The last-week case needs the earlier lines pending, so they are gathered once here,
    // outside the timing.
    if (lastWeekOnly && db.scalar(QStringLiteral("SELECT COUNT(*) FROM data.inv_sec")).toLongLong() == 0) {
        // the earlier weeks' lines are pending, as after the gatherings of earlier weeks
        db.exec(QStringLiteral("BEGIN"));
        db.exec(QStringLiteral("UPDATE data.time_sec SET tim_tsfd = 0 WHERE tim_wedate < ?"), {last});
        db.exec(QStringLiteral("COMMIT"));
        InvoicePrep prep(s);
        // The last week is still untransferred and is gathered along with the rest, so the
        // statements below take it back: its lines become untransferred again and its invoice
        // lines go.
        prep.gather();
        WriteTransaction again(db);
        db.exec(QStringLiteral("UPDATE data.time_sec SET tim_tsfd = 0 WHERE tim_wedate = ?"), {last});
        db.exec(QStringLiteral("DELETE FROM data.inv_sec WHERE per_end = ?"), {last});
        again.commit();
    }
}

// A failed statement ends the program, so no time is reported for work that was not done.
void exec(sqlite3* h, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        sqlite3_free(err);
        std::abort();
    }
}

// The same selection as one statement pair of raw SQLite.
void rawGather(sqlite3* h) {
    // The write lock is taken before the reading starts, so no other connection can add a line
    // between the INSERT and the UPDATE that marks it.
    exec(h, "BEGIN IMMEDIATE");
    // Tables are named without a schema because this connection has the data file as its main
    // database. q is the day count for "Daily" lines and the rounded hours for others: 7.5 hours
    // at 62.5 charge 468.75, with VAT at 20 % of 93.75. The inner join drops lines without an
    // employee; the left joins keep lines without a project or activity.
    exec(h,
         "INSERT INTO raw_sec (dep_code, clt_code, prj_code, act_code, tim_actref, tim_ctype, tim_chg, tim_totday, "
         "act_desc, emp_code, emp_inits, emp_lname, proj_mgr, per_end, tim_tot, charge, wip_type, wip_vat, tim_notes, "
         "wip_tagged, wip_chrgd) "
         "SELECT t.dep_code, t.clt_code, t.prj_code, t.act_code, t.tim_actref, t.tim_ctype, t.tim_chg, "
         "round(t.tim_totday), a.act_desc, t.emp_code, e.emp_inits, e.emp_lname, p.emp_code, t.tim_wedate, q, "
         "round(q * t.tim_chg, 2), 'T', round(round(q * t.tim_chg, 2) * p.prj_vat / 100.0, 2), t.tim_notes, '', 0 "
         "FROM (SELECT *, CASE WHEN tim_ctype = 'Daily' THEN tim_totday ELSE round(tim_mon + tim_tue + tim_wed + "
         "tim_thu + tim_fri + tim_sat + tim_sun, 2) END AS q FROM time_sec WHERE tim_tsfd = 0 AND tim_ccode = 'C') t "
         "JOIN employee e ON e.emp_code = t.emp_code "
         "LEFT JOIN project p ON p.clt_code = t.clt_code AND p.prj_code = t.prj_code "
         "LEFT JOIN activity a ON a.act_ref = t.tim_actref");
    // Marks non-chargeable lines as well, though the INSERT copied the 'C' lines alone.
    exec(h, "UPDATE time_sec SET tim_tsfd = 1 WHERE tim_tsfd = 0");
    exec(h, "COMMIT");
}

void BM_Gather(benchmark::State& state) {
    Session& s = session();
    const bool week = state.range(0) == 1;
    qint64 lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset(s, week);
        state.ResumeTiming();
        InvoicePrep prep(s);
        prep.gather();
        // Counting is untimed. It covers the whole table, so with Arg(1) the pending lines of
        // earlier weeks are included.
        state.PauseTiming();
        lines = s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.inv_sec")).toLongLong();
        state.ResumeTiming();
    }
    state.counters["inv_sec lines"] = double(lines);
}
// Arg(0) gathers all the weeks, Arg(1) the last week's 5,000 lines.
BENCHMARK(BM_Gather)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawGather(benchmark::State& state) {
    Session& s = session();
    const bool week = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        reset(s, week);
        sqlite3* h = nullptr;
        sqlite3_open(dataFile().toUtf8().constData(), &h);
        // The setting belongs to the connection, so it is made after each open. With FULL, SQLite
        // waits for the disk at commit, and that wait is part of the time.
        exec(h, "PRAGMA synchronous=FULL");
        state.ResumeTiming();
        rawGather(h);
        state.PauseTiming();
        sqlite3_close(h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawGather)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole opening (gathering, work tables, proposed headers) and the close, with a
// week of new lines and five years pending; and how long another program's one-line
// write waits while the opening runs.
void BM_OpenAndClose(benchmark::State& state) {
    Session& s = session();
    double open = 0, close = 0, wait = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset(s, true);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        std::atomic<qint64> waited{-1};
        // another session writing one line through the store, as a timesheet does
        std::thread writer([&] {
            // The delay lets the opening get under way first, so that the write competes with it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The thread opens a store of its own, since a Qt database connection may be used only
            // in the thread that created it.
            Database other;
            other.openProgram(folder());
            other.attachData(folder() + QStringLiteral("/DATA"));
            QElapsedTimer w;
            // Started after connecting, so it measures the wait for the lock, the insert and the
            // commit.
            w.start();
            WriteTransaction tx(other);
            other.exec(QStringLiteral("INSERT INTO data.time_sec (emp_code, tim_wedate, tim_ccode) VALUES "
                                      "('ZZ', '2030-01-01', 'N')"));
            tx.commit();
            waited = w.elapsed();
        });
        InvoicePrep prep(s);
        prep.UpdateFiles();
        // restart() returns the time so far and begins again at zero, so the opening and the close
        // are measured by one timer without a gap.
        open += double(t.restart());
        prep.Down_Load();
        close += double(t.elapsed());
        // The thread must have ended before waited is read and its line deleted; a std::thread
        // destroyed while still joinable would also end the program.
        writer.join();
        wait += double(waited.load());
        state.PauseTiming();
        WriteTransaction tidy(s.db());
        // Brings the folder back to the line count that session() tests for on the next run.
        s.db().exec(QStringLiteral("DELETE FROM data.time_sec WHERE emp_code = 'ZZ'"));
        tidy.commit();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["open ms"] = open / n;
    state.counters["close ms"] = close / n;
    state.counters["writer wait ms"] = wait / n;
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// The application object exists before the first benchmark runs, because the session is built
// inside the benchmarks on first use.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
