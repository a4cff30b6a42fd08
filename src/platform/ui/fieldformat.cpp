/*
 * Turns field values into text and typed text back into values, and fits line edits to their
 * fields. fieldText and fieldValue are opposites and must be given the same date settings, or a
 * date shown in one form is read in another. sameValue builds on fieldText to tell whether a value
 * really changed. applyFormat installs a MaskValidator that filters each keystroke, while
 * fieldValue judges the finished text. sizeToField takes its mask the same way as applyFormat, so
 * the width matches what can be typed.
 */
#include "platform/ui/fieldformat.h"

#include "platform/ui/ui.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QRegularExpression>
#include <cmath>

namespace qv {

namespace {

bool fits(QChar m, QChar c) {
    switch (m.unicode()) {
    case '9': return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+');
    case '#': return c.isDigit() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('+');
    case 'A': return c.isLetter();
    case 'N': return c.isLetterOrNumber();
    case 'X':
    case '!': return true;
    default: return false;
    }
}

// Case matters: a lower-case a or x in a mask is a literal.
bool isMaskChar(QChar m) {
    return QStringLiteral("9#ANX!").contains(m);
}

} // namespace

// Counts the digit places on each side of the point: 999,999.99 gives 6 and 2. Any other
// character, such as the slash in 99/99, or a second point makes it a position-by-position mask,
// and the counts go unused.
MaskValidator::MaskValidator(const QString& mask, bool upper, int maxWidth, QObject* parent)
    : QValidator(parent), mask_(mask), upper_(upper), maxWidth_(maxWidth) {
    if (!mask_.isEmpty()) {
        number_ = true;
        int points = 0;
        for (QChar c : mask_) {
            if (c == QLatin1Char('.')) ++points;
            else if (c == QLatin1Char('9') || c == QLatin1Char('#')) (points ? decDigits_ : intDigits_)++;
            else if (c != QLatin1Char(',')) number_ = false;
        }
        if (points > 1) number_ = false;
    }
}

// Checks the number of digits, not their positions, so a number can be typed from the left. Under
// 999.99, -12.5 passes with 2 and 1 digits and 1234 fails with 4 before the point. The sign and
// commas take no digit place. An empty text or a lone sign passes too, so that typing can begin.
QValidator::State MaskValidator::validateNumber(const QString& input) const {
    QString s = input.trimmed();
    s.remove(QLatin1Char(','));
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) s.remove(0, 1);
    const int point = s.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? s : s.left(point);
    const QString frac = point < 0 ? QString() : s.mid(point + 1);
    // A second point is left in the fraction and is refused here as a non-digit.
    for (QChar c : whole + frac)
        if (!c.isDigit()) return Invalid;
    // Without decimals in the mask even a trailing point is refused; the size test below would let
    // it through, its fraction being empty.
    if (point >= 0 && decDigits_ == 0) return Invalid;
    if (whole.size() > intDigits_ || frac.size() > decDigits_) return Invalid;
    return Acceptable;
}

QValidator::State MaskValidator::validate(QString& input, int& pos) const {
    if (upper_) input = input.toUpper();
    // The width counts here only when there is no mask; 0 means no limit.
    if (mask_.isEmpty()) return (maxWidth_ > 0 && input.size() > maxWidth_) ? Invalid : Acceptable;
    if (number_) return validateNumber(input);
    // Walks text and mask together and builds the corrected text. With mask 99/99 and 123 typed,
    // the 3 meets the slash, which is put in first, giving 12/3 and moving the cursor from 3 to 4.
    QString out;
    int newPos = pos;
    int m = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        // Typing past a literal puts the literal in.
        while (m < mask_.size() && !isMaskChar(mask_.at(m)) && c != mask_.at(m)) {
            out += mask_.at(m++);
            // Only literals put in before the cursor shift it.
            if (i < pos) ++newPos;
        }
        if (m >= mask_.size()) return Invalid;
        const QChar mc = mask_.at(m);
        if (isMaskChar(mc)) {
            if (!fits(mc, c)) return Invalid;
            out += (mc == QLatin1Char('!')) ? c.toUpper() : c;
        } else {
            out += c;   // the literal itself
        }
        ++m;
    }
    input = out;
    pos = std::min<int>(newPos, int(input.size()));
    // A partly filled mask is Acceptable as well, because QLineEdit holds back editingFinished
    // while its validator reports anything less.
    return Acceptable;
}

QString fieldText(const QVariant& value, const FieldDef& f, const DateSettings& dates) {
    switch (f.type) {
    case 'N':
        if (f.decimals == 0) return QString::number(value.toLongLong());
        return QString::number(value.toDouble(), 'f', f.decimals);
    case 'D': return formatDate(value.toDate(), dates);
    case 'T': {
        const QDateTime t = value.toDateTime();
        if (!t.isValid()) return {};
        // Shown in local time; fieldValue takes the typed time as local and turns it back to UTC.
        const QDateTime local = t.toLocalTime();
        return formatDate(local.date(), dates) + QLatin1Char(' ') + local.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case 'L': return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default: return value.toString();
    }
}

QVariant fieldValue(const QString& text, const FieldDef& f, const DateSettings& dates, bool* ok) {
    bool good = true;
    QVariant v;
    const QString t = text.trimmed();
    switch (f.type) {
    case 'N': {
        QString s = t;
        s.remove(QLatin1Char(','));
        if (s.isEmpty()) v = f.decimals ? QVariant(0.0) : QVariant(qint64(0));
        else if (f.decimals == 0) {
            // Read as a double and rounded, halves away from zero: 12.5 becomes 13 and -12.5
            // becomes -13. Text that is no number clears good.
            const double d = s.toDouble(&good);
            v = qint64(std::llround(d));
        } else {
            v = s.toDouble(&good);
        }
        break;
    }
    case 'D': {
        const QDate d = parseDate(t, dates);
        // blank digits ("  /  /  ") are an empty date; anything else must be a date
        QString digits = t;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        good = d.isValid() || digits.isEmpty();
        v = d;
        break;
    }
    case 'T': {
        const QDate d = parseDate(t.section(QLatin1Char(' '), 0, 0), dates);
        const QTime tm = QTime::fromString(t.section(QLatin1Char(' '), 1, 1), QStringLiteral("HH:mm:ss"));
        good = t.isEmpty() || d.isValid();
        // The date alone decides whether the text is valid; a missing or unreadable time becomes
        // midnight.
        v = d.isValid() ? QDateTime(d, tm.isValid() ? tm : QTime(0, 0)).toUTC() : QDateTime();
        break;
    }
    case 'L': {
        const QString u = t.toUpper();
        // Any other text counts as false and is not reported as invalid.
        v = u == QLatin1String("T") || u == QLatin1String("Y") || u == QLatin1String(".T.");
        break;
    }
    // Character text keeps its blanks, so the untrimmed text is used.
    default: v = text; break;
    }
    if (ok) *ok = good;
    return v;
}

// Trailing blanks do not count in character and memo fields: "AB  " equals "AB", but " AB"
// differs. Other types compare as shown, so with two decimals 1.001 and 1.004 are the same.
bool sameValue(const QVariant& a, const QVariant& b, const FieldDef& f, const DateSettings& dates) {
    if (f.type == 'C' || f.type == 'M') {
        auto rtrim = [](QString s) {
            while (s.endsWith(QLatin1Char(' '))) s.chop(1);
            return s;
        };
        return rtrim(a.toString()) == rtrim(b.toString());
    }
    if (f.type == 'G') return a.toByteArray() == b.toByteArray();
    return fieldText(a, f, dates) == fieldText(b, f, dates);
}

void reportInvalid(Ui& ui, const FieldDef& f) {
    // Two messages are enough, since fieldValue can fail only for types N, D and T.
    ui.messageBox(f.type == 'N' ? QStringLiteral("Invalid number") : QStringLiteral("Invalid date"), Buttons::Ok,
                  Icon::Exclamation, Button::Ok, QStringLiteral("Quorvella"));
}

void applyFormat(QLineEdit& edit, const FieldDef& f, const TextFormat& fmt, const DateSettings& dates) {
    QString mask = fmt.inputMask;
    if (mask.isEmpty() && f.type == 'D') mask = dateMask(dates);
    int width = 0;
    if (f.type == 'C') width = f.width;
    else if (f.type == 'N' && f.width > 0) width = f.width + 1;   // room for a sign
    // The shorter of mask and field wins: a field of 10 with mask AAA takes 3 characters, with a
    // mask of 12 it still takes 10. A field with neither, such as a memo, keeps width 0 and gets
    // no limit.
    if (!mask.isEmpty() && (width == 0 || mask.size() < width)) width = int(mask.size());
    if (width > 0) edit.setMaxLength(width);
    edit.setValidator(new MaskValidator(mask, fmt.upper, width, &edit));
}

} // namespace qv

namespace qv {

namespace {

int charsOf(const FieldDef* f, const QString& mask) {
    if (!mask.isEmpty()) return int(mask.size());
    if (!f) return 10;
    switch (f->type) {
    case 'N': return f->width + 1;
    case 'D': return 10;
    // 10 for the date, 1 for the blank and 8 for HH:mm:ss.
    case 'T': return 19;
    case 'L': return 1;
    case 'C': return f->width;
    default: return 0;
    }
}

// Digits for numbers and dates; codes typed in capitals are measured in capitals,
// names by the font's average.
int charWidth(const QFontMetrics& fm, const FieldDef* field, bool upper) {
    if (field && (field->type == 'N' || field->type == 'D' || field->type == 'T'))
        return fm.horizontalAdvance(QLatin1Char('9'));
    // The average of the 26 capitals, rounded up: a total of 200 pixels gives 225 / 26 = 8.
    if (upper) return (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) + 25) / 26;
    return fm.averageCharWidth();
}

} // namespace

// Measures the text alone, without frame or margins, which sizeToField adds. A number of width 8
// counts 9 characters.
int textWidthOf(const QFontMetrics& fm, const FieldDef* field, const TextFormat& fmt, int cap) {
    const int chars = std::min(charsOf(field, fmt.inputMask), cap);
    return chars <= 0 ? 0 : charWidth(fm, field, fmt.upper) * chars;
}

// Set the font, frame and text margins first: the width is fixed from them here and does not
// follow later changes. A field without a width leaves the box as it is.
void sizeToField(QLineEdit& edit, const FieldDef& f, const TextFormat& fmt, const DateSettings& dates, int cap) {
    QString mask = fmt.inputMask;
    if (mask.isEmpty() && f.type == 'D') mask = dateMask(dates);
    const int chars = std::min(charsOf(&f, mask), cap);
    if (chars <= 0) return;
    const int text = charWidth(edit.fontMetrics(), &f, fmt.upper) * chars;
    QStyleOptionFrame opt;
    opt.initFrom(&edit);
    opt.rect = edit.rect();
    opt.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &edit) : 0;
    const QMargins m = edit.textMargins();
    const QSize hint = edit.style()->sizeFromContents(
        QStyle::CT_LineEdit, &opt, QSize(text + m.left() + m.right() + 6, edit.sizeHint().height()), &edit);
    edit.setFixedWidth(hint.width());
}

} // namespace qv
