#pragma once
// hour_sum: one employee's allocations spread week by week, one column per project,
// as plain code over a query of its own (the caller's view of actstaff is never
// touched), and the work tables wk_dets and prj_head as TEMP tables of the session.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Session;

// What the spread reads of the configuration.
struct PlanningCalendar {
    bool working[7] = {true, true, true, true, true, false, false};   // Monday first
    QDate first;               // cfg_first
    bool weekEnding = true;    // cfg_style other than "Week Commencing"
    double normal = 0;         // cfg_normal
    static PlanningCalendar of(Session& s);
    int workingDays() const;
    bool isWorking(const QDate& d) const { return working[d.dayOfWeek() - 1]; }
    int workingDaysIn(const QDate& from, const QDate& to) const;   // inclusive; 0 when to < from
};

struct PlannedAllocation {
    QString prj_code;
    double hours = 0;
    QDate from, to;
};

struct WeekRow {
    QDate period;
    QList<qint64> hours;   // one per column
    qint64 total = 0;
};

struct WeekSpread {
    QStringList codes;     // the project code of each column, in code order
    QStringList columns;   // its column name: "_" and the code, made a plain name
    QList<WeekRow> rows;
};

// The column names of the codes: "_" + code when that is a plain name, else "_" + the
// code with every character that cannot stand in a name made "_", numbered when taken.
QStringList projectColumns(const QStringList& codes);

// The spread of these allocations (the dated ones make the range of weeks).
WeekSpread spreadAllocations(const PlanningCalendar& cal, const QList<PlannedAllocation>& allocations);
// The employee's allocations, read by a query of its own.
QList<PlannedAllocation> allocationsOf(Session& s, const QString& emp);
// hour_sum for one employee: the spread, written to TEMP wk_dets and prj_head.
WeekSpread hour_sum(Session& s, const QString& emp);

// res_sum: stafflst (TEMP) holding the spread of every employee with allocations,
// Available = cfg_normal less Total (never below 0), ordered by employee then period
// when order1 is "emp_code", else by period then employee. False when no employee
// has an allocation (nothing built).
bool res_sum(Session& s, const QString& order1);

} // namespace qv

#include "platform/ui/forms.h"

#include <memory>

namespace qv {

class Alias;
class Grid;

// The summary of hours "Assignments - " code and surname over wk_dets: W/C or W/E,
// Total, the project columns headed by their codes, rows above cfg_normal in red,
// "Close" on Enter and Esc.
class HourSumForm : public Dialog {
    Q_OBJECT
public:
    HourSumForm(Session& s, const WeekSpread& spread, const QString& emp, const QString& surname,
                QWidget* parent = nullptr);
    ~HourSumForm() override;
    Grid* grid() const { return grdWeeks_; }

private:
    std::unique_ptr<Alias> weeks_;
    Grid* grdWeeks_ = nullptr;
};

// Interactive mode: the spread of the employee row current in employee, then the summary.
void showHourSum(Session& s, QWidget* parent = nullptr);

} // namespace qv
