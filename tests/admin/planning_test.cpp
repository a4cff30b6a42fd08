// Staff planning: the weekly spread of allocated hours as one table of cases, and
// the resource table stafflst built by res_sum.
#include "admin/hour_sum.h"
#include "adminfixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QColor>

#include <algorithm>

using namespace qv;

namespace {

// The first period date falls on the day the weeks end, or on the day they begin when weekEnding
// is false. The working-day switches keep their defaults, and the cases below need those to be
// Monday to Friday: 40 hours from the 7th to the 13th come to 8 a day over five days.
PlanningCalendar weekdays(bool weekEnding = true) {
    PlanningCalendar c;
    c.first = weekEnding ? QDate(2026, 1, 2) : QDate(2026, 1, 5);   // a Friday, a Monday
    c.weekEnding = weekEnding;
    c.normal = 37.5;
    return c;
}

QDate d(int day) { return QDate(2026, 1, day); }

// Hours are divided evenly over an allocation's working days, summed by week and then rounded to
// whole hours: 10 hours from Thursday the 8th to Monday the 12th give 3.33 a day, so 6.67 becomes
// 7 and 3.33 becomes 3. The rows run from the last period date before the start to the first one
// after the end, which is why many cases open with a week of 0 and why an end on Friday the 30th
// adds a row for 6 February.
TEST(Spread, CasesAsOneTable) {
    PlanningCalendar none = weekdays();
    // With no working day there is nothing to divide the hours by. An allocation that crosses into
    // another week then counts as 0, so the 10 hours from the 5th to the 13th vanish, while one
    // inside a single week is placed whole: 4 hours on the 14th and 15th go to the week ending the
    // 16th. The weekend case of 5 hours keeps its hours by the same rule.
    for (bool& w : none.working) w = false;
    // A case names at most one project code, so a week's hours in the first column and its total
    // must be the same number, and one list of expected values serves both checks. An empty list
    // means that no row comes back, as when the start date is null.
    struct Case {
        const char* what;
        PlanningCalendar cal;
        QList<PlannedAllocation> allocations;
        QList<std::pair<QDate, qint64>> weeks;   // period, hours of the one column
    } cases[] = {
        {"Wednesday to the Tuesday after", weekdays(), {{"P1", 40, d(7), d(13)}}, {{d(2), 0}, {d(9), 24}, {d(16), 16}}},
        {"Thursday to Monday", weekdays(), {{"P1", 10, d(8), d(12)}}, {{d(2), 0}, {d(9), 7}, {d(16), 3}}},
        {"within one week, weekend days too", weekdays(), {{"P1", 5, d(10), d(11)}}, {{d(9), 0}, {d(16), 5}}},
        {"a week wholly inside", weekdays(), {{"P1", 100, d(5), d(30)}},
         {{d(2), 0}, {d(9), 25}, {d(16), 25}, {d(23), 25}, {d(30), 25}, {QDate(2026, 2, 6), 0}}},
        {"every switch off", none, {{"P1", 10, d(5), d(13)}, {"P1", 4, d(14), d(15)}},
         {{d(2), 0}, {d(9), 0}, {d(16), 4}}},
        {"week commencing", weekdays(false), {{"P1", 40, d(7), d(13)}}, {{d(5), 24}, {d(12), 16}, {d(19), 0}}},
        {"halves away from zero", weekdays(), {{"P1", 2.5, d(5), d(6)}}, {{d(2), 0}, {d(9), 3}}},
        {"negative halves", weekdays(), {{"P1", -2.5, d(5), d(6)}}, {{d(2), 0}, {d(9), -3}}},
        {"two allocations round separately", weekdays(), {{"P1", 0.5, d(5), d(6)}, {"P1", 0.5, d(7), d(8)}},
         {{d(2), 0}, {d(9), 2}}},
        {"undated", weekdays(), {{"P1", 40, QDate(), d(13)}}, {}},
        {"no allocations", weekdays(), {}, {}},
    };
    // The expected numbers rest on rounding each allocation by itself and away from zero: 2.5
    // gives 3 and -2.5 gives -3, and two allocations of 0.5 in one week give 1 + 1 = 2 where
    // rounding their sum would give 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WeekSpread w = spreadAllocations(c.cal, c.allocations);
        // A wrong row count has to end the test here, because the loop indexes c.weeks by the rows
        // that came back.
        ASSERT_EQ(w.rows.size(), c.weeks.size());
        for (int i = 0; i < w.rows.size(); ++i) {
            EXPECT_EQ(w.rows[i].period, c.weeks[i].first) << i;
            EXPECT_EQ(w.rows[i].hours.value(0), c.weeks[i].second) << i;
            EXPECT_EQ(w.rows[i].total, c.weeks[i].second) << i;
        }
    }
}

// A column name is an underscore and the code, with a blank or slash turned into an underscore. "A
// B", "A/B" and "A_B" would then share _A_B, so the later ones take _2 and _3 in list order, and
// an empty code becomes a bare underscore.
TEST(Spread, ColumnNamesForAnyCode) {
    EXPECT_EQ(projectColumns({"P1", "A B", "A/B", "", "A_B"}),
              (QStringList{"_P1", "_A_B", "_A_B_2", "_", "_A_B_3"}));
}

// The tests below share weeks ending on Friday, from 2 January 2026, with Monday to Friday worked.
// A standard week is 20 hours here, not the 37.5 of weekdays(), so the available hours they expect
// are 20 less the week's total.
struct Planning : test::AdminFixture {
    // The base SetUp must run first, since the statements after it use the session and its tables.
    // The allocations are then emptied so that a test sees no hours but its own.
    void SetUp() override {
        AdminFixture::SetUp();
        sql("DELETE FROM data.actstaff");
        Alias& cfg = s->alias("config");
        cfg.replace({{"cfg_first", d(2)}, {"cfg_style", QStringLiteral("Week Ending")}, {"cfg_normal", 20.0},
                     {"cfg_mon", true}, {"cfg_tue", true}, {"cfg_wed", true}, {"cfg_thu", true}, {"cfg_fri", true},
                     {"cfg_sat", false}, {"cfg_sun", false}});
    }
    // The days are numbers in January 2026 and are stored as ISO text. The employee comes first in
    // the arguments but third in the column list, so the values are reordered on the way.
    void allocate(const char* emp, const char* clt, const char* prj, double hours, int from, int to) {
        sql("INSERT INTO data.actstaff (clt_code, prj_code, emp_code, emp_hours, emp_from, emp_to) VALUES (?, ?, ?, ?, ?, ?)",
            {clt, prj, emp, hours, d(from).toString(Qt::ISODate), d(to).toString(Qt::ISODate)});
    }
};

// BB's three allocations all fall in the week ending the 9th: 40 + 5 + 3 = 48 in total, of which
// 45 belong to P1. AA has 10 + 1 = 11 in the week ending the 16th, which leaves 20 - 11 = 9
// available.
TEST_F(Planning, StaffListHoldsEveryAllocatedEmployee) {
    EXPECT_FALSE(res_sum(*s, "emp_code"));   // nobody allocated: nothing built
    allocate("BB", "ACME", "P1", 40, 5, 9);
    allocate("BB", "BETA", "P1", 5, 5, 6);   // the same code under another client: one column
    allocate("BB", "ACME", "", 3, 7, 7);     // no project: its column goes, Total keeps the hours
    allocate("AA", "ACME", "A B", 10, 12, 13);
    allocate("AA", "ACME", "X/Y", 1, 12, 12);
    ASSERT_TRUE(res_sum(*s, "emp_code"));
    // LIMIT 0 returns no rows but still describes the columns, which depend on the projects
    // allocated. They come out in lower case here, though projectColumns keeps the case of the
    // code.
    QSqlQuery cols = s->db().exec("SELECT * FROM temp.stafflst LIMIT 0");
    QStringList names;
    for (int i = 0; i < cols.record().count(); ++i) names << cols.record().fieldName(i);
    EXPECT_TRUE(names.contains("_p1") && names.contains("_a_b") && names.contains("_x_y")) << names.join(',').toStdString();
    EXPECT_FALSE(names.contains("_"));
    // A column name cannot be turned back into its code, as the slash is lost, so prj_head keeps
    // the original beside it.
    EXPECT_EQ(s->db().scalar("SELECT prj_code FROM temp.prj_head WHERE col_name = '_x_y'").toString(), "X/Y");

    Alias& list = s->alias("stafflst");
    EXPECT_EQ(list.text("emp_code"), "AA");   // employee, then period
    EXPECT_EQ(s->db().scalar("SELECT total FROM temp.stafflst WHERE emp_code = 'BB' AND period = '2026-01-09'").toInt(), 48);
    EXPECT_EQ(s->db().scalar("SELECT _p1 FROM temp.stafflst WHERE emp_code = 'BB' AND period = '2026-01-09'").toInt(), 45);
    // Available hours stop at 0 when a week is over-allocated: 20 - 48 would be -28. The week
    // before the allocation has no hours, so the next check finds the full 20.
    EXPECT_EQ(s->db().scalar("SELECT available FROM temp.stafflst WHERE emp_code = 'BB' AND period = '2026-01-09'").toInt(), 0);
    EXPECT_EQ(s->db().scalar("SELECT available FROM temp.stafflst WHERE emp_code = 'BB' AND period = '2026-01-02'").toInt(), 20);
    EXPECT_EQ(s->db().scalar("SELECT available FROM temp.stafflst WHERE emp_code = 'AA' AND period = '2026-01-16'").toInt(), 9);

    // Building again with the other key changes the row order. BB comes first because its rows
    // start at the 2nd, while AA, allocated from the 12th, has no row before the 9th.
    ASSERT_TRUE(res_sum(*s, "period"));
    Alias& again = s->alias("stafflst");
    EXPECT_EQ(again.value("period").toDate(), d(2));   // period, then employee
    EXPECT_EQ(again.text("emp_code"), "BB");
    again.skip();
    EXPECT_EQ(again.value("period").toDate(), d(9));
    EXPECT_EQ(again.text("emp_code"), "AA");
}

TEST_F(Planning, HourSumWritesWkDetsFromItsOwnQuery) {
    allocate("BB", "ACME", "P1", 40, 7, 13);
    Alias& staff = s->alias("actstaff");
    // This filter matches no allocation, so a calculation that read through the alias would find
    // nothing to spread. Three rows, for the 2nd, 9th and 16th, show that hour_sum reads the table
    // for itself, and the last check shows that the filter is still in place.
    staff.setFilter(eq("emp_code", "NOBODY"));   // the caller's view is left as it is
    const WeekSpread w = hour_sum(*s, "BB");
    EXPECT_EQ(w.rows.size(), 3);
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM temp.wk_dets").toInt(), 3);
    EXPECT_EQ(s->db().scalar("SELECT _p1 FROM temp.wk_dets WHERE period = '2026-01-09'").toInt(), 24);
    EXPECT_EQ(staff.filter().params, (QVariantList{"NOBODY"}));
}

} // namespace

#include "admin/look_ahd.h"
#include "platform/ui/grid.h"

namespace {

// The list depends on main_user alone: being an administrator does not widen it, and the filter
// left on the employee alias must be cleared before BB's name can be found. The initials are
// stored with blanks around them to show that the name box trims them.
TEST_F(Planning, LookAheadShowsTheUsersOwnAllocationsWhateverTheirDates) {
    sql("INSERT INTO data.employee (emp_code, emp_inits, emp_lname) VALUES ('BB',' B ','Brown')");
    allocate("BB", "ACME", "P1", 40, 7, 13);
    sql("INSERT INTO data.actstaff (clt_code, prj_code, emp_code, emp_from, emp_to) VALUES "
        "('ACME','P2','BB','2001-01-01','2001-01-31'), ('ACME','P2','ADMIN','2030-01-01','2030-01-31')");
    s->main_user = "BB";
    s->Administrator = true;
    s->alias("employee").setFilter(eq("emp_code", "ADMIN"));
    LookAhead f(*s);
    EXPECT_EQ(f.windowTitle(), "Staff Availability");
    EXPECT_EQ(f.nameBox()->text(), "B Brown");
    EXPECT_TRUE(s->alias("employee").filter().isEmpty());
    EXPECT_EQ(f.grid()->model()->rowCount(), 2);   // the past one too, not ADMIN's
    EXPECT_EQ(f.grid()->model()->index(1, 1).data().toString(), "P2");
    EXPECT_EQ(f.grid()->model()->headerData(0, Qt::Horizontal).toString(), s->vocabTerm(3).trimmed());

    // A user code without allocations gives an empty grid.
    s->main_user = "NONE";
    LookAhead empty(*s);
    EXPECT_EQ(empty.grid()->model()->rowCount(), 0);
}

// A project counts as active when prj_active is 'A' or blank; 'I' and 'C' are left out.
TEST_F(Planning, ActiveProjectsOfTheCurrentClient) {
    sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES "
        "('ACME','PB','Blank',''), ('ACME','PA','Active','A'), ('ACME','PI','Inactive','I'), ('ACME','PC','Closed','C')");
    // P1 and P2 are switched off so that the result holds nothing but the projects inserted above.
    sql("UPDATE data.project SET prj_active = 'I' WHERE prj_code IN ('P1','P2')");
    EXPECT_EQ(s->current_client, "zzzzzz");
    s->current_client = "ACME";
    activeProjects(*s);
    QStringList got;
    // PB was inserted before PA, so reading t_proj in rowid order shows that activeProjects stores
    // its rows sorted by code.
    QSqlQuery q = s->db().exec("SELECT prj_code FROM temp.t_proj ORDER BY rowid");
    while (q.next()) got << q.value(0).toString();
    EXPECT_EQ(got, (QStringList{"PA", "PB"}));
}

} // namespace

namespace {

// Red marks a week whose total is above the standard hours, so equality must stay uncoloured. An
// invalid foreground value means that the grid's normal colour applies.
TEST_F(Planning, SummaryShowsOverAllocatedWeeksInRed) {
    allocate("BB", "ACME", "P1", 40, 7, 13);   // 24 and 16 against 20 standard hours
    allocate("BB", "ACME", "P2", 4, 14, 14);   // 16 + 4 = 20: at the standard, not above
    const WeekSpread w = hour_sum(*s, "BB");
    // The code and name carry trailing blanks, as padded fields do, and the title must come out
    // without them.
    HourSumForm f(*s, w, "BB  ", "Brown ");
    EXPECT_EQ(f.windowTitle(), "Assignments - BB Brown");
    QAbstractItemModel* m = f.grid()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "W/E");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Total");
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "P1");
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->index(1, 1).data().toInt(), 24);
    EXPECT_EQ(m->index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(m->index(2, 1).data().toInt(), 20);
    EXPECT_FALSE(m->index(2, 0).data(Qt::ForegroundRole).isValid());
    // The date heading is read from the configuration when a form is built. The second form gets
    // the same spread, so the heading is the one thing expected to change.
    s->alias("config").replace("cfg_style", QStringLiteral("Week Commencing"));
    HourSumForm wc(*s, w, "BB", "Brown");
    EXPECT_EQ(wc.grid()->model()->headerData(0, Qt::Horizontal).toString(), "W/C");
}

} // namespace

namespace {

// stafflst is served from memory: it must answer every query the store and the
// reports make exactly as a stored copy of the same rows does, refuse writes, and
// belong to one session and one run.
QStringList rows(Session& s, const QString& sql) {
    // Cells are compared as text, so a null and an empty string look alike, as do a number and its
    // text form. The order of the rows is part of the result.
    QStringList out;
    QSqlQuery q = s.db().exec(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
        out << cells.join('|');
    }
    return out;
}

// Every employee's code and period as the alias walks the table.
QStringList walk(Alias& a, bool forward) {
    // The backward walk returns the rows last to first, so a caller has to reverse it before
    // comparing. Each loop ends when a skip passes the end of the table, and an empty table gives
    // an empty list.
    QStringList out;
    if (forward) {
        for (a.goTop(); !a.eof(); a.skip()) out << a.text("emp_code") + ' ' + a.text("period");
    } else {
        for (a.goBottom(); !a.bof(); a.skip(-1)) out << a.text("emp_code") + ' ' + a.text("period");
    }
    return out;
}

TEST_F(Planning, StaffListAnswersQueriesAsAStoredCopyWould) {
    // more rows than the store reads ahead at once (about 840)
    for (int e = 0; e < 30; ++e) {
        // The two-digit number makes text order agree with number order, E00 to E29. Odd employees
        // get P1 and even ones P2, and the hours and start days vary so that rows differ between
        // employees.
        const QByteArray emp = QStringLiteral("E%1").arg(e, 2, 10, QLatin1Char('0')).toUtf8();
        sql("INSERT INTO data.actstaff (clt_code, prj_code, emp_code, emp_hours, emp_from, emp_to) VALUES "
            "('ACME', ?, ?, ?, ?, '2026-06-30')",
            {e % 2 ? "P1" : "P2", emp.constData(), 100 + e, d(1 + e % 7).toString(Qt::ISODate)});
    }
    // Both orders are tried because the build order decides the leading key column, and with it
    // which comparisons run along the sort order.
    for (const char* order : {"emp_code", "period"}) {
        SCOPED_TRACE(order);
        ASSERT_TRUE(res_sum(*s, order));
        // The second pass would otherwise meet the copy left by the first.
        sql("DROP TABLE IF EXISTS temp.copy");
        sql("CREATE TEMP TABLE copy AS SELECT * FROM temp.stafflst");
        const QString key = QLatin1String(order) == QLatin1String("emp_code") ? "emp_code, period" : "period, emp_code";
        const QString keyDesc = QLatin1String(order) == QLatin1String("emp_code") ? "emp_code DESC, period DESC"
                                                                                  : "period DESC, emp_code DESC";
        // The values follow the column order of key, since row comparisons go from left to right.
        // With positive record numbers, 0 as the third value sets the bound just before this row
        // and 999999 just after it: > with 0 starts at the row itself, and < with 999999 still
        // includes it.
        const QString mid = QLatin1String(order) == QLatin1String("emp_code") ? "'E15', '2026-03-06'" : "'2026-03-06', 'E15'";
        // Each text runs against both tables through %1. Comparisons that may match nothing, such
        // as 'e07' in lower case, the number 7 against a text code or record number 2.5, use
        // COUNT(*), which returns one row even when the count is 0.
        const QStringList queries{
            "SELECT * FROM %1 ORDER BY " + key + ", _recno LIMIT 5 OFFSET 600",
            "SELECT * FROM %1 ORDER BY " + keyDesc + ", _recno DESC LIMIT 5",
            "SELECT * FROM %1 ORDER BY _recno LIMIT 3 OFFSET 100",
            "SELECT * FROM %1 WHERE (" + key + ", _recno) > (" + mid + ", 0) ORDER BY " + key + ", _recno LIMIT 3",
            "SELECT * FROM %1 WHERE (" + key + ", _recno) >= (" + mid + ", 0) ORDER BY " + key + ", _recno LIMIT 3",
            "SELECT * FROM %1 WHERE (" + key + ", _recno) < (" + mid + ", 999999) ORDER BY " + keyDesc + ", _recno DESC LIMIT 3",
            "SELECT * FROM %1 WHERE (" + key + ", _recno) <= (" + mid + ", 0) ORDER BY " + keyDesc + ", _recno DESC LIMIT 3",
            "SELECT COUNT(*), SUM(total), SUM(available), SUM(_p1) FROM %1 WHERE emp_code = 'E07' AND period BETWEEN "
            "'2026-02-01' AND '2026-03-31'",
            "SELECT COUNT(*) FROM %1 WHERE emp_code >= 'E2'", "SELECT COUNT(*) FROM %1 WHERE emp_code > 'E2'",
            "SELECT COUNT(*) FROM %1 WHERE emp_code < 'E10'", "SELECT COUNT(*) FROM %1 WHERE emp_code <= 'E10'",
            "SELECT COUNT(*) FROM %1 WHERE period > '2026-06-01'", "SELECT COUNT(*) FROM %1 WHERE period <= '2026-01-09'",
            "SELECT COUNT(*) FROM %1 WHERE emp_code = 'e07'", "SELECT COUNT(*) FROM %1 WHERE emp_code = 7",
            "SELECT COUNT(*) FROM %1 WHERE emp_code = 'e07' COLLATE NOCASE",
            "SELECT * FROM %1 WHERE _recno = 700", "SELECT _recno FROM %1 WHERE _recno > 800",
            "SELECT _recno FROM %1 WHERE _recno BETWEEN 10 AND 12", "SELECT _recno FROM %1 WHERE _recno < 3",
            "SELECT _recno FROM %1 WHERE _recno = 2.0", "SELECT COUNT(*) FROM %1 WHERE _recno = 2.5",
            "SELECT COUNT(*) FROM %1 WHERE _recno = 0",
            "SELECT emp_code, period FROM %1 ORDER BY total DESC, _recno LIMIT 3",
            "SELECT emp_code, MAX(total) FROM %1 GROUP BY emp_code HAVING COUNT(*) > 27 ORDER BY emp_code"};
        for (const QString& q : queries) {
            SCOPED_TRACE(q.toStdString());
            const QStringList stored = rows(*s, q.arg("temp.copy"));
            // Two empty answers would agree without proving anything, so the copy has to return
            // something.
            EXPECT_FALSE(stored.isEmpty());
            EXPECT_EQ(rows(*s, q.arg("temp.stafflst")), stored);
        }

        // the alias pages through it in both directions, finds keys and record numbers
        Alias& list = s->alias("stafflst");
        QStringList expected;
        for (const QString& r : rows(*s, "SELECT emp_code, period FROM temp.copy ORDER BY " + key + ", _recno"))
            expected << QString(r).replace('|', ' ');
        // A short list would fit in one read, and the walks would then not show that paging joins
        // its blocks without a gap or a repeat.
        ASSERT_GT(expected.size(), 800);
        EXPECT_EQ(walk(list, true), expected);
        QStringList backward = walk(list, false);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, expected);
        list.setFilter(Predicate{"\"period\" >= ? AND \"period\" <= ?", {"2026-03-01", "2026-03-31"}});
        EXPECT_EQ(list.count(), s->db().scalar("SELECT COUNT(*) FROM temp.copy WHERE period BETWEEN '2026-03-01' AND "
                                               "'2026-03-31'").toLongLong());
        // The filter has to go before the look-ups: 30 January, sought in the period order, lies
        // outside March.
        list.clearFilter();
        // The seek gives the leading key column alone, so its value changes with the build order.
        ASSERT_TRUE(list.seek({QLatin1String(order) == QLatin1String("emp_code") ? QVariant("E20") : QVariant(d(30))}));
        ASSERT_TRUE(list.go(700));
        EXPECT_EQ(list.recno(), 700);
        EXPECT_EQ(list.text("emp_code"), s->db().scalar("SELECT emp_code FROM temp.copy WHERE _recno = 700").toString());

        // every write is refused and changes nothing
        const QString before = rows(*s, "SELECT SUM(total), COUNT(*) FROM temp.stafflst").join(',');
        // Writes are tried through the alias first and then as plain SQL, since the two reach the
        // table by different routes. The sum and count taken beforehand would expose a change made
        // before the error was raised.
        EXPECT_THROW(list.replace("total", 5), StoreError);
        EXPECT_THROW(list.append({{"emp_code", "ZZ"}}), StoreError);
        EXPECT_THROW(list.remove(), StoreError);
        for (const char* write : {"UPDATE temp.stafflst SET total = 0", "DELETE FROM temp.stafflst",
                                  "INSERT INTO temp.stafflst (emp_code) VALUES ('ZZ')"})
            EXPECT_THROW(sql(write), StoreError) << write;
        EXPECT_EQ(rows(*s, "SELECT SUM(total), COUNT(*) FROM temp.stafflst").join(','), before);
    }
}

TEST_F(Planning, EachRunReplacesTheStaffListAndEachSessionHasItsOwn) {
    allocate("AA", "ACME", "P1", 40, 5, 9);
    ASSERT_TRUE(res_sum(*s, "emp_code"));
    const QStringList first = rows(*s, "SELECT * FROM temp.stafflst ORDER BY _recno");

    // a second user on the folder builds from the allocations as they are then
    test::ScriptedUi otherUi;
    // The session is declared after the scripted interface it was given, so it is destroyed first.
    std::unique_ptr<Session> other = folder.session(otherUi);
    opendata(*other);
    // Opening the data does not build the list; a session has none until its own res_sum.
    EXPECT_FALSE(other->db().tableExists(Role::Temp, "stafflst"));
    allocate("BB", "ACME", "P2", 10, 12, 13);
    ASSERT_TRUE(res_sum(*other, "emp_code"));
    EXPECT_EQ(rows(*other, "SELECT DISTINCT emp_code FROM temp.stafflst ORDER BY 1"), (QStringList{"AA", "BB"}));
    // The first session's rows stay as they were built, although BB has been allocated since.
    EXPECT_EQ(rows(*s, "SELECT * FROM temp.stafflst ORDER BY _recno"), first);

    // the second run of a session replaces its first: rows, columns and headings
    Alias& list = s->alias("stafflst");
    sql("DELETE FROM data.actstaff WHERE emp_code = 'AA'");
    allocate("CC", "ACME", "P9", 5, 14, 14);
    // The alias was taken before this run and is used again after it, so it has to follow the
    // rebuilt table and its new columns.
    ASSERT_TRUE(res_sum(*s, "period"));
    EXPECT_EQ(rows(*s, "SELECT DISTINCT emp_code FROM temp.stafflst ORDER BY 1"), (QStringList{"BB", "CC"}));
    EXPECT_EQ(rows(*s, "SELECT col_name FROM temp.prj_head ORDER BY 1"), (QStringList{"_p2", "_p9"}));
    EXPECT_FALSE(s->db().tableDef("stafflst").field("_p1"));
    EXPECT_EQ(list.value("period").toDate(), d(9));
    EXPECT_EQ(list.text("emp_code"), "BB");
    // Both employees have rows for the 9th and the 16th, so in period order they read BB, CC, BB,
    // CC, and two steps lead to BB's second week with its 10 hours.
    list.skip(2);
    EXPECT_EQ(list.value("period").toDate(), d(16));
    EXPECT_EQ(list.text("emp_code"), "BB");
    EXPECT_EQ(list.value("_p2").toInt(), 10);

    // nobody allocated: the last run's rows stay
    sql("DELETE FROM data.actstaff");
    // A false result leaves the earlier table alone, so a caller must test the result before
    // treating the rows as current.
    EXPECT_FALSE(res_sum(*s, "emp_code"));
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM temp.stafflst WHERE emp_code = 'CC'").toInt(), 2);

    // the other session's table outlives nothing of ours, and ours survives its end
    EXPECT_EQ(rows(*other, "SELECT DISTINCT emp_code FROM temp.stafflst ORDER BY 1"), (QStringList{"AA", "BB"}));
    // Ending the other session must not take this one's table with it; P9's 5 hours are still
    // there.
    other.reset();
    EXPECT_EQ(s->db().scalar("SELECT SUM(_p9) FROM temp.stafflst").toInt(), 5);
}

} // namespace
