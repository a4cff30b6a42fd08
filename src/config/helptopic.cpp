#include "config/helptopic.h"

#include "platform/desktop/desktop.h"
#include "platform/session.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace qv {

QString helpPageName(const QString& topic) {
    static const QRegularExpression gaps(QStringLiteral("[^a-z0-9]+"));
    QString name = topic.toLower().replace(gaps, QStringLiteral("-"));
    while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    while (name.endsWith(QLatin1Char('-'))) name.chop(1);
    return name + QStringLiteral(".html");
}

void showHelpTopic(Session& s, const QString& topic) {
    const QDir help(QDir(s.programFolder).filePath(QStringLiteral("help")));
    QString page = help.filePath(helpPageName(topic));
    if (!QFileInfo::exists(page)) page = help.filePath(QStringLiteral("index.html"));
    desktopOpen(s, QUrl::fromLocalFile(page).toString());
}

} // namespace qv
