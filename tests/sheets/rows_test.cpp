// Hours of a day, the totals that follow them, and Insert Row, Delete Row and
// Delete Timesheet.
#include "sheets/sheetrows.h"
#include "sheetfixture.h"

using namespace qv;
using qv::test::ymd;

namespace {

const QDate P = ymd(2003, 1, 10);

// Starts with JB's sheet for P and no lines. JB and KM sit in different departments so that
// InsertRow can tell whose department a new line takes.
class Rows : public test::SheetFixture {
public:
    void SetUp() override {
        SheetFixture::SetUp();
        db().exec("UPDATE data.employee SET dep_code = 'D1' WHERE emp_code = 'JB'");
        addStaff("KM", {{"dep_code", "D2"}});
        header = add("time_pri", {{"emp_code", "JB"}, {"tim_wedate", P}});
    }
    // Keys in extra replace the defaults. The row is written straight to the table, so the
    // header's totals are recomputed here; otherwise later checks would start from stale totals.
    // Callers pass tim_tothrs along with the hours when the line's own total matters.
    qint64 addLine(const QVariantMap& extra = {}) {
        QVariantMap row{{"emp_code", "JB"}, {"tim_wedate", P}, {"prj_code", "P1"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        const qint64 r = add("time_sec", row);
        recomputeTotals(db(), header);
        return r;
    }
    // A day cell left with hours, through the rule the cell runs.
    bool typeDay(qint64 line, int day, double hours) {
        // A fresh alias is placed on the line for each entry, so tests need only keep record
        // numbers. day runs from 1 for Monday, while SheetTotals::days starts at 0.
        Alias a(db(), "time_sec");
        EXPECT_TRUE(a.go(line));
        return enterHours(*s, a, day, hours, header);
    }
    SheetTotals totals() { return storedTotals(db(), header); }
    double lineTotal(qint64 line) { return row("time_sec", line).value("tim_tothrs").toDouble(); }

    qint64 header = 0;
};

TEST_F(Rows, HoursLimit) {
    const struct {
        double hours;
        bool accepted;
    } cases[] = {{24.0, true}, {-24.0, true}, {0, true}, {7.5, true}, {24.01, false}, {-24.01, false}, {100, false}};
    // A message is expected only for a refused value, and it is set up before the call that raises
    // it.
    for (const auto& c : cases) {
        if (!c.accepted)
            ui.expect("Please enter a number of hours between -24 and +24", Button::Ok,
                      QString("Quorvella Data Entry Error"), Icon::Stop);
        EXPECT_EQ(checkhours(*s, c.hours), c.accepted) << c.hours;
    }
}

TEST_F(Rows, TotalsFollowEveryChange) {
    const qint64 a = addLine({{"tim_tue", 7.5}, {"tim_tothrs", 7.5}});
    const qint64 b = addLine();
    EXPECT_DOUBLE_EQ(totals().week, 7.5);
    // 7.50 to 8.00 on day 2: the line, day 2 and the week each grow by 0.50
    ASSERT_TRUE(typeDay(a, 2, 8.0));
    EXPECT_DOUBLE_EQ(lineTotal(a), 8.0);
    EXPECT_DOUBLE_EQ(totals().days[1], 8.0);
    EXPECT_DOUBLE_EQ(totals().week, 8.0);
    // -3 on a line without other hours lowers the line and the sheet
    ASSERT_TRUE(typeDay(b, 5, -3.0));
    EXPECT_DOUBLE_EQ(lineTotal(b), -3.0);
    EXPECT_DOUBLE_EQ(totals().days[4], -3.0);
    EXPECT_DOUBLE_EQ(totals().week, 5.0);
    // a refused value changes nothing; leaving a cell unchanged changes no total
    ui.expect("Please enter a number of hours between -24 and +24");
    EXPECT_FALSE(typeDay(b, 5, 24.01));
    // Entering -3 over -3 has to take the old value off first; adding it blindly would bring the
    // week down to 2.0.
    ASSERT_TRUE(typeDay(b, 5, -3.0));
    EXPECT_DOUBLE_EQ(totals().week, 5.0);
    // the remembered values are the line's days as they stand
    Alias line(db(), "time_sec");
    line.go(a);
    const RememberedDays r = old_totals(line);
    EXPECT_DOUBLE_EQ(r.days[1], 8.0);
    EXPECT_DOUBLE_EQ(r.total, 8.0);
}

TEST_F(Rows, HoursThatWouldTakeTheSheetsTotalsOutOfTheirFieldsAreRefused) {
    const QString beyond = "These hours would take the timesheet's total for the day or the week\n"
                           "beyond what it can hold.  Please enter fewer hours.";
    // the day total holds -99.99 at least: four lines of -24 fit, a fifth does not
    QList<qint64> lines;
    for (int i = 0; i < 5; ++i) lines << addLine();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(typeDay(lines[i], 3, -24)) << i;
    ui.expect(beyond, Button::Ok, QString("Quorvella Data Entry Error"), Icon::Stop);
    // -24 is valid for a cell, yet -96 - 24 = -120 is below the day's -99.99, so it is the total
    // and not the cell's own range that refuses it. The line and the header must both stay as they
    // were.
    EXPECT_FALSE(typeDay(lines[4], 3, -24));
    EXPECT_DOUBLE_EQ(row("time_sec", lines[4]).value(dayField(3)).toDouble(), 0);
    EXPECT_DOUBLE_EQ(totals().days[2], -96);
    EXPECT_TRUE(typeDay(lines[4], 3, -3.99));   // to -99.99 exactly
    EXPECT_DOUBLE_EQ(totals().days[2], -99.99);
    // the week total holds -999.99 at least; a value bringing it back in range is taken
    EXPECT_TRUE(typeDay(lines[0], 3, 24));
    // Going from -24 to 24 raises day 3 by 48: -99.99 + 48 = -51.99. No other day has hours, so
    // the week equals it.
    EXPECT_DOUBLE_EQ(totals().week, -51.99);
}

// Each entry also refreshes tim_totday: 8 hours exceed the half day of 4 and count 1, 3 hours
// count 0.5.
TEST_F(Rows, DailyLineCountsItsDays) {
    const qint64 a = addLine({{"tim_ctype", "Daily"}, {"tim_hlfday", 4.0}});
    ASSERT_TRUE(typeDay(a, 1, 8.0));
    ASSERT_TRUE(typeDay(a, 2, 3.0));
    EXPECT_DOUBLE_EQ(row("time_sec", a).value("tim_totday").toDouble(), 1.5);
}

TEST_F(Rows, DeleteRowTakesItsHoursOffTheSheet) {
    addLine({{"tim_mon", 1.0}, {"tim_tothrs", 1.0}});
    QVariantMap forty;
    for (int n = 1; n <= 5; ++n) forty.insert(dayField(n), 8.0);
    forty.insert("tim_tothrs", 40.0);
    const qint64 gone = addLine(forty);
    Alias line(db(), "time_sec");
    ASSERT_TRUE(line.go(gone));
    // Monday held 1 + 8 = 9 hours and the week 41; taking the line's 40 off leaves 1 in both.
    ASSERT_TRUE(deleteRow(*s, line, header));
    EXPECT_EQ(count("time_sec"), 1);
    EXPECT_DOUBLE_EQ(totals().days[0], 1.0);
    for (int n = 2; n <= 5; ++n) EXPECT_DOUBLE_EQ(totals().days[std::size_t(n - 1)], 0.0);
    EXPECT_DOUBLE_EQ(totals().week, 1.0);
    // no line current: nothing happens
    line.goBottom();
    line.skip();
    EXPECT_FALSE(deleteRow(*s, line, header));
    EXPECT_EQ(count("time_sec"), 1);
}

TEST_F(Rows, LockedLineUnderTheAllocationRule) {
    const qint64 locked = addLine({{"tim_locked", true}, {"tim_mon", 8.0}, {"tim_tothrs", 8.0}});
    Alias line(db(), "time_sec");
    setConfig("cfg_alloc", true);
    // Administrator rights do not lift the lock: both passes meet the same refusal, with the line
    // and the totals kept.
    for (bool admin : {false, true}) {
        s->Administrator = admin;
        ASSERT_TRUE(line.go(locked));
        ui.expect("Cannot delete a timesheet record which is locked", Button::Ok, QString("Quorvella"), Icon::None);
        EXPECT_FALSE(deleteRow(*s, line, header)) << admin;
        EXPECT_EQ(count("time_sec"), 1);
        EXPECT_DOUBLE_EQ(totals().week, 8.0);
    }
    // The lock counts only while cfg_alloc is on; with it off the same line goes and takes its 8
    // hours off the week.
    setConfig("cfg_alloc", false);
    ASSERT_TRUE(line.go(locked));
    EXPECT_TRUE(deleteRow(*s, line, header));
    EXPECT_EQ(count("time_sec"), 0);
    EXPECT_DOUBLE_EQ(totals().week, 0.0);
}

// A new line takes employee, date and department from the sheet it is inserted in and starts
// without a project. Among these cases only an administrator adding to KM's sheet gets a locked
// one.
TEST_F(Rows, InsertRow) {
    addLine({{"tim_seq", 4}, {"tim_mon", 2.0}, {"tim_tothrs", 2.0}});
    const struct {
        bool admin;
        const char* sheetOf;
        bool locked;
        const char* dept;
    } cases[] = {{false, "JB", false, "D1"}, {true, "JB", false, "D1"}, {true, "KM", true, "D2"}, {false, "KM", false, "D2"}};
    for (const auto& c : cases) {
        s->Administrator = c.admin;
        // KM has no sheet yet, so each KM case adds a header of its own; JB's cases share the
        // fixture's.
        const qint64 h = c.sheetOf == QLatin1String("JB") ? header : add("time_pri", {{"emp_code", c.sheetOf}, {"tim_wedate", P}});
        const qint64 r = insertRow(*s, h);
        const QVariantMap line = row("time_sec", r);
        EXPECT_EQ(line.value("emp_code").toString(), c.sheetOf);
        EXPECT_EQ(line.value("tim_wedate").toDate(), P);
        EXPECT_EQ(line.value("dep_code").toString(), c.dept);
        EXPECT_EQ(line.value("tim_ccode").toString(), "C");
        EXPECT_EQ(line.value("tim_ot").toString(), "S");
        EXPECT_EQ(line.value("tim_locked").toBool(), c.locked) << c.admin << c.sheetOf;
        EXPECT_EQ(line.value("prj_code").toString(), "");
        // JB's sheet already holds a line with tim_seq 4, so a new one must be numbered after it.
        EXPECT_GT(line.value("tim_seq").toLongLong(), c.sheetOf == QLatin1String("JB") ? 4 : 0);
    }
    // the header's totals do not change
    EXPECT_DOUBLE_EQ(totals().week, 2.0);
}

TEST_F(Rows, DeleteTimesheetAfterTheQuestion) {
    addLine({{"tim_locked", true}, {"tim_mon", 8.0}});
    addLine();
    // Same employee, one week later: deletion has to match the date as well as the employee code,
    // or this sheet would go too.
    const qint64 other = add("time_pri", {{"emp_code", "JB"}, {"tim_wedate", P.addDays(7)}});
    add("time_sec", {{"emp_code", "JB"}, {"tim_wedate", P.addDays(7)}});
    const QString question = "Please confirm that you wish to delete the current timesheet";
    ui.expect(question, Button::No, QString("Quorvella Message"), Icon::Question, Button::No);
    EXPECT_FALSE(deleteTimesheet(*s, header));
    EXPECT_EQ(count("time_sec"), 3);
    // cfg_alloc makes deleteRow refuse a locked line; deleting the whole sheet is expected to go
    // through all the same.
    setConfig("cfg_alloc", true);
    ui.expect(question, Button::Yes);
    EXPECT_TRUE(deleteTimesheet(*s, header));
    // the sheet goes with its locked lines; the next period's sheet stays
    EXPECT_EQ(count("time_pri"), 1);
    EXPECT_EQ(count("time_sec"), 1);
    EXPECT_FALSE(row("time_pri", other).isEmpty());
}

} // namespace
