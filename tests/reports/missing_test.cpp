// The missing-timesheet list dates.
#include "reportfixture.h"
#include "reports/missing.h"

using namespace qv;

namespace {

// Checks which employee weeks buildMissing puts in the dates table and with what note. SetUp fixes
// the first week, the minimum hours and three staff; a test then adds sheet headers or changes the
// configuration. list() rebuilds the table before reading it back as text, so a result reflects
// the settings at the moment of the call. Weeks before cfg_first are not reported, which makes 20
// February the earliest one expected under week ending.
struct Missing : test::ReportFixture {
    void SetUp() override {
        ReportFixture::SetUp();
        // weeks ending on Fridays from 2 January; today Friday 20 March
        config("cfg_first = '2026-02-20', cfg_hpw = 8");
        staff("ADMIN", "", "Administrator");
        staff("E1", "AB", "Smith", "dep_code = 'D1'");
        staff("E2", "C", "Jones", "emp_left = '2026-03-01'");
    }
    QStringList list(const QDate& from = {}, const QDate& to = {}, const QString& order1 = "emp_code") {
        buildMissing(*s, from, to, order1);
        return rows("dates", "emp_code, tim_wedate, notes");
    }
};

} // namespace

TEST_F(Missing, WeeksWithoutASheetOrShortOfHours) {
    // 7.5 hours against a minimum of 8 is short by half an hour, and 13 March gets no header at
    // all, so E1 owes two lines.
    header("E1", QDate(2026, 2, 20), 7.5);
    header("E1", QDate(2026, 2, 27), 8);   // equal to the minimum: not short
    header("E1", QDate(2026, 3, 6), 40);
    header("E1", QDate(2026, 3, 6), 1);    // a second header of one week: the first counts
    EXPECT_EQ(list(), (QStringList{"E1|2026-02-20|Insufficient hours booked - 7.50",
                                   "E1|2026-03-13|No timesheets for week ending 13/03/2026"}));
    EXPECT_EQ(rows("dates", "dep_code, emp_name").first(), "D1|AB     Smith");

    // A minimum of 0 switches the hours check off: the 7.5 hour week drops out and only the week
    // without a sheet stays.
    config("cfg_hpw = 0");
    EXPECT_EQ(list(), (QStringList{"E1|2026-03-13|No timesheets for week ending 13/03/2026"}));
}

TEST_F(Missing, LeaversStartsRangesAndOrders) {
    // E2 left on 1 March. The week ending 6 March contains that day but ends after it, so 27
    // February is E2's last line.
    config("cfg_hpw = 0, cfg_left = 1");
    // the leaver up to the day they left; ADMIN never; the running week is not listed
    EXPECT_EQ(list({}, {}, "emp_code"),
              (QStringList{"E1|2026-02-20|No timesheets for week ending 20/02/2026",
                           "E1|2026-02-27|No timesheets for week ending 27/02/2026",
                           "E1|2026-03-06|No timesheets for week ending 06/03/2026",
                           "E1|2026-03-13|No timesheets for week ending 13/03/2026",
                           "E2|2026-02-20|No timesheets for week ending 20/02/2026",
                           "E2|2026-02-27|No timesheets for week ending 27/02/2026"}));
    EXPECT_EQ(list({}, {}, "tim_wedate").mid(0, 2),
              (QStringList{"E1|2026-02-20|No timesheets for week ending 20/02/2026",
                           "E2|2026-02-20|No timesheets for week ending 20/02/2026"}));
    config("cfg_left = 0");
    EXPECT_EQ(list(QDate(2026, 3, 1), QDate(2026, 3, 10)).size(), 1);   // E1's 6 March only
    // A start date after today rules out E1's weeks, and with cfg_left at 0 the leaver E2 is not
    // listed either.
    sql("UPDATE data.employee SET emp_start = '2026-04-01' WHERE emp_code = 'E1'");
    EXPECT_TRUE(list().isEmpty());
}

TEST_F(Missing, TheRunningWeekUnderWeekCommencingIsListed) {
    // The week from 16 to 22 March contains today, 20 March, and is due because it has already
    // begun.
    config("cfg_hpw = 0, cfg_style = 'Week Commencing', cfg_first = '2026-03-09'");
    sql("DELETE FROM data.employee WHERE emp_code = 'E2'");
    EXPECT_EQ(list(), (QStringList{"E1|2026-03-09|No timesheets for week commencing 09/03/2026",
                                   "E1|2026-03-16|No timesheets for week commencing 16/03/2026"}));
}
