#pragma once
// What the two printing dialogs of the sheets share: the three print options, the
// Between and And lists of dates, Start, Cancel and Help with F1 on the dialog's own
// topic, and the layouts they print with (delivered files of the program folder).
#include "platform/report/layout.h"
#include "platform/ui/forms.h"

#include <QDate>
#include <QList>
#include <QString>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace qv {

class Session;

// The layout of that name from the program folder; a missing or unreadable one gives
// a message naming it and false.
bool loadSheetLayout(Session& s, const QString& name, ReportLayout& layout);

// Prints the layout over the session's work table (a TEMP table open as an alias of
// its name) through the print dialog; false when the layout is missing or nothing
// was printed.
bool printWorkTable(Session& s, const QString& layoutName, const QString& table);

// The delivered layouts, made here and shipped as files that the designer may change:
// exp_rep1 (standard expense sheets), de_exp (daily ones, with day and kind),
// timeshts (weekly timesheets), de_time (daily timesheets) and de_comb (daily
// timesheets with their expenses).
ReportLayout expenseLayout(bool daily);
ReportLayout weeklyTimesheetLayout();
ReportLayout dailyTimesheetLayout();
ReportLayout combinedLayout();
QList<ReportLayout> deliveredSheetLayouts();

class SheetPrintDialog : public Dialog {
    Q_OBJECT
public:
    struct Setup {
        QString objectName;
        QString optionCaptions[3];
        QString helpTopic;
        QList<std::pair<QDate, QString>> dates;   // the lists' dates, with the text shown
        QDate initial;                             // the lists' value at opening
        bool typedDates = false;                   // the lists take a typed date too
    };
    SheetPrintDialog(Session& s, const Setup& setup, QWidget* parent = nullptr);

    int option() const;
    // The date of a list: the item chosen or the date typed; invalid for other text.
    QDate fromDate() const;
    QDate toDate() const;
    // Start: prints as chosen and closes.
    virtual void start() = 0;

Q_SIGNALS:
    void helpRequested(const QString& topic);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    Session& s_;

private:
    QDate listDate(const QComboBox* list) const;
    void optionChosen(int option);

    Setup setup_;
    QButtonGroup* opgPrintOptions = nullptr;
    QRadioButton* options_[3] = {};
    QComboBox* cboFromDate = nullptr;
    QComboBox* cboToDate = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
};

} // namespace qv
