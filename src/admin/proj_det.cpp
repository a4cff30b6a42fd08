/*
 * Supplies the rules and the screen for maintaining projects, and recalculates their fee factors
 * when the screen closes. The screen works on the current row of the shared project alias: text
 * boxes are bound to it, choice controls write their code as soon as one is chosen, and
 * refreshed() sets those controls again from the row. The activity and staff screens are opened
 * from that same row, and the project is redrawn when they return. If there is no project alias
 * the detail controls are not built, and the later methods test for that.
 */
#include "admin/proj_det.h"

#include "admin/prjstaff.h"

#include "admin/admscreens.h"
#include "admin/choices.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/menu.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>

namespace qv {

namespace {
// Selects by client and project code together, read from the alias's current row; the project code
// alone is not enough, as two clients may use the same one.
Predicate both(const Alias& a) {
    return Predicate::equals(QStringLiteral("clt_code"), a.text(QStringLiteral("clt_code"))) &&
           Predicate::equals(QStringLiteral("prj_code"), a.text(QStringLiteral("prj_code")));
}
} // namespace

// Gives an empty text when the client alias is not open, and the unique scope and the defaults
// then carry that empty code.
QString ProjectRules::client() const {
    return s_.hasAlias(QStringLiteral("client")) ? s_.alias(QStringLiteral("client")).text(QStringLiteral("clt_code"))
                                                 : QString();
}

// Confines the uniqueness test to the current client, so a code such as P1 can exist once under
// each client.
Predicate ProjectRules::uniqueScope(const Alias&) const { return Predicate::equals(QStringLiteral("clt_code"), client()); }

// The letters have to agree with the choice groups of ProjScreen: A is Active, E External, T Time
// & Materials and C Committed. A new project starts as Hourly, with 8 hours for a full day and 4
// for a half.
QVariantMap ProjectRules::defaults() const {
    return {{QStringLiteral("clt_code"), client()},     {QStringLiteral("prj_active"), QStringLiteral("A")},
            {QStringLiteral("prj_extern"), QStringLiteral("E")}, {QStringLiteral("prj_tandm"), QStringLiteral("T")},
            {QStringLiteral("prj_com"), QStringLiteral("C")},    {QStringLiteral("prj_ctype"), QStringLiteral("Hourly")},
            {QStringLiteral("prj_allday"), 8.0},                 {QStringLiteral("prj_hlfday"), 4.0},
            {QStringLiteral("auto_add"), false}};
}

QStringList ProjectRules::confirmLines(const Alias& a) const {
    return {QStringLiteral("Client code     : ") + a.text(QStringLiteral("clt_code")),
            QStringLiteral("Project code   : ") + a.text(QStringLiteral("prj_code"))};
}

QList<InUseTest> ProjectRules::inUseTests(const Alias& a) const { return sheetUses(kind(), both(a)); }

// Names the allocations that go with a project: the actstaff rows having both its client and its
// project code.
QList<CascadeStep> ProjectRules::cascade(const Alias& a) const { return {{QStringLiteral("actstaff"), both(a)}}; }

// For each project the alias's filter shows, not just the current one, the current fee factor
// becomes the last one and a new one is worked out as (prj_budval - prj_bxcst) / prj_btcst. With a
// value of 12000, expenses of 2000 and time cost of 8000 the new factor is 1.25; an old factor of
// 1.1 moves to prj_lstfee. A second run on the same figures leaves both at 1.25.
void closeFeeFactors(Session& s, Alias& project) {
    Database& db = s.db();
    const TableDef& def = project.def();
    const FieldDef* fee = def.field(QStringLiteral("prj_curfee"));
    const Predicate& shown = project.filter();
    const QString table = db.qualified(project.table());
    WriteTransaction tx(db);
    QSqlQuery q = db.exec(QStringLiteral("SELECT _recno, prj_curfee, prj_btcst, prj_budval, prj_bxcst FROM %1%2")
                              .arg(table, shown.isEmpty() ? QString() : QStringLiteral(" WHERE ") + shown.sql),
                          shown.params);
    struct Change {
        qint64 recno;
        QVariant last, current;
    };
    // The new values are collected first and written after the loop, so that the table is not
    // updated while the query is still reading it.
    QList<Change> changes;
    while (q.next()) {
        // A NULL factor counts as 0, and so 0 is what goes into prj_lstfee.
        const QVariant current = q.value(1).isNull() ? QVariant(0.0) : q.value(1);
        QVariant next = current;
        const double btcst = q.value(2).toDouble();
        // Without a positive time cost there is nothing to divide by; the current factor is kept,
        // though it is still copied to prj_lstfee.
        if (btcst > 0) {
            try {
                next = fee->toStored((q.value(3).toDouble() - q.value(4).toDouble()) / btcst);
            } catch (const StoreError&) {
                next = current;   // too wide for the field
            }
        }
        changes.push_back({q.value(0).toLongLong(), current, next});
    }
    for (const Change& c : changes)
        db.exec(QStringLiteral("UPDATE %1 SET prj_lstfee = ?, prj_curfee = ? WHERE _recno = ?").arg(table),
                {c.last, c.current, c.recno});
    tx.commit();
    // The updates went straight to the table, so the alias has to read its row again.
    project.refresh();
}

// Looks the employee up by a query of its own, which leaves the employee alias where it stands. A
// blank or unknown code gives an empty name.
QString managerName(Session& s, const QString& empCode) {
    if (empCode.trimmed().isEmpty()) return {};
    QSqlQuery q = s.db().exec(QStringLiteral("SELECT emp_inits, emp_lname FROM %1 WHERE emp_code = ? LIMIT 1")
                                  .arg(s.db().qualified(QStringLiteral("employee"))),
                              {empCode});
    if (!q.next()) return {};
    return q.value(0).toString().trimmed() + QLatin1Char(' ') + q.value(1).toString();
}

ProjScreen::ProjScreen(Session& s, QWidget* parent) : ProjDet(s, parent), rules_(s) {
    cmdStaff_ = button(QStringLiteral("cmdStaff"), QStringLiteral("&Staff"), this);
    cmdStaff_->setAutoDefault(false);
    onSignal(cmdStaff_, &QPushButton::clicked, s.errors(), [this](bool) { openStaff(); }, objectName());
    insertButton(cmdStaff_, okButton());
    insertButton(helpButton(s, [] { return QString::fromLatin1(HelpTopic); }, this), okButton());
    onSignal(nextButton(), &QPushButton::clicked, s.errors(), [this](bool) { openActivities(); }, objectName());
    useCodeEntry(rules_);
    // The buttons and code entry are already in place at this point, but the control pointers stay
    // null; refreshed() and applyDayHours() check for this before using them.
    if (!s.hasAlias(QStringLiteral("project"))) return;
    Alias& p = s.alias(QStringLiteral("project"));
    Bindings& b = bindings();
    // Holds a reference to the project alias, and the handlers below keep copies of this lambda,
    // so the alias must stay alive as long as the screen can send signals.
    auto write = [&p](const QVariantMap& values) { writeCurrent(p, values); };
    auto box = [&](const char* name, const char* field, TextBoxOptions opts = {}) {
        return b.textBox(QString::fromLatin1(name), p, QString::fromLatin1(field), std::move(opts));
    };
    // Makes a control write its chosen code to one field at once: choosing Closed puts C in
    // prj_active. The signal's class is deduced from the pointer, so the same helper serves both
    // ChoiceGroup and ChoiceList.
    auto choose = [this, write](auto* control, const QString& field) {
        onSignal(control, &std::remove_pointer_t<decltype(control)>::chosen, s_.errors(),
                 [write, field](const QString& code) { write({{field, code}}); }, objectName());
        return control;
    };

    txtTitle_ = box("txtTitle", "prj_desc");
    addDetailsRow(QStringLiteral("Title"), txtTitle_);
    optExtern_ = choose(new ChoiceGroup(QStringLiteral("optExtern"), {{"Internal", "I"}, {"External", "E"}}, 2),
                        QStringLiteral("prj_extern"));
    addDetailsRow({}, optExtern_);
    optTandM_ = choose(new ChoiceGroup(QStringLiteral("optTandM"), {{"Fixed Fee", "F"}, {"Time && Materials", "T"}}, 2),
                       QStringLiteral("prj_tandm"));
    addDetailsRow({}, optTandM_);
    optActive_ = choose(new ChoiceGroup(QStringLiteral("optActive"), {{"Active", "A"}, {"Inactive", "I"}, {"Closed", "C"}}),
                        QStringLiteral("prj_active"));
    addDetailsRow({}, optActive_);
    addDetailsRow(QStringLiteral("Scheduled Start"), box("txtSStart", "prj_sstart"));
    addDetailsRow(QStringLiteral("Scheduled End"), box("txtSEnd", "prj_send"));
    addDetailsRow(QStringLiteral("Actual Start"), box("txtAStart", "prj_astart"));
    addDetailsRow(QStringLiteral("Actual End"), box("txtAEnd", "prj_aend"));

    cboManager_ = new ChoiceList(QStringLiteral("cboManager"),
                                 tableChoices(s, QStringLiteral("employee"), QStringLiteral("emp_code"),
                                              {QStringLiteral("emp_lname")}, QStringLiteral("emp_code")));
    txtMgrName_ = new QLineEdit;
    txtMgrName_->setObjectName(QStringLiteral("txtMgrName"));
    txtMgrName_->setReadOnly(true);
    onSignal(cboManager_, &ChoiceList::chosen, s.errors(), [this, write](const QString& code) {
        write({{QStringLiteral("emp_code"), code}});
        // Emptying the list leaves the name until the row is shown again.
        if (!code.trimmed().isEmpty()) txtMgrName_->setText(managerName(s_, code));
    }, objectName());
    auto* manager = new QWidget;
    auto* managerRow = new QHBoxLayout(manager);
    managerRow->setContentsMargins(0, 0, 0, 0);
    managerRow->addWidget(cboManager_);
    managerRow->addWidget(txtMgrName_);
    addDetailsRow(QStringLiteral("Project Manager"), manager);

    addDetailsRow(QStringLiteral("Budget Hours"), box("txtBudHrs", "prj_budhrs"));
    addDetailsRow(QStringLiteral("Project Value"), box("txtBudVal", "prj_budval"));
    addDetailsRow(QStringLiteral("Purchase Order"), box("txtPoNum", "prj_ponum"));
    cboType_ = new ChoiceList(QStringLiteral("cboType"), {{"Hourly", "Hourly"}, {"Daily", "Daily"}});
    onSignal(cboType_, &ChoiceList::chosen, s.errors(), [this, write](const QString& code) {
        // The type must be written before applyDayHours() runs, because that method reads it from
        // the alias and not from the list.
        write({{QStringLiteral("prj_ctype"), code}});
        applyDayHours();
    }, objectName());
    addDetailsRow(QStringLiteral("Type"), cboType_);
    TextBoxOptions hours;
    hours.format.inputMask = QStringLiteral("##.##");
    txtAllDay_ = box("txtAllDay", "prj_allday", hours);
    addDetailsRow(QStringLiteral("Hours for full day"), txtAllDay_);
    txtHlfDay_ = box("txtHlfDay", "prj_hlfday", hours);
    addDetailsRow(QStringLiteral("Hours for half day"), txtHlfDay_);

    cboVat_ = new ChoiceList(QStringLiteral("cboVat"),
                             tableChoices(s, QStringLiteral("vat_rate"), QStringLiteral("vat_text"),
                                          {QStringLiteral("vat_type")}, QStringLiteral("vat_rate")));
    onSignal(cboVat_, &ChoiceList::chosen, s.errors(), [write](const QString& code) {
        // The rate is kept twice, as text and as number: 17.5 is stored as "17.5" in prj_vat_tx
        // and 17.5 in prj_vat. Text that is blank or not a number gives 0. refreshed() finds the
        // list entry by the text, so the two fields must be written together.
        write({{QStringLiteral("prj_vat_tx"), code}, {QStringLiteral("prj_vat"), code.trimmed().toDouble()}});
    }, objectName());
    addDetailsRow(QStringLiteral("VAT Rate"), cboVat_);
    addDetailsRow(QStringLiteral("Budg cost of time"), box("txtBtCst", "prj_btcst"));
    addDetailsRow(QStringLiteral("Budg cost of exps"), box("txtBxCst", "prj_bxcst"));
    cboDept_ = choose(new ChoiceList(QStringLiteral("cboDept"),
                                     tableChoices(s, QStringLiteral("departmt"), QStringLiteral("dep_code"),
                                                  {QStringLiteral("dep_title")}, QStringLiteral("dep_code"))),
                      QStringLiteral("dep_code"));
    addDetailsRow(QStringLiteral("Dept"), cboDept_);
    optCom_ = choose(new ChoiceGroup(QStringLiteral("optCom"), {{"Committed", "C"}, {"Speculative", "S"}}, 2),
                     QStringLiteral("prj_com"));
    addDetailsRow({}, optCom_);
    addDetailsRow({}, b.checkBox(QStringLiteral("chkAutoAdd"),
                                 QStringLiteral("Allow user to add project and  activities to allocated timesheet"), p,
                                 QStringLiteral("auto_add")));
    addDetailsRow({}, b.checkBox(QStringLiteral("chkGrpInv"), QStringLiteral("Group Invoicing"), p,
                                 QStringLiteral("grp_inv")));
    // The rule runs whenever the Details page becomes the active page.
    connect(pages(), &QTabWidget::currentChanged, this, [this](int page) {
        // Tab indexes start at 0, so 1 is the second page. This is a plain connect, so the handler
        // brings its own error guard.
        if (page == 1) runGuarded(s_.errors(), [this] { applyDayHours(); }, objectName());
    });
}

// Sets the controls that are not bound to a field, all from the current project row. A new choice
// control has to be added here too, or it will go on showing the previous project's value.
void ProjScreen::refreshed() {
    if (!s_.hasAlias(QStringLiteral("project")) || !optExtern_) return;
    const Alias& p = s_.alias(QStringLiteral("project"));
    optExtern_->showCode(p.text(QStringLiteral("prj_extern")));
    optTandM_->showCode(p.text(QStringLiteral("prj_tandm")));
    optActive_->showCode(p.text(QStringLiteral("prj_active")));
    optCom_->showCode(p.text(QStringLiteral("prj_com")));
    cboManager_->showCode(p.text(QStringLiteral("emp_code")));
    txtMgrName_->setText(managerName(s_, p.text(QStringLiteral("emp_code"))));
    cboType_->showCode(p.text(QStringLiteral("prj_ctype")));
    cboVat_->showCode(p.text(QStringLiteral("prj_vat_tx")));
    cboDept_->showCode(p.text(QStringLiteral("dep_code")));
    applyDayHours();
}

void ProjScreen::applyDayHours() {
    if (!txtAllDay_ || !s_.hasAlias(QStringLiteral("project"))) return;
    CodeEntry* e = codeEntry();
    // The two boxes are off while a code is being entered, whatever the type, and otherwise follow
    // dayHoursEnabled() for the stored type.
    const bool on = !(e && e->entering()) && dayHoursEnabled(s_.alias(QStringLiteral("project")).text(QStringLiteral("prj_ctype")));
    for (QLineEdit* box : {txtAllDay_, txtHlfDay_}) {
        box->setEnabled(on);
        // The label can be found only when the box sits in a form layout; it is then greyed or
        // restored along with its box.
        if (auto* rows = qobject_cast<QFormLayout*>(box->parentWidget()->layout()))
            if (QWidget* label = rows->labelForField(box)) label->setEnabled(on);
    }
}

void ProjScreen::closing() {
    // Fee factors are recalculated at closing, after the edits to the budget fields have been
    // made.
    if (s_.hasAlias(QStringLiteral("project"))) closeFeeFactors(s_, s_.alias(QStringLiteral("project")));
}

// Needs a current project row and does nothing without one. The shared activity alias is narrowed
// to this project and put at its first row before the list screen is created on it.
void ProjScreen::openActivities() {
    Alias& project = s_.alias(QStringLiteral("project"));
    if (project.eof() || project.recno() <= 0) return;
    Alias& activity = s_.alias(QStringLiteral("activity"));
    activity.setFilter(Predicate::equals(QStringLiteral("clt_code"), project.text(QStringLiteral("clt_code"))) &&
                       Predicate::equals(QStringLiteral("prj_code"), project.text(QStringLiteral("prj_code"))));
    activity.goTop();
    auto screen = createAdminScreen(s_, QStringLiteral("act_list"), this);
    screen->setCaption(s_.vocActivity + QStringLiteral(" for ") + s_.vocProject + QLatin1Char(' ') +
                       project.text(QStringLiteral("prj_code")).trimmed());
    screen->setSummarySource(activity, QStringLiteral("act_code"), QStringLiteral("act_desc"));
    const QString close = s_.vocProject + QStringLiteral("/Close");
    // The first letter of the project term becomes the access key, so a term of Project gives a
    // button Project/Close answering to P.
    screen->okButton()->setText(close.isEmpty() ? close : withAccess(close, close.at(0)));
    s_.ui().execDialog(*screen);
    redraw();
}

// prjstaff() takes the client and project from the current project row, hence the test for one.
// The redraw afterwards picks up what the staff screen may have changed in the project.
void ProjScreen::openStaff() {
    Alias& project = s_.alias(QStringLiteral("project"));
    if (project.eof() || project.recno() <= 0) return;
    prjstaff(s_, this);
    redraw();
}

} // namespace qv
