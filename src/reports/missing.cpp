/*
 * Lists the weeks in which an employee's hours are absent or short. One SQL statement does the
 * work: it counts out the weeks from the configured first date, gives each employee a first and
 * last date, pairs the two and looks up each pair's hours. A small SQL function, registered on the
 * connection beforehand, lets that statement write dates in the session's format. The result is
 * left in the TEMP table dates.
 */
#include "reports/missing.h"

#include "platform/dates.h"
#include "platform/session.h"

#include <sqlite3.h>

namespace qv {

namespace {

// qv_showdate(text): a stored date as the session shows dates.
void showDate(sqlite3_context* ctx, int, sqlite3_value** v) {
    // This is the pointer handed over at registration, so the session's date settings must live as
    // long as the function can be called.
    const auto* s = static_cast<const DateSettings*>(sqlite3_user_data(ctx));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v[0])));
    const QByteArray out = formatDate(QDate::fromString(text, Qt::ISODate), *s).toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; out is destroyed when the function returns.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

void buildMissing(Session& s, const QDate& from, const QDate& to, const QString& order1) {
    Database& db = s.db();
    // The function reads the session's date settings at the time of the call.
    sqlite3_create_function_v2(db.handle(), "qv_showdate", 1, SQLITE_UTF8, &s.dates, showDate, nullptr, nullptr,
                               nullptr);
    const TableDef def{QStringLiteral("dates"),
                       {{QStringLiteral("dep_code"), 'C', 4, 0},
                        {QStringLiteral("clt_code"), 'C', 5, 0},
                        {QStringLiteral("prj_code"), 'C', 6, 0},
                        {QStringLiteral("act_code"), 'C', 4, 0},
                        {QStringLiteral("emp_code"), 'C', 10, 0},
                        {QStringLiteral("tim_wedate"), 'D', 8, 0},
                        {QStringLiteral("emp_name"), 'C', 30, 0},
                        {QStringLiteral("notes"), 'C', 50, 0}}};
    db.createTable(Role::Temp, def, true);
    const QString iso = QStringLiteral("yyyy-MM-dd");
    // Dates are compared as text in the SQL, which works because yyyy-MM-dd sorts by year, month
    // and day. The weeks stop before today: a first date of 2024-01-05 and today 2024-01-20 give
    // the 5th, 12th and 19th.
    const QString today = s.today().toString(iso);
    const QString order = order1.trimmed() == QLatin1String("emp_code") ? QStringLiteral("emp_code, d")
                                                                       : QStringLiteral("d, emp_code");
    // A week with two headers counts the first, as the sheet opens it. The initials
    // are taken at their full width, then a blank and the surname.
    const QString sql = QStringLiteral(
        "WITH cfg AS (SELECT cfg_first, cfg_hpw, cfg_left, lower(trim(cfg_style)) AS style FROM %1 ORDER BY _recno LIMIT 1), "
        "weeks(d) AS (SELECT cfg_first FROM cfg WHERE cfg_first <> '' AND cfg_first < ?1 "
        "  UNION ALL SELECT date(d, '+7 days') FROM weeks WHERE date(d, '+7 days') < ?1), "
        "staff AS (SELECT e.dep_code, e.emp_code, e.emp_inits, e.emp_lname, "
        "  CASE WHEN e.emp_start <> '' THEN e.emp_start WHEN ?2 <> '' THEN ?2 ELSE cfg.cfg_first END AS first_d, "
        "  CASE WHEN e.emp_left <> '' THEN e.emp_left WHEN ?3 <> '' THEN ?3 ELSE ?1 END AS last_d "
        "  FROM %2 e, cfg WHERE e.emp_code <> 'ADMIN' AND (e.emp_left = '' OR cfg.cfg_left <> 0)) "
        "INSERT INTO temp.dates (dep_code, emp_code, tim_wedate, emp_name, notes) "
        "SELECT dep_code, emp_code, d, emp_name, "
        "  CASE WHEN hrs IS NULL THEN 'No timesheets for ' || style || ' ' || qv_showdate(d) "
        "  ELSE 'Insufficient hours booked - ' || trim(printf('%5.2f', hrs)) END FROM ("
        "  SELECT e.dep_code, e.emp_code, w.d, cfg.style, cfg.cfg_hpw AS hpw, "
        "    substr(substr(e.emp_inits || '      ', 1, 6) || ' ' || e.emp_lname, 1, 30) AS emp_name, "
        "    (SELECT h.tim_hrs FROM %3 h WHERE h.emp_code = e.emp_code AND h.tim_wedate = w.d ORDER BY h._recno LIMIT 1) AS hrs "
        "  FROM staff e JOIN weeks w ON w.d >= e.first_d AND w.d <= e.last_d, cfg) "
        "WHERE hrs IS NULL OR (hpw > 0 AND hrs < hpw) ORDER BY %4")
        .arg(db.qualified(QStringLiteral("config")), db.qualified(QStringLiteral("employee")),
             db.qualified(QStringLiteral("time_pri")), order);
    const QString none = QStringLiteral("");
    // An open end of the range goes in as empty text, which the CASE branches test for. With a
    // minimum of 37.5, a week of 30 hours is noted as 30.00; a minimum of 0 leaves only the weeks
    // without hours.
    Statement st(db, sql, {today, from.isValid() ? from.toString(iso) : none, to.isValid() ? to.toString(iso) : none});
    // An INSERT returns no rows, so this single step runs it to the end.
    st.next();
    db.noteWrite();
}

} // namespace qv
