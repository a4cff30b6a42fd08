/*
 * Packs the shell's logon, splash, About box and exit routine into callables that the invoice
 * utility can run.
 */
#include "shell/invoiceutility.h"

#include "platform/session.h"
#include "shell/about.h"
#include "shell/logon.h"
#include "shell/quit.h"
#include "shell/splash.h"

namespace qv {

InvoiceUtilityParts invoiceUtilityParts() {
    InvoiceUtilityParts p;
    p.logon = [](Session& s, QWidget* parent) { return logon(s, parent); };
    // The splash is already on screen when it is returned; the caller owns it, and destroying the
    // pointer removes it.
    p.splash = [](const QString& programFolder) -> std::unique_ptr<QWidget> {
        auto splash = std::make_unique<Splash>(programFolder);
        splash->showCentred();
        return splash;
    };
    p.about = [](Session& s, QWidget* parent) {
        AboutQvl box(s, parent);
        s.ui().execDialog(box);
    };
    p.installExit = [](Session& s, MainWindow& w) {
        installQuit(s, w);
        installExitRoutes(s);
    };
    return p;
}

} // namespace qv
