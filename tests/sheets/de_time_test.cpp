// The daily timesheet: its periods, the time check, the sheet made in one write with
// its seven days, and the screen as a driver and a manager use it.
#include "platform/ui/grid.h"
#include "sheets/daily.h"
#include "sheets/de_time.h"
#include "dailyformfixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>

using namespace qv;
using qv::test::ymd;

namespace {

// Pins down how far the period list runs and which entry is picked as current. Week Ending takes
// the first Friday on or after today; Week Commencing takes the last Monday strictly before today,
// so on Monday 20 January the answer is still the 13th. A today before the first period falls
// forward to that first period.
TEST(DailyPeriods, ListAndCurrentPeriod) {
    const PeriodCalendar fridays(ymd(2003, 1, 3), PeriodStyle::WeekEnding, 0);
    const PeriodCalendar mondays(ymd(2003, 1, 6), PeriodStyle::WeekCommencing, 0);
    const struct {
        const char* what;
        const PeriodCalendar& cal;
        // today is the input; current and last are the expected answers. The last period must lie
        // before today + 7: from Friday the 17th, the 24th is exactly seven days on and stays out,
        // while from Saturday the 18th it is six days on and comes in.
        QDate today, current, last;
    } cases[] = {
        {"Week Ending on a Friday: that Friday", fridays, ymd(2003, 1, 17), ymd(2003, 1, 17), ymd(2003, 1, 17)},
        {"Week Ending on the Saturday after: the next Friday", fridays, ymd(2003, 1, 18), ymd(2003, 1, 24),
         ymd(2003, 1, 24)},
        {"Week Commencing on a Monday: the Monday before", mondays, ymd(2003, 1, 20), ymd(2003, 1, 13),
         ymd(2003, 1, 20)},
        {"Week Commencing on the Tuesday: the day before", mondays, ymd(2003, 1, 21), ymd(2003, 1, 20),
         ymd(2003, 1, 27)},
        {"today before the first period: the first", fridays, ymd(2003, 1, 1), ymd(2003, 1, 3), ymd(2003, 1, 3)},
    };
    for (const auto& c : cases) {
        const DailyPeriods p = dailyPeriods(c.cal, c.today);
        // Stops the test on an empty list, because first() and last() below need at least one
        // element.
        ASSERT_FALSE(p.dates.isEmpty()) << c.what;
        EXPECT_EQ(p.current, c.current) << c.what;
        EXPECT_EQ(p.dates.first(), c.cal.first()) << c.what;
        EXPECT_EQ(p.dates.last(), c.last) << c.what;   // earlier than today + 7
        // Neighbouring entries must be exactly a week apart, which rules out gaps, duplicates and
        // a wrong sort order in one check.
        for (int i = 1; i < p.dates.size(); ++i) EXPECT_EQ(p.dates.at(i - 1).daysTo(p.dates.at(i)), 7) << c.what;
    }
    // the horizon grows by a week for each week of look-ahead
    EXPECT_EQ(dailyPeriods(PeriodCalendar(ymd(2003, 1, 3), PeriodStyle::WeekEnding, 4), ymd(2003, 1, 17)).dates.last(),
              ymd(2003, 2, 14));
    // a first period beyond the horizon, or none: no list
    EXPECT_TRUE(dailyPeriods(PeriodCalendar(ymd(2003, 3, 7), PeriodStyle::WeekEnding, 0), ymd(2003, 1, 17)).dates.isEmpty());
    // A default-built calendar has no first period. The answer must be an empty list, which
    // callers have to test for before using it.
    EXPECT_TRUE(dailyPeriods(PeriodCalendar(), ymd(2003, 1, 17)).dates.isEmpty());
}

// testtime decides whether an entry is accepted and normalTime gives the text to store. A blank
// entry, with or without the colon of the mask, passes and is stored as an empty string. Short
// parts are padded on the left, so 7:3 becomes 07:03 and not 07:30, and a space inside the hour is
// dropped.
TEST(DailyRules, TimeCheck) {
    const struct {
        const char* time;
        bool passes;
        const char* stored;
    } cases[] = {{"23:59", true, "23:59"}, {"", true, ""},        {"  :  ", true, ""},     {"00:00", true, "00:00"},
                 {"7:3", true, "07:03"},   {"24:00", false, ""},  {"12:60", false, ""},  {"99:99", false, ""},
                 {"7 :30", true, "07:30"}};
    for (const auto& c : cases) {
        EXPECT_EQ(testtime(QLatin1String(c.time)), c.passes) << c.time;
        // The stored form is compared for accepted times alone; the empty text beside a rejected
        // time in the table is a filler.
        if (c.passes) {
            EXPECT_EQ(normalTime(QLatin1String(c.time)), QLatin1String(c.stored)) << c.time;
        }
    }
}

class DailySheetRules : public test::SheetFixture {};

// Runs the same creation under both week styles. The period date is identical in both passes, but
// it closes the week in one and opens it in the other, so the seven dates differ.
TEST_F(DailySheetRules, ANewSheetHasItsSevenDaysInOneWrite) {
    // These two employee columns are what dailyDefaults hands on, and they must turn up on every
    // one of the seven lines below.
    db().exec("UPDATE data.employee SET emp_client = 'ABC', emp_proj = 'P1' WHERE emp_code = 'JB'");
    for (const PeriodStyle style : {PeriodStyle::WeekEnding, PeriodStyle::WeekCommencing}) {
        const QDate period = ymd(2003, 1, 17);
        // 3 January 2003 is a Friday and the 17th is two weeks later, so the date is a valid
        // period under either style.
        const PeriodCalendar cal(ymd(2003, 1, 3), style, 0);
        // Both tables are emptied for each pass; otherwise the second style would find the sheet
        // of the first and created would be false.
        db().exec("DELETE FROM data.time_pri");
        db().exec("DELETE FROM data.time_sec");
        // With the last argument false the call is a pure lookup: a missing sheet gives header 0
        // and no row is written.
        EXPECT_EQ(findOrCreateDailyTimesheet(*s, cal, "JB", period, dailyDefaults(db(), "JB"), false).header, 0);
        EXPECT_EQ(count("time_pri"), 0);
        const DailySheet made = findOrCreateDailyTimesheet(*s, cal, "JB", period, dailyDefaults(db(), "JB"), true);
        EXPECT_TRUE(made.created);
        // a second opening finds it: one header, seven lines
        const DailySheet again = findOrCreateDailyTimesheet(*s, cal, "jb ", period, dailyDefaults(db(), "JB"), true);
        // The second call passes the code in lower case with a trailing space. It must still match
        // JB, or the same employee would get two sheets for one period.
        EXPECT_FALSE(again.created);
        EXPECT_EQ(again.header, made.header);
        EXPECT_EQ(count("time_pri"), 1);
        const QList<QVariantMap> l = lines("JB", period);
        ASSERT_EQ(l.size(), 7);
        // Week Ending counts back six days, from Friday the 17th to Saturday the 11th; Week
        // Commencing starts on the 17th itself.
        const QDate first = style == PeriodStyle::WeekEnding ? period.addDays(-6) : period;
        for (int n = 0; n < 7; ++n) {
            EXPECT_EQ(l[n].value("tim_dow").toDate(), first.addDays(n));
            EXPECT_EQ(l[n].value("weekday").toString(), dayName(first.addDays(n)));
            EXPECT_EQ(l[n].value("clt_code").toString(), "ABC");
            EXPECT_EQ(l[n].value("prj_code").toString(), "P1");
            // These hour columns must read as zero on a new daily line, although the day itself is
            // held in tim_dow.
            for (const char* weekly : {"tim_mon", "tim_fri", "tim_tothrs"}) EXPECT_EQ(l[n].value(weekly).toDouble(), 0);
        }
        EXPECT_EQ(l[0].value("weekday").toString(), style == PeriodStyle::WeekEnding ? "Saturday" : "Friday");
    }
}

// AB is a prefix of ABC, so a loose match on the employee code would also mark the second sheet.
// The counts for ABC below would show that.
TEST_F(DailySheetRules, AuthoriseMarksTheSheetOfThatEmployeeOnly) {
    // A fixed clock makes the completion date predictable: tim_comdat must become 20 January, the
    // day of authorising and not the period date.
    s->setClock([] { return QDateTime(ymd(2003, 1, 20), QTime(9, 0)); });
    const QDate period = ymd(2003, 1, 17);
    const PeriodCalendar cal(ymd(2003, 1, 3), PeriodStyle::WeekEnding, 0);
    // Empty defaults are enough here, since the test looks at the authorisation columns and not at
    // client or project.
    const qint64 ab = findOrCreateDailyTimesheet(*s, cal, "AB", period, {}, true).header;
    findOrCreateDailyTimesheet(*s, cal, "ABC", period, {}, true);
    s->main_user = "MGR";
    authoriseDailyTimesheet(*s, ab, true);
    EXPECT_TRUE(dailyAuthorised(db(), ab));
    EXPECT_EQ(row("time_pri", ab).value("authorised").toString(), "MGR");
    EXPECT_EQ(row("time_pri", ab).value("tim_comdat").toDate(), ymd(2003, 1, 20));
    // The mark is kept on the header and repeated on all seven lines, so both tables have to
    // change together.
    EXPECT_EQ(count("time_sec", "emp_code = 'AB' AND tim_complt = 'C'"), 7);
    EXPECT_EQ(count("time_sec", "emp_code = 'ABC' AND tim_complt = 'C'"), 0);
    EXPECT_EQ(count("time_pri", "emp_code = 'ABC' AND tim_complt = 'C'"), 0);
    // Reopening has to undo everything that authorising wrote: the name, the date and the mark on
    // the lines.
    authoriseDailyTimesheet(*s, ab, false);
    EXPECT_FALSE(dailyAuthorised(db(), ab));
    EXPECT_EQ(row("time_pri", ab).value("authorised").toString(), "");
    EXPECT_FALSE(row("time_pri", ab).value("tim_comdat").toDate().isValid());
    EXPECT_EQ(count("time_sec", "tim_complt = 'C'"), 0);
}

// ---- the screen -------------------------------------------------------------------

const QDate Today = ymd(2003, 1, 15);   // the current period is Friday 17 January
// The Friday on or after Today, hence the period the screen is expected to open on.
const QDate P0 = ymd(2003, 1, 17);

// Fixture for the tests that drive the real form. Staff, projects, rights and clock are prepared
// in SetUp, and each test calls open() itself, so it can still change rights or configuration
// beforehand.
class DailyScreen : public test::DailyFormFixture<DeTime> {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        // The form derives its current period from this clock, so it has to be set before open().
        s->setClock([] { return QDateTime(Today, QTime(9, 0)); });
        setConfig("cfg_start", "Friday");
        addStaff("AB", {{"emp_lname", "Able"}, {"emp_client", "C1"}, {"emp_proj", "P1"}});
        // P1 exists under both C1 and C2, so a project code alone does not identify a row. The
        // three rows also differ in prj_active, and all of them are expected in the principal
        // list.
        db().exec("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES "
                  "('C1','P1','Haulage','A'), ('C2','P1','Removals','C'), ('C1','P2','Coaches','I')");
        s->AllowPost = s->AllowViewAll = true;
    }
    QString shown(int row, const char* col) { return cell(row, col).data().toString(); }
    // Gives null when no cell is being edited and also when the editor is another widget, such as
    // the combo box of the Principal column.
    QLineEdit* editor() { return qobject_cast<QLineEdit*>(grid().cellEditor()); }
    // Reads the record from the table and not from the grid model, so a check through it proves
    // that the value was written. The this-> is needed because the parameter hides the row()
    // method.
    QVariantMap line(int row) { return this->row("time_sec", grid().gridModel().recnoAt(row)); }
};

// The user's own missing sheet is made silently on opening, while that of another employee needs a
// Yes. Both answers are played through, one after the other.
TEST_F(DailyScreen, OpensOnTheUsersOwnNewSheetAndAsksForAnothersSheet) {
    open();
    EXPECT_EQ(ui.waits, QStringList{"Loading timesheet module ...."});
    EXPECT_EQ(form->windowTitle(), "Daily Timesheet");
    EXPECT_EQ(form->currentEmployee(), "JB");
    EXPECT_EQ(form->currentPeriod(), P0);
    EXPECT_EQ(child<QLabel>("lblEmployeeName")->text(), "J Bloggs");
    EXPECT_EQ(child<QLabel>("lblWeekType")->text(), "Week Ending Friday");
    EXPECT_EQ(grid().gridModel().rowCount(), 7);   // made without a question
    EXPECT_EQ(shown(0, "Day"), "Saturday");
    EXPECT_EQ(child<QComboBox>("cboEmployee")->count(), 3);   // AB, ADMIN, JB in code order
    EXPECT_EQ(child<QComboBox>("cboEmployee")->itemText(0), "AB  Able");
    EXPECT_EQ(child<QComboBox>("cboEmployee")->currentText(), "JB  Bloggs");

    // another employee's missing sheet: only after Yes
    const QString question = "No timesheets exist for Able\nfor Week Ending Friday 17/01/2003\nCreate a timesheet now?";
    // The expected question and its answer are registered before the call that raises it.
    ui.expect(question, Button::No, QString("Harnwick Message"), Icon::Question, Button::Yes);
    form->chooseEmployee("AB");
    // After No the screen shows an empty state: header 0, no lines, nothing in the table, and the
    // editing controls switched off.
    EXPECT_EQ(form->header(), 0);
    EXPECT_EQ(grid().gridModel().rowCount(), 0);
    EXPECT_EQ(count("time_pri", "emp_code = 'AB'"), 0);
    for (const char* b : {"cmdInsert", "cmdDelete", "cmdPostIt"}) EXPECT_FALSE(child(b)->isEnabled()) << b;
    EXPECT_FALSE(child<QLineEdit>("txtUDT2")->isEnabled());
    ui.expect(question, Button::Yes, QString("Harnwick Message"), Icon::Question, Button::Yes);
    // Choosing the same period again repeats the lookup, so the question comes back and can now be
    // answered with Yes.
    form->choosePeriod(P0);
    ASSERT_NE(form->header(), 0);
    EXPECT_EQ(grid().gridModel().rowCount(), 7);
    EXPECT_EQ(line(0).value("clt_code").toString(), "C1");   // AB's defaults
    EXPECT_EQ(line(0).value("prj_code").toString(), "P1");
    for (const char* b : {"cmdInsert", "cmdDelete", "cmdPostIt"}) EXPECT_TRUE(child(b)->isEnabled()) << b;
}

// Both rights are taken away together before the form opens, so this test does not show which
// right governs which control.
TEST_F(DailyScreen, RightsDecideTheEmployeeListAndTheAuthoriseButton) {
    s->AllowPost = s->AllowViewAll = false;
    open();
    EXPECT_FALSE(child<QComboBox>("cboEmployee")->isEnabled());
    // isVisibleTo asks whether the button would show if the form did, so the result does not
    // depend on the form being on screen.
    EXPECT_FALSE(child("cmdPostIt")->isVisibleTo(form.get()));
}

// One long pass over the cell editors, the header boxes and the row buttons. The steps build on
// each other: they share one sheet, and the row counts at the end rely on nothing having been
// added before.
TEST_F(DailyScreen, TheDutyCellsAndTheVehicleBoxes) {
    open();
    // a time is checked when left: 24:00 keeps the cursor, 07:30 is stored as five characters
    grid().setFocus();
    grid().setCurrentIndex(cell(0, "Start"));
    // The editor appears while events are processed, so it can be fetched only after this call.
    QCoreApplication::processEvents();
    ASSERT_NE(editor(), nullptr);
    ui.expect("Invalid time - please reenter data", Button::Ok, QString("Harnwick - Data Entry Error"), Icon::Stop);
    // Only the digits are typed; the colon shows up in the stored value 07:30 further down.
    QTest::keyClicks(editor(), "2400");
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    // Confirms that the error message has already appeared, before the second attempt starts.
    ui.verify();
    EXPECT_EQ(grid().currentIndex(), cell(0, "Start"));
    // The new digits go into the same cell without clearing it first, so the rejected text must
    // not get in their way.
    QTest::keyClicks(editor(), "0730");
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(line(0).value("start_time").toString(), "07:30");
    EXPECT_EQ(grid().currentIndex(), cell(0, "Pickup"));
    // hours are stored as typed; nothing turns times into hours
    grid().setCurrentIndex(cell(0, "Driving"));
    QCoreApplication::processEvents();
    QTest::keyClicks(editor(), "6.5");
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(line(0).value("drv_hrs").toDouble(), 6.5);
    EXPECT_DOUBLE_EQ(line(0).value("tim_tothrs").toDouble(), 0);

    // the service cell steps blank, S, H, BH and round again
    grid().setCurrentIndex(cell(0, "Service"));
    QStringList seen;
    for (int n = 0; n < 5; ++n) {
        // The key is sent to the grid itself and not to an editor. The line is read back after
        // every press, so each step must be saved at once.
        QTest::keyClick(&grid(), Qt::Key_Space);
        seen << line(0).value("user_str3").toString();
    }
    EXPECT_EQ(seen, QStringList({"S", "H", "BH", "", "S"}));

    // the principal list: every project with its description; the chosen row's client
    const QList<ListRow> principals = dailyPrincipals(db());
    ASSERT_EQ(principals.size(), 3);
    EXPECT_EQ(principals[1].client, "C2");
    grid().setCurrentIndex(cell(1, "Principal"));
    QCoreApplication::processEvents();
    auto* list = qobject_cast<QComboBox*>(grid().cellEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(1), "P1  Removals");
    // The choice is made by position because the code P1 occurs twice. Row 1 belongs to C2, and
    // the line must take that client together with the project.
    list->setCurrentIndex(1);
    QTest::keyClick(list, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(line(1).value("prj_code").toString(), "P1");
    EXPECT_EQ(line(1).value("clt_code").toString(), "C2");

    // the vehicle boxes write the header when left
    auto* reg = child<QLineEdit>("txtUDT2");
    // Moving the focus is what triggers the write: each box is saved when the next one gets the
    // focus.
    reg->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(reg, "ab12cde");
    child<QLineEdit>("txtUDN1")->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(child<QLineEdit>("txtUDN1"), "120500");
    child<QLineEdit>("txtUDN3")->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(child<QLineEdit>("txtUDN3"), "45.5");
    // Going back to the first box makes txtUDN3 lose the focus; without this its 45.5 would still
    // be unsaved when the header is read.
    reg->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QVariantMap header = row("time_pri", form->header());
    // The registration is typed in lower case and stored in capitals.
    EXPECT_EQ(header.value("user_str2").toString(), "AB12CDE");
    EXPECT_EQ(header.value("user_num1").toLongLong(), 120500);
    EXPECT_DOUBLE_EQ(header.value("user_num3").toDouble(), 45.5);
    EXPECT_EQ(child<QLineEdit>("txtUDN3")->text(), "45.50");

    // Insert Row: a blank day and date with the defaults, the cursor in its Day cell
    child("cmdInsert")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(grid().gridModel().rowCount(), 8);
    // The new line is the eighth, so its row index is 7, and it becomes the current one. The
    // delete below relies on that and takes this line away again.
    EXPECT_EQ(grid().currentIndex(), cell(7, "Day"));
    EXPECT_EQ(line(7).value("weekday").toString(), "");
    EXPECT_FALSE(line(7).value("tim_dow").toDate().isValid());
    EXPECT_EQ(line(7).value("prj_code").toString(), "");   // JB has no defaults
    // Delete Row removes the current line
    child("cmdDelete")->click();
    EXPECT_EQ(grid().gridModel().rowCount(), 7);
    EXPECT_EQ(count("time_sec"), 7);
}

// The captions of the button come from the vocabulary and can be any words, so the form must know
// its state from the data and not from the text on the button.
TEST_F(DailyScreen, AuthoriseAndReopenWhateverTheTerms) {
    const std::pair<const char*, const char*> terms[] = {
        {"Authorise", "Re-open"}, {"Authorise", "De-Authorise"}, {"Approve", "Withdraw"}};
    for (auto [authorise, reopen] : terms) {
        SCOPED_TRACE(reopen);
        db().exec("UPDATE data.vocab SET voc_curr = ? WHERE _recno = 15", {QString::fromLatin1(authorise)});
        db().exec("UPDATE data.vocab SET voc_curr = ? WHERE _recno = 16", {QString::fromLatin1(reopen)});
        // The vocabulary is changed in the table first and opendata run afterwards, so that the
        // form opened below shows the new words.
        opendata(*s);
        s->main_user = "JB";
        s->AllowPost = s->AllowViewAll = true;
        open();
        QPushButton* cmd = child("cmdPostIt");
        // The ampersand is Qt's marker for the shortcut letter and is part of the text.
        EXPECT_EQ(cmd->text(), QStringLiteral("&") + QLatin1String(authorise));
        // Row 3 is chosen, and not the first, so that a jump back to the top after authorising
        // would be noticed.
        grid().setCurrentIndex(cell(3, "Date"));
        cmd->click();
        EXPECT_TRUE(form->authorised());
        EXPECT_EQ(count("time_sec", "emp_code = 'JB' AND tim_complt = 'C'"), 7);
        EXPECT_EQ(cmd->text(), QStringLiteral("&") + QLatin1String(reopen));
        EXPECT_EQ(grid().currentIndex().row(), 3);   // the current line stays
        // An authorised sheet is locked in three ways: cells lose the editable flag, the boxes
        // turn read-only and the row buttons are disabled.
        EXPECT_FALSE(grid().gridModel().flags(cell(0, "Start")) & Qt::ItemIsEditable);
        EXPECT_TRUE(child<QLineEdit>("txtUDT2")->isReadOnly());
        for (const char* b : {"cmdInsert", "cmdDelete"}) EXPECT_FALSE(child(b)->isEnabled()) << b;
        EXPECT_EQ(cell(0, "Date").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        // The same button now reverses the action, and the editing controls must come back with
        // it.
        cmd->click();
        EXPECT_FALSE(form->authorised());
        EXPECT_EQ(count("time_sec", "tim_complt = 'C'"), 0);
        EXPECT_EQ(cmd->text(), QStringLiteral("&") + QLatin1String(authorise));
        EXPECT_TRUE(grid().gridModel().flags(cell(0, "Start")) & Qt::ItemIsEditable);
        for (const char* b : {"cmdInsert", "cmdDelete"}) EXPECT_TRUE(child(b)->isEnabled()) << b;
        // The form goes before its rows are deleted, so no open screen refers to them. The next
        // pass then starts with a newly made sheet of seven lines.
        form.reset();
        db().exec("DELETE FROM data.time_pri");
        db().exec("DELETE FROM data.time_sec");
    }
}

// With Today at 15 January the list ends before the 22nd, so a first period of 6 June leaves it
// empty. start() must report this and return false.
TEST_F(DailyScreen, NoPeriodNoScreen) {
    setConfig("cfg_first", ymd(2003, 6, 6));
    // The form is built directly here, because the result of start() is what the test wants to
    // see.
    auto f = std::make_unique<DeTime>(*s);
    ui.expect("There is no period to show: the first period date of the configuration, 06/06/2003, lies beyond "
              "the periods that can be entered yet.",
              Button::Ok, QString("Quorvella"), Icon::Stop);
    EXPECT_FALSE(f->start());
}

} // namespace

TEST_F(DailyScreen, PrintOpensThePrintingOptionsForTheSheetShown) {
    open();
    ASSERT_TRUE(child("cmdPrint")->isEnabled());
    QString title, second;
    // The callback runs while the dialog is open, so the texts are copied out there and compared
    // later. Returning Rejected closes the dialog without going on to print.
    ui.expectDialog([&](QDialog& d) {
        title = d.windowTitle();
        second = d.findChild<QRadioButton*>(QStringLiteral("Option2"))->text();
        return int(QDialog::Rejected);
    });
    child("cmdPrint")->click();
    EXPECT_EQ(title, "Printing Options");
    EXPECT_EQ(second, "All Timesheets For Bloggs");
}
