#pragma once
// The project screen proj_det (created as projscrn) over the alias project, the
// projects of the client screen's current client: its code rules (the new
// project's defaults, deletion refused by a sheet line of the client and project,
// cascading to the project's allocations), the fee factors of Close, and the screen.
#include "screens/codeentry.h"
#include "screens/harnwick.h"

#include <QLineEdit>

namespace qv {

class Session;

class ProjectRules : public CodeRules {
public:
    explicit ProjectRules(Session& s) : s_(s) {}
    QString kind() const override { return QStringLiteral("project"); }
    QString codeField() const override { return QStringLiteral("prj_code"); }
    // Unique within the client.
    Predicate uniqueScope(const Alias& a) const override;
    QVariantMap defaults() const override;
    QStringList confirmLines(const Alias& a) const override;
    QList<InUseTest> inUseTests(const Alias& a) const override;
    QList<CascadeStep> cascade(const Alias& a) const override;
    bool firstAfterDelete() const override { return true; }

private:
    QString client() const;
    Session& s_;
};

// Close: over the projects the alias shows, prj_lstfee takes prj_curfee, and a
// project whose prj_btcst is above 0 gets prj_curfee = (prj_budval - prj_bxcst) /
// prj_btcst. A factor too wide for its field leaves the project's factor as it was.
// One transaction; the alias's pointer is left where it was.
void closeFeeFactors(Session& s, Alias& project);

// The manager's name: trimmed initials, a blank and the surname; empty when the
// code is empty or not a member of staff.
QString managerName(Session& s, const QString& empCode);

// The day-hours boxes are enabled unless the charge unit is "Hourly".
inline bool dayHoursEnabled(const QString& ctype) { return ctype.trimmed() != QLatin1String("Hourly"); }

class ChoiceGroup;
class ChoiceList;

class ProjScreen : public ProjDet {
    Q_OBJECT
public:
    ProjScreen(Session& s, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Assigning Projects to Clients";

    // The drill-down: the activity screen over the current project's activities.
    void openActivities();
    QPushButton* staffButton() const { return cmdStaff_; }
    // Staff: the allocation screen of the current project.
    void openStaff();

protected:
    void refreshed() override;
    void entryEnded() override { applyDayHours(); }
    void closing() override;
    QWidget* firstDataBox() const override { return txtTitle_; }

private:
    // The day-hours boxes and their labels follow the charge unit.
    void applyDayHours();

    ProjectRules rules_;
    QLineEdit* txtTitle_ = nullptr;
    QLineEdit* txtAllDay_ = nullptr;
    QLineEdit* txtHlfDay_ = nullptr;
    QLineEdit* txtMgrName_ = nullptr;
    ChoiceGroup* optExtern_ = nullptr;
    ChoiceGroup* optTandM_ = nullptr;
    ChoiceGroup* optActive_ = nullptr;
    ChoiceGroup* optCom_ = nullptr;
    ChoiceList* cboManager_ = nullptr;
    ChoiceList* cboType_ = nullptr;
    ChoiceList* cboVat_ = nullptr;
    ChoiceList* cboDept_ = nullptr;
    QPushButton* cmdStaff_ = nullptr;
};

} // namespace qv
