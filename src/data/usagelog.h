#pragma once
// The user access log as an administrator sees it: who is logged on now
// (curr_use), and how many sessions were open in each quarter hour of a day
// (trends), on the form "View System Usage".
#include "platform/ui/forms.h"

#include <QDate>
#include <QList>
#include <QString>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace qv {

class Session;

struct TrendSlot {
    QString from;   // hh:mm on the 12-hour clock, no morning or afternoon mark
    QString to;
    int users = 0;
};

// The quarter-hour slots from the first hour to the last (swapped when reversed),
// each with the number of log rows whose session spans it; open sessions are not
// counted. The log's times are UTC; the day and hours are local.
QList<TrendSlot> usageTrends(Session& s, const QDate& day, double firstHour, double lastHour);
// The five-character text of a time of day on the 12-hour clock (13:15 -> 01:15, 00:40 -> 00:40).
QString twelveHourText(int minutesOfDay);

// Rebuilds the work table curr_use: user and logon time (local) of every log row
// without a sign-off time, by logon time then user; no 24-hour window.
void buildCurrentUsers(Session& s);
// Refills the cursor trends from usageTrends.
void buildTrends(Session& s, const QDate& day, double firstHour, double lastHour);
// Removes every row of the access log, at once and without a question.
void emptyLog(Session& s);

class ViewLogForm : public Dialog {
    Q_OBJECT
public:
    explicit ViewLogForm(Session& s, QWidget* parent = nullptr);
    ~ViewLogForm() override;

    void rebuildTrends();
    QTableWidget* currentUsers() const { return lstUsers_; }
    QTableWidget* trends() const { return lstTrends_; }

private:
    void fillCurrentUsers();
    void fillTrends();

    Session& s_;
    bool savedCentury_;
    QTabWidget* pgfLog_ = nullptr;
    QTableWidget* lstUsers_ = nullptr;
    QLineEdit* txtDate_ = nullptr;
    QDoubleSpinBox* spnFrom_ = nullptr;
    QDoubleSpinBox* spnTo_ = nullptr;
    QPushButton* cmdRefresh_ = nullptr;
    QTableWidget* lstTrends_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdEmpty_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
};

// Utilities > User Access Log ...: makes the cursor trends when absent, rebuilds
// curr_use and opens the form.
void openUserAccessLog(Session& s, QWidget* parent = nullptr);

} // namespace qv
