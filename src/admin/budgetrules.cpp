/*
 * Works out the next month row of a project and sums its month rows into the project row. Adding a
 * row derives sequence and month from the rows already in proj_sec and then appends through the
 * alias; the roll-up reads the table with one aggregate query and writes to the project alias's
 * current row, so the caller must position that alias first.
 */
#include "admin/budgetrules.h"

#include "platform/session.h"

#include <QSqlQuery>

namespace qv {

NewMonth nextBudgetMonth(Session& s, const QString& clt, const QString& prj, const QDate& today) {
    Database& db = s.db();
    const QString t = db.qualified(QStringLiteral("proj_sec"));
    NewMonth m;
    m.seq = int(db.scalar(QStringLiteral("SELECT COALESCE(MAX(bud_seq), 0) FROM %1 WHERE clt_code = ? AND prj_code = ?").arg(t),
                          {clt, prj})
                    .toLongLong()) + 1;
    // A sequence of 1 means the project has no row numbered above 0, so there is no earlier
    // numbered month to follow.
    if (m.seq == 1) {
        m.year = today.year();
        m.month = today.month();
        return m;
    }
    // The year is cast so that it groups and sorts as a number. With rows for 2023/12 and 2024/3
    // this returns 2024 and 3, giving 2024/4; a latest month of 2024/12 gives 2025/1.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CAST(bud_year AS INTEGER) AS y, MAX(bud_month) FROM %1 WHERE clt_code = ? "
                                         "AND prj_code = ? GROUP BY y ORDER BY y DESC LIMIT 1").arg(t),
                          {clt, prj});
    const int y = q.next() ? q.value(0).toInt() : today.year();
    // Without a result, the month before today's is used so that the step below lands on today's:
    // in January 0 becomes 1.
    const int last = q.isValid() ? q.value(1).toInt() : today.month() - 1;
    m.year = last >= 12 ? y + 1 : y;
    m.month = last >= 12 ? 1 : last + 1;
    return m;
}

qint64 addBudgetRow(Session& s, const QString& clt, const QString& prj) {
    const NewMonth m = nextBudgetMonth(s, clt, prj, s.today());
    Alias& months = s.alias(QStringLiteral("proj_sec"));
    return months.append({{QStringLiteral("clt_code"), clt},
                          {QStringLiteral("prj_code"), prj},
                          {QStringLiteral("bud_seq"), m.seq},
                          {QStringLiteral("bud_year"), QStringLiteral("%1").arg(m.year, 4, 10, QLatin1Char('0'))},
                          {QStringLiteral("bud_month"), m.month}});
}

void rollUpBudget(Session& s, Alias& project, BudgetMode mode) {
    if (mode == BudgetMode::Summary || project.eof() || project.recno() <= 0) return;
    Database& db = s.db();
    // The four columns are read by position below, so both lists must keep the order budget, time,
    // expenses, invoiced.
    const QString sums = mode == BudgetMode::Charging
                             ? QStringLiteral("SUM(bud_budget), SUM(bud_timval), SUM(bud_expval), SUM(bud_invoic)")
                             : QStringLiteral("SUM(bud_cst), SUM(bud_timcst), SUM(bud_expval), SUM(bud_invoic)");
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE clt_code = ? AND prj_code = ?")
                              .arg(sums, db.qualified(QStringLiteral("proj_sec"))),
                          {project.text(QStringLiteral("clt_code")), project.text(QStringLiteral("prj_code"))});
    // An aggregate without GROUP BY yields one row even when no months match; its NULL sums read
    // as 0, so the project's totals are then set to zero.
    q.next();
    const double budget = q.value(0).toDouble(), time = q.value(1).toDouble(), exps = q.value(2).toDouble(),
                 invoiced = q.value(3).toDouble();
    // With a budget of 1000, time of 600 and expenses of 150, the total is 750 and the variance
    // 250; overspending makes the variance negative.
    const double total = time + exps;
    if (mode == BudgetMode::Charging)
        project.replace({{QStringLiteral("prj_budval"), budget},
                         {QStringLiteral("prj_timval"), time},
                         {QStringLiteral("prj_expval"), exps},
                         {QStringLiteral("prj_invtd"), invoiced},
                         {QStringLiteral("prj_totval"), total},
                         {QStringLiteral("prj_varn"), budget - total}});
    else
        project.replace({{QStringLiteral("prj_budcst"), budget},
                         {QStringLiteral("prj_timcst"), time},
                         {QStringLiteral("prj_expval"), exps},
                         {QStringLiteral("prj_invtd"), invoiced},
                         {QStringLiteral("prj_totcst"), total},
                         {QStringLiteral("prj_cvar"), budget - total}});
}

} // namespace qv
