/*
 * Runs an administration screen over one table: a sortable list, a page of bound controls, and the
 * entry of new codes. The table comes from selectedTable(), and redraw() brings the list, the
 * bindings and the derived screen's own controls up to date after a change. Code entry goes
 * through the CodeEntry that codeEntry() makes on demand; its stateChanged callback locks and
 * unlocks the controls through setEntryLocks. A derived screen calls bindCodeBox before
 * useCodeEntry, because the key filter is installed on the code box that exists at that moment.
 */
#include "screens/adm_form.h"

#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "screens/codeentry.h"
#include "screens/confirm_new.h"
#include "screens/nav_btn.h"

#include <QDir>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

AdmForm::AdmForm(Session& s, QWidget* parent)
    : Dialog(parent), s_(s), bindings_(std::make_unique<Bindings>(s, this)) {
    setObjectName(QStringLiteral("adm_form"));
    setWindowTitle(QStringLiteral("Admin"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    pgfAdmin_ = pageFrame(QStringLiteral("pgfAdmin"), {QStringLiteral("Summary"), QStringLiteral("Details")}, this);
    summaryLayout_ = new QVBoxLayout(page(pgfAdmin_, 1));

    QWidget* details = page(pgfAdmin_, 2);
    auto* detailsLayout = new QVBoxLayout(details);
    auto* rows = new QWidget(details);
    detailsRows_ = std::make_unique<FormRows>(rows);
    txtCode_ = new QLineEdit(details);
    txtCode_->setObjectName(QStringLiteral("Text1"));
    txtCode_->setEnabled(false);
    lblCode_ = label(QStringLiteral("lblCode"), QStringLiteral("Code"), details);
    lblCode_->setBuddy(txtCode_);
    detailsRows_->layout()->addRow(lblCode_, txtCode_);
    detailsLayout->addWidget(rows);
    nav_ = new NavBtn(s.errors(), s.programFolder, details);
    // Both callbacks look things up when they are called, because no table is set yet while the
    // constructor runs.
    nav_->setTable([this] { return selectedTable(); });
    nav_->setRedraw([this] { redraw(); });
    confirm_ = new ConfirmNew(s.programFolder, details);
    confirm_->setCodeBox(txtCode_);
    auto* navRow = new QHBoxLayout;
    navRow->addWidget(nav_);
    navRow->addStretch();
    navRow->addWidget(confirm_);
    detailsLayout->addLayout(navRow);
    detailsLayout->addStretch();

    cmdNew_ = button(QStringLiteral("cmdNew"), QStringLiteral("&New"), this);
    cmdNext_ = button(QStringLiteral("cmdNext"), QStringLiteral("Next"), this);
    cmdDelete_ = button(QStringLiteral("cmdDelete"), QStringLiteral("De&lete"), this);
    cmdOK_ = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), this);
    // Without this, QDialog would let Enter in a text box press one of these buttons.
    for (QPushButton* b : {cmdNew_, cmdNext_, cmdDelete_, cmdOK_}) b->setAutoDefault(false);
    // The closing button releases the screen; derived screens add their own work first.
    onSignal(cmdOK_, &QPushButton::clicked, s.errors(), [this](bool) { closeScreen(); }, QStringLiteral("adm_form"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgfAdmin_);
    buttonRow_ = buttonRow({cmdNew_, cmdNext_, cmdDelete_, cmdOK_});
    layout->addLayout(buttonRow_);
    resize(520, 400);
}

// Defined here because the unique_ptr members point to types the header only declares, and
// deleting them needs the full types.
AdmForm::~AdmForm() = default;

QWidget* AdmForm::detailsPage() const { return page(pgfAdmin_, 2); }

void AdmForm::setSummarySource(Alias& table, const QString& field1, const QString& field2) {
    // A second call replaces the grid. Its connections go with it, as the header is part of the
    // grid and the grid is the context object of the written handler.
    delete grid_;
    field1_ = field1;
    field2_ = field2;
    grid_ = new Grid(s_, table, page(pgfAdmin_, 1));
    grid_->setObjectName(QStringLiteral("grdSummary"));
    grid_->addColumn({field1, {}, header1_, 0, true});
    grid_->addColumn({field2, {}, header2_, 0, true});
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->horizontalHeader()->setSectionsClickable(true);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Header sections count from 0 and index orders from 1, so a click on the second column
        // sorts by order 2.
        runGuarded(s_.errors(), [&] { sortBy(section + 1); }, objectName());
    });
    summaryLayout_->addWidget(grid_);
    // A table chosen earlier, by setTable or by a first summary source, is kept.
    if (table_.isEmpty()) table_ = table.name();
    // a field written on the Details page shows in the list at once (a new code's name)
    connect(bindings_.get(), &Bindings::written, grid_, [this](const QString& alias) {
        if (grid_ && alias == grid_->alias().name()) grid_->gridModel().refresh(false);
    });
}

void AdmForm::setSummaryHeaders(const QString& header1, const QString& header2) {
    header1_ = header1;
    header2_ = header2;
    // The headings are handed over when the columns are added, so an existing grid has to be
    // rebuilt to show new ones.
    if (grid_) setSummarySource(grid_->alias(), field1_, field2_);
}

// Falls back to the grid's table when the chosen alias is not open, and gives null when there is
// no grid either.
Alias* AdmForm::selectedTable() const {
    if (!table_.isEmpty() && s_.hasAlias(table_)) return &s_.alias(table_);
    return grid_ ? &grid_->alias() : nullptr;
}

void AdmForm::sortBy(int order) {
    // The grid's own table is sorted even when setTable names another one.
    Alias* a = grid_ ? &grid_->alias() : selectedTable();
    if (!a) return;
    a->setOrder(order);
    a->goTop();
    redraw();
}

void AdmForm::redraw() {
    if (grid_) grid_->refresh();
    bindings_->refresh();
    refreshed();
}

// The rules are kept by pointer, so they must outlive their use by the screen. Call this once, as
// each call connects New and Delete again.
void AdmForm::useCodeEntry(CodeRules& rules) {
    rules_ = &rules;
    entry_.reset();
    txtCode_->installEventFilter(this);
    const QString module = objectName();
    onSignal(cmdNew_, &QPushButton::clicked, s_.errors(), [this](bool) { startNew(); }, module);
    onSignal(cmdDelete_, &QPushButton::clicked, s_.errors(), [this](bool) { deleteRow(); }, module);
}

CodeEntry* AdmForm::codeEntry() {
    if (!rules_) return nullptr;
    Alias* table = selectedTable();
    if (!table) return nullptr;
    if (!entry_ || &entry_->alias() != table) {
        // An entry in progress is kept although the selected table has changed, so that it is
        // finished or abandoned on the table where it began.
        if (entry_ && entry_->entering()) return entry_.get();
        entry_ = std::make_unique<CodeEntry>(s_, *table, *rules_);
        entry_->stateChanged = [this] { setEntryLocks(entry_->entering()); };
    }
    return entry_.get();
}

void AdmForm::startNew() {
    CodeEntry* e = codeEntry();
    if (!e || e->entering()) return;
    e->begin();
    // Tab indexes count from 0 while page() counts from 1, so this is the Details page. The focus
    // is set last, because a disabled box cannot take it.
    pgfAdmin_->setCurrentIndex(1);
    redraw();
    txtCode_->setFocus(Qt::OtherFocusReason);
}

void AdmForm::enterCode() {
    CodeEntry* e = codeEntry();
    if (!e || !e->entering()) return;
    const CodeEntry::Result r = e->commit(txtCode_->text());
    // An ignored commit leaves the typed text and the focus as they are.
    if (r == CodeEntry::Result::Ignored) return;
    redraw();
    if (r == CodeEntry::Result::Refused) {
        // Cleared after the redraw, which would otherwise fill the bound box again from the table.
        txtCode_->clear();
        txtCode_->setFocus(Qt::OtherFocusReason);
    }
}

void AdmForm::escapeCode() {
    CodeEntry* e = codeEntry();
    if (!e || !e->entering()) return;
    const QString typed = txtCode_->text();
    e->abandon(typed);
    // Cleared before the redraw, so that a bound box ends up showing the table's current value.
    txtCode_->clear();
    redraw();
    if (e->entering()) txtCode_->setFocus(Qt::OtherFocusReason);
}

void AdmForm::deleteRow() {
    CodeEntry* e = codeEntry();
    if (!e || e->entering()) return;
    e->remove();
    redraw();
    // With Summary in front the focus stays in the list; on Details it goes to the first data
    // control.
    if (pgfAdmin_->currentIndex() == 0) {
        if (grid_) grid_->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* w = firstDataBox()) {
        w->setFocus(Qt::OtherFocusReason);
    }
}

void AdmForm::closeScreen() {
    CodeEntry* e = codeEntry();
    // Without code entry there is no row to drop, so closing() runs.
    if (!e || !e->close()) closing();
    accept();
}

// Esc and the window's close button arrive here through QDialog's reject, without passing
// closeScreen.
void AdmForm::done(int result) {
    // However the screen closes, a row whose code was never tested is not left behind.
    if (entry_ && entry_->entering()) runGuarded(s_.errors(), [this] { entry_->close(); }, objectName());
    Dialog::done(result);
}

// Acts only during code entry. The keys are consumed, since QDialog would otherwise take Esc as a
// request to close the screen.
bool AdmForm::eventFilter(QObject* o, QEvent* e) {
    if (o == txtCode_ && e->type() == QEvent::KeyPress && entry_ && entry_->entering()) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            runGuarded(s_.errors(), [&] { key == Qt::Key_Escape ? escapeCode() : enterCode(); }, objectName());
            return true;
        }
    }
    return Dialog::eventFilter(o, e);
}

// The code box, the navigation and the confirm pair are left out because setEntryLocks treats them
// separately. Other kinds of control, such as a derived screen's push buttons, are not collected
// and so stay enabled during code entry.
QList<QWidget*> AdmForm::dataControls() const {
    QList<QWidget*> out;
    for (QWidget* w : detailsPage()->findChildren<QWidget*>()) {
        if (w == txtCode_ || nav_->isAncestorOf(w) || confirm_->isAncestorOf(w)) continue;
        // the line edits inside lists and spinners go with their control
        if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w))
            out << w;
    }
    return out;
}

// A text box wins over controls that come before it: with a check box followed by a line edit, the
// line edit is chosen. The order is that of the child widgets, not their position on the page.
QWidget* AdmForm::firstDataBox() const {
    const QList<QWidget*> controls = dataControls();
    for (QWidget* w : controls)
        if (qobject_cast<QLineEdit*>(w)) return w;
    return controls.isEmpty() ? nullptr : controls.first();
}

// OK is not locked, so the screen can be closed in the middle of an entry. Unlocking enables every
// data control, so a derived screen that keeps some disabled has to disable them again in
// entryEnded(); the focus is chosen after that.
void AdmForm::setEntryLocks(bool entering) {
    for (QWidget* w : dataControls()) w->setEnabled(!entering);
    nav_->setButtonsEnabled(!entering);
    for (QPushButton* b : {cmdNew_, cmdNext_, cmdDelete_}) b->setEnabled(!entering);
    if (grid_) grid_->setEnabled(!entering);
    txtCode_->setEnabled(entering);
    confirm_->showPair(entering);
    if (entering) return;
    entryEnded();
    if (QWidget* w = firstDataBox()) w->setFocus(Qt::OtherFocusReason);
}

void AdmForm::bindCodeBox(const QString& alias, const QString& field) {
    if (!s_.hasAlias(alias)) return;
    TextBoxOptions opts;
    opts.format.upper = true;
    QLineEdit* bound = bindings_->textBox(QStringLiteral("Text1"), s_.alias(alias), field, opts);
    bound->setParent(detailsPage());
    bound->setEnabled(false);
    // replaceWidget hands back the old layout item, which the caller must delete; the old box is a
    // separate object and is deleted next. The label and confirm_ still point to that box and are
    // therefore given the new one.
    delete detailsRows_->layout()->replaceWidget(txtCode_, bound);
    delete txtCode_;
    txtCode_ = bound;
    lblCode_->setBuddy(bound);
    confirm_->setCodeBox(bound);
}

void AdmForm::addDetailsRow(const QString& caption, QWidget* control) {
    // Being under the Details page is what lets dataControls find the control and lock it.
    control->setParent(detailsPage());
    detailsRows_->addRow(caption, control);
}

void AdmForm::insertButton(QPushButton* b, QPushButton* before) {
    const int at = buttonRow_->indexOf(before);
    // If the other button is not in the row, indexOf gives -1 and the new one goes to the end.
    buttonRow_->insertWidget(at < 0 ? buttonRow_->count() : at, b);
}

void AdmForm::showEvent(QShowEvent* e) {
    Dialog::showEvent(e);
    // Centres the screen on the parent's window: at 520 by 400 its own centre is (259, 199), so a
    // parent centre of (800, 500) puts the top left corner at (541, 301).
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    runGuarded(s_.errors(), [this] {
        // This runs at every show, so activated() must bear being repeated. The grid and the
        // bindings are not re-read here; an activated() that changes the row has to call redraw()
        // itself.
        activated();
        refreshed();
    }, objectName());
}

} // namespace qv
