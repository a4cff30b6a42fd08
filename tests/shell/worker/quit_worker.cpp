// A running program for the exit routine's process tests: the data opened as at
// start-up, the session standing on its access-log row, the exit routine and its
// routes installed as the program installs them, then the main loop.
//   quit_worker <program folder> <log row> signal   reports "ready" and waits for a signal
//   quit_worker <program folder> <log row> quit     QCoreApplication::quit from a timer
//   quit_worker <program folder> <log row> dialog   the same, while a modal dialog's loop runs
#include "data/opendata.h"
#include "platform/session.h"
#include "platform/ui/mainwindow.h"
#include "platform/ui/qtui.h"
#include "shell/quit.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>

using namespace qv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    QtUi ui;
    Session s(ui);
    s.programFolder = args.at(1);
    MainWindow w(s.errors());
    installQuit(s, w);
    installExitRoutes(s);
    opendata(s);
    s.current_log = args.at(2).toLongLong();
    w.show();
    const QString mode = args.at(3);
    if (mode == QLatin1String("quit")) {
        QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
    } else if (mode == QLatin1String("dialog")) {
        QTimer::singleShot(0, &app, [&w] {
            QDialog d(&w);
            QTimer::singleShot(0, &d, [] { QCoreApplication::quit(); });
            d.exec();
        });
    } else {
        QTimer::singleShot(0, &app, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    }
    return app.exec();
}
