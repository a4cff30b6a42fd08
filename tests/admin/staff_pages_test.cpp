// The Defaults, Permitted Projects, Rates and Skills pages of Employee Details:
// the default-code checks as one table, Save and Cancel, the lists following the
// staff row, the three lists' buttons and cells, and the sheets reading what was
// entered here.
#include "platform/ui/grid.h"
#include "sheets/codecells.h"
#include "sheets/defaultcodes.h"
#include "sheets/rating.h"
#include "sheets/timesheet_rules.h"
#include "staff_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace qv;

namespace {

// These tests cover the default codes and the lists of permitted projects, rates and skills, then
// feed the same tables to the timesheet functions. Most open the form, move to a member of staff,
// start editing and work through the buttons, the grids or the rules object, and then count rows
// in the database. The two kinds of data behave differently: changes to the staff row wait for
// Save and are undone by Cancel, while a list row is written as soon as its button is clicked.
// Because goTo moves just the alias, tests follow it with choose() to bring the rules to that row.
struct Pages : test::StaffFixture {
    std::unique_ptr<EmployeeForm> form;

    // The base runs first because it opens the data and adds the staff, jobs and departments. The
    // rows here are picked to clash: OLD is not in use though its project is active, DES exists
    // both for a project (3) and globally (99), and HOL exists just globally.
    void SetUp() override {
        StaffFixture::SetUp();
        sql("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('ACME','Acme',1), ('OLD','Old',0)");
        sql("INSERT INTO data.project (clt_code, prj_code, prj_active) VALUES ('ACME','P1','A'), ('OLD','P2','A')");
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_ref, act_global) VALUES "
            "('ACME','P1','DES',3,0), ('','','DES',99,1), ('','','HOL',12,1), ('OLD','P2','OLA',7,0)");
        sql("INSERT INTO data.stages (act_code, act_desc) VALUES ('S1','Stage one')");
        sql("INSERT INTO data.quals (qual_type, qual_desc) VALUES ('CEng','Chartered')");
    }
    void open() {
        form = std::make_unique<EmployeeForm>(*s);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    template <typename W = QWidget>
    W* w(const char* name) {
        W* found = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) {
        QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void type(const char* box, const QString& text) {
        QLineEdit* e = w<QLineEdit>(box);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // The focus moves to txtDay1, so the callers show the Defaults page before they use this.
    void leave() {
        w<QWidget>("txtDay1")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // This counts in the table itself, so a filter on the alias does not affect the result. Both
    // arguments become part of the SQL text and must be fixed strings from the test.
    int count(const QString& table, const QString& where) {
        return s->db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.%1 WHERE %2").arg(table, where)).toInt();
    }
};

TEST_F(Pages, DefaultCodeChecksAsOneTable) {
    using D = DefaultCode;
    struct Case {
        D box;
        const char* client;
        const char* project;
        const char* code;
        bool accepted;
        // This is separate from accepted because just the department box loses a refused code. A
        // refused client, project, activity or sub-activity stays to be corrected.
        bool cleared;
        int actref;   // -1: not filled
    } cases[] = {
        {D::Department, "", "", "OPS", true, false, -1},
        {D::Department, "", "", "OP", false, true, -1},     // a prefix of a code
        {D::Department, "", "", "NONE", false, true, -1},
        {D::Client, "", "", "ACME", true, false, -1},
        {D::Client, "", "", "OLD", false, false, -1},       // not in use
        {D::Client, "", "", "AC", false, false, -1},
        {D::Project, "ACME", "", "P1", true, false, -1},
        {D::Project, "ACME", "", "P2", false, false, -1},   // another client's
        {D::Activity, "ACME", "P1", "HOL", true, false, 12},  // a global activity only
        {D::Activity, "ACME", "P1", "DES", true, false, 3},   // the project's and a global one: the project's
        {D::Activity, "ACME", "P1", "OLA", false, false, -1},
        {D::Activity, "ACME", "P1", "", true, false, 0},      // emptied: the reference goes too
        {D::SubActivity, "", "", "S1", true, false, -1},
        {D::SubActivity, "", "", "S", false, false, -1},
    };
    // Each case is checked three times: with no look-up open, with one open under
    // AllButDepartment, and with one open under All.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const DefaultCodeCheck r = checkDefaultCode(*s, c.box, c.client, c.project, c.code, SearchSkips::AllButDepartment);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(r.clear, c.cleared);
        // A value of -1 means that no reference may be sent at all, which differs from 0, the
        // reference of an emptied activity.
        if (c.actref < 0) EXPECT_FALSE(r.fills.contains("emp_actref"));
        else EXPECT_EQ(r.fills.value("emp_actref").toInt(), c.actref);
        // a look-up open: only the department is checked here, nothing on the preferences pop-up
        s->pbOK_To_Search = true;
        const DefaultCodeCheck during = checkDefaultCode(*s, c.box, c.client, c.project, c.code, SearchSkips::AllButDepartment);
        // With a look-up open, department OP is still refused while client OLD passes. Under All,
        // in the next check, OP passes too.
        EXPECT_EQ(during.accepted, c.box == D::Department ? c.accepted : true);
        EXPECT_TRUE(checkDefaultCode(*s, c.box, c.client, c.project, c.code, SearchSkips::All).accepted);
        // The flag belongs to the shared session. Left on, it would let the refused codes of later
        // cases pass.
        s->pbOK_To_Search = false;
    }

    // on the screen: the message, the department's code cleared, another kept, focus kept
    open();
    click("cmdEdit");
    form->showPage(StaffPage::Defaults);
    ui.expect("Invalid code - Please reenter", Button::Ok, QStringLiteral("Harnwick Error Message"), Icon::Exclamation);
    // The op typed here is just the start of OPS. A check that matched on the first letters would
    // accept it.
    type("txtDefDept", "op");
    leave();
    ui.verify();
    EXPECT_TRUE(w<QLineEdit>("txtDefDept")->text().isEmpty());
    EXPECT_TRUE(w<QLineEdit>("txtDefDept")->hasFocus());
    ui.expect("Invalid code - Please reenter", Button::Ok, QStringLiteral("Harnwick Error Message"), Icon::Exclamation);
    type("txtDefClient", "old");
    leave();
    ui.verify();
    EXPECT_EQ(w<QLineEdit>("txtDefClient")->text(), "OLD");
    EXPECT_TRUE(w<QLineEdit>("txtDefClient")->hasFocus());
    // The order matters: the project is checked against the client, and the activity against both.
    // Moving to the next box leaves the one before and runs its check, and leave() does this for
    // the last. DES then gives 3, the project's reference, and not the global 99.
    type("txtDefClient", "acme");
    type("txtDefProject", "p1");
    type("txtDefActivity", "des");
    leave();
    EXPECT_EQ(staff().value("emp_actref").toInt(), 3);
    click("cmdEdit");   // Cancel
}

TEST_F(Pages, PermittedProjectChecks) {
    open();
    click("cmdEdit");
    StaffDetails& r = form->rules();
    // The new row becomes the current one in self_add, which is the row that the replace calls
    // below fill in.
    r.insertPermitted();
    Alias& grant = s->alias("self_add");
    EXPECT_TRUE(r.checkPermitted(0, "OLD"));   // a client not in use may be granted
    // checkPermitted is given just a column (0 client, 1 project, 2 activity) and a code. The
    // client and project it checks against come from the current row, so they are put there before
    // the next column is tried.
    grant.replace("clt_code", QStringLiteral("ACME"));
    EXPECT_TRUE(r.checkPermitted(1, "P1"));
    grant.replace("prj_code", QStringLiteral("P1"));
    EXPECT_TRUE(r.checkPermitted(2, "HOL"));
    // P2 is a real project but belongs to OLD, so it is refused under ACME. The message for a
    // project differs from the shorter one for an activity.
    ui.expect("Invalid code.  Please re-enter.", Button::Ok, QStringLiteral("Harnwick Error"), Icon::Information);
    EXPECT_FALSE(r.checkPermitted(1, "P2"));
    ui.expect("Invalid code.", Button::Ok, QStringLiteral("Harnwick Error"), Icon::Information);
    EXPECT_FALSE(r.checkPermitted(2, "OLA"));
    ui.verify();
    // OLA was refused just above and passes now, as nothing is checked while a look-up is open.
    s->pbOK_To_Search = true;
    EXPECT_TRUE(r.checkPermitted(2, "OLA"));
    s->pbOK_To_Search = false;
    click("cmdEdit");
}

TEST_F(Pages, CancelRevertsTheDefaultsButNotTheLists) {
    sql("UPDATE data.employee SET emp_client = 'ACME', emp_day1 = 7.5 WHERE emp_code = 'JOHN'");
    open();
    goTo("JOHN");
    form->rules().choose(staff().recno());
    // every page's controls are locked while browsing
    for (const char* n : {"txtDefClient", "txtDay1", "chkIconMenu", "grdPermitted", "cmdInsert", "grdRates",
                          "cmdNewRate", "grdSkills", "cmdNewSkill"})
        EXPECT_FALSE(w(n)->isEnabled()) << n;
    click("cmdEdit");
    EXPECT_TRUE(w("grdSkills")->isEnabled());
    form->showPage(StaffPage::Defaults);
    type("txtDefClient", "");
    type("txtDay1", "03.00");
    leave();
    click("cmdInsert");
    click("cmdNewRate");
    click("cmdNewSkill");
    click("cmdEdit");   // Cancel
    EXPECT_EQ(stored("JOHN", "emp_client").toString(), "ACME");
    EXPECT_EQ(stored("JOHN", "emp_day1").toDouble(), 7.5);
    EXPECT_EQ(w<QLineEdit>("txtDefClient")->text(), "ACME");
    // Each button wrote its row at once, so one row is left in each table after Cancel, while the
    // staff fields above are back to ACME and 7.5.
    EXPECT_EQ(count("self_add", "emp_code = 'JOHN'"), 1);
    EXPECT_EQ(count("emp_rate", "emp_code = 'JOHN'"), 1);
    EXPECT_EQ(count("skills", "emp_code = 'JOHN'"), 1);
}

TEST_F(Pages, ListsFollowTheStaffRow) {
    // MARY's later rate is inserted first, so finding 2025 at the top shows that the list is
    // sorted by date and not by entry.
    sql("INSERT INTO data.emp_rate (emp_code, from_date, emp_cst) VALUES ('MARY','2026-01-01',10), "
        "('MARY','2025-01-01',8), ('PETE','2026-01-01',20)");
    sql("INSERT INTO data.skills (emp_code, job_code) VALUES ('MARY','MGR'), ('MARY','ENG'), ('JOHN','ENG')");
    open();
    StaffDetails& r = form->rules();
    goTo("MARY");
    r.choose(staff().recno());
    Alias& rates = s->alias("emp_rate");
    EXPECT_EQ(rates.count(), 2);
    EXPECT_EQ(rates.value("from_date").toDate(), QDate(2025, 1, 1));   // at its first row
    // The list is moved off its first row on purpose, so that the change to PETE has to place it
    // afresh on his single rate of 20.
    rates.skip();
    r.next();   // PETE
    EXPECT_EQ(rates.count(), 1);
    EXPECT_EQ(rates.value("emp_cst").toDouble(), 20);
    EXPECT_EQ(s->alias("skills").count(), 0);
    r.previous();   // MARY again
    EXPECT_EQ(s->alias("skills").count(), 2);
    // MGR was inserted before ENG, so ENG coming first shows the list in job code order.
    EXPECT_EQ(s->alias("skills").text("job_code"), "ENG");

    // a new member: rows made before the code is typed keep an empty code after Save
    click("cmdAdd");
    form->showPage(StaffPage::PermittedProjects);
    click("cmdInsert");
    // The row takes the staff code as it stands when the button is clicked, and that is still
    // empty. Save does not go back to fill it in, so the row never joins ANN's list below.
    EXPECT_EQ(count("self_add", "emp_code = ''"), 1);
    form->showPage(StaffPage::Name);
    type("txtCode", "ann");
    type("txtSurname", "Archer");
    click("cmdAdd");   // Save
    EXPECT_EQ(stored("ANN", "emp_lname").toString(), "Archer");
    EXPECT_EQ(count("self_add", "emp_code = ''"), 1);
    EXPECT_EQ(s->alias("self_add").count(), 0);   // ANN's list
}

TEST_F(Pages, RateAndSkillRows) {
    open();
    goTo("JOHN");
    form->rules().choose(staff().recno());
    click("cmdEdit");
    form->showPage(StaffPage::Rates);
    click("cmdNewRate");
    click("cmdNewRate");
    // A coded member gets a new rate row for each click, even with the first still undated. The
    // uncoded member at the end of this test does not.
    EXPECT_EQ(count("emp_rate", "emp_code = 'JOHN'"), 2);
    Grid* rates = w<Grid>("grdRates");
    EXPECT_EQ(rates->currentIndex().column(), 0);
    // The other cells of a rate stay locked until the row has a date. The new row has none, so
    // column 1 cannot be edited yet.
    EXPECT_FALSE(rates->model()->flags(rates->currentIndex().siblingAtColumn(1)) & Qt::ItemIsEditable);
    s->alias("emp_rate").replace("from_date", QDate(2026, 3, 1));
    // The date was set through the alias and not through the grid, so the grid is refreshed before
    // its cells are checked again.
    rates->refresh();
    EXPECT_TRUE(rates->model()->flags(rates->currentIndex().siblingAtColumn(1)) & Qt::ItemIsEditable);
    click("cmdRemoveRate");
    EXPECT_EQ(count("emp_rate", "emp_code = 'JOHN'"), 1);

    form->showPage(StaffPage::Skills);
    click("cmdNewSkill");
    click("cmdNewSkill");
    // Unlike rates, a second New Skill does not add another row while the first has no job chosen.
    EXPECT_EQ(count("skills", "emp_code = 'JOHN'"), 1);
    Grid* skills = w<Grid>("grdSkills");
    auto* list = qobject_cast<QComboBox*>(skills->cellEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEditable());   // only listed entries
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "ENG  Engineer");
    // The entries show the code and title, ENG then MGR, but just the code is stored. Tab commits
    // the choice and moves on, so the cell editor fetched next is the spin box for the rating.
    list->setCurrentIndex(1);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(s->db().scalar("SELECT job_code FROM data.skills WHERE emp_code = 'JOHN'").toString(), "MGR");
    auto* rating = qobject_cast<QSpinBox*>(skills->cellEditor());
    ASSERT_NE(rating, nullptr);
    EXPECT_EQ(rating->maximum(), 10);
    EXPECT_EQ(rating->singleStep(), 1);
    // Select all makes the typing replace the present value. The first 1 is taken, but a second
    // would make 11, above the maximum of 10.
    QTest::keyClick(rating, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(rating, "11");
    EXPECT_EQ(rating->value(), 1);   // the second digit is refused
    click("cmdRemoveSkill");
    EXPECT_EQ(count("skills", "emp_code = 'JOHN'"), 0);

    // an uncoded member: New Rate reuses the uncoded row
    click("cmdEdit");   // Cancel
    click("cmdAdd");
    form->showPage(StaffPage::Rates);
    click("cmdNewRate");
    click("cmdNewRate");
    EXPECT_EQ(count("emp_rate", "emp_code = ''"), 1);
    click("cmdEdit");
}

TEST_F(Pages, SheetsReadWhatIsEnteredHere) {
    // a permitted project dated 10 to 20 March holds for period dates a week either side
    sql("INSERT INTO data.self_add (emp_code, clt_code, prj_code, act_code, from_date, to_date) VALUES "
        "('JOHN','ACME','P1','','2026-03-10','2026-03-20')");
    // These settings are fixed before the loop, so the four results can differ by date alone.
    s->alias("config").replace("cfg_alloc", true);
    s->Administrator = false;
    s->pbOK_To_Search = false;
    // The week either side stretches 10 to 20 March into 3 to 27 March, both ends included. The
    // days tried are the two ends and the day just beyond each.
    for (const auto& [day, held] : {std::pair{2, false}, {3, true}, {27, true}, {28, false}}) {
        const CodeLine line{"JOHN", QDate(2026, 3, day), "ACME", "", false};
        EXPECT_EQ(checkCode(*s, CodeColumn::Project, line, "P1").accepted, held) << day;
    }
    // a rate row rates a line of a later period
    sql("INSERT INTO data.emp_rate (emp_code, from_date, emp_cst, emp_chg) VALUES ('JOHN','2026-03-01',21,42)");
    // The rate starts on 1 March and the period is dated 6 March, so it applies and gives a charge
    // of 42 and a cost of 21.
    const LineRates rates = rateLine(s->db(), "JOHN", QDate(2026, 3, 6), "ACME", "P1", "", {});
    EXPECT_EQ(rates.tim_chg, 42);
    EXPECT_EQ(rates.tim_cst, 21);
    // a new sheet without allocations is seeded from the defaults
    sql("UPDATE data.employee SET emp_client = 'ACME', emp_proj = 'P1', emp_act = 'DES', emp_actref = 3, "
        "emp_day2 = 6 WHERE emp_code = 'JOHN'");
    const FoundHeader h = findOrCreateHeader(*s, "JOHN", QDate(2026, 3, 6));
    // The header must be new, because the defaults are used to fill a sheet when it is created.
    // The 6 in emp_day2 then turns up as Tuesday's time on the P1 line.
    ASSERT_TRUE(h.created);
    EXPECT_EQ(s->db().scalar("SELECT tim_tue FROM data.time_sec WHERE emp_code = 'JOHN' AND prj_code = 'P1' AND "
                             "tim_actref = 3").toDouble(), 6);
}

} // namespace

namespace {

TEST_F(Pages, ARateHistoryChargeNoTimesheetLineHoldsIsRefused) {
    open();
    goTo("JOHN");
    form->rules().choose(staff().recno());
    click("cmdEdit");
    form->showPage(StaffPage::Rates);
    click("cmdNewRate");
    // The date comes first because the charge cell cannot be edited in an undated row.
    s->alias("emp_rate").replace("from_date", QDate(2026, 3, 1));
    Grid* rates = w<Grid>("grdRates");
    rates->refresh();
    // Column 2 holds the charge. Events are run after the move so that its editor is open when it
    // is fetched.
    rates->setCurrentIndex(rates->currentIndex().siblingAtColumn(2));
    QCoreApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(rates->cellEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "15000");
    // The message is queued before Tab is pressed, as the check runs while the cell is being left.
    // 15000 is above the limit of 9999.99.
    ui.expect("A charge rate must lie between -999.99 and 9999.99,\nthe rates a timesheet line can hold", Button::Ok,
              QStringLiteral("Quorvella Data Entry Error"), Icon::Stop);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ui.verify();
    // A refused charge is not written, so the row's charge is still 0.
    EXPECT_EQ(count("emp_rate", "emp_code = 'JOHN' AND emp_chg <> 0"), 0);
    EXPECT_EQ(rates->currentIndex().column(), 2);   // the cell is not left
    // The refusal kept the cell open, so the same editor is used again for the second try.
    editor->selectAll();
    QTest::keyClicks(editor, "120");
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // The accepted 120 is in the table before Save is clicked, as edits to a list do not wait for
    // it.
    EXPECT_EQ(count("emp_rate", "emp_code = 'JOHN' AND emp_chg = 120"), 1);
    click("cmdAdd");   // Save
}

} // namespace
