#pragma once
// The activity screen acts (created as act_list) over the alias activity, in two
// modes: the activities of the project screen's current project, or the global
// activities. Its code rules (a new activity's defaults and its act_ref, deletion
// refused by a sheet line with the same codes trimmed and upper-cased, cascading
// to the activity's own allocations) and the screen.
#include "screens/codeentry.h"
#include "screens/harnwick.h"

#include <QLineEdit>

#include <functional>

namespace qv {

class Session;

class ActRules : public CodeRules {
public:
    ActRules(Session& s, bool globalMode) : s_(s), global_([globalMode] { return globalMode; }) {}
    // The screen's mode, as its opener set it.
    ActRules(Session& s, std::function<bool()> globalMode) : s_(s), global_(std::move(globalMode)) {}
    QString kind() const override { return QStringLiteral("activity"); }
    QString codeField() const override { return QStringLiteral("act_code"); }
    // Unique within the project, or among the global activities.
    Predicate uniqueScope(const Alias& a) const override;
    QVariantMap defaults() const override;
    // The new activity takes its act_ref in the transaction that writes it.
    void accepting(Alias& a) override;
    QStringList confirmLines(const Alias& a) const override;
    QList<InUseTest> inUseTests(const Alias& a) const override;
    QList<CascadeStep> cascade(const Alias& a) const override;

private:
    Session& s_;
    std::function<bool()> global_;
};

// "Valid with": the entries and the act_expcod letters they stand for.
QStringList validWithEntries();   // "Timesheet", "Expense Sheet", "Both"
// The entry shown for a stored letter (-1 when none), and the letter an entry writes.
int validWithIndex(const QString& code);

// A choice of "Daily" or "Hourly": writes act_ctype and copies the day hours of
// the project row current now (empty when there is none).
void chooseChargeUnit(Session& s, Alias& activity, const QString& unit);

class ChoiceCheck;
class ChoiceList;

class ActScreen : public Acts {
    Q_OBJECT
public:
    ActScreen(Session& s, QWidget* parent = nullptr);
    QString helpTopic() const;
    // Staff (project mode): the allocation screen of the current activity.
    void openStaff();

protected:
    void refreshed() override;
    QWidget* firstDataBox() const override { return txtDesc_; }

private:
    ActRules rules_;
    QLineEdit* txtDesc_ = nullptr;
    ChoiceCheck* chkCharbl_ = nullptr;
    ChoiceCheck* chkRated_ = nullptr;
    ChoiceList* cboValid_ = nullptr;
    ChoiceList* cboCtype_ = nullptr;
};

} // namespace qv
