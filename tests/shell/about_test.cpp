// The About, online-help and what's-new boxes: the links go to the configured
// site, the check box writes cfg_chkno at once, OK and Esc close.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "shell/about.h"
#include "support/scriptedui.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The session is built from folder and ui, so both are declared before it; members are destroyed
// in reverse order, which ends the session first.
struct About : ::testing::Test {
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s = folder.session(ui);
    QStringList links;
    void SetUp() override {
        opendata(*s);
        // Links are recorded instead of starting a browser, and true reports success to the box.
        s->shellOpen = [this](const QString& url) {
            links << url;
            return true;
        };
    }
    // Reads the table itself, so a tick that has only reached the box does not count.
    bool chkno() {
        return s->db().scalar(QStringLiteral("SELECT cfg_chkno FROM main.config")).toInt() != 0;
    }
};

TEST_F(About, LinksOpenTheConfiguredSiteAndLeaveTheBoxOpen) {
    EXPECT_EQ(makersSite(folder.path()), QString::fromLatin1(DefaultMakersSite));
    // The temporary settings object writes the file when it is destroyed at the end of this
    // statement, before the box is constructed.
    QSettings(folder.file("quorvella.ini"), QSettings::IniFormat).setValue("web/makersSite", "https://makers.example/qv");
    QvlOnline box(*s);
    box.show();
    EXPECT_EQ(box.objectName(), QStringLiteral("ABOUTHW"));
    // Raising the signal stands in for a mouse click. It carries its own address, so the addresses
    // in the labels are checked separately below.
    Q_EMIT box.faqLink()->linkActivated(QStringLiteral("https://makers.example/qv/faq.htm"));
    EXPECT_TRUE(box.faqLink()->text().contains(QStringLiteral("href=\"https://makers.example/qv/faq.htm\"")));
    EXPECT_TRUE(box.latestLink()->text().contains(QStringLiteral("href=\"https://makers.example/qv/support.htm\"")));
    EXPECT_EQ(links, QStringList{"https://makers.example/qv/faq.htm"});
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(About, AboutBoxesCloseWithOkOrEnter) {
    AboutQvl about(*s);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quorvella"));
    about.show();
    // The key goes to the dialog, not to a button, so this proves that Return reaches OK.
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_FALSE(about.isVisible());
    AboutHw old(*s);
    EXPECT_EQ(old.windowTitle(), QStringLiteral("About Harnwick Time Recording System"));
    old.show();
    old.okButton()->click();
    EXPECT_FALSE(old.isVisible());
}

TEST_F(About, WhatsNewWritesTheCheckBoxAtOnce) {
    WhatsNew box(*s);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Quorvella - What's New"));
    EXPECT_TRUE(box.notes()->isReadOnly());
    EXPECT_TRUE(box.notes()->toPlainText().startsWith(QStringLiteral("Quorvella 10.0.0")));
    box.dontShow()->setChecked(true);
    // Checked while the box is still open: the value is written when the tick changes, not on
    // closing.
    EXPECT_TRUE(chkno());
    box.closeButton()->click();
    EXPECT_TRUE(chkno());
    // A new box starts from the stored value, and clearing the tick must write just as setting it
    // does.
    WhatsNew again(*s);
    EXPECT_TRUE(again.dontShow()->isChecked());
    again.dontShow()->setChecked(false);
    EXPECT_FALSE(chkno());
}

TEST_F(About, WhatsNewWithoutItsNotesSaysSo) {
    // The notes file is removed before the box is constructed; the box must then name the file it
    // could not show.
    QFile::remove(folder.file("qvlwhat.txt"));
    WhatsNew box(*s);
    EXPECT_TRUE(box.notes()->toPlainText().contains(QStringLiteral("qvlwhat.txt")));
}

} // namespace
