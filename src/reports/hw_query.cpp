/*
 * Shows the time and expense lines already gathered in temporary tables, and prints them. The
 * screen opens one alias on each line table, reads the stored totals and lets nothing be edited;
 * printing merges both tables into rep_data, which the layout built here reads by field name. The
 * tables must exist before they are read, so the form and the print step both call
 * ensureEnquiryTables first. The date range line is composed once, when the form is built, and the
 * print takes it from the label.
 */
#include "reports/hw_query.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/grid.h"
#include "reports/hw_query_range.h"
#include "sheets/sheetprint.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

namespace {
const QString Module = QStringLiteral("hw_query");
const QString Rep = QStringLiteral("rep_data");
} // namespace

QString enquiryDateRange(const QString& myDateRange, const QDate& first, const QDate& last, const DateSettings& d) {
    // Only this exact text leaves the dates out; any other value, an empty one too, prints both
    // dates.
    if (myDateRange == QLatin1String("[All Dates]")) return QStringLiteral("Date Range : All dates");
    return QStringLiteral("Date Range : Between ") + formatDate(first, d) + QStringLiteral(" and ") + formatDate(last, d);
}

qint64 buildEnquiryPrint(Session& s, const QString& clientName, const QString& projectTitle, const QString& dateRange) {
    ensureEnquiryTables(s);
    // An alias from an earlier print may still be open on rep_data, so it is closed before the
    // table is made afresh.
    if (s.hasAlias(Rep)) s.closeAlias(Rep);
    TableDef def;
    def.name = Rep;
    // The insert below and hwQueryLayout use these field names as they stand, so a renamed field
    // must be changed in all three places.
    def.fields = {{QStringLiteral("clt_name"), 'C', 40, 0},  {QStringLiteral("prj_desc"), 'C', 40, 0},
                  {QStringLiteral("prj_budval"), 'N', 12, 2}, {QStringLiteral("type_code"), 'C', 1, 0},
                  {QStringLiteral("dep_code"), 'C', 4, 0},   {QStringLiteral("emp_code"), 'C', 10, 0},
                  {QStringLiteral("name"), 'C', 40, 0},      {QStringLiteral("prj_code"), 'C', 6, 0},
                  {QStringLiteral("act_code"), 'C', 4, 0},   {QStringLiteral("desc"), 'C', 40, 0},
                  {QStringLiteral("per_end"), 'D', 8, 0},    {QStringLiteral("sub_act"), 'C', 10, 0},
                  {QStringLiteral("hours"), 'N', 10, 2},     {QStringLiteral("charge"), 'N', 14, 2},
                  {QStringLiteral("cost"), 'N', 14, 2},      {QStringLiteral("dat_rang"), 'C', 80, 0}};
    // Expense rows carry their net amount as charge, with hours and cost at 0: an expense of 12.50
    // adds 12.50 to the charge total and nothing to the others. The letters T and X give the sort
    // its first key, and _recno settles lines of the same date. The three heading texts are
    // repeated on every row, because the page header reads them as fields.
    Database& db = s.db();
    db.createTable(Role::Temp, def, true);
    // every line once, time rows first, each kind by its date
    db.exec(QStringLiteral(
                "INSERT INTO temp.rep_data (clt_name, prj_desc, prj_budval, type_code, dep_code, emp_code, name, prj_code, "
                "act_code, \"desc\", per_end, sub_act, hours, charge, cost, dat_rang) "
                "SELECT ?1, ?2, 0, t, dep_code, emp_code, substr(nm, 1, 40), prj_code, act_code, substr(ds, 1, 40), pe, "
                "sub_act, h, c, k, ?3 FROM ("
                "SELECT 'T' AS t, dep_code, emp_code, emp_name AS nm, prj_code, act_code, act_desc AS ds, tim_wedate AS pe, "
                "sub_act, tim_tothrs AS h, chg_tot AS c, cst_tot AS k, _recno AS r FROM temp.time_rep "
                "UNION ALL "
                "SELECT 'X', dep_code, emp_code, emp_name, prj_code, act_code, exp_descr, exp_date, sub_act, 0, exp_net, 0, "
                "_recno FROM temp.expn_rep) ORDER BY t, pe, r"),
            {clientName.left(40), projectTitle.left(40), dateRange});
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.rep_data")).toLongLong();
}

ReportLayout hwQueryLayout() {
    // One printed column. Headings, detail and totals all walk the same array, so a changed width
    // or a new column moves the three together.
    struct Col {
        const char* head;
        const char* expr;
        // The full step to the next column; the boxes themselves are 2 narrower, which leaves the
        // gap between columns.
        double width;
        const char* format;
        bool right;
    };
    // The widths add up to 770, which is also the right edge of the header fields (680 + 90 and
    // 390 + 380).
    const Col cols[] = {
        {"Type", "type_code", 28, "", false},     {"Dept", "dep_code", 34, "", false},
        {"Emp", "emp_code", 52, "", false},       {"Name", "name", 120, "", false},
        {"Project", "prj_code", 44, "", false},   {"Activity", "act_code", 40, "", false},
        {"Description", "desc", 150, "", false},  {"Sub-Act", "sub_act", 54, "", false},
        {"Date", "per_end", 54, "", false},       {"Hours", "hours", 44, "9999.99", true},
        {"Charge", "charge", 62, "9999999.99", true}, {"Cost", "cost", 62, "9999999.99", true},
        {"Budget", "prj_budval", 26, "@Z 99999999.99", true},
    };
    LayoutBuilder b(QStringLiteral("hw_query"), QStringLiteral("rep_data"));
    b.page(QPageSize::A4, QPageLayout::Landscape);
    // The sums are reset at report level, so they run over time and expense rows together and are
    // printed once, in the summary band.
    b.variable(QStringLiteral("tot_hours"), QStringLiteral("hours"), CalcKind::Sum, ResetAt::Report, 0);
    b.variable(QStringLiteral("tot_charge"), QStringLiteral("charge"), CalcKind::Sum, ResetAt::Report, 0);
    b.variable(QStringLiteral("tot_cost"), QStringLiteral("cost"), CalcKind::Sum, ResetAt::Report, 0);
    b.band(BandKind::PageHeader, 62);
    b.text(QStringLiteral("Client Enquiry"), {0, 0, 300, 16}).bold().font(QStringLiteral("DejaVu Sans"), 12);
    b.field(QStringLiteral("DATE()"), {680, 0, 90, 12}).align(TextAlign::Right);
    b.field(QStringLiteral("clt_name"), {0, 18, 380, 12}).bold();
    b.field(QStringLiteral("prj_desc"), {390, 18, 380, 12});
    b.field(QStringLiteral("dat_rang"), {0, 32, 500, 12});
    // The running left edge of the column: 0 for Type, 28 for Dept, 62 for Emp.
    double x = 0;
    for (const Col& c : cols) {
        b.text(QLatin1String(c.head), {x, 48, c.width - 2, 12}).bold();
        if (c.right) b.align(TextAlign::Right);
        x += c.width;
    }
    b.band(BandKind::Detail, 13);
    // Back to the left edge, so that each value lands beneath its heading.
    x = 0;
    for (const Col& c : cols) {
        b.field(QLatin1String(c.expr), {x, 0, c.width - 2, 12}, QLatin1String(c.format));
        if (c.right) b.align(TextAlign::Right);
        x += c.width;
    }
    b.band(BandKind::Summary, 20);
    // Here x still holds the full width left by the detail loop, 770, so the rule spans all the
    // columns.
    b.line({0, 2, x, 0});
    double at = 0;
    for (const Col& c : cols) {
        const QString e = QLatin1String(c.expr);
        // An empty name marks a column without a total.
        const QString var = e == QLatin1String("hours")    ? QStringLiteral("tot_hours")
                            : e == QLatin1String("charge") ? QStringLiteral("tot_charge")
                            : e == QLatin1String("cost")   ? QStringLiteral("tot_cost")
                                                           : QString();
        // The word stands to the left of the hours total: the hours column begins at 576, so the
        // text runs from 516 to 574.
        if (e == QLatin1String("hours")) b.text(QStringLiteral("Totals"), {at - 60, 4, 58, 12}).bold();
        if (!var.isEmpty()) b.field(var, {at, 4, c.width - 2, 12}, QLatin1String(c.format)).align(TextAlign::Right).bold();
        at += c.width;
    }
    return b.build();
}

// ---- the screen ---------------------------------------------------------------------

namespace {

// A box for display only: the text cannot be edited, and neither a click nor Tab gives it the
// focus.
QLineEdit* shown(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QLineEdit(text, parent);
    b->setObjectName(name);
    b->setReadOnly(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLineEdit* total(const QString& name, double v, QWidget* parent) {
    QLineEdit* b = shown(name, QString::number(v, 'f', 2), parent);
    b->setAlignment(Qt::AlignRight);
    // The width is measured on a sample text in the box's own font. The value itself is written
    // without thousands separators, so 1234.5 shows as 1234.50.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("99,999,999.99")) + 12);
    return b;
}

Grid* resultGrid(Session& s, Alias& a, const QString& name, QWidget* parent) {
    auto* g = new Grid(s, a, parent);
    g->setObjectName(name);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();   // no deletion mark
    return g;
}

} // namespace

frmHwQuery::frmHwQuery(Session& s, const std::optional<EnquiryHeading>& heading, QWidget* parent)
    : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("hw_query"));
    setWindowTitle(QStringLiteral("QVL Project Summary Module"));
    EnquiryHeading h;
    if (heading) {
        h = *heading;
    } else {
        h = {QStringLiteral("CLIENT"), QStringLiteral("PROJECT"), QStringLiteral("ACTIVITY"), QStringLiteral("SUBACTIVITY"),
             s.today(), s.today()};
    }
    // Must come before the aliases and the totals below. When no lines were gathered beforehand,
    // the screen then opens on empty tables with zero totals.
    ensureEnquiryTables(s_);

    txtClient = shown(QStringLiteral("txtClient"), h.client, this);
    txtProject = shown(QStringLiteral("txtProject"), h.project, this);
    txtActivity = shown(QStringLiteral("txtActivity"), h.activity, this);
    txtSubActivity = shown(QStringLiteral("txtSubActivity"), h.subActivity, this);
    // Activity and sub-activity narrow a project, so without a project their boxes stay hidden
    // even if names were passed for them.
    const bool project = !h.project.isEmpty();
    txtProject->setVisible(project);
    txtActivity->setVisible(project && !h.activity.isEmpty());
    txtSubActivity->setVisible(project && !h.subActivity.isEmpty());
    // The session's date choice, not the heading, decides whether the two dates are shown.
    lblDateRange = label(QStringLiteral("lblDateRange"), enquiryDateRange(s_.myDateRange, h.first, h.last, s_.dates), this);

    // Column heads follow the session's vocabulary: term 4 heads the project code, 5 the activity
    // and 6 the sub-activity.
    const QString term4 = s_.vocabTerm(4).trimmed(), term5 = s_.vocabTerm(5).trimmed(), term6 = s_.vocabTerm(6).trimmed();
    time_ = std::make_unique<Alias>(s_.db(), QStringLiteral("time_rep"), QStringLiteral("hw_query_time"));
    // buildTimeRep already inserts the rows by week-ending date and then by codes, so no order
    // fields are set.
    time_->setOrderFields({});
    time_->goTop();
    grdTime = resultGrid(s_, *time_, QStringLiteral("grdTime"), this);
    const std::pair<const char*, QString> timeCols[] = {
        {"dep_code", QStringLiteral("Dept")}, {"emp_code", QStringLiteral("Emp")},      {"emp_name", QStringLiteral("Name")},
        {"prj_code", term4},                  {"prj_desc", QStringLiteral("Title")},   {"act_code", term5},
        {"act_desc", QStringLiteral("Description")}, {"sub_act", term6},              {"tim_wedate", QStringLiteral("Wk End")},
        {"tim_tothrs", QStringLiteral("Hours")}, {"chg_tot", QStringLiteral("Charge")}};
    for (const auto& [field, head] : timeCols) grdTime->addColumn({QLatin1String(field), {}, head, 0, true});

    expenses_ = std::make_unique<Alias>(s_.db(), QStringLiteral("expn_rep"), QStringLiteral("hw_query_expenses"));
    // Expense rows were likewise inserted by date, then by their record number.
    expenses_->setOrderFields({});
    expenses_->goTop();
    grdExpenses = resultGrid(s_, *expenses_, QStringLiteral("grdExpenses"), this);
    const std::pair<const char*, QString> expCols[] = {
        {"dep_code", QStringLiteral("Dept")}, {"emp_code", QStringLiteral("Emp")},          {"emp_name", QStringLiteral("Name")},
        {"prj_code", term4},                  {"prj_desc", QStringLiteral("Description")}, {"act_code", QStringLiteral("Exp Code")},
        {"exp_descr", QStringLiteral("Description")}, {"sub_act", term6},                  {"exp_date", QStringLiteral("Expense Date")},
        {"exp_net", QStringLiteral("Charge")}};
    for (const auto& [field, head] : expCols) grdExpenses->addColumn({QLatin1String(field), {}, head, 0, true});

    // These sums were stored when the lines were gathered; they are not added up from the grids.
    const EnquiryTotals t = enquiryTotals(s_);
    txtTotalHours = total(QStringLiteral("txtTotalHours"), t.hours, this);
    txtTotalCharge = total(QStringLiteral("txtTotalCharge"), t.charge, this);
    txtTotalNet = total(QStringLiteral("txtTotalNet"), t.net, this);

    cmdPrint = button(QStringLiteral("cmdPrint"), QStringLiteral("&Print"), this);
    cmdClose = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    // In a dialog an auto-default button becomes the default while it has the focus. Turning this
    // off keeps Enter from starting a print by that route.
    cmdPrint->setAutoDefault(false);
    setDefaultButton(cmdClose);
    setCancelButton(cmdClose);
    // Closing counts as accepting; hw_query does not use the result code.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    onSignal(cmdPrint, &QPushButton::clicked, s_.errors(), [this](bool) { print(); }, Module);
    // The key only emits the topic; hw_query passes the form to connectHelp before running it.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, this,
                             [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    f1->setContext(Qt::WindowShortcut);

    auto* head = new QVBoxLayout;
    head->addWidget(txtClient);
    head->addWidget(txtProject);
    head->addWidget(txtActivity);
    head->addWidget(txtSubActivity);
    head->addWidget(lblDateRange);
    auto* timeTotals = new QHBoxLayout;
    timeTotals->addStretch();
    timeTotals->addWidget(label(QStringLiteral("lblTotalHours"), QStringLiteral("Total hours"), this));
    timeTotals->addWidget(txtTotalHours);
    timeTotals->addWidget(label(QStringLiteral("lblTotalCharge"), QStringLiteral("Total charge"), this));
    timeTotals->addWidget(txtTotalCharge);
    auto* expTotals = new QHBoxLayout;
    expTotals->addStretch();
    expTotals->addWidget(label(QStringLiteral("lblTotalNet"), QStringLiteral("Total expenses"), this));
    expTotals->addWidget(txtTotalNet);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(label(QStringLiteral("lblTimesheets"), QStringLiteral("Timesheets"), this));
    layout->addWidget(grdTime, 1);
    layout->addLayout(timeTotals);
    layout->addWidget(label(QStringLiteral("lblExpenses"), QStringLiteral("Expenses"), this));
    layout->addWidget(grdExpenses, 1);
    layout->addLayout(expTotals);
    layout->addLayout(buttonRow({cmdPrint, cmdClose}));
}

// Defined here, where Alias is a complete type: the header only declares it, and the unique_ptr
// members need the full type to delete it.
frmHwQuery::~frmHwQuery() = default;

QString frmHwQuery::dateRangeLine() const { return lblDateRange->text(); }

void frmHwQuery::print() {
    // rep_data is rebuilt at each print, with headings taken from the boxes on the screen, so
    // paper and screen carry the same names and date line.
    buildEnquiryPrint(s_, txtClient->text(), txtProject->text(), dateRangeLine());
    printWorkTable(s_, QStringLiteral("hw_query"), Rep);
}

void hw_query(Session& s, const std::optional<EnquiryHeading>& heading, QWidget* parent) {
    // The form lives only for the modal run, and its two aliases go with it on return, before the
    // caller can gather new lines into the same tables.
    frmHwQuery form(s, heading, parent);
    connectHelp(s, &form);
    s.ui().execDialog(form);
}

} // namespace qv
