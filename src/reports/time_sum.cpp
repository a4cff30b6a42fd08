/*
 * Turns timesheet lines into the table time_sum that the time reports print. buildWeeklySummary()
 * copies each line with its total, cost and charge, while buildPeriodSummary() cuts the weeks at
 * the ends of a date range or of its months and adds up the pieces. addManagers() works on the
 * finished table, so it comes after one of these: it adds names and managers, sorts the rows and
 * returns a filter for the caller to apply. quantity() holds the day arithmetic for both C++ and
 * SQL, which reaches it through qv_summary. The temporary tables stay until dropSummaries() or the
 * next build.
 */
#include "reports/time_sum.h"

#include "platform/session.h"
#include "platform/store/database.h"
#include "platform/store/tabledef.h"

#include <sqlite3.h>

#include <cmath>

namespace qv {

// The quantity of one day, in hours or, for a day-rated line, in days. With a half day of 4, an
// entry of 0 counts 0, 3.5 and exactly 4 count 0.5, and 4.5 counts 1.
double dayQuantity(bool dayRated, double hours, double halfDay) {
    if (!dayRated) return hours;
    if (hours == 0) return 0;
    return hours > halfDay ? 1.0 : 0.5;
}

namespace {

// Days since the civil epoch of 1970-01-01, for dates held as 'YYYY-MM-DD'.
qint64 civilDay(int y, int m, int d) {
    // January and February are counted to the year before, so that a year starts in March and the
    // leap day falls at its very end, where it shifts no other month.
    y -= m <= 2;
    // The calendar repeats every 400 years, or 146097 days. Negative years are moved by 399 first
    // because integer division rounds towards zero, not down.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    // Days since 1 March, using the regular pattern of month lengths from March on: March gives 2
    // / 5 = 0, April 155 / 5 = 31, May 308 / 5 = 61.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count from 1 March of year 0 to the epoch. For 1970-01-01 the era is 4 and doe
    // is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Reads the first ten characters and ignores what follows, such as a time. A null, short or blank
// text gives false and leaves out untouched.
bool parseDay(const unsigned char* s, int n, qint64& out) {
    if (!s || n < 10) return false;
    auto dig = [&](int i) { return s[i] - '0'; };
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    out = civilDay(dig(0) * 1000 + dig(1) * 100 + dig(2) * 10 + dig(3), dig(5) * 10 + dig(6), dig(8) * 10 + dig(9));
    return true;
}

// The quantity of one weekly line that falls between the days f and t, both included. per is the
// first day of the week when wc is set and the last day otherwise. d holds the hours by position
// in the week, and totDay is the line's own total in days.
double quantity(qint64 per, qint64 f, qint64 t, bool wc, bool dayRated, double halfDay, double totDay,
                const double d[7]) {
    if (wc) {
        if (per > t || per + 6 < f) return 0;
        // A week lying inside the range needs no test by day. For a week from 4 March in a range
        // of 1 to 31 March, 4 > 1 and 10 <= 31, so the line's day total or the plain sum of hours
        // is taken.
        if (per > f && per + 6 <= t) {
            if (dayRated) return totDay;
            double sum = 0;
            for (int n = 0; n < 7; ++n) sum += d[n];
            return sum;
        }
    } else if (per - 6 > t || per < f) {
        return 0;
    }
    // From here both styles count from the first day. A week ending 3 March 2024 starts on 26
    // February, so a range from 1 March takes only n = 4, 5 and 6.
    const qint64 day1 = wc ? per : per - 6;
    double q = 0;
    for (int n = 0; n < 7; ++n)
        if (day1 + n >= f && day1 + n <= t) q += dayQuantity(dayRated, d[n], halfDay);
    return q;
}

// Lets SQL round by the same roundTo() as C++ code, so both agree on the last digit. A null stays
// null instead of becoming 0.
void sqlRound(sqlite3_context* ctx, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, roundTo(sqlite3_value_double(v[0]), sqlite3_value_int(v[1])));
}

// qv_summary(wc, per, from, to, daily, hlfday, totday, d1..d7)
void sqlSummary(sqlite3_context* ctx, int, sqlite3_value** v) {
    qint64 per, f, t;
    // A date that cannot be read makes the quantity 0, not null, so the sums built on it remain
    // numbers.
    if (!parseDay(sqlite3_value_text(v[1]), sqlite3_value_bytes(v[1]), per) ||
        !parseDay(sqlite3_value_text(v[2]), sqlite3_value_bytes(v[2]), f) ||
        !parseDay(sqlite3_value_text(v[3]), sqlite3_value_bytes(v[3]), t))
        return sqlite3_result_double(ctx, 0);
    // The seven day values follow the seven leading arguments, hence the offset; SQLite reads a
    // null among them as 0.
    double d[7];
    for (int n = 0; n < 7; ++n) d[n] = sqlite3_value_double(v[7 + n]);
    sqlite3_result_double(ctx, quantity(per, f, t, sqlite3_value_int(v[0]) != 0, sqlite3_value_int(v[4]) != 0,
                                        sqlite3_value_double(v[5]), sqlite3_value_double(v[6]), d));
}

qint64 dayOf(const QDate& d) { return civilDay(d.year(), d.month(), d.day()); }

// The order matters: position n is the day n days after the first day of the week in quantity(),
// and the arguments of qv_summary are passed in this order.
const char* const DayColumns[] = {"tim_mon", "tim_tue", "tim_wed", "tim_thu", "tim_fri", "tim_sat", "tim_sun"};

// The prefix is a table alias with its dot, or empty. fillWeekly() turns the separators into plus
// signs to get a sum, so they must stay a comma and one blank.
QString dayList(const QString& prefix) {
    QStringList out;
    for (const char* c : DayColumns) out << prefix + QString::fromLatin1(c);
    return out.join(QStringLiteral(", "));
}

QString where(const Predicate& p) { return p.isEmpty() ? QString() : QStringLiteral(" WHERE ") + p.sql; }

FieldDef num(const char* name, int w, int d) { return FieldDef{QString::fromLatin1(name), 'N', w, d}; }
FieldDef chr(const char* name, int w) { return FieldDef{QString::fromLatin1(name), 'C', w, 0}; }

} // namespace

// The same arithmetic as qv_summary for a line already in memory. The result is not rounded,
// whereas the SQL in buildPeriodSummary() rounds it to two places. The dates have to be valid.
double partQuantity(const WeekLine& l, const QDate& from, const QDate& to, bool wc) {
    return quantity(dayOf(l.per), dayOf(from), dayOf(to), wc, l.dayRated, l.halfDay, l.totDay, l.days);
}

// Splits a range for the scale. "Monthly" cuts at month ends: 15 January to 10 March 2024 gives 15
// to 31 January, 1 to 29 February and 1 to 10 March. Any other scale gives the range as one part.
// An invalid or reversed range gives no parts, and the period summary is then empty.
QList<QPair<QDate, QDate>> rangeParts(const QString& scale, const QDate& from, const QDate& to) {
    QList<QPair<QDate, QDate>> parts;
    if (!from.isValid() || !to.isValid() || from > to) return parts;
    if (scale.trimmed().compare(QLatin1String("Monthly"), Qt::CaseInsensitive) != 0) {
        parts.append({from, to});
        return parts;
    }
    QDate f = from;
    while (f <= to) {
        const QDate monthEnd(f.year(), f.month(), f.daysInMonth());
        const QDate t = monthEnd < to ? monthEnd : to;
        parts.append({f, t});
        // Each part starts the day after the last one ended, so the parts neither overlap nor
        // leave a gap and no day is counted twice.
        f = t.addDays(1);
    }
    return parts;
}

// SQLite keeps such functions per connection, so this has to run on the same connection before any
// statement that uses them; running it again just replaces them. The argument counts, 2 and 14,
// have to match the calls in the SQL text.
void registerSummaryFunctions(Database& db) {
    sqlite3* h = db.handle();
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(h, "qv_round", 2, flags, nullptr, sqlRound, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "qv_summary", 14, flags, nullptr, sqlSummary, nullptr, nullptr, nullptr);
}

// Tells whether the date of a weekly line is its first day. Any other setting, blank included,
// means that it is the last day.
bool weekCommencing(Session& s) {
    const QVariant style = s.db().scalar(QStringLiteral("SELECT cfg_style FROM %1 ORDER BY _recno LIMIT 1")
                                             .arg(s.db().qualified(QStringLiteral("config"))));
    return style.toString().trimmed().compare(QLatin1String("Week Commencing"), Qt::CaseInsensitive) == 0;
}

// rep_parts is in the list although buildPeriodSummary() drops it itself: it is still there if
// that function stopped halfway.
void dropSummaries(Database& db) {
    for (const char* t : {"time_sum", "temp_sum", "rep_parts"})
        if (db.tableExists(Role::Temp, QString::fromLatin1(t))) db.dropTable(Role::Temp, QString::fromLatin1(t));
}

namespace {

// Fills time_sum with one row per timesheet line, whole weeks only, in the order of the lines.
// With managers set, the table also gets the name and manager columns, but nothing is written to
// them here.
void fillWeekly(Session& s, Role role, const Predicate& lineFilter, bool managers) {
    Database& db = s.db();
    registerSummaryFunctions(db);
    const TableDef lines = db.tableDef(QStringLiteral("time_sec"));
    TableDef def{QStringLiteral("time_sum"), lines.fields};
    def.fields << num("tim_tot", 8, 2) << FieldDef{QStringLiteral("per_end"), 'D', 8, 0} << num("cost", 12, 2)
               << num("charge", 12, 2);
    if (managers)
        for (const QString& c : managerColumns()) def.fields << FieldDef{c, 'C', c.endsWith(QLatin1String("_cd")) ? 10 : 40, 0};
    db.createTable(role, def, true);
    const QString target = Database::schema(role) + QStringLiteral(".time_sum");
    QStringList cols;
    // The line's own columns are named on both sides of the INSERT, so the added ones can follow
    // without relying on column positions.
    for (const FieldDef& f : lines.fields) cols << quoteIdent(f.name.toLower());
    const QString own = cols.join(QStringLiteral(", "));
    // Day-rated lines count their days, at day rates.
    const QString tot = QStringLiteral("CASE WHEN tim_ctype = 'Daily' THEN tim_totday ELSE qv_round(%1, 2) END")
                            .arg(dayList({}).replace(QStringLiteral(", "), QStringLiteral(" + ")));
    // The inner SELECT works out the quantity once as q, and cost and charge are both taken from
    // it: 37.5 hours at a cost rate of 20 give 750.00. per_end takes the line's date as it stands,
    // whichever end of the week it marks. The strings go in through one arg() call, so a percent
    // sign in the filter is not taken for a placeholder.
    db.exec(QStringLiteral("INSERT INTO %5 (%1, tim_tot, per_end, cost, charge) "
                           "SELECT %1, q, tim_wedate, qv_round(q * tim_cst, 2), qv_round(q * tim_chg, 2) "
                           "FROM (SELECT %1, %2 AS q FROM %3%4 ORDER BY _recno)")
                .arg(own, tot, db.qualified(QStringLiteral("time_sec")), where(lineFilter), target),
            lineFilter.params);
    db.noteWrite();
}

} // namespace

void buildWeeklySummary(Session& s, const Predicate& lineFilter) { fillWeekly(s, Role::Temp, lineFilter, false); }

// Writes the sample into the program's database instead of the temporary one, from all lines.
// Creating and filling the table share one transaction, committed only once both are done.
void buildWeeklySample(Session& s) {
    WriteTransaction tx(s.db());
    fillWeekly(s, Role::Program, {}, true);
    tx.commit();
}

// Works in two steps: temp_sum gets a row for each line and each part its week touches, then
// time_sum adds these up by class, client, project, activity, employee and part. With monthly
// parts, a week ending 3 March 2024 with 8 hours from Monday to Friday gives 32 hours to February
// and 8 to March.
void buildPeriodSummary(Session& s, const QString& scale, const QDate& from, const QDate& to,
                        const Predicate& codeFilter) {
    Database& db = s.db();
    registerSummaryFunctions(db);
    const bool wc = weekCommencing(s);
    const QList<FieldDef> head = {chr("clt_code", 5), chr("prj_code", 6), chr("act_code", 4),
                                  chr("dep_code", 4), chr("emp_code", 10), chr("tim_ccode", 1)};
    QList<FieldDef> days;
    for (const char* c : DayColumns) days << num(c, 8, 2);

    TableDef temp{QStringLiteral("temp_sum"), head + days};
    temp.fields << FieldDef{QStringLiteral("per_end"), 'D', 8, 0} << num("tim_tot", 8, 2) << num("tim_cst", 10, 2)
                << num("tim_chg", 10, 2) << num("tim_actref", 6, 0) << chr("tim_ctype", 6) << num("tim_totday", 5, 2)
                << num("cost", 10, 2) << num("charge", 10, 2);
    db.createTable(Role::Temp, temp, true);
    // Each row here is a group of temp_sum. Its rates come from the group's first row, as SQLite
    // takes plain columns from the row that gives the single MIN; a second MIN or MAX in that
    // query would undo this. Cost is summed, not recomputed: 5 hours at 10 and 5 at 20 show 10
    // hours, rate 10 and cost 150.
    TableDef sum{QStringLiteral("time_sum"), head + days};
    sum.fields << FieldDef{QStringLiteral("per_end"), 'D', 8, 0} << num("tim_cst", 10, 2) << num("tim_chg", 10, 2)
               << num("tim_actref", 6, 0) << num("tim_tot", 12, 2) << num("cost", 12, 2) << num("charge", 12, 2);
    db.createTable(Role::Temp, sum, true);

    // The parts as a small table, joined to every line whose week overlaps one.
    db.createTable(Role::Temp, TableDef{QStringLiteral("rep_parts"), {FieldDef{QStringLiteral("part_from"), 'D', 8, 0},
                                                                       FieldDef{QStringLiteral("part_to"), 'D', 8, 0}}},
                   true);
    // The dates are stored as ISO text, which sorts in date order, so the overlap test can compare
    // them directly with the dates of the lines.
    for (const auto& p : rangeParts(scale, from, to))
        db.exec(QStringLiteral("INSERT INTO temp.rep_parts (part_from, part_to) VALUES (?, ?)"),
                {p.first.toString(Qt::ISODate), p.second.toString(Qt::ISODate)});

    // Week commencing: the period date is day 1; otherwise day 7.
    const QString overlap = wc ? QStringLiteral("l.tim_wedate <= p.part_to AND l.tim_wedate >= date(p.part_from, '-6 days')")
                               : QStringLiteral("l.tim_wedate >= p.part_from AND l.tim_wedate <= date(p.part_to, '+6 days')");
    QString codes = codeFilter.sql;
    // The join keeps the weeks that touch a part: for March 2024 and week-ending dates, those from
    // 1 March to 6 April. qv_summary then counts just the days inside. per_end becomes the last
    // day of the part, which is what later brings its weeks together. A line with no hours on
    // those days still gives a row, with 0.
    const QString lineSql =
        QStringLiteral("SELECT l.clt_code, l.prj_code, l.act_code, l.dep_code, l.emp_code, l.tim_ccode, p.part_to AS per_end, "
                       "l.tim_cst, l.tim_chg, l.tim_actref, l.tim_ctype, l._recno AS line_no, p.part_to AS part_no, "
                       "qv_round(qv_summary(%1, l.tim_wedate, p.part_from, p.part_to, l.tim_ctype = 'Daily', "
                       "l.tim_hlfday, l.tim_totday, %2), 2) AS q "
                       "FROM temp.rep_parts p JOIN %3 l ON %4%5")
            .arg(wc ? 1 : 0)
            .arg(dayList(QStringLiteral("l.")), db.qualified(QStringLiteral("time_sec")), overlap,
                 codes.isEmpty() ? QString() : QStringLiteral(" WHERE ") + codes);
    // Cost and charge are rounded for each piece before they are added up, so a group's total
    // equals the sum of its rounded pieces. The sort by part and line fixes the record numbers,
    // which decide what counts as a group's first row.
    db.exec(QStringLiteral("INSERT INTO temp.temp_sum (clt_code, prj_code, act_code, dep_code, emp_code, tim_ccode, "
                           "per_end, tim_tot, tim_cst, tim_chg, tim_actref, tim_ctype, cost, charge) "
                           "SELECT clt_code, prj_code, act_code, dep_code, emp_code, tim_ccode, per_end, q, tim_cst, "
                           "tim_chg, tim_actref, tim_ctype, qv_round(q * tim_cst, 2), qv_round(q * tim_chg, 2) "
                           "FROM (%1) ORDER BY part_no, line_no")
                .arg(lineSql),
            codeFilter.params);
    // A group's department, rates and activity reference are those of its first row.
    db.exec(QStringLiteral("INSERT INTO temp.time_sum (clt_code, prj_code, act_code, dep_code, emp_code, tim_ccode, "
                           "per_end, tim_cst, tim_chg, tim_actref, tim_tot, cost, charge) "
                           "SELECT clt_code, prj_code, act_code, dep_code, emp_code, tim_ccode, per_end, tim_cst, "
                           "tim_chg, tim_actref, qv_round(t, 2), qv_round(c, 2), qv_round(g, 2) FROM ("
                           "SELECT MIN(_recno) AS first_row, clt_code, prj_code, act_code, dep_code, emp_code, tim_ccode, "
                           "per_end, tim_cst, tim_chg, tim_actref, SUM(tim_tot) AS t, SUM(cost) AS c, SUM(charge) AS g "
                           "FROM temp.temp_sum GROUP BY tim_ccode, clt_code, prj_code, act_code, emp_code, per_end) "
                           "ORDER BY per_end, tim_ccode, clt_code, prj_code, first_row"));
    db.dropTable(Role::Temp, QStringLiteral("rep_parts"));
    db.noteWrite();
}

// The columns that addManagers() fills. The ending matters: names in _cd are made 10 wide for a
// code, the others 40. A column added here stays unfilled until the INSERT in addManagers() names
// it too.
QStringList managerColumns() {
    return {QStringLiteral("dep_mgr_cd"), QStringLiteral("dep_mgr_nm"), QStringLiteral("prj_mgr_cd"),
            QStringLiteral("prj_mgr_nm"), QStringLiteral("lin_mgr_cd"), QStringLiteral("lin_mgr_nm"),
            QStringLiteral("clt_nm"),     QStringLiteral("prj_nm"),     QStringLiteral("act_nm"),
            QStringLiteral("emp_nm"),     QStringLiteral("dep_nm")};
}

// Needs time_sum to be built already and replaces it with a wider, sorted one. Codes that are
// blank or not found leave their names empty and do not lose the row, thanks to the left joins.
// prjMgr and lineMgr do not limit the table; they only shape the filter returned.
Predicate addManagers(Session& s, const QStringList& sortKey, const QString& prjMgr, const QString& lineMgr) {
    Database& db = s.db();
    const TableDef old = db.tableDef(QStringLiteral("time_sum"));
    TableDef def{QStringLiteral("time_sum_m"), old.fields};
    for (const QString& c : managerColumns()) {
        const bool code = c.endsWith(QLatin1String("_cd"));
        def.fields << FieldDef{c, 'C', code ? 10 : 40, 0};
    }
    // The joined rows go to a second table first, because the statement still reads time_sum while
    // it writes.
    db.createTable(Role::Temp, def, true);
    QStringList cols;
    // The alias is needed in the SELECT, where joined tables have columns of the same name, and is
    // stripped again for the column list of the INSERT.
    for (const FieldDef& f : old.fields) cols << QStringLiteral("t.") + quoteIdent(f.name.toLower());
    QStringList order;
    // Sort fields that the table does not have are passed over. The record number comes last, so
    // rows with equal keys keep the order in which they were built.
    for (const QString& k : sortKey)
        if (old.field(k)) order << QStringLiteral("t.") + quoteIdent(k.toLower());
    order << QStringLiteral("t._recno");

    const QString emp = db.qualified(QStringLiteral("employee"));
    // A name: the initials trimmed, a blank and the surname; the surname alone without initials.
    auto name = [](const QString& e) {
        return QStringLiteral("substr(CASE WHEN trim(%1.emp_inits) = '' THEN trim(%1.emp_lname) "
                              "ELSE trim(%1.emp_inits) || ' ' || trim(%1.emp_lname) END, 1, 40)")
            .arg(e);
    };
    // Each code is looked up once, in the first row that bears it.
    const QString sql =
        QStringLiteral(
            "WITH deps AS (SELECT c.dep_code, d.emp_code AS mgr, d.dep_title FROM (SELECT DISTINCT dep_code FROM "
            "temp.time_sum WHERE dep_code <> '') c JOIN %1 d ON d._recno = (SELECT MIN(_recno) FROM %1 WHERE dep_code = "
            "c.dep_code)), "
            "clts AS (SELECT c.clt_code, k.clt_name FROM (SELECT DISTINCT clt_code FROM temp.time_sum WHERE clt_code <> '') c "
            "JOIN %2 k ON k._recno = (SELECT MIN(_recno) FROM %2 WHERE clt_code = c.clt_code)), "
            "prjs AS (SELECT c.clt_code, c.prj_code, p.prj_desc, p.emp_code AS mgr FROM (SELECT DISTINCT clt_code, prj_code "
            "FROM temp.time_sum WHERE prj_code <> '') c JOIN %3 p ON p._recno = (SELECT MIN(_recno) FROM %3 WHERE "
            "clt_code = c.clt_code AND prj_code = c.prj_code)), "
            "acts AS (SELECT c.act_code, a.act_desc FROM (SELECT DISTINCT act_code FROM temp.time_sum WHERE act_code <> '') c "
            "JOIN %4 a ON a._recno = (SELECT MIN(_recno) FROM %4 WHERE act_code = c.act_code)), "
            "emps AS (SELECT c.emp_code, e.line_mgr, %6 AS nm FROM (SELECT DISTINCT emp_code FROM temp.time_sum WHERE "
            "emp_code <> '') c JOIN %5 e ON e._recno = (SELECT MIN(_recno) FROM %5 WHERE emp_code = c.emp_code)), "
            "names AS (SELECT e.emp_code, %6 AS nm FROM %5 e WHERE e._recno IN (SELECT MIN(_recno) FROM %5 GROUP BY "
            "emp_code)) "
            "INSERT INTO temp.time_sum_m (%7, dep_mgr_cd, dep_mgr_nm, prj_mgr_cd, prj_mgr_nm, lin_mgr_cd, lin_mgr_nm, "
            "clt_nm, prj_nm, act_nm, emp_nm, dep_nm) "
            "SELECT %8, coalesce(deps.mgr, ''), coalesce(dm.nm, ''), coalesce(prjs.mgr, ''), coalesce(pm.nm, ''), "
            "coalesce(emps.line_mgr, ''), coalesce(lm.nm, ''), coalesce(clts.clt_name, ''), coalesce(prjs.prj_desc, ''), "
            "coalesce(acts.act_desc, ''), coalesce(emps.nm, ''), coalesce(deps.dep_title, '') "
            "FROM temp.time_sum t LEFT JOIN deps ON deps.dep_code = t.dep_code "
            "LEFT JOIN names dm ON dm.emp_code = deps.mgr "
            "LEFT JOIN clts ON clts.clt_code = t.clt_code "
            "LEFT JOIN prjs ON prjs.clt_code = t.clt_code AND prjs.prj_code = t.prj_code "
            "LEFT JOIN names pm ON pm.emp_code = prjs.mgr "
            "LEFT JOIN acts ON acts.act_code = t.act_code "
            "LEFT JOIN emps ON emps.emp_code = t.emp_code "
            "LEFT JOIN names lm ON lm.emp_code = emps.line_mgr "
            "ORDER BY %9")
            .arg(db.qualified(QStringLiteral("departmt")), db.qualified(QStringLiteral("client")),
                 db.qualified(QStringLiteral("project")), db.qualified(QStringLiteral("activity")), emp, name(QStringLiteral("e")))
            .arg(QStringList(cols).replaceInStrings(QStringLiteral("t."), QString()).join(QStringLiteral(", ")),
                 cols.join(QStringLiteral(", ")), order.join(QStringLiteral(", ")));
    db.exec(sql);
    def.name = QStringLiteral("time_sum");
    // Only now, with the joined rows stored elsewhere, can time_sum be made anew with the added
    // columns.
    db.createTable(Role::Temp, def, true);
    QStringList all;
    for (const FieldDef& f : def.fields) all << quoteIdent(f.name.toLower());
    // Copying by record number carries the sorted order over into the new table.
    db.exec(QStringLiteral("INSERT INTO temp.time_sum (%1) SELECT %1 FROM temp.time_sum_m ORDER BY _recno")
                .arg(all.join(QStringLiteral(", "))));
    db.dropTable(Role::Temp, QStringLiteral("time_sum_m"));
    db.noteWrite();
    // A project manager takes precedence: if both are given, the line manager is ignored. With
    // neither, the empty filter lets all rows through.
    if (!prjMgr.isEmpty()) return Predicate::equals(QStringLiteral("prj_mgr_cd"), prjMgr);
    if (!lineMgr.isEmpty()) return Predicate::equals(QStringLiteral("lin_mgr_cd"), lineMgr);
    return {};
}

} // namespace qv
