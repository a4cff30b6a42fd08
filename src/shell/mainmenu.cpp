/*
 * Builds the menu bar, ties its bars to the screens they need and decides which bars are skipped.
 * build fills the MenuBar and needs_ side by side: entry n - 1 of a popup's list in needs_
 * describes its bar n, so whatever is added to one must be added to the other. available reads
 * that list both for the skip test of a bar and for narrow. MenuSession joins the parts at
 * start-up: it registers the openers, builds the menu, shows the icon panel if the user wants it
 * and then narrows.
 */
#include "shell/mainmenu.h"

#include "platform/session.h"
#include "platform/ui/mainwindow.h"
#include "shell/iconmenu.h"
#include "shell/narrowing.h"
#include "shell/screenopeners.h"

#include <QMenuBar>

namespace qv {

namespace {

QKeySequence ctrl(Qt::Key k) { return QKeySequence(Qt::CTRL | k); }

// Returns its argument so that the openers can be registered inside the initialiser list of
// MenuSession, before MainMenu receives them. This requires openers_ to be declared ahead of menu_
// in that class.
ScreenOpeners& registered(ScreenOpeners& o) {
    registerScreenOpeners(o);
    return o;
}

std::function<void()> endSession(Session& s) {
    // quit is looked up when the user leaves, not when the function is made, so a later change to
    // it takes effect; an empty one does nothing. The session is held by reference and must
    // outlive the function.
    return [&s] {
        if (s.quit) s.quit();
    };
}

} // namespace

MainMenu::MainMenu(Session& s, MenuBar& menus, const ScreenOpeners& openers, MainWindow* window,
                   std::function<void()> exitLoop)
    : s_(s), menus_(menus), openers_(openers), window_(window), exitLoop_(std::move(exitLoop)),
      procs_(s, openers, window) {}

// Either right is enough to keep the printing bars; they are skipped only when both flags are
// false.
bool MainMenu::printSkipped() const { return !(s_.Administrator || s_.allowuserprt); }

// Bar numbers start at 1: bar 2 of Budgets, Costs, reads entry 1 and so asks for cst_list. An
// unknown popup or a number outside the list counts as available.
bool MainMenu::available(const QString& pop, int number) const {
    const auto it = needs_.find(pop);
    if (it == needs_.end() || number < 1 || number > it->size()) return true;
    const Bar& b = it->at(number - 1);
    // needsNow, when given, takes the place of needs and is asked again on each call, so a changed
    // configuration counts without a rebuild.
    return openers_.hasAll(b.needsNow ? b.needsNow() : b.needs);
}

int MainMenu::addBar(const QString& pop, const QString& prompt, QChar letter, const QKeySequence& key,
                     const QString& status, std::function<void()> action, Bar need) {
    BarDef def{withAccess(prompt, letter), key, status, std::move(action)};
    // Worked out before the bar is added, because the skip test must know its own number. It
    // matches needs_ only if barCount includes separators, as needs_ does: Client Enquiry, after
    // four bars and a separator, is number 6 and has entry 5.
    const int number = menus_.barCount(pop) + 1;
    // Copied out because need is moved into needs_ below, while the skip test still wants the
    // flag.
    const bool print = need.print;
    // Evaluated whenever the menu asks, with rights and screens as they are then. It captures
    // this, so the MainMenu must stay in place for as long as its bars are in use.
    def.skip = [this, pop, number, print] { return !available(pop, number) || (print && printSkipped()); };
    needs_[pop].append(std::move(need));
    return menus_.addBar(pop, std::move(def));
}

void MainMenu::addSeparator(const QString& pop) {
    menus_.addSeparator(pop);
    // The blank entry keeps the numbering in step. Without it, Client Enquiry, bar 6 of File,
    // would be judged by the entry of Authorisations.
    needs_[pop].append(Bar{});
}

int MainMenu::addOpen(const QString& pop, const QString& prompt, QChar letter, const QKeySequence& key,
                      const QString& status, const QString& screen, const QVariant& arg, bool print) {
    // The screen name serves twice, as the screen to open and as the one that must exist for the
    // bar to be available.
    return addBar(pop, prompt, letter, key, status, [this, screen, arg] { procs_.open(screen, arg); },
                  Bar{{screen}, {}, print});
}

void MainMenu::addPads() {
    const struct {
        const QString& name;
        const char* prompt;
        const char* status;
    } pads[] = {
        {popup::File, "File", "File operations"},
        {popup::Edit, "Edit", "Edit data in the current control"},
        {popup::Configuration, "Configuration", "Configuration options"},
        {popup::Administration, "Administration", "General Administration"},
        {popup::Budgets, "Budgets", "Budget details for projects"},
        {popup::Invoicing, "Invoicing", ""},
        {popup::Utilities, "Utilities", "Utilities for import and export, reindex, etc"},
        {MailReminderPad, "Mail Reminder", ""},
        {popup::Help, "Help", "System help"},
    };
    for (const auto& p : pads) {
        const QString prompt = QString::fromLatin1(p.prompt);
        // Mail Reminder runs its procedure directly and has no popup; the other pads pass their
        // own name a second time as the popup to drop down.
        if (p.name == MailReminderPad)
            menus_.addActionPad(p.name, withAccess(prompt, prompt.at(0)), {}, [this] { procs_.mailReminder(); });
        else
            menus_.addPad(p.name, withAccess(prompt, prompt.at(0)), QString::fromLatin1(p.status), p.name);
    }
}

void MainMenu::build() {
    // Bars and needs are cleared together, since old needs left in place would shift the entries
    // of the new bars.
    menus_.clear();
    needs_.clear();
    menus_.menuBar().setVisible(true);
    addPads();
    // Queries is defined here although it has no pad, because it hangs from a bar of File.
    for (const QString& p : {popup::File, popup::Queries, popup::Edit, popup::Configuration, popup::Administration,
                             popup::Budgets, popup::Invoicing, popup::Utilities, popup::Help})
        menus_.definePopup(p);

    using P = MenuProcs;
    // Turns a MenuProcs method without arguments into a bar's action, copying the method pointer
    // so that the action can outlive this call.
    auto proc = [this](void (P::*fn)()) { return [this, fn] { (procs_.*fn)(); }; };

    // File
    const QString& F = popup::File;
    // The need is a function here because the sheet screens depend on the configuration; a fixed
    // list would keep the choice made at build time.
    addBar(F, "Timesheets", 'T', ctrl(Qt::Key_T), "View timesheets and authorise them", proc(&P::timesheetEntry),
           Bar{{}, [this] { return procs_.timesheetScreens(); }});
    addBar(F, "Expenses", 'E', ctrl(Qt::Key_E), "View expense sheets and authorise them", proc(&P::expenseEntry),
           Bar{{}, [this] { return procs_.expenseScreens(); }});
    addOpen(F, "Materials", 'M', ctrl(Qt::Key_M), "Review materials associated with activities", "material");
    addOpen(F, "Look Ahead", 'L', ctrl(Qt::Key_L), "View future planned activities", "look_ahd");
    addSeparator(F);
    addOpen(F, "Client Enquiry", 'C', {}, {}, "hw_query_range", {}, true);
    addSeparator(F);
    addOpen(F, "Authorisations", 'A', {}, "Review and authorise timesheets", "postthem", {}, true);
    {
        // A bar that opens a popup has no action and no skip test, so it bypasses addBar and must
        // add its blank entry to needs_ by hand.
        BarDef queries{withAccess("Queries", 'Q')};
        queries.subPopup = popup::Queries;
        menus_.addBar(F, queries);
        needs_[F].append(Bar{});
    }
    // Carries the print flag as well as a screen, so it is skipped if the reports screen is
    // missing or the user has no right to print.
    addBar(F, "Print Reports", 'P', ctrl(Qt::Key_P), "Print out reports", [this] { procs_.reportPrinting(); },
           Bar{{"reports"}, {}, true});
    addSeparator(F);
    addBar(F, "Exit", 'x', {}, "Leave Harnwick Administration", [this] {
        if (exitLoop_) exitLoop_();
    }, Bar{});
    addBar(popup::Queries, "Working Time Reports", 'W', {}, {}, proc(&P::workingTimeQuery), Bar{});

    // Edit: the platform's edit functions on the focused control
    const struct {
        const char* prompt;
        char letter;
        QKeySequence key;
        const char* status;
        EditFunction fn;
    } edits[] = {
        {"Undo", 'U', ctrl(Qt::Key_Z), "Undo the last action", EditFunction::Undo},
        {"Redo", 'R', ctrl(Qt::Key_R), "Reinstate the last undo", EditFunction::Redo},
        {nullptr, 0, {}, nullptr, EditFunction::None},
        {"Cut", 't', ctrl(Qt::Key_X), "Copy the selected text to the clipboard and erase it", EditFunction::Cut},
        {"Copy", 'C', ctrl(Qt::Key_C), "Copy the selected text to the clipboard", EditFunction::Copy},
        {"Paste", 'P', ctrl(Qt::Key_V), "Paste the contents of the clipboard into the current control",
         EditFunction::Paste},
        {"Clear", 'a', {}, "Clear the contents of the current cell", EditFunction::Clear},
    };
    for (const auto& e : edits) {
        // A null prompt in the table marks the separator.
        if (!e.prompt) {
            addSeparator(popup::Edit);
            continue;
        }
        BarDef def{withAccess(QString::fromLatin1(e.prompt), QLatin1Char(e.letter)), e.key,
                   QString::fromLatin1(e.status)};
        // The edit function stands in for an action. These bars need no screen, but still take a
        // blank entry to keep the count.
        def.edit = e.fn;
        menus_.addBar(popup::Edit, def);
        needs_[popup::Edit].append(Bar{});
    }

    // Configuration: the configuration form (the system's other hw_utils) opens on a page
    const QString& C = popup::Configuration;
    addOpen(C, "Screen Vocabulary", 'V', {}, "Alter screen vocabulary", "user_voc");
    addSeparator(C);
    addOpen(C, "Company", 'C', {}, "Edit your company details", "hw_utils", 1);
    addOpen(C, "System", 'S', {}, "Set various system parameters", "hw_utils", 2);
    addOpen(C, "Data Paths", 'D', {}, "Set up the paths to your data and archives", "hw_utils", 3);
    addOpen(C, "Miscellaneous Configuration", 'M', {}, "Define various invoice details", "hw_utils", 4);

    // Administration; three prompts are the vocabulary's terms as they stand now
    const QString& A = popup::Administration;
    addOpen(A, "Staff Details", 'S', {}, "Edit details of staff booking time to the system", "employee");
    addOpen(A, "Staff Availability", 'A', {}, "View availability of staff for project work", "staff_av");
    // The prompt comes from the session, which hwu_main fills before the menu is built: a term
    // "Customer" gives "Customer Details". No access letter is named, as the wording can vary.
    addBar(A, s_.vocClient + QStringLiteral(" Details"), {}, {}, "View client/project/activity hierarchy",
           proc(&P::clientScreen), Bar{{"clt_list"}});
    addBar(A, "Global Activities", 'G', {}, "View global activities", proc(&P::globalActivities),
           Bar{{"act_list"}});
    addOpen(A, s_.vocSubActTS + QStringLiteral(" Details"), {}, {}, {}, "stages");
    addSeparator(A);
    addBar(A, "Functions", 'F', {}, "Set up job codes", proc(&P::functionScreen), Bar{{"job_list"}});
    addOpen(A, "Qualifications", 'Q', {}, "Set up tables of qualifications", "quals");
    addBar(A, s_.vocDepartment, {}, {}, "Set up department codes", proc(&P::departmentScreen), Bar{{"dep_list"}});
    addSeparator(A);
    // One screen serves three bars; the argument 1, 2 or 3 tells it which was chosen.
    addOpen(A, "VAT Rates", 'V', {}, "Set up VAT rate tables", "rates", 1);
    addOpen(A, "Uplift Rates", 'U', {}, "Set up tables of uplift (overtime) rates", "rates", 2);
    addOpen(A, "Period Endings", 'P', {}, "Set the table of period endings for expense sheets", "rates", 3);

    // Budgets
    const QString& B = popup::Budgets;
    addBar(B, "Charges", 'C', {}, "View budgets for charging", [this] { procs_.budgetScreen(BudgetView::Charges); },
           Bar{{"bud_list"}});
    addBar(B, "Costs", 's', {}, "View budgets for cost information",
           [this] { procs_.budgetScreen(BudgetView::Costs); }, Bar{{"cst_list"}});
    addBar(B, "Summary", 'm', {}, "View summary cost and charge budgets",
           [this] { procs_.budgetScreen(BudgetView::Summary); }, Bar{{"sum_list"}});

    // Invoicing: no status messages; three bars check the invoicing right when chosen
    const QString& I = popup::Invoicing;
    for (const auto& [prompt, letter, screen] : {std::tuple{"Manage Invoices", 'M', "qvl_inv"},
                                                 std::tuple{"Edit Invoices", 'E', "edt_inv"},
                                                 std::tuple{"Print Invoices", 'P', "inv_prnt"}}) {
        // Copied into the action, because the loop's own values are gone by the time the bar is
        // chosen.
        const QString name = QString::fromLatin1(screen);
        addBar(I, QString::fromLatin1(prompt), QLatin1Char(letter), {}, {}, [this, name] { procs_.invoicing(name); },
               Bar{{name}});
    }
    addOpen(I, "Print Invoice List", 'L', {}, {}, "inv_list");

    // Utilities
    const QString& U = popup::Utilities;
    addOpen(U, "Export ...", 'p', {}, "Export data in various formats", "export");
    addOpen(U, "Import / Merge ...", 'm', {}, "Import data into Harnwick from various external sources", "import");
    addOpen(U, "Global Change", 'G', {}, "Change codes for department, client, project and employees", "glob_chg");
    addSeparator(U);
    addOpen(U, "Convert Database", 'v', {}, {}, "v60conv");
    addOpen(U, "Lock System", 'L', {}, "Lcok system to undertake various management tasks", "syslock");
    addOpen(U, "Unlock Invoices", 'U', {}, {}, "invlock");
    // Where a bar runs a procedure instead of opening a screen by name, the screen it depends on
    // has to be stated separately.
    addBar(U, "Reset Invoice Files", 's', {}, {}, proc(&P::resetInvoices), Bar{{"reset"}});
    addOpen(U, "Reindex \\ Compact Database", 'R', {},
            "Recreate table indexes and compact the database by deleting blank records", "reindex");
    addBar(U, "Create Empty Database ...", 'C', {}, "Create a new database", proc(&P::newDatabase), Bar{{"new_dir"}});
    addSeparator(U);
    addBar(U, "User Access Log ...", 'U', {},
           "View the list of users currently logged onto the system and view usage trends",
           proc(&P::userAccessLog), Bar{{"view_log"}});
    addSeparator(U);
    addBar(U, "Report  Templates ...", 'T', {}, "Create and modify report templates", proc(&P::reportTemplates),
           Bar{{"reports"}});
    addBar(U, "Edit Report File", 'o', {}, "Edit Report parameters", proc(&P::reportCatalogueEditor),
           Bar{{"rep_futil"}});
    addOpen(U, "Rebuild Report File", 'F', {}, {}, "rebuild_reports");

    // Help
    const QString& H = popup::Help;
    addOpen(H, "Contents", 'C', {}, {}, "help", QStringLiteral("Contents"));
    addOpen(H, "Search for help on ...", 'S', {}, {}, "help", QStringLiteral("Search"));
    addSeparator(H);
    addOpen(H, "Quorvella Online", 'O', {}, {}, "qvlonline");
    addSeparator(H);
    addOpen(H, "About Quorvella", 'A', {}, {}, "aboutqvl");
}

void MainMenu::narrow() {
    // Hands over the same test the bars use for skipping, so both work from one rule. It relies on
    // needs_, so build must have run.
    narrowMenu(s_, menus_, [this](const QString& pop, int n) { return available(pop, n); });
}

MenuSession::MenuSession(Session& s, MainWindow& w)
    : menu_(s, w.menus(), registered(openers_), &w, endSession(s)) {
    menu_.build();
    if (wantsIconMenu(s)) {
        // The panel has two owners, this pointer and its parent window. The MenuSession must
        // therefore be destroyed before the main window, as in startProgram, where it is declared
        // after it.
        icons_ = std::make_unique<IconMenu>(s, menu_, endSession(s), &w);
        icons_->show();
    }
    menu_.narrow();
}

// Defined here because deleting the panel through unique_ptr needs the full IconMenu type, which
// this file includes.
MenuSession::~MenuSession() = default;

} // namespace qv
