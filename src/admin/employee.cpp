/*
 * Browses and edits staff records. StaffDetails keeps the rules over the shared alias employee,
 * which it buffers, and over three detail aliases filtered to the current member's code;
 * EmployeeForm shows them on seven pages and calls the rules, then refreshes itself. The screen is
 * either browsing or editing: Add and Edit start editing, a successful save or a cancel ends it,
 * and showState enables the controls to match. Moves, deletion and closing are refused or disabled
 * while editing, because the changed row is held in the buffer until then. The function employee
 * runs the form as a dialog.
 */
#include "admin/employee.h"

#include "data/password.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/store/storeerror.h"
#include "platform/ui/bound.h"
#include "platform/ui/fieldformat.h"
#include "platform/ui/grid.h"
#include "screens/nav_btn.h"
#include "screens/ole_err.h"
#include "sheets/defaultcodes.h"
#include "sheets/rating.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace qv {

namespace {

const QString Staff = QStringLiteral("employee");
// These tables belong to a staff row through emp_code; followDetails filters them together and
// close lifts the filters again.
const QStringList DetailTables = {QStringLiteral("self_add"), QStringLiteral("skills"), QStringLiteral("emp_rate")};
const QString EntryError = QStringLiteral("Harnwick Data Entry Error");
const QString CodeError = QStringLiteral("Harnwick Error Message");

// The bytes are decoded just to prove that they are a picture and are returned as read, not
// encoded again. Failures are thrown so that the error handlers set up in loadSignature deal with
// them.
QByteArray readPicture(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("The picture file cannot be opened");
    const QByteArray bytes = f.readAll();
    if (QImage::fromData(bytes).isNull()) throw std::runtime_error("The file holds no picture");
    return bytes;
}

// pbOK_To_Search is true while a look-up is open, whatever ends it.
struct SearchFlag {
    explicit SearchFlag(Session& s) : s_(s) { s_.pbOK_To_Search = true; }
    // Runs on an exception too; a flag left on would make checkPermitted accept whatever code is
    // typed.
    ~SearchFlag() { s_.pbOK_To_Search = false; }
    Session& s_;
};

} // namespace

// ---- rules ----------------------------------------------------------------------------

StaffDetails::StaffDetails(Session& s) : s_(s), staff_(s.alias(Staff)) {
    // The details can be filtered only once the alias stands on a row, so followDetails comes
    // after goTop.
    s_.pbOK_To_Search = false;
    staff_.setOrder(1);
    // From here replace changes a held copy of the row; tableUpdate stores it in save and
    // tableRevert drops it in cancel.
    staff_.setBuffering(true);
    staff_.goTop();
    followDetails();
    setpass();
}

// Covers a form that goes away without its Close button. The cancel must come first, since close
// turns the buffering off, and an exception leaving a destructor would end the program.
StaffDetails::~StaffDetails() {
    try {
        if (editing_) cancel();
        close();
    } catch (...) {
        // the session may already have closed its tables
    }
}

void StaffDetails::close() {
    // The form closes the rules itself and the destructor calls this again; the flag makes the
    // second call do nothing.
    if (closed_) return;
    closed_ = true;
    // The alias is shared with the rest of the session, so it is handed back unbuffered and in its
    // first order, with the detail tables unfiltered.
    staff_.setBuffering(false);
    staff_.setOrder(1);
    for (const QString& t : DetailTables)
        if (s_.hasAlias(t)) s_.alias(t).clearFilter();
}

// Two empty entries tell save to keep the stored password, so clearing them means no change was
// asked for.
void StaffDetails::setpass() {
    password1.clear();
    password2.clear();
}

void StaffDetails::followDetails() {
    // At the end of the table the code is empty, so the detail lists show just the rows that have
    // no code.
    const QString code = staff_.eof() ? QString() : staff_.text(QStringLiteral("emp_code"));
    // Remembers which code the filters stand on: followCode compares against it, and new detail
    // rows are given it.
    detailCode_ = code;
    for (const QString& t : DetailTables) {
        if (!s_.hasAlias(t)) continue;
        Alias& a = s_.alias(t);
        a.setFilter(Predicate::equals(QStringLiteral("emp_code"), code));
        a.goTop();
    }
}

// Typed passwords are dropped with each move, so an entry meant for one member cannot be saved
// with another.
void StaffDetails::afterMove() {
    followDetails();
    setpass();
}

void StaffDetails::add() {
    // Taken before the append, which leaves the alias on the new row; cancel needs it to find the
    // way back.
    addedFrom_ = staff_.recno();
    // The row starts without a code, and save refuses it until one is typed.
    staff_.append({{QStringLiteral("emp_code"), QString()}});
    editing_ = true;
    setpass();
}

void StaffDetails::edit() {
    if (staff_.eof()) return;
    // -1 tells cancel that no row was added, so it stays on the row being edited.
    addedFrom_ = -1;
    editing_ = true;
    setpass();
}

void StaffDetails::storeFailed(const QString& what, const QString& reason) {
    s_.ui().messageBox(what + QLatin1Char('\n') + reason, Buttons::Ok, Icon::Stop, Button::Ok,
                       QStringLiteral("Quorvella Error"));
}

// The code must come in trimmed and in upper case, because the stored side is compared that way: "
// ab1" in the table clashes with AB1. The current row is left out, so saving a member under an
// unchanged code passes.
bool StaffDetails::codeHeldElsewhere(const QString& code) {
    return s_.db()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UPPER(TRIM(emp_code)) = ? AND _recno <> ?")
                           .arg(s_.db().qualified(Staff)),
                       {code, staff_.recno()})
               .toLongLong() > 0;
}

void StaffDetails::codeInUse() {
    s_.ui().messageBox(QStringLiteral("This code is already in use\nPlease enter a new code"), Buttons::Ok, Icon::Stop,
                       Button::Ok, EntryError);
}

// Checks code and passwords first, then prepares the hash, then writes in one transaction. On each
// failing path editing_ stays true and the held row is kept, so the user can correct it and save
// again. The result tells the form whether the row was stored and, after a failed check, which
// page and box to show.
StaffSave StaffDetails::save() {
    StaffSave r;
    if (!editing_) return r;
    Ui& ui = s_.ui();
    const QString code = staff_.text(QStringLiteral("emp_code")).trimmed().toUpper();
    bool codeOk = true;
    if (code.isEmpty()) {
        ui.messageBox(QStringLiteral("The employee code may not be empty"), Buttons::Ok, Icon::Stop, Button::Ok,
                      QStringLiteral("Quorvella Data Entry Error"));
        codeOk = false;
    } else if (codeHeldElsewhere(code)) {
        codeInUse();
        codeOk = false;
    }
    // Trimmed, so an entry of blanks counts as no entry.
    const QString entry1 = password1.trimmed(), entry2 = password2.trimmed();
    const bool passwordsOk = entry1 == entry2;
    if (!passwordsOk)
        ui.messageBox(QStringLiteral("The two passwords do not match"), Buttons::Ok, Icon::Stop, Button::Ok,
                      EntryError);
    // Both checks have run by now, so the user hears of both mistakes at once. When both fail, the
    // Rights page is chosen and the focus goes to the password.
    if (!codeOk || !passwordsOk) {
        r.page = passwordsOk ? StaffPage::Name : StaffPage::Rights;
        r.focusPassword = !passwordsOk;
        return r;
    }

    // another session may take the code meanwhile: it is tested again with the write
    bool taken = false;
    try {
        // hashed before the write begins: the hash takes a while and the transaction must stay short
        const QString stored = staff_.text(QStringLiteral("password"));
        QString password = stored;
        // A typed password replaces the stored one. With nothing typed the stored value stays,
        // unless passwordNeedsHash asks for it to be hashed now.
        if (!entry1.isEmpty()) password = hashPassword(entry1);
        else if (passwordNeedsHash(stored)) password = hashPassword(stored);
        WriteTransaction tx(s_.db());
        // The first test ran before the hashing, so the code may have gone in between. Inside the
        // write transaction no other writer can slip in between this test and the commit.
        taken = codeHeldElsewhere(code);
        if (!taken) {
            // Left alone when nothing changed, so an ordinary save does not touch the password
            // field.
            if (password != stored) staff_.replace(QStringLiteral("password"), password);
            staff_.replace(QStringLiteral("emp_code"), code);
            // The two replace calls reach the held row only; this call writes it to the table, and
            // it must come before the commit.
            staff_.tableUpdate();
            tx.commit();
        }
    } catch (const StoreError& e) {
        storeFailed(QStringLiteral("The employee details could not be saved"), e.text());
        return r;
    }
    // Reported after the transaction has ended, so the message box does not hold up other writers
    // while it waits for an answer.
    if (taken) {
        codeInUse();
        return r;
    }
    // Reached only after the commit. The details are then filtered again, because the code may
    // have been changed or turned to upper case.
    editing_ = false;
    addedFrom_ = -1;
    setpass();
    followDetails();
    r.saved = true;
    return r;
}

void StaffDetails::cancel() {
    if (!editing_) return;
    // addedFrom_ is set only by add, so after an Edit this is -1 and the alias stays where it is.
    const qint64 from = addedFrom_;
    // The held row is dropped before any move, since moving the alias would store it.
    staff_.tableRevert();
    // a cancelled Add goes back to the row it started from
    if (from > 0) staff_.go(from);
    editing_ = false;
    addedFrom_ = -1;
    afterMove();
}

// Refused while a row is held. The question has No as its default button, and any answer but Yes
// leaves the row alone.
bool StaffDetails::remove() {
    if (editing_ || staff_.eof()) return false;
    const QString who = staff_.text(QStringLiteral("emp_code")).trimmed() + QLatin1Char(' ') +
                        staff_.text(QStringLiteral("emp_lname"));
    if (s_.ui().messageBox(QStringLiteral("Please confirm that you wish to delete employee\n") + who, Buttons::YesNo,
                           Icon::Question, Button::No, QStringLiteral("Harnwick")) != Button::Yes)
        return false;
    try {
        staff_.remove();
    } catch (const StoreError& e) {
        storeFailed(QStringLiteral("The employee could not be deleted"), e.text());
        return false;
    }
    // Shows the row after the deleted one, or the last row when none follows.
    if (!staff_.skip(1) || staff_.eof()) staff_.goBottom();
    afterMove();
    return true;
}

void StaffDetails::first() {
    staff_.goTop();
    afterMove();
}

void StaffDetails::previous() {
    // Stepping back from the first row sets bof; goTop then puts the alias on the first row again,
    // so Prev stops there.
    staff_.skip(-1);
    if (staff_.bof()) staff_.goTop();
    afterMove();
}

void StaffDetails::next() {
    // Stepping on from the last row reaches the end of the table, where there is no current row,
    // so goBottom brings the last one back.
    staff_.skip(1);
    if (staff_.eof()) staff_.goBottom();
    afterMove();
}

void StaffDetails::last() {
    staff_.goBottom();
    afterMove();
}

void StaffDetails::setOrder(int n) {
    // Going to the top would leave the held row, so a change of order waits until editing is over.
    if (editing_) return;
    staff_.setOrder(n);
    staff_.goTop();
    afterMove();
}

// The summary list calls this with the row the alias already stands on, so usually nothing moves
// and just the detail filters follow.
void StaffDetails::choose(qint64 recno) {
    if (editing_) return;
    if (recno != staff_.recno()) staff_.go(recno);
    followDetails();
}

// The caller names the key and the caption; the staff alias is the source of each search made
// here. The flag stays on until finder returns or throws.
FinderResult StaffDetails::lookup(const QString& key, const QString& caption, QWidget* parent) {
    FinderRequest req;
    req.key = key;
    req.caption = caption;
    req.source = Staff;
    SearchFlag flag(s_);
    return qv::finder(s_, req, parent);
}

FinderResult StaffDetails::find(QWidget* parent) {
    const int order = staff_.order();
    // The search runs in the first order, whatever order the user browses in, and that order is
    // put back on both ways out.
    staff_.setOrder(1);
    FinderResult r;
    try {
        r = lookup(QStringLiteral("employee"), QStringLiteral("Employee"), parent);
    } catch (...) {
        staff_.setOrder(order);
        // Passed on after the order is restored, so the caller's error handling still sees it.
        throw;
    }
    staff_.setOrder(order);
    // The search may have moved the staff alias, so the details and the password entries are
    // brought into line even when nothing was found.
    afterMove();
    return r;
}

bool StaffDetails::codeExists(const QString& alias, const QString& field, const QString& code) {
    // a query of its own over the alias's table: the shared aliases may be filtered or buffered
    return s_.db()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                           .arg(s_.db().qualified(s_.alias(alias).table()), quoteIdent(field)),
                       {code})
               .toLongLong() > 0;
}

// This check and the two below follow one pattern: an empty code is accepted as no entry, a code
// that exists exactly as typed passes, and anything else brings a message and false, upon which
// the form empties the box.
bool StaffDetails::checkJob(const QString& code) {
    const QString c = code.trimmed();
    if (c.isEmpty() || codeExists(QStringLiteral("job"), QStringLiteral("job_code"), c)) return true;
    s_.ui().messageBox(QStringLiteral("This job code was not found\nPlease enter a different code"), Buttons::Ok,
                       Icon::Stop, Button::Ok, CodeError);
    return false;
}

bool StaffDetails::checkDepartment(const QString& code) {
    const QString c = code.trimmed();
    if (c.isEmpty() || codeExists(QStringLiteral("department"), QStringLiteral("dep_code"), c)) return true;
    s_.ui().messageBox(QStringLiteral("This department code was not found\nPlease enter a different code"),
                       Buttons::Ok, Icon::Stop, Button::Ok, CodeError);
    return false;
}

bool StaffDetails::checkLineManager(const QString& code) {
    const QString c = code.trimmed();
    if (c.isEmpty() || codeExists(Staff, QStringLiteral("emp_code"), c)) return true;
    s_.ui().messageBox(QStringLiteral("This line manager code was not found\nPlease enter a different code"),
                       Buttons::Ok, Icon::Stop, Button::Ok, CodeError);
    return false;
}

// The chosen code goes to the staff row, not to the box, so the caller has to refresh the box;
// runLookup in the form does so. An abandoned search changes nothing. The next two look-ups work
// the same way.
void StaffDetails::lookupJob(QWidget* parent) {
    const FinderResult r = lookup(QStringLiteral("job"), QStringLiteral("Job Codes"), parent);
    if (r.found) staff_.replace(QStringLiteral("job_code"), r.code);
}

void StaffDetails::lookupDepartment(QWidget* parent) {
    const FinderResult r = lookup(QStringLiteral("department"), QStringLiteral("Department Codes"), parent);
    if (r.found) staff_.replace(QStringLiteral("dep_code"), r.code);
}

void StaffDetails::lookupLineManager(QWidget* parent) {
    const FinderResult r = lookup(QStringLiteral("line_mgr"), QStringLiteral("Line Managers"), parent);
    if (r.found) staff_.replace(QStringLiteral("line_mgr"), r.code);
}

// Just the letter A counts as active; an empty field or another letter shows as inactive.
bool StaffDetails::active() const { return staff_.text(QStringLiteral("emp_active")) == QLatin1String("A"); }

void StaffDetails::setActive(bool on) {
    staff_.replace(QStringLiteral("emp_active"), on ? QStringLiteral("A") : QStringLiteral("I"));
}

bool StaffDetails::loadSignature() {
    QString file;
    QByteArray picture;
    {
        // The handler for picture errors is in force inside this block alone. It ends before the
        // field is written, so a failure there goes to the usual handlers.
        HandlerGuard guard(s_.errors(), ole_err(s_, file));
        // The two steps run under names of their own, which tell the error handlers which one
        // failed.
        s_.errors().run(QStringLiteral("getfile"), [&] {
            file = s_.ui().getFile(QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("Get signature"),
                                   QStringLiteral("Accept"));
        }, Staff);
        if (!file.isEmpty())
            s_.errors().run(QStringLiteral("loadpicture"), [&] { picture = readPicture(file); }, Staff);
    }
    // An empty name means the file dialog was abandoned, and an empty picture that reading failed;
    // the old signature stays in both cases.
    if (file.isEmpty() || picture.isEmpty()) return false;
    // Goes to the held row, so Save keeps the new signature and Cancel brings back the old one.
    staff_.replace(QStringLiteral("emp_sig"), picture);
    return true;
}

QString StaffDetails::heading() const {
    if (staff_.eof()) return {};
    return staff_.text(QStringLiteral("emp_code")).trimmed() + QLatin1Char(' ') + staff_.text(QStringLiteral("emp_lname"));
}

// ---- the detail pages' rules ---------------------------------------------------------

namespace {

// Used side by side with the keys below: the grid column 0, 1 or 2 picks both the field and the
// kind of search.
const char* const PermittedFields[] = {"clt_code", "prj_code", "act_code"};
const char* const PermittedKeys[] = {"client", "project", "activity"};

const QString Permitted = QStringLiteral("self_add");
const QString Rates = QStringLiteral("emp_rate");
const QString Skills = QStringLiteral("skills");

// The condition is put into the SQL as it stands, so it must be fixed text; typed values belong in
// params.
bool anyRow(Session& s, const QString& table, const QString& where, const QVariantList& params) {
    return s.db()
        .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(s.db().qualified(table), where), params)
        .isValid();
}

} // namespace

// While a member is being edited the code may be retyped on the Name page, leaving the filters on
// the old one. The result tells the form whether the lists need repainting.
bool StaffDetails::followCode() {
    const QString code = staff_.eof() ? QString() : staff_.text(QStringLiteral("emp_code"));
    if (code == detailCode_) return false;
    followDetails();
    return true;
}

// box is the position of the box on the Defaults page and is cast to DefaultCode, so the boxes
// there must stay in the order of that enumeration.
bool StaffDetails::leaveDefault(int box, const QString& code, bool* clear) {
    return leaveDefaultCode(s_, staff_, DefaultCode(box), code, SearchSkips::AllButDepartment, clear);
}

void StaffDetails::lookupDefault(int box, QWidget* parent) { lookupDefaultCode(s_, staff_, DefaultCode(box), parent); }

void StaffDetails::insertPermitted() {
    // Comes first so that the new row carries the code as typed now and falls inside the list's
    // filter.
    followCode();
    s_.alias(Permitted).append({{QStringLiteral("emp_code"), detailCode_}});
}

void StaffDetails::removePermitted() {
    Alias& a = s_.alias(Permitted);
    // Without a current row, or on one without a positive record number, there is nothing to
    // delete.
    if (a.eof() || a.recno() <= 0) return;
    a.remove();
    a.goTop();
}

bool StaffDetails::checkPermitted(int column, const QString& typed) {
    const QString code = typed.trimmed();
    // An empty cell is allowed, and no check is made while a look-up is open, since the cell may
    // lose the focus to it half typed.
    if (code.isEmpty() || s_.pbOK_To_Search) return true;
    const Alias& a = s_.alias(Permitted);
    const QString clt = a.text(QStringLiteral("clt_code")), prj = a.text(QStringLiteral("prj_code"));
    bool ok = false;
    switch (column) {
    case 0: ok = anyRow(s_, QStringLiteral("client"), QStringLiteral("clt_code = ?"), {code}); break;
    // A project code is valid within the client of the same row only, so P1 of another client is
    // refused.
    case 1: ok = anyRow(s_, QStringLiteral("project"), QStringLiteral("clt_code = ? AND prj_code = ?"), {clt, code}); break;
    // An activity passes if it is stored for the row's client and project, or if it is marked
    // global. With C1 and P1 in the row, an activity of C1 and P2 is refused unless act_global is
    // set.
    default:
        ok = anyRow(s_, QStringLiteral("activity"),
                    QStringLiteral("act_code = ? AND ((clt_code = ? AND prj_code = ? AND act_global = 0) OR act_global <> 0)"),
                    {code, clt, prj});
    }
    if (ok) return true;
    s_.ui().messageBox(column < 2 ? QStringLiteral("Invalid code.  Please re-enter.") : QStringLiteral("Invalid code."),
                       Buttons::Ok, Icon::Information, Button::Ok, QStringLiteral("Harnwick Error"));
    return false;
}

void StaffDetails::lookupPermitted(int column, const QString& caption, QWidget* parent) {
    Alias& a = s_.alias(Permitted);
    if (a.eof() || a.recno() <= 0) return;
    FinderRequest req;
    // The code now in the cell goes along with the search, and the permitted row is its source
    // instead of the staff row.
    req.value = a.text(QLatin1String(PermittedFields[column])).trimmed();
    req.key = QLatin1String(PermittedKeys[column]);
    req.caption = caption;
    req.source = Permitted;
    FinderResult r;
    {
        // The inner block switches the flag off before the chosen code is written to the row.
        SearchFlag flag(s_);
        r = qv::finder(s_, req, parent);
    }
    if (r.found) a.replace(QLatin1String(PermittedFields[column]), r.code.trimmed());
}

void StaffDetails::newRate() {
    followCode();
    Alias& a = s_.alias(Rates);
    // while the member has no code yet, an uncoded row already there is the one to fill
    if (detailCode_.isEmpty()) {
        // The filter already shows the rows without a code, so the first row, if there is one, is
        // the row to reuse, and the alias is left standing on it.
        a.goTop();
        if (!a.eof()) return;
    }
    a.append({{QStringLiteral("emp_code"), detailCode_}});
}

void StaffDetails::removeRate() {
    Alias& a = s_.alias(Rates);
    if (a.eof() || a.recno() <= 0) return;
    a.remove();
    a.goTop();
}

// Reuses a row whose skill is still empty, so pressing New Skill twice leaves one blank row.
// Returning from inside the loop keeps the alias on that row, where focusDetail then opens the
// cell.
void StaffDetails::newSkill() {
    followCode();
    Alias& a = s_.alias(Skills);
    for (a.goTop(); !a.eof(); a.skip())
        if (a.text(QStringLiteral("job_code")).trimmed().isEmpty()) return;
    a.append({{QStringLiteral("emp_code"), detailCode_}});
}

void StaffDetails::removeSkill() {
    Alias& a = s_.alias(Skills);
    if (a.eof() || a.recno() <= 0) return;
    a.remove();
    a.goTop();
}

// ---- the form -------------------------------------------------------------------------

EmployeeForm::EmployeeForm(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(Staff);
    setWindowTitle(QStringLiteral("Employee Details"));
    // no close box, no minimise or maximise: the screen is left through Close and Help
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // The rules come before the bindings and the pages, because the page builders bind their boxes
    // to the staff alias the rules hold.
    rules_ = std::make_unique<StaffDetails>(s_);
    bindings_ = new Bindings(s_, this);

    auto* lblEmployee = label(QStringLiteral("lblEmployee"), QStringLiteral("Employee"), this);
    txtHeading_ = new QLineEdit(this);
    txtHeading_->setObjectName(QStringLiteral("txtHeading"));
    txtHeading_->setReadOnly(true);
    // The heading repeats the current row for reading and is left out of the tab order.
    txtHeading_->setFocusPolicy(Qt::NoFocus);
    auto* head = new QHBoxLayout;
    head->addWidget(lblEmployee);
    head->addWidget(txtHeading_, 1);

    pgfEmployee_ = pageFrame(QStringLiteral("pgfEmployee"),
                             {QStringLiteral("&Summary"), QStringLiteral("&Name"), QStringLiteral("&Rights"),
                              QStringLiteral("De&faults"), QStringLiteral("&Permitted Projects"),
                              QStringLiteral("Ra&tes"), QStringLiteral("S&kills")},
                             this);
    // page() counts from 1 in the order of the captions above, as StaffPage does, while the tab
    // widget's own index counts from 0.
    buildSummary(page(pgfEmployee_, 1));
    buildName(page(pgfEmployee_, 2));
    buildRights(page(pgfEmployee_, 3));
    buildDefaults(page(pgfEmployee_, 4));
    buildPermitted(page(pgfEmployee_, 5));
    buildRates(page(pgfEmployee_, 6));
    buildSkills(page(pgfEmployee_, 7));

    cmdAdd_ = button(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), this);
    cmdEdit_ = button(QStringLiteral("cmdEdit"), QStringLiteral("&Edit"), this);
    cmdDelete_ = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), this);
    cmdClose_ = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    cmdHelp_ = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    // the class library's navigation bar, with the screen's own moves
    auto* nav = new NavBtn(s_.errors(), s_.programFolder, this);
    // Each entry pairs a button of the bar with the rule that moves the alias; the loop below adds
    // the repainting that must follow a move.
    const struct {
        const char* name;
        const char* tip;
        void (StaffDetails::*move)();
    } moves[] = {{"First", "Go to first record", &StaffDetails::first},
                 {"Prev", "Go to previous record", &StaffDetails::previous},
                 {"Next", "Go to next record", &StaffDetails::next},
                 {"Last", "Go to last record", &StaffDetails::last}};
    for (const auto& m : moves) {
        const QString name = QLatin1String(m.name);
        nav->button(name)->setToolTip(QLatin1String(m.tip));
        nav->setAction(name, [this, move = m.move] {
            (rules_.get()->*move)();
            moved();
        });
        // A move would store the held row, so these buttons are off while editing.
        browseOnly_ << nav->button(name);
    }
    QPushButton* cmdFind = button(QStringLiteral("cmdFind"), QStringLiteral("Find ..."), this);
    cmdFind->setToolTip(QStringLiteral("Find Record"));
    // Push buttons in a QDialog are auto-default, so Enter would press one that has the focus;
    // Close is to be the default instead.
    for (QPushButton* b : {cmdAdd_, cmdEdit_, cmdDelete_, cmdHelp_, cmdFind}) b->setAutoDefault(false);
    setDefaultButton(cmdClose_);
    setCancelButton(cmdClose_);
    // Add and Edit are missing from this list because they turn into Save and Cancel while
    // editing.
    browseOnly_ << cmdDelete_ << cmdClose_ << cmdHelp_ << cmdFind;

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd_, cmdEdit_, cmdDelete_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(nav);
    buttons->addWidget(cmdFind);
    buttons->addStretch();
    buttons->addWidget(cmdClose_);
    buttons->addWidget(cmdHelp_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(pgfEmployee_, 1);
    layout->addLayout(buttons);

    ErrorHandlers& e = s_.errors();
    onSignal(cmdAdd_, &QPushButton::clicked, e, [this](auto...) { addOrSave(); }, Staff);
    onSignal(cmdEdit_, &QPushButton::clicked, e, [this](auto...) { editOrCancel(); }, Staff);
    onSignal(cmdDelete_, &QPushButton::clicked, e, [this](auto...) { deleteRow(); }, Staff);
    onSignal(cmdClose_, &QPushButton::clicked, e, [this](auto...) { closeForm(); }, Staff);
    // the help opens beside the screen, which stays
    onSignal(cmdHelp_, &QPushButton::clicked, e, [this](auto...) { Q_EMIT helpRequested(windowTitle()); }, Staff);
    onSignal(cmdFind, &QPushButton::clicked, e, [this](auto...) { rules_->find(this); moved(); }, Staff);
    // Connected after the pages are built: adding tabs also emits currentChanged, and pageChanged
    // needs the password boxes and the grids.
    onSignal(pgfEmployee_, &QTabWidget::currentChanged, e, [this](int i) { pageChanged(i); }, Staff);

    showState();
    refreshAll();
}

EmployeeForm::~EmployeeForm() = default;

void EmployeeForm::buildSummary(QWidget* pg) {
    grdSummary_ = new Grid(s_, rules_->staff(), pg);
    grdSummary_->setObjectName(QStringLiteral("grdSummary"));
    grdSummary_->addColumn({QStringLiteral("emp_code"), {}, QStringLiteral("Code"), 0, true});
    grdSummary_->addColumn({QStringLiteral("emp_lname"), {}, QStringLiteral("Name"), 0, true});
    // The list is for choosing a row; changes are made on the other pages.
    grdSummary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSummary_->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* l = new QVBoxLayout(pg);
    l->addWidget(grdSummary_);
    ErrorHandlers& e = s_.errors();
    // A new row in the list has already moved the alias. The detail filters and the heading follow
    // at once, while the boxes on the other pages wait until pageChanged sees the Summary page
    // being left.
    onSignal(grdSummary_, &Grid::rowChanged, e, [this](int) {
        rules_->choose(rules_->staff().recno());
        txtHeading_->setText(rules_->heading());
    }, Staff);
    onSignal(grdSummary_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, e, [this](int section) {
        // The Code heading selects the first order and the Name heading the second, and setOrder
        // starts again at the top.
        rules_->setOrder(section == 0 ? 1 : 2);
        moved();
    }, Staff);
}

void EmployeeForm::buildName(QWidget* pg) {
    Alias& a = rules_->staff();
    Bindings& b = *bindings_;
    auto* columns = new QHBoxLayout(pg);
    auto* left = new QWidget(pg);
    auto* right = new QWidget(pg);
    columns->addWidget(left, 0, Qt::AlignTop);
    columns->addWidget(right, 0, Qt::AlignTop);
    columns->addStretch();
    FormRows rows(left), more(right);
    // Makes the check of a code box that empties itself on refusal. The box is taken as a
    // reference to the form's member because the pointer is still null here; it is read when the
    // check runs, after the box has been created.
    auto clearOnRefusal = [this](QLineEdit*& box, bool (StaffDetails::*check)(const QString&), const QString& field) {
        return [this, &box, check, field](const QVariant& v) {
            // a code already held is not checked again: codes are checked as they are typed
            if (v.toString().trimmed() == rules_->staff().text(field).trimmed()) return true;
            if ((rules_.get()->*check)(v.toString())) return true;
            box->clear();
            return false;
        };
    };
    // Job Code starts from these options too; the other code boxes on this page begin with plain
    // ones.
    TextBoxOptions upper;
    upper.format.upper = true;
    txtCode_ = rows.row(QStringLiteral("Code"), b.textBox(QStringLiteral("txtCode"), a, QStringLiteral("emp_code"), upper));
    editOnly_ << txtCode_;
    editOnly_ << rows.row(QStringLiteral("Title"),
                          b.comboBox(QStringLiteral("cboTitle"), a, QStringLiteral("emp_title"),
                                     {QStringLiteral("Mr"), QStringLiteral("Ms"), QStringLiteral("Mrs"),
                                      QStringLiteral("Miss"), QStringLiteral("Dr"), QStringLiteral("Rev")}));
    editOnly_ << rows.row(QStringLiteral("Initials"), b.textBox(QStringLiteral("txtInits"), a, QStringLiteral("emp_inits")));
    editOnly_ << rows.row(QStringLiteral("Surname"), b.textBox(QStringLiteral("txtSurname"), a, QStringLiteral("emp_lname")));

    TextBoxOptions job = upper;
    job.check = clearOnRefusal(txtJobCode_, &StaffDetails::checkJob, QStringLiteral("job_code"));
    job.lookup = [this] { rules_->lookupJob(this); };
    txtJobCode_ = rows.row(QStringLiteral("Job Code"), b.textBox(QStringLiteral("txtJobCode"), a, QStringLiteral("job_code"), job));
    TextBoxOptions dep;
    dep.check = clearOnRefusal(txtDepartment_, &StaffDetails::checkDepartment, QStringLiteral("dep_code"));
    dep.lookup = [this] { rules_->lookupDepartment(this); };
    txtDepartment_ = rows.row(QStringLiteral("Department"),
                              b.textBox(QStringLiteral("txtDepartment"), a, QStringLiteral("dep_code"), dep));
    TextBoxOptions mgr;
    mgr.check = clearOnRefusal(txtLineMgr_, &StaffDetails::checkLineManager, QStringLiteral("line_mgr"));
    mgr.lookup = [this] { rules_->lookupLineManager(this); };
    txtLineMgr_ = rows.row(QStringLiteral("Line Manager"), b.textBox(QStringLiteral("txtLineMgr"), a, QStringLiteral("line_mgr"), mgr));
    // The boxes must exist before this loop, since it reads the members set just above.
    for (QLineEdit* box : {txtJobCode_, txtDepartment_, txtLineMgr_}) {
        box->installEventFilter(this);   // a double-click opens the look-up
        editOnly_ << box;
    }

    // a rate no timesheet line can hold is refused where it is typed
    const auto rate = [this](RateKind kind) {
        TextBoxOptions o;
        o.check = [this, kind](const QVariant& v) { return checkLineRate(s_, kind, v.toDouble()); };
        return o;
    };
    editOnly_ << more.row(QStringLiteral("Cost rate"),
                          b.textBox(QStringLiteral("txtCost"), a, QStringLiteral("emp_cost"), rate(RateKind::Cost)));
    editOnly_ << more.row(QStringLiteral("Charge rate"),
                          b.textBox(QStringLiteral("txtCharge"), a, QStringLiteral("emp_charge"), rate(RateKind::Charge)));
    TextBoxOptions type;
    type.format.inputMask = QStringLiteral("!");
    type.format.upper = true;
    editOnly_ << more.row(QStringLiteral("Type"), b.textBox(QStringLiteral("txtType"), a, QStringLiteral("emp_type"), type));
    editOnly_ << more.row(QStringLiteral("Grade"), b.textBox(QStringLiteral("txtGrade"), a, QStringLiteral("emp_grade")));
    TextBoxOptions hols;
    hols.format.inputMask = QStringLiteral("999.99");
    editOnly_ << more.row(QStringLiteral("Holidays (days)"), b.textBox(QStringLiteral("txtHols"), a, QStringLiteral("emp_hols"), hols));
    TextBoxOptions salary;
    salary.format.inputMask = QStringLiteral("999999.99");
    editOnly_ << more.row(QStringLiteral("Salary"), b.textBox(QStringLiteral("txtSalary"), a, QStringLiteral("emp_salary"), salary));

    chkActive_ = new QCheckBox(QStringLiteral("Active"), pg);
    chkActive_->setObjectName(QStringLiteral("chkActive"));
    // The field holds a letter, not a yes or no, so the tick box is not bound and refreshAll sets
    // it by hand. clicked is used because setChecked does not emit it, so showing a row does not
    // write to it.
    onSignal(chkActive_, &QCheckBox::clicked, s_.errors(), [this](bool on) { rules_->setActive(on); }, Staff);
    more.addWide(chkActive_);
    editOnly_ << chkActive_;
    editOnly_ << b.checkBox(QStringLiteral("chkUpliftCst"), QStringLiteral("Use uplift rate with costs"), a,
                            QStringLiteral("uplift_cst"));
    // last() is the tick box added on the statement before; nothing may be put into editOnly_
    // between the two.
    more.addWide(editOnly_.last());
    QCheckBox* upliftChg = b.checkBox(QStringLiteral("chkUpliftChg"), QStringLiteral("Use uplift rate with charges"), a,
                                      QStringLiteral("uplift_chg"));
    upliftChg->setStatusTip(QStringLiteral("Use uplift rates with employee charges"));
    more.addWide(upliftChg);
    editOnly_ << upliftChg;
    editOnly_ << rows.row(QStringLiteral("Started"), b.textBox(QStringLiteral("txtStarted"), a, QStringLiteral("emp_start")));
    editOnly_ << rows.row(QStringLiteral("Left"), b.textBox(QStringLiteral("txtLeft"), a, QStringLiteral("emp_left")));
    editOnly_ << rows.row(QStringLiteral("e-mail"), b.textBox(QStringLiteral("txtEmail"), a, QStringLiteral("email")));
}

void EmployeeForm::buildRights(QWidget* pg) {
    Alias& a = rules_->staff();
    auto* l = new QVBoxLayout(pg);
    const struct {
        const char* name;
        const char* field;
        const char* caption;
    } rights[] = {
        {"chkViewAll", "view_all", "Allow user to view and edit all timesheets"},
        {"chkPostThem", "post_them", "Allow user to post timesheets"},
        {"chkEmpAdmin", "emp_admin", "User has full administration rights"},
        {"chkEmpAddRow", "emp_addrow", "Allow user to add rows to an assigned timesheet"},
        {"chkInvAllow", "inv_allow", "Allow user to manage Invoices"},
        {"chkCltAdmn", "clt_admn", "User has client administration rights"},
    };
    for (const auto& r : rights) {
        QCheckBox* c = bindings_->checkBox(QLatin1String(r.name), QLatin1String(r.caption), a, QLatin1String(r.field));
        c->setParent(pg);
        l->addWidget(c);
        editOnly_ << c;
    }

    FormRows rows;
    // The password boxes are not bound to the staff row. Their text goes to the rules, and save
    // alone turns it into a stored value, so the stored password is never shown.
    auto entry = [&](const char* name, const char* status) {
        auto* e = new QLineEdit(pg);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        e->setStatusTip(QLatin1String(status));
        // typed in upper case, as the logon compares
        applyFormat(*e, *a.def().field(QStringLiteral("password")), TextFormat{{}, true}, s_.dates);
        editOnly_ << e;
        return e;
    };
    txtPassword1_ = rows.row(QStringLiteral("Password"), entry("txtPassword1", "Enter password"));
    txtPassword2_ = rows.row(QStringLiteral("Password (for verification)"),
                             entry("txtPassword2", "Re-enter password for verification"));
    // textChanged also fires when a box is cleared by code, so the copies in the rules stay equal
    // to what the boxes hold.
    connect(txtPassword1_, &QLineEdit::textChanged, this, [this](const QString& t) { rules_->password1 = t; });
    connect(txtPassword2_, &QLineEdit::textChanged, this, [this](const QString& t) { rules_->password2 = t; });
    l->addLayout(rows.layout());

    imgSignature_ = new QLabel(pg);
    imgSignature_->setObjectName(QStringLiteral("imgSignature"));
    // showSignature scales the picture to this size, so a large bitmap does not stretch the page.
    imgSignature_->setFixedSize(240, 90);
    imgSignature_->setAlignment(Qt::AlignCenter);
    imgSignature_->setFrameShape(QFrame::Box);
    cmdSignature_ = button(QStringLiteral("cmdSignature"), QStringLiteral("&Find Signature File ..."), pg);
    cmdSignature_->setAutoDefault(false);
    onSignal(cmdSignature_, &QPushButton::clicked, s_.errors(), [this](auto...) {
        // After an abandoned or failed load the picture on show stays as it is.
        if (rules_->loadSignature()) showSignature();
    }, Staff);
    auto* sig = new QHBoxLayout;
    sig->addWidget(imgSignature_);
    sig->addWidget(cmdSignature_, 0, Qt::AlignTop);
    sig->addStretch();
    l->addLayout(sig);
    l->addStretch();
    editOnly_ << imgSignature_ << cmdSignature_;
}

void EmployeeForm::buildDefaults(QWidget* pg) {
    Alias& a = rules_->staff();
    Bindings& b = *bindings_;
    auto* columns = new QHBoxLayout(pg);
    auto* codes = new QGroupBox(QStringLiteral("Default Codes"), pg);
    codes->setObjectName(QStringLiteral("grpCodes"));
    auto* hours = new QGroupBox(QStringLiteral("Default Hours"), pg);
    hours->setObjectName(QStringLiteral("grpHours"));
    columns->addWidget(codes, 0, Qt::AlignTop);
    columns->addWidget(hours, 0, Qt::AlignTop);
    auto* prefs = new QWidget(pg);
    columns->addWidget(prefs, 0, Qt::AlignTop);
    columns->addStretch();

    FormRows codeRows(codes);
    // Names and fields are matched by position, and the same position goes to leaveDefault and
    // lookupDefault as the kind of code.
    static const char* const names[] = {"txtDefDept", "txtDefClient", "txtDefProject", "txtDefActivity", "txtDefSubAct"};
    static const char* const fields[] = {"dep_code", "emp_client", "emp_proj", "emp_act", "sub_act"};
    for (int i = 0; i < 5; ++i) {
        TextBoxOptions opts;
        opts.format.upper = true;
        const QString field = QLatin1String(fields[i]);
        opts.check = [this, i, field](const QVariant& v) {
            // A code already in the row is accepted without a further check, so passing through an
            // unchanged box brings no message.
            if (v.toString().trimmed() == rules_->staff().text(field).trimmed()) return true;
            // The rules decide whether a refused code is also wiped; without that the typed text
            // stays for correction.
            bool clear = false;
            if (rules_->leaveDefault(i, v.toString(), &clear)) return true;
            if (clear) defaultBoxes_.at(i)->clear();
            return false;
        };
        opts.lookup = [this, i] { rules_->lookupDefault(i, this); };
        QLineEdit* box = b.textBox(QLatin1String(names[i]), a, field, opts);
        box->installEventFilter(this);   // a double-click opens the look-up
        // The position in this list must equal i, because the check, the look-up and eventFilter
        // find the box by it.
        defaultBoxes_ << box;
        // the vocabulary's timesheet terms, rows 2 to 6
        codeRows.addRow(s_.vocabTerm(i + 2).trimmed(), box);
        editOnly_ << box;
    }
    FormRows hourRows(hours);
    TextBoxOptions day;
    day.format.inputMask = QStringLiteral("99.99");
    for (int d = 1; d <= 7; ++d)
        editOnly_ << hourRows.row(QStringLiteral("Day %1").arg(d),
                                  b.textBox(QStringLiteral("txtDay%1").arg(d), a, QStringLiteral("emp_day%1").arg(d), day));
    FormRows prefRows(prefs);
    QCheckBox* spinners = b.checkBox(QStringLiteral("chkSpinners"), QStringLiteral("Use Spinners"), a, QStringLiteral("emp_spnr"));
    prefRows.addWide(spinners);
    TextBoxOptions inc;
    inc.format.inputMask = QStringLiteral("9.99");
    QLineEdit* increment = prefRows.row(QStringLiteral("Increment"),
                                        b.textBox(QStringLiteral("txtIncrement"), a, QStringLiteral("emp_spn_ic"), inc));
    QCheckBox* icons = b.checkBox(QStringLiteral("chkIconMenu"), QStringLiteral("Icon Menu"), a, QStringLiteral("iconmenu"));
    prefRows.addWide(icons);
    editOnly_ << spinners << increment << icons;
}

namespace {

// A detail page: its grid over the filtered alias and a row of two buttons.
Grid* detailGrid(Session& s, QWidget* pg, const QString& alias, const QString& name) {
    // The alias must exist by now, and its filter, set by followDetails, decides which rows the
    // grid shows.
    auto* grid = new Grid(s, s.alias(alias), pg);
    grid->setObjectName(name);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Used to lock the other cells of a rate row until its From Date is filled in.
bool emptyDate(const GridRow& r) { return !r.value(QStringLiteral("from_date")).toDate().isValid(); }

// Each entry pairs the code that is stored with the text shown, such as "J1" with "J1  Welder".
// The lists are read once while the form is built, so codes added later appear when the form is
// opened again.
QList<std::pair<QString, QString>> codeList(Session& s, const QString& table, const QString& code, const QString& title) {
    QList<std::pair<QString, QString>> out;
    QSqlQuery q = s.db().exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY _recno")
                                  .arg(quoteIdent(code), quoteIdent(title), s.db().qualified(table)));
    while (q.next())
        out.append({q.value(0).toString(), q.value(0).toString() + QStringLiteral("  ") + q.value(1).toString()});
    return out;
}

} // namespace

// Called after a detail row has been added or removed through the alias. The grid is read again
// first and then moved to the alias's row, since the index of that row is known only after both.
void EmployeeForm::focusDetail(Grid* grid, int column) {
    grid->refresh();
    grid->syncToAlias();
    const int row = grid->gridModel().currentRow();
    // In an empty list the row is -1, and then the grid just takes the focus.
    if (row >= 0) grid->setCurrentIndex(grid->gridModel().index(row, column));
    grid->setFocus(Qt::OtherFocusReason);
    // the cell is ready for typing, also when the cursor was there already
    if (row >= 0 && !grid->cellEditor()) grid->edit(grid->currentIndex());
}

void EmployeeForm::buildPermitted(QWidget* pg) {
    grdPermitted_ = detailGrid(s_, pg, QStringLiteral("self_add"), QStringLiteral("grdPermitted"));
    static const char* const headers[] = {"Client", "Project", "Activity"};
    static const char* const fields[] = {"clt_code", "prj_code", "act_code"};
    for (int c = 0; c < 3; ++c) {
        GridColumn col{QLatin1String(fields[c]), {}, QLatin1String(headers[c])};
        col.format.upper = true;
        // The column number is captured by value, so each column checks against its own table.
        col.check = [this, c](const QVariant& v) { return rules_->checkPermitted(c, v.toString()); };
        const QString caption = QLatin1String(headers[c]);
        col.lookup = [this, c, caption] { rules_->lookupPermitted(c, caption, this); };
        grdPermitted_->addColumn(std::move(col));
    }
    grdPermitted_->addColumn({QStringLiteral("from_date"), {}, QStringLiteral("From")});
    grdPermitted_->addColumn({QStringLiteral("to_date"), {}, QStringLiteral("To")});
    QPushButton* insert = button(QStringLiteral("cmdInsert"), QStringLiteral("&Insert"), pg);
    QPushButton* remove = button(QStringLiteral("cmdRemove"), QStringLiteral("&Remove"), pg);
    onSignal(insert, &QPushButton::clicked, s_.errors(), [this](auto...) {
        // The cell being typed belongs to the old row and must be finished before the alias moves.
        // If its value is refused, no row is added.
        if (!grdPermitted_->leaveCell()) return;
        rules_->insertPermitted();
        focusDetail(grdPermitted_, 0);
    }, Staff);
    onSignal(remove, &QPushButton::clicked, s_.errors(), [this](auto...) {
        rules_->removePermitted();
        focusDetail(grdPermitted_, 0);
    }, Staff);
    auto* l = new QVBoxLayout(pg);
    l->addWidget(grdPermitted_);
    l->addLayout(buttonRow({insert, remove}, Qt::AlignLeft));
    editOnly_ << grdPermitted_ << insert << remove;
}

void EmployeeForm::buildRates(QWidget* pg) {
    grdRates_ = detailGrid(s_, pg, QStringLiteral("emp_rate"), QStringLiteral("grdRates"));
    grdRates_->addColumn({QStringLiteral("from_date"), {}, QStringLiteral("From Date")});
    static const char* const headers[] = {"Cost Rate", "Charge Rate", "Comments"};
    static const char* const fields[] = {"emp_cst", "emp_chg", "rate_notes"};
    for (int c = 0; c < 3; ++c) {
        GridColumn col{QLatin1String(fields[c]), {}, QLatin1String(headers[c])};
        // Rates and comments can be typed only once the row has a valid From Date.
        col.readOnlyWhen = emptyDate;
        // a rate no timesheet line can hold is refused where it is typed
        if (c < 2)
            col.check = [this, kind = c == 0 ? RateKind::Cost : RateKind::Charge](const QVariant& v) {
                return checkLineRate(s_, kind, v.toDouble());
            };
        grdRates_->addColumn(std::move(col));
    }
    QPushButton* add = button(QStringLiteral("cmdNewRate"), QStringLiteral("&New Rate"), pg);
    QPushButton* remove = button(QStringLiteral("cmdRemoveRate"), QStringLiteral("&Remove Rate"), pg);
    onSignal(add, &QPushButton::clicked, s_.errors(), [this](auto...) {
        // As on the Permitted Projects page, an unfinished cell must be left before a row is
        // added.
        if (!grdRates_->leaveCell()) return;
        rules_->newRate();
        focusDetail(grdRates_, 0);
    }, Staff);
    onSignal(remove, &QPushButton::clicked, s_.errors(), [this](auto...) {
        rules_->removeRate();
        focusDetail(grdRates_, 0);
    }, Staff);
    auto* l = new QVBoxLayout(pg);
    l->addWidget(grdRates_);
    l->addLayout(buttonRow({add, remove}, Qt::AlignLeft));
    editOnly_ << grdRates_ << add << remove;
}

void EmployeeForm::buildSkills(QWidget* pg) {
    grdSkills_ = detailGrid(s_, pg, QStringLiteral("skills"), QStringLiteral("grdSkills"));
    GridColumn skill{QStringLiteral("job_code"), {}, QStringLiteral("Skill")};
    skill.choices = codeList(s_, QStringLiteral("job"), QStringLiteral("job_code"), QStringLiteral("job_title"));
    grdSkills_->addColumn(std::move(skill));
    GridColumn rating{QStringLiteral("skl_rate"), {}, QStringLiteral("Rating")};
    rating.spin = true;
    rating.spinMin = 0;
    rating.spinMax = 10;
    rating.spinStep = 1;
    // Repeats the limits of the spinner for values that reach the cell in another way: 10 passes
    // and 11 is refused.
    rating.check = [](const QVariant& v) { return v.toInt() >= 0 && v.toInt() <= 10; };
    grdSkills_->addColumn(std::move(rating));
    GridColumn qual{QStringLiteral("skl_qual"), {}, QStringLiteral("Qualifications")};
    qual.choices = codeList(s_, QStringLiteral("quals"), QStringLiteral("qual_type"), QStringLiteral("qual_desc"));
    grdSkills_->addColumn(std::move(qual));
    grdSkills_->addColumn({QStringLiteral("skl_notes"), {}, QStringLiteral("Comments")});
    QPushButton* add = button(QStringLiteral("cmdNewSkill"), QStringLiteral("&New Skill"), pg);
    QPushButton* remove = button(QStringLiteral("cmdRemoveSkill"), QStringLiteral("&Remove Skill"), pg);
    onSignal(add, &QPushButton::clicked, s_.errors(), [this](auto...) {
        if (!grdSkills_->leaveCell()) return;
        // May return to a row that is still blank instead of adding one; focusDetail opens
        // whichever row the alias stands on.
        rules_->newSkill();
        focusDetail(grdSkills_, 0);
    }, Staff);
    onSignal(remove, &QPushButton::clicked, s_.errors(), [this](auto...) {
        rules_->removeSkill();
        focusDetail(grdSkills_, 0);
    }, Staff);
    auto* l = new QVBoxLayout(pg);
    l->addWidget(grdSkills_);
    l->addLayout(buttonRow({add, remove}, Qt::AlignLeft));
    editOnly_ << grdSkills_ << add << remove;
}

void EmployeeForm::showSignature() {
    QPixmap p;
    // An empty field leaves the pixmap null, and setting an empty one then clears the label, so
    // the signature of the member shown before does not stay.
    p.loadFromData(rules_->staff().value(QStringLiteral("emp_sig")).toByteArray());
    imgSignature_->setPixmap(p.isNull() ? QPixmap()
                                        : p.scaled(imgSignature_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// StaffPage counts from 1 and the tab index from 0, so StaffPage::Summary is tab 0.
void EmployeeForm::showPage(StaffPage p) { pgfEmployee_->setCurrentIndex(int(p) - 1); }

void EmployeeForm::clearEntries() {
    txtPassword1_->clear();
    txtPassword2_->clear();
    // Clearing a box that is already empty sends no signal, so the copies in the rules are emptied
    // directly as well.
    rules_->setpass();
}

void EmployeeForm::pageChanged(int index) {
    // The signal brings just the new page, so the one being left is remembered from the last call.
    const int from = lastPage_;
    lastPage_ = index;
    // The password boxes start empty each time the Rights page is opened. Passwords typed there
    // are lost if the user leaves the page and returns before saving.
    if (index == int(StaffPage::Rights) - 1) clearEntries();
    // Moves in the summary list change nothing but the heading, so the boxes catch up when that
    // page is left.
    if (from == int(StaffPage::Summary) - 1 && index != from) refreshAll();
    // the lists show the rows of the code the staff row holds now
    if (index >= int(StaffPage::PermittedProjects) - 1 && rules_->followCode())
        for (Grid* g : {grdPermitted_, grdRates_, grdSkills_}) g->refresh();
}

// The one place that turns the state of the rules into captions and enabled controls; it has to
// run after each change of that state.
void EmployeeForm::showState() {
    const bool editing = rules_->editing();
    cmdAdd_->setText(editing ? QStringLiteral("&Save") : QStringLiteral("&Add"));
    cmdEdit_->setText(editing ? QStringLiteral("&Cancel") : QStringLiteral("&Edit"));
    for (QPushButton* b : browseOnly_) b->setEnabled(!editing);
    for (QWidget* w : editOnly_) w->setEnabled(editing);
    // Choosing another row in the list would move the alias off the held row.
    grdSummary_->setEnabled(!editing);
}

void EmployeeForm::refreshAll() {
    bindings_->refresh();
    // Not covered by the bindings, because it is no bound control.
    chkActive_->setChecked(rules_->active());
    txtHeading_->setText(rules_->heading());
    showSignature();
    // the list is re-read only while browsing: moving it would store a held row
    if (!rules_->editing()) grdSummary_->refresh();
    // Unlike the summary, these grids are refreshed while editing too, since they stand on aliases
    // of their own.
    for (Grid* g : {grdPermitted_, grdRates_, grdSkills_})
        if (g) g->refresh();
}

void EmployeeForm::moved() {
    // Comes before the refresh so that passwords typed for the row just left do not stay in the
    // boxes.
    clearEntries();
    refreshAll();
}

void EmployeeForm::addOrSave() {
    if (!rules_->editing()) {
        rules_->add();
        clearEntries();
        // Must come before the focus is set, because a disabled box cannot take it.
        showState();
        refreshAll();
        showPage(StaffPage::Name);
        txtCode_->setFocus();
        return;
    }
    // Brings values still waiting in the boxes into the staff row before save reads it; a refused
    // value stops the save.
    if (!bindings_->commit()) return;
    const StaffSave r = rules_->save();
    if (!r.saved) {
        // The form stays in editing and shows the page with the mistake. The page is changed
        // before the focus, which is meant for a box on it.
        showPage(r.page);
        if (r.focusPassword) txtPassword1_->setFocus();
        else txtCode_->setFocus();
        // Nothing is refreshed on this path, so what the user typed on the page stays for
        // correction.
        return;
    }
    clearEntries();
    showState();
    refreshAll();
}

void EmployeeForm::editOrCancel() {
    if (!rules_->editing()) {
        // Without a staff row there is nothing to edit, and the form stays in browsing.
        if (rules_->staff().eof()) return;
        rules_->edit();
        clearEntries();
        showState();
        showPage(StaffPage::Name);
        txtCode_->setFocus();
        return;
    }
    // What is still in the boxes is not passed on first; the refresh below overwrites it with the
    // row as it was before editing.
    rules_->cancel();
    clearEntries();
    showState();
    refreshAll();
}

void EmployeeForm::deleteRow() {
    if (!rules_->remove()) return;
    // By now the rules stand on a neighbouring row, and the boxes and the list must show it before
    // the Summary page comes up.
    refreshAll();
    showPage(StaffPage::Summary);
    grdSummary_->setFocus();
}

void EmployeeForm::closeForm() {
    // Close is disabled while editing, and this test holds for other ways of reaching it, so
    // unsaved changes are not dropped unasked.
    if (rules_->editing()) return;
    rules_->close();
    // Set before accept, so that a close event arising from it is let through by closeEvent.
    closing_ = true;
    QDialog::accept();
}

// QDialog turns Escape into reject(), and the base version would end the dialog past closeForm.
void EmployeeForm::reject() {
    // only Close and Help leave the screen
}

// The window system can ask for a close without a close box, for instance from the keyboard; such
// a request is ignored until closeForm has done its work.
void EmployeeForm::closeEvent(QCloseEvent* e) {
    if (closing_) e->accept();
    else e->ignore();
}

void EmployeeForm::keyPressEvent(QKeyEvent* e) {
    // F1 alone opens the help; together with Shift, Ctrl or Alt it goes on to the base class.
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        Q_EMIT helpRequested(windowTitle());
        e->accept();
        return;
    }
    Dialog::keyPressEvent(e);
}

// Turns a double-click in a code box into its look-up. Returning true ends the event there, so the
// box does not also select a word; clicks in other widgets go on to the base class. The cast to
// QLineEdit is used just to compare pointers, so it does no harm when the object is something
// else.
bool EmployeeForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == txtJobCode_) runLookup(txtJobCode_, &StaffDetails::lookupJob);
        else if (o == txtDepartment_) runLookup(txtDepartment_, &StaffDetails::lookupDepartment);
        else if (o == txtLineMgr_) runLookup(txtLineMgr_, &StaffDetails::lookupLineManager);
        else if (const int i = defaultBoxes_.indexOf(static_cast<QLineEdit*>(o)); i >= 0 && defaultBoxes_.at(i)->isEnabled())
            runGuarded(s_.errors(), [&] {
                // The look-up writes to the staff row, so the box is read again afterwards to show
                // the code.
                rules_->lookupDefault(i, this);
                if (BoundControl* c = bindings_->binding(defaultBoxes_.at(i))) c->refresh();
            }, Staff);
        else return Dialog::eventFilter(o, e);
        return true;
    }
    return Dialog::eventFilter(o, e);
}

// Runs one of the look-ups on the Name page for its box. It is called from an event filter,
// outside the handlers that onSignal sets up, so it needs its own guard for errors.
void EmployeeForm::runLookup(QLineEdit* box, void (StaffDetails::*fn)(QWidget*)) {
    runGuarded(s_.errors(), [&] {
        (rules_.get()->*fn)(this);
        if (BoundControl* c = bindings_->binding(box)) c->refresh();
    }, Staff);
}

// The form lives on the stack until the dialog ends, and its destructor then releases the rules.
// The help must be connected before execDialog, which returns only when the screen has been left.
void employee(Session& s, QWidget* parent) {
    EmployeeForm form(s, parent);
    connectHelp(s, &form);
    s.ui().execDialog(form);
}

} // namespace qv
