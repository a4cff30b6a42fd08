// The authorisation list and its summary, driven as a manager drives them.
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "sheets/postthem.h"
#include "sheets/postthem_rules.h"
#include "sheets/timeshts.h"
#include "sheets/viewlist.h"
#include "sheetfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace qv;
using qv::test::ymd;

namespace {

const QString None = QStringLiteral("No timesheet exists!");
const QColor Red(255, 0, 0), Blue(0, 0, 255), White(255, 255, 255);

// Sets up manager AB with one member of staff, X1, whose sheets are complete for 3 January, open
// for the 10th and missing for the 17th. The tests move the shared postlist alias to a row and
// then call the form, which acts on that row.
class AuthorisationList : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        s->setClock([] { return QDateTime(ymd(2003, 1, 25), QTime(9, 0)); });   // periods 3, 10, 17 January
        s->main_user = QStringLiteral("AB");
        addStaff("AB", {{"emp_lname", "Boss"}});
        addStaff("X1", {{"emp_inits", "J"}, {"emp_lname", "Smith"}, {"line_mgr", "AB"}});
        // The header holds 4 hours while a line below holds 9, so a displayed total reveals which
        // of the two it was taken from.
        h10 = add("time_pri", {{"emp_code", "X1"}, {"tim_wedate", ymd(2003, 1, 10)}, {"day1_tot", 4}, {"tim_hrs", 4}});
        add("time_pri", {{"emp_code", "X1"}, {"tim_wedate", ymd(2003, 1, 3)}, {"tim_complt", "C"}});
        add("time_sec", {{"emp_code", "X1"}, {"tim_wedate", ymd(2003, 1, 10)}, {"prj_code", "P1"}, {"tim_tothrs", 9}});
        add("time_sec", {{"emp_code", "X1"}, {"tim_wedate", ymd(2003, 1, 10)}, {"prj_code", "P2"}});
    }
    void TearDown() override {
        // The window is built on the session's errors(), so it goes before the base fixture cleans
        // up.
        mw.reset();
        SheetFixture::TearDown();
    }
    frmAuthorise* open() {
        // The window is made once and kept, so that a second call meets the list that is already
        // open.
        if (!mw) mw = std::make_unique<MainWindow>(s->errors());
        return postthem(*s, *mw);
    }
    Alias& list() { return s->alias("postlist"); }
    // Counts from 0, so toRow(1) is the second row. It moves the alias and not a selection in the
    // grid.
    void toRow(int n) {
        list().goTop();
        list().skip(n);
    }
    QColor background(frmAuthorise* f, int row) {
        AliasModel& m = f->grid()->gridModel();
        return m.data(m.index(row, 0), Qt::BackgroundRole).value<QColor>();
    }
    // Reads the stored header and not the list's copy, so it shows what was really written.
    QString status() { return db().scalar("SELECT tim_complt FROM data.time_pri WHERE _recno = ?", {h10}).toString(); }
    qint64 h10 = 0;
    std::unique_ptr<MainWindow> mw;
};

} // namespace

TEST_F(AuthorisationList, ShowsTheRowsInTheirColoursAndAuthorisesByTheStoredStatus) {
    frmAuthorise* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ui.waits.value(0), QStringLiteral("Collating timesheet data ..."));
    // The wait message has to be gone again by the time the form is returned.
    EXPECT_TRUE(ui.currentWait.isEmpty());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Missing Timesheets and Authorisations"));
    ASSERT_EQ(f->grid()->gridModel().rowCount(), 2);   // 10 January open, 17 January missing
    EXPECT_EQ(background(f, 0), White);
    EXPECT_EQ(background(f, 1), Red);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(f->grid()->gridModel().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringList({"Code", "Name", "Period", "Hours"}).at(c));

    // a missing sheet can be neither summarised nor authorised
    toRow(1);
    // Queued before the click, because the message comes up and is answered inside it.
    ui.expect(None, Button::Ok, QStringLiteral("Quorvella"), Icon::Information);
    f->findChild<QPushButton*>("cmdAuthorise")->click();
    ui.verify();

    // the toggle follows the stored status; authorised and tim_comdat stay
    toRow(0);
    f->authorise();
    EXPECT_EQ(status(), "C");
    f->grid()->refresh();
    EXPECT_EQ(background(f, 0), Blue);
    f->authorise();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(background(f, 0), White);
    // authorised elsewhere since the build: Authorise re-opens, the row stays white
    db().exec("UPDATE data.time_pri SET tim_complt = 'C' WHERE _recno = ?", {h10});
    // The list row still says open, but the stored status is now C, so the toggle clears it. Going
    // by the row would have written C once more.
    f->authorise();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(background(f, 0), White);
    // In SQL a null operand makes the whole concatenation null, so a lone bar shows that both
    // columns hold empty text, neither null nor filled.
    EXPECT_EQ(db().scalar("SELECT authorised || '|' || tim_comdat FROM data.time_pri WHERE _recno = ?", {h10}).toString(),
              "|");

    // a header deleted since the build is a missing sheet
    db().exec("DELETE FROM data.time_pri WHERE _recno = ?", {h10});
    ui.expect(None, Button::Ok, QStringLiteral("Quorvella"), Icon::Information);
    // The row still looks like an existing sheet, so the header must be looked up again at the
    // moment of the call.
    f->summary();
    ui.verify();
}

TEST_F(AuthorisationList, NothingToListAndChoosingAgainRebuilds) {
    ASSERT_NE(open(), nullptr);
    add("time_pri", {{"emp_code", "X1"}, {"tim_wedate", ymd(2003, 1, 17)}, {"tim_complt", "C"}});
    frmAuthorise* again = open();   // the open list gives way to a fresh one
    ASSERT_NE(again, nullptr);
    // Runs pending window events before the subwindows are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(mw->workspace()->subWindowList().size(), 1);
    // With 17 January now complete, only the open sheet of the 10th is left.
    EXPECT_EQ(again->grid()->gridModel().rowCount(), 1);
    db().exec("UPDATE data.time_pri SET tim_complt = 'C'");
    ui.expect("All timesheets for your staff are complete!", Button::Ok, QStringLiteral("Quorvella"), Icon::Exclamation);
    // With each header complete there is no row to show, so no form is made and the caller gets
    // null.
    EXPECT_EQ(open(), nullptr);
    ui.verify();
}

TEST_F(AuthorisationList, TheSummaryShowsTheSheetAndItsButtonFollowsTheMark) {
    db().exec("UPDATE data.vocab SET voc_curr = 'Customer' WHERE _recno = 3");   // renamed during the session
    frmAuthorise* f = open();
    ASSERT_NE(f, nullptr);
    toRow(0);
    // The summary's lines must be in the work table before the form is constructed; the header's
    // record number then tells the form which sheet its button writes.
    buildViewlist(db(), "X1", ymd(2003, 1, 10));
    frmViewList view(*s, h10);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Timesheet Summary"));
    EXPECT_EQ(view.findChild<QLabel*>("lblHeading")->text(),
              QStringLiteral("Timesheet Summary for J Smith for Week Ending 10/01/2003"));
    EXPECT_EQ(view.findChild<QLineEdit*>("txtTotal")->text(), QStringLiteral("   4.00"));   // the row's, not the lines'
    AliasModel& m = view.grid()->gridModel();
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Customer"));
    QPushButton* status = view.findChild<QPushButton*>("cmdStatus");
    EXPECT_EQ(status->text(), QStringLiteral("&Authorise"));
    status->click();
    // The local button pointer hides the fixture's status(), hence this->. The button's caption
    // names the next action, not the present state.
    EXPECT_EQ(this->status(), "C");
    EXPECT_EQ(status->text(), QStringLiteral("&Re-open"));
    // The mark colours the text of the lines here, whereas the list colours the background of its
    // row.
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(), Blue);
    status->click();
    EXPECT_EQ(this->status(), "");
    EXPECT_EQ(status->text(), QStringLiteral("&Authorise"));
}

TEST_F(AuthorisationList, AnotherSessionsOpenSheetIsRefusedAndTheOwnOneKeepsItsLock) {
    frmAuthorise* f = open();
    ASSERT_NE(f, nullptr);
    toRow(0);
    test::ScriptedUi ui2;
    auto other = folder.session(ui2);
    // The second session opens the same program and data folders, so that its lock competes with
    // the first session's.
    other->db().openProgram(folder.path());
    other->db().attachData(folder.dataPath());
    ASSERT_TRUE(other->db().tryLock(headerLock(h10), 0));
    // Shortens the retrying, so the refusal comes quickly.
    s->lockRetryMs = 100;
    EXPECT_THROW(f->authorise(), StoreError);
    EXPECT_EQ(status(), "");
    // A refused write must leave the list row unmarked as well as the store.
    EXPECT_FALSE(list().value("tim_posted").toBool());
    other->db().unlock(headerLock(h10));

    // the manager's own weekly timesheet shows the sheet: written, and that screen keeps its lock and lines
    s->main_user = QStringLiteral("ADMIN");
    // One session plays both parts: ADMIN opens X1's sheet for editing, then main_user goes back
    // to AB, whose list authorises it.
    frmTimesheet sheet(*s);
    ASSERT_TRUE(sheet.start());
    sheet.sheet().open("X1", ymd(2003, 1, 10));
    sheet.refreshSheet();
    ASSERT_EQ(sheet.sheet().state(), SheetState::Editable);
    // Noted because the timesheet screen depends on where this alias stands; authorise() must
    // write the header without moving it.
    const qint64 shown = s->alias("time_pri").recno();
    s->main_user = QStringLiteral("AB");
    f->authorise();
    EXPECT_EQ(status(), "C");
    // The lock was held before the call, so it must still be held after it; releasing it would
    // leave the screen editing an unlocked sheet.
    EXPECT_EQ(db().lockHolder(headerLock(h10)), db().sessionId());
    EXPECT_EQ(s->alias("time_pri").recno(), shown);
    EXPECT_EQ(sheet.grid()->gridModel().rowCount(), 2);
}
