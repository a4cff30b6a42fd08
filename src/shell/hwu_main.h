#pragma once
// The start-up program hwu_main: the main window, the environment, the library
// check, the data layer, the session's error handler, the splash, the five
// vocabulary terms and the logon. The menus follow in their own programs.
#include <QString>
#include <QStringList>

class QApplication;

namespace qv {

class MainWindow;
class Session;
class Ui;

// The delivered files whose presence shows the program started in its folder.
QStringList libraryFiles();

// Runs the start-up up to a good logon. False when the program is to end (the
// library missing, the data layer ended it, or the logon failed or was abandoned,
// after which the exit routine has run).
bool hwu_main(Session& s, MainWindow& w, int splashPauseMs = 750);

// Vandry's allocations taken over for an administrator or a client administrator
// when the data folder holds vdy_reso.dbf; an error goes to the session's handler.
bool vandryAtStart(Session& s);

// The desktop program: started without arguments in its program folder.
int startProgram(QApplication& app);

// The folder-path check: true when the path passes; false after one message.
bool ValidDrv(Ui& ui, const QString& path);

} // namespace qv
