#pragma once
// The budget screens' rules without a window: Add Row's sequence and month, and
// the roll-up of a project's month rows into its project row by the screen's mode.
#include <QDate>
#include <QString>

namespace qv {

class Alias;
class Session;

enum class BudgetMode { Charging, Costing, Summary };

struct NewMonth {
    int seq = 1;
    int year = 0;
    int month = 0;
};

// The sequence, year and month Add Row gives the project's next row: the highest
// sequence plus one; the first gets today's month, later ones the month after the
// latest (December rolls over). Rows of sequence 0 count for the month only.
NewMonth nextBudgetMonth(Session& s, const QString& clt, const QString& prj, const QDate& today);
// Adds that row; returns its record number.
qint64 addBudgetRow(Session& s, const QString& clt, const QString& prj);

// updates: the roll-up of the current project row of the alias (nothing past its
// last row), summed over all of that project's month rows; Summary rolls nothing up.
void rollUpBudget(Session& s, Alias& project, BudgetMode mode);

} // namespace qv
