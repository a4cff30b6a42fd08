#include "menufixture.h"
#include "platform/desktop/helpviewer.h"
#include "sheets/timeshts.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace qv;

namespace {

struct TimesheetFromTheMenu : test::MenuFixture {
    ScreenOpeners real;
    std::unique_ptr<MainMenu> main;
    void SetUp() override {
        MenuFixture::SetUp();
        registerScreenOpeners(real);
        main = std::make_unique<MainMenu>(*s, win.menus(), real, &win, [] {});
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

    s->alias(QStringLiteral("config")).replace(QStringLiteral("time_type"), true);
    EXPECT_FALSE(bars().isEnabled(popup::File, 1));   // the daily timesheet is another screen
}

} // namespace
