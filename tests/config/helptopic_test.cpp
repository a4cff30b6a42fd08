#include "config/helptopic.h"
#include "config/hwconfig.h"
#include "config/user_voc.h"
#include "data/programfolderfixture.h"
#include "support/scriptedui.h"

#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

using namespace qv;

TEST(HelpTopics, EveryTopicOfTheFormsHasItsPageInTheProgramFolder) {
    EXPECT_EQ(helpPageName(QStringLiteral("Reindex \\ Compact Database")), QStringLiteral("reindex-compact-database.html"));
    EXPECT_EQ(helpPageName(QStringLiteral("System-wide parameters")), QStringLiteral("system-wide-parameters.html"));
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    auto s = folder.session(ui);
    QStringList opened;
    s->shellOpen = [&](const QString& url) { opened << QUrl(url).toLocalFile(); };
    QStringList topics = {QString::fromLatin1(UserVoc::HelpTopic)};
    for (int page = 1; page <= 4; ++page) topics << HwConfig::helpTopic(page);
    for (const QString& topic : topics) {
        showHelpTopic(*s, topic);
        ASSERT_FALSE(opened.isEmpty());
        EXPECT_EQ(QFileInfo(opened.last()).fileName(), helpPageName(topic)) << topic.toStdString();
        EXPECT_TRUE(QFileInfo::exists(opened.last())) << topic.toStdString();
    }
    showHelpTopic(*s, QStringLiteral("No Such Topic"));
    EXPECT_EQ(QFileInfo(opened.last()).fileName(), QStringLiteral("index.html"));
}
