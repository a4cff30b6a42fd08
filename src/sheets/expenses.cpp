/*
 * Builds the expense entry window and keeps its header, grid, buttons and totals in step with one
 * employee and one period. The constructor only makes the widgets; start() must follow, as it
 * finds the period, adds the columns and shows the first sheet. After that, typing or looking up
 * an employee or period ends by storing CurrentEmployee or CurrentPeriod and calling new_view.
 * That hands the pair to the ExpenseSheet, whose state then decides the buttons and the colour of
 * the lines. expenses() is the way in and reuses a window that is already open.
 */
#include "sheets/expenses.h"

#include "platform/session.h"
#include "platform/ui/fieldformat.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "screens/finder.h"
#include "sheets/authorise.h"
#include "sheets/sheetscreen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("expenses");
const QColor Blue(0, 0, 255), Black(0, 0, 0);

// wide enough for the digits of its mask
QLineEdit* amountBox(const QString& name, int digits, QWidget* parent) {
    QLineEdit* box = totalBox(name, parent);
    // The three extra characters are the decimal point and the two decimals that showTotals
    // writes: for 6 digits the box measures nine 9s, enough for 123456.78, plus 16 pixels.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(digits + 3, QLatin1Char('9'))) + 16);
    return box;
}

} // namespace

// The grid gets no columns here, because which ones it has depends on the configuration that
// buildColumns reads later.
frmExpenses::frmExpenses(Session& s, QWidget* parent) : QWidget(parent), s_(s), sheet_(s) {
    setObjectName(QStringLiteral("frmExpenses"));
    setWindowTitle(QStringLiteral("Expense Entry Form"));

    txtEmpCode = employeeBox(s_, this);
    lblEmpName = label(QStringLiteral("lblEmpName"), {}, this);
    txtMonthDate = new QLineEdit(this);
    txtMonthDate->setObjectName(QStringLiteral("txtMonthDate"));
    applyFormat(*txtMonthDate, FieldDef{QStringLiteral("exp_medate"), 'D', 8, 0}, {}, s_.dates);
    txtMonthDate->setStatusTip(
        QStringLiteral("Enter the period start / end date. Press F2 or double click to list valid dates."));
    QLabel* lblPeriod = label(QStringLiteral("lblMonthDate"), QStringLiteral("Expenses for Period Ending"), this);
    lblPeriod->setBuddy(txtMonthDate);
    // The window sees the events of both boxes before they do, which lets eventFilter catch
    // look-up gestures and the moment a box is left.
    for (QLineEdit* box : {txtEmpCode, txtMonthDate}) box->installEventFilter(this);

    auto* header = new QHBoxLayout;
    header->addWidget(txtEmpCode);
    header->addWidget(lblEmpName, 1);
    header->addWidget(lblPeriod);
    header->addWidget(txtMonthDate);

    // The grid works on the same expn_sec alias that showCurrentClient and the cell handlers read,
    // so the alias's position is shared: code that moves it must leave it on the line the user is
    // on.
    grdExpnsheets = new Grid(s_, s_.alias(QStringLiteral("expn_sec")), this);
    grdExpnsheets->setObjectName(QStringLiteral("grdExpnsheets"));

    txtNet = amountBox(QStringLiteral("txtNet"), 6, this);
    txtVat = amountBox(QStringLiteral("txtVat"), 5, this);
    txtGross = amountBox(QStringLiteral("txtGross"), 6, this);
    auto* totalsRow = new QHBoxLayout;
    totalsRow->addStretch(1);
    totalsRow->addWidget(label(QStringLiteral("lblTotals"), QStringLiteral("Totals"), this));
    for (QLineEdit* box : {txtNet, txtVat, txtGross}) totalsRow->addWidget(box);

    cmdClose = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    cmdDelete = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete Row"), this);
    cmdInsert = button(QStringLiteral("cmdInsert"), QStringLiteral("&Insert Row"), this);
    cmdPostIt = button(QStringLiteral("cmdPostIt"), authoriseCaption(s_, AuthoriseTerm::Authorise), this);
    cmdPrint = button(QStringLiteral("cmdPrint"), QStringLiteral("&Print"), this);
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    onSignal(cmdClose, &QPushButton::clicked, s_.errors(), [this](bool) { close(); }, Module);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] { close(); });
    // Limits Escape to this window and its children, so pressing it in another window of the
    // workspace does not close the sheet.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WidgetWithChildrenShortcut);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(grdExpnsheets, 1);
    layout->addLayout(totalsRow);
    layout->addLayout(buttonRow({cmdClose, cmdDelete, cmdInsert, cmdPostIt, cmdPrint, cmdHelp}));
}

frmExpenses::~frmExpenses() = default;

// gridWidth_ is 0 until buildColumns has run, so until then the layout's own width decides.
// Afterwards the larger of the two is used, with the layout's margins added to the grid's width.
QSize frmExpenses::sizeHint() const {
    const QSize natural = QWidget::sizeHint();
    const QMargins m = layout()->contentsMargins();
    return {qMax(natural.width(), gridWidth_ + m.left() + m.right()), natural.height()};
}

// Meant to run once, directly after construction: buildColumns appends columns and connects
// signals, so a second run would double both. On false the form is not usable and expenses()
// deletes it.
bool frmExpenses::start() {
    Ui& ui = s_.ui();
    ui.waitWindow(QStringLiteral("Loading expenses module ...   "));
    CurrentPeriod = currentExpensePeriod(s_.db(), s_.today());
    // Checked before any box is filled. The wait window is cleared on this path too, ahead of the
    // calendar message.
    if (!CurrentPeriod.isValid()) {
        ui.clearWait();
        calendarIncorrect(s_);
        return false;
    }
    // Kept trimmed and in upper case because leaveEmployee compares the typed code in that form;
    // otherwise merely leaving the box could count as a change of employee.
    CurrentEmployee = s_.main_user.trimmed().toUpper();
    txtEmpCode->setText(CurrentEmployee);
    lblEmpName->setText(staffName(staffRow(s_.db(), CurrentEmployee)));
    showPeriod();
    // Must come before new_view, which refreshes the grid and needs its columns in place.
    buildColumns();
    // A disabled box also blocks the look-up, since eventFilter tests isEnabled before opening it.
    txtEmpCode->setEnabled(s_.AllowViewAll);
    cmdPostIt->setVisible(s_.AllowPost);
    new_view();
    ui.clearWait();
    return true;
}

void frmExpenses::buildColumns() {
    Alias& cfg = s_.alias(QStringLiteral("config"));
    auto on = [&cfg](const char* f) { return cfg.value(QLatin1String(f)).toBool(); };
    auto term = [this](int n) { return s_.vocabTerm(n).trimmed(); };
    struct Col {
        const char* name;
        const char* field;
        QString header;
        bool shown;
        int chars = 0;   // 0: from the field's width
    };
    // The order here is the order on screen. The object names are also the keys by which
    // cellColumn picks each cell's check and look-up, so a renamed entry would lose its behaviour
    // without any error.
    const QList<Col> cols = {
        {"colDept", "dep_code", term(8), true},
        {"colClient", "clt_code", term(9), on("show_clt")},
        {"colProject", "prj_code", term(10), true},
        {"colActivity", "act_code", term(11), true},
        {"colSubActivity", "sub_act", term(12), on("show_sub")},
        {"colCharge", "exp_ccode", QStringLiteral("Chg"), on("cfg_chgtyp")},
        {"colDate", "exp_date", QStringLiteral("Date"), true, 10},
        {"colDescr", "exp_descr", term(13), true, 24},
        {"colQuant", "exp_quant", QStringLiteral("Quantity"), true},
        {"colRate", "exp_q_rate", QStringLiteral("Rate"), true},
        {"colNet", "exp_net", QStringLiteral("Net"), true},
        {"colVatr", "exp_vatr", QStringLiteral("VAT %"), true},
        {"colVata", "exp_vata", QStringLiteral("VAT Amt"), true},
        {"colTotal", "exp_total", QStringLiteral("Total"), true},
    };
    for (const Col& c : cols) {
        // A column that is switched off is left out, not hidden, so column() gives -1 for it and
        // the later ones move left: colProject is at 2 with the client shown and at 1 without.
        // Always go through column() and never use fixed positions.
        if (!c.shown) continue;
        GridColumn g = cellColumn(QLatin1String(c.name), QLatin1String(c.field), c.header);
        // The date column, for example, is as wide as ten 9s plus 12 pixels; an entry with 0 chars
        // leaves the width alone.
        if (c.chars) g.width = grdExpnsheets->fontMetrics().horizontalAdvance(QString(c.chars, QLatin1Char('9'))) + 12;
        columns_.insert(QLatin1String(c.name), grdExpnsheets->addColumn(g));
    }
    // The state is read each time a row's colours are asked for, so authorising or re-opening
    // needs only a refresh to recolour the lines.
    grdExpnsheets->setRowColours([this](const GridRow&) {
        RowColours c;
        c.foreground = sheet_.state() == ExpenseState::Authorised ? Blue : Black;
        return c;
    });
    // the screen is as wide as its columns, so removed ones narrow it; a smaller
    // workspace scrolls the grid instead
    gridWidth_ = grdExpnsheets->verticalHeader()->sizeHint().width() + 2 * grdExpnsheets->frameWidth() +
                 grdExpnsheets->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < grdExpnsheets->gridModel().columnCountOf(); ++c) gridWidth_ += grdExpnsheets->columnWidth(c);
    // Tells the surrounding layout that sizeHint has changed now that gridWidth_ is known.
    updateGeometry();
    wireCells();
}

// Works from CurrentEmployee and CurrentPeriod and not from the text in the boxes, so callers must
// set those first. The buttons and the grid are brought up to date in the callback given to show,
// where sheet_ has its new state.
void frmExpenses::new_view() {
    sheet_.show(CurrentEmployee, CurrentPeriod, [this] {
        applyState();
        refreshSheet();
    });
}

// An open sheet allows Insert and Delete and offers Authorise. An authorised one turns both row
// buttons off and offers Re-open. Without a sheet, all three are off, even for a user who may
// post.
void frmExpenses::applyState() {
    const ExpenseState st = sheet_.state();
    const bool open = st == ExpenseState::Open;
    cmdInsert->setEnabled(open);
    cmdDelete->setEnabled(open);
    cmdPostIt->setText(authoriseCaption(s_, st == ExpenseState::Authorised ? AuthoriseTerm::Reopen : AuthoriseTerm::Authorise));
    cmdPostIt->setEnabled(s_.AllowPost && st != ExpenseState::NoSheet);
}

void frmExpenses::refreshSheet() {
    showTotals();
    grdExpnsheets->refresh();
    showCurrentClient();
    update();
}

// t_vals is put on its first row before reading. A null total converts to 0 and shows as 0.00, and
// 12.5 shows as 12.50.
void frmExpenses::showTotals() {
    Alias& vals = s_.alias(QStringLiteral("t_vals"));
    vals.goTop();
    txtNet->setText(QString::number(vals.value(QStringLiteral("net")).toDouble(), 'f', 2));
    txtVat->setText(QString::number(vals.value(QStringLiteral("vat")).toDouble(), 'f', 2));
    txtGross->setText(QString::number(vals.value(QStringLiteral("gross")).toDouble(), 'f', 2));
}

void frmExpenses::showCurrentClient() {
    // the look-ahead's list of active projects follows the line the sheet stands on
    Alias& lines = s_.alias(QStringLiteral("expn_sec"));
    // At the end of the table there is no line to read, so current_client keeps its last value.
    if (!lines.eof()) s_.current_client = lines.text(QStringLiteral("clt_code"));
}

void frmExpenses::showPeriod() { txtMonthDate->setText(formatDate(CurrentPeriod, s_.dates)); }

// Returning true swallows a look-up gesture even on a disabled box. A leave is only observed: the
// event goes on to the base class and then to the box.
bool frmExpenses::eventFilter(QObject* o, QEvent* e) {
    if (o == txtEmpCode || o == txtMonthDate) {
        if (opensLookup(e)) {
            if (static_cast<QWidget*>(o)->isEnabled())
                runGuarded(s_.errors(), [&] { o == txtEmpCode ? lookupEmployee() : lookupPeriod(); }, Module);
            return true;
        }
        // Leaving a box can show a message, which takes the focus and may bring another leave
        // event. leaving_ stops that one from starting the same check again inside the first.
        if (leavesBox(e) && !leaving_) {
            leaving_ = true;
            runGuarded(s_.errors(), [&] { o == txtEmpCode ? leaveEmployee() : leavePeriod(); }, Module);
            leaving_ = false;
        }
    }
    return QWidget::eventFilter(o, e);
}

// Expects a code already trimmed and in upper case, as both callers pass it. CurrentEmployee must
// be set before new_view, which reads it.
void frmExpenses::setEmployee(const QString& code) {
    txtEmpCode->setText(code);
    lblEmpName->setText(staffName(staffRow(s_.db(), code)));
    CurrentEmployee = code;
    new_view();
}

void frmExpenses::leaveEmployee() {
    const QString code = txtEmpCode->text().trimmed().toUpper();
    // An unchanged code returns before the staff table is read, so tabbing through the box does
    // not reload the sheet.
    if (code == CurrentEmployee) return;
    if (staffRow(s_.db(), code).isEmpty()) {
        s_.ui().messageBox(QStringLiteral("This employee code was not located."), Buttons::Ok, Icon::Stop, Button::Ok,
                           QStringLiteral("Harnwick Error Message"));
        // The focus is still on its way to another widget at this point, so it is fetched back
        // once the event loop runs again. Naming the box as context drops the call if the box is
        // destroyed first. CurrentEmployee is unchanged, so the sheet shown stays.
        QTimer::singleShot(0, txtEmpCode, [box = txtEmpCode] { box->setFocus(); });
        return;
    }
    setEmployee(code);
}

void frmExpenses::leavePeriod() {
    const QDate typed = parseDate(txtMonthDate->text(), s_.dates);
    // Two invalid QDates compare equal, so validity is tested as well to keep an unreadable date
    // from passing as the current one.
    if (typed.isValid() && typed == CurrentPeriod) return;
    if (!isPeriodEnd(s_.db(), typed)) {
        s_.ui().messageBox(QStringLiteral("Invalid period ending"), Buttons::Ok, Icon::None, Button::Ok,
                           QStringLiteral("Harnwick Data Error"));
        QTimer::singleShot(0, txtMonthDate, [box = txtMonthDate] { box->setFocus(); });
        return;
    }
    CurrentPeriod = typed;
    // Writes the accepted date back in the session's format, whatever form it was typed in.
    showPeriod();
    new_view();
}

void frmExpenses::lookupEmployee() {
    FinderRequest r;
    r.value = txtEmpCode->text().trimmed();
    r.key = QStringLiteral("employee");
    r.caption = QStringLiteral("Employee");
    r.source = QString();
    const FinderResult got = finder(s_, r, this);
    const QString code = got.code.trimmed().toUpper();
    // a search past the last code chooses nobody: the sheet shown stays
    if (!got.found || code.isEmpty()) return;
    setEmployee(code);
}

void frmExpenses::lookupPeriod() {
    FinderRequest r;
    const QDate typed = parseDate(txtMonthDate->text(), s_.dates);
    // A readable date in the box is where the look-up starts, even if it is not a period end;
    // otherwise it starts from the period shown.
    r.value = typed.isValid() ? typed : CurrentPeriod;
    r.key = QStringLiteral("months");
    r.caption = s_.alias(QStringLiteral("config")).text(QStringLiteral("cfg_style")).trimmed() + QStringLiteral(" dates");
    r.source = QString();
    const FinderResult got = finder(s_, r, this);
    // The date comes from the row the months alias stands on after the finder, not from the
    // finder's code, so the alias must not be moved before this.
    const QDate chosen = got.found ? s_.alias(QStringLiteral("months")).value(QStringLiteral("m_end")).toDate() : QDate();
    if (!chosen.isValid()) {
        // Nothing was chosen, so whatever was typed in the box gives way to the period of the
        // sheet still on screen.
        showPeriod();
        return;
    }
    CurrentPeriod = chosen;
    showPeriod();
    new_view();
}

// The form has no parent while start() runs, so it must be deleted here on failure. It joins the
// main window only after a successful start, so a half-built sheet never appears there.
frmExpenses* expenses(Session& s, MainWindow& mw) {
    if (auto* open = qobject_cast<frmExpenses*>(bringForward(mw, QStringLiteral("frmExpenses")))) return open;
    auto* form = new frmExpenses(s);
    if (!form->start()) {
        delete form;
        return nullptr;
    }
    addSheetWindow(mw, form);
    return form;
}

} // namespace qv
