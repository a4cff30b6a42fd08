// The Employee Details form: its two states, pages and password entries, the code
// boxes with their checks and look-ups, navigation, Find, the signature, closing.
#include "data/password.h"
#include "screens/finder.h"
#include "shell/screenopeners.h"
#include "staff_fixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace qv;

namespace {

// These tests drive the employee form with real key and mouse events, and the rules object behind
// it by direct calls, with the expected messages and dialogs queued in ui beforehand. A typical
// test opens the form, moves the shared employee alias to a row, starts editing and types into
// boxes found by object name. It then compares up to three places: the widget, the alias holding
// the unsaved row, and the stored table. The form, a StaffDetails made by a test and the alias all
// work on one Session, so a change of row or order made through one shows in the others.
struct Form : test::StaffFixture {
    // As a member of the derived struct the form is destroyed before the session in the base, to
    // which it was given a reference. Moving it to the base ahead of the session would turn that
    // order round.
    std::unique_ptr<EmployeeForm> form;

    // The wait matters because focus checks mean nothing until the window is active. The function
    // must return void, as the ASSERT macros require.
    void open() {
        form = std::make_unique<EmployeeForm>(*s);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The search matches both the object name and the class W, so a name that belongs to another
    // kind of widget also comes back null. The name is then printed with the failure.
    template <typename W = QWidget>
    W* w(const char* name) {
        W* found = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* b(const char* name) { return w<QPushButton>(name); }
    void click(const char* name) {
        QTest::mouseClick(b(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Selecting everything first makes the first keystroke replace the old text instead of adding
    // to it.
    void type(const char* box, const QString& text) {
        QLineEdit* e = w<QLineEdit>(box);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // Moving the focus to another box is what sets off the check of the box being left. The second
    // round of events gives work queued in the first a chance to run, as callers go on to test
    // whether the focus has come back.
    void leave() {
        w<QWidget>("txtGrade")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Space toggles the box as a user would, so it ends ticked only if it was clear before.
    void tick(const char* box) {
        QCheckBox* c = w<QCheckBox>(box);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Space);
    }
    // StaffPage counts from 1 and the tab widget from 0, so tab index 0 gives 1 and can be
    // compared with the enum.
    int page() const { return form->pages()->currentIndex() + 1; }
};

// The same two lists of control names are checked in both states, with the expected results
// swapped. Add and Edit turn into Save and Cancel while editing, so a second click on cmdAdd in
// these tests means Save and a click on cmdEdit means Cancel.
TEST_F(Form, BrowsingAndEditingStates) {
    open();
    EXPECT_EQ(form->windowTitle(), "Employee Details");
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    // The heading is the code, a space and the surname. ADMIN has no surname, so the space is left
    // at the end.
    EXPECT_EQ(w<QLineEdit>("txtHeading")->text(), "ADMIN ");   // the first row in code order
    EXPECT_EQ(b("cmdAdd")->text(), "&Add");
    EXPECT_EQ(b("cmdEdit")->text(), "&Edit");
    const char* browseOnly[] = {"cmdDelete", "cmdClose", "cmdHelp", "First", "Prev", "Next", "Last",
                                "cmdFind"};
    for (const char* n : browseOnly) EXPECT_TRUE(b(n)->isEnabled()) << n;
    const char* editOnly[] = {"txtCode", "cboTitle", "txtJobCode", "chkActive", "chkEmpAdmin", "txtPassword1",
                              "cmdSignature"};
    for (const char* n : editOnly) EXPECT_FALSE(w(n)->isEnabled()) << n;
    EXPECT_EQ(b("First")->toolTip(), "Go to first record");
    EXPECT_EQ(b("cmdFind")->toolTip(), "Find Record");
    QTabWidget* pages = form->pages();
    EXPECT_EQ(pages->count(), 7);
    // Indexes 3 to 6 are the last four of the seven tabs. They can be opened while browsing, even
    // though editing has not begun.
    for (int p = 3; p < 7; ++p) EXPECT_TRUE(pages->isTabEnabled(p)) << pages->tabText(p).toStdString();

    click("cmdAdd");
    EXPECT_EQ(b("cmdAdd")->text(), "&Save");
    EXPECT_EQ(b("cmdEdit")->text(), "&Cancel");
    for (const char* n : browseOnly) EXPECT_FALSE(b(n)->isEnabled()) << n;
    for (const char* n : editOnly) EXPECT_TRUE(w(n)->isEnabled()) << n;
    EXPECT_FALSE(w("grdSummary")->isEnabled());
    EXPECT_EQ(page(), int(StaffPage::Name));
    EXPECT_TRUE(w("txtCode")->hasFocus());
    // Esc does not leave the screen while editing
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());

    // The code is typed in lower case but stored in upper case, so the look-ups after Save have to
    // ask for ANN.
    type("txtCode", "ann");
    type("txtSurname", "Archer");
    tick("chkActive");
    form->showPage(StaffPage::Rights);
    tick("chkEmpAdmin");
    click("cmdAdd");
    EXPECT_EQ(b("cmdAdd")->text(), "&Add");
    EXPECT_EQ(stored("ANN", "emp_lname").toString(), "Archer");
    EXPECT_EQ(stored("ANN", "emp_active").toString(), "A");
    EXPECT_EQ(stored("ANN", "emp_admin").toInt(), 1);
    EXPECT_EQ(stored("ANN", "view_all").toInt(), 0);   // ticking one right changes no other
    EXPECT_EQ(w<QLineEdit>("txtHeading")->text(), "ANN Archer");
}

// The two entries match, so a save that still held them would replace KEEP. Showing the Rights
// page again empties both boxes, and a save with both empty leaves the stored password alone.
TEST_F(Form, EntriesAreDroppedWhenTheRightsPageIsShownAgain) {
    sql("UPDATE data.employee SET password = 'KEEP' WHERE emp_code = 'JOHN'");
    s->db().noteWrite();
    open();
    goTo("JOHN");
    click("cmdEdit");
    form->showPage(StaffPage::Rights);
    type("txtPassword1", "new one");
    EXPECT_EQ(w<QLineEdit>("txtPassword1")->text(), "NEW ONE");   // typed in upper case
    EXPECT_EQ(w<QLineEdit>("txtPassword1")->echoMode(), QLineEdit::Password);
    type("txtPassword2", "new one");
    form->showPage(StaffPage::Name);
    form->showPage(StaffPage::Rights);
    EXPECT_TRUE(w<QLineEdit>("txtPassword1")->text().isEmpty());
    EXPECT_TRUE(w<QLineEdit>("txtPassword2")->text().isEmpty());
    click("cmdAdd");
    EXPECT_FALSE(form->rules().editing());
    // Comparing through verifyPassword means the test does not depend on the stored text being the
    // password itself.
    EXPECT_TRUE(verifyPassword(stored("JOHN", "password").toString(), "KEEP"));
}

// One Save reports both faults, the empty code first and then the passwords, and the page and
// focus go to the last one reported. With the password fault gone, the same Save ends on the Name
// page at the code box.
TEST_F(Form, ARefusedSaveShowsThePageAndFocus) {
    open();
    click("cmdAdd");
    form->showPage(StaffPage::Rights);
    type("txtPassword1", "abc");
    ui.expect("The employee code may not be empty");
    ui.expect("The two passwords do not match");
    click("cmdAdd");
    EXPECT_TRUE(form->rules().editing());
    EXPECT_EQ(page(), int(StaffPage::Rights));
    EXPECT_TRUE(w("txtPassword1")->hasFocus());
    ui.verify();
    // The second password box was never filled, so clearing the first makes the two agree again
    // and leaves one message to expect.
    w<QLineEdit>("txtPassword1")->clear();
    ui.expect("The employee code may not be empty");
    click("cmdAdd");
    EXPECT_EQ(page(), int(StaffPage::Name));
    EXPECT_TRUE(w("txtCode")->hasFocus());
    click("cmdEdit");   // Cancel
    EXPECT_FALSE(form->rules().editing());
}

TEST_F(Form, CodeBoxesCheckAndKeepTheirCase) {
    // The row goes in by SQL because a code typed into the form would be turned into upper case,
    // and the manager cases need one in mixed case.
    sql("INSERT INTO data.employee (emp_code, emp_lname) VALUES ('Kim','Imported')");
    s->db().noteWrite();
    open();
    goTo("PETE");
    click("cmdEdit");
    const struct {
        const char* box;
        const char* typed;
        const char* field;
        const char* stored;      // nullptr: refused
        const char* message;
    } cases[] = {
        {"txtJobCode", "eng", "job_code", "ENG", nullptr},
        {"txtJobCode", "xx", "job_code", nullptr, "This job code was not found\nPlease enter a different code"},
        {"txtDepartment", "Fin", "dep_code", "Fin", nullptr},
        {"txtDepartment", "FIN", "dep_code", nullptr,
         "This department code was not found\nPlease enter a different code"},
        {"txtLineMgr", "Kim", "line_mgr", "Kim", nullptr},
        {"txtLineMgr", "kim", "line_mgr", nullptr,
         "This line manager code was not found\nPlease enter a different code"},
        {"txtLineMgr", "", "line_mgr", "", nullptr},
    };
    // All cases run within one edit of PETE, so each starts from what the one before left in the
    // row. The job box turns eng into ENG, while the department and manager boxes compare the case
    // as typed: Fin is found and FIN is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        const QString before = staff().text(QLatin1String(c.field));
        if (c.message) ui.expect(QLatin1String(c.message), Button::Ok, "Harnwick Error Message", Icon::Stop);
        type(c.box, QLatin1String(c.typed));
        leave();
        ui.verify();
        if (c.stored) {
            EXPECT_EQ(staff().text(QLatin1String(c.field)), QLatin1String(c.stored));
        } else {
            EXPECT_TRUE(w(c.box)->hasFocus());
            EXPECT_TRUE(w<QLineEdit>(c.box)->text().isEmpty());
            // A refusal empties the box but not the row. After xx the row still holds ENG, and the
            // empty code is written when the cleared box is left a second time.
            EXPECT_EQ(staff().text(QLatin1String(c.field)), before);
            // leaving the cleared box is accepted
            leave();
            EXPECT_EQ(staff().text(QLatin1String(c.field)), "");
        }
    }
    // The last job and department cases were refused and then left empty, so Save stores empty
    // codes in place of the earlier ENG and Fin.
    click("cmdAdd");
    EXPECT_EQ(stored("PETE", "dep_code").toString(), "");
    EXPECT_EQ(stored("PETE", "job_code").toString(), "");
}

TEST_F(Form, LookUpsCopyTheChosenCode) {
    open();
    goTo("PETE");
    click("cmdEdit");
    bool searching = false;
    // The callback runs while the look-up is open, inside the key press below. That is how it can
    // record the search flag as it stands during the dialog, and the locals it captures by
    // reference are still alive.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<Finder&>(d);
        searching = s->pbOK_To_Search;
        EXPECT_EQ(f.windowTitle(), "Search for Line Managers");
        f.search("MA");
        f.select();
        return int(QDialog::Accepted);
    });
    QLineEdit* mgr = w<QLineEdit>("txtLineMgr");
    mgr->setFocus();
    QTest::keyClick(mgr, Qt::Key_F2);
    EXPECT_TRUE(searching);
    EXPECT_FALSE(s->pbOK_To_Search);
    EXPECT_EQ(mgr->text(), "MARY");
    EXPECT_EQ(staff().text("line_mgr"), "MARY");

    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<Finder&>(d);
        EXPECT_EQ(f.windowTitle(), "Search for Department Codes");
        f.search("F");
        f.select();
        return int(QDialog::Accepted);
    });
    QTest::mouseDClick(w<QLineEdit>("txtDepartment"), Qt::LeftButton);
    // The code is copied in its own mixed case, as the department box does not match FIN.
    EXPECT_EQ(staff().text("dep_code"), "Fin");
    click("cmdAdd");
    EXPECT_EQ(stored("PETE", "line_mgr").toString(), "MARY");
}

TEST_F(Form, NavigationStopsAtBothEndsInEitherOrder) {
    StaffDetails rules(*s);
    // The position is read from the session's alias and not from the rules, since the rules move
    // that same alias.
    auto at = [&] { return staff().text("emp_code"); };
    // ADMIN has no surname: it leads both orders
    const struct {
        // 1 lists by code and 2 by surname: Adams, Moss, Zeller puts MARY, PETE, JOHN after ADMIN.
        int order;
        QStringList rows;
    } orders[] = {{1, {"ADMIN", "JOHN", "MARY", "PETE"}}, {2, {"ADMIN", "MARY", "PETE", "JOHN"}}};
    for (const auto& o : orders) {
        SCOPED_TRACE(o.order);
        rules.setOrder(o.order);
        EXPECT_EQ(at(), o.rows[0]);
        rules.previous();
        EXPECT_EQ(at(), o.rows[0]);
        rules.next();
        EXPECT_EQ(at(), o.rows[1]);
        rules.last();
        EXPECT_EQ(at(), o.rows[3]);
        // At the last row next() stays on it and does not run past the end. If it did, the
        // previous() that follows would land on rows[3] instead of rows[2].
        rules.next();
        EXPECT_EQ(at(), o.rows[3]);
        rules.previous();
        EXPECT_EQ(at(), o.rows[2]);
        rules.first();
        EXPECT_EQ(at(), o.rows[0]);
    }
    rules.close();
    // The loop ended in surname order, so this shows that close() itself restores order 1.
    EXPECT_EQ(staff().order(), 1);
    EXPECT_FALSE(staff().buffering());
}

TEST_F(Form, FindLeavesTheChosenMemberOfStaffCurrent) {
    StaffDetails rules(*s);
    rules.setOrder(2);
    rules.password1 = "TYPED";
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<Finder&>(d);
        EXPECT_EQ(f.windowTitle(), "Search for Employee");
        EXPECT_EQ(staff().order(), 1);   // the look-up lists in code order
        f.search("PE");
        f.select();
        return int(QDialog::Accepted);
    });
    // The look-up switches to code order while it is open, yet afterwards the surname order is
    // back with PETE still current. The password typed before the search is dropped because the
    // row has changed.
    const FinderResult r = rules.find();
    EXPECT_EQ(r.code, "PETE");
    EXPECT_EQ(staff().text("emp_code"), "PETE");
    EXPECT_EQ(staff().order(), 2);
    EXPECT_TRUE(rules.password1.isEmpty());
}

TEST_F(Form, DetailTablesFollowTheCurrentRowUntilClosing) {
    sql("INSERT INTO data.skills (emp_code, job_code) VALUES ('JOHN','ENG'), ('MARY','MGR'), ('MARY','ENG')");
    sql("INSERT INTO data.emp_rate (emp_code, from_date) VALUES ('MARY','2020-01-01')");
    s->db().noteWrite();
    {
        // The inner scope ends the life of the rules object, and with it the filters on the detail
        // tables. Afterwards skills shows all 3 rows, where MARY had 2 and JOHN 1.
        StaffDetails rules(*s);
        goTo("JOHN");
        rules.next();   // MARY
        EXPECT_EQ(s->alias("skills").count(), 2);
        EXPECT_EQ(s->alias("emp_rate").count(), 1);
        EXPECT_EQ(s->alias("self_add").count(), 0);
        rules.previous();   // JOHN
        EXPECT_EQ(s->alias("skills").count(), 1);
        EXPECT_EQ(s->alias("emp_rate").count(), 0);
    }
    EXPECT_EQ(s->alias("skills").count(), 3);
    EXPECT_TRUE(s->alias("skills").filter().isEmpty());
}

TEST_F(Form, SignatureLoadsAndAnUnreadableFileKeepsTheOldOne) {
    const QString good = folder.file("sig.bmp"), bad = folder.file("bad.bmp");
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    ASSERT_TRUE(img.save(good, "BMP"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The name ends in .bmp but the content is no picture, so the load has to fail on the data.
    // The file is closed first so that the bytes are written out before they are read.
    f.write("not a picture");
    f.close();
    sql("UPDATE data.employee SET emp_sig = ? WHERE emp_code = 'JOHN'", {QByteArray("old")});
    s->db().noteWrite();

    StaffDetails rules(*s);
    goTo("JOHN");
    rules.edit();
    // The number of error handlers is noted so that the failed load can be shown to remove any
    // handler it added.
    const std::size_t handlers = s->errors().depth();
    ui.expectFile(bad);
    ui.expect("An error has occurred loading your company logo.\nPlease ensure you have full rights to the logo bitmap",
              Button::Ok, "Quorvella Error Message", Icon::Stop);
    EXPECT_FALSE(rules.loadSignature());
    EXPECT_EQ(staff().value("emp_sig").toByteArray(), QByteArray("old"));
    EXPECT_EQ(s->errors().depth(), handlers);
    ui.expectFile("");   // the dialog cancelled
    EXPECT_FALSE(rules.loadSignature());
    ui.expectFile(good);
    EXPECT_TRUE(rules.loadSignature());
    EXPECT_FALSE(QImage::fromData(staff().value("emp_sig").toByteArray()).isNull());
    EXPECT_EQ(stored("JOHN", "emp_sig").toByteArray(), QByteArray("old"));   // held until Save
    // Cancel drops the picture held in the row and brings back the old bytes, so the load is
    // repeated below to test Save.
    rules.cancel();
    EXPECT_EQ(staff().value("emp_sig").toByteArray(), QByteArray("old"));
    rules.edit();
    ui.expectFile(good);
    ASSERT_TRUE(rules.loadSignature());
    ASSERT_TRUE(rules.save().saved);
    EXPECT_FALSE(QImage::fromData(stored("JOHN", "emp_sig").toByteArray()).isNull());
    EXPECT_EQ(ui.dialogPrompts.last(), "Get signature");
}

// This uses no fixture, as registering the openers needs neither a session nor data. It proves
// that the name is registered and does not open the screen.
TEST(StaffMenu, TheStaffDetailsBarHasItsScreen) {
    ScreenOpeners openers;
    registerScreenOpeners(openers);
    EXPECT_TRUE(openers.has("employee"));
}

TEST_F(Form, CloseLeavesCodeOrderAndTheLastRowShown) {
    open();
    QTableView* list = w<QTableView>("grdSummary");
    list->setCurrentIndex(list->model()->index(2, 0));   // a row chosen in the list becomes current
    EXPECT_EQ(staff().text("emp_code"), "MARY");
    EXPECT_EQ(w<QLineEdit>("txtHeading")->text(), "MARY Adams");
    // double-clicking the Name heading lists by surname
    QHeaderView* heading = list->horizontalHeader();
    // Mouse events for a header go to its viewport. The point lies 5 pixels inside the left edge
    // of column 1 and halfway down.
    QTest::mouseDClick(heading->viewport(), Qt::LeftButton, {},
                       QPoint(heading->sectionViewportPosition(1) + 5, heading->height() / 2));
    EXPECT_EQ(staff().order(), 2);
    click("Last");
    QStringList topics;
    QObject::connect(form.get(), &EmployeeForm::helpRequested, [&](const QString& t) { topics << t; });
    QTest::keyClick(form.get(), Qt::Key_F1);
    EXPECT_EQ(topics, QStringList{"Employee Details"});
    EXPECT_TRUE(form->isVisible());
    click("cmdClose");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(staff().order(), 1);
    EXPECT_FALSE(staff().buffering());
    // Last in surname order is Zeller, which is JOHN. Closing goes back to code order without
    // moving the row, so JOHN stays current although PETE is last by code.
    EXPECT_EQ(staff().text("emp_code"), "JOHN");
}

} // namespace
