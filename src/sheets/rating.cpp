/*
 * Works out the charge and cost rates of a timesheet line and checks rates against what the line's
 * columns can hold. activity_rates reads the keys from the line, lets rateLine choose between the
 * activity, a staff allocation, a dated staff rate and the staff row, and writes the outcome back
 * with the days booked. The limits come from the table definition of time_sec, so the check of a
 * single rate and the rating of a line use the same fields. The former refuses a rate with a
 * message, while the latter zeroes both rates and flags the line as unrated.
 */
#include "sheets/rating.h"

#include "platform/session.h"
#include "platform/store/alias.h"
#include "sheets/timesheet_rules.h"

#include <cmath>

namespace qv {

namespace {

// Returned by value because f points into the local def. A missing column gives an empty FieldDef,
// which rateRefusal recognises by its blank name.
FieldDef lineRateField(Database& db, RateKind kind) {
    const TableDef def = db.tableDef(QStringLiteral("time_sec"));
    const FieldDef* f = def.field(kind == RateKind::Charge ? QStringLiteral("tim_chg") : QStringLiteral("tim_cst"));
    return f ? *f : FieldDef{};
}

// toStored is called only to see whether it throws; the converted value is dropped. Exceptions
// other than StoreError pass through to the caller.
bool fits(const FieldDef& f, double rate) {
    try {
        f.toStored(rate);
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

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

QString rateRefusal(Database& db, RateKind kind, double rate) {
    const FieldDef f = lineRateField(db, kind);
    if (f.name.isEmpty() || fits(f, rate)) return {};
    // the largest and smallest numbers of the field's width and decimals
    const int whole = f.width - (f.decimals > 0 ? f.decimals + 1 : 0);
    // With width 6 and 2 decimals, for example, whole is 6 - 3 = 3, so the most is 1000 - 0.01 =
    // 999.99. The minus sign takes one place, which makes the least -(100 - 0.01) = -99.99.
    const double step = std::pow(10.0, -f.decimals);
    const double most = std::pow(10.0, whole) - step, least = -(std::pow(10.0, whole - 1) - step);
    return QStringLiteral("A %1 rate must lie between %2 and %3,\nthe rates a timesheet line can hold")
        .arg(kind == RateKind::Charge ? QStringLiteral("charge") : QStringLiteral("cost"),
             QString::number(least, 'f', f.decimals), QString::number(most, 'f', f.decimals));
}

bool checkLineRate(Session& s, RateKind kind, double rate) {
    const QString refusal = rateRefusal(s.db(), kind, rate);
    if (refusal.isEmpty()) return true;
    s.ui().messageBox(refusal, Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Data Entry Error"));
    return false;
}

void reportUnratedLine(Session& s, const QString& clt, const QString& prj, const QString& act) {
    s.ui().messageBox(QStringLiteral("The rate for %1 / %2 / %3 is too large for a timesheet line.\n"
                                     "The line is left unrated: please correct the rate.")
                          .arg(clt.trimmed(), prj.trimmed(), act.trimmed()),
                      Buttons::Ok, Icon::Exclamation, Button::Ok, QStringLiteral("Quorvella"));
}

// A column absent from the row reads as blank, 0 or false, so an empty map yields an activity
// without rates of its own.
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
    // The mark alone is not enough: with both amounts 0 the activity is passed over and the
    // staff's rates are used.
    const bool rated = activity.act_rated.trimmed() == QLatin1String("R") &&
                       (activity.act_cost != 0 || activity.act_charge != 0);
    if (!rated) {
        r.tim_ctype = QStringLiteral("Hourly");
        r.chg_uplift = staff.value(QStringLiteral("uplift_chg")).toBool();
        r.cst_uplift = staff.value(QStringLiteral("uplift_cst")).toBool();
        const QString p = period.toString(Qt::ISODate);
        // The allocation is tried first, and || skips the emp_rate query once it yields a row. A
        // dated rate must be strictly earlier than the period: with rows of 1 and 8 March and a
        // period date of 8 March, the one of 1 March applies.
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
        // Here act_charge is not 0, or rated would be false. Only the charge side is the
        // activity's own: with act_charge 50, act_cost 0 and emp_cost 20 the line gets 50 and 20.
        r.tim_chg = activity.act_charge;
        r.chg_uplift = activity.chg_uplift;
        r.tim_cst = staffCost;
        r.cst_uplift = staff.value(QStringLiteral("uplift_cst")).toBool();
        r.tim_ctype = activity.act_ctype;
    } else {
        // A cost on the activity settles both amounts, so an act_charge of 0 stays 0 and is not
        // filled from the staff row.
        r.tim_chg = activity.act_charge;
        r.tim_cst = activity.act_cost;
        r.chg_uplift = activity.chg_uplift;
        r.cst_uplift = activity.cst_uplift;
        r.tim_ctype = activity.act_ctype;
    }
    // One rate that does not fit clears both, so that a line is not left half rated. The type and
    // the uplift flags stay as chosen.
    if (!fits(lineRateField(db, RateKind::Charge), r.tim_chg) || !fits(lineRateField(db, RateKind::Cost), r.tim_cst)) {
        r.tim_chg = r.tim_cst = 0;
        r.unrated = true;
    }
    if (r.tim_ctype.trimmed() == QLatin1String("Daily")) {
        // Set even when no project row is found; the two hour values then stay as LineRates starts
        // them.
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

bool activity_rates(Alias& line, const RatingActivity& activity) {
    // The staff code, period and codes are read from the line itself, so they must be in place
    // before this is called.
    const LineRates r = rateLine(line.database(), line.text(QStringLiteral("emp_code")),
                                 line.value(QStringLiteral("tim_wedate")).toDate(), line.text(QStringLiteral("clt_code")),
                                 line.text(QStringLiteral("prj_code")), line.text(QStringLiteral("act_code")), activity);
    QVariantMap v{{QStringLiteral("tim_chg"), r.tim_chg},
                  {QStringLiteral("tim_cst"), r.tim_cst},
                  {QStringLiteral("chg_uplift"), r.chg_uplift},
                  {QStringLiteral("cst_uplift"), r.cst_uplift},
                  {QStringLiteral("tim_ctype"), r.tim_ctype}};
    // daysBooked needs the tim_hlfday the line will hold after the write: the newly set one for a
    // Daily type, otherwise the one already stored.
    double hlfday = line.value(QStringLiteral("tim_hlfday")).toDouble();
    if (r.setsDayHours) {
        v.insert(QStringLiteral("tim_allday"), r.tim_allday);
        v.insert(QStringLiteral("tim_hlfday"), r.tim_hlfday);
        hlfday = r.tim_hlfday;
    }
    DayHours hours;
    for (int n = 0; n < 7; ++n) hours[std::size_t(n)] = line.value(dayField(n + 1)).toDouble();
    v.insert(QStringLiteral("tim_totday"), daysBooked(hours, r.tim_ctype, hlfday));
    // An unrated line is written as well, its zeros replacing any earlier rates; the false result
    // is what tells the caller.
    line.replace(v);
    return !r.unrated;
}

} // namespace qv
