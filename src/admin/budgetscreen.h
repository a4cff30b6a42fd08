#pragma once
// The budget screens bud_list, cst_list and sum_list as the administration folder
// creates them: the class library's views with their behaviour over the budget
// rules — Add Row, Delete Row, Update Actuals, Help, the client box, and the roll-up
// by the screen's mode when the monthly page is left and when the screen closes.
#include "admin/budgetrules.h"
#include "screens/budgets.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace qv {

class Session;

BudgetMode budgetModeOf(const QString& screenName);

class BudgetBehaviour : public QObject {
    Q_OBJECT
public:
    BudgetBehaviour(Session& s, Budgets& screen, BudgetMode mode);
    BudgetMode mode() const { return mode_; }
    QLineEdit* clientBox() const { return txtClient_; }

    void addRow();
    void deleteRow();
    void updateActuals();
    void rollUp();
    // The client box left: the projects of that client, every project when empty.
    void applyClient();
    void lookupClient();
    // First, Prev, Next and Last of the monthly page: roll-up, move, the project's first month.
    void move(int how);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void focusMonths();
    void showProject();
    QPushButton* moves_[4] = {nullptr, nullptr, nullptr, nullptr};
    QLineEdit* txtCltCode_ = nullptr;
    QLineEdit* txtPrjCode_ = nullptr;

    Session& s_;
    Budgets& screen_;
    BudgetMode mode_;
    QLineEdit* txtClient_ = nullptr;
    QString applied_;
};

// The screen of that name with its behaviour; null for any other name.
std::unique_ptr<Budgets> createBudgetScreen(Session& s, const QString& name, QWidget* parent = nullptr);

} // namespace qv
