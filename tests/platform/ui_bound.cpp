// Bound controls on a real form (offscreen): writing when left, refusing checks,
// buffering, formats and masks, and the choice controls.
#include "platform/ui/bound.h"
#include "platform/ui/fieldformat.h"

#include "support/uifixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace qv;

namespace {

// Tests put their bound controls first and call finish() last, which adds the OK button and shows
// the form. Until then other is null and cannot be a place to leave to.
struct BoundFixture : test::UiFixture {
    Bindings* bind = nullptr;
    QPushButton* other = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        // The rows are there before any control is bound, so boxes start on a real one, E0001.
        addRows(2);
        bind = new Bindings(session, &form);
    }
    // The button has no binding, so moving the focus to it leaves a bound control without
    // involving another.
    void finish() {
        other = new QPushButton("OK", &form);
        other->setObjectName("cmdOK");
        layout->addWidget(other);
        showForm();
    }
    // Returns the widget with its own type, so a control can be made, laid out and kept in one
    // line.
    template <typename W>
    W* put(W* w) {
        layout->addWidget(w);
        return w;
    }
    // The events are run before returning, so that work queued by the change of focus, such as
    // sending it back after a refusal, is done when the test looks.
    void leaveTo(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

TEST_F(BoundFixture, TextBoxWritesOnLeavingAndNotBefore) {
    QLineEdit* name = put(bind->textBox("txtName", "employee.emp_name"));
    finish();
    EXPECT_EQ(name->text(), "Name 1");
    name->setFocus();
    // Focus set without a reason is not a Tab into the box, so the old text is selected by hand
    // for the typing to replace it.
    name->selectAll();
    QTest::keyClicks(name, "Jones");
    // Typing alone must leave the table as it was; the write comes with the loss of focus.
    EXPECT_EQ(stored("E0001", "emp_name").toString(), "Name 1");
    leaveTo(other);
    EXPECT_EQ(stored("E0001", "emp_name").toString(), "Jones");
    // The alias the controls work on has to agree with the table.
    EXPECT_EQ(staff->value("emp_name").toString(), "Jones");

    // Enter confirms the box and moves on, writing it.
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Smith");
    QTest::keyClick(name, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(name->hasFocus());
    EXPECT_EQ(stored("E0001", "emp_name").toString(), "Smith");
}

// A refusal sends the focus back and keeps the typed text for correction, with nothing stored.
TEST_F(BoundFixture, RefusingCheckKeepsFocusAndValue) {
    int checks = 0;
    bool accept = false;
    TextBoxOptions o;
    o.format.upper = true;
    // The check is given the value as it would be stored, already in upper case although zz was
    // typed. accept is captured by reference, so the test can change the answer later.
    o.check = [&](const QVariant& v) {
        ++checks;
        EXPECT_EQ(v.toString(), "ZZ");
        return accept;
    };
    QLineEdit* dep = put(bind->textBox("txtDepCode", *staff, "dep_code", o));
    QLineEdit* name = put(bind->textBox("txtName", *staff, "emp_name"));
    finish();
    dep->setFocus();
    QTest::keyClicks(dep, "zz");
    EXPECT_EQ(dep->text(), "ZZ");
    leaveTo(name);
    // One attempt to leave means one check, even though the focus goes out and comes back.
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(dep->hasFocus());
    EXPECT_EQ(dep->text(), "ZZ");
    EXPECT_EQ(stored("E0001", "dep_code").toString(), "");
    // the control moved to and back from is not checked or written
    EXPECT_EQ(stored("E0001", "emp_name").toString(), "Name 1");

    accept = true;
    // The same text is checked again on the second attempt: an earlier refusal is not remembered.
    leaveTo(name);
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(stored("E0001", "dep_code").toString(), "ZZ");
}

TEST_F(BoundFixture, BufferedAliasWaitsForTheExplicitSave) {
    QLineEdit* name = put(bind->textBox("txtName", *staff, "emp_name"));
    finish();
    staff->setBuffering(true);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Buffered");
    // The box still has the focus, so no leaving has written it. commit() has to pass its text to
    // the alias, which keeps it in the buffer.
    EXPECT_TRUE(bind->commit());   // what a Save button does before storing
    EXPECT_TRUE(staff->modified());
    EXPECT_EQ(stored("E0001", "emp_name").toString(), "Name 1");
    staff->tableUpdate();
    EXPECT_EQ(stored("E0001", "emp_name").toString(), "Buffered");

    QTest::keyClicks(name, "X");
    // Leaving hands the extra X to the buffer alone, so the revert can drop it and the refreshed
    // box shows the saved name again.
    leaveTo(other);
    staff->tableRevert();
    bind->refresh();
    EXPECT_EQ(name->text(), "Buffered");
}

TEST_F(BoundFixture, RefreshShowsTheCurrentRow) {
    QLineEdit* code = put(bind->textBox("txtCode", *staff, "emp_code"));
    QLineEdit* rate = put(bind->textBox("txtRate", *staff, "emp_rate"));
    finish();
    EXPECT_EQ(rate->text(), "11.00");
    // The test moves the alias and then calls refresh() to have the boxes show the new row.
    staff->skip();
    bind->refresh();
    EXPECT_EQ(code->text(), "E0002");
    EXPECT_EQ(rate->text(), "12.00");
    staff->skip();   // eof: empty values
    bind->refresh();
    EXPECT_EQ(code->text(), "");
}

TEST_F(BoundFixture, WidthMaskAndUpperCase) {
    TextBoxOptions upper;
    upper.format.upper = true;
    QLineEdit* code = put(bind->textBox("txtCode", *staff, "emp_code", upper));
    TextBoxOptions hours;
    hours.format.inputMask = "999";
    QLineEdit* h = put(bind->textBox("txtHours", *staff, "emp_hours", hours));
    QLineEdit* start = put(bind->textBox("txtStart", *staff, "emp_start"));
    finish();
    // The limit comes from the field's width, as no option sets it.
    EXPECT_EQ(code->maxLength(), 8);
    code->setFocus();
    code->clear();
    // Eleven letters are typed for eight places. The last three are dropped, and a full box does
    // not pass the focus on.
    QTest::keyClicks(code, "abcdefghijk");   // typed full: stays, takes no more
    EXPECT_EQ(code->text(), "ABCDEFGH");
    EXPECT_TRUE(code->hasFocus());

    h->setFocus();
    h->clear();
    QTest::keyClicks(h, "4x5");
    // The mask takes digits alone, so the x is left out and the 5 still goes in.
    EXPECT_EQ(h->text(), "45");
    leaveTo(start);
    // Moving on from the code box has stored its new text, so the row is now looked up as ABCDEFGH
    // and no longer as E0001.
    EXPECT_EQ(stored("ABCDEFGH", "emp_hours").toLongLong(), 45);

    // A date box puts its separators in; a date that is not one is refused with a message.
    QTest::keyClicks(start, "010326");
    // Six digits are typed and the slashes are filled in. The order is day, month, year, so this
    // is stored as 1 March 2026.
    EXPECT_EQ(start->text(), "01/03/26");
    leaveTo(code);
    EXPECT_EQ(stored("ABCDEFGH", "emp_start").toDate(), QDate(2026, 3, 1));
    start->setFocus();
    start->clear();
    QTest::keyClicks(start, "310226");
    // The typed date is 31 February. The message appears while the box is being left, so the
    // expected answer has to be set up before that.
    ui.expect("Invalid date", Button::Ok, QString("Quorvella"), Icon::Exclamation);
    leaveTo(code);
    EXPECT_TRUE(start->hasFocus());
    // The refused date has not replaced the one stored earlier.
    EXPECT_EQ(stored("ABCDEFGH", "emp_start").toDate(), QDate(2026, 3, 1));
}

TEST_F(BoundFixture, BoxesFitTheirFieldAndNumbersShowInTheirFormatOnceLeft) {
    QLineEdit* code = put(bind->textBox("txtCode", *staff, "emp_code"));     // C 8
    QLineEdit* dept = put(bind->textBox("txtDept", *staff, "dep_code"));     // C 6
    QLineEdit* name = put(bind->textBox("txtName", *staff, "emp_name"));     // C 20
    QLineEdit* rate = put(bind->textBox("txtRate", *staff, "emp_rate"));     // N 8.2
    QLineEdit* hours = put(bind->textBox("txtHours", *staff, "emp_hours"));  // N 3
    finish();
    // a box grows with its field's width, and shows its widest value whole
    EXPECT_LT(dept->width(), code->width());
    EXPECT_LT(code->width(), name->width());
    EXPECT_LT(hours->width(), rate->width());
    EXPECT_GE(name->width(), name->fontMetrics().averageCharWidth() * 20);
    // The sample has nine characters, one more than the field's width of eight, so the box needs
    // room for a sign as well.
    EXPECT_GE(rate->width(), rate->fontMetrics().horizontalAdvance("-99999.99"));
    // past the cap a box scrolls rather than filling the screen
    TableDef wide{"wide", {{"w_text", 'C', 200, 0}}};
    session.db().createTable(Role::Data, wide);
    Alias& w = session.openAlias("wide");
    QLineEdit* big = put(bind->textBox("txtWide", w, "w_text"));
    // The cap limits what is seen, not what can be typed: the box is narrower than 60 average
    // characters and still takes 200.
    EXPECT_LT(big->width(), big->fontMetrics().averageCharWidth() * 60);
    EXPECT_EQ(big->maxLength(), 200);

    // Tab into a box selects its value: typing replaces it
    name->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(name->selectedText(), "Name 1");
    rate->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(rate->selectedText(), "11.00");
    // The Tab has selected 11.00, so typing replaces it, and leaving turns 40 into 40.00.
    QTest::keyClicks(rate, "40");
    leaveTo(other);
    EXPECT_DOUBLE_EQ(stored("E0001", "emp_rate").toDouble(), 40);
    EXPECT_EQ(rate->text(), "40.00");
    // typed as stored already ("40" for 40.00): shown in the format too
    rate->setFocus(Qt::TabFocusReason);
    // The number does not change this time, so the text has to be put in its format even when
    // there is nothing new to store.
    QTest::keyClicks(rate, "40");
    leaveTo(other);
    EXPECT_EQ(rate->text(), "40.00");
}

TEST(MaskValidator, SystemMasks) {
    // The cases show the mask letters at work: ! raises case, A takes letters, N letters and
    // digits, 9 digits. A separator is filled in when left out, a second one is refused, and
    // unfinished text such as "-12." passes because it is judged while being typed.
    const struct {
        const char* mask;
        bool upper;
        const char* typed;
        QValidator::State state;
        const char* result;
    } cases[] = {
        {"!!!!", false, "ab1", QValidator::Acceptable, "AB1"},
        {"AAA", false, "ab1", QValidator::Invalid, ""},
        {"NNN", false, "a1b", QValidator::Acceptable, "a1b"},
        {"99/99/99", false, "0103", QValidator::Acceptable, "01/03"},
        {"99/99/99", false, "01/03/26", QValidator::Acceptable, "01/03/26"},
        {"99/99/99", false, "01/03/261", QValidator::Invalid, ""},
        {"999.99", false, "123.45", QValidator::Acceptable, "123.45"},
        {"999.99", false, "1234", QValidator::Invalid, ""},
        {"999.99", false, "1.234", QValidator::Invalid, ""},
        {"999.99", false, "-12.", QValidator::Acceptable, "-12."},
        {"999", false, "1.5", QValidator::Invalid, ""},
        {"", true, "abc", QValidator::Acceptable, "ABC"},
    };
    for (const auto& c : cases) {
        MaskValidator v(c.mask, c.upper, 0);
        // validate() may rewrite both arguments, as when 0103 becomes 01/03, so it gets a copy of
        // the text, with the cursor at the end as after typing.
        QString in = c.typed;
        int pos = in.size();
        EXPECT_EQ(v.validate(in, pos), c.state) << c.mask << " " << c.typed;
        // For refused text the result is not compared; the state alone counts.
        if (c.state == QValidator::Acceptable) {
            EXPECT_EQ(in, c.result) << c.mask << " " << c.typed;
        }
    }
}

// Changes each control from code and then leaves it, since it is the leaving that writes the
// value.
TEST_F(BoundFixture, ChoiceControlsWriteTheirValueWhenLeft) {
    QCheckBox* admin = put(bind->checkBox("chkAdmin", "Administrator", *staff, "emp_admin"));
    QGroupBox* kind = put(bind->optionGroup("opgKind", *staff, "emp_kind", {"Staff", "Contractor"}));
    QComboBox* dep = put(bind->comboBox("cboDepCode", *staff, "dep_code", {"ADMIN", "SALES"}));
    QListWidget* name = put(bind->listBox("lstName", *staff, "emp_name", {"Name 1", "Other"}));
    QDoubleSpinBox* rate = put(bind->spinner("spnRate", *staff, "emp_rate", 0, 999));
    QPlainTextEdit* notes = put(bind->editBox("edtNotes", *staff, "emp_notes"));
    finish();
    EXPECT_FALSE(admin->isChecked());
    EXPECT_EQ(name->currentItem()->text(), "Name 1");
    // dep_code is empty and not among the items, so nothing is chosen; the first item must not be
    // taken in its place.
    EXPECT_EQ(dep->currentIndex(), -1);
    EXPECT_EQ(rate->value(), 11.0);

    // The control needs the focus before the edit, or there would be no leaving to trigger the
    // write.
    const auto change = [&](QWidget* w, const std::function<void()>& edit) {
        w->setFocus();
        edit();
        leaveTo(other);
    };
    change(admin, [&] { admin->setChecked(true); });
    change(kind, [&] { kind->findChild<QRadioButton*>("Option2")->setChecked(true); });
    change(dep, [&] { dep->setCurrentIndex(1); });
    change(name, [&] { name->setCurrentRow(1); });
    change(rate, [&] { rate->setValue(42.5); });
    change(notes, [&] { notes->setPlainText("Long text"); });
    EXPECT_TRUE(stored("E0001", "emp_admin").toBool());
    // An option group stores the number of the chosen button, counted from 1: Contractor is the
    // second, so 2.
    EXPECT_EQ(stored("E0001", "emp_kind").toLongLong(), 2);
    EXPECT_EQ(stored("E0001", "dep_code").toString(), "SALES");
    EXPECT_EQ(stored("E0001", "emp_name").toString(), "Other");
    EXPECT_DOUBLE_EQ(stored("E0001", "emp_rate").toDouble(), 42.5);
    EXPECT_EQ(stored("E0001", "emp_notes").toString(), "Long text");

    staff->skip();
    bind->refresh();
    EXPECT_FALSE(admin->isChecked());
    // The choice made on the first row must not stay on screen for the second.
    EXPECT_EQ(kind->findChild<QRadioButton*>("Option2")->isChecked(), false);
    EXPECT_EQ(name->currentRow(), -1);   // "Name 2" is not among the items
}

TEST_F(BoundFixture, ClosingTheFormKeepsWhatWasTyped) {
    QLineEdit* name = put(bind->textBox("txtName", *staff, "emp_name"));
    finish();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Closed");
    // The box has the focus up to here and is not left first, so closing has to write its text
    // itself.
    form.close();
    EXPECT_EQ(stored("E0001", "emp_name").toString(), "Closed");
}

} // namespace
