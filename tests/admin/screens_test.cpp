// The client, project and activity screens as a user drives them: code entry
// through the code box and the tick and cross, the locks while a code is typed,
// the project's defaults and day-hours rule, the drill-downs and the Staff button.
#include "admin/acts.h"
#include "admin/admscreens.h"
#include "admin/clients.h"
#include "admin/proj_det.h"
#include "adminfixture.h"
#include "platform/ui/grid.h"
#include "screens/confirm_new.h"
#include "screens/nav_btn.h"
#include "sheets/codecells.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace qv;

namespace {

// Each helper below filters its alias, moves it to the first row and then hands it to the screen,
// so a test starts with that row current. The alias belongs to the session, not to the screen, and
// keeps its filter and position after the screen has gone.
struct Screens : test::AdminFixture {
    template <typename W = QWidget>
    static W* child(QWidget& w, const char* name) {
        // The widget's name goes into the failure message, because a failed check here would
        // otherwise not say which child was meant.
        W* c = w.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static bool checked(QWidget& group, int option) {
        // Options are counted from 1, as in the buttons' object names.
        return group.findChild<QRadioButton*>(QStringLiteral("Option%1").arg(option))->isChecked();
    }
    // The client screen as the menu opens it.
    std::unique_ptr<AdmForm> clients() {
        Alias& client = s->alias("client");
        client.setFilter({"substr(\"clt_code\",1,1) <> char(5)", {}});
        client.setOrder(1);
        client.goTop();
        auto screen = createAdminScreen(*s, "clt_list");
        screen->setSummarySource(client, "clt_code", "clt_name");
        // The screen has to be shown, because isVisible is false for a child of a hidden window,
        // whatever its own state.
        screen->show();
        return screen;
    }
    std::unique_ptr<AdmForm> projects(const QString& clt) {
        client(clt);
        Alias& p = s->alias("project");
        p.setFilter(eq("clt_code", clt));
        p.goTop();
        auto screen = createAdminScreen(*s, "projscrn");
        screen->setSummarySource(p, "prj_code", "prj_desc");
        screen->show();
        return screen;
    }
    std::unique_ptr<AdmForm> globals() {
        Alias& a = s->alias("activity");
        a.setFilter(eq("act_global", 1));
        a.goTop();
        auto screen = createAdminScreen(*s, "act_list");
        screen->setCaption("Global Activities");
        screen->setSummarySource(a, "act_code", "act_desc");
        screen->show();
        return screen;
    }
    // setText replaces the box's content in one step, and the key press then decides what happens
    // to it: Return or Enter offers the code, Escape drops it.
    static void type(AdmForm& f, const QString& text, Qt::Key key) {
        f.codeBox()->setText(text);
        QTest::keyClick(f.codeBox(), key);
    }
};

TEST_F(Screens, CodeEntryLocksTheScreenUntilTheCodeIsAccepted) {
    auto f = clients();
    EXPECT_EQ(f->summaryGrid()->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    QWidget* name = child(*f, "Text2");
    f->newButton()->click();
    // New turns to the second page, where the code box is.
    EXPECT_EQ(f->pages()->currentIndex(), 1);
    EXPECT_TRUE(f->codeBox()->isEnabled());
    EXPECT_TRUE(f->confirm()->isVisible());
    // While a code is being typed the row has no accepted key, so what would edit it, move off it
    // or delete it is locked. The exit and help buttons stay enabled, so the user is not trapped.
    for (QWidget* w : {name, child(*f, "chkInUse"), child(*f, "txtBudget"), static_cast<QWidget*>(f->newButton()),
                       static_cast<QWidget*>(f->nextButton()), static_cast<QWidget*>(f->deleteButton()),
                       static_cast<QWidget*>(f->navigation()->button("Next")),
                       static_cast<QWidget*>(f->summaryGrid())})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f->okButton()->isEnabled());
    EXPECT_TRUE(child(*f, "cmdHelp")->isEnabled());

    // The message is registered before the key press because the screen asks for it during that
    // call. A code already in use empties the box and keeps code entry open, so another can be
    // typed at once.
    ui.expect("This client code is already in use\nPlease enter a different code", Button::Ok,
              QStringLiteral("Harnwick Error Message"), Icon::Stop);
    type(*f, "ACME", Qt::Key_Return);
    ui.verify();
    EXPECT_EQ(f->codeBox()->text(), "");
    EXPECT_TRUE(f->codeBox()->isEnabled());

    f->codeBox()->setText("NEWC");
    f->confirm()->accept()->click();   // the tick does what Enter does
    EXPECT_FALSE(f->codeBox()->isEnabled());
    EXPECT_FALSE(f->confirm()->isVisible());
    EXPECT_TRUE(name->isEnabled());
    EXPECT_TRUE(f->summaryGrid()->isEnabled());
    // The accepted code is in the table straight away, with the in-use mark set by default.
    EXPECT_EQ(count("client", "clt_code = 'NEWC' AND clt_in_use = 1"), 1);
    EXPECT_TRUE(child<QCheckBox>(*f, "chkInUse")->isChecked());
}

// The new row is listed with an empty name as soon as its code is accepted. Leaving the name box
// writes the name, and the same list row must then show it without the test asking for a refresh.
TEST_F(Screens, ANewCodesNameShowsInTheSummaryListAsItIsWritten) {
    for (const bool clients : {true, false}) {
        // The loop's flag hides the helper of the same name, hence this->.
        auto f = clients ? this->clients() : globals();
        SCOPED_TRACE(f->objectName().toStdString());
        // The name is stored when its box loses the focus, and focus moves reliably only in an
        // active window, so the test waits for that.
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        f->newButton()->click();
        type(*f, "NEW", Qt::Key_Return);
        Grid* grid = f->summaryGrid();
        const int row = grid->gridModel().currentRow();
        ASSERT_GE(row, 0);
        EXPECT_EQ(grid->model()->index(row, 1).data().toString(), "");   // the list as shown
        auto* name = child<QLineEdit>(*f, clients ? "Text2" : "txtDesc");
        ASSERT_TRUE(name->isEnabled());
        name->setFocus();
        QTest::keyClicks(name, "Newly made");
        // Moving to another widget is what triggers the write; the events are then processed so
        // that queued updates reach the list before it is read.
        f->okButton()->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(count(clients ? "client" : "activity", clients ? "clt_name = 'Newly made'" : "act_desc = 'Newly made'"), 1);
        EXPECT_EQ(grid->model()->index(row, 0).data().toString(), "NEW");
        EXPECT_EQ(grid->model()->index(row, 1).data().toString(), "Newly made");
    }
}

TEST_F(Screens, ARateNoTimesheetLineHoldsIsRefusedWhereItIsTyped) {
    auto f = globals();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->pages()->setCurrentIndex(1);
    auto* charge = child<QLineEdit>(*f, "txtCharge");
    ASSERT_TRUE(charge->isEnabled());
    // The question is expected before the focus moves, since leaving the box runs the check. 15000
    // is above the limit of 9999.99, so nothing is stored and the focus returns to the charge box.
    ui.expect("A charge rate must lie between -999.99 and 9999.99,\nthe rates a timesheet line can hold", Button::Ok,
              QStringLiteral("Quorvella Data Entry Error"), Icon::Stop);
    charge->setFocus();
    // Without the selection the typed digits would be added to the rate already shown.
    charge->selectAll();
    QTest::keyClicks(charge, "15000");
    child<QLineEdit>(*f, "txtDesc")->setFocus();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ui.verify();
    EXPECT_EQ(count("activity", "act_global = 1 AND act_charge <> 0"), 0);
    EXPECT_TRUE(charge->hasFocus());
    charge->selectAll();
    // The limit itself is allowed: 9999.99 is stored as typed.
    QTest::keyClicks(charge, "9999.99");
    child<QLineEdit>(*f, "txtDesc")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(count("activity", "act_global = 1 AND act_charge = 9999.99"), 1);
}

// Leaving code entry by Escape and the cross, by the exit button or by closing the window must
// discard the unsaved row. Each screen has its own block, so it is destroyed before the next one
// opens on the same alias.
TEST_F(Screens, EscAndClosingLeaveNoRowBehind) {
    {
        auto f = clients();
        f->newButton()->click();
        // Escape takes back the text alone; the cross on the now empty box is the second step,
        // which ends code entry.
        type(*f, "ZZ", Qt::Key_Escape);
        EXPECT_TRUE(f->codeBox()->isEnabled());   // blanked, still in code entry
        f->confirm()->cancel()->click();          // the cross on an empty code drops the row
        EXPECT_FALSE(f->codeBox()->isEnabled());
        EXPECT_EQ(s->alias("client").text("clt_code"), "ACME");   // the first row shown
        f->newButton()->click();
        f->okButton()->click();   // the exit button right after New
    }
    {
        auto f = clients();
        f->newButton()->click();
        f->codeBox()->setText("TYPED");
        f->reject();   // the window's own close, with a typed code
    }
    EXPECT_EQ(count("client"), 3);
    Alias& client = s->alias("client");
    client.goTop();
    client.skip();
    EXPECT_EQ(client.text("clt_code"), "BETA");   // the alias moves freely again, nothing pending
    // The count is repeated after the move, because a row still held in the alias could be stored
    // by moving off it.
    EXPECT_EQ(count("client"), 3);
}

// The day-hours boxes follow the charge unit: they are enabled for Daily and locked for Hourly.
// The rule has to be applied again after code entry, after a new choice of unit and after a move
// to another row, and the steps below take these in turn.
TEST_F(Screens, NewProjectShowsItsDefaultsAndFollowsTheDayHoursRule) {
    auto f = projects("ACME");
    QWidget* allDay = child(*f, "txtAllDay");
    QWidget* hlfDay = child(*f, "txtHlfDay");
    auto* unit = child<QComboBox>(*f, "cboType");
    f->newButton()->click();
    EXPECT_TRUE(checked(*child(*f, "optActive"), 1));
    EXPECT_TRUE(checked(*child(*f, "optExtern"), 2));
    EXPECT_TRUE(checked(*child(*f, "optTandM"), 2));
    EXPECT_TRUE(checked(*child(*f, "optCom"), 1));
    EXPECT_EQ(unit->currentText(), "Hourly");
    // The text is trimmed because the number may be padded to its field width.
    EXPECT_EQ(child<QLineEdit>(*f, "txtAllDay")->text().trimmed(), "8.00");
    EXPECT_EQ(child<QLineEdit>(*f, "txtHlfDay")->text().trimmed(), "4.00");
    // The code is typed in lower case and stored as P9. The keypad's Enter has to work as Return
    // does.
    type(*f, "p9", Qt::Key_Enter);
    ASSERT_EQ(count("project", "clt_code = 'ACME' AND prj_code = 'P9'"), 1);
    EXPECT_TRUE(child(*f, "txtTitle")->isEnabled());
    // Accepting the code unlocks the title but not these two, as the new project is still Hourly.
    EXPECT_FALSE(allDay->isEnabled());
    EXPECT_FALSE(hlfDay->isEnabled());

    // Choosing Daily enables the boxes at once and writes the unit.
    unit->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which signals a choice by the user, so the test
    // sends it to run the screen's own handling.
    Q_EMIT unit->activated(1);
    EXPECT_TRUE(allDay->isEnabled());
    EXPECT_TRUE(hlfDay->isEnabled());
    EXPECT_EQ(count("project", "prj_code = 'P9' AND prj_ctype = 'Daily'"), 1);

    // Moving from a Daily project (P1) to an Hourly one (P2) disables them.
    f->navigation()->button("First")->click();
    ASSERT_EQ(s->alias("project").text("prj_code"), "P1");
    EXPECT_TRUE(allDay->isEnabled());
    f->navigation()->button("Next")->click();
    ASSERT_EQ(s->alias("project").text("prj_code"), "P2");
    EXPECT_FALSE(allDay->isEnabled());

    // An option choice writes its code.
    child(*f, "optActive")->findChild<QRadioButton*>("Option3")->click();
    // The third option stands for 'C', and it is written to P2, the row the navigation stopped on.
    EXPECT_EQ(count("project", "prj_code = 'P2' AND prj_active = 'C'"), 1);
}

TEST_F(Screens, TheProjectListsShowTheirTablesRows) {
    // The rows are stored before the screen is opened, so that its lists can pick them up.
    sql("INSERT INTO data.employee (emp_code, emp_lname) VALUES ('JB','Bond')");
    sql("INSERT INTO data.vat_rate (vat_rate, vat_type, vat_text) VALUES (20,'Standard','20.00'), (0,'Zero','0.00')");
    sql("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('OPS','Operations'), ('FIN','Finance')");
    auto f = projects("ACME");
    const auto items = [&](const char* name) {
        auto* list = child<QComboBox>(*f, name);
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
        return out;
    };
    // An entry is the code, two blanks and the name. This list is tested with contains, since the
    // table may hold other employees.
    EXPECT_TRUE(items("cboManager").contains("JB  Bond")) << items("cboManager").join('|').toStdString();
    // The lists open with an empty entry for no choice and are sorted, not in the order of
    // insertion: 20 was stored before 0, and OPS before FIN. Entry 2 of the departments is
    // therefore OPS, which the choice below relies on.
    EXPECT_EQ(items("cboVat"), (QStringList{"", "0.00  Zero", "20.00  Standard"}));
    EXPECT_EQ(items("cboDept"), (QStringList{"", "FIN  Finance", "OPS  Operations"}));
    // a department chosen is written to the project
    auto* dept = child<QComboBox>(*f, "cboDept");
    dept->setCurrentIndex(2);
    Q_EMIT dept->activated(2);
    EXPECT_EQ(count("project", "prj_code = 'P1' AND clt_code = 'ACME' AND dep_code = 'OPS'"), 1);
}

// Next opens the level below as a modal dialog, so the click does not return until that dialog
// closes. What happens inside is given beforehand as a handler, and the activity handler is
// registered inside the project one, just before the click that needs it.
TEST_F(Screens, DrillDownsAndTheStaffButton) {
    auto f = clients();
    ui.expectDialog([&](QDialog& d) {
        // A dialog of another class makes this cast throw, so the test cannot go on with the wrong
        // screen.
        auto& projects = dynamic_cast<AdmForm&>(d);
        EXPECT_EQ(d.objectName(), "projscrn");
        EXPECT_EQ(d.windowTitle(), "Project for Client Acme Ltd");
        // The count covers the client's own projects, as the drill-down has filtered the alias to
        // ACME.
        EXPECT_EQ(s->alias("project").count(), 2);
        auto* staff = child<QPushButton>(d, "cmdStaff");
        EXPECT_TRUE(staff->isVisible());
        EXPECT_TRUE(staff->isEnabled());
        EXPECT_EQ(staff->text(), "&Staff");
        ui.expectDialog([&](QDialog& acts) {
            EXPECT_EQ(acts.objectName(), "act_list");
            EXPECT_EQ(acts.windowTitle(), "Activity for Project P1");
            EXPECT_EQ(dynamic_cast<AdmForm&>(acts).okButton()->text(), "&Project/Close");
            auto* actStaff = child<QPushButton>(acts, "cmdStaff");
            EXPECT_TRUE(actStaff->isVisible());
            EXPECT_TRUE(actStaff->isEnabled());
            EXPECT_EQ(actStaff->text(), "&Staff");   // access key S, as on the project screen
            EXPECT_EQ(s->alias("activity").count(), 1);
            return 0;
        });
        projects.nextButton()->click();
        return 0;
    });
    f->nextButton()->click();
    ui.verify();
    // Both dialogs are closed by now, yet the activity alias is still limited to the client and
    // project last opened.
    EXPECT_EQ(s->alias("activity").filter().params, (QVariantList{"ACME", "P1"}));   // the filters stay

    auto g = globals();
    // Global activities belong to no project, and the button is hidden there even though the
    // screen itself is shown.
    EXPECT_FALSE(child<QPushButton>(*g, "cmdStaff")->isVisible());
    EXPECT_EQ(dynamic_cast<ActScreen&>(*g).helpTopic(), "Global Activities");
}

// The boxes show words or ticks while the table holds codes: clearing chkCharbl stores 'N', and
// entry 1 of cboValid stores 'E'.
TEST_F(Screens, ActivityDetailsShowAndWriteTheirCodes) {
    auto g = globals();
    g->newButton()->click();
    EXPECT_TRUE(child<QCheckBox>(*g, "chkCharbl")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*g, "chkRated")->isChecked());
    EXPECT_EQ(child<QComboBox>(*g, "cboValid")->currentText(), "Both");
    EXPECT_EQ(child<QComboBox>(*g, "cboCtype")->currentIndex(), -1);   // no charge unit in global mode
    type(*g, "TRV", Qt::Key_Return);
    ASSERT_EQ(s->alias("activity").text("act_code"), "TRV");

    child<QCheckBox>(*g, "chkCharbl")->click();
    auto* valid = child<QComboBox>(*g, "cboValid");
    valid->setCurrentIndex(1);
    Q_EMIT valid->activated(1);
    project("ACME", "P1");   // the project row current now gives the day hours
    auto* unit = child<QComboBox>(*g, "cboCtype");
    unit->setCurrentIndex(0);
    // Daily is entry 0 in this list but entry 1 in the project screen's cboType. Choosing it also
    // copies P1's day hours, 7.5 and 3.75, into the activity.
    Q_EMIT unit->activated(0);
    EXPECT_EQ(count("activity", "act_code = 'TRV' AND act_charbl = 'N' AND act_expcod = 'E' AND act_ctype = 'Daily' "
                                "AND act_allday = 7.5 AND act_hlfday = 3.75"),
              1);
}

// The codes are made through the screens, not by SQL, so the defaults the screens fill in are what
// the timesheet check meets. NA belongs to project NP, while GX is global and must be accepted on
// the same line.
TEST_F(Screens, CodesMadeOnTheScreensPassTheTimesheetChecks) {
    auto f = clients();
    f->newButton()->click();
    type(*f, "NEWC", Qt::Key_Return);
    ui.expectDialog([&](QDialog& d) {
        auto& projects = dynamic_cast<AdmForm&>(d);
        projects.newButton()->click();
        type(projects, "NP", Qt::Key_Return);
        // The handler is set after the new project code has been accepted, right before Next opens
        // that project's activities.
        ui.expectDialog([&](QDialog& d2) {
            auto& acts = dynamic_cast<AdmForm&>(d2);
            acts.newButton()->click();
            type(acts, "NA", Qt::Key_Return);
            acts.okButton()->click();
            return 0;
        });
        projects.nextButton()->click();
        // The dialogs are closed from the inside out: activities first, then projects, then the
        // client screen.
        projects.okButton()->click();
        return 0;
    });
    f->nextButton()->click();
    f->okButton()->click();
    auto g = globals();
    g->newButton()->click();
    type(*g, "GX", Qt::Key_Return);
    g->okButton()->click();
    ui.verify();

    s->Administrator = true;
    s->pbOK_To_Search = false;   // the cell was typed in, not chosen from the look-up
    // One line serves the five cases, so the activities are checked against the client and project
    // just made. NONE was never created and shows that the check can say no.
    const CodeLine line{"ADMIN", QDate(2026, 12, 27), "NEWC", "NP"};
    const struct {
        CodeColumn column;
        const char* code;
        bool accepted;
    } cases[] = {{CodeColumn::Client, "NEWC", true},
                 {CodeColumn::Project, "NP", true},
                 {CodeColumn::Activity, "NA", true},
                 {CodeColumn::Activity, "GX", true},
                 {CodeColumn::Activity, "NONE", false}};
    for (const auto& c : cases) {
        const CodeCheck check = checkCode(*s, c.column, line, c.code);
        // A skipped check says nothing about the code, so acceptance counts here only when the
        // check really ran.
        EXPECT_FALSE(check.skipped) << c.code;
        EXPECT_EQ(check.accepted, c.accepted) << c.code;
    }
}

} // namespace
