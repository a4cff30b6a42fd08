#pragma once
// The exit routine quit, which ends every session, and its own handler Quit_Error.
#include "platform/errors.h"

#include <functional>

namespace qv {

class MainWindow;
class Session;

// Passes over every error: the exit never stops on one.
ErrorHandler Quit_Error();

// The exit routine's work on the session, under Quit_Error: the session's own
// access-log row (current_log) gets its sign-off time, and no other row; then every
// table is closed. Touches no row when current_log is 0. Running it twice is harmless.
void quit(Session& s);

// Makes quit the session's exit routine (Session::quit, which endProgram and File >
// Exit run) and the main window's close hook. After quit every window is hidden and
// endLoops ends the event loops (by default the application's).
void installQuit(Session& s, MainWindow& w, std::function<void()> endLoops = {});

// Runs the exit routine however else the program ends: the application's own quit
// (QCoreApplication::quit from anywhere, and the desktop's session manager ending the
// session) and the signals of a desktop shutting down or a kill (SIGTERM, SIGHUP,
// SIGINT), which are turned into the same quit. Call once, after installQuit.
void installExitRoutes(Session& s);

} // namespace qv
