// The client enquiry: what Start selects into time_rep and expn_rep, the week list,
// the selection screen's boxes and message, the result screen's heading, grids and
// totals, the print table rep_data with its delivered layout, and the two mends (no
// reopening of the database, day-rated lines charged by their days).
#include "platform/desktop/helpviewer.h"
#include "platform/report/layoutfile.h"
#include "platform/report/sessionreport.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "reports/hw_query.h"
#include "reports/hw_query_range.h"
#include "reportfixture.h"
#include "sheets/timesheet_rules.h"
#include "support/reportrecorder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace qv;

namespace {

// Three Fridays in a row, in step with the first period date 2026-01-02 set in SetUp.
const QDate W1{2026, 1, 9}, W2{2026, 1, 16}, W3{2026, 1, 23};

// Gives every test the same small set of codes, with overlaps that the selection must keep apart:
// P1 begins the code P10 and exists under two clients, and DES is both an activity of ACME's P1
// and a global one.
struct Enquiry : test::ReportFixture {
    void SetUp() override {
        ReportFixture::SetUp();
        config(QStringLiteral("cfg_first = '2026-01-02', cfg_style = 'Week Ending', show_act = 1, show_sub = 1"));
        staff(QStringLiteral("AB"), QStringLiteral("A"), QStringLiteral("Brown"));
        staff(QStringLiteral("CD"), QStringLiteral(""), QStringLiteral("Dee"));
        sql(QStringLiteral("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('ACME', 'Acme Ltd', 1), "
                           "('OLD', 'Old Co', 0), ('XYZ', 'Xyz plc', 1)"));
        sql(QStringLiteral("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES "
                           "('ACME', 'P1', 'Works', 'A'), ('ACME', 'P10', 'More works', 'C'), ('XYZ', 'P1', 'Theirs', 'A')"));
        sql(QStringLiteral("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_global, act_ref) VALUES "
                           "('ACME', 'P1', 'DES', 'Design', 0, 1), ('', '', 'DES', 'Global design', 1, 2), "
                           "('', '', 'GEN', 'General', 1, 3), ('ACME', 'P10', 'BLD', 'Build', 0, 4)"));
        sql(QStringLiteral("INSERT INTO data.stages (act_code, act_desc) VALUES ('S1', 'Stage one'), ('S2', 'Stage two')"));
    }
    // A time line labelled by tim_seq.
    void time(int label, const QString& clt, const QString& prj, const QString& act, const QString& sub, const QDate& wk,
              const QString& emp = QStringLiteral("AB"), double hours = 1, const QString& more = {}) {
        // The hours go into both tim_mon and tim_tothrs. The rates are fixed at 10 and 4, so a
        // line of 3 hours is charged 30 and costs 12 unless the extra settings change it.
        sql(QStringLiteral("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, sub_act, "
                           "tim_mon, tim_tothrs, tim_seq, tim_chg, tim_cst) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 10, 4)"),
            {emp, wk.toString(Qt::ISODate), clt, prj, act, sub, hours, hours, label});
        // The extra settings are SQL text, not bound values, and apply to the line just inserted,
        // found as the highest _recno.
        if (!more.isEmpty())
            sql(QStringLiteral("UPDATE data.time_sec SET %1 WHERE _recno = (SELECT MAX(_recno) FROM data.time_sec)").arg(more));
    }
    void expense(const QString& descr, const QString& clt, const QString& prj, const QString& act, const QString& sub,
                 const QDate& d, const QString& emp = QStringLiteral("AB"), double net = 10) {
        // The one date is stored as both exp_medate and exp_date, so a test cannot tell from these
        // lines which of the two is used.
        sql(QStringLiteral("INSERT INTO data.expn_sec (emp_code, exp_medate, clt_code, prj_code, act_code, sub_act, "
                           "exp_date, exp_descr, exp_net) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {emp, d.toString(Qt::ISODate), clt, prj, act, sub, d.toString(Qt::ISODate), descr, net});
    }
    QStringList labels() { return rows(QStringLiteral("time_rep"), QStringLiteral("tim_seq")); }
};

// The client is fixed as ACME. Whether all dates are taken depends on the from date alone, so a
// test that gives from must give to as well.
EnquirySelection pick(const char* prj, const char* act, const char* sub, QDate from = {}, QDate to = {}) {
    EnquirySelection sel;
    sel.client = QStringLiteral("ACME");
    sel.project = QLatin1String(prj);
    sel.activity = QLatin1String(act);
    sel.subActivity = QLatin1String(sub);
    sel.allDates = !from.isValid();
    sel.from = from;
    sel.to = to;
    return sel;
}

} // namespace

TEST_F(Enquiry, SelectionOfTheClientsLines) {
    time(1, "ACME", "P1", "DES", "S1", W1);
    time(2, "ACME", "P1", "GEN", "", W2);
    time(3, "ACME", "P10", "DES", "", W3);
    time(4, "XYZ", "P1", "DES", "", W1);
    time(5, "ACME", "P1", "DES", "S2", W2);
    expense("one", "ACME", "P1", "DES", "S1", W1);
    expense("two", "ACME", "P10", "BLD", "", W3);
    const struct {
        const char* what;
        EnquirySelection sel;
        QStringList time;
        QStringList expenses;
    } cases[] = {
        {"no project: every line of the client, whatever activity", pick("", "DES", "S1"), {"1", "5", "2", "3"}, {"one", "two"}},
        {"project, not the one its code begins", pick("P1", "", ""), {"1", "5", "2"}, {"one"}},
        {"project and activity", pick("P1", "DES", ""), {"1", "5"}, {"one"}},
        {"project, activity and sub-activity", pick("P1", "DES", "S1"), {"1"}, {"one"}},
        {"a sub-activity without an activity", pick("P1", "", "S2"), {"1", "5", "2"}, {"one"}},
        {"a range inclusive at both ends", pick("", "", "", W1, W2), {"1", "5", "2"}, {"one"}},
        {"one week", pick("", "", "", W3, W3), {"3"}, {"two"}},
        {"From after To", pick("", "", "", W3, W1), {}, {}},
    };
    // Both tables are built again for each case over those of the case before, so rows left behind
    // would show up as extra labels.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        buildTimeRep(*s, c.sel);
        buildExpnRep(*s, c.sel);
        EXPECT_EQ(labels(), c.time);
        EXPECT_EQ(rows(QStringLiteral("expn_rep"), QStringLiteral("exp_descr")), c.expenses);
    }
}

TEST_F(Enquiry, TimeLinesAreAllListedExpenseLinesOnlyWithTheirCodes) {
    time(1, "ACME", "P1", "DES", "", W1);                     // project's and global code: the project's
    time(2, "ACME", "P1", "GEN", "", W1, QStringLiteral("CD"));   // only global
    time(3, "ACME", "P9", "XX", "", W2, QStringLiteral("ZZ"));    // nothing known
    buildTimeRep(*s, pick("", "", ""));
    EXPECT_EQ(rows(QStringLiteral("time_rep"), QStringLiteral("tim_seq, emp_name, prj_desc, act_desc")),
              (QStringList{"1|A      Brown|Works|Design", "2|Dee|Works|General", "3|||"}));

    // Four of the six lines each lack one thing: an activity, a known activity, a known employee
    // or a known project. GEN is global, so the P9 line fails by its project alone. Only two lines
    // of 10 remain, which gives the net total of 20.
    expense("own", "ACME", "P1", "DES", "", W1);
    expense("global", "ACME", "P1", "GEN", "", W1);
    expense("no activity", "ACME", "P1", "", "", W1);
    expense("unknown activity", "ACME", "P1", "XX", "", W1);
    expense("unknown employee", "ACME", "P1", "DES", "", W1, QStringLiteral("ZZ"));
    expense("no such project", "ACME", "P9", "GEN", "", W1);
    buildExpnRep(*s, pick("", "", ""));
    EXPECT_EQ(rows(QStringLiteral("expn_rep"), QStringLiteral("exp_descr, act_desc, prj_desc, emp_name")),
              (QStringList{"own|Design|Works|A      Brown", "global|General|Works|A      Brown"}));
    EXPECT_DOUBLE_EQ(enquiryTotals(*s).net, 20);
}

TEST_F(Enquiry, TotalsChargeADayRatedLineByItsDays) {
    // By hours this line would be charged 8 times 500, or 4000. As a Daily line it takes 1 day at
    // 500, and costs 200. The second line goes by hours: 2.5 at 10 and at 4 gives 25 and 10. The
    // totals are then 500 + 25 = 525 charged, while the hours still add up to 8 + 2.5 = 10.5.
    time(1, "ACME", "P1", "DES", "", W1, QStringLiteral("AB"), 8,
         QStringLiteral("tim_ctype = 'Daily', tim_totday = 1, tim_chg = 500, tim_cst = 200"));
    time(2, "ACME", "P1", "DES", "", W1, QStringLiteral("AB"), 2.5);
    buildTimeRep(*s, pick("", "", ""));
    EXPECT_EQ(rows(QStringLiteral("time_rep"), QStringLiteral("chg_tot, cst_tot")), (QStringList{"500|200", "25|10"}));
    const EnquiryTotals t = enquiryTotals(*s);
    EXPECT_DOUBLE_EQ(t.hours, 10.5);
    EXPECT_DOUBLE_EQ(t.charge, 525);
}

TEST_F(Enquiry, SelectionScreenLoadsWithoutReopeningTheData) {
    // an open timesheet keeps its lock and its shared aliases
    s->main_user = QStringLiteral("AB");
    // The sheet is open before the form is made, so a form that closed and reopened the database
    // would lose this lock, and with it the right to write.
    WeeklySheet sheet(*s);
    ASSERT_EQ(sheet.open(QStringLiteral("AB"), QDate(2026, 3, 20)), SheetState::Editable);
    // The filter sits on the session's shared client alias. It must still be there afterwards, and
    // yet the client box below must offer all three clients.
    s->alias(QStringLiteral("client")).setFilter(Predicate::equals(QStringLiteral("clt_code"), QStringLiteral("XYZ")));
    // Values left from earlier work, which the form's constructor has to reset: the client to
    // empty and the date format to British.
    s->myClient = QStringLiteral("X");
    s->dates.format = DateFormat::American;

    hw_query_range form(*s);
    EXPECT_TRUE(sheet.holdsLock());
    EXPECT_TRUE(sheet.mayWrite());
    EXPECT_FALSE(s->alias(QStringLiteral("client")).filter().isEmpty());
    EXPECT_EQ(s->myClient, QString());
    EXPECT_EQ(s->myDateRange, "[All Dates]");
    EXPECT_EQ(s->dates.format, DateFormat::British);

    // the weeks end at the last period date before today plus 21 days; both boxes there
    EXPECT_EQ(rows(QStringLiteral("tempdate"), QStringLiteral("weekdate")).last(), "2026-04-03");
    // The list starts at cfg_first. If today is 2026-03-20, the limit is 2026-04-10, itself a
    // period date, and taking only dates before it leaves 2026-04-03 as the last.
    EXPECT_EQ(rows(QStringLiteral("tempdate"), QStringLiteral("weekdate")).first(), "2026-01-02");
    auto* from = form.findChild<QComboBox*>(QStringLiteral("cboFrom"));
    auto* to = form.findChild<QComboBox*>(QStringLiteral("cboTo"));
    EXPECT_EQ(from->currentText(), "03/04/2026");
    EXPECT_EQ(to->currentText(), "03/04/2026");
    EXPECT_FALSE(from->isEnabled());
    // One click must do two things: enable the date boxes and change the range text in the
    // session, which the result screen reads later.
    form.findChild<QRadioButton*>(QStringLiteral("optDateRange"))->click();
    EXPECT_TRUE(from->isEnabled());
    EXPECT_EQ(s->myDateRange, "[Selected Dates]");

    // every client is offered, in use or not; Start without one gives only the message
    auto* clients = form.findChild<QComboBox*>(QStringLiteral("cboClient"));
    EXPECT_EQ(clients->count(), 3);
    EXPECT_EQ(clients->currentIndex(), -1);
    ui.expect(QStringLiteral("Please complete a Client code"), Button::Ok, QStringLiteral("Harnwick"), Icon::Information);
    // The number of wait messages must not change, which together with the missing time_rep shows
    // that Start stops before any selection begins.
    const qsizetype waits = ui.waits.size();
    form.start();
    ui.verify();
    EXPECT_EQ(ui.waits.size(), waits);
    EXPECT_FALSE(s->db().tableExists(Role::Temp, QStringLiteral("time_rep")));
}

TEST_F(Enquiry, BoxesFollowTheChosenCodesAndStartOpensTheResult) {
    time(1, "ACME", "P1", "DES", "S1", W1);
    // Switched off before the form is built, since the state of the box is checked straight after
    // construction. show_act keeps its 1 from SetUp, so the activity box stays enabled.
    s->alias(QStringLiteral("config")).replace(QStringLiteral("show_sub"), false);
    hw_query_range form(*s);
    auto* sub = form.findChild<QComboBox*>(QStringLiteral("cboSubActivity"));
    EXPECT_FALSE(sub->isEnabled());
    EXPECT_TRUE(form.findChild<QComboBox*>(QStringLiteral("cboActivity"))->isEnabled());
    auto text = [&](const char* name) { return form.findChild<QLineEdit*>(QLatin1String(name))->text(); };

    // The client box has no empty entry, so 0 is ACME and 2 is XYZ. The project and activity boxes
    // begin with an empty choice, so their first real code is at 1.
    form.chooseClient(0);
    EXPECT_EQ(s->myClient, "ACME");
    EXPECT_EQ(text("txtClientName"), "Acme Ltd");
    auto* projects = form.findChild<QComboBox*>(QStringLiteral("cboProject"));
    EXPECT_EQ(projects->count(), 3);   // the empty choice, P1 and the closed P10
    form.chooseProject(1);
    EXPECT_EQ(text("txtProjectName"), "Works");
    auto* acts = form.findChild<QComboBox*>(QStringLiteral("cboActivity"));
    ASSERT_EQ(acts->count(), 4);   // empty, the project's DES, the global DES and GEN, by code
    EXPECT_EQ(acts->itemData(1).toString(), "DES");
    EXPECT_EQ(acts->itemData(3).toString(), "GEN");
    form.chooseActivity(1);
    EXPECT_EQ(text("txtActivityName"), "Design");
    // another client clears the project and the activity
    form.chooseClient(2);
    // The names must go with the codes, and the activity box falls back to its empty choice
    // because no project is chosen any more.
    EXPECT_EQ(text("txtProjectName"), "");
    EXPECT_EQ(text("txtActivityName"), "");
    EXPECT_EQ(acts->count(), 1);
    form.chooseClient(0);
    form.chooseProject(1);

    // Queued before start(), because the result screen opens inside that call and can be examined
    // only while the handler runs. The cast is unchecked, so the next dialog to open must be a
    // frmHwQuery.
    ui.expectDialog([&](QDialog& d) {
        auto& r = static_cast<frmHwQuery&>(d);
        EXPECT_EQ(d.windowTitle(), "QVL Project Summary Module");
        EXPECT_EQ(r.timeGrid()->gridModel().rowCount(), 1);
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("txtProject"))->text(), "Works");
        EXPECT_EQ(r.dateRangeLine(), "Date Range : All dates");
        return int(QDialog::Accepted);
    });
    const qsizetype waits = ui.waits.size();
    form.start();
    // The list of waits grows through the whole test, so only the part added by start() is
    // compared.
    EXPECT_EQ(ui.waits.mid(waits), (QStringList{"Selecting timesheet records ....", "Selecting expense records ...."}));
    EXPECT_EQ(ui.currentWait, QString());
    form.close();
    EXPECT_FALSE(s->db().tableExists(Role::Temp, QStringLiteral("time_rep")));
}

TEST_F(Enquiry, ResultScreenHeadingDatesGridsAndTotals) {
    // This term heads the fourth grid column, so Job must appear there once opendata has read the
    // terms again.
    sql(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Job' WHERE _recno = 4"));
    opendata(*s);   // the terms as a new session takes them
    time(1, "ACME", "P1", "DES", "", W1, QStringLiteral("AB"), 3);
    expense("taxi", "ACME", "P1", "DES", "", W1, QStringLiteral("AB"), 12.5);
    buildTimeRep(*s, pick("", "", ""));
    buildExpnRep(*s, pick("", "", ""));
    // The three flags say which boxes must be visible. Without a project all three are hidden,
    // even though an activity name is given. With a project but no activity, only the activity box
    // is hidden. The dates W1 to W3 in the first case must not appear, because the range text asks
    // for all dates.
    struct Case {
        const char* what;
        EnquiryHeading h;
        const char* range;
        bool project, activity, sub;
        const char* line;
    } cases[] = {
        {"no project", {"Acme Ltd", "", "Design", "Stage", W1, W3}, "[All Dates]", false, false, false,
         "Date Range : All dates"},
        {"project without activity", {"Acme Ltd", "Works", "", "Stage", W1, W1}, "[Selected Dates]", true, false, true,
         "Date Range : Between 09/01/2026 and 09/01/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen takes the kind of range from the session and only the dates from the heading,
        // so this must be set before the screen is made.
        s->myDateRange = QLatin1String(c.range);
        frmHwQuery r(*s, c.h);
        EXPECT_EQ(r.findChild<QLineEdit*>(QStringLiteral("txtClient"))->text(), "Acme Ltd");
        // isHidden() is used because the screen is never shown in this loop, and isVisible() would
        // be false for every box.
        EXPECT_EQ(!r.findChild<QLineEdit*>(QStringLiteral("txtProject"))->isHidden(), c.project);
        EXPECT_EQ(!r.findChild<QLineEdit*>(QStringLiteral("txtActivity"))->isHidden(), c.activity);
        EXPECT_EQ(!r.findChild<QLineEdit*>(QStringLiteral("txtSubActivity"))->isHidden(), c.sub);
        EXPECT_EQ(r.dateRangeLine(), QLatin1String(c.line));
        AliasModel& t = r.timeGrid()->gridModel();
        QStringList heads;
        for (int i = 0; i < t.columnCount(); ++i) heads << t.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(heads, (QStringList{"Dept", "Emp", "Name", "Job", "Title", "Activity", "Description", "Sub-Activity",
                                      "Wk End", "Hours", "Charge"}));
        // Column 10 is Charge: 3 hours at 10.
        EXPECT_EQ(t.data(t.index(0, 10), Qt::DisplayRole).toString(), "30.00");
        AliasModel& e = r.expenseGrid()->gridModel();
        EXPECT_EQ(e.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "Exp Code");
        EXPECT_EQ(e.data(e.index(0, 6), Qt::DisplayRole).toString(), "taxi");
        EXPECT_EQ(r.findChild<QLineEdit*>(QStringLiteral("txtTotalHours"))->text(), "3.00");
        EXPECT_EQ(r.findChild<QLineEdit*>(QStringLiteral("txtTotalCharge"))->text(), "30.00");
        EXPECT_EQ(r.findChild<QLineEdit*>(QStringLiteral("txtTotalNet"))->text(), "12.50");
        EXPECT_FALSE(t.flags(t.index(0, 0)) & Qt::ItemIsEditable);
    }
    // opened without arguments
    frmHwQuery bare(*s, std::nullopt);
    EXPECT_EQ(bare.findChild<QLineEdit*>(QStringLiteral("txtSubActivity"))->text(), "SUBACTIVITY");
    // The session still holds the selected-dates text of the last case, which is why a Between
    // line is expected here.
    EXPECT_EQ(bare.dateRangeLine(), "Date Range : Between 20/03/2026 and 20/03/2026");
    QSignalSpy help(&bare, SIGNAL(helpRequested(QString)));
    bare.show();
    bare.activateWindow();
    // The key press is sent only once the window is active, as it may not reach the screen before
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bare));
    QTest::keyClick(&bare, Qt::Key_F1);
    ASSERT_EQ(help.size(), 1);
    EXPECT_EQ(help.at(0).at(0).toString(), "QVL Project Summary Module");
}

TEST_F(Enquiry, NoLinesGiveEmptyGridsZeroTotalsAndAnEmptyPrint) {
    buildTimeRep(*s, pick("", "", ""));
    buildExpnRep(*s, pick("", "", ""));
    frmHwQuery r(*s, EnquiryHeading{"Acme Ltd", "", "", "", W1, W1});
    // The two tables exist but are empty, so the screen must open normally and show its totals as
    // 0.00, not as blanks.
    EXPECT_EQ(r.timeGrid()->gridModel().rowCount(), 0);
    EXPECT_EQ(r.expenseGrid()->gridModel().rowCount(), 0);
    for (const char* b : {"txtTotalHours", "txtTotalCharge", "txtTotalNet"})
        EXPECT_EQ(r.findChild<QLineEdit*>(QLatin1String(b))->text(), "0.00") << b;
    ui.expectPrint(false);
    r.findChild<QPushButton*>(QStringLiteral("cmdPrint"))->click();
    // The count can be read only if rep_data was made, so an empty enquiry still builds the print
    // table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM temp.rep_data")).toInt(), 0);
}

TEST_F(Enquiry, PrintListsEveryLineTimeFirstEachByDate) {
    // The time lines go in with the later week first, so the print has to sort them. The two hotel
    // lines are identical and both must be printed, which makes 2 + 3 = 5 rows.
    time(1, "ACME", "P1", "DES", "", W2, QStringLiteral("CD"));
    time(2, "ACME", "P1", "DES", "", W1);
    expense("taxi", "ACME", "P1", "DES", "", W3);
    expense("hotel", "ACME", "P1", "DES", "", W1);
    expense("hotel", "ACME", "P1", "DES", "", W1);
    buildTimeRep(*s, pick("", "", ""));
    buildExpnRep(*s, pick("", "", ""));
    // a name of 45 characters is cut to 40
    const QString longName = QStringLiteral("Bartholomew Featherstonehaugh-Cholmondeley Jr");
    ASSERT_EQ(longName.size(), 45);
    // Changed in time_rep after it was built, so the long name reaches the print only if that is
    // read from time_rep and not from the staff records.
    sql(QStringLiteral("UPDATE temp.time_rep SET emp_name = ? WHERE emp_code = 'CD'"), {longName});
    ASSERT_EQ(buildEnquiryPrint(*s, QStringLiteral("Acme Ltd"), QStringLiteral("Works"),
                                QStringLiteral("Date Range : All dates")),
              5);
    // All T rows come before the X rows, each group by per_end. An expense has no hours, and its
    // net amount of 10 stands in the charge column.
    EXPECT_EQ(rows(QStringLiteral("rep_data"), QStringLiteral("type_code, per_end, \"desc\", hours, charge")),
              (QStringList{"T|2026-01-09|Design|1|10", "T|2026-01-16|Design|1|10", "X|2026-01-09|hotel|0|10",
                           "X|2026-01-09|hotel|0|10", "X|2026-01-23|taxi|0|10"}));
    const QString cut = scalar(QStringLiteral("SELECT name FROM temp.rep_data WHERE emp_code = 'CD'")).toString();
    EXPECT_EQ(cut, longName.left(40));
    EXPECT_EQ(rows(QStringLiteral("rep_data"), QStringLiteral("clt_name, prj_desc, prj_budval, dat_rang"), "_recno = 1"),
              (QStringList{"Acme Ltd|Works|0|Date Range : All dates"}));

    // the delivered layout is the one built here, and prints the heading and every row
    const ReportLayout layout = hwQueryLayout();
    EXPECT_EQ(LayoutFile::load(s->programFolder, QStringLiteral("hw_query")), layout);
    // The report reads its rows through this alias, which is set to the first row before the
    // report is made.
    Alias& data = s->openAlias(QStringLiteral("rep_data"));
    data.goTop();
    SessionReport report(*s, layout, data);
    // Paginating gets a recorder of its own, so the second one holds only what page 1 draws. With
    // a page count of 1, that page must contain every row.
    test::ReportRecorder sizing(report.renderer().pageSize());
    ASSERT_EQ(report.renderer().paginate(sizing), 1);
    test::ReportRecorder rec(report.renderer().pageSize());
    QPainter p(&rec);
    report.renderer().renderPage(p, 1);
    p.end();
    const QString page = rec.lines().join(QLatin1Char('\n'));
    for (const char* want : {"Acme Ltd", "Works", "Date Range : All dates", "taxi", "Budget", "Cost"})
        EXPECT_TRUE(page.contains(QLatin1String(want))) << want << "\n" << qPrintable(page);
}

TEST_F(Enquiry, BothScreensHaveTheirHelpPages) {
    const HelpFolder help = HelpFolder::ofProgram(s->programFolder);
    EXPECT_TRUE(help.pageFor(QLatin1String(hw_query_range::HelpTopic)).endsWith("range-for-summary-report.html"));
    EXPECT_TRUE(help.pageFor(QLatin1String(frmHwQuery::HelpTopic)).endsWith("qvl-project-summary-module.html"));
    hw_query_range form(*s);
    QSignalSpy asked(&form, SIGNAL(helpRequested(QString)));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The key goes to the box that has the focus, if there is one, so F1 pressed in a child must
    // still reach the form's help signal.
    QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_F1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), "Range for Summary Report");
}

TEST_F(Enquiry, OpeningAgainBringsTheOpenScreenForward) {
    MainWindow mw(s->errors());
    mw.resize(1000, 700);
    mw.show();
    hw_query_range* first = openClientEnquiry(*s, mw);
    ASSERT_NE(first, nullptr);
    // The second call must return the same form and add no second window to the workspace.
    EXPECT_EQ(openClientEnquiry(*s, mw), first);
    EXPECT_EQ(mw.workspace()->subWindowList().size(), 1);
    // The parent is the window that frames the form in the workspace, and all of it must lie
    // within the visible area, not just a part.
    EXPECT_TRUE(mw.workspace()->viewport()->rect().contains(first->parentWidget()->geometry()));
    first->close();
    // Lets events posted by the close be handled before the table is looked for.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->db().tableExists(Role::Temp, QStringLiteral("time_rep")));
}
