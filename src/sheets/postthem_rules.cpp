/*
 * Fills the temporary tables behind the authorisation list and the sheet view, and reads and
 * writes a sheet's authorised status. That status is tim_complt in time_pri: a trimmed "C" means
 * authorised, and the list query, storedAuthorised and writeSheetStatus all rely on it. The two
 * builders write in a transaction on the temporary store, whereas a status change needs the
 * header's record lock and runs in a transaction under it.
 */
#include "sheets/postthem_rules.h"

#include "platform/session.h"
#include "sheets/timesheet_rules.h"

namespace qv {

namespace {

const QString PostList = QStringLiteral("postlist");
const QString ViewList = QStringLiteral("viewlist");

QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

} // namespace

// The bound is exclusive. If today is the 15th, Week Ending gives the 8th, so a week that ended on
// the 7th is listed and one that ended on the 8th is not yet; Week Commencing lists weeks that
// began by the 14th.
QDate authorisationHorizon(PeriodStyle style, const QDate& today) {
    return style == PeriodStyle::WeekEnding ? today.addDays(-7) : today;
}

// "J R" and " Smith " give "JR Smith". The list query builds full_name by the same rule in SQL, so
// change both together.
QString authorisationName(const QString& inits, const QString& surname) {
    QString i = inits;
    i.remove(QLatin1Char(' '));
    return i + QLatin1Char(' ') + surname.trimmed();
}

int buildPostlist(Session& s, const PeriodCalendar& cal) {
    Database& db = s.db();
    // The table is about to be created again, so no alias may still be open on it.
    if (s.hasAlias(PostList)) s.closeAlias(PostList);
    TableDef def;
    def.name = PostList;
    def.fields = {{QStringLiteral("emp_code"), 'C', 10, 0},   {QStringLiteral("full_name"), 'C', 40, 0},
                  {QStringLiteral("tim_wedate"), 'D', 8, 0},  {QStringLiteral("tim_tothrs"), 'N', 7, 2},
                  {QStringLiteral("tim_exists"), 'L', 1, 0},  {QStringLiteral("tim_posted"), 'L', 1, 0}};
    db.createTable(Role::Temp, def, true);
    const QDate horizon = authorisationHorizon(cal.style(), s.today());
    // This test cannot be left to the query: its recursion always yields the first period and
    // compares only the later ones with the horizon.
    if (!cal.isValid() || cal.first() >= horizon) return 0;
    // the periods, the manager's staff and each pair's first header in one query: one
    // keyed look-up of the header per member and period
    const QString days = QStringLiteral("h.day1_tot + h.day2_tot + h.day3_tot + h.day4_tot + h.day5_tot + h.day6_tot "
                                        "+ h.day7_tot");
    // Pairs each of the manager's staff with each period, so 3 people and 4 periods give 12
    // candidates, less the authorised ones. The inner SELECT picks the lowest _recno, so duplicate
    // headers still give one row. With no header the LEFT JOIN leaves h empty, and the row is kept
    // with 0 hours and tim_exists 0.
    const QString sql =
        QStringLiteral(
            "WITH RECURSIVE periods(d) AS (SELECT ? UNION ALL SELECT date(d, '+7 days') FROM periods "
            "WHERE date(d, '+7 days') < ?) "
            "INSERT INTO temp.postlist (emp_code, full_name, tim_wedate, tim_tothrs, tim_exists, tim_posted) "
            "SELECT e.emp_code, substr(replace(e.emp_inits, ' ', '') || ' ' || trim(e.emp_lname), 1, 40), p.d, "
            "CASE WHEN h._recno IS NULL THEN 0 ELSE round(%1, 2) END, h._recno IS NOT NULL, 0 "
            "FROM %2 AS e CROSS JOIN periods AS p "
            "LEFT JOIN %3 AS h ON h._recno = (SELECT x._recno FROM %3 AS x WHERE x.emp_code = e.emp_code "
            "AND x.tim_wedate = p.d ORDER BY x._recno LIMIT 1) "
            "WHERE e.line_mgr = ? AND (h._recno IS NULL OR trim(h.tim_complt) <> 'C') "
            "ORDER BY e.emp_code, e._recno, p.d")
            .arg(days, db.qualified(QStringLiteral("employee")), db.qualified(QStringLiteral("time_pri")));
    WriteTransaction tx(db, Role::Temp);
    // The values follow the order of the question marks: first period, horizon, manager. Dates go
    // in as ISO text, which sorts in date order.
    db.exec(sql, {iso(cal.first()), iso(horizon), s.main_user.trimmed().toUpper()});
    tx.commit();
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.postlist")).toInt();
}

qint64 currentHeader(Database& db, const QString& emp, const QDate& period) { return findHeader(db, emp, period); }

void buildViewlist(Database& db, const QString& emp, const QDate& period) {
    TableDef def = db.tableDef(QStringLiteral("time_sec"));
    def.name = ViewList;
    db.createTable(Role::Temp, def, true);
    // The columns come from time_sec's own definition and one list serves both INSERT and SELECT,
    // so a field added there is carried over without a change here.
    QStringList cols;
    for (const FieldDef& f : def.fields) cols << quoteIdent(f.name.toLower());
    WriteTransaction tx(db, Role::Temp);
    db.exec(QStringLiteral("INSERT INTO temp.viewlist (%1) SELECT %1 FROM %2 WHERE emp_code = ? AND tim_wedate = ? "
                           "ORDER BY _recno")
                .arg(cols.join(QStringLiteral(", ")), db.qualified(QStringLiteral("time_sec"))),
            {emp.trimmed().toUpper(), iso(period)});
    tx.commit();
}

bool storedAuthorised(Database& db, qint64 header) {
    return db.scalar(QStringLiteral("SELECT trim(tim_complt) FROM %1 WHERE _recno = ?").arg(db.qualified(QStringLiteral("time_pri"))),
                     {header})
               .toString() == QLatin1String("C");
}

void writeSheetStatus(Session& s, qint64 header, bool authorise) {
    Database& db = s.db();
    const QString lock = headerLock(header);
    // A lock this session already holds, for instance for an open sheet, is used as it is and kept
    // afterwards; only a lock taken here is released.
    const bool held = db.holdsLock(lock);
    if (!held && !db.tryLock(lock, s.lockRetryMs))
        throw StoreError(err::RecordInUse, QStringLiteral("Record is in use by another user (TIME_PRI)"));
    // Declared before tx and so destroyed after it: the lock outlives the transaction, on an
    // exception as well. The destructor swallows StoreError because an exception leaving it would
    // end the program.
    struct Release {
        Database& db;
        QString lock;
        bool keep;
        ~Release() {
            if (keep) return;
            try {
                db.unlock(lock);
            } catch (const StoreError&) {
            }
        }
    } release{db, lock, held};
    WriteTransaction tx(db, lock);
    db.exec(QStringLiteral("UPDATE %1 SET tim_complt = ? WHERE _recno = ?").arg(db.qualified(QStringLiteral("time_pri"))),
            {authorise ? QStringLiteral("C") : QStringLiteral(""), header});
    tx.commit();
}

} // namespace qv
