// Evaluation of the tree on a row.
#include "platform/expr/node.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace qv::expr {

namespace {

[[noreturn]] void runtimeFail(const Node& n, const QString& msg) { throw ExprError(ExprError::Runtime, msg, n.pos); }

QString str(const QVariant& v) { return v.toString(); }
double num(const QVariant& v) { return v.toDouble(); }

// Empty dates come before every date, as in the stored order.
qint64 dateKey(const QVariant& v) {
    // Date-times are keyed in milliseconds and dates in Julian days, so two keys can be compared
    // only when both values have the same type.
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
    const QDate d = v.toDate();
    return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min();
}

// Three-way comparison; text trailing blanks aside.
int compare(const QVariant& a, const QVariant& b, ExprType t) {
    switch (t) {
    case ExprType::Text: {
        // Blanks are trimmed from both sides, so "AB  " and "AB" compare as 0.
        const int c = rtrim(str(a)).compare(rtrim(str(b)));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ExprType::Number: {
        const double x = num(a), y = num(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ExprType::Date:
    case ExprType::DateTime: {
        const qint64 x = dateKey(a), y = dateKey(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // False sorts before true: false against true gives 0 - 1 = -1.
    case ExprType::Logical: return int(a.toBool()) - int(b.toBool());
    // Blobs have no order; 1 means just "different", so the result is of use for equality alone.
    case ExprType::Blob: return a.toByteArray() == b.toByteArray() ? 0 : 1;
    }
    return 0;
}

// "=": exact, or the left text begins with the right one (trailing blanks of the right aside).
bool equal(const QVariant& a, const QVariant& b, ExprType t, bool exact) {
    // Only text has the looser rule. When exact is off, "ABC" = "AB" holds but "AB" = "ABC" does
    // not, so the order of the operands matters, and a blank right side matches any non-empty left
    // text.
    if (t != ExprType::Text) return compare(a, b, t) == 0;
    const QString right = rtrim(str(b));
    if (exact) return rtrim(str(a)) == right;
    return str(a).startsWith(right);
}

// Zero and false count as empty, just as an invalid date does. Text is empty when it holds nothing
// but blanks, tabs and line ends.
bool isEmptyValue(const QVariant& v, ExprType t) {
    switch (t) {
    case ExprType::Text: {
        for (QChar c : str(v))
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                return false;
        return true;
    }
    case ExprType::Number: return num(v) == 0.0;
    case ExprType::Date: return !v.toDate().isValid();
    case ExprType::DateTime: return !v.toDateTime().isValid();
    case ExprType::Logical: return !v.toBool();
    case ExprType::Blob: return v.toByteArray().isEmpty();
    }
    return true;
}

// Right-aligned in len characters with dec decimals; fewer decimals when they do not
// fit, asterisks when the whole part does not.
QString strOf(double x, int len, int dec) {
    if (len <= 0) return {};
    // Each pass rounds x itself again, not the previous result, so rounding errors do not add up.
    // With 123.456, length 5 and 2 decimals, "123.46" is too long and "123.5" fits; 12345 in
    // length 3 ends as "***".
    for (int d = std::max(dec, 0); d >= 0; --d) {
        double r = roundTo(x, d);
        if (r == 0) r = 0;   // no "-0"
        const QString s = QString::number(r, 'f', d);
        if (s.size() <= len) return s.rightJustified(len, QLatin1Char(' '));
    }
    return QString(len, QLatin1Char('*'));
}

QString plainNumber(double x, int decimals) {
    // A positive decimals count is kept in full, trailing zeros included. Otherwise up to ten
    // decimals are written and the zeros cut, so 2.5 passes through "2.5000000000" and comes out
    // as "2.5".
    if (decimals > 0) return QString::number(roundTo(x, decimals), 'f', decimals);
    QString s = QString::number(x, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    // A tiny negative number such as -0.00000000001 is cut down to "-0" by the steps above.
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

QString dtoc(const QDate& d, const DateSettings& s) {
    if (d.isValid()) return formatDate(d, s);
    // An empty date keeps the separators: "  /  /  ".
    QString shape = formatDate(QDate(2000, 1, 1), s);
    for (QChar& c : shape)
        if (c.isDigit()) c = QLatin1Char(' ');
    return shape;
}

// A numeric picture: 9 and # are digit places, "." the decimal point, "," a group
// separator shown only between digits; anything else is copied.
QString numberPicture(double x, const QString& pic) {
    // The picture is filled in two halves: the whole part from right to left, then the decimals
    // from left to right. For 1234.5 in "99,999.99" there are 5 whole places and 2 decimals, the
    // digits are "1234.50" and the result is " 1,234.50".
    const int point = int(pic.indexOf(QLatin1Char('.')));
    int decimals = 0;
    if (point >= 0)
        for (int i = point + 1; i < pic.size(); ++i)
            if (pic.at(i) == QLatin1Char('9') || pic.at(i) == QLatin1Char('#')) ++decimals;
    // Rounding the absolute value keeps the sign out of the digits, because the sign has to be
    // placed separately.
    const double r = roundTo(std::fabs(x), decimals);
    const QString digits = QString::number(r, 'f', decimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    const QString frac = digits.section(QLatin1Char('.'), 1, 1);
    // The sign depends on the rounded value, so -0.004 with two decimals is shown without a minus.
    const bool negative = x < 0 && r != 0;
    const QString left = point >= 0 ? pic.left(point) : pic;
    int places = 0;
    for (QChar c : left)
        if (c == QLatin1Char('9') || c == QLatin1Char('#')) ++places;
    // A zero whole part shows as 0 where it has a place, so a zero never prints as nothing.
    if (whole == QLatin1String("0") && places < 1 + (negative ? 1 : 0)) whole.clear();
    // The minus needs a digit place of its own: -123 in "999" takes 4 places of 3 and gives "***".
    // The asterisks fill the whole picture, so the width stays the same.
    if (int(whole.size()) + (negative ? 1 : 0) > places) return QString(pic.size(), QLatin1Char('*'));
    QString out;
    // w is the next digit to place, counted from the right, and drops below 0 once the whole part
    // is used up.
    int w = int(whole.size()) - 1;
    bool signDone = !negative;
    for (int i = int(left.size()) - 1; i >= 0; --i) {
        const QChar c = left.at(i);
        if (c == QLatin1Char('9') || c == QLatin1Char('#')) {
            if (w >= 0) out.prepend(whole.at(w--));
            else if (!signDone) {
                // The first place left over after the digits takes the minus and later ones take
                // blanks: -42 in "9,999" becomes "  -42".
                out.prepend(QLatin1Char('-'));
                signDone = true;
            } else out.prepend(QLatin1Char(' '));
        } else if (c == QLatin1Char(',')) {
            // A comma is kept only while digits remain to its left; otherwise a blank holds its
            // position.
            out.prepend(w >= 0 ? QLatin1Char(',') : QLatin1Char(' '));
        } else out.prepend(c);
    }
    if (point >= 0) {
        out += QLatin1Char('.');
        int f = 0;
        for (int i = point + 1; i < pic.size(); ++i) {
            const QChar c = pic.at(i);
            if (c == QLatin1Char('9') || c == QLatin1Char('#')) out += f < frac.size() ? frac.at(f++) : QLatin1Char('0');
            else out += c;
        }
    }
    return out;
}

// A text picture: X 9 A ! take the next character (! in upper case); others are copied.
QString textPicture(const QString& s, const QString& pic) {
    QString out;
    // k moves on only at a place code, so copied characters use up no text. "ab12" in "!!-999"
    // gives "AB-12 ": missing characters become blanks, and text beyond the last place is dropped.
    int k = 0;
    for (QChar c : pic) {
        const QChar u = c.toUpper();
        if (u == QLatin1Char('X') || u == QLatin1Char('9') || u == QLatin1Char('A') || u == QLatin1Char('!')) {
            const QChar v = k < s.size() ? s.at(k) : QLatin1Char(' ');
            ++k;
            out += u == QLatin1Char('!') ? v.toUpper() : v;
        } else out += c;
    }
    return out;
}

QString transformAs(ExprType t, const QVariant& v, const QString& picture, const DateSettings& dates, int decimals) {
    QString functions, pic = picture;
    // A leading @ introduces function letters up to the first blank, and the rest is the picture.
    // "@Z 999" splits into "Z" and "999"; "@!" has no blank, which leaves the picture empty.
    if (pic.startsWith(QLatin1Char('@'))) {
        const int sp = int(pic.indexOf(QLatin1Char(' ')));
        functions = (sp < 0 ? pic.mid(1) : pic.mid(1, sp - 1)).toUpper();
        pic = sp < 0 ? QString() : pic.mid(sp + 1);
    }
    QString out;
    switch (t) {
    case ExprType::Number: {
        const double x = num(v);
        // A zero becomes blanks as wide as the picture, or an empty text when there is no picture.
        // This returns early, so B does not trim those blanks.
        if (functions.contains(QLatin1Char('Z')) && x == 0) return QString(pic.size(), QLatin1Char(' '));
        out = pic.isEmpty() ? plainNumber(x, decimals) : numberPicture(x, pic);
        break;
    }
    // Dates, date-times and logicals have fixed shapes: the picture is not used for them, though
    // the function letters below still apply.
    case ExprType::Date: out = dtoc(v.toDate(), dates); break;
    case ExprType::DateTime: {
        const QDateTime dt = v.toDateTime();
        out = dt.isValid() ? formatDate(dt.date(), dates) + QLatin1Char(' ') +
                                 dt.time().toString(QStringLiteral("HH:mm:ss"))
                           : QString();
        break;
    }
    case ExprType::Logical: out = v.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F."); break;
    default: out = pic.isEmpty() ? str(v) : textPicture(str(v), pic); break;
    }
    // These work on the finished text, so ! also raises letters copied from the picture, and B
    // gives up the fixed width by trimming both ends.
    if (functions.contains(QLatin1Char('!'))) out = out.toUpper();
    if (functions.contains(QLatin1Char('B'))) out = out.trimmed();
    return out;
}

QString transform(const Node& n, const QVariant& v, const QString& picture, const Context& ctx) {
    // A bare field is shown with its defined decimals. Any other argument passes 0, which makes
    // plainNumber() cut the trailing zeros.
    const int decimals = n.arg(0).kind == Kind::Field ? n.arg(0).field.def.decimals : 0;
    return transformAs(n.arg(0).type, v, picture, ctx.dateSettings(), decimals);
}

double valOf(const QString& s) {
    // Reads the number at the start and ignores what follows: "12.5kg" gives 12.5 and "abc" gives
    // 0. Exponents are not recognised, so "1e3" gives 1.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))"));
    const auto m = re.match(s);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

QString pad(const QString& s, int width, const QString& fill, bool left) {
    if (width <= 0) return {};
    // A text that is too long loses its right end whichever side is padded: "abcdef" in width 4
    // gives "abcd".
    if (s.size() >= width) return s.left(width);
    const QChar c = fill.isEmpty() ? QLatin1Char(' ') : fill.at(0);
    const QString filler(width - s.size(), c);
    return left ? filler + s : s + filler;
}

// The amount counts days for a date but seconds for a date-time. Days are rounded down, so adding
// -0.5 goes back one whole day. An empty date stays empty.
QVariant addDays(const QVariant& d, double days, ExprType t) {
    if (t == ExprType::Date) {
        const QDate x = d.toDate();
        return x.isValid() ? QVariant(x.addDays(qint64(std::floor(days)))) : QVariant(QDate());
    }
    const QDateTime x = d.toDateTime();
    return x.isValid() ? QVariant(x.addMSecs(qint64(std::llround(days * 1000.0)))) : QVariant(QDateTime());
}

QVariant call(const Node& n, const Context& ctx) {
    // Arguments are evaluated when asked for, and again on each request. Cases that need a value
    // twice therefore keep it in a local, and arguments that are not asked for cannot fail.
    auto arg = [&](std::size_t i) { return evaluate(n.arg(i), ctx); };
    auto intArg = [&](std::size_t i) { return int(std::trunc(num(arg(i)))); };
    // the width of a text the function makes, within the limit
    auto widthArg = [&](std::size_t i) {
        // The limit is tested while the width is still a double, before a huge value could
        // overflow the int. Negative widths pass through, and the callers turn them into an empty
        // text.
        const double w = std::trunc(num(arg(i)));
        if (w > MaxExprText)
            runtimeFail(n, QStringLiteral("A text longer than %1 characters cannot be made").arg(MaxExprText));
        return int(w);
    };
    switch (n.fn) {
    case Fn::DTOS: {
        const QVariant v = arg(0);
        return dtos(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
    }
    case Fn::DTOC: {
        const QVariant v = arg(0);
        return dtoc(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate(), ctx.dateSettings());
    }
    case Fn::STR:
        // STR defaults to width 10 and no decimals, so STR(2.7) gives 3 after nine blanks.
        return strOf(num(arg(0)), n.args.size() > 1 ? widthArg(1) : 10, n.args.size() > 2 ? intArg(2) : 0);
    case Fn::VAL: return valOf(str(arg(0)));
    // Emptiness follows the type fixed on the argument's node, not the type the value happens to
    // carry.
    case Fn::EMPTY: return isEmptyValue(arg(0), n.arg(0).type);
    case Fn::TRIM:
    case Fn::RTRIM: return rtrim(str(arg(0)));
    case Fn::LTRIM: {
        const QString s = str(arg(0));
        int i = 0;
        while (i < s.size() && s.at(i) == QLatin1Char(' ')) ++i;
        return s.mid(i);
    }
    case Fn::ALLTRIM: {
        const QString s = rtrim(str(arg(0)));
        int i = 0;
        while (i < s.size() && s.at(i) == QLatin1Char(' ')) ++i;
        return s.mid(i);
    }
    case Fn::UPPER: return str(arg(0)).toUpper();
    case Fn::LOWER: return str(arg(0)).toLower();
    case Fn::LEFT: return str(arg(0)).left(std::max(intArg(1), 0));
    case Fn::RIGHT: return str(arg(0)).right(std::max(intArg(1), 0));
    case Fn::SUBSTR: {
        const QString s = str(arg(0));
        // Positions count from 1, and a lower start is taken as 1. SUBSTR("abcdef", 2, 3) becomes
        // mid(1, 3) and gives "bcd".
        const int start = std::max(intArg(1), 1);
        return n.args.size() > 2 ? s.mid(start - 1, std::max(intArg(2), 0)) : s.mid(start - 1);
    }
    case Fn::PADR:
    case Fn::PADL:
        return pad(str(arg(0)), widthArg(1), n.args.size() > 2 ? str(arg(2)) : QString(), n.fn == Fn::PADL);
    case Fn::LEN: return double(str(arg(0)).size());
    // Only the chosen branch is evaluated, so a condition can shield a division by zero in the
    // other one.
    case Fn::IIF: return arg(0).toBool() ? arg(1) : arg(2);
    case Fn::BETWEEN: {
        const QVariant x = arg(0);
        const ExprType t = n.arg(0).type;
        // Both bounds are included, and the upper one is not evaluated when the value lies below
        // the lower one.
        return compare(x, arg(1), t) >= 0 && compare(x, arg(2), t) <= 0;
    }
    case Fn::INLIST: {
        const QVariant x = arg(0);
        // Matching follows the "=" rule with the listed value on the right, so without exact
        // compare "ABC" is found in a list holding "AB". The search stops at the first match.
        for (std::size_t i = 1; i < n.args.size(); ++i)
            if (equal(x, arg(i), n.arg(0).type, ctx.exactCompare())) return true;
        return false;
    }
    case Fn::CHR: {
        const int c = intArg(0);
        if (c < 0 || c > 255) runtimeFail(n, QStringLiteral("CHR needs a code from 0 to 255, not %1").arg(c));
        return QString(QChar(c));
    }
    case Fn::CDOW:
    case Fn::CMONTH:
    case Fn::DAY:
    case Fn::MONTH:
    case Fn::YEAR: {
        const QVariant v = arg(0);
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (n.fn == Fn::CDOW) return cdow(d);
        if (n.fn == Fn::CMONTH) return cmonth(d);
        // An empty date has day, month and year 0. CDOW and CMONTH return before this test and
        // pass the empty date on to their own functions.
        if (!d.isValid()) return 0.0;
        return double(n.fn == Fn::DAY ? d.day() : n.fn == Fn::MONTH ? d.month() : d.year());
    }
    case Fn::DATE: {
        // Without arguments the date comes from the context's clock. With year, month and day, an
        // impossible date such as 2023, 2, 30 gives an empty date, not an error.
        if (n.args.empty()) return ctx.now().date();
        const QDate d(intArg(0), intArg(1), intArg(2));
        return d.isValid() ? d : QDate();
    }
    case Fn::DATETIME: return ctx.now();
    case Fn::ROUND: return roundTo(num(arg(0)), intArg(1));
    case Fn::ABS: return std::fabs(num(arg(0)));
    case Fn::INT: return std::trunc(num(arg(0)));
    case Fn::MAX:
    case Fn::MIN: {
        QVariant best = arg(0);
        for (std::size_t i = 1; i < n.args.size(); ++i) {
            const QVariant v = arg(i);
            // The comparison is strict, so among equal values the first is kept. Empty dates sort
            // lowest, which makes MIN pick them.
            const int c = compare(v, best, n.type);
            if (n.fn == Fn::MAX ? c > 0 : c < 0) best = v;
        }
        return best;
    }
    case Fn::TRANSFORM: return transform(n, arg(0), n.args.size() > 1 ? str(arg(1)) : QString(), ctx);
    case Fn::SPACE: return QString(std::max(widthArg(0), 0), QLatin1Char(' '));
    case Fn::EXTERNAL_PROGRAM: return QString(QLatin1String(""));
    }
    return {};
}

} // namespace

// Walks the tree recursively. The types on the nodes choose the operation, so a new node kind or
// operator needs its types settled before it gets here.
QVariant evaluate(const Node& n, const Context& ctx) {
    switch (n.kind) {
    case Kind::Literal: return n.value;
    case Kind::Field:
        // The field width is handed on for type C alone; other fields pass 0.
        return normalise(ctx.fieldValue(n.field), n.type, n.field.def.type == 'C' ? n.field.def.width : 0);
    case Kind::Named: return normalise(ctx.namedValue(n.name), n.type);
    case Kind::Unary: {
        const QVariant v = evaluate(n.arg(0), ctx);
        // Any unary operator other than Neg is treated as logical not.
        return n.op == Op::Neg ? QVariant(-num(v)) : QVariant(!v.toBool());
    }
    case Kind::Call: return call(n, ctx);
    case Kind::Binary: break;
    }
    // AND and OR look at their right side only when they must.
    if (n.op == Op::And) return evaluate(n.arg(0), ctx).toBool() && evaluate(n.arg(1), ctx).toBool();
    if (n.op == Op::Or) return evaluate(n.arg(0), ctx).toBool() || evaluate(n.arg(1), ctx).toBool();
    // From here on both sides are evaluated, left first, so an error on either side surfaces
    // whatever the other one holds.
    const QVariant a = evaluate(n.arg(0), ctx);
    const QVariant b = evaluate(n.arg(1), ctx);
    const ExprType ta = n.arg(0).type, tb = n.arg(1).type;
    switch (n.op) {
    case Op::Add:
        if (ta == ExprType::Text) return str(a) + str(b);
        if (ta == ExprType::Number && tb == ExprType::Number) return num(a) + num(b);
        // A number may stand on either side of a date, so the operands are swapped to put the date
        // first for addDays().
        if (ta == ExprType::Number) return addDays(b, num(a), tb);
        return addDays(a, num(b), ta);
    case Op::Sub:
        if (ta == ExprType::Number) return num(a) - num(b);
        if (tb == ExprType::Number) return addDays(a, -num(b), ta);
        if (ta == ExprType::Date) {
            const QDate x = a.toDate(), y = b.toDate();
            // The difference is positive when the left date is later: 10 January minus 3 January
            // gives 7. An empty date on either side gives 0.
            return (x.isValid() && y.isValid()) ? double(y.daysTo(x)) : 0.0;
        } else {
            const QDateTime x = a.toDateTime(), y = b.toDateTime();
            // Milliseconds are divided down to seconds, the unit addDays() uses for date-times, so
            // adding the difference back restores the left value.
            return (x.isValid() && y.isValid()) ? double(y.msecsTo(x)) / 1000.0 : 0.0;
        }
    case Op::Mul: return num(a) * num(b);
    case Op::Div:
        // Floating-point division would give infinity or NaN without an error, so the zero is
        // caught first.
        if (num(b) == 0) runtimeFail(n, QStringLiteral("Division by zero"));
        return num(a) / num(b);
    case Op::Eq: return equal(a, b, ta, ctx.exactCompare());
    // This ignores the context's setting, but trailing blanks still do not count.
    case Op::ExactEq: return equal(a, b, ta, true);
    // As the plain opposite of "=", this follows the prefix rule too: without exact compare, "ABC"
    // is not unequal to "AB".
    case Op::Ne: return !equal(a, b, ta, ctx.exactCompare());
    case Op::Lt: return compare(a, b, ta) < 0;
    case Op::Gt: return compare(a, b, ta) > 0;
    case Op::Le: return compare(a, b, ta) <= 0;
    case Op::Ge: return compare(a, b, ta) >= 0;
    // The left text is sought inside the right one, case-sensitively. The test for empty is needed
    // because contains() finds an empty text everywhere.
    case Op::Contains: return !str(a).isEmpty() && str(b).contains(str(a));
    default: return {};
    }
}

} // namespace qv::expr

namespace qv {

QString transformValue(const QVariant& v, const QString& picture, const DateSettings& dates, int decimals) {
    // There is no node to supply a type here, so it is taken from the value and the caller
    // provides the decimals.
    return expr::transformAs(expr::typeOfValue(v), v, picture, dates, decimals);
}


QVariant Expression::evaluate(const Context& ctx) const {
    // An expression without a tree gives an invalid QVariant, whereas test() counts it as true.
    if (!root_) return {};
    return expr::evaluate(*root_, ctx);
}

bool Expression::test(const Context& ctx) const {
    // An empty condition accepts every row.
    if (!root_) return true;
    // A result of another type is refused, not converted, so a number such as 1 cannot pass for
    // true.
    if (root_->type != ExprType::Logical)
        throw ExprError(ExprError::Type, QStringLiteral("The expression is not a condition"), 0);
    return expr::evaluate(*root_, ctx).toBool();
}

} // namespace qv
