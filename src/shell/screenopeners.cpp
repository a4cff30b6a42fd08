/*
 * Keeps a table from system names to functions that open a screen or run a program, plus a set of
 * names that are only marked as working. has answers for both, while open runs only what is in the
 * table. registerScreenOpeners fills them; its entries adapt the common call (session, window,
 * optional argument) to what each screen's own function takes. The main window may be null, so
 * entries that need one return at once without it. The registry must outlive its entries, because
 * the export entry keeps a reference to it.
 */
#include "shell/screenopeners.h"

#include "admin/employee.h"
#include "admin/look_ahd.h"
#include "admin/quals.h"
#include "admin/rates.h"
#include "admin/stages.h"
#include "admin/staff_av.h"
#include "config/hwconfig.h"
#include "config/user_voc.h"
#include "data/v60conv.h"
#include "exchange/material.h"
#include "data/glob_chg.h"
#include "data/new_dir.h"
#include "data/rebuildreports.h"
#include "data/reindex.h"
#include "exchange/import.h"
#include "data/syslock.h"
#include "data/usagelog.h"
#include "exchange/export.h"
#include "exchange/mpx_xprt.h"
#include "invoicing/edt_inv.h"
#include "invoicing/hw_inv.h"
#include "invoicing/inv_prnt.h"
#include "invoicing/invlock.h"
#include "invoicing/pre_bill.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/mainwindow.h"
#include "platform/ui/menu.h"
#include "reports/hw_query_range.h"
#include "reports/rep_futil.h"
#include "reports/reports.h"
#include "sheets/de_exps.h"
#include "sheets/de_time.h"
#include "sheets/expenses.h"
#include "sheets/postthem.h"
#include "sheets/timeshts.h"
#include "shell/mainmenu.h"
#include "shell/about.h"

namespace qv {

// Registering a name a second time replaces the earlier opener, and names are matched
// case-sensitively.
void ScreenOpeners::add(const QString& name, ScreenOpener fn) { openers_.insert(name, std::move(fn)); }

void ScreenOpeners::enable(const QString& name) { enabled_.insert(name); }

// Wider than open: a name that was only enabled, such as clt_list, gives true here but false from
// open, so true does not promise that open can run it.
bool ScreenOpeners::has(const QString& name) const { return openers_.contains(name) || enabled_.contains(name); }

// An empty list gives true, since no name in it fails.
bool ScreenOpeners::hasAll(const QStringList& names) const {
    for (const QString& n : names)
        if (!has(n)) return false;
    return true;
}

bool ScreenOpeners::open(const QString& name, Session& s, MainWindow* window, const QVariant& arg) const {
    const auto it = openers_.find(name);
    // An empty function counts as no opener, because calling an empty std::function would throw.
    if (it == openers_.end() || !*it) return false;
    (*it)(s, window, arg);
    // True says that the opener ran, not that a screen appeared: timeshts without a window returns
    // early and still gives true.
    return true;
}

namespace {

// Makes an opener for a dialog class that is constructed from the session and the window. The box
// lives on the stack for one call, so each opening starts with a fresh one, and nothing may keep a
// pointer to it after execDialog returns.
template <typename Box>
ScreenOpener modal() {
    return [](Session& s, MainWindow* w, const QVariant&) {
        Box box(s, w);
        connectHelp(s, &box);   // the boxes with a Help button ask for their topic
        s.ui().execDialog(box);
    };
}

} // namespace

void holdMenuWhileOpen(Session& s, MainWindow& w, QObject* screen) {
    MenuBar* menus = &w.menus();
    // Read once and captured by value below, so the release undoes exactly the holds made here
    // even if the session's flag changes while the screen is open.
    const bool admin = s.Administrator;
    const QStringList pads = {popup::File, popup::Configuration, popup::Administration, popup::Budgets,
                              popup::Utilities};
    const QList<int> fileBars = {1, 2, 3};   // Timesheets, Expenses, Materials
    if (admin)
        for (const QString& p : pads) menus->holdPopup(p);
    else
        for (int n : fileBars) menus->hold(popup::File, n);
    // The menu bar is the connection's context object: if it is destroyed before the screen, Qt
    // drops the connection and the captured pointer is not used. The lists are captured as copies
    // because the locals are gone by then. Hiding the screen releases nothing; it has to be
    // destroyed.
    QObject::connect(screen, &QObject::destroyed, menus, [menus, admin, pads, fileBars] {
        if (admin)
            for (const QString& p : pads) menus->releasePopup(p);
        else
            for (int n : fileBars) menus->release(popup::File, n);
    });
}

void registerScreenOpeners(ScreenOpeners& o) {
    // Help and the informational boxes
    // "Contents" (or no argument) and "Search" from the Help bars, otherwise a topic
    o.add(QStringLiteral("help"), [](Session& s, MainWindow*, const QVariant& arg) {
        // An invalid argument becomes an empty string, so no argument and "Contents" both call
        // openHelp with an empty topic.
        const QString topic = arg.toString();
        if (topic == QLatin1String("Search")) openHelpSearch(s);
        else openHelp(s, topic == QLatin1String("Contents") ? QString() : topic);
    });
    o.add(QStringLiteral("aboutqvl"), modal<AboutQvl>());
    o.add(QStringLiteral("qvlonline"), modal<QvlOnline>());

    // Time and expense recording
    o.add(QStringLiteral("timeshts"), [](Session& s, MainWindow* w, const QVariant&) {
        if (!w) return;
        // Must be read before timeshts runs, since afterwards the form may be found either way. It
        // limits the help connection to the call that created the form; connecting again on each
        // opening would make one request arrive several times.
        const bool wasOpen = w->screen(QStringLiteral("frmTimesheet")) != nullptr;
        frmTimesheet* form = timeshts(s, *w);
        if (!form || wasOpen) return;
        connectHelp(s, form);
    });
    o.add(QStringLiteral("postthem"), [](Session& s, MainWindow* w, const QVariant&) {
        if (!w) return;
        if (frmAuthorise* form = postthem(s, *w)) connectHelp(s, form);
    });
    o.add(QStringLiteral("de_time"), [](Session& s, MainWindow* w, const QVariant&) {
        if (!w) return;
        const bool wasOpen = w->screen(QStringLiteral("de_time")) != nullptr;
        DeTime* form = de_time(s, *w);
        if (form && !wasOpen) connectHelp(s, form);
    });
    o.add(QStringLiteral("de_exps"), [](Session& s, MainWindow* w, const QVariant&) {
        if (!w) return;
        const bool wasOpen = w->screen(QStringLiteral("de_exps")) != nullptr;
        DeExps* form = de_exps(s, *w);
        if (form && !wasOpen) connectHelp(s, form);
    });
    o.add(QStringLiteral("expenses"), [](Session& s, MainWindow* w, const QVariant&) {
        if (!w) return;
        // Here the check guards the menu hold as well: without it, choosing Expenses again while
        // the form is open would place a second hold and a second release for the same form.
        const bool wasOpen = w->screen(QStringLiteral("frmExpenses")) != nullptr;
        frmExpenses* form = expenses(s, *w);
        if (!form || wasOpen) return;
        connectHelp(s, form);
        holdMenuWhileOpen(s, *w, form);
    });

    // Maintenance
    o.add(QStringLiteral("new_dir"), modal<NewDir>());
    o.add(QStringLiteral("syslock"), [](Session& s, MainWindow* w, const QVariant&) { openSysLock(s, w); });
    o.add(QStringLiteral("view_log"), [](Session& s, MainWindow* w, const QVariant&) { openUserAccessLog(s, w); });
    o.add(QStringLiteral("reindex"), [](Session& s, MainWindow*, const QVariant&) { reindex(s); });
    o.add(QStringLiteral("v60conv"), [](Session& s, MainWindow* w, const QVariant&) {
        // The conversion gets a callback that opens the configuration at page 2. It holds the
        // session by reference and the window by pointer, so both must still exist when it is
        // called.
        v60conv(s, [&s, w] { openConfiguration(s, 2, w); });
    });
    o.add(QStringLiteral("glob_chg"), [](Session& s, MainWindow* w, const QVariant&) { openGlobChg(s, w); });
    o.add(QStringLiteral("rebuild_reports"), [](Session& s, MainWindow*, const QVariant&) { rebuildReportFile(s); });

    // Data exchange
    o.add(QStringLiteral("export"), [&o](Session& s, MainWindow* w, const QVariant&) {
        if (!w) return;
        // The name is looked up when the callback runs, not when it is made, so mpx_xprt may be
        // registered after this entry. A copied ScreenOpeners would still look it up in the
        // original, because the reference to o is copied with the lambda.
        auto mpx = [&o, &s, w] { return o.open(QStringLiteral("mpx_xprt"), s, w); };
        if (exchange::frmExport* form = exchange::openExport(s, *w, mpx)) connectHelp(s, form);
    });
    o.add(QStringLiteral("mpx_xprt"), [](Session& s, MainWindow* w, const QVariant&) { exchange::mpx_xprt(s, w); });
    o.add(QStringLiteral("import"), [](Session& s, MainWindow* w, const QVariant&) { openImport(s, w); });

    // Reports
    o.add(QStringLiteral("reports"), [](Session& s, MainWindow* w, const QVariant& mode) {
        // Without an argument the mode is an empty string.
        openReporting(s, mode.toString(), w);
    });
    o.add(QStringLiteral("hw_query_range"), [](Session& s, MainWindow* w, const QVariant&) {
        if (w) openClientEnquiry(s, *w);
    });
    o.add(QStringLiteral("rep_futil"), [](Session& s, MainWindow* w, const QVariant&) { rep_futil(s, w); });

    // Configuration
    o.add(QStringLiteral("hw_utils"), [](Session& s, MainWindow* w, const QVariant& page) {
        // Page 1 is the default only when no argument came. An argument that is not a number
        // converts to 0 and is passed on as 0.
        openConfiguration(s, page.isValid() ? page.toInt() : 1, w);
    });
    o.add(QStringLiteral("user_voc"), [](Session& s, MainWindow* w, const QVariant&) { openUserVoc(s, w); });

    // Administration: the menu's own procedures create these screens
    o.enable(QStringLiteral("clt_list"));
    o.enable(QStringLiteral("act_list"));
    o.enable(QStringLiteral("dep_list"));
    o.enable(QStringLiteral("job_list"));
    o.enable(QStringLiteral("bud_list"));
    o.enable(QStringLiteral("cst_list"));
    o.enable(QStringLiteral("sum_list"));
    o.add(QStringLiteral("employee"), [](Session& s, MainWindow* w, const QVariant&) { employee(s, w); });
    // Takes its page as hw_utils does: an argument of 3 opens page 3, and none opens page 1.
    o.add(QStringLiteral("rates"), [](Session& s, MainWindow* w, const QVariant& page) {
        openRates(s, page.isValid() ? page.toInt() : 1, w);
    });
    o.add(QStringLiteral("look_ahd"), [](Session& s, MainWindow* w, const QVariant&) { look_ahd(s, w); });
    o.add(QStringLiteral("material"), [](Session& s, MainWindow* w, const QVariant& arg) {
        // The second argument tells material where it was called from; a call without one counts
        // as coming from the menu.
        material(s, arg.isValid() ? arg.toString() : QStringLiteral("Menu"), w);
    });
    o.add(QStringLiteral("staff_av"), [](Session& s, MainWindow* w, const QVariant&) { staff_av(s, w); });
    o.add(QStringLiteral("quals"), [](Session& s, MainWindow* w, const QVariant&) { quals(s, w); });
    o.add(QStringLiteral("stages"), [](Session& s, MainWindow* w, const QVariant&) { stages(s, w); });

    // Invoicing
    o.add(QStringLiteral("qvl_inv"), [](Session& s, MainWindow* w, const QVariant&) { qvl_inv(s, w); });
    o.add(QStringLiteral("inv_prnt"), [](Session& s, MainWindow* w, const QVariant&) { inv_prnt(s, w); });
    o.add(QStringLiteral("edt_inv"), [](Session& s, MainWindow* w, const QVariant&) { edt_inv(s, w); });
    o.add(QStringLiteral("invlock"), [](Session& s, MainWindow* w, const QVariant&) { openInvLock(s, w); });
    o.add(QStringLiteral("reset"), [](Session& s, MainWindow*, const QVariant&) { reset(s); });
    o.add(QStringLiteral("inv_list"), [](Session& s, MainWindow*, const QVariant&) { inv_list(s); });
}

} // namespace qv
