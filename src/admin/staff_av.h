#pragma once
// staff_av "Staff Availability": one employee's allocations edited in a grid over a
// view of its own (Assignments), and the search for staff with a skill at a rating
// and their un-allocated hours week by week into the TEMP table empspare (Availability).
#include "platform/ui/forms.h"

#include <QDate>
#include <QString>
#include <memory>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace qv {

class Alias;
class Grid;
class Session;

// empspare made empty (period, emp_code, emp_lname, available, total).
void makeEmpSpare(Session& s);
void dropEmpSpare(Session& s);

struct AvailabilitySearch {
    QDate from, to;
    QString skill;
    int rating = 10;
};

enum class Availability { Incomplete, NoneSkilled, Listed };

// Determine Availability: the staff whose skill matches (case and blanks aside) at the
// rating or better, each week from the first period on or after From - 7 to To + 7,
// cfg_normal less the week's allocated hours (negative kept). From after To are
// exchanged in q. On NoneSkilled and Incomplete empspare keeps what it held.
Availability determineAvailability(Session& s, AvailabilitySearch& q);

// The copies as a cell of an allocation is left: the project's description; the
// activity's description and reference, a global activity's when the project has none.
void copyProjectDesc(Session& s, Alias& alloc);
void copyActivity(Session& s, Alias& alloc);
// An allocation of the employee with surname, cost and charge filled, the rest blank.
void addAssignment(Session& s, Alias& alloc, const QString& emp);

class StaffAvailability : public Dialog {
    Q_OBJECT
public:
    explicit StaffAvailability(Session& s, QWidget* parent = nullptr);
    ~StaffAvailability() override;
    static constexpr const char* HelpTopic = "Staff Availability";

    // Chooses an employee on the Assignments page (as the Staff box does).
    void chooseEmployee(const QString& emp);
    QString chosenEmployee() const { return emp_; }
    void addAssignment();
    void removeAssignment();
    void viewSummary();
    void determine();

    QComboBox* staffBox() const { return cboStaff_; }
    QLineEdit* nameBox() const { return txtName_; }
    Grid* allocations() const { return grdAlloc_; }
    Alias& allocationView() const { return *alloc_; }
    QLineEdit* fromBox() const { return txtFrom_; }
    QLineEdit* toBox() const { return txtTo_; }
    QComboBox* skillBox() const { return cboSkill_; }
    QSpinBox* ratingBox() const { return spnRating_; }
    Grid* results() const { return grdSpare_; }

protected:
    void done(int r) override;

private:
    void lookup(const QString& key, const QString& field, int term);
    void focusClient();

    Session& s_;
    QString emp_;
    std::unique_ptr<Alias> alloc_;
    std::unique_ptr<Alias> spare_;
    QComboBox* cboStaff_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    Grid* grdAlloc_ = nullptr;
    QLineEdit* txtFrom_ = nullptr;
    QLineEdit* txtTo_ = nullptr;
    QComboBox* cboSkill_ = nullptr;
    QSpinBox* spnRating_ = nullptr;
    Grid* grdSpare_ = nullptr;
    bool closed_ = false;
};

void staff_av(Session& s, QWidget* parent = nullptr);

} // namespace qv
