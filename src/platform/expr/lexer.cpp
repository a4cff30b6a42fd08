/*
 * Turns expression text into a flat list of tokens in one pass from left to right, keeping start
 * and end offsets so that errors and later steps can point back into the text. At a given place it
 * tries blanks, numbers, dots, words, quoted texts and braces in that order, and leaves operators
 * to a switch with one character of lookahead. Literals are converted on the spot, so a token
 * already carries its double, date or bool. The list closes with an End token, which its readers
 * rely on to stop.
 */
#include "platform/expr/lexer.h"

#include "platform/expr/expression.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace qv::expr {

namespace {

// The bound of 128 keeps names to ASCII: isLetter alone would also accept é, which now ends in the
// "Unexpected character" error.
bool identStart(QChar c) { return (c.isLetter() && c.unicode() < 128) || c == QLatin1Char('_'); }
bool identPart(QChar c) { return identStart(c) || (c.isDigit() && c.unicode() < 128); }

// {^2026-01-05}, {^2026-01-05 14:30[:00]} or an empty date {} / {  /  /  }.
QVariant dateLiteral(const QString& body, int pos) {
    const QString b = body.trimmed();
    static const QRegularExpression blank(QStringLiteral("^[\\s/.\\-:]*$"));
    // A null QDate still makes a QVariant of type QDate, so the parser types {} as a date and not
    // as a missing value.
    if (blank.match(b).hasMatch()) return QDate();
    static const QRegularExpression strict(QStringLiteral(
        "^\\^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[\\sT,]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const auto m = strict.match(b);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (d.isValid()) {
            if (m.captured(4).isEmpty()) return d;
            // With the seconds left out, captured(6) is empty and toInt gives 0, so 14:30 becomes
            // 14:30:00.
            const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            if (t.isValid()) return QDateTime(d, t);
        }
        // Reached when the shape is right but the day or time does not exist, as in {^2026-02-30};
        // a wrong shape gets the other message.
        throw ExprError(ExprError::Syntax, QStringLiteral("Invalid date {%1}").arg(body), pos);
    }
    throw ExprError(ExprError::Syntax,
                    QStringLiteral("A date must be written {^yyyy-mm-dd}, not {%1}").arg(body), pos);
}

} // namespace

QList<Token> tokenize(const QString& s) {
    QList<Token> out;
    int i = 0;
    const int n = s.size();
    // Past the end this gives a null character, which is no digit, letter or operator, so
    // lookahead needs no bounds check.
    auto at = [&](int k) { return k < n ? s.at(k) : QChar(); };
    auto push = [&](Tok k, int start, int end, const QString& text = {}, const QVariant& v = {}) {
        out.append(Token{k, start, end, text, v});
    };
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        // Must come before the dot branch, or .5 would be read as a dot and the number 5.
        if (c.isDigit() || (c == QLatin1Char('.') && at(i + 1).isDigit())) {
            while (i < n && s.at(i).isDigit()) ++i;
            // A dot followed by a letter is left alone, so 5.AND. gives the number 5 and then the
            // operator.
            if (at(i) == QLatin1Char('.') && at(i + 1).isDigit()) {
                ++i;
                while (i < n && s.at(i).isDigit()) ++i;
            } else if (at(i) == QLatin1Char('.') && !at(i + 1).isLetter()) {
                ++i;   // "5." is five
            }
            // Refuses 12abc as a whole instead of splitting it into a number and a name.
            if (i < n && identPart(s.at(i)))
                throw ExprError(ExprError::Syntax, QStringLiteral("Invalid number"), start);
            push(Tok::Number, start, i, s.mid(start, i - start), s.mid(start, i - start).toDouble());
            continue;
        }
        if (c == QLatin1Char('.')) {
            // .T. .F. .Y. .N. .AND. .OR. .NOT.
            int j = i + 1;
            while (j < n && s.at(j).isLetter()) ++j;
            // Only a known word closed by a second dot is taken whole. Otherwise just the dot is
            // consumed and the letters are read again as a name, so dep.name gives Ident, Dot,
            // Ident.
            if (j > i + 1 && at(j) == QLatin1Char('.')) {
                const QString w = s.mid(i + 1, j - i - 1).toUpper();
                Tok k = Tok::End;
                QVariant v;
                if (w == QLatin1String("T") || w == QLatin1String("Y")) { k = Tok::Logical; v = true; }
                else if (w == QLatin1String("F") || w == QLatin1String("N")) { k = Tok::Logical; v = false; }
                else if (w == QLatin1String("AND")) k = Tok::And;
                else if (w == QLatin1String("OR")) k = Tok::Or;
                else if (w == QLatin1String("NOT")) k = Tok::Not;
                if (k != Tok::End) {
                    i = j + 1;
                    push(k, start, i, {}, v);
                    continue;
                }
            }
            ++i;
            push(Tok::Dot, start, i);
            continue;
        }
        if (identStart(c)) {
            while (i < n && identPart(s.at(i))) ++i;
            const QString w = s.mid(start, i - start);
            const QString u = w.toUpper();
            // The bare words are operators in either case, so a field called "and" cannot be
            // named. Other words keep their spelling in the token.
            if (u == QLatin1String("AND")) push(Tok::And, start, i);
            else if (u == QLatin1String("OR")) push(Tok::Or, start, i);
            else if (u == QLatin1String("NOT")) push(Tok::Not, start, i);
            else push(Tok::Ident, start, i, w);
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('[')) {
            // There is no escape: the text ends at the first closing mark, so a text holding one
            // kind of quote has to be written with another delimiter.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const int e = s.indexOf(close, i + 1);
            if (e < 0) throw ExprError(ExprError::Syntax, QStringLiteral("Unterminated text"), start);
            i = e + 1;
            push(Tok::String, start, i, s.mid(start + 1, e - start - 1));
            continue;
        }
        if (c == QLatin1Char('{')) {
            const int e = s.indexOf(QLatin1Char('}'), i + 1);
            if (e < 0) throw ExprError(ExprError::Syntax, QStringLiteral("Unterminated date"), start);
            const QVariant v = dateLiteral(s.mid(i + 1, e - i - 1), start);
            i = e + 1;
            push(Tok::Date, start, i, {}, v);
            continue;
        }
        // The longer operator is tried first; otherwise <= would come out as Lt and Eq. A blank
        // between the two characters separates them.
        const QChar d = at(i + 1);
        auto two = [&](Tok k) {
            i += 2;
            push(k, start, i);
        };
        auto one = [&](Tok k) {
            i += 1;
            push(k, start, i);
        };
        switch (c.unicode()) {
        case '(': one(Tok::LParen); break;
        case ')': one(Tok::RParen); break;
        case ',': one(Tok::Comma); break;
        case '+': one(Tok::Plus); break;
        case '-': d == QLatin1Char('>') ? two(Tok::Arrow) : one(Tok::Minus); break;
        case '*': one(Tok::Star); break;
        case '/': one(Tok::Slash); break;
        case '$': one(Tok::Dollar); break;
        case '#': one(Tok::Ne); break;
        case '=': d == QLatin1Char('=') ? two(Tok::ExactEq) : one(Tok::Eq); break;
        case '!': d == QLatin1Char('=') ? two(Tok::Ne) : one(Tok::Not); break;
        case '<':
            if (d == QLatin1Char('>')) two(Tok::Ne);
            else if (d == QLatin1Char('=')) two(Tok::Le);
            else one(Tok::Lt);
            break;
        case '>': d == QLatin1Char('=') ? two(Tok::Ge) : one(Tok::Gt); break;
        default:
            throw ExprError(ExprError::Syntax, QStringLiteral("Unexpected character \"%1\"").arg(c), start);
        }
    }
    // The parser's lookahead stops on this token, and parseRelations closes its last pair on it.
    push(Tok::End, n, n);
    return out;
}

} // namespace qv::expr
