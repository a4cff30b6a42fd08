#include "shell/hwu_main.h"

#include "data/opendata.h"
#include "data/programend.h"
#include "exchange/vdy_imp.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/mainwindow.h"
#include "platform/ui/qtui.h"
#include "screens/errhand.h"
#include "shell/logon.h"
#include "shell/mainmenu.h"
#include "shell/narrowing.h"
#include "shell/quit.h"
#include "shell/splash.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace qv {

namespace {

void setEnvironment(Session& s) {
    s.dates = DateSettings{};   // day/month/year; 80 to 99 are years of the 1900s
    s.decimals = 2;
    s.currencySymbol = QStringLiteral("\u00a3");
    s.lockRetryMs = 1000;
    s.exactCompare = false;
}

void pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

QStringList libraryFiles() {
    // with the pictures of the class library's navigation bar and tick-and-cross pair
    return {QStringLiteral("harnwick.ico"), QStringLiteral("qvlback.jpg"),  QStringLiteral("qvllogo.jpg"),
            QStringLiteral("frsrec_s.bmp"), QStringLiteral("prvrec_s.bmp"), QStringLiteral("nxtrec_s.bmp"),
            QStringLiteral("lstrec_s.bmp"), QStringLiteral("tick.bmp"),     QStringLiteral("cross.bmp")};
}

bool hwu_main(Session& s, MainWindow& w, int splashPauseMs) {
    const QDir folder(s.programFolder);
    // 1-2. The main window, and a clean slate
    w.setWindowTitle(QStringLiteral("Quorvella"));
    w.setPictures(folder.filePath(QStringLiteral("harnwick.ico")), folder.filePath(QStringLiteral("qvlback.jpg")));
    w.start();
    s.closeAllAliases();
    // 3-7. The environment; the class library is compiled in, its delivered files must be here
    setEnvironment(s);
    for (const QString& f : libraryFiles()) {
        if (QFileInfo::exists(folder.filePath(f))) continue;
        s.ui().messageBox(QStringLiteral("Certain library files do not exist\n"
                                         "Either the program is starting in the wrong directory\n"
                                         "or the program needs to be reinstalled"),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella"));
        w.hide();
        return false;
    }
    // 5. The help: F1 opens the topic in front; without a help folder it does nothing
    installHelpKey(s, &w);
    w.showStatus({});
    // 10. The data layer
    try {
        opendata(s);
    } catch (const ProgramEnded&) {
        w.hide();
        return false;
    }
    if (!s.filesopen) return false;
    // 11-15
    s.errors().setSessionHandler(errhand(s));
    Splash splash(s.programFolder);
    splash.showCentred();
    s.vocDepartment = s.vocabTerm(2).trimmed();
    s.vocClient = s.vocabTerm(3).trimmed();
    s.vocProject = s.vocabTerm(4).trimmed();
    s.vocActivity = s.vocabTerm(5).trimmed();
    s.vocSubActTS = s.vocabTerm(6).trimmed();
    pause(splashPauseMs);
    splash.close();
    // 16-17. The logon in an event loop of its own; a failed or abandoned one ends the program
    try {
        if (logon(s, &w)) {
            w.showStatus({});   // the logon's last status text goes with it
            return true;
        }
    } catch (const ProgramEnded&) {
        return false;   // the system lock has run the exit routine already
    }
    if (s.quit) s.quit();
    return false;
}

bool vandryAtStart(Session& s) {
    if (userKind(s) == UserKind::Other) return false;
    bool taken = false;
    runGuarded(s.errors(), [&s, &taken] { taken = vdy_imp(s); }, QStringLiteral("vdy_imp"));
    return taken;
}

int startProgram(QApplication& app) {
    QtUi ui;
    Session s(ui);
    UnhandledReporting reporting(s);
    s.programFolder = QDir::currentPath();
    MainWindow w(s.errors());
    ui.setMainWindow(&w);
    s.showCaption = [&w](const QString& caption) { w.setWindowTitle(caption); };
    installQuit(s, w);
    installExitRoutes(s);
    if (!hwu_main(s, w)) return 1;
    MenuSession menus(s, w);
    vandryAtStart(s);   // Vandry's allocations, after the menu is narrowed and before the main loop
    return app.exec();
}

bool ValidDrv(Ui& ui, const QString& path) {
    auto refuse = [&ui](const char* text) {
        ui.messageBox(QString::fromLatin1(text), Buttons::Ok, Icon::Stop, Button::Ok,
                      QStringLiteral("Quorvella Error Message"));
        return false;
    };
    if (path.size() < 3 || path.at(0) < QLatin1Char('C') || path.at(0) > QLatin1Char('Z') ||
        path.at(1) != QLatin1Char(':') || path.at(2) != QLatin1Char('\\'))
        return refuse("Invalid drive letter or root directory");
    QString p = path.trimmed();
    static const QString invalid = QStringLiteral("@#$%?/;:()[]{}|*&^+=<> \"'");
    for (int i = 3; i < p.size(); ++i)
        if (invalid.contains(p.at(i))) return refuse("Invalid character in path");
    if (p.endsWith(QLatin1Char('\\'))) p.chop(1);
    if (p.size() > 3) {
        for (const QString& name : p.mid(3).split(QLatin1Char('\\')))
            if (name.isEmpty() || name.size() > 8) return refuse("Invalid length for directory name");
    }
    return true;
}

} // namespace qv
