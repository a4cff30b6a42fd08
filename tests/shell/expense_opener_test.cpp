/*
 * Opens the expense sheets from the File menu of a fully built main menu and checks what else the
 * menu allows meanwhile. While the monthly sheet is open an administrator loses whole pads, and
 * another user only the entry bars of File; closing the sheet gives them back. That return depends
 * on the form being deleted, so the tests flush deferred deletions after closing and before they
 * look at the menu again. A configuration flag turns the same bar over to the daily form.
 */
#include "menufixture.h"
#include "platform/desktop/helpviewer.h"
#include "platform/ui/menu.h"
#include "sheets/expenses.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>

using namespace qv;

namespace {

struct ExpensesFromTheMenu : test::MenuFixture {
    // The base comes first because it makes the session. The clock stands at 10 February, inside
    // the month ending 28 February added here; without a month for the date the sheet would not
    // open.
    void SetUp() override {
        MenuFixture::SetUp();
        s->setClock([] { return QDateTime(QDate(2003, 2, 10), QTime(9, 0)); });
        Alias months(s->db(), QStringLiteral("months"));
        months.append({{QStringLiteral("m_end"), QDate(2003, 2, 28)}});
        s->main_user = QStringLiteral("ADMIN");
    }
    // Looks the screen up by name in the main window and gives null when none is open.
    frmExpenses* shown() { return qobject_cast<frmExpenses*>(win.screen(QStringLiteral("frmExpenses"))); }
    // Reads the state of the whole pad, as distinct from isEnabled(), which asks about one bar.
    bool padOn(const QString& pad) { return bars().menu(pad)->menuAction()->isEnabled(); }
};

TEST_F(ExpensesFromTheMenu, FileExpensesOpensOneSheetWithItsHelpAndHoldsTheAdministratorsPads) {
    rights(true, false, true, true);
    buildRealMenu();
    ASSERT_TRUE(bars().choose(popup::File, 2));
    frmExpenses* form = shown();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->currentEmployee(), QStringLiteral("ADMIN"));
    EXPECT_EQ(form->sheet().state(), ExpenseState::Open);

    const QStringList held = {popup::File, popup::Configuration, popup::Administration, popup::Budgets,
                              popup::Utilities};
    for (const QString& p : held) EXPECT_FALSE(padOn(p)) << qPrintable(p);
    EXPECT_TRUE(padOn(popup::Edit));
    EXPECT_TRUE(padOn(popup::Help));
    // A held bar returns false and runs nothing, so a second sheet cannot be opened this way.
    EXPECT_FALSE(bars().choose(popup::File, 2));   // the hot key reaches nothing either
    EXPECT_FALSE(bars().isEnabled(popup::Utilities, 1));

    form->findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
    auto* help = win.findChild<HelpViewer*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentFile(), QStringLiteral("entering-expense-sheets.html"));
    help->close();

    form->close();
    // A closed form is deleted later, through a posted event. No event loop runs here, so the
    // deletion is forced before the menu is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown(), nullptr);
    for (const QString& p : held) EXPECT_TRUE(padOn(p)) << qPrintable(p);
    EXPECT_TRUE(bars().isEnabled(popup::File, 2));

    // with time_type the same bar opens the daily expense sheet, with the same help
    Alias& cfg = s->alias(QStringLiteral("config"));
    // The menu is not rebuilt after this change, so the flag takes effect when the bar is chosen.
    // cfg_first gives the weekly calendar its first date, Friday 3 January.
    cfg.replace({{QStringLiteral("time_type"), true}, {QStringLiteral("cfg_first"), QDate(2003, 1, 3)},
                 {QStringLiteral("cfg_style"), QStringLiteral("Week Ending")}});
    ASSERT_TRUE(bars().choose(popup::File, 2));
    QWidget* daily = win.screen(QStringLiteral("de_exps"));
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->windowTitle(), QStringLiteral("Daily Expense Form"));
    // Counts the windows one by one, since a lookup by name returns a single screen and would not
    // reveal a duplicate.
    auto dailies = [this] {
        int n = 0;
        for (QMdiSubWindow* sub : win.workspace()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String("de_exps")) ++n;
        return n;
    };
    // Unlike the monthly sheet, the daily form leaves its own bar working.
    ASSERT_TRUE(bars().choose(popup::File, 2));   // brought forward, not opened twice
    EXPECT_EQ(dailies(), 1);
    daily->findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
    help = win.findChild<HelpViewer*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentFile(), QStringLiteral("entering-expense-sheets.html"));
    EXPECT_FALSE(daily->isHidden());
    help->close();
    daily->findChild<QPushButton*>(QStringLiteral("cmdExit"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deletion may leave further events behind; they are handled before the windows are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(dailies(), 0);
}

// The File pad itself stays on and its bars 1 to 3 go off. Bar 4 is compared with the menu's own
// rule, since the open sheet must not change it.
TEST_F(ExpensesFromTheMenu, AnotherUserLosesTheEntryBarsWhileTheSheetIsOpen) {
    rights(false, false, false, false);
    buildRealMenu();
    ASSERT_TRUE(bars().isEnabled(popup::File, 1));
    ASSERT_TRUE(bars().choose(popup::File, 2));
    ASSERT_NE(shown(), nullptr);
    for (int n : {1, 2, 3}) EXPECT_FALSE(bars().isEnabled(popup::File, n)) << n;
    EXPECT_TRUE(padOn(popup::File));
    EXPECT_TRUE(bars().isEnabled(popup::File, 4) == realMenu->available(popup::File, 4));

    shown()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bars().isEnabled(popup::File, 1));
    EXPECT_TRUE(bars().isEnabled(popup::File, 2));
}

TEST_F(ExpensesFromTheMenu, TheCalendarMessageLeavesNoScreenAndNoHold) {
    rights(true, false, true, true);
    buildRealMenu();
    // 1 March lies past the month end added in SetUp, so the calendar has no period for it.
    s->setClock([] { return QDateTime(QDate(2003, 3, 1), QTime(9, 0)); });
    ui.expect(QStringLiteral("The system calendar is incorrect.\nPlease see your administrator"));
    // The bar itself ran, hence true, although no screen came of it. The File pad must be free
    // afterwards, or the user would be shut out with nothing to close.
    ASSERT_TRUE(bars().choose(popup::File, 2));
    EXPECT_EQ(shown(), nullptr);
    EXPECT_TRUE(padOn(popup::File));
}

} // namespace
