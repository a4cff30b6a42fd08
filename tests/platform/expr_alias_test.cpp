// Expressions over the store: filters set on aliases, values of the current
// row and of related aliases, the session's variables, and report layouts.
#include "platform/expr/reportevaluator.h"
#include "platform/expr/sessionscope.h"
#include "platform/session.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Gives a test its own folders, two filled tables and a fixed clock. Members are destroyed in
// reverse order, so the session goes before the ui it was built from and before the folder that
// holds its files; keep the declarations in this order.
struct ExprStore : ::testing::Test {
    test::TempFolder dir;
    test::ScriptedUi ui;
    Session session{ui};

    void SetUp() override {
        Database& db = session.db();
        db.openProgram(dir.sub("prog"), true);
        db.attachData(dir.sub("data"), true);
        db.createTable(Role::Data, {"client", {{"clt_code", 'C', 10, 0}, {"clt_name", 'C', 30, 0}}});
        db.createTable(Role::Data, {"time_sec",
                                    {{"emp_code", 'C', 10, 0},
                                     {"clt_code", 'C', 10, 0},
                                     {"prj_code", 'C', 10, 0},
                                     {"tim_wedate", 'D', 8, 0},
                                     {"tim_tothrs", 'N', 8, 2}}});
        Alias& client = session.openAlias("client");
        client.append({{"clt_code", "ACME"}, {"clt_name", "Acme Ltd"}});
        // AC is a prefix of ACME, so an inexact comparison with AC matches both codes and an exact
        // one matches this code alone.
        client.append({{"clt_code", "AC"}, {"clt_name", "Ac & Co"}});
        Alias& lines = session.openAlias("time_sec");
        lines.append({{"emp_code", "JS"}, {"clt_code", "ACME"}, {"prj_code", "P1"}, {"tim_wedate", QDate(2026, 12, 27)}, {"tim_tothrs", 37.5}});
        lines.append({{"emp_code", "JS"}, {"clt_code", "AC"}, {"prj_code", "P2"}, {"tim_wedate", QDate(2026, 12, 20)}, {"tim_tothrs", 4}});
        // The empty date and zero hours make this the row that EMPTY(tim_wedate) finds.
        lines.append({{"emp_code", "AB"}, {"clt_code", "AC"}, {"prj_code", "P1"}, {"tim_wedate", QDate()}, {"tim_tothrs", 0}});
        session.setClock([] { return QDateTime(QDate(2026, 12, 27), QTime(12, 0)); });
    }
};

} // namespace

TEST_F(ExprStore, FilterOnAnAliasFollowsTheSession) {
    Alias& lines = session.alias("time_sec");
    session.mempcode = "JS";
    session.mFromDate = QDate(2026, 12, 21);

    // mempcode and mFromDate are read from the session: JS keeps the first two lines, and the
    // limit of 21 December drops the one dated the 20th.
    lines.setFilter(sessionScope(session, lines).filter("emp_code = mempcode AND tim_wedate >= mFromDate"));
    EXPECT_EQ(lines.count(), 1);

    // ACME begins with AC, so all three lines pass until exactCompare is switched on; then the two
    // AC lines remain.
    lines.setFilter(sessionScope(session, lines).filter(R"(clt_code = "AC")"));
    EXPECT_EQ(lines.count(), 3);
    session.exactCompare = true;
    lines.setFilter(sessionScope(session, lines).filter(R"(clt_code = "AC")"));
    EXPECT_EQ(lines.count(), 2);

    // One line has no date and one carries the clock's date, 27 December, which gives two.
    lines.setFilter(sessionScope(session, lines).filter("EMPTY(tim_wedate) OR tim_wedate = DATE()"));
    EXPECT_EQ(lines.count(), 2);
}

TEST_F(ExprStore, ValuesOfTheCurrentRowAndOfOtherAliases) {
    Alias& lines = session.alias("time_sec");
    Alias& client = session.alias("client");
    // The relation takes clt_code from the current line and looks it up through the client order
    // set next, so moving in lines also changes the client values that name reads.
    lines.setRelation(client, {"clt_code"});
    client.setOrderFields({"clt_code"});
    const AliasScope scope = sessionScope(session, lines);
    const Expression key = Expression::parse("emp_code+DTOS(tim_wedate)", scope);
    const Expression name = Expression::parse("TRIM(client.clt_name) + \" / \" + prj_code", scope);
    ASSERT_TRUE(lines.goTop());
    // emp_code is padded to 10 characters before the 8 date digits, which keeps the date at a
    // fixed place in the key.
    EXPECT_EQ(key.evaluate(scope), QString("JS        20261227"));
    EXPECT_EQ(name.evaluate(scope), QString("Acme Ltd / P1        "));
    // Two rows on is the AB line. The expressions parsed earlier are evaluated again on it, and
    // its empty date becomes eight blanks, so the key stays 18 characters long.
    lines.skip(2);
    EXPECT_EQ(key.evaluate(scope), QString("AB        ") + QString(8, ' '));
    EXPECT_EQ(name.evaluate(scope), QString("Ac & Co / P1        "));
    // Key fields are reported by bare name, even when a function such as DTOS wraps them.
    EXPECT_EQ(key.keyFields(), (QStringList{"emp_code", "tim_wedate"}));
    EXPECT_THROW(Expression::parse("nosuch.clt_name", scope), ExprError);
}

namespace {

// A qualified name such as client.clt_name is one plain key here, dot included. The map is public
// so that a test can change a value between two evaluations.
class Names : public ReportScope {
public:
    QVariantMap values;
    bool has(const QString& name) const override { return values.contains(name); }
    QVariant value(const QString& name) const override { return values.value(name); }
};

} // namespace

TEST(ExprReport, EvaluatesLayoutExpressionsOverTheReportsNames) {
    ExprReportEvaluator ev;
    ev.setClock([] { return QDateTime(QDate(2026, 12, 27), QTime(9, 0)); });
    Names scope;
    scope.values = {{"clt_code", "ACME"},
                    {"client.clt_name", "Acme Ltd"},
                    {"tim_wedate", QDate(2026, 12, 27)},
                    {"tim_tothrs", 37.5},
                    {"_pageno", 3}};
    EXPECT_EQ(ev.evaluate("ALLTRIM(clt_code) + \" - \" + client.clt_name", scope), QString("ACME - Acme Ltd"));
    EXPECT_EQ(ev.evaluate("\"Page \" + ALLTRIM(STR(_pageno))", scope), QString("Page 3"));
    EXPECT_EQ(ev.evaluate("CDOW(tim_wedate) + \" \" + DTOC(DATE())", scope), QString("Sunday 27/12/26"));
    EXPECT_EQ(ev.evaluate("IIF(tim_tothrs > 37, \"Over\", \"\")", scope), QString("Over"));
    // prog_sum is not among the names, yet this does not throw as nosuch does below: the call
    // yields empty text without needing its argument.
    EXPECT_EQ(ev.evaluate("EXTERNAL_PROGRAM(prog_sum)", scope), QString(""));
    scope.values["tim_tothrs"] = 10.0;   // a parsed expression serves the next row
    EXPECT_EQ(ev.evaluate("IIF(tim_tothrs > 37, \"Over\", \"\")", scope), QString(""));
    EXPECT_THROW(ev.evaluate("nosuch + 1", scope), ExprError);

    // check is given no scope, so it accepts unknown field names and judges syntax and function
    // names. Positions in its messages count from one: the three characters of "x +" put the end
    // at 4.
    EXPECT_EQ(ev.check("ALLTRIM(anything) + other.field"), QString());
    EXPECT_EQ(ev.check("EXTERNAL_PROGRAM(prog_sum)"), QString());
    EXPECT_EQ(ev.check("FOO(x)"), QString("Unknown function FOO at position 1"));
    EXPECT_EQ(ev.check("x +"), QString("Unexpected end of expression at position 4"));
}
