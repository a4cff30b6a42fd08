// How a report prints values under its items' format masks.
#include "platform/report/format.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace qv;

TEST(ReportFormat, ValuesPrintAsTheirMaskSays) {
    struct Case {
        QVariant value;
        const char* mask;
        const char* printed;
    };
    // A number too wide for its mask prints as asterisks, never cut short: 123456 does not fit
    // "999". Under "9.99" the sign of -0.5 takes the place of the leading zero, while 0.25 under
    // "99.99" has room to keep it.
    const Case cases[] = {
        {1234.5, "99,999.99", "1,234.50"},
        {0.25, "99.99", "0.25"},
        {0, "999", "0"},
        {0.0, "@Z 999.99", ""},
        {-5, "9,999", "-5"},
        {-0.5, "9.99", "-.50"},
        {123456, "999", "***"},
        {7.5, "", "7.5"},
        {QString("ab12"), "@! XX-99", "AB-12"},
        {QString("Smith  "), "", "Smith"},
        {QDate(2026, 3, 2), "", "02/03/26"},
        {true, "", ".T."},
        {QByteArray("\x89PNG"), "", ""},
        {QVariant(), "999", ""},
    };
    // Default date settings apply, hence day first and a two-digit year.
    for (const auto& c : cases)
        EXPECT_EQ(formatValue(c.value, c.mask, DateSettings{}), c.printed)
            << c.value.toString().toStdString() << " / " << c.mask;
}
