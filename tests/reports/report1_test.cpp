// The report engine run from a catalogue row: filters by class, dates, the data
// step, the program hook, output and clean-up; and the shipped layouts.
#include "data/rebuildreports.h"
#include "platform/report/layoutfile.h"
#include "platform/report/renderer.h"
#include "reportfixture.h"
#include "reports/catalogue.h"
#include "reports/report1.h"
#include "reports/stdlayouts.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>

using namespace qv;

namespace {

const QString NoRecords = QStringLiteral("No records have been selected for the report");
const QString NotFound = QStringLiteral("The selected report could not be found");

// Seeds a small fixed set of rows: two employees, clients ACME and BETA, three projects, and one
// time line and header per employee. A test calls choose, sets any dates or scale on the session,
// then calls run and reads text(). choose leaves dates and scale alone, so they carry over to the
// next run in the same test.
struct Engine : test::ReportFixture {
    QStringList printed;   // the text of every page printed, page by page joined
    // Counts calls of the printer callback, not pages. run never resets it, so a test that needs a
    // fresh count sets it to 0 itself.
    int prints = 0;

    void SetUp() override {
        ReportFixture::SetUp();
        for (const ReportLayout& l : standardLayouts()) LayoutFile::save(folder.path(), l);
        config("cfg_first = '2026-01-02'");
        staff("E1", "AB", "Smith", "dep_code = 'D1'");
        staff("E2", "C", "Jones", "dep_code = 'D2'");
        sql("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('D1', 'Design'), ('D2', 'Build')");
        // The third client's code starts with the control character 5; the client listing test
        // expects its name, Placeholder, not to be printed.
        sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('ACME', 'Acme Ltd'), ('BETA', 'Beta plc'), "
            "(char(5) || 'GL', 'Placeholder')");
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, dep_code) VALUES ('ACME', 'P1', 'Roof', 'D1'), "
            "('ACME', 'P2', 'Walls', 'D2'), ('BETA', 'P1', 'Beta one', 'D1')");
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref) VALUES "
            "('ACME', 'P1', 'DES', 'Design', 1), ('ACME', 'P2', 'BLD', 'Build', 2), ('BETA', 'P1', 'DES', 'Beta design', 3)");
        sql("INSERT INTO data.proj_sec (clt_code, prj_code, bud_seq, bud_year, bud_month, bud_budget) VALUES "
            "('ACME', 'P1', 1, 2026, 1, 100), ('ACME', 'P1', 2, 2026, 2, 200)");
        line("E1", QDate(2026, 1, 9), {8, 8}, "dep_code = 'D1', tim_cst = 10, tim_chg = 20");
        // line() writes ACME, P1 and DES by default, and the extra assignments turn this row into
        // BETA's P1. The headers below carry the sum of each line's days: 8 + 8 = 16, and 4.
        line("E2", QDate(2026, 1, 16), {4}, "dep_code = 'D2', clt_code = 'BETA', tim_cst = 10, tim_chg = 20");
        header("E1", QDate(2026, 1, 9), 16);
        header("E2", QDate(2026, 1, 16), 4);
        s->mdayscale = QStringLiteral("Weekly");
        s->mFromDate = s->mToDate = QDate();
    }
    // Runs after each test, including those where run throws, so exact comparison being off again
    // and both summary tables being dropped is checked on the failing paths too.
    void TearDown() override {
        ReportFixture::TearDown();
        EXPECT_FALSE(s->exactCompare);
        EXPECT_FALSE(s->db().tableExists(Role::Temp, "time_sum"));
        EXPECT_FALSE(s->db().tableExists(Role::Temp, "temp_sum"));
    }
    // The catalogue on the row of this title, as the reporting form leaves it.
    void choose(const QString& title, const QVariantMap& codes = {}) {
        Alias& reports = s->hasAlias("reports") ? s->alias("reports") : s->openAlias("reports");
        reports.clearFilter();
        reports.setOrder(0);
        // The title is the key, so a wrong one shows up in the assertion's message. ASSERT_TRUE
        // leaves only choose, and the calling test carries on with the criteria not set.
        const qint64 recno = scalar("SELECT _recno FROM main.reports WHERE rep_name = ?", {title}).toLongLong();
        ASSERT_TRUE(reports.go(recno)) << title.toStdString();
        makeRepList(s->db());
        Alias& list = s->openAlias("rep_list");
        list.goTop();
        for (auto it = codes.begin(); it != codes.end(); ++it) list.replace(it.key(), it.value());
    }
    void run(const QString& device = QStringLiteral("Print")) {
        // Clearing first leaves text() empty after a run that prints nothing. A check that some
        // text is absent therefore needs another beside it showing that the report did print.
        printed.clear();
        ReportEngine e(*s);
        e.setPrinter([this](ReportRenderer& r) {
            ++prints;
            QImage page(QSize(842, 595), QImage::Format_RGB32);
            const int n = r.paginate(page);
            for (int p = 1; p <= n; ++p) printed << r.pageText(p).join('\n');
        });
        e.run(device);
    }
    QString text() const { return printed.join('\n'); }
    // The catalogue's root page overwritten as a failing disk would, and the file's
    // change counter moved as another program's write moves it.
    void damageCatalogue() {
        const qint64 root = scalar("SELECT rootpage FROM main.sqlite_master WHERE name = 'reports'").toLongLong();
        const qint64 size = scalar("PRAGMA main.page_size").toLongLong();
        QFile f(QDir(folder.path()).filePath("program.db"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite numbers its pages from 1, so root page 5 with 4096-byte pages starts at byte (5 -
        // 1) * 4096 = 16384. The whole page is filled with 0x5a, which is no valid b-tree page
        // type, so the table cannot be read.
        f.seek((root - 1) * size);
        f.write(QByteArray(int(size), '\x5a'));
        // Bytes 24 to 27 of an SQLite file hold its change counter, high byte first. A connection
        // that sees it changed drops its cached pages; without this step the session could go on
        // reading the good copy in memory. Raising the low byte is enough, as 255 wrapping to 0
        // also differs.
        f.seek(24);
        QByteArray counter = f.read(4);
        counter[3] = char(counter[3] + 1);
        f.seek(24);
        f.write(counter);
    }
    // The inner SELECT puts the titles in record order, so two catalogues can be compared as
    // strings. The schema goes in with arg() because an SQL parameter cannot stand for a name.
    QString titles(const QString& schema) {
        return scalar(QStringLiteral("SELECT group_concat(rep_name, '|') FROM (SELECT rep_name FROM %1.reports ORDER BY _recno)")
                          .arg(schema)).toString();
    }
};

} // namespace

TEST_F(Engine, EveryStandardReportPrintsItsData) {
    const struct {
        const char* title;
        const char* shows;
    } cases[] = {{"Timesheet Detail", "AB Smith"},        {"Time Summary by Project", "Roof"},
                 {"Time Summary by Employee", "C Jones"}, {"Client List", "Beta plc"},
                 {"Project List", "Acme Ltd"},            {"Activity List", "Beta design"},
                 {"Employee List", "Design"},             {"Department List", "Build"},
                 {"Missing Timesheets", "No timesheets"}, {"Project Budgets by Month", "200"},
                 {"Project Budget Summary", "Walls"},     {"Client / Project / Activity", "Beta design"}};
    for (const auto& c : cases) {
        choose(QString::fromLatin1(c.title));
        s->mFromDate = QDate(2026, 1, 1);
        s->mToDate = QDate(2026, 1, 31);
        run();
        EXPECT_TRUE(text().contains(QString::fromLatin1(c.shows))) << c.title << "\n" << text().toStdString();
    }
}

TEST_F(Engine, FiltersByClass) {
    // MISSING: department and range narrow it; a client code leaves nothing
    choose("Missing Timesheets", {{"dep_code", "d1"}});
    // E1, the one employee in D1, has a header for 9 January, so the weeks missing in this range
    // end on the 16th and the 23rd. 2 January, the date in cfg_first, lies before the range, and
    // Jones is in D2.
    s->mFromDate = QDate(2026, 1, 9);
    s->mToDate = QDate(2026, 1, 23);
    run();
    EXPECT_TRUE(text().contains("16/01/2026")) << text().toStdString();
    EXPECT_TRUE(text().contains("23/01/2026"));
    EXPECT_FALSE(text().contains("Jones"));
    EXPECT_FALSE(text().contains("02/01/2026"));
    choose("Missing Timesheets", {{"clt_code", "ACME"}});
    ui.expect(NoRecords, Button::Ok, QStringLiteral("Quorvella Message"), Icon::Stop);
    run();
    ui.verify();

    // LIST ignores every code
    choose("Client List", {{"clt_code", "ACME"}, {"emp_code", "E1"}});
    run();
    EXPECT_TRUE(text().contains("Beta plc"));
    // BUDG: department, client, project only
    choose("Project Budget Summary", {{"clt_code", "ACME"}, {"act_code", "NONE"}, {"emp_code", "NONE"}});
    run();
    EXPECT_TRUE(text().contains("Roof") && text().contains("Walls"));
    EXPECT_FALSE(text().contains("Beta one"));
    // a code that could change the SQL is only ever a value
    choose("Project Budget Summary", {{"clt_code", "' OR 1=1--"}});
    ui.expect(NoRecords);
    run();
}

TEST_F(Engine, ExpensesFilterOnTheirPeriodDate) {
    sql("INSERT INTO data.expn_sec (emp_code, exp_medate, clt_code, prj_code, exp_descr, exp_net) VALUES "
        "('E1', '2026-01-09', 'ACME', 'P1', 'Train fare', 12), ('E1', '2026-02-06', 'ACME', 'P1', 'Hotel', 80)");
    choose("Expense Listing");
    s->mFromDate = QDate(2026, 1, 1);
    s->mToDate = QDate(2026, 1, 31);
    run();
    EXPECT_TRUE(text().contains("Train fare"));
    EXPECT_FALSE(text().contains("Hotel"));
}

TEST_F(Engine, TimeReportsFillAnEmptyDateAndRunWeeklyWithoutDates) {
    choose("Time Summary by Project");
    s->mToDate = QDate(2026, 1, 31);
    run();
    EXPECT_EQ(s->mFromDate, QDate(2026, 1, 9));   // the earliest period date, kept
    s->mFromDate = s->mToDate = QDate();
    // Monthly has no effect until a range is given: the next run still prints by week, and the one
    // after it moves the lines to 31 January.
    s->mdayscale = QStringLiteral("Monthly");
    run();
    EXPECT_TRUE(text().contains("09/01/2026")) << text().toStdString();   // weekly rows: the line's own period
    s->mFromDate = QDate(2026, 1, 1);
    s->mToDate = QDate(2026, 1, 31);
    run();
    EXPECT_TRUE(text().contains("31/01/2026"));   // the month's end
    EXPECT_FALSE(text().contains("09/01/2026"));
}

TEST_F(Engine, MissingLayoutsEmptyCatalogueAndPreviewAnsweredNo) {
    choose("Client List");
    QFile::remove(LayoutFile::find(folder.path(), "CLTLIST").texts);
    ui.expect(NotFound, Button::Ok, QStringLiteral("Quorvella Error Message"), Icon::Stop);
    run();
    ui.verify();
    sql("DELETE FROM main.reports");
    // choose would fail on an empty catalogue, as it asserts that the title's row is found. The
    // alias is moved by hand instead, off the row just deleted.
    s->alias("reports").goTop();
    ui.expect(NotFound);
    run();
    ui.verify();
    EXPECT_EQ(prints, 0);
}

TEST_F(Engine, PreviewThenTheQuestion) {
    choose("Department List");
    // Each pass shows the preview dialog first and then the question. Only Yes may reach the
    // printer, so the two passes together leave prints at 1.
    for (Button answer : {Button::No, Button::Yes}) {
        ui.expectDialog([](QDialog&) { return 0; });
        ui.expect(QStringLiteral("Would you like to print out this report?"), answer,
                  QStringLiteral("Quorvella Confirmation"), Icon::Question);
        run("Preview");
        ui.verify();
    }
    EXPECT_EQ(prints, 1);
}

TEST_F(Engine, ClientsAndBudgetDetailVisitTheirChildren) {
    choose("Client / Project / Activity");
    run();
    const QString t = text();
    EXPECT_LT(t.indexOf("ACME  Acme Ltd"), t.indexOf("P1  Roof"));
    EXPECT_LT(t.indexOf("P1  Roof"), t.indexOf("DES  Design"));
    EXPECT_LT(t.indexOf("DES  Design"), t.indexOf("P2  Walls"));
    EXPECT_LT(t.indexOf("BLD  Build"), t.indexOf("BETA  Beta plc"));
    EXPECT_FALSE(t.contains("Placeholder"));
    choose("Project Budgets by Month");
    run();
    EXPECT_LT(text().indexOf("Roof"), text().indexOf("100"));
    EXPECT_LT(text().indexOf("100"), text().indexOf("200"));
}

TEST_F(Engine, TheProgramHookRunsOnlyRegisteredPrograms) {
    LayoutBuilder b("EXTPROG", "client");
    // The program's name is taken from a field's expression in the layout, here in the middle of a
    // longer one. The catalogue row says only EXTERNAL and does not name it.
    b.band(BandKind::Title, 14).field("\"x\" + EXTERNAL_PROGRAM(fake_prog)", {0, 0, 100, 14});
    b.band(BandKind::Detail, 14).field("clt_name", {0, 0, 200, 14});
    LayoutFile::save(folder.path(), b.build());
    sql("INSERT INTO main.reports (rep_name, rep_file, rep_class, main_file) VALUES ('Ext', 'EXTPROG', 'EXTERNAL', 'EXTERNAL')");
    bool abandon = false;
    QString seen;
    // The hook captures this test's local variables by reference, so it must be unregistered
    // before the test returns.
    registerReportProgram("fake_prog", [&](Session& ss) -> QString {
        seen = ss.mcltcode + "|" + (ss.exactCompare ? "exact" : "inexact");
        if (abandon) throw AbandonOperation();
        return QStringLiteral("client");
    });
    // The hook gets the code trimmed and in capitals, BETA. The engine does not filter the hook's
    // answer by it, as Acme Ltd prints too.
    choose("Ext", {{"clt_code", " beta "}});
    run();
    EXPECT_EQ(seen, QStringLiteral("BETA|exact"));
    EXPECT_TRUE(text().contains("Acme Ltd"));
    abandon = true;
    prints = 0;
    EXPECT_THROW(run(), AbandonOperation);
    EXPECT_EQ(prints, 0);
    unregisterReportProgram("fake_prog");

    for (const char* name : {"../bin/sh", "nosuch"}) {
        LayoutBuilder o("EXTPROG", "client");
        o.band(BandKind::Detail, 14).field(QStringLiteral("\"EXTERNAL_PROGRAM(%1)\"").arg(name), {0, 0, 100, 14});
        LayoutFile::save(folder.path(), o.build());
        choose("Ext");
        ui.expect(NoRecords);
        run();
        ui.verify();
    }
    EXPECT_EQ(prints, 0);
}

TEST_F(Engine, AFailureInTheSummaryEndsTheRunUnprinted) {
    choose("Time Summary by Project");
    s->mFromDate = QDate(2026, 1, 1);
    // Without tim_mon the summary's SQL fails inside run. The exception must come out, and
    // TearDown then checks that no summary table stays behind.
    sql("ALTER TABLE data.time_sec RENAME COLUMN tim_mon TO tim_monday");
    EXPECT_THROW(run(), std::exception);
    EXPECT_EQ(prints, 0);
    sql("ALTER TABLE data.time_sec RENAME COLUMN tim_monday TO tim_mon");
}

TEST_F(Engine, ResourceDetailPrintsEveryAllocatedEmployeeHeadedByTheCodes) {
    choose("Resource Detail");
    ui.expect(NoRecords);   // nobody allocated
    run();
    ui.verify();
    config("cfg_normal = 20, cfg_style = 'Week Ending'");
    // X/Y cannot be a plain column name because of its slash. The checks below want the code
    // itself as the printed heading, with no name made from it, such as one holding _Y.
    sql("INSERT INTO data.actstaff (clt_code, prj_code, emp_code, emp_hours, emp_from, emp_to) VALUES "
        "('ACME', 'P1', 'E1', 40, '2026-01-05', '2026-01-09'), ('ACME', 'X/Y', 'E2', 10, '2026-01-12', '2026-01-13')");
    choose("Resource Detail");
    run();
    const QString t = text();
    EXPECT_TRUE(t.contains("X/Y") && t.contains("P1")) << t.toStdString();   // the codes head their columns
    EXPECT_FALSE(t.contains("_Y"));
    EXPECT_LT(t.indexOf("E1"), t.indexOf("E2"));   // by employee, then period
    EXPECT_TRUE(t.contains("40"));
    // the range on the week, the employee code on the staff code
    choose("Resource Detail", {{"emp_code", "e2"}});
    // Only From is set. E2's days, 12 and 13 January, belong to the week ending on the 16th, which
    // is inside the range; the week of the 9th is before it.
    s->mFromDate = QDate(2026, 1, 10);
    run();
    EXPECT_FALSE(text().contains("E1"));
    EXPECT_TRUE(text().contains("16/01/2026")) << text().toStdString();
    EXPECT_FALSE(text().contains("09/01/2026"));
}

TEST_F(Engine, ResourceDetailPrintsEveryRowOfALongListAndTheSecondRunReplacesTheFirst) {
    config("cfg_normal = 20, cfg_style = 'Week Ending'");
    // more weeks than the store reads ahead at once
    for (int e = 0; e < 25; ++e)
        sql("INSERT INTO data.actstaff (clt_code, prj_code, emp_code, emp_hours, emp_from, emp_to) VALUES "
            "('ACME', 'P1', ?, 130, '2026-01-05', '2026-06-30')",
            {QStringLiteral("W%1").arg(e, 2, 10, QLatin1Char('0'))});
    const QRegularExpression code(QStringLiteral("\\bW\\d\\d\\b"));
    choose("Resource Detail");
    run();
    const qint64 rows = scalar("SELECT COUNT(*) FROM temp.stafflst").toLongLong();
    // The 25 employees are allocated over 26 weeks, those ending 9 January to 3 July, so one row a
    // week each gives 25 * 26 = 650.
    ASSERT_GT(rows, 600);
    EXPECT_EQ(text().count(code), rows);
    EXPECT_TRUE(text().contains("W24"));

    // The codes are padded to two digits, so comparing them as text works. W20 to W24 remain, 5 of
    // 25, which is why a fifth of the rows is expected: 130 out of 650.
    sql("DELETE FROM data.actstaff WHERE emp_code < 'W20'");
    choose("Resource Detail");
    run();
    EXPECT_EQ(text().count(code), rows / 5);
    EXPECT_FALSE(text().contains("W00"));
    EXPECT_TRUE(text().contains("W20"));
}

TEST_F(Engine, ADamagedCatalogueIsRepairedFromItsBackupAndTheRunGivenUp) {
    const QString Repairing = QStringLiteral("Quorvella has detected an error  - please wait while it is repaired");
    sql("ATTACH DATABASE ? AS bak", {QDir(folder.path()).filePath("reports.bak")});
    const QString shipped = titles("bak");
    sql("DETACH DATABASE bak");
    // This row is in the catalogue but not in the backup, so the two title lists differ until the
    // repair has brought the backup's rows in.
    sql("INSERT INTO main.reports (rep_name, rep_file, rep_class, main_file, user_def) VALUES ('Mine', 'MINE', 'LIST', 'client', 1)");
    choose("Client List");
    // The damage comes after choose because choose itself reads main.reports.
    damageCatalogue();
    ui.expect(Repairing, Button::Ok, QStringLiteral("Quorvella Message"), Icon::Stop);
    EXPECT_THROW(run(), AbandonOperation);
    ui.verify();
    EXPECT_EQ(prints, 0);
    EXPECT_FALSE(reportsCatalogueDamaged(*s));
    EXPECT_EQ(titles("main"), shipped);   // the user's own definition is gone with the damage
    EXPECT_EQ(scalar("PRAGMA main.integrity_check").toString(), "ok");
    choose("Client List");   // and the catalogue runs again
    run();
    EXPECT_TRUE(text().contains("Beta plc"));

    // an unreadable backup leaves the catalogue as it is
    damageCatalogue();
    // With plain text in place of the database the repair has nothing to copy, so a second message
    // follows the first and the damage stays.
    QFile bak(QDir(folder.path()).filePath("reports.bak"));
    ASSERT_TRUE(bak.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bak.write("not a database");
    bak.close();
    ui.expect(Repairing);
    ui.expect(QStringLiteral("The backup of the report file (REPORTS.BAK) cannot be read.\n"
                             "The report file has been left as it was."));
    EXPECT_THROW(run(), AbandonOperation);
    EXPECT_TRUE(reportsCatalogueDamaged(*s));
    EXPECT_EQ(prints, 1);
}
