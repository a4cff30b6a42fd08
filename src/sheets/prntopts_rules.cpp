/*
 * Fills the session's temporary table rep_data for one of three timesheet prints and supplies the
 * tests and time arithmetic that go with them. Each build creates the table anew, turns the user's
 * option into a condition with its parameters, fills the table by INSERT ... SELECT and returns
 * the row count, so 0 means there is nothing to print. The weekly test and removal work on what
 * the weekly build left, so they must follow it. The combined build goes through a second table,
 * rep_stage, because expenses can be given their period only once the time rows are in.
 */
#include "sheets/prntopts_rules.h"

#include "platform/session.h"

namespace qv {

namespace {

const QString Rep = QStringLiteral("rep_data");

QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

// An alias still open on the earlier rep_data is closed first, because the table under it is about
// to be replaced. The weekly and daily inserts name no columns, so the order of the fields must
// match their SELECT lists.
void makeWorkTable(Session& s, const QList<FieldDef>& fields) {
    if (s.hasAlias(Rep)) s.closeAlias(Rep);
    TableDef def;
    def.name = Rep;
    def.fields = fields;
    s.db().createTable(Role::Temp, def, true);
}

// The time lines' condition of the option over the line alias l and its date column.
QString timeWhere(TimePrintChoice& c, QVariantList& params, const QString& dateColumn = QStringLiteral("l.tim_wedate")) {
    // A reversed range is put in order in the caller's copy, so 31 March to 1 March selects the
    // same as 1 to 31 March. params is filled in the order of the question marks; a query with
    // marks ahead of this condition must put their values in front. Dates are bound as ISO text,
    // whose alphabetical order is that of the calendar.
    if (c.to < c.from) std::swap(c.from, c.to);
    const QString emp = c.emp.trimmed().toUpper();
    switch (c.option) {
    case 1: params = {emp, iso(c.period)}; return QStringLiteral("l.emp_code = ? AND %1 = ?").arg(dateColumn);
    case 2:
        params = {emp, iso(c.from), iso(c.to)};
        return QStringLiteral("l.emp_code = ? AND %1 BETWEEN ? AND ?").arg(dateColumn);
    // Option 3 binds no employee; a number other than 1 or 2 ends up here as well.
    default: params = {iso(c.from), iso(c.to)}; return QStringLiteral("%1 BETWEEN ? AND ?").arg(dateColumn);
    }
}

// The first row of a table with this key, as a join condition.
QString firstOf(Database& db, const char* table, const QString& alias, const QString& match) {
    // Joining on the lowest _recno gives at most one row per line, so duplicate headers, employees
    // or projects do not multiply the print. Without a match MIN is NULL, the comparison fails and
    // the inner join drops the line. The match text has to call the candidate row x.
    return QStringLiteral("%1._recno = (SELECT MIN(x._recno) FROM %2 x WHERE %3)")
        .arg(alias, db.qualified(QLatin1String(table)), match);
}

// A time's minutes in SQL: each character that is no digit counts as zero.
QString minutesSql(const QString& col) {
    // substr counts from 1, so the places 1, 2, 4 and 5 used below are the indexes 0, 1, 3 and 4
    // of timeMinutes, and the two must agree. The third place, the colon's, is not looked at.
    auto digit = [&col](int at) {
        return QStringLiteral("(CASE WHEN substr(%1, %2, 1) GLOB '[0-9]' THEN CAST(substr(%1, %2, 1) AS INTEGER) ELSE 0 END)")
            .arg(col)
            .arg(at);
    };
    return QStringLiteral("(60 * (10 * %1 + %2) + 10 * %3 + %4)").arg(digit(1), digit(2), digit(4), digit(5));
}

// The names of the line l's client, project and activity (its project's own before a
// global one), each from the first row of its code in stored order.
QString codeNames(Database& db) {
    // Subqueries instead of joins keep a line whose client, project or activity is unknown in the
    // print, with a blank name. The calling query must give the line table the alias l.
    return QStringLiteral(
               "COALESCE((SELECT c.clt_name FROM %1 c WHERE c.clt_code = l.clt_code ORDER BY c._recno LIMIT 1), ''), "
               "COALESCE((SELECT p.prj_desc FROM %2 p WHERE p.clt_code = l.clt_code AND p.prj_code = l.prj_code "
               "ORDER BY p._recno LIMIT 1), ''), "
               "COALESCE((SELECT a.act_desc FROM %3 a WHERE a.clt_code = l.clt_code AND a.prj_code = l.prj_code AND "
               "a.act_code = l.act_code AND a.act_global = 0 ORDER BY a._recno LIMIT 1), (SELECT a.act_desc FROM %3 a "
               "WHERE a.act_code = l.act_code AND a.act_global = 1 ORDER BY a._recno LIMIT 1), '')")
        .arg(db.qualified(QStringLiteral("client")), db.qualified(QStringLiteral("project")),
             db.qualified(QStringLiteral("activity")));
}

} // namespace

// time_type chooses between the weekly and the daily kind. rep_type turns daily into combined, but
// has no print of its own without time_type.
TimePrint timePrintFor(bool time_type, bool rep_type) {
    if (!time_type) return rep_type ? TimePrint::NotAvailable : TimePrint::Weekly;
    return rep_type ? TimePrint::Combined : TimePrint::Daily;
}

qint64 buildWeeklyPrint(Session& s, TimePrintChoice c) {
    Database& db = s.db();
    const char* days[] = {"tim_mon", "tim_tue", "tim_wed", "tim_thu", "tim_fri", "tim_sat", "tim_sun"};
    QList<FieldDef> f = {{"emp_code", 'C', 10, 0}, {"emp_inits", 'C', 6, 0},  {"emp_lname", 'C', 40, 0},
                         {"tim_wedate", 'D', 8, 0}, {"dep_code", 'C', 4, 0},  {"clt_code", 'C', 5, 0},
                         {"prj_code", 'C', 6, 0},   {"act_code", 'C', 4, 0},  {"sub_act", 'C', 10, 0},
                         {"authorised", 'C', 10, 0}, {"tim_ot", 'C', 1, 0}};
    for (const char* d : days) f.append({QLatin1String(d), 'N', 6, 2});
    // the names of the codes follow the columns the layouts were made for
    f += QList<FieldDef>{{"tim_notes", 'M', 0, 0}, {"tim_seq", 'N', 6, 0}, {"clt_name", 'C', 40, 0},
                         {"prj_desc", 'C', 40, 0},  {"act_desc", 'C', 40, 0}};
    makeWorkTable(s, f);
    QVariantList params;
    const QString where = timeWhere(c, params);
    // The leading NULL fills the column that stands before the listed fields. Header and employee
    // are inner joins, so a line lacking either is left out, whereas a missing code name only
    // leaves a blank.
    db.exec(QStringLiteral(
                "INSERT INTO temp.rep_data SELECT NULL, l.emp_code, e.emp_inits, e.emp_lname, l.tim_wedate, l.dep_code, "
                "l.clt_code, l.prj_code, l.act_code, l.sub_act, h.authorised, l.tim_ot, l.tim_mon, l.tim_tue, l.tim_wed, "
                "l.tim_thu, l.tim_fri, l.tim_sat, l.tim_sun, l.tim_notes, l.tim_seq, %7 FROM %1 l "
                "JOIN %2 h ON %3 JOIN %4 e ON %5 WHERE %6 ORDER BY l.emp_code, l.tim_wedate, l.tim_seq, l._recno")
                .arg(db.qualified(QStringLiteral("time_sec")), db.qualified(QStringLiteral("time_pri")),
                     firstOf(db, "time_pri", QStringLiteral("h"),
                             QStringLiteral("x.emp_code = l.emp_code AND x.tim_wedate = l.tim_wedate")),
                     db.qualified(QStringLiteral("employee")),
                     firstOf(db, "employee", QStringLiteral("e"), QStringLiteral("x.emp_code = l.emp_code")), where,
                     codeNames(db)),
            params);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.rep_data")).toLongLong();
}

namespace {
// Shared by the test and the removal so that both judge a row by the same sum: 4 hours on Monday
// and -4 on Tuesday make zero.
const QString WeekSum = QStringLiteral("(tim_mon + tim_tue + tim_wed + tim_thu + tim_fri + tim_sat + tim_sun)");
}

bool weeklyAllZero(Session& s) {
    // Looks for a single row that is not zero; an invalid result means there was none. An empty
    // table gives that answer too, so the row count must be checked first. Rounding keeps the tiny
    // remainders of binary addition from counting as hours.
    return !s.db().scalar(QStringLiteral("SELECT 1 FROM temp.rep_data WHERE round(%1, 2) <> 0 LIMIT 1").arg(WeekSum)).isValid();
}

qint64 keepWeeklyRowsWithHours(Session& s) {
    Database& db = s.db();
    db.exec(QStringLiteral("DELETE FROM temp.rep_data WHERE round(%1, 2) <= 0").arg(WeekSum));
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.rep_data")).toLongLong();
}

// Reads fixed places, so the hour needs its leading zero: "07:45" gives 60 * 7 + 45 = 465. An
// index past the end counts as zero, so empty text gives 0.
int timeMinutes(const QString& t) {
    auto digit = [&t](int i) { return i < t.size() && t.at(i).isDigit() ? t.at(i).digitValue() : 0; };
    return 60 * (10 * digit(0) + digit(1)) + 10 * digit(3) + digit(4);
}

// Only times are given, not dates, so a negative difference is taken as a finish on the next day:
// 22:00 to 06:30 is 390 - 1320 = -930 minutes, or -15.5 hours, and plus 24 makes 8.5. From 08:00
// to 08:00 gives 24, but two blank times give 0. buildDailyPrint states the same rule in SQL, so a
// change here belongs there too.
double dutyHours(const QString& start, const QString& finish) {
    double h = (timeMinutes(finish) - timeMinutes(start)) / 60.0;
    if (h < 0) h += 24;
    if (h == 0 && !start.trimmed().isEmpty()) h = 24;
    return std::round(h * 100.0) / 100.0;
}

qint64 buildDailyPrint(Session& s, TimePrintChoice c) {
    Database& db = s.db();
    makeWorkTable(s, {{"emp_code", 'C', 10, 0},  {"emp_inits", 'C', 6, 0},  {"emp_lname", 'C', 40, 0},
                      {"tim_wedate", 'D', 8, 0}, {"weekday", 'C', 9, 0},    {"start_time", 'C', 5, 0},
                      {"pick_up", 'C', 5, 0},    {"drop_off", 'C', 5, 0},   {"authorised", 'C', 10, 0},
                      {"end_time", 'C', 5, 0},   {"non_drv", 'N', 8, 2},    {"meal_brk", 'N', 8, 2},
                      {"service", 'C', 10, 0},   {"veh_reg", 'C', 10, 0},   {"strt_miles", 'N', 6, 0},
                      {"end_miles", 'N', 6, 0},  {"fuel", 'N', 7, 2},       {"duty_hrs", 'N', 7, 2},
                      {"drv_hrs", 'N', 8, 2},    {"prj_code", 'C', 6, 0},   {"tim_dow", 'D', 8, 0},
                      {"prj_desc", 'C', 40, 0}});
    QVariantList params;
    const QString where = timeWhere(c, params);
    const QString start = minutesSql(QStringLiteral("l.start_time")), finish = minutesSql(QStringLiteral("l.end_time"));
    // duty hours: finish minus start, a day added past midnight, a full day for equal times
    const QString duty = QStringLiteral("(CASE WHEN %2 - %1 < 0 THEN (%2 - %1) / 60.0 + 24 "
                                        "WHEN %2 - %1 = 0 AND trim(l.start_time) <> '' THEN 24 ELSE (%2 - %1) / 60.0 END)")
                             .arg(start, finish);
    // user_str2 and user_num1 to user_num3 come from the header h, so each line of a sheet repeats
    // the same values, and a sum over the rows would count them once per line. The day name is
    // tested after trim, so one of blanks alone leaves the line out.
    db.exec(QStringLiteral(
                "INSERT INTO temp.rep_data SELECT NULL, l.emp_code, e.emp_inits, e.emp_lname, l.tim_wedate, l.weekday, "
                "l.start_time, l.pick_up, l.drop_off, h.authorised, l.end_time, l.user_num4, l.user_num5, l.user_str3, "
                "h.user_str2, h.user_num1, h.user_num2, h.user_num3, round(%7, 2), l.drv_hrs, l.prj_code, l.tim_dow, p.prj_desc "
                "FROM %1 l JOIN %2 h ON %3 JOIN %4 e ON %5 JOIN %8 p ON %9 "
                "WHERE trim(l.weekday) <> '' AND %6 ORDER BY l.emp_code, l.tim_wedate, l.tim_dow, l._recno")
                .arg(db.qualified(QStringLiteral("time_sec")), db.qualified(QStringLiteral("time_pri")),
                     firstOf(db, "time_pri", QStringLiteral("h"),
                             QStringLiteral("x.emp_code = l.emp_code AND x.tim_wedate = l.tim_wedate")),
                     db.qualified(QStringLiteral("employee")),
                     firstOf(db, "employee", QStringLiteral("e"), QStringLiteral("x.emp_code = l.emp_code")), where, duty,
                     db.qualified(QStringLiteral("project")),
                     firstOf(db, "project", QStringLiteral("p"), QStringLiteral("x.prj_code = l.prj_code"))),
            params);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.rep_data")).toLongLong();
}

// Works in four steps whose order matters: time rows into the stage, expense rows after them, a
// period for each expense from the time rows, then the sorted copy into rep_data.
qint64 buildCombinedPrint(Session& s, TimePrintChoice c) {
    Database& db = s.db();
    const QList<FieldDef> fields = {
        {"rep_type", 'C', 1, 0},   {"emp_code", 'C', 10, 0},   {"rep_date", 'D', 8, 0},   {"weekday", 'C', 9, 0},
        {"start_time", 'C', 5, 0}, {"pick_up", 'C', 5, 0},     {"drop_off", 'C', 5, 0},   {"end_time", 'C', 5, 0},
        {"comments", 'C', 40, 0},  {"clt_code", 'C', 5, 0},    {"prj_code", 'C', 6, 0},   {"act_code", 'C', 4, 0},
        {"exp_net", 'N', 8, 2},    {"exp_vatr", 'N', 5, 2},    {"exp_vata", 'N', 12, 2},  {"exp_total", 'N', 12, 2},
        {"emp_name", 'C', 48, 0},  {"emp_grade", 'C', 10, 0},  {"emp_salary", 'N', 12, 2}, {"tim_wedate", 'D', 8, 0},
        {"dayno", 'N', 1, 0}};
    // rows are first stored in the order of employee, kind and activity, then copied
    // into rep_data in print order, so that equal rows keep that first order
    makeWorkTable(s, fields);
    // A stage table left by a run that threw midway would make the CREATE below fail.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.rep_stage"));
    // WHERE 0 takes over the columns of rep_data but no rows, so both tables keep the same column
    // order.
    db.exec(QStringLiteral("CREATE TEMP TABLE rep_stage AS SELECT * FROM temp.rep_data WHERE 0"));
    const QString name = QStringLiteral("trim(e.emp_inits) || ' ' || e.emp_lname");
    QVariantList timeParams, expParams;
    // Two copies, since timeWhere may exchange the dates in the one it is given.
    TimePrintChoice tc = c, ec = c;
    const QString timeCond = timeWhere(tc, timeParams);
    QString expCond;
    // Time lines are matched on the period date itself, but an expense carries its own date, so
    // the whole week has to be selected. With P = 14 January that is 8 to 14 January under
    // weekEnding, else 14 to 20 January.
    if (c.option == 1) {
        // the calling sheet's week
        const QDate from = c.weekEnding ? c.period.addDays(-6) : c.period, to = c.weekEnding ? c.period : c.period.addDays(6);
        expCond = QStringLiteral("l.emp_code = ? AND l.exp_date BETWEEN ? AND ?");
        expParams = {c.emp.trimmed().toUpper(), iso(from), iso(to)};
    } else {
        expCond = timeWhere(ec, expParams, QStringLiteral("l.exp_date"));
    }
    const QString empJoin =
        QStringLiteral("JOIN %1 e ON %2").arg(db.qualified(QStringLiteral("employee")),
                                              firstOf(db, "employee", QStringLiteral("e"), QStringLiteral("x.emp_code = l.emp_code")));
    // A day name that is blank or not one of these seven gives 0 and sorts ahead of Monday within
    // its kind.
    const QString dayno = QStringLiteral(
        "(CASE trim(l.weekday) WHEN 'Monday' THEN 1 WHEN 'Tuesday' THEN 2 WHEN 'Wednesday' THEN 3 WHEN 'Thursday' THEN 4 "
        "WHEN 'Friday' THEN 5 WHEN 'Saturday' THEN 6 WHEN 'Sunday' THEN 7 ELSE 0 END)");
    // No header is joined here, so time lines without one are included, unlike in the weekly and
    // daily prints. The comment and the four amounts belong to expenses and are filled with blank
    // and 0 to keep the columns in step.
    db.exec(QStringLiteral("INSERT INTO temp.rep_stage SELECT NULL, 'A', l.emp_code, l.tim_wedate, l.weekday, l.start_time, "
                           "l.pick_up, l.drop_off, l.end_time, '', l.clt_code, l.prj_code, l.act_code, 0, 0, 0, 0, %1, "
                           "e.emp_grade, e.emp_salary, l.tim_wedate, %2 FROM %3 l %4 WHERE %5 "
                           "ORDER BY l.emp_code, l.act_code, l._recno")
                .arg(name, dayno, db.qualified(QStringLiteral("time_sec")), empJoin, timeCond),
            timeParams);
    // The question mark for tim_wedate stands in the SELECT list, ahead of the condition, so
    // today's date is bound first. It is a provisional period, replaced by the update below where
    // a week is found. The description is cut to the 40 characters of comments.
    db.exec(QStringLiteral("INSERT INTO temp.rep_stage SELECT NULL, 'B', l.emp_code, l.exp_date, '', '', '', '', '', "
                           "substr(l.exp_descr, 1, 40), l.clt_code, l.prj_code, l.act_code, l.exp_net, l.exp_vatr, "
                           "l.exp_vata, l.exp_total, %1, e.emp_grade, e.emp_salary, ?, 0 FROM %2 l %3 WHERE %4 "
                           "ORDER BY l.emp_code, l.act_code, l._recno")
                .arg(name, db.qualified(QStringLiteral("expn_sec")), empJoin, expCond),
            QVariantList{iso(s.today())} + expParams);
    // an expense belongs to the period whose week holds its date
    const QString week = c.weekEnding ? QStringLiteral("b.rep_date BETWEEN date(a.tim_wedate, '-6 days') AND a.tim_wedate")
                                      : QStringLiteral("b.rep_date BETWEEN a.tim_wedate AND date(a.tim_wedate, '+6 days')");
    // An expense of 10 January, with a time row for the week ending 14 January, lies within 8 to
    // 14 January and takes the 14th. MIN settles several matches and gives NULL for none, so
    // COALESCE then keeps today. This must run before the final copy, which sorts by tim_wedate.
    // Only B rows change and only A rows are read, so the order of updating has no effect.
    db.exec(QStringLiteral("UPDATE temp.rep_stage AS b SET tim_wedate = COALESCE((SELECT MIN(a.tim_wedate) FROM "
                           "temp.rep_stage a WHERE a.rep_type = 'A' AND %1), b.tim_wedate) WHERE b.rep_type = 'B'")
                .arg(week));
    // Naming the columns leaves out the leading one, which the stage rows hold as NULL. In the
    // sort below, time rows come before the expenses of the same employee and period because 'A'
    // precedes 'B'.
    QStringList cols;
    for (const FieldDef& f : fields) cols << f.name;
    db.exec(QStringLiteral("INSERT INTO temp.rep_data (%1) SELECT %1 FROM temp.rep_stage "
                           "ORDER BY emp_code, tim_wedate, rep_type, dayno, act_code, rowid")
                .arg(cols.join(QStringLiteral(", "))));
    db.exec(QStringLiteral("DROP TABLE temp.rep_stage"));
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.rep_data")).toLongLong();
}

} // namespace qv
