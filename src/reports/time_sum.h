#pragma once
// The time summaries the report engine prints from: time_sum as one row per time
// line (weekly), or apportioned day by day to the parts of a range (monthly,
// total) through temp_sum; and the manager step that adds the names and managers.
// Every fill is one set-based statement with bound values.
#include "platform/store/alias.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace qv {

class Database;
class Session;

// add_time: the quantity of one day's hours. A day-rated line counts 0 for no
// hours, 1 above half a day and 0.5 otherwise (negative hours too).
double dayQuantity(bool dayRated, double hours, double halfDay);

// summary: the quantity of a line whose week has period date per over the part
// from..to (both included). Days are the line's seven day columns, day 1 first.
struct WeekLine {
    QDate per;
    double days[7] = {0, 0, 0, 0, 0, 0, 0};
    bool dayRated = false;
    double halfDay = 0;
    double totDay = 0;
};
double partQuantity(const WeekLine& line, const QDate& from, const QDate& to, bool weekCommencing);

// The parts of a range: one for "Total", calendar months for "Monthly" (the first
// from the from-date, the last ending on the to-date). None when from is after to.
QList<QPair<QDate, QDate>> rangeParts(const QString& scale, const QDate& from, const QDate& to);

// Registers qv_round (the store's rounding) and qv_summary (partQuantity) on the
// connection, deterministic, for the set-based fills.
void registerSummaryFunctions(Database& db);

// The period style of the configuration: true for "Week Commencing".
bool weekCommencing(Session& s);

// time_sum afresh: one row per time line passing the filter (over time_sec's own
// columns), with tim_tot, per_end, cost and charge.
void buildWeeklySummary(Session& s, const Predicate& lineFilter);
// time_sum afresh by groups over the range's parts, through temp_sum; the code
// filter narrows the time lines. "Monthly" or "Total".
void buildPeriodSummary(Session& s, const QString& scale, const QDate& from, const QDate& to,
                        const Predicate& codeFilter);

// The eleven name and manager columns.
QStringList managerColumns();
// addmanagers: rebuilds time_sum with the name and manager columns filled, in the
// order of the sort key (its columns; empty keeps the built order). Returns the
// filter to set on it: the project manager's, else the line manager's, else none.
Predicate addManagers(Session& s, const QStringList& sortKey, const QString& prjMgr, const QString& lineMgr);

// The program folder's sample time_sum for the layout designer: the weekly columns
// of every time line with the name and manager columns blank.
void buildWeeklySample(Session& s);

// Drops time_sum and temp_sum when present.
void dropSummaries(Database& db);

} // namespace qv
