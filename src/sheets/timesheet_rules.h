#pragma once
// The weekly timesheet's rules, without a widget: the configuration it reads, the
// rights and default overtime class it sets, its period list, finding or creating a
// sheet's header, the line and header totals, and the opening of a sheet with its
// record lock and its four states (gettimesheet).
#include "sheets/periods.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <array>
#include <functional>

namespace qv {

class Database;
class Session;

// The configuration switches the weekly timesheet reads when it opens.
struct SheetConfig {
    PeriodCalendar calendar;
    bool cfg_alloc = false;    // allocated lines keep their codes; Delete Row refuses them
    bool line_mgr = false;     // a line manager sees only their own staff
    bool cfg_ovttyp = false;   // overtime class column
    bool cfg_chgtyp = false;   // charge class column
    bool show_sub = false;
    bool show_act = false;
    bool show_clt = false;
    bool time_type = false;    // the daily timesheet replaces the weekly one
    static SheetConfig read(Session& s);
};

// AllowViewAll, AllowPost and AllowAdd from main_user's staff row (all true for an
// administrator); they keep these values for the rest of the session.
void setTimesheetRights(Session& s);
// "S", or the letter of the first default class of uplifts in order of up_rate.
QString defaultOverTimeClass(Database& db);

// The period list of the weekly timesheet and the period it opens at.
struct SheetPeriods {
    QList<QDate> dates;   // cfg_first + 7 to P0 + 7 * (look_ahead + 1)
    QDate p0;             // the first period date on or after today
    QDate current;        // P0, or under Week Commencing P0 - 7 unless P0 is today
};
SheetPeriods sheetPeriods(const PeriodCalendar& cal, const QDate& today);
// Rebuilds the work table datelist (period, spare) with an index on period.
void buildDatelist(Database& db, const QList<QDate>& dates);

// ---- staff ---------------------------------------------------------------------
// The staff row with exactly this code (trimmed, upper case); empty when none.
QVariantMap staffRow(Database& db, const QString& code);
// The initials, trimmed, a blank and the surname; the surname alone without initials.
QString staffName(const QVariantMap& staffRow);
// Whether the employee box accepts the code: an existing staff code, and under the
// line-manager rule (not for an administrator) the user or one of the user's staff.
bool employeeAllowed(Session& s, const SheetConfig& cfg, const QString& code);

// ---- totals --------------------------------------------------------------------
using DayHours = std::array<double, 7>;
// The line field of day column n (1 to 7): tim_mon to tim_sun, whatever the weekday.
QString dayField(int n);
// The header's total of day column n: day1_tot to day7_tot.
QString dayTotalField(int n);
// Days booked on a "Daily" line: per day 0 for no hours, 1 above the half-day
// threshold, else 0.5; 0 for any other unit.
double daysBooked(const DayHours& hours, const QString& ctype, double hlfday);
// The line's tim_tothrs and tim_totday from its day columns and unit.
void recomputeLine(Database& db, qint64 lineRecno);
// The header's day and week totals from the sheet's lines, stored in one write.
void recomputeTotals(Database& db, qint64 headerRecno);
struct SheetTotals {
    DayHours days{};
    double week = 0;
};
SheetTotals storedTotals(Database& db, qint64 headerRecno);

// ---- the sheet's header --------------------------------------------------------
// The lock resource of a header.
QString headerLock(qint64 headerRecno);
// The first header of the employee and period (older data may hold two); 0 when none.
qint64 findHeader(Database& db, const QString& emp, const QDate& period);
// Finds the header or makes it and seeds its lines, in one write transaction, so
// that of two sessions making the same sheet the second finds the first's.
struct FoundHeader {
    qint64 recno = 0;
    bool created = false;
};
FoundHeader findOrCreateHeader(Session& s, const QString& emp, const QDate& period);
// The print order for the next line of a sheet: one more than the highest.
qint64 nextLineSeq(Database& db, const QString& emp, const QDate& period);

// ---- opening a sheet (gettimesheet) --------------------------------------------
enum class SheetState {
    NoSheet,         // declined or deleted: no lines, zero totals
    Editable,        // open, and this session holds the header lock
    Authorised,      // tim_complt "C": read-only, no lock
    HeldElsewhere    // another session holds the lock: read-only
};

class WeeklySheet {
public:
    explicit WeeklySheet(Session& s);
    ~WeeklySheet();   // releases the lock
    WeeklySheet(const WeeklySheet&) = delete;
    WeeklySheet& operator=(const WeeklySheet&) = delete;

    // Releases the lock held, then finds or (for the user's own sheet silently, for
    // another's after a question) makes the sheet, locks it and recomputes its totals.
    // Moves the shared time_pri alias onto the header (or off every row).
    SheetState open(const QString& emp, const QDate& period);
    void release();
    // Takes the header's lock as opening does, waiting at most the session's retry
    // time (Re-open of an authorised sheet); true when this session holds it.
    bool lock();
    // Re-reads the state after another step changed the header (authorise, delete).
    void setState(SheetState st) { state_ = st; }
    // The header is deleted (here or by another session): the lock goes, the state is
    // NoSheet and the shared time_pri alias stands off every row, so no lines show.
    void gone();

    SheetState state() const { return state_; }
    bool readOnly() const { return state_ != SheetState::Editable; }
    qint64 header() const { return header_; }
    QString employee() const { return employee_; }
    QDate period() const { return period_; }
    // True while the store still has this session's lock on the header (a reopening
    // of the database releases it).
    bool holdsLock();
    // Whether the screen may write the sheet's lines and totals now: editable and
    // still locked by this session. Every write of the screen asks first.
    bool mayWrite() { return state_ == SheetState::Editable && holdsLock(); }
    // Runs a write of the sheet with its lock checked inside every transaction. When
    // the lock has gone, nothing is written, the user is told as at opening and the
    // sheet turns read-only; false then.
    bool write(const std::function<void()>& fn);
    // The lock found gone: the message, and read-only from here.
    void lostLock();
    // Called after the sheet put itself back following a reopening of the database.
    std::function<void()> changed;

private:
    void showHeader();
    void reattach();
    int reopenedId_ = 0;

    Session& s_;
    QString employee_;
    QDate period_;
    qint64 header_ = 0;
    bool locked_ = false;
    SheetState state_ = SheetState::NoSheet;
};

} // namespace qv
