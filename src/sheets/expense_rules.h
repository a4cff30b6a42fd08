#pragma once
// The standard expense sheet's rules, without a widget: its periods (the period
// ends of months), finding or creating a sheet with its first blank line, the blank
// line of an empty sheet, the sheet's state and totals, Authorise and Re-open, and
// showing a sheet with the question for another employee's missing one (new_view).
#include "platform/errors.h"
#include "sheets/timesheet_rules.h"

#include <QDate>
#include <QString>

#include <functional>

namespace qv {

class Alias;
class Database;
class Session;

// ---- periods -------------------------------------------------------------------
// The earliest m_end strictly after today, in date order; invalid when none.
QDate currentExpensePeriod(Database& db, const QDate& today);
// Whether the date is the m_end of a row of months.
bool isPeriodEnd(Database& db, const QDate& date);
// The calendar message: no period end lies after today.
void calendarIncorrect(Session& s);

// ---- the sheet -----------------------------------------------------------------
// The first header of the employee (trimmed, upper case, compared exactly) and
// period end; 0 when none.
qint64 findExpenseHeader(Database& db, const QString& emp, const QDate& period);
// Finds the header or makes it open with one blank line, in one write transaction,
// so that of two sessions making the same sheet the second finds the first's.
FoundHeader findOrCreateExpenseSheet(Session& s, const QString& emp, const QDate& period);
// add_row: a blank line on the header's sheet: its employee and period, class "C",
// the period as exp_date, not transferred. Returns its record number (0: no header).
qint64 addExpenseRow(Session& s, qint64 headerRecno);
// The data step of newlines: one blank line when the sheet has none, tested and
// added in one write. Returns the blank line's record number, 0 when none was needed.
qint64 ensureExpenseLine(Session& s, qint64 headerRecno);

enum class ExpenseState {
    NoSheet,      // declined: no lines, zero totals, no row buttons
    Open,         // exp_complt blank: editable
    Authorised    // exp_complt "C": read-only grid, Re-open
};
// The state from the header's exp_complt; NoSheet when the header is gone.
ExpenseState expenseState(Database& db, qint64 headerRecno);

// ---- totals --------------------------------------------------------------------
struct ExpenseTotals {
    double net = 0;
    double vat = 0;
    double gross = 0;
};
// The sums of exp_net, exp_vata and exp_total over the lines of exactly this
// employee and period end, in one query.
ExpenseTotals expenseTotals(Database& db, const QString& emp, const QDate& period);
// totals: rebuilds the session's one row of t_vals from the sheet's lines (zeros
// for no sheet) and returns what it holds.
ExpenseTotals totals(Session& s, const QString& emp, const QDate& period);
// Writes the three sums into t_vals (rounded to two decimals as the fields hold them).
void storeTotals(Session& s, const ExpenseTotals& t);

// ---- Authorise and Re-open -----------------------------------------------------
// Authorise: exp_complt "C", authorised main_user, exp_comdat today; Re-open: the
// three cleared. Nothing is checked and the lines' own exp_complt stays. Returns the
// state afterwards.
ExpenseState authoriseExpenseSheet(Session& s, qint64 headerRecno, bool authorise);

// ---- showing a sheet (new_view) ------------------------------------------------
// The sheet on the screen: which header it is, in which state, and the shared
// expn_pri alias on it so that expn_sec and employee1 follow. No lock is taken: two
// users may show one sheet, and each cell's later write wins.
class ExpenseSheet {
public:
    explicit ExpenseSheet(Session& s) : s_(s) {}

    // new_view: finds the sheet, or makes it (the user's own silently, another's
    // after the question), gives an empty one its blank line, and recomputes the
    // totals. A declined question leaves NoSheet. present (the screen drawing the
    // sheet) runs last, in the same read snapshot as the moved aliases, so the lines
    // they read are the ones it shows.
    ExpenseState show(const QString& emp, const QDate& period, const std::function<void()>& present = {});
    // Re-reads the state from the header (after Authorise or Re-open).
    ExpenseState reread();
    // Authorise on an open sheet, Re-open on an authorised one; nothing without one.
    ExpenseState authoriseOrReopen();

    ExpenseState state() const { return state_; }
    bool readOnly() const { return state_ != ExpenseState::Open; }
    qint64 header() const { return header_; }
    QString employee() const { return employee_; }
    QDate period() const { return period_; }
    // totals for the sheet shown; zeros while none is.
    ExpenseTotals recomputeTotals();

private:
    // Draws the sheet in a read snapshot. An error the drawing reports is kept and
    // handed back, to be reported by reportDeferred once no snapshot is held, so that no
    // other session's write waits on a message the user has not answered yet.
    QList<ErrorInfo> display(const std::function<void()>& present);
    void reportDeferred(const QList<ErrorInfo>& deferred);
    void showHeader();

    Session& s_;
    QString employee_;
    QDate period_;
    qint64 header_ = 0;
    ExpenseState state_ = ExpenseState::NoSheet;
};

} // namespace qv
