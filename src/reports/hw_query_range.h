#pragma once
// The client enquiry's selection screen hw_query_range ("Range for Summary Report")
// and the work tables it builds: the week list tempdate, the lists behind its code
// boxes, and the result tables time_rep, time_totals, expn_rep and expn_tot. Every
// table is a TEMP table of the session, filled by one INSERT ... SELECT.
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class MainWindow;
class Session;

// What Start selects: the client, and when given the project, its activity and that
// activity's sub-activity; all dates, or the weeks from..to inclusive.
struct EnquirySelection {
    QString client, project, activity, subActivity;
    bool allDates = true;
    QDate from, to;
};

// Drops the result tables and the print table rep_data (what loading and Close do).
void closeEnquiryTables(Session& s);
// Loading: the result tables closed, myClient, myProject and myActivity emptied,
// myDateRange "[All Dates]", dates day/month/year, and tempdate built. The database
// is not reopened: nothing here needs the shared aliases, and a reopening would drop
// the session's record locks and the other screens' work tables.
void loadEnquiry(Session& s);
// tempdate: cfg_first and every 7 days on while before today plus 21 days. Returns them.
QList<QDate> buildTempdate(Session& s);

// The lists behind the boxes (code, description), each kept as its TEMP table:
// projlist the client's projects of any status by code; actlist the project's
// activities with the global ones by code; stagelist every sub-activity code.
using CodeList = QList<std::pair<QString, QString>>;
CodeList buildProjList(Session& s, const QString& client);
CodeList buildActList(Session& s, const QString& client, const QString& project);
CodeList buildStageList(Session& s);

// time_rep and time_totals; expn_rep and expn_tot. Return the number of rows.
qint64 buildTimeRep(Session& s, const EnquirySelection& sel);
qint64 buildExpnRep(Session& s, const EnquirySelection& sel);
// The four result tables, empty (totals zero), where they are not there.
void ensureEnquiryTables(Session& s);

struct EnquiryTotals {
    double hours = 0, charge = 0, net = 0;
};
EnquiryTotals enquiryTotals(Session& s);

class hw_query_range : public QWidget {
    Q_OBJECT
public:
    explicit hw_query_range(Session& s, QWidget* parent = nullptr);
    ~hw_query_range() override;
    static constexpr const char* HelpTopic = "Range for Summary Report";

    // Start: the message when no client is chosen; otherwise the tables and the result screen.
    void start();
    EnquirySelection selection() const;
    // Choosing in the boxes, as the user does (an index of the box's list; 0 is the empty choice
    // of the project, activity and sub-activity boxes).
    void chooseClient(int index);
    void chooseProject(int index);
    void chooseActivity(int index);
    void chooseSubActivity(int index);

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void fillCodes(QComboBox* box, const CodeList& list, bool emptyFirst);
    void setDateChoice(bool all);

    Session& s_;
    CodeList clients_, projects_, activities_, stages_;
    QList<QDate> weeks_;
    QLabel* lblClient = nullptr;
    QLabel* lblProject = nullptr;
    QLabel* lblActivity = nullptr;
    QLabel* lblSubActivity = nullptr;
    QComboBox* cboClient = nullptr;
    QComboBox* cboProject = nullptr;
    QComboBox* cboActivity = nullptr;
    QComboBox* cboSubActivity = nullptr;
    QLineEdit* txtClientName = nullptr;
    QLineEdit* txtProjectName = nullptr;
    QLineEdit* txtActivityName = nullptr;
    QLineEdit* txtSubActivityName = nullptr;
    QButtonGroup* opgDates = nullptr;
    QComboBox* cboFrom = nullptr;
    QComboBox* cboTo = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdClose = nullptr;
};

// File > Client Enquiry: the screen in the workspace, or the one open brought forward.
hw_query_range* openClientEnquiry(Session& s, MainWindow& mw);

} // namespace qv
