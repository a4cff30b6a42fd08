#pragma once
// The screen class library harnwick: the screens derived from adm_form and
// budgets, and the factory that creates them under the nine creation names
// (clt_list, projscrn, act_list, job_list, dep_list, bud_list, cst_list,
// sum_list, val_list). Screens of the library are created only by these names.
#include "screens/adm_form.h"
#include "screens/budgets.h"

#include <QStringList>
#include <memory>

class QCheckBox;

namespace qv {

class LibForm;

// clients: the client screen, captioned with the client term and " Details".
class Clients : public AdmForm {
    Q_OBJECT
public:
    Clients(Session& s, QWidget* parent = nullptr);
    QLineEdit* typeBox() const { return txtCltType_; }
    QLineEdit* budgetBox() const { return txtBudget_; }

protected:
    QLineEdit* txtCltType_ = nullptr;
    QLineEdit* txtBudget_ = nullptr;
};

// reports: the report-definition screen placed by the Report Utility, over the
// catalogue alias reports.
class ReportDefs : public Clients {
    Q_OBJECT
public:
    ReportDefs(Session& s, QWidget* parent = nullptr);
    QCheckBox* inUse() const { return chkInUse_; }

protected:
    // A screen placing the class binds the code column and the code box to another field.
    ReportDefs(Session& s, const QString& codeField, QWidget* parent);
    void activated() override;

private:
    QCheckBox* chkInUse_ = nullptr;
};

// acts: the activities of one project, or the global activities when its caption is
// exactly "Global Activities" (its Staff button is then hidden).
class Acts : public AdmForm {
    Q_OBJECT
public:
    Acts(Session& s, QWidget* parent = nullptr);
    QPushButton* staffButton() const { return cmdStaff_; }
    bool globalMode() const { return caption() == QLatin1String("Global Activities"); }

protected:
    void activated() override;

private:
    QPushButton* cmdStaff_ = nullptr;
};

// dep_code: the department codes, captioned with the department term and " Codes".
class DepCode : public AdmForm {
    Q_OBJECT
public:
    DepCode(Session& s, QWidget* parent = nullptr);
};

// jobs: the function (job code) screen, captioned "Function".
class Jobs : public AdmForm {
    Q_OBJECT
public:
    Jobs(Session& s, QWidget* parent = nullptr);
};

// proj_det: the project screen of one client.
class ProjDet : public AdmForm {
    Q_OBJECT
public:
    ProjDet(Session& s, QWidget* parent = nullptr);

protected:
    void activated() override;
};

class Charges : public Budgets {
    Q_OBJECT
public:
    Charges(Session& s, QWidget* parent = nullptr);
};

class Costs : public Budgets {
    Q_OBJECT
public:
    Costs(Session& s, QWidget* parent = nullptr);
};

class Summary : public Budgets {
    Q_OBJECT
public:
    Summary(Session& s, QWidget* parent = nullptr);
};

// The nine creation names.
QStringList creationNames();
// The screen created under a creation name (its objectName), null for any other name.
std::unique_ptr<Dialog> createScreen(Session& s, const QString& name, QWidget* parent = nullptr);
// The same, typed; null when the name creates another kind of screen.
std::unique_ptr<AdmForm> createAdmForm(Session& s, const QString& name, QWidget* parent = nullptr);
std::unique_ptr<Budgets> createBudgets(Session& s, const QString& name, QWidget* parent = nullptr);
std::unique_ptr<LibForm> createLibForm(Session& s, const QString& name, QWidget* parent = nullptr);

} // namespace qv
