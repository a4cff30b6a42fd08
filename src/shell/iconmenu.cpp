/*
 * Gives the user a panel of six buttons that act through the procedures of the main menu. The
 * buttons call the MenuProcs held by the MainMenu passed in, so that menu has to outlive the
 * panel. refreshButtons sets the enabled states at construction, after Administration and whenever
 * the window is activated. closeEvent refuses to close until the Exit button has set exiting_.
 */
#include "shell/iconmenu.h"

#include "platform/session.h"
#include "platform/ui/forms.h"
#include "shell/mainmenu.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

namespace qv {

// Both sides are trimmed and upper-cased, so a user " jb1 " finds the row coded "JB1". A blank
// user returns before the query, which could otherwise match a row with a blank code. A null value
// converts to 0 and so means no panel.
bool wantsIconMenu(Session& s) {
    if (s.main_user.trimmed().isEmpty()) return false;
    Database& db = s.db();
    const QVariant v = db.scalar(QStringLiteral("SELECT iconmenu FROM %1 WHERE upper(trim(emp_code)) = ? LIMIT 1")
                                     .arg(db.qualified(QStringLiteral("employee"))),
                                 {s.main_user.trimmed().toUpper()});
    return v.toInt() != 0;
}

IconMenu::IconMenu(Session& s, MainMenu& menu, std::function<void()> exitLoop, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      s_(s), menu_(menu), exitLoop_(std::move(exitLoop)) {
    setObjectName(QStringLiteral("frmSwitchBoard"));
    setWindowTitle(QStringLiteral("Quorvella - Time & Expense Tracking"));
    const QDir folder(s.programFolder);
    setWindowIcon(QIcon(folder.filePath(QStringLiteral("harnwick.ico"))));
    setAttribute(Qt::WA_AlwaysShowToolTips);

    MenuProcs& procs = menu.procs();
    const struct {
        const char* name;
        const char* caption;
        const char* picture;
        const char* status;
        const char* tip;
        std::function<void()> action;
    } buttons[] = {
        {"cmdTimesheets", "Timesheets", "timelogo.bmp", "Enter timesheets", "Timesheet Module",
         [&procs] { procs.timesheetEntry(); }},
        {"cmdExpenses", "Expenses", "expnlogo.bmp", "Enter expenses", "Expense Module", [&procs] { procs.expenseEntry(); }},
        {"cmdReports", "Reports", "lookahead.bmp", "View your staff allocations", "Reports",
         [&procs] { procs.reportPrinting(true); }},
        {"cmdExit", "Exit", "exit.bmp", "Leave Harnwick", "Exit", [this] {
             // Set before exitLoop_ runs, so that a close arriving during the exit is accepted by
             // closeEvent.
             exiting_ = true;
             if (exitLoop_) exitLoop_();
         }},
        {"cmdAdmin", "Administration", "admin.bmp", "", "Administration", [this] {
             menu_.rebuild();
             refreshButtons();
         }},
        {"cmdHelp", "Help", nullptr, "", "", [&procs] { procs.open(QStringLiteral("help")); }},
    };
    auto* row = new QHBoxLayout(this);
    for (const auto& b : buttons) {
        QPushButton* p = b.picture ? pictureButton(QString::fromLatin1(b.name), QString::fromLatin1(b.caption),
                                                   folder.filePath(QString::fromLatin1(b.picture)), this)
                                   : qv::button(QString::fromLatin1(b.name), QString::fromLatin1(b.caption), this);
        if (!b.picture) p->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
        p->setStatusTip(QString::fromLatin1(b.status));
        p->setToolTip(QString::fromLatin1(b.tip));
        p->setAutoDefault(false);
        onSignal(p, &QPushButton::clicked, s.errors(), [fn = b.action](bool) { fn(); }, QStringLiteral("iconmenu"));
        row->addWidget(p);
        // These three pointers must be set before refreshButtons runs, because it uses them
        // without a null test.
        if (QLatin1String(b.name) == QLatin1String("cmdReports")) cmdReports_ = p;
        if (QLatin1String(b.name) == QLatin1String("cmdTimesheets")) cmdTimesheets_ = p;
        if (QLatin1String(b.name) == QLatin1String("cmdExpenses")) cmdExpenses_ = p;
    }
    refreshButtons();
}

QPushButton* IconMenu::button(const QString& caption) const {
    // The match is on the exact button text; nullptr comes back when no button carries it.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

void IconMenu::refreshButtons() {
    // a button whose screen does not exist yet is disabled, as its menu bar is
    MenuProcs& procs = menu_.procs();
    cmdTimesheets_->setEnabled(procs.exist(procs.timesheetScreens()));
    cmdExpenses_->setEnabled(procs.exist(procs.expenseScreens()));
    // A user with neither right gets a disabled button even where the reports screen exists.
    cmdReports_->setEnabled((s_.Administrator || s_.allowuserprt) && procs.exist({QStringLiteral("reports")}));
}

bool IconMenu::event(QEvent* e) {
    // the configuration may have switched between the weekly and the daily sheets
    if (e->type() == QEvent::WindowActivate) refreshButtons();
    return QWidget::event(e);
}

void IconMenu::closeEvent(QCloseEvent* e) {
    // Only Exit closes the panel (the end of the session hides it).
    if (exiting_) e->accept();
    else e->ignore();
}

void IconMenu::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Both windows are placed in screen coordinates. A parent of 1000 by 800 at (100, 50) has its
    // centre at (599, 449); a panel of 400 by 100 has (199, 49), so it moves to (400, 400).
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
}

} // namespace qv
