/*
 * Checks that loggedOnUsers counts the logfile rows that have no date_off and a date_on less than
 * 86400 seconds before the session clock.
 */
#include "data/loggedon.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "support/scriptedui.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(LoggedOnUsers, CountsOpenRowsOfTheLastDay) {
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    auto s = folder.session(ui);
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // The clock gives local time while the rows hold UTC text, so the count must convert before it
    // compares.
    s->setClock([now] { return now.toLocalTime(); });
    opendata(*s);
    EXPECT_EQ(loggedOnUsers(*s), 0);
    auto at = [&](int secondsAgo) { return now.addSecs(-secondsAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    Database& db = s->db();
    db.exec(QStringLiteral("INSERT INTO data.logfile (username, date_on) VALUES ('A', ?), ('B', ?), ('C', ?)"),
            {at(86399), at(86400), at(86401)});
    db.exec(QStringLiteral("INSERT INTO data.logfile (username, date_on, date_off) VALUES ('D', ?, ?)"),
            {at(60), at(30)});
    // A at 86399 seconds counts; B at exactly 86400 and C are too old, and D has signed off.
    EXPECT_EQ(loggedOnUsers(*s), 1);
}
