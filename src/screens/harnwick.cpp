/*
 * Sets up screens by configuring their base forms in the constructors, and maps creation names to
 * these classes. Captions and button texts take the session's terms where one applies, and those
 * terms are read once, when the screen is built. Some screens also override activated() to name
 * their table again or to adjust a button. The three typed factories return null for a name that
 * is not theirs, and createScreen relies on this to try them in turn.
 */
#include "screens/harnwick.h"

#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/menu.h"
#include "screens/lib_form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

namespace {

// A term with its first letter as access key ("Activity" -> "&Activity").
QString termCaption(const QString& text) { return text.isEmpty() ? text : withAccess(text, text.at(0)); }

} // namespace

Clients::Clients(Session& s, QWidget* parent) : AdmForm(s, parent) {
    setCaption(s.vocClient + QStringLiteral(" Details"));
    // Neither box is bound to a field here. ReportDefs derives from this class, so it gets these
    // two rows as well.
    txtCltType_ = new QLineEdit;
    txtCltType_->setObjectName(QStringLiteral("txtCltType"));
    txtBudget_ = new QLineEdit;
    txtBudget_->setObjectName(QStringLiteral("txtBudget"));
    addDetailsRow(QStringLiteral("Type"), txtCltType_);
    addDetailsRow(QStringLiteral("Budget"), txtBudget_);
}

ReportDefs::ReportDefs(Session& s, QWidget* parent) : ReportDefs(s, QStringLiteral("ref"), parent) {}

ReportDefs::ReportDefs(Session& s, const QString& codeField, QWidget* parent) : Clients(s, parent) {
    setCaption(QStringLiteral("Report Utility"));
    setTable(QStringLiteral("reports"));
    // Without the reports alias the screen keeps only its caption, table name and inherited rows.
    // chkInUse_ then stays null, so callers of inUse() must allow for that.
    if (!s.hasAlias(QStringLiteral("reports"))) return;
    Alias& reports = s.alias(QStringLiteral("reports"));
    setSummarySource(reports, codeField, QStringLiteral("rep_name"));
    bindCodeBox(QStringLiteral("reports"), codeField);
    const struct {
        int box;
        const char* caption;
        const char* field;   // null: bound to nothing
    } boxes[] = {{2, "Name", "rep_name"},  {3, "Order 1", "order1"},   {4, "Order 3", "order3"},
                 {5, "Order 5", "order5"}, {6, "Main File", "main_file"}, {7, "", nullptr},
                 {8, "Relations", "relations"}, {9, "Order 2", "order2"}, {10, "Order 4", "order4"},
                 {11, "Order 6", "order6"}, {12, "Class", "rep_class"}};
    // The box number forms the object name, so the first entry becomes Text2, bound to rep_name.
    // Box 7 has a null field and gets an unbound line edit with an empty caption.
    for (const auto& b : boxes) {
        const QString name = QStringLiteral("Text%1").arg(b.box);
        QLineEdit* box = b.field ? bindings().textBox(name, reports, QString::fromLatin1(b.field)) : new QLineEdit;
        box->setObjectName(name);
        addDetailsRow(QString::fromLatin1(b.caption), box);
    }
    chkInUse_ = bindings().checkBox(QStringLiteral("chkInUse"), QStringLiteral("In Use"), reports,
                                    QStringLiteral("user_def"));
    addDetailsRow({}, chkInUse_);
}

void ReportDefs::activated() { setTable(QStringLiteral("reports")); }

Acts::Acts(Session& s, QWidget* parent) : AdmForm(s, parent) {
    setTable(QStringLiteral("activity"));
    setSummaryHeaders(QStringLiteral("Code"), QStringLiteral("Description"));
    bindCodeBox(QStringLiteral("activity"), QStringLiteral("act_code"));
    nextButton()->hide();
    okButton()->setText({});
    cmdStaff_ = button(QStringLiteral("cmdStaff"), QStringLiteral("&Staff"), this);
    // With auto-default off, Enter does not press Staff merely because it has the focus.
    cmdStaff_->setAutoDefault(false);
    insertButton(cmdStaff_, okButton());
}

void Acts::activated() {
    setTable(QStringLiteral("activity"));
    // globalMode() reads the caption, which the constructor does not set, so the button is shown
    // or hidden here, when a caption may have been given, and not at construction.
    cmdStaff_->setVisible(!globalMode());
}

DepCode::DepCode(Session& s, QWidget* parent) : AdmForm(s, parent) {
    setCaption(s.vocDepartment + QStringLiteral(" Codes"));
}

Jobs::Jobs(Session& s, QWidget* parent) : AdmForm(s, parent) { setCaption(QStringLiteral("Function")); }

ProjDet::ProjDet(Session& s, QWidget* parent) : AdmForm(s, parent) {
    setCaption(s.vocProject + QStringLiteral(" Details"));
    setTable(QStringLiteral("project"));
    setSummaryHeaders(QStringLiteral("Code"), QStringLiteral("Title"));
    // The summary needs the open alias itself, whereas the code box is bound by name, so only the
    // summary is skipped when project is not open.
    if (s.hasAlias(QStringLiteral("project")))
        setSummarySource(s.alias(QStringLiteral("project")), QStringLiteral("prj_code"), QStringLiteral("prj_desc"));
    bindCodeBox(QStringLiteral("project"), QStringLiteral("prj_code"));
    nextButton()->setText(termCaption(s.vocActivity));
    // Trimming keeps padding from separating the term and the slash: "Client  " gives
    // "&Client/Close".
    okButton()->setText(termCaption(s.vocClient.trimmed() + QStringLiteral("/Close")));
}

void ProjDet::activated() { setTable(QStringLiteral("project")); }

Charges::Charges(Session& s, QWidget* parent) : Budgets(s, parent) {}

Costs::Costs(Session& s, QWidget* parent) : Budgets(s, parent) {
    setWindowTitle(QStringLiteral("Budgets - Cost Information"));
}

Summary::Summary(Session& s, QWidget* parent) : Budgets(s, parent) {
    setWindowTitle(QStringLiteral("Budgets - Summary Information"));
    const char* const own[2][8] = {
        {"Client", "Project", "Budget Chg", "Chgs to Date", "Budget Cost", "Cost to Date", "Budget Hours",
         "Hours to Date"},
        {"Year", "Month", "Budget", "Actual Charge", "Budget Cost", "Actual Cost", "Budget Hours", "Actual Hours"}};
    // The array counts from 0 but setOwnHeader is called with numbers from 1, so own[1][0],
    // "Year", is passed as (2, 1).
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 8; ++c) setOwnHeader(p + 1, c + 1, QString::fromLatin1(own[p][c]));
}

// Keep these names in step with the comparisons in the typed factories: a name added only here
// would make createScreen return null.
QStringList creationNames() {
    return {QStringLiteral("clt_list"), QStringLiteral("projscrn"), QStringLiteral("act_list"),
            QStringLiteral("job_list"), QStringLiteral("dep_list"), QStringLiteral("bud_list"),
            QStringLiteral("cst_list"), QStringLiteral("sum_list"), QStringLiteral("val_list")};
}

std::unique_ptr<AdmForm> createAdmForm(Session& s, const QString& name, QWidget* parent) {
    std::unique_ptr<AdmForm> f;
    if (name == QLatin1String("clt_list")) f = std::make_unique<Clients>(s, parent);
    else if (name == QLatin1String("projscrn")) f = std::make_unique<ProjDet>(s, parent);
    else if (name == QLatin1String("act_list")) f = std::make_unique<Acts>(s, parent);
    else if (name == QLatin1String("job_list")) f = std::make_unique<Jobs>(s, parent);
    else if (name == QLatin1String("dep_list")) f = std::make_unique<DepCode>(s, parent);
    if (f) f->setObjectName(name);
    return f;
}

std::unique_ptr<Budgets> createBudgets(Session& s, const QString& name, QWidget* parent) {
    std::unique_ptr<Budgets> b;
    if (name == QLatin1String("bud_list")) b = std::make_unique<Charges>(s, parent);
    else if (name == QLatin1String("cst_list")) b = std::make_unique<Costs>(s, parent);
    else if (name == QLatin1String("sum_list")) b = std::make_unique<Summary>(s, parent);
    if (b) b->setObjectName(name);
    return b;
}

std::unique_ptr<LibForm> createLibForm(Session& s, const QString& name, QWidget* parent) {
    if (name != QLatin1String("val_list")) return {};
    auto f = std::make_unique<LibForm>(s, parent);
    // Replaces the name lib_form that the constructor sets. The form still has no list until the
    // caller runs setSource, as get_lib does.
    f->setObjectName(name);
    return f;
}

// Each name belongs to just one factory, so the order of the tries does not change the result. An
// unknown name falls through to createLibForm, which returns null.
std::unique_ptr<Dialog> createScreen(Session& s, const QString& name, QWidget* parent) {
    if (auto f = createAdmForm(s, name, parent)) return f;
    if (auto b = createBudgets(s, name, parent)) return b;
    return createLibForm(s, name, parent);
}

} // namespace qv
