#pragma once
// The MPX export of actual work: the hours booked on a client's project written into
// an MPX file as the actual work (field 5) of its resource assignments.
#include <QString>

namespace qv {
class Session;
}

namespace qv::exchange {

// The activity code of a task number: its digits padded to four and cut to the last
// four; empty when the number is zero or less.
QString mpxActivityCode(double taskNumber);
// Booked hours as the file writes actual work: whole hours times 60 and "m".
QString mpxActualWork(double hours);

// data_import with ResourceList and ActivityExport: reads the file, takes its resources,
// rebuilds every assignment of a known resource under a task above zero, and replaces
// the file through a synced temporary file beside it, so a failure leaves it whole.
// A file that cannot be opened or has no resource header is said (the system's two-line
// messages) and left as it was. Returns the assignments rewritten, -1 when refused.
int mpxeprt(Session& s, const QString& file, const QString& client, const QString& project);

} // namespace qv::exchange
