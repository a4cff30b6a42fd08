// The code rules of the client, project and activity screens through the
// code-entry protocol: uniqueness per scope, the in-use tests, the cascades, the
// new rows' defaults, act_ref, and the fee factors of the project screen's Close.
#include "admin/acts.h"
#include "admin/clients.h"
#include "admin/proj_det.h"
#include "adminfixture.h"

#include <QSqlQuery>

using namespace qv;

namespace {

const QString ErrorTitle = QStringLiteral("Harnwick Error Message");

// Each opener returns a reference to an alias held by the session, not a copy. openActivities and
// openGlobals both hand out "activity", so the later call replaces the filter seen through an
// earlier reference.
struct Rules : test::AdminFixture {
    // The screen's alias as its opener leaves it.
    Alias& openClients() {
        Alias& a = s->alias("client");
        // The filter has to be in place before goTop, so that the cursor lands on the first row
        // the screen would show.
        a.setFilter({"substr(\"clt_code\",1,1) <> char(5)", {}});
        a.setOrder(1);
        a.goTop();
        return a;
    }
    Alias& openProjects(const QString& clt) {
        client(clt);
        Alias& p = s->alias("project");
        p.setFilter(eq("clt_code", clt));
        p.goTop();
        return p;
    }
    // The project is stood on first because a new activity copies its codes and charge unit from
    // the current project row. Setting the activity filter alone would not give the rules that
    // row.
    Alias& openActivities(const QString& clt, const QString& prj) {
        project(clt, prj);
        Alias& a = s->alias("activity");
        a.setFilter(eq("clt_code", clt) && eq("prj_code", prj));
        a.goTop();
        return a;
    }
    // The current project is left where it stands, so a test can show that a global activity takes
    // nothing from it.
    Alias& openGlobals() {
        Alias& a = s->alias("activity");
        a.setFilter(eq("act_global", 1));
        a.goTop();
        return a;
    }
    // New, then Enter with the code: true when accepted.
    bool add(Alias& a, CodeRules& r, const QString& code) {
        // begin creates the row with its defaults, and commit then tests the code against the
        // rules. A refusal leaves the entry open, so it is abandoned here and the half-made row
        // does not stay behind for the next case.
        CodeEntry e(*s, a, r);
        e.begin();
        const auto result = e.commit(code);
        if (result != CodeEntry::Result::Accepted) e.abandon({});
        return result == CodeEntry::Result::Accepted;
    }
    QString dup(const char* kind) { return QStringLiteral("This %1 code is already in use\nPlease enter a different code").arg(kind); }
};

// The cases run in order on one database and accepted rows stay in it, so a case added here must
// allow for the codes accepted above it. The counts at the end rely on those rows too.
TEST_F(Rules, UniquenessPerScope) {
    ClientRules clients;
    ProjectRules projects(*s);
    // Both objects work on the activity table. The flag selects which rows compete for a code:
    // those of one project when false, the global ones when true.
    ActRules acts(*s, false), globals(*s, true);
    enum Scope { Clients, AcmeProjects, BetaProjects, AcmeP1Acts, AcmeP2Acts, Globals };
    const struct {
        Scope scope;
        const char* code;
        bool accepted;
    } cases[] = {
        {Clients, "ACME", false},      {Clients, "ACM", true},        // no prefix match
        {Clients, "GL", true},         {AcmeProjects, "P1", false},   // placeholder's code differs
        {AcmeProjects, "P3", true},    {BetaProjects, "P2", true},    // P2 of another client
        {BetaProjects, "P1", false},   {AcmeP1Acts, "DES", false},
        {AcmeP1Acts, "BLD", true},     // BLD of another project
        {AcmeP1Acts, "HOL", true},     // a project activity may carry a global's code
        {AcmeP2Acts, "DE", true},      {Globals, "HOL", false},
        {Globals, "DES", true},        // a global may carry a project activity's code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " in scope " + std::to_string(c.scope));
        // Both pointers are set in every branch of the switch. A new Scope value needs its own
        // branch, or add would be handed null.
        Alias* a = nullptr;
        CodeRules* r = nullptr;
        const char* kind = "client";
        switch (c.scope) {
        case Clients: a = &openClients(), r = &clients; break;
        case AcmeProjects: a = &openProjects("ACME"), r = &projects, kind = "project"; break;
        case BetaProjects: a = &openProjects("BETA"), r = &projects, kind = "project"; break;
        case AcmeP1Acts: a = &openActivities("ACME", "P1"), r = &acts, kind = "activity"; break;
        case AcmeP2Acts: a = &openActivities("ACME", "P2"), r = &acts, kind = "activity"; break;
        case Globals: a = &openGlobals(), r = &globals, kind = "activity"; break;
        }
        // The message is raised inside commit, so it must be expected before add is called.
        // Verifying after each case ties a missing message to the case that should have shown it.
        if (!c.accepted) ui.expect(dup(kind), Button::Ok, ErrorTitle, Icon::Stop);
        EXPECT_EQ(add(*a, *r, QString::fromLatin1(c.code)), c.accepted);
        ui.verify();
    }
    EXPECT_EQ(count("client", "clt_code = 'GL' AND clt_in_use = 1"), 1);   // in use once accepted
    EXPECT_EQ(count("project", "clt_code = 'BETA' AND prj_code = 'P2'"), 1);
    EXPECT_EQ(count("activity", "act_code = 'DES' AND act_global = 1 AND clt_code = '' AND prj_code = ''"), 1);
}

TEST_F(Rules, NewProjectAndActivityDefaults) {
    ProjectRules projects(*s);
    Alias& p = openProjects("ACME");
    CodeEntry e(*s, p, projects);
    // The entry is driven by hand instead of through add, because the defaults have to be read
    // between begin and commit.
    e.begin();
    const struct {
        const char* field;
        QVariant value;
    } project[] = {{"clt_code", "ACME"},     {"prj_active", "A"}, {"prj_extern", "E"},  {"prj_tandm", "T"},
                   {"prj_com", "C"},         {"prj_ctype", "Hourly"}, {"prj_allday", 8.0}, {"prj_hlfday", 4.0},
                   {"auto_add", false}};
    for (const auto& f : project) EXPECT_EQ(p.value(f.field), f.value) << f.field;   // shown before the code
    ASSERT_EQ(e.commit("P9"), CodeEntry::Result::Accepted);
    // Read by SQL, this shows that the defaults reached the table and not just the alias.
    EXPECT_EQ(count("project", "clt_code = 'ACME' AND prj_code = 'P9' AND prj_active = 'A' AND prj_allday = 8"), 1);

    // A project activity takes the codes and charge unit of the project current now.
    ActRules acts(*s, false);
    Alias& a = openActivities("ACME", "P1");
    // P1 has 7.5 and 3.75 hours where a new project gets 8 and 4, so the values checked below can
    // only have come from the project row.
    ASSERT_TRUE(add(a, acts, "NEW"));
    EXPECT_EQ(a.text("clt_code"), "ACME");
    EXPECT_EQ(a.text("prj_code"), "P1");
    EXPECT_EQ(a.text("act_ctype"), "Daily");
    EXPECT_EQ(a.value("act_allday").toDouble(), 7.5);
    EXPECT_EQ(a.value("act_hlfday").toDouble(), 3.75);
    EXPECT_FALSE(a.value("act_global").toBool());
    // A global one has blank codes and no charge unit although a project row is current.
    ActRules globals(*s, true);
    Alias& g = openGlobals();
    ASSERT_TRUE(add(g, globals, "TRV"));
    for (Alias* x : {&a, &g}) {
        EXPECT_EQ(x->text("act_expcod"), "B");
        EXPECT_EQ(x->text("act_rated"), "R");
        EXPECT_EQ(x->text("act_charbl"), "C");
    }
    EXPECT_EQ(g.text("clt_code"), "");
    EXPECT_EQ(g.text("prj_code"), "");
    EXPECT_EQ(g.text("act_ctype"), "");
    EXPECT_TRUE(g.value("act_global").toBool());
}

// The number comes from a running high mark, not from the rows present. With 3, 7 and 12 left, a
// count would give 4 and filling gaps would give 1, but 13 is expected.
TEST_F(Rules, ActRefIsOneMoreThanEverGiven) {
    sql("DELETE FROM data.activity WHERE act_ref IN (2, 5)");   // left: 3, 7, 12
    ActRules acts(*s, false), globals(*s, true);
    ASSERT_TRUE(add(openActivities("BETA", "P1"), acts, "A1"));
    EXPECT_EQ(s->alias("activity").value("act_ref").toLongLong(), 13);
    // Global and project activities draw on the same sequence, so the global one continues with
    // 14.
    ASSERT_TRUE(add(openGlobals(), globals, "G1"));
    EXPECT_EQ(s->alias("activity").value("act_ref").toLongLong(), 14);

    // Deleting the top activity does not free its number.
    Alias& g = openGlobals();
    while (g.text("act_code") != "G1") g.skip();
    ui.expect("Please confirm that you wish to delete:\nClient code     : \nProject code   : \nActivity code : G1",
              Button::Yes, QStringLiteral("Harnwick"), Icon::Question, Button::No);
    CodeEntry(*s, g, globals).remove();
    // With 14 gone the highest number in the table is 13 again. Taking the table's maximum plus
    // one would hand out 14 a second time; the 15 below shows that it does not.
    ASSERT_EQ(count("activity", "act_ref = 14"), 0);
    ASSERT_TRUE(add(openGlobals(), globals, "G2"));
    EXPECT_EQ(s->alias("activity").value("act_ref").toLongLong(), 15);
    // A refused or abandoned code takes no number.
    ui.expect(dup("activity"));
    EXPECT_FALSE(add(openGlobals(), globals, "G2"));
    // G3 gets 16, directly after G2's 15, so the refused duplicate in between used up nothing.
    ASSERT_TRUE(add(openGlobals(), globals, "G3"));
    EXPECT_EQ(s->alias("activity").value("act_ref").toLongLong(), 16);
}

TEST_F(Rules, InUseTestsRefuseDeletion) {
    ClientRules clients;
    ProjectRules projects(*s);
    ActRules acts(*s, false), globals(*s, true);
    enum Screen { Client, Project, Activity, Global };
    const struct {
        Screen screen;
        // A line uses a global activity when tim_actref equals its act_ref, 12 for HOL, or when
        // its client and project codes are blank and act_code matches. The HOL line with 99 meets
        // neither condition, so the deletion goes through.
        const char* line;   // the sheet line's clt_code, prj_code, act_code, tim_actref
        // Null means that nothing refuses and the row is deleted. %1 takes the name of the sheet
        // that holds the use.
        const char* message;
    } cases[] = {
        {Client, "'ACME','X','X',0", "This client code is in use in %1"},
        {Client, "'acme','X','X',0", nullptr},   // the client's test is exact
        {Client, "' ACME','X','X',0", nullptr},
        {Project, "'ACME','P1','X',0", "This project code is in use in %1"},
        {Project, "'BETA','P1','X',0", nullptr},   // the same code under another client
        {Project, "'ACME','p1','X',0", nullptr},
        {Activity, "'ACME','P1','DES',0", "This activity code is in use in %1"},
        {Activity, "' acme ','p1 ','des',0", "This activity code is in use in %1"},   // trimmed, upper case
        {Activity, "'ACME','P2','DES',0", nullptr},
        {Global, "'ACME','P1','HOL',12", "This activity code is in use in %1"},   // by its reference
        {Global, "'','','HOL',0", "This activity code is in use in %1"},
        {Global, "'ACME','P1','HOL',99", nullptr},
    };
    // Both sheet tables must refuse alike, so the whole case list runs once for each, with only
    // the sheet's name in the message changing.
    for (const char* sheet : {"time_sec", "expn_sec"}) {
        const QString use = QString::fromLatin1(sheet) == "time_sec" ? "a timesheet" : "an expense sheet";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(sheet) + " " + c.line);
            // Each case is rolled back: the deletion's own transaction joins this one.
            WriteTransaction undo(s->db());
            sql(QStringLiteral("INSERT INTO data.%1 (emp_code, clt_code, prj_code, act_code, tim_actref) VALUES ('E1',%2)")
                    .arg(sheet, c.line));
            Alias* a = nullptr;
            CodeRules* r = nullptr;
            // The row is looked up afresh in each case, since an earlier case may have deleted it
            // before its rollback.
            switch (c.screen) {
            case Client: a = &client("ACME"), r = &clients; break;
            case Project: a = &project("ACME", "P1"), r = &projects; break;
            case Activity: a = &stand("activity", eq("clt_code", "ACME") && eq("prj_code", "P1")), r = &acts; break;
            case Global: a = &stand("activity", eq("act_code", "HOL")), r = &globals; break;
            }
            // The question comes first even where the deletion is refused: the in-use tests run
            // after Yes. Taking the lines from the rules keeps this text in step with the row
            // stood on.
            ui.expect("Please confirm that you wish to delete:\n" + r->confirmLines(*a).join('\n'), Button::Yes);
            if (c.message)
                ui.expect(QString::fromLatin1(c.message).arg(use) + "\nYou may not delete it at this time", Button::Ok,
                          ErrorTitle, Icon::Stop);
            EXPECT_EQ(CodeEntry(*s, *a, *r).remove(), c.message == nullptr);
            ui.verify();
        }
    }
}

// The steps build on each other: activity, blank activity, project, then client. Each count
// assumes what the earlier steps removed or put back, so they cannot be reordered freely.
TEST_F(Rules, CascadesRemoveWhatTheyOwnAndNoMore) {
    ClientRules clients;
    ProjectRules projects(*s);
    ActRules acts(*s, false);
    sql("INSERT INTO data.project (clt_code, prj_code) VALUES (' ACME','PX')");   // a leading blank: trimmed match
    // This narrows the allocations to E4's before any deletion. The cascade must not be limited by
    // a filter a screen left behind, and the filter is expected to be gone afterwards.
    s->alias("actstaff").setFilter(eq("emp_code", "E4"));
    s->alias("activity").setFilter(eq("act_global", 1));

    // The activity: its own allocations, not the project-wide ones.
    Alias& a = stand("activity", eq("clt_code", "ACME") && eq("prj_code", "P1"));
    ui.expect("Please confirm that you wish to delete:\nClient code     : ACME\nProject code   : P1\nActivity code : DES",
              Button::Yes);
    ASSERT_TRUE(CodeEntry(*s, a, acts).remove());
    EXPECT_EQ(count("actstaff", "clt_code = 'ACME' AND prj_code = 'P1'"), 1);   // E2's, project-wide
    EXPECT_TRUE(s->alias("actstaff").filter().isEmpty());
    EXPECT_EQ(count("activity", "clt_code = 'ACME'"), 1);

    // An activity without a code goes alone, without the tests.
    sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_ref) VALUES ('ACME','P1','',40)");
    // This line matches the blank activity on all three codes, so the deletion would be refused if
    // the in-use tests ran.
    sql("INSERT INTO data.time_sec (emp_code, clt_code, prj_code, act_code) VALUES ('E1','ACME','P1','')");
    Alias& blank = stand("activity", eq("act_ref", 40));
    ui.expect("Please confirm that you wish to delete:\nClient code     : ACME\nProject code   : P1\nActivity code : ",
              Button::Yes);
    ASSERT_TRUE(CodeEntry(*s, blank, acts).remove());
    // Still E2's row: with no code to go by, the allocations are left alone as well.
    EXPECT_EQ(count("actstaff", "clt_code = 'ACME' AND prj_code = 'P1'"), 1);
    // The line names ACME, and the client's in-use test would find it and refuse the last deletion
    // below.
    sql("DELETE FROM data.time_sec");

    // The project: its allocations; its activities, budget months and grants stay.
    Alias& p = project("ACME", "P2");
    ui.expect("Please confirm that you wish to delete:\nClient code     : ACME\nProject code   : P2", Button::Yes);
    ASSERT_TRUE(CodeEntry(*s, p, projects).remove());
    EXPECT_EQ(count("project", "clt_code = 'ACME' AND prj_code = 'P2'"), 0);
    EXPECT_EQ(count("actstaff", "prj_code = 'P2'"), 0);
    EXPECT_EQ(count("activity", "prj_code = 'P2'"), 1);
    EXPECT_EQ(p.text("prj_code"), "P1");   // the first project shown
    // Activities are tied to a project by the two codes alone, so the row left behind belongs to
    // the new P2 without any repair.
    ASSERT_TRUE(add(p, projects, "P2"));     // made again, it has its activities back
    EXPECT_EQ(count("activity", "clt_code = 'ACME' AND prj_code = 'P2'"), 1);

    // The client: its projects, activities and allocations; budget months and grants stay.
    Alias& c = client("ACME");
    ui.expect("Please confirm that you wish to delete:\nClient code     : ACME", Button::Yes);
    ASSERT_TRUE(CodeEntry(*s, c, clients).remove());
    EXPECT_EQ(count("client", "clt_code = 'ACME'"), 0);
    EXPECT_EQ(count("project", "trim(clt_code) = 'ACME'"), 0);
    EXPECT_EQ(count("activity", "clt_code = 'ACME'"), 0);
    EXPECT_EQ(count("actstaff", "clt_code = 'ACME'"), 0);
    // Whole-table counts catch a cascade that reaches too far: of the fixture's three projects,
    // BETA's one must remain.
    EXPECT_EQ(count("project"), 1);
    EXPECT_EQ(count("activity"), 3);   // BETA's and the globals
    EXPECT_EQ(count("actstaff"), 1);
    EXPECT_EQ(count("proj_sec"), 1);
    EXPECT_EQ(count("self_add"), 1);
    EXPECT_TRUE(s->alias("activity").filter().isEmpty());
}

TEST_F(Rules, NoAtTheConfirmationChangesNothing) {
    ClientRules clients;
    ui.expect("Please confirm that you wish to delete:\nClient code     : ACME", Button::No);
    // A cascade clears the filters of the tables it works on. One still set at the end shows that
    // it never started, which row counts alone would not.
    s->alias("project").setFilter(eq("clt_code", "BETA"));
    EXPECT_FALSE(CodeEntry(*s, client("ACME"), clients).remove());
    EXPECT_EQ(count("client"), 3);
    EXPECT_EQ(count("project"), 3);
    EXPECT_EQ(count("actstaff"), 4);
    EXPECT_FALSE(s->alias("project").filter().isEmpty());
}

// Close copies the current factor to prj_lstfee, then sets prj_curfee to (prj_budval - prj_bxcst)
// / prj_btcst. For the first case that is (1000 - 100) / 200 = 4.5, with 1.25 kept as the last
// factor.
TEST_F(Rules, FeeFactorsOnClose) {
    const struct {
        double btcst, budval, bxcst, curfee;
        // These are the values after one pass. Where the factor cannot be computed or stored, cur
        // equals the starting curfee, but the copy to lst is still made.
        double lst, cur;
    } cases[] = {
        {200, 1000, 100, 1.25, 1.25, 4.5},
        {0, 1000, 100, 2, 2, 2},        // no divisor: the factor stays
        {-5, 1000, 100, 3, 3, 3},
        {3, 100, 0, 0, 0, 33.33},       // rounded to the field
        {0.01, 99999999, 0, 7, 7, 7},   // too wide for the field: kept
    };
    sql("DELETE FROM data.project");
    // The cost doubles as the project code, which is how the check below finds its row again, so
    // each case needs a different btcst.
    for (const auto& c : cases)
        sql("INSERT INTO data.project (clt_code, prj_code, prj_btcst, prj_budval, prj_bxcst, prj_curfee) "
            "VALUES ('ACME', ?, ?, ?, ?, ?)",
            {QString::number(c.btcst), c.btcst, c.budval, c.bxcst, c.curfee});
    // This row would become 50 / 1 = 50 if it were reached. It lies outside the alias's filter, so
    // its 9 must survive.
    sql("INSERT INTO data.project (clt_code, prj_code, prj_btcst, prj_budval, prj_curfee) VALUES ('BETA','B',1,50,9)");
    Alias& p = openProjects("ACME");
    // The second pass starts from the new factor, so the last one catches up: the first case goes
    // from 1.25 and 4.5 to 4.5 and 4.5. The inputs are unchanged, so the current factor stays.
    for (int round = 1; round <= 2; ++round) {
        closeFeeFactors(*s, p);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.btcst);
            QSqlQuery q = s->db().exec("SELECT prj_lstfee, prj_curfee FROM data.project WHERE clt_code = 'ACME' "
                                       "AND prj_code = ?",
                                       {QString::number(c.btcst)});
            ASSERT_TRUE(q.next());
            EXPECT_DOUBLE_EQ(q.value(0).toDouble(), round == 1 ? c.lst : c.cur);
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), c.cur);
        }
    }
    EXPECT_EQ(count("project", "clt_code = 'BETA' AND prj_curfee = 9 AND COALESCE(prj_lstfee, 0) = 0"), 1);   // not shown
}

TEST_F(Rules, ManagerNameAndDayHours) {
    // The blanks around the initials are trimmed before the surname is joined on with a single
    // space. An unknown or empty code gives an empty name, not an error.
    sql("INSERT INTO data.employee (emp_code, emp_inits, emp_lname) VALUES ('JS', ' J ', 'Smith')");
    EXPECT_EQ(managerName(*s, "JS"), "J Smith");
    EXPECT_EQ(managerName(*s, "NOBODY"), "");
    EXPECT_EQ(managerName(*s, ""), "");
    EXPECT_FALSE(dayHoursEnabled("Hourly"));
    EXPECT_TRUE(dayHoursEnabled("Daily"));
    // A blank charge unit counts as not hourly, so the day hours stay open for entry.
    EXPECT_TRUE(dayHoursEnabled(""));
}

} // namespace
