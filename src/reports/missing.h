#pragma once
// The missing-timesheet list dates: every week since the first period date in
// which a member of staff has no timesheet, or booked fewer than the configured
// minimum of hours.
#include <QDate>
#include <QString>

namespace qv {

class Session;

// Builds the TEMP table dates for the range (either date may be empty), ordered by
// employee then week when order1 is "emp_code", by week then employee otherwise.
void buildMissing(Session& s, const QDate& from, const QDate& to, const QString& order1);

} // namespace qv
