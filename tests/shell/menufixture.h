#pragma once
// A program folder with its data opened, a main window, and the main menu built
// over the program's own opener table, each screen that exists recorded instead of
// opened; a screen not built yet has no opener here either.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/session.h"
#include "platform/ui/mainwindow.h"
#include "shell/mainmenu.h"
#include "shell/screenopeners.h"
#include "support/scriptedui.h"

#include <QStringList>
#include <memory>
#include <gtest/gtest.h>

namespace qv::test {

// Every screen and program a bar or the icon menu opens.
inline QStringList everyScreen() {
    return {"timeshts", "de_time",  "expenses", "de_exps",  "material", "look_ahd", "hw_query_range", "postthem",
            "reports",  "user_voc", "hw_utils", "employee", "staff_av", "clt_list", "act_list",       "stages",
            "job_list", "quals",    "dep_list", "rates",    "bud_list", "cst_list", "sum_list",       "qvl_inv",
            "edt_inv",  "inv_prnt", "inv_list", "export",   "import",   "glob_chg", "v60conv",        "syslock",
            "invlock",  "reset",    "reindex",  "new_dir",  "view_log", "rep_futil", "rebuild_reports", "help",
            "qvlonline", "aboutqvl"};
}

struct MenuFixture : ::testing::Test {
    ProgramFolderFixture folder;
    ScriptedUi ui;
    std::unique_ptr<Session> s = folder.session(ui);
    MainWindow win{s->errors()};
    ScreenOpeners openers;
    QStringList opened;   // "name" or "name:arg", in order
    int exits = 0;
    MainMenu menu{*s, win.menus(), openers, &win, [this] { ++exits; }};

    void SetUp() override {
        opendata(*s);
        s->vocClient = QStringLiteral("Client");
        s->vocSubActTS = QStringLiteral("Sub-Activity");
        s->vocDepartment = QStringLiteral("Dept");
        ScreenOpeners registered;
        registerScreenOpeners(registered);
        for (const QString& name : everyScreen())
            if (registered.has(name)) fake(name);
    }

    // For tests of the menu's wiring and rules whatever exists: every screen recorded.
    void fakeEveryScreen() {
        for (const QString& name : everyScreen()) fake(name);
    }

    void fake(const QString& name, std::function<void()> also = {}) {
        openers.add(name, [this, name, also](Session&, MainWindow*, const QVariant& arg) {
            opened << (arg.isValid() ? name + QLatin1Char(':') + arg.toString() : name);
            if (also) also();
        });
    }

    void rights(bool admin, bool clientAdmin, bool post, bool userPrint) {
        s->Administrator = admin;
        s->allowclientadmin = clientAdmin;
        s->AllowPost = post;
        s->allowuserprt = userPrint;
    }

    MenuBar& bars() { return win.menus(); }

    // The menu over the program's own screen openers, built and narrowed for the
    // rights set: bars follow which screens really exist.
    void buildRealMenu() {
        registerScreenOpeners(realOpeners);
        realMenu = std::make_unique<MainMenu>(*s, win.menus(), realOpeners, &win, [] {});
        realMenu->build();
        realMenu->narrow();
    }
    ScreenOpeners realOpeners;
    std::unique_ptr<MainMenu> realMenu;
};

} // namespace qv::test
