/*
 * Spreads the change in planned hours of the allocations over the months they cover and renews the
 * project totals. In one transaction it reads the allocations whose hours differ from those last
 * spread, sums their shares by client, project and month in memory, adds these to proj_sec, marks
 * the allocations as spread and recomputes the totals in project. The totals must come after the
 * month updates, since they are summed from those rows. The aliases project and actstaff are
 * repositioned once the data is committed.
 */
#include "admin/commit.h"

#include "platform/session.h"

#include <QDate>
#include <QMap>
#include <QSqlQuery>
#include <tuple>

namespace qv {

namespace {

struct Month {
    QString clt, prj;
    int year = 0, month = 0;
    bool operator<(const Month& o) const {
        return std::tie(clt, prj, year, month) < std::tie(o.clt, o.prj, o.year, o.month);
    }
};

struct Share {
    double hours = 0, charge = 0, cost = 0;
};

QDate monthStart(const QDate& d) { return QDate(d.year(), d.month(), 1); }

} // namespace

void commit(Session& s) {
    Database& db = s.db();
    Alias& project = s.alias(QStringLiteral("project"));
    Alias& staff = s.alias(QStringLiteral("actstaff"));
    // Kept as a number because the rows are changed through SQL behind the alias; 0 means it stood
    // at the end.
    const qint64 projectRow = project.eof() ? 0 : project.recno();
    staff.clearFilter();

    const QString alloc = db.qualified(QStringLiteral("actstaff"));
    const QString months = db.qualified(QStringLiteral("proj_sec"));
    const TableDef& monthDef = s.alias(QStringLiteral("proj_sec")).def();
    {
        WriteTransaction tx(db);
        // emp_old_hr holds the hours already spread, so only the difference is taken: 40 now
        // against 30 before spreads 10, and 20 against 30 takes 10 back.
        QSqlQuery q = db.exec(QStringLiteral("SELECT _recno, clt_code, prj_code, emp_from, emp_to, COALESCE(emp_hours, 0), "
                                             "COALESCE(emp_old_hr, 0), COALESCE(emp_chg, 0), COALESCE(emp_cost, 0) FROM %1 "
                                             "WHERE COALESCE(emp_hours, 0) <> COALESCE(emp_old_hr, 0) "
                                             "AND COALESCE(emp_from, '') <> '' AND COALESCE(emp_to, '') <> ''")
                                  .arg(alloc));
        struct Visit {
            qint64 recno;
            QString clt, prj;
            QDate from, to;
            double change, chg, cost;
            bool swapped;
        };
        QList<Visit> visits;
        while (q.next()) {
            Visit v{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                    QDate::fromString(q.value(3).toString(), Qt::ISODate), QDate::fromString(q.value(4).toString(), Qt::ISODate),
                    q.value(5).toDouble() - q.value(6).toDouble(), q.value(7).toDouble(), q.value(8).toDouble(), false};
            // An allocation with an unreadable date is left out of visits, so its emp_old_hr stays
            // and the difference remains pending.
            if (!v.from.isValid() || !v.to.isValid()) continue;
            if (v.from > v.to) {
                std::swap(v.from, v.to);
                v.swapped = true;
            }
            visits.append(v);
        }

        QMap<Month, Share> shares;   // every month from the first to the last, spread or not
        for (const Visit& v : visits) {
            // Merely naming the key creates a zero share, so a month row comes to exist even where
            // no hours fall: 20 January to 1 March creates March, although the last day is not
            // counted.
            for (QDate m = monthStart(v.from); m <= v.to; m = m.addMonths(1)) shares[{v.clt, v.prj, m.year(), m.month()}];
            const qint64 days = v.from.daysTo(v.to);
            // Equal dates give 0 days, and the next line would divide by zero.
            if (days <= 0) continue;
            const double daily = v.change / double(days);
            // the walked days: from the first day up to the day before the last
            for (QDate m = monthStart(v.from); m < v.to; m = m.addMonths(1)) {
                const QDate start = std::max(m, v.from);
                const QDate end = std::min(m.addMonths(1), v.to);   // exclusive
                // Ten hours from 30 January to 4 February are 5 days of 2 hours: January takes the
                // 30th and 31st, so 4 hours, and February the 1st to the 3rd, so 6.
                const double hours = daily * double(start.daysTo(end));
                Share& sh = shares[{v.clt, v.prj, m.year(), m.month()}];
                sh.hours += hours;
                sh.charge += hours * v.chg;
                sh.cost += hours * v.cost;
            }
        }

        const FieldDef* fHours = monthDef.field(QStringLiteral("bud_budhrs"));
        const FieldDef* fBudget = monthDef.field(QStringLiteral("bud_budget"));
        const FieldDef* fCost = monthDef.field(QStringLiteral("bud_cst"));
        for (auto it = shares.cbegin(); it != shares.cend(); ++it) {
            const Month& m = it.key();
            // The year is compared and stored as four-digit text, so it is padded with zeros.
            const QString year = QStringLiteral("%1").arg(m.year, 4, 10, QLatin1Char('0'));
            // the month's first row in the first index order takes the share
            QSqlQuery row = db.exec(QStringLiteral("SELECT _recno, COALESCE(bud_budhrs, 0), COALESCE(bud_budget, 0), "
                                                   "COALESCE(bud_cst, 0) FROM %1 WHERE clt_code = ? AND prj_code = ? AND "
                                                   "bud_year = ? AND bud_month = ? ORDER BY clt_code, prj_code, bud_seq, "
                                                   "_recno LIMIT 1").arg(months),
                                    {m.clt, m.prj, year, m.month});
            if (!row.next()) {
                db.exec(QStringLiteral("INSERT INTO %1 (clt_code, prj_code, bud_seq, bud_year, bud_month, bud_budget, "
                                       "bud_cst, bud_budhrs, bud_acthrs, bud_timval, bud_expval, bud_totval, bud_varn, "
                                       "bud_timcst, bud_totcst, bud_cvar, bud_invoic, bud_cos) "
                                       "VALUES (?, ?, 0, ?, ?, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)").arg(months),
                        {m.clt, m.prj, year, m.month, 0.0});
                // Reads the new row back by its number with zeros as old values, so the update
                // below treats new and existing months alike.
                row = db.exec(QStringLiteral("SELECT _recno, 0, 0, 0 FROM %1 WHERE _recno = last_insert_rowid()").arg(months));
                row.next();
            }
            const Share& sh = it.value();
            if (sh.hours == 0 && sh.charge == 0 && sh.cost == 0) continue;
            db.exec(QStringLiteral("UPDATE %1 SET bud_budhrs = ?, bud_budget = ?, bud_cst = ? WHERE _recno = ?").arg(months),
                    {fHours->toStored(row.value(1).toDouble() + sh.hours),
                     fBudget->toStored(row.value(2).toDouble() + sh.charge),
                     fCost->toStored(row.value(3).toDouble() + sh.cost), row.value(0)});
        }

        // Marks each listed allocation as spread in the same transaction, so a failure cannot
        // leave hours spread but unmarked. Dates found in reverse are stored in order.
        for (const Visit& v : visits) {
            if (v.swapped)
                db.exec(QStringLiteral("UPDATE %1 SET emp_from = ?, emp_to = ?, emp_old_hr = emp_hours WHERE _recno = ?")
                            .arg(alloc),
                        {v.from.toString(Qt::ISODate), v.to.toString(Qt::ISODate), v.recno});
            else
                db.exec(QStringLiteral("UPDATE %1 SET emp_old_hr = emp_hours WHERE _recno = ?").arg(alloc), {v.recno});
        }

        // the totals of the projects in view, from all of each project's month rows
        const Predicate& view = project.filter();
        // The project filter's condition and parameters limit the update; an empty filter updates
        // every project. A project without month rows gets 0 through COALESCE.
        db.exec(QStringLiteral("UPDATE %1 SET "
                               "prj_budhrs = (SELECT ROUND(COALESCE(SUM(m.bud_budhrs), 0), 2) FROM %2 m WHERE m.clt_code = %1.clt_code AND m.prj_code = %1.prj_code), "
                               "prj_btcst = (SELECT ROUND(COALESCE(SUM(m.bud_budget), 0), 2) FROM %2 m WHERE m.clt_code = %1.clt_code AND m.prj_code = %1.prj_code), "
                               "prj_budcst = (SELECT ROUND(COALESCE(SUM(m.bud_cst), 0), 2) FROM %2 m WHERE m.clt_code = %1.clt_code AND m.prj_code = %1.prj_code)%3")
                    .arg(db.qualified(project.table()), months,
                         view.isEmpty() ? QString() : QStringLiteral(" WHERE ") + view.sql),
                view.params);
        tx.commit();
    }
    // Done after the commit so that the alias reads the new totals; from the end of the table
    // there is no row to return to.
    if (projectRow > 0) project.go(projectRow);
    else project.refresh();
    staff.goTop();
}

} // namespace qv
