#pragma once
// prog_sum, the progress summary: for one accounting period or one week, project by
// project, the hours planned on its activities (to the period's end, within it and
// after it) against the hours booked (to its end and within it). The work tables
// are TEMP tables of the session; the result is rep_data, left for the layout.
#include <QDate>
#include <QString>
#include <optional>

namespace qv {

class Session;

// What one activity of H planned hours from a to b adds over the period S to F.
struct PlannedShare {
    double toDate = 0;     // to the end of the period
    double inPeriod = 0;   // within it
    double after = 0;      // still to come after it
};
PlannedShare plannedShare(double hours, const QDate& a, const QDate& b, const QDate& S, const QDate& F);

// The period a run opens on: the latest that ended on or before today (the
// calendar's first when none has). None when no period ends after today.
std::optional<QString> defaultPeriod(Session& s);

// The first and last day of the chosen period: an accounting period of the
// calendar (type 1) or the week of a period date given as text (type 2).
struct PeriodRange {
    QDate from, to;
};
PeriodRange periodRange(Session& s, const QString& monthEnd, int periodType);

// Planned and actual hours over s_date to f_date, merged, narrowed by the run's
// first non-empty code (department, client, project, manager) into TEMP rep_data;
// FilterName names the narrowing.
void buildProgress(Session& s);

// The program as the report engine's hook runs it: the period asked for, the
// tables built; returns "rep_data". No period ending after today, or the dialog
// cancelled, abandons the run.
QString prog_sum(Session& s);

} // namespace qv
