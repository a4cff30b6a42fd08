/*
 * Ties the widgets of a form to fields of an alias: a value is drawn by refresh(), and written
 * back when its control is left. Bindings owns the controls and listens for focus changes, keys
 * and the closing of the form, while a control knows how to show() and read value() for its own
 * kind of widget. shown_ is what they compare against: refresh() and a successful leave() set it,
 * and a value equal to it is not written. When a value is refused, refuse() brings the focus back
 * to its control.
 */
#include "platform/ui/bound.h"

#include "platform/session.h"
#include "platform/store/alias.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace qv {

// ---- the controls -------------------------------------------------------------------

BoundControl::BoundControl(Session& s, Alias& a, const QString& field, QWidget* w, LeaveCheck check)
    : session_(s), alias_(a), field_(field), widget_(w), check_(std::move(check)) {
    const FieldDef* f = a.def().field(field);
    if (!f)
        throw StoreError(err::FieldNotFound,
                         QStringLiteral("Field \"%1\" is not found in %2").arg(field.toUpper(), a.name().toUpper()));
    // The definition is copied, not kept as a pointer into the alias's field list.
    def_ = *f;
}

const DateSettings& BoundControl::dates() const { return session_.dates; }

void BoundControl::refresh() {
    // Text typed but not yet written is lost here, as the alias's value replaces it.
    shown_ = alias_.value(field_);
    if (widget_) show(shown_);
}

// edited() comes first, so a control that was not touched is not read. Changed text may still mean
// the same value, and then nothing needs writing.
bool BoundControl::modified() const { return edited() && !sameValue(value(), shown_, def_, dates()); }

bool BoundControl::owns(const QWidget* w) const {
    // The focus can sit in a child, such as the line edit of an editable combo box or a radio
    // button of an option group, and that still counts as this control.
    return w && widget_ && (w == widget_ || widget_->isAncestorOf(w));
}

bool BoundControl::leave(Session& s) {
    const QVariant v = value();
    // The check runs on an unchanged value too, so a control can refuse to be left although
    // nothing was typed.
    if (check_ && !check_(v)) return false;
    if (!modified()) return true;
    bool written = false;
    runGuarded(s.errors(), [&] {
        alias_.replace(field_, v);
        // Reached only if replace() did not throw, so written tells success from an error that
        // runGuarded() took.
        written = true;
    }, field_);
    // Read back from the alias because the field may hold v in another form, for example rounded
    // to its decimals.
    if (written) shown_ = alias_.value(field_);
    return written;
}

namespace {

class TextBox : public BoundControl {
public:
    TextBox(Session& s, Alias& a, const QString& f, QLineEdit* e, TextBoxOptions o)
        : BoundControl(s, a, f, e, std::move(o.check)), lookup_(std::move(o.lookup)), edit_(e), format_(o.format) {
        applyFormat(*e, def_, format_, s.dates);
        sizeToField(*e, def_, format_, s.dates);
        e->setReadOnly(o.readOnly);
        if (def_.type == 'N') e->setAlignment(Qt::AlignRight);
    }
    // Text that was drawn and not typed over is the value drawn: read again under
    // other date settings it would be another date.
    QVariant value() const override { return edited() ? fieldValue(edit_->text(), def_, dates()) : shown_; }
    // Compares texts, so a character typed and deleted again does not count as an edit, while 40
    // typed over 40.00 does.
    bool edited() const override { return edit_->text() != drawnText_; }
    // what is stored, in the field's format (40 typed shows as 40.00 once left)
    void reshow() { show(shown_); }
    void redraw() override {
        if (def_.type == 'D' && !(drawnWith_ == dates())) {
            // the mask follows the century setting
            const QValidator* old = edit_->validator();
            applyFormat(*edit_, def_, format_, dates());
            sizeToField(*edit_, def_, format_, dates());
            // QLineEdit does not delete a validator that is replaced, so the former one is removed
            // here. It is null if there was none, and deleting null does nothing.
            delete old;
        }
        reshow();
    }
    bool valid() const {
        // Text that was drawn is not parsed, so a stored value cannot hold the user in the box.
        if (!edited()) return true;
        bool ok = true;
        fieldValue(edit_->text(), def_, dates(), &ok);
        return ok;
    }
    bool showsDates() const { return def_.type == 'D' || def_.type == 'T'; }
    // Run by F2 in Bindings::eventFilter(); when empty, the key keeps its usual meaning.
    std::function<void()> lookup_;

protected:
    void show(const QVariant& v) override {
        edit_->setText(fieldText(v, def_, dates()));
        // Shows the start of a text longer than the box.
        edit_->setCursorPosition(0);
        // Read back from the widget, not taken from fieldText(), because an input mask or length
        // limit may alter what was set. Otherwise edited() would be true with nothing typed.
        drawnText_ = edit_->text();
        drawnWith_ = dates();
    }

private:
    QLineEdit* edit_;
    TextFormat format_;
    QString drawnText_;
};

class EditBox : public BoundControl {
public:
    EditBox(Session& s, Alias& a, const QString& f, QPlainTextEdit* e, LeaveCheck c)
        : BoundControl(s, a, f, e, std::move(c)), edit_(e) {
        if (def_.type == 'C' && def_.width > 0) {
            // a character field never takes more than its width
            QObject::connect(e, &QPlainTextEdit::textChanged, e, [e, w = def_.width] {
                const QString t = e->toPlainText();
                if (t.size() > w) {
                    QTextCursor cur = e->textCursor();
                    const int pos = std::min<int>(cur.position(), w);
                    // Sends textChanged again, but the text is then exactly w long and the nested
                    // call does nothing. It also moves the cursor to the start, hence the saved
                    // position: with w = 10, a cursor at 12 returns to 10.
                    e->setPlainText(t.left(w));
                    cur = e->textCursor();
                    cur.setPosition(pos);
                    e->setTextCursor(cur);
                }
            });
        }
    }
    QVariant value() const override { return edit_->toPlainText(); }

protected:
    void show(const QVariant& v) override { edit_->setPlainText(v.toString()); }

private:
    QPlainTextEdit* edit_;
};

class CheckBox : public BoundControl {
public:
    CheckBox(Session& s, Alias& a, const QString& f, QCheckBox* b, LeaveCheck c)
        : BoundControl(s, a, f, b, std::move(c)), box_(b) {}
    QVariant value() const override {
        // A numeric field takes 1 or 0, while show() draws any number other than 0 as checked.
        if (def_.type == 'N') return qint64(box_->isChecked() ? 1 : 0);
        return box_->isChecked();
    }

protected:
    void show(const QVariant& v) override {
        box_->setChecked(def_.type == 'N' ? v.toDouble() != 0 : v.toBool());
    }

private:
    QCheckBox* box_;
};

class ComboBox : public BoundControl {
public:
    ComboBox(Session& s, Alias& a, const QString& f, QComboBox* b, LeaveCheck c)
        : BoundControl(s, a, f, b, std::move(c)), box_(b) {
        // Stops typing at the field's width, beyond which the value would be too long to store.
        if (b->isEditable() && def_.type == 'C') b->lineEdit()->setMaxLength(def_.width);
    }
    QVariant value() const override {
        // Numeric fields hold the position counted from 1. Qt's index of -1 for no choice becomes
        // 0, and show() undoes this: 3 selects index 2, and 0 selects none.
        if (def_.type == 'N') return qint64(box_->currentIndex() + 1);
        return box_->currentText();
    }

protected:
    void show(const QVariant& v) override {
        if (def_.type == 'N') {
            box_->setCurrentIndex(int(v.toLongLong()) - 1);
            return;
        }
        const QString t = v.toString().trimmed();
        const int i = box_->findText(t);
        // A value missing from the items is still shown as text in an editable box; a fixed list
        // shows no choice instead.
        if (i >= 0) box_->setCurrentIndex(i);
        else if (box_->isEditable()) box_->setEditText(t);
        else box_->setCurrentIndex(-1);
    }

private:
    QComboBox* box_;
};

class ListBox : public BoundControl {
public:
    ListBox(Session& s, Alias& a, const QString& f, QListWidget* l, LeaveCheck c)
        : BoundControl(s, a, f, l, std::move(c)), list_(l) {}
    QVariant value() const override {
        // Counted from 1 as in ComboBox, with 0 for no current row.
        if (def_.type == 'N') return qint64(list_->currentRow() + 1);
        return list_->currentItem() ? list_->currentItem()->text() : QString();
    }

protected:
    void show(const QVariant& v) override {
        if (def_.type == 'N') {
            list_->setCurrentRow(int(v.toLongLong()) - 1);
            return;
        }
        const auto found = list_->findItems(v.toString().trimmed(), Qt::MatchExactly);
        // Of several equal items the first is chosen; a value not in the list clears the current
        // row.
        if (found.isEmpty()) list_->setCurrentRow(-1);
        else list_->setCurrentItem(found.first());
    }

private:
    QListWidget* list_;
};

class Spinner : public BoundControl {
public:
    Spinner(Session& s, Alias& a, const QString& f, QDoubleSpinBox* b, LeaveCheck c)
        : BoundControl(s, a, f, b, std::move(c)), box_(b) {
        // Must come before the first show(), because QDoubleSpinBox rounds what it is given to its
        // decimals.
        b->setDecimals(def_.decimals);
    }
    QVariant value() const override {
        // Rounded, since a plain cast would cut a value held as 2.9999... down to 2.
        if (def_.decimals == 0) return qint64(std::llround(box_->value()));
        return box_->value();
    }

protected:
    void show(const QVariant& v) override { box_->setValue(v.toDouble()); }

private:
    QDoubleSpinBox* box_;
};

class OptionGroup : public BoundControl {
public:
    OptionGroup(Session& s, Alias& a, const QString& f, QGroupBox* g, QButtonGroup* b, LeaveCheck c)
        : BoundControl(s, a, f, g, std::move(c)), group_(b) {}
    QVariant value() const override {
        const int id = group_->checkedId();
        // Button ids start at 1, so 0 is free to mean that no option is chosen. Other fields hold
        // the caption without its shortcut mark: "&Yes" is stored as "Yes".
        if (def_.type == 'N') return qint64(id < 0 ? 0 : id);
        return id < 0 ? QString() : group_->button(id)->text().remove(QLatin1Char('&'));
    }

protected:
    void show(const QVariant& v) override {
        QAbstractButton* b = nullptr;
        if (def_.type == 'N') {
            b = group_->button(int(v.toLongLong()));
        } else {
            for (QAbstractButton* x : group_->buttons())
                if (x->text().remove(QLatin1Char('&')) == v.toString().trimmed()) b = x;
        }
        if (b) {
            b->setChecked(true);
        } else if (QAbstractButton* on = group_->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so the rule is
            // lifted for a moment to show a value that matches no option.
            group_->setExclusive(false);
            on->setChecked(false);
            group_->setExclusive(true);
        }
    }

private:
    QButtonGroup* group_;
};

class Picture : public BoundControl {
public:
    Picture(Session& s, Alias& a, const QString& f, QLabel* l) : BoundControl(s, a, f, l, {}), label_(l) {}
    // The label cannot be edited, so the value drawn is also the value read and there is nothing
    // to write back.
    QVariant value() const override { return shown_; }

protected:
    void show(const QVariant& v) override {
        QPixmap p;
        // A G field holds the image bytes themselves; in other types the text is a file name. If
        // nothing loads, the empty pixmap clears the label.
        if (def_.type == 'G') p.loadFromData(v.toByteArray());
        else if (!v.toString().trimmed().isEmpty()) p.load(v.toString().trimmed());
        label_->setPixmap(p);
    }

private:
    QLabel* label_;
};

} // namespace

// ---- the set of one form --------------------------------------------------------------

Bindings::Bindings(Session& session, QWidget* form) : QObject(form), session_(session), form_(form) {
    // This signal reports focus changes of the whole application, so onFocusChanged() also hears
    // of widgets that are not bound here.
    connect(qApp, &QApplication::focusChanged, this, &Bindings::onFocusChanged);
    if (form) form->installEventFilter(this);
}

Bindings::~Bindings() = default;

void Bindings::add(std::unique_ptr<BoundControl> c) {
    c->widget()->installEventFilter(this);
    // Draws the first value, so items, range and other widget settings have to be in place before
    // add() is called.
    c->refresh();
    controls_.push_back(std::move(c));
}

BoundControl* Bindings::binding(QWidget* w) const {
    // A null widget is owned by no control, so callers can pass QApplication::focusWidget()
    // without a test.
    for (const auto& c : controls_)
        if (c->owns(w)) return c.get();
    return nullptr;
}

QLineEdit* Bindings::textBox(const QString& objectName, const QString& source, TextBoxOptions opts) {
    const int dot = source.indexOf(QLatin1Char('.'));
    // Split at the first dot, "customer.name" gives the alias customer and the field name. The
    // test refuses text without a dot (-1) as well as ".name" (0).
    if (dot <= 0) throw StoreError(err::FieldNotFound, QStringLiteral("\"%1\" names no alias.field").arg(source));
    return textBox(objectName, session_.alias(source.left(dot)), source.mid(dot + 1), std::move(opts));
}

QLineEdit* Bindings::textBox(const QString& objectName, Alias& alias, const QString& field, TextBoxOptions opts) {
    auto* e = new QLineEdit(form_);
    e->setObjectName(objectName);
    add(std::make_unique<TextBox>(session_, alias, field, e, std::move(opts)));
    return e;
}

QPlainTextEdit* Bindings::editBox(const QString& objectName, Alias& alias, const QString& field, LeaveCheck check) {
    auto* e = new QPlainTextEdit(form_);
    e->setObjectName(objectName);
    // Otherwise Tab would be typed into the text and would not leave the control, and leaving is
    // what writes the value.
    e->setTabChangesFocus(true);
    add(std::make_unique<EditBox>(session_, alias, field, e, std::move(check)));
    return e;
}

QCheckBox* Bindings::checkBox(const QString& objectName, const QString& caption, Alias& alias,
                              const QString& field, LeaveCheck check) {
    auto* b = new QCheckBox(caption, form_);
    b->setObjectName(objectName);
    add(std::make_unique<CheckBox>(session_, alias, field, b, std::move(check)));
    return b;
}

QComboBox* Bindings::comboBox(const QString& objectName, Alias& alias, const QString& field,
                              const QStringList& items, bool editable, LeaveCheck check) {
    auto* b = new QComboBox(form_);
    b->setObjectName(objectName);
    b->setEditable(editable);
    // Added before add(), because show() looks the field's value up among them.
    b->addItems(items);
    add(std::make_unique<ComboBox>(session_, alias, field, b, std::move(check)));
    return b;
}

QListWidget* Bindings::listBox(const QString& objectName, Alias& alias, const QString& field,
                               const QStringList& items, LeaveCheck check) {
    auto* l = new QListWidget(form_);
    l->setObjectName(objectName);
    l->addItems(items);
    add(std::make_unique<ListBox>(session_, alias, field, l, std::move(check)));
    return l;
}

QDoubleSpinBox* Bindings::spinner(const QString& objectName, Alias& alias, const QString& field, double min,
                                  double max, double step, LeaveCheck check) {
    auto* b = new QDoubleSpinBox(form_);
    b->setObjectName(objectName);
    // Set before add() draws the value: QDoubleSpinBox forces values into its range, which is 0 to
    // 99.99 by default.
    b->setRange(min, max);
    b->setSingleStep(step);
    add(std::make_unique<Spinner>(session_, alias, field, b, std::move(check)));
    return b;
}

QGroupBox* Bindings::optionGroup(const QString& objectName, Alias& alias, const QString& field,
                                 const QStringList& captions, LeaveCheck check) {
    auto* g = new QGroupBox(form_);
    g->setObjectName(objectName);
    auto* layout = new QVBoxLayout(g);
    auto* buttons = new QButtonGroup(g);
    int n = 0;
    for (const QString& c : captions) {
        auto* r = new QRadioButton(c, g);
        r->setObjectName(QStringLiteral("Option%1").arg(++n));
        // The id is the option's number from 1, the value a numeric field stores.
        buttons->addButton(r, n);
        layout->addWidget(r);
    }
    add(std::make_unique<OptionGroup>(session_, alias, field, g, buttons, std::move(check)));
    return g;
}

QLabel* Bindings::picture(const QString& objectName, Alias& alias, const QString& field) {
    auto* l = new QLabel(form_);
    l->setObjectName(objectName);
    l->setScaledContents(false);
    add(std::make_unique<Picture>(session_, alias, field, l));
    return l;
}

void Bindings::refresh() {
    for (const auto& c : controls_) c->refresh();
}

bool Bindings::leave(BoundControl& c) {
    // Asked beforehand, because a successful leave() updates shown_ and the control then no longer
    // counts as modified. The signal is sent for real writes only.
    const bool changed = c.modified();
    const bool ok = c.leave(session_);
    if (ok && changed) Q_EMIT written(c.alias().name(), c.field());
    return ok;
}

void Bindings::datesChanged() {
    for (const auto& c : controls_) {
        auto* t = dynamic_cast<TextBox*>(c.get());
        // A box being typed in is left alone, so a change of date settings does not wipe out the
        // user's text.
        if (t && t->showsDates() && t->drawnWithOtherDates() && !t->edited()) t->redraw();
    }
}

bool Bindings::commit() {
    // The control with the focus has not been left yet, so its value may still be unwritten. With
    // no bound control in focus there is nothing to do and the answer is true.
    BoundControl* c = binding(QApplication::focusWidget());
    if (!c) return true;
    if (leave(*c)) return true;
    return false;
}

void Bindings::refuse(BoundControl& c) {
    // A guarded pointer, as the widget may be destroyed before the timer fires.
    QPointer<QWidget> w = c.widget();
    // Set back once the focus change in hand is over; the control moved to is not
    // "left" by this, so its own check does not run.
    QTimer::singleShot(0, this, [this, w] {
        if (!w) return;
        // focusChanged is sent while setFocus() runs, so the flag needs to cover just this call.
        restoring_ = true;
        w->setFocus(Qt::OtherFocusReason);
        // what was refused is shown selected, so that typing replaces it
        if (auto* e = qobject_cast<QLineEdit*>(w.data())) e->selectAll();
        restoring_ = false;
    });
}

void Bindings::onFocusChanged(QWidget* old, QWidget* now) {
    // Done before the returns below, so boxes are redrawn also when the focus comes back from a
    // window where the settings were changed.
    datesChanged();
    // One side is null when the application gains or loses the focus, and that leaves no control.
    if (restoring_ || !old || !now) return;
    // A message box, a look-up form or a drop-down list is another window: the
    // control has not been left.
    if (now->window() != old->window()) return;
    BoundControl* c = binding(old);
    // Moving between the parts of one control, such as two radio buttons of a group, is not
    // leaving it.
    if (!c || c->owns(now)) return;
    // Unreadable text is stopped here, before leave() could write whatever value() makes of it.
    if (auto* t = dynamic_cast<TextBox*>(c); t && !t->valid()) {
        reportInvalid(session_.ui(), c->def());
        refuse(*c);
        return;
    }
    // Once accepted, the text is redrawn in the field's format.
    if (!leave(*c)) refuse(*c);
    else if (auto* t = dynamic_cast<TextBox*>(c)) t->reshow();
}

bool Bindings::eventFilter(QObject* o, QEvent* e) {
    if (o == form_ && e->type() == QEvent::Close) {
        // what is typed in the control being edited is not lost with the form
        if (BoundControl* c = binding(QApplication::focusWidget())) leave(*c);
        // The close event goes on to the form whatever leave() answered.
        return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    auto* c = binding(qobject_cast<QWidget*>(o));
    auto* t = dynamic_cast<TextBox*>(c);
    // Keys in other controls pass untouched, so Enter still starts a new line in an edit box.
    if (!t) return false;
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
        // Enter confirms the box and moves on, as Tab does
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The sent Tab passes through this filter again and falls through to the end. The focus
        // then moves, and onFocusChanged() checks and writes the box.
        QApplication::sendEvent(t->widget(), &tab);
        return true;
    }
    if (k->key() == Qt::Key_F2 && k->modifiers() == Qt::NoModifier && t->lookup_) {
        runGuarded(session_.errors(), t->lookup_, t->field());
        // Draws what the look-up put into the alias, replacing any text typed before F2.
        t->refresh();
        return true;
    }
    return false;
}

} // namespace qv
