#pragma once
// Handing a mail or web link to the desktop, as its shell's "open" does: the
// desktop's mail program or web browser takes it. False when none could.
#include <QString>

namespace qv {

class Session;

bool desktopOpen(Session& s, const QString& url);

} // namespace qv
