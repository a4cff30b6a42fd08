/*
 * Runs the modal invoicing screen, which shows one client and project at a time with their time
 * and expense rows, a suggested total and a total the operator may set. The entry at the bottom
 * opens the files, prepares an InvoicePrep and hands it to the form, which keeps a reference to it
 * and reads and changes the figures there. Typed totals travel from the boxes to InvoicePrep
 * through readRequired, and figures come back through redraw, which overwrites the boxes. A
 * handler that ends in a redraw must therefore read the boxes first, or typing not yet read is
 * lost. Closing the form triggers the write-back.
 */
#include "invoicing/hw_inv.h"

#include "data/opendata.h"
#include "invoicing/invlock.h"
#include "invoicing/pre_bill.h"
#include "platform/session.h"
#include "platform/ui/grid.h"
#include "screens/nav_btn.h"

#include <QDir>
#include <QDoubleValidator>
#include <QEvent>
#include <QHash>

#include <algorithm>
#include <QShowEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("hw_inv");

QLineEdit* box(const QString& name, bool readOnly, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

// Writes a plain decimal point and no thousands separators, so moneyOf can read the text back:
// 1234.5 shows as "1234.50".
QString money(double v) { return QString::number(v, 'f', 2); }

// Blank text converts to 0, so clearing a box means a total of zero.
double moneyOf(const QString& text) { return roundTo(text.trimmed().toDouble(), 2); }

} // namespace

// ---- the pick list --------------------------------------------------------------

CltListPicker::CltListPicker(Session& s, qint64 startRecno, QWidget* parent, const QString& table,
                             const std::function<void(Alias&)>& narrow)
    : Dialog(parent) {
    setObjectName(QStringLiteral("clt_list"));
    setWindowTitle(QStringLiteral("Clients and Projects"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // The picker has its own Alias, so scrolling the list does not move the caller's; the choice
    // is only handed over through chosen().
    list_ = std::make_unique<Alias>(s.db(), table);
    // The caller's restriction goes on before the grid is built and before the start row is
    // sought, so both work on the narrowed list.
    if (narrow) narrow(*list_);
    grdList_ = new Grid(s, *list_, this);
    grdList_->setObjectName(QStringLiteral("grdList"));
    for (const auto& [field, header] : {std::pair{"clt_code", "Client"}, std::pair{"clt_name", "Name"},
                                        std::pair{"prj_code", "Project"}, std::pair{"prj_desc", "Title"}})
        grdList_->addColumn({QLatin1String(field), {}, QLatin1String(header), 0, true});
    grdList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    cmdOK_ = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), this);
    setDefaultButton(cmdOK_);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grdList_);
    lay->addLayout(buttonRow({cmdOK_}));
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(grdList_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { accept(); });
    // Falls back to the first row when no start row is given or the given one cannot be reached,
    // for example because it was narrowed out.
    if (startRecno <= 0 || !list_->go(startRecno)) list_->goTop();
    grdList_->refresh();
    resize(620, 360);
}

CltListPicker::~CltListPicker() = default;

qint64 CltListPicker::chosen() const { return list_->recno(); }

// The grid's current row is set to the Alias's row once the dialog is shown, so the list opens on
// the start row with the keyboard in it.
void CltListPicker::showEvent(QShowEvent* e) {
    Dialog::showEvent(e);
    grdList_->syncToAlias();
    grdList_->setFocus();
}

// ---- the screen -------------------------------------------------------------------

HwInvForm::HwInvForm(Session& s, InvoicePrep& prep, QWidget* parent) : Dialog(parent), s_(s), prep_(prep) {
    setObjectName(QStringLiteral("hw_inv"));
    setWindowTitle(QStringLiteral("Quorvella Invoice Module"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));

    txtCltName_ = box(QStringLiteral("txtCltName"), true, this);
    txtProjName_ = box(QStringLiteral("txtProjName"), true, this);
    auto* names = new QHBoxLayout;
    names->addWidget(txtCltName_, 1);
    names->addWidget(txtProjName_, 1);

    grdTime_ = new Grid(s, prep_.invTime(), this);
    grdTime_->setObjectName(QStringLiteral("grdTime"));
    // widths that keep every column of both grids in view
    static const QHash<QString, int> widths{{"dep_code", 44},  {"emp_inits", 44}, {"emp_lname", 110},
                                            {"act_code", 64},  {"act_desc", 180}, {"per_end", 80},
                                            {"tim_tot", 56},   {"charge", 72},    {"wip_vat", 64}};
    // Columns are read-only unless the third argument says otherwise. In the time grid only the
    // tag column is editable; the expense grid also opens the description, month end and VAT.
    const auto col = [](const char* field, const char* header, bool ro = true) {
        GridColumn c;
        c.field = QLatin1String(field);
        c.header = QLatin1String(header);
        c.readOnly = ro;
        c.width = widths.value(c.field);
        return c;
    };
    // The order matters: redraw renames the hours heading by its position, 6 counting from 0, and
    // the tag column added afterwards lands at 9. TimeTagColumn has to agree with that.
    for (const GridColumn& c : {col("dep_code", "Dept"), col("emp_inits", "Emp"), col("emp_lname", "Name"),
                                col("act_code", "Activity"), col("act_desc", "Description"), col("per_end", "Wk End"),
                                col("tim_tot", "Hours"), col("charge", "Charge"), col("wip_vat", "VAT")})
        grdTime_->addColumn(c);
    GridColumn tagT = col("wip_tagged", " ", false);   // no header
    tagT.width = 24;
    tagT.check = [&s](const QVariant& v) { return checkTag(s, v); };
    grdTime_->addColumn(tagT);

    grdExpn_ = new Grid(s, prep_.invExpn(), this);
    grdExpn_->setObjectName(QStringLiteral("grdExpn"));
    for (const GridColumn& c : {col("dep_code", "Dept"), col("emp_inits", "Emp"), col("emp_lname", "Name"),
                                col("act_code", "Exp Code"), col("act_desc", "Description", false),
                                col("per_end", "Mth End", false), col("charge", "Charge"),
                                col("wip_vat", "VAT", false)})
        grdExpn_->addColumn(c);
    // A copy of the time grid's tag column, so both grids share the same width and check. It
    // follows eight columns here and so stands at 8, which ExpnTagColumn has to match.
    GridColumn tagX = tagT;
    grdExpn_->addColumn(tagX);
    for (Grid* g : {grdTime_, grdExpn_}) {
        const int tagColumn = g == grdTime_ ? TimeTagColumn : ExpnTagColumn;
        // A right click toggles the row's tag only when it falls on the tag column; on other
        // columns it does nothing.
        g->setContextMenu([this, g, tagColumn](const QModelIndex& index, const QPoint&) {
            if (index.column() == tagColumn) tag(g);
        });
        g->horizontalHeader()->setStretchLastSection(false);
        g->setMinimumHeight(150);
    }

    txtSuggestedValue_ = box(QStringLiteral("txtSuggestedValue"), true, this);
    txtSuggestedVat_ = box(QStringLiteral("txtSuggestedVat"), true, this);
    txtOperatorAmt_ = box(QStringLiteral("txtOperatorAmt"), false, this);
    txtOperatorVAT_ = box(QStringLiteral("txtOperatorVAT"), false, this);
    for (QLineEdit* e : {txtOperatorAmt_, txtOperatorVAT_}) {
        // Negative totals are accepted as well as positive ones, with two decimals and no exponent
        // notation. The box owns its validator.
        auto* v = new QDoubleValidator(-99999999.99, 99999999.99, 2, e);
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
    }
    for (QLineEdit* e : {txtSuggestedValue_, txtSuggestedVat_, txtOperatorAmt_, txtOperatorVAT_}) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(110);
    }
    // OpVals must follow readRequired because it works from the values held in InvoicePrep, not
    // from the box. Leaving the VAT box only stores what was typed.
    onSignal(txtOperatorAmt_, &QLineEdit::editingFinished, s.errors(), [this] {
        readRequired();
        prep_.OpVals();
    }, Module);
    onSignal(txtOperatorVAT_, &QLineEdit::editingFinished, s.errors(), [this] { readRequired(); }, Module);

    nav_ = new NavBtn(s.errors(), s.programFolder, this);
    // Each move stores the typed totals while the old record is still current; after the move,
    // redraw fills the boxes with the new record's totals. Nothing is recalculated here, so the
    // figures shown are those the move left in prep_.
    nav_->setAction(QStringLiteral("First"), [this] { readRequired(); prep_.first(); redraw(); });
    nav_->setAction(QStringLiteral("Prev"), [this] { readRequired(); prep_.prev(); redraw(); });
    nav_->setAction(QStringLiteral("Next"), [this] { readRequired(); prep_.next(); redraw(); });
    nav_->setAction(QStringLiteral("Last"), [this] { readRequired(); prep_.last(); redraw(); });

    cmdList_ = button(QStringLiteral("cmdList"), QStringLiteral("&List"), this);
    cmdPreBill_ = button(QStringLiteral("cmdPreBill"), QStringLiteral("&Pre-billing"), this);
    optAll_ = new QRadioButton(QStringLiteral("All invoices"), this);
    optAll_->setObjectName(QStringLiteral("optAll"));
    optCurrent_ = new QRadioButton(QStringLiteral("Current Client"), this);
    optCurrent_->setObjectName(QStringLiteral("optCurrent"));
    // The two choices stay disabled until Pre-billing is pressed, and choosePreBilling disables
    // them again after a run.
    optAll_->setChecked(true);
    optAll_->setEnabled(false);
    optCurrent_->setEnabled(false);
    cmdExit_ = button(QStringLiteral("cmdExit"), QStringLiteral("E&xit"), this);
    // Push buttons in a dialog are auto-default, so without this Enter in a total box could press
    // one of them.
    for (QPushButton* b : {cmdList_, cmdPreBill_, cmdExit_}) b->setAutoDefault(false);

    auto* figures = new QGridLayout;
    figures->addWidget(label(QStringLiteral("lblSuggested"), QStringLiteral("Suggested Invoice Total"), this), 0, 0);
    figures->addWidget(txtSuggestedValue_, 0, 1);
    figures->addWidget(txtSuggestedVat_, 0, 2);
    figures->addWidget(label(QStringLiteral("lblRequired"), QStringLiteral("Required Invoice Total"), this), 1, 0);
    figures->addWidget(txtOperatorAmt_, 1, 1);
    figures->addWidget(txtOperatorVAT_, 1, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addLayout(figures);
    bottom->addStretch(1);
    bottom->addWidget(nav_);
    bottom->addWidget(cmdList_);
    auto* pre = new QVBoxLayout;
    pre->addWidget(cmdPreBill_);
    pre->addWidget(optAll_);
    pre->addWidget(optCurrent_);
    bottom->addLayout(pre);
    bottom->addWidget(cmdExit_);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(names);
    lay->addWidget(label(QStringLiteral("lblTime"), QStringLiteral("Timesheets"), this));
    lay->addWidget(gridGroup(grdTime_, QString(), this), 1);
    lay->addWidget(label(QStringLiteral("lblExpn"), QStringLiteral("Expenses"), this));
    lay->addWidget(gridGroup(grdExpn_, QStringLiteral("X"), this), 1);
    lay->addLayout(bottom);

    onSignal(cmdList_, &QPushButton::clicked, s.errors(), [this](bool) { openPickList(); }, Module);
    onSignal(cmdExit_, &QPushButton::clicked, s.errors(), [this](bool) { exitScreen(); }, Module);
    onSignal(cmdPreBill_, &QPushButton::clicked, s.errors(), [this](bool) {
        optAll_->setEnabled(true);
        optCurrent_->setEnabled(true);
        optAll_->setFocus();
    }, Module);
    // Uses clicked, not toggled: "All invoices" starts out checked, and clicking an already
    // checked radio button emits clicked but no toggled.
    onSignal(optAll_, &QRadioButton::clicked, s.errors(), [this](bool) { choosePreBilling(QStringLiteral("All")); },
             Module);
    onSignal(optCurrent_, &QRadioButton::clicked, s.errors(),
             [this](bool) { choosePreBilling(QStringLiteral("One")); }, Module);

    // Opens at 900 by 600, or smaller where the parent is smaller: under an 800 by 700 parent it
    // becomes 800 by 600.
    resize(parent ? std::min(900, parent->width()) : 900, parent ? std::min(600, parent->height()) : 600);
    // Has to come last, since it ends in redraw, which uses the boxes and both grids.
    recalc();
}

// Puts a grid beside its four tag buttons. The suffix keeps the object names of the two groups
// apart (cmdTag and cmdTagX), while the handler compares the name without it and so serves both
// grids.
QWidget* HwInvForm::gridGroup(Grid* g, const QString& suffix, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(g, 1);
    auto* buttons = new QVBoxLayout;
    const struct {
        const char* name;
        const char* caption;
    } defs[] = {{"cmdTag", "&Tag"}, {"cmdAll", "&All"}, {"cmdNone", "&None"}, {"cmdInvert", "&Invert"}};
    for (const auto& d : defs) {
        QPushButton* b = button(QLatin1String(d.name) + suffix, QLatin1String(d.caption), w);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        const QString name = QLatin1String(d.name);
        onSignal(b, &QPushButton::clicked, s_.errors(), [this, g, name](bool) {
            // A cell that refuses to be left cancels the action, so tags are not changed and the
            // grid is not refreshed under an open edit.
            if (!g->leaveCell()) return;
            readRequired();
            if (name == QLatin1String("cmdTag")) tag(g);
            else if (name == QLatin1String("cmdAll")) tagAll(g, true);
            else if (name == QLatin1String("cmdNone")) tagAll(g, false);
            else invert(g);
        }, Module);
    }
    buttons->addStretch(1);
    lay->addLayout(buttons);
    return w;
}

// With no current record the boxes belong to nothing, so InvoicePrep is left untouched.
void HwInvForm::readRequired() {
    if (!prep_.hasCurrent()) return;
    prep_.OperatorAmt = moneyOf(txtOperatorAmt_->text());
    prep_.OperatorVAT = moneyOf(txtOperatorVAT_->text());
}

// Copies one way, from InvoicePrep to the widgets. Setting the text from code does not emit
// editingFinished, so this does not set off the handlers of the total boxes.
void HwInvForm::redraw() {
    txtCltName_->setText(prep_.txtCltName);
    txtProjName_->setText(prep_.txtProjName);
    txtSuggestedValue_->setText(money(prep_.SuggestedValue));
    txtSuggestedVat_->setText(money(prep_.SuggestedVat));
    txtOperatorAmt_->setText(money(prep_.OperatorAmt));
    txtOperatorVAT_->setText(money(prep_.OperatorVAT));
    grdTime_->gridModel().setColumnHeader(6, prep_.quantityHeader());
    grdTime_->refresh();
    grdExpn_->refresh();
}

void HwInvForm::recalc() {
    prep_.recalculate();
    redraw();
}

// Flips the current row between "+" and untagged. The row number is noted first and sought again
// afterwards, so the cursor returns to the same row wherever the recalculation left the Alias.
void HwInvForm::tag(Grid* g) {
    Alias& a = g->alias();
    if (a.eof()) return;
    const qint64 at = a.recno();
    a.replace(QStringLiteral("wip_tagged"),
              a.text(QStringLiteral("wip_tagged")) == QLatin1String("+") ? QString() : QStringLiteral("+"));
    recalc();
    if (a.go(at)) g->syncToAlias();
}

// Sets or clears the tags with one UPDATE on the grid's table, limited to the current client and
// project so that other projects keep theirs. The commit comes before recalc, so the totals are
// worked out from the finished change.
void HwInvForm::tagAll(Grid* g, bool on) {
    Alias& a = g->alias();
    if (!prep_.hasCurrent()) return;
    Database& db = s_.db();
    WriteTransaction tx(db, Role::Temp);
    db.exec(QStringLiteral("UPDATE %1 SET wip_tagged = ? WHERE clt_code = ? AND prj_code = ?")
                .arg(db.qualified(a.table())),
            {on ? QStringLiteral("+") : QString(QLatin1String("")),
             prep_.cltList().value(QStringLiteral("clt_code")), prep_.cltList().value(QStringLiteral("prj_code"))});
    tx.commit();
    recalc();
}

// Same scope as tagAll, but each row is flipped: "+", untagged, "+" becomes untagged, "+",
// untagged. A null tag is not equal to '+', so it takes the ELSE branch and becomes tagged.
void HwInvForm::invert(Grid* g) {
    Alias& a = g->alias();
    if (!prep_.hasCurrent()) return;
    const qint64 at = a.recno();
    Database& db = s_.db();
    WriteTransaction tx(db, Role::Temp);
    db.exec(QStringLiteral("UPDATE %1 SET wip_tagged = CASE WHEN wip_tagged = '+' THEN '' ELSE '+' END "
                           "WHERE clt_code = ? AND prj_code = ?")
                .arg(db.qualified(a.table())),
            {prep_.cltList().value(QStringLiteral("clt_code")), prep_.cltList().value(QStringLiteral("prj_code"))});
    tx.commit();
    recalc();
    // The row number is tested because an empty grid may have no row to return to.
    if (at > 0 && a.go(at)) g->syncToAlias();
}

// The totals are stored and passed through OpVals while the old record is still current. The
// dialog's result is not consulted: the row the list stands on is taken however the picker closes.
void HwInvForm::openPickList() {
    readRequired();
    prep_.OpVals();
    CltListPicker picker(s_, prep_.firstOfClient(), this);
    s_.ui().execDialog(picker);
    prep_.goTo(picker.chosen());
    recalc();
}

// Runs pre-billing for "All" or "One" and then puts the buttons back to their resting state. The
// typed totals are read first because the closing recalc redraws the boxes.
void HwInvForm::choosePreBilling(const QString& which) {
    readRequired();
    pre_bill(s_, which);
    optAll_->setEnabled(false);
    optCurrent_->setEnabled(false);
    grdTime_->setFocus();
    recalc();
}

void HwInvForm::exitScreen() {
    // If either grid refuses to leave its cell the screen stays open and nothing below runs. Past
    // this point, accept() leads to done(), which does the write-back.
    if (!grdTime_->leaveCell() || !grdExpn_->leaveCell()) return;
    readRequired();
    prep_.OpVals();
    dropInvoiceLock(s_);
    accept();
}

void HwInvForm::done(int r) {
    if (!closing_) {
        // Set before the write-back, so that a second call does not repeat it and a window
        // activation during it, such as after a message box closes, does not start a recalculation
        // in event().
        closing_ = true;
        // the write-back runs however the screen is closed; a failure is reported by the
        // handler in force and leaves the files as the opening left them
        runGuarded(s_.errors(), [this] { prep_.Down_Load(); }, Module);
    }
    Dialog::done(r);
}

// Recalculates whenever the window becomes active again, so changes made meanwhile in another
// window show up. It is skipped while a cell is being edited, since the refresh would disturb the
// open editor, and once closing has begun. The event still goes on to the base class.
bool HwInvForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && !closing_ && !grdTime_->cellEditor() && !grdExpn_->cellEditor())
        runGuarded(s_.errors(), [this] { recalc(); }, Module);
    return Dialog::event(e);
}

// ---- the entry ----------------------------------------------------------------------

void qvl_inv(Session& s, QWidget* parent) {
    OpenFile(s, InvPri);
    OpenFile(s, InvSec);
    OpenInvoice(s);
    InvoicePrep prep(s);
    prep.UpdateFiles();
    if (!prep.unfit().isEmpty())
        s.ui().messageBox(prep.unfitMessage(), Buttons::Ok, Icon::Exclamation, Button::Ok,
                          QStringLiteral("Quorvella Invoice Module"));
    HwInvForm form(s, prep, parent);
    s.ui().execDialog(form);
    prep.Down_Load();   // when the dialog was never closed (a scripted run)
}

} // namespace qv
