/*
 * Recalculates the actual hours, values and costs of the projects in view from their chargeable
 * time and expense lines. The figures pass through three temporary tables: the chosen project
 * keys, sums by month, and totals by project. The months in proj_sec are filled from the sums, and
 * the project rows then get their totals from those months, so the steps depend on their order.
 * The database work shares one write transaction that commits last, and afterwards the session's
 * project and month aliases are positioned again.
 */
#include "admin/act_updt.h"

#include "platform/session.h"
#include "screens/budgets.h"

#include <QSqlQuery>

namespace qv {

namespace {

// A week's day columns in order, day 1 to day 7.
const char* const Days[] = {"tim_mon", "tim_tue", "tim_wed", "tim_thu", "tim_fri", "tim_sat", "tim_sun"};

} // namespace

// The caller's session must have the project and proj_sec aliases, while config is optional. The
// current filter of project decides which projects are updated. An empty status function is
// allowed; otherwise it gets a text per project and an empty text at the end, also after a
// failure.
void act_updt(Session& s, const std::function<void(const QString&)>& status) {
    Database& db = s.db();
    Alias& project = s.alias(QStringLiteral("project"));
    // Zero stands for no current row, and the end of the function uses it to choose between
    // returning to the row and refreshing.
    const qint64 projectRow = project.eof() ? 0 : project.recno();
    const QString style = s.hasAlias(QStringLiteral("config"))
                              ? s.alias(QStringLiteral("config")).text(QStringLiteral("cfg_style")).trimmed()
                              : QString();
    // Decides what tim_wedate means: the last day of the week with this style, the first day with
    // any other. Without a config alias the style is empty, so the date is taken as the first day.
    const bool weekEnding = style == QLatin1String("Week Ending");

    const QString prj = db.qualified(project.table());
    const QString months = db.qualified(QStringLiteral("proj_sec"));
    const QString lines = db.qualified(QStringLiteral("time_sec"));
    const QString exps = db.qualified(QStringLiteral("expn_sec"));
    const Predicate& view = project.filter();
    const QString mark(QChar(5));
    try {
        WriteTransaction tx(db);
        // the projects to refill: those in view, placeholder codes left out
        const TableDef upd{QStringLiteral("upd_prj"),
                           {{QStringLiteral("clt_code"), 'C', 5, 0}, {QStringLiteral("prj_code"), 'C', 6, 0}}};
        db.createTable(Role::Temp, upd, true);
        const QString u = db.qualified(QStringLiteral("upd_prj"));
        // The view's condition is put in brackets so that an OR inside it cannot bypass the two
        // code tests. Its parameters follow the two marks, in the order of the question marks.
        // COALESCE lets a null code pass the tests, where a plain comparison with null would drop
        // the row.
        db.exec(QStringLiteral("INSERT INTO %1 (clt_code, prj_code) SELECT clt_code, prj_code FROM %2 WHERE "
                               "substr(COALESCE(clt_code, ''), 1, 1) <> ? AND substr(COALESCE(prj_code, ''), 1, 1) <> ?%3 "
                               "ORDER BY _recno")
                    .arg(u, prj, view.isEmpty() ? QString() : QStringLiteral(" AND (") + view.sql + QLatin1Char(')')),
                QVariantList{mark, mark} + view.params);
        // The keys are looked up by the time and expense joins and by the EXISTS tests on the
        // months, so the index spares a scan of the list for each row.
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.upd_prj_key ON upd_prj (clt_code, prj_code)"));

        // hours of each chargeable line split at the month boundary: k days of the
        // week fall in the month of its first day F, the rest in the next month
        const QString first = weekEnding ? QStringLiteral("date(t.tim_wedate, '-6 days')") : QStringLiteral("date(t.tim_wedate)");
        // Builds two sums over the day columns: inA takes the first k days, all takes the seven.
        // For a week ending 2024-03-02 the first day is 2024-02-25 and k is 5, so days 1 to 5
        // count for February and the other two for March. Null days count as 0.
        QStringList inA, all;
        for (int i = 0; i < 7; ++i) {
            inA << QStringLiteral("CASE WHEN k > %1 THEN COALESCE(%2, 0) ELSE 0 END").arg(i).arg(QLatin1String(Days[i]));
            all << QStringLiteral("COALESCE(%1, 0)").arg(QLatin1String(Days[i]));
        }
        // Time and expenses are added as separate rows, with zeros in the columns of the other
        // kind. A month can therefore have two rows here, and they are merged when the months are
        // filled.
        const TableDef sums{QStringLiteral("upd_sum"),
                            {{QStringLiteral("clt_code"), 'C', 5, 0},
                             {QStringLiteral("prj_code"), 'C', 6, 0},
                             {QStringLiteral("bud_year"), 'C', 4, 0},
                             {QStringLiteral("bud_month"), 'N', 2, 0},
                             {QStringLiteral("hrs"), 'N', 18, 5},
                             {QStringLiteral("val"), 'N', 18, 5},
                             {QStringLiteral("cst"), 'N', 18, 5},
                             {QStringLiteral("expval"), 'N', 18, 5}}};
        db.createTable(Role::Temp, sums, true);
        const QString sm = db.qualified(QStringLiteral("upd_sum"));
        // The stages find the first day f, the days k left in its month, the last day l, and the
        // hours ha of the first part. A week with k of 7 or more gives one row; a smaller k adds a
        // second row for the month of l with tot - ha hours. That row appears even with 0 hours,
        // so the month is still created. Hours are multiplied by the line's own tim_chg and
        // tim_cst.
        db.exec(QStringLiteral(
                    "WITH w AS (SELECT t.clt_code, t.prj_code, %1 AS f, %2 AS tot, COALESCE(t.tim_chg, 0) AS chg, "
                    "COALESCE(t.tim_cst, 0) AS cst, t.tim_mon, t.tim_tue, t.tim_wed, t.tim_thu, t.tim_fri, t.tim_sat, "
                    "t.tim_sun FROM %3 t JOIN %4 u ON u.clt_code = t.clt_code AND u.prj_code = t.prj_code "
                    "WHERE t.tim_ccode = 'C' AND COALESCE(t.tim_wedate, '') <> ''), "
                    "d AS (SELECT *, CAST(julianday(date(f, 'start of month', '+1 month')) - julianday(f) AS INTEGER) AS k, "
                    "date(f, '+6 days') AS l FROM w), "
                    "h AS (SELECT clt_code, prj_code, f, l, k, chg, cst, tot, %5 AS ha FROM d), "
                    "b AS (SELECT clt_code, prj_code, strftime('%Y', f) AS y, CAST(strftime('%m', f) AS INTEGER) AS m, "
                    "ha AS hrs, chg, cst FROM h "
                    "UNION ALL SELECT clt_code, prj_code, strftime('%Y', l), CAST(strftime('%m', l) AS INTEGER), "
                    "tot - ha, chg, cst FROM h WHERE k < 7) "
                    "INSERT INTO %6 (clt_code, prj_code, bud_year, bud_month, hrs, val, cst, expval) "
                    "SELECT clt_code, prj_code, y, m, SUM(hrs), SUM(hrs * chg), SUM(hrs * cst), 0 FROM b "
                    "GROUP BY clt_code, prj_code, y, m")
                    .arg(first, all.join(QStringLiteral(" + ")), lines, u, inA.join(QStringLiteral(" + ")), sm));
        // An expense counts in full in the month of exp_medate, without a split, at exp_total less
        // exp_vata. The 3 and 4 in GROUP BY are result columns, the year and the month. Lines
        // without a date are left out, as for time.
        db.exec(QStringLiteral(
                    "INSERT INTO %1 (clt_code, prj_code, bud_year, bud_month, hrs, val, cst, expval) "
                    "SELECT e.clt_code, e.prj_code, strftime('%Y', e.exp_medate), CAST(strftime('%m', e.exp_medate) AS INTEGER), "
                    "0, 0, 0, SUM(COALESCE(e.exp_total, 0) - COALESCE(e.exp_vata, 0)) FROM %2 e JOIN %3 u ON "
                    "u.clt_code = e.clt_code AND u.prj_code = e.prj_code WHERE e.exp_ccode = 'C' AND "
                    "COALESCE(e.exp_medate, '') <> '' GROUP BY e.clt_code, e.prj_code, 3, 4")
                    .arg(sm, exps, u));

        // missing months made with sequence 0
        db.exec(QStringLiteral("INSERT INTO %1 (clt_code, prj_code, bud_seq, bud_year, bud_month, bud_budget, bud_cst, "
                               "bud_budhrs, bud_acthrs, bud_timval, bud_expval, bud_totval, bud_varn, bud_timcst, "
                               "bud_totcst, bud_cvar, bud_invoic, bud_cos) "
                               "SELECT DISTINCT s.clt_code, s.prj_code, 0, s.bud_year, s.bud_month, 0, 0, 0, 0, 0, 0, 0, "
                               "0, 0, 0, 0, 0, 0 FROM %2 s WHERE NOT EXISTS (SELECT 1 FROM %1 p WHERE p.clt_code = "
                               "s.clt_code AND p.prj_code = s.prj_code AND p.bud_year = s.bud_year AND p.bud_month = "
                               "s.bud_month)")
                    .arg(months, sm));

        // the refilled projects' months cleared, then each month's sums booked into its
        // first row in the first index order
        db.exec(QStringLiteral("UPDATE %1 SET bud_acthrs = 0, bud_timval = 0, bud_expval = 0, bud_totval = 0, "
                               "bud_varn = 0, bud_timcst = 0, bud_totcst = 0, bud_cvar = 0 WHERE EXISTS (SELECT 1 FROM "
                               "%2 u WHERE u.clt_code = %1.clt_code AND u.prj_code = %1.prj_code)")
                    .arg(months, u));
        // Merges the time and expense rows of a month, then picks the month row with the lowest
        // bud_seq, and the lowest _recno among equals. Further rows for the same month keep the
        // zeros set just before, so nothing is counted twice. The missing months must exist by
        // now, or their sums would find no target. Rounding comes after the summing, so small
        // fractions are not lost line by line.
        db.exec(QStringLiteral(
                    "WITH g AS (SELECT clt_code, prj_code, bud_year, bud_month, SUM(hrs) AS hrs, SUM(val) AS val, "
                    "SUM(cst) AS cst, SUM(expval) AS expval FROM %2 GROUP BY 1, 2, 3, 4), "
                    "t AS (SELECT g.*, (SELECT p._recno FROM %1 p WHERE p.clt_code = g.clt_code AND p.prj_code = "
                    "g.prj_code AND p.bud_year = g.bud_year AND p.bud_month = g.bud_month ORDER BY p.bud_seq, p._recno "
                    "LIMIT 1) AS target FROM g) "
                    "UPDATE %1 SET bud_acthrs = ROUND(t.hrs, 2), bud_timval = ROUND(t.val, 2), bud_timcst = ROUND(t.cst, 2), "
                    "bud_expval = ROUND(t.expval, 2) FROM t WHERE %1._recno = t.target")
                    .arg(months, sm));
        // Covers all months of the chosen projects, also those without actuals: a budget of 1,000
        // and no time or expenses gives bud_varn -1,000. The variances repeat the addition instead
        // of using bud_totval, because the expressions in one UPDATE see the values from before
        // it. A null budget counts as 0.
        db.exec(QStringLiteral("UPDATE %1 SET bud_totval = ROUND(bud_timval + bud_expval, 2), "
                               "bud_totcst = ROUND(bud_timcst + bud_expval, 2), "
                               "bud_varn = ROUND(bud_timval + bud_expval - COALESCE(bud_budget, 0), 2), "
                               "bud_cvar = ROUND(bud_timcst + bud_expval - COALESCE(bud_cst, 0), 2) WHERE EXISTS "
                               "(SELECT 1 FROM %2 u WHERE u.clt_code = %1.clt_code AND u.prj_code = %1.prj_code)")
                    .arg(months, u));

        // each project's totals summed in one pass, then written project by project
        // with its status text, so the status bar follows the update
        const TableDef tots{QStringLiteral("upd_tot"),
                            {{QStringLiteral("clt_code"), 'C', 5, 0},
                             {QStringLiteral("prj_code"), 'C', 6, 0},
                             {QStringLiteral("tv"), 'N', 18, 2},
                             {QStringLiteral("ev"), 'N', 18, 2},
                             {QStringLiteral("tt"), 'N', 18, 2},
                             {QStringLiteral("tc"), 'N', 18, 2},
                             {QStringLiteral("toc"), 'N', 18, 2},
                             {QStringLiteral("ah"), 'N', 18, 2}}};
        db.createTable(Role::Temp, tots, true);
        const QString tt = db.qualified(QStringLiteral("upd_tot"));
        // The LEFT JOIN keeps projects that have no months, and their totals become 0, which
        // clears old figures in the project row. Grouping by rowid keeps one row per listed
        // project in the order of the list.
        db.exec(QStringLiteral(
                    "INSERT INTO %1 (clt_code, prj_code, tv, ev, tt, tc, toc, ah) SELECT u.clt_code, u.prj_code, "
                    "ROUND(COALESCE(SUM(m.bud_timval), 0), 2), ROUND(COALESCE(SUM(m.bud_expval), 0), 2), "
                    "ROUND(COALESCE(SUM(m.bud_totval), 0), 2), ROUND(COALESCE(SUM(m.bud_timcst), 0), 2), "
                    "ROUND(COALESCE(SUM(m.bud_totcst), 0), 2), ROUND(COALESCE(SUM(m.bud_acthrs), 0), 2) FROM %2 u "
                    "LEFT JOIN %3 m ON m.clt_code = u.clt_code AND m.prj_code = u.prj_code "
                    "GROUP BY u.rowid ORDER BY u.rowid")
                    .arg(tt, u, months));
        QSqlQuery q = db.exec(QStringLiteral("SELECT clt_code, prj_code, tv, ev, tt, tc, toc, ah FROM %1 ORDER BY rowid").arg(tt));
        // The variances here are budget less actual: a prj_budval of 1,000 and a total of 1,200
        // give prj_varn -200. The row is found by its two codes, so project rows sharing both
        // codes get the same figures.
        const QString write = QStringLiteral(
                                  "UPDATE %1 SET prj_timval = ?, prj_expval = ?, prj_totval = ?, prj_timcst = ?, "
                                  "prj_totcst = ?, prj_acthrs = ?, prj_varn = ROUND(COALESCE(prj_budval, 0) - ?, 2), "
                                  "prj_cvar = ROUND(COALESCE(prj_budcst, 0) - ?, 2) WHERE clt_code = ? AND prj_code = ?")
                                  .arg(prj);
        while (q.next()) {
            // The codes stay untrimmed for the WHERE clause and are trimmed for the status text
            // alone.
            const QString clt = q.value(0).toString(), code = q.value(1).toString();
            if (status)
                status(QStringLiteral("Updating actuals for client ") + clt.trimmed() + QStringLiteral(" project ") +
                       code.trimmed());
            // Columns 4 and 6, the total value and total cost, are bound twice: once to be stored
            // and once for the variance. The order must follow the question marks in write.
            db.exec(write, {q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(7), q.value(4),
                            q.value(6), clt, code});
        }
        // SQLite will not drop a table that a statement is still reading, so the loop above has to
        // run to its end first. The drops come before the commit and belong to the same
        // transaction.
        db.dropTable(Role::Temp, QStringLiteral("upd_tot"));
        db.dropTable(Role::Temp, QStringLiteral("upd_sum"));
        db.dropTable(Role::Temp, QStringLiteral("upd_prj"));
        tx.commit();
    } catch (...) {
        if (status) status({});   // no project's text left standing after a failure
        // The error goes on to the caller, so the alias positioning below is skipped after a
        // failure.
        throw;
    }
    if (status) status({});
    // The rows were changed by SQL and not through the alias, so project is put back on the row it
    // had at the start, or refreshed if it had none.
    if (projectRow > 0) project.go(projectRow);
    else project.refresh();
    Alias& m = s.alias(QStringLiteral("proj_sec"));
    // The month filter is given the project alias, so project must be back in position first. The
    // months then start at their first row.
    Budgets::filterMonths(project, m);
    m.goTop();
}

} // namespace qv
