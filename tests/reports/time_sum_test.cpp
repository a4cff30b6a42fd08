// The time summaries: parts of a range, the quantity rule, weekly rows, monthly
// and total groups, and the manager step.
#include "reportfixture.h"
#include "reports/time_sum.h"

using namespace qv;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

} // namespace

TEST(RangeParts, MonthsTotalAndAnEmptyRange) {
    using P = QList<QPair<QDate, QDate>>;
    // The outer parts are cut to the range, so January starts on the 15th and March stops on the
    // 10th, while the month between runs whole. February has 29 days in 2024.
    EXPECT_EQ(rangeParts("Monthly", d(2024, 1, 15), d(2024, 3, 10)),
              (P{{d(2024, 1, 15), d(2024, 1, 31)}, {d(2024, 2, 1), d(2024, 2, 29)}, {d(2024, 3, 1), d(2024, 3, 10)}}));
    // Index 1 is the middle part; outside a leap year the same range must end February on the
    // 28th.
    EXPECT_EQ(rangeParts("Monthly", d(2025, 1, 15), d(2025, 3, 10))[1], (QPair<QDate, QDate>{d(2025, 2, 1), d(2025, 2, 28)}));
    EXPECT_EQ(rangeParts("Monthly", d(2025, 1, 1), d(2025, 1, 31)), (P{{d(2025, 1, 1), d(2025, 1, 31)}}));
    EXPECT_EQ(rangeParts("Total", d(2025, 1, 15), d(2025, 3, 10)), (P{{d(2025, 1, 15), d(2025, 3, 10)}}));
    // A start after the end is not swapped or reported: both modes answer with an empty list.
    EXPECT_TRUE(rangeParts("Monthly", d(2025, 3, 10), d(2025, 1, 15)).isEmpty());
    EXPECT_TRUE(rangeParts("Total", d(2025, 3, 10), d(2025, 1, 15)).isEmpty());
}

// With a half-day of 4, 0 hours give 0, anything else up to and including 4 gives half a day, and
// more than 4 gives a whole one. Negative hours also count as half a day.
TEST(Quantities, DayRuleAndWeekStyles) {
    // the day rule of a day-rated line with a half-day of 4 hours
    for (auto [hours, q] : std::initializer_list<std::pair<double, double>>{{0, 0}, {3.5, 0.5}, {4, 0.5}, {4.5, 1}, {-2, 0.5}})
        EXPECT_EQ(dayQuantity(true, hours, 4), q) << hours;
    // A line that is not day-rated passes its hours through, so 3.5 stays 3.5 and the half-day
    // limit plays no part.
    EXPECT_EQ(dayQuantity(false, 3.5, 4), 3.5);

    const struct {
        // True makes per the first day of the week, false the last. With true, 29 January holds
        // three days of January (3 x 8 = 24) and two of February (16). With false, a per of 1
        // February leaves only the seventh day inside the range, which gives 7.
        bool wc;
        QDate per;
        QList<double> days;
        bool dayRated;
        // Both whole-week day-rated cases have the same days, for which the day rule gives 1 + 1 +
        // 0.5 = 2.5. A stored total of 1.5 therefore shows which source was used: the total when
        // per begins the week, the day rule when it ends it.
        double totDay;
        QDate from, to;
        double q;
        const char* what;
    } cases[] = {
        {true, d(2025, 1, 29), {8, 8, 8, 8, 8}, false, 0, d(2025, 1, 1), d(2025, 1, 31), 24, "29th, own month"},
        {true, d(2025, 1, 29), {8, 8, 8, 8, 8}, false, 0, d(2025, 2, 1), d(2025, 2, 28), 16, "29th, next month"},
        {false, d(2025, 2, 1), {1, 2, 3, 4, 5, 6, 7}, false, 0, d(2025, 2, 1), d(2025, 2, 28), 7, "per on the first day"},
        {false, d(2025, 3, 6), {1, 2, 3, 4, 5, 6, 7}, false, 0, d(2025, 2, 1), d(2025, 2, 28), 1, "week begins on the last day"},
        {true, d(2025, 2, 10), {8, 8, 2, 0, 0}, true, 1.5, d(2025, 2, 1), d(2025, 2, 28), 1.5, "day-rated inside, wc: totday"},
        {false, d(2025, 2, 14), {8, 8, 2, 0, 0}, true, 1.5, d(2025, 2, 1), d(2025, 2, 28), 2.5, "day-rated inside, we: day rule"},
        {true, d(2025, 2, 10), {0, 0, 0, 0, 0}, false, 0, d(2025, 2, 1), d(2025, 2, 28), 0, "a row of 0"},
        {true, d(2025, 2, 24), {8, 8, 8, 8, 8}, false, 0, d(2025, 2, 1), d(2025, 2, 25), 16, "week runs past the end"},
    };
    for (const auto& c : cases) {
        // A fresh line for each case keeps days of a seven-day case out of the next. Five-day
        // cases leave the last two entries as WeekLine starts them, and the expected sums need
        // those to be zero.
        WeekLine l;
        l.per = c.per;
        for (int i = 0; i < c.days.size(); ++i) l.days[i] = c.days[i];
        l.dayRated = c.dayRated;
        l.halfDay = 4;
        l.totDay = c.totDay;
        EXPECT_DOUBLE_EQ(partQuantity(l, c.from, c.to, c.wc), c.q) << c.what;
    }
}

namespace {

struct Summaries : test::ReportFixture {
    void SetUp() override {
        ReportFixture::SetUp();
        // The line manager (M1) and the manager of department D1 (M2) are different people, so a
        // mix-up of the two shows. M1 has no initials, and the joined name must then be "Boss"
        // without a leading blank.
        staff("E1", "AB", "Smith", "dep_code = 'D1', line_mgr = 'M1'");
        staff("M1", "", "Boss");
        staff("M2", "C", "Chief");
        sql("INSERT INTO data.departmt (dep_code, dep_title, emp_code) VALUES ('D1', 'Design', 'M2')");
        sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('ACME', 'Acme Ltd'), ('BETA', 'Beta plc')");
        // Both clients have a project P1 with different managers, so a look-up by project code
        // alone would name the wrong one.
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, emp_code) VALUES ('ACME', 'P1', 'Roof', 'M2'), "
            "('BETA', 'P1', 'Beta one', 'M1')");
        // The code DES also exists under both clients, but the manager step finds the activity by
        // its code alone: ACME lines are expected to show "Beta design", the row inserted first.
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc) VALUES ('BETA', 'P1', 'DES', 'Beta design'), "
            "('ACME', 'P1', 'DES', 'Acme design')");
    }
};

} // namespace

TEST_F(Summaries, WeeklyRowsCountDaysAndDayRatedLinesTheirDays) {
    // The stored 99 hours disagree with the days on purpose: tim_tot must be 8 + 8 = 16, costing
    // 16 x 10 = 160, while tim_tothrs is carried over as it stands.
    line("E1", d(2026, 2, 6), {8, 8, 0, 0, 0}, "tim_tothrs = 99, tim_cst = 10, tim_chg = 20");
    // A day-rated line is priced by days, not hours: 1.5 x 300 = 450 and 1.5 x 500 = 750.
    line("E1", d(2026, 2, 6), {8, 3, 0, 0, 0}, "tim_ctype = 'Daily', tim_totday = 1.5, tim_hlfday = 4, tim_cst = 300, tim_chg = 500");
    // This week ends after the bound in the predicate, so it must not appear.
    line("E1", d(2026, 2, 13), {1});
    buildWeeklySummary(*s, Predicate{"\"tim_wedate\" <= ?", {"2026-02-06"}});
    EXPECT_EQ(rows("time_sum", "tim_tot, per_end, cost, charge, tim_tothrs"),
              (QStringList{"16|2026-02-06|160|320|99", "1.5|2026-02-06|450|750|0"}));
}

TEST_F(Summaries, MonthlyRowsApportionWeeksAndGroupByThePartsEnd) {
    // The style decides how a week is split: 29 January is now its first day, leaving three days
    // in January and two in February.
    config("cfg_style = 'Week Commencing'");
    line("E1", d(2026, 1, 29), {8, 8, 8, 8, 8}, "tim_cst = 10, tim_chg = 20");
    line("E1", d(2026, 1, 29), {1, 1, 1, 1, 1}, "tim_cst = 10, tim_chg = 20");
    line("E1", d(2026, 1, 29), {8}, "clt_code = 'BETA'");   // another client: not in the filter
    // The two ACME lines give 24 + 3 = 27 for January and 16 + 2 = 18 for February. Each group
    // carries the last day of its part as per_end.
    buildPeriodSummary(*s, "Monthly", d(2026, 1, 1), d(2026, 2, 28), Predicate::equals("clt_code", "ACME"));
    EXPECT_EQ(rows("time_sum", "clt_code, per_end, tim_tot, cost, charge"),
              (QStringList{"ACME|2026-01-31|27|270|540", "ACME|2026-02-28|18|180|360"}));
    // Before grouping, temp_sum holds one row per line and part: two lines in two months make
    // four.
    EXPECT_EQ(rows("temp_sum", "per_end, tim_tot").size(), 4);

    buildPeriodSummary(*s, "Total", d(2026, 1, 1), d(2026, 2, 28), {});
    EXPECT_EQ(rows("time_sum", "clt_code, per_end, tim_tot"),
              (QStringList{"ACME|2026-02-28|45", "BETA|2026-02-28|8"}));
    // A reversed range must still clear the rows of the build before it, not leave them standing.
    buildPeriodSummary(*s, "Total", d(2026, 3, 1), d(2026, 1, 1), {});
    EXPECT_TRUE(rows("time_sum", "tim_tot").isEmpty());
}

TEST_F(Summaries, AGroupSumsTheRoundedRowValues) {
    for (int i = 0; i < 3; ++i) line("E1", d(2026, 2, 13), {0.5}, "tim_cst = 10.01, tim_chg = 0");
    buildPeriodSummary(*s, "Total", d(2026, 2, 1), d(2026, 2, 28), {});
    // each row 5.005 -> 5.01; the unrounded sum would give 15.02
    EXPECT_EQ(rows("time_sum", "tim_tot, cost"), QStringList{"1.5|15.03"});
}

TEST_F(Summaries, ManagerStepNamesEveryCodeAndFiltersOnAManager) {
    line("E1", d(2026, 2, 6), {1}, "dep_code = 'D1'");
    line("E1", d(2026, 2, 6), {2}, "clt_code = 'BETA', dep_code = 'D1'");
    // None of these codes has a master row. The line must stay in the summary with blank names,
    // and since E1 belongs to D1, the blank department shows that the line's own dep_code is used.
    line("E1", d(2026, 2, 6), {3}, "clt_code = 'NONE', prj_code = 'PX', act_code = 'ZZ', dep_code = 'DX'");
    // E9 has no staff row, so the employee and line manager stay blank while the client, project
    // and activity are still named.
    line("E9", d(2026, 2, 6), {4});
    buildWeeklySummary(*s, {});
    const Predicate none = addManagers(*s, {QStringLiteral("emp_code"), QStringLiteral("tim_mon")}, {}, {});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(rows("time_sum", "tim_mon, dep_mgr_cd, dep_mgr_nm, dep_nm, clt_nm, prj_nm, prj_mgr_cd, prj_mgr_nm, act_nm, "
                               "emp_nm, lin_mgr_cd, lin_mgr_nm"),
              (QStringList{"1|M2|C Chief|Design|Acme Ltd|Roof|M2|C Chief|Beta design|AB Smith|M1|Boss",
                           "2|M2|C Chief|Design|Beta plc|Beta one|M1|Boss|Beta design|AB Smith|M1|Boss",
                           "3|||||||||AB Smith|M1|Boss",
                           "4||||Acme Ltd|Roof|M2|C Chief|Beta design|||"}));
    // both managers given: the project manager's filter alone
    buildWeeklySummary(*s, {});
    const Predicate p = addManagers(*s, {}, QStringLiteral("M1"), QStringLiteral("M1"));
    // The text and the single parameter are both compared, because a department condition joined
    // on would change either.
    EXPECT_EQ(p.sql, Predicate::equals("prj_mgr_cd", "M1").sql);
    EXPECT_EQ(p.params, QVariantList{"M1"});
}

TEST_F(Summaries, TheTempStoreIsAFileAndOtherTempTablesStay) {
    // In SQLite the value 1 means FILE, so temporary tables go to disk and not to memory.
    EXPECT_EQ(scalar("PRAGMA temp_store").toInt(), 1);
    // SQLite deletes all temporary tables when temp_store changes, so a build step that switched
    // the setting would lose this table. The steps below may replace only their own tables.
    sql("CREATE TEMP TABLE keepme (x)");
    line("E1", d(2026, 2, 6), {1});
    buildWeeklySummary(*s, {});
    buildPeriodSummary(*s, "Monthly", d(2026, 1, 1), d(2026, 3, 1), {});
    addManagers(*s, {}, {}, {});
    EXPECT_TRUE(s->db().tableExists(Role::Temp, "keepme"));
}
