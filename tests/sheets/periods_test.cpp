/*
 * Pins the weekly period arithmetic: which seven-day period a date falls in, how the days of a
 * period are dated and headed, and which periods a weekly timesheet offers. A calendar is built
 * from a first date and a style, and the weekday of that first date fixes the weekday of each
 * later period date. sheetPeriods combines such a calendar with a given today into p0, current and
 * a list of dates; buildDatelist stores that list as a table, which the last test reads back
 * through an alias. Expected values are mostly literal dates around Friday 3 January 2003, with a
 * plain stepping loop as an independent check.
 */
#include "sheets/periods.h"
#include "sheets/timesheet_rules.h"
#include "sheetfixture.h"

#include <gtest/gtest.h>

using namespace qv;
using qv::test::ymd;

namespace {

const PeriodStyle WE = PeriodStyle::WeekEnding;
const PeriodStyle WC = PeriodStyle::WeekCommencing;
const QDate Fri3Jan = ymd(2003, 1, 3);

// The rule as written: step from cfg_first while earlier than d.
QDate stepped(const QDate& first, PeriodStyle style, const QDate& d) {
    // The loop does not run for a date on or before first, so under WE an earlier date gives first
    // itself and under WC it gives first - 7.
    QDate c = first;
    while (c < d) c = c.addDays(7);
    // Under WC the loop may overshoot: 9 January stops at the 10th and steps back to the 3rd,
    // while the 10th stops on itself and stays.
    if (style == WE) return c;
    return c == d ? c : c.addDays(-7);
}

std::string str(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

TEST(PeriodCalendar, PeriodsDaysAndHeadings) {
    struct Case {
        PeriodStyle style;
        QDate date, period, day1, day7;
    } cases[] = {
        {WE, ymd(2003, 1, 4), ymd(2003, 1, 10), ymd(2003, 1, 4), ymd(2003, 1, 10)},   // Saturday after cfg_first
        {WE, ymd(2003, 1, 10), ymd(2003, 1, 10), ymd(2003, 1, 4), ymd(2003, 1, 10)},  // a period date itself
        {WE, Fri3Jan, Fri3Jan, ymd(2002, 12, 28), Fri3Jan},
        {WE, ymd(2002, 12, 13), Fri3Jan, ymd(2002, 12, 28), Fri3Jan},                  // three weeks before cfg_first
        {WE, ymd(2002, 12, 30), Fri3Jan, ymd(2002, 12, 28), Fri3Jan},                  // in the first week
        {WC, ymd(2003, 1, 9), Fri3Jan, Fri3Jan, ymd(2003, 1, 9)},
        {WC, ymd(2003, 1, 10), ymd(2003, 1, 10), ymd(2003, 1, 10), ymd(2003, 1, 16)},
        {WC, Fri3Jan, Fri3Jan, Fri3Jan, ymd(2003, 1, 9)},
        {WC, ymd(2002, 12, 13), ymd(2002, 12, 27), ymd(2002, 12, 27), ymd(2003, 1, 2)},  // before: cfg_first - 7
        {WC, ymd(2003, 1, 2), ymd(2002, 12, 27), ymd(2002, 12, 27), ymd(2003, 1, 2)},
    };
    for (const Case& c : cases) {
        const PeriodCalendar cal(Fri3Jan, c.style);
        SCOPED_TRACE(str(c.date) + (c.style == WE ? " WE" : " WC"));
        EXPECT_EQ(str(cal.periodOf(c.date)), str(c.period));
        // Days count from 1 and are taken from the period date, not from the date looked up.
        // Period 10 January starts on the 4th under WE and on the 10th under WC.
        EXPECT_EQ(str(cal.dayDate(c.period, 1)), str(c.day1));
        EXPECT_EQ(str(cal.weekStart(c.period)), str(c.day1));
        EXPECT_EQ(str(cal.weekEnd(c.period)), str(c.day7));
        EXPECT_TRUE(cal.isPeriodDate(c.period));
    }
    EXPECT_EQ(PeriodCalendar(Fri3Jan, WE).dayHeadings(),
              QStringList({"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"}));
    EXPECT_EQ(PeriodCalendar(Fri3Jan, WC).dayHeadings(),
              QStringList({"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"}));
    EXPECT_EQ(PeriodCalendar(ymd(2003, 1, 6), WC).dayHeadings(),
              QStringList({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    // a changed style reads the same stored day six days later
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(PeriodCalendar(Fri3Jan, WE).dayDate(ymd(2003, 1, 10), n).daysTo(
                      PeriodCalendar(Fri3Jan, WC).dayDate(ymd(2003, 1, 10), n)),
                  6);
}

TEST(PeriodCalendar, ArithmeticEqualsSteppingOverYears) {
    // A Friday, a Monday and a leap day, so the arithmetic is not tied to one weekday or to a date
    // that exists in each year.
    for (const QDate& first : {Fri3Jan, ymd(2003, 1, 6), ymd(2024, 2, 29)})
        for (PeriodStyle style : {WE, WC}) {
            const PeriodCalendar cal(first, style);
            // Starts 100 days early to cover the dates before first, where the remainder of a
            // division by seven would turn negative.
            for (QDate d = first.addDays(-100); d <= first.addYears(6); d = d.addDays(1))
                ASSERT_EQ(cal.periodOf(d), stepped(first, style, d)) << str(first) << " " << str(d);
        }
}

TEST(PeriodCalendar, ListsAndPeriodDates) {
    const PeriodCalendar cal(Fri3Jan, WE);
    // Both bounds are inclusive, and a lower bound before the first date adds nothing earlier than
    // 3 January.
    EXPECT_EQ(cal.periodsBetween(ymd(2002, 11, 1), ymd(2003, 1, 17)),
              QList<QDate>({Fri3Jan, ymd(2003, 1, 10), ymd(2003, 1, 17)}));
    EXPECT_EQ(cal.periodsBetween(ymd(2003, 1, 4), ymd(2003, 1, 16)), QList<QDate>({ymd(2003, 1, 10)}));
    // The 11th to the 16th lies between two period dates, which gives an empty list, not the
    // nearest period.
    EXPECT_TRUE(cal.periodsBetween(ymd(2003, 1, 11), ymd(2003, 1, 16)).isEmpty());
    EXPECT_FALSE(cal.isPeriodDate(ymd(2003, 1, 9)));
    // 1251 whole weeks after 3 January 2003.
    EXPECT_TRUE(cal.isPeriodDate(ymd(2026, 12, 25)));
}

TEST(PeriodCalendar, EmptyFirstDateIsNotStepped) {
    const PeriodCalendar cal(QDate(), WE);
    EXPECT_FALSE(cal.isValid());
    // A null QDate stays null under addDays and sorts before a valid date, so stepping from it
    // would never end; the calendar throws instead.
    EXPECT_THROW(cal.periodOf(ymd(2003, 1, 4)), std::logic_error);
    EXPECT_THROW(cal.periodsBetween(ymd(2003, 1, 4), ymd(2003, 2, 4)), std::logic_error);
}

TEST(PeriodCalendar, StyleFromConfigurationText) {
    EXPECT_EQ(PeriodCalendar::styleOf(QStringLiteral("Week Commencing")), WC);
    // Letter case and surrounding spaces must not matter in the configured text.
    EXPECT_EQ(PeriodCalendar::styleOf(QStringLiteral(" week commencing ")), WC);
    EXPECT_EQ(PeriodCalendar::styleOf(QStringLiteral("Week Ending")), WE);
    EXPECT_EQ(PeriodCalendar::styleOf(QString()), WE);
}

// The weekly timesheet's current period and period list (datelist).
TEST(SheetPeriods, CurrentPeriodAndListBounds) {
    struct Case {
        QDate first;
        PeriodStyle style;
        int lookAhead;
        QDate today, p0, current;
    } cases[] = {
        {Fri3Jan, WE, 0, ymd(2003, 1, 11), ymd(2003, 1, 17), ymd(2003, 1, 17)},   // opened on a Saturday
        {Fri3Jan, WE, 4, ymd(2003, 1, 17), ymd(2003, 1, 17), ymd(2003, 1, 17)},   // on a period Friday
        {ymd(2003, 1, 6), WC, 0, ymd(2003, 1, 15), ymd(2003, 1, 20), ymd(2003, 1, 13)},   // on a Wednesday
        {ymd(2003, 1, 6), WC, 4, ymd(2003, 1, 13), ymd(2003, 1, 13), ymd(2003, 1, 13)},   // on a Monday
        {Fri3Jan, WE, 4, ymd(2002, 12, 20), Fri3Jan, Fri3Jan},                     // cfg_first later than today
        {Fri3Jan, WC, 4, ymd(2002, 12, 20), Fri3Jan, ymd(2002, 12, 27)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.today));
        // p0 is the first period date on or after today, current the period that contains today.
        // They part under WC: on Wednesday 15 January p0 is the 20th but current is the 13th.
        const SheetPeriods p = sheetPeriods(PeriodCalendar(c.first, c.style, c.lookAhead), c.today);
        EXPECT_EQ(str(p.p0), str(c.p0));
        EXPECT_EQ(str(p.current), str(c.current));
        ASSERT_FALSE(p.dates.isEmpty());
        EXPECT_EQ(str(p.dates.first()), str(c.first.addDays(7)));   // never cfg_first itself
        // The list runs lookAhead + 1 weeks past p0: from 17 January with a look-ahead of 4 it
        // ends on 21 February.
        EXPECT_EQ(str(p.dates.last()), str(c.p0.addDays(7 * (c.lookAhead + 1))));
        // Proves there are no gaps or repeats: 3 January to a last date of the 24th is 21 days,
        // hence three entries.
        EXPECT_EQ(p.dates.size(), c.first.daysTo(p.dates.last()) / 7);
    }
}

class Datelist : public test::SheetFixture {};

TEST_F(Datelist, RebuiltAsAWorkTableInPeriodOrder) {
    const SheetPeriods p = sheetPeriods(PeriodCalendar(Fri3Jan, WE, 0), ymd(2003, 2, 1));
    buildDatelist(db(), p.dates);
    buildDatelist(db(), p.dates);   // a second opening replaces the first list
    Alias list(db(), QStringLiteral("datelist"));
    list.setOrder(1);
    // Six dates, 10 January to 14 February; had the second build appended to the first, there
    // would be twelve.
    ASSERT_EQ(list.count(), p.dates.size());
    list.goTop();
    EXPECT_EQ(list.value(QStringLiteral("period")).toDate(), ymd(2003, 1, 10));
    EXPECT_EQ(list.text(QStringLiteral("spare")), QString());
    list.goBottom();
    EXPECT_EQ(list.value(QStringLiteral("period")).toDate(), ymd(2003, 2, 14));
}

} // namespace
