/*
 * Asks for a period and builds the temp table rep_data, which sets planned against actual hours
 * per project. prog_sum preselects a period, runs PeriodsForm, turns the answer into the session's
 * s_date and f_date through periodRange, then calls buildProgress, which reads those dates and the
 * session's filter codes. buildProgress works in three write transactions: planned hours from the
 * activities, actual hours from the time lines, then the merge and the filter. Each stage reads
 * temp tables made by the one before, so their order matters. A missing default period or a
 * cancelled form ends the run with AbandonOperation before any table is made.
 */
#include "reports/prog_sum.h"

#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/session.h"
#include "reports/periods.h"
#include "sheets/periods.h"

#include <QApplication>
#include <QHash>
#include <QSqlQuery>

namespace qv {

namespace {

struct Period {
    QDate end;
    QString month;
};

// The period calendar in the order of its end dates.
QList<Period> calendar(Session& s) {
    // m_end is ISO text, so sorting it as text gives date order; _recno settles equal dates. Rows
    // without an end date are left out, because the callers take the period before a row as its
    // neighbour in time.
    Database& db = s.db();
    QList<Period> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT m_end, COALESCE(month, '') FROM %1 WHERE COALESCE(m_end, '') <> '' "
                                         "ORDER BY m_end, _recno").arg(db.qualified(QStringLiteral("months"))));
    while (q.next()) out.append({QDate::fromString(q.value(0).toString(), Qt::ISODate), q.value(1).toString()});
    return out;
}

FieldDef text(const char* name, int width) { return {QString::fromLatin1(name), 'C', width, 0}; }
FieldDef hours(const char* name) { return {QString::fromLatin1(name), 'N', 9, 2}; }
FieldDef sum(const char* name) { return {QString::fromLatin1(name), 'N', 12, 2}; }

// These six columns open total, actuals, tempdata and rep_data alike. ProjectColumns names them in
// the same order, and the SELECT lists that feed the inserts must follow it too.
QList<FieldDef> projectFields() {
    return {text("clt_code", 5), text("clt_name", 40), text("prj_code", 6),
            text("prj_desc", 40), text("proj_mgr", 10), text("dep_code", 4)};
}

void make(Database& db, const QString& name, QList<FieldDef> fields) {
    db.createTable(Role::Temp, TableDef{name, std::move(fields)}, true);
}

const QString ProjectColumns = QStringLiteral("clt_code, clt_name, prj_code, prj_desc, proj_mgr, dep_code");

} // namespace

// Spreads H evenly over the days a to b, both counted, and splits it against the period S to F:
// toDate for hours up to the period's end, inPeriod for those within it, after for those still to
// come. It needs a on or before b, as D would otherwise be zero or negative, and S on or before F
// for the cases to divide up properly.
PlannedShare plannedShare(double H, const QDate& a, const QDate& b, const QDate& S, const QDate& F) {
    PlannedShare p;
    const double D = double(a.daysTo(b) + 1);
    // the share of the days from F itself to b
    auto remaining = [&] { return roundTo(H * double(F.daysTo(b) + 1) / D, 2); };
    if (b <= S) {
        p.toDate = roundTo(H, 2);
    } else if (a < S && b <= F) {
        // Example: 20 hours from 1 to 10 January with S on 6 January give D = 10. Five days lie in
        // the period, so inPeriod is 10 and toDate is the full 20.
        p.toDate = roundTo(H, 2);
        p.inPeriod = roundTo(H * double(S.daysTo(b) + 1) / D, 2);
    } else if (a >= S && b <= F) {
        p.toDate = p.inPeriod = roundTo(H, 2);
    } else if (a >= S && a <= F) {   // b after F
        const double r = remaining();
        // Subtracting the rounded rest, rather than rounding a second share, keeps toDate and
        // after adding up to H. Example: 20 hours from 6 to 15 January with F on 10 January give r
        // = 20 * 6 / 10 = 12, so toDate and inPeriod are 8.
        p.toDate = p.inPeriod = roundTo(H - r, 2);
        p.after = r;
    } else if (a > F) {
        p.after = roundTo(H, 2);
    } else {   // a before S, b after F
        const double r = remaining();
        p.toDate = roundTo(H - r, 2);
        p.inPeriod = roundTo(H * double(S.daysTo(F) + 1) / D, 2);
        p.after = r;
    }
    return p;
}

// Finds the first period that ends after today and returns the one before it, the latest already
// ended. With ends of 31 January, 29 February and 31 March and today 10 March, that is February's.
// If the very first period ends after today it is returned itself; if none does, the calendar does
// not reach past today and there is no result.
std::optional<QString> defaultPeriod(Session& s) {
    const QList<Period> months = calendar(s);
    const QDate today = s.today();
    for (int i = 0; i < months.size(); ++i)
        if (months.at(i).end > today) return months.at(i > 0 ? i - 1 : i).month;
    return std::nullopt;
}

PeriodRange periodRange(Session& s, const QString& monthEnd, int periodType) {
    PeriodRange r;
    if (periodType == 2) {
        const PeriodCalendar cal = PeriodCalendar::fromConfig(s);
        // The text comes from the week list, so it must be read in the same session date format
        // that weekDates wrote it in.
        const QDate week = parseDate(monthEnd, s.dates);
        if (week.isValid() && cal.isValid()) {
            r.from = cal.weekStart(week);
            r.to = cal.weekEnd(week);
        }
    } else {
        const QList<Period> months = calendar(s);
        // Stops at the first match, so of two periods with the same name the earlier one counts.
        // The start is the day after the previous period's end. For a first period ending 31
        // January, adding a day gives 1 February, and a month back gives 1 January.
        for (int i = 0; i < months.size() && !r.to.isValid(); ++i) {
            if (months.at(i).month != monthEnd) continue;
            r.to = months.at(i).end;
            // the calendar's first period: the calendar month up to its end
            r.from = i > 0 ? months.at(i - 1).end.addDays(1) : r.to.addDays(1).addMonths(-1);
        }
    }
    if (!r.to.isValid()) {   // a text that names no period
        r.from = s.today();
        r.to = r.from.addDays(1);
    }
    // Two periods with the same end date would put the start a day past the end; the swap restores
    // the order that plannedShare and the BETWEEN below depend on.
    if (r.from > r.to) std::swap(r.from, r.to);
    return r;
}

// Needs s_date and f_date set beforehand. Both are turned into ISO text because the queries
// compare them with dates stored as text.
void buildProgress(Session& s) {
    Database& db = s.db();
    const QString S = s.s_date.toString(Qt::ISODate);
    const QString F = s.f_date.toString(Qt::ISODate);
    const QString project = db.qualified(QStringLiteral("project"));
    const QString client = db.qualified(QStringLiteral("client"));
    const QString lines = db.qualified(QStringLiteral("time_sec"));
    // These are the names of the six temp tables made below; aliases open under them are closed
    // first.
    for (const char* t : {"rep_data", "tempdata", "actuals", "period", "total", "planned"})
        if (s.hasAlias(QString::fromLatin1(t))) s.closeAlias(QString::fromLatin1(t));

    s.ui().waitWindow(QStringLiteral("Calculating planned hours"));
    {
        // each activity's share, rounded as it is added, summed per project
        QHash<QString, PlannedShare> byProject;
        // Activities lacking either date cannot be spread over days, and those with act_global set
        // are not counted.
        QSqlQuery q = db.exec(QStringLiteral("SELECT clt_code, prj_code, COALESCE(act_hours, 0), act_from, act_to FROM %1 "
                                             "WHERE COALESCE(act_from, '') <> '' AND COALESCE(act_to, '') <> '' "
                                             "AND COALESCE(act_global, 0) = 0")
                                  .arg(db.qualified(QStringLiteral("activity"))));
        while (q.next()) {
            // The null character keeps the pairs AB, C and A, BC apart, and the key is split at it
            // again when the sums are written.
            const QString key = q.value(0).toString() + QChar(0) + q.value(1).toString();
            const PlannedShare p = plannedShare(q.value(2).toDouble(), QDate::fromString(q.value(3).toString(), Qt::ISODate),
                                                QDate::fromString(q.value(4).toString(), Qt::ISODate), s.s_date, s.f_date);
            PlannedShare& sum = byProject[key];
            sum.toDate = roundTo(sum.toDate + p.toDate, 2);
            sum.inPeriod = roundTo(sum.inPeriod + p.inPeriod, 2);
            sum.after = roundTo(sum.after + p.after, 2);
        }
        // Ends the read before the transaction starts creating tables.
        q.finish();
        WriteTransaction tx(db, Role::Temp);
        make(db, QStringLiteral("planned"), {text("clt_code", 5), text("prj_code", 6), text("proj_mgr", 10),
                                             text("dep_code", 4), hours("pln_tothrs"), hours("pln_perhrs"),
                                             hours("rem_hrs")});
        // Makes one row per distinct client, project, manager and department, starting at zero
        // hours. Nulls become empty text here and in total, since the later join on manager and
        // department would not match nulls.
        db.exec(QStringLiteral("INSERT INTO temp.planned (clt_code, prj_code, proj_mgr, dep_code, pln_tothrs, pln_perhrs, "
                               "rem_hrs) SELECT DISTINCT COALESCE(clt_code, ''), COALESCE(prj_code, ''), "
                               "COALESCE(emp_code, ''), COALESCE(dep_code, ''), 0, 0, 0 FROM %1 "
                               "ORDER BY 1, 2, 3, 4").arg(project));
        for (auto it = byProject.constBegin(); it != byProject.constEnd(); ++it) {
            // The update goes by client and project alone, so a project listed under two managers
            // gets its full planned hours on both rows. Sums for a project absent from the table
            // change nothing.
            const QStringList key = it.key().split(QChar(0));
            db.exec(QStringLiteral("UPDATE temp.planned SET pln_tothrs = ?, pln_perhrs = ?, rem_hrs = ? "
                                   "WHERE clt_code = ? AND prj_code = ?"),
                    {it->toDate, it->inPeriod, it->after, key.at(0), key.at(1)});
        }
        tx.commit();
    }

    s.ui().waitWindow(QStringLiteral("Calculating actual hours"));
    {
        WriteTransaction tx(db, Role::Temp);
        // The time lines are summed before the join, so they cannot multiply project rows, and the
        // LEFT JOIN leaves projects without lines at 0. Blank dates are shut out explicitly
        // because empty text sorts before F and would pass the <= test.
        QList<FieldDef> total = projectFields();
        total << sum("total_hrs");
        make(db, QStringLiteral("total"), total);
        // every project of an existing client, its lines to the period's end summed in one pass
        db.exec(QStringLiteral("INSERT INTO temp.total (%1, total_hrs) "
                               "SELECT p.clt_code, (SELECT c.clt_name FROM %2 c WHERE c.clt_code = p.clt_code "
                               "ORDER BY c._recno LIMIT 1), p.prj_code, p.prj_desc, COALESCE(p.emp_code, ''), "
                               "COALESCE(p.dep_code, ''), ROUND(COALESCE(l.hrs, 0), 2) FROM %3 p "
                               "LEFT JOIN (SELECT clt_code, prj_code, SUM(tim_tothrs) AS hrs FROM %4 "
                               "WHERE tim_wedate <> '' AND tim_wedate <= ? GROUP BY clt_code, prj_code) l "
                               "ON l.clt_code = p.clt_code AND l.prj_code = p.prj_code "
                               "WHERE EXISTS (SELECT 1 FROM %2 c WHERE c.clt_code = p.clt_code) "
                               "ORDER BY p.clt_code, p.prj_code, p._recno")
                    .arg(ProjectColumns, client, project, lines),
                {F});
        make(db, QStringLiteral("period"), {text("clt_code", 5), text("prj_code", 6), sum("period_hrs")});
        // Grouping leaves one row per client and project, so the lookup from actuals finds a
        // single value, or none, which becomes 0.
        db.exec(QStringLiteral("INSERT INTO temp.period (clt_code, prj_code, period_hrs) "
                               "SELECT clt_code, prj_code, ROUND(SUM(tim_tothrs), 2) FROM %1 "
                               "WHERE tim_wedate BETWEEN ? AND ? GROUP BY clt_code, prj_code ORDER BY clt_code, prj_code")
                    .arg(lines),
                {S, F});
        tx.commit();
    }

    s.ui().waitWindow(QStringLiteral("Merging planned and actual hours"));
    {
        WriteTransaction tx(db, Role::Temp);
        QList<FieldDef> actuals = projectFields();
        actuals << sum("act_tothrs") << sum("act_perhrs");
        make(db, QStringLiteral("actuals"), actuals);
        db.exec(QStringLiteral("INSERT INTO temp.actuals (%1, act_tothrs, act_perhrs) "
                               "SELECT t.clt_code, t.clt_name, t.prj_code, t.prj_desc, t.proj_mgr, t.dep_code, t.total_hrs, "
                               "COALESCE((SELECT period_hrs FROM temp.period p WHERE p.clt_code = t.clt_code "
                               "AND p.prj_code = t.prj_code), 0) FROM temp.total t ORDER BY t._recno")
                    .arg(ProjectColumns));
        QList<FieldDef> merged = actuals;
        merged << hours("pln_tothrs") << hours("pln_perhrs") << hours("rem_hrs");
        make(db, QStringLiteral("tempdata"), merged);
        db.exec(QStringLiteral("INSERT INTO temp.tempdata (%1, act_tothrs, act_perhrs, pln_tothrs, pln_perhrs, rem_hrs) "
                               "SELECT a.clt_code, a.clt_name, a.prj_code, a.prj_desc, a.proj_mgr, a.dep_code, a.act_tothrs, "
                               "a.act_perhrs, COALESCE(p.pln_tothrs, 0), COALESCE(p.pln_perhrs, 0), COALESCE(p.rem_hrs, 0) "
                               "FROM temp.actuals a LEFT JOIN temp.planned p ON p.clt_code = a.clt_code "
                               "AND p.prj_code = a.prj_code AND p.proj_mgr = a.proj_mgr AND p.dep_code = a.dep_code "
                               "ORDER BY a.clt_code, a.clt_name, a._recno")
                    .arg(ProjectColumns));

        // the first code given narrows the rows
        QString column, code;
        // One filter at most applies: department goes before client, client before project,
        // project before manager. With no code given, FilterName stays empty and all rows pass.
        s.FilterName.clear();
        if (!s.mdepcode.isEmpty()) {
            column = QStringLiteral("dep_code");
            code = s.mdepcode;
            s.FilterName = QStringLiteral("Filtered for Department Code = ") + code;
        } else if (!s.mcltcode.isEmpty()) {
            column = QStringLiteral("clt_code");
            code = s.mcltcode;
            s.FilterName = QStringLiteral("Filtered for Client Code = ") + code;
        } else if (!s.mprjcode.isEmpty()) {
            column = QStringLiteral("prj_code");
            code = s.mprjcode;
            s.FilterName = QStringLiteral("Filtered for Project Code = ") + code;
        } else if (!s.mprjmgr.isEmpty()) {
            column = QStringLiteral("proj_mgr");
            code = s.mprjmgr;
            QSqlQuery m = db.exec(QStringLiteral("SELECT TRIM(COALESCE(emp_inits, '')) || ' ' || TRIM(COALESCE(emp_lname, '')) "
                                                 "FROM %1 WHERE emp_code = ? ORDER BY _recno LIMIT 1")
                                      .arg(db.qualified(QStringLiteral("employee"))),
                                  {code});
            // An unknown manager code changes just the caption; the rows are still filtered by it.
            s.FilterName = QStringLiteral("Filtered for Project Manager = ") +
                           (m.next() ? m.value(0).toString() : QStringLiteral("Not found!!"));
        }
        QList<FieldDef> result = merged;
        make(db, QStringLiteral("rep_data"), result);
        // Without a filter the condition is the constant 1 and no value is bound; with one, the
        // single placeholder takes the code. Only the column is trimmed, so a code with trailing
        // blanks would match nothing.
        const QString where = column.isEmpty() ? QStringLiteral("1") : QStringLiteral("RTRIM(%1) = ?").arg(column);
        db.exec(QStringLiteral("INSERT INTO temp.rep_data (%1, act_tothrs, act_perhrs, pln_tothrs, pln_perhrs, rem_hrs) "
                               "SELECT %1, act_tothrs, act_perhrs, pln_tothrs, pln_perhrs, rem_hrs FROM temp.tempdata "
                               "WHERE %2 ORDER BY _recno")
                    .arg(ProjectColumns, where),
                column.isEmpty() ? QVariantList{} : QVariantList{code});
        tx.commit();
    }
    s.ui().clearWait();
}

QString prog_sum(Session& s) {
    s.s_date = s.f_date = s.today();
    s.nPeriodType = 1;
    s.cMonthEnd.clear();
    s.FilterName.clear();
    const std::optional<QString> latest = defaultPeriod(s);
    if (!latest) {
        s.ui().messageBox(QStringLiteral("The last period could not be found.\nPlease check your period calendar"),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Period end not found"));
        throw AbandonOperation();
    }
    // Must be set before the form is built, as its constructor selects the month found here.
    s.cMonthEnd = *latest;
    PeriodsForm form(s, {}, QApplication::activeWindow());
    s.ui().execDialog(form);
    // Cancel leaves this empty; giving up here keeps the tables of an earlier run untouched.
    if (s.cMonthEnd.isEmpty()) throw AbandonOperation();
    const PeriodRange r = periodRange(s, s.cMonthEnd, s.nPeriodType);
    s.s_date = r.from;
    s.f_date = r.to;
    buildProgress(s);
    return QStringLiteral("rep_data");
}

} // namespace qv
