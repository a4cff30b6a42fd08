#pragma once
// The authorisation list frmAuthorise ("Missing Timesheets and Authorisations"): the
// manager's staff's missing (red) and open (white) sheets, marked blue once
// authorised here, with Summary, Authorise and Close. Modeless.
#include <QWidget>

class QPushButton;

namespace qv {

class Grid;
class MainWindow;
class Session;

class frmAuthorise : public QWidget {
    Q_OBJECT
public:
    explicit frmAuthorise(Session& s, QWidget* parent = nullptr);
    Grid* grid() const { return grdList; }
    // The buttons' work, on the list's current row.
    void summary();
    void authorise();

    static constexpr const char* HelpTopic = "Missing Timesheets and Authorisations";

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    // The row's header as stored now; 0 after "No timesheet exists!".
    qint64 rowHeader();

    Session& s_;
    Grid* grdList = nullptr;
    QPushButton* cmdSummary = nullptr;
    QPushButton* cmdAuthorise = nullptr;
    QPushButton* cmdClose = nullptr;
};

// File > Authorisations: closes a list still open, builds postlist and opens the list
// in the workspace, or says that there is nothing to authorise. Null when not opened.
frmAuthorise* postthem(Session& s, MainWindow& mw);

} // namespace qv
