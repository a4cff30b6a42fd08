// Parse errors, order keys and relation lists.
#include "platform/expr_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using qv::test::exprScope;

namespace {

// The position counts characters from zero. An unknown name is placed at its start, so "1 +
// nosuch" gives 4; an operator on wrong types at the operator, so "clt_code + 1" gives 9; a wrong
// argument at that argument, so "DTOS(clt_code)" gives 5.
struct ErrorCase {
    const char* text;
    ExprError::Kind kind;
    int position;
};

} // namespace

TEST(ExprParse, ErrorsCarryKindAndPosition) {
    // A text that ends too early is reported at its length: "clt_code = " has 11 characters and
    // gives 11. An unclosed string is reported at its opening quote, a bad date at its brace, and
    // a wrong number of arguments at the function's name.
    const ErrorCase cases[] = {
        {"", ExprError::Syntax, 0},
        {"clt_code = ", ExprError::Syntax, 11},
        {R"(clt_code = "A" AND)", ExprError::Syntax, 18},
        {R"((clt_code = "A")", ExprError::Syntax, 15},
        {R"(clt_code = "A" "B")", ExprError::Syntax, 15},
        {R"(clt_code "A")", ExprError::Syntax, 9},
        {R"(clt_code = "abc)", ExprError::Syntax, 11},
        {R"(clt_code = "A"; DROP TABLE t)", ExprError::Syntax, 14},
        {"tim_wedate = {2026-01-05}", ExprError::Syntax, 13},
        {"tim_wedate = {^2026-02-30}", ExprError::Syntax, 13},
        {"SUBSTR(clt_code)", ExprError::Syntax, 0},
        {"DATE(2026)", ExprError::Syntax, 0},
        {"12abc", ExprError::Syntax, 0},
        {"clt_cod = \"A\"", ExprError::Unknown, 0},
        {"1 + nosuch", ExprError::Unknown, 4},
        {"client.nofield", ExprError::Unknown, 0},
        {"nosuch.clt_code", ExprError::Unknown, 0},
        {"SYS(2015)", ExprError::Unknown, 0},
        {"x + EVALUATE(clt_code)", ExprError::Unknown, 0},
        {"clt_code + 1", ExprError::Type, 9},
        {"tim_wedate + tim_wedate", ExprError::Type, 11},
        {R"(tim_hours = "1")", ExprError::Type, 10},
        {"act_global < .T.", ExprError::Type, 11},
        {"DTOS(clt_code)", ExprError::Type, 5},
        {R"(IIF(act_global, 1, "a"))", ExprError::Type, 19},
        {"NOT clt_code", ExprError::Type, 0},
        {"clt_code AND act_global", ExprError::Type, 9},
        {"INLIST(clt_code, 1)", ExprError::Type, 17},
        {"-clt_code", ExprError::Type, 0},
    };
    const Scope s = exprScope();
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Expression::parse(QString::fromUtf8(c.text), s);
            ADD_FAILURE() << "parsed";
        } catch (const ExprError& e) {
            // The message is added to both checks because a wrong position is easier to trace when
            // the text of the error is seen beside it.
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.position(), c.position) << e.what();
        }
    }
}

TEST(ExprParse, MessageNamesThePlace) {
    try {
        Expression::parse("clt_code = clt_nam", exprScope());
        FAIL();
    } catch (const ExprError& e) {
        // The message counts from one while position() counts from zero: clt_nam starts at offset
        // 11 and is reported at position 12.
        EXPECT_STREQ(e.what(), "Unknown field or name clt_nam at position 12");
    }
}

TEST(ExprParse, CaseAndSpellingsOfTheLanguage) {
    const Scope s = exprScope();
    // These texts are only parsed, not evaluated. They cover keywords with and without dots,
    // square brackets as quotes, ! for NOT, slashes in a date, a date with a time, and numbers
    // with no digit before or after the point.
    for (const char* text : {"CLT_CODE = 'a' .and. Empty(prj_code)", "clt_code = [a] and not act_global",
                             "T.clt_code == \"A\" .OR. !act_global", "tim_wedate = {^2026/1/5}",
                             "{^2026-01-05 10:30} < DATETIME()", "  .5 + 5. = 5.5  "}) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(Expression::parse(QString::fromUtf8(text), s));
    }
}

TEST(ExprParse, ExternalProgramIsAMarker) {
    // prog_sum is not in the scope, yet parsing succeeds: the argument is not looked up as a field
    // or named value.
    const Expression e = Expression::parse("EXTERNAL_PROGRAM(prog_sum)", exprScope());
    EXPECT_EQ(e.type(), ExprType::Text);
    // The row has no fields at all, and the result is still an empty text.
    EXPECT_EQ(e.evaluate(MapRow()), QString(""));
}

TEST(ExprParse, OrderKeysBecomeColumns) {
    // DTOS and STR can be dropped from a key because their fixed-width text sorts as the value
    // does: with width 10, 5 comes before 42 through its leading blanks. Names come back as the
    // table spells them, so CLT_CODE gives clt_code, and the columns keep the order of the key.
    const struct {
        const char* key;
        QStringList fields;
    } cases[] = {
        {"clt_code", {"clt_code"}},
        {"clt_code+prj_code", {"clt_code", "prj_code"}},
        {"emp_code+DTOS(tim_wedate)", {"emp_code", "tim_wedate"}},
        {"STR(bud_seq,10)", {"bud_seq"}},
        {"CLT_CODE + PRJ_CODE + STR(bud_seq, 10)", {"clt_code", "prj_code", "bud_seq"}},
        {"tim_hours", {"tim_hours"}},
        {"t.clt_code+(prj_code)", {"clt_code", "prj_code"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(orderFields(QString::fromLatin1(c.key), exprScope()), c.fields);
    }
    // These keys have no plain list of columns of the default table: a changed text, a field of
    // another table, a literal, arithmetic and an unknown name.
    for (const char* bad : {"UPPER(clt_code)", "client.clt_code", "clt_code + \"x\"", "tim_hours + 1", "nosuch"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(orderFields(QString::fromLatin1(bad), exprScope()), ExprError);
    }
}

TEST(ExprParse, RelationLists) {
    // No scope is passed, so keys and aliases are not checked against any table. A comma inside
    // brackets does not end an item: "clt_code + STR(bud_seq, 10) into proj_sec" is one pair. Keys
    // keep their inner blanks but lose the outer ones, and empty items after a comma are dropped.
    const struct {
        const char* text;
        QList<QPair<QString, QString>> pairs;
    } cases[] = {
        {"clt_code into client, clt_code+prj_code into project, emp_code into employee, tim_actref into activity,  "
         "dep_code into department",
         {{"clt_code", "client"},
          {"clt_code+prj_code", "project"},
          {"emp_code", "employee"},
          {"tim_actref", "activity"},
          {"dep_code", "department"}}},
        {"dep_code into department,job_code into job", {{"dep_code", "department"}, {"job_code", "job"}}},
        {"dep_code into department,emp_code into employee,", {{"dep_code", "department"}, {"emp_code", "employee"}}},
        {"   dep_code   INTO   department  ,  ", {{"dep_code", "department"}}},
        {"clt_code + STR(bud_seq, 10) into proj_sec", {{"clt_code + STR(bud_seq, 10)", "proj_sec"}}},
        {"", {}},
        {"  ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QList<QPair<QString, QString>> got;
        // The pairs are compared in list order, so the relations must come back in the order they
        // were written.
        for (const RelationSpec& r : parseRelations(QString::fromLatin1(c.text))) got << qMakePair(r.key, r.alias);
        EXPECT_EQ(got, c.pairs);
    }
    // Positions count from the start of the whole text, not of the item: in the fifth case the
    // second item begins at 26. A missing INTO is reported at the item's start, a missing alias at
    // the word INTO (9), and a surplus word at that word (16).
    const struct {
        const char* text;
        int position;
    } bad[] = {
        {"dep_code department", 0},
        {"into department", 0},
        {"dep_code into", 9},
        {"dep_code into a b", 16},
        {"dep_code into department, job_code job", 26},
        {"dep_code into \"x\"", 14},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        try {
            parseRelations(QString::fromLatin1(c.text));
            ADD_FAILURE() << "parsed";
        } catch (const ExprError& e) {
            EXPECT_EQ(e.kind(), ExprError::Syntax);
            EXPECT_EQ(e.position(), c.position) << e.what();
        }
    }
}
