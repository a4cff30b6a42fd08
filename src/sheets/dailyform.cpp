/*
 * Runs the window in which one employee's sheet for one period is chosen, created, edited and
 * authorised, for the kind of daily sheet that kind_ describes. Opening it, or choosing an
 * employee or period, leads through createtimesheet to showSheet, which points both aliases at the
 * sheet and refreshes grid and buttons. A header_ of 0 means no sheet is shown; authorised_ locks
 * the columns built here and stops inserting and deleting. Database work goes through step or
 * write, which report errors under the form's name. start must succeed before the window is shown.
 */
#include "sheets/dailyform.h"

#include "platform/dates.h"
#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "sheets/sheetscreen.h"
#include "sheets/timesheet_rules.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

namespace {

const QColor Blue(0, 0, 255);

QString code(const QString& c) { return c.trimmed().toUpper(); }

// Record number 0 stands for no record throughout this form, so this filter shows an empty grid.
Predicate noRows() { return Predicate::equals(QStringLiteral("_recno"), 0); }

} // namespace

// kind has been moved from by the time the body runs, so everything here reads kind_. The aliases
// are made before the grid, which is built on lines_, and start out on no record until showSheet
// picks a sheet.
DailySheetForm::DailySheetForm(Session& s, Kind kind, QWidget* parent) : QWidget(parent), s_(s), kind_(std::move(kind)) {
    setObjectName(kind_.objectName);
    setWindowTitle(kind_.caption);
    Database& db = s_.db();
    headerAlias_ = std::make_unique<Alias>(db, kind_.tables.header, kind_.objectName + QStringLiteral("_pri"));
    lines_ = std::make_unique<Alias>(db, kind_.tables.lines, kind_.objectName + QStringLiteral("_sec"));
    lines_->setFilter(noRows());
    headerAlias_->go(0);

    cboEmployee = new QComboBox(this);
    cboEmployee->setObjectName(QStringLiteral("cboEmployee"));
    lblEmployeeName = label(QStringLiteral("lblEmployeeName"), {}, this);
    lblWeekType = label(QStringLiteral("lblWeekType"), {}, this);
    cboWeekEnding = new QComboBox(this);
    cboWeekEnding->setObjectName(QStringLiteral("cboWeekEnding"));
    grid_ = new Grid(s_, *lines_, this);
    grid_->setObjectName(QStringLiteral("grdTimesheets"));
    // The colour is decided from authorised_ each time it is asked for, so authorising needs a
    // repaint but no new setup.
    grid_->setRowColours([this](const GridRow&) {
        RowColours c;
        if (authorised_) c.foreground = Blue;
        return c;
    });

    cmdInsert = button(QStringLiteral("cmdInsert"), QStringLiteral("&Insert Row"), this);
    cmdDelete = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete Row"), this);
    cmdPostIt = button(QStringLiteral("cmdPostIt"), authoriseCaption(s_, AuthoriseTerm::Authorise), this);
    cmdPrint = button(QStringLiteral("cmdPrint"), QStringLiteral("&Print"), this);
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    cmdExit = button(QStringLiteral("cmdExit"), QStringLiteral("Save && E&xit"), this);

    ErrorHandlers& e = s_.errors();
    const QString module = kind_.objectName;
    // Gives each of these buttons the same wrapping: the click is reported under this form's name
    // and its work runs inside operation. fn is copied into the handler because the argument is
    // gone when the click comes.
    auto on = [this, &e, module](QPushButton* b, std::function<void()> fn) {
        onSignal(b, &QPushButton::clicked, e, [this, fn](bool) { operation(fn); }, module);
    };
    on(cmdInsert, [this] { insertRow(); });
    on(cmdDelete, [this] { deleteRow(); });
    on(cmdPostIt, [this] { authoriseClicked(); });
    on(cmdExit, [this] { close(); });
    on(cmdPrint, [this] {
        if (leaveEntries()) print();
    });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { Q_EMIT helpRequested(kind_.helpTopic); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this, [this] { Q_EMIT helpRequested(kind_.helpTopic); });
    // The shortcut works while the focus is in this form or one of its children, so several open
    // sheets do not compete for the key.
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    // "Save & Exit" is the cancel button too: every entry was written as it was left
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] { cmdExit->click(); });
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    // activated comes from a user's choice, not from setCurrentIndex, so the code can set both
    // boxes without starting another load. The index is good for employees_ because the items were
    // added in the same order.
    onSignal(cboEmployee, &QComboBox::activated, e, [this](int i) {
        if (i >= 0 && i < employees_.size()) chooseEmployee(employees_.at(i).code);
    }, module);
    onSignal(cboWeekEnding, &QComboBox::activated, e, [this](int i) {
        if (i >= 0 && i < periods_.size()) choosePeriod(periods_.at(i));
    }, module);
}

// Members are destroyed before the QWidget base deletes its children, which is why the order
// matters. Deleting a child also takes it off its parent's list, so it is not deleted twice.
DailySheetForm::~DailySheetForm() {
    // the grid goes before the aliases it reads, not after with the children
    delete grid_;
}

// Call it once, after the constructor, since a widget takes one top-level layout. Either argument
// may be null; a layout passed in becomes owned by the form's layout. The grid alone has a
// vertical stretch and takes the spare height.
void DailySheetForm::finishLayout(QLayout* aboveGrid, QLayout* belowGrid) {
    auto* top = new QHBoxLayout;
    auto* lblName = new QLabel(QStringLiteral("Name"), this);
    lblName->setBuddy(cboEmployee);
    top->addWidget(lblName);
    top->addWidget(cboEmployee);
    top->addWidget(lblEmployeeName, 1);
    top->addWidget(lblWeekType);
    top->addWidget(cboWeekEnding);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    if (aboveGrid) layout->addLayout(aboveGrid);
    layout->addWidget(grid_, 1);
    if (belowGrid) layout->addLayout(belowGrid);
    layout->addLayout(buttonRow({cmdInsert, cmdDelete, cmdPostIt, cmdPrint, cmdHelp, cmdExit}));
}

// The header is copied first because c is moved into the grid. The number is kept under that
// header so that a column can be found by name later, as insertRow does.
int DailySheetForm::addColumn(GridColumn c) {
    const QString header = c.header;
    const int n = grid_->addColumn(std::move(c));
    columns_.insert(header, n);
    return n;
}

// The test reads authorised_ when the grid asks, so columns set up once follow each change of
// sheet or state. It holds this and must not outlive the form.
std::function<bool(const GridRow&)> DailySheetForm::lockedWhileAuthorised() const {
    return [this](const GridRow&) { return authorised_; };
}

GridColumn DailySheetForm::dayColumn(const QString& field) const {
    GridColumn day{field, {}, QStringLiteral("Day")};
    day.readOnlyWhen = lockedWhileAuthorised();
    for (const QString& d : dayNames()) day.choices.append({d, d});
    return day;
}

GridColumn DailySheetForm::principalColumn(const QString& status) {
    GridColumn principal{QStringLiteral("prj_code"), {}, QStringLiteral("Principal")};
    principal.readOnlyWhen = lockedWhileAuthorised();
    principal.status = status;
    // The list is read again each time it is asked for. principals_ must keep the same order as
    // the entries returned, because chosen receives only a row number.
    principal.listRows = [this] {
        QList<std::pair<QString, QString>> entries;
        operation([this] { step(QStringLiteral("principals"), [this] { principals_ = dailyPrincipals(s_.db()); }); });
        for (const ListRow& r : principals_) entries.append({r.code, r.code + QStringLiteral("  ") + r.desc});
        return entries;
    };
    // the chosen row's client: a code may stand under two clients
    principal.chosen = [this](int row) {
        // A row outside the list, such as -1 for no choice, leaves the client as it was.
        if (row < 0 || row >= principals_.size()) return;
        operation([this, row] {
            write(QStringLiteral("principal"),
                  [this, row] { lines_->replace(QStringLiteral("clt_code"), principals_.at(row).client); });
        });
    };
    return principal;
}

// Returns whether fn ran without an error. Many callers ignore the result and go on with the
// values they set beforehand, so those must be usable as they stand.
bool DailySheetForm::step(const QString& name, const std::function<void()>& fn) {
    return s_.errors().run(name, fn, kind_.objectName);
}

// The inner block ends the guard before the grid is refreshed, so only the write itself runs under
// the session's handler. After a failure the refresh puts the stored values back on screen.
bool DailySheetForm::write(const QString& name, const std::function<void()>& fn) {
    bool ok = false;
    {
        HandlerGuard session(s_.errors(), HandlerGuard::sessionOnly());
        ok = s_.errors().run(name, fn, kind_.objectName);
    }
    if (!ok) grid_->refresh();
    return ok;
}

// False means the current cell could not be left; an action that would move or change lines should
// then stop.
bool DailySheetForm::leaveEntries() {
    // the cell's write is a write: reported under the session's handler
    HandlerGuard session(s_.errors(), HandlerGuard::sessionOnly());
    return grid_->leaveCell();
}

// ok starts as false, so an opening that breaks off before its end counts as refused.
bool DailySheetForm::start() {
    bool ok = false;
    operation([&] { ok = opening(); });
    return ok;
}

bool DailySheetForm::opening() {
    Ui& ui = s_.ui();
    ui.waitWindow(kind_.waitText);
    DailyPeriods p;
    // If this step fails p stays empty, and the opening ends at the message below like a calendar
    // without periods.
    step(QStringLiteral("periods"), [&] {
        cal_ = PeriodCalendar::fromConfig(s_);
        p = dailyPeriods(cal_, s_.today());
    });
    if (p.dates.isEmpty()) {
        ui.clearWait();
        ui.messageBox(noDailyPeriodsMessage(cal_.first(), formatDate(cal_.first(), s_.dates)), Buttons::Ok,
                      Icon::Stop, Button::Ok, QStringLiteral("Quorvella"));
        return false;
    }
    periods_ = p.dates;
    // Items are added in the order of periods_, so an index in the box is also an index in the
    // list.
    for (const QDate& d : periods_) cboWeekEnding->addItem(formatDate(d, s_.dates));
    period_ = p.current;
    cboWeekEnding->setCurrentIndex(int(periods_.indexOf(period_)));
    // This text is also read back by createtimesheet for its question, so it must be set before
    // the first sheet is looked for.
    step(QStringLiteral("week type"), [this] {
        Alias& cfg = s_.alias(QStringLiteral("config"));
        lblWeekType->setText(cfg.text(QStringLiteral("cfg_style")).trimmed() + QLatin1Char(' ') +
                             cfg.text(QStringLiteral("cfg_start")).trimmed());
    });
    // Without AllowViewAll the user stays on the employee chosen below, normally their own code.
    cboEmployee->setEnabled(s_.AllowViewAll);
    cmdPostIt->setVisible(s_.AllowPost);
    step(QStringLiteral("employees"), [this] { employees_ = dailyEmployees(s_.db()); });
    for (const ListRow& r : employees_) cboEmployee->addItem(r.code + QStringLiteral("  ") + r.desc);
    employee_ = code(s_.main_user);
    // A session without a user code opens on the first member of staff; only when that gives no
    // code either is the opening refused.
    if (employee_.isEmpty() && !employees_.isEmpty()) employee_ = employees_.first().code;
    if (employee_.isEmpty()) {
        ui.clearWait();
        ui.messageBox(kind_.noStaffText, Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella"));
        return false;
    }
    // Called directly instead of through chooseEmployee because start has already opened the
    // operation.
    employeeChosen(employee_);
    ui.clearWait();
    return true;
}

void DailySheetForm::chooseEmployee(const QString& c) {
    operation([&] { employeeChosen(c); });
}

// A code that is not in the list leaves the box as it stands. The name label is filled before
// createtimesheet, whose question shows it.
void DailySheetForm::employeeChosen(const QString& c) {
    employee_ = code(c);
    for (int i = 0; i < employees_.size(); ++i)
        if (employees_.at(i).code == employee_) cboEmployee->setCurrentIndex(i);
    step(QStringLiteral("employee name"), [this] { lblEmployeeName->setText(staffName(staffRow(s_.db(), employee_))); });
    createtimesheet();
}

void DailySheetForm::choosePeriod(const QDate& period) {
    // A date outside the list has no place in the box and is ignored.
    if (!periods_.contains(period)) return;
    operation([&] {
        period_ = period;
        cboWeekEnding->setCurrentIndex(int(periods_.indexOf(period)));
        createtimesheet();
    });
}

// Looks for the sheet without creating it, creates it if that is wanted, and shows the result. The
// user's own missing sheet is made without asking; for another employee the question comes first.
void DailySheetForm::createtimesheet() {
    if (!leaveEntries()) return;
    // Cleared first, so a failed read gives blank defaults and not those of the employee shown
    // before.
    defaults_ = {};
    step(QStringLiteral("defaults"), [this] { defaults_ = dailyDefaults(s_.db(), employee_); });
    DailySheet sheet;
    step(QStringLiteral("find sheet"), [&] {
        sheet = findOrCreateDailySheet(s_, kind_.tables, employee_, period_, {}, false);
    });
    if (!sheet.header) {
        bool create = employee_ == code(s_.main_user);
        if (!create) {
            const QString question = createSheetQuestion(kind_.sheets, lblEmployeeName->text(), lblWeekType->text(),
                                                         formatDate(period_, s_.dates), kind_.createWhat);
            create = s_.ui().messageBox(question, Buttons::YesNo, Icon::Question, Button::Yes,
                                        QStringLiteral("Harnwick Message")) == Button::Yes;
        }
        // After a No or a failed write the header stays 0, and showSheet then shows an empty grid
        // with its buttons off.
        if (create)
            write(QStringLiteral("create sheet"), [&] {
                sheet = findOrCreateDailySheet(s_, kind_.tables, employee_, period_, newSheetLines(), true);
            });
    }
    header_ = sheet.header;
    showSheet();
}

void DailySheetForm::showSheet() {
    step(QStringLiteral("show sheet"), [this] {
        // The record may have gone since its number was read; the form then falls back to showing
        // no sheet.
        if (header_ && !headerAlias_->go(header_)) header_ = 0;
        if (!header_) headerAlias_->go(0);
        // Lines are picked by the same employee and period that keyOf writes, as they hold no
        // reference to the header.
        lines_->setFilter(header_ ? Predicate::equals(QStringLiteral("emp_code"), employee_) &&
                                        Predicate::equals(kind_.tables.period, period_.toString(Qt::ISODate))
                                  : noRows());
        lines_->goTop();
        // Set before the refresh below, because the row colours and the read-only tests of the
        // columns depend on it.
        authorised_ = header_ && dailySheetAuthorised(s_.db(), kind_.tables, header_);
    });
    grid_->refresh();
    grid_->viewport()->update();
    showState();
    sheetShown();
}

// The three cases: no sheet turns all three buttons off; an open sheet allows inserting, deleting
// and authorising; an authorised one allows only re-opening. shown_ keeps the term on the button
// for authoriseClicked.
void DailySheetForm::showState() {
    const bool open = header_ && !authorised_;
    cmdInsert->setEnabled(open);
    cmdDelete->setEnabled(open);
    shown_ = authorised_ ? AuthoriseTerm::Reopen : AuthoriseTerm::Authorise;
    cmdPostIt->setText(authoriseCaption(s_, shown_));
    cmdPostIt->setEnabled(header_ != 0);
}

void DailySheetForm::authoriseClicked() {
    if (!header_ || !leaveEntries()) return;
    // showSheet moves the lines to the top, so the record is remembered here and gone back to
    // afterwards. The display is reloaded even when the write failed, so it shows the stored
    // state.
    const qint64 current = lines_->recno();
    // the term shown decides, never the caption's text
    const bool authorise = shown_ == AuthoriseTerm::Authorise;
    write(authorise ? QStringLiteral("authorise") : QStringLiteral("re-open"),
          [&] { authoriseDailySheet(s_, kind_.tables, header_, authorise); });
    showSheet();
    if (current) lines_->go(current);
    grid_->syncToAlias();
}

void DailySheetForm::insertRow() {
    // The button is off in the first two cases, but the test also covers calls that do not come
    // from it.
    if (!header_ || authorised_ || !leaveEntries()) return;
    qint64 recno = 0;
    if (!write(QStringLiteral("insert row"), [&] {
            recno = insertDailyLine(s_, kind_.tables, employee_, period_, defaults_, insertedLine());
        }))
        return;
    // The order matters: the refresh brings the new line into the grid, go puts the alias on it,
    // and syncToAlias moves the grid there. Only then is currentRow the row whose insertColumn
    // cell gets the cursor.
    grid_->refresh();
    lines_->go(recno);
    grid_->syncToAlias();
    grid_->setCurrentIndex(grid_->model()->index(grid_->gridModel().currentRow(), column(kind_.insertColumn)));
    grid_->setFocus();
    linesChanged();
}

void DailySheetForm::deleteRow() {
    if (!header_ || authorised_ || lines_->eof()) return;
    const int row = grid_->currentIndex().row();
    // remove acts on the record the alias stands on, so the alias is first moved to the grid's
    // row; if that fails nothing is deleted. Without a current cell the alias's own record is
    // taken.
    if (row >= 0 && !grid_->gridModel().moveTo(row)) return;
    write(QStringLiteral("delete row"), [this] {
        WriteTransaction tx(s_.db());
        lines_->remove();
        tx.commit();
    });
    grid_->refresh();
    grid_->setFocus();
    linesChanged();
}

// Save & Exit and Escape arrive here too, through close(), so an entry still open in the grid is
// left before the window goes.
void DailySheetForm::closeEvent(QCloseEvent* e) {
    leaveEntries();
    QWidget::closeEvent(e);
}

// Takes over the form: when the opening is refused it is deleted here, and the caller must not use
// the pointer after a false result. Starting it first means a refused form is not added to the
// main window.
bool showDailySheet(DailySheetForm* form, MainWindow& mw) {
    if (!form->start()) {
        delete form;
        return false;
    }
    // no close box, minimise or maximise: "Save & Exit" closes it
    addSheetWindow(mw, form);
    return true;
}

} // namespace qv
