// Project budgets: Add Row's sequence and month, the roll-up by mode, and the
// actuals update as one table of cases.
#include "admin/act_updt.h"
#include "admin/budgetrules.h"
#include "admin/budgetscreen.h"
#include "adminfixture.h"
#include "platform/ui/grid.h"
#include "screens/finder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace qv;

namespace {

// Starts without budget months, so the tests decide which ones exist and which the update has to
// create. The helpers insert months and timesheet lines and read figures straight from the
// database, past any alias.
struct BudgetRules : test::AdminFixture {
    void SetUp() override {
        AdminFixture::SetUp();
        sql("DELETE FROM data.proj_sec");
    }
    void month(const QString& prj, int seq, int year, int m, const QString& clt = QStringLiteral("ACME")) {
        sql("INSERT INTO data.proj_sec (clt_code, prj_code, bud_seq, bud_year, bud_month, bud_budget, bud_cst) "
            "VALUES (?, ?, ?, ?, ?, 0, 0)",
            {clt, prj, seq, QString::number(year), m});
    }
    // Adds up all rows of the month, so two rows for May read as one figure; a check on a single
    // row has to select it by bud_seq.
    double field(const QString& prj, int year, int m, const char* f, const QString& clt = QStringLiteral("ACME")) {
        return s->db()
            .scalar(QStringLiteral("SELECT SUM(%1) FROM data.proj_sec WHERE clt_code = ? AND prj_code = ? AND "
                                   "bud_year = ? AND bud_month = ?").arg(QLatin1String(f)),
                    {clt, prj, QString::number(year), m})
            .toDouble();
    }
    double prj(const QString& code, const char* f, const QString& clt = QStringLiteral("ACME")) {
        return s->db()
            .scalar(QStringLiteral("SELECT %1 FROM data.project WHERE clt_code = ? AND prj_code = ?").arg(QLatin1String(f)),
                    {clt, code})
            .toDouble();
    }
    // days fills the seven day columns in order, and value() gives 0 for those left off. cls is
    // the class that decides whether a line is chargeable.
    void line(const QString& prj, const QString& period, const QString& cls, const QList<double>& days, double chg = 50,
              double cst = 30, const QString& clt = QStringLiteral("ACME")) {
        sql("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, tim_ccode, tim_mon, tim_tue, tim_wed, "
            "tim_thu, tim_fri, tim_sat, tim_sun, tim_chg, tim_cst) VALUES ('E1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {period, clt, prj, cls, days.value(0), days.value(1), days.value(2), days.value(3), days.value(4),
             days.value(5), days.value(6), chg, cst});
    }
    // Removes the project filter, so that act_updt works through the projects of every client.
    void viewAll() {
        Alias& p = s->alias("project");
        p.clearFilter();
        p.goTop();
    }
};

// The new month follows the highest month of the latest year: with November 2025 and February 2026
// present it is March 2026, and December 2026 leads to January 2027. Rows with sequence 0 are
// passed over, so a project that has only those starts at sequence 1 in today's month.
TEST_F(BudgetRules, AddRowNumbersAndDatesTheNextMonth) {
    const QDate today(2026, 6, 15);
    struct Case {
        const char* what;
        QList<QList<int>> rows;   // seq, year, month
        int seq, year, month;
    } cases[] = {
        {"no rows", {}, 1, 2026, 6},
        {"one row", {{1, 2026, 6}}, 2, 2026, 7},
        {"December", {{1, 2026, 11}, {2, 2026, 12}}, 3, 2027, 1},
        {"latest year's highest month", {{1, 2025, 3}, {2, 2025, 11}, {3, 2026, 2}}, 4, 2026, 3},
        {"only sequence 0", {{0, 2026, 6}, {0, 2026, 9}}, 1, 2026, 6},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.what);
        sql("DELETE FROM data.proj_sec");
        for (const auto& r : c.rows) month("P1", r[0], r[1], r[2]);
        // The date is passed in, so the expected months do not depend on the day the test runs.
        const NewMonth m = nextBudgetMonth(*s, "ACME", "P1", today);
        EXPECT_EQ(m.seq, c.seq);
        EXPECT_EQ(m.year, c.year);
        EXPECT_EQ(m.month, c.month);
    }
    // Add Row itself writes that row, dated by the session's clock
    sql("DELETE FROM data.proj_sec");
    addBudgetRow(*s, "ACME", "P1");
    EXPECT_EQ(count("proj_sec", QStringLiteral("bud_seq = 1 AND bud_year = '%1' AND bud_month = %2")
                                    .arg(s->today().year()).arg(s->today().month())),
              1);
}

// Each mode writes its own set of project totals from the same months. The calls build on one
// another, so a column that one mode leaves alone still shows its earlier value at the next check.
TEST_F(BudgetRules, RollUpFollowsTheMode) {
    month("P1", 1, 2026, 1);
    month("P1", 2, 2026, 2);
    sql("UPDATE data.proj_sec SET bud_budget = 100, bud_cst = 60, bud_timval = 30, bud_timcst = 20, bud_expval = 5, "
        "bud_invoic = 7");
    // Starting at 1 instead of 0 makes it visible whether a mode wrote the column.
    sql("UPDATE data.project SET prj_budval = 1, prj_budcst = 1");
    Alias& p = project("ACME", "P1");
    rollUpBudget(*s, p, BudgetMode::Summary);
    EXPECT_EQ(prj("P1", "prj_budval"), 1);
    rollUpBudget(*s, p, BudgetMode::Charging);
    // Two months of 100 make 200. Actuals are time plus expenses, 2 x (30 + 5) = 70, which leaves
    // a variance of 200 - 70 = 130.
    EXPECT_EQ(prj("P1", "prj_budval"), 200);
    EXPECT_EQ(prj("P1", "prj_totval"), 70);
    EXPECT_EQ(prj("P1", "prj_varn"), 130);
    EXPECT_EQ(prj("P1", "prj_invtd"), 14);
    EXPECT_EQ(prj("P1", "prj_budcst"), 1);   // the costing sums are not the charging view's
    rollUpBudget(*s, p, BudgetMode::Costing);
    // Costing uses the cost columns with the same expenses: 2 x 60 = 120 budgeted, 2 x (20 + 5) =
    // 50 spent, 70 left.
    EXPECT_EQ(prj("P1", "prj_budcst"), 120);
    EXPECT_EQ(prj("P1", "prj_totcst"), 50);
    EXPECT_EQ(prj("P1", "prj_cvar"), 70);
}

// One update run over several cases: a week across two months, lines of other classes, two rows
// for one month, a project without lines, and a client that is not in view.
TEST_F(BudgetRules, ActualsFromTheChargeableLines) {
    sql("INSERT INTO data.project (clt_code, prj_code, prj_budval, prj_budcst) VALUES ('ACME','WC',0,0), "
        "('ACME','EMPTY',500,300)");
    // With this style the period date is the last of the seven days. The day columns are taken by
    // position, so the first one stands for 27 March here, whatever weekday that is.
    s->alias("config").replace("cfg_style", QStringLiteral("Week Ending"));
    // 2 April: days on 27 March to 2 April; five to March, two to April
    line("P1", "2026-04-02", "C", {1, 2, 3, 4, 5, 6, 7});
    // This line and the next hold 56 hours each but are not of class C, so none of them may reach
    // the totals.
    line("P1", "2026-04-02", "N", {8, 8, 8, 8, 8, 8, 8});
    line("P1", "2026-04-02", "", {8, 8, 8, 8, 8, 8, 8});
    line("P2", "2026-05-15", "C", {8, 0, 0, 0, 0, 0, 0});
    // The expense belongs to the month of exp_medate, May, although exp_date is in April.
    sql("INSERT INTO data.expn_sec (emp_code, exp_medate, clt_code, prj_code, exp_ccode, exp_total, exp_vata, exp_date) "
        "VALUES ('E1','2026-05-31','ACME','P2','C',120,20,'2026-04-01')");
    month("P2", 1, 2026, 5);
    month("P2", 2, 2026, 5);   // two rows of one month: only the first takes the actuals
    sql("UPDATE data.proj_sec SET bud_budget = 1000, bud_cst = 700 WHERE bud_seq = 1");
    // A chargeable line for BETA, which must create no month while only ACME is in view; the 77 in
    // the next insert is a marker that must survive.
    line("P1", "2026-04-02", "C", {1, 0, 0, 0, 0, 0, 0}, 10, 10, "BETA");   // another client's
    sql("INSERT INTO data.proj_sec (clt_code, prj_code, bud_seq, bud_year, bud_month, bud_acthrs) VALUES "
        "('BETA','P1',1,'2026','1',77)");

    Alias& p = s->alias("project");
    p.setFilter(eq("clt_code", "ACME"));
    p.goTop();
    QStringList texts;
    double p1HoursWhenP2Shown = -1;   // each project's text comes as its totals are written
    act_updt(*s, [&](const QString& t) {
        texts << t;
        // Reads P1's stored hours at the moment P2 is announced. 28 (15 + 13) shows that a
        // project's totals are written before the next one begins, which a check after the run
        // could not tell.
        if (t.endsWith(" project P2")) p1HoursWhenP2Shown = prj("P1", "prj_acthrs");
    });
    EXPECT_DOUBLE_EQ(p1HoursWhenP2Shown, 28);
    EXPECT_TRUE(texts.contains("Updating actuals for client ACME project P1"));
    // The last call passes an empty text, so a caller that shows these texts ends with a cleared
    // line.
    EXPECT_EQ(texts.last(), QString());

    // The first five days give 1 + 2 + 3 + 4 + 5 = 15 for March and the last two 6 + 7 = 13 for
    // April.
    EXPECT_DOUBLE_EQ(field("P1", 2026, 3, "bud_acthrs"), 15);
    EXPECT_DOUBLE_EQ(field("P1", 2026, 4, "bud_acthrs"), 13);
    EXPECT_DOUBLE_EQ(field("P1", 2026, 3, "bud_timval"), 15 * 50);
    EXPECT_DOUBLE_EQ(field("P1", 2026, 3, "bud_totcst"), 15 * 30);
    // P1 had no months, so the update created both, with sequence 0.
    EXPECT_EQ(count("proj_sec", "prj_code = 'P1' AND clt_code = 'ACME' AND bud_seq = 0"), 2);
    EXPECT_DOUBLE_EQ(field("P1", 2026, 3, "bud_varn"), 15 * 50);   // a new month: variance = actuals

    // 8 hours at 50 and 30 into the first of May's two rows, the expense net of VAT
    EXPECT_DOUBLE_EQ(s->db().scalar("SELECT bud_acthrs FROM data.proj_sec WHERE prj_code = 'P2' AND bud_seq = 1").toDouble(), 8);
    // If the second row took the actuals as well, the sums for May would double.
    EXPECT_DOUBLE_EQ(s->db().scalar("SELECT bud_acthrs FROM data.proj_sec WHERE prj_code = 'P2' AND bud_seq = 2").toDouble(), 0);
    EXPECT_DOUBLE_EQ(field("P2", 2026, 5, "bud_timval"), 400);
    EXPECT_DOUBLE_EQ(field("P2", 2026, 5, "bud_timcst"), 240);
    // 120 less 20 VAT. The 100 is added to the time value of 400 and to the time cost of 240,
    // giving the totals of 500 and 340 below.
    EXPECT_DOUBLE_EQ(field("P2", 2026, 5, "bud_expval"), 100);
    EXPECT_DOUBLE_EQ(field("P2", 2026, 5, "bud_totval"), 500);
    EXPECT_DOUBLE_EQ(field("P2", 2026, 5, "bud_totcst"), 340);
    // A month's variance is actual less budget, 500 - 1000 = -500. The project's variance has the
    // opposite sign, budget less actual, as EMPTY shows below with 500 - 0 = 500.
    EXPECT_DOUBLE_EQ(s->db().scalar("SELECT bud_varn FROM data.proj_sec WHERE prj_code = 'P2' AND bud_seq = 1").toDouble(), -500);
    EXPECT_DOUBLE_EQ(s->db().scalar("SELECT bud_cvar FROM data.proj_sec WHERE prj_code = 'P2' AND bud_seq = 2").toDouble(), 0);
    EXPECT_DOUBLE_EQ(prj("P2", "prj_totval"), 500);
    EXPECT_DOUBLE_EQ(prj("P2", "prj_acthrs"), 8);
    // without lines: zero actuals, variances equal to the budgets
    EXPECT_DOUBLE_EQ(prj("EMPTY", "prj_totval"), 0);
    EXPECT_DOUBLE_EQ(prj("EMPTY", "prj_varn"), 500);
    EXPECT_DOUBLE_EQ(prj("EMPTY", "prj_cvar"), 300);
    // another client's months untouched while ACME is in view
    EXPECT_DOUBLE_EQ(field("P1", 2026, 1, "bud_acthrs", "BETA"), 77);
    EXPECT_EQ(count("proj_sec", "clt_code = 'BETA'"), 1);
    // proj_sec left on the current project
    EXPECT_EQ(s->alias("proj_sec").filter().params, (QVariantList{p.text("clt_code"), p.text("prj_code")}));

    // two runs give the same figures
    act_updt(*s);
    // The figures are worked out afresh on each run; adding to the stored ones would give 30 here.
    EXPECT_DOUBLE_EQ(field("P1", 2026, 3, "bud_acthrs"), 15);
    EXPECT_DOUBLE_EQ(prj("P2", "prj_totval"), 500);
}

TEST_F(BudgetRules, WeekCommencingSplitsFromThePeriodDate) {
    s->alias("config").replace("cfg_style", QStringLiteral("Week Commencing"));
    line("P1", "2026-04-29", "C", {1, 2, 3, 4, 5, 6, 7});   // 29 April to 5 May: two to April, five to May
    viewAll();
    act_updt(*s);
    // The period date is now the first day, so 29 and 30 April take 1 + 2 = 3 hours and May takes
    // the other 25.
    EXPECT_DOUBLE_EQ(field("P1", 2026, 4, "bud_acthrs"), 3);
    EXPECT_DOUBLE_EQ(field("P1", 2026, 5, "bud_acthrs"), 25);
}

} // namespace

namespace {

// Opens the real budget screens over the same data. The aliases are shared with the screen, so a
// test can read the current project from them or move them under it.
struct BudgetScreens : BudgetRules {
    // The screen as the Budgets menu opens it (its column bindings are the menu's).
    std::unique_ptr<Budgets> open(const char* name) {
        Alias& project = s->alias("project");
        Alias& months = s->alias("proj_sec");
        // Leaves out projects whose client or project code starts with character 5. The client box
        // replaces this filter later.
        project.setFilter({"substr(\"clt_code\",1,1) <> char(5) AND substr(\"prj_code\",1,1) <> char(5)", {}});
        project.goTop();
        // Limits the months to the current project, so it has to come after goTop has chosen one.
        Budgets::filterMonths(project, months);
        months.goTop();
        auto screen = createBudgetScreen(*s, QString::fromLatin1(name));
        screen->setSources(project, months);
        const char* fields1[] = {"clt_code", "prj_code", "prj_budval", "prj_totval"};
        // Screen columns count from 1 and the array from 0. Grid 1 shows the projects, grid 2 the
        // months.
        for (int c = 0; c < 4; ++c) screen->bindColumn(1, c + 1, QString::fromLatin1(fields1[c]));
        screen->bindColumn(2, 1, "bud_year");
        screen->bindMonthColumn(2, 2);
        screen->bindColumn(2, 3, "bud_budget");
        screen->show();
        return screen;
    }
    static BudgetBehaviour& behaviour(Budgets& b) { return *b.findChild<BudgetBehaviour*>(); }
};

// Project totals are brought up to date when the user moves to another project or goes back from
// the months page. The first half checks the move, the second the change of page.
TEST_F(BudgetScreens, RollUpOnLeavingTheMonthsAndOnMoves) {
    month("P1", 1, 2026, 1);
    sql("UPDATE data.project SET prj_totval = 30 WHERE clt_code = 'ACME' AND prj_code = 'P1'");
    auto f = open("bud_list");
    EXPECT_FALSE(f->grid(1)->model()->flags(f->grid(1)->model()->index(0, 0)) & Qt::ItemIsEditable);   // codes
    Alias& p = s->alias("project");
    ASSERT_EQ(p.text("prj_code"), "P1");
    f->pages()->setCurrentIndex(1);
    EXPECT_TRUE(f->addRowButton()->isEnabled());
    s->alias("proj_sec").goTop();
    s->alias("proj_sec").replace("bud_budget", 250.0);
    f->findChild<QPushButton*>("Next")->click();   // rolls ACME/P1 up, then moves
    EXPECT_EQ(prj("P1", "prj_budval"), 250);
    // 250 - 0: the 30 stored in prj_totval beforehand is replaced as well, or this would be 220.
    EXPECT_EQ(prj("P1", "prj_varn"), 250);   // time and expenses of the months: none
    EXPECT_EQ(p.text("prj_code"), "P2");
    // a value typed over on the summary is replaced at the next roll-up
    sql("UPDATE data.project SET prj_budval = 1 WHERE prj_code = 'P2' AND clt_code = 'ACME'");
    // The row was changed by SQL behind the alias, so it has to be read again before the screen
    // works on it.
    p.refresh();
    f->pages()->setCurrentIndex(0);
    // P2 has no months, so the roll-up writes 0 over the 1.
    EXPECT_EQ(prj("P2", "prj_budval"), 0);
    // Add Row and Delete Row; Delete Row without rows does nothing
    f->pages()->setCurrentIndex(1);
    f->deleteRowButton()->click();
    f->addRowButton()->click();
    // The first month added to a project gets sequence 1, here after a Delete Row that found
    // nothing to delete.
    EXPECT_EQ(count("proj_sec", "prj_code = 'P2' AND bud_seq = 1"), 1);
    f->deleteRowButton()->click();
    EXPECT_EQ(count("proj_sec", "prj_code = 'P2'"), 0);
}

TEST_F(BudgetScreens, SummaryViewWritesNothing) {
    month("P1", 1, 2026, 1);
    sql("UPDATE data.proj_sec SET bud_budget = 99");
    auto f = open("sum_list");
    f->pages()->setCurrentIndex(1);
    f->pages()->setCurrentIndex(0);
    f->close();
    // The month holds 99, so any roll-up during the page changes or the closing would have left 99
    // here.
    EXPECT_EQ(prj("P1", "prj_budval"), 0);
}

TEST_F(BudgetScreens, ClientBoxFiltersByTheWholeCode) {
    auto f = open("cst_list");
    QLineEdit* box = behaviour(*f).clientBox();
    box->setText("BETA");
    behaviour(*f).applyClient();
    EXPECT_EQ(s->alias("project").count(), 1);
    // The start of a code is not enough: BET finds nothing although BETA exists.
    box->setText("BET");
    behaviour(*f).applyClient();
    EXPECT_EQ(s->alias("project").count(), 0);
    box->clear();
    behaviour(*f).applyClient();
    EXPECT_EQ(s->alias("project").count(), count("project", "1"));   // placeholder codes too
    // F2: the clients in use, "Client Code"
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Search for Client Code");   // the caption "Client Code"
        auto& look = static_cast<Finder&>(d);
        look.search("ACME");
        look.select();
        return d.result();
    });
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F2);
    ui.verify();
    EXPECT_EQ(box->text(), "ACME");
    // The chosen code is applied at once, without a call to applyClient: ACME has the two projects
    // P1 and P2.
    EXPECT_EQ(s->alias("project").count(), 2);
}

} // namespace
