#pragma once
// The main menu (the system's hw_utils): nine pads, their pop-ups and bars, built
// after the logon and again from the icon menu, then narrowed to the user's kind.
#include "platform/ui/menu.h"
#include "shell/menuprocs.h"
#include "shell/screenopeners.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace qv {

class MainWindow;
class ScreenOpeners;
class Session;

// Pop-up names, as narrowing and tests tell the bars apart.
namespace popup {
inline const QString File = QStringLiteral("File");
inline const QString Queries = QStringLiteral("Queries");
inline const QString Edit = QStringLiteral("Edit");
inline const QString Configuration = QStringLiteral("Configuration");
inline const QString Administration = QStringLiteral("Administration");
inline const QString Budgets = QStringLiteral("Budgets");
inline const QString Invoicing = QStringLiteral("Invoicing");
inline const QString Utilities = QStringLiteral("Utilities");
inline const QString Help = QStringLiteral("Help");
} // namespace popup
inline const QString MailReminderPad = QStringLiteral("Mail Reminder");

class MainMenu {
public:
    // window may be null (tests); exitLoop ends the main event loop (File > Exit).
    MainMenu(Session& s, MenuBar& menus, const ScreenOpeners& openers, MainWindow* window,
             std::function<void()> exitLoop);

    // Replaces the whole menu bar with the nine pads, every bar in its defined state.
    void build();
    // Narrows the bars to the logged-on user's kind, with the rights as they stand now.
    void narrow();
    // The icon menu's Administration button.
    void rebuild() {
        build();
        narrow();
    }

    // True while the bar's screen exists (a bar without one stays disabled).
    bool available(const QString& popup, int number) const;

    MenuBar& menus() { return menus_; }
    MenuProcs& procs() { return procs_; }

private:
    struct Bar {
        QStringList needs = {};                       // the screens it opens
        std::function<QStringList()> needsNow = {};   // when they depend on the configuration
        bool print = false;                     // the bar's own print condition
    };
    void addPads();
    int addBar(const QString& popup, const QString& prompt, QChar letter, const QKeySequence& key,
               const QString& status, std::function<void()> action, Bar need);
    void addSeparator(const QString& popup);
    // A bar that opens a screen or program of that name.
    int addOpen(const QString& popup, const QString& prompt, QChar letter, const QKeySequence& key,
                const QString& status, const QString& screen, const QVariant& arg = {}, bool print = false);
    bool printSkipped() const;

    Session& s_;
    MenuBar& menus_;
    const ScreenOpeners& openers_;
    MainWindow* window_;
    std::function<void()> exitLoop_;
    MenuProcs procs_;
    QHash<QString, QList<Bar>> needs_;   // per pop-up, by bar number - 1
};

class IconMenu;

// What the start-up program runs after the logon and keeps until the session
// ends: the menu built over every screen that exists, the icon menu opened for a
// user who chose it, then the menu narrowed. File > Exit and the icon menu's Exit
// end the session through its exit routine.
class MenuSession {
public:
    MenuSession(Session& s, MainWindow& w);
    ~MenuSession();
    MainMenu& menu() { return menu_; }
    IconMenu* iconMenu() const { return icons_.get(); }

private:
    ScreenOpeners openers_;
    MainMenu menu_;
    std::unique_ptr<IconMenu> icons_;
};

} // namespace qv
