// Building the authorisation list for a manager of 50 staff with five years of weekly
// periods (about 13,000 member-periods) on a folder of 500 staff and 130,000 headers,
// against the same rows from one query in raw SQLite. The build reads staff and
// headers only, so the folder holds no lines. Run by hand: build/bench/postlist_bench
#include "data/opendata.h"
#include "data/programfolder.h"
#include "platform/session.h"
#include "sheets/postthem_rules.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace qv;

namespace {

// 50 of the 500 staff belong to the manager, so the list is drawn from a tenth of the employees.
constexpr int Staff = 500, Managed = 50, Weeks = 261;
const QDate First(2021, 1, 1);
// First plus 1,837 days is 12 January 2026, ten days after the period that follows the last one
// filled.
const QDate Today = First.addDays(7 * Weeks + 10);

// Answers at once and shows nothing: message boxes get Ok, file and folder choices come back
// empty, dialogs as not accepted. A benchmark therefore never waits for a person.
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

QString emp(int i) { return QStringLiteral("E%1").arg(i, 4, 10, QLatin1Char('0')); }
QString folder() { return QDir::temp().filePath(QStringLiteral("qv_postlist_bench")); }

Session& session() {
    static SilentUi ui;
    static std::unique_ptr<Session> s = [] {
        const QString dir = folder();
        // The data file's presence alone decides whether to fill, so delete the folder after
        // changing Staff, Managed, Weeks or First.
        if (!QFileInfo::exists(dir + QStringLiteral("/DATA/quorvella.db"))) {
            QDir(dir).removeRecursively();
            makeProgramFolder(dir);
            Database db;
            db.openProgram(dir);
            db.attachData(dir + QStringLiteral("/DATA"));
            WriteTransaction tx(db);
            db.exec(QStringLiteral("UPDATE main.config SET cfg_first = ?, cfg_style = 'Week Ending'"),
                    {First.toString(Qt::ISODate)});
            // Prepared once and run again for each row; addBindValue fills the question marks in
            // order, so the calls must follow the column lists.
            QSqlQuery staff(db.connection()), head(db.connection());
            staff.prepare(QStringLiteral("INSERT INTO data.employee (emp_code, emp_inits, emp_lname, line_mgr) "
                                         "VALUES (?, 'A B', 'Surname', ?)"));
            head.prepare(QStringLiteral("INSERT INTO data.time_pri (emp_code, tim_wedate, tim_complt, day1_tot) "
                                        "VALUES (?, ?, ?, 7.5)"));
            for (int e = 0; e < Staff; ++e) {
                staff.addBindValue(emp(e));
                // E0000 to E0049 get "MGR", the same code as main_user below and the line_mgr test
                // in the raw query.
                staff.addBindValue(e < Managed ? QStringLiteral("MGR") : QStringLiteral("OTHER"));
                staff.exec();
                // Sheets are left out where e + w is a multiple of 7, such as e = 3, w = 4, which
                // leaves about 112,000 headers of a possible 130,500.
                for (int w = 0; w < Weeks; ++w) {
                    if ((e + w) % 7 == 0) continue;   // a missing sheet now and then
                    head.addBindValue(emp(e));
                    head.addBindValue(First.addDays(7 * w).toString(Qt::ISODate));
                    head.addBindValue((e + w) % 3 == 0 ? QString() : QStringLiteral("C"));
                    head.exec();
                }
            }
            tx.commit();
            db.close();
        }
        auto session = std::make_unique<Session>(ui);
        session->programFolder = dir;
        opendata(*session);
        session->main_user = QStringLiteral("MGR");
        // A fixed clock keeps the span of periods the same on whatever day the kept folder is
        // used.
        session->setClock([] { return QDateTime(Today, QTime(9, 0)); });
        return session;
    }();
    return *s;
}

void BM_BuildPostlist(benchmark::State& state) {
    Session& s = session();
    // The same start and style as written to main.config when the folder was filled.
    const PeriodCalendar cal(First, PeriodStyle::WeekEnding);
    int rows = 0;
    for (auto _ : state) rows = buildPostlist(s, cal);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BuildPostlist)->Unit(benchmark::kMillisecond);

void BM_RawQuery(benchmark::State& state) {
    // Called for its effect: the file must exist before the read-only open below, which would not
    // create it, even when a filter runs this benchmark alone.
    session();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(folder() + QStringLiteral("/DATA/quorvella.db")).constData(), &raw,
                    SQLITE_OPEN_READONLY, nullptr);
    // The cross join pairs each managed employee with each period, so a period without a header
    // still yields a row, with h empty. The periods run from 1 January 2021 to 2 January 2026, the
    // last before the horizon of 5 January: 262 dates, or 13,100 pairs for 50 staff before the
    // completed ones are dropped.
    const char* sql =
        "WITH RECURSIVE periods(d) AS (SELECT ?1 UNION ALL SELECT date(d, '+7 days') FROM periods "
        "WHERE date(d, '+7 days') < ?2) "
        "SELECT e.emp_code, replace(e.emp_inits, ' ', '') || ' ' || trim(e.emp_lname), p.d, "
        "h.day1_tot + h.day2_tot + h.day3_tot + h.day4_tot + h.day5_tot + h.day6_tot + h.day7_tot, h._recno IS NOT NULL "
        "FROM employee AS e CROSS JOIN periods AS p LEFT JOIN time_pri AS h ON h.emp_code = e.emp_code "
        "AND h.tim_wedate = p.d WHERE e.line_mgr = 'MGR' AND (h._recno IS NULL OR trim(h.tim_complt) <> 'C') "
        "ORDER BY e.emp_code, p.d";
    // Bound with SQLITE_STATIC, which takes no copy, so both arrays must live until the last step.
    const QByteArray first = First.toString(Qt::ISODate).toUtf8(), horizon = Today.addDays(-7).toString(Qt::ISODate).toUtf8();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, first.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, horizon.constData(), -1, SQLITE_STATIC);
        // Set back in each pass, so the counter shows the rows of one pass.
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) ++rows;
        sqlite3_finalize(st);
    }
    state.counters["rows"] = rows;
    sqlite3_close(raw);
}
BENCHMARK(BM_RawQuery)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to precede the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
