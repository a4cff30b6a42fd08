// Staff planning: the weekly spread of allocated hours as one table of cases, and
// the resource table stafflst built by res_sum.
#include "admin/hour_sum.h"
#include "adminfixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QColor>

using namespace qv;

namespace {

PlanningCalendar weekdays(bool weekEnding = true) {
    PlanningCalendar c;
    c.first = weekEnding ? QDate(2026, 1, 2) : QDate(2026, 1, 5);   // a Friday, a Monday
    c.weekEnding = weekEnding;
    c.normal = 37.5;
    return c;
}

QDate d(int day) { return QDate(2026, 1, day); }

TEST(Spread, CasesAsOneTable) {
    PlanningCalendar none = weekdays();
    for (bool& w : none.working) w = false;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WeekSpread w = spreadAllocations(c.cal, c.allocations);
        ASSERT_EQ(w.rows.size(), c.weeks.size());
        for (int i = 0; i < w.rows.size(); ++i) {
            EXPECT_EQ(w.rows[i].period, c.weeks[i].first) << i;
            EXPECT_EQ(w.rows[i].hours.value(0), c.weeks[i].second) << i;
            EXPECT_EQ(w.rows[i].total, c.weeks[i].second) << i;
        }
    }
}

TEST(Spread, ColumnNamesForAnyCode) {
    EXPECT_EQ(projectColumns({"P1", "A B", "A/B", "", "A_B"}),
              (QStringList{"_P1", "_A_B", "_A_B_2", "_", "_A_B_3"}));
}

struct Planning : test::AdminFixture {
    void SetUp() override {
        AdminFixture::SetUp();
        sql("DELETE FROM data.actstaff");
        Alias& cfg = s->alias("config");
        cfg.replace({{"cfg_first", d(2)}, {"cfg_style", QStringLiteral("Week Ending")}, {"cfg_normal", 20.0},
                     {"cfg_mon", true}, {"cfg_tue", true}, {"cfg_wed", true}, {"cfg_thu", true}, {"cfg_fri", true},
                     {"cfg_sat", false}, {"cfg_sun", false}});
    }
    void allocate(const char* emp, const char* clt, const char* prj, double hours, int from, int to) {
        sql("INSERT INTO data.actstaff (clt_code, prj_code, emp_code, emp_hours, emp_from, emp_to) VALUES (?, ?, ?, ?, ?, ?)",
            {clt, prj, emp, hours, d(from).toString(Qt::ISODate), d(to).toString(Qt::ISODate)});
    }
};

TEST_F(Planning, StaffListHoldsEveryAllocatedEmployee) {
    EXPECT_FALSE(res_sum(*s, "emp_code"));   // nobody allocated: nothing built
    allocate("BB", "ACME", "P1", 40, 5, 9);
    allocate("BB", "BETA", "P1", 5, 5, 6);   // the same code under another client: one column
    allocate("BB", "ACME", "", 3, 7, 7);     // no project: its column goes, Total keeps the hours
    allocate("AA", "ACME", "A B", 10, 12, 13);
    allocate("AA", "ACME", "X/Y", 1, 12, 12);
    ASSERT_TRUE(res_sum(*s, "emp_code"));
    QSqlQuery cols = s->db().exec("SELECT * FROM temp.stafflst LIMIT 0");
    QStringList names;
    for (int i = 0; i < cols.record().count(); ++i) names << cols.record().fieldName(i);
    EXPECT_TRUE(names.contains("_p1") && names.contains("_a_b") && names.contains("_x_y")) << names.join(',').toStdString();
    EXPECT_FALSE(names.contains("_"));
    EXPECT_EQ(s->db().scalar("SELECT prj_code FROM temp.prj_head WHERE col_name = '_x_y'").toString(), "X/Y");

    Alias& list = s->alias("stafflst");
    EXPECT_EQ(list.text("emp_code"), "AA");   // employee, then period
    EXPECT_EQ(s->db().scalar("SELECT total FROM temp.stafflst WHERE emp_code = 'BB' AND period = '2026-01-09'").toInt(), 48);
    EXPECT_EQ(s->db().scalar("SELECT _p1 FROM temp.stafflst WHERE emp_code = 'BB' AND period = '2026-01-09'").toInt(), 45);
    EXPECT_EQ(s->db().scalar("SELECT available FROM temp.stafflst WHERE emp_code = 'BB' AND period = '2026-01-09'").toInt(), 0);
    EXPECT_EQ(s->db().scalar("SELECT available FROM temp.stafflst WHERE emp_code = 'BB' AND period = '2026-01-02'").toInt(), 20);
    EXPECT_EQ(s->db().scalar("SELECT available FROM temp.stafflst WHERE emp_code = 'AA' AND period = '2026-01-16'").toInt(), 9);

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

    s->main_user = "NONE";
    LookAhead empty(*s);
    EXPECT_EQ(empty.grid()->model()->rowCount(), 0);
}

TEST_F(Planning, ActiveProjectsOfTheCurrentClient) {
    sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES "
        "('ACME','PB','Blank',''), ('ACME','PA','Active','A'), ('ACME','PI','Inactive','I'), ('ACME','PC','Closed','C')");
    sql("UPDATE data.project SET prj_active = 'I' WHERE prj_code IN ('P1','P2')");
    EXPECT_EQ(s->current_client, "zzzzzz");
    s->current_client = "ACME";
    activeProjects(*s);
    QStringList got;
    QSqlQuery q = s->db().exec("SELECT prj_code FROM temp.t_proj ORDER BY rowid");
    while (q.next()) got << q.value(0).toString();
    EXPECT_EQ(got, (QStringList{"PA", "PB"}));
}

} // namespace

namespace {

TEST_F(Planning, SummaryShowsOverAllocatedWeeksInRed) {
    allocate("BB", "ACME", "P1", 40, 7, 13);   // 24 and 16 against 20 standard hours
    allocate("BB", "ACME", "P2", 4, 14, 14);   // 16 + 4 = 20: at the standard, not above
    const WeekSpread w = hour_sum(*s, "BB");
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
    s->alias("config").replace("cfg_style", QStringLiteral("Week Commencing"));
    HourSumForm wc(*s, w, "BB", "Brown");
    EXPECT_EQ(wc.grid()->model()->headerData(0, Qt::Horizontal).toString(), "W/C");
}

} // namespace
