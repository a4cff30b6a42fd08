#pragma once
// The list of current users that a reindex may print before it locks the system:
// the layout loglist, generated afresh in the program folder with the one column
// username, over today's open rows of the access log.
#include "platform/report/layout.h"

#include <QStringList>

namespace qv {

class Session;

// The layout as it is generated.
ReportLayout logListLayout();
// Users of the access log rows with no sign-off time whose logon lies after
// midnight of the session's (local) today, in logon order.
QStringList logListUsers(Session& s);
// Writes the layout to the program folder and prints it to a printer chosen in
// the print dialog, without a preview.
void printLogList(Session& s);

} // namespace qv
