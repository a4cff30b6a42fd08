// Staff allocation: the commitment of changed hours into the monthly budgets as
// one table of cases, and the two allocation screens as the Staff buttons open them.
#include "admin/actstaff.h"
#include "admin/admscreens.h"
#include "admin/commit.h"
#include "admin/prjstaff.h"
#include "adminfixture.h"
#include "platform/ui/grid.h"
#include "screens/finder.h"
#include "sheets/timesheet_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qv;

namespace {

// Starts from no allocations and no budget months, so the counts in the tests are of rows they
// made themselves. The helpers write allocations for one employee, AL, and read back the months
// that commit fills.
struct Allocation : test::AdminFixture {
    void SetUp() override {
        AdminFixture::SetUp();
        sql("DELETE FROM data.actstaff");
        sql("DELETE FROM data.proj_sec");
        sql("INSERT INTO data.employee (emp_code, emp_lname, emp_cost, emp_charge) VALUES "
            "('AL','Allen',20,40), ('BO','Bond',25,60)");
        // The condition names no client, so BETA's P1 gets these dates too, while P2 keeps none.
        // In the same way the next statement dates DES under both P1 and P2.
        sql("UPDATE data.project SET prj_sstart = '2026-01-05', prj_send = '2026-02-10' WHERE prj_code = 'P1'");
        sql("UPDATE data.activity SET act_from = '2026-03-01', act_to = '2026-03-31' WHERE act_code = 'DES'");
    }
    // hours goes to emp_hours and old to emp_old_hr, the hours already committed. commit spreads
    // the difference between them, so 60 with an old value of 100 takes 40 hours away. The blank
    // act_code makes it an allocation to the whole project, at a charge of 50 and a cost of 30.
    void allocate(const QString& prj, const QString& from, const QString& to, double hours, double old,
                  const QString& clt = QStringLiteral("ACME")) {
        sql("INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code, emp_from, emp_to, emp_hours, emp_old_hr, "
            "emp_chg, emp_cost) VALUES (?, ?, '', 'AL', ?, ?, ?, ?, 50, 30)",
            {clt, prj, from, to, hours, old});
    }
    // The column name is pasted in because a name cannot be bound as a parameter. A missing month
    // reads as 0 just like a month holding 0; use months to tell the two apart.
    double month(const QString& prj, int year, int m, const char* field = "bud_budhrs",
                 const QString& clt = QStringLiteral("ACME")) {
        return s->db()
            .scalar(QStringLiteral("SELECT %1 FROM data.proj_sec WHERE clt_code = ? AND prj_code = ? AND bud_year = ? "
                                   "AND bud_month = ?").arg(QLatin1String(field)),
                    {clt, prj, QString::number(year), m})
            .toDouble();
    }
    // Counts over both clients, so it suits only project codes that have months under one of them.
    int months(const QString& prj) { return count("proj_sec", QStringLiteral("prj_code = '%1'").arg(prj)); }
    // The filter stays on the project alias, and that is what commit takes as the projects in view
    // when it writes project totals.
    Alias& viewClient(const QString& clt) {
        Alias& p = s->alias("project");
        p.setFilter(eq("clt_code", clt));
        p.goTop();
        return p;
    }
};

// One run of commit over all the cases, then repeated runs after changes. Each case has its own
// project, so its months can be checked without the others mixing in; only P1 also has an
// allocation under BETA.
TEST_F(Allocation, CommitmentSpreadsTheChangeOverCalendarDays) {
    sql("INSERT INTO data.project (clt_code, prj_code) VALUES ('ACME','C2'), ('ACME','C3'), ('ACME','C4'), "
        "('ACME','C5'), ('ACME','C6')");
    // The end date itself is not counted: 5 January to 10 February is 36 days, so 360 hours give
    // 10 a day, 270 for 5 to 31 January and 90 for 1 to 9 February.
    allocate("P1", "2026-01-05", "2026-02-10", 360, 0);      // 36 days: 27 in January, 9 in February
    // All 31 counted days fall in March, because 1 April is the end date. April still gets its
    // row, with 0 hours.
    allocate("P2", "2026-03-01", "2026-04-01", 100, 0);      // April: a row, nothing in it
    // The change is 60 - 100 = -40 over ten days in January, so the month goes negative.
    allocate("C2", "2026-01-01", "2026-01-11", 60, 100);     // reduced by 40
    allocate("C3", "2026-01-11", "2026-01-01", 10, 0);       // reversed dates
    allocate("C4", "2026-05-07", "2026-05-07", 10, 0);       // same day
    allocate("C5", "", "2026-05-07", 10, 0);                 // undated
    allocate("P1", "2026-01-01", "2026-01-11", 10, 0, "BETA");   // outside the projects in view
    // A marker value: it would be overwritten if commit recalculated the totals of a project that
    // is not in view.
    sql("UPDATE data.project SET prj_budhrs = 999 WHERE clt_code = 'BETA'");
    Alias& view = viewClient("ACME");
    // Moves off the first row, so that the later recno check can tell a restored position from a
    // plain goTop.
    view.skip();
    const qint64 standing = view.recno();

    commit(*s);
    EXPECT_DOUBLE_EQ(month("P1", 2026, 1), 270);
    // The money follows the hours at the allocation's own rates: 270 x 50 = 13500 to bud_budget
    // and 270 x 30 = 8100 to bud_cst.
    EXPECT_DOUBLE_EQ(month("P1", 2026, 1, "bud_budget"), 270 * 50);
    EXPECT_DOUBLE_EQ(month("P1", 2026, 1, "bud_cst"), 270 * 30);
    EXPECT_DOUBLE_EQ(month("P1", 2026, 2), 90);
    EXPECT_DOUBLE_EQ(month("P1", 2026, 2, "bud_budget"), 90 * 50);
    EXPECT_EQ(months("P2"), 2);
    EXPECT_DOUBLE_EQ(month("P2", 2026, 3), 100);
    EXPECT_DOUBLE_EQ(month("P2", 2026, 4), 0);
    EXPECT_DOUBLE_EQ(month("C2", 2026, 1), -40);
    EXPECT_DOUBLE_EQ(month("C2", 2026, 1, "bud_cst"), -40 * 30);
    EXPECT_DOUBLE_EQ(month("C3", 2026, 1), 10);
    // The dates are exchanged in the stored allocation as well, not just for the calculation.
    EXPECT_EQ(s->db().scalar("SELECT emp_from || ' ' || emp_to FROM data.actstaff WHERE prj_code = 'C3'").toString(),
              "2026-01-01 2026-01-11");
    EXPECT_EQ(months("C4"), 1);
    EXPECT_DOUBLE_EQ(month("C4", 2026, 5), 0);
    EXPECT_EQ(months("C5"), 0);
    // The old hours stay 0, so the 10 undated hours still count as a change and can be spread once
    // the dates are complete. C4's old hours become 10, so a later run finds no change there.
    EXPECT_EQ(s->db().scalar("SELECT emp_old_hr FROM data.actstaff WHERE prj_code = 'C5'").toDouble(), 0);   // kept
    EXPECT_EQ(s->db().scalar("SELECT emp_old_hr FROM data.actstaff WHERE prj_code = 'C4'").toDouble(), 10);
    // Months that commit creates carry sequence 0, unlike those made by the budget screens' Add
    // Row, which count from 1.
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.proj_sec WHERE bud_seq <> 0").toInt(), 0);
    // BETA's allocation is spread into its month although the project is not in view; only the
    // project's total, checked below, is left alone.
    EXPECT_DOUBLE_EQ(month("P1", 2026, 1, "bud_budhrs", "BETA"), 10);

    // the totals of the projects in view equal their month sums; BETA's stay
    for (const char* prj : {"P1", "P2", "C2", "C3"}) {
        const QString where = QStringLiteral("clt_code = 'ACME' AND prj_code = '%1'").arg(QLatin1String(prj));
        EXPECT_DOUBLE_EQ(s->db().scalar("SELECT prj_budhrs FROM data.project WHERE " + where).toDouble(),
                         s->db().scalar("SELECT SUM(bud_budhrs) FROM data.proj_sec WHERE " + where).toDouble()) << prj;
        // prj_btcst is compared with the sum of bud_budget, the charge side, not with bud_cst.
        EXPECT_DOUBLE_EQ(s->db().scalar("SELECT prj_btcst FROM data.project WHERE " + where).toDouble(),
                         s->db().scalar("SELECT SUM(bud_budget) FROM data.proj_sec WHERE " + where).toDouble()) << prj;
    }
    EXPECT_EQ(s->db().scalar("SELECT prj_budhrs FROM data.project WHERE clt_code = 'BETA'").toDouble(), 999);
    EXPECT_EQ(view.recno(), standing);
    // commit must leave no filter on the allocations, or later readers would see just part of
    // them.
    EXPECT_TRUE(s->alias("actstaff").filter().isEmpty());

    // a second run changes nothing; dates typed later spread the undated hours
    commit(*s);
    // The first run brought the old hours level with the hours, so the difference is now 0; adding
    // again would give 540.
    EXPECT_DOUBLE_EQ(month("P1", 2026, 1), 270);
    // The end date is already 7 May, so the start date completes the pair: six days, all in May,
    // take the full 10 hours.
    sql("UPDATE data.actstaff SET emp_from = '2026-05-01' WHERE prj_code = 'C5'");
    commit(*s);
    EXPECT_DOUBLE_EQ(month("C5", 2026, 5), 10);

    // a released allocation's hours stay in the months
    sql("DELETE FROM data.actstaff WHERE prj_code = 'P2'");
    commit(*s);
    // The months are added to, not rebuilt from the allocations, so a deleted row takes nothing
    // back.
    EXPECT_DOUBLE_EQ(month("P2", 2026, 3), 100);
}

// Adds the starting positions for the two screens. The prepare functions receive just the session
// and take the project or activity from the current alias rows, so a standOn helper has to run
// before them.
struct AllocScreens : Allocation {
    // The project screen's Staff button over ACME's P1.
    Alias& standOnProject() {
        Alias& p = viewClient("ACME");
        while (!p.eof() && p.text("prj_code") != QLatin1String("P1")) p.skip();
        return p;
    }
    // DES is the one activity under ACME's P1, and the filter leaves out the global ones with
    // their blank codes, so goTop lands on it.
    Alias& standOnActivity() {
        standOnProject();
        Alias& a = s->alias("activity");
        a.setFilter(eq("clt_code", "ACME") && eq("prj_code", "P1"));
        a.goTop();
        return a;
    }
    // Returns null for an unknown button name, and clicking that would crash the test rather than
    // fail it.
    static QPushButton* b(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QLatin1String(name)); }
};

// Follows one project through two openings of the screen: assign, release, a refused exit, an exit
// answered No, then a second opening answered Yes. The inner block destroys the first screen
// before the second is made.
TEST_F(AllocScreens, ProjectAllocationAssignsReleasesAndOffersTheCommitment) {
    standOnProject();
    prepareProjectAllocation(*s);
    EXPECT_EQ(s->myClient, "ACME");
    EXPECT_EQ(s->myProject, "P1");
    {
        AllocateStaff f(*s, false);
        f.show();
        EXPECT_EQ(f.windowTitle(), "Allocate Staff to Projects");
        EXPECT_EQ(f.titleLine()->text(), "Project:   P1    Roof");
        EXPECT_EQ(f.availableGrid()->statusTip(), "Staff Available for the Project");
        EXPECT_EQ(s->alias("staffavl").count(), 3);   // ADMIN, AL, BO
        // Everyone available starts out tagged, so Assign works below without tagging anybody: 3
        // people x 2 clicks make 6 rows.
        EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM temp.staffavl WHERE tagged = 1").toInt(), 3);
        b(f, "cmdAssign")->click();
        b(f, "cmdAssign")->click();   // twice: duplicates
        EXPECT_EQ(count("actstaff", "clt_code = 'ACME' AND prj_code = 'P1' AND emp_code = 'AL'"), 2);
        // The new rows take cost 25 and charge 60 from the employee, and dates and description
        // from the project. Hours start at 0, so there is nothing to commit yet.
        EXPECT_EQ(count("actstaff", "emp_code = 'BO' AND emp_cost = 25 AND emp_chg = 60 AND emp_from = '2026-01-05' "
                                    "AND emp_to = '2026-02-10' AND emp_hours = 0 AND emp_old_hr = 0 AND tagged = 0 "
                                    "AND act_code = '' AND prj_desc = 'Roof'"),
                  2);
        // Enter in a grid never presses Release Tagged, the default button
        sql("UPDATE data.actstaff SET tagged = 1");
        // Every allocation is tagged at this point, so a key press that reached the default button
        // would delete them all and the count below would drop to 0.
        f.allocatedGrid()->setFocus();
        QTest::keyClick(f.allocatedGrid(), Qt::Key_Return);
        EXPECT_EQ(count("actstaff", "emp_code = 'AL'"), 2);
        // Clears the tags set above, so that the release further down is left with the single row
        // tagged for it.
        b(f, "cmdTagNoneAlloc")->click();
        b(f, "cmdTagNoneAvail")->click();
        EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM temp.staffavl WHERE tagged = 1").toInt(), 0);
        // one allocation tagged, released; the other project's tagged allocation stays
        sql("INSERT INTO data.actstaff (clt_code, prj_code, emp_code, tagged) VALUES ('ACME','P2','AL',1)");
        // The alias shows the current project's allocations, so this tags one of the six, and
        // releasing it leaves five.
        s->alias("actstaff").goTop();
        s->alias("actstaff").replace("tagged", true);
        b(f, "cmdRelease")->click();
        EXPECT_EQ(count("actstaff", "prj_code = 'P1' AND clt_code = 'ACME'"), 5);
        EXPECT_EQ(count("actstaff", "prj_code = 'P2' AND tagged = 1"), 1);

        // leaving: undated allocations of the project stop it
        sql("UPDATE data.actstaff SET emp_to = '' WHERE emp_code = 'BO'");
        // The answer has to be queued before the click, because the message is shown and answered
        // while the click is being handled.
        ui.expect("One or more of the date fields are incomplete.  Please enter values", Button::Ok,
                  QStringLiteral("Harnwick Validation Error"));
        b(f, "cmdExit")->click();
        ui.verify();
        EXPECT_TRUE(f.isVisible());
        // With the fixture's start of 5 January this makes ten counted days in one month, which
        // keeps the later total simple.
        sql("UPDATE data.actstaff SET emp_to = '2026-01-15', emp_hours = 10 WHERE emp_code = 'BO'");
        // No commits nothing; the close box leaves as Exit does
        ui.expect("Do you want to commit these hours to the project budgets?", Button::No,
                  QStringLiteral("Quorvella Confirmation"), Icon::Question, Button::Yes);
        f.close();
        ui.verify();
        EXPECT_EQ(count("proj_sec", "1"), 0);
    }
    // the tags stored on the allocations are there at the next opening; Yes commits
    sql("UPDATE data.actstaff SET tagged = 1 WHERE emp_code = 'AL' AND prj_code = 'P1'");
    // Puts the project alias back on P1, since prepareProjectAllocation reads whatever row is
    // current.
    standOnProject();
    prepareProjectAllocation(*s);
    AllocateStaff again(*s, false);
    again.show();
    // The tags are a column of the stored allocations, so preparing the screen again does not
    // clear them; two of the rows are AL's.
    EXPECT_EQ(count("actstaff", "tagged = 1 AND prj_code = 'P1'"), 2);
    ui.expect("Do you want to commit these hours to the project budgets?", Button::Yes);
    b(again, "cmdExit")->click();
    ui.verify();
    EXPECT_DOUBLE_EQ(month("P1", 2026, 1), 20);   // BO's 10 hours twice, 5 to 15 January
}

TEST_F(AllocScreens, ActivityAllocationSeesTheWholeProjectAllocations) {
    // WHOLE has a blank activity and so covers the whole project; OTHER belongs to another
    // activity of the same project and must stay out of view.
    sql("INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code, tagged) VALUES "
        "('ACME','P1','','WHOLE',1), ('ACME','P1','OTH','OTHER',1)");
    sql("INSERT INTO data.stages (act_code, act_desc) VALUES ('S1','Stage one'), ('S2','Stage two')");
    standOnActivity();
    prepareActivityAllocation(*s);
    EXPECT_EQ(s->myActivity, "DES");
    // 3 is the reference of DES under P1; 7 would mean that the activity of the same code under P2
    // was picked up.
    EXPECT_EQ(s->myActRef, 3);
    AllocateStaff f(*s, true);
    f.show();
    EXPECT_EQ(f.windowTitle(), "Allocate Staff to Activities");
    EXPECT_EQ(f.titleLine()->text(), s->vocabTerm(5).trimmed() + " : DES    Design");
    EXPECT_EQ(f.allocatedGrid()->model()->headerData(3, Qt::Horizontal).toString(), s->vocabTerm(6).trimmed());
    EXPECT_EQ(s->alias("actstaff").count(), 1);   // the whole-project allocation
    // the undated whole-project allocation does not stop leaving here
    b(f, "cmdAssign")->click();
    // Three people are available, so three rows, dated from the activity rather than from the
    // project, which starts on 5 January.
    EXPECT_EQ(count("actstaff", "act_code = 'DES' AND act_ref = 3 AND act_desc = 'Design' AND emp_from = '2026-03-01'"), 3);

    // the sub-activity look-up writes into the allocation current when it opened
    Alias& a = s->alias("actstaff");
    a.goTop();
    // Picks the second row on purpose: the goTop inside the dialog then makes a different row
    // current, and the check by _recno shows that the choice went to the remembered one.
    a.skip();
    const qint64 row = a.recno();
    ui.expectDialog([&](QDialog& d) {
        // The cast is unchecked, so it relies on the look-up being a Finder.
        auto& look = static_cast<Finder&>(d);
        look.search("S2");
        a.goTop();   // something else moves the allocations meanwhile
        look.select();
        return d.result();
    });
    f.lookupSubActivity();
    ui.verify();
    EXPECT_EQ(s->db().scalar("SELECT sub_act FROM data.actstaff WHERE _recno = ?", {row}).toString(), "S2");

    // Release Tagged takes the tagged whole-project allocation, not the other activity's
    b(f, "cmdRelease")->click();
    EXPECT_EQ(count("actstaff", "emp_code = 'WHOLE'"), 0);
    EXPECT_EQ(count("actstaff", "emp_code = 'OTHER'"), 1);
    sql("INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code) VALUES ('ACME','P1','','UNDATED')");
    sql("UPDATE data.actstaff SET emp_to = '2026-03-31', emp_from = '2026-03-01'");
    // Every other allocation was given both dates just before, so this one whole-project row is
    // the only incomplete one, and leaving must still succeed.
    sql("UPDATE data.actstaff SET emp_from = '' WHERE emp_code = 'UNDATED'");
    ui.expect("Do you want to commit these hours to the project budgets?", Button::No,
              QStringLiteral("Harnwick Confirmation"));
    // Answering No to the commitment still counts as leaving; the result tells whether the screen
    // may close.
    EXPECT_TRUE(f.leave());
    ui.verify();
}

TEST_F(AllocScreens, ANewTimesheetIsSeededFromAnAllocationMadeHere) {
    standOnProject();
    prepareProjectAllocation(*s);
    AllocateStaff f(*s, false);
    f.show();
    b(f, "cmdAssign")->click();
    // The date lies inside the allocation's 5 January to 10 February, which Assign copied from the
    // project.
    const FoundHeader h = findOrCreateHeader(*s, "BO", QDate(2026, 1, 9));
    ASSERT_TRUE(h.created);
    // 60 is Bond's charge rate, carried from the employee to the allocation and from there to the
    // new timesheet line.
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.time_sec WHERE emp_code = 'BO' AND clt_code = 'ACME' AND "
                             "prj_code = 'P1' AND tim_chg = 60").toInt(), 1);
}

} // namespace
