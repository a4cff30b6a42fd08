// The menu builder: numbering, conditions, narrowing, rebuild, hot keys and the
// edit bars on a real main window (offscreen).
#include "platform/ui/editfunctions.h"
#include "platform/ui/mainwindow.h"
#include "platform/ui/menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// These tests build a small menu on a real main window and use it through bar numbers, hot keys
// and the focused text box. The menu is made of pads that open named pop-ups, and of bars numbered
// within their pop-up from 1, separators included. A bar's skip condition greys it on refresh and
// is asked again when the bar is chosen. Tests change the conditions or rebuild the menu and check
// both what is shown and which command counters moved.
struct MenuFixture : ::testing::Test {
    ErrorHandlers errors;
    MainWindow win{errors};
    MenuBar& menus = win.menus();
    int timesheets = 0, exits = 0, mail = 0, working = 0;
    bool printAllowed = false;
    QLineEdit* edit = nullptr;

    // A small menu in the shape of the real one; building twice must give the same menu.
    void build() {
        // Without clearing first, a second build would add its pads and bars to those of the
        // first.
        menus.clear();
        menus.addPad("_msm_file", "\\<File", "File operations", "file");
        menus.addPad("_msm_edit", "\\<Edit", "Edit data in the current control", "edit");
        // This pad has no pop-up: triggering it runs the command directly.
        menus.addActionPad("_msm_mail", "\\<Mail Reminder", {}, [this] { ++mail; });
        menus.definePopup("file");
        menus.addBar("file", {withAccess("Timesheets", 'T'), QKeySequence("Ctrl+T"),
                              "View timesheets and authorise them", [this] { ++timesheets; }});
        menus.addSeparator("file");
        BarDef print{withAccess("Print Reports", 'P'), QKeySequence("Ctrl+P"), "Print out reports",
                     [] {}};
        // The condition reads the flag each time it is asked, so a test can change the answer
        // without touching the menu.
        print.skip = [this] { return !printAllowed; };
        menus.addBar("file", print);
        BarDef queries{withAccess("Queries", 'Q')};
        // The pop-up is named here before it is defined further down; the name is what links them.
        queries.subPopup = "queries";
        menus.addBar("file", queries);
        menus.addBar("file", {withAccess("Exit", 'x'), {}, "Leave", [this] { ++exits; }});
        menus.definePopup("queries");
        menus.addBar("queries", {withAccess("Working Time Reports", 'W'), {}, {}, [this] { ++working; }});
        menus.definePopup("edit");
        // An empty prompt marks the separator, which also takes a number: Undo 1, Redo 2,
        // separator 3, Cut 4, Copy 5, Paste 6, Clear 7.
        const struct { const char* p; char l; const char* k; EditFunction f; } edits[] = {
            {"Undo", 'U', "Ctrl+Z", EditFunction::Undo}, {"Redo", 'R', "Ctrl+R", EditFunction::Redo},
            {"", 0, "", EditFunction::None},           {"Cut", 't', "Ctrl+X", EditFunction::Cut},
            {"Copy", 'C', "Ctrl+C", EditFunction::Copy}, {"Paste", 'P', "Ctrl+V", EditFunction::Paste},
            {"Clear", 'a', "", EditFunction::Clear}};
        for (const auto& e : edits) {
            if (!*e.p) {
                menus.addSeparator("edit");
                continue;
            }
            BarDef b{withAccess(e.p, QChar::fromLatin1(e.l)), QKeySequence(e.k)};
            // Edit bars carry a function instead of a command, and it acts on whichever control
            // has the focus.
            b.edit = e.f;
            menus.addBar("edit", b);
        }
    }

    void SetUp() override {
        build();
        edit = new QLineEdit;
        edit->setObjectName("txtNote");
        // Adding the box to the workspace hands its ownership to the frame, so the fixture does
        // not delete it.
        win.workspace()->addSubWindow(edit)->show();
        win.show();
        win.activateWindow();
        // Focus and hot keys work only in the active window, so the box gets the focus after this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
        edit->setFocus();
    }
};

TEST(MenuPrompt, AccessLettersAndEscapes) {
    const struct { QString in; QString out; } cases[] = {
        {"\\<File", "&File"},
        {"E\\<xit", "E&xit"},
        {"Reindex \\ Compact Database", "Reindex \\ Compact Database"},
        {"&Copy", "&Copy"},
        {"Save \\<& close", "Save &&& close"},
    };
    // The mark \< becomes &, and a lone backslash stays. In the last case the mark gives one & and
    // the literal ampersand is doubled, three in all, while "&Copy", which has no mark, is left as
    // it is.
    for (const auto& c : cases) EXPECT_EQ(accessPrompt(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(withAccess("Exit", 'x'), "E&xit");
    // The first matching letter is taken, not the last.
    EXPECT_EQ(withAccess("Costs", 's'), "Co&sts");
    // Case counts: the small t of "Report" is passed over for the capital of "Templates".
    EXPECT_EQ(withAccess("Report  Templates ...", 'T'), "Report  &Templates ...");
    EXPECT_EQ(withAccess("Clients", 'q'), "Clients");   // no such letter: no access key
    // A literal ampersand is doubled so that Qt shows it instead of taking it as the access mark.
    EXPECT_EQ(withAccess("Time & Cost", 'C'), "Time && &Cost");
}

TEST_F(MenuFixture, BarsAreNumberedFromOneWithSeparators) {
    // Four commands and one separator; the Print bar counts although its condition is against it.
    EXPECT_EQ(menus.barCount("file"), 5);
    EXPECT_TRUE(menus.isSeparator("file", 2));
    EXPECT_EQ(menus.action("file", 3)->text(), "&Print Reports");
    EXPECT_EQ(menus.action("file", 5)->text(), "E&xit");
    EXPECT_EQ(menus.action("file", 3)->statusTip(), "Print out reports");
    EXPECT_EQ(menus.padAction("_msm_file")->statusTip(), "File operations");
    // A number past the end gives null, so callers must check before using the action.
    EXPECT_EQ(menus.action("file", 9), nullptr);
    // The File, Edit and Mail pads; the Queries pop-up hangs under a bar and adds none.
    EXPECT_EQ(win.menuBar()->actions().size(), 3);
}

TEST_F(MenuFixture, ConditionGreysOnShowAndIsTestedAgainWhenChosen) {
    menus.refresh("file");
    EXPECT_FALSE(menus.action("file", 3)->isEnabled());
    EXPECT_TRUE(menus.action("file", 1)->isEnabled());
    // Choosing reports whether a command ran, and false means the condition stopped it.
    EXPECT_FALSE(menus.choose("file", 3));

    printAllowed = true;
    menus.refresh("file");
    EXPECT_TRUE(menus.action("file", 3)->isEnabled());
    // Shown enabled, then the condition changes before the bar is chosen.
    printAllowed = false;
    // The bar is still shown enabled from the last refresh, so only the second test of the
    // condition stops it.
    EXPECT_FALSE(menus.choose("file", 3));
    EXPECT_FALSE(menus.choose("file", 2));   // a separator cannot be chosen
}

TEST_F(MenuFixture, HotKeyOfSkippedBarDoesNothing) {
    QTest::keyClick(&win, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(timesheets, 1);

    // A hot key can arrive without the pop-up having been opened, so the condition has to hold for
    // the key as well as for the shown bar.
    menus.setSkip("file", 1, [] { return true; });
    QTest::keyClick(&win, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(timesheets, 1);
    EXPECT_FALSE(menus.isEnabled("file", 1));
}

TEST_F(MenuFixture, NarrowingReplacesConditionAndRebuildRestoresIt) {
    printAllowed = true;
    menus.setSkip("file", 1, [] { return true; });    // off
    menus.setSkip("file", 3, [] { return true; });
    menus.setSkip("file", 2, [] { return true; });    // separators are left alone
    EXPECT_FALSE(menus.isEnabled("file", 1));
    EXPECT_FALSE(menus.isEnabled("file", 3));
    // Never hidden.
    menus.refresh("file");
    EXPECT_TRUE(menus.action("file", 1)->isVisible());
    EXPECT_FALSE(menus.action("file", 1)->isEnabled());

    // Puts back the conditions the bars were defined with: none for bar 1, and the print flag, now
    // true, for bar 3.
    menus.restoreDefined();
    EXPECT_TRUE(menus.isEnabled("file", 1));
    EXPECT_TRUE(menus.isEnabled("file", 3));

    menus.setSkip("file", 1, [] { return true; });
    // A rebuild drops the narrowing too, because every bar is defined anew.
    build();
    EXPECT_TRUE(menus.isEnabled("file", 1));
    EXPECT_TRUE(menus.choose("file", 1));
    EXPECT_EQ(timesheets, 1);
    printAllowed = false;
    EXPECT_FALSE(menus.isEnabled("file", 3));   // its own condition is back
}

TEST_F(MenuFixture, PadActionSubPopupAndAbandonedCommand) {
    menus.padAction("_msm_mail")->trigger();
    EXPECT_EQ(mail, 1);
    ASSERT_NE(menus.menu("queries"), nullptr);
    // The bar opens the very menu that was defined under the name, not a copy.
    EXPECT_EQ(menus.action("file", 4)->menu(), menus.menu("queries"));
    EXPECT_TRUE(menus.choose("queries", 1));
    EXPECT_EQ(working, 1);
    EXPECT_FALSE(menus.choose("file", 4));   // opening a pop-up is not an action

    menus.addBar("queries", {"Fails", {}, {}, [] { throw AbandonOperation(); }});
    // An abandoned command ends quietly inside the action, so the exception never reaches Qt's
    // signal code.
    EXPECT_NO_THROW(menus.action("queries", 2)->trigger());
    EXPECT_TRUE(menus.choose("file", 1));    // still usable afterwards
}

TEST_F(MenuFixture, CtrlXCutsInTextBoxAndEditBarsActOnFocusedControl) {
    edit->setText("hello world");
    // Six characters: the word and the space after it, so "world" is left and "hello " goes to the
    // clipboard.
    edit->setSelection(0, 6);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "world");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello ");
    EXPECT_TRUE(win.isVisible());
    // The Exit bar's access letter is also x; Ctrl+X must cut and not leave.
    EXPECT_EQ(exits, 0);

    // Ctrl+Z is the box's own; Ctrl+R reaches the Edit bar, which redoes in the box.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "hello world");
    QTest::keyClick(edit, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "world");

    // Bars chosen from the menu act on the box too; greyed where they cannot.
    edit->selectAll();
    menus.refresh("edit");
    // The number counts the separator, so Copy is bar 5.
    EXPECT_TRUE(menus.action("edit", 5)->isEnabled());
    EXPECT_TRUE(menus.choose("edit", 5));   // Copy
    EXPECT_EQ(QApplication::clipboard()->text(), "world");
    EXPECT_TRUE(menus.choose("edit", 7));   // Clear
    // Clear removes the text without putting it on the clipboard, which still holds "world" for
    // the paste below.
    EXPECT_EQ(edit->text(), "");
    menus.refresh("edit");
    EXPECT_FALSE(menus.action("edit", 4)->isEnabled());   // nothing selected to cut
    EXPECT_TRUE(menus.choose("edit", 6));   // Paste
    EXPECT_EQ(edit->text(), "world");
}

TEST_F(MenuFixture, ClipboardMenuCutsSelection) {
    edit->setText("note text");
    edit->setSelection(5, 4);
    // The caller owns the returned menu, and the pointer deletes it at the end of the test.
    std::unique_ptr<QMenu> m(clipboardMenu(edit));
    ASSERT_EQ(m->actions().size(), 3);
    EXPECT_EQ(m->actions()[0]->text(), "Cu&t");
    EXPECT_TRUE(m->actions()[0]->isEnabled());
    m->actions()[0]->trigger();
    EXPECT_EQ(edit->text(), "note ");
    EXPECT_EQ(QApplication::clipboard()->text(), "text");

    edit->setReadOnly(true);
    edit->selectAll();
    // A new menu is made after the box becomes read-only; with all its text selected only Copy is
    // left enabled, as Cut and Paste would change the text.
    std::unique_ptr<QMenu> ro(clipboardMenu(edit));
    EXPECT_FALSE(ro->actions()[0]->isEnabled());
    EXPECT_TRUE(ro->actions()[1]->isEnabled());
    EXPECT_FALSE(ro->actions()[2]->isEnabled());
}

} // namespace
