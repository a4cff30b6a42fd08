#pragma once
// The help page of a topic: help/<topic in lower case, words joined by '-'>.html
// in the program folder, handed to the desktop; the contents page when absent.
#include <QString>

namespace qv {

class Session;

QString helpPageName(const QString& topic);
void showHelpTopic(Session& s, const QString& topic);

} // namespace qv
