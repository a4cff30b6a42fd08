#pragma once
// Seeding a new weekly sheet: one locked line per allocation in force around the
// period (one per seeding overtime class on a project that is not internal), or one
// unlocked line from the employee's defaults. Seeded lines are not rated.
#include <QDate>
#include <QList>
#include <QString>

namespace qv {

class Database;
class Session;

struct SeedingClass {
    int up_row = 0;
    QString up_lett;
};
// The overtime classes with a seeding order, in that order.
QList<SeedingClass> seedingClasses(Database& db);

struct AllocationEntry {
    QString clt_code, prj_code, act_code, sub_act, prj_extern;
    double emp_cost = 0, emp_chg = 0;
    qint64 act_ref = 0;
};
// The employee's distinct allocations to existing projects whose dates, widened by
// seven days each side, hold the period date; by client, project and activity.
QList<AllocationEntry> allocationList(Database& db, const QString& emp, const QDate& period);

// Seeds the lines of the header just made and brings its totals up to date; inside
// the caller's write transaction. Returns the number of lines added.
// An allocation whose rate no line can hold seeds an unrated line; such allocations
// are given in unrated, or reported once the seeding is written when it is null.
int addrows(Session& s, qint64 headerRecno, QList<AllocationEntry>* unrated = nullptr);

} // namespace qv
