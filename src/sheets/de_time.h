#pragma once
// The daily timesheet de_time ("Daily Timesheet") for driving duty: the employee
// and period lists, the vehicle boxes of the header, one line a day of duty in the
// grid with its time check, and Authorise / Re-open.
#include "sheets/dailyform.h"

class QLineEdit;

namespace qv {

class Bindings;

class DeTime : public DailySheetForm {
    Q_OBJECT
public:
    explicit DeTime(Session& s, QWidget* parent = nullptr);
    ~DeTime() override;

    static constexpr const char* HelpTopic = "Entering Timesheets";

protected:
    QList<QVariantMap> newSheetLines() const override;
    bool leaveEntries() override;
    void sheetShown() override;
    void print() override;

private:
    void buildGrid();

    Bindings* bind_ = nullptr;
    QLineEdit* txtUDT2 = nullptr;
    QLineEdit* txtUDN1 = nullptr;
    QLineEdit* txtUDN2 = nullptr;
    QLineEdit* txtUDN3 = nullptr;
};

// Opens the screen in the workspace, or brings the open one forward; null when it
// does not open.
DeTime* de_time(Session& s, MainWindow& mw);

} // namespace qv
