/*
 * Drives a real frmTimesheet over a fixture database and checks what its boxes, grid and buttons
 * show. A test first writes configuration, employee or sheet rows, then opens the form through
 * open(), since the form takes them up when it starts. Message boxes are answered from a script,
 * so each expected text has to be queued before the step that raises it. The clock is pinned so
 * that the period, the headings and the stored rows agree from run to run. Several tests also look
 * at the record lock on the sheet's header, which has to follow the sheet as it is opened, left
 * and closed.
 */
#include "sheets/timeshts.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "screenprobe.h"
#include "sheetfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace qv;
using qv::test::ymd;

namespace {

const QDate Today = ymd(2003, 1, 11);   // a Saturday: the current period is Friday 17 January
const QDate P0 = ymd(2003, 1, 17);
const QString Held = QStringLiteral("This timesheet is being modified by another user.\nYou may not amend it at this time.");

// Joins the database fixture to the screen probe, whose helpers such as text(), cell() and
// enabled() read the form now on test. One form is kept at a time.
class Timesheet : public test::SheetFixture, protected test::ScreenProbe<frmTimesheet> {
protected:
    // The base set-up comes first because it makes the session and database used here. JB's 7.5
    // hours and project PRJ are the defaults a new sheet is seeded from; AB is a second employee
    // for the tests that change the employee box.
    void SetUp() override {
        SheetFixture::SetUp();
        s->setClock([] { return QDateTime(Today, QTime(9, 0)); });
        db().exec(QStringLiteral("UPDATE data.employee SET emp_day1 = 7.5, emp_proj = 'PRJ' WHERE emp_code = 'JB'"));
        addStaff(QStringLiteral("AB"), {{"emp_inits", "A"}, {"emp_lname", "Other"}});
    }
    // The form refers to the session, so it has to go before the base takes the session down.
    void TearDown() override {
        form.reset();
        SheetFixture::TearDown();
    }
    // On a second call the new form is constructed, the old one is destroyed by the assignment,
    // and only then does start() run. A reference returned by an earlier call is dead from then
    // on.
    frmTimesheet& open(Session& session) {
        form = std::make_unique<frmTimesheet>(session);
        EXPECT_TRUE(form->start());
        return *form;
    }
};

TEST_F(Timesheet, OpensTheUsersCurrentSheetSeeded) {
    // Record 2 of the vocabulary supplies the heading of colDept, which is checked below as
    // "Division".
    db().exec(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Division' WHERE _recno = 2"));
    db().exec(QStringLiteral("UPDATE data.employee SET post_them = 1 WHERE emp_code = 'JB'"));
    opendata(*s);
    s->main_user = QStringLiteral("JB");
    for (const char* sw : {"show_clt", "show_act", "show_sub", "cfg_chgtyp", "cfg_ovttyp"})
        setConfig(QLatin1String(sw), false);
    frmTimesheet& f = open(*s);
    EXPECT_EQ(ui.waits.value(0), QStringLiteral("Loading timesheet module ...."));
    EXPECT_TRUE(ui.currentWait.isEmpty());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Standard Timesheet"));
    EXPECT_EQ(f.currentDate(), P0);
    EXPECT_EQ(text("txtWeekDate"), QStringLiteral("17/01/2003"));
    EXPECT_EQ(child<QLabel>("lblWeekEndingType")->text(), QStringLiteral("Week Ending"));
    EXPECT_EQ(text("txtEmpCode"), QStringLiteral("JB"));
    EXPECT_EQ(child<QLabel>("lblEmpName")->text(), QStringLiteral("J Bloggs"));
    EXPECT_EQ(f.sheet().state(), SheetState::Editable);
    // The seven dates are 10, 17, 24 and 31 January and 7, 14 and 21 February.
    EXPECT_EQ(s->alias(QStringLiteral("datelist")).count(), 2 + 5);   // 10 Jan to P0 + 5 weeks

    AliasModel& m = f.grid()->gridModel();
    // An assertion, not an expectation, because the cells of row 0 are read next.
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(cell(0, "colProject").toString(), QStringLiteral("PRJ"));
    EXPECT_EQ(cell(0, "colDay1").toString(), QStringLiteral("7.50"));
    EXPECT_EQ(cell(0, "colDay1", Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(text("txtDay1Tot"), QStringLiteral("7.50"));
    EXPECT_EQ(text("txtDay2Tot"), QStringLiteral("0.00"));
    EXPECT_EQ(text("txtWeekTot"), QStringLiteral("7.50"));
    EXPECT_EQ(m.headerData(f.column("colDept"), Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Division"));
    QStringList days;
    // Day 1 is Saturday because the week ends on a Friday; the seeded 7.50 above therefore belongs
    // to Saturday.
    for (int n = 1; n <= 7; ++n)
        days << m.headerData(f.column(QStringLiteral("colDay%1").arg(n)), Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(days, QStringList({"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"}));

    // the optional columns switched off
    for (const char* c : {"colClient", "colActivity", "colSubActivity", "colCharge", "colOvertime"})
        EXPECT_EQ(f.column(QLatin1String(c)), -1) << c;
    // column() gives -1 for a column that was not built, so 0 or more means it is present.
    for (const char* c : {"colDept", "colProject", "colTotals", "colNotes"}) EXPECT_GE(f.column(QLatin1String(c)), 0) << c;

    for (const char* b : {"cmdInsert", "cmdDelete", "cmdDeleteTimesheet", "Command1", "cmdAuthorise"})
        EXPECT_TRUE(enabled(b)) << b;
    EXPECT_EQ(child<QPushButton>("cmdAuthorise")->text(), QStringLiteral("&Authorise"));
    EXPECT_EQ(child<QPushButton>("cmdSave")->text(), QStringLiteral("&Close"));
}

TEST_F(Timesheet, ColumnsFollowTheConfigurationAndLockedLinesAreRed) {
    for (const char* sw : {"show_clt", "show_act", "show_sub", "cfg_chgtyp", "cfg_ovttyp", "cfg_alloc"})
        setConfig(QLatin1String(sw), true);
    // With a header already stored, the grid shows the stored lines and not a seeded one. The two
    // lines differ only in tim_locked, so the colour can come from nothing else.
    add(QStringLiteral("time_pri"), {{"emp_code", "JB"}, {"tim_wedate", P0}});
    add(QStringLiteral("time_sec"), {{"emp_code", "JB"}, {"tim_wedate", P0}, {"tim_locked", true}});
    add(QStringLiteral("time_sec"), {{"emp_code", "JB"}, {"tim_wedate", P0}});
    frmTimesheet& f = open(*s);
    QStringList order;
    for (const char* c : {"colDept", "colClient", "colProject", "colActivity", "colSubActivity", "colCharge",
                          "colOvertime", "colDay1", "colDay7", "colTotals", "colNotes"})
        order << QString::number(f.column(QLatin1String(c)));
    // The seven days fill columns 7 to 13, which pushes the totals to 14 and the notes to 15.
    // Joining the numbers lets one failure show the whole order.
    EXPECT_EQ(order.join(','), QStringLiteral("0,1,2,3,4,5,6,7,13,14,15"));
    EXPECT_EQ(cell(0, "colDept", Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(cell(1, "colDept", Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
}

TEST_F(Timesheet, RightsSetTheEmployeeBoxAndAuthorise) {
    frmTimesheet& f = open(*s);
    (void)f;
    EXPECT_FALSE(s->AllowViewAll);
    EXPECT_FALSE(enabled("txtEmpCode"));
    EXPECT_TRUE(child<QPushButton>("cmdAuthorise")->isHidden());

    db().exec(QStringLiteral("UPDATE data.employee SET emp_admin = 1 WHERE emp_code = 'JB'"));
    // Opening the form again is enough to pick up the changed right; opendata is not called in
    // between. Setting emp_admin by itself gives AllowPost, the employee box and the authorise
    // button.
    open(*s);
    EXPECT_TRUE(s->AllowPost);
    EXPECT_TRUE(enabled("txtEmpCode"));
    EXPECT_FALSE(child<QPushButton>("cmdAuthorise")->isHidden());
}

TEST_F(Timesheet, AuthorisedAndHeldSheetsAreReadOnlyAndBlue) {
    // Without the posting right the authorise button would be hidden, and the re-opening of a
    // finished sheet could not be checked.
    db().exec(QStringLiteral("UPDATE data.employee SET post_them = 1"));
    // The header says 40 hours while its one line holds 8. The two differ on purpose: a total of
    // 40.00 proves that a read-only sheet shows the stored figure and does not add up its lines.
    add(QStringLiteral("time_pri"), {{"emp_code", "JB"}, {"tim_wedate", P0}, {"tim_complt", "C"}, {"tim_hrs", 40}});
    add(QStringLiteral("time_sec"), {{"emp_code", "JB"}, {"tim_wedate", P0}, {"tim_mon", 8}});
    frmTimesheet& f = open(*s);
    EXPECT_EQ(f.sheet().state(), SheetState::Authorised);
    EXPECT_EQ(cell(0, "colDept", Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(child<QPushButton>("cmdAuthorise")->text(), QStringLiteral("&Re-open"));
    EXPECT_TRUE(enabled("cmdAuthorise"));
    for (const char* b : {"cmdInsert", "cmdDelete", "cmdDeleteTimesheet", "Command1"}) EXPECT_FALSE(enabled(b)) << b;
    EXPECT_EQ(text("txtWeekTot"), QStringLiteral("40.00"));   // as stored

    // The mark of authorisation is cleared so that a second session can take the sheet for
    // editing. The form still open on it does not stand in the way, as the Editable result below
    // shows.
    db().exec(QStringLiteral("UPDATE data.time_pri SET tim_complt = ''"));
    test::ScriptedUi ui2;
    auto other = folder.session(ui2);
    opendata(*other);
    other->main_user = QStringLiteral("JB");
    other->setClock([] { return QDateTime(Today, QTime(9, 0)); });
    // The holder lives to the end of the test, and with it the lock that keeps the form out.
    WeeklySheet holder(*other);
    ASSERT_EQ(holder.open(QStringLiteral("JB"), P0), SheetState::Editable);
    // Written after the holder has opened the sheet, so the 40.00 checked below is the stored
    // value whatever the opening did to the total.
    db().exec(QStringLiteral("UPDATE data.time_pri SET tim_hrs = 40"));

    ui.expect(Held, Button::Ok, QStringLiteral("Quorvella"), Icon::Information);
    // A short retry time keeps the refused lock from holding up the test.
    s->lockRetryMs = 100;
    // This replaces the form that f refers to, so the checks from here on go through form.
    open(*s);
    EXPECT_EQ(form->sheet().state(), SheetState::HeldElsewhere);
    EXPECT_EQ(cell(0, "colDept", Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    for (const char* b : {"cmdInsert", "cmdDelete", "cmdDeleteTimesheet", "Command1", "cmdAuthorise"})
        EXPECT_FALSE(enabled(b)) << b;
    EXPECT_TRUE(enabled("cmdPrint"));   // printing stays open on a sheet held elsewhere
    EXPECT_EQ(text("txtWeekTot"), QStringLiteral("40.00"));

    // the holder's new day value reaches the read-only sheet with its totals
    other->db().exec(QStringLiteral("UPDATE data.time_sec SET tim_mon = 9"));
    // The total of day 1, a Saturday, is set to 9 although the line's hours are in tim_mon. The
    // 9.00 expected in txtDay1Tot can therefore come only from the header.
    other->db().exec(QStringLiteral("UPDATE data.time_pri SET day1_tot = 9, tim_hrs = 41"));
    // The poll has to notice the other session's writes first; the events processed after it let
    // the screen refresh before the boxes are read.
    ASSERT_TRUE(s->db().pollChanges());
    QCoreApplication::processEvents();
    EXPECT_EQ(text("txtDay1Tot"), QStringLiteral("9.00"));
    EXPECT_EQ(text("txtWeekTot"), QStringLiteral("41.00"));
    ui2.verify();
}

TEST_F(Timesheet, EmployeeBoxTakesOnlyAllowedCodes) {
    db().exec(QStringLiteral("UPDATE data.employee SET view_all = 1 WHERE emp_code = 'JB'"));
    frmTimesheet& f = open(*s);
    // Noted now because f.sheet() stands for AB's sheet once the employee has changed.
    const qint64 held = f.sheet().header();

    ui.expect(QStringLiteral("This employee code was not located."), Button::Ok,
              QStringLiteral("Quorvella Error Message"), Icon::Stop);
    // The code must match in full: "A" is refused although AB exists, and both the box and the
    // current employee go back to JB.
    typeAndLeave("txtEmpCode", QStringLiteral("A"));   // only begins like AB
    EXPECT_EQ(text("txtEmpCode"), QStringLiteral("JB"));
    EXPECT_EQ(f.currentEmployee(), QStringLiteral("JB"));
    ui.verify();

    ui.expect(QStringLiteral("No timesheet exists for this person and period.\nCreate new?"), Button::No);
    // Lower case is accepted and matched to AB. Answering No still moves the form to AB, but with
    // no sheet: an empty grid, zero totals and the editing buttons off.
    typeAndLeave("txtEmpCode", QStringLiteral("ab"));
    EXPECT_EQ(f.currentEmployee(), QStringLiteral("AB"));
    EXPECT_EQ(child<QLabel>("lblEmpName")->text(), QStringLiteral("A Other"));
    EXPECT_EQ(f.sheet().state(), SheetState::NoSheet);
    EXPECT_EQ(f.grid()->gridModel().rowCount(), 0);
    EXPECT_EQ(text("txtWeekTot"), QStringLiteral("0.00"));
    for (const char* b : {"cmdInsert", "cmdDelete", "cmdDeleteTimesheet", "Command1", "cmdAuthorise"})
        EXPECT_FALSE(enabled(b)) << b;
    // An empty holder means that nobody has the lock, so moving to another employee gave up JB's
    // sheet.
    EXPECT_EQ(db().lockHolder(headerLock(held)), QString());   // the sheet left is free again
}

TEST_F(Timesheet, PeriodBoxOpensThePeriodOfAnyDate) {
    frmTimesheet& f = open(*s);
    // 1 March opens the week ending on Friday 7 March, and the box is rewritten with that closing
    // date. The period lies past the 21 February at which the date list first ends, yet its sheet
    // opens for editing.
    typeAndLeave("txtWeekDate", QStringLiteral("01/03/2003"));   // a Saturday
    EXPECT_EQ(f.currentDate(), ymd(2003, 3, 7));
    EXPECT_EQ(text("txtWeekDate"), QStringLiteral("07/03/2003"));
    EXPECT_EQ(f.sheet().period(), ymd(2003, 3, 7));
    EXPECT_EQ(f.sheet().state(), SheetState::Editable);

    ui.expect(QStringLiteral("Invalid date"));
    // February has no 31st, so the entry is refused and the box and the period keep their last
    // good date.
    typeAndLeave("txtWeekDate", QStringLiteral("31/02/2003"));
    EXPECT_EQ(text("txtWeekDate"), QStringLiteral("07/03/2003"));
    EXPECT_EQ(f.currentDate(), ymd(2003, 3, 7));
}

TEST_F(Timesheet, HelpTopicAndTheLockReleasedOnClosing) {
    frmTimesheet& f = open(*s);
    QSignalSpy help(&f, &frmTimesheet::helpRequested);
    child<QPushButton>("cmdHelp")->click();
    f.show();
    f.activateWindow();
    // The key press is sent only when the window is active, so that the focus is settled before F1
    // arrives.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(child<QLineEdit>("txtWeekDate"), Qt::Key_F1);
    // One signal comes from the button and one from F1; the topic is read from the second, which
    // is the key's.
    ASSERT_EQ(help.count(), 2);
    EXPECT_EQ(help.at(1).at(0).toString(), QStringLiteral("Entering Timesheets"));

    // The header number is kept for the check after closing. The form object still exists at that
    // point, so the lock is given up by the closing itself and not by the destructor.
    const qint64 header = f.sheet().header();
    EXPECT_EQ(db().lockHolder(headerLock(header)), db().sessionId());
    f.close();
    EXPECT_EQ(db().lockHolder(headerLock(header)), QString());
}

TEST_F(Timesheet, NoFirstPeriodDateIsAMessageNotAScreen) {
    setConfig(QStringLiteral("cfg_first"), QDate());
    ui.expect(PeriodCalendar::notSetMessage(), Button::Ok, QStringLiteral("Quorvella"), Icon::Stop);
    // Built directly because open() expects start() to succeed. The refusal must come before any
    // header row is written.
    frmTimesheet f(*s);
    EXPECT_FALSE(f.start());
    EXPECT_EQ(count(QStringLiteral("time_pri")), 0);
}

TEST_F(Timesheet, OneScreenPerSessionInTheWorkspace) {
    MainWindow mw(s->errors());
    frmTimesheet* first = timeshts(*s, mw);
    ASSERT_NE(first, nullptr);
    // The second call must hand back the same screen; two screens on one session would compete for
    // the same sheet.
    EXPECT_EQ(timeshts(*s, mw), first);
    EXPECT_EQ(mw.workspace()->subWindowList().size(), 1);
    EXPECT_FALSE(mw.workspace()->subWindowList().first()->windowFlags() & Qt::WindowCloseButtonHint);
    // This screen was made by timeshts() and is not in the fixture's form, so TearDown would not
    // deal with it.
    first->close();
}

} // namespace
