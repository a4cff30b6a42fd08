#pragma once
// What the two daily sheets (the driving-duty timesheet and the daily expense sheet)
// share on screen: the employee and week-period lists, the week-type label, the
// grid over the sheet's lines in aliases of the screen's own (so no filter another
// screen leaves on a shared alias narrows or moves it), opening or making a sheet
// with its question, Authorise / Re-open by the term shown, Insert and Delete Row,
// Print, Help and "Save & Exit".
#include "sheets/authorise.h"
#include "sheets/daily.h"
#include "sheets/sheetscreen.h"

#include <QDate>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;

namespace qv {

class Alias;
class Grid;
struct GridColumn;
class MainWindow;
class Session;

class DailySheetForm : public QWidget {
    Q_OBJECT
public:
    struct Kind {
        QString objectName, caption;
        DailyTables tables;
        QString waitText;      // while the screen opens
        QString helpTopic;
        QString sheets;        // "No <sheets> exist for ..."
        QString createWhat;    // "Create a <createWhat> now?"
        QString noStaffText;   // no employee at all
        QString insertColumn;  // where Insert Row puts the cursor
    };

    DailySheetForm(Session& s, Kind kind, QWidget* parent = nullptr);
    ~DailySheetForm() override;

    // The opening steps: periods, rights, the employee and the first sheet. False,
    // after a message, when there is no period or no employee: the screen does not open.
    bool start();
    // createtimesheet: shows, or makes, the sheet of the chosen employee and period.
    void createtimesheet();

    QString currentEmployee() const { return employee_; }
    QDate currentPeriod() const { return period_; }
    qint64 header() const { return header_; }
    bool authorised() const { return authorised_; }
    Grid* grid() const { return grid_; }
    int column(const QString& header) const { return columns_.value(header, -1); }
    // Choosing in the two lists, as a user does.
    void chooseEmployee(const QString& code);
    void choosePeriod(const QDate& period);

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    // Runs one of the screen's operations (a button, a list, a cell's rule): the
    // daily expense sheet puts its handler in force for the span.
    virtual void operation(const std::function<void()>& fn) { fn(); }
    // A step of the screen that writes nothing, under the handler in force.
    bool step(const QString& name, const std::function<void()>& fn);
    // A write, under the session's handler whatever the screen has in force, so that
    // a failure is reported with its reason; the grid then shows what is stored.
    bool write(const QString& name, const std::function<void()>& fn);
    // Writes the cell being edited (its check first) and whatever else the screen
    // holds: false when it may not be left.
    virtual bool leaveEntries();

    // What the sheet's creation adds; the lines get their key there.
    virtual QList<QVariantMap> newSheetLines() const = 0;
    // The fields of a line added by Insert Row beside its key and the defaults.
    virtual QVariantMap insertedLine() const { return {}; }
    // After a sheet (or none) is shown, and after a line is added or removed.
    virtual void sheetShown() {}
    virtual void linesChanged() {}
    virtual void print() = 0;

    // Builds the layout: the list row, what comes above and below the grid, the buttons.
    void finishLayout(QLayout* aboveGrid, QLayout* belowGrid);
    int addColumn(GridColumn c);
    // Read-only while the sheet is authorised.
    std::function<bool(const class GridRow&)> lockedWhileAuthorised() const;
    GridColumn dayColumn(const QString& field) const;
    // Every project with its description; the chosen row's client into clt_code.
    GridColumn principalColumn(const QString& status);

    Session& s_;
    Kind kind_;
    PeriodCalendar cal_;
    QString employee_;
    QDate period_;
    DailyDefaults defaults_;
    qint64 header_ = 0;
    bool authorised_ = false;
    std::unique_ptr<Alias> headerAlias_, lines_;
    Grid* grid_ = nullptr;
    QComboBox* cboEmployee = nullptr;
    QLabel* lblEmployeeName = nullptr;
    QLabel* lblWeekType = nullptr;
    QComboBox* cboWeekEnding = nullptr;
    QPushButton* cmdInsert = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdPostIt = nullptr;

    void closeEvent(QCloseEvent* e) override;

private:
    bool opening();
    void employeeChosen(const QString& code);
    void showSheet();
    void showState();
    void authoriseClicked();
    void insertRow();
    void deleteRow();

    QList<QDate> periods_;
    QList<ListRow> employees_;
    QList<ListRow> principals_;   // as the Principal list last showed them
    AuthoriseTerm shown_ = AuthoriseTerm::Authorise;
    QHash<QString, int> columns_;
};

// Opens the screen in the workspace, or brings the open one forward; null when it
// does not open.
template <typename Form>
Form* openDailySheet(Session& s, MainWindow& mw, const QString& objectName);

// Starts the screen and puts it into the workspace; deletes it when it does not open.
bool showDailySheet(DailySheetForm* form, MainWindow& mw);

template <typename Form>
Form* openDailySheet(Session& s, MainWindow& mw, const QString& objectName) {
    if (QWidget* open = bringForward(mw, objectName)) return qobject_cast<Form*>(open);
    auto* form = new Form(s);
    return showDailySheet(form, mw) ? form : nullptr;
}

} // namespace qv
