/*
 * Pins down how text becomes a date and how a date becomes text under a DateSettings value, with
 * the null QDate as the result for blank and for impossible input.
 */
#include "platform/dates.h"

#include <gtest/gtest.h>

using namespace qv;

// Two-digit years fall between 1980 and 2079, so 80 gives 1980 and 79 gives 2079; four digits are
// taken as written and three are refused.
TEST(Dates, TwoDigitYearWindow) {
    const struct {
        const char* text;
        QDate want;
    } cases[] = {
        {"01/02/79", QDate(2079, 2, 1)}, {"01/02/80", QDate(1980, 2, 1)}, {"31/12/99", QDate(1999, 12, 31)},
        {"1/1/00", QDate(2000, 1, 1)},   {"29/02/24", QDate(2024, 2, 29)}, {"29/02/23", QDate()},
        {"15/06/2079", QDate(2079, 6, 15)}, {"15/06/1979", QDate(1979, 6, 15)}, {"  /  /  ", QDate()},
        {"", QDate()},                    {"32/01/26", QDate()},           {"15/06/126", QDate()},
    };
    DateSettings s;
    for (const auto& c : cases) EXPECT_EQ(parseDate(c.text, s), c.want) << c.text;
}

TEST(Dates, FormatsAndTheCenturySwitch) {
    const QDate d(2026, 3, 7);
    DateSettings s;
    EXPECT_EQ(formatDate(d, s), "07/03/26");
    s.century = true;
    EXPECT_EQ(formatDate(d, s), "07/03/2026");
    s.format = DateFormat::American;
    EXPECT_EQ(formatDate(d, s), "03/07/2026");
    EXPECT_EQ(parseDate("03/07/2026", s), d);
    s.format = DateFormat::Japanese;
    EXPECT_EQ(formatDate(d, s), "2026/03/07");
    // A two-digit year is still read while century is on, and 26 gives 2026.
    EXPECT_EQ(parseDate("26/03/07", s), d);
    EXPECT_EQ(formatDate(QDate(), s), "");
    // Unlike formatDate, dtos keeps its eight places for a null date.
    EXPECT_EQ(dtos(QDate()), "        ");
    EXPECT_EQ(dtos(d), "20260307");
    EXPECT_EQ(cdow(d), "Saturday");
    EXPECT_EQ(DateSettings::formatFromCode("j"), DateFormat::Japanese);
}
