// The system lock form and the usage log: the marker, the quarter-hour trends,
// the current users and emptying the log.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "data/syslock.h"
#include "data/usagelog.h"
#include "support/scriptedui.h"

#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace qv;

namespace {

struct UsageLog : ::testing::Test {
    test::ScriptedUi ui;
    test::ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);
    const QDate day{2026, 3, 10};

    void SetUp() override { opendata(*s); }

    // A log row with local times; an invalid off time leaves the session open.
    void logRow(const QString& user, const QDateTime& on, const QDateTime& off = {}) {
        const auto utc = [](const QDateTime& t) {
            return t.isValid() ? t.toUTC().toString("yyyy-MM-dd HH:mm:ss") : QString("");
        };
        s->db().exec("INSERT INTO data.logfile (username, date_on, date_off) VALUES (?,?,?)",
                     {user, utc(on), utc(off)});
    }
    QDateTime at(int h, int m) const { return QDateTime(day, QTime(h, m)); }
};

} // namespace

TEST(UsageTrends, TwelveHourClockText) {
    const std::pair<int, const char*> cases[] = {{8 * 60, "08:00"},  {13 * 60 + 15, "01:15"}, {40, "00:40"},
                                                 {12 * 60 + 30, "12:30"}, {17 * 60 + 15, "05:15"}, {24 * 60, "00:00"}};
    for (auto [m, text] : cases) EXPECT_EQ(twelveHourText(m), text) << m;
}

TEST_F(UsageLog, TrendsCountClosedSessionsInEachQuarterHour) {
    logRow("ANN", at(9, 10), at(9, 40));
    logRow("BOB", at(8, 0), at(9, 0));    // ends on a slot's start: counts in it (boundaries inclusive)
    logRow("CAT", at(9, 5));              // still open: never counted
    logRow("DON", at(9, 0).addDays(-1), at(9, 30).addDays(-1));   // another day
    const auto slots = usageTrends(*s, day, 8, 17);
    ASSERT_EQ(slots.size(), 37);
    EXPECT_EQ(slots.first().from, "08:00");
    EXPECT_EQ(slots.first().to, "08:15");
    EXPECT_EQ(slots.last().from, "05:00");
    EXPECT_EQ(slots.last().to, "05:15");
    QMap<QString, int> byStart;
    for (const auto& t : slots) byStart.insert(t.from, t.users);
    EXPECT_EQ(byStart["08:45"], 1);   // BOB
    EXPECT_EQ(byStart["09:00"], 2);   // BOB at its end, ANN from 09:10
    EXPECT_EQ(byStart["09:15"], 1);
    EXPECT_EQ(byStart["09:30"], 1);
    EXPECT_EQ(byStart["09:45"], 0);

    const auto reversed = usageTrends(*s, day, 17, 8);
    ASSERT_EQ(reversed.size(), slots.size());
    for (int i = 0; i < slots.size(); ++i) EXPECT_EQ(reversed[i].users, slots[i].users);
}

TEST_F(UsageLog, CurrentUsersHaveNoDayWindowAndEmptyingLeavesTheListsShown) {
    logRow("ZED", at(9, 0).addDays(-3));   // left open days ago: still listed
    logRow("AMY", at(9, 0));
    logRow("ANN", at(9, 0));
    logRow("BOB", at(8, 0), at(8, 30));
    logRow("CAT", at(8, 10), at(9, 10));
    buildCurrentUsers(*s);
    s->setClock([this] { return at(12, 0); });   // the trends open on the day of the rows
    ui.expectDialog([&](QDialog& d) {
        auto& form = static_cast<ViewLogForm&>(d);
        QTableWidget* users = form.currentUsers();
        EXPECT_EQ(users->rowCount(), 3);
        EXPECT_EQ(users->item(0, 0)->text(), "ZED");
        EXPECT_EQ(users->item(1, 0)->text(), "AMY");   // same time: by user
        QTableWidget* trends = form.trends();
        EXPECT_EQ(trends->rowCount(), 37);
        const auto counts = [trends] {
            QStringList out;
            for (int r = 0; r < 5; ++r) out << trends->item(r, 2)->text();
            return out;
        };
        EXPECT_EQ(counts(), (QStringList{"2", "2", "2", "1", "1"}));   // 08:00 to 09:00
        form.findChild<QPushButton*>("cmdEmpty")->click();
        EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.logfile").toInt(), 0);
        // the lists shown are not rebuilt; the trends show zeros once they are
        EXPECT_EQ(users->rowCount(), 3);
        EXPECT_EQ(counts(), (QStringList{"2", "2", "2", "1", "1"}));
        form.findChild<QPushButton*>("cmdRefresh")->click();
        EXPECT_EQ(trends->rowCount(), 37);
        for (int r = 0; r < trends->rowCount(); ++r) EXPECT_EQ(trends->item(r, 2)->text(), "0") << r;
        return int(QDialog::Accepted);
    });
    s->dates.century = true;
    openUserAccessLog(*s);
    EXPECT_TRUE(s->dates.century);   // the setting comes back when the form closes
}

TEST_F(UsageLog, LockButtonFollowsTheMarker) {
    const auto click = [&](const char* caption) {
        ui.expectDialog([&](QDialog& d) {
            QPushButton* b = static_cast<SysLockForm&>(d).lockButton();
            EXPECT_EQ(b->text(), caption);
            b->click();
            return d.result();
        });
        openSysLock(*s);
    };
    EXPECT_FALSE(systemLocked(*s));
    click("&Lock System");
    EXPECT_TRUE(systemLocked(*s));
    EXPECT_FALSE(s->AllowLock);

    // a second administrator's session sees the lock and releases it
    test::ScriptedUi ui2;
    auto other = folder.session(ui2);
    opendata(*other);
    ui2.expectDialog([&](QDialog& d) {
        QPushButton* b = static_cast<SysLockForm&>(d).lockButton();
        EXPECT_EQ(b->text(), "&Release System");
        b->click();
        return d.result();
    });
    openSysLock(*other);
    EXPECT_FALSE(systemLocked(*s));

    // Close changes nothing
    ui.expectDialog([&](QDialog& d) {
        d.findChild<QPushButton*>("cmdClose")->click();
        return d.result();
    });
    openSysLock(*s);
    EXPECT_FALSE(systemLocked(*s));
}
