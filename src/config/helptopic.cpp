/*
 * Turns help topics into page file names and passes topics on to the help viewer.
 */
#include "config/helptopic.h"

#include "platform/desktop/helpviewer.h"

#include <QRegularExpression>

namespace qv {

QString helpPageName(const QString& topic) {
    static const QRegularExpression gaps(QStringLiteral("[^a-z0-9]+"));
    // "Data Paths" becomes "data-paths.html"; punctuation at either end leaves no dash.
    QString name = topic.toLower().replace(gaps, QStringLiteral("-"));
    while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    while (name.endsWith(QLatin1Char('-'))) name.chop(1);
    return name + QStringLiteral(".html");
}

void showHelpTopic(Session& s, const QString& topic) { openHelp(s, topic); }

} // namespace qv
