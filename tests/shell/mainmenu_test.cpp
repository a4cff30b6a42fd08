// The main menu as built: every pad and bar with its number, prompt, access
// letter, hot key and status message; bars without a screen; hot keys of
// disabled bars; the print condition; a rebuild.
#include "menufixture.h"
#include "shell/iconmenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace qv;

namespace {

using Menu = test::MenuFixture;

// One expected bar of the table below. An empty text marks a separator, and for such a row hotKey
// and status are not compared at all. The popup member refers to the string it is given instead of
// copying it.
struct BarRow {
    const QString& popup;
    int number;
    const char* text;     // as shown, "&" before the access letter; empty: a separator
    const char* hotKey;
    const char* status;
};

// Reads the menu bar's own action list, so an extra, missing or misplaced pad fails as surely as a
// misspelt one. The access letter is part of the text compared, as in "&File".
TEST_F(Menu, PadsInOrderWithLettersAndMessages) {
    menu.build();
    const QList<QAction*> pads = bars().menuBar().actions();
    const QStringList expected = {"&File", "&Edit", "&Configuration", "&Administration", "&Budgets",
                                  "&Invoicing", "&Utilities", "&Mail Reminder", "&Help"};
    // This has to stop the test: the loop below runs to pads.size() and indexes expected with the
    // same i, so a tenth pad would read past the end of the list.
    ASSERT_EQ(pads.size(), expected.size());
    for (int i = 0; i < pads.size(); ++i) EXPECT_EQ(pads[i]->text(), expected[i]) << i;
    // Matched to the pads by position, with an empty string where a pad has no message (Invoicing
    // and Mail Reminder). The loop is bounded by the number of pads, so a pad added to expected
    // needs its entry here too.
    const QStringList status = {"File operations", "Edit data in the current control", "Configuration options",
                                "General Administration", "Budget details for projects", "",
                                "Utilities for import and export, reindex, etc", "", "System help"};
    for (int i = 0; i < pads.size(); ++i) EXPECT_EQ(pads[i]->statusTip(), status[i]) << i;
    EXPECT_EQ(pads[7]->menu(), nullptr);   // Mail Reminder opens nothing
    // The window is not shown in this test, and a child of a hidden window answers false to
    // isVisible(). isVisibleTo(&win) asks instead whether the bar would appear once the window
    // does.
    EXPECT_TRUE(bars().menuBar().isVisibleTo(&win));
}

// The table is checked in both directions: each row is looked up by popup and number, and
// afterwards the highest number listed for a popup must equal its bar count. A bar added at the
// end of a popup therefore fails until it has a row here. "Client Details" depends on the fixture,
// which sets vocClient to "Client".
TEST_F(Menu, EveryBarAsListed) {
    using namespace popup;
    const BarRow rows[] = {
        {File, 1, "&Timesheets", "Ctrl+T", "View timesheets and authorise them"},
        {File, 2, "&Expenses", "Ctrl+E", "View expense sheets and authorise them"},
        {File, 3, "&Materials", "Ctrl+M", "Review materials associated with activities"},
        {File, 4, "&Look Ahead", "Ctrl+L", "View future planned activities"},
        {File, 5, "", "", ""},
        {File, 6, "&Client Enquiry", "", ""},
        {File, 7, "", "", ""},
        {File, 8, "&Authorisations", "", "Review and authorise timesheets"},
        {File, 9, "&Queries", "", ""},
        {File, 10, "&Print Reports", "Ctrl+P", "Print out reports"},
        {File, 11, "", "", ""},
        {File, 12, "E&xit", "", "Leave Harnwick Administration"},
        {Queries, 1, "&Working Time Reports", "", ""},
        {Edit, 1, "&Undo", "Ctrl+Z", "Undo the last action"},
        {Edit, 2, "&Redo", "Ctrl+R", "Reinstate the last undo"},
        {Edit, 3, "", "", ""},
        {Edit, 4, "Cu&t", "Ctrl+X", "Copy the selected text to the clipboard and erase it"},
        {Edit, 5, "&Copy", "Ctrl+C", "Copy the selected text to the clipboard"},
        {Edit, 6, "&Paste", "Ctrl+V", "Paste the contents of the clipboard into the current control"},
        {Edit, 7, "Cle&ar", "", "Clear the contents of the current cell"},
        {Configuration, 1, "Screen &Vocabulary", "", "Alter screen vocabulary"},
        {Configuration, 2, "", "", ""},
        {Configuration, 3, "&Company", "", "Edit your company details"},
        {Configuration, 4, "&System", "", "Set various system parameters"},
        {Configuration, 5, "&Data Paths", "", "Set up the paths to your data and archives"},
        {Configuration, 6, "&Miscellaneous Configuration", "", "Define various invoice details"},
        {Administration, 1, "&Staff Details", "", "Edit details of staff booking time to the system"},
        {Administration, 2, "Staff &Availability", "", "View availability of staff for project work"},
        {Administration, 3, "Client Details", "", "View client/project/activity hierarchy"},
        {Administration, 4, "&Global Activities", "", "View global activities"},
        {Administration, 5, "Sub-Activity Details", "", ""},
        {Administration, 6, "", "", ""},
        {Administration, 7, "&Functions", "", "Set up job codes"},
        {Administration, 8, "&Qualifications", "", "Set up tables of qualifications"},
        {Administration, 9, "Dept", "", "Set up department codes"},
        {Administration, 10, "", "", ""},
        {Administration, 11, "&VAT Rates", "", "Set up VAT rate tables"},
        {Administration, 12, "&Uplift Rates", "", "Set up tables of uplift (overtime) rates"},
        {Administration, 13, "&Period Endings", "", "Set the table of period endings for expense sheets"},
        {Budgets, 1, "&Charges", "", "View budgets for charging"},
        {Budgets, 2, "Co&sts", "", "View budgets for cost information"},
        {Budgets, 3, "Su&mmary", "", "View summary cost and charge budgets"},
        {Invoicing, 1, "&Manage Invoices", "", ""},
        {Invoicing, 2, "&Edit Invoices", "", ""},
        {Invoicing, 3, "&Print Invoices", "", ""},
        {Invoicing, 4, "Print Invoice &List", "", ""},
        {Utilities, 1, "Ex&port ...", "", "Export data in various formats"},
        {Utilities, 2, "I&mport / Merge ...", "", "Import data into Harnwick from various external sources"},
        {Utilities, 3, "&Global Change", "", "Change codes for department, client, project and employees"},
        {Utilities, 4, "", "", ""},
        {Utilities, 5, "Con&vert Database", "", ""},
        {Utilities, 6, "&Lock System", "", "Lcok system to undertake various management tasks"},
        {Utilities, 7, "&Unlock Invoices", "", ""},
        {Utilities, 8, "Re&set Invoice Files", "", ""},
        {Utilities, 9, "&Reindex \\ Compact Database", "",
         "Recreate table indexes and compact the database by deleting blank records"},
        {Utilities, 10, "&Create Empty Database ...", "", "Create a new database"},
        {Utilities, 11, "", "", ""},
        {Utilities, 12, "&User Access Log ...", "",
         "View the list of users currently logged onto the system and view usage trends"},
        {Utilities, 13, "", "", ""},
        {Utilities, 14, "Report  &Templates ...", "", "Create and modify report templates"},
        {Utilities, 15, "Edit Rep&ort File", "", "Edit Report parameters"},
        {Utilities, 16, "Rebuild Report &File", "", ""},
        {Help, 1, "&Contents", "", ""},
        {Help, 2, "&Search for help on ...", "", ""},
        {Help, 3, "", "", ""},
        {Help, 4, "Quorvella &Online", "", ""},
        {Help, 5, "", "", ""},
        {Help, 6, "&About Quorvella", "", ""},
    };
    menu.build();
    // Highest bar number listed for each popup, filled while the rows are walked.
    QHash<QString, int> counts;
    for (const BarRow& r : rows) {
        // Names the popup and number in a failure from the checks below, which otherwise look the
        // same for every row.
        SCOPED_TRACE((r.popup + QLatin1Char(' ') + QString::number(r.number)).toStdString());
        // operator[] starts an unseen popup at 0, so its first row sets the value. Taking the
        // maximum means the rows need not be in number order.
        counts[r.popup] = std::max(counts[r.popup], r.number);
        QAction* a = bars().action(r.popup, r.number);
        // The action is dereferenced below, so a missing bar ends the test here; the rows after it
        // and the counts then go unchecked.
        ASSERT_NE(a, nullptr);
        // !*r.text is true just for the empty string, so this catches a separator where a bar is
        // listed as well as a bar where a separator is listed.
        EXPECT_EQ(bars().isSeparator(r.popup, r.number), !*r.text);
        if (!*r.text) continue;
        EXPECT_EQ(a->text(), QString::fromLatin1(r.text));
        // An empty hotKey makes an empty key sequence, which equals the shortcut of an action that
        // has none. A bar that gains an unlisted hot key therefore fails too.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(r.hotKey)));
        EXPECT_EQ(a->statusTip(), QString::fromLatin1(r.status));
    }
    // Catches bars beyond the listed ones: File's last row is 12, so barCount must give 12 for it,
    // separators included.
    for (auto it = counts.begin(); it != counts.end(); ++it) EXPECT_EQ(bars().barCount(it.key()), it.value()) << it.key().toStdString();
}

// Each bar is chosen through the menu bar and the fixture's recording openers note the screen's
// name, followed by ":" and the argument if the bar passes one. Configuration 3 and 6 open the
// same screen and differ only in that argument, "hw_utils:1" against "hw_utils:4".
TEST_F(Menu, BarsOpenTheirScreensWithTheirArguments) {
    fakeEveryScreen();   // the wiring, for screens built or not
    // The administration right alone has to be enough: users may not print here, yet File 6 and 8
    // must still open.
    rights(true, false, true, false);
    menu.build();
    menu.narrow();
    using namespace popup;
    const struct {
        const QString& popup;
        int number;
        const char* opens;
    } rows[] = {{File, 3, "material"},          {File, 4, "look_ahd"},        {File, 6, "hw_query_range"},
                {File, 8, "postthem"},          {Configuration, 1, "user_voc"}, {Configuration, 3, "hw_utils:1"},
                {Configuration, 6, "hw_utils:4"}, {Administration, 1, "employee"}, {Administration, 5, "stages"},
                {Administration, 12, "rates:2"}, {Invoicing, 4, "inv_list"},   {Utilities, 3, "glob_chg"},
                {Utilities, 9, "reindex"},      {Utilities, 16, "rebuild_reports"}, {Help, 1, "help:Contents"},
                {Help, 2, "help:Search"},       {Help, 6, "aboutqvl"}};
    for (const auto& r : rows) {
        // Emptied for each row, so that comparing the whole list also shows that one choice opens
        // one screen, not two.
        opened.clear();
        EXPECT_TRUE(bars().choose(r.popup, r.number)) << r.opens;
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(r.opens)});
    }
    // Exit has no screen. It ends in the callback the fixture handed to the menu, which counts its
    // calls in exits.
    EXPECT_TRUE(bars().choose(File, 12));
    EXPECT_EQ(exits, 1);
}

// Shows that a right cannot make up for an absent opener: the administrator holds every right this
// bar could ask for, and it still stays off.
TEST_F(Menu, BarWithoutItsScreenStaysDisabledForAnAdministrator) {
    rights(true, false, true, true);
    // every screen but the global change's: its bar stays disabled
    ScreenOpeners real, some;
    // real is used only to learn which names the program registers; some then gets a do-nothing
    // opener for each of them but glob_chg, so no actual screen can open from this test.
    registerScreenOpeners(real);
    for (const QString& name : test::everyScreen())
        if (name != QLatin1String("glob_chg") && real.has(name))
            some.add(name, [](Session&, MainWindow*, const QVariant&) {});
    // Built on the same menu bar as the fixture's own menu, which this test leaves unbuilt, so
    // bars() shows the state partial gives.
    MainMenu partial(*s, win.menus(), some, &win, [] {});
    partial.build();
    partial.narrow();
    EXPECT_FALSE(bars().isEnabled(popup::Utilities, 3));
    EXPECT_TRUE(bars().isEnabled(popup::File, 3));          // the materials form exists
    EXPECT_TRUE(bars().isEnabled(popup::File, 1));    // the weekly timesheet exists
    EXPECT_TRUE(bars().isEnabled(popup::File, 6));    // the client enquiry exists
    EXPECT_TRUE(bars().isEnabled(popup::Budgets, 1));    // the budget screens exist
    EXPECT_TRUE(bars().isEnabled(popup::Help, 6));
    EXPECT_TRUE(bars().isEnabled(popup::Utilities, 10));   // new_dir exists
    // Choosing a disabled bar is refused with false, besides its being shown as disabled.
    EXPECT_FALSE(bars().choose(popup::Utilities, 3));
}

// Uses the program's own openers instead of the recording ones, so the bar, its opener and the
// dialog's object name are checked together.
TEST_F(Menu, LockSystemAndUserAccessLogOpenTheirForms) {
    rights(true, false, true, true);
    buildRealMenu();
    for (const auto& [bar, form] : {std::pair{6, "syslock"}, std::pair{12, "view_log"}}) {
        EXPECT_TRUE(bars().isEnabled(popup::Utilities, bar)) << form;
        // The handler has to be in place before the bar is chosen, because the dialog is answered
        // while choose() is running. The form name is copied into the lambda by an init capture,
        // as a structured binding cannot be captured by plain name before C++20.
        ui.expectDialog([form = QLatin1String(form)](QDialog& d) {
            EXPECT_EQ(d.objectName(), form);
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(bars().choose(popup::Utilities, bar)) << form;
        // Checked inside the loop, so that a dialog that did not appear is reported for its own
        // bar and not after the next one.
        ui.verify();
    }
}

// The menu is built once, before the loop, so the kind of sheet must be read from the
// configuration when a bar is chosen. Fixing it at build time would make the second pass open the
// weekly screens again.
TEST_F(Menu, TimesheetBarsFollowTheConfiguredKindOfSheet) {
    fakeEveryScreen();   // the wiring, for screens built or not
    menu.build();
    for (bool daily : {false, true}) {
        s->alias("config").replace("time_type", daily);
        opened.clear();
        bars().choose(popup::File, 1);
        bars().choose(popup::File, 2);
        EXPECT_EQ(opened, daily ? QStringList({"de_time", "de_exps"}) : QStringList({"timeshts", "expenses"}));
    }
    // Only the configured sheet's screen decides whether the bar can be chosen.
    ScreenOpeners weeklyOnly;
    weeklyOnly.add("timeshts", [](Session&, MainWindow*, const QVariant&) {});
    // The loop above left time_type true, so bar 1 now needs de_time, which weeklyOnly lacks. It
    // must be off although the opener for the other kind of sheet is there.
    MainMenu m(*s, win.menus(), weeklyOnly, &win, [] {});
    m.build();
    EXPECT_FALSE(bars().isEnabled(popup::File, 1));
    // No rebuild follows: the bar's enabled state has to follow the configuration by itself.
    s->alias("config").replace("time_type", false);
    EXPECT_TRUE(bars().isEnabled(popup::File, 1));
}

TEST_F(Menu, PrintConditionOfClientEnquiryAuthorisationsAndPrintReports) {
    fakeEveryScreen();   // the wiring, for screens built or not
    // The bars' own condition, before any narrowing: administrator or users may print.
    for (bool admin : {false, true})
        for (bool userPrint : {false, true}) {
            rights(admin, false, true, userPrint);
            // narrow() is left out on purpose of the check: for a user with neither administration
            // right it turns File 6 off even when users may print, which would hide the bar's own
            // condition.
            menu.build();
            for (int n : {6, 8, 10})
                EXPECT_EQ(bars().isEnabled(popup::File, n), admin || userPrint)
                    << n << " admin " << admin << " print " << userPrint;
        }
}

// Ctrl+P belongs to File 10, which needs the administration right or permission for users to
// print. With neither, the key must not reach the report screen.
TEST_F(Menu, HotKeyOfADisabledBarDoesNothing) {
    fakeEveryScreen();   // the wiring, for screens built or not
    rights(false, false, true, false);
    menu.build();
    menu.narrow();
    win.show();
    // Shortcuts are delivered only to a window that is shown and active, so the keys wait for the
    // window to be exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    win.activateWindow();
    QTest::keyClick(&win, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(opened.isEmpty());
    // Ctrl+T proves that keys do arrive at the menu. Without it the empty list above could just
    // mean that the key press was lost.
    QTest::keyClick(&win, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{"timeshts"});
    // The right changes with neither a build nor a narrowing after it, so the same key works only
    // if the bar's condition is evaluated afresh.
    s->allowuserprt = true;
    opened.clear();
    QTest::keyClick(&win, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{"reports:File"});
}

// Ctrl+X is the hot key of Edit's Cut bar. The test holds it to cutting in the focused box and to
// leaving the exit callback alone.
TEST_F(Menu, CtrlXCutsInATextBoxAndNeverLeaves) {
    menu.build();
    auto* box = new QLineEdit(&win);
    // The window takes ownership of the box here, so the test does not delete it.
    win.setCentralWidget(box);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    win.activateWindow();
    box->setText("keep cut");
    box->setFocus();
    // Counted from 0, position 5 is the "c" of "keep cut" and three characters select "cut". The
    // blank at position 4 stays, hence "keep " below.
    box->setSelection(5, 3);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("keep "));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cut"));
    EXPECT_EQ(exits, 0);
}

// Vocabulary goes into the bar texts at build time, unlike the bars' conditions: a changed term
// shows only after the next build, which also undoes the earlier narrowing.
TEST_F(Menu, RebuildShowsTermsAsTheyStandAndRestoresBars) {
    fakeEveryScreen();   // the wiring, for screens built or not
    rights(false, false, true, false);
    menu.build();
    menu.narrow();
    EXPECT_FALSE(bars().isEnabled(popup::Budgets, 1));
    s->vocClient = QStringLiteral("Customer");
    // The term has changed but nothing has been rebuilt, so the old wording must still stand.
    EXPECT_EQ(bars().action(popup::Administration, 3)->text(), QStringLiteral("Client Details"));
    rights(true, false, true, false);
    menu.build();   // a build alone puts every bar back in its defined state
    EXPECT_TRUE(bars().isEnabled(popup::Budgets, 1));
    EXPECT_EQ(bars().action(popup::Administration, 3)->text(), QStringLiteral("Customer Details"));
}

} // namespace

namespace {

// Runs the start-up twice over one window, for a user without and a user with an employee row
// asking for the icon menu. Each MenuSession ends with its pass, so the second one starts after
// the first has gone.
TEST_F(Menu, StartUpBuildsOpensTheIconMenuForItsUserAndNarrows) {
    s->alias("employee").append({{"emp_code", QStringLiteral("PAT")}, {"iconmenu", true}});
    for (const char* user : {"ADMIN", "PAT"}) {
        s->main_user = QString::fromLatin1(user);
        rights(false, false, true, false);
        MenuSession started(*s, win);
        EXPECT_EQ(started.iconMenu() != nullptr, QByteArray(user) == "PAT") << user;
        if (started.iconMenu()) {
            EXPECT_TRUE(started.iconMenu()->isVisible());
        }
        // PAT and ADMIN get the same rights, so the icon menu must make no difference to the
        // narrowing.
        EXPECT_FALSE(bars().isEnabled(popup::Utilities, 10)) << user;   // narrowed as an other user
        EXPECT_TRUE(bars().isEnabled(popup::Help, 6));
        int quits = 0;
        // Set after the session has started, so Exit must look up s->quit when it is chosen. The
        // lambda refers to this pass's quits, which is why each pass installs its own before
        // choosing Exit.
        s->quit = [&] { ++quits; };
        bars().choose(popup::File, 12);
        EXPECT_EQ(quits, 1);
    }
}

} // namespace
