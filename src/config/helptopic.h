#pragma once
// The file name the help pages of the configuration forms follow: the topic in
// lower case, words joined by '-', ".html"; showHelpTopic opens the topic in the
// help viewer.
#include <QString>

namespace qv {

class Session;

QString helpPageName(const QString& topic);
void showHelpTopic(Session& s, const QString& topic);

} // namespace qv
