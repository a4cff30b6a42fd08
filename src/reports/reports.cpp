/*
 * Builds and runs the Reporting dialog, where the user picks a report, sets scale, dates and
 * codes, and prints, previews or edits layouts. prepare opens the catalogue and a fresh rep_list,
 * and build then binds the widgets to them. Three places hold the state: the row of the reports
 * alias is the chosen report, rep_list holds the codes, and session variables hold scale and
 * dates. run gathers these and passes the device to the engine, which reads them from there. done
 * clears up once, whether the form is closed or merely destroyed.
 */
#include "reports/reports.h"

#include "data/dictionary.h"
#include "data/opendata.h"
#include "platform/dates.h"
#include "platform/desktop/helpviewer.h"
#include "platform/report/layoutfile.h"
#include "platform/report/sessionreport.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "reports/catalogue.h"
#include "reports/report1.h"
#include "screens/finder.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Catalogue = QStringLiteral("reports");
const QString RepList = QStringLiteral("rep_list");
const QString Message = QStringLiteral("Quorvella Message");

// One filter box: its rep_list column, where its label comes from, and what its double-click
// look-up searches.
struct CodeBox {
    const char* field;
    int term;              // the screen term labelling the box; 0: the caption
    const char* caption;
    const char* key;       // the look-up's table
    int captionTerm;       // the look-up's caption from a screen term; 0: lookupCaption
    const char* lookupCaption;
};
// The position in this array is the index into codes_ and codeLabels_. build, codeBox, lookup and
// eventFilter rely on that, and build addresses act_code and sub_act as 3 and 4, so a box added
// before them shifts those numbers.
constexpr CodeBox Boxes[] = {
    {"dep_code", 2, "", "department", 0, "Department"}, {"clt_code", 3, "", "client", 0, "Client"},
    {"prj_code", 4, "", "project", 0, "Project"},       {"act_code", 5, "", "activity", 5, ""},
    {"sub_act", 6, "", "stages", 0, "Activity"},        {"emp_code", 0, "Employee", "employee", 0, "Employee"},
    {"proj_mgr", 0, "Project Manager", "employee", 0, "Employee"},
    {"line_mgr", 0, "Line Manager", "employee", 0, "Employee"}};

// Without an open config alias the answer is true, so the boxes stay enabled. An alias at its end
// is first moved to the top to have a row to read.
bool configFlag(Session& s, const char* field) {
    if (!s.hasAlias(QStringLiteral("config"))) return true;
    Alias& cfg = s.alias(QStringLiteral("config"));
    if (cfg.eof()) cfg.goTop();
    return cfg.value(QString::fromLatin1(field)).toBool();
}

} // namespace

// An empty mode counts as Menu. prepare must come before build, which binds the code boxes to the
// rep_list alias that prepare opens. report1 is the engine until another is set.
Reporting::Reporting(Session& s, const QString& mode, QWidget* parent)
    : Dialog(parent), s_(s), mode_(mode.isEmpty() ? QStringLiteral("Menu") : mode), engine_(report1) {
    setObjectName(QStringLiteral("reports"));
    setWindowTitle(QStringLiteral("Reporting"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
    setModal(true);
    setHelpTopic(this, QString::fromLatin1(HelpTopic));
    prepare();
    build();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Only a move between two widgets of this window counts as leaving a box. Switching to
        // another window or opening a message box therefore triggers no check.
        if (!old || !now || old->window() != this || now->window() != this) return;
        runGuarded(s_.errors(), [&] { leaving(old); }, objectName());
    });
}

Reporting::~Reporting() {
    // Covers a form destroyed without being closed. In a destructor the call reaches this class's
    // own done, and closed_ keeps the clean-up from running twice.
    if (!closed_) done(QDialog::Rejected);
}

Alias* Reporting::catalogue() const { return s_.hasAlias(Catalogue) ? &s_.alias(Catalogue) : nullptr; }

void Reporting::prepare() {
    Database& db = s_.db();
    // The missing config alias is taken as the sign that the data is not open. The dates then
    // start as today at both ends; otherwise those already in the session are kept.
    if (!s_.hasAlias(QStringLiteral("config"))) {
        // opened while no database is open
        s_.mFromDate = s_.mToDate = s_.today();
        opendata(s_);
    }
    if (!s_.hasAlias(Catalogue)) {
        // A missing catalogue is created empty from the dictionary's definition, so the form can
        // open with no reports to list.
        if (!db.tableExists(Role::Program, Catalogue))
            db.createTable(Role::Program, Dictionary::fromResource().tableDef(QStringLiteral("REPORTS")));
        s_.openAlias(Catalogue).setOrder(0);   // file order when the form opens it itself
    }
    Alias& reports = s_.alias(Catalogue);
    reports.goTop();
    s_.mRepName = reports.eof() ? QString() : reports.text(QStringLiteral("rep_name"));
    // An alias left from an earlier opening is closed first, because makeRepList prepares the
    // table it shows. The codes of rep_list are then read and written through the newly opened
    // alias.
    if (s_.hasAlias(RepList)) s_.closeAlias(RepList);
    makeRepList(db);
    s_.openAlias(RepList).goTop();
}

void Reporting::build() {
    bindings_ = std::make_unique<Bindings>(s_, this);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    lstReports_ = new QListWidget(this);
    lstReports_->setObjectName(QStringLiteral("lstReports"));
    lstReports_->setMinimumWidth(220);
    QLabel* lblReports = label(QStringLiteral("lblReports"), QStringLiteral("Reports"), this);
    lblReports->setBuddy(lstReports_);
    left->addWidget(lblReports);
    left->addWidget(lstReports_, 1);
    // Connected while the list is still empty; redisplay, which fills it, blocks this signal until
    // the rows are in.
    connect(lstReports_, &QListWidget::currentRowChanged, this, [this](int row) {
        runGuarded(s_.errors(), [&] { choose(row); }, objectName());
    });

    auto* right = new QVBoxLayout;
    FormRows scale;
    cboScale_ = new QComboBox(this);
    cboScale_->setObjectName(QStringLiteral("cboScale"));
    cboScale_->addItems({QStringLiteral("Weekly"), QStringLiteral("Monthly"), QStringLiteral("Total")});
    // findText gives -1 for a scale not in the list, which falls back to Weekly. The session is
    // then set from the box, so both agree from the start.
    const int at = cboScale_->findText(s_.mdayscale);
    cboScale_->setCurrentIndex(at < 0 ? 0 : at);
    s_.mdayscale = cboScale_->currentText();
    connect(cboScale_, &QComboBox::currentTextChanged, this, [this](const QString& t) { s_.mdayscale = t; });
    scale.addRow(QStringLiteral("Scale"), cboScale_);
    right->addLayout(scale.layout());

    auto* range = new QGroupBox(QStringLiteral("Date Range"), this);
    range->setObjectName(QStringLiteral("grpDates"));
    FormRows dates(range);
    // The mask and the later parsing both use the session's date settings, so what the mask lets
    // in has the shape that parseDate is told to expect.
    for (QLineEdit** box : {&txtFrom_, &txtTo_}) {
        *box = new QLineEdit(range);
        (*box)->setInputMask(dateMask(s_.dates));
    }
    txtFrom_->setObjectName(QStringLiteral("txtFrom"));
    txtTo_->setObjectName(QStringLiteral("txtTo"));
    dates.addRow(QStringLiteral("From"), txtFrom_);
    dates.addRow(QStringLiteral("To"), txtTo_);
    right->addWidget(range);

    auto* filters = new QGroupBox(QStringLiteral("Filters"), this);
    filters->setObjectName(QStringLiteral("grpFilters"));
    auto* fl = new QVBoxLayout(filters);
    fl->addWidget(label(QStringLiteral("lblCodes"), QStringLiteral("Codes"), filters));
    FormRows rows;
    Alias& replist = s_.alias(RepList);
    for (const CodeBox& b : Boxes) {
        const QString field = QString::fromLatin1(b.field);
        TextBoxOptions opts;
        // field is captured by value because the loop's variable is gone when the look-up runs.
        opts.lookup = [this, field] { lookup(field); };
        QLineEdit* box = bindings_->textBox(QStringLiteral("txt") + field, replist, field, opts);
        // Double-clicks on the box are caught by eventFilter, which finds the field through the
        // box's place in codes_.
        box->installEventFilter(this);
        codes_ << box;
        const QString caption = b.term ? s_.vocabTerm(b.term).trimmed() : QString::fromLatin1(b.caption);
        rows.addRow(caption, box);
        // The cast gives null if the row's label is not a QLabel. The null is stored all the same
        // to keep the indexes in step, hence the test before a label is enabled below.
        codeLabels_ << qobject_cast<QLabel*>(rows.layout()->labelForField(box));
    }
    fl->addLayout(rows.layout());
    right->addWidget(filters);
    // activity and sub-activity as the configuration shows them
    const bool act = configFlag(s_, "show_act");
    // Sub-activity depends on activity: with show_act off, sub_act is disabled even when show_sub
    // is on.
    const bool sub = act && configFlag(s_, "show_sub");
    for (int i : {3, 4}) {
        const bool on = i == 3 ? act : sub;
        codes_[i]->setEnabled(on);
        if (codeLabels_[i]) codeLabels_[i]->setEnabled(on);
    }
    top->addLayout(left, 1);
    top->addLayout(right);

    auto make = [this](const char* name, const QString& caption) {
        QPushButton* b = button(QString::fromLatin1(name), caption, this);
        // QDialog lets Enter press an auto-default button; turning that off keeps it from picking
        // one of these while the user types in a box.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* cmdPrint = make("cmdPrint", QStringLiteral("&Print"));
    QPushButton* cmdPreview = make("cmdPreview", QStringLiteral("Pre&view"));
    QPushButton* cmdClear = make("cmdClear", QStringLiteral("&Clear Filter"));
    QPushButton* cmdHelp = make("cmdHelp", QStringLiteral("&Help"));
    QPushButton* cmdExit = make("cmdExit", QStringLiteral("E&xit"));
    QPushButton* cmdCreate = make("cmdCreate", QStringLiteral("C&reate Form"));
    QPushButton* cmdModify = make("cmdModify", QStringLiteral("&Modify Form"));
    QPushButton* cmdDelete = make("cmdDelete", QStringLiteral("&Delete Form"));
    QPushButton* cmdStandard = make("cmdStandard", QStringLiteral("&Standard Timesheet"));
    cmdStandard->setStatusTip(QStringLiteral("Modify standard timesheet"));
    cmdStandard->setToolTip(QStringLiteral("Modify standard timesheet"));
    // The name is copied into each handler so that an error is reported under this form.
    const QString module = objectName();
    onSignal(cmdPrint, &QPushButton::clicked, s_.errors(), [this](bool) { print(); }, module);
    onSignal(cmdPreview, &QPushButton::clicked, s_.errors(), [this](bool) { preview(); }, module);
    onSignal(cmdClear, &QPushButton::clicked, s_.errors(), [this](bool) { clearFilter(); }, module);
    onSignal(cmdHelp, &QPushButton::clicked, s_.errors(), [this](bool) { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); }, module);
    onSignal(cmdExit, &QPushButton::clicked, s_.errors(), [this](bool) { accept(); }, module);
    onSignal(cmdDelete, &QPushButton::clicked, s_.errors(), [this](bool) { deleteForm(); }, module);
    onSignal(cmdCreate, &QPushButton::clicked, s_.errors(), [this](bool) { createForm(); }, module);
    onSignal(cmdModify, &QPushButton::clicked, s_.errors(), [this](bool) { modifyForm(); }, module);
    onSignal(cmdStandard, &QPushButton::clicked, s_.errors(), [this](bool) { standardTimesheet(); }, module);
    // In File mode the four layout buttons are hidden but still created and connected. A box
    // layout gives hidden widgets no room, so no gap is left.
    const bool layouts = mode_ != QLatin1String("File");
    for (QPushButton* b : {cmdCreate, cmdModify, cmdDelete, cmdStandard}) b->setVisible(layouts);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdPrint, cmdPreview, cmdClear, cmdCreate, cmdModify, cmdDelete, cmdStandard, cmdHelp, cmdExit})
        buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    setCancelButton(cmdExit);

    showCriteria();
    // Must follow the creation of the list, the boxes and the bindings, as it fills or refreshes
    // all of them and makes the first choice.
    redisplay();
    lstReports_->setFocus();
}

// Returns null for a field that is not among Boxes, which lookup tests for.
QLineEdit* Reporting::codeBox(const QString& field) const {
    for (int i = 0; i < codes_.size(); ++i)
        if (field == QLatin1String(Boxes[i].field)) return codes_[i];
    return nullptr;
}

void Reporting::redisplay() {
    Alias* reports = catalogue();
    // Record numbers start above 0 here, so 0 stands for no choice. The number is noted first
    // because the loop below moves the alias through the whole catalogue.
    const qint64 chosen = reports && !reports->eof() ? reports->recno() : 0;
    // Without the block, clearing and filling the list could fire choose, which would move the
    // alias in the middle of the scan.
    QSignalBlocker block(lstReports_);
    lstReports_->clear();
    int current = -1;
    if (reports) {
        for (bool more = reports->goTop(); more && !reports->eof(); more = reports->skip()) {
            auto* item = new QListWidgetItem(reports->text(QStringLiteral("rep_name")), lstReports_);
            // The item carries the record number because a list row is not one: with records 1, 2
            // and 4 listed, record 4 is at row 2.
            item->setData(Qt::UserRole, reports->recno());
            if (reports->recno() == chosen) current = lstReports_->count() - 1;
        }
        // The earlier choice is no longer listed, so the first report is taken. current stays -1
        // just when the list is empty.
        if (current < 0 && lstReports_->count() > 0) current = 0;
    }
    block.unblock();
    if (current >= 0) lstReports_->setCurrentRow(current);
    // Called directly as well, since setCurrentRow sends no signal when the row does not change
    // and is not called for an empty list. This also brings the alias back from the end of the
    // scan.
    choose(current);
    bindings_->refresh();
    showCriteria();
}

void Reporting::choose(int row) {
    Alias* reports = catalogue();
    if (!reports) return;
    QListWidgetItem* item = row >= 0 ? lstReports_->item(row) : nullptr;
    if (!item) {
        // With no item the alias is parked at its end. The edit actions test for that and do
        // nothing, and the engine reports that no report was found.
        reports->goBottom();
        if (!reports->eof()) reports->skip();   // nothing chosen: past the last row
        s_.mRepName.clear();
        return;
    }
    // This fires currentRowChanged and so enters choose a second time. There the rows are already
    // equal, so the nesting stops at one level.
    if (lstReports_->currentRow() != row) lstReports_->setCurrentRow(row);
    reports->go(item->data(Qt::UserRole).toLongLong());
    s_.mRepName = reports->text(QStringLiteral("rep_name"));
}

void Reporting::showCriteria() {
    // Keeps the box's change signal from writing the scale back into the session while the session
    // is being shown.
    QSignalBlocker b(cboScale_);
    const int at = cboScale_->findText(s_.mdayscale);
    cboScale_->setCurrentIndex(at < 0 ? 0 : at);
    txtFrom_->setText(formatDate(s_.mFromDate, s_.dates));
    txtTo_->setText(formatDate(s_.mToDate, s_.dates));
}

void Reporting::readDates() {
    s_.mFromDate = parseDate(txtFrom_->text(), s_.dates);
    const QDate to = parseDate(txtTo_->text(), s_.dates);
    // An end before the start is ignored and the session keeps its previous end. With a start of
    // 10 May and 3 May typed as the end, mToDate stays as it was. An end that gives no valid date
    // is stored, which opens the range.
    if (!(to.isValid() && s_.mFromDate.isValid() && to < s_.mFromDate)) s_.mToDate = to;
}

// old is the widget losing focus; the dates are taken into the session here, box by box, before a
// run reads them again.
void Reporting::leaving(QWidget* old) {
    if (old == txtFrom_) {
        s_.mFromDate = parseDate(txtFrom_->text(), s_.dates);
    } else if (old == txtTo_) {
        const QDate to = parseDate(txtTo_->text(), s_.dates);
        if (to.isValid() && s_.mFromDate.isValid() && to < s_.mFromDate) {
            s_.ui().waitWindow(QStringLiteral("Invalid date"));
            refocus_ = txtTo_;
            // The focus change is still in progress here, so the return to the box waits for the
            // event loop. The timer is tied to this form and is dropped if the form goes first.
            QTimer::singleShot(0, this, [this] {
                if (refocus_) refocus_->setFocus(Qt::OtherFocusReason);
            });
            // Leaves before the assignment, so the session keeps its last accepted end date.
            return;
        }
        s_.mToDate = to;
    } else if (old == cboScale_) {
        Alias* reports = catalogue();
        if (reports && !reports->eof() &&
            ReportClass::of(reports->text(QStringLiteral("rep_class")), reports->text(QStringLiteral("main_file"))).weeklyOnly)
            s_.ui().messageBox(QStringLiteral("You can only select Weekly for this report "), Buttons::Ok, Icon::Stop,
                               Button::Ok, Message);
    }
}

void Reporting::run(const QString& device) {
    // A shortcut key can start a run while the cursor is still in a box, so codes and dates are
    // collected here instead of relying on the box having been left.
    bindings_->commit();
    readDates();
    Alias* reports = catalogue();
    const bool needsRange = reports && !reports->eof() && reports->value(QStringLiteral("mdayscale")).toBool();
    // One valid date is enough to pass. The catalogue's logical field mdayscale marks reports that
    // need a range, and is a different thing from the session's text variable of the same name.
    if (!s_.mFromDate.isValid() && !s_.mToDate.isValid() && needsRange) {
        s_.ui().messageBox(QStringLiteral("You must select a date range "), Buttons::Ok, Icon::Stop, Button::Ok, Message);
        return;
    }
    // The codes are kept on the first row of rep_list, so the alias is put back there before the
    // engine is called.
    s_.alias(RepList).goTop();
    if (engine_) engine_(s_, device);
    showCriteria();   // the engine may fill an empty date of a time report
}

void Reporting::clearFilter() {
    Alias& replist = s_.alias(RepList);
    // replace writes to the current row, so the alias is placed on the one holding the codes
    // first.
    replist.goTop();
    for (const char* f : {"dep_code", "clt_code", "prj_code", "act_code", "emp_code"})
        replist.replace(QString::fromLatin1(f), QString());
    s_.mdayscale = QStringLiteral("Weekly");
    s_.mFromDate = QDate();
    s_.mToDate = QDate();
    lstReports_->setFocus(Qt::OtherFocusReason);
    // The changes so far are in rep_list and the session; this brings them to the boxes, and the
    // chosen report stays chosen.
    redisplay();
}

void Reporting::deleteForm() {
    Alias* reports = catalogue();
    if (!reports || reports->eof()) return;
    const QString layout = reports->text(QStringLiteral("rep_file")).trimmed();
    if (layout.isEmpty()) return;
    // The flag user_def on the row decides: a report without it is refused before the user is
    // asked to confirm.
    if (!reports->value(QStringLiteral("user_def")).toBool()) {
        s_.ui().messageBox(QStringLiteral("You may not delete a standard report"), Buttons::Ok, Icon::Stop, Button::Ok,
                           QStringLiteral("Harnwick"));
        return;
    }
    const QString title = reports->text(QStringLiteral("rep_name")).trimmed().toUpper();
    if (s_.ui().messageBox(QStringLiteral("Please confirm that you wish to delete report\n") + title, Buttons::YesNo,
                           Icon::Question, Button::Yes, QStringLiteral("Harnwick")) != Button::Yes)
        return;
    // The layout name and title were read above because the row is gone after this. Removing the
    // row first means that a failure on the files leaves a layout without a row, not a row without
    // a layout.
    reports->remove();
    // a layout missing one of its files keeps the other
    if (LayoutFile::exists(s_.programFolder, layout)) LayoutFile::remove(s_.programFolder, layout);
    // The alias would otherwise still stand where the deleted row was; from the top, redisplay
    // selects the first remaining report.
    reports->goTop();
    redisplay();
}

void Reporting::createForm() {
    NewRep form(s_, this);
    // Passes on a designer set from outside, so that a new form opens in the same one as Modify
    // Form.
    form.setDesigner(designer_);
    connect(&form, &NewRep::helpRequested, this, &Reporting::helpRequested);
    s_.ui().execDialog(form);
    // Runs however the dialog ended, so a report added there appears in the list.
    redisplay();
}

void Reporting::modifyForm() {
    Alias* reports = catalogue();
    if (!reports || reports->eof()) return;
    const QString layout = reports->text(QStringLiteral("rep_file")).trimmed();
    if (layout.isEmpty()) return;
    // Works on the layout of the chosen row. The row's main_file goes along to tell the designer
    // which table the layout is for.
    designForRow(s_, layout, reports->text(QStringLiteral("main_file")), designer_);
}

QMenu* Reporting::standardTimesheetMenu() {
    // Built on first use and kept; the form owns it as parent, so later calls return the same
    // menu.
    if (mnuStandard_) return mnuStandard_;
    mnuStandard_ = new QMenu(this);
    mnuStandard_->setObjectName(QStringLiteral("mnuStandard"));
    const struct {
        const char* prompt;
        const char* layout;
    } items[] = {{"Standard &Timesheet", "timeshts"},
                 {"Si&mple Timesheet", "de_time"},
                 {"&Combined Timesheet/Expense Form", "de_comb"},
                 {nullptr, nullptr},
                 {"Standard &Expense Form", "exp_rep1"},
                 {"Sim&ple Expense Form", "de_exp"}};
    for (const auto& i : items) {
        // A null prompt marks a separator and must be skipped before the strings are read.
        if (!i.prompt) {
            mnuStandard_->addSeparator();
            continue;
        }
        const QString layout = QString::fromLatin1(i.layout);
        QAction* a = mnuStandard_->addAction(QString::fromLatin1(i.prompt));
        a->setObjectName(layout);
        // the sheet prints run over work tables made only when a sheet prints: no table here
        connect(a, &QAction::triggered, this, [this, layout] {
            runGuarded(s_.errors(), [&] {
                // The empty last argument is the table name that modifyForm takes from a catalogue
                // row; these fixed layouts are opened without one.
                if (designer_) designer_(s_, layout, {});
                else designLayout(s_, layout);
            }, objectName());
        });
    }
    return mnuStandard_;
}

// exec blocks until the menu closes, and a chosen action's handler has run by then.
void Reporting::standardTimesheet() { standardTimesheetMenu()->exec(QCursor::pos()); }

void Reporting::lookup(const QString& field) {
    QLineEdit* box = codeBox(field);
    if (!box) return;
    // The same index then serves Boxes for the table and caption of the look-up.
    int i = int(codes_.indexOf(box));
    Alias& replist = s_.alias(RepList);
    replist.goTop();
    replist.replace(field, box->text().trimmed());   // what is typed counts, as leaving the box would
    FinderRequest r;
    r.value = box->text().trimmed();
    r.key = QString::fromLatin1(Boxes[i].key);
    r.caption = Boxes[i].captionTerm ? s_.vocabTerm(Boxes[i].captionTerm).trimmed()
                                     : QString::fromLatin1(Boxes[i].lookupCaption);
    r.source = RepList;
    const FinderResult chosen = finder(s_, r, this);
    // If nothing is chosen, the typed code written above stays in rep_list.
    if (chosen.found) replist.replace(field, chosen.code);
    // The code was written to the table, not to the box, so the bound boxes have to be read again
    // to show it.
    bindings_->refresh();
}

bool Reporting::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick)
        if (auto* box = qobject_cast<QLineEdit*>(o); box && codes_.contains(box) && box->isEnabled()) {
            const QString field = QString::fromLatin1(Boxes[codes_.indexOf(box)].field);
            runGuarded(s_.errors(), [&] { lookup(field); }, objectName());
            // Returning true stops the event here, so the line edit does not also select the word
            // under the mouse.
            return true;
        }
    return Dialog::eventFilter(o, e);
}

void Reporting::done(int result) {
    // Each way of closing may come through here, and the destructor may follow, so the flag is set
    // before any work is done.
    if (!closed_) {
        closed_ = true;
        s_.mRepName.clear();
        Database& db = s_.db();
        // dates is left by the missing-timesheets data of a run. Its alias is closed before the
        // table is dropped, so that no open alias stands over a table that no longer exists.
        if (s_.hasAlias(QStringLiteral("dates"))) s_.closeAlias(QStringLiteral("dates"));
        if (db.isOpen() && db.tableExists(Role::Temp, QStringLiteral("dates"))) db.dropTable(Role::Temp, QStringLiteral("dates"));
        if (s_.hasAlias(Catalogue)) s_.closeAlias(Catalogue);
    }
    Dialog::done(result);
}

void openReporting(Session& s, const QString& mode, QWidget* parent) {
    // The form lives on the stack and execDialog is modal, so its destructor runs before this
    // function returns.
    Reporting form(s, mode, parent);
    connectHelp(s, &form);
    s.ui().execDialog(form);
}

} // namespace qv
