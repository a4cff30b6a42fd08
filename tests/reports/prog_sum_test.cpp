// The progress summary: planned shares as one table, actual hours, the merge and
// the filter, the period range, the dialog periods, and the whole report run.
#include "platform/report/layoutfile.h"
#include "platform/report/renderer.h"
#include "reportfixture.h"
#include "reports/catalogue.h"
#include "reports/periods.h"
#include "reports/prog_sum.h"
#include "reports/report1.h"
#include "reports/stdlayouts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace qv;

namespace {

// Checks the progress summary from the share of a single activity up to a printed page. SetUp
// builds a period calendar, one employee, two clients and a few projects; tests add activities and
// hours, set the period in the session and call buildProgress, then read rep_data back as text.
// The filter codes, the period and the heading travel through session fields, so they must be set
// before a build and stay until changed. The last test lets the engine take the same path from a
// catalogue row through the scripted dialog to the renderer.
QDate d(int m, int day) { return QDate(2026, m, day); }

struct Progress : test::ReportFixture {
    void SetUp() override {
        ReportFixture::SetUp();
        config("cfg_first = '2026-01-02', cfg_style = 'Week Ending'");
        // Only the end of a period is stored, so its start has to be worked out: March begins the
        // day after 28 February.
        for (const auto& [end, name] : QList<std::pair<QDate, QString>>{{d(1, 31), "January 2026"},
                                                                        {d(2, 28), "February 2026"},
                                                                        {d(3, 31), "March 2026"},
                                                                        {d(4, 30), "April 2026"}})
            sql(QStringLiteral("INSERT INTO %1 (m_end, month) VALUES (?, ?)").arg(s->db().qualified("months")),
                {end.toString(Qt::ISODate), name});
        staff("E1", "AB", "Smith");
        sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('ACME', 'Acme Ltd'), ('BETA', 'Beta plc')");
        // P1 exists under both clients, so rows have to be matched on client and project together.
        // E2 manages P2 but is not on the staff list, and GONE has no client row; the tests below
        // rely on both.
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, emp_code, dep_code) VALUES "
            "('ACME', 'P1', 'Roof', 'E1', 'D1'), ('ACME', 'P2', 'Walls', 'E2', 'D2'), ('BETA', 'P1', 'Beta one', 'E1', 'D2'), "
            "('BETA', 'P3', 'Later', 'E1', 'D1'), ('GONE', 'P9', 'No client', 'E1', 'D1')");
    }
    // A missing date is stored as an empty string, which is how an undated activity is set up
    // here.
    void activity(const char* clt, const char* prj, double hours, const QDate& from, const QDate& to, bool global = false) {
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_hours, act_from, act_to, act_global) "
            "VALUES (?, ?, 'A', ?, ?, ?, ?)",
            {clt, prj, hours, from.isValid() ? from.toString(Qt::ISODate) : QString(""),
             to.isValid() ? to.toString(Qt::ISODate) : QString(""), global});
    }
    // The same figure goes in as a day's hours and as the line total, so the two agree.
    void hours(const char* clt, const char* prj, const QDate& per, double h) {
        line("E1", per, {h}, QStringLiteral("clt_code = '%1', prj_code = '%2', tim_tothrs = %3").arg(clt, prj).arg(h));
    }
    void march() {
        s->s_date = d(3, 1);
        s->f_date = d(3, 31);
    }
    QStringList result(const QString& cols = "clt_code, prj_code, act_tothrs, act_perhrs, pln_tothrs, pln_perhrs, rem_hrs") {
        return rows("rep_data", cols);
    }
};

} // namespace

// Hours are spread evenly over the days, both ends included. 100 hours from 1 March to 30 April
// cover 61 days; the 31 days from 31 March on are still to come, 50.82, and the other 30 give
// 49.18. For 27 February to 3 March, three of the five days lie in the period, so 18 of 30 hours
// do.
TEST(PlannedShare, TheSixCasesAsOneTable) {
    const QDate S = d(3, 1), F = d(3, 31);
    const struct {
        const char* what;
        double hours;
        QDate a, b;
        double toDate, inPeriod, after;
    } cases[] = {
        {"March to April, the worked case", 100, d(3, 1), d(4, 30), 49.18, 49.18, 50.82},
        {"wholly inside", 10, d(3, 5), d(3, 10), 10, 10, 0},
        {"wholly after", 10, d(4, 2), d(4, 5), 0, 0, 10},
        {"ending on S: all before", 10, d(2, 20), d(3, 1), 10, 0, 0},
        {"starting before, ending inside", 30, d(2, 27), d(3, 3), 30, 18, 0},
        {"spanning the period", 33, d(2, 28), d(4, 1), 31, 31, 2},
        {"starting on F: the day F itself counts as still to come", 10, d(3, 31), d(4, 9), 0, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PlannedShare p = plannedShare(c.hours, c.a, c.b, S, F);
        // The comparison is all but exact, so the shares have to come back rounded to two
        // decimals: 30/61 of 100 is 49.1803 and would not match 49.18.
        EXPECT_DOUBLE_EQ(p.toDate, c.toDate);
        EXPECT_DOUBLE_EQ(p.inPeriod, c.inPeriod);
        EXPECT_DOUBLE_EQ(p.after, c.after);
    }
}

// For ACME P1 the actual total is 5 + 7.5 + 0.25 = 12.75, of which 7.75 falls in March. The plan
// adds 49.18 from the long activity and 10 from the short one, 59.18, with 50.82 remaining.
// Projects without hours still get a row of zeros.
TEST_F(Progress, PlannedAndActualHoursMergedPerProject) {
    activity("ACME", "P1", 100, d(3, 1), d(4, 30));
    activity("ACME", "P1", 10, d(3, 5), d(3, 10));
    activity("ACME", "P1", 50, QDate(), d(3, 10));       // undated: nothing
    activity("ACME", "P1", 70, d(3, 2), d(3, 3), true);  // global: nothing
    // This activity lies wholly after March, so its 8 hours appear only as remaining.
    activity("BETA", "P3", 8, d(5, 1), d(5, 8));
    hours("ACME", "P1", d(2, 27), 5);
    hours("ACME", "P1", d(3, 31), 7.5);   // on the period's last day: once
    hours("ACME", "P1", d(3, 31), 0.25);
    hours("BETA", "P3", d(4, 3), 9);      // after the period only
    hours("GONE", "P9", d(3, 6), 4);      // its client is gone
    hours("ACME", "P7", d(3, 6), 4);      // its project is gone
    march();
    buildProgress(*s);
    EXPECT_EQ(result(), (QStringList{"ACME|P1|12.75|7.75|59.18|59.18|50.82", "ACME|P2|0|0|0|0|0",
                                     "BETA|P1|0|0|0|0|0", "BETA|P3|0|0|0|0|8"}));
    EXPECT_EQ(result("clt_name, prj_desc, proj_mgr, dep_code").first(), "Acme Ltd|Roof|E1|D1");
    EXPECT_EQ(s->FilterName, "");
    EXPECT_EQ(ui.waits, (QStringList{"Calculating planned hours", "Calculating actual hours",
                                     "Merging planned and actual hours"}));
    // The last message must be taken down when the build ends.
    EXPECT_TRUE(ui.currentWait.isEmpty());
    // a second run replaces every table
    buildProgress(*s);
    // Four rows again, not eight: the build replaces its result and does not add to it.
    EXPECT_EQ(result().size(), 4);
}

// Codes are tried in the order department, client, project, manager, and the first one filled in
// is the only one used. In the first case D2 wins over ACME, which is why BETA P1 is in the
// result.
TEST_F(Progress, TheFirstCodeGivenNarrowsTheRows) {
    march();
    const struct {
        const char *dep, *clt, *prj, *mgr;
        const char* heading;
        QStringList rows;
    } cases[] = {
        {"D2", "ACME", "", "", "Filtered for Department Code = D2", {"ACME|P2", "BETA|P1"}},
        {"", "BETA", "P3", "", "Filtered for Client Code = BETA", {"BETA|P1", "BETA|P3"}},
        {"", "", "P1", "", "Filtered for Project Code = P1", {"ACME|P1", "BETA|P1"}},
        {"", "", "", "E1", "Filtered for Project Manager = AB Smith", {"ACME|P1", "BETA|P1", "BETA|P3"}},
        {"", "", "", "E2", "Filtered for Project Manager = Not found!!", {"ACME|P2"}},
        {"", "", "", "' OR 1=1 --", "Filtered for Project Manager = Not found!!", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        // The session keeps these between builds, so all four are set for each case; an empty
        // string clears what the previous one left.
        s->mdepcode = c.dep;
        s->mcltcode = c.clt;
        s->mprjcode = c.prj;
        s->mprjmgr = c.mgr;
        buildProgress(*s);
        EXPECT_EQ(s->FilterName, c.heading);
        // The heading and the rows are found separately: E2 has no staff row, so its heading says
        // not found, yet P2 carries that manager code and is listed. The text with the quote is
        // compared as a plain code and matches no project.
        EXPECT_EQ(result("clt_code, prj_code"), c.rows);
    }
}

// Type 1 looks the text up as a period name, type 2 reads it as a week date. A week ending 13
// March starts six days earlier, on the 7th; a week commencing that day ends six days later, on
// the 19th. January has no earlier period to start from, and a name not in the calendar falls back
// to today and tomorrow, 20 and 21 March.
TEST_F(Progress, TheRangeOfEachKindOfPeriod) {
    const struct {
        const char* what;
        const char* style;
        QString period;
        int type;
        QDate from, to;
    } cases[] = {
        {"an accounting period", "Week Ending", "March 2026", 1, d(3, 1), d(3, 31)},
        {"the calendar's first", "Week Ending", "January 2026", 1, d(1, 1), d(1, 31)},
        {"a text naming no period", "Week Ending", "13/03/2026", 1, d(3, 20), d(3, 21)},
        {"a week ending", "Week Ending", "13/03/2026", 2, d(3, 7), d(3, 13)},
        {"a week commencing", "Week Commencing", "13/03/2026", 2, d(3, 13), d(3, 19)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s->alias("config").replace("cfg_style", QString::fromLatin1(c.style));
        const PeriodRange r = periodRange(*s, c.period, c.type);
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
    }
}

TEST_F(Progress, NoPeriodAfterTodayStopsTheRunBeforeTheDialog) {
    // The fallback text turns a missing result into a failed comparison.
    EXPECT_EQ(defaultPeriod(*s).value_or("none"), "February 2026");   // the latest ended on or before today
    today = d(1, 10);
    EXPECT_EQ(defaultPeriod(*s).value_or("none"), "January 2026");    // none ended yet: the first
    // By 1 May the whole calendar has ended, 30 April being its last day, and that counts as an
    // error even though ended periods exist.
    today = d(5, 1);
    ui.expect(QStringLiteral("The last period could not be found.\nPlease check your period calendar"), Button::Ok,
              QStringLiteral("Period end not found"), Icon::Stop);
    EXPECT_THROW(prog_sum(*s), AbandonOperation);
}

// The form is shown, not run as a blocking dialog, so the test can click and look at it in turn.
TEST_F(Progress, TheDialogInItsTwoModes) {
    s->cMonthEnd = "February 2026";
    PeriodsForm f(*s);
    f.show();
    EXPECT_EQ(f.objectName(), "periods");
    EXPECT_EQ(f.windowTitle(), "Date Range for Period Reports");
    QComboBox* box = f.periodBox();
    auto* label = f.findChild<QLabel*>("lblPeriod");
    EXPECT_EQ(box->count(), 4);
    EXPECT_EQ(box->currentText(), "February 2026");
    EXPECT_EQ(label->text(), "Accounting Period");
    EXPECT_EQ(s->nPeriodType, 1);
    // The leading blank checks that the style is trimmed before it is used as the label and to
    // choose the kind of week.
    s->alias("config").replace("cfg_style", QStringLiteral(" Week Ending"));
    f.findChild<QRadioButton*>("optWeek")->click();
    EXPECT_EQ(s->nPeriodType, 2);
    EXPECT_EQ(label->text(), "Week Ending");
    EXPECT_EQ(box->itemText(0), "02/01/2026");
    EXPECT_EQ(box->currentText(), "27/03/2026");   // the last on or before today + 7
    // Fridays from 2 January to 27 March: five in January, four in February and four in March.
    EXPECT_EQ(box->count(), 13);
    // Switching modes writes the preselected week to the session without a click on Start.
    EXPECT_EQ(s->cMonthEnd, "27/03/2026");
    f.findChild<QRadioButton*>("optPeriod")->click();
    EXPECT_EQ(box->count(), 4);
    EXPECT_EQ(label->text(), "Accounting Period");
    EXPECT_EQ(s->nPeriodType, 1);

    box->clear();   // an empty box keeps the dialog
    ui.expect(QStringLiteral("Please complete a period end or choose cancel"), Button::Ok,
              QStringLiteral("Period Message"), Icon::Stop);
    f.findChild<QPushButton*>("cmdStart")->click();
    ui.verify();
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    // Leaving with Esc blanks the period, so a caller can tell a cancelled dialog from a chosen
    // period.
    EXPECT_EQ(s->cMonthEnd, "");

    PeriodsForm multi(*s, "Multi");
    EXPECT_EQ(multi.findChild<QLabel*>("lblPeriod")->text(), "First Period for Report");
    // In this mode weeks are not offered at all: the button is absent, not just hidden.
    EXPECT_EQ(multi.findChild<QRadioButton*>("optWeek"), nullptr);
}

TEST_F(Progress, TheReportPrintsFromItsCatalogueRow) {
    for (const ReportLayout& l : standardLayouts()) LayoutFile::save(folder.path(), l);
    activity("ACME", "P1", 100, d(3, 1), d(4, 30));
    hours("ACME", "P1", d(3, 13), 6);
    Alias& reports = s->openAlias("reports");
    ASSERT_TRUE(reports.go(scalar("SELECT _recno FROM main.reports WHERE rep_name = 'Progress Summary'").toLongLong()));
    makeRepList(s->db());
    s->openAlias("rep_list").goTop();
    // Lower case on purpose: the printed heading must show ACME, and the filter must still find
    // the client.
    s->alias("rep_list").replace("clt_code", "acme");
    QStringList printed;
    ReportEngine e(*s);
    // Pages are laid out on an image and their text is collected, numbered from 1, so the print
    // can be checked without a printer.
    e.setPrinter([&](ReportRenderer& r) {
        QImage page(QSize(842, 595), QImage::Format_RGB32);
        const int n = r.paginate(page);
        for (int p = 1; p <= n; ++p) printed << r.pageText(p);
    });
    // The answer is scripted before the run because the dialog opens inside it and would otherwise
    // have nobody to operate it.
    ui.expectDialog([](QDialog& dlg) {
        auto* box = dlg.findChild<QComboBox*>("cboPeriod");
        box->setCurrentIndex(box->findText("March 2026"));
        dlg.findChild<QPushButton*>("cmdStart")->click();
        return dlg.result();
    });
    e.run("Print");
    ui.verify();
    const QString text = printed.join('\n');
    EXPECT_TRUE(text.contains("March 2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("01/03/2026") && text.contains("31/03/2026"));
    EXPECT_TRUE(text.contains("Filtered for Client Code = ACME"));
    // Walls has neither plan nor hours but belongs to ACME, so it is printed; Beta one is kept out
    // by the client filter.
    EXPECT_TRUE(text.contains("Roof") && text.contains("Walls"));
    EXPECT_FALSE(text.contains("Beta one"));
    EXPECT_TRUE(text.contains("49.18") && text.contains("50.82") && text.contains("6.00"));
    EXPECT_FALSE(s->exactCompare);

    ui.expectDialog([](QDialog& dlg) {   // Cancel: nothing printed
        dlg.findChild<QPushButton*>("cmdCancel")->click();
        return dlg.result();
    });
    // Text from the first run is cleared so that the emptiness check speaks for the cancelled run
    // alone.
    printed.clear();
    EXPECT_THROW(e.run("Print"), AbandonOperation);
    EXPECT_TRUE(printed.isEmpty());
}
