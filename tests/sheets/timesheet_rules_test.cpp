/*
 * Checks the rules behind the weekly sheet against real tables instead of mocks. The first group
 * opens sheets through WeeklySheet and looks at the state returned, the rows and totals stored,
 * and who holds the header's lock, often with a second session on the same folders. The second
 * group calls the rule functions for rights, overtime class and allowed employees directly, mostly
 * from tables of cases. Messages are scripted on the Ui before the call that raises them.
 */
#include "sheets/timesheet_rules.h"
#include "sheetfixture.h"

#include <QTemporaryDir>
#include <atomic>
#include <thread>

using namespace qv;
using qv::test::ymd;

namespace {

// One week after the cfg_first that the base fixture sets.
const QDate P = ymd(2003, 1, 10);
const QString Held = QStringLiteral("This timesheet is being modified by another user.\nYou may not amend it at this time.");
const QString CreateNew = QStringLiteral("No timesheet exists for this person and period.\nCreate new?");

class OpeningSheet : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        // AB has 8 default hours on the first day and JB has none, so a seeded line shows whose
        // defaults were used.
        addStaff(QStringLiteral("AB"), {{"emp_lname", "Other"}, {"line_mgr", "JB"}, {"emp_day1", 8}});
        addStaff(QStringLiteral("ABC"), {{"emp_lname", "Third"}});
    }
    // A second session of another user on the same folders.
    std::unique_ptr<Session> secondSession() {
        auto other = folder.session(ui2);
        opendata(*other);
        other->main_user = QStringLiteral("AB");
        // A short retry time keeps a refused lock from holding up the test.
        other->lockRetryMs = 100;
        return other;
    }
    qint64 headers(const QString& emp, const QDate& period) {
        return count(QStringLiteral("time_pri"), QStringLiteral("emp_code = ? AND tim_wedate = ?"),
                     {emp, period.toString(Qt::ISODate)});
    }
    // Separate from ui, so that each session's messages are checked against its own script. As a
    // fixture member it outlives the sessions that the tests hold in local variables.
    test::ScriptedUi ui2;
};

TEST_F(OpeningSheet, OwnMissingSheetIsMadeSilentlyAndLocked) {
    WeeklySheet sheet(*s);
    // Lower case and a trailing space are deliberate: the sheet must still be stored and reported
    // under JB.
    EXPECT_EQ(sheet.open(QStringLiteral("jb "), P), SheetState::Editable);
    EXPECT_EQ(headers(QStringLiteral("JB"), P), 1);
    EXPECT_EQ(lines(QStringLiteral("JB"), P).size(), 1);   // seeded from the defaults
    EXPECT_TRUE(sheet.holdsLock());
    EXPECT_EQ(sheet.employee(), QStringLiteral("JB"));
    // the shared header alias stands on the sheet and its lines follow
    EXPECT_EQ(s->alias(QStringLiteral("time_pri")).recno(), sheet.header());
    EXPECT_EQ(s->alias(QStringLiteral("time_sec")).count(), 1);
    EXPECT_EQ(ui.waits.value(0), QStringLiteral("Obtaining timesheet data ..."));
    // The wait message was shown during the opening and must be gone once open returns.
    EXPECT_TRUE(ui.currentWait.isEmpty());
}

TEST_F(OpeningSheet, AnotherEmployeesMissingSheetIsAskedFor) {
    WeeklySheet sheet(*s);
    ui.expect(CreateNew, Button::No, QStringLiteral("Quorvella"), Icon::Question, Button::Yes);
    // Answering No must leave no trace: no header, no line, and the shared header alias at its end
    // so that no lines follow it.
    EXPECT_EQ(sheet.open(QStringLiteral("AB"), P), SheetState::NoSheet);
    EXPECT_EQ(count(QStringLiteral("time_pri")), 0);
    EXPECT_EQ(count(QStringLiteral("time_sec")), 0);
    EXPECT_TRUE(s->alias(QStringLiteral("time_pri")).eof());
    EXPECT_EQ(s->alias(QStringLiteral("time_sec")).count(), 0);

    ui.expect(CreateNew, Button::Yes);
    EXPECT_EQ(sheet.open(QStringLiteral("AB"), P), SheetState::Editable);
    const QList<QVariantMap> got = lines(QStringLiteral("AB"), P);   // seeded from AB's defaults, not JB's
    ASSERT_EQ(got.size(), 1);
    // AB's emp_day1 of 8 arrives in tim_mon, and the new header already carries the week total of
    // 8 without a further opening.
    EXPECT_EQ(got[0]["tim_mon"].toDouble(), 8);
    EXPECT_EQ(storedTotals(db(), sheet.header()).week, 8);

    // an existing sheet opens without a question
    EXPECT_EQ(sheet.open(QStringLiteral("AB"), P), SheetState::Editable);
}

// Follows one lock through the ways it can be given up: the holder opens another period, its
// WeeklySheet is destroyed, or its database is closed.
TEST_F(OpeningSheet, SecondSessionSeesTheLockUntilTheFirstLeaves) {
    WeeklySheet first(*s);
    ASSERT_EQ(first.open(QStringLiteral("JB"), P), SheetState::Editable);
    // stored totals that disagree with the lines stay as they are while held elsewhere
    db().exec(QStringLiteral("UPDATE data.time_pri SET tim_hrs = 99"));

    auto other = secondSession();
    {
        WeeklySheet second(*other);
        ui2.expect(Held, Button::Ok, QStringLiteral("Quorvella"), Icon::Information);
        EXPECT_EQ(second.open(QStringLiteral("JB"), P), SheetState::HeldElsewhere);
        EXPECT_TRUE(second.readOnly());
        EXPECT_FALSE(second.holdsLock());
        // The refused opening must not write, so the 99 set above is still there.
        EXPECT_EQ(storedTotals(db(), first.header()).week, 99);

        // No explicit release is called: opening another period is what frees the lock on P.
        first.open(QStringLiteral("JB"), P.addDays(7));   // the first moves on
        EXPECT_EQ(second.open(QStringLiteral("JB"), P), SheetState::Editable);
        EXPECT_EQ(storedTotals(db(), first.header()).week, 0);   // recomputed from the lines
        ui.expect(Held);
        EXPECT_EQ(first.open(QStringLiteral("JB"), P), SheetState::HeldElsewhere);
        ui.verify();
    }
    // the second's screen closed: its lock went with it
    EXPECT_EQ(first.open(QStringLiteral("JB"), P), SheetState::Editable);

    // a session that ends leaves its sheet free
    WeeklySheet again(*other);
    ui2.expect(Held);
    EXPECT_EQ(again.open(QStringLiteral("JB"), P), SheetState::HeldElsewhere);
    // From here the fixture's own db() is closed, so what remains goes through the other session.
    s->db().close();   // the first session ends
    EXPECT_EQ(again.open(QStringLiteral("JB"), P), SheetState::Editable);
    ui2.verify();
}

// The sheet object outlives the reopening but loses its lock and its right to write. The second
// session's opening shows that the lock is free in the database as well, not merely forgotten by
// the first sheet.
TEST_F(OpeningSheet, ReopenedDatabaseReleasesTheLock) {
    WeeklySheet sheet(*s);
    ASSERT_EQ(sheet.open(QStringLiteral("JB"), P), SheetState::Editable);
    EXPECT_TRUE(sheet.mayWrite());
    opendata(*s);
    EXPECT_FALSE(sheet.holdsLock());
    EXPECT_FALSE(sheet.mayWrite());
    auto other = secondSession();
    WeeklySheet second(*other);
    EXPECT_EQ(second.open(QStringLiteral("JB"), P), SheetState::Editable);
}

TEST_F(OpeningSheet, AuthorisedSheetIsShownAsStoredWithoutALock) {
    add(QStringLiteral("time_pri"), {{"emp_code", "JB"}, {"tim_wedate", P}, {"tim_complt", "C"}, {"tim_hrs", 12}});
    add(QStringLiteral("time_sec"), {{"emp_code", "JB"}, {"tim_wedate", P}, {"tim_mon", 3}, {"tim_tothrs", 3}});
    WeeklySheet sheet(*s);
    EXPECT_EQ(sheet.open(QStringLiteral("JB"), P), SheetState::Authorised);
    EXPECT_FALSE(sheet.holdsLock());
    EXPECT_EQ(db().lockHolder(headerLock(sheet.header())), QString());
    EXPECT_EQ(storedTotals(db(), sheet.header()).week, 12);
    EXPECT_EQ(lines(QStringLiteral("JB"), P).size(), 1);   // never seeded again
}

// The stored totals are wrong on purpose. Monday becomes 7.5 + 0.25 = 7.75 in place of 50, Sunday
// becomes -2 in place of 3, and the week becomes 5.5 + 0.25 = 5.75. The 9 hours belong to the next
// period and must not be counted.
TEST_F(OpeningSheet, OpeningRecomputesTotalsFromTheLines) {
    const qint64 h = add(QStringLiteral("time_pri"),
                         {{"emp_code", "JB"}, {"tim_wedate", P}, {"tim_hrs", 50}, {"day1_tot", 50}, {"day7_tot", 3}});
    add(QStringLiteral("time_sec"), {{"emp_code", "JB"}, {"tim_wedate", P}, {"tim_mon", 7.5}, {"tim_sun", -2},
                                     {"tim_tothrs", 5.5}});
    add(QStringLiteral("time_sec"), {{"emp_code", "JB"}, {"tim_wedate", P}, {"tim_mon", 0.25}, {"tim_tothrs", 0.25}});
    add(QStringLiteral("time_sec"), {{"emp_code", "JB"}, {"tim_wedate", P.addDays(7)}, {"tim_mon", 9}, {"tim_tothrs", 9}});
    // a second header of the same key (older data): the first opens
    add(QStringLiteral("time_pri"), {{"emp_code", "JB"}, {"tim_wedate", P}});
    WeeklySheet sheet(*s);
    ASSERT_EQ(sheet.open(QStringLiteral("JB"), P), SheetState::Editable);
    EXPECT_EQ(sheet.header(), h);
    const SheetTotals t = storedTotals(db(), h);
    EXPECT_EQ(t.days[0], 7.75);
    EXPECT_EQ(t.days[6], -2);
    EXPECT_EQ(t.week, 5.75);
}

TEST_F(OpeningSheet, HeaderOnlyEverMadeOnceByTwoSessionsAtOnce) {
    // two sessions, each on a thread of its own, make the same missing sheets at the same moment
    const QString prog = folder.path(), data = folder.dataPath();
    constexpr int Sheets = 8;
    // Counts arrivals over all rounds and is never reset. Round i waits for 2 * (i + 1): 2 in the
    // first round, 4 in the second, 16 in the last. Neither worker can start a round before the
    // other has reached it.
    std::atomic<int> ready{0};
    auto worker = [&](int id) {
        test::ScriptedUi quiet;
        // The session is built inside the thread because a Qt SQL connection may only be used by
        // the thread that created it.
        Session w(quiet);
        w.db().openProgram(prog);
        w.db().attachData(data);
        // opendata is not run here, so the default overtime class is set by hand.
        w.cDefaultOverTime = QStringLiteral("S");
        for (int i = 0; i < Sheets; ++i) {
            ++ready;
            while (ready.load() < 2 * (i + 1)) std::this_thread::yield();
            findOrCreateHeader(w, QStringLiteral("JB"), P.addDays(7 * i));
        }
        (void)id;
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    for (int i = 0; i < Sheets; ++i) {
        // One header alone is not enough: the session that comes second must not seed another line
        // either.
        EXPECT_EQ(headers(QStringLiteral("JB"), P.addDays(7 * i)), 1) << i;
        EXPECT_EQ(lines(QStringLiteral("JB"), P.addDays(7 * i)).size(), 1) << i;
    }
}

class SheetRules : public test::SheetFixture {};

TEST_F(SheetRules, RightsFromTheUsersStaffRow) {
    struct Case {
        bool admin, view, post, add;
        bool allowView, allowPost, allowAdd;
    } cases[] = {
        {false, false, false, false, false, false, false},
        {false, true, false, true, true, false, true},
        {false, false, true, false, false, true, false},
        {true, false, false, false, true, true, true},   // an administrator without post_them may authorise
    };
    for (const Case& c : cases) {
        db().exec(QStringLiteral("UPDATE data.employee SET emp_admin = ?, view_all = ?, post_them = ?, emp_addrow = ? "
                                 "WHERE emp_code = 'JB'"),
                  {c.admin, c.view, c.post, c.add});
        // Each case overwrites the same JB row and works the rights out again, so a right left on
        // by the previous case would fail the next one.
        setTimesheetRights(*s);
        EXPECT_EQ(s->AllowViewAll, c.allowView);
        EXPECT_EQ(s->AllowPost, c.allowPost);
        EXPECT_EQ(s->AllowAdd, c.allowAdd);
    }
}

TEST_F(SheetRules, DefaultOvertimeClass) {
    EXPECT_EQ(defaultOverTimeClass(db()), QStringLiteral("S"));
    add(QStringLiteral("uplifts"), {{"up_lett", "T"}, {"up_rate", 2.0}, {"up_def", true}});
    add(QStringLiteral("uplifts"), {{"up_lett", "N"}, {"up_rate", 1.0}});
    EXPECT_EQ(defaultOverTimeClass(db()), QStringLiteral("T"));
    add(QStringLiteral("uplifts"), {{"up_lett", "O"}, {"up_rate", 1.5}, {"up_def", true}});
    // With two rows flagged as default, O is taken over T. O comes earlier by letter, has the
    // lower rate and was added later, so this data alone does not tell which of these decides.
    EXPECT_EQ(defaultOverTimeClass(db()), QStringLiteral("O"));
    add(QStringLiteral("uplifts"), {{"up_lett", ""}, {"up_rate", 1.2}, {"up_def", true}});
    EXPECT_EQ(defaultOverTimeClass(db()), QStringLiteral("S"));
}

// Without the line manager setting, an existing code is enough. With it, JB may open his own sheet
// and AB's, whose line_mgr is JB, but not ABC's, whose line_mgr is ZZ. An administrator is not
// bound by that limit. The code "ab" shows that case does not matter.
TEST_F(SheetRules, EmployeeBoxAcceptsExactCodesOfAllowedStaff) {
    addStaff(QStringLiteral("AB"), {{"line_mgr", "JB"}});
    addStaff(QStringLiteral("ABC"), {{"line_mgr", "ZZ"}});
    struct Case {
        bool lineMgr, admin;
        QString code;
        bool allowed;
    } cases[] = {
        {false, false, "ABC", true},  {false, false, "A", false},    // begins like a code: refused
        {false, false, "NOONE", false}, {true, false, "ab", true},   {true, false, "ABC", false},
        {true, false, "JB", true},    {true, true, "ABC", true},
    };
    for (const Case& c : cases) {
        // The setting is passed in a SheetConfig made here, while the administrator flag and the
        // user come from the session.
        SheetConfig cfg;
        cfg.line_mgr = c.lineMgr;
        s->Administrator = c.admin;
        EXPECT_EQ(employeeAllowed(*s, cfg, c.code), c.allowed) << c.code.toStdString();
    }
    EXPECT_EQ(staffName(staffRow(db(), QStringLiteral("JB"))), QStringLiteral("J Bloggs"));
    // Blank initials must not leave a space in front of the surname.
    EXPECT_EQ(staffName({{"emp_inits", "  "}, {"emp_lname", "Smith"}}), QStringLiteral("Smith"));
}

} // namespace
