// Expression text reaches the language from filters and report layouts: nesting past
// the depth limit and texts past the length limit are refused with an error, never a
// crash or an allocation of gigabytes; the store refuses NUL in text.
#include "platform/expr_fixture.h"
#include "platform/store/storeerror.h"

#include <gtest/gtest.h>

using namespace qv;
using qv::test::exprScope;

namespace {

// The operator goes only between terms, so chain(3, "+") gives 1+1+1. There are no brackets in the
// text, so whatever depth it reaches comes from the operators alone.
QString chain(int terms, const QString& op) {
    QStringList parts;
    for (int i = 0; i < terms; ++i) parts << QStringLiteral("1");
    return parts.join(op);
}

// nested(2, "x") gives ((x)); with zero levels the inner text stays as it is.
QString nested(int levels, const QString& inner) {
    return QString(levels, QLatin1Char('(')) + inner + QString(levels, QLatin1Char(')'));
}

// The value 7.5 matters to the callers: it is above 7, it equals no whole number, and multiplied
// by 1000000000 it no longer fits a 32-bit int.
MapRow row() {
    MapRow r;
    r.fields = {{"clt_code", "ACME"}, {"tim_hours", 7.5}};
    return r;
}

// A text that parses is recorded as a failure and returns Runtime, a kind no caller expects, so
// the caller's comparison fails too.
ExprError::Kind parseError(const QString& text) {
    try {
        Expression::parse(text, exprScope());
    } catch (const ExprError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "parsed: " << text.left(60).toStdString();
    return ExprError::Runtime;
}

} // namespace

TEST(ExprLimits, DepthPastTheLimitIsAParseErrorAndWithinItWorks) {
    // The refused texts need MaxExprDepth to stay well below 10000; if the limit is raised, past
    // has to grow with it.
    const int past = 10000, within = MaxExprDepth - 1;
    EXPECT_EQ(parseError(nested(past, "1")), ExprError::Syntax);
    EXPECT_EQ(parseError(chain(past, "+")), ExprError::Syntax);
    EXPECT_EQ(parseError(QStringLiteral("NOT ").repeated(past) + ".T."), ExprError::Syntax);
    EXPECT_EQ(parseError(QStringLiteral("-").repeated(past) + "1"), ExprError::Syntax);
    EXPECT_EQ(parseError(QStringLiteral("ABS(").repeated(past) + "1" + QString(past, ')')), ExprError::Syntax);

    // at the limit, evaluation and SQL walk the whole tree
    const Expression sum = Expression::parse(chain(within, "+") + " = tim_hours", exprScope());
    // A sum of ones is a whole number and cannot equal 7.5, so the result is false whatever the
    // limit is.
    EXPECT_FALSE(sum.evaluate(row()).toBool());
    EXPECT_NO_THROW(sum.toSql(row()));
    // Two levels are held back from the brackets for the rest of the expression, the comparison
    // and the field.
    const Expression deep = Expression::parse(nested(within - 2, "tim_hours") + " > 7", exprScope());
    EXPECT_TRUE(deep.evaluate(row()).toBool());
}

TEST(ExprLimits, TextsPastTheLengthLimitAreRefused) {
    // 2000000000 still fits a 32-bit int, so the length limit is what refuses it. As a literal the
    // width is known while parsing, hence a Type error.
    const QString big = QString::number(2000000000);
    for (const QString& text : {QStringLiteral("PADR(clt_code, %1)").arg(big), QStringLiteral("PADL(clt_code, %1)").arg(big),
                                QStringLiteral("SPACE(%1)").arg(big), QStringLiteral("STR(tim_hours, %1)").arg(big)})
        EXPECT_EQ(parseError(text), ExprError::Type) << text.toStdString();

    // a width computed on the row is refused when evaluated
    for (const char* text : {"PADR(clt_code, tim_hours * 1000000000)", "SPACE(tim_hours * 1000000000)",
                             "STR(tim_hours, tim_hours * 1000000000)"}) {
        SCOPED_TRACE(text);
        // Parsing stays outside the try block because it has to succeed: the width depends on
        // tim_hours and is unknown until a row is given.
        const Expression e = Expression::parse(QString::fromLatin1(text), exprScope());
        try {
            e.evaluate(row());
            ADD_FAILURE() << "evaluated";
        } catch (const ExprError& err) {
            EXPECT_EQ(err.kind(), ExprError::Runtime);
        }
    }
    // the limit itself is allowed
    const Expression at = Expression::parse(QStringLiteral("LEN(SPACE(%1))").arg(MaxExprText), exprScope());
    EXPECT_EQ(at.evaluate(row()).toDouble(), MaxExprText);
}

TEST(ExprLimits, TheStoreRefusesNulInText) {
    const TableDef def = qv::test::exprTable();
    // The NUL stands in the middle, with two letters on either side, so text after it must be
    // looked at as well.
    const QString withNul = QStringLiteral("AC") + QChar(0) + QStringLiteral("ME");
    const FieldDef* code = def.field(QStringLiteral("clt_code"));
    ASSERT_NE(code, nullptr);
    EXPECT_THROW(code->toStored(withNul), StoreError);
    FieldDef memo;
    memo.name = QStringLiteral("notes");
    memo.type = 'M';
    EXPECT_THROW(memo.toStored(withNul), StoreError);
    // Code 5 passes unchanged, and the stored text keeps its three characters: it is not padded to
    // the field's width of 10.
    EXPECT_EQ(code->toStored(QStringLiteral("AC") + QChar(5)).toString(), QStringLiteral("AC") + QChar(5));
}
