#pragma once
// Controls bound to alias.field: each shows the alias's current row and writes its
// field when it is left (into the row buffer when the alias buffers, so that an
// explicit save stores it). A check may refuse to let the control be left: the
// focus stays and the typed value is kept.
#include "platform/ui/fieldformat.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace qv {

class Alias;
class Session;

// Returns false to refuse leaving the control; gets the value about to be written.
using LeaveCheck = std::function<bool(const QVariant& value)>;

struct TextBoxOptions {
    TextFormat format;
    LeaveCheck check;
    std::function<void()> lookup;   // F2 (the look-up form); the box re-reads its field after it
    bool readOnly = false;
};

class BoundControl;

class Bindings : public QObject {
    Q_OBJECT
public:
    // The bindings of one form; the form's closing writes the control being edited.
    Bindings(Session& session, QWidget* form);
    ~Bindings() override;

    // "alias.field" names the alias of the session and its field.
    QLineEdit* textBox(const QString& objectName, const QString& source, TextBoxOptions opts = {});
    QLineEdit* textBox(const QString& objectName, Alias& alias, const QString& field, TextBoxOptions opts = {});
    QPlainTextEdit* editBox(const QString& objectName, Alias& alias, const QString& field, LeaveCheck check = {});
    // A logical field, or a number field holding 0 or 1.
    QCheckBox* checkBox(const QString& objectName, const QString& caption, Alias& alias,
                        const QString& field, LeaveCheck check = {});
    // The value is the chosen item's text for a character field, its number (from 1)
    // for a number field. An editable combo takes typed text too.
    QComboBox* comboBox(const QString& objectName, Alias& alias, const QString& field,
                        const QStringList& items, bool editable = false, LeaveCheck check = {});
    QListWidget* listBox(const QString& objectName, Alias& alias, const QString& field,
                         const QStringList& items, LeaveCheck check = {});
    QDoubleSpinBox* spinner(const QString& objectName, Alias& alias, const QString& field, double min,
                            double max, double step = 1, LeaveCheck check = {});
    // Buttons Option1..n; the value is the chosen button's number (from 1) for a number
    // field, its caption for a character field.
    QGroupBox* optionGroup(const QString& objectName, Alias& alias, const QString& field,
                           const QStringList& captions, LeaveCheck check = {});
    // Shows a picture field's image, or the picture file a character field names.
    QLabel* picture(const QString& objectName, Alias& alias, const QString& field);

    // Re-reads every control from its alias's current row (after the pointer moved).
    void refresh();
    // Redraws the date boxes shown under other date settings than the session's now
    // (a box being typed in keeps its text). Also run at every focus change.
    void datesChanged();
    // Writes the control that has the focus, as leaving it would (before an explicit
    // save); false when its check refused.
    bool commit();
    // The control's binding, null when the widget is not bound here.
    BoundControl* binding(QWidget* w) const;

Q_SIGNALS:
    // A control wrote its field (lists showing the row re-read it).
    void written(const QString& alias, const QString& field);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void add(std::unique_ptr<BoundControl> c);
    void onFocusChanged(QWidget* old, QWidget* now);
    bool leave(BoundControl& c);
    void refuse(BoundControl& c);

    Session& session_;
    QPointer<QWidget> form_;
    std::vector<std::unique_ptr<BoundControl>> controls_;
    bool restoring_ = false;
};

class BoundControl {
public:
    BoundControl(Session& s, Alias& a, const QString& field, QWidget* w, LeaveCheck check);
    virtual ~BoundControl() = default;

    QWidget* widget() const { return widget_; }
    Alias& alias() const { return alias_; }
    QString field() const { return field_; }
    const FieldDef& def() const { return def_; }

    void refresh();
    // The value the control holds now.
    virtual QVariant value() const = 0;
    // False while the control still shows what was last drawn: leaving it then writes nothing.
    virtual bool edited() const { return true; }
    // Draws the last value read again, in the session's date settings.
    virtual void redraw() { if (widget_) show(shown_); }
    bool drawnWithOtherDates() const { return !(drawnWith_ == dates()); }
    bool modified() const;
    // Runs the check and writes a changed value; false when refused or the write failed.
    bool leave(Session& s);
    bool owns(const QWidget* w) const;

protected:
    virtual void show(const QVariant& v) = 0;
    const DateSettings& dates() const;

    Session& session_;
    Alias& alias_;
    QString field_;
    FieldDef def_;
    QPointer<QWidget> widget_;
    LeaveCheck check_;
    QVariant shown_;
    DateSettings drawnWith_;
};

} // namespace qv
