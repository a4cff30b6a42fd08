#pragma once
// The daily timesheet de_time ("Daily Timesheet") for driving duty: the employee
// and period lists, the vehicle boxes of the header, one line a day of duty in the
// grid with its time check, and Authorise / Re-open. It uses aliases of its own, so
// that no filter another screen leaves on a shared alias narrows or moves it.
#include "sheets/authorise.h"
#include "sheets/daily.h"

#include <QDate>
#include <QHash>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class Alias;
class Bindings;
class Grid;
class MainWindow;
class Session;

class DeTime : public QWidget {
    Q_OBJECT
public:
    explicit DeTime(Session& s, QWidget* parent = nullptr);
    ~DeTime() override;

    // The opening steps: periods, rights, the employee and the first sheet. False,
    // after a message, when there is no period or no employee: the screen does not open.
    bool start();
    // createtimesheet: shows, or makes, the sheet of the chosen employee and period.
    void createtimesheet();

    QString currentEmployee() const { return employee_; }
    QDate currentPeriod() const { return period_; }
    qint64 header() const { return header_; }
    bool authorised() const { return authorised_; }
    Grid* grid() const { return grdTimesheets; }
    int column(const QString& header) const { return columns_.value(header, -1); }
    // Choosing in the two lists, as a user does.
    void chooseEmployee(const QString& code);
    void choosePeriod(const QDate& period);

    static constexpr const char* HelpTopic = "Entering Timesheets";

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildGrid();
    void showSheet();
    void showState();
    void authoriseClicked();
    void insertRow();
    void deleteRow();

    Session& s_;
    PeriodCalendar cal_;
    QList<QDate> periods_;
    QList<ListRow> employees_;
    QList<ListRow> principals_;   // as the Principal list last showed them
    QString employee_;
    QDate period_;
    DailyDefaults defaults_;
    qint64 header_ = 0;
    bool authorised_ = false;
    AuthoriseTerm shown_ = AuthoriseTerm::Authorise;
    std::unique_ptr<Alias> headerAlias_, lines_;
    Bindings* bind_ = nullptr;
    QHash<QString, int> columns_;

    QComboBox* cboEmployee = nullptr;
    QLabel* lblEmployeeName = nullptr;
    QLabel* lblWeekType = nullptr;
    QComboBox* cboWeekEnding = nullptr;
    QLineEdit* txtUDT2 = nullptr;
    QLineEdit* txtUDN1 = nullptr;
    QLineEdit* txtUDN2 = nullptr;
    QLineEdit* txtUDN3 = nullptr;
    Grid* grdTimesheets = nullptr;
    QPushButton* cmdInsert = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdPostIt = nullptr;
};

// Opens the screen in the workspace, or brings the open one forward; null when it
// does not open.
DeTime* de_time(Session& s, MainWindow& mw);

} // namespace qv
