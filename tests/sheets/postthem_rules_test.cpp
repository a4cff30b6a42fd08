// The authorisation list's rules: the horizon, the rows of a manager's staff, the
// summary's copy of the lines and the status write under the header's lock.
#include "sheets/postthem_rules.h"
#include "sheets/timesheet_rules.h"
#include "sheetfixture.h"

using namespace qv;
using qv::test::ymd;

namespace {

// The staff are chosen for whole-code matching: managers AB and ABC share their first letters, and
// so do the employee codes in the line tests. X2 has no initials, which shows how a name is put
// together without them.
class Postlist : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        s->main_user = QStringLiteral("AB");
        addStaff("AB", {{"emp_inits", "A B"}, {"emp_lname", "Boss"}});
        addStaff("X1", {{"emp_inits", "J K"}, {"emp_lname", "Smith"}, {"line_mgr", "AB"}});
        addStaff("X2", {{"emp_lname", "Jones"}, {"line_mgr", "AB"}});
        addStaff("Y1", {{"emp_inits", "Q"}, {"emp_lname", "Other"}, {"line_mgr", "ABC"}});
    }
    void at(const QDate& today) {
        // today is captured by value, because the clock is called after at() has returned.
        s->setClock([today] { return QDateTime(today, QTime(9, 0)); });
    }
    // Gives one text per row in stored order, so that content and sorting are checked together. In
    // "X2| Jones|2003-01-10|9.50|10" the last two digits are tim_exists and tim_posted.
    QStringList rows() {
        QStringList out;
        QSqlQuery q = db().exec("SELECT emp_code, full_name, tim_wedate, tim_tothrs, tim_exists, tim_posted "
                                "FROM temp.postlist ORDER BY _recno");
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5%6")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            QString::number(q.value(3).toDouble(), 'f', 2), q.value(4).toString(), q.value(5).toString());
        return out;
    }
    QStringList periodsOf(const QString& emp) {
        QStringList out;
        QSqlQuery q = db().exec("SELECT tim_wedate FROM temp.postlist WHERE emp_code = ? ORDER BY _recno", {emp});
        while (q.next()) out << q.value(0).toString();
        return out;
    }
};

} // namespace

TEST_F(Postlist, TheHorizonByWeekStyle) {
    struct Case {
        PeriodStyle style;
        QDate first, today;
        QStringList periods;
    } cases[] = {
        // Week Ending: not the running period, nor the one ended within the last seven days
        {PeriodStyle::WeekEnding, ymd(2003, 1, 3), ymd(2003, 1, 17), {"2003-01-03"}},
        {PeriodStyle::WeekEnding, ymd(2003, 1, 3), ymd(2003, 1, 16), {"2003-01-03"}},
        {PeriodStyle::WeekEnding, ymd(2003, 1, 3), ymd(2003, 1, 18), {"2003-01-03", "2003-01-10"}},
        {PeriodStyle::WeekEnding, ymd(2003, 1, 3), ymd(2003, 1, 10), {}},
        // Week Commencing: the running period from the day after it begins
        {PeriodStyle::WeekCommencing, ymd(2003, 1, 6), ymd(2003, 1, 13), {"2003-01-06"}},
        {PeriodStyle::WeekCommencing, ymd(2003, 1, 6), ymd(2003, 1, 14), {"2003-01-06", "2003-01-13"}},
        {PeriodStyle::WeekCommencing, ymd(2003, 1, 6), ymd(2003, 1, 6), {}},
    };
    // The cases fit a strict comparison: a period is listed under Week Ending if it is earlier
    // than today - 7, under Week Commencing if it is earlier than today. On 17 January the limit
    // is the 10th, which is itself left out; on the 18th it is the 11th, and the 10th comes in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        at(c.today);
        const int n = buildPostlist(*s, PeriodCalendar(c.first, c.style));
        EXPECT_EQ(periodsOf("X1"), c.periods);
        // No sheets are stored here, so X1 and X2 each miss each period; Y1 has another manager
        // and adds nothing.
        EXPECT_EQ(n, 2 * c.periods.size());
    }
}

TEST_F(Postlist, MissingAndOpenSheetsOfTheManagersOwnStaffInOrder) {
    at(ymd(2003, 1, 25));   // horizon 18 January: periods 3, 10 and 17 January
    const PeriodCalendar cal(ymd(2003, 1, 3), PeriodStyle::WeekEnding);
    // The day totals give the 9.50 expected below (7.5 + 2). The line of 99 hours added further
    // down must not count.
    add("time_pri", {{"emp_code", "X2"}, {"tim_wedate", ymd(2003, 1, 10)}, {"day1_tot", 7.5}, {"day3_tot", 2}});
    add("time_pri", {{"emp_code", "X2"}, {"tim_wedate", ymd(2003, 1, 3)}, {"tim_complt", "C"}});
    add("time_pri", {{"emp_code", "X2"}, {"tim_wedate", ymd(2003, 1, 17)}});   // no lines, no totals
    add("time_pri", {{"emp_code", "X2"}, {"tim_wedate", ymd(2003, 1, 24)}});   // beyond the horizon
    add("time_sec", {{"emp_code", "X2"}, {"tim_wedate", ymd(2003, 1, 10)}, {"tim_tothrs", 99}});
    // X1 misses all three periods; X2 has open sheets for the 10th and 17th, its complete sheet of
    // the 3rd being dropped.
    EXPECT_EQ(buildPostlist(*s, cal), 5);
    // Spaces are taken out of the initials, so "J K" becomes "JK Smith"; without initials the
    // separating space remains in front of the surname.
    EXPECT_EQ(rows(), QStringList({"X1|JK Smith|2003-01-03|0.00|00", "X1|JK Smith|2003-01-10|0.00|00",
                                   "X1|JK Smith|2003-01-17|0.00|00", "X2| Jones|2003-01-10|9.50|10",
                                   "X2| Jones|2003-01-17|0.00|10"}));
    // the built list replaces the last one; a manager with no staff gets nothing
    s->main_user = QStringLiteral("A");
    // "A" begins both managers' codes yet gets no rows, so line_mgr must be compared as a whole.
    EXPECT_EQ(buildPostlist(*s, cal), 0);
    EXPECT_TRUE(rows().isEmpty());
    s->main_user = QStringLiteral("ABC");
    EXPECT_EQ(buildPostlist(*s, cal), 3);
    EXPECT_EQ(periodsOf("Y1").size(), 3);
}

TEST_F(Postlist, TheSummaryCopiesExactlyTheSheetsLines) {
    add("time_sec", {{"emp_code", "AB"}, {"tim_wedate", ymd(2003, 1, 10)}, {"prj_code", "P1"}});
    add("time_sec", {{"emp_code", "AB"}, {"tim_wedate", ymd(2003, 1, 10)}, {"prj_code", "P2"}});
    add("time_sec", {{"emp_code", "ABC"}, {"tim_wedate", ymd(2003, 1, 10)}, {"prj_code", "P3"}});
    add("time_sec", {{"emp_code", "AB"}, {"tim_wedate", ymd(2003, 1, 17)}, {"prj_code", "P4"}});
    // P3 differs only in the employee and P4 only in the period, so a match on one of the two
    // alone would let a wrong line in.
    buildViewlist(db(), "AB", ymd(2003, 1, 10));
    QStringList projects;
    QSqlQuery q = db().exec("SELECT prj_code FROM temp.viewlist ORDER BY _recno");
    while (q.next()) projects << q.value(0).toString();
    EXPECT_EQ(projects, QStringList({"P1", "P2"}));
}

TEST_F(Postlist, TheStatusIsWrittenAloneUnderTheHeadersLock) {
    // authorised and tim_comdat start out filled, so a status write that also touched them would
    // be noticed.
    const qint64 h = add("time_pri", {{"emp_code", "X1"}, {"tim_wedate", ymd(2003, 1, 10)}, {"authorised", "ZZ"},
                                      {"tim_comdat", ymd(2002, 1, 1)}});
    // A column name cannot be bound as a parameter, so it is put into the statement's text.
    auto field = [&](const char* f) {
        return db().scalar(QStringLiteral("SELECT %1 FROM data.time_pri WHERE _recno = ?").arg(QLatin1String(f)), {h})
            .toString();
    };
    // free: taken for the write, then given back
    writeSheetStatus(*s, h, true);
    EXPECT_TRUE(storedAuthorised(db(), h));
    // An empty holder means that the lock is free again.
    EXPECT_EQ(db().lockHolder(headerLock(h)), QString());
    EXPECT_EQ(field("authorised"), "ZZ");
    EXPECT_EQ(field("tim_comdat"), "2002-01-01");
    // held by this session (its weekly timesheet shows the sheet): used and kept
    ASSERT_TRUE(db().tryLock(headerLock(h), 0));
    // The write must work under a lock its own session already holds, and must not give back a
    // lock it did not take.
    writeSheetStatus(*s, h, false);
    EXPECT_FALSE(storedAuthorised(db(), h));
    EXPECT_EQ(db().lockHolder(headerLock(h)), db().sessionId());
    // Released here, or the other session could not take the lock below.
    db().unlock(headerLock(h));
    // held by another session: error 109, nothing written
    test::ScriptedUi ui2;
    auto other = folder.session(ui2);
    other->db().openProgram(folder.path());
    other->db().attachData(folder.dataPath());
    ASSERT_TRUE(other->db().tryLock(headerLock(h), 0));
    s->lockRetryMs = 100;
    // Written out as try and catch because the error's number is checked, not just its type.
    try {
        writeSheetStatus(*s, h, true);
        ADD_FAILURE() << "written under another session's lock";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), err::RecordInUse);
    }
    // The last successful write stored false, so a true here would mean the refused call had
    // written after all.
    EXPECT_FALSE(storedAuthorised(db(), h));
}
