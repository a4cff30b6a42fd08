#pragma once
// Tokens of the expression language.
#include <QList>
#include <QString>
#include <QVariant>

namespace qv::expr {

enum class Tok {
    End, Ident, Number, String, Date, Logical,
    LParen, RParen, Comma, Dot, Arrow,
    Plus, Minus, Star, Slash,
    Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Dollar,
    And, Or, Not
};

struct Token {
    Tok kind = Tok::End;
    int pos = 0;
    int end = 0;        // offset just past the token
    QString text;       // identifier or string contents
    QVariant value;     // number (double), date (QDate / QDateTime), logical (bool)
};

// Throws ExprError(Syntax) at the first character it cannot read.
QList<Token> tokenize(const QString& text);

} // namespace qv::expr
