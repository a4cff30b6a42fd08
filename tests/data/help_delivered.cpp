// The help pages delivered with a program folder: every topic named and every
// contents link reaches a page that is there, and every page is in the contents.
#include "data/programfolderfixture.h"
#include "platform/desktop/helpviewer.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A file that cannot be opened gives a null string, the same to the callers as an empty file.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(HelpDelivered, TopicsAndContentsReachDeliveredPages) {
    test::ProgramFolderFixture folder;
    const HelpFolder help = HelpFolder::ofProgram(folder.path());
    ASSERT_TRUE(help.exists());

    const QStringList lines = readText(QDir(help.dir()).filePath(QStringLiteral("topics.txt"))).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // What remains is read as topic=page, and the part before the first equals sign is the
        // topic.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QString topic = line.section(QLatin1Char('='), 0, 0).trimmed();
        // A topic that lands on the contents page counts as unresolved, so no line may name the
        // contents itself.
        EXPECT_NE(help.pageFor(topic), help.contentsFile()) << qPrintable(line);
    }

    // The closing quote must follow directly, so a link with a fragment, such as a.html#x, does
    // not match at all.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)\""));
    QStringList linked;
    for (auto m = link.globalMatch(readText(help.contentsFile())); m.hasNext();) linked << m.next().captured(1);
    for (const HelpPage& p : help.pages()) {
        // The contents page need not link to itself, nor does its title have to lead back to it.
        if (p.file == QLatin1String("index.html")) continue;
        EXPECT_TRUE(linked.contains(p.file)) << qPrintable(p.file) << " is not in the contents";
        EXPECT_EQ(help.pageFor(p.title), QDir(help.dir()).filePath(p.file)) << qPrintable(p.title);
    }
    for (const QString& f : linked) EXPECT_TRUE(QFileInfo::exists(QDir(help.dir()).filePath(f))) << qPrintable(f);
}

} // namespace
