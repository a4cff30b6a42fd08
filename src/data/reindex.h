#pragma once
// The reindex: takes the data folder for its own use, drops the rows whose key
// code is blank, compacts, repairs act_ref, line totals and line references,
// builds every tag of the index catalogue afresh and reopens the database.
#include "platform/errors.h"

#include <QString>

namespace qv {

class Session;

// caller is "Menu" (the default) or "Program"; a "Program" run skips the users'
// dialogue, the system lock, the wait window and the closing message. After an
// error the database is reopened and AbandonOperation ends the calling operation.
void reindex(Session& s, const QString& caller = QStringLiteral("Menu"));

// The run's own handler: Retry or Cancel while another session holds the data
// folder (error 1705); any other error is reported and ends the run.
ErrorHandler Reindex_Error(Session& s);
// The box of an error that ends a run: its number, line, where (the module, with
// the step when known) and message.
void reportUnexpectedError(Session& s, const ErrorInfo& e, const QString& where);

// The first line of the question put when others are logged on; loggedOn counts
// the run's own session.
QString otherUsersLine(int loggedOn);

// The repairs, each inside the caller's transaction: every activity without an
// act_ref gets the next one, in stored order; every timesheet line's total is the
// sum of its days and a line reference of 0 is taken from its activity.
void fillActRefs(Session& s);
void repairTimeLines(Session& s);

} // namespace qv
