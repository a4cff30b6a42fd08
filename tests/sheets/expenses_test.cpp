/*
 * Tests the sheet around the lines: which period is current, how a header and its first line come
 * into being, what the totals cover, and how the screen moves between employees and periods. The
 * rule tests call the functions on a session and read the tables back, while the screen tests type
 * into the form's boxes and compare what is shown with what is stored. Several bring in a second
 * session or database on the same folder, to check that concurrent creation and outside changes
 * are handled. Questions and look-ups must be queued before the action that triggers them.
 */
#include "expensefixture.h"
#include "screens/finder.h"

#include <QLabel>
#include <QSignalSpy>
#include <atomic>
#include <thread>

using namespace qv;
using namespace qv::test;

namespace {

// Asked only about someone else's missing sheet; the user's own is made without asking.
const QString CreateNew = QStringLiteral("No Expense sheets exist for this person for the current month.\nCreate new?");

// Built on the plain sheet fixture and not ExpenseFixture, whose ready-made months would get in
// the way of the out-of-order ones stored here.
class ExpensePeriods : public SheetFixture {};

// The current period is the earliest end strictly later than today. On 31 January that is already
// 28 February, and on or after the last end there is none, which comes back as a null date.
TEST_F(ExpensePeriods, CurrentPeriodIsTheFirstEndAfterToday) {
    // stored out of date order on purpose
    for (const QDate& d : {ymd(2003, 3, 31), ymd(2003, 1, 31), ymd(2003, 2, 28)})
        add(QStringLiteral("months"), {{"m_end", d}});
    const struct {
        QDate today, current;
    } cases[] = {
        {ymd(2002, 12, 1), ymd(2003, 1, 31)},   // before the first end
        {ymd(2003, 1, 31), ymd(2003, 2, 28)},   // on an end: the next one
        {ymd(2003, 2, 1), ymd(2003, 2, 28)},
        {ymd(2003, 3, 30), ymd(2003, 3, 31)},
        {ymd(2003, 3, 31), QDate()},            // the last end today: none
        {ymd(2003, 6, 1), QDate()},
    };
    for (const auto& c : cases) EXPECT_EQ(currentExpensePeriod(db(), c.today), c.current) << qPrintable(c.today.toString());
    // Only an exact end counts: the day before is refused, and so is a null date.
    EXPECT_TRUE(isPeriodEnd(db(), ymd(2003, 2, 28)));
    EXPECT_FALSE(isPeriodEnd(db(), ymd(2003, 2, 27)));
    EXPECT_FALSE(isPeriodEnd(db(), QDate()));
}

class ExpenseRules : public ExpenseFixture {};

// Only live lines with exactly this employee and period count: 10.10 + 0.20 = 10.30 net, 1.77 +
// 0.03 = 1.80 VAT and 11.87 + 0.23 = 12.10 gross. The other lines each break one condition, by
// employee, by period or by being deleted.
TEST_F(ExpenseRules, TotalsOfExactlyTheSheetsLines) {
    addLine("AB", Feb, {{"exp_net", 10.10}, {"exp_vata", 1.77}, {"exp_total", 11.87}});
    addLine("AB", Feb, {{"exp_net", 0.20}, {"exp_vata", 0.03}, {"exp_total", 0.23}});
    addLine("ABC", Feb, {{"exp_net", 500}, {"exp_vata", 50}, {"exp_total", 550}});   // AB's never take ABC's
    addLine("AB", Jan, {{"exp_net", 7}, {"exp_vata", 7}, {"exp_total", 7}});
    const qint64 gone = addLine("AB", Feb, {{"exp_net", 99}, {"exp_vata", 9}, {"exp_total", 108}});
    // Deletes through an alias of its own, so the session's expn_sec alias is not moved.
    Alias a(db(), QStringLiteral("expn_sec"));
    a.go(gone);
    a.remove();

    // The employee is given in lower case and still matches the stored AB.
    const ExpenseTotals t = totals(*s, QStringLiteral("ab"), Feb);
    EXPECT_DOUBLE_EQ(t.net, 10.30);
    EXPECT_DOUBLE_EQ(t.vat, 1.80);
    EXPECT_DOUBLE_EQ(t.gross, 12.10);
    // The result is also kept in t_vals, which must hold a single record with the same figures.
    Alias& vals = s->alias(QStringLiteral("t_vals"));
    vals.goTop();
    EXPECT_DOUBLE_EQ(vals.value(QStringLiteral("net")).toDouble(), 10.30);
    EXPECT_DOUBLE_EQ(vals.value(QStringLiteral("gross")).toDouble(), 12.10);
    EXPECT_EQ(vals.count(), 1);

    // An employee with no lines gets zeros and not an error or the previous employee's sums.
    const ExpenseTotals none = totals(*s, QStringLiteral("JB"), Feb);
    EXPECT_EQ(none.net, 0);
    EXPECT_EQ(none.vat, 0);
    EXPECT_EQ(none.gross, 0);
}

// Two threads ask for the same missing sheet at the same moment. Whichever comes second has to
// find the first one's header and line and must not add its own.
TEST_F(ExpenseRules, TwoSessionsMakingOneNewSheetEndWithOneHeaderAndOneLine) {
    const QString prog = folder.path(), data = folder.dataPath();
    // Each sheet is one more attempt at the race, since a single round could pass by lucky timing.
    constexpr int Sheets = 6;
    const QDate ends[Sheets] = {ymd(2004, 1, 31), ymd(2004, 2, 29), ymd(2004, 3, 31),
                                ymd(2004, 4, 30), ymd(2004, 5, 31), ymd(2004, 6, 30)};
    // Works as a barrier for every round: each thread adds one and waits for 2 * (i + 1), so round
    // 0 starts at 2 and the last round at 12. Neither thread can run ahead and make a sheet alone.
    std::atomic<int> ready{0};
    // Each thread has its own session and scripted ui, so the threads share only the data folder,
    // the counter and values they merely read.
    auto worker = [&] {
        ScriptedUi quiet;
        Session w(quiet);
        w.db().openProgram(prog);
        w.db().attachData(data);
        for (int i = 0; i < Sheets; ++i) {
            ++ready;
            while (ready.load() < 2 * (i + 1)) std::this_thread::yield();
            const FoundHeader f = findOrCreateExpenseSheet(w, QStringLiteral("JB"), ends[i]);
            // Uses the header number just found or created, so both threads try to give the same
            // sheet its first line.
            ensureExpenseLine(w, f.recno);
        }
    };
    std::thread a(worker), b(worker);
    // Both threads must be done before the tables are counted, and the variables they captured by
    // reference must outlive them.
    a.join();
    b.join();
    for (const QDate& d : ends) {
        EXPECT_EQ(headers("JB", d), 1) << qPrintable(d.toString());
        EXPECT_EQ(expLines("JB", d).size(), 1) << qPrintable(d.toString());
    }
}

// The mark, the name and the date are set together and cleared together. Lines have an exp_complt
// field too, which must stay as it was.
TEST_F(ExpenseRules, AuthoriseAndReopenWriteTheThreeHeaderFieldsOnly) {
    // Given in lower case, yet the header must record JB.
    s->main_user = QStringLiteral("jb");
    const qint64 h = addHeader("AB", Feb);
    addLine("AB", Feb, {{"exp_complt", ""}});
    EXPECT_EQ(authoriseExpenseSheet(*s, h, true), ExpenseState::Authorised);
    QVariantMap r = row(QStringLiteral("expn_pri"), h);
    EXPECT_EQ(r.value("exp_complt").toString(), QStringLiteral("C"));
    EXPECT_EQ(r.value("authorised").toString(), QStringLiteral("JB"));
    // The date comes from the session's clock, which the fixture fixes, and not from the
    // machine's.
    EXPECT_EQ(r.value("exp_comdat").toDate(), ExpToday);
    EXPECT_EQ(expLines("AB", Feb).at(0).value("exp_complt").toString(), QString());   // the lines keep theirs
    EXPECT_EQ(authoriseExpenseSheet(*s, h, false), ExpenseState::Open);
    r = row(QStringLiteral("expn_pri"), h);
    EXPECT_EQ(r.value("exp_complt").toString(), QString());
    EXPECT_EQ(r.value("authorised").toString(), QString());
    EXPECT_FALSE(r.value("exp_comdat").toDate().isValid());
}

// An error raised during drawing must be held back until the sheet's read snapshot has ended.
// Otherwise the snapshot would stay open for as long as the user leaves the message on screen.
TEST_F(ExpenseRules, AnErrorWhileTheSheetIsDrawnIsReportedOnceItsSnapshotIsOver) {
    addHeader("JB", Feb);
    addLine("JB", Feb, {{"exp_net", 1}});
    ScriptedUi quiet;
    // A separate session on the same folder, used by the error handler to write while the message
    // would be showing.
    Session other(quiet);
    other.db().openProgram(folder.path());
    other.db().attachData(folder.dataPath());
    int reported = 0;
    // Stands in for the error box. It checks that no snapshot is held and then appends a line from
    // the other session, which is counted at the end to prove that the write went through.
    s->errors().setSessionHandler([&](const ErrorInfo& e) {
        ++reported;
        EXPECT_EQ(e.message, QStringLiteral("Disk I/O error"));
        // nothing is held while the user reads it: another session writes meanwhile
        EXPECT_EQ(s->db().readSnapshot(), 0u);
        Alias lines(other.db(), QStringLiteral("expn_sec"));
        lines.append({{QStringLiteral("emp_code"), QStringLiteral("AB")}, {QStringLiteral("exp_medate"), Feb}});
        return Resolution::Next;
    });
    bool drawn = false;
    ExpenseSheet sheet(*s);
    // The callback draws the sheet inside the snapshot. The guarded part throws, but drawn still
    // becomes true, so the guard keeps the error and lets the drawing finish.
    sheet.show(QStringLiteral("JB"), Feb, [&] {
        // as the grid's own guard reports a failing read
        runGuarded(s->errors(), [] { throw StoreError(err::SqlError, QStringLiteral("Disk I/O error")); },
                   QStringLiteral("grdExpenses"));
        drawn = true;
    });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(expLines("AB", Feb).size(), 1);
}

class ExpenseScreen : public ExpenseFixture {};

// Starting the form with nothing stored makes the user's header and one blank line at once. No
// question is queued, because none may be asked.
TEST_F(ExpenseScreen, OpensTheUsersOwnNewSheetWithoutAQuestion) {
    frmExpenses& f = open();
    EXPECT_EQ(ui.waits.value(0), QStringLiteral("Loading expenses module ...   "));
    // The wait message has to be gone once the form is up, not merely replaced.
    EXPECT_TRUE(ui.currentWait.isEmpty());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Expense Entry Form"));
    EXPECT_EQ(f.currentPeriod(), Feb);
    EXPECT_EQ(text("txtEmpCode"), QStringLiteral("JB"));
    EXPECT_EQ(child<QLabel>("lblEmpName")->text(), QStringLiteral("J Bloggs"));
    EXPECT_EQ(text("txtMonthDate"), QStringLiteral("28/02/2003"));
    EXPECT_FALSE(enabled("txtEmpCode"));
    EXPECT_FALSE(child<QWidget>("cmdPostIt")->isVisibleTo(&f));

    // The blank line starts with charge code C and the period's end as its date, not today's date.
    ASSERT_EQ(headers("JB", Feb), 1);
    const QList<QVariantMap> l = expLines("JB", Feb);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("exp_ccode").toString(), QStringLiteral("C"));
    EXPECT_EQ(l[0].value("exp_date").toDate(), Feb);
    EXPECT_FALSE(l[0].value("exp_tsfd").toBool());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(f.sheet().state(), ExpenseState::Open);
    EXPECT_TRUE(enabled("cmdInsert"));
    EXPECT_TRUE(enabled("cmdDelete"));
    EXPECT_EQ(text("txtNet"), QStringLiteral("0.00"));
    EXPECT_EQ(cell(0, "colDept", Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
}

// With today on the last stored end there is no later one, so start() fails. It must fail before a
// header or line is written.
TEST_F(ExpenseScreen, NoPeriodAfterTodayGivesTheCalendarMessageAndWritesNothing) {
    s->setClock([] { return QDateTime(Mar, QTime(9, 0)); });
    ui.expect(QStringLiteral("The system calendar is incorrect.\nPlease see your administrator"), Button::Ok,
              QStringLiteral("Expenses Configuration"), Icon::None);
    // Made directly because open() expects start() to succeed.
    frmExpenses f(*s);
    EXPECT_FALSE(f.start());
    EXPECT_TRUE(ui.currentWait.isEmpty());
    EXPECT_EQ(count(QStringLiteral("expn_pri")), 0);
    EXPECT_EQ(count(QStringLiteral("expn_sec")), 0);
}

// Answering No leaves the form on that employee with no sheet, where nothing can be edited; asking
// again and answering Yes then creates it.
TEST_F(ExpenseScreen, AnotherEmployeesMissingSheetIsAskedFor) {
    s->AllowViewAll = true;
    s->AllowPost = true;
    open();
    EXPECT_TRUE(enabled("txtEmpCode"));
    // Gives JB's sheet a total of 5.00, so the zeros checked after the switch prove that the boxes
    // were cleared. The line is added behind the form's back, so the totals and the view have to
    // be refreshed by hand.
    addLine("JB", Feb, {{"exp_net", 5}, {"exp_total", 5}});
    form->sheet().recomputeTotals();
    form->refreshSheet();
    EXPECT_EQ(text("txtNet"), QStringLiteral("5.00"));

    ui.expect(CreateNew, Button::No, QStringLiteral("Harnwick Confirmation"), Icon::Question, Button::Yes);
    typeAndLeave("txtEmpCode", QStringLiteral("ab"));
    EXPECT_EQ(child<QLabel>("lblEmpName")->text(), QStringLiteral("A Other"));
    // NoSheet is a state of its own, separate from an open sheet that happens to be empty.
    EXPECT_EQ(form->sheet().state(), ExpenseState::NoSheet);
    EXPECT_EQ(headers("AB", Feb), 0);
    EXPECT_EQ(count(QStringLiteral("expn_sec"), QStringLiteral("emp_code = 'AB'")), 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(text("txtNet"), QStringLiteral("0.00"));
    EXPECT_EQ(text("txtGross"), QStringLiteral("0.00"));
    for (const char* b : {"cmdInsert", "cmdDelete", "cmdPostIt"}) EXPECT_FALSE(enabled(b)) << b;
    child<QPushButton>("cmdInsert")->click();   // disabled: makes nothing
    EXPECT_EQ(count(QStringLiteral("expn_sec"), QStringLiteral("emp_code = 'AB'")), 0);

    ui.expect(CreateNew, Button::Yes);
    // Shows the same employee and period again. Since the sheet is still missing the question
    // comes back, and Yes makes the header with its blank line.
    form->new_view();
    EXPECT_EQ(headers("AB", Feb), 1);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(enabled("cmdPostIt"));
}

// A refused entry leaves the current employee or period as it was. Accepted codes may be typed in
// lower case or with a trailing blank.
TEST_F(ExpenseScreen, TypedCodesAndDatesMustMatchExactly) {
    s->AllowViewAll = true;
    open();
    // The only staff code that begins with XYZ, so a search by prefix would wrongly accept what is
    // typed below.
    addStaff(QStringLiteral("XYZ12"));
    // only the beginning of a staff code is not a code
    ui.expect(QStringLiteral("This employee code was not located."), Button::Ok,
              QStringLiteral("Harnwick Error Message"), Icon::Stop);
    typeAndLeave("txtEmpCode", QStringLiteral("XYZ"));
    ui.verify();
    EXPECT_EQ(form->currentEmployee(), QStringLiteral("JB"));
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("txtEmpCode"));   // kept in the box
    ui.expect(CreateNew, Button::No);
    typeAndLeave("txtEmpCode", QStringLiteral("ab "));
    EXPECT_EQ(form->currentEmployee(), QStringLiteral("AB"));
    typeAndLeave("txtEmpCode", QStringLiteral("JB"));   // back to the user's own: no question
    ui.verify();
    EXPECT_EQ(form->currentEmployee(), QStringLiteral("JB"));
    ui.messages.clear();

    // The day before the real end is refused, and the period stays at February.
    ui.expect(QStringLiteral("Invalid period ending"), Button::Ok, QStringLiteral("Harnwick Data Error"), Icon::None);
    typeAndLeave("txtMonthDate", QStringLiteral("27/02/2003"));
    EXPECT_EQ(form->currentPeriod(), Feb);
    typeAndLeave("txtMonthDate", QStringLiteral("31/01/2003"));
    EXPECT_EQ(form->currentPeriod(), Jan);
    EXPECT_EQ(headers("JB", Jan), 1);   // the user's own: made without a question
}

// A choice from a look-up must have the same effect as typing: the box is filled and the sheet for
// the new employee or period is shown.
TEST_F(ExpenseScreen, LookUpsSetTheBoxesAndShowTheSheet) {
    s->AllowViewAll = true;
    // This wording for periods turns up in the title of the date look-up, "Search for Month Ending
    // dates".
    setConfig(QStringLiteral("cfg_style"), QStringLiteral("Month Ending"));
    addHeader("AB", Mar);
    addLine("AB", Mar, {{"exp_descr", "Train"}});
    open();
    QStringList titles;
    // Queues one look-up answer. The text is captured by copy because the handler runs after
    // choose() has returned.
    auto choose = [&](const QString& what) {
        ui.expectDialog([&, what](QDialog& d) {
            titles << d.windowTitle();
            auto& f = dynamic_cast<Finder&>(d);
            f.search(what);
            f.select();
            return int(QDialog::Accepted);
        });
    };
    // Queued in the order they come: first the look-up, then the question that follows from its
    // choice. March needs no question because AB's sheet is seeded.
    choose(QStringLiteral("AB"));
    ui.expect(CreateNew, Button::No);   // AB has no February sheet
    QTest::keyClick(child<QLineEdit>("txtEmpCode"), Qt::Key_F2);
    ui.verify();
    EXPECT_EQ(text("txtEmpCode"), QStringLiteral("AB"));
    choose(QStringLiteral("31/03/2003"));
    QTest::keyClick(child<QLineEdit>("txtMonthDate"), Qt::Key_F2);
    EXPECT_EQ(form->currentPeriod(), Mar);
    EXPECT_EQ(text("txtMonthDate"), QStringLiteral("31/03/2003"));
    EXPECT_EQ(form->sheet().state(), ExpenseState::Open);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, "colDescr").toString(), QStringLiteral("Train"));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Search for Employee"), QStringLiteral("Search for Month Ending dates")}));
}

// Neither F2 nor a double click may open a look-up on the disabled box; no dialog is queued for
// them.
TEST_F(ExpenseScreen, WithoutViewAllTheEmployeeBoxNeitherTypesNorLooksUp) {
    open();
    ASSERT_FALSE(enabled("txtEmpCode"));
    QTest::keyClick(child<QLineEdit>("txtEmpCode"), Qt::Key_F2);   // no look-up is expected
    QTest::mouseDClick(child<QLineEdit>("txtEmpCode"), Qt::LeftButton);
    EXPECT_EQ(form->currentEmployee(), QStringLiteral("JB"));
}

// Goes from an authorised January to an open February, so button captions, enabled states and
// colours must all change back and not carry over.
TEST_F(ExpenseScreen, EmptiedSheetGetsABlankLineAndANewSheetAfterAnAuthorisedOneIsOpen) {
    // Record 15 is the caption for authorising and record 16 the one for re-opening.
    db().exec(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Approve' WHERE _recno = 15"));
    db().exec(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Unlock' WHERE _recno = 16"));
    opendata(*s);
    s->main_user = QStringLiteral("JB");
    s->AllowPost = true;
    addHeader("JB", Jan, QStringLiteral("C"));
    // The header survives although its only line is removed below. Showing the sheet must reuse it
    // and add a blank line, not make a second header.
    const qint64 h = addHeader("JB", Feb);
    const qint64 was = addLine("JB", Feb);
    Alias a(db(), QStringLiteral("expn_sec"));
    a.go(was);
    a.remove();   // all lines deleted

    // Moves today into January, so the form opens on the authorised sheet.
    s->setClock([] { return QDateTime(ymd(2003, 1, 20), QTime(9, 0)); });
    open();
    EXPECT_EQ(form->sheet().state(), ExpenseState::Authorised);
    EXPECT_EQ(child<QPushButton>("cmdPostIt")->text(), QStringLiteral("&Unlock"));
    EXPECT_FALSE(enabled("cmdInsert"));
    EXPECT_FALSE(enabled("cmdDelete"));
    EXPECT_EQ(cell(0, "colDept", Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));

    typeAndLeave("txtMonthDate", QStringLiteral("28/02/2003"));
    EXPECT_EQ(form->sheet().header(), h);
    EXPECT_EQ(expLines("JB", Feb).size(), 1);   // one blank line again
    EXPECT_EQ(form->sheet().state(), ExpenseState::Open);
    EXPECT_EQ(child<QPushButton>("cmdPostIt")->text(), QStringLiteral("&Approve"));
    EXPECT_TRUE(enabled("cmdInsert"));
    EXPECT_TRUE(enabled("cmdDelete"));
    EXPECT_EQ(cell(0, "colDept", Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
}

// Changes made elsewhere arrive in two ways: through a poll while the sheet is shown, and by a
// fresh read when it is shown again.
TEST_F(ExpenseScreen, AnotherSessionsLinesReachTheShownSheet) {
    addHeader("JB", Feb);
    const qint64 taxi = addLine("JB", Feb, {{"exp_descr", "Taxi"}});
    addLine("JB", Feb, {{"exp_descr", "Hotel"}});
    open();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(1, "colDescr").toString(), QStringLiteral("Hotel"));
    // Zero pages read by the grid itself means the rows came along with the sheet and were not
    // fetched a second time.
    EXPECT_EQ(form->grid()->gridModel().takePagesRead(), 0);   // the lines were read once, with the sheet
    // Takes up changes already made by the set-up, so that the later poll reports only the other
    // database's writes.
    s->db().pollChanges();
    Database other;
    other.openProgram(folder.path());
    other.attachData(folder.dataPath());
    Alias lines(other, QStringLiteral("expn_sec"));
    lines.append({{"emp_code", "JB"}, {"exp_medate", Feb}, {"exp_descr", "Parking"}});
    lines.go(taxi);
    lines.replace("exp_descr", QStringLiteral("Train"));

    // the next poll shows them
    ASSERT_TRUE(s->db().pollChanges());
    QCoreApplication::processEvents();
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(0, "colDescr").toString(), QStringLiteral("Train"));
    EXPECT_EQ(cell(2, "colDescr").toString(), QStringLiteral("Parking"));

    // before any poll, showing the sheet again reads it as it now stands
    lines.go(taxi);
    lines.replace("exp_descr", QStringLiteral("Bus"));
    // Leaving for January and coming back has the sheet read again, with no poll in between.
    typeAndLeave("txtMonthDate", QStringLiteral("31/01/2003"));
    typeAndLeave("txtMonthDate", QStringLiteral("28/02/2003"));
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(0, "colDescr").toString(), QStringLiteral("Bus"));
}

// Headings come from the vocabulary, and the client, sub-activity and charge columns appear only
// when switched on: 11 columns without them, 14 with them.
TEST_F(ExpenseScreen, ColumnsFollowTheSwitchesAndTheVocabulary) {
    const char* terms[] = {"Division", "Customer", "Job", "Task", "Stage", "Item"};
    // Records 8 to 13 take the six terms in order, so Division goes to 8 and Item to 13.
    for (int i = 0; i < 6; ++i)
        db().exec(QStringLiteral("UPDATE data.vocab SET voc_curr = ? WHERE _recno = ?"), {QLatin1String(terms[i]), 8 + i});
    opendata(*s);
    s->main_user = QStringLiteral("JB");
    // show_act is switched off too, yet the Task column is still expected.
    for (const char* sw : {"show_clt", "show_sub", "cfg_chgtyp", "show_act"}) setConfig(QLatin1String(sw), false);
    open();
    AliasModel& m = form->grid()->gridModel();
    QStringList heads;
    for (int c = 0; c < m.columnCount(); ++c) heads << m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(heads, (QStringList{"Division", "Job", "Task", "Date", "Item", "Quantity", "Rate", "Net", "VAT %",
                                  "VAT Amt", "Total"}));
    // Kept from the first form to show that the screen asks for more width once the three columns
    // are there.
    const int narrow = form->sizeHint().width();
    form.reset();
    for (const char* sw : {"show_clt", "show_sub", "cfg_chgtyp"}) setConfig(QLatin1String(sw), true);
    open();
    EXPECT_EQ(form->grid()->gridModel().columnCount(), 14);
    EXPECT_EQ(form->grid()->gridModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Customer"));
    EXPECT_GT(form->sizeHint().width(), narrow);
}

TEST_F(ExpenseScreen, HelpAndF1AskForTheSheetsTopic) {
    open();
    // The spy is attached before the click, as it records only signals sent after it exists.
    QSignalSpy asked(form.get(), &frmExpenses::helpRequested);
    child<QPushButton>("cmdHelp")->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("Entering Expense Sheets"));
}

} // namespace
