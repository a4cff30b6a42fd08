/*
 * Checks which source a timesheet line takes its charge and cost rates from, and what those rates
 * then do to the line. The fixture writes staff, project, allocation and rate history rows with
 * different figures, so a result such as 70/30 names the row it came from. rateLine is asked for
 * rates alone, while activity_rates works on a stored time_sec row that is read back afterwards.
 * The day count rule and the limits of a rate are also checked on their own.
 */
#include "sheets/rating.h"
#include "sheets/timesheet_rules.h"
#include "sheetfixture.h"

using namespace qv;
using qv::test::ymd;

namespace {

const QDate P = ymd(2003, 1, 10);

class Rating : public test::SheetFixture {
public:
    void SetUp() override {
        SheetFixture::SetUp();
        // These uplift flags, 1 for charge and 0 for cost, are the reverse of those activity()
        // sets, so the expected flags tell whether the staff row or the activity supplied them.
        db().exec(QStringLiteral("UPDATE data.employee SET emp_cost = 11, emp_charge = 44, uplift_chg = 1, "
                                 "uplift_cst = 0 WHERE emp_code = 'JB'"));
        add(QStringLiteral("project"),
            {{"clt_code", "CL1"}, {"prj_code", "PRJ"}, {"prj_allday", 8}, {"prj_hlfday", 4}});
    }
    void allocate(const QString& act, const QDate& from, const QDate& to, double chg, double cost) {
        add(QStringLiteral("actstaff"), {{"emp_code", "JB"}, {"clt_code", "CL1"}, {"prj_code", "PRJ"}, {"act_code", act},
                                         {"emp_from", from}, {"emp_to", to}, {"emp_chg", chg}, {"emp_cost", cost}});
    }
    void history(const QDate& from, double chg, double cost) {
        add(QStringLiteral("emp_rate"), {{"emp_code", "JB"}, {"from_date", from}, {"emp_chg", chg}, {"emp_cst", cost}});
    }
    static RatingActivity activity(const QString& rated, double chg, double cost, const QString& unit = "Hourly") {
        RatingActivity a;
        a.act_rated = rated;
        a.act_charge = chg;
        a.act_cost = cost;
        a.act_ctype = unit;
        a.chg_uplift = false;
        a.cst_uplift = true;
        return a;
    }
};

// The expected order is: an activity marked R with a rate other than 0, an allocation in force on
// P, the rate history, and last the staff row.
TEST_F(Rating, PrecedenceOfTheSources) {
    struct Case {
        const char* name;
        std::function<void(Rating&)> given;
        RatingActivity act;
        double chg, cst;
        QString unit;
        bool chgUplift, cstUplift;
    } cases[] = {
        {"not rated: allocation to the whole project in force",
         [](Rating& t) {
             t.allocate("", ymd(2003, 1, 1), ymd(2003, 1, 31), 70, 30);
             t.history(ymd(2003, 1, 1), 90, 40);
         },
         activity("N", 99, 99), 70, 30, "Hourly", true, false},
        {"allocation ended before P (no widening): the rate history",
         [](Rating& t) {
             // The allocation ended five days before P. Seeding would still accept it within its
             // seven days, but a rate needs one in force on P itself.
             t.allocate("", ymd(2003, 1, 1), ymd(2003, 1, 5), 70, 30);
             t.history(ymd(2003, 1, 1), 90, 40);
         },
         activity("N", 0, 0), 90, 40, "Hourly", true, false},
        {"allocation ending the day before P",
         [](Rating& t) { t.allocate("DES", ymd(2003, 1, 1), ymd(2003, 1, 9), 70, 30); }, activity("N", 0, 0), 44, 11,
         "Hourly", true, false},
        {"allocation to another activity does not count",
         [](Rating& t) { t.allocate("OTH", ymd(2003, 1, 1), ymd(2003, 1, 31), 70, 30); }, activity("", 0, 0), 44, 11,
         "Hourly", true, false},
        {"allocation starting on P, to the line's activity",
         [](Rating& t) { t.allocate("DES", P, ymd(2003, 1, 31), 71, 31); }, activity("N", 0, 0), 71, 31, "Hourly", true,
         false},
        {"the whole-project allocation comes first in the table's order",
         [](Rating& t) {
             // The DES row is added first, so a lookup going by insertion would give 71/31; 70/30
             // shows that the empty activity code wins over the exact match.
             t.allocate("DES", ymd(2003, 1, 1), ymd(2003, 1, 31), 71, 31);
             t.allocate("", ymd(2003, 1, 1), ymd(2003, 1, 31), 70, 30);
         },
         activity("N", 0, 0), 70, 30, "Hourly", true, false},
        {"rate history strictly before P",
         [](Rating& t) {
             t.history(ymd(2003, 1, 1), 90, 40);
             // A row dated P itself does not count yet, so the 1 January rates apply, and the
             // undated row loses to them as well.
             t.history(ymd(2003, 1, 10), 95, 45);
             t.history(QDate(), 80, 35);
         },
         activity("N", 0, 0), 90, 40, "Hourly", true, false},
        {"an undated history row when no dated one qualifies",
         [](Rating& t) {
             t.history(QDate(), 80, 35);
             t.history(ymd(2003, 1, 10), 95, 45);
         },
         activity("N", 0, 0), 80, 35, "Hourly", true, false},
        {"nothing else: the staff rates", [](Rating&) {}, activity("N", 0, 0), 44, 11, "Hourly", true, false},
        {"rated with a charge only: the cost from the staff row",
         [](Rating& t) {
             // The cost of 0 counts as not given and is filled from the staff row, 11, passing
             // over the allocation's 30 and the history's 40. The cost uplift flag comes from the
             // staff row with it, while the charge keeps the activity's flag.
             t.allocate("", ymd(2003, 1, 1), ymd(2003, 1, 31), 70, 30);
             t.history(ymd(2003, 1, 1), 90, 40);
         },
         activity("R", 50, 0, "Hourly"), 50, 11, "Hourly", false, false},
        {"rated with a cost", [](Rating&) {}, activity("R", 0, 30, "Hourly"), 0, 30, "Hourly", false, true},
        {"rated with both rates 0 is not rated",
         [](Rating& t) { t.allocate("", ymd(2003, 1, 1), ymd(2003, 1, 31), 70, 30); }, activity("R", 0, 0, "Daily"), 70,
         30, "Hourly", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTransaction tx(db());
        // The cases share one database, so the rows of the case before must go first, or an old
        // allocation could win over the new ones.
        db().exec(QStringLiteral("DELETE FROM data.actstaff"));
        db().exec(QStringLiteral("DELETE FROM data.emp_rate"));
        c.given(*this);
        tx.commit();
        const LineRates r = rateLine(db(), "JB", P, "CL1", "PRJ", "DES", c.act);
        EXPECT_EQ(r.tim_chg, c.chg);
        EXPECT_EQ(r.tim_cst, c.cst);
        EXPECT_EQ(r.tim_ctype, c.unit);
        EXPECT_EQ(r.chg_uplift, c.chgUplift);
        EXPECT_EQ(r.cst_uplift, c.cstUplift);
        // No case ends as Daily, not even the one passing that unit, since its rates are both 0;
        // so no day hours are to be set.
        EXPECT_FALSE(r.setsDayHours);
    }
}

TEST_F(Rating, DailyLineTakesTheProjectDayHoursAndCountsDays) {
    const qint64 line = add(QStringLiteral("time_sec"),
                            {{"emp_code", "JB"}, {"tim_wedate", P}, {"clt_code", "CL1"}, {"prj_code", "PRJ"},
                             {"act_code", "DES"}, {"tim_mon", 8}, {"tim_tue", 3}, {"tim_thu", 4}, {"tim_fri", 6}});
    Alias a(db(), QStringLiteral("time_sec"));
    ASSERT_TRUE(a.go(line));
    // With a half day of 4, Thursday's 4 hours count as half and Friday's 6 as a full day: only
    // hours above the limit make a full one. Wednesday adds nothing.
    activity_rates(a, activity("R", 400, 200, "Daily"));
    QVariantMap l = row(QStringLiteral("time_sec"), line);
    EXPECT_EQ(l["tim_ctype"].toString(), "Daily");
    EXPECT_EQ(l["tim_chg"].toDouble(), 400);
    EXPECT_EQ(l["tim_allday"].toDouble(), 8);
    EXPECT_EQ(l["tim_hlfday"].toDouble(), 4);
    EXPECT_EQ(l["tim_totday"].toDouble(), 3);   // 1 + 0.5 + 0.5 + 1

    // re-rated to an hourly activity: the day hours stay, the days go
    activity_rates(a, activity("R", 60, 25, "Hourly"));
    l = row(QStringLiteral("time_sec"), line);
    EXPECT_EQ(l["tim_ctype"].toString(), "Hourly");
    EXPECT_EQ(l["tim_totday"].toDouble(), 0);
    EXPECT_EQ(l["tim_allday"].toDouble(), 8);
    EXPECT_EQ(l["tim_hlfday"].toDouble(), 4);

    // a "Daily" activity on a project that does not exist
    a.replace(QStringLiteral("prj_code"), QStringLiteral("NONE"));
    // The stored 8 and 4 give way to 0, and the days are counted again with the new limit, so
    // Tuesday's 3 hours now make a full day instead of a half.
    activity_rates(a, activity("R", 400, 200, "Daily"));
    l = row(QStringLiteral("time_sec"), line);
    EXPECT_EQ(l["tim_allday"].toDouble(), 0);
    EXPECT_EQ(l["tim_hlfday"].toDouble(), 0);
    EXPECT_EQ(l["tim_totday"].toDouble(), 4);   // every day with hours exceeds 0
}

// Hours above hlfday count 1 and other hours except 0 count 0.5, so -2 gives half a day. An hourly
// or empty unit gives 0 for the same hours.
TEST(DaysBooked, PerDayRule) {
    struct Case {
        DayHours hours;
        QString unit;
        double hlfday, days;
    } cases[] = {
        {{8, 3, 0, 4, 6, 0, 0}, "Daily", 4, 3},
        {{8, 3, 0, 4, 6, 0, 0}, "Hourly", 4, 0},
        {{8, 3, 0, 4, 6, 0, 0}, "", 4, 0},
        {{-2, 0, 0, 0, 0, 0, 0}, "Daily", 4, 0.5},
        {{0, 0, 0, 0, 0, 0, 0}, "Daily", 4, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(daysBooked(c.hours, c.unit, c.hlfday), c.days) << c.unit.toStdString();
}

} // namespace

TEST_F(Rating, RatesThatDoNotFitALineAreRefusedAndLeaveALineUnrated) {
    const QString tooLarge = QStringLiteral("A charge rate must lie between -999.99 and 9999.99,\nthe rates a timesheet line can hold");
    EXPECT_EQ(rateRefusal(db(), RateKind::Charge, 15000), tooLarge);
    EXPECT_EQ(rateRefusal(db(), RateKind::Charge, -1000), tooLarge);
    for (double fits : {9999.99, -999.99, 0.0, 40.0}) EXPECT_TRUE(rateRefusal(db(), RateKind::Charge, fits).isEmpty()) << fits;
    EXPECT_TRUE(rateRefusal(db(), RateKind::Cost, 15000).isEmpty());   // the line's cost field is as wide as its sources
    ui.expect(tooLarge, Button::Ok, QStringLiteral("Quorvella Data Entry Error"), Icon::Stop);
    EXPECT_FALSE(checkLineRate(*s, RateKind::Charge, 15000));

    // older data: an allocation of 15,000 leaves the line unrated instead of failing it
    allocate("DES", P.addDays(-30), P.addDays(30), 15000, 20);
    const qint64 line = add(QStringLiteral("time_sec"), {{"emp_code", "JB"}, {"tim_wedate", P}, {"clt_code", "CL1"},
                                                         {"prj_code", "PRJ"}, {"act_code", "DES"}});
    Alias a(db(), QStringLiteral("time_sec"));
    ASSERT_TRUE(a.go(line));
    // The blank activity is not rated, so the allocation's 15000/20 is found. The cost of 20 would
    // fit, but both rates stay 0, so the line is not left half rated.
    EXPECT_FALSE(activity_rates(a, activity("", 0, 0)));
    EXPECT_DOUBLE_EQ(row("time_sec", line).value("tim_chg").toDouble(), 0);
    EXPECT_DOUBLE_EQ(row("time_sec", line).value("tim_cst").toDouble(), 0);
}
