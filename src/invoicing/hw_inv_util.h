#pragma once
// The invoice utility hw_inv, the program quorvella-invoices: the preparation and
// Print Invoices screens on the shared data folder without the main program's menu,
// with a start-up, a menu of three pads and an event loop of its own. The logon,
// the splash, the About box and the exit routine are the shell's, handed in by main().
#include <QString>
#include <functional>
#include <memory>

class QApplication;
class QWidget;

namespace qv {

class MainWindow;
class MenuBar;
class Session;

struct InvoiceUtilityParts {
    // The logon form with its checks and the access-log row; false when it failed or
    // was abandoned. Throws ProgramEnded when the system lock ended the program.
    std::function<bool(Session&, QWidget* parent)> logon;
    // The splash picture, shown until the widget returned goes.
    std::function<std::unique_ptr<QWidget>(const QString& programFolder)> splash;
    std::function<void(Session&, QWidget* parent)> about;
    // Makes the exit routine the session's quit and the main window's close.
    std::function<void(Session&, MainWindow&)> installExit;
};

// The utility's pop-ups.
namespace invpad {
inline const QString File = QStringLiteral("File");
inline const QString Edit = QStringLiteral("Edit");
inline const QString Help = QStringLiteral("Help");
} // namespace invpad

// A failing command shown by the store's text in a message box, and abandoned:
// the session's handler of the utility, which installs none of the main program's.
void installUtilityHandler(Session& s);

// The start-up up to the menu: the splash, the main window, the environment, the
// database, the logon and its invoicing right, the invoice files made when missing.
// False when the program is to end (after the exit routine has run, once a user
// had logged on).
bool hw_inv_start(Session& s, MainWindow& w, const InvoiceUtilityParts& parts, int splashPauseMs = 750);

// The utility's menu hw_inv on the window's menu bar; exit ends the event loop.
void hw_inv_menu(Session& s, MenuBar& menus, QWidget* window, const InvoiceUtilityParts& parts,
                 std::function<void()> exit);

// The program, started in its program folder.
int runInvoiceUtility(QApplication& app, const InvoiceUtilityParts& parts);

} // namespace qv
