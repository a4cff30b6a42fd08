/*
 * Turns help topics into page file names and shows them in a session over a program folder,
 * expecting the viewer to stand on the matching page for the vocabulary form and the four
 * configuration pages. The viewer is looked up among the application's top-level widgets, so the
 * test deletes it at the end; otherwise it would outlive the session.
 */
#include "config/helptopic.h"
#include "config/hwconfig.h"
#include "config/user_voc.h"
#include "data/programfolderfixture.h"
#include "platform/desktop/helpviewer.h"
#include "support/scriptedui.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace qv;

namespace {

HelpViewer* viewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<HelpViewer*>(w)) return v;
    return nullptr;
}

} // namespace

TEST(HelpTopics, EveryTopicOfTheFormsHasItsPageInTheProgramFolder) {
    EXPECT_EQ(helpPageName(QStringLiteral("Reindex \\ Compact Database")), QStringLiteral("reindex-compact-database.html"));
    EXPECT_EQ(helpPageName(QStringLiteral("System-wide parameters")), QStringLiteral("system-wide-parameters.html"));
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    auto s = folder.session(ui);
    QStringList topics = {QString::fromLatin1(UserVoc::HelpTopic)};
    for (int page = 1; page <= 4; ++page) topics << HwConfig::helpTopic(page);
    for (const QString& topic : topics) {
        showHelpTopic(*s, topic);
        ASSERT_NE(viewer(), nullptr);
        EXPECT_EQ(viewer()->currentFile(), helpPageName(topic)) << topic.toStdString();
    }
    // An unknown topic falls back to the index page instead of leaving the previous topic's page
    // up.
    showHelpTopic(*s, QStringLiteral("No Such Topic"));
    EXPECT_EQ(viewer()->currentFile(), QStringLiteral("index.html"));
    delete viewer();
}
