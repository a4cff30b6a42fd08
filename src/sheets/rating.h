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
};

// The rates of a line of employee emp in period for client, project and activity.
LineRates rateLine(Database& db, const QString& emp, const QDate& period, const QString& clt,
                   const QString& prj, const QString& act, const RatingActivity& activity);

// activity_rates: rates the line the alias stands on (a time_sec line with its codes
// in place) and recomputes its days booked. Shows no message.
void activity_rates(Alias& line, const RatingActivity& activity);

} // namespace qv
