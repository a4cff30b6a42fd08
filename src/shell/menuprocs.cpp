/*
 * Carries out the menu choices that need work around the opening of a screen. Some pass through
 * open(), which hands session and window to the openers; the list and budget screens are created
 * here, bound to shared session aliases and run as dialogs. Filters, orders and row positions live
 * on those aliases and outlast a dialog, so a procedure sets the filter first, then the top row,
 * then binds the screen. Report runs have their criteria saved around them.
 */
#include "shell/menuprocs.h"

#include "admin/admscreens.h"
#include "admin/budgetscreen.h"
#include "platform/dates.h"
#include "platform/desktop/desktop.h"
#include "platform/session.h"
#include "platform/ui/forms.h"
#include "platform/ui/mainwindow.h"
#include "platform/ui/menu.h"
#include "screens/adm_form.h"
#include "screens/budgets.h"
#include "screens/harnwick.h"
#include "shell/screenopeners.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <span>

namespace qv {

namespace {

QString encoded(const QString& text, const QByteArray& keep = {}) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

// Rows whose code begins with the placeholder mark are hidden; bound, never spliced.
Predicate noPlaceholder(const QString& field) {
    return {QStringLiteral("substr(%1, 1, 1) <> ?").arg(quoteIdent(field)), {QString(PlaceholderMark)}};
}

// The report criteria the reporting form reads, kept for the length of one entry.
struct ReportCriteria {
    QString mRepName, mdayscale;
    QDate mFromDate, mToDate;
    static ReportCriteria of(const Session& s) { return {s.mRepName, s.mdayscale, s.mFromDate, s.mToDate}; }
    // With dates false, the range chosen during the run stays in the session; report name and day
    // scale go back either way.
    void restore(Session& s, bool dates) const {
        s.mRepName = mRepName;
        s.mdayscale = mdayscale;
        if (!dates) return;
        s.mFromDate = mFromDate;
        s.mToDate = mToDate;
    }
};

} // namespace

// Only @ stays literal, so a question mark or ampersand in the address cannot start a new part of
// the link: "x?cc=y" becomes mailto:x%3Fcc%3Dy, followed by the fixed query. An empty address
// gives mailto:?CC= and so on, a message without a recipient.
QString mailReminderLink(const QString& email) {
    return QStringLiteral("mailto:") + encoded(email.trimmed(), "@") + QStringLiteral("?CC=&Subject=") +
           encoded(QStringLiteral("Timesheets")) + QStringLiteral("&Body=") +
           encoded(QStringLiteral("Please complete timesheets for this week. Thanks."));
}

MenuProcs::MenuProcs(Session& s, const ScreenOpeners& openers, MainWindow* window)
    : s_(s), openers_(openers), window_(window) {}

void MenuProcs::open(const QString& screen, const QVariant& arg) const { openers_.open(screen, s_, window_, arg); }

// Without a config alias the answer is false, which selects timeshts and expenses rather than
// de_time and de_exps.
bool MenuProcs::timeType() const {
    if (!s_.hasAlias(QStringLiteral("config"))) return false;
    return s_.alias(QStringLiteral("config")).value(QStringLiteral("time_type")).toBool();
}

// The list holds exactly one name, so timesheetEntry can take first() unchecked; expenseScreens
// keeps the same rule.
QStringList MenuProcs::timesheetScreens() const {
    return {timeType() ? QStringLiteral("de_time") : QStringLiteral("timeshts")};
}

QStringList MenuProcs::expenseScreens() const {
    return {timeType() ? QStringLiteral("de_exps") : QStringLiteral("expenses")};
}

// The link is tried even with no address configured. The message appears only when the desktop
// cannot open it, and names the address if there is one.
void MenuProcs::mailReminder() {
    QString email;
    if (s_.hasAlias(QStringLiteral("config"))) email = s_.alias(QStringLiteral("config")).text(QStringLiteral("email"));
    if (!desktopOpen(s_, mailReminderLink(email))) {
        const QString to = email.trimmed();
        s_.ui().messageBox(to.isEmpty() ? QStringLiteral("No mail program is set up on this computer to send the reminder.")
                                        : QStringLiteral("No mail program is set up on this computer to send the reminder to %1.").arg(to),
                           Buttons::Ok, Icon::Information, Button::Ok, QStringLiteral("Mail Reminder"));
    }
}

bool MenuProcs::exist(const QStringList& screens) const { return openers_.hasAll(screens); }

void MenuProcs::timesheetEntry() { open(timesheetScreens().first()); }

void MenuProcs::expenseEntry() { open(expenseScreens().first()); }

// Five aliases go back to order 1 and activity to the caller's number. One the session lacks is
// skipped, not opened.
void MenuProcs::restoreReportOrders(int activityOrder) {
    // A report run leaves its own orders on these aliases.
    for (const char* name : {"client", "project", "activity", "job", "employee", "department"}) {
        const QString alias = QString::fromLatin1(name);
        if (!s_.hasAlias(alias)) continue;
        s_.alias(alias).setOrder(alias == QLatin1String("activity") ? activityOrder : 1);
    }
}

// The form starts with no report name, a weekly scale and no dates, whatever an earlier screen
// left in the session.
void MenuProcs::runReportEntry(const QString& mode, bool keepRange, int activityOrder) {
    const ReportCriteria saved = ReportCriteria::of(s_);
    s_.mRepName.clear();
    s_.mdayscale = QStringLiteral("Weekly");
    s_.mFromDate = QDate();
    s_.mToDate = QDate();
    // Restoring in the destructor brings the criteria back even if the form throws. It runs on
    // leaving the function, so after restoreReportOrders. saved is declared earlier and therefore
    // outlives the reference held here.
    struct Restore {
        Session& s;
        const ReportCriteria& c;
        bool keepRange;
        ~Restore() { c.restore(s, keepRange); }
    } restore{s_, saved, keepRange};
    open(QStringLiteral("reports"), mode);
    restoreReportOrders(activityOrder);
}

// Puts the earlier date range back, while reportTemplates lets the one left by its run stand. From
// the menu, activity ends on order 3.
void MenuProcs::reportPrinting(bool fromIconMenu) { runReportEntry(QStringLiteral("File"), true, fromIconMenu ? 1 : 3); }

void MenuProcs::reportTemplates() { runReportEntry(QStringLiteral("Utility"), false, 1); }

// Totals the hours in time_sec per employee and tim_wedate into the temporary table qry, then
// shows it read-only. Entries of 7.5 and 0.25 hours for one employee and date become one row,
// 7.75. With no time rows the dialog shows headers alone.
void MenuProcs::workingTimeQuery() {
    Database& db = s_.db();
    const TableDef qry{QStringLiteral("qry"),
                       {{QStringLiteral("emp_code"), 'C', 10, 0},
                        {QStringLiteral("tim_wedate"), 'D', 8, 0},
                        {QStringLiteral("sum_tothrs"), 'N', 12, 2}}};
    {
        // The block ends the transaction before the dialog waits for the user, so no write
        // transaction stays open meanwhile.
        WriteTransaction tx(db);
        db.createTable(Role::Temp, qry, true);
        db.exec(QStringLiteral("INSERT INTO %1 (emp_code, tim_wedate, sum_tothrs) "
                               "SELECT emp_code, tim_wedate, ROUND(SUM(tim_tothrs), 2) FROM %2 "
                               "GROUP BY emp_code, tim_wedate ORDER BY emp_code, tim_wedate")
                    .arg(db.qualified(QStringLiteral("qry")), db.qualified(QStringLiteral("time_sec"))));
        tx.commit();
    }

    Dialog browse(window_);
    browse.setObjectName(QStringLiteral("Qry"));
    browse.setWindowTitle(QStringLiteral("Qry"));
    auto* grid = new QTableWidget(&browse);
    grid->setObjectName(QStringLiteral("grdQry"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels({QStringLiteral("Emp_code"), QStringLiteral("Tim_wedate"), QStringLiteral("Sum_tothrs")});
    Alias rows(db, QStringLiteral("qry"));
    // Insertion order is no promise for reading, so the employee and date order is asked for again
    // here.
    rows.setOrderFields({QStringLiteral("emp_code"), QStringLiteral("tim_wedate")});
    for (rows.goTop(); !rows.eof(); rows.skip()) {
        const int r = grid->rowCount();
        grid->insertRow(r);
        grid->setItem(r, 0, new QTableWidgetItem(rows.text(QStringLiteral("emp_code"))));
        grid->setItem(r, 1, new QTableWidgetItem(formatDate(rows.value(QStringLiteral("tim_wedate")).toDate(), s_.dates)));
        auto* hours = new QTableWidgetItem(QString::number(rows.value(QStringLiteral("sum_tothrs")).toDouble(), 'f', 2));
        hours->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(r, 2, hours);
    }
    grid->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(&browse);
    layout->addWidget(grid);
    browse.resize(480, 360);
    s_.ui().execDialog(browse);
}

void MenuProcs::clientScreen() {
    Alias& client = s_.alias(QStringLiteral("client"));
    client.setFilter(noPlaceholder(QStringLiteral("clt_code")));
    client.setOrder(QStringLiteral("clt_code"));
    client.goTop();
    auto screen = createAdminScreen(s_, QStringLiteral("clt_list"), window_);
    screen->setSummarySource(client, QStringLiteral("clt_code"), QStringLiteral("clt_name"));
    s_.ui().execDialog(*screen);
    // The screen works on this same alias and may leave another order on it; later users get the
    // code order back.
    client.setOrder(QStringLiteral("clt_code"));
}

// The act_global filter stays on the alias after the dialog, so code that needs the other
// activities has to set its own.
void MenuProcs::globalActivities() {
    Alias& activity = s_.alias(QStringLiteral("activity"));
    activity.setFilter(Predicate::equals(QStringLiteral("act_global"), 1));
    activity.goTop();
    auto screen = createAdminScreen(s_, QStringLiteral("act_list"), window_);
    screen->setCaption(QStringLiteral("Global Activities"));
    screen->setSummarySource(activity, QStringLiteral("act_code"), QStringLiteral("act_desc"));
    screen->okButton()->setText(withAccess(QStringLiteral("Exit"), QLatin1Char('x')));
    s_.ui().execDialog(*screen);
}

void MenuProcs::functionScreen() {
    Alias& job = s_.alias(QStringLiteral("job"));
    // An earlier screen may have narrowed the shared alias; clearing the filter before goTop makes
    // the list start at the first row of the whole table. departmentScreen does the same.
    job.clearFilter();
    job.goTop();
    auto screen = createAdminScreen(s_, QStringLiteral("job_list"), window_);
    screen->setSummarySource(job, QStringLiteral("job_code"), QStringLiteral("job_title"));
    s_.ui().execDialog(*screen);
}

void MenuProcs::departmentScreen() {
    Alias& department = s_.alias(QStringLiteral("department"));
    department.clearFilter();
    department.goTop();
    auto screen = createAdminScreen(s_, QStringLiteral("dep_list"), window_);
    screen->setSummarySource(department, QStringLiteral("dep_code"), QStringLiteral("dep_title"));
    s_.ui().execDialog(*screen);
}

// One body serves three views. The view's integer value picks both the screen name and the column
// pages, so the order of BudgetView must match names and pages: Costs is 1, giving cst_list with
// costs1 and costs2.
void MenuProcs::budgetScreen(BudgetView view) {
    Alias& project = s_.alias(QStringLiteral("project"));
    Alias& months = s_.alias(QStringLiteral("proj_sec"));
    project.setFilter(noPlaceholder(QStringLiteral("clt_code")) && noPlaceholder(QStringLiteral("prj_code")));
    project.goTop();
    Budgets::filterMonths(project, months);
    months.goTop();

    static const char* const names[] = {"bud_list", "cst_list", "sum_list"};
    auto screen = createBudgetScreen(s_, QString::fromLatin1(names[int(view)]), window_);
    screen->setSources(project, months);
    // The columns of each page in order; a null header leaves the class's own caption.
    // "Exp Invoiced" shows what was invoiced in the month, expenses and time together.
    struct Col {
        const char* field;
        const char* header;
    };
    // A marker, not a field name: the loop compares the pointer, so a table must use this constant
    // itself. An equal literal typed elsewhere need not have the same address.
    static const char* const ExpInvoiced = "bud_cos+bud_invoic";
    static const Col charges1[] = {{"clt_code", "Client"},         {"prj_code", "Project"},
                                   {"prj_budval", "Budget"},       {"prj_timval", "Time Charge"},
                                   {"prj_expval", "Expenses"},     {"prj_totval", "Total Charge"},
                                   {"prj_varn", "Variation"},      {"prj_invtd", "Invoiced"}};
    static const Col charges2[] = {{"bud_year", "Year"},           {nullptr, "Month"},
                                   {"bud_budget", "Budget"},       {"bud_timval", "Time Charge"},
                                   {"bud_expval", "Expenses"},     {"bud_totval", "Total Charge"},
                                   {"bud_cos", "Exp. invcd"},      {ExpInvoiced, "Exp Invoiced"},
                                   {"bud_invoic", "Time invcd"}};
    static const Col costs1[] = {{"clt_code", "Client"},           {"prj_code", "Project"},
                                 {"prj_budcst", "Budget Cost"},    {"prj_timcst", "Time Cost"},
                                 {"prj_expval", "Expenses"},       {"prj_totcst", "Total Cost"},
                                 {"prj_cvar", "Variation"},        {"prj_invtd", "Invoiced"}};
    static const Col costs2[] = {{"bud_year", "Year"},             {nullptr, "Month"},
                                 {"bud_cst", "Budget Cost"},       {"bud_timcst", "Time Cost"},
                                 {"bud_expval", "Expenses"},       {"bud_totcst", "Total Cost"},
                                 {"bud_cvar", "Variation"},        {"bud_invoic", "Invoiced"}};
    static const Col summary1[] = {{"clt_code", nullptr},   {"prj_code", nullptr},   {"prj_budval", nullptr},
                                   {"prj_totval", nullptr}, {"prj_budcst", nullptr}, {"prj_totcst", nullptr},
                                   {"prj_budhrs", nullptr}, {"prj_acthrs", nullptr}};
    static const Col summary2[] = {{"bud_year", nullptr},   {nullptr, nullptr},      {"bud_budget", nullptr},
                                   {"bud_totval", nullptr}, {"bud_cst", nullptr},    {"bud_totcst", nullptr},
                                   {"bud_budhrs", nullptr}, {"bud_acthrs", nullptr}};
    const std::span<const Col> pages[3][2] = {{charges1, charges2}, {costs1, costs2}, {summary1, summary2}};
    // The screen counts pages and columns from 1, the arrays from 0. For Charges on page 2, c = 7
    // binds column 8 to the sum of bud_cos and bud_invoic, and c = 1, whose field is null, makes
    // column 2 the month column.
    for (int page = 1; page <= 2; ++page) {
        const std::span<const Col> cols = pages[int(view)][page - 1];
        for (int c = 0; c < int(cols.size()); ++c) {
            const QString header = cols[c].header ? QString::fromLatin1(cols[c].header) : QString();
            if (cols[c].field == ExpInvoiced)
                screen->bindSumColumn(page, c + 1, {QStringLiteral("bud_cos"), QStringLiteral("bud_invoic")}, header);
            else if (cols[c].field)
                screen->bindColumn(page, c + 1, QString::fromLatin1(cols[c].field), header);
            else
                screen->bindMonthColumn(page, c + 1, header);
        }
    }
    screen->addRowButton()->setEnabled(false);
    screen->deleteRowButton()->setEnabled(false);
    s_.ui().execDialog(*screen);
}

// The right is read at the moment of the choice, so a change during the session counts at once.
// Without it the message appears and no screen opens.
void MenuProcs::invoicing(const QString& screen) {
    if (!s_.allowinvoicing) {
        s_.ui().messageBox(QStringLiteral("You are not authorised to run Invoicing"), Buttons::Ok, Icon::Stop,
                           Button::Ok, QStringLiteral("Please contact the system administrator"));
        return;
    }
    open(screen);
}

// No is the default button and only a Yes opens reset, so a stray Enter leaves the invoices alone.
void MenuProcs::resetInvoices() {
    if (s_.ui().messageBox(QStringLiteral("Are you sure you want to Reset Invoices"), Buttons::YesNo, Icon::Question,
                           Button::No, QStringLiteral("Reset Invoices")) == Button::Yes)
        open(QStringLiteral("reset"));
}

// A path or default flag from an earlier run would otherwise still be set when new_dir opens.
void MenuProcs::newDatabase() {
    s_.cNewPath.clear();
    s_.bUseAsDefault = false;
    open(QStringLiteral("new_dir"));
}

void MenuProcs::userAccessLog() { open(QStringLiteral("view_log")); }

// The order is set before goTop because it decides which row comes first.
void MenuProcs::reportCatalogueEditor() {
    Alias& reports = s_.openAlias(QStringLiteral("reports"));
    reports.setOrder(1);
    reports.goTop();
    open(QStringLiteral("rep_futil"));
}

} // namespace qv
