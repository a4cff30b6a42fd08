/*
 * Turns the header of a new sheet into its first time_sec lines. addrows reads the employee and
 * period from the header, gathers the overtime classes and the allocations, builds the lines in
 * memory and then appends them with rising sequence numbers. Allocation lines carry rates but no
 * hours, while the line from the staff defaults carries hours but no rates. The lines, and the
 * totals where they are needed, are written in one transaction, and messages wait until it is
 * committed.
 */
#include "sheets/seeding.h"

#include "platform/session.h"
#include "sheets/rating.h"
#include "sheets/timesheet_rules.h"

namespace qv {

// A null or zero up_row keeps a class out of seeding. The pair is what is distinct, so two letters
// sharing one up_row both come back, in letter order.
QList<SeedingClass> seedingClasses(Database& db) {
    QList<SeedingClass> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT up_row, up_lett FROM %1 WHERE COALESCE(up_row, 0) <> 0 "
                                         "ORDER BY up_row, up_lett")
                              .arg(db.qualified(QStringLiteral("uplifts"))));
    while (q.next()) list.push_back({q.value(0).toInt(), q.value(1).toString()});
    return list;
}

// The widening is done on the period, not on the stored dates: for a period on the 15th, emp_from
// may be as late as the 22nd and emp_to as early as the 8th. A null emp_from counts as an open
// start, since the empty text sorts before a date; a null emp_to never matches. Rates are part of
// what is distinct, so one activity allocated at two rates gives two entries.
QList<AllocationEntry> allocationList(Database& db, const QString& emp, const QDate& period) {
    QList<AllocationEntry> list;
    // P between emp_from - 7 and emp_to + 7, both included
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT DISTINCT a.clt_code, a.prj_code, a.act_code, a.emp_cost, a.emp_chg, a.act_ref, "
                       "a.sub_act, p.prj_extern FROM %1 a JOIN %2 p ON p.clt_code = a.clt_code AND p.prj_code = a.prj_code "
                       "WHERE a.emp_code = ? AND COALESCE(a.emp_from, '') <= ? AND a.emp_to >= ? "
                       "ORDER BY a.clt_code, a.prj_code, a.act_code, a.emp_cost, a.emp_chg, a.act_ref, a.sub_act, "
                       "p.prj_extern")
            .arg(db.qualified(QStringLiteral("actstaff")), db.qualified(QStringLiteral("project"))),
        {emp.trimmed().toUpper(), period.addDays(7).toString(Qt::ISODate), period.addDays(-7).toString(Qt::ISODate)});
    while (q.next()) {
        AllocationEntry e;
        e.clt_code = q.value(0).toString();
        e.prj_code = q.value(1).toString();
        e.act_code = q.value(2).toString();
        e.emp_cost = q.value(3).toDouble();
        e.emp_chg = q.value(4).toDouble();
        e.act_ref = q.value(5).toLongLong();
        e.sub_act = q.value(6).toString();
        e.prj_extern = q.value(7).toString();
        list.push_back(e);
    }
    return list;
}

namespace {

// createfromallocations
QVariantMap allocationLine(const AllocationEntry& e, const QVariantMap& staff, const QString& overtime) {
    // The codes and rates come from the allocation, the department and uplift flags from the staff
    // row. No day fields are set.
    return {{QStringLiteral("clt_code"), e.clt_code},
            {QStringLiteral("prj_code"), e.prj_code},
            {QStringLiteral("act_code"), e.act_code},
            {QStringLiteral("sub_act"), e.sub_act},
            {QStringLiteral("dep_code"), staff.value(QStringLiteral("dep_code"))},
            {QStringLiteral("tim_actref"), e.act_ref},
            {QStringLiteral("tim_ccode"), QStringLiteral("C")},
            {QStringLiteral("tim_ot"), overtime},
            {QStringLiteral("tim_chg"), e.emp_chg},
            {QStringLiteral("tim_cst"), e.emp_cost},
            {QStringLiteral("chg_uplift"), staff.value(QStringLiteral("uplift_chg")).toBool()},
            {QStringLiteral("cst_uplift"), staff.value(QStringLiteral("uplift_cst")).toBool()},
            {QStringLiteral("tim_locked"), true}};
}

// createfromdefaults
QVariantMap defaultsLine(const QVariantMap& staff, const QString& overtime) {
    QVariantMap line{{QStringLiteral("clt_code"), staff.value(QStringLiteral("emp_client"))},
                     {QStringLiteral("prj_code"), staff.value(QStringLiteral("emp_proj"))},
                     {QStringLiteral("act_code"), staff.value(QStringLiteral("emp_act"))},
                     {QStringLiteral("sub_act"), staff.value(QStringLiteral("sub_act"))},
                     {QStringLiteral("dep_code"), staff.value(QStringLiteral("dep_code"))},
                     {QStringLiteral("tim_actref"), staff.value(QStringLiteral("emp_actref")).toLongLong()},
                     {QStringLiteral("tim_ccode"), QStringLiteral("C")},
                     {QStringLiteral("tim_ot"), overtime},
                     {QStringLiteral("tim_locked"), false}};
    // The total is summed here so that tim_tothrs agrees with the seven days: five days of 7.5
    // give 37.5.
    double total = 0;
    for (int n = 1; n <= 7; ++n) {
        const double h = staff.value(QStringLiteral("emp_day%1").arg(n)).toDouble();
        line.insert(dayField(n), h);
        total += h;
    }
    line.insert(QStringLiteral("tim_tothrs"), total);
    return line;
}

} // namespace

int addrows(Session& s, qint64 headerRecno, QList<AllocationEntry>* unratedOut) {
    Database& db = s.db();
    Alias header(db, QStringLiteral("time_pri"));
    if (!header.go(headerRecno)) return 0;
    WriteTransaction tx(db);
    const QString emp = header.text(QStringLiteral("emp_code"));
    const QDate period = header.value(QStringLiteral("tim_wedate")).toDate();
    const QVariantMap staff = staffRow(db, emp);
    // A blank session default is looked up once and kept in the session for later calls.
    if (s.cDefaultOverTime.trimmed().isEmpty()) s.cDefaultOverTime = defaultOverTimeClass(db);
    const QString defaultClass = s.cDefaultOverTime;

    QList<QVariantMap> lines;
    const QList<SeedingClass> classes = seedingClasses(db);
    QList<AllocationEntry> allocations = allocationList(db, emp, period);
    // an allocation whose rate no line can hold (older data) seeds an unrated line
    QList<AllocationEntry> unrated;
    // The entries are changed in place before lines are built from them. One refused rate clears
    // both, so a line never holds a charge without its cost.
    for (AllocationEntry& e : allocations)
        if (!rateRefusal(db, RateKind::Charge, e.emp_chg).isEmpty() || !rateRefusal(db, RateKind::Cost, e.emp_cost).isEmpty()) {
            e.emp_chg = e.emp_cost = 0;
            unrated << e;
        }
    for (const AllocationEntry& e : allocations) {
        // With two classes and three allocations, one of them internal ("I"), this gives 2 + 2 + 1
        // = 5 lines; with no classes it gives three, all in the default class.
        if (!classes.isEmpty() && e.prj_extern.trimmed() != QLatin1String("I")) {
            for (const SeedingClass& c : classes) lines << allocationLine(e, staff, c.up_lett);
        } else {
            lines << allocationLine(e, staff, defaultClass);
        }
    }
    if (allocations.isEmpty()) lines << defaultsLine(staff, defaultClass);

    Alias time(db, QStringLiteral("time_sec"));
    qint64 seq = nextLineSeq(db, emp, period);
    for (QVariantMap& line : lines) {
        line.insert(QStringLiteral("emp_code"), emp);
        line.insert(QStringLiteral("tim_wedate"), period);
        line.insert(QStringLiteral("tim_seq"), seq++);
        time.append(line);
    }
    // Only the defaults line brings hours, so only then do the header's totals change.
    if (allocations.isEmpty()) recomputeTotals(db, headerRecno);
    tx.commit();
    // A caller that passes a list gets no message from here and decides when to show one.
    if (unratedOut) *unratedOut << unrated;
    else
        for (const AllocationEntry& e : unrated) reportUnratedLine(s, e.clt_code, e.prj_code, e.act_code);
    return int(lines.size());
}

} // namespace qv
