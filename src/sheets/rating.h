#pragma once
// Rating a timesheet line when its activity is accepted: the activity's own rates,
// else the allocation in force on the period date, the rate history before it, or
// the employee's standard rates; a "Daily" unit takes the project's day hours.
#include <QDate>
#include <QString>
#include <QVariantMap>

namespace qv {

class Alias;
class Database;
class Session;

// A rate entered anywhere a timesheet line is rated from (allocation, rate history,
// staff and activity rates) must fit the line's field: tim_chg is narrower than the
// fields the rates come from.
enum class RateKind { Charge, Cost };
// Empty when the rate fits the line's field; otherwise the message naming the limit.
QString rateRefusal(Database& db, RateKind kind, double rate);
// The check of a rate box as it is left: rateRefusal's message shown, false when refused.
bool checkLineRate(Session& s, RateKind kind, double rate);
// The message of a line left unrated because its rate does not fit (older data).
void reportUnratedLine(Session& s, const QString& clt, const QString& prj, const QString& act);

// The fields of the accepted activity that rating reads.
struct RatingActivity {
    QString act_rated;     // "R" rated
    double act_charge = 0;
    double act_cost = 0;
    QString act_ctype;     // "Daily" or "Hourly"
    bool chg_uplift = false;
    bool cst_uplift = false;
    static RatingActivity fromRow(const QVariantMap& activityRow);
};

struct LineRates {
    double tim_chg = 0;
    double tim_cst = 0;
    bool chg_uplift = false;
    bool cst_uplift = false;
    QString tim_ctype;
    bool setsDayHours = false;   // "Daily": tim_allday and tim_hlfday below are written
    double tim_allday = 0;
    double tim_hlfday = 0;
    bool unrated = false;   // a rate found did not fit the line: both rates are left 0
};

// The rates of a line of employee emp in period for client, project and activity.
LineRates rateLine(Database& db, const QString& emp, const QDate& period, const QString& clt,
                   const QString& prj, const QString& act, const RatingActivity& activity);

// activity_rates: rates the line the alias stands on (a time_sec line with its codes
// in place) and recomputes its days booked. Shows no message; false when the line was
// left unrated because a rate did not fit.
bool activity_rates(Alias& line, const RatingActivity& activity);

} // namespace qv
