/*
 * Opens a link through the session's shellOpen if set, otherwise through Qt's desktop services.
 */
#include "platform/desktop/desktop.h"

#include "platform/session.h"

#include <QDesktopServices>
#include <QUrl>

namespace qv {

bool desktopOpen(Session& s, const QString& url) {
    if (s.shellOpen) return s.shellOpen(url);
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace qv
