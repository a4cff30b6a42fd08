#pragma once
// Printing expense sheets: the selection of the lines to print as plain code (a TEMP
// work table of the session, filled by one INSERT ... SELECT with the names of each
// line's employee, client, project and activity) and the dialog exp_prnt
// ("Printing Options") of both expense sheets, printing exp_rep1 or de_exp.
#include "sheets/sheetprint.h"

#include <QDate>
#include <QString>

namespace qv {

class Session;

// 1 the current sheet, 2 that employee's sheets, 3 every user's sheets.
struct ExpensePrintChoice {
    int option = 1;
    QString emp;       // the current sheet's employee
    QDate period;      // the current sheet's period date (today when none)
    QDate from, to;    // the two lists, swapped when To is before From
};

// Rebuilds the work table exp_print with the lines chosen, in the order of employee,
// period date and entry. Returns how many.
qint64 selectExpenseLines(Session& s, ExpensePrintChoice choice);

class frmExpPrint : public SheetPrintDialog {
    Q_OBJECT
public:
    // Over the current header of expn_pri and its employee1 row.
    explicit frmExpPrint(Session& s, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Printing Expense Sheets";

    void start() override;
    ExpensePrintChoice choice() const;

private:
    QString employee_;
    QDate period_;
};

// exp_prnt: the dialog, modal, with its help; the shared expn_pri is left on its header.
void exp_prnt(Session& s, QWidget* parent = nullptr);

} // namespace qv
