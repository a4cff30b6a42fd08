#pragma once
// The client enquiry's result screen hw_query ("QVL Project Summary Module"): the
// heading, the date range line, the time and expense lines gathered by the selection
// screen with their totals, and their print through the layout hw_query.
#include "platform/report/layout.h"
#include "platform/ui/forms.h"

#include <QDate>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class Alias;
class Grid;
class Session;
struct DateSettings;

// The six arguments: the names shown on the selection screen (empty when not chosen)
// and the first and last dates of its boxes.
struct EnquiryHeading {
    QString client, project, activity, subActivity;
    QDate first, last;
};

// "Date Range : All dates", or "Date Range : Between " first " and " last.
QString enquiryDateRange(const QString& myDateRange, const QDate& first, const QDate& last, const DateSettings& d);
// rep_data: every row of time_rep, then every row of expn_rep, by type_code and per_end;
// names and descriptions cut to 40. Returns the number of rows.
qint64 buildEnquiryPrint(Session& s, const QString& clientName, const QString& projectTitle, const QString& dateRange);
// The delivered layout hw_query over rep_data: every column of it.
ReportLayout hwQueryLayout();

class frmHwQuery : public Dialog {
    Q_OBJECT
public:
    // Without a heading: "CLIENT", "PROJECT", "ACTIVITY", "SUBACTIVITY" and today.
    frmHwQuery(Session& s, const std::optional<EnquiryHeading>& heading, QWidget* parent = nullptr);
    ~frmHwQuery() override;
    static constexpr const char* HelpTopic = "QVL Project Summary Module";

    Grid* timeGrid() const { return grdTime; }
    Grid* expenseGrid() const { return grdExpenses; }
    QString dateRangeLine() const;
    // Print: rep_data, then the layout through the print dialog.
    void print();

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    Session& s_;
    std::unique_ptr<Alias> time_;
    std::unique_ptr<Alias> expenses_;
    QLineEdit* txtClient = nullptr;
    QLineEdit* txtProject = nullptr;
    QLineEdit* txtActivity = nullptr;
    QLineEdit* txtSubActivity = nullptr;
    QLabel* lblDateRange = nullptr;
    Grid* grdTime = nullptr;
    Grid* grdExpenses = nullptr;
    QLineEdit* txtTotalHours = nullptr;
    QLineEdit* txtTotalCharge = nullptr;
    QLineEdit* txtTotalNet = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;
};

// Opens the result screen modally.
void hw_query(Session& s, const std::optional<EnquiryHeading>& heading, QWidget* parent = nullptr);

} // namespace qv
