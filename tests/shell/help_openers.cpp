// The Help bars and the icon menu's Help through the opener "help".
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "shell/screenopeners.h"

#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Builds a small program folder whose help subfolder holds three pages, then opens help through
// the registered openers as the menus do.
struct HelpOpener : ::testing::Test {
    void SetUp() override {
        const QString help = tmp.sub(QStringLiteral("help"));
        // A topic leads to a page by its title, not its file name: "Employee Details" has to end
        // at staff.html, and the new_dir box at new.html.
        for (const auto& [file, title] : {std::pair{"index.html", "Quorvella Help"}, {"staff.html", "Employee Details"},
                                          {"new.html", "Creating an Empty Database"}}) {
            QFile f(QDir(help).filePath(QString::fromLatin1(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("<html><head><title>") + title + "</title></head><body>staff</body></html>");
        }
        s.programFolder = tmp.path();
        registerScreenOpeners(o);
    }
    // Skips hidden viewers, so one that is closed but not yet deleted is not taken for the current
    // one; null when none is showing.
    static HelpViewer* viewer() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<HelpViewer*>(w); h && h->isVisible()) return h;
        return nullptr;
    }
    // Members are built in this order: ui has to exist before s, which is constructed with it.
    test::TempFolder tmp;
    test::ScriptedUi ui;
    Session s{ui};
    ScreenOpeners o;
};

TEST_F(HelpOpener, ContentsSearchAndTopics) {
    const struct {
        QVariant arg;
        const char* file;
        int tab;   // 0 contents, 1 search
    } cases[] = {
        {QStringLiteral("Employee Details"), "staff.html", 0},
        {QStringLiteral("Contents"), "index.html", 0},
        {QStringLiteral("Search"), "index.html", 1},
        {QVariant(), "index.html", 0},   // the icon menu's Help
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(o.open(QStringLiteral("help"), s, nullptr, c.arg));
        HelpViewer* v = viewer();
        ASSERT_TRUE(v) << c.file;
        EXPECT_EQ(v->currentFile(), QString::fromLatin1(c.file)) << c.arg.toString().toStdString();
        EXPECT_EQ(v->findChild<QTabWidget*>(QStringLiteral("pgfHelp"))->currentIndex(), c.tab);
        v->showContents();
        v->close();
        // No event loop runs here, so deferred deletions are carried out by hand. The check at the
        // end of this test looks for viewers that merely exist, hidden ones included.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // a program folder without help: the bars do nothing, and say nothing
    test::TempFolder bare;
    s.programFolder = bare.path();
    EXPECT_TRUE(o.open(QStringLiteral("help"), s, nullptr, QStringLiteral("Contents")));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<HelpViewer*>(w));
    ui.verify();
}

// The scripted answer presses Help while the box is open; the viewer has to be still showing after
// the box has gone.
TEST_F(HelpOpener, AModalBoxsHelpButtonShowsItsTopic) {
    ui.expectDialog([](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
        return 0;
    });
    ASSERT_TRUE(o.open(QStringLiteral("new_dir"), s, nullptr));
    ASSERT_TRUE(viewer());
    EXPECT_EQ(viewer()->currentFile(), QStringLiteral("new.html"));
    // Nothing has closed this viewer, and a leftover top-level window would be found by the next
    // test's viewer().
    delete viewer();
    ui.verify();
}

} // namespace
