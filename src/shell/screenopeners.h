#pragma once
// The screens and programs the main menu and the icon menu open, by their system
// names. A bar whose screen has no opener here stays disabled, so a screen that
// lands enables its bars by registering itself in registerScreenOpeners.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace qv {

class MainWindow;
class Session;

// Opens a screen or runs a program; arg is the one argument the menu passes (a
// page number, "File"), invalid when none. window is null in tests without one.
using ScreenOpener = std::function<void(Session& s, MainWindow* window, const QVariant& arg)>;

class ScreenOpeners {
public:
    void add(const QString& name, ScreenOpener fn);
    // A screen of the class library that the menu's own procedure creates (clt_list,
    // bud_list, ...): marks it as working, so the procedure's bar is enabled.
    void enable(const QString& name);

    bool has(const QString& name) const;
    bool hasAll(const QStringList& names) const;
    // Runs the opener; false (and nothing done) when the name has none.
    bool open(const QString& name, Session& s, MainWindow* window, const QVariant& arg = {}) const;

private:
    QHash<QString, ScreenOpener> openers_;
    QSet<QString> enabled_;
};

// While an entry sheet is open the menu is held: an administrator cannot reach the
// File, Configuration, Administration, Budgets and Utilities pads, any other user
// File's Timesheets, Expenses and Materials. The hold lifts when the screen is destroyed.
void holdMenuWhileOpen(Session& s, MainWindow& w, QObject* screen);

// Every screen and program that exists registers here, one line each.
void registerScreenOpeners(ScreenOpeners& o);

} // namespace qv
