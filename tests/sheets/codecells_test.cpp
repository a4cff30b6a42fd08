// The timesheet's code cells: the checks as one matrix under and outside the access
// rule, what an accepted code writes on the line, the look-up of a cell and the lists
// it offers beside the checks, and the tool tips.
#include "screens/finder.h"
#include "sheets/codecells.h"
#include "sheetfixture.h"

#include <QPushButton>
#include <QTest>

using namespace qv;
using qv::test::ymd;

namespace {

const QDate March = ymd(2003, 3, 14);

class CodeCells : public test::SheetFixture {
public:
    void SetUp() override {
        SheetFixture::SetUp();
        s->pbOK_To_Search = false;   // as entering a code cell leaves it
        setConfig("show_clt", true);
        setConfig("show_act", true);
        sql("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('D1','design office')");
        sql("INSERT INTO data.stages (act_code, act_desc) VALUES ('S1','Stage one')");
        sql("INSERT INTO data.uplifts (up_lett, up_rate) VALUES ('S', 1), ('O', 1.5)");
        sql("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('ABC','acme BUILDING co',1), "
            "('OPN','Open',1), ('INA','Inactive open',1), ('OLD','Not in use',0), ('NOG','No grant',1), "
            "('DUP','Dup one',1), ('XYZ','Dup two',1)");
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active, auto_add) VALUES "
            "('ABC','P1','main works','A',0), ('ABC','P2','Second','A',0), ('ABC','P3','Inactive','I',0), "
            "('ABC','PC','Closed','C',0), ('OPN','P9','Open to all','A',1), ('INA','P1','Inactive open','I',1), "
            "('NOG','P1','No grant','A',0), ('OLD','P1','Old','A',0), ('DUP','P5','First stored','A',0), "
            "('XYZ','P5','Second stored','A',1), ('NOG','P0','No activities','A',0)");
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref, act_global, act_expcod, "
            "act_charbl, act_rated, act_charge, act_cost, chg_uplift, cst_uplift) VALUES "
            "('ABC','P1','A1','DESIGN work',11,0,'T','N','R',50,0,1,0), ('ABC','P1','A2','Build',12,0,'B','C','',0,0,0,1), "
            "('ABC','P1','A3','Travel',13,0,'E','C','',0,0,0,0), ('ABC','P1','A4','No kind',14,0,'','C','',0,0,0,0), "
            "('ABC','P2','B1','Other',21,0,'T','C','',0,0,0,0), ('OPN','P9','Z1','Open',91,0,'T','C','',0,0,0,0), "
            "('INA','P1','I1','Inactive',31,0,'T','C','',0,0,0,0), ('NOG','P1','N1','No grant',41,0,'T','C','',0,0,0,0), "
            "('','','G1','Holiday',1,1,'T','N','',0,0,0,0), ('','','GE','Mileage',2,1,'E','C','',0,0,0,0), "
            "('','','GB','Both',3,1,'B','C','',0,0,0,0), ('ABC','P1','G1','Own holiday',15,0,'T','C','',0,0,0,0), "
            "('DUP','P5','D5','Dup first',51,0,'T','C','',0,0,0,0), ('DUP','P5','D6','Dup second',52,0,'T','N','',0,0,0,0)");
        // one employee per kind of grant
        sql("INSERT INTO data.self_add (emp_code, clt_code, prj_code, act_code, from_date, to_date) VALUES "
            "('CLT','ABC','','','',''), ('PRJ','ABC','P1','','',''), ('ACT','ABC','P1','A1','',''), "
            "('DATED','ABC','P1','','2003-03-01','2003-03-31'), ('OPEN','ABC','','','2003-03-01',''), "
            "('OLDG','OLD','','','',''), ('OLDG','GHO','','','','')");
    }
    void sql(const QString& q) { db().exec(q); }
    void setConfig(const char* f, const QVariant& v) { SheetFixture::setConfig(QLatin1String(f), v); }

    qint64 addLine(const QVariantMap& extra = {}) {
        QVariantMap row{{"emp_code", "JB"}, {"tim_wedate", March}, {"clt_code", "ABC"}, {"prj_code", "P1"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        Alias& line = s->alias("time_sec");
        const qint64 r = line.append(row);
        return r;
    }
    Alias& line() { return s->alias("time_sec"); }
};

const char* name(CodeColumn c) { return codeColumnSpec(c).field; }

TEST_F(CodeCells, CheckMatrix) {
    using C = CodeColumn;
    using M = CodeMessage;
    struct Case {
        bool rule;
        bool showClient;
        const char* emp;
        QDate period;
        C column;
        const char* client;
        const char* project;
        const char* code;
        M message;                  // None: accepted
        const char* fillsClient = nullptr;   // the client the project check writes (client column hidden)
    };
    const QDate before(2003, 2, 21), first(2003, 2, 22), last(2003, 4, 7), after(2003, 4, 8), far(2030, 1, 1);
    const Case cases[] = {
        // department, charge, overtime, sub-activity: existence only, rule or not
        {false, true, "NONE", March, C::Department, "", "", "D1", M::None},
        {true, true, "NONE", March, C::Department, "", "", "XX", M::M1},
        {true, true, "NONE", March, C::Charge, "", "", "N", M::None},
        {false, true, "NONE", March, C::Charge, "", "", "X", M::M1},
        {true, true, "NONE", March, C::Overtime, "", "", "O", M::None},
        {false, true, "NONE", March, C::Overtime, "", "", "Q", M::M1},
        {true, true, "NONE", March, C::SubActivity, "", "", "S1", M::None},
        {false, true, "NONE", March, C::SubActivity, "", "", "S2", M::M3},
        // client outside the rule: in use, M1 otherwise
        {false, true, "NONE", March, C::Client, "", "", "NOG", M::None},
        {false, true, "OLDG", March, C::Client, "", "", "OLD", M::M1},
        {false, true, "NONE", March, C::Client, "", "", "GHO", M::M1},
        // client under the rule: open to all (an inactive open project counts), or granted at any level
        {true, true, "NONE", March, C::Client, "", "", "OPN", M::None},
        {true, true, "NONE", March, C::Client, "", "", "INA", M::None},
        {true, true, "NONE", March, C::Client, "", "", "ABC", M::M2},
        {true, true, "CLT", March, C::Client, "", "", "ABC", M::None},
        {true, true, "PRJ", March, C::Client, "", "", "ABC", M::None},
        {true, true, "ACT", March, C::Client, "", "", "ABC", M::None},
        {true, true, "OLDG", March, C::Client, "", "", "OLD", M::M2},   // granted, not in use
        {true, true, "OLDG", March, C::Client, "", "", "GHO", M::M2},   // granted, no client row
        {true, true, "DATED", before, C::Client, "", "", "ABC", M::M2},
        {true, true, "DATED", first, C::Client, "", "", "ABC", M::None},
        {true, true, "DATED", last, C::Client, "", "", "ABC", M::None},
        {true, true, "DATED", after, C::Client, "", "", "ABC", M::M2},
        {true, true, "OPEN", before, C::Client, "", "", "ABC", M::M2},
        {true, true, "OPEN", first, C::Client, "", "", "ABC", M::None},
        {true, true, "OPEN", far, C::Client, "", "", "ABC", M::None},
        // project outside the rule, client shown: of the line's client, whatever its status
        {false, true, "NONE", March, C::Project, "ABC", "", "P1", M::None},
        {false, true, "NONE", March, C::Project, "ABC", "", "P3", M::None},
        {false, true, "NONE", March, C::Project, "ABC", "", "PC", M::None},
        {false, true, "NONE", March, C::Project, "ABC", "", "P9", M::M1},
        // client hidden: any client's, the first stored giving the client
        {false, false, "NONE", March, C::Project, "", "", "P5", M::None, "DUP"},
        {false, false, "NONE", March, C::Project, "", "", "P9", M::None, "OPN"},
        {false, false, "NONE", March, C::Project, "", "", "ZZ", M::M1},
        // project under the rule, client shown: active, and open, granted or its client granted
        {true, true, "NONE", March, C::Project, "OPN", "", "P9", M::None},
        {true, true, "NONE", March, C::Project, "INA", "", "P1", M::M2},   // open but inactive
        {true, true, "NONE", March, C::Project, "ABC", "", "P1", M::M2},
        {true, true, "CLT", March, C::Project, "ABC", "", "P2", M::None},
        {true, true, "CLT", March, C::Project, "ABC", "", "P3", M::M2},    // granted but inactive
        {true, true, "PRJ", March, C::Project, "ABC", "", "P1", M::None},
        {true, true, "PRJ", March, C::Project, "ABC", "", "P2", M::M2},
        {true, true, "ACT", March, C::Project, "ABC", "", "P1", M::None},  // through its granted activity
        {true, true, "ACT", March, C::Project, "ABC", "", "P2", M::M2},
        {true, true, "DATED", before, C::Project, "ABC", "", "P1", M::M2},
        {true, true, "DATED", first, C::Project, "ABC", "", "P1", M::None},
        {true, true, "DATED", last, C::Project, "ABC", "", "P1", M::None},
        {true, true, "DATED", after, C::Project, "ABC", "", "P1", M::M2},
        {true, true, "OPEN", far, C::Project, "ABC", "", "P2", M::None},
        // client hidden under the rule: each candidate read with its own client
        {true, false, "PRJ", March, C::Project, "", "", "P1", M::None, "ABC"},
        {true, false, "NONE", March, C::Project, "", "", "P1", M::M2},
        {true, false, "NONE", March, C::Project, "", "", "P5", M::None, "XYZ"},
        {true, false, "CLT", March, C::Project, "", "", "P2", M::None, "ABC"},
        // activity outside the rule: the project's own or a global one, of kind T or B
        {false, true, "NONE", March, C::Activity, "ABC", "P1", "A1", M::None},
        {false, true, "NONE", March, C::Activity, "ABC", "P1", "A2", M::None},
        {false, true, "NONE", March, C::Activity, "ABC", "P1", "A3", M::M2},
        {false, true, "NONE", March, C::Activity, "ABC", "P1", "A4", M::M2},
        {false, true, "NONE", March, C::Activity, "ABC", "P2", "A1", M::M2},
        {false, true, "NONE", March, C::Activity, "NOG", "P1", "G1", M::None},
        {false, true, "NONE", March, C::Activity, "NOG", "P1", "GB", M::None},
        {false, true, "NONE", March, C::Activity, "NOG", "P1", "GE", M::M2},
        // activity under the rule: no globals; neither kind nor project status tested
        {true, true, "NONE", March, C::Activity, "OPN", "P9", "Z1", M::None},
        {true, true, "NONE", March, C::Activity, "INA", "P1", "I1", M::None},
        {true, true, "NONE", March, C::Activity, "ABC", "P1", "A1", M::M2},
        {true, true, "NONE", March, C::Activity, "OPN", "P9", "G1", M::M2},
        {true, true, "CLT", March, C::Activity, "ABC", "P1", "A3", M::None},
        {true, true, "CLT", March, C::Activity, "NOG", "P1", "GB", M::M2},
        {true, true, "PRJ", March, C::Activity, "ABC", "P1", "A4", M::None},
        {true, true, "PRJ", March, C::Activity, "ABC", "P2", "B1", M::M2},
        {true, true, "ACT", March, C::Activity, "ABC", "P1", "A1", M::None},
        {true, true, "ACT", March, C::Activity, "ABC", "P1", "A2", M::M2},
        {true, true, "DATED", before, C::Activity, "ABC", "P1", "A1", M::M2},
        {true, true, "DATED", last, C::Activity, "ABC", "P1", "A1", M::None},
        {true, true, "OPEN", after, C::Activity, "ABC", "P1", "A2", M::None},
    };
    for (const Case& c : cases) {
        setConfig("cfg_alloc", c.rule);
        setConfig("show_clt", c.showClient);
        const CodeLine line{c.emp, c.period, c.client, c.project, false};
        const CodeCheck got = checkCode(*s, c.column, line, QString::fromLatin1(c.code).toLower());
        const std::string what = std::string(name(c.column)) + " " + c.code + " for " + c.emp + " on " +
                                 c.period.toString(Qt::ISODate).toStdString() + (c.rule ? " under the rule" : "") +
                                 (c.showClient ? "" : ", client hidden");
        EXPECT_EQ(got.accepted, c.message == M::None) << what;
        EXPECT_EQ(got.message, c.message) << what;
        EXPECT_FALSE(got.skipped) << what;
        if (c.column == C::Project) {
            EXPECT_EQ(got.fills.value("clt_code").toString(), QString::fromLatin1(c.fillsClient ? c.fillsClient : ""))
                << what;
        }
        // an administrator is never under the rule: whatever was refused with M2 there is checked as outside it
        if (c.rule) {
            s->Administrator = true;
            setConfig("cfg_alloc", false);
            const CodeCheck outside = checkCode(*s, c.column, line, c.code);
            setConfig("cfg_alloc", true);
            const CodeCheck admin = checkCode(*s, c.column, line, c.code);
            s->Administrator = false;
            EXPECT_EQ(admin.accepted, outside.accepted) << what << " (administrator)";
            EXPECT_EQ(admin.message, outside.message) << what << " (administrator)";
        }
    }
}

TEST_F(CodeCells, SkipsWithoutATest) {
    using C = CodeColumn;
    setConfig("cfg_alloc", true);
    const CodeLine open{"NONE", March, "ABC", "P1", false};
    CodeLine locked = open;
    locked.locked = true;
    const C all[] = {C::Department, C::Client, C::Project, C::Activity, C::SubActivity, C::Charge, C::Overtime};
    for (C c : all) {
        const std::string what = name(c);
        // an empty code is accepted by every cell and fills nothing
        const CodeCheck empty = checkCode(*s, c, open, "  ");
        EXPECT_TRUE(empty.accepted && empty.skipped && empty.fills.isEmpty()) << what;
        // the whole grid read-only: no check, stale codes raise nothing
        EXPECT_TRUE(checkCode(*s, c, open, "XX", true).skipped) << what;
        // a locked line under the rule: the codes are protected, the sub-activity still checked
        const CodeCheck onLocked = checkCode(*s, c, locked, "XX");
        EXPECT_EQ(onLocked.skipped, c != C::SubActivity) << what;
        EXPECT_EQ(codeCellReadOnly(*s, c, locked, false), c != C::SubActivity) << what;
        // a look-up on screen: every check waits but the sub-activity's
        s->pbOK_To_Search = true;
        EXPECT_EQ(checkCode(*s, c, open, "XX").skipped, c != C::SubActivity) << what;
        s->pbOK_To_Search = false;
    }
    EXPECT_EQ(checkCode(*s, C::SubActivity, locked, "XX").message, CodeMessage::M3);
    // an administrator edits locked lines; with cfg_alloc off they are ordinary lines
    s->Administrator = true;
    EXPECT_EQ(checkCode(*s, C::Department, locked, "XX").message, CodeMessage::M1);
    s->Administrator = false;
    setConfig("cfg_alloc", false);
    EXPECT_FALSE(codeCellReadOnly(*s, C::Client, locked, false));
    EXPECT_EQ(checkCode(*s, C::Department, locked, "XX").message, CodeMessage::M1);
}

TEST_F(CodeCells, RefusalShowsItsMessageAndWritesNothing) {
    setConfig("cfg_alloc", true);
    addLine({{"emp_code", "NONE"}, {"act_code", "A1"}, {"tim_actref", 11}, {"tim_ccode", "N"}});
    const QVariantMap before = line().row();
    ui.expect("Invalid code. Either the code does not exist\nor you do not have access rights to it.", Button::Ok,
              QString("Quorvella Error"), Icon::Information);
    EXPECT_FALSE(leaveCodeCell(*s, line(), CodeColumn::Activity, "A2", false));
    ui.expect("Invalid code.  Please re-enter.", Button::Ok, QString("Quorvella Error"), Icon::Information);
    EXPECT_FALSE(leaveCodeCell(*s, line(), CodeColumn::Department, "XX", false));
    ui.expect("Invalid code - please re-enter", Button::Ok, QString("Quorvella"), Icon::Information);
    EXPECT_FALSE(leaveCodeCell(*s, line(), CodeColumn::SubActivity, "XX", false));
    line().refresh();
    EXPECT_EQ(line().row(), before);
}

TEST_F(CodeCells, AcceptedActivityFillsAndRatesEveryTime) {
    db().exec("UPDATE data.employee SET emp_cost = 11, emp_charge = 44, uplift_cst = 1 WHERE emp_code = 'JB'");
    addLine();
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Activity, "a1", false));
    EXPECT_EQ(line().text("act_code"), "A1");
    EXPECT_EQ(line().value("tim_actref").toLongLong(), 11);
    EXPECT_EQ(line().text("tim_ccode"), "N");
    EXPECT_TRUE(line().value("chg_uplift").toBool());
    // rated with a charge only: the activity's charge, the employee's cost and its flag
    EXPECT_DOUBLE_EQ(line().value("tim_chg").toDouble(), 50);
    EXPECT_DOUBLE_EQ(line().value("tim_cst").toDouble(), 11);
    EXPECT_TRUE(line().value("cst_uplift").toBool());
    // a charge class changed by hand is undone by passing through the activity cell again
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Charge, "C", false));
    line().replace("tim_chg", 1.0);
    EXPECT_EQ(line().text("tim_ccode"), "C");
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Activity, "A1", false));
    EXPECT_EQ(line().text("tim_ccode"), "N");
    EXPECT_DOUBLE_EQ(line().value("tim_chg").toDouble(), 50);
    // a global activity fills from the global row; the project's own of the same code comes first
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Activity, "G1", false));
    EXPECT_EQ(line().value("tim_actref").toLongLong(), 15);
    line().replace({{"clt_code", "NOG"}, {"prj_code", "P1"}});
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Activity, "G1", false));
    EXPECT_EQ(line().value("tim_actref").toLongLong(), 1);
    // the overtime cell changes the class only
    line().replace("tim_uplift", 1.5);
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Overtime, "O", false));
    EXPECT_EQ(line().text("tim_ot"), "O");
    EXPECT_DOUBLE_EQ(line().value("tim_uplift").toDouble(), 1.5);
}

TEST_F(CodeCells, ProjectWithActivityColumnHiddenReplacesTheActivity) {
    setConfig("show_act", false);
    setConfig("show_clt", false);
    addLine({{"clt_code", ""}, {"prj_code", ""}, {"act_code", "XX"}, {"tim_actref", 99}, {"tim_ccode", "C"}});
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Project, "P5", false));
    EXPECT_EQ(line().text("clt_code"), "DUP");
    EXPECT_EQ(line().text("act_code"), "D5");   // the first in stored order
    EXPECT_EQ(line().value("tim_actref").toLongLong(), 51);
    EXPECT_EQ(line().text("tim_ctype"), "Hourly");   // rated
    // every acceptance rewrites it
    line().replace({{"act_code", "D6"}, {"tim_actref", 52}});
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Project, "P5", false));
    EXPECT_EQ(line().text("act_code"), "D5");
    // a project without activities leaves the line's activity as it was
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Project, "P0", false));
    EXPECT_EQ(line().text("clt_code"), "NOG");
    EXPECT_EQ(line().text("act_code"), "D5");
    // with the activity column shown a new project leaves the activity alone
    setConfig("show_act", true);
    ASSERT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Project, "P9", false));
    EXPECT_EQ(line().text("act_code"), "D5");
}

TEST_F(CodeCells, LookUpWritesTheChosenRowUnderTheSearchFlag) {
    setConfig("cfg_alloc", true);
    addLine({{"emp_code", "CLT"}, {"prj_code", "P1"}});
    // Esc takes the current row as Select does; the activity brings its reference
    ui.expectDialog([&](QDialog& d) {
        EXPECT_TRUE(s->pbOK_To_Search);
        EXPECT_EQ(d.windowTitle(), "Search for Work");
        static_cast<Finder&>(d).search("A3");
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    ASSERT_TRUE(lookupCodeCell(*s, line(), CodeColumn::Activity, " a1 ", "Work", false));
    EXPECT_FALSE(s->pbOK_To_Search);
    EXPECT_EQ(line().text("act_code"), "A3");
    EXPECT_EQ(line().value("tim_actref").toLongLong(), 13);
    // the chosen code is checked as the cell is left: a granted activity of kind E passes
    EXPECT_TRUE(leaveCodeCell(*s, line(), CodeColumn::Activity, line().text("act_code"), false));
    // an empty list empties the cell, and the empty code is accepted
    line().replace({{"emp_code", "NONE"}, {"clt_code", "ABC"}});
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(static_cast<Finder&>(d).rowCount(), 0);
        d.findChild<QPushButton*>("cmdSelect")->click();
        return d.result();
    });
    ASSERT_TRUE(lookupCodeCell(*s, line(), CodeColumn::Activity, "A3", "Work", false));
    EXPECT_EQ(line().text("act_code"), "");
    EXPECT_EQ(line().value("tim_actref").toLongLong(), 0);
    EXPECT_TRUE(checkCode(*s, CodeColumn::Activity, CodeLine::fromAlias(line()), "").accepted);
    // a search past the last code empties a charge cell; its caption is its own
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Search for Chargeable / Non-Chargeable");
        static_cast<Finder&>(d).search("Z");
        d.findChild<QPushButton*>("cmdSelect")->click();
        return d.result();
    });
    ASSERT_TRUE(lookupCodeCell(*s, line(), CodeColumn::Charge, "C", "Chg", false));
    EXPECT_EQ(line().text("tim_ccode"), "");
    // read-only: no look-up at all (the scripted Ui fails on an unexpected dialog)
    line().replace("tim_locked", true);
    EXPECT_FALSE(lookupCodeCell(*s, line(), CodeColumn::Client, "", "Client", false));
    EXPECT_TRUE(lookupCodeCell(*s, line(), CodeColumn::SubActivity, "", "Stage", true) == false);
}

// The look-up lists and the checks over the same fixture: they agree, except where they
// differ on purpose (outside the rule an inactive project is accepted but not listed).
TEST_F(CodeCells, LookUpListsBesideTheChecks) {
    struct Case {
        bool rule;
        const char* emp;
        CodeColumn column;
        const char* client;
        const char* project;
        QStringList listed;
        QStringList acceptedNotListed;
    } cases[] = {
        {true, "NONE", CodeColumn::Client, "", "", {"INA", "OPN", "XYZ"}, {}},
        {true, "CLT", CodeColumn::Client, "", "", {"ABC", "INA", "OPN", "XYZ"}, {}},
        {true, "OLDG", CodeColumn::Client, "", "", {"INA", "OPN", "XYZ"}, {}},
        {false, "NONE", CodeColumn::Client, "", "", {"ABC", "DUP", "INA", "NOG", "OPN", "XYZ"}, {}},
        {true, "CLT", CodeColumn::Project, "ABC", "", {"P1", "P2"}, {}},
        {true, "NONE", CodeColumn::Project, "INA", "", {}, {}},
        {false, "NONE", CodeColumn::Project, "ABC", "", {"P1", "P2"}, {"P3", "PC"}},
        {true, "CLT", CodeColumn::Activity, "ABC", "P1", {"A1", "A2", "A3", "A4", "G1"}, {}},
        {true, "ACT", CodeColumn::Activity, "ABC", "P1", {"A1"}, {}},
        {false, "NONE", CodeColumn::Activity, "ABC", "P1", {"A1", "A2", "G1", "GB"}, {}},
    };
    const QStringList candidates{"ABC", "DUP", "INA", "NOG", "OLD", "OPN", "XYZ", "GHO", "P1", "P2", "P3", "PC", "P9",
                                 "A1",  "A2",  "A3",  "A4",  "G1",  "GB",  "GE",  "B1"};
    for (const Case& c : cases) {
        setConfig("cfg_alloc", c.rule);
        const CodeColumnSpec& spec = codeColumnSpec(c.column);
        FinderRequest r;
        r.key = spec.finderKey;
        r.caption = "x";
        r.line = LineContext{c.emp, March, c.client, c.project, "time_sec"};
        const FinderList l = buildFinderList(*s, r);
        QStringList listed;
        Alias& a = s->alias(l.alias);
        for (a.goTop(); !a.eof(); a.skip())
            if (!listed.contains(a.text(l.codeField))) listed << a.text(l.codeField);
        const std::string what = std::string(spec.field) + " for " + c.emp + (c.rule ? " under the rule" : "");
        EXPECT_EQ(listed, c.listed) << what;
        const CodeLine line{c.emp, March, c.client, c.project, false};
        for (const QString& code : candidates) {
            const bool accepted = checkCode(*s, c.column, line, code).accepted;
            const bool shouldAccept = c.listed.contains(code) || c.acceptedNotListed.contains(code);
            EXPECT_EQ(accepted, shouldAccept) << what << ": " << code.toStdString();
        }
    }
}

TEST_F(CodeCells, ToolTipsNameTheCode) {
    const CodeLine line{"JB", March, "ABC", "P1", false};
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Client, line, "abc", "Client"), QString("Client : Acme Building Co"));
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Department, line, "D1", "Dept"), QString("Dept : Design Office"));
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Project, line, "P1", "Job"), QString("Job : Main Works"));
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Project, line, "P9", "Job"), QString("Project Code"));
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Activity, line, "A1", "Task"), QString("Task : Design Work"));
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Activity, line, "GE", "Task"), QString("Task : Mileage"));
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Activity, line, "G1", "Task"), QString("Task : Own Holiday"));
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Department, line, "QQ", "Dept"), QString("Department Code"));
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Client, line, "", "Client"), std::nullopt);
    EXPECT_EQ(codeToolTip(*s, CodeColumn::Charge, line, "C", "Chg"), std::nullopt);
}

} // namespace
