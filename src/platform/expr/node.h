#pragma once
// The typed tree shared by the parser, the evaluator and the SQL emitter.
#include "platform/expr/expression.h"

#include <memory>
#include <vector>

namespace qv::expr {

enum class Kind { Literal, Field, Named, Unary, Binary, Call };

enum class Op {
    Neg, Not,
    Add, Sub, Mul, Div,
    Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Contains,
    And, Or
};

enum class Fn {
    DTOS, DTOC, STR, VAL, EMPTY, TRIM, RTRIM, LTRIM, ALLTRIM, UPPER, LOWER, LEFT, RIGHT,
    SUBSTR, PADR, PADL, LEN, IIF, BETWEEN, INLIST, CHR, CDOW, CMONTH, DAY, MONTH, YEAR,
    DATE, DATETIME, ROUND, ABS, INT, MAX, MIN, TRANSFORM, SPACE, EXTERNAL_PROGRAM
};

struct Node {
    Kind kind = Kind::Literal;
    int pos = 0;
    ExprType type = ExprType::Text;
    int width = -1;         // fixed width of a text value, -1 when it varies
    QVariant value;         // Literal: the value in evaluation form
    FieldRef field;         // Field
    QString name;           // Named; the program name of EXTERNAL_PROGRAM
    Op op = Op::Add;        // Unary, Binary
    Fn fn = Fn::DTOS;       // Call
    std::vector<std::shared_ptr<const Node>> args;
    int depth = 1;          // levels of the tree from here down

    const Node& arg(std::size_t i) const { return *args.at(i); }
};

using NodePtr = std::shared_ptr<const Node>;

// Evaluation form of a value of the type: QString, double, QDate, QDateTime, bool, QByteArray.
QVariant normalise(const QVariant& v, ExprType t, int padWidth = 0);
ExprType typeOfField(const FieldDef& f);
ExprType typeOfValue(const QVariant& v);
QString typeName(ExprType t);
QString rtrim(const QString& s);

QVariant evaluate(const Node& n, const Context& ctx);
Predicate toSql(const Node& n, const Context& ctx, const SqlOptions& opts);

} // namespace qv::expr
