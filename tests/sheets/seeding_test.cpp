/*
 * Checks the lines a new timesheet starts with. Staff, project, allocation and overtime class rows
 * are put in place first, then findOrCreateHeader makes JB's sheet for P and fills it in the same
 * call. Allocations near P yield locked lines, one per overtime class on external projects; when
 * none qualifies, a single unlocked line is built from the employee's own defaults. The stored
 * lines are read back in order, and the header's totals have to agree with their hours.
 */
#include "sheets/seeding.h"
#include "sheets/timesheet_rules.h"
#include "sheetfixture.h"

using namespace qv;
using qv::test::ymd;

namespace {

const QDate P = ymd(2003, 1, 10);

class Seeding : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        s->cDefaultOverTime = QStringLiteral("S");
        add(QStringLiteral("employee"), {});   // a blank row is no staff
        db().exec(QStringLiteral("UPDATE data.employee SET dep_code = 'ACC', uplift_chg = 1 WHERE emp_code = 'JB'"));
        project(QStringLiteral("EXT"), QStringLiteral("E"));
        project(QStringLiteral("INT"), QStringLiteral("I"));
    }
    void project(const QString& prj, const QString& ext) {
        add(QStringLiteral("project"), {{"clt_code", "CL1"}, {"prj_code", prj}, {"prj_extern", ext}});
    }
    // cost comes before chg here, the other way round from the helper in the rating tests, so
    // figures copied from there would be swapped without an error.
    void allocate(const QString& prj, const QDate& from, const QDate& to, double cost = 20, double chg = 60,
                  const QString& act = QStringLiteral("DES")) {
        add(QStringLiteral("actstaff"), {{"emp_code", "JB"}, {"clt_code", "CL1"}, {"prj_code", prj},
                                         {"act_code", act}, {"sub_act", "STG"}, {"act_ref", 17},
                                         {"emp_cost", cost}, {"emp_chg", chg}, {"emp_from", from}, {"emp_to", to}});
    }
    // O is added before S but has the higher up_row, so lines in the order S, O show that up_row
    // decides.
    void seedClasses() {
        add(QStringLiteral("uplifts"), {{"up_lett", "O"}, {"up_row", 2}, {"up_rate", 1.5}});
        add(QStringLiteral("uplifts"), {{"up_lett", "S"}, {"up_row", 1}, {"up_rate", 1.0}});
        add(QStringLiteral("uplifts"), {{"up_lett", "D"}, {"up_rate", 2.0}});   // not seeded
    }
    // Works once per sheet: if a header for JB and P exists already, created is false and the
    // check fails, so a test that seeds again deletes the old one first.
    QList<QVariantMap> seed() {
        const FoundHeader h = findOrCreateHeader(*s, QStringLiteral("JB"), P);
        EXPECT_TRUE(h.created);
        header = h.recno;
        return lines(QStringLiteral("JB"), P);
    }
    qint64 header = 0;
};

// Seven days each side of P run from 3 to 17 January; an allocation counts when its own dates
// touch that span, both ends included.
TEST_F(Seeding, WindowOfSevenDaysEachSide) {
    struct Case {
        QDate from, to;
        bool seeded;
    } cases[] = {
        {ymd(2002, 12, 1), ymd(2003, 1, 3), true},    // ends exactly seven days before P
        {ymd(2002, 12, 1), ymd(2003, 1, 2), false},   // eight days before
        {ymd(2003, 1, 17), ymd(2003, 3, 1), true},    // starts seven days after
        {ymd(2003, 1, 18), ymd(2003, 3, 1), false},
        {QDate(), ymd(2003, 1, 10), true},            // no first day
    };
    for (const Case& c : cases) {
        db().exec(QStringLiteral("DELETE FROM data.actstaff"));
        allocate(QStringLiteral("INT"), c.from, c.to);
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " " + c.to.toString(Qt::ISODate).toStdString());
        // allocationList is asked directly, so no sheet is made and there is none to clear between
        // cases.
        EXPECT_EQ(allocationList(db(), QStringLiteral("JB"), P).size(), c.seeded ? 1 : 0);
    }
}

TEST_F(Seeding, OneLinePerClassOnExternalProjectsOnly) {
    struct Case {
        bool classes;
        QString prj;
        QStringList overtime;
    } cases[] = {
        {true, QStringLiteral("EXT"), {"S", "O"}},
        {true, QStringLiteral("INT"), {"X"}},
        {false, QStringLiteral("EXT"), {"X"}},
    };
    // X is none of the class letters, so a line with X can only have come from the default.
    s->cDefaultOverTime = QStringLiteral("X");
    for (const Case& c : cases) {
        db().exec(QStringLiteral("DELETE FROM data.actstaff"));
        db().exec(QStringLiteral("DELETE FROM data.uplifts"));
        // Header and lines must go as well, since seed() expects a new header in every pass.
        db().exec(QStringLiteral("DELETE FROM data.time_pri"));
        db().exec(QStringLiteral("DELETE FROM data.time_sec"));
        if (c.classes) seedClasses();
        allocate(c.prj, ymd(2003, 1, 1), ymd(2003, 1, 31));
        SCOPED_TRACE(c.prj.toStdString());
        const QList<QVariantMap> got = seed();
        ASSERT_EQ(got.size(), c.overtime.size());
        for (int i = 0; i < got.size(); ++i) {
            const QVariantMap& l = got[i];
            EXPECT_EQ(l["tim_ot"].toString(), c.overtime[i]);
            EXPECT_TRUE(l["tim_locked"].toBool());
            EXPECT_EQ(l["clt_code"].toString(), "CL1");
            EXPECT_EQ(l["prj_code"].toString(), c.prj);
            EXPECT_EQ(l["act_code"].toString(), "DES");
            EXPECT_EQ(l["sub_act"].toString(), "STG");
            EXPECT_EQ(l["dep_code"].toString(), "ACC");
            EXPECT_EQ(l["tim_actref"].toLongLong(), 17);
            EXPECT_EQ(l["tim_chg"].toDouble(), 60);
            EXPECT_EQ(l["tim_cst"].toDouble(), 20);
            EXPECT_TRUE(l["chg_uplift"].toBool());
            EXPECT_FALSE(l["cst_uplift"].toBool());
            // not rated: the charge class is "C" and the unit stays empty
            EXPECT_EQ(l["tim_ccode"].toString(), "C");
            EXPECT_EQ(l["tim_ctype"].toString(), "");
            EXPECT_EQ(l["tim_tothrs"].toDouble(), 0);
            EXPECT_EQ(l["tim_seq"].toLongLong(), i + 1);
        }
        EXPECT_EQ(storedTotals(db(), header).week, 0);
    }
}

TEST_F(Seeding, DistinctAllocationsInCodeOrderAndOnlyOfExistingProjects) {
    // Added first but expected last: the lines follow the activity code and not the order of
    // entry.
    allocate(QStringLiteral("INT"), ymd(2003, 1, 1), ymd(2003, 1, 31), 20, 60, QStringLiteral("ZZZ"));
    allocate(QStringLiteral("INT"), ymd(2003, 1, 1), ymd(2003, 1, 31));
    // Only the first day differs from the row above, so dates do not make an allocation distinct
    // and the two give one line.
    allocate(QStringLiteral("INT"), ymd(2002, 12, 1), ymd(2003, 1, 31));      // the same eight values
    allocate(QStringLiteral("INT"), ymd(2003, 1, 1), ymd(2003, 1, 31), 25);   // another rate
    allocate(QStringLiteral("GONE"), ymd(2003, 1, 1), ymd(2003, 1, 31));      // no such project
    // JBX begins with JB, so this row would slip in if the employee code were matched by its
    // beginning.
    add(QStringLiteral("actstaff"), {{"emp_code", "JBX"}, {"clt_code", "CL1"}, {"prj_code", "INT"},
                                     {"emp_from", ymd(2003, 1, 1)}, {"emp_to", ymd(2003, 1, 31)}});
    const QList<QVariantMap> got = seed();
    // Of the six rows three remain: DES at 20, DES at 25 and ZZZ.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0]["act_code"].toString(), "DES");
    EXPECT_EQ(got[0]["tim_cst"].toDouble(), 20);
    EXPECT_EQ(got[1]["tim_cst"].toDouble(), 25);
    EXPECT_EQ(got[2]["act_code"].toString(), "ZZZ");
}

TEST_F(Seeding, AnAllocationRateNoLineHoldsSeedsAnUnratedLineWithAMessage) {
    allocate(QStringLiteral("INT"), P, P, 20, 15000);
    allocate(QStringLiteral("INT"), P, P, 20, 60, QStringLiteral("TST"));
    ui.expect(QStringLiteral("The rate for CL1 / INT / DES is too large for a timesheet line.\n"
                             "The line is left unrated: please correct the rate."),
              Button::Ok, QStringLiteral("Quorvella"), Icon::Exclamation);
    const QList<QVariantMap> made = seed();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0].value("act_code").toString(), "DES");
    EXPECT_DOUBLE_EQ(made[0].value("tim_chg").toDouble(), 0);
    // The cost of 20 would fit but is dropped with the charge, so the line is wholly unrated.
    EXPECT_DOUBLE_EQ(made[0].value("tim_cst").toDouble(), 0);
    EXPECT_DOUBLE_EQ(made[1].value("tim_chg").toDouble(), 60);   // the other allocation is rated
}

TEST_F(Seeding, DefaultsLineWithoutAllocations) {
    db().exec(QStringLiteral("UPDATE data.employee SET emp_client = 'CL1', emp_proj = 'INT', emp_act = 'ADM', "
                             "emp_actref = 9, sub_act = 'S1', emp_day1 = 7.5, emp_day2 = 7.5, emp_day5 = 4 "
                             "WHERE emp_code = 'JB'"));
    // It ends ten days before P, three more than the window allows, so the defaults are used
    // although an allocation exists.
    allocate(QStringLiteral("INT"), ymd(2002, 1, 1), ymd(2002, 12, 31));   // long over
    const QList<QVariantMap> got = seed();
    ASSERT_EQ(got.size(), 1);
    const QVariantMap& l = got[0];
    EXPECT_FALSE(l["tim_locked"].toBool());
    EXPECT_EQ(l["prj_code"].toString(), "INT");
    EXPECT_EQ(l["act_code"].toString(), "ADM");
    EXPECT_EQ(l["tim_actref"].toLongLong(), 9);
    EXPECT_EQ(l["sub_act"].toString(), "S1");
    EXPECT_EQ(l["dep_code"].toString(), "ACC");
    EXPECT_EQ(l["tim_ot"].toString(), "S");
    EXPECT_EQ(l["tim_ccode"].toString(), "C");
    EXPECT_EQ(l["tim_chg"].toDouble(), 0);
    EXPECT_EQ(l["tim_mon"].toDouble(), 7.5);
    EXPECT_EQ(l["tim_fri"].toDouble(), 4);
    // 7.5 + 7.5 + 4 from emp_day1, emp_day2 and emp_day5. The header must carry the same hours
    // from the start, by day and for the week.
    EXPECT_EQ(l["tim_tothrs"].toDouble(), 19);
    const SheetTotals t = storedTotals(db(), header);
    EXPECT_EQ(t.days[0], 7.5);
    EXPECT_EQ(t.days[1], 7.5);
    EXPECT_EQ(t.days[4], 4);
    EXPECT_EQ(t.week, 19);
}

// With neither allocations nor defaults the sheet still gets one line, with no project and no
// hours.
TEST_F(Seeding, EmployeeWithoutDefaultsGetsOneEmptyLine) {
    const QList<QVariantMap> got = seed();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0]["prj_code"].toString(), "");
    EXPECT_EQ(got[0]["tim_tothrs"].toDouble(), 0);
    EXPECT_EQ(storedTotals(db(), header).week, 0);
}

} // namespace
