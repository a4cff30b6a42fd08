// Evaluation of expressions on a row.
#include "platform/expr_fixture.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace qv;
using qv::test::exprScope;

namespace {

// Values are stored without padding; the declared widths are applied when an expression reads
// them. The clock is on the day of tim_wedate at 13:15, so DATE() equals that field and DATETIME()
// is later than 13:00. No value is set for notes, which EMPTY(notes) relies on.
MapRow row() {
    MapRow r;
    r.fields = {{"clt_code", "ACME"},         {"prj_code", "P1"},        {"emp_code", "JS"},
                {"clt_name", "Acme Ltd"},     {"emp_init", "JS "},       {"emp_lname", "Smith"},
                {"tim_wedate", QDate(2026, 12, 27)}, {"tim_hours", 7.5}, {"bud_seq", qint64(42)},
                {"act_global", true},         {"client.clt_name", "Client Co"}};
    r.names = {{"memp", "JS"}, {"mfrom", QDate(2026, 12, 21)}};
    r.clock = QDateTime(QDate(2026, 12, 27), QTime(13, 15));
    return r;
}

// Parses afresh on each call: exprScope() supplies what parsing needs to know about the names, and
// the row supplies their values.
QVariant eval(const QString& text, const MapRow& r) { return Expression::parse(text, exprScope()).evaluate(r); }

struct Case {
    const char* text;
    QVariant expected;
};

} // namespace

// NOT covers a whole comparison but stops before OR: NOT 1 = 2 means NOT (1 = 2), while
// !act_global OR tim_hours > 7 is false OR true, hence true.
TEST(ExprEval, CaseTable) {
    // An empty date sorts before real dates, so it fails BETWEEN and loses to this date in MAX. An
    // impossible one, such as 30 February, becomes the empty date instead of an error.
    const QDate d(2026, 12, 27);
    // emp_lname is 20 characters wide, and the padding survives IIF and concatenation.
    const QString lname = QStringLiteral("Smith").leftJustified(20);
    // STR gives up decimals before digits: 12.345 in 4 places becomes 12.3, but 123456 in 3 places
    // can only become stars. ROUND takes halves away from zero, so -2.5 gives -3 and 1250 to
    // hundreds gives 1300; 2.675 must give 2.68 although its binary value lies slightly below the
    // half. SUBSTR counts from one, so 2, 3 on abcdef gives bcd.
    const Case cases[] = {
        // text comparison: inexact "=" begins-with, "==" exact, trailing blanks aside
        {R"("AB"="A")", true},
        {R"("A"="AB")", false},
        {R"("ABC"=="AB")", false},
        {R"("AB"=="AB  ")", true},
        {R"("AB"="")", true},
        {R"(clt_code = "AC")", true},
        {R"(clt_code == "ACME")", true},
        {R"(clt_code <> "AC")", false},
        {R"(clt_code # "X")", true},
        {R"(clt_code != "ACME")", false},
        {R"("A" < "B" AND "b" > "B")", true},
        // character fields are padded to their width, so keys stay positional
        {"clt_code+prj_code", QString("ACME      P1        ")},
        {"LEN(clt_code+prj_code)", 20.0},
        {"RIGHT(clt_code, 3)", QString("   ")},
        {"TRIM(clt_code) + \"-\" + prj_code", QString("ACME-P1        ")},
        {R"(IIF(EMPTY(emp_init), emp_lname, ALLTRIM(emp_init)+"  "+emp_lname))", QString("JS  ") + lname},
        {"CHR(5) $ clt_code", false},
        {R"("CM" $ clt_code AND NOT "" $ clt_code)", true},
        // dates
        {"DTOS(tim_wedate)", QString("20261227")},
        {"DTOS({})", QString("        ")},
        {"tim_wedate + 7", QDate(2027, 1, 3)},
        {"tim_wedate - 7", QDate(2026, 12, 20)},
        {"7 + tim_wedate", QDate(2027, 1, 3)},
        {"tim_wedate - {^2026-12-20}", 7.0},
        {"{} < {^1900-01-01} AND {} = {}", true},
        {"BETWEEN(tim_wedate, mfrom, mfrom + 6)", true},
        {"BETWEEN({}, mfrom, mfrom + 6)", false},
        {"CDOW(tim_wedate) + \",\" + CMONTH(tim_wedate)", QString("Sunday,December")},
        {"DAY(tim_wedate) + MONTH(tim_wedate) * 100 + YEAR(tim_wedate) * 10000", 20261227.0},
        {"YEAR({})", 0.0},
        {"DATE()", d},
        {"DATE() = tim_wedate AND DATETIME() > {^2026-12-27 13:00}", true},
        {"DATE(2026, 2, 30)", QDate()},
        {"DTOC(tim_wedate)", QString("27/12/26")},
        {"DTOC({})", QString("  /  /  ")},
        // numbers
        {"1 + 2 * 3 - 8 / 4", 5.0},
        {"-tim_hours * 2", -15.0},
        {"STR(bud_seq, 10)", QString("        42")},
        {"STR(2.5)", QString("         3")},
        {"STR(3.14159, 6, 2)", QString("  3.14")},
        {"STR(12.345, 4, 2)", QString("12.3")},
        {"STR(123456, 3)", QString("***")},
        {"VAL(\" 12.5abc\") + VAL(\"x\")", 12.5},
        {"ROUND(2.675, 2)", 2.68},
        {"ROUND(-2.5, 0)", -3.0},
        {"ROUND(1250, -2)", 1300.0},
        {"INT(-3.7) + ABS(-2)", -1.0},
        {"MAX(3, 7, 5) + MIN(4, 2)", 9.0},
        {R"(MIN("b", "a"))", QString("a")},
        {"MAX(tim_wedate, {})", d},
        {"TRANSFORM(tim_hours)", QString("7.50")},
        {"TRANSFORM(bud_seq)", QString("42")},
        {R"(TRANSFORM(1234.5, "99,999.99"))", QString(" 1,234.50")},
        {R"(TRANSFORM(-5, "9,999"))", QString("   -5")},
        {R"(TRANSFORM(123456, "999"))", QString("***")},
        {R"(TRANSFORM("ab12", "@! XX-99"))", QString("AB-12")},
        {"TRANSFORM(act_global)", QString(".T.")},
        // text functions
        {R"(UPPER("abc") + LOWER("DE"))", QString("ABCde")},
        {R"(LEFT("abcdef", 2) + SUBSTR("abcdef", 2, 3) + SUBSTR("abcdef", 5))", QString("abbcdef")},
        {R"(PADL("ab", 4) + PADR("ab", 4, "*") + PADR("abcdef", 3))", QString("  abab**abc")},
        {R"(LTRIM("  a ") + ALLTRIM("  b  ") + RTRIM("c  "))", QString("a bc")},
        {"SPACE(3) + CHR(65)", QString("   A")},
        {"EMPTY(notes) AND EMPTY(0) AND EMPTY({}) AND EMPTY(.F.) AND EMPTY(\" \")", true},
        {"EMPTY(clt_code) OR EMPTY(tim_hours) OR EMPTY(tim_wedate)", false},
        {R"(INLIST(emp_code, "AB", "JS"))", true},
        {"INLIST(bud_seq, 1, 2)", false},
        // logic, precedence, named values, aliases
        {"NOT 1 = 2", true},
        {".NOT. .F. .AND. .T. .OR. .F.", true},
        {"!act_global OR tim_hours > 7", true},
        {"NOT act_global AND tim_hours > 7", false},
        {"emp_code = memp AND m.memp == \"JS\"", true},
        {"client.clt_name", QString("Client Co").leftJustified(30)},
        {"client->clt_name = \"Client\"", true},
        {"EXTERNAL_PROGRAM(prog_sum)", QString("")},
    };
    const MapRow r = row();
    for (const Case& c : cases) {
        // A failed EXPECT does not stop the loop, so the trace is what tells which expression went
        // wrong.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(eval(QString::fromUtf8(c.text), r), c.expected);
    }
}

TEST(ExprEval, ControlCharacterInCode) {
    MapRow r = row();
    // CHR(5) must find this character inside the field; the same expression is false on the
    // unchanged row in the table above.
    r.fields["clt_code"] = QString("AB") + QChar(5);
    EXPECT_EQ(eval("CHR(5) $ clt_code", r), true);
}

TEST(ExprEval, SessionSwitchesTextEquality) {
    // The three expressions are parsed once and then tested under both settings, which shows that
    // the switch is read from the row at evaluation and not fixed at parsing.
    const Expression e = Expression::parse(R"(clt_code = "AC")", exprScope());
    const Expression inList = Expression::parse(R"(INLIST(clt_code, "AC", "X"))", exprScope());
    const Expression ne = Expression::parse(R"(clt_code <> "AC")", exprScope());
    MapRow r = row();
    r.exact = false;
    // ACME begins with AC, so equality and INLIST both hold and <> does not; the exact setting
    // must turn all three around together.
    EXPECT_TRUE(e.test(r));
    EXPECT_TRUE(inList.test(r));
    EXPECT_FALSE(ne.test(r));
    r.exact = true;
    EXPECT_FALSE(e.test(r));
    EXPECT_FALSE(inList.test(r));
    EXPECT_TRUE(ne.test(r));
    r.fields["clt_code"] = "AC";   // exact still ignores the field's trailing blanks
    EXPECT_TRUE(e.test(r));
}

TEST(ExprEval, EmptyRowGivesEmptyValues) {
    // With no values at all, the declared types decide the result: blanks at full width for text
    // and dates, zero for numbers and false for logicals.
    MapRow empty;
    EXPECT_EQ(eval("DTOS(tim_wedate)", empty), QString("        "));
    EXPECT_EQ(eval("clt_code", empty), QString(10, ' '));
    EXPECT_EQ(eval("tim_hours + bud_seq", empty), 0.0);
    EXPECT_EQ(eval("EMPTY(tim_wedate) AND NOT act_global", empty), true);
}

TEST(ExprEval, TypesAndWidths) {
    const Scope s = exprScope();
    // Width is known from parsing alone, without a row: 10 + 10 gives 20. TRIM has no fixed
    // length, which is reported as -1.
    EXPECT_EQ(Expression::parse("clt_code+prj_code", s).width(), 20);
    EXPECT_EQ(Expression::parse("DTOS(tim_wedate)", s).width(), 8);
    EXPECT_EQ(Expression::parse("STR(bud_seq, 10)", s).width(), 10);
    EXPECT_EQ(Expression::parse("TRIM(clt_code)", s).width(), -1);
    EXPECT_EQ(Expression::parse("tim_wedate + 7", s).type(), ExprType::Date);
    // Subtracting two dates gives a number of days, whereas adding a number to a date gives a
    // date.
    EXPECT_EQ(Expression::parse("tim_wedate - tim_wedate", s).type(), ExprType::Number);
    EXPECT_EQ(Expression::parse("mfrom", s).type(), ExprType::Date);
}

TEST(ExprEval, DivisionByZeroIsAnError) {
    MapRow r = row();
    try {
        // bud_seq is 42 in this row, so the divisor is zero only once the row is read, which makes
        // this a runtime error and not a parse error.
        eval("tim_hours / (bud_seq - 42)", r);
        FAIL() << "no error";
    } catch (const ExprError& e) {
        EXPECT_EQ(e.kind(), ExprError::Runtime);
        // The position is the slash, counted from zero: nine characters of tim_hours and one blank
        // come before it.
        EXPECT_EQ(e.position(), 10);
    }
}
