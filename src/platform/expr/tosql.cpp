// SQL for SQLite from the tree. Literals and named values become bound
// parameters; identifiers are checked and quoted. Values keep their stored
// form: text without trailing blanks (a character field stands for itself padded
// to its width), dates 'YYYY-MM-DD' or '' when empty (NULL is read as empty too),
// logicals 0/1.
#include "platform/expr/node.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace qv::expr {

namespace {

// A piece of SQL with what its user must know to combine it. padTo and trimmed record how the
// SQL's value differs from the expression's: a field of width 10 holding 'ab' yields 'ab' in SQL,
// yet stands for 'ab' and eight blanks. Code that wraps a fragment must either apply the padding
// or pass these flags on.
struct Frag {
    QString sql;
    QVariantList params;
    ExprType type = ExprType::Text;
    int padTo = 0;          // text: the value is sql padded with blanks to this width
    bool trimmed = false;   // text: sql has no trailing blanks
    bool nullable = false;  // sql may be NULL, which stands for the type's empty value
    bool literal = false;   // a bound value known now
    QVariant value;         // its evaluation form
};

// Builds SQL text and its parameters in step, so they stay in the order of the ?s.
class Sql {
public:
    Sql& operator<<(const char* s) {
        sql_ += QLatin1String(s);
        return *this;
    }
    Sql& operator<<(const QString& s) {
        sql_ += s;
        return *this;
    }
    // Text and parameters are appended together, so a fragment may be written several times in one
    // statement: each copy brings its own parameters.
    Sql& operator<<(const Frag& f) {
        sql_ += f.sql;
        params_ += f.params;
        return *this;
    }
    Sql& bind(const QVariant& v) {
        sql_ += QLatin1Char('?');
        params_ << v;
        return *this;
    }
    // Only type and nullability are set; padTo, trimmed and literal start at their defaults, and
    // callers that know better set them afterwards.
    Frag frag(ExprType t, bool nullable = false) const {
        Frag f;
        f.sql = sql_;
        f.params = params_;
        f.type = t;
        f.nullable = nullable;
        return f;
    }

private:
    QString sql_;
    QVariantList params_;
};

const char* emptyOf(ExprType t) {
    return (t == ExprType::Number || t == ExprType::Logical) ? "0" : "''";
}

// Turns an evaluation value into what the database holds, so that bound parameters compare
// correctly with columns.
QVariant storedForm(const QVariant& v, ExprType t) {
    switch (t) {
    case ExprType::Text: return v.toString();
    case ExprType::Number: {
        const double x = v.toDouble();
        // Whole numbers are bound as integers, so 5.0 goes in as 5 and 2.5 stays a double. The
        // limit lies below 2^53, where a double still holds every whole number exactly.
        if (x == std::trunc(x) && std::fabs(x) < 9e15) return qint64(x);
        return x;
    }
    case ExprType::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(QLatin1String(""));
    }
    case ExprType::DateTime: {
        const QDateTime d = v.toDateTime();
        // Date-times are written in UTC to the second, in the layout SQLite's datetime() returns,
        // so comparing them as text orders them by time.
        return d.isValid() ? d.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(QLatin1String(""));
    }
    case ExprType::Logical: return qint64(v.toBool() ? 1 : 0);
    case ExprType::Blob: return v.toByteArray();
    }
    return v;
}

// True for a literal equal to what NULL stands for. A comparison with such a literal must treat
// NULL as a real value, so compare may not leave the column bare.
bool isEmptyLiteral(const Frag& f) {
    if (!f.literal) return false;
    switch (f.type) {
    case ExprType::Text: return rtrim(f.value.toString()).isEmpty();
    case ExprType::Number: return f.value.toDouble() == 0;
    case ExprType::Date: return !f.value.toDate().isValid();
    case ExprType::DateTime: return !f.value.toDateTime().isValid();
    case ExprType::Logical: return !f.value.toBool();
    case ExprType::Blob: return f.value.toByteArray().isEmpty();
    }
    return false;
}

// Keeps both forms: the stored one goes into the parameters, the evaluation one into value, where
// later steps can inspect or trim it without SQL.
Frag literal(const QVariant& v, ExprType t) {
    Sql s;
    Frag f = s.bind(storedForm(v, t)).frag(t);
    f.literal = true;
    f.value = v;
    f.trimmed = t == ExprType::Text && rtrim(v.toString()) == v.toString();
    return f;
}

// Walks the tree from the leaves up; each node yields a Frag built from those of its arguments.
// Whatever cannot be expressed throws NotTranslatable, so a partial translation never gets out.
class Emitter {
public:
    Emitter(const Context& ctx, const SqlOptions& opts) : ctx_(ctx), opts_(opts) {}

    Frag emit(const Node& n) {
        switch (n.kind) {
        case Kind::Literal: return literal(n.value, n.type);
        // A named value is read now and bound like a literal; the finished SQL does not follow
        // later changes to it.
        case Kind::Named: return literal(normalise(ctx_.namedValue(n.name), n.type), n.type);
        case Kind::Field: return field(n);
        case Kind::Unary: {
            const Frag a = emit(n.arg(0));
            Sql s;
            if (n.op == Op::Neg) s << "(-" << nz(a) << ")";
            else s << "(NOT " << nz(a) << ")";
            return s.frag(n.type);
        }
        case Kind::Binary: return binary(n);
        case Kind::Call: return call(n);
        }
        return {};
    }

private:
    [[noreturn]] static void untranslatable(const Node& n, const QString& what) {
        throw ExprError(ExprError::NotTranslatable, QStringLiteral("%1 has no SQL form").arg(what), n.pos);
    }

    Frag field(const Node& n) {
        Frag f;
        if (opts_.qualify) {
            f.sql = quoteIdent(n.field.alias) + QLatin1Char('.') + quoteIdent(n.field.def.name);
        } else {
            // Without qualified names the SQL can speak of one table only, so a field of another
            // alias is refused rather than confused with a column of the same name.
            if (!n.field.primary)
                untranslatable(n, QStringLiteral("The field %1.%2 of another alias").arg(n.field.alias, n.field.def.name));
            f.sql = quoteIdent(n.field.def.name);
        }
        f.type = n.type;
        f.nullable = true;
        // Only type 'C' is padded to its width and taken as stored without trailing blanks. Other
        // text fields keep trimmed false, so comparisons wrap them in rtrim().
        if (n.field.def.type == 'C') {
            f.padTo = n.field.def.width;
            f.trimmed = true;
        }
        return f;
    }

    // The value with NULL replaced by the type's empty value.
    static Frag nz(const Frag& f) {
        if (!f.nullable) return f;
        Sql s;
        s << "coalesce(" << f << ", " << emptyOf(f.type) << ")";
        Frag r = s.frag(f.type);
        // The flags are copied by hand because frag() drops them, and replacing NULL by '' changes
        // neither the trimming nor the width.
        r.trimmed = f.trimmed;
        r.padTo = f.padTo;
        return r;
    }

    // Text as its full value, padding included.
    static Frag padded(const Frag& f) {
        if (f.padTo <= 0) return nz(f);
        Sql s;
        // The '!' makes printf count characters instead of bytes, so accented text gets the right
        // width; '-' puts the blanks on the right. Width 5 turns 'ab' into 'ab   '.
        s << QStringLiteral("printf('%!-%1s', ").arg(f.padTo) << nz(f) << ")";
        return s.frag(ExprType::Text);
    }

    // Text without its trailing blanks (what comparisons look at).
    static Frag trimmedText(const Frag& f) {
        if (f.literal) {
            // Trimming the value here and binding it again keeps the fragment a literal, which
            // compare and its index shortcut depend on.
            Frag r = literal(rtrim(f.value.toString()), ExprType::Text);
            return r;
        }
        if (f.trimmed) {
            Frag r = f;
            // The stored text is already the trimmed value; leaving padTo set would make a later
            // padded() put the blanks back.
            r.padTo = 0;
            return r;
        }
        Sql s;
        s << "rtrim(" << f << ")";
        Frag r = s.frag(ExprType::Text, f.nullable);
        r.trimmed = true;
        return r;
    }

    static const char* opSql(Op op) {
        switch (op) {
        case Op::Lt: return " < ";
        case Op::Gt: return " > ";
        case Op::Le: return " <= ";
        case Op::Ge: return " >= ";
        default: return " = ";
        }
    }

    // a op b on values of one type, trailing blanks of text aside; an empty value
    // (NULL in the store) compares as the smallest. Where NULL already gives the
    // right answer against a literal, the column is left bare so its index serves.
    static Frag compare(Frag a, Op op, Frag b, bool force = false) {
        const ExprType t = a.type;
        if (t == ExprType::Text) {
            a = trimmedText(a);
            b = trimmedText(b);
        }
        // '' sorts before any other text, so an empty text or date is the smallest. For numbers
        // the empty value is 0, which is not: NULL > -5 must hold, as 0 > -5 does.
        const bool emptySmallest = t == ExprType::Text || t == ExprType::Date || t == ExprType::DateTime;
        // Tells whether the empty value would fail the comparison too, so that SQL's NULL result
        // leaves out the same rows. For a date column, NULL > '2024-01-01' may stay bare, since ''
        // is smaller; with < the empty date must match, so coalesce is needed.
        auto nullIsFalse = [&](bool literalOnRight) {
            if (op == Op::Eq || op == Op::ExactEq) return true;
            if (!emptySmallest) return false;
            return literalOnRight ? (op == Op::Gt || op == Op::Ge) : (op == Op::Lt || op == Op::Le);
        };
        // force keeps the coalesce for callers that negate the result: NOT of NULL is NULL again,
        // and a row that should match would be lost.
        if (!force) {
            if (b.literal && !isEmptyLiteral(b) && nullIsFalse(true)) a.nullable = false;
            else if (a.literal && !isEmptyLiteral(a) && nullIsFalse(false)) b.nullable = false;
        }
        Sql s;
        s << "(" << nz(a) << opSql(op) << nz(b) << ")";
        return s.frag(ExprType::Logical);
    }

    // "=": exact, or on text the left begins with the right one.
    Frag equals(const Frag& a, const Frag& b, bool exact, bool force = false) {
        if (a.type != ExprType::Text || exact) return compare(a, Op::Eq, b, force);
        Sql s;
        if (b.literal) {
            const QString p = rtrim(b.value.toString());
            // Every text begins with the empty one, so the answer is a constant and the left side
            // is not looked at.
            if (p.isEmpty()) return (s << "1").frag(ExprType::Logical);
            // A prefix GLOB (case-sensitive, its wildcards escaped) lets an index on the column serve.
            QString pattern;
            // Wildcards are put in brackets to stand for themselves: a right side of a*b becomes
            // the pattern a[*]b*. The pattern's end is never a blank before the final star, so the
            // left side's padding cannot affect the match.
            for (QChar c : p) {
                if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
                    pattern += QLatin1Char('[') + QString(c) + QLatin1Char(']');
                else pattern += c;
            }
            s << "(" << (force ? nz(a) : a) << " GLOB ";
            s.bind(pattern + QLatin1Char('*')) << ")";
            return s.frag(ExprType::Logical);
        }
        // The right side is not known yet, so its trimmed length is taken in SQL: 'abc' = 'ab'
        // compares substr('abc', 1, 2) with 'ab' and holds. An empty right side compares '' with
        // '' and holds as well.
        const Frag r = trimmedText(nz(b));
        s << "(substr(" << nz(a) << ", 1, length(" << nz(r) << ")) = " << nz(r) << ")";
        return s.frag(ExprType::Logical);
    }

    // Expects a fragment that is never NULL, which is why "not equal" passes force: a NULL column
    // tested against 'x' gives coalesce(c, '') = 'x', that is 0, and NOT makes it 1.
    Frag notOf(const Frag& f) {
        Sql s;
        s << "(NOT " << f << ")";
        return s.frag(ExprType::Logical);
    }

    Frag binary(const Node& n) {
        const Frag a = emit(n.arg(0));
        const Frag b = emit(n.arg(1));
        const ExprType ta = a.type, tb = b.type;
        Sql s;
        switch (n.op) {
        case Op::And: s << "(" << a << " AND " << b << ")"; return s.frag(ExprType::Logical);
        case Op::Or: s << "(" << a << " OR " << b << ")"; return s.frag(ExprType::Logical);
        // "=" follows the context's exactCompare setting; ExactEq ignores it.
        case Op::Eq: return equals(a, b, ctx_.exactCompare());
        case Op::ExactEq: return equals(a, b, true);
        case Op::Ne: return notOf(equals(a, b, ctx_.exactCompare(), true));
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge: return compare(a, n.op, b);
        case Op::Contains: {
            // The right operand is searched for the left one. Both count with their padding, since
            // blanks can be part of a match.
            const Frag hay = padded(b);
            if (a.literal) {
                const QString needle = a.value.toString();
                // An empty needle is never contained, but SQLite's instr() returns 1 for one;
                // hence this shortcut, and the length test below for needles known only in SQL.
                if (needle.isEmpty()) return (s << "0").frag(ExprType::Logical);
                s << "(instr(" << hay << ", ";
                s.bind(needle) << ") > 0)";
                return s.frag(ExprType::Logical);
            }
            const Frag needle = padded(a);
            s << "(length(" << needle << ") > 0 AND instr(" << hay << ", " << needle << ") > 0)";
            return s.frag(ExprType::Logical);
        }
        case Op::Add:
            if (ta == ExprType::Text) {
                // No parentheses are needed, as || binds tighter in SQLite than arithmetic and
                // comparison.
                s << padded(a) << " || " << padded(b);
                return s.frag(ExprType::Text);
            }
            if (ta == ExprType::Number && tb == ExprType::Number) {
                s << "(" << nz(a) << " + " << nz(b) << ")";
                return s.frag(ExprType::Number);
            }
            // The date may stand on either side of the plus, so the arguments are swapped when the
            // number comes first.
            return ta == ExprType::Number ? shiftDate(n, b, a, false) : shiftDate(n, a, b, false);
        case Op::Sub:
            if (ta == ExprType::Number) {
                s << "(" << nz(a) << " - " << nz(b) << ")";
                return s.frag(ExprType::Number);
            }
            if (tb == ExprType::Number) return shiftDate(n, a, b, true);
            // julianday() of an empty date is NULL, which makes the difference NULL and the result
            // 0. Otherwise it is in days: 2024-03-01 less 2024-02-28 gives 2.
            if (ta == ExprType::Date) s << "coalesce(julianday(" << a << ") - julianday(" << b << "), 0)";
            else s << "coalesce(round((julianday(" << a << ") - julianday(" << b << ")) * 86400.0, 3), 0)";
            return s.frag(ExprType::Number);
        case Op::Mul:
            s << "(" << nz(a) << " * " << nz(b) << ")";
            return s.frag(ExprType::Number);
        case Op::Div:
            // Whole numbers are bound as integers, and SQLite divides integers without a fraction;
            // the cast makes 5 / 2 give 2.5 instead of 2.
            s << "(CAST(" << nz(a) << " AS REAL) / " << nz(b) << ")";
            return s.frag(ExprType::Number);
        default: break;
        }
        untranslatable(n, QStringLiteral("The operator"));
    }

    // A date moved by whole days, a date-time by seconds; an empty one stays empty.
    Frag shiftDate(const Node&, const Frag& d, const Frag& by, bool minus) {
        Sql s;
        if (d.type == ExprType::Date) {
            // The cast drops any fraction, so adding 1.9 moves the date by one day. date() of an
            // empty value is NULL, which the outer coalesce turns back into ''.
            s << "coalesce(date(" << d << ", CAST(" << (minus ? "-" : "") << nz(by) << " AS INTEGER) || ' days'), '')";
        } else {
            s << "coalesce(datetime(" << d << ", (" << (minus ? "-" : "") << nz(by) << ") || ' seconds'), '')";
        }
        return s.frag(d.type);
    }

    // Anything but a literal number gives the fallback of -1. Callers refuse negative results, so
    // computed arguments are turned down by the same test as bad ones. Fractions are cut: 2.9
    // counts as 2.
    static int literalInt(const Node& n, int fallback = -1) {
        if (n.kind == Kind::Literal && n.type == ExprType::Number) return int(n.value.toDouble());
        return fallback;
    }

    void needDate(const Node& call, const Frag& arg, const char* name) {
        if (arg.type != ExprType::Date)
            untranslatable(call, QStringLiteral("%1 of a date-time").arg(QLatin1String(name)));
    }

    // Builds a CASE from the number of a date part to a name, the first name belonging to the
    // number first. An empty date makes strftime() NULL, which matches no WHEN and gives ''.
    Frag names(const Frag& d, const char* part, int first, const QString (&list)[12], int count) {
        Sql s;
        s << "CASE CAST(strftime('" << part << "', " << d << ") AS INTEGER)";
        for (int i = 0; i < count; ++i) {
            s << QStringLiteral(" WHEN %1 THEN ").arg(first + i);
            s.bind(list[i]);
        }
        s << " ELSE '' END";
        return s.frag(ExprType::Text);
    }

    Frag call(const Node& n) {
        std::vector<Frag> a;
        // IIF emits its own arguments in its case below, so the list stays empty for it.
        if (n.fn != Fn::IIF)
            for (const auto& x : n.args) a.push_back(emit(*x));
        Sql s;
        const ExprType T = ExprType::Text, N = ExprType::Number;
        switch (n.fn) {
        case Fn::DTOS:
            needDate(n, a[0], "DTOS");
            // An empty date gives eight blanks, the same length as a filled one: '2024-03-01'
            // becomes '20240301'.
            s << "CASE WHEN coalesce(" << a[0] << ", '') = '' THEN ";
            s.bind(QStringLiteral("        ")) << " ELSE replace(" << a[0] << ", '-', '') END";
            return s.frag(T);
        case Fn::DTOC: untranslatable(n, QStringLiteral("DTOC (it follows the session's date format)"));
        case Fn::TRANSFORM: untranslatable(n, QStringLiteral("TRANSFORM"));
        case Fn::STR: {
            const int len = n.args.size() > 1 ? literalInt(n.arg(1)) : 10;
            const int dec = n.args.size() > 2 ? literalInt(n.arg(2)) : 0;
            if (len < 1 || dec != 0) untranslatable(n, QStringLiteral("STR with other than a whole-number width"));
            // printf('%10.0f', x), with asterisks when the number does not fit
            const QString format = QStringLiteral("printf('%") + QString::number(len) + QStringLiteral(".0f', ");
            const Frag x = nz(a[0]);
            // The number is formatted once to measure it and once for the result: width 5 turns 12
            // into '   12', while 1234 in width 3 is too long and gives '***'.
            s << "CASE WHEN length(" << format << x << ")) > " << QString::number(len) << " THEN ";
            s.bind(QString(len, QLatin1Char('*')));
            s << " ELSE " << format << x << ") END";
            return s.frag(T);
        }
        case Fn::VAL:
            // SQLite's cast reads the leading number and ignores the rest: '12ab' gives 12.0 and
            // 'ab' gives 0.0.
            s << "CAST(trim(" << nz(a[0]) << ") AS REAL)";
            return s.frag(N);
        case Fn::EMPTY: {
            const Frag& x = a[0];
            switch (x.type) {
            // Tabs and line ends count as empty along with blanks. The field's padding can be left
            // out, because it would be trimmed away anyway.
            case ExprType::Text: s << "(trim(" << nz(x) << ", char(32, 9, 10, 13)) = '')"; break;
            case ExprType::Number:
            case ExprType::Logical: s << "(" << nz(x) << " = 0)"; break;
            case ExprType::Blob: s << "(length(coalesce(" << x << ", '')) = 0)"; break;
            default: s << "(coalesce(" << x << ", '') = '')"; break;
            }
            return s.frag(ExprType::Logical);
        }
        case Fn::TRIM:
        case Fn::RTRIM: return trimmedText(a[0]);
        case Fn::LTRIM:
            // Only the left side is trimmed, so the padding must be written out: it belongs to the
            // result and counts in its length.
            s << "ltrim(" << padded(a[0]) << ")";
            return s.frag(T);
        case Fn::ALLTRIM: {
            s << "trim(" << nz(a[0]) << ")";
            Frag r = s.frag(T);
            r.trimmed = true;
            return r;
        }
        case Fn::UPPER:
        case Fn::LOWER: {
            // Changing case affects neither width, trailing blanks nor NULL, so all three flags
            // pass through and the padding is applied later only where needed.
            s << (n.fn == Fn::UPPER ? "upper(" : "lower(") << a[0] << ")";
            Frag r = s.frag(T, a[0].nullable);
            r.padTo = a[0].padTo;
            r.trimmed = a[0].trimmed;
            return r;
        }
        case Fn::LEFT:
            // A negative length would make substr() take characters before the start; max() turns
            // it into an empty result.
            s << "substr(" << padded(a[0]) << ", 1, max(CAST(" << nz(a[1]) << " AS INTEGER), 0))";
            return s.frag(T);
        case Fn::RIGHT: {
            const Frag p = padded(a[0]), k = nz(a[1]);
            // From 'abcde' the last 2 start at 5 - 2 + 1 = 4 and give 'de'. Asking for 9 would
            // start at -3, so the start is held at 1 and the whole text comes back.
            s << "substr(" << p << ", max(length(" << p << ") - CAST(" << k << " AS INTEGER) + 1, 1), max(CAST(" << k
              << " AS INTEGER), 0))";
            return s.frag(T);
        }
        case Fn::SUBSTR:
            // The start is held at 1 because substr() counts a negative start from the end of the
            // text.
            s << "substr(" << padded(a[0]) << ", max(CAST(" << nz(a[1]) << " AS INTEGER), 1)";
            if (a.size() > 2) s << ", max(CAST(" << nz(a[2]) << " AS INTEGER), 0)";
            s << ")";
            return s.frag(T);
        case Fn::PADR:
        case Fn::PADL: {
            if (a.size() > 2 && !(a[2].literal && a[2].value.toString().startsWith(QLatin1Char(' '))))
                untranslatable(n, QStringLiteral("Padding with other than blanks"));
            const Frag k = nz(a[1]);
            // the width within the text limit, as evaluation refuses past it
            s << "substr(printf('" << (n.fn == Fn::PADR ? "%!-*s" : "%!*s") << "', min(CAST(" << k
              << " AS INTEGER), " << QString::number(MaxExprText) << "), " << padded(a[0])
              << "), 1, max(CAST(" << k << " AS INTEGER), 0))";
            return s.frag(T);
        }
        case Fn::LEN:
            // Padding counts: a character field of width 10 holding 'ab' has length 10.
            s << "length(" << padded(a[0]) << ")";
            return s.frag(N);
        case Fn::IIF: {
            const Frag c = emit(n.arg(0));
            Frag x = emit(n.arg(1)), y = emit(n.arg(2));
            if (x.type == T) {
                // The branches may have different widths and a fragment carries only one padTo, so
                // each is padded before they are joined. A NULL condition takes the ELSE branch,
                // as false would.
                x = padded(x);
                y = padded(y);
            }
            s << "(CASE WHEN " << c << " THEN " << x << " ELSE " << y << " END)";
            return s.frag(x.type, x.nullable || y.nullable);
        }
        case Fn::BETWEEN:
            // Each bound is compared separately, so their NULL handling can differ: for a date
            // column and filled literals, the lower test uses the bare column and the upper one a
            // coalesce.
            s << "(" << compare(a[0], Op::Ge, a[1]) << " AND " << compare(a[0], Op::Le, a[2]) << ")";
            return s.frag(ExprType::Logical);
        case Fn::INLIST:
            s << "(";
            for (std::size_t i = 1; i < a.size(); ++i) {
                if (i > 1) s << " OR ";
                // Each item is tested as "=" would be: without exact comparison, 'abc' is found in
                // a list holding 'ab'.
                s << equals(a[0], a[i], ctx_.exactCompare());
            }
            s << ")";
            return s.frag(ExprType::Logical);
        case Fn::CHR:
            s << "char(" << nz(a[0]) << ")";
            return s.frag(T);
        case Fn::CDOW: {
            needDate(n, a[0], "CDOW");
            // The dates serve only for their weekdays, Sunday to Saturday, in the order %w counts.
            // The five places left over stay empty and are not read, as the count passed is 7.
            static const QString days[12] = {cdow(QDate(2026, 12, 27)), cdow(QDate(2026, 12, 28)),
                                             cdow(QDate(2026, 12, 29)), cdow(QDate(2026, 12, 30)),
                                             cdow(QDate(2026, 12, 31)), cdow(QDate(2027, 1, 1)),
                                             cdow(QDate(2027, 1, 2))};
            return names(a[0], "%w", 0, days, 7);   // %w: 0 is Sunday
        }
        case Fn::CMONTH: {
            needDate(n, a[0], "CMONTH");
            static const QString months[12] = {
                cmonth(QDate(2000, 1, 1)), cmonth(QDate(2000, 2, 1)),  cmonth(QDate(2000, 3, 1)),
                cmonth(QDate(2000, 4, 1)), cmonth(QDate(2000, 5, 1)),  cmonth(QDate(2000, 6, 1)),
                cmonth(QDate(2000, 7, 1)), cmonth(QDate(2000, 8, 1)),  cmonth(QDate(2000, 9, 1)),
                cmonth(QDate(2000, 10, 1)), cmonth(QDate(2000, 11, 1)), cmonth(QDate(2000, 12, 1))};
            return names(a[0], "%m", 1, months, 12);
        }
        case Fn::DAY:
        case Fn::MONTH:
        case Fn::YEAR: {
            needDate(n, a[0], "DAY, MONTH and YEAR");
            const char* part = n.fn == Fn::DAY ? "%d" : n.fn == Fn::MONTH ? "%m" : "%Y";
            // strftime() returns text such as '03'; the cast makes it 3. An empty date gives NULL
            // and thus 0.
            s << "coalesce(CAST(strftime('" << part << "', " << a[0] << ") AS INTEGER), 0)";
            return s.frag(N);
        }
        case Fn::DATE: {
            // Today is read during translation and bound, so SQL kept for a later day still holds
            // the earlier date.
            if (n.args.empty()) return literal(ctx_.now().date(), ExprType::Date);
            const int y = literalInt(n.arg(0)), m = literalInt(n.arg(1)), d = literalInt(n.arg(2));
            if (y < 0 || m < 0 || d < 0) untranslatable(n, QStringLiteral("DATE of computed parts"));
            const QDate date(y, m, d);
            // Parts that form no real date, such as 2023, 2, 30, give the empty date instead of an
            // error.
            return literal(date.isValid() ? date : QDate(), ExprType::Date);
        }
        case Fn::DATETIME: return literal(ctx_.now(), ExprType::DateTime);
        case Fn::ROUND: {
            const int d = literalInt(n.arg(1));
            if (d < 0) untranslatable(n, QStringLiteral("ROUND to other than whole decimals"));
            s << "round(" << nz(a[0]) << ", " << QString::number(d) << ")";
            return s.frag(N);
        }
        case Fn::ABS:
            s << "abs(" << nz(a[0]) << ")";
            return s.frag(N);
        case Fn::INT:
            // The cast cuts toward zero: -2.7 becomes -2.
            s << "CAST(" << nz(a[0]) << " AS INTEGER)";
            return s.frag(N);
        case Fn::MAX:
        case Fn::MIN: {
            const ExprType t = a[0].type;
            s << (n.fn == Fn::MAX ? "max(" : "min(");
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i) s << ", ";
                // SQLite's max() and min() over several values return NULL as soon as one is NULL,
                // so each argument gets its empty value first.
                s << (t == T ? nz(trimmedText(a[i])) : nz(a[i]));
            }
            s << ")";
            Frag r = s.frag(t);
            r.trimmed = t == T;
            return r;
        }
        case Fn::SPACE:
            // An empty string printed in a given width yields that many blanks. The width is kept
            // between 0 and MaxExprText.
            s << "printf('%*s', min(max(CAST(" << nz(a[0]) << " AS INTEGER), 0), " << QString::number(MaxExprText)
              << "), '')";
            return s.frag(T);
        case Fn::EXTERNAL_PROGRAM: return literal(QString(QLatin1String("")), T);
        }
        untranslatable(n, QStringLiteral("The function"));
    }

    // Both are references, so the context and options must outlive the emitter; toSql uses it only
    // within its own call.
    const Context& ctx_;
    const SqlOptions& opts_;
};

} // namespace

Predicate toSql(const Node& n, const Context& ctx, const SqlOptions& opts) {
    Emitter e(ctx, opts);
    const Frag f = e.emit(n);
    // The parameters are in the order of the question marks and must be bound in that order.
    return Predicate{f.sql, f.params};
}

} // namespace qv::expr

namespace qv {

namespace {
class NoRow : public Context {
public:
    QVariant fieldValue(const FieldRef&) const override { return {}; }
};
} // namespace

Predicate Expression::toSql(const Context& ctx, const SqlOptions& opts) const {
    // An expression without a tree gives an empty predicate, not an error.
    if (!root_) return {};
    if (root_->type != ExprType::Logical)
        throw ExprError(ExprError::Type, QStringLiteral("A filter must be a condition"), 0);
    return expr::toSql(*root_, ctx, opts);
}

Predicate Expression::toSqlValue(const Context& ctx, const SqlOptions& opts) const {
    if (!root_) return {};
    return expr::toSql(*root_, ctx, opts);
}

bool Expression::translatable(const SqlOptions& opts) const {
    try {
        // Runs the whole translation and discards the SQL; only whether it throws matters. Going
        // through toSqlValue lets expressions that are not conditions be tested too.
        toSqlValue(NoRow(), opts);
        return true;
    } catch (const ExprError& e) {
        if (e.kind() == ExprError::NotTranslatable) return false;
        // Other faults say nothing about whether an SQL form exists, so they go on to the caller
        // instead of becoming false.
        throw;
    }
}

} // namespace qv
