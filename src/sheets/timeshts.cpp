/*
 * Builds the weekly timesheet screen, opens the sheet of one employee and one period, and keeps
 * the buttons, row colours and totals in step with that sheet. The constructor makes and wires the
 * widgets, but the grid has no columns until start() has read the configuration they depend on. A
 * new employee or period ends up in CurrentEmployee or CurrentDate and then goes through
 * gettimesheet(), which opens the sheet, sets the buttons by its state and shows its figures. The
 * code cells, day cells and row buttons work on the session's time_sec alias, which the grid shows
 * too. Closing the window releases the sheet.
 */
#include "sheets/timeshts.h"

#include "platform/session.h"
#include "platform/ui/fieldformat.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "sheets/sheetscreen.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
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

const QString Module = QStringLiteral("timeshts");
const QColor Blue(0, 0, 255), Red(255, 0, 0), Black(0, 0, 0);

} // namespace

frmTimesheet::frmTimesheet(Session& s, QWidget* parent) : QWidget(parent), s_(s), sheet_(s) {
    setObjectName(QStringLiteral("frmTimesheet"));
    setWindowTitle(QStringLiteral("Standard Timesheet"));
    // after a reopening of the database the sheet stands on its own header again
    sheet_.changed = [this] {
        applyState();
        refreshSheet();
    };
    // another session's write re-reads the header's totals with the lines the grid re-reads
    connect(&s_.db(), &Database::externalChange, this,
            [this] { runGuarded(s_.errors(), [this] { showTotals(); }, Module); });

    txtEmpCode = employeeBox(s_, this);
    txtEmpCode->setToolTip(QStringLiteral("Double click to view Employees"));
    lblEmpName = label(QStringLiteral("lblEmpName"), {}, this);
    txtWeekDate = new QLineEdit(this);
    txtWeekDate->setObjectName(QStringLiteral("txtWeekDate"));
    applyFormat(*txtWeekDate, FieldDef{QStringLiteral("tim_wedate"), 'D', 8, 0}, {}, s_.dates);
    txtWeekDate->setStatusTip(
        QStringLiteral("Enter the period start / end date. Press F2 or double click to list valid dates."));
    txtWeekDate->setToolTip(QStringLiteral("Double click to view Weeks"));
    lblWeekEndingType = label(QStringLiteral("lblWeekEndingType"), {}, this);
    // The filter brings both the look-up gestures and the leaving of these two boxes to
    // eventFilter().
    for (QLineEdit* box : {txtEmpCode, txtWeekDate}) box->installEventFilter(this);

    auto* header = new QHBoxLayout;
    header->addWidget(txtEmpCode);
    header->addWidget(lblEmpName, 1);
    header->addWidget(txtWeekDate);
    header->addWidget(lblWeekEndingType);

    grdTime = new Grid(s_, s_.alias(QStringLiteral("time_sec")), this);
    grdTime->setObjectName(QStringLiteral("grdTime"));

    // the totals stand under their grid columns
    totalsRow_ = new QWidget(this);
    // The array counts from 0 and the names from 1: txtDayTot[0] is txtDay1Tot, which stands under
    // colDay1.
    for (int n = 0; n < 7; ++n) txtDayTot[n] = totalBox(QStringLiteral("txtDay%1Tot").arg(n + 1), totalsRow_);
    txtWeekTot = totalBox(QStringLiteral("txtWeekTot"), totalsRow_);
    // The boxes are positioned by placeTotals() and not by a layout, so the row has no height of
    // its own to offer the form's layout and is given one here.
    totalsRow_->setFixedHeight(txtWeekTot->sizeHint().height());
    QHeaderView* columnsHeader = grdTime->horizontalHeader();
    // Resizing a column, a change of the header's geometry and sideways scrolling all shift the
    // columns, so each of them moves the totals too.
    connect(columnsHeader, &QHeaderView::sectionResized, this, [this] { placeTotals(); });
    connect(columnsHeader, &QHeaderView::geometriesChanged, this, [this] { placeTotals(); });
    connect(grdTime->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTotals(); });

    cmdDeleteTimesheet = button(QStringLiteral("cmdDeleteTimesheet"), QStringLiteral("Delete &Timesheet"), this);
    cmdInsert = button(QStringLiteral("cmdInsert"), QStringLiteral("&Insert Row"), this);
    cmdDelete = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete Row"), this);
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("&Copy Row"), this);
    cmdAuthorise = button(QStringLiteral("cmdAuthorise"), authoriseCaption(s_, AuthoriseTerm::Authorise), this);
    cmdPrint = button(QStringLiteral("cmdPrint"), QStringLiteral("&Print"), this);
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    cmdSave = button(QStringLiteral("cmdSave"), QStringLiteral("&Close"), this);
    // Closing runs closeEvent(), which stops the timer and releases the sheet.
    onSignal(cmdSave, &QPushButton::clicked, s_.errors(), [this](bool) { close(); }, Module);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    // F1 answers while the focus is on this screen or a child of it, and leaves F1 in other
    // windows alone.
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    // This also creates tmrQuitProg, which start() and closeEvent() use without testing it for
    // null.
    wireSheetButtons();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(grdTime, 1);
    layout->addWidget(totalsRow_);
    layout->addLayout(buttonRow({cmdDeleteTimesheet, cmdInsert, cmdDelete, Command1, cmdAuthorise, cmdPrint, cmdHelp,
                                 cmdSave}));
}

// The header and scroll bar signals lead to placeTotals(), which reads columns_. That hash is
// destroyed before ~QWidget deletes the grid, so a late signal would read a dead member.
frmTimesheet::~frmTimesheet() {
    // the grid outlives this object's members while QWidget takes its children down
    disconnect(grdTime->horizontalHeader(), nullptr, this, nullptr);
    disconnect(grdTime->horizontalScrollBar(), nullptr, this, nullptr);
}

bool frmTimesheet::start() {
    Ui& ui = s_.ui();
    ui.waitWindow(QStringLiteral("Loading timesheet module ...."));
    // Comes first because the columns, the period dates and the checks on the employee code are
    // all taken from cfg_.
    cfg_ = SheetConfig::read(s_);
    if (!cfg_.calendar.isValid()) {
        ui.clearWait();
        ui.messageBox(PeriodCalendar::notSetMessage(), Buttons::Ok, Icon::Stop, Button::Ok,
                      QStringLiteral("Quorvella"));
        return false;
    }
    buildColumns();

    const SheetPeriods periods = sheetPeriods(cfg_.calendar, s_.today());
    // the look-up lists the periods from the session's datelist alias
    if (s_.hasAlias(QStringLiteral("datelist"))) s_.closeAlias(QStringLiteral("datelist"));
    buildDatelist(s_.db(), periods.dates);
    Alias& datelist = s_.openAlias(QStringLiteral("datelist"));
    datelist.setOrder(1);
    datelist.goTop();
    CurrentDate = periods.current;
    showPeriod();
    lblWeekEndingType->setText(cfg_.calendar.styleText());

    // Codes are held trimmed and in capitals, so later comparisons with CurrentEmployee are plain
    // string equality: "ab1 " is held as "AB1".
    CurrentEmployee = s_.main_user.trimmed().toUpper();
    txtEmpCode->setText(CurrentEmployee);
    lblEmpName->setText(staffName(staffRow(s_.db(), CurrentEmployee)));

    // The rights are settled before AllowViewAll and AllowPost are read, here and in applyState().
    setTimesheetRights(s_);
    txtEmpCode->setEnabled(s_.AllowViewAll);
    cmdAuthorise->setVisible(s_.AllowPost);
    s_.cDefaultOverTime = defaultOverTimeClass(s_.db());

    gettimesheet();
    ui.clearWait();
    // Started last, so a start() that gave up earlier leaves no timer running.
    tmrQuitProg->timer().start();
    return true;
}

void frmTimesheet::buildColumns() {
    auto term = [this](int n) { return s_.vocabTerm(n).trimmed(); };
    struct Col {
        const char* name;
        const char* field;
        QString header;
        bool shown;
    };
    // The list must hold seven headings, as at() requires a valid index. colDay1 is bound to
    // tim_mon whatever heading comes first, so the heading, not the field name, tells the user
    // which day it is.
    const QStringList days = cfg_.calendar.dayHeadings();
    const QList<Col> cols = {
        {"colDept", "dep_code", term(2), true},
        {"colClient", "clt_code", term(3), cfg_.show_clt},
        {"colProject", "prj_code", term(4), true},
        {"colActivity", "act_code", term(5), cfg_.show_act},
        {"colSubActivity", "sub_act", term(6), cfg_.show_sub},
        {"colCharge", "tim_ccode", QStringLiteral("Chg"), cfg_.cfg_chgtyp},
        {"colOvertime", "tim_ot", QStringLiteral("OT"), cfg_.cfg_ovttyp},
        {"colDay1", "tim_mon", days.at(0), true},
        {"colDay2", "tim_tue", days.at(1), true},
        {"colDay3", "tim_wed", days.at(2), true},
        {"colDay4", "tim_thu", days.at(3), true},
        {"colDay5", "tim_fri", days.at(4), true},
        {"colDay6", "tim_sat", days.at(5), true},
        {"colDay7", "tim_sun", days.at(6), true},
        {"colTotals", "tim_tothrs", QStringLiteral("Total"), true},
    };
    for (const Col& c : cols) {
        // A column switched off gets no entry in columns_, and column() then gives -1 for it. With
        // show_clt false, colProject follows directly on colDept, so positions must be looked up
        // by name and not assumed.
        if (!c.shown) continue;
        columns_.insert(QLatin1String(c.name),
                        grdTime->addColumn(cellColumn(QLatin1String(c.name), QLatin1String(c.field), c.header)));
    }
    GridColumn notes;
    notes.header = QStringLiteral("Notes");
    notes.picture = true;
    const QString picture = QDir(s_.programFolder).filePath(QStringLiteral("note.bmp"));
    // The cell's value is the path of the picture, or a null QVariant when the notes are empty or
    // only blanks.
    notes.expression = [picture](const GridRow& r) {
        return r.value(QStringLiteral("tim_notes")).toString().trimmed().isEmpty() ? QVariant() : QVariant(picture);
    };
    notes.doubleClick = [this] { openNotes(); };
    columns_.insert(QStringLiteral("colNotes"), grdTime->addColumn(notes));

    grdTime->setRowColours([this](const GridRow& r) {
        RowColours c;
        // A read-only sheet outranks a locked line: its lines are all blue, and red appears only
        // on a writable sheet with cfg_alloc set.
        if (sheet_.readOnly())
            c.foreground = Blue;
        else
            c.foreground = cfg_.cfg_alloc && r.value(QStringLiteral("tim_locked")).toBool() ? Red : Black;
        return c;
    });
    wireCells();
}

// Callers set CurrentEmployee and CurrentDate beforehand. The buttons are set after open(),
// because the state they follow is decided by what was opened.
void frmTimesheet::gettimesheet() {
    day = {};
    dayTotal = 0;
    sheet_.open(CurrentEmployee, CurrentDate);
    applyState();
    refreshSheet();
}

void frmTimesheet::applyState() {
    const SheetState st = sheet_.state();
    const bool editable = st == SheetState::Editable;
    for (QPushButton* b : {cmdInsert, cmdDelete, cmdDeleteTimesheet, Command1}) b->setEnabled(editable);
    // With no sheet there is no term to choose, so the last one stays on the button, which the
    // line below disables.
    if (st != SheetState::NoSheet) authoriseShows_ = authoriseTermFor(st);
    cmdAuthorise->setText(authoriseCaption(s_, authoriseShows_));
    // The button serves both directions: an editable sheet can be authorised and an authorised one
    // re-opened. In other states, or without AllowPost, it is disabled.
    cmdAuthorise->setEnabled(s_.AllowPost && (editable || st == SheetState::Authorised));
}

void frmTimesheet::refreshSheet() {
    showTotals();
    grdTime->refresh();
    placeTotals();
    update();
    // Sent even if the row number is the same as before, since the line under it may now belong to
    // another sheet.
    Q_EMIT currentLineChanged();
}

void frmTimesheet::showTotals() {
    // The figures are read from the database for the sheet's header, not added up from the grid.
    // Without a header all eight boxes show 0.00.
    const SheetTotals t = sheet_.header() ? storedTotals(s_.db(), sheet_.header()) : SheetTotals{};
    for (int n = 0; n < 7; ++n) txtDayTot[n]->setText(QString::number(t.days[std::size_t(n)], 'f', 2));
    txtWeekTot->setText(QString::number(t.week, 'f', 2));
}

void frmTimesheet::placeTotals() {
    QHeaderView* h = grdTime->horizontalHeader();
    // Turns a position in the grid's viewport into one in totalsRow_. If the viewport starts at x
    // 30 in the form and the row at x 9, left is 21, and a column at viewport position 100 puts
    // its box at 121. Scrolled 40 to the right, the same column is at 60 and its box at 81.
    const int left = grdTime->viewport()->mapTo(this, QPoint(0, 0)).x() - totalsRow_->x();
    auto place = [&](QLineEdit* box, const QString& col) {
        const int c = column(col);
        // A column that is not in the grid hides its box. This also covers calls made before
        // start() has built the columns, when column() gives -1 for each name.
        box->setVisible(c >= 0);
        if (c < 0) return;
        box->setGeometry(left + h->sectionViewportPosition(c), 0, h->sectionSize(c), totalsRow_->height());
    };
    for (int n = 0; n < 7; ++n) place(txtDayTot[n], QStringLiteral("colDay%1").arg(n + 1));
    place(txtWeekTot, QStringLiteral("colTotals"));
}

void frmTimesheet::showPeriod() { txtWeekDate->setText(formatDate(CurrentDate, s_.dates)); }

bool frmTimesheet::eventFilter(QObject* o, QEvent* e) {
    if (boxLookup(o, e)) return true;
    // The message box shown while a box is being left takes the focus itself, which can raise a
    // second leaving event. The flag keeps that one from running the same check again inside the
    // first.
    if (leavesBox(e) && !leaving_) {
        leaving_ = true;
        runGuarded(s_.errors(), [&] {
            if (o == txtEmpCode) leaveEmployee();
            if (o == txtWeekDate) leavePeriod();
        }, Module);
        leaving_ = false;
    }
    return QWidget::eventFilter(o, e);
}

void frmTimesheet::leaveEmployee() {
    const QString code = txtEmpCode->text().trimmed().toUpper();
    // Tabbing through the box without a change must not open the sheet again.
    if (code == CurrentEmployee) return;
    if (!employeeAllowed(s_, cfg_, code)) {
        s_.ui().messageBox(QStringLiteral("This employee code was not located."), Buttons::Ok, Icon::Stop, Button::Ok,
                           QStringLiteral("Quorvella Error Message"));
        txtEmpCode->setText(CurrentEmployee);
        // The focus is still moving to another widget at this point, so it is called back once the
        // event has been dealt with. With the box as context, the call is dropped if the box is
        // destroyed first.
        QTimer::singleShot(0, txtEmpCode, [box = txtEmpCode] { box->setFocus(); });
        return;
    }
    txtEmpCode->setText(code);
    lblEmpName->setText(staffName(staffRow(s_.db(), code)));
    CurrentEmployee = code;
    gettimesheet();
}

void frmTimesheet::leavePeriod() {
    const QString text = txtWeekDate->text();
    const QDate typed = parseDate(text, s_.dates);
    if (!typed.isValid()) {
        // An untouched date box may hold just slashes and blanks. "  /  /  " comes down to nothing
        // and quietly brings back the current period, while "12/  /  " leaves "12" and is
        // reported.
        if (!text.trimmed().remove(QLatin1Char('/')).trimmed().isEmpty())
            reportInvalid(s_.ui(), FieldDef{QStringLiteral("tim_wedate"), 'D', 8, 0});
        showPeriod();
        return;
    }
    if (typed == CurrentDate) return;
    // The sheet is opened under the date periodOf() gives for the typed one, and showPeriod()
    // writes that date back into the box.
    CurrentDate = cfg_.calendar.periodOf(typed);
    showPeriod();
    gettimesheet();
}

void frmTimesheet::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeTotals();
}

void frmTimesheet::closeEvent(QCloseEvent* e) {
    tmrQuitProg->timer().stop();
    // Set before the release, so a Capture Hours dialog that outlives the screen can find it
    // closed.
    closed_ = true;
    runGuarded(s_.errors(), [this] { sheet_.release(); }, Module);
    QWidget::closeEvent(e);
}

frmTimesheet* timeshts(Session& s, MainWindow& mw) {
    // The window is found by the object name given in the constructor, and it is returned as it
    // stands, without a second start().
    if (auto* open = qobject_cast<frmTimesheet*>(bringForward(mw, QStringLiteral("frmTimesheet")))) return open;
    auto* form = new frmTimesheet(s);
    // The form has no parent yet and is not in the workspace, so after a failed start it is
    // deleted here.
    if (!form->start()) {
        delete form;
        return nullptr;
    }
    addSheetWindow(mw, form);
    return form;
}

} // namespace qv
