#pragma once
// The weekly timesheet screen frmTimesheet ("Standard Timesheet"): the employee and
// period boxes, the sheet's lines in the grid and its day and week totals, shown
// editable, authorised or read-only by the rules of WeeklySheet.
#include "sheets/authorise.h"
#include "sheets/notes.h"
#include "sheets/timesheet_rules.h"

#include <QDate>
#include <QHash>
#include <QModelIndex>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class Grid;
struct GridColumn;
class MainWindow;
class Session;

class frmTimesheet : public QWidget {
    Q_OBJECT
public:
    explicit frmTimesheet(Session& s, QWidget* parent = nullptr);
    ~frmTimesheet() override;

    // The opening steps: period list, current period, the user, rights, columns and
    // the first sheet. False, after a message, when no first period date is set.
    bool start();
    // Opens the sheet of the current employee and period (gettimesheet).
    void gettimesheet();

    QString currentEmployee() const { return CurrentEmployee; }
    QDate currentDate() const { return CurrentDate; }
    WeeklySheet& sheet() { return sheet_; }
    const SheetConfig& config() const { return cfg_; }
    Grid* grid() const { return grdTime; }
    // The grid column of a column object (colDept, colDay1, ...); -1 when removed.
    int column(const QString& objectName) const { return columns_.value(objectName, -1); }
    // Re-shows the header's totals and the grid's lines.
    void refreshSheet();
    // The timer tmrQuitProg's warning, whose tick tests call in place of waiting.
    SysLockWarning& sysLockWarning() { return *tmrQuitProg; }

    static constexpr const char* HelpTopic = "Entering Timesheets";

    // The pop-up's dialogs on the current line (timeshtspopups.cpp).
    void openNotes();
    void openUplifts();
    void openPreferences();
    void openHours();
    // How a pop-up may write the current line: while the sheet may be written, under its lock.
    LineAccess lineAccess();
    // Capture Hours' Save: the cell being edited left first, then the hours written into
    // the day column of the current line with the totals again from the lines.
    enum class Capture { Written, Refused, ReadOnly, NoLine };
    Capture captureHours(const QString& dayField, double hours);
    // True once the screen has closed (a Capture Hours dialog may outlive it).
    bool isClosed() const { return closed_; }

    // The remembered day values of the line being edited: forgotten when a sheet opens.
    DayHours day{};
    double dayTotal = 0;

Q_SIGNALS:
    // F1 and Help ask for the screen's help topic
    void helpRequested(const QString& topic);
    // The grid's current line moved, or its codes changed.
    void currentLineChanged();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // the grid's cells and the row buttons (timeshtsgrid.cpp)
    GridColumn cellColumn(const QString& name, const QString& field, const QString& header);
    void wireCells();
    void enterCell(const QModelIndex& index);
    QModelIndex redirectDay(const QModelIndex& entering);
    void cellMenu(const QModelIndex& index, const QPoint& globalPos);
    QString columnName(int column) const;
    void lineChanged();
    void focusDepartment();
    void insertLine();
    void deleteLine();
    void deleteSheet();
    // F2 and double-click of the employee and period boxes
    bool boxLookup(QObject* o, QEvent* e);
    void lookupEmployee();
    void lookupPeriod();

    // Authorise / Re-open, Copy Row, Print and the system-lock timer (timeshtsauthorise.cpp)
    void wireSheetButtons();
    void authoriseOrReopen();
    void copyLine();
    // Runs a write of the sheet under its lock; false, read-only, when the lock has gone.
    bool writeSheet(const std::function<void()>& fn);

    void buildColumns();
    void applyState();
    void showTotals();
    void placeTotals();
    void leaveEmployee();
    void leavePeriod();
    void showPeriod();

    Session& s_;
    SheetConfig cfg_;
    WeeklySheet sheet_;
    QString CurrentEmployee;
    QDate CurrentDate;
    QHash<QString, int> columns_;
    bool leaving_ = false;
    bool closed_ = false;
    AuthoriseTerm authoriseShows_ = AuthoriseTerm::Authorise;   // what a click of cmdAuthorise does
    std::unique_ptr<SysLockWarning> tmrQuitProg;
    QHash<QString, QString> toolTips_;   // the last tool tip of each code column

    QLineEdit* txtEmpCode = nullptr;
    QLabel* lblEmpName = nullptr;
    QLineEdit* txtWeekDate = nullptr;
    QLabel* lblWeekEndingType = nullptr;
    Grid* grdTime = nullptr;
    QLineEdit* txtDayTot[7] = {};
    QLineEdit* txtWeekTot = nullptr;
    QWidget* totalsRow_ = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdDeleteTimesheet = nullptr;
    QPushButton* cmdInsert = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdAuthorise = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* Command1 = nullptr;
};

// File > Timesheets and the icon menu's Timesheets: opens the screen in the main
// window's workspace, or brings forward the one open already (one per session, so
// that one session never holds a sheet's lock twice). Null when it did not open.
frmTimesheet* timeshts(Session& s, MainWindow& mw);

} // namespace qv
