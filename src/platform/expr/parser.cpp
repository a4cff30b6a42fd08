// Pratt parser: tokens into a tree typed by the resolver's definitions.
#include "platform/expr/lexer.h"
#include "platform/expr/node.h"

#include <QHash>

namespace qv::expr {

namespace {

// The counts are checked before typeCall runs, which reads required arguments by index without
// asking whether they are there.
struct FnSpec {
    Fn fn;
    int minArgs;
    int maxArgs;   // -1: any number
};

// Keys are upper case because call() raises the name before the lookup, which makes function names
// case-blind. A function added here also needs a case in typeCall, or its node keeps the default
// type Text.
const QHash<QString, FnSpec>& functions() {
    static const QHash<QString, FnSpec> table = {
        {QStringLiteral("DTOS"), {Fn::DTOS, 1, 1}},
        {QStringLiteral("DTOC"), {Fn::DTOC, 1, 1}},
        {QStringLiteral("STR"), {Fn::STR, 1, 3}},
        {QStringLiteral("VAL"), {Fn::VAL, 1, 1}},
        {QStringLiteral("EMPTY"), {Fn::EMPTY, 1, 1}},
        {QStringLiteral("TRIM"), {Fn::TRIM, 1, 1}},
        {QStringLiteral("RTRIM"), {Fn::RTRIM, 1, 1}},
        {QStringLiteral("LTRIM"), {Fn::LTRIM, 1, 1}},
        {QStringLiteral("ALLTRIM"), {Fn::ALLTRIM, 1, 1}},
        {QStringLiteral("UPPER"), {Fn::UPPER, 1, 1}},
        {QStringLiteral("LOWER"), {Fn::LOWER, 1, 1}},
        {QStringLiteral("LEFT"), {Fn::LEFT, 2, 2}},
        {QStringLiteral("RIGHT"), {Fn::RIGHT, 2, 2}},
        {QStringLiteral("SUBSTR"), {Fn::SUBSTR, 2, 3}},
        {QStringLiteral("PADR"), {Fn::PADR, 2, 3}},
        {QStringLiteral("PADL"), {Fn::PADL, 2, 3}},
        {QStringLiteral("LEN"), {Fn::LEN, 1, 1}},
        {QStringLiteral("IIF"), {Fn::IIF, 3, 3}},
        {QStringLiteral("BETWEEN"), {Fn::BETWEEN, 3, 3}},
        {QStringLiteral("INLIST"), {Fn::INLIST, 2, -1}},
        {QStringLiteral("CHR"), {Fn::CHR, 1, 1}},
        {QStringLiteral("CDOW"), {Fn::CDOW, 1, 1}},
        {QStringLiteral("CMONTH"), {Fn::CMONTH, 1, 1}},
        {QStringLiteral("DAY"), {Fn::DAY, 1, 1}},
        {QStringLiteral("MONTH"), {Fn::MONTH, 1, 1}},
        {QStringLiteral("YEAR"), {Fn::YEAR, 1, 1}},
        {QStringLiteral("DATE"), {Fn::DATE, 0, 3}},
        {QStringLiteral("DATETIME"), {Fn::DATETIME, 0, 0}},
        {QStringLiteral("ROUND"), {Fn::ROUND, 2, 2}},
        {QStringLiteral("ABS"), {Fn::ABS, 1, 1}},
        {QStringLiteral("INT"), {Fn::INT, 1, 1}},
        {QStringLiteral("MAX"), {Fn::MAX, 2, -1}},
        {QStringLiteral("MIN"), {Fn::MIN, 2, -1}},
        {QStringLiteral("TRANSFORM"), {Fn::TRANSFORM, 1, 2}},
        {QStringLiteral("SPACE"), {Fn::SPACE, 1, 1}},
        {QStringLiteral("EXTERNAL_PROGRAM"), {Fn::EXTERNAL_PROGRAM, 1, 1}},
    };
    return table;
}

// An integer literal argument, or -1.
int literalInt(const Node& n) {
    // Only a bare literal counts: -5 is a Neg node and 2+3 an Add node, so both give -1, while 8.9
    // is cut to 8.
    if (n.kind == Kind::Literal && n.type == ExprType::Number) return int(n.value.toDouble());
    return -1;
}

bool comparable(ExprType t) { return t != ExprType::Blob; }
// Logical values can be tested for equality but have no order, so they pass comparable() and fail
// here.
bool ordered(ExprType t) { return t != ExprType::Blob && t != ExprType::Logical; }
bool dateLike(ExprType t) { return t == ExprType::Date || t == ExprType::DateTime; }

// Builds the tree from the bottom up: prefix() reads an operand, expr() joins operands by binding
// power, and a node gets its type as it is made, so an operator or function can check its operands
// at once. The text and the resolver are held by reference and must outlive the parser.
class Parser {
public:
    // Tokenizing happens here, so an unreadable character anywhere is reported before the first
    // syntax or type error.
    Parser(const QString& text, const Resolver& r) : text_(text), r_(r), toks_(tokenize(text)) {}

    NodePtr parseAll() {
        if (peek().kind == Tok::End) throw ExprError(ExprError::Syntax, QStringLiteral("Empty expression"), 0);
        NodePtr n = expr(0);
        // expr() stops quietly at a token that is no infix operator, so leftovers have to be
        // caught here: "a b" fails at b.
        if (peek().kind != Tok::End) fail(peek(), QStringLiteral("Unexpected %1").arg(describe(peek())));
        return n;
    }

private:
    // Clamped to the last token, so looking ahead from the end sees End again.
    const Token& peek(int ahead = 0) const { return toks_.at(std::min<int>(i_ + ahead, toks_.size() - 1)); }
    // Stays on End once it is reached. The reference remains valid while parsing goes on, because
    // the token list is not changed after construction.
    const Token& next() { return toks_.at(i_ < toks_.size() - 1 ? i_++ : i_); }

    [[noreturn]] void fail(const Token& t, const QString& msg, ExprError::Kind k = ExprError::Syntax) const {
        throw ExprError(k, msg, t.pos);
    }
    [[noreturn]] static void typeFail(int pos, const QString& msg) { throw ExprError(ExprError::Type, msg, pos); }

    // Quotes the source text and not the token's own text, which is empty for operators and lacks
    // the quotes of a string.
    QString describe(const Token& t) const {
        if (t.kind == Tok::End) return QStringLiteral("end of expression");
        return QStringLiteral("\"%1\"").arg(text_.mid(t.pos, t.end - t.pos));
    }

    void expect(Tok k, const QString& what) {
        if (peek().kind != k) fail(peek(), QStringLiteral("Expected %1 but found %2").arg(what, describe(peek())));
        next();
    }

    // A higher power binds tighter, and 0 marks a token that ends the expression, such as a comma
    // or a closing parenthesis. With 40, 50 and 30 for the three operators, a + b * 2 = c groups
    // as (a + (b * 2)) = c.
    static int infixPower(Tok k) {
        switch (k) {
        case Tok::Or: return 10;
        case Tok::And: return 20;
        case Tok::Eq: case Tok::ExactEq: case Tok::Ne: case Tok::Lt: case Tok::Gt:
        case Tok::Le: case Tok::Ge: case Tok::Dollar: return 30;
        case Tok::Plus: case Tok::Minus: return 40;
        case Tok::Star: case Tok::Slash: return 50;
        default: return 0;
        }
    }
    // Lies between AND (20) and the comparisons (30), so NOT a AND b is (NOT a) AND b.
    static constexpr int NotPower = 25;     // NOT a = b is NOT (a = b)
    // Above the infix powers, so -a * b is (-a) * b.
    static constexpr int UnaryPower = 60;

    // Refuses a tree deeper than the limit: evaluation and SQL walk it recursively.
    void deepen(Node& node, const Token& t) const {
        // A leaf has depth 1 and a parent one more than its deepest argument. a+b+c, grouped as
        // (a+b)+c, has depth 3, so a long flat chain counts as deep even though the parser itself
        // does not recurse far on it. Arguments must be in place before this is called.
        for (const auto& a : node.args) node.depth = std::max(node.depth, a->depth + 1);
        if (node.depth > MaxExprDepth)
            fail(t, QStringLiteral("The expression is nested more than %1 levels deep").arg(MaxExprDepth));
    }

    // Reads one operand, then keeps folding operators that bind tighter than minPower into it. 0
    // takes a whole expression, up to a token that cannot continue it.
    NodePtr expr(int minPower) {
        // Counts the calls of expr() now running, and the destructor takes the count back on a
        // throw as well as on return. deepen() cannot replace it: a run of opening parentheses
        // recurses without making a node.
        struct Nesting {
            int& n;
            ~Nesting() { --n; }
        } nesting{++nesting_};
        if (nesting_ > MaxExprDepth)
            fail(peek(), QStringLiteral("The expression is nested more than %1 levels deep").arg(MaxExprDepth));
        NodePtr left = prefix();
        while (true) {
            const Token& t = peek();
            const int p = infixPower(t.kind);
            // Stopping at equal power makes operators group to the left. In a - b - c the right
            // side is read with 40, meets the second minus, also 40, and returns just b, which
            // gives (a - b) - c.
            if (p == 0 || p <= minPower) break;
            next();
            NodePtr right = expr(p);
            left = binary(t, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr prefix() {
        const Token t = next();
        auto node = std::make_shared<Node>();
        node->pos = t.pos;
        switch (t.kind) {
        case Tok::Number:
            node->type = ExprType::Number;
            node->value = t.value;
            return node;
        case Tok::String:
            node->type = ExprType::Text;
            node->value = t.text;
            // The length of a literal is its fixed width, so joining it to fixed-width fields
            // still gives a known width.
            node->width = int(t.text.size());
            return node;
        case Tok::Date:
            // The lexer stores a QDateTime only when a time was written; an empty date holds a
            // QDate and is typed Date.
            node->type = t.value.typeId() == QMetaType::QDateTime ? ExprType::DateTime : ExprType::Date;
            node->value = t.value;
            return node;
        case Tok::Logical:
            node->type = ExprType::Logical;
            node->value = t.value;
            return node;
        case Tok::LParen: {
            // Parentheses leave no node behind, since the shape of the tree holds the grouping.
            // keyFields() therefore sees through them.
            NodePtr inner = expr(0);
            expect(Tok::RParen, QStringLiteral("\")\""));
            return inner;
        }
        case Tok::Minus:
        case Tok::Plus: {
            NodePtr operand = expr(UnaryPower);
            if (operand->type != ExprType::Number)
                typeFail(t.pos, QStringLiteral("A sign needs a number, not %1").arg(typeName(operand->type)));
            // A plus sign is checked for a number but adds no node.
            if (t.kind == Tok::Plus) return operand;
            node->kind = Kind::Unary;
            node->op = Op::Neg;
            node->type = ExprType::Number;
            node->args.push_back(std::move(operand));
            deepen(*node, t);
            return node;
        }
        case Tok::Not: {
            NodePtr operand = expr(NotPower);
            if (operand->type != ExprType::Logical)
                typeFail(t.pos, QStringLiteral("NOT needs a logical value, not %1").arg(typeName(operand->type)));
            node->kind = Kind::Unary;
            node->op = Op::Not;
            node->type = ExprType::Logical;
            node->args.push_back(std::move(operand));
            deepen(*node, t);
            return node;
        }
        case Tok::Ident: return identifier(t, node);
        default: fail(t, QStringLiteral("Unexpected %1").arg(describe(t)));
        }
    }

    // Settles what a name means in a fixed order: a function if a parenthesis follows, then a
    // field, then a named value.
    NodePtr identifier(const Token& t, std::shared_ptr<Node> node) {
        if (peek().kind == Tok::LParen) return call(t, std::move(node));
        QString alias, name = t.text;
        // The dot and the arrow mean the same, and count only when a name follows. Otherwise they
        // stay unread and the caller reports them as unexpected.
        if ((peek().kind == Tok::Dot || peek().kind == Tok::Arrow) && peek(1).kind == Tok::Ident) {
            next();
            alias = t.text;
            name = next().text;
        }
        // The prefix m skips the fields, so m.total reaches a named value even when the table has
        // a field called total.
        if (alias.compare(QLatin1String("m"), Qt::CaseInsensitive) == 0) return named(t, name, std::move(node));
        if (auto f = r_.resolveField(alias, name)) {
            node->kind = Kind::Field;
            node->field = *f;
            node->type = typeOfField(f->def);
            // Fields of other types keep width -1, and a concatenation containing one has no fixed
            // width either.
            if (f->def.type == 'C') node->width = f->def.width;
            return node;
        }
        // A name with an alias does not fall back to the named values; only a bare name does.
        if (!alias.isEmpty())
            fail(t, QStringLiteral("Unknown field %1.%2").arg(alias, name), ExprError::Unknown);
        return named(t, name, std::move(node));
    }

    // Stores just the name and its type, since the value belongs to the Context and not to the
    // tree. The width stays -1 because the length is not known at parse time.
    NodePtr named(const Token& t, const QString& name, std::shared_ptr<Node> node) {
        const auto type = r_.namedType(name);
        if (!type) fail(t, QStringLiteral("Unknown field or name %1").arg(name), ExprError::Unknown);
        node->kind = Kind::Named;
        node->name = name;
        node->type = *type;
        return node;
    }

    NodePtr call(const Token& t, std::shared_ptr<Node> node) {
        const auto it = functions().constFind(t.text.toUpper());
        if (it == functions().constEnd())
            fail(t, QStringLiteral("Unknown function %1").arg(t.text), ExprError::Unknown);
        const FnSpec spec = it.value();
        next();   // (
        node->kind = Kind::Call;
        node->fn = spec.fn;
        // Must branch off before the arguments are parsed, because a program name read as an
        // expression would be looked up as a field and fail as unknown.
        if (spec.fn == Fn::EXTERNAL_PROGRAM) {
            // The argument names a program for the report engine; it is not evaluated.
            const Token a = next();
            if (a.kind != Tok::Ident && a.kind != Tok::String)
                fail(a, QStringLiteral("EXTERNAL_PROGRAM needs a program name"));
            node->name = a.text.trimmed();
            expect(Tok::RParen, QStringLiteral("\")\""));
            node->type = ExprType::Text;
            node->width = 0;
            return node;
        }
        // An empty list is accepted here for calls such as DATE(). After a comma an operand is
        // required, so LEFT(a,) fails at the parenthesis.
        if (peek().kind != Tok::RParen) {
            while (true) {
                node->args.push_back(expr(0));
                if (peek().kind != Tok::Comma) break;
                next();
            }
        }
        expect(Tok::RParen, QStringLiteral("\",\" or \")\""));
        const int n = int(node->args.size());
        // Must come before typeCall: arg() on a missing argument would throw std::out_of_range,
        // which callers expecting ExprError would not catch.
        if (n < spec.minArgs || (spec.maxArgs >= 0 && n > spec.maxArgs))
            fail(t, QStringLiteral("Wrong number of arguments to %1").arg(t.text.toUpper()));
        deepen(*node, t);
        typeCall(t, *node);
        return node;
    }

    // A missing argument passes, so optional ones can be checked without testing the count first.
    // The error points at the argument, not at the function name.
    void want(const Node& call, std::size_t i, std::initializer_list<ExprType> types, const Token& t) const {
        if (i >= call.args.size()) return;
        const ExprType got = call.arg(i).type;
        for (ExprType ok : types)
            if (ok == got) return;
        typeFail(call.arg(i).pos, QStringLiteral("Argument %1 of %2 cannot be %3")
                                      .arg(i + 1)
                                      .arg(t.text.toUpper(), typeName(got)));
    }

    // Types must match exactly: a Date and a DateTime do not mix. needOrder is set for BETWEEN,
    // MAX and MIN; INLIST only tests equality, so it also takes logical values.
    void sameTypes(const Node& call, std::size_t from, const Token& t, bool needOrder) const {
        const ExprType first = call.arg(from).type;
        if (needOrder ? !ordered(first) : !comparable(first))
            typeFail(call.arg(from).pos, QStringLiteral("%1 cannot compare %2").arg(t.text.toUpper(), typeName(first)));
        for (std::size_t i = from + 1; i < call.args.size(); ++i)
            if (call.arg(i).type != first)
                typeFail(call.arg(i).pos, QStringLiteral("Argument %1 of %2 must be %3, not %4")
                                              .arg(i + 1)
                                              .arg(t.text.toUpper(), typeName(first), typeName(call.arg(i).type)));
    }

    // Checks the arguments of a call and sets the type of its result. The width is set only where
    // it can be told from the text or from the arguments; in the other cases it stays -1.
    void typeCall(const Token& t, Node& n) const {
        using T = ExprType;
        const auto text = {T::Text};
        const auto num = {T::Number};
        const auto dates = {T::Date, T::DateTime};
        switch (n.fn) {
        case Fn::DTOS:
            want(n, 0, dates, t);
            n.type = T::Text;
            n.width = 8;
            break;
        case Fn::DTOC:
        case Fn::CDOW:
        case Fn::CMONTH:
            want(n, 0, dates, t);
            n.type = T::Text;
            break;
        case Fn::STR:
            for (std::size_t i = 0; i < n.args.size(); ++i) want(n, i, num, t);
            textLimit(n, 1, t);
            n.type = T::Text;
            // Without a second argument the width is 10. STR(n, 6) has width 6, while STR(n, 5+1)
            // has -1 because the width is not a bare literal.
            n.width = n.args.size() > 1 ? literalInt(n.arg(1)) : 10;
            break;
        case Fn::VAL:
            want(n, 0, text, t);
            n.type = T::Number;
            break;
        case Fn::EMPTY: n.type = T::Logical; break;
        case Fn::TRIM:
        case Fn::RTRIM:
        case Fn::LTRIM:
        case Fn::ALLTRIM:
            want(n, 0, text, t);
            n.type = T::Text;
            break;
        case Fn::UPPER:
        case Fn::LOWER:
            want(n, 0, text, t);
            n.type = T::Text;
            // Takes over the argument's width, so UPPER of a fixed-width field still counts as
            // fixed.
            n.width = n.arg(0).width;
            break;
        case Fn::LEFT:
        case Fn::RIGHT:
            want(n, 0, text, t);
            want(n, 1, num, t);
            // The width stays -1 even when the count is a literal, so LEFT(a, 3) + b has no fixed
            // width.
            n.type = T::Text;
            break;
        case Fn::SUBSTR:
            want(n, 0, text, t);
            want(n, 1, num, t);
            want(n, 2, num, t);
            n.type = T::Text;
            break;
        case Fn::PADR:
        case Fn::PADL:
            want(n, 0, text, t);
            want(n, 1, num, t);
            want(n, 2, text, t);
            textLimit(n, 1, t);
            n.type = T::Text;
            n.width = literalInt(n.arg(1));
            break;
        case Fn::LEN:
            want(n, 0, text, t);
            n.type = T::Number;
            break;
        case Fn::IIF:
            want(n, 0, {T::Logical}, t);
            // Both branches need one type because the node has a single type, whichever branch is
            // taken on a row.
            if (n.arg(1).type != n.arg(2).type)
                typeFail(n.arg(2).pos, QStringLiteral("IIF needs two values of one type, not %1 and %2")
                                           .arg(typeName(n.arg(1).type), typeName(n.arg(2).type)));
            n.type = n.arg(1).type;
            // Fixed only when both branches agree: IIF(x, "ab", "cd") has width 2, IIF(x, "a",
            // "bcd") has -1.
            n.width = n.arg(1).width == n.arg(2).width ? n.arg(1).width : -1;
            break;
        case Fn::BETWEEN:
            sameTypes(n, 0, t, true);
            n.type = T::Logical;
            break;
        case Fn::INLIST:
            sameTypes(n, 0, t, false);
            n.type = T::Logical;
            break;
        case Fn::CHR:
            want(n, 0, num, t);
            n.type = T::Text;
            n.width = 1;
            break;
        case Fn::DAY:
        case Fn::MONTH:
        case Fn::YEAR:
            want(n, 0, dates, t);
            n.type = T::Number;
            break;
        case Fn::DATE:
            // The function table can only state a range, here 0 to 3, so one or two arguments are
            // refused at this point.
            if (n.args.size() != 0 && n.args.size() != 3)
                throw ExprError(ExprError::Syntax, QStringLiteral("DATE takes no arguments or year, month and day"), t.pos);
            for (std::size_t i = 0; i < n.args.size(); ++i) want(n, i, num, t);
            n.type = T::Date;
            break;
        case Fn::DATETIME: n.type = T::DateTime; break;
        case Fn::ROUND:
            want(n, 0, num, t);
            want(n, 1, num, t);
            n.type = T::Number;
            break;
        case Fn::ABS:
        case Fn::INT:
            want(n, 0, num, t);
            n.type = T::Number;
            break;
        case Fn::MAX:
        case Fn::MIN:
            sameTypes(n, 0, t, true);
            // The first argument's type stands for the result, as sameTypes has just made sure the
            // others share it.
            n.type = n.arg(0).type;
            break;
        case Fn::TRANSFORM:
            if (n.arg(0).type == T::Blob) typeFail(n.arg(0).pos, QStringLiteral("TRANSFORM cannot show a picture"));
            want(n, 1, text, t);
            n.type = T::Text;
            break;
        case Fn::SPACE:
            want(n, 0, num, t);
            textLimit(n, 0, t);
            n.type = T::Text;
            n.width = literalInt(n.arg(0));
            break;
        // Not reached from call(), which returns for this function before typing.
        case Fn::EXTERNAL_PROGRAM: break;
        }
    }

    // Types an infix operator by its two operands and keeps them in written order, which matters
    // for Sub, Div, Contains and the ordered comparisons.
    NodePtr binary(const Token& t, NodePtr l, NodePtr r) {
        using T = ExprType;
        auto node = std::make_shared<Node>();
        node->kind = Kind::Binary;
        node->pos = t.pos;
        const T a = l->type, b = r->type;
        // Ends in typeFail, which throws, so the code after a call to it does not run with an
        // untyped node.
        auto bad = [&](const QString& op) {
            typeFail(t.pos, QStringLiteral("Operator %1 cannot combine %2 and %3").arg(op, typeName(a), typeName(b)));
        };
        // Taken from the source so that the message shows the operator as written, <> or # for the
        // same Ne.
        const QString opText = text_.mid(t.pos, t.end - t.pos);
        switch (t.kind) {
        case Tok::Plus:
            node->op = Op::Add;
            if (a == T::Text && b == T::Text) {
                node->type = T::Text;
                // Widths 6 and 4 give 10; if either side varies, so does the result. Testing for
                // >= 0 lets an empty literal count as width 0.
                node->width = (l->width >= 0 && r->width >= 0) ? l->width + r->width : -1;
            } else if (a == T::Number && b == T::Number) node->type = T::Number;
            else if (dateLike(a) && b == T::Number) node->type = a;
            else if (a == T::Number && dateLike(b)) node->type = b;
            else bad(opText);
            break;
        case Tok::Minus:
            // Unlike Plus, a number may not come first here: date - 1 is a date, 1 - date is
            // refused. Two values of the same date type give a number, but a Date and a DateTime
            // cannot be subtracted.
            node->op = Op::Sub;
            if (a == T::Number && b == T::Number) node->type = T::Number;
            else if (dateLike(a) && b == T::Number) node->type = a;
            else if (dateLike(a) && a == b) node->type = T::Number;
            else bad(opText);
            break;
        case Tok::Star:
        case Tok::Slash:
            node->op = t.kind == Tok::Star ? Op::Mul : Op::Div;
            if (a != T::Number || b != T::Number) bad(opText);
            node->type = T::Number;
            break;
        case Tok::Dollar:
            node->op = Op::Contains;
            if (a != T::Text || b != T::Text) bad(opText);
            node->type = T::Logical;
            break;
        case Tok::And:
        case Tok::Or:
            node->op = t.kind == Tok::And ? Op::And : Op::Or;
            if (a != T::Logical || b != T::Logical) bad(opText.toUpper());
            node->type = T::Logical;
            break;
        // Only comparisons get this far, since expr() passes on just the tokens with an infix
        // power and the others are handled above. That is why the inner default can stand for Ge.
        default: {
            switch (t.kind) {
            case Tok::Eq: node->op = Op::Eq; break;
            case Tok::ExactEq: node->op = Op::ExactEq; break;
            case Tok::Ne: node->op = Op::Ne; break;
            case Tok::Lt: node->op = Op::Lt; break;
            case Tok::Gt: node->op = Op::Gt; break;
            case Tok::Le: node->op = Op::Le; break;
            default: node->op = Op::Ge; break;
            }
            const bool equality = node->op == Op::Eq || node->op == Op::ExactEq || node->op == Op::Ne;
            // There is no conversion between types, so a Date compared with a DateTime is an
            // error. Logical values may use =, == and the not-equal forms but not < or >.
            if (a != b || !(equality ? comparable(a) : ordered(a))) bad(opText);
            node->type = T::Logical;
        }
        }
        node->args.push_back(std::move(l));
        node->args.push_back(std::move(r));
        deepen(*node, t);
        return node;
    }

    // A literal width past the text limit is refused here; others when evaluated.
    void textLimit(const Node& call, std::size_t i, const Token& t) const {
        // A width that is not a literal gives -1 and passes. SPACE(65535) is accepted and
        // SPACE(65536) refused.
        if (i < call.args.size() && literalInt(call.arg(i)) > MaxExprText)
            typeFail(call.arg(i).pos, QStringLiteral("%1 cannot make a text longer than %2 characters")
                                          .arg(t.text.toUpper())
                                          .arg(MaxExprText));
    }

    const QString& text_;
    const Resolver& r_;
    QList<Token> toks_;
    // Index of the next unread token; it stops at the End token.
    int i_ = 0;
    int nesting_ = 0;
};

// Walks parents before arguments and from left to right. Repeats are kept, so a + a lists the
// field twice; a caller that needs a set must remove them.
void collectFields(const Node& n, QList<FieldRef>& out) {
    if (n.kind == Kind::Field) out.append(n.field);
    for (const auto& a : n.args) collectFields(*a, out);
}

} // namespace

// A type code not listed here counts as text, so a new kind of field needs its own case unless it
// holds text.
ExprType typeOfField(const FieldDef& f) {
    switch (f.type) {
    case 'N': return ExprType::Number;
    case 'D': return ExprType::Date;
    case 'T': return ExprType::DateTime;
    case 'L': return ExprType::Logical;
    case 'G': return ExprType::Blob;
    default: return ExprType::Text;
    }
}

// The names carry their article because they are put straight into messages such as "cannot
// combine text and a number".
QString typeName(ExprType t) {
    switch (t) {
    case ExprType::Text: return QStringLiteral("text");
    case ExprType::Number: return QStringLiteral("a number");
    case ExprType::Date: return QStringLiteral("a date");
    case ExprType::DateTime: return QStringLiteral("a date-time");
    case ExprType::Logical: return QStringLiteral("a logical value");
    case ExprType::Blob: return QStringLiteral("a picture");
    }
    return {};
}

} // namespace qv::expr

namespace qv {

using namespace qv::expr;

namespace {
// Offsets are stored from 0 but shown from 1, so offset 4 reads "at position 5". A negative offset
// leaves the message as it is.
QString positioned(const QString& message, int position) {
    return position < 0 ? message : QStringLiteral("%1 at position %2").arg(message).arg(position + 1);
}
} // namespace

// what() carries the position inside its text, while message() stays bare for callers that show
// the place in their own way.
ExprError::ExprError(Kind kind, const QString& message, int position)
    : std::runtime_error(positioned(message, position).toStdString()),
      kind_(kind),
      message_(message),
      position_(position) {}

// By default no names are known, so with such a resolver a bare word that is not a field is an
// Unknown error.
std::optional<ExprType> Resolver::namedType(const QString&) const { return std::nullopt; }
QVariant Context::namedValue(const QString&) const { return {}; }

// Field definitions and types are copied into the nodes, so the result does not depend on the
// resolver once this returns. Copies of an Expression share one tree, which is const.
Expression Expression::parse(const QString& text, const Resolver& resolver) {
    Expression e;
    e.text_ = text;
    e.root_ = Parser(text, resolver).parseAll();
    return e;
}

// An empty expression counts as logical, in line with test(), which lets it pass every row.
ExprType Expression::type() const { return root_ ? root_->type : ExprType::Logical; }
int Expression::width() const { return root_ ? root_->width : -1; }

QList<FieldRef> Expression::fields() const {
    QList<FieldRef> out;
    if (root_) collectFields(*root_, out);
    return out;
}

// Flattens a concatenation into field names in written order: a + b + DTOS(d) gives a, b, d. An
// empty expression gives an empty list, and the first part that cannot be a key column throws.
QStringList Expression::keyFields() const {
    if (!root_) return {};
    QStringList out;
    // A std::function because the lambda has to call itself by name.
    std::function<void(const Node&)> walk = [&](const Node& n) {
        // Only a text sum is a list of columns. A sum of numbers is one computed value; it falls
        // through and is refused below as not being a field.
        if (n.kind == Kind::Binary && n.op == Op::Add && n.type == ExprType::Text) {
            walk(n.arg(0));
            walk(n.arg(1));
            return;
        }
        const Node* f = &n;
        // Looks through one call only and ignores the length arguments of STR. DTOS(d + 1) is
        // refused because its argument is not a plain field.
        if (n.kind == Kind::Call && (n.fn == Fn::DTOS || n.fn == Fn::STR)) f = &n.arg(0);
        if (f->kind != Kind::Field)
            throw ExprError(ExprError::Syntax,
                            QStringLiteral("Only fields, DTOS(date) and STR(number) can make a key"), n.pos);
        // The names are returned without an alias, so a field of another table would be mistaken
        // for one of the key's own table.
        if (!f->field.primary)
            throw ExprError(ExprError::Unknown,
                            QStringLiteral("A key can only name fields of its own table, not %1.%2")
                                .arg(f->field.alias, f->field.def.name),
                            f->pos);
        out << f->field.def.name;
    };
    walk(*root_);
    return out;
}

QStringList orderFields(const QString& key, const Resolver& resolver) {
    return Expression::parse(key, resolver).keyFields();
}

// Works on tokens and not on the raw text, so a comma or the word "into" inside quotes does not
// split a pair. The keys are not parsed or resolved here, only cut out as text.
QList<RelationSpec> parseRelations(const QString& text) {
    QList<RelationSpec> out;
    const QList<Token> toks = tokenize(text);
    int depth = 0;
    int segStart = 0;   // token index
    // Checks one pair and appends it. An empty stretch between commas is skipped wherever it
    // stands, not just at the end.
    auto finish = [&](int endTok) {
        // tokens [segStart, endTok): key tokens, INTO, alias
        if (endTok == segStart) return;   // blank pair (a trailing comma)
        int into = -1;
        // The last INTO wins, so a key may itself use a field called "into": "into into job" has
        // the key "into" and the alias "job".
        for (int k = segStart; k < endTok; ++k)
            if (toks.at(k).kind == Tok::Ident && toks.at(k).text.compare(QLatin1String("into"), Qt::CaseInsensitive) == 0)
                into = k;
        const Token& first = toks.at(segStart);
        if (into < 0)
            throw ExprError(ExprError::Syntax, QStringLiteral("A relation needs \"key into alias\""), first.pos);
        if (into == segStart)
            throw ExprError(ExprError::Syntax, QStringLiteral("A relation needs a key before INTO"), first.pos);
        if (into + 2 != endTok || toks.at(into + 1).kind != Tok::Ident) {
            // point at what is missing, wrong or extra
            const int at = into + 1 == endTok ? into : toks.at(into + 1).kind != Tok::Ident ? into + 1 : into + 2;
            // For "a into" this points at INTO, for "a into 5" at the 5, and for "a into b c" at
            // c.
            throw ExprError(ExprError::Syntax, QStringLiteral("INTO must be followed by one alias"), toks.at(at).pos);
        }
        RelationSpec r;
        r.position = first.pos;
        // Cut from the source by offsets, which keeps quotes and inner blanks as written. In
        // "dep_code into department" the key runs from offset 0 to 8, the end of the token before
        // INTO.
        r.key = text.mid(first.pos, toks.at(into - 1).end - first.pos).trimmed();
        r.alias = toks.at(into + 1).text;
        out.append(r);
    };
    for (int k = 0; k < toks.size(); ++k) {
        const Tok kind = toks.at(k).kind;
        // Tracks parentheses so that the comma in STR(job, 5) into jobs stays part of the key;
        // only a comma at depth 0 separates pairs.
        if (kind == Tok::LParen) ++depth;
        else if (kind == Tok::RParen) --depth;
        else if ((kind == Tok::Comma && depth == 0) || kind == Tok::End) {
            // End closes the last pair just as a comma does, so the list needs no trailing comma.
            finish(k);
            segStart = k + 1;
        }
    }
    return out;
}

} // namespace qv
