// The timesheet screen's cells, typed as a user types them: codes with their checks
// and look-ups, hours with the totals, the redirect to a missing code, the pop-up,
// the row buttons and the look-ups of the header boxes.
#include "platform/ui/grid.h"
#include "screens/finder.h"
#include "sheets/timeshts.h"
#include "sheetfixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace qv;
using qv::test::ymd;

namespace {

const QDate Today = ymd(2003, 1, 11);   // the current period is Friday 17 January
const QDate P0 = ymd(2003, 1, 17);

class SheetCells : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        s->setClock([] { return QDateTime(Today, QTime(9, 0)); });
        for (const char* sw : {"show_clt", "show_act", "cfg_chgtyp", "cfg_ovttyp"}) setConfig(QLatin1String(sw), true);
        setConfig("show_sub", false);
        db().exec("UPDATE data.employee SET dep_code = 'D1' WHERE emp_code = 'JB'");
        addStaff("AB", {{"emp_lname", "Other"}, {"dep_code", "D2"}});
        db().exec("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('D1','Design'), ('D2','Drawing')");
        db().exec("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('ABC','Acme',1)");
        db().exec("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES ('ABC','P1','Works','A')");
        db().exec("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref, act_expcod, act_charbl, "
                  "act_rated, act_charge) VALUES ('ABC','P1','A1','Design',7,'T','N','R',50), "
                  "('ABC','P1','A2','Build',8,'T','C','',0)");
        db().exec("INSERT INTO data.uplifts (up_lett, up_rate) VALUES ('S', 1)");
    }
    void TearDown() override {
        form.reset();
        SheetFixture::TearDown();
    }
    void open() {
        form = std::make_unique<frmTimesheet>(*s);
        ASSERT_TRUE(form->start());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    Grid& grid() { return *form->grid(); }
    QModelIndex cell(int row, const char* col) {
        return grid().gridModel().index(row, form->column(QLatin1String(col)));
    }
    QString shown(int row, const char* col) { return cell(row, col).data().toString(); }
    QLineEdit* editor() { return qobject_cast<QLineEdit*>(grid().cellEditor()); }
    void enter(int row, const char* col) {
        grid().setFocus();
        grid().setCurrentIndex(cell(row, col));
        QCoreApplication::processEvents();
    }
    // Types into the cell, as entered (its text selected, so typing replaces it), and
    // leaves it with Tab.
    void type(const QString& text) {
        ASSERT_NE(editor(), nullptr);
        QTest::keyClicks(editor(), text);
        QTest::keyClick(editor(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    QString box(const char* name) { return form->findChild<QLineEdit*>(QLatin1String(name))->text(); }
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(QLatin1String(name)); }
    QVariantMap line(int row) { return this->row("time_sec", grid().gridModel().recnoAt(row)); }
    // Right-clicks a cell; returns the pop-up's bars (closed without a choice).
    QStringList rightClick(int row, const char* col) {
        QStringList bars;
        QTimer::singleShot(0, [&] {
            if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : m->actions()) bars << a->text() + (a->isEnabled() ? "" : " (off)");
                m->close();
            }
        });
        const QPoint at = grid().visualRect(cell(row, col)).center();
        QContextMenuEvent ev(QContextMenuEvent::Mouse, at, grid().viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid().viewport(), &ev);
        QCoreApplication::processEvents();
        return bars;
    }

    std::unique_ptr<frmTimesheet> form;
};

TEST_F(SheetCells, TypingALineEndToEnd) {
    open();
    // the own new sheet has one line from the (empty) defaults
    ASSERT_EQ(grid().gridModel().rowCount(), 1);
    EXPECT_EQ(shown(0, "colDept"), "D1");

    // hours wait for the codes: client first
    enter(0, "colDay1");
    EXPECT_EQ(grid().currentIndex(), cell(0, "colClient"));
    type("abc");
    EXPECT_EQ(grid().currentIndex(), cell(0, "colProject"));
    enter(0, "colDay3");
    EXPECT_EQ(grid().currentIndex(), cell(0, "colProject"));

    // a wrong project keeps the focus in its cell
    ui.expect("Invalid code.  Please re-enter.", Button::Ok, QString("Quorvella Error"), Icon::Information);
    type("p9");
    EXPECT_EQ(grid().currentIndex(), cell(0, "colProject"));
    type("p1");
    EXPECT_EQ(grid().currentIndex(), cell(0, "colActivity"));
    enter(0, "colDay1");
    EXPECT_EQ(grid().currentIndex(), cell(0, "colActivity"));

    // F2 in the activity cell: the look-up over the line's project
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<Finder&>(d);
        EXPECT_EQ(f.windowTitle(), "Search for Activity");
        EXPECT_EQ(f.rowCount(), 2);
        EXPECT_TRUE(s->pbOK_To_Search);
        f.search("A1");
        f.select();
        return d.result();
    });
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_F2);
    EXPECT_FALSE(s->pbOK_To_Search);
    EXPECT_EQ(editor()->text(), "A1");
    QTest::keyClick(editor(), Qt::Key_Tab);   // the chosen code is checked and the line rated
    QCoreApplication::processEvents();
    EXPECT_EQ(line(0).value("tim_actref").toLongLong(), 7);
    EXPECT_EQ(line(0).value("tim_ccode").toString(), "N");
    EXPECT_DOUBLE_EQ(line(0).value("tim_chg").toDouble(), 50);
    EXPECT_EQ(shown(0, "colCharge"), "N");

    // hours: the limit, the line total and the sheet's totals
    enter(0, "colDay1");
    EXPECT_EQ(grid().currentIndex(), cell(0, "colDay1"));
    type("8");
    ui.expect("Please enter a number of hours between -24 and +24", Button::Ok,
              QString("Quorvella Data Entry Error"), Icon::Stop);
    type("24.01");
    EXPECT_EQ(grid().currentIndex(), cell(0, "colDay2"));
    type("-3");
    EXPECT_EQ(shown(0, "colTotals"), "5.00");
    EXPECT_EQ(box("txtDay1Tot"), "8.00");
    EXPECT_EQ(box("txtDay2Tot"), "-3.00");
    EXPECT_EQ(box("txtWeekTot"), "5.00");
    // leaving a day unchanged changes nothing
    enter(0, "colDay1");
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(box("txtWeekTot"), "5.00");

    // the pop-up: a day cell names its day, a code cell none
    s->_field_name = "x";
    const QStringList bars = rightClick(0, "colDay1");
    EXPECT_EQ(bars, (QStringList{"&Notes", "&Uplifts", "&Preferences", "&Hours"}));
    EXPECT_EQ(s->_field_name, "tim_mon");
    EXPECT_EQ(s->day_of_week, "Sat");
    EXPECT_EQ(rightClick(0, "colProject").size(), 4);
    EXPECT_EQ(s->_field_name, "");
    EXPECT_EQ(s->day_of_week, "");
    EXPECT_TRUE(rightClick(0, "colTotals").isEmpty());

    // Insert Row: a new line in the department cell; Delete Row takes it away again
    button("cmdInsert")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(grid().gridModel().rowCount(), 2);
    EXPECT_EQ(grid().currentIndex(), cell(1, "colDept"));
    EXPECT_EQ(shown(1, "colDept"), "D1");
    EXPECT_EQ(shown(1, "colOvertime"), "S");
    button("cmdDelete")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid().gridModel().rowCount(), 1);
    EXPECT_EQ(grid().currentIndex(), cell(0, "colDept"));
    EXPECT_EQ(box("txtWeekTot"), "5.00");

    // Delete Timesheet: No keeps it, Yes leaves no sheet
    const QString question = "Please confirm that you wish to delete the current timesheet";
    ui.expect(question, Button::No, QString("Quorvella Message"), Icon::Question, Button::No);
    button("cmdDeleteTimesheet")->click();
    EXPECT_EQ(count("time_sec"), 1);
    ui.expect(question, Button::Yes);
    button("cmdDeleteTimesheet")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(count("time_pri"), 0);
    EXPECT_EQ(grid().gridModel().rowCount(), 0);
    EXPECT_EQ(box("txtWeekTot"), "0.00");
    for (const char* b : {"cmdInsert", "cmdDelete", "cmdDeleteTimesheet"}) EXPECT_FALSE(button(b)->isEnabled()) << b;
}

TEST_F(SheetCells, ACodeChosenInTheLookUpIsCheckedAndRatedHoweverTheCellIsLeft) {
    db().exec("UPDATE data.employee SET emp_charge = 30, emp_cost = 20 WHERE emp_code = 'JB'");
    open();
    enter(0, "colClient");
    type("abc");
    type("p1");
    ASSERT_EQ(grid().currentIndex(), cell(0, "colActivity"));
    const auto choose = [&](const char* code) {
        ui.expectDialog([&, code](QDialog& d) {
            auto& f = static_cast<Finder&>(d);
            f.search(QLatin1String(code));
            f.select();
            return d.result();
        });
    };
    // F2, then Esc: the choice was checked and rated as it was taken
    choose("A1");
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_F2);
    QTest::keyClick(editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(line(0).value("act_code").toString(), "A1");
    EXPECT_EQ(line(0).value("tim_actref").toLongLong(), 7);
    EXPECT_EQ(line(0).value("tim_ccode").toString(), "N");
    EXPECT_DOUBLE_EQ(line(0).value("tim_chg").toDouble(), 50);

    // a double-click's choice, the cell then left by moving the cursor
    enter(0, "colActivity");
    choose("A2");
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(cell(0, "colActivity")).center());
    QCoreApplication::processEvents();
    grid().setCurrentIndex(cell(0, "colDept"));
    QCoreApplication::processEvents();
    EXPECT_EQ(line(0).value("act_code").toString(), "A2");
    EXPECT_EQ(line(0).value("tim_actref").toLongLong(), 8);
    EXPECT_EQ(line(0).value("tim_ccode").toString(), "C");
    EXPECT_DOUBLE_EQ(line(0).value("tim_chg").toDouble(), 30);   // the staff member's own rates
    EXPECT_DOUBLE_EQ(line(0).value("tim_cst").toDouble(), 20);
}

TEST_F(SheetCells, LockedLineKeepsItsCodesUnderTheRule) {
    setConfig("cfg_alloc", true);
    setConfig("show_sub", true);
    add("time_pri", {{"emp_code", "JB"}, {"tim_wedate", P0}});
    add("time_sec", {{"emp_code", "JB"}, {"tim_wedate", P0}, {"clt_code", "ABC"}, {"prj_code", "P1"},
                     {"act_code", "A1"}, {"tim_locked", true}, {"tim_mon", 8.0}, {"tim_tothrs", 8.0}});
    open();
    auto editable = [&](const char* col) { return bool(grid().gridModel().flags(cell(0, col)) & Qt::ItemIsEditable); };
    for (const char* col : {"colDept", "colClient", "colProject", "colActivity", "colCharge", "colOvertime"})
        EXPECT_FALSE(editable(col)) << col;
    EXPECT_TRUE(editable("colSubActivity"));
    EXPECT_TRUE(editable("colDay1"));
    // F2 does nothing there (the scripted Ui fails on any dialog)
    enter(0, "colProject");
    QTest::keyClick(&grid(), Qt::Key_F2);
    // Delete Row refuses the line
    ui.expect("Cannot delete a timesheet record which is locked");
    button("cmdDelete")->click();
    EXPECT_EQ(count("time_sec"), 1);
    // an administrator edits it
    s->Administrator = true;
    EXPECT_TRUE(editable("colClient"));
}

TEST_F(SheetCells, HeaderBoxLookUps) {
    db().exec("UPDATE data.employee SET view_all = 1 WHERE emp_code = 'JB'");
    open();
    // the period list: the chosen period's sheet opens
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<Finder&>(d);
        EXPECT_EQ(f.windowTitle(), "Search for Week Ending dates");
        f.search("24/01/2003");
        f.select();
        return d.result();
    });
    QTest::keyClick(form->findChild<QLineEdit*>("txtWeekDate"), Qt::Key_F2);
    EXPECT_EQ(form->currentDate(), ymd(2003, 1, 24));
    EXPECT_EQ(box("txtWeekDate"), "24/01/2003");
    // the staff list: another employee's missing sheet is asked for
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<Finder&>(d);
        EXPECT_EQ(f.windowTitle(), "Search for Employee");
        f.search("AB");
        f.select();
        return d.result();
    });
    ui.expect("No timesheet exists for this person and period.\nCreate new?", Button::No);
    QTest::mouseDClick(form->findChild<QLineEdit*>("txtEmpCode"), Qt::LeftButton);
    EXPECT_EQ(form->currentEmployee(), "AB");
    EXPECT_EQ(box("txtEmpCode"), "AB");
    EXPECT_EQ(form->findChild<QLabel*>("lblEmpName")->text(), "Other");
    EXPECT_EQ(form->sheet().state(), SheetState::NoSheet);
}

} // namespace
