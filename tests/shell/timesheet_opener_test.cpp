/*
 * Opens timesheets through the real menu and screen openers and checks what the main window then
 * holds. The fixture registers the openers and hands them to a MainMenu, and each test builds the
 * menu, chooses bars by popup and position, and looks the resulting screen up by name. Closed
 * windows are only destroyed when deferred deletions are delivered, so the tests flush those
 * before counting sub-windows. One test follows opening, help and closing for both kinds of
 * timesheet, the other an open sheet while the import window has the tables closed.
 */
#include "menufixture.h"
#include "platform/desktop/helpviewer.h"
#include "sheets/timeshts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace qv;

namespace {

// The openers are declared before the menu that is given them, so they are destroyed after it.
struct TimesheetFromTheMenu : test::MenuFixture {
    ScreenOpeners real;
    std::unique_ptr<MainMenu> main;
    void SetUp() override {
        MenuFixture::SetUp();
        registerScreenOpeners(real);
        main = std::make_unique<MainMenu>(*s, win.menus(), real, &win, [] {});
        // The user is set directly, without a logon, and the weekly sheet is expected to open for
        // this same name.
        s->main_user = QStringLiteral("ADMIN");
    }
};

TEST_F(TimesheetFromTheMenu, FileTimesheetsOpensOneWeeklySheetWithItsHelp) {
    main->build();
    ASSERT_TRUE(bars().choose(popup::File, 1));
    auto* form = qobject_cast<frmTimesheet*>(win.screen(QStringLiteral("frmTimesheet")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->sheet().state(), SheetState::Editable);
    EXPECT_EQ(form->currentEmployee(), QStringLiteral("ADMIN"));

    ASSERT_TRUE(bars().choose(popup::File, 1));   // brought forward, not opened twice
    EXPECT_EQ(win.workspace()->subWindowList().size(), 1);
    form->findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
    auto* help = win.findChild<HelpViewer*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentFile(), QStringLiteral("entering-timesheets.html"));
    help->close();
    form->close();

    // closed and opened again thrice: no sub-window is left behind
    for (int n = 0; n < 3; ++n) {
        // Processing events alone does not deliver deletions deferred outside a running event
        // loop, so they are sent by hand. The first pass clears the form closed above, later
        // passes the one closed by the save button.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_TRUE(win.workspace()->subWindowList().isEmpty()) << n;
        ASSERT_TRUE(bars().choose(popup::File, 1));
        ASSERT_EQ(win.workspace()->subWindowList().size(), 1) << n;
        win.screen(QStringLiteral("frmTimesheet"))->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
    }
    // The third round ended with a save, so its window still has to be flushed before the
    // workspace can be counted as empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(win.workspace()->subWindowList().isEmpty());

    // with time_type the same bar opens the daily timesheet, with the same help
    s->alias(QStringLiteral("config")).replace(QStringLiteral("time_type"), true);
    ASSERT_TRUE(bars().choose(popup::File, 1));
    QWidget* daily = win.screen(QStringLiteral("de_time"));
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->windowTitle(), QStringLiteral("Daily Timesheet"));
    daily->findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
    help = win.findChild<HelpViewer*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentFile(), QStringLiteral("entering-timesheets.html"));
    EXPECT_FALSE(daily->isHidden());   // the help does not take the screen away
    help->close();
    daily->findChild<QPushButton*>(QStringLiteral("cmdExit"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(win.workspace()->subWindowList().isEmpty());
}

TEST_F(TimesheetFromTheMenu, AnOpenSheetWaitsWhileTheImportWindowHasEveryTableClosed) {
    // The flag is set before the menu is built, so the administrator's rights are in place for
    // both building the bars and choosing them.
    s->Administrator = true;
    main->build();
    ASSERT_TRUE(bars().choose(popup::File, 1));
    auto* form = qobject_cast<frmTimesheet*>(win.screen(QStringLiteral("frmTimesheet")));
    ASSERT_NE(form, nullptr);
    // The record number is kept so that, once the tables are reopened, time_pri can be shown to
    // stand on the same sheet again.
    const qint64 header = form->sheet().header();

    ASSERT_TRUE(bars().choose(popup::Utilities, 2));   // Import / Merge
    QWidget* import = win.screen(QStringLiteral("frmImport"));
    ASSERT_NE(import, nullptr);
    EXPECT_FALSE(s->hasAlias(QStringLiteral("time_sec")));
    // the sheet's tables are closed: it takes no keys or clicks until they are back
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(import->isEnabled());

    import->findChild<QPushButton*>(QStringLiteral("cmdExit"))->click();
    // The import window must be destroyed, not just closed, before its name can be checked as gone
    // and the sheet as enabled again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(win.screen(QStringLiteral("frmImport")), nullptr);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(s->alias(QStringLiteral("time_pri")).recno(), header);
    EXPECT_EQ(form->currentEmployee(), QStringLiteral("ADMIN"));
    form->close();
}

} // namespace
