#pragma once
// The timesheet prints without a widget: which print the configuration asks for, and
// the three work tables rep_data (weekly, daily, combined), each a TEMP table of the
// session filled by INSERT ... SELECT, so that two sessions of one program folder
// never share one. The shared time_pri and expn_pri are not moved.
#include <QDate>
#include <QString>

namespace qv {

class Session;

// 1 the current sheet, 2 that employee's sheets, 3 every user's sheets.
struct TimePrintChoice {
    int option = 1;
    QString emp;        // the calling sheet's employee
    QDate period;       // the calling sheet's period date P
    QDate from, to;     // exchanged when To is before From
    bool weekEnding = true;   // the configured week style: P's week is P - 6 .. P, else P .. P + 6
};

enum class TimePrint { Weekly, NotAvailable, Daily, Combined };
TimePrint timePrintFor(bool time_type, bool rep_type);

// Weekly: a row per selected line that has its header and employee, in the order of
// employee, period date and tim_seq. Returns the rows.
qint64 buildWeeklyPrint(Session& s, TimePrintChoice c);
// Whether every row's seven days add up to zero (the question), and the rows left
// once those adding up to zero or less are removed.
bool weeklyAllZero(Session& s);
qint64 keepWeeklyRowsWithHours(Session& s);

// Daily: a row per selected line with a day name, header, employee and a principal
// that is a project code (its first project in stored order), in the order of
// employee, period and date; duty hours worked out.
qint64 buildDailyPrint(Session& s, TimePrintChoice c);
// Minutes from "HH:MM" text: a character that is no digit counts as zero.
int timeMinutes(const QString& hhmm);
// Finish minus start in hours, plus 24 when negative, 24 when zero with a start time.
double dutyHours(const QString& start, const QString& finish);

// Combined: time rows (kind "A") and expense rows (kind "B", from standard and daily
// sheets by their date), expenses attached to the period whose week holds them (else
// today), dayno from the day name, in the order of employee, period, kind, dayno.
qint64 buildCombinedPrint(Session& s, TimePrintChoice c);

} // namespace qv
