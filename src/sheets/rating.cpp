#include "sheets/rating.h"

#include "platform/store/alias.h"
#include "sheets/timesheet_rules.h"

namespace qv {

namespace {

struct Rates {
    double chg = 0, cst = 0;
};

bool firstRow(Database& db, const QString& sql, const QVariantList& params, Rates& out) {
    QSqlQuery q = db.exec(sql, params);
    if (!q.next()) return false;
    out.chg = q.value(0).toDouble();
    out.cst = q.value(1).toDouble();
    return true;
}

} // namespace

RatingActivity RatingActivity::fromRow(const QVariantMap& row) {
    RatingActivity a;
    a.act_rated = row.value(QStringLiteral("act_rated")).toString();
    a.act_charge = row.value(QStringLiteral("act_charge")).toDouble();
    a.act_cost = row.value(QStringLiteral("act_cost")).toDouble();
    a.act_ctype = row.value(QStringLiteral("act_ctype")).toString();
    a.chg_uplift = row.value(QStringLiteral("chg_uplift")).toBool();
    a.cst_uplift = row.value(QStringLiteral("cst_uplift")).toBool();
    return a;
}

LineRates rateLine(Database& db, const QString& emp, const QDate& period, const QString& clt, const QString& prj,
                   const QString& act, const RatingActivity& activity) {
    const QVariantMap staff = staffRow(db, emp);
    const double staffCost = staff.value(QStringLiteral("emp_cost")).toDouble();
    LineRates r;
    const bool rated = activity.act_rated.trimmed() == QLatin1String("R") &&
                       (activity.act_cost != 0 || activity.act_charge != 0);
    if (!rated) {
        r.tim_ctype = QStringLiteral("Hourly");
        r.chg_uplift = staff.value(QStringLiteral("uplift_chg")).toBool();
        r.cst_uplift = staff.value(QStringLiteral("uplift_cst")).toBool();
        const QString p = period.toString(Qt::ISODate);
        Rates found;
        // in force on the period date itself, not widened; the first in the table's order
        // (activity code, staff code), so a whole-project allocation comes before one to the activity
        if (firstRow(db,
                     QStringLiteral("SELECT emp_chg, emp_cost FROM %1 WHERE emp_code = ? AND clt_code = ? "
                                    "AND prj_code = ? AND (act_code = ? OR COALESCE(act_code, '') = '') "
                                    "AND COALESCE(emp_from, '') <= ? AND emp_to >= ? "
                                    "ORDER BY act_code, emp_code, _recno LIMIT 1")
                         .arg(db.qualified(QStringLiteral("actstaff"))),
                     {emp.trimmed().toUpper(), clt, prj, act, p, p}, found) ||
            // the latest dated row before P; an undated row only when none is; of two
            // rows of one date, the one entered last
            firstRow(db,
                     QStringLiteral("SELECT emp_chg, emp_cst FROM %1 WHERE emp_code = ? "
                                    "AND COALESCE(from_date, '') < ? "
                                    "ORDER BY COALESCE(from_date, '') DESC, _recno DESC LIMIT 1")
                         .arg(db.qualified(QStringLiteral("emp_rate"))),
                     {emp.trimmed().toUpper(), p}, found)) {
            r.tim_chg = found.chg;
            r.tim_cst = found.cst;
        } else {
            r.tim_chg = staff.value(QStringLiteral("emp_charge")).toDouble();
            r.tim_cst = staffCost;
        }
    } else if (activity.act_cost == 0) {
        r.tim_chg = activity.act_charge;
        r.chg_uplift = activity.chg_uplift;
        r.tim_cst = staffCost;
        r.cst_uplift = staff.value(QStringLiteral("uplift_cst")).toBool();
        r.tim_ctype = activity.act_ctype;
    } else {
        r.tim_chg = activity.act_charge;
        r.tim_cst = activity.act_cost;
        r.chg_uplift = activity.chg_uplift;
        r.cst_uplift = activity.cst_uplift;
        r.tim_ctype = activity.act_ctype;
    }
    if (r.tim_ctype.trimmed() == QLatin1String("Daily")) {
        r.setsDayHours = true;
        QSqlQuery q = db.exec(QStringLiteral("SELECT prj_allday, prj_hlfday FROM %1 WHERE clt_code = ? AND prj_code = ? "
                                             "ORDER BY _recno LIMIT 1")
                                  .arg(db.qualified(QStringLiteral("project"))),
                              {clt, prj});
        if (q.next()) {
            r.tim_allday = q.value(0).toDouble();
            r.tim_hlfday = q.value(1).toDouble();
        }
    }
    return r;
}

void activity_rates(Alias& line, const RatingActivity& activity) {
    const LineRates r = rateLine(line.database(), line.text(QStringLiteral("emp_code")),
                                 line.value(QStringLiteral("tim_wedate")).toDate(), line.text(QStringLiteral("clt_code")),
                                 line.text(QStringLiteral("prj_code")), line.text(QStringLiteral("act_code")), activity);
    QVariantMap v{{QStringLiteral("tim_chg"), r.tim_chg},
                  {QStringLiteral("tim_cst"), r.tim_cst},
                  {QStringLiteral("chg_uplift"), r.chg_uplift},
                  {QStringLiteral("cst_uplift"), r.cst_uplift},
                  {QStringLiteral("tim_ctype"), r.tim_ctype}};
    double hlfday = line.value(QStringLiteral("tim_hlfday")).toDouble();
    if (r.setsDayHours) {
        v.insert(QStringLiteral("tim_allday"), r.tim_allday);
        v.insert(QStringLiteral("tim_hlfday"), r.tim_hlfday);
        hlfday = r.tim_hlfday;
    }
    DayHours hours;
    for (int n = 0; n < 7; ++n) hours[std::size_t(n)] = line.value(dayField(n + 1)).toDouble();
    v.insert(QStringLiteral("tim_totday"), daysBooked(hours, r.tim_ctype, hlfday));
    line.replace(v);
}

} // namespace qv
