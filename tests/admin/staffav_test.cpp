// Staff Availability: the availability search as one table of cases, and the screen
// with its two pages, messages, copies and the summary of the chosen employee.
#include "admin/hour_sum.h"
#include "admin/staff_av.h"
#include "adminfixture.h"
#include "platform/dates.h"
#include "platform/ui/grid.h"
#include "screens/finder.h"

#include <QColor>
#include <QComboBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace qv;

namespace {

// A day of January 2026, which begins on a Thursday: 2, 9, 16, 23 and 30 are the Fridays on which
// the periods end. Beyond 31 the date is invalid.
QDate d(int day) { return QDate(2026, 1, day); }

// Gives the tests three employees with known rates and skills, weekly periods of 20 hours and no
// allocations; each test adds the allocations it needs, so the hours still free can be worked out
// by hand.
struct StaffAv : test::AdminFixture {
    void SetUp() override {
        AdminFixture::SetUp();
        sql("DELETE FROM data.actstaff");
        // periods ending on Fridays from 2 January, 20 hours a week, Monday to Friday
        s->alias("config").replace({{"cfg_first", d(2)}, {"cfg_style", QStringLiteral("Week Ending")},
                                    {"cfg_normal", 20.0}, {"cfg_mon", true}, {"cfg_tue", true}, {"cfg_wed", true},
                                    {"cfg_thu", true}, {"cfg_fri", true}, {"cfg_sat", false}, {"cfg_sun", false}});
        // E2 has no initials, so the name box must show plain Jones, where E1 gives AB Smith.
        sql("INSERT INTO data.employee (emp_code, emp_inits, emp_lname, emp_cost, emp_charge) VALUES "
            "('E1','AB','Smith',30,50), ('E2','','Jones',25,40), ('E3','C','Brown',20,30)");
        sql("INSERT INTO data.job (job_code, job_title) VALUES ('ACCT','Accountant'), ('DRAW','Draughtsman')");
        // E2's skill is stored in lower case with blanks around it, so a search for ACCT finds E2
        // only if case and outer blanks are ignored.
        sql("INSERT INTO data.skills (emp_code, job_code, skl_rate) VALUES ('E1','ACCT',10), ('E2',' acct ',7), "
            "('E3','DRAW',10)");
    }
    // The client is fixed as ACME, and the days are bound as ISO text. From and to are both days
    // of January 2026, as d takes them.
    void allocate(const char* emp, const char* prj, double hours, int from, int to) {
        sql("INSERT INTO data.actstaff (clt_code, prj_code, emp_code, emp_hours, emp_from, emp_to) VALUES "
            "('ACME', ?, ?, ?, ?, ?)",
            {prj, emp, hours, d(from).toString(Qt::ISODate), d(to).toString(Qt::ISODate)});
    }
    // empspare in its order: "period emp available" per row
    QStringList spare() {
        QStringList out;
        // Sorted by period and then code, so a whole list can be compared at once. The day alone
        // identifies a period here, since the expected periods all lie in one month.
        QSqlQuery q = s->db().exec("SELECT period, emp_code, emp_lname, available FROM temp.empspare ORDER BY period, emp_code");
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4").arg(QDate::fromString(q.value(0).toString(), Qt::ISODate).day())
                       .arg(q.value(1).toString().trimmed(), q.value(2).toString().trimmed())
                       .arg(q.value(3).toLongLong());
        return out;
    }
};

TEST_F(StaffAv, DetermineAvailabilityCases) {
    allocate("E1", "P1", 40, 12, 16);   // the week ending on the 16th: 40 of 20 hours
    // Monday and Tuesday of the week ending on the 23rd, which leaves E1 20 - 10 = 10 hours there.
    allocate("E1", "P2", 10, 19, 20);
    // Has to come before the first search, as the results are read back from temp.empspare.
    makeEmpSpare(*s);
    struct Case {
        const char* what;
        AvailabilitySearch q;
        Availability result;
        QStringList rows;
    } cases[] = {
        {"no skill", {d(14), d(14), "", 1}, Availability::Incomplete, {}},
        {"no date", {QDate(), d(14), "ACCT", 1}, Availability::Incomplete, {}},
        // a Wednesday: the first period on or after From - 7 (the 7th) to To + 7 (the 21st)
        {"From equal to To, two weeks", {d(14), d(14), " acct ", 1}, Availability::Listed,
         {"9 E1 Smith 20", "9 E2 Jones 20", "16 E1 Smith -20", "16 E2 Jones 20"}},
        // a Friday: the 9th to the 23rd, three weeks
        {"From equal to To, three weeks", {d(16), d(16), "ACCT", 10}, Availability::Listed,
         {"9 E1 Smith 20", "16 E1 Smith -20", "23 E1 Smith 10"}},
        {"From after To exchanged", {d(23), d(16), "acct", 7}, Availability::Listed,
         {"9 E1 Smith 20", "9 E2 Jones 20", "16 E1 Smith -20", "16 E2 Jones 20", "23 E1 Smith 10", "23 E2 Jones 20",
          "30 E1 Smith 20", "30 E2 Jones 20"}},
        {"rating 10 finds only 10", {d(16), d(16), "ACCT", 10}, Availability::Listed,
         {"9 E1 Smith 20", "16 E1 Smith -20", "23 E1 Smith 10"}},
        {"a skilled employee without allocations", {d(16), d(16), "DRAW", 10}, Availability::Listed,
         {"9 E3 Brown 20", "16 E3 Brown 20", "23 E3 Brown 20"}},
        {"nobody at that rating: the list kept", {d(16), d(16), "ACCT", 11}, Availability::NoneSkilled,
         {"9 E3 Brown 20", "16 E3 Brown 20", "23 E3 Brown 20"}},
    };
    // The order of the cases matters, because the list outlives each search: the last case finds
    // nobody and expects the DRAW rows left by the case before it. The case is not const, as the
    // search may change its dates.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied before the call, which exchanges the dates in the search itself when From is
        // after To.
        const QDate from = c.q.from, to = c.q.to;
        EXPECT_EQ(determineAvailability(*s, c.q), c.result);
        if (c.result != Availability::Incomplete) {
            EXPECT_EQ(spare(), c.rows);
        }
        if (from.isValid() && to.isValid() && from > to) {
            // From the 23rd to the 16th becomes the 16th to the 23rd. Widened by a week each way
            // that is the 9th to the 30th: four periods for two employees, eight rows.
            EXPECT_EQ(c.q.from, to);
            EXPECT_EQ(c.q.to, from);
        }
    }
}

TEST_F(StaffAv, CopiesOnLeavingTheCodes) {
    makeEmpSpare(*s);
    Alias a(s->db(), "actstaff", "test_alloc");
    a.setOrderFields({});
    a.setFilter(Predicate::equals("emp_code", "E2"));
    // The new row takes its name and rates from the employee record, while its client code starts
    // out empty.
    addAssignment(*s, a, "E2");
    EXPECT_EQ(a.text("emp_lname").trimmed(), "Jones");
    EXPECT_EQ(a.value("emp_cost").toDouble(), 25);
    // Filled from emp_charge of the employee, a field with a different name.
    EXPECT_EQ(a.value("emp_chg").toDouble(), 40);
    EXPECT_TRUE(a.text("clt_code").trimmed().isEmpty());
    // The codes are written first, because both copy functions take them from this row to find
    // what to copy.
    a.replace({{"clt_code", "ACME"}, {"prj_code", "P2"}, {"act_code", "DES"}});
    copyProjectDesc(*s, a);
    copyActivity(*s, a);
    EXPECT_EQ(a.text("prj_desc").trimmed(), "Walls");
    EXPECT_EQ(a.value("act_ref").toInt(), 7);   // the project's own, not ACME/P1's
    // a global activity's code in any project's allocation
    a.replace({{"clt_code", "BETA"}, {"prj_code", "P1"}, {"act_code", "HOL"}});
    copyActivity(*s, a);
    EXPECT_EQ(a.text("act_desc").trimmed(), "Holiday");
    EXPECT_EQ(a.value("act_ref").toInt(), 12);
    // an unknown code copies nothing
    a.replace("act_code", "NONE");
    copyActivity(*s, a);
    EXPECT_EQ(a.value("act_ref").toInt(), 12);
}

TEST_F(StaffAv, ScreenEditsTheChosenEmployeesAllocations) {
    // E2's allocation is added between the two of E1, so the grid must pick out the rows by
    // employee and still keep the order in which they were added.
    allocate("E1", "P1", 40, 12, 16);
    allocate("E2", "P2", 8, 12, 12);
    allocate("E1", "P2", 4, 19, 19);
    StaffAvailability f(*s);
    // The screen makes this table when it is constructed and removes it on accept, as the last
    // check of this test shows.
    EXPECT_TRUE(s->db().tableExists(Role::Temp, "empspare"));
    // the first employee in code order at first
    EXPECT_EQ(f.staffBox()->currentText(), s->db().scalar("SELECT MIN(emp_code) FROM data.employee").toString().trimmed());
    f.chooseEmployee("E1");
    EXPECT_EQ(f.staffBox()->currentText(), "E1");
    EXPECT_EQ(f.nameBox()->text(), "AB Smith");
    Grid* g = f.allocations();
    // An ASSERT, because the cells read next exist only if both rows are there.
    ASSERT_EQ(g->model()->rowCount(), 2);   // E1's, in the order added
    EXPECT_EQ(g->model()->index(0, 1).data().toString().trimmed(), "P1");
    EXPECT_EQ(g->model()->index(1, 1).data().toString().trimmed(), "P2");
    // The heading is a term from the session's vocabulary, so it is read from there and not
    // written out as a fixed word.
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), s->vocabTerm(3).trimmed());
    EXPECT_EQ(g->model()->headerData(4, Qt::Horizontal).toString(), "Hours");

    f.chooseEmployee("E2");
    EXPECT_EQ(f.nameBox()->text(), "Jones");
    EXPECT_EQ(g->model()->rowCount(), 1);
    // Add Assignment, then codes typed into its cells: a global activity under ACME/P1
    f.findChild<QPushButton*>("cmdAdd")->click();
    // The new assignment comes after the existing one, at row 1, and the cells below are addressed
    // on that basis.
    ASSERT_EQ(g->model()->rowCount(), 2);
    EXPECT_EQ(g->currentIndex().column(), 0);
    // Client, project and activity go in from left to right, as a user would type them. The
    // project text depends on the client as well as the project code, while SICK is found although
    // it is not one of ACME/P1's own activities.
    EXPECT_TRUE(g->model()->setData(g->model()->index(1, 0), "ACME"));
    EXPECT_TRUE(g->model()->setData(g->model()->index(1, 1), "P1"));
    EXPECT_TRUE(g->model()->setData(g->model()->index(1, 2), "SICK"));
    EXPECT_EQ(count("actstaff", "emp_code = 'E2' AND prj_desc = 'Roof' AND act_desc = 'Sickness' AND act_ref = 2 "
                                "AND emp_chg = 40"),
              1);
    // Remove Assignment deletes the current one at once
    g->setCurrentIndex(g->model()->index(0, 0));
    f.findChild<QPushButton*>("cmdRemove")->click();
    // Row 0 was the P2 allocation, so the one left is the ACME/P1 row just added.
    EXPECT_EQ(count("actstaff", "emp_code = 'E2'"), 1);
    EXPECT_EQ(count("actstaff", "emp_code = 'E2' AND prj_code = 'P2'"), 0);
    EXPECT_EQ(count("actstaff", "emp_code = 'E1'"), 2);   // another's untouched
    f.accept();
    EXPECT_FALSE(s->db().tableExists(Role::Temp, "empspare"));
}

TEST_F(StaffAv, AvailabilityPageMessagesAndTheSummaryAfterASearch) {
    // A job that no employee has as a skill, so that a search for it is complete but finds nobody.
    sql("INSERT INTO data.job (job_code, job_title) VALUES ('PLAN','Planner')");
    allocate("E1", "P1", 40, 12, 16);
    allocate("E2", "P2", 30, 12, 16);
    StaffAvailability f(*s);
    f.chooseEmployee("E2");
    QPushButton* search = f.findChild<QPushButton*>("cmdDetermine");
    EXPECT_EQ(f.ratingBox()->value(), 10);
    EXPECT_EQ(f.ratingBox()->minimum(), 1);
    EXPECT_EQ(f.ratingBox()->maximum(), 10);
    ui.expect("Please complete all the required fields", Button::Ok, QStringLiteral("Harnwick"), Icon::Stop);
    search->click();   // no skill chosen
    ui.verify();
    // No dates have been typed yet, but the search now gets past the check for required fields, so
    // the date boxes must hold valid dates from the start.
    f.skillBox()->setCurrentIndex(f.skillBox()->findText("PLAN"));
    ui.expect("None of the staff have the required skill and rating", Button::Ok, QStringLiteral("Harnwick"),
              Icon::Information);
    search->click();
    ui.verify();

    f.skillBox()->setCurrentIndex(f.skillBox()->findText("ACCT"));
    f.ratingBox()->setValue(7);
    // Written in the session's date format, the one in which the exchanged dates are compared
    // below.
    f.fromBox()->setText(formatDate(d(16), s->dates));
    f.toBox()->setText(formatDate(d(9), s->dates));
    search->click();
    EXPECT_EQ(f.fromBox()->text(), formatDate(d(9), s->dates));   // exchanged on screen
    EXPECT_EQ(f.toBox()->text(), formatDate(d(16), s->dates));
    QAbstractItemModel* m = f.results()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "W/E");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Employee");
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "Un-allocated");
    // The 9th to the 16th, widened by a week each way, covers four Fridays. With two employees for
    // each, rows 4 and 5 are E1 and E2 in the week ending on the 16th.
    ASSERT_EQ(m->rowCount(), 8);   // the 2nd to the 23rd for E1 and E2
    EXPECT_EQ(m->index(4, 1).data().toString().trimmed(), "Smith");
    EXPECT_EQ(m->index(4, 2).data().toInt(), -20);
    EXPECT_EQ(m->index(4, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // E2 has 30 hours allocated in a week of 20, which gives -10.
    EXPECT_EQ(m->index(5, 2).data().toInt(), -10);
    // Row 6 is E1 in the week ending on the 23rd, with no hours allocated; a row that is not
    // negative sets no colour of its own.
    EXPECT_FALSE(m->index(6, 0).data(Qt::ForegroundRole).isValid());

    // View Summary still shows the employee chosen on the Assignments page
    ui.expectDialog([](QDialog& d) {
        // The search has listed both E1 and E2, so the title shows that the summary follows the
        // employee box and not the result list.
        EXPECT_EQ(d.windowTitle(), "Assignments - E2 Jones");
        return 0;
    });
    f.findChild<QPushButton*>("cmdSummary")->click();
    ui.verify();
    EXPECT_EQ(f.allocations()->model()->rowCount(), 1);
    EXPECT_EQ(f.allocations()->model()->index(0, 1).data().toString().trimmed(), "P2");
}

TEST_F(StaffAv, LookUpsWorkForTheAllocation) {
    s->alias("config").replace("show_clt", true);
    // Gives every project the same mark, so that the number of projects offered below does not
    // hang on what the fixture put there.
    sql("UPDATE data.project SET prj_active = 'A'");
    allocate("E1", "P1", 8, 12, 12);
    StaffAvailability f(*s);
    f.chooseEmployee("E1");
    // A hidden widget can't hold the keyboard focus, so the screen is shown before the grid is
    // given it.
    f.show();
    Grid* g = f.allocations();
    // F2 in the project cell: the allocation client's projects; the choice written and its title copied
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 1));
    // Registered before the key press, because the dialog opens and is answered while that key is
    // being handled.
    ui.expectDialog([&](QDialog& d) {
        // The cast is unchecked and holds only because F2 in this cell opens a Finder.
        auto& look = static_cast<Finder&>(d);
        EXPECT_EQ(look.rowCount(), 2);   // ACME's P1 and P2
        look.search("P2");
        look.select();
        return d.result();
    });
    QTest::keyClick(g, Qt::Key_F2);
    ui.verify();
    EXPECT_EQ(count("actstaff", "emp_code = 'E1' AND prj_code = 'P2' AND prj_desc = 'Walls'"), 1);
    // the activity cell: the project's and the global activities
    g->setCurrentIndex(g->model()->index(0, 2));
    ui.expectDialog([&](QDialog& d) {
        auto& look = static_cast<Finder&>(d);
        // The first look-up changed the project from P1 to P2, so the list offers P2's own
        // activity besides the two global ones. The two look-ups can't change places without
        // changing what is expected.
        EXPECT_EQ(look.rowCount(), 3);   // DES of ACME/P2, HOL and SICK
        look.search("HOL");
        look.select();
        return d.result();
    });
    QTest::keyClick(g, Qt::Key_F2);
    ui.verify();
    // Checked in the table and not in the grid, which shows that the choice and its reference were
    // written.
    EXPECT_EQ(count("actstaff", "emp_code = 'E1' AND act_code = 'HOL' AND act_ref = 12"), 1);
}

} // namespace
