#pragma once
// The weekly timesheet's hours and row operations without a widget: the limit on
// the hours of a day, the line and sheet totals after a day changes, and Insert Row,
// Delete Row and Delete Timesheet.
#include "sheets/timesheet_rules.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace qv {

class Alias;
class Session;

// The day values and total of the line being edited as they were when one of its
// day cells was last entered (the form's day1 to day7 and dayTotal).
struct RememberedDays {
    DayHours days{};
    double total = 0;
    void clear() { *this = RememberedDays{}; }
};
// old_totals: the line's day values and total as they stand.
RememberedDays old_totals(const Alias& line);

// A day's hours may lie from -24 to +24, both included.
bool hoursInLimit(double hours);
// checkhours: the limit, with its message on a refusal.
bool checkhours(Session& s, double hours);

// True when the sheet's total for day n and its week total, with the line's day n
// set to hours, still fit the header's fields.
bool sheetTotalsFit(Database& db, Alias& line, int n, double hours);
// A day cell left with hours: the limit and the sheet's totals (each with its
// message on a refusal), then the line's day, its totals and the header's in one
// write. False when refused.
bool enterHours(Session& s, Alias& line, int n, double hours, qint64 headerRecno);

// rowtotals: the line's tim_tothrs and tim_totday from its days, and the header's
// day and week totals again the sums over the sheet's lines, in one write.
void rowtotals(Database& db, qint64 lineRecno, qint64 headerRecno);

// Insert Row: a new line on the header's sheet, for the department of its employee,
// charge class "C" and overtime class "S"; locked when an administrator adds it to
// another employee's sheet. Returns its record number. Copy Row gives the fields it
// carries over in copied.
qint64 insertRow(Session& s, qint64 headerRecno, const QVariantMap& copied = {});

// Delete Row on the line the alias stands on: refused with a message for a locked
// line under cfg_alloc (administrators too); otherwise the line goes and the header's
// totals lose its hours. False when nothing was deleted (also when no line is current).
bool deleteRow(Session& s, Alias& line, qint64 headerRecno);

// Delete Timesheet: after the question, the header and every line of its sheet, locked
// lines too. False when the user answers No (or there is no header).
bool deleteTimesheet(Session& s, qint64 headerRecno);

} // namespace qv
