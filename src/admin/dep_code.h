#pragma once
// The department screen dep_code (created as dep_list) over the alias department,
// and the function screen jobs (created as job_list) over the alias job: their code
// rules (no confirmation, in-use tests, no cascade, the first row after a deletion),
// the supervisor's check and pick list, and the empty-code row dropped however the
// screen closes.
#include "screens/codeentry.h"
#include "screens/harnwick.h"

#include <QLineEdit>

namespace qv {

class Session;

class DepartmentRules : public CodeRules {
public:
    QString kind() const override { return QStringLiteral("department"); }
    QString codeField() const override { return QStringLiteral("dep_code"); }
    Predicate uniqueScope(const Alias&) const override { return {}; }
    // A time line, then an expense line, with the exact code.
    QList<InUseTest> inUseTests(const Alias& a) const override;
    bool firstAfterDelete() const override { return true; }
};

class JobRules : public CodeRules {
public:
    QString kind() const override { return QStringLiteral("job"); }
    QString codeField() const override { return QStringLiteral("job_code"); }
    Predicate uniqueScope(const Alias&) const override { return {}; }
    // A member of staff with the exact code; skills do not count.
    QList<InUseTest> inUseTests(const Alias& a) const override;
    bool firstAfterDelete() const override { return true; }
};

// The supervisor box's check: empty, or the whole code of a member of staff
// (a prefix is not enough). Shows "This employee code does not exist" otherwise.
bool supervisorAccepted(Session& s, const QString& code);
// The pick list's name column: the surname, or the trimmed initials, two blanks and the surname.
inline constexpr const char* SupervisorNameExpr =
    "IIF(EMPTY(emp_inits), emp_lname, ALLTRIM(emp_inits) + \"  \" + emp_lname)";

class DepScreen : public DepCode {
    Q_OBJECT
public:
    DepScreen(Session& s, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "departments";
    QLineEdit* supervisorBox() const { return txtSupervisor_; }
    // F2 or a double-click in the supervisor box.
    void lookupSupervisor();
    void reject() override;

protected:
    void activated() override { setTable(QStringLiteral("department")); }
    QWidget* firstDataBox() const override { return txtTitle_; }
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    DepartmentRules rules_;
    QLineEdit* txtTitle_ = nullptr;
    QLineEdit* txtSupervisor_ = nullptr;
};

class JobScreen : public Jobs {
    Q_OBJECT
public:
    JobScreen(Session& s, QWidget* parent = nullptr);
    static constexpr const char* HelpTopic = "Job Codes";
    void reject() override;

protected:
    void activated() override { setTable(QStringLiteral("job")); }
    QWidget* firstDataBox() const override { return txtTitle_; }

private:
    JobRules rules_;
    QLineEdit* txtTitle_ = nullptr;
};

} // namespace qv
