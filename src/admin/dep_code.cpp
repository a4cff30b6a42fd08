/*
 * Runs the department and job screens, which are built alike: table, headings, code box, Exit and
 * Help, the code rules, then the detail boxes bound to the alias, left out when the session has no
 * such alias. A typed supervisor goes through supervisorAccepted, while the pick list works on the
 * alias and the boxes are refreshed from it. Both screens override reject so that the code entry
 * is closed before the dialog.
 */
#include "admin/dep_code.h"

#include "admin/admscreens.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/menu.h"
#include "screens/get_lib.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

QList<InUseTest> DepartmentRules::inUseTests(const Alias& a) const {
    return sheetUses(kind(), Predicate::equals(codeField(), a.text(codeField())));
}

// The test looks in employee and brings its own message, where departments take their tests from
// sheetUses.
QList<InUseTest> JobRules::inUseTests(const Alias& a) const {
    return {{QStringLiteral("employee"), Predicate::equals(codeField(), a.text(codeField())),
             QStringLiteral("This job code is in use with an employee")}};
}

bool supervisorAccepted(Session& s, const QString& code) {
    const QString c = code.trimmed();
    if (c.isEmpty()) return true;
    // The whole code, as stored: a seek on the code order would take a prefix.
    const bool known = s.db()
                           .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE emp_code = ? LIMIT 1")
                                       .arg(s.db().qualified(QStringLiteral("employee"))),
                                   {c})
                           .isValid();
    // One matching row makes the value valid; no row leaves it invalid.
    if (known) return true;
    s.ui().messageBox(QStringLiteral("This employee code does not exist"), Buttons::Ok, Icon::Stop, Button::Ok,
                      QStringLiteral("Harnwick Error Message"));
    return false;
}

DepScreen::DepScreen(Session& s, QWidget* parent) : DepCode(s, parent) {
    setTable(QStringLiteral("department"));
    setSummaryHeaders(QStringLiteral("Code"), QStringLiteral("Title"));
    bindCodeBox(QStringLiteral("department"), QStringLiteral("dep_code"));
    // The client screen opens projects with this button; a department has no such level below it
    // here.
    nextButton()->hide();
    okButton()->setText(withAccess(QStringLiteral("Exit"), QLatin1Char('x')));
    insertButton(helpButton(s, [] { return QString::fromLatin1(HelpTopic); }, this), okButton());
    useCodeEntry(rules_);
    if (!s.hasAlias(QStringLiteral("department"))) return;
    Alias& d = s.alias(QStringLiteral("department"));
    txtTitle_ = bindings().textBox(QStringLiteral("txtTitle"), d, QStringLiteral("dep_title"));
    addDetailsRow(QStringLiteral("Title"), txtTitle_);
    TextBoxOptions sup;
    sup.format.upper = true;
    // txtSupervisor_ is still null while this check is being made. It is read through this when
    // the check runs, by which time the box exists. A refused code is also wiped from the box.
    sup.check = [this](const QVariant& v) {
        if (supervisorAccepted(s_, v.toString())) return true;
        txtSupervisor_->clear();
        return false;
    };
    sup.lookup = [this] { lookupSupervisor(); };
    txtSupervisor_ = bindings().textBox(QStringLiteral("txtSupervisor"), d, QStringLiteral("emp_code"), sup);
    // Needed for the double-click, which eventFilter turns into a look-up.
    txtSupervisor_->installEventFilter(this);
    addDetailsRow(QStringLiteral("Supervisor"), txtSupervisor_);
}

void DepScreen::lookupSupervisor() {
    get_lib(s_, QStringLiteral("Employee Names"), QStringLiteral("employee"), QStringLiteral("emp_code"),
            QString::fromLatin1(SupervisorNameExpr), QStringLiteral("emp_code"), QStringLiteral("department"), this);
    // get_lib is given the alias, not the box, so the box must be read again to show the chosen
    // code.
    bindings().refresh();
}

bool DepScreen::eventFilter(QObject* o, QEvent* e) {
    // An event filter sees mouse events before a disabled box drops them, so the enabled state is
    // tested here.
    if (o == txtSupervisor_ && e->type() == QEvent::MouseButtonDblClick && txtSupervisor_->isEnabled()) {
        runGuarded(s_.errors(), [this] { lookupSupervisor(); }, objectName());
        // The event ends here, so the box does not also select a word.
        return true;
    }
    return DepCode::eventFilter(o, e);
}

void DepScreen::reject() {
    // The close box drops a row without a code, as Exit does.
    runGuarded(s_.errors(), [this] {
        // The code entry is closed before the base class ends the dialog; it is tested because
        // there may be none.
        if (CodeEntry* e = codeEntry()) e->close();
    }, objectName());
    DepCode::reject();
}

JobScreen::JobScreen(Session& s, QWidget* parent) : Jobs(s, parent) {
    setTable(QStringLiteral("job"));
    setSummaryHeaders(QStringLiteral("Code"), QStringLiteral("Title"));
    bindCodeBox(QStringLiteral("job"), QStringLiteral("job_code"));
    nextButton()->hide();
    okButton()->setText(withAccess(QStringLiteral("Exit"), QLatin1Char('x')));
    insertButton(helpButton(s, [] { return QString::fromLatin1(HelpTopic); }, this), okButton());
    useCodeEntry(rules_);
    if (!s.hasAlias(QStringLiteral("job"))) return;
    Alias& j = s.alias(QStringLiteral("job"));
    txtTitle_ = bindings().textBox(QStringLiteral("txtTitle"), j, QStringLiteral("job_title"));
    addDetailsRow(QStringLiteral("Title"), txtTitle_);
    TextBoxOptions cls;
    cls.format.upper = true;
    addDetailsRow(QStringLiteral("Class"), bindings().textBox(QStringLiteral("txtClass"), j, QStringLiteral("job_class"), cls));
}

void JobScreen::reject() {
    runGuarded(s_.errors(), [this] {
        if (CodeEntry* e = codeEntry()) e->close();
    }, objectName());
    Jobs::reject();
}

} // namespace qv
