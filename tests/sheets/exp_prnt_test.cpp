/*
 * Checks the printing of expense sheets, from the choice of lines to the finished page. A choice
 * of option, employee and periods goes to selectExpenseLines, which fills the work table
 * temp.exp_print, and the report then reads its rows from there. The dialog test reaches the same
 * table through the controls and start(), while the layout test fills it directly and draws a page
 * into a recorder. The order matters throughout: the selection has to run before printed() or a
 * report looks at the table.
 */
#include "expensefixture.h"
#include "platform/report/layoutfile.h"
#include "platform/report/sessionreport.h"
#include "sheets/exp_prnt.h"
#include "support/reportrecorder.h"

#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>

using namespace qv;
using namespace qv::test;

namespace {

// Adds a known set of lines on top of the base fixture: AB in four periods, ABC and JB in
// February. AB and ABC are there together so that a match on the start of the code would be
// noticed.
class ExpensePrint : public ExpenseFixture {
protected:
    void SetUp() override {
        ExpenseFixture::SetUp();
        for (const auto& [emp, period, descr] :
             {std::tuple{"AB", Jan, "ab jan"}, std::tuple{"AB", Feb, "ab feb 1"}, std::tuple{"AB", Feb, "ab feb 2"},
              std::tuple{"ABC", Feb, "abc feb"}, std::tuple{"AB", Mar, "ab mar"}, std::tuple{"JB", Feb, "jb feb"},
              std::tuple{"AB", ExpToday, "ab today"}})
            addLine(QLatin1String(emp), period, {{"exp_descr", QLatin1String(descr)}});
        // A removed line for AB in February. It appears in none of the expected lists, so the
        // selection must skip deleted records.
        const qint64 gone = addLine("AB", Feb, {{"exp_descr", "deleted"}});
        Alias a(db(), QStringLiteral("expn_sec"));
        a.go(gone);
        a.remove();
    }
    QStringList printed() {
        QStringList out;
        // Sorting by _recno gives the rows in the order they were written, so the comparisons
        // check the sequence as well as the content.
        QSqlQuery q = db().exec(QStringLiteral("SELECT exp_descr FROM temp.exp_print ORDER BY _recno"));
        while (q.next()) out << q.value(0).toString();
        return out;
    }
};

TEST_F(ExpensePrint, SelectionOverTheThreeChoices) {
    // Option 1 uses the employee and the period, option 2 the employee and the date range, option
    // 3 the range alone. Both ends of a range are included: February to February under option 3
    // gives the four February lines of AB, ABC and JB.
    const struct {
        int option;
        const char* emp;
        QDate period, from, to;
        QStringList lines;
    } cases[] = {
        {1, "AB", Feb, Jan, Mar, {"ab feb 1", "ab feb 2"}},                           // the period, whatever the lists
        {1, "ab", Feb, {}, {}, {"ab feb 1", "ab feb 2"}},
        {2, "AB", Feb, Jan, Feb, {"ab jan", "ab today", "ab feb 1", "ab feb 2"}},     // AB never takes ABC's
        {2, "AB", Feb, Feb, Jan, {"ab jan", "ab today", "ab feb 1", "ab feb 2"}},     // reversed: swapped
        {2, "AB", Feb, ExpToday, ExpToday, {"ab today"}},                              // both at today
        {3, "AB", Feb, Feb, Feb, {"ab feb 1", "ab feb 2", "abc feb", "jb feb"}},      // by employee, then period
        {3, "", {}, Mar, Jan, {"ab jan", "ab today", "ab feb 1", "ab feb 2", "ab mar", "abc feb", "jb feb"}},
    };
    for (const auto& c : cases) {
        ExpensePrintChoice choice{c.option, QLatin1String(c.emp), c.period, c.from, c.to};
        // The returned number must agree with the rows in the table, which each call has to fill
        // anew, or lines of the previous case would remain.
        EXPECT_EQ(selectExpenseLines(*s, choice), c.lines.size()) << c.option;
        EXPECT_EQ(printed(), c.lines) << c.option;
    }
}

TEST_F(ExpensePrint, DialogStartsOnTheCurrentSheetAndPrintsThroughThePrintDialog) {
    setConfig(QStringLiteral("cfg_style"), QStringLiteral("Month Ending"));
    const qint64 h = addHeader("AB", Feb);
    // The dialog takes its employee from the current record of this alias, so the header has to be
    // current before the dialog is built.
    s->alias(QStringLiteral("expn_pri")).go(h);
    // Without this right the third option, which covers all employees, must be disabled.
    s->AllowViewAll = false;
    frmExpPrint dialog(*s);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Printing Options"));
    auto* o2 = dialog.findChild<QRadioButton*>(QStringLiteral("Option2"));
    EXPECT_EQ(o2->text(), QStringLiteral("All Expense Sheets For Other"));
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("Option1"))->isChecked());
    EXPECT_FALSE(dialog.findChild<QRadioButton*>(QStringLiteral("Option3"))->isEnabled());
    auto* from = dialog.findChild<QComboBox*>(QStringLiteral("cboFromDate"));
    // The date lists belong to the range options and stay locked while option 1 is chosen.
    EXPECT_FALSE(from->isEnabled());
    EXPECT_EQ(from->currentText(), QStringLiteral("10/02/2003"));
    EXPECT_EQ(from->count(), 4);
    o2->click();
    EXPECT_TRUE(from->isEnabled());
    from->setCurrentIndex(1);
    EXPECT_EQ(dialog.choice().from, Jan);
    // The upper end was not touched, so this is its starting value.
    EXPECT_EQ(dialog.choice().to, ExpToday);
    EXPECT_EQ(dialog.choice().emp, QStringLiteral("AB"));

    QSignalSpy help(&dialog, &frmExpPrint::helpRequested);
    dialog.findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
    // value() returns an empty result when no signal arrived, so a missing signal fails the
    // comparison instead of crashing.
    EXPECT_EQ(help.value(0).value(0).toString(), QStringLiteral("Printing Expense Sheets"));

    // Cancel in the print dialog prints nothing; the header stays current
    ui.expectPrint(false);
    dialog.start();
    ui.verify();
    // The lines are selected before the print dialog opens, so they remain in the work table after
    // Cancel: January up to ExpToday.
    EXPECT_EQ(printed(), (QStringList{"ab jan", "ab today"}));
    EXPECT_EQ(s->alias(QStringLiteral("expn_pri")).recno(), h);
}

// The layout is checked before the print dialog is shown, so the message is the one thing the user
// sees.
TEST_F(ExpensePrint, AMissingLayoutIsNamedAndNothingPrints) {
    LayoutFile::remove(s->programFolder, QStringLiteral("exp_rep1"));
    ui.expect(QStringLiteral("The report layout exp_rep1 is missing or cannot be read.\nNothing has been printed."),
              Button::Ok, QStringLiteral("Harnwick Error Message"), Icon::Stop);
    frmExpPrint dialog(*s);
    dialog.start();   // no print dialog is expected
}

TEST_F(ExpensePrint, DeliveredLayoutsPrintEachSheetWithItsNamesAndSums) {
    for (bool daily : {false, true}) {
        const QString name = daily ? QStringLiteral("de_exp") : QStringLiteral("exp_rep1");
        // The layout files in the program folder must equal the layouts built in code, for the
        // daily form and the other one alike.
        EXPECT_EQ(LayoutFile::load(s->programFolder, name), expenseLayout(daily)) << qPrintable(name);
    }
    db().exec(QStringLiteral("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('C1','Acme',1)"));
    db().exec(QStringLiteral("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES ('C1','P1','Works','A')"));
    // The activity has a blank client and project and is marked global, yet its name must be found
    // for a line of C1 and P1.
    db().exec(QStringLiteral("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_global, act_expcod) "
                             "VALUES ('','','GB','Mileage',1,'B')"));
    addLine("JB", Jan, {{"clt_code", "C1"}, {"prj_code", "P1"}, {"act_code", "GB"}, {"exp_descr", "Taxi"},
                        {"exp_net", 10}, {"exp_vata", 1.75}, {"exp_total", 11.75}, {"weekday", "Monday"}});
    addLine("JB", Jan, {{"exp_descr", "Train"}, {"exp_net", 20}, {"exp_vata", 0}, {"exp_total", 20}});
    // Three lines: Taxi and Train in January, plus the February line from SetUp. That makes two
    // sheets and therefore two pages.
    ASSERT_EQ(selectExpenseLines(*s, {2, QStringLiteral("JB"), Feb, Jan, Feb}), 3);
    for (bool daily : {false, true}) {
        const ReportLayout layout = expenseLayout(daily);
        Alias& rows = s->openAlias(QStringLiteral("exp_print"));
        rows.goTop();
        SessionReport report(*s, layout, rows);
        // Paginating gets a recorder of its own, so the text checked later comes from the rendered
        // page alone.
        ReportRecorder sizing(report.renderer().pageSize());
        ASSERT_EQ(report.renderer().paginate(sizing), 2);   // a page per sheet
        ReportRecorder rec(report.renderer().pageSize());
        QPainter p(&rec);
        report.renderer().renderPage(p, 1);
        p.end();
        const QString page = rec.lines().join(QLatin1Char('\n'));
        EXPECT_TRUE(page.contains(QStringLiteral("JB  Bloggs"))) << qPrintable(page);
        EXPECT_TRUE(page.contains(QStringLiteral("C1 Acme"))) << qPrintable(page);
        EXPECT_TRUE(page.contains(QStringLiteral("P1 Works"))) << qPrintable(page);
        EXPECT_TRUE(page.contains(QStringLiteral("GB Mileage"))) << qPrintable(page);
        // The net sum of the January sheet, 10 + 20. The total below is 11.75 + 20 = 31.75.
        EXPECT_TRUE(page.contains(QStringLiteral("30.00"))) << qPrintable(page);
        EXPECT_TRUE(page.contains(QStringLiteral("31.75"))) << qPrintable(page);
        // The weekday is printed by the daily layout and must be absent from the other.
        EXPECT_EQ(page.contains(QStringLiteral("Monday")), daily) << qPrintable(page);
    }
}

} // namespace
