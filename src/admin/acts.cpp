/*
 * Supplies the code rules and the entry screen for rows of the alias activity, which belong either
 * to one project or to the global list. The rules build scopes, defaults, deletion tests and
 * cascades as predicates and value maps, and in project mode they take their codes from whichever
 * row the alias project stands on, so that alias has to be positioned first. The screen hands its
 * rules to the code entry it inherits and binds text boxes straight to fields. Its choice controls
 * work in two halves: a choice writes the current row at once, and refreshed() puts the stored
 * codes back into the controls.
 */
#include "admin/acts.h"

#include "admin/actstaff.h"

#include "admin/admscreens.h"
#include "admin/choices.h"
#include "data/actref.h"
#include "platform/session.h"
#include "platform/ui/bound.h"
#include "sheets/rating.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

namespace {

const QString Client = QStringLiteral("clt_code");
const QString Project = QStringLiteral("prj_code");
const QString Code = QStringLiteral("act_code");

// Null stands both for an alias that is not open and for one past its last row, so callers need a
// single test. The result is the live alias, not a copy, and follows it when it moves.
Alias* projectRow(Session& s) {
    if (!s.hasAlias(QStringLiteral("project"))) return nullptr;
    Alias& p = s.alias(QStringLiteral("project"));
    return p.eof() ? nullptr : &p;
}

// A sheet line's code, trimmed and upper-cased, equal to the activity's.
Predicate sameCode(const QString& field, const Alias& a) {
    // The column is normalised in SQL and the activity's value in Qt, so a line holding " ab1 "
    // matches the activity "AB1". The field name has to be quoted into the text, while the value
    // travels as a parameter.
    return {QStringLiteral("upper(trim(%1)) = ?").arg(quoteIdent(field)), {a.text(field).trimmed().toUpper()}};
}

} // namespace

// Global activities are compared with each other whatever client or project codes they hold. In
// project mode the act_global = 0 term keeps a global activity from counting as a duplicate of a
// project's own.
Predicate ActRules::uniqueScope(const Alias&) const {
    if (global_()) return Predicate{QStringLiteral("\"act_global\" <> 0"), {}};
    const Alias* p = projectRow(s_);
    return Predicate::equals(Client, p ? p->text(Client) : QString()) &&
           Predicate::equals(Project, p ? p->text(Project) : QString()) &&
           Predicate{QStringLiteral("\"act_global\" = 0"), {}};
}

// The letters have to be ones the screen's controls know: "B" is found by validWithIndex() as
// "Both", while "R" and "C" are the codes given to the Rated and Chargeable boxes.
QVariantMap ActRules::defaults() const {
    QVariantMap v{{QStringLiteral("act_expcod"), QStringLiteral("B")},
                  {QStringLiteral("act_rated"), QStringLiteral("R")},
                  {QStringLiteral("act_charbl"), QStringLiteral("C")},
                  {QStringLiteral("act_global"), global_()}};
    // The charge unit and day hours are copied into the new row, so the activity holds its own
    // values from then on. A global activity gets none of these, nor a client or project code.
    if (!global_()) {
        if (const Alias* p = projectRow(s_)) {
            v.insert(Client, p->text(Client));
            v.insert(Project, p->text(Project));
            v.insert(QStringLiteral("act_ctype"), p->value(QStringLiteral("prj_ctype")));
            v.insert(QStringLiteral("act_allday"), p->value(QStringLiteral("prj_allday")));
            v.insert(QStringLiteral("act_hlfday"), p->value(QStringLiteral("prj_hlfday")));
        }
    }
    return v;
}

void ActRules::accepting(Alias& a) { a.replace(QStringLiteral("act_ref"), nextActRef(s_)); }

QStringList ActRules::confirmLines(const Alias& a) const {
    return {QStringLiteral("Client code     : ") + a.text(Client), QStringLiteral("Project code   : ") + a.text(Project),
            QStringLiteral("Activity code : ") + a.text(Code)};
}

// An activity with a blank code gets no tests, since its predicate would match sheet lines whose
// own code is blank.
QList<InUseTest> ActRules::inUseTests(const Alias& a) const {
    if (a.text(Code).trimmed().isEmpty()) return {};
    // Parameters fill the ? marks by position: the client, project and activity codes first, then
    // the reference appended for a global activity. The brackets put round the code test below
    // keep its AND terms together beside the OR.
    Predicate p = sameCode(Client, a) && sameCode(Project, a) && sameCode(Code, a);
    // A line of any project that books a global activity carries its reference.
    if (a.value(QStringLiteral("act_global")).toBool() && a.value(QStringLiteral("act_ref")).toLongLong() > 0)
        p = Predicate{QStringLiteral("(%1) OR \"tim_actref\" = ?").arg(p.sql),
                      p.params + QVariantList{a.value(QStringLiteral("act_ref"))}};
    return sheetUses(kind(), p);
}

// The allocations are matched on the codes as the activity row stores them, without the trimming
// and upper-casing used for sheet lines. A blank code cascades to nothing.
QList<CascadeStep> ActRules::cascade(const Alias& a) const {
    if (a.text(Code).trimmed().isEmpty()) return {};
    return {{QStringLiteral("actstaff"), Predicate::equals(Client, a.text(Client)) &&
                                             Predicate::equals(Project, a.text(Project)) &&
                                             Predicate::equals(Code, a.text(Code))}};
}

QStringList validWithEntries() {
    return {QStringLiteral("Timesheet"), QStringLiteral("Expense Sheet"), QStringLiteral("Both")};
}

// Only first letters are compared, and case counts: "E" and "Expense Sheet" both give 1, "b" gives
// -1. The entries must therefore keep distinct initials. The empty test comes first because at(0)
// needs a character.
int validWithIndex(const QString& code) {
    const QStringList e = validWithEntries();
    for (int i = 0; i < e.size(); ++i)
        if (!code.isEmpty() && e.at(i).at(0) == code.at(0)) return i;
    return -1;
}

// Unit and day hours go in one replace, so the row does not take a new unit with the old hours.
// Without a project row both hours become 0.0.
void chooseChargeUnit(Session& s, Alias& activity, const QString& unit) {
    const Alias* p = projectRow(s);
    activity.replace({{QStringLiteral("act_ctype"), unit},
                      {QStringLiteral("act_allday"), p ? p->value(QStringLiteral("prj_allday")) : QVariant(0.0)},
                      {QStringLiteral("act_hlfday"), p ? p->value(QStringLiteral("prj_hlfday")) : QVariant(0.0)}});
}

// The rules receive a callback, not a value, so the mode is read at each use and may still be set
// after construction.
ActScreen::ActScreen(Session& s, QWidget* parent) : Acts(s, parent), rules_(s, [this] { return globalMode(); }) {
    onSignal(staffButton(), &QPushButton::clicked, s.errors(), [this](bool) { openStaff(); }, objectName());
    insertButton(helpButton(s, [this] { return helpTopic(); }, this), okButton());
    useCodeEntry(rules_);
    // Without the alias the control pointers stay null, which refreshed() tests for.
    if (!s.hasAlias(QStringLiteral("activity"))) return;
    Alias& a = s.alias(QStringLiteral("activity"));
    Bindings& b = bindings();
    auto box = [&](const char* name, const char* field) {
        return b.textBox(QString::fromLatin1(name), a, QString::fromLatin1(field));
    };
    // Wires a choice control to one field of the current row and returns it with its own type, so
    // the call can be assigned to a member. The field name is captured by value because the
    // connection outlives this constructor.
    auto choose = [this, &a](auto* control, const QString& field) {
        onSignal(control, &std::remove_pointer_t<decltype(control)>::chosen, s_.errors(),
                 [&a, field](const QString& code) { writeCurrent(a, {{field, code}}); }, objectName());
        return control;
    };

    txtDesc_ = box("txtDesc", "act_desc");
    addDetailsRow(QStringLiteral("Desc"), txtDesc_);
    chkCharbl_ = choose(new ChoiceCheck(QStringLiteral("chkCharbl"), QStringLiteral("Chargeable"), QStringLiteral("C"),
                                        QStringLiteral("N")),
                        QStringLiteral("act_charbl"));
    addDetailsRow({}, chkCharbl_);
    chkRated_ = choose(new ChoiceCheck(QStringLiteral("chkRated"), QStringLiteral("Rated"), QStringLiteral("R"),
                                       QStringLiteral("N")),
                       QStringLiteral("act_rated"));
    addDetailsRow({}, chkRated_);
    // a rate no timesheet line can hold is refused where it is typed
    const auto rateBox = [&](const char* name, const char* field, RateKind kind) {
        // The check also outlives the constructor, hence the kind captured by value. Text that
        // does not convert to a number is checked as 0.
        TextBoxOptions o;
        o.check = [this, kind](const QVariant& v) { return checkLineRate(s_, kind, v.toDouble()); };
        return b.textBox(QString::fromLatin1(name), a, QString::fromLatin1(field), o);
    };
    addDetailsRow(QStringLiteral("Cost Rate"), rateBox("txtCost", "act_cost", RateKind::Cost));
    addDetailsRow(QStringLiteral("Charge Rate"), rateBox("txtCharge", "act_charge", RateKind::Charge));

    QList<Choice> valid;
    // Each entry writes its first letter, T, E or B, the same letter validWithIndex() searches for
    // when the row is shown again.
    for (const QString& e : validWithEntries()) valid << Choice{e, e.left(1)};
    cboValid_ = choose(new ChoiceList(QStringLiteral("cboValid"), valid), QStringLiteral("act_expcod"));
    cboValid_->setMatch([](const QList<Choice>&, const QString& code) { return validWithIndex(code); });
    addDetailsRow(QStringLiteral("Valid with"), cboValid_);
    cboCtype_ = new ChoiceList(QStringLiteral("cboCtype"), {{"Daily", "Daily"}, {"Hourly", "Hourly"}});
    // This list does not use choose, because the day hours have to be written along with the unit.
    // The bindings are then refreshed from the changed row.
    onSignal(cboCtype_, &ChoiceList::chosen, s.errors(), [this](const QString& unit) {
        Alias& act = s_.alias(QStringLiteral("activity"));
        if (!act.eof()) chooseChargeUnit(s_, act, unit);
        bindings().refresh();
    }, objectName());
    addDetailsRow(QStringLiteral("Daily / Hourly Charge Rate"), cboCtype_);
    addDetailsRow({}, b.checkBox(QStringLiteral("chkChgUplift"), QStringLiteral("Apply uplift to charge rate"), a,
                                 QStringLiteral("chg_uplift")));
    addDetailsRow({}, b.checkBox(QStringLiteral("chkCstUplift"), QStringLiteral("Apply uplift to cost rate"), a,
                                 QStringLiteral("cst_uplift")));

    auto* dates = new QGroupBox(QStringLiteral(" Activity Dates "));
    dates->setObjectName(QStringLiteral("fraDates"));
    auto* grid = new QGridLayout(dates);
    grid->addWidget(new QLabel(QStringLiteral("Start")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Completion")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Planned")), 1, 0);
    grid->addWidget(box("txtFrom", "act_from"), 1, 1);
    grid->addWidget(box("txtTo", "act_to"), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Actual")), 2, 0);
    grid->addWidget(box("txtAStart", "act_astart"), 2, 1);
    grid->addWidget(box("txtAFin", "act_afin"), 2, 2);
    addDetailsRow({}, dates);
    addDetailsRow(QStringLiteral("Percent Complete"),
                  b.spinner(QStringLiteral("spnPctCmp"), a, QStringLiteral("act_pctcmp"), 0, 100));

    auto* budgets = new QGroupBox(QStringLiteral(" Budgets for activity "));
    budgets->setObjectName(QStringLiteral("fraBudgets"));
    auto* rows = new QFormLayout(budgets);
    rows->addRow(QStringLiteral("Charge"), box("txtBudChg", "act_budchg"));
    rows->addRow(QStringLiteral("Cost"), box("txtBudCst", "act_budcst"));
    rows->addRow(QStringLiteral("Man-hours"), box("txtHours", "act_hours"));
    addDetailsRow({}, budgets);
}

QString ActScreen::helpTopic() const {
    return globalMode() ? QStringLiteral("Global Activities") : QStringLiteral("Assigning Activities to Projects");
}

// The four controls are created together, so testing one pointer covers them all.
void ActScreen::refreshed() {
    if (!chkCharbl_) return;
    const Alias& a = s_.alias(QStringLiteral("activity"));
    chkCharbl_->showCode(a.text(QStringLiteral("act_charbl")));
    chkRated_->showCode(a.text(QStringLiteral("act_rated")));
    cboValid_->showCode(a.text(QStringLiteral("act_expcod")));
    cboCtype_->showCode(a.text(QStringLiteral("act_ctype")));
}

// Allocation needs a stored project activity: global mode, a position past the last row and a
// record number of 0 or less all return without opening anything. The redraw comes after the form
// has run, so it shows the state the form left.
void ActScreen::openStaff() {
    Alias& a = s_.alias(QStringLiteral("activity"));
    if (globalMode() || a.eof() || a.recno() <= 0) return;
    actstaff(s_, this);
    redraw();
}

} // namespace qv
