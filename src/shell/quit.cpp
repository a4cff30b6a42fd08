#include "shell/quit.h"

#include "platform/session.h"
#include "platform/ui/mainwindow.h"

#include <QApplication>
#include <QWidget>

namespace qv {

namespace {
const QString Module = QStringLiteral("quit");
}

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
