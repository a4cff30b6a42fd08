// frmTimesheet's Authorise / Re-open, Copy Row and Print buttons and its
// system-lock timer.
#include "sheets/timeshts.h"

#include "data/syslock.h"
#include "platform/ui/grid.h"
#include "sheetfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace qv;
using qv::test::ymd;

namespace {

// Drives the timesheet form through its own buttons and checks the widgets, the rows in the store
// and the header's lock afterwards. Each test first adds the header and lines it needs, then calls
// open(), which starts the form on the current period and shows it. Clicks then go through the
// form to the store, and the results are read back from both sides. The clock, the employee's
// department and the configuration are fixed in SetUp, since they decide which sheet and columns
// the form presents.
const QDate Today = ymd(2003, 1, 11);   // the current period is Friday 17 January
const QDate P0 = ymd(2003, 1, 17);

class SheetButtons : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        // Must follow the base SetUp, which provides the session. With the clock fixed, start()
        // picks P0 whatever day the tests run on.
        s->setClock([] { return QDateTime(Today, QTime(9, 0)); });
        db().exec("UPDATE data.employee SET post_them = 1, dep_code = 'D1' WHERE emp_code = 'JB'");
        setConfig("show_clt", false);
        setConfig("show_act", false);
        db().exec("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('D1','Design')");
        db().exec("INSERT INTO data.project (prj_code, prj_desc, prj_active) VALUES ('P1','Works','A')");
    }
    void TearDown() override {
        // The form was built on the session, so it has to go before the base class takes that
        // down.
        form.reset();
        SheetFixture::TearDown();
    }
    void open() {
        form = std::make_unique<frmTimesheet>(*s);
        ASSERT_TRUE(form->start());
        form->show();
        form->activateWindow();
        // Activation is completed by the window system some time after the request, so the helper
        // waits for it before a test uses the form.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QModelIndex cell(int row, const char* col) {
        // Looks the column up by name, so the tests do not depend on where it stands in the grid.
        return form->grid()->gridModel().index(row, form->column(QLatin1String(col)));
    }
    bool editable(int row, const char* col) {
        return bool(form->grid()->gridModel().flags(cell(row, col)) & Qt::ItemIsEditable);
    }
    QColor colour(int row) { return cell(row, "colDay1").data(Qt::ForegroundRole).value<QColor>(); }
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(QLatin1String(name)); }
    QString box(const char* name) { return form->findChild<QLineEdit*>(QLatin1String(name))->text(); }
    // Has no WHERE clause, so the tests that use it keep a single header in time_pri.
    QString complt() { return db().scalar("SELECT tim_complt FROM data.time_pri").toString(); }
    // The row buttons go together; Print is always there.
    void expectRowButtons(bool on) {
        // Command1 is the Copy Row button.
        for (const char* b : {"cmdInsert", "cmdDelete", "cmdDeleteTimesheet", "Command1"})
            EXPECT_EQ(button(b)->isEnabled(), on) << b;
        EXPECT_TRUE(button("cmdPrint")->isEnabled());
    }
    std::unique_ptr<frmTimesheet> form;
};

TEST_F(SheetButtons, AuthorisedSheetReopensAndAuthorisesWhateverTheTerms) {
    // "De-Authorise" contains "Authorise": the click must still re-open
    const std::pair<const char*, const char*> terms[] = {
        {"Authorise", "Re-open"}, {"Authorise", "De-Authorise"}, {"Approve", "Withdraw"}};
    for (auto [authorise, reopen] : terms) {
        SCOPED_TRACE(reopen);
        const QString authCaption = QStringLiteral("&") + QLatin1String(authorise);
        const QString reopenCaption = QStringLiteral("&") + QLatin1String(reopen);
        // Each pass starts from empty tables, because complt() and the authorised query expect one
        // header.
        db().exec("DELETE FROM data.time_pri");
        db().exec("DELETE FROM data.time_sec");
        db().exec("UPDATE data.vocab SET voc_curr = ? WHERE _recno = 15", {QString::fromLatin1(authorise)});
        db().exec("UPDATE data.vocab SET voc_curr = ? WHERE _recno = 16", {QString::fromLatin1(reopen)});
        // The terms were changed directly in the vocab table. The session has to read them again
        // before the form takes its captions from them.
        opendata(*s);
        s->main_user = QStringLiteral("JB");
        // Authorised by AB to begin with, so the JB found after the second click can only have
        // been written by that click.
        add("time_pri", {{"emp_code", "JB"}, {"tim_wedate", P0}, {"tim_complt", "C"}, {"authorised", "AB"},
                         {"tim_comdat", Today}});
        add("time_sec", {{"emp_code", "JB"}, {"tim_wedate", P0}, {"prj_code", "P1"}, {"tim_mon", 8}});
        open();
        QPushButton* cmd = button("cmdAuthorise");
        EXPECT_EQ(cmd->text(), reopenCaption);
        EXPECT_TRUE(cmd->isEnabled());
        expectRowButtons(false);
        EXPECT_FALSE(editable(0, "colDay1"));

        cmd->click();
        EXPECT_EQ(complt(), QString());
        EXPECT_EQ(cmd->text(), authCaption);
        expectRowButtons(true);
        EXPECT_TRUE(editable(0, "colDay1"));
        // The colour follows the state: black while the line can be edited, blue once the sheet is
        // authorised again.
        EXPECT_EQ(colour(0), QColor(Qt::black));

        cmd->click();
        EXPECT_EQ(complt(), QStringLiteral("C"));
        EXPECT_EQ(db().scalar("SELECT authorised FROM data.time_pri").toString(), QStringLiteral("JB"));
        EXPECT_EQ(cmd->text(), reopenCaption);
        expectRowButtons(false);
        EXPECT_FALSE(editable(0, "colDay1"));
        EXPECT_EQ(colour(0), QColor(Qt::blue));
        // Destroys the form before the next pass deletes the rows it is showing.
        form.reset();
    }
}

TEST_F(SheetButtons, ReopenOfASheetDeletedElsewhereLeavesNoSheetAndNoLock) {
    add("time_pri", {{"emp_code", "JB"}, {"tim_wedate", P0}, {"tim_complt", "C"}});
    add("time_sec", {{"emp_code", "JB"}, {"tim_wedate", P0}, {"prj_code", "P1"}, {"tim_mon", 8}});
    open();
    ASSERT_EQ(form->sheet().state(), SheetState::Authorised);
    // The lock's name is derived from the header, so it is taken while the sheet still has one.
    const QString lock = headerLock(form->sheet().header());
    db().exec("DELETE FROM data.time_pri");   // another session, since the sheet was shown

    button("cmdAuthorise")->click();
    EXPECT_EQ(form->sheet().state(), SheetState::NoSheet);
    // A lock left behind would stay held for a header that no longer exists.
    EXPECT_TRUE(db().lockHolder(lock).isEmpty());
    EXPECT_EQ(form->grid()->gridModel().rowCount(), 0);   // the header's lines are not shown
    EXPECT_FALSE(button("cmdAuthorise")->isEnabled());
    expectRowButtons(false);
}

TEST_F(SheetButtons, CopyRowAddsTheLineBelowWithItsHoursInTheTotals) {
    add("time_pri", {{"emp_code", "JB"}, {"tim_wedate", P0}});
    add("time_sec", {{"emp_code", "JB"}, {"tim_wedate", P0}, {"dep_code", "D1"}, {"prj_code", "P1"}, {"tim_mon", 8}, {"tim_fri", 4.5},
                     {"tim_tothrs", 12.5}});
    open();
    EXPECT_EQ(box("txtWeekTot"), "12.50");
    // The current cell decides which line is copied.
    form->grid()->setCurrentIndex(cell(0, "colDay1"));
    button("Command1")->click();
    // Lets queued events run first, because the cursor's move to the new line is checked next.
    QCoreApplication::processEvents();
    ASSERT_EQ(form->grid()->gridModel().rowCount(), 2);
    EXPECT_EQ(form->grid()->currentIndex(), cell(1, "colDept"));
    EXPECT_EQ(cell(1, "colProject").data().toString(), "P1");
    // The copy doubles every total: Monday 8 to 16, Friday 4.5 to 9 and the week 12.5 to 25. The
    // header's stored tim_hrs has to agree with the box.
    EXPECT_EQ(box("txtDay1Tot"), "16.00");
    EXPECT_EQ(box("txtDay5Tot"), "9.00");
    EXPECT_EQ(box("txtWeekTot"), "25.00");
    EXPECT_EQ(db().scalar("SELECT tim_hrs FROM data.time_pri").toDouble(), 25.0);
}

TEST_F(SheetButtons, TheTimerRunsWhileTheScreenIsOpenAndWarnsUnderTheLock) {
    open();
    auto* timer = form->findChild<QTimer*>(QStringLiteral("tmrQuitProg"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);
    // Calls tick() directly instead of waiting out the 60000 ms interval. No message has been
    // queued, so one appearing here would be unexpected.
    form->sysLockWarning().tick();   // no marker: no message

    db().createMarker(QLatin1String(SysLockMarker));
    ui.expect("The system administrator wants to lock the system.\n"
              "Please complete your work and exit from Quorvella.",
              Button::Ok, QStringLiteral("Quorvella"), Icon::Information);
    form->sysLockWarning().tick();
    ui.verify();
    EXPECT_EQ(form->sheet().state(), SheetState::Editable);   // nothing else happens

    // Closing the form must stop the timer as well, since the form object still exists at this
    // point.
    form->close();
    EXPECT_FALSE(timer->isActive());
}

} // namespace
