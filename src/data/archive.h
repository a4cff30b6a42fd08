#pragma once
// Moving old rows between the live tables and the archive folder's archive.db:
// timesheets and expense sheets out and back, invoices of inactive projects out.
// Each move is one transaction across both files, so a failure leaves both as
// they were; the data folder is taken for exclusive use meanwhile, compacted after,
// and the database reopened.
#include <QString>

namespace qv {

class Session;

// Moves the sheets that the conditions select (timeCondition over the fields both
// timesheet tables have, expenseCondition over those both expense tables have) into
// arctpri, arctsec, arcexpri and arcexsec of the archive folder. A sheet the archive
// holds already (same employee and period date) is replaced there. A condition that
// does not parse against both of its tables is refused with a message, before
// anything moves; false then.
bool archive(Session& s, const QString& archiveFolder, const QString& timeCondition,
             const QString& expenseCondition);

// Puts the archived sheets of the configured archive folder back: the live sheets of
// the employees and period dates put back are replaced; expense sheets only up to
// the latest archived timesheet period. False, after the message, when any of the
// four archive tables is missing.
bool restore(Session& s);

// Moves the invoices of inactive projects (status "I"), headers and lines, into
// arc_invp and arc_invs of the archive folder, appended.
void Archive_Invoice(Session& s, const QString& archiveFolder);

} // namespace qv
