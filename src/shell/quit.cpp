#include "shell/quit.h"

#include "platform/session.h"
#include "platform/ui/mainwindow.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

namespace {
const QString Module = QStringLiteral("quit");

// A signal handler may only write a byte: the event loop reads it and quits.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
}
} // namespace

ErrorHandler Quit_Error() {
    return [](const ErrorInfo&) { return Resolution::Next; };
}

void quit(Session& s) {
    HandlerGuard guard(s.errors(), Quit_Error());
    ErrorHandlers& errors = s.errors();
    Database& db = s.db();
    errors.run(
        QStringLiteral("sign off"),
        [&] {
            if (s.current_log <= 0 || !db.isOpen() || !db.hasData() ||
                !db.tableExists(Role::Data, QStringLiteral("logfile")))
                return;
            const QString table = db.qualified(QStringLiteral("logfile"));
            const FieldDef* off = db.tableDef(QStringLiteral("logfile")).field(QStringLiteral("date_off"));
            if (!off) return;
            WriteTransaction tx(db);
            db.exec(QStringLiteral("UPDATE %1 SET date_off = ? WHERE _recno = ?").arg(table),
                    {off->toStored(s.now()), s.current_log});
            tx.commit();
            db.noteWrite();
        },
        Module);
    s.current_log = 0;
    errors.run(QStringLiteral("close tables"), [&] { s.closeAllAliases(); }, Module);
    errors.run(QStringLiteral("close database"), [&] { db.close(); }, Module);
}

void installQuit(Session& s, MainWindow& w, std::function<void()> endLoops) {
    if (!endLoops) endLoops = [] { QCoreApplication::exit(0); };
    s.quit = [&s, endLoops] {
        quit(s);
        // hidden, not closed: closing the main window would run the exit routine again
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) top->hide();
        endLoops();
    };
    w.setExitHook([&s] { s.quit(); });
}

} // namespace qv

namespace qv {

void installExitRoutes(Session& s) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // However the loop was asked to end, the session's row is stamped on the way out.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [&s] { quit(s); });
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [&s] {
        char b = 0;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &b, 1);
        // as File > Exit: the routine, the windows hidden, every loop ended
        if (s.quit) s.quit();
        else quit(s);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

} // namespace qv
