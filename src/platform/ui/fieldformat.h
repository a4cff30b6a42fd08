#pragma once
// How a field's value is shown and typed in a text box or a grid cell: the text of
// each type, input masks of the system's form, the upper-case format and the
// maximum width taken from the field.
#include "platform/dates.h"
#include "platform/store/tabledef.h"

#include <QString>
#include <QValidator>
#include <QVariant>

class QFontMetrics;
class QLineEdit;

namespace qv {

// The system's input masks: 9 a digit or sign, # a digit, blank or sign, A a letter,
// N a letter or digit, X any character, ! any character turned to upper case; any
// other character is a literal put in as the user types past it. A mask of 9, #,
// commas and one point is a number mask: digits before and after the point.
class MaskValidator : public QValidator {
    Q_OBJECT
public:
    MaskValidator(const QString& mask, bool upper, int maxWidth, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    bool isNumberMask() const { return number_; }

private:
    State validateNumber(const QString& input) const;
    QString mask_;
    bool upper_;
    int maxWidth_;
    bool number_ = false;
    int intDigits_ = 0, decDigits_ = 0;
};

struct TextFormat {
    QString inputMask;      // the system's mask, empty for none
    bool upper = false;     // the "!" format: typed text turned to upper case
};

// The text a control shows for a value of the field (numbers with their decimals,
// dates in the session's form, logicals as T/F).
QString fieldText(const QVariant& value, const FieldDef& f, const DateSettings& dates);
// The value of typed text; ok is false when the text is not a value of the type.
QVariant fieldValue(const QString& text, const FieldDef& f, const DateSettings& dates, bool* ok = nullptr);
// True when two values of the field show alike (a changed field is written, an
// unchanged one is not).
bool sameValue(const QVariant& a, const QVariant& b, const FieldDef& f, const DateSettings& dates);

// Sets a line edit's validator and maximum length for the field and format. A text
// box never moves on by itself when typed full.
class Ui;
// The message for typed text that is no value of the field ("Invalid date").
void reportInvalid(Ui& ui, const FieldDef& f);

// The width in pixels of the widest value of the field in that font: its width in
// characters (or its mask's), a number its digits and sign, at most cap characters;
// 0 for a field without a width (a memo). field may be null: ten characters.
int textWidthOf(const QFontMetrics& fm, const FieldDef* field, const TextFormat& fmt, int cap);
// Sizes a text box for the field: its values fit unclipped up to cap characters;
// past it the box scrolls.
void sizeToField(QLineEdit& edit, const FieldDef& f, const TextFormat& fmt, const DateSettings& dates, int cap = 40);

void applyFormat(QLineEdit& edit, const FieldDef& f, const TextFormat& fmt, const DateSettings& dates);

} // namespace qv
