#pragma once
// The timesheet printing options prntopts ("Printing Options"), opened by the Print
// button of the weekly (and the daily) timesheet with the calling sheet's employee
// and period date: the weekly, daily or combined print as the configuration says.
#include "sheets/prntopts_rules.h"
#include "sheets/sheetprint.h"

namespace qv {

class prntopts : public SheetPrintDialog {
    Q_OBJECT
public:
    prntopts(Session& s, const QString& employee, const QDate& period, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Printing Timesheets";

    void start() override;
    TimePrintChoice choice() const;

private:
    void print(TimePrint kind);
    QString employee_;
    QDate period_;
};

// Shows the dialog modally with its help; the shared time_pri stays on its header.
void printTimesheets(Session& s, const QString& employee, const QDate& period, QWidget* parent = nullptr);

} // namespace qv
