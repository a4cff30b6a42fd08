#include "sheets/de_time.h"

#include "platform/dates.h"
#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/bound.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "sheets/prntopts.h"
#include "sheets/timesheet_rules.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("de_time");
const QColor Blue(0, 0, 255);

QString code(const QString& c) { return c.trimmed().toUpper(); }

} // namespace

DeTime::DeTime(Session& s, QWidget* parent) : QWidget(parent), s_(s) {
    setObjectName(QStringLiteral("de_time"));
    setWindowTitle(QStringLiteral("Daily Timesheet"));
    Database& db = s_.db();
    headerAlias_ = std::make_unique<Alias>(db, QStringLiteral("time_pri"), QStringLiteral("de_time_pri"));
    lines_ = std::make_unique<Alias>(db, QStringLiteral("time_sec"), QStringLiteral("de_time_sec"));
    lines_->setFilter(Predicate::equals(QStringLiteral("_recno"), 0));
    headerAlias_->go(0);
    bind_ = new Bindings(s_, this);

    cboEmployee = new QComboBox(this);
    cboEmployee->setObjectName(QStringLiteral("cboEmployee"));
    lblEmployeeName = label(QStringLiteral("lblEmployeeName"), {}, this);
    lblWeekType = label(QStringLiteral("lblWeekType"), {}, this);
    cboWeekEnding = new QComboBox(this);
    cboWeekEnding->setObjectName(QStringLiteral("cboWeekEnding"));

    TextBoxOptions upper;
    upper.format.upper = true;
    txtUDT2 = bind_->textBox(QStringLiteral("txtUDT2"), *headerAlias_, QStringLiteral("user_str2"), upper);
    txtUDN1 = bind_->textBox(QStringLiteral("txtUDN1"), *headerAlias_, QStringLiteral("user_num1"));
    txtUDN2 = bind_->textBox(QStringLiteral("txtUDN2"), *headerAlias_, QStringLiteral("user_num2"));
    txtUDN3 = bind_->textBox(QStringLiteral("txtUDN3"), *headerAlias_, QStringLiteral("user_num3"));

    auto* top = new QHBoxLayout;
    auto* lblName = new QLabel(QStringLiteral("Name"), this);
    lblName->setBuddy(cboEmployee);
    top->addWidget(lblName);
    top->addWidget(cboEmployee);
    top->addWidget(lblEmployeeName, 1);
    top->addWidget(lblWeekType);
    top->addWidget(cboWeekEnding);
    auto* vehicle = new QHBoxLayout;
    for (const auto& [caption, box] : {std::pair{"Reg No", txtUDT2}, {"Start Miles", txtUDN1}, {"End Miles", txtUDN2},
                                       {"Fuel", txtUDN3}}) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setBuddy(box);
        vehicle->addWidget(l);
        vehicle->addWidget(box);
    }
    vehicle->addStretch();

    grdTimesheets = new Grid(s_, *lines_, this);
    grdTimesheets->setObjectName(QStringLiteral("grdTimesheets"));
    buildGrid();

    cmdInsert = button(QStringLiteral("cmdInsert"), QStringLiteral("&Insert Row"), this);
    cmdDelete = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete Row"), this);
    cmdPostIt = button(QStringLiteral("cmdPostIt"), authoriseCaption(s_, AuthoriseTerm::Authorise), this);
    cmdPrint = button(QStringLiteral("cmdPrint"), QStringLiteral("&Print"), this);
    cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    cmdExit = button(QStringLiteral("cmdExit"), QStringLiteral("Save && E&xit"), this);

    ErrorHandlers& e = s_.errors();
    onSignal(cmdInsert, &QPushButton::clicked, e, [this](bool) { insertRow(); }, Module);
    onSignal(cmdDelete, &QPushButton::clicked, e, [this](bool) { deleteRow(); }, Module);
    onSignal(cmdPostIt, &QPushButton::clicked, e, [this](bool) { authoriseClicked(); }, Module);
    onSignal(cmdExit, &QPushButton::clicked, e, [this](bool) { close(); }, Module);
    onSignal(cmdPrint, &QPushButton::clicked, e, [this](bool) {
        if (!grdTimesheets->leaveCell()) return;
        printTimesheets(s_, employee_, period_, this);
    }, Module);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    // "Save & Exit" is the cancel button too: every entry was written as it was left
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, [this] { cmdExit->click(); });
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    onSignal(cboEmployee, &QComboBox::activated, e, [this](int i) {
        if (i >= 0 && i < employees_.size()) chooseEmployee(employees_.at(i).code);
    }, Module);
    onSignal(cboWeekEnding, &QComboBox::activated, e, [this](int i) {
        if (i >= 0 && i < periods_.size()) choosePeriod(periods_.at(i));
    }, Module);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(vehicle);
    layout->addWidget(grdTimesheets, 1);
    layout->addLayout(buttonRow({cmdInsert, cmdDelete, cmdPostIt, cmdPrint, cmdHelp, cmdExit}));
}

DeTime::~DeTime() {
    // the grid and the bindings go before the aliases they read, not after with the children
    delete grdTimesheets;
    delete bind_;
}

void DeTime::buildGrid() {
    auto add = [this](GridColumn c) {
        const QString header = c.header;
        columns_.insert(header, grdTimesheets->addColumn(std::move(c)));
    };
    auto locked = [this](const GridRow&) { return authorised_; };
    GridColumn date{QStringLiteral("tim_dow"), {}, QStringLiteral("Date")};
    date.readOnlyWhen = locked;
    add(date);
    GridColumn day{QStringLiteral("weekday"), {}, QStringLiteral("Day")};
    day.readOnlyWhen = locked;
    for (const QString& d : dayNames()) day.choices.append({d, d});
    add(day);
    for (const auto& [field, header] : {std::pair{"start_time", "Start"}, {"pick_up", "Pickup"},
                                        {"drop_off", "Drop Off"}, {"end_time", "Finish"}}) {
        GridColumn t{QString::fromLatin1(field), {}, QString::fromLatin1(header)};
        t.format.inputMask = QStringLiteral("99:99");
        t.readOnlyWhen = locked;
        t.check = [this](const QVariant& v) {
            if (testtime(v.toString())) return true;
            s_.ui().messageBox(QString::fromLatin1(InvalidTimeMessage), Buttons::Ok, Icon::Stop, Button::Ok,
                               QString::fromLatin1(InvalidTimeTitle));
            return false;
        };
        // kept as five characters: hh:mm, blank when unfilled
        t.left = [this, f = QString::fromLatin1(field)](const QVariant& v) {
            const QString shown = normalTime(v.toString());
            if (shown != v.toString()) lines_->replace(f, shown);
        };
        add(t);
    }
    for (const auto& [field, header] : {std::pair{"drv_hrs", "Driving"}, {"user_num4", "Non Driving"},
                                        {"user_num5", "Meal Breaks"}}) {
        GridColumn n{QString::fromLatin1(field), {}, QString::fromLatin1(header)};
        n.readOnlyWhen = locked;
        add(n);
    }
    GridColumn service{QStringLiteral("user_str3"), {}, QStringLiteral("Service")};
    service.steps = {QString(), QStringLiteral("S"), QStringLiteral("H"), QStringLiteral("BH")};
    service.readOnlyWhen = locked;
    add(service);
    GridColumn principal{QStringLiteral("prj_code"), {}, QStringLiteral("Principal")};
    principal.readOnlyWhen = locked;
    principal.status = QStringLiteral("Select a principal from the list");
    principal.listRows = [this] {
        QList<std::pair<QString, QString>> entries;
        principals_ = dailyPrincipals(s_.db());
        for (const ListRow& r : principals_) entries.append({r.code, r.code + QStringLiteral("  ") + r.desc});
        return entries;
    };
    // the chosen row's client: a code may stand under two clients
    principal.chosen = [this](int row) {
        if (row >= 0 && row < principals_.size()) lines_->replace(QStringLiteral("clt_code"), principals_.at(row).client);
    };
    add(principal);
    grdTimesheets->setRowColours([this](const GridRow&) {
        RowColours c;
        if (authorised_) c.foreground = Blue;
        return c;
    });
}

bool DeTime::start() {
    Ui& ui = s_.ui();
    ui.waitWindow(QStringLiteral("Loading timesheet module ...."));
    cal_ = PeriodCalendar::fromConfig(s_);
    const DailyPeriods p = dailyPeriods(cal_, s_.today());
    if (p.dates.isEmpty()) {
        ui.clearWait();
        ui.messageBox(noDailyPeriodsMessage(cal_.first(), formatDate(cal_.first(), s_.dates)), Buttons::Ok,
                      Icon::Stop, Button::Ok, QStringLiteral("Quorvella"));
        return false;
    }
    periods_ = p.dates;
    for (const QDate& d : periods_) cboWeekEnding->addItem(formatDate(d, s_.dates));
    period_ = p.current;
    cboWeekEnding->setCurrentIndex(int(periods_.indexOf(period_)));
    Alias& cfg = s_.alias(QStringLiteral("config"));
    lblWeekType->setText(cfg.text(QStringLiteral("cfg_style")).trimmed() + QLatin1Char(' ') +
                         cfg.text(QStringLiteral("cfg_start")).trimmed());

    employees_ = dailyEmployees(s_.db());
    for (const ListRow& r : employees_) cboEmployee->addItem(r.code + QStringLiteral("  ") + r.desc);
    cboEmployee->setEnabled(s_.AllowViewAll);
    cmdPostIt->setVisible(s_.AllowPost);
    employee_ = code(s_.main_user);
    if (employee_.isEmpty() && !employees_.isEmpty()) employee_ = employees_.first().code;
    if (employee_.isEmpty()) {
        ui.clearWait();
        ui.messageBox(QStringLiteral("There is no member of staff to show a timesheet for."), Buttons::Ok,
                      Icon::Stop, Button::Ok, QStringLiteral("Quorvella"));
        return false;
    }
    chooseEmployee(employee_);
    ui.clearWait();
    return true;
}

void DeTime::chooseEmployee(const QString& c) {
    employee_ = code(c);
    for (int i = 0; i < employees_.size(); ++i)
        if (employees_.at(i).code == employee_) cboEmployee->setCurrentIndex(i);
    lblEmployeeName->setText(staffName(staffRow(s_.db(), employee_)));
    createtimesheet();
}

void DeTime::choosePeriod(const QDate& period) {
    if (!periods_.contains(period)) return;
    period_ = period;
    cboWeekEnding->setCurrentIndex(int(periods_.indexOf(period)));
    createtimesheet();
}

void DeTime::createtimesheet() {
    if (!grdTimesheets->leaveCell() || !bind_->commit()) return;
    defaults_ = dailyDefaults(s_.db(), employee_);
    DailySheet sheet = findOrCreateDailyTimesheet(s_, cal_, employee_, period_, defaults_, false);
    if (!sheet.header) {
        bool create = employee_ == code(s_.main_user);
        if (!create) {
            const QString question =
                createSheetQuestion(QStringLiteral("timesheets"), lblEmployeeName->text(), lblWeekType->text(),
                                    formatDate(period_, s_.dates), QStringLiteral("timesheet"));
            create = s_.ui().messageBox(question, Buttons::YesNo, Icon::Question, Button::Yes,
                                        QStringLiteral("Harnwick Message")) == Button::Yes;
        }
        if (create) sheet = findOrCreateDailyTimesheet(s_, cal_, employee_, period_, defaults_, true);
    }
    header_ = sheet.header;
    showSheet();
}

void DeTime::showSheet() {
    if (header_ && !headerAlias_->go(header_)) header_ = 0;
    if (!header_) headerAlias_->go(0);
    lines_->setFilter(header_ ? Predicate::equals(QStringLiteral("emp_code"), employee_) &&
                                    Predicate::equals(QStringLiteral("tim_wedate"), period_.toString(Qt::ISODate))
                              : Predicate::equals(QStringLiteral("_recno"), 0));
    lines_->goTop();
    authorised_ = header_ && dailyAuthorised(s_.db(), header_);
    bind_->refresh();
    grdTimesheets->refresh();
    grdTimesheets->viewport()->update();
    showState();
}

void DeTime::showState() {
    const bool open = header_ && !authorised_;
    for (QLineEdit* box : {txtUDT2, txtUDN1, txtUDN2, txtUDN3}) {
        box->setEnabled(header_ != 0);
        box->setReadOnly(!open);
    }
    cmdInsert->setEnabled(open);
    cmdDelete->setEnabled(open);
    shown_ = authorised_ ? AuthoriseTerm::Reopen : AuthoriseTerm::Authorise;
    cmdPostIt->setText(authoriseCaption(s_, shown_));
    cmdPostIt->setEnabled(header_ != 0);
}

void DeTime::authoriseClicked() {
    if (!header_ || !grdTimesheets->leaveCell() || !bind_->commit()) return;
    const qint64 current = lines_->recno();
    // the term shown decides, never the caption's text
    authoriseDailyTimesheet(s_, header_, shown_ == AuthoriseTerm::Authorise);
    showSheet();
    if (current) lines_->go(current);
    grdTimesheets->syncToAlias();
}

void DeTime::insertRow() {
    if (!header_ || authorised_ || !grdTimesheets->leaveCell()) return;
    const qint64 recno = insertDailyLine(s_, employee_, period_, defaults_);
    grdTimesheets->refresh();
    lines_->go(recno);
    grdTimesheets->syncToAlias();
    grdTimesheets->setCurrentIndex(grdTimesheets->model()->index(grdTimesheets->gridModel().currentRow(), column(QStringLiteral("Day"))));
    grdTimesheets->setFocus();
}

void DeTime::deleteRow() {
    if (!header_ || authorised_ || lines_->eof()) return;
    const int row = grdTimesheets->currentIndex().row();
    if (row >= 0 && !grdTimesheets->gridModel().moveTo(row)) return;
    WriteTransaction tx(s_.db());
    lines_->remove();
    tx.commit();
    grdTimesheets->refresh();
    grdTimesheets->setFocus();
}

void DeTime::closeEvent(QCloseEvent* e) {
    grdTimesheets->leaveCell();
    QWidget::closeEvent(e);
}

DeTime* de_time(Session& s, MainWindow& mw) {
    if (auto* open = qobject_cast<DeTime*>(mw.screen(QStringLiteral("de_time")))) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) mw.workspace()->setActiveSubWindow(sub);
        return open;
    }
    auto* form = new DeTime(s);
    if (!form->start()) {
        delete form;
        return nullptr;
    }
    QMdiSubWindow* sub = mw.addScreen(form);
    // no close box, minimise or maximise: "Save & Exit" closes it
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    return form;
}

} // namespace qv
