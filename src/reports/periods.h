#pragma once
// periods, "Date Range for Period Reports": the period a period report runs for,
// an accounting period of the calendar or (but in the compact "Multi" mode) a
// single week. The choice is left in the session's cMonthEnd and nPeriodType;
// Cancel leaves cMonthEnd empty.
#include "platform/ui/forms.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace qv {

class Session;

class PeriodsForm : public Dialog {
    Q_OBJECT
public:
    static constexpr const char* Title = "Date Range for Period Reports";
    // mode "Multi" or, empty, "Overtime".
    explicit PeriodsForm(Session& s, const QString& mode = {}, QWidget* parent = nullptr);

    QComboBox* periodBox() const { return cboPeriod_; }
    // The week dates offered: cfg_first and every seventh day after it while on or
    // before today plus 7, as text in the session's date format.
    static QStringList weekDates(Session& s);

private:
    void listPeriods();
    void listWeeks();
    void start();
    void cancel();

    Session& s_;
    QLabel* lblPeriod_ = nullptr;
    QComboBox* cboPeriod_ = nullptr;
    QRadioButton* optPeriod_ = nullptr;
    QRadioButton* optWeek_ = nullptr;
};

} // namespace qv
