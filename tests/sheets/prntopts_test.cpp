/*
 * Follows the timesheet prints from the choice of print to the drawn page. The build functions
 * select stored lines into one work table, temp.rep_data, and return the number of rows; column()
 * reads a field back in stored order. Each build replaces the rows of the last, so a check must
 * come right after its own build. The prntopts dialog runs the same path with its questions,
 * answered here by queued expectations. The last test passes the rows to a SessionReport and
 * searches the text it draws.
 */
#include "platform/report/layoutfile.h"
#include "platform/report/sessionreport.h"
#include "screenprobe.h"
#include "sheetfixture.h"
#include "sheets/prntopts.h"
#include "sheets/timeshts.h"
#include "support/reportrecorder.h"

#include <QComboBox>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>

using namespace qv;
using qv::test::ymd;

namespace {

const QDate P = ymd(2003, 1, 17);   // a Friday: the period dates of the fixture's calendar
const QString NoRecords = QStringLiteral("There are no records in the current selection");

class TimePrints : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        s->setClock([] { return QDateTime(ymd(2003, 1, 20), QTime(9, 0)); });
        addStaff(QStringLiteral("AB"), {{"emp_inits", "A"}, {"emp_lname", "Other"}, {"emp_grade", "G1"}});
        addStaff(QStringLiteral("ABC"), {{"emp_lname", "Third"}});
    }
    // The fixed authorised value lets the weekly test see that the header's field reaches the
    // print rows.
    void header(const char* emp, const QDate& d) { add("time_pri", {{"emp_code", emp}, {"tim_wedate", d}, {"authorised", "JB"}}); }
    qint64 line(const char* emp, const QDate& d, QVariantMap row = {}) {
        // The two inserts come after the caller's fields, so the arguments win over an emp_code or
        // tim_wedate given in the map.
        row.insert("emp_code", emp);
        row.insert("tim_wedate", d);
        return add("time_sec", row);
    }
    QStringList column(const char* field) {
        QStringList out;
        QSqlQuery q = db().exec(QStringLiteral("SELECT %1 FROM temp.rep_data ORDER BY _recno").arg(QLatin1String(field)));
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    // Option 1 prints the sheet of period P, option 2 one employee's sheets between two dates,
    // option 3 everybody's. The combined test clears weekEnding itself after calling this.
    TimePrintChoice choice(int option, const char* emp, QDate from = {}, QDate to = {}) {
        return TimePrintChoice{option, QLatin1String(emp), P, from, to};
    }
};

TEST_F(TimePrints, DutyHoursAsATable) {
    // A finish at or before the start runs over midnight: 22:00 to 06:00 is 8 hours and 07:00 to
    // 07:00 is 24. One blank time counts as midnight, so 08:00 to blank is 16, but two empty times
    // give 0 and not 24. "08:3x" comes out as if it were 08:30.
    const struct {
        const char *start, *finish;
        double hours;
    } cases[] = {{"08:00", "17:30", 9.5}, {"22:00", "06:00", 8}, {"07:00", "07:00", 24}, {"", "", 0},
                 {"08:00", "", 16},       {"08:3x", "09:00", 0.5}, {"  :  ", "01:15", 1.25}};
    header("JB", P);
    add("project", {{"clt_code", "C1"}, {"prj_code", "PR"}, {"prj_desc", "Principal"}});
    int seq = 0;
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(dutyHours(QLatin1String(c.start), QLatin1String(c.finish)), c.hours) << c.start << "-" << c.finish;
        // Each line gets a later tim_dow than the one before, so the rows come back in the order
        // of the cases and can be compared by position.
        line("JB", P, {{"weekday", "Monday"}, {"prj_code", "PR"}, {"start_time", c.start}, {"end_time", c.finish},
                       {"tim_dow", P.addDays(++seq)}});
    }
    ASSERT_EQ(buildDailyPrint(*s, choice(1, "JB")), 7);
    QStringList want;
    for (const auto& c : cases) want << QString::number(c.hours);
    EXPECT_EQ(column("duty_hrs"), want);   // the work table's SQL agrees with the rule
}

TEST_F(TimePrints, WhichPrintTheConfigurationAsks) {
    EXPECT_EQ(timePrintFor(false, false), TimePrint::Weekly);
    EXPECT_EQ(timePrintFor(false, true), TimePrint::NotAvailable);
    EXPECT_EQ(timePrintFor(true, false), TimePrint::Daily);
    EXPECT_EQ(timePrintFor(true, true), TimePrint::Combined);
    // Sets the second flag alone, the combination with no print of its own, so start() ends in a
    // message.
    setConfig("rep_type", true);
    ui.expect(QStringLiteral("Report not yet available"), Button::Ok, QStringLiteral("Quorvella"), Icon::None);
    prntopts dialog(*s, QStringLiteral("JB"), P);
    dialog.start();
}

TEST_F(TimePrints, WeeklySelectionAndItsQuestions) {
    header("AB", P);
    header("ABC", P);
    header("AB", P.addDays(7));
    line("AB", P, {{"tim_seq", 2}, {"tim_mon", 1}, {"prj_code", "P2"}});
    line("AB", P, {{"tim_seq", 1}, {"tim_tue", 2}, {"prj_code", "P1"}});
    line("AB", P, {{"tim_seq", 3}, {"prj_code", "P0"}});                       // no hours
    line("AB", P, {{"tim_seq", 4}, {"tim_wed", -1}, {"prj_code", "PN"}});      // negative
    line("ABC", P, {{"tim_mon", 5}, {"prj_code", "X"}});                      // AB's prints never take ABC's
    line("AB", P.addDays(7), {{"tim_mon", 1}, {"prj_code", "P3"}});
    line("AB", P.addDays(14), {{"tim_mon", 1}, {"prj_code", "NH"}});           // no header
    line("ZZ", P, {{"tim_mon", 1}, {"prj_code", "NE"}});                       // no employee

    // Option 1 ignores the from and to dates, which point a week later here, and takes the four
    // lines of P.
    EXPECT_EQ(buildWeeklyPrint(*s, choice(1, "AB", P.addDays(7), P.addDays(7))), 4);   // the period, not the lists
    // Sorted by tim_seq, not by the order of insertion, in which P2 came first.
    EXPECT_EQ(column("prj_code"), (QStringList{"P1", "P2", "P0", "PN"}));
    EXPECT_FALSE(weeklyAllZero(*s));
    // Works on the rows just built and keeps those whose week adds up to more than zero, so P0
    // with no hours and PN with -1 both go.
    EXPECT_EQ(keepWeeklyRowsWithHours(*s), 2);
    EXPECT_EQ(column("prj_code"), (QStringList{"P1", "P2"}));
    EXPECT_EQ(column("emp_lname"), (QStringList{"Other", "Other"}));
    EXPECT_EQ(column("authorised"), (QStringList{"JB", "JB"}));

    // The dates are given backwards and are put in order first. The line of P + 14 stays out
    // because its period has no header.
    EXPECT_EQ(buildWeeklyPrint(*s, choice(2, "AB", P.addDays(14), P)), 5);   // swapped
    EXPECT_EQ(column("prj_code"), (QStringList{"P1", "P2", "P0", "PN", "P3"}));
    // Option 3 passes no employee and adds ABC's line to the five; ZZ's line still stays out.
    EXPECT_EQ(buildWeeklyPrint(*s, choice(3, "", P, P.addDays(14))), 6);
    EXPECT_EQ(column("emp_code"), (QStringList{"AB", "AB", "AB", "AB", "AB", "ABC"}));

    // through the dialog: no rows warn; all rows zero ask, Yes prints (Cancel here) and No nothing
    prntopts none(*s, QStringLiteral("JB"), P);
    ui.expect(NoRecords, Button::Ok, QStringLiteral("Quorvella Warning"), Icon::None);
    // JB has no sheet for P at this point, so the selection is empty and the warning is the sole
    // message.
    none.start();
    ui.verify();
    header("JB", P);
    line("JB", P, {{"prj_code", "Z1"}});
    const QString ask = QStringLiteral("No time has been recorded on this timesheet.\nPrint it anyway?");
    // A new dialog is made for each run, so no run depends on what the one before left behind.
    prntopts zero(*s, QStringLiteral("JB"), P);
    ui.expect(ask, Button::No, QStringLiteral("Quorvella"), Icon::Question, Button::Yes);
    zero.start();
    ui.verify();
    prntopts again(*s, QStringLiteral("JB"), P);
    ui.expect(ask, Button::Yes);
    // Has to be queued as well, since answering Yes leads on to the printer dialog.
    ui.expectPrint(false);
    again.start();
    ui.verify();
    // only negative hours: nothing is asked and an empty sheet goes to the printer
    db().exec(QStringLiteral("UPDATE data.time_sec SET tim_mon = -2 WHERE prj_code = 'Z1'"));
    ASSERT_EQ(buildWeeklyPrint(*s, choice(1, "JB")), 1);
    EXPECT_FALSE(weeklyAllZero(*s));
    EXPECT_EQ(keepWeeklyRowsWithHours(*s), 0);
}

TEST_F(TimePrints, DailyLeavesOutBlankDaysAndUnknownPrincipals) {
    header("JB", P);
    add("project", {{"clt_code", "C1"}, {"prj_code", "PR"}, {"prj_desc", "First stored"}});
    add("project", {{"clt_code", "C2"}, {"prj_code", "PR"}, {"prj_desc", "Second"}});
    line("JB", P, {{"weekday", "Tuesday"}, {"prj_code", "PR"}, {"tim_dow", P.addDays(-3)}});
    line("JB", P, {{"weekday", "Monday"}, {"prj_code", "PR"}, {"tim_dow", P.addDays(-4)}});
    line("JB", P, {{"weekday", ""}, {"prj_code", "PR"}, {"tim_dow", P.addDays(-2)}});
    line("JB", P, {{"weekday", "Friday"}, {"prj_code", "XX"}, {"tim_dow", P}});
    // The line with a blank weekday and the one whose project code is not stored are left out. The
    // code PR exists under two clients, and a plain join would have doubled each row.
    ASSERT_EQ(buildDailyPrint(*s, choice(1, "JB")), 2);   // a principal under two clients: one row
    // Ordered by tim_dow: Monday was added second but is dated a day earlier.
    EXPECT_EQ(column("weekday"), (QStringList{"Monday", "Tuesday"}));
    EXPECT_EQ(column("prj_desc"), (QStringList{"First stored", "First stored"}));
}

TEST_F(TimePrints, CombinedAttachesExpensesToTheirWeeks) {
    setConfig("cfg_style", QStringLiteral("Week Commencing"));
    const QDate Q = P.addDays(7), R = P.addDays(14);
    line("AB", P, {{"weekday", "Sunday"}, {"act_code", "A1"}});
    line("AB", P, {{"weekday", "Monday"}, {"act_code", "A2"}});
    line("AB", P, {{"weekday", ""}, {"act_code", "A3"}});
    line("AB", P, {{"weekday", "Friday"}, {"act_code", "A0"}});
    line("AB", Q, {{"weekday", "Friday"}, {"act_code", "A4"}});
    line("ABC", P, {{"weekday", "Monday"}, {"act_code", "X"}});
    // exp_medate is two weeks after P while exp_date lies within P's week, which shows that
    // exp_date decides where an expense goes.
    add("expn_sec", {{"emp_code", "AB"}, {"exp_medate", ymd(2003, 1, 31)}, {"exp_date", P.addDays(6)}, {"exp_descr", "in P"},
                     {"exp_net", 5}});
    add("expn_sec", {{"emp_code", "AB"}, {"exp_medate", Q}, {"exp_date", P.addDays(7)}, {"exp_descr", "in Q"}});
    // No time line exists for the week of R, so this expense finds no period to attach to.
    add("expn_sec", {{"emp_code", "AB"}, {"exp_medate", R}, {"exp_date", R}, {"exp_descr", "no week"}});
    TimePrintChoice c = choice(2, "AB", P, R.addDays(6));
    // With weekEnding false a period runs from its own date to six days later: P covers 17 to 23
    // January and Q begins on the 24th.
    c.weekEnding = false;
    // Five time lines of AB and three expenses; ABC's line is not taken.
    ASSERT_EQ(buildCombinedPrint(*s, c), 8);
    // the unattached expense keeps today, which sorts it between the two weeks
    EXPECT_EQ(column("rep_type"), (QStringList{"A", "A", "A", "A", "B", "B", "A", "B"}));
    EXPECT_EQ(column("act_code").mid(0, 4), (QStringList{"A3", "A2", "A0", "A1"}));   // blank day first, then Monday..Sunday
    EXPECT_EQ(column("comments"), (QStringList{"", "", "", "", "in P", "no week", "", "in Q"}));
    EXPECT_EQ(column("tim_wedate").at(4), P.toString(Qt::ISODate));   // P + 6 belongs to P
    EXPECT_EQ(column("tim_wedate").at(5), ymd(2003, 1, 20).toString(Qt::ISODate));   // no week: today
    EXPECT_EQ(column("tim_wedate").at(7), Q.toString(Qt::ISODate));   // P + 7 to the next period
    EXPECT_EQ(column("emp_name").at(0), QStringLiteral("A Other"));
    // The day number does the sorting: 0 for a blank day, 1 for Monday, 5 for Friday and 7 for
    // Sunday.
    EXPECT_EQ(column("dayno").mid(0, 4), (QStringList{"0", "1", "5", "7"}));

    // the current sheet takes the expenses of its own week only
    TimePrintChoice current = choice(1, "AB");
    current.weekEnding = false;
    // P's four time lines and the expense of P + 6; the one of P + 7 already belongs to the next
    // week.
    ASSERT_EQ(buildCombinedPrint(*s, current), 5);
    EXPECT_EQ(column("comments").last(), QStringLiteral("in P"));
}

TEST_F(TimePrints, DialogListsAndHelp) {
    // Cleared before the dialog is constructed, since the third option's state is checked without
    // any further call.
    s->AllowViewAll = false;
    prntopts dialog(*s, QStringLiteral("AB"), P);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Printing Options"));
    EXPECT_EQ(dialog.findChild<QRadioButton*>(QStringLiteral("Option2"))->text(), QStringLiteral("All Timesheets For Other"));
    EXPECT_FALSE(dialog.findChild<QRadioButton*>(QStringLiteral("Option3"))->isEnabled());
    auto* from = dialog.findChild<QComboBox*>(QStringLiteral("cboFromDate"));
    EXPECT_FALSE(from->isEnabled());
    // The list opens on the period the dialog was given, not on its first entry.
    EXPECT_EQ(from->currentText(), QStringLiteral("17/01/2003"));
    EXPECT_EQ(from->itemText(0), QStringLiteral("03/01/2003"));       // cfg_first, then each week
    // 20 January plus 56 days is 17 March, and the last Friday before that is the 14th.
    EXPECT_EQ(from->itemText(from->count() - 1), QStringLiteral("14/03/2003"));   // before today + 56 days
    // Text can be set from code although the box is disabled for the user; fromDate() reads it
    // back as day, month, year.
    from->setEditText(QStringLiteral("24/01/2003"));
    EXPECT_EQ(dialog.fromDate(), P.addDays(7));
    QSignalSpy help(&dialog, &prntopts::helpRequested);
    dialog.findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
    // value() gives an empty default when no signal was recorded, so a missing signal fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(help.value(0).value(0).toString(), QStringLiteral("Printing Timesheets"));
}

TEST_F(TimePrints, DeliveredLayoutsPrintTheirRows) {
    // Compares each layout built in code with its file in the program folder, so a change to one
    // has to be made in the other too.
    for (const ReportLayout& l : deliveredSheetLayouts())
        EXPECT_EQ(LayoutFile::load(s->programFolder, l.name), l) << qPrintable(l.name);
    header("AB", P);
    add("client", {{"clt_code", "C1"}, {"clt_name", "Acme"}});
    add("project", {{"clt_code", "C1"}, {"prj_code", "P1"}, {"prj_desc", "Works"}});
    line("AB", P, {{"clt_code", "C1"}, {"prj_code", "P1"}, {"tim_mon", 2}, {"tim_fri", 1.5}, {"tim_notes", "Site visit"}});
    // Has neither a client nor a stored project, and must still be printed.
    line("AB", P, {{"prj_code", "P2"}, {"tim_tue", 4}});
    ASSERT_EQ(buildWeeklyPrint(*s, choice(1, "AB")), 2);
    // Opened after the build has filled the table, and set to the first row before the report
    // reads it.
    Alias& rows = s->openAlias(QStringLiteral("rep_data"));
    rows.goTop();
    const ReportLayout layout = weeklyTimesheetLayout();
    SessionReport report(*s, layout, rows);
    // Paging and drawing get a recorder each, so that anything drawn while paging cannot end up in
    // the text searched below.
    test::ReportRecorder sizing(report.renderer().pageSize());
    ASSERT_EQ(report.renderer().paginate(sizing), 1);
    test::ReportRecorder rec(report.renderer().pageSize());
    QPainter p(&rec);
    report.renderer().renderPage(p, 1);
    // Painting is ended before the recorded lines are read.
    p.end();
    const QString page = rec.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(page.contains(QStringLiteral("A Other  (AB)"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("Sat")) && page.contains(QStringLiteral("Fri"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("Site visit"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("C1 Acme")) && page.contains(QStringLiteral("P1 Works"))) << qPrintable(page);
    // 2 and 1.5 from the first line and 4 from the second, so the total spans both rows.
    EXPECT_TRUE(page.contains(QStringLiteral("7.50"))) << qPrintable(page);   // the week's total
}

} // namespace
