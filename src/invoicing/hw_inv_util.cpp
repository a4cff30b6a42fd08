/*
 * Brings up the invoicing screens as a program of their own, runs its event loop and takes it down
 * again. runInvoiceUtility builds the session and the main window, lets the caller install its
 * exit routine, and hands both to hw_inv_start, which opens the database, logs a user on and sees
 * that the invoice files exist. Those steps depend on their order, and a false result ends the
 * program with code 1 before any menu is built. After a true one, hw_inv_menu fills the three
 * pads, whose commands work on the same session until the loop ends.
 */
#include "invoicing/hw_inv_util.h"

#include "data/opendata.h"
#include "data/programend.h"
#include "invoicing/hw_inv.h"
#include "invoicing/inv_prnt.h"
#include "invoicing/invfiles.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/mainwindow.h"
#include "platform/ui/menu.h"
#include "platform/ui/qtui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenuBar>

namespace qv {

namespace {

const QString Title = QStringLiteral("Quorvella Invoice Utility");

// Waits by handling events in slices of at most 20 ms, so windows go on painting while the time
// runs; a plain sleep would hold up the splash. With ms at 0 the loop body is not entered.
void pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QKeySequence ctrl(Qt::Key k) { return QKeySequence(Qt::CTRL | k); }

// Select All of the desktop's edit commands, on the control that has the focus.
void selectAll() {
    // The focus widget may be null, and a control without a selectAll() method is passed over: the
    // method is looked up by name at run time, so no cast to a known class is needed.
    QWidget* w = QApplication::focusWidget();
    if (w && w->metaObject()->indexOfMethod("selectAll()") >= 0) QMetaObject::invokeMethod(w, "selectAll");
}

} // namespace

// hw_inv_start calls this once the database is open, so the handler is in force for the logon and
// what follows. It keeps a reference to s and answers Abandon whatever the error was.
void installUtilityHandler(Session& s) {
    s.errors().setSessionHandler([&s](const ErrorInfo& e) {
        s.ui().messageBox(e.message, Buttons::Ok, Icon::Stop, Button::Ok, Title);
        return Resolution::Abandon;
    });
}

bool hw_inv_start(Session& s, MainWindow& w, const InvoiceUtilityParts& parts, int splashPauseMs) {
    const QDir folder(s.programFolder);
    // 1. The splash, for the main program's pause
    {
        // The splash part may be left out, and the pause is kept all the same. The inner block
        // destroys the splash before the main window starts.
        std::unique_ptr<QWidget> splash = parts.splash ? parts.splash(s.programFolder) : nullptr;
        pause(splashPauseMs);
    }
    // 2-3. An empty, hidden menu bar, no tables, the main window maximised with its icon
    w.menus().clear();
    w.menuBar()->setVisible(false);
    s.closeAllAliases();
    w.setWindowTitle(QStringLiteral("Quorvella"));
    w.setPictures(folder.filePath(QStringLiteral("harnwick.ico")), folder.filePath(QStringLiteral("qvlback.jpg")));
    w.start();
    // 5-6. The program folder's help on F1; no status message
    installHelpKey(s, &w);
    w.showStatus({});
    // 7. The environment: a record lock is retried for three seconds
    s.dates = DateSettings{};
    s.lockRetryMs = 3000;
    // 9. The database
    try {
        // The two failures of this step, ProgramEnded and filesopen still false, return without
        // s.quit, since nobody has logged on yet.
        opendata(s);
    } catch (const ProgramEnded&) {
        w.hide();
        return false;
    }
    if (!s.filesopen) return false;
    installUtilityHandler(s);
    // The main program's logon: the utility numbers invoices, so it runs for an
    // invoicing user only, and its session counts among those logged on
    try {
        // A logon part that was not supplied counts as a failed logon. quit is tested before it is
        // called because installExit is optional too.
        if (!parts.logon || !parts.logon(s, &w)) {
            if (s.quit) s.quit();
            return false;
        }
    } catch (const ProgramEnded&) {
        return false;
    }
    w.showStatus({});
    // Tested after the logon has succeeded, so a refusal goes through s.quit to end a session that
    // has already begun.
    if (!s.allowinvoicing) {
        s.ui().messageBox(QStringLiteral("You are not authorised to run Invoicing"), Buttons::Ok, Icon::Stop,
                          Button::Ok, QStringLiteral("Please contact the system administrator"));
        if (s.quit) s.quit();
        return false;
    }
    // 10. The invoice files, made when missing, closed again
    bool made = false;
    // made is set after OpenInvoice returns, so an error on the way leaves it false and the start
    // fails. The loop below asks for each alias first because OpenInvoice may have stopped with
    // one open or none.
    runGuarded(s.errors(), [&] {
        OpenInvoice(s);
        made = true;
    }, QStringLiteral("hw_inv"));
    for (const QString& t : {InvPri, InvSec})
        if (s.hasAlias(t)) s.closeAlias(t);
    if (!made && s.quit) s.quit();
    return made;
}

// The command handlers keep s by reference and window as a bare pointer, so both must outlive the
// menu; runInvoiceUtility holds them as locals and clears the menu before they go.
void hw_inv_menu(Session& s, MenuBar& menus, QWidget* window, const InvoiceUtilityParts& parts,
                 std::function<void()> exit) {
    menus.clear();
    menus.menuBar().setVisible(true);
    menus.addPad(invpad::File, QStringLiteral("&File"), QStringLiteral("Access to Timesheets, Expense Forms and Quit option"),
                 invpad::File);
    menus.addPad(invpad::Edit, QStringLiteral("&Edit"), QStringLiteral("Editing options - cut/copy/paste"), invpad::Edit);
    menus.addPad(invpad::Help, QStringLiteral("&Help"), QStringLiteral("Help options"), invpad::Help);
    for (const QString& p : {invpad::File, invpad::Edit, invpad::Help}) menus.definePopup(p);

    menus.addBar(invpad::File, {withAccess(QStringLiteral("Invoice Screen"), QLatin1Char('I')), {}, {},
                                [&s, window] { qvl_inv(s, window); }});
    menus.addBar(invpad::File, {withAccess(QStringLiteral("Print Invoices"), QLatin1Char('P')), ctrl(Qt::Key_I),
                                QStringLiteral("Prepare invoices from selected records"),
                                [&s, window] { inv_prnt(s, window); }});
    menus.addSeparator(invpad::File);
    menus.addBar(invpad::File, {withAccess(QStringLiteral("Exit"), QLatin1Char('x')), {},
                                QStringLiteral("Leave Harnwick Invoice Utility"), std::move(exit)});

    const struct {
        const char* prompt;
        char letter;
        QKeySequence key;
        EditFunction fn;
    } edits[] = {
        {"Undo", 'U', ctrl(Qt::Key_Z), EditFunction::Undo},  {"Redo", 'R', ctrl(Qt::Key_R), EditFunction::Redo},
        {nullptr, 0, {}, EditFunction::None},                 {"Cut", 't', ctrl(Qt::Key_X), EditFunction::Cut},
        {"Copy", 'C', ctrl(Qt::Key_C), EditFunction::Copy},   {"Paste", 'P', ctrl(Qt::Key_V), EditFunction::Paste},
        {"Clear", 'a', {}, EditFunction::Clear},              {nullptr, 0, {}, EditFunction::None},
    };
    // A row with a null prompt becomes a separator; the others carry an EditFunction instead of a
    // handler. Select All, added after the loop, has no entry in this table and calls selectAll on
    // the focused control.
    for (const auto& e : edits) {
        if (!e.prompt) {
            menus.addSeparator(invpad::Edit);
            continue;
        }
        BarDef def{withAccess(QString::fromLatin1(e.prompt), QLatin1Char(e.letter)), e.key};
        def.edit = e.fn;
        menus.addBar(invpad::Edit, def);
    }
    menus.addBar(invpad::Edit, {withAccess(QStringLiteral("Select All"), QLatin1Char('A')), ctrl(Qt::Key_A), {},
                                selectAll});

    menus.addBar(invpad::Help, {withAccess(QStringLiteral("Contents"), QLatin1Char('C')), {}, {},
                                [&s] { openHelp(s, {}); }});
    menus.addBar(invpad::Help, {withAccess(QStringLiteral("Search for help on ..."), QLatin1Char('S')), {}, {},
                                [&s] { openHelpSearch(s); }});
    menus.addSeparator(invpad::Help);
    // The about function is copied into the handler, so the command does not depend on parts still
    // being alive when it is chosen; an empty one makes the command do nothing.
    menus.addBar(invpad::Help, {withAccess(QStringLiteral("About Quorvella"), QLatin1Char('A')), {}, {},
                                [&s, window, about = parts.about] {
                                    if (about) about(s, window);
                                }});
}

int runInvoiceUtility(QApplication& app, const InvoiceUtilityParts& parts) {
    // The order of these locals matters: s is built on ui, and w on the session's error object.
    // They are destroyed in reverse, the window before the session and the session before ui.
    QtUi ui;
    Session s(ui);
    UnhandledReporting reporting(s);
    s.programFolder = QDir::currentPath();
    MainWindow w(s.errors());
    ui.setMainWindow(&w);
    s.showCaption = [&w](const QString& caption) { w.setWindowTitle(caption); };
    // Comes before hw_inv_start, which already calls s.quit when the logon or the invoicing right
    // is refused.
    if (parts.installExit) parts.installExit(s, w);
    if (!hw_inv_start(s, w, parts)) return 1;
    hw_inv_menu(s, w.menus(), &w, parts, [&s] {
        if (s.quit) s.quit();
    });
    const int rc = app.exec();
    // 12. Nothing left open; the menu bar as it was
    s.closeAllAliases();
    w.menus().clear();
    return rc;
}

} // namespace qv
