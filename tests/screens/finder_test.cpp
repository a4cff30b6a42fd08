// The look-up form: its lists under and outside the access rule, the grant window,
// searching, moving and choosing.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "screens/finder.h"
#include "support/scriptedui.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

struct Look : ::testing::Test {
    test::ScriptedUi ui;
    test::ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);

    void SetUp() override {
        opendata(*s);
        sql("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('AAA','Auto only inactive',1), "
            "('ABC','Granted',1), ('ABD','Not granted',1), ('OLD','Not in use',0), ('ZZZ','Other',1)");
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active, auto_add) VALUES "
            "('AAA','P1','Inactive open','I',1), ('AAA','P2','Active','A',0), ('ABC','P1','Granted project','A',0), "
            "('ABC','P2','Other project','A',0), ('ABD','P1','Not granted','A',0), ('ZZZ','P9','Open to all','A',1), "
            "('OLD','P1','Old','A',0)");
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref, act_global, act_expcod) "
            "VALUES ('ABC','P1','A1','Design',1,0,'T'), ('ABC','P1','A2','Build',2,0,'B'), "
            "('ABC','P1','A3','Travel',3,0,'E'), ('','','G1','Holiday',4,1,'T'), ('','','G2','Mileage',5,1,'E'), "
            "('','','G3','Blank kind',6,1,''), ('ZZZ','P9','Z1','Open',7,0,'T')");
        sql("INSERT INTO data.self_add (emp_code, clt_code, prj_code, act_code, from_date, to_date) VALUES "
            "('JOHN','ABC','P1','A1','2001-03-01','2001-03-31'), ('JOHN','OLD','','','','')");
    }
    void sql(const QString& q) { s->db().exec(q); }
    void config(const char* field, bool on) { s->alias("config").replace(field, on); }

    QStringList codes(const FinderRequest& r) {
        const FinderList l = buildFinderList(*s, r);
        QStringList out;
        Alias& a = s->alias(l.alias);
        for (a.goTop(); !a.eof(); a.skip()) out << a.text(l.codeField);
        return out;
    }
    FinderRequest request(const QString& key, const QString& source, const QDate& period,
                          const QString& client = "ABC", const QString& project = "P1") {
        FinderRequest r;
        r.key = key;
        r.caption = key;
        r.source = source;
        r.line = LineContext{"JOHN", period, client, project, source};
        return r;
    }
};

} // namespace

TEST_F(Look, GrantWindowIsSevenDaysEitherSide) {
    sql("INSERT INTO data.self_add (emp_code, clt_code, from_date, to_date) VALUES ('OPEN','X','2001-03-01',''), "
        "('UNDATED','X','','')");
    const struct {
        const char* emp;
        QDate period;
        bool inForce;
    } cases[] = {
        {"JOHN", {2001, 2, 21}, false}, {"JOHN", {2001, 2, 22}, true},  {"JOHN", {2001, 4, 7}, true},
        {"JOHN", {2001, 4, 8}, false},  {"OPEN", {2001, 2, 21}, false}, {"OPEN", {2001, 2, 22}, true},
        {"OPEN", {2030, 1, 1}, true},   {"UNDATED", {1990, 1, 1}, true}, {"NOBODY", {2001, 3, 5}, false},
    };
    for (const auto& c : cases) {
        const Predicate p = grantInForce(c.emp, c.period);
        const int n = s->db()
                          .scalar("SELECT COUNT(*) FROM data.self_add g WHERE g.clt_code <> 'OLD' AND " + p.sql,
                                  p.params)
                          .toInt();
        EXPECT_EQ(n > 0, c.inForce) << c.emp << " " << c.period.toString().toStdString();
    }
}

TEST_F(Look, ListsUnderTheAccessRule) {
    config("cfg_alloc", true);
    config("show_clt", true);
    const QDate inMarch(2001, 3, 9), later(2001, 6, 1);
    // clients: one with an open (if inactive) project, the granted one, the open-to-all one;
    // a client not in use stays out even when a grant names it
    EXPECT_EQ(codes(request("client", "time_sec", inMarch)), (QStringList{"AAA", "ABC", "ZZZ"}));
    EXPECT_EQ(codes(request("client", "time_sec", later)), (QStringList{"AAA", "ZZZ"}));
    // the inactive open project is not offered
    EXPECT_EQ(codes(request("project", "time_sec", inMarch, "AAA")), QStringList{});
    EXPECT_EQ(codes(request("project", "time_sec", inMarch)), (QStringList{"P1"}));
    // activities: only the granted one; globals are not listed and kinds not tested
    EXPECT_EQ(codes(request("activity", "time_sec", inMarch)), (QStringList{"A1"}));
    EXPECT_EQ(codes(request("activity", "time_sec", inMarch, "ZZZ", "P9")), (QStringList{"Z1"}));
    // client column hidden: projects of any client, with their client code (the grant of a
    // whole client also opens the active projects of a client no longer in use)
    config("show_clt", false);
    EXPECT_EQ(codes(request("project", "time_sec", inMarch)), (QStringList{"P1", "P1", "P9"}));
    // an administrator, or another source, is outside the rule
    s->Administrator = true;
    EXPECT_EQ(codes(request("client", "time_sec", later)), (QStringList{"AAA", "ABC", "ABD", "ZZZ"}));
}

TEST_F(Look, ActivityKindsOutsideTheRule) {
    EXPECT_EQ(codes(request("activity", "time_sec", {})), (QStringList{"A1", "A2", "G1"}));
    EXPECT_EQ(codes(request("activity", "expn_sec", {})), (QStringList{"A2", "A3", "G2"}));
    EXPECT_EQ(codes(request("activity", "employee", {})), (QStringList{"A1", "A2", "A3", "G1", "G2", "G3"}));
    // outside the rule only active projects are listed; the client column shown narrows to the line's client
    config("show_clt", true);
    EXPECT_EQ(codes(request("project", "time_sec", {}, "AAA")), (QStringList{"P2"}));
}

TEST_F(Look, TheLineIsReadFromTheSourceRow) {
    config("cfg_alloc", true);
    config("show_clt", true);
    s->alias("time_sec").append({{"emp_code", "JOHN"}, {"tim_wedate", QDate(2001, 3, 9)}, {"clt_code", "ABC"},
                                 {"prj_code", "P1"}});
    FinderRequest r;
    r.key = "activity";
    r.caption = "Activity";
    EXPECT_EQ(codes(r), (QStringList{"A1"}));
}

TEST_F(Look, SearchMovesAndSelectLeavesTheRowCurrent) {
    FinderRequest r = request("client", "employee", {});
    r.value = "ab";
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<Finder&>(d);
        EXPECT_EQ(f.windowTitle(), "Search for client");
        EXPECT_EQ(f.rowCount(), 4);
        auto* box = f.findChild<QLineEdit*>("txtSearch");
        EXPECT_EQ(box->text(), "AB");
        QTest::keyClicks(box, "abd");
        EXPECT_EQ(box->text(), "ABD");   // typed in upper case
        EXPECT_EQ(f.result().code, "ABD");
        f.search("AC");                  // no key begins with it: the next one after
        EXPECT_EQ(f.result().code, "ZZZ");
        f.search("ZZZZ");                // past the last key: no row
        EXPECT_FALSE(f.result().found);
        f.next();
        EXPECT_FALSE(f.result().found);
        f.previous();                    // from no row: the last
        EXPECT_EQ(f.result().code, "ZZZ");
        f.first();
        f.previous();
        EXPECT_EQ(f.result().code, "AAA");
        f.last();
        f.next();
        EXPECT_EQ(f.result().code, "ZZZ");
        f.search("ABC");
        QTest::keyClick(&f, Qt::Key_Escape);   // Esc chooses as Select does
        return d.result();
    });
    const FinderResult got = finder(*s, r);
    EXPECT_EQ(got.code, "ABC");
    EXPECT_EQ(s->alias("tmp_clt").text("clt_code"), "ABC");

    // the list starts at its first row whatever the value; a search past the end
    // chooses nothing, and the caller reads an empty code
    r.value = "ZZZ";
    ui.expectDialog([](QDialog& d) {
        auto& f = static_cast<Finder&>(d);
        EXPECT_EQ(f.result().code, "AAA");
        f.search("ZZZZ");
        d.findChild<QPushButton*>("cmdSelect")->click();
        return d.result();
    });
    EXPECT_FALSE(finder(*s, r).found);
    EXPECT_TRUE(s->alias("tmp_clt").eof());
    EXPECT_EQ(s->alias("tmp_clt").text("clt_code"), "");
}

TEST_F(Look, SharedTablesAndTitles) {
    FinderRequest r;
    r.key = "line_mgr";
    r.caption = "Manager";
    EXPECT_EQ(finderTitle(r), "Search for Line Managers");
    EXPECT_EQ(codes(r), (QStringList{"ADMIN"}));
    // a shared table's pointer follows the list: the chosen charge row stays current
    r.key = "charge";
    r.caption = "Charge Class";
    ui.expectDialog([](QDialog& d) {
        static_cast<Finder&>(d).search("N");
        d.findChild<QPushButton*>("cmdSelect")->click();
        return d.result();
    });
    EXPECT_EQ(finder(*s, r).code, "N");
    EXPECT_EQ(s->alias("charge").text("code"), "N");
    r.key = "nosuch";
    EXPECT_THROW(buildFinderList(*s, r), StoreError);
}
