#pragma once
// The standard expense sheet frmExpenses ("Expense Entry Form"): the employee and
// period boxes, the sheet's lines in the grid and its three totals, shown open or
// authorised by the rules of ExpenseSheet.
#include "sheets/expense_rules.h"

#include <QDate>
#include <QHash>
#include <QModelIndex>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

enum class AmountCell;
class Grid;
struct GridColumn;
class MainWindow;
class Session;

class frmExpenses : public QWidget {
    Q_OBJECT
public:
    explicit frmExpenses(Session& s, QWidget* parent = nullptr);
    ~frmExpenses() override;

    // The opening steps: the current period, the user, the columns and the first
    // sheet. False, after the calendar message, when no period end lies after today.
    bool start();
    // new_view: shows the sheet of the employee box and the period box.
    void new_view();

    QString currentEmployee() const { return sheet_.employee(); }
    QDate currentPeriod() const { return CurrentPeriod; }
    ExpenseSheet& sheet() { return sheet_; }
    Grid* grid() const { return grdExpnsheets; }
    // The grid column of a column object (colDept, colNet, ...); -1 when removed.
    int column(const QString& objectName) const { return columns_.value(objectName, -1); }
    // Re-shows the totals and the grid's lines.
    void refreshSheet();

    static constexpr const char* HelpTopic = "Entering Expense Sheets";
    // As wide as the grid's columns.
    QSize sizeHint() const override;

Q_SIGNALS:
    // F1 and Help ask for the screen's help topic
    void helpRequested(const QString& topic);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // the grid's cells, the row buttons and Authorise (expensesgrid.cpp)
    GridColumn cellColumn(const QString& name, const QString& field, const QString& header);
    void wireCells();
    QString columnName(int column) const;
    bool leaveAmountCell(AmountCell cell, const QString& field, const QVariant& typed);
    static QString amountColumnOf(const QString& field);
    void lookupVat();
    QModelIndex redirectEntry(const QModelIndex& entering);
    void showDetails();
    void lineChanged(bool totalsChanged);
    void focusDepartment();
    void insertLine();
    void deleteLine();
    void authoriseOrReopen();

    void buildColumns();
    void applyState();
    void showTotals();
    void showCurrentClient();
    void leaveEmployee();
    void leavePeriod();
    void lookupEmployee();
    void lookupPeriod();
    void showPeriod();
    void setEmployee(const QString& code);

    Session& s_;
    ExpenseSheet sheet_;
    QString CurrentEmployee;
    QDate CurrentPeriod;
    QHash<QString, int> columns_;
    bool leaving_ = false;
    int gridWidth_ = 0;

    QLineEdit* txtEmpCode = nullptr;
    QLabel* lblEmpName = nullptr;
    QLineEdit* txtMonthDate = nullptr;
    Grid* grdExpnsheets = nullptr;
    QLineEdit* txtNet = nullptr;
    QLineEdit* txtVat = nullptr;
    QLineEdit* txtGross = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdInsert = nullptr;
    QPushButton* cmdPostIt = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
};

// File > Expenses and the icon menu's Expenses: opens the screen in the main
// window's workspace, or brings forward the one open already (one per session, as
// t_vals is the session's one row). Null when it did not open.
frmExpenses* expenses(Session& s, MainWindow& mw);

} // namespace qv
