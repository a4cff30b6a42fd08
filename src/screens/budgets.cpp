/*
 * Builds a modal dialog with two tabs, whose second grid follows the current row of the first.
 * Callers hand over two record sources and bind columns by page and position; prepare() then turns
 * the bound columns into grids, once per page, when the dialog is shown or earlier on a direct
 * call. A row change in the first grid refilters the second source, and a tab change switches the
 * two row buttons. Pages and columns count from 1 in the interface and from 0 in the arrays.
 */
#include "screens/budgets.h"

#include "platform/session.h"
#include "platform/ui/grid.h"

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

Budgets::Budgets(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("budgets"));
    setWindowTitle(QStringLiteral("Budgets - Charging Information"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setModal(true);
    pgfBudgets_ = pageFrame(QStringLiteral("pgfBudgets"),
                            {QStringLiteral("Budget Summary"), QStringLiteral("Monthly Details")}, this);
    for (int p = 0; p < 2; ++p) pageLayout_[p] = new QVBoxLayout(page(pgfBudgets_, p + 1));

    cmdAddRow_ = button(QStringLiteral("cmdAddRow"), QStringLiteral("Add Row"), this);
    cmdDelRow_ = button(QStringLiteral("cmdDelRow"), QStringLiteral("Delete Row"), this);
    cmdExit_ = button(QStringLiteral("cmdExit"), QStringLiteral("Exit"), this);
    cmdUpdate_ = button(QStringLiteral("cmdUpdate"), QStringLiteral("Update Actuals"), this);
    // With autoDefault left on, Enter pressed elsewhere in the dialog could press one of these
    // buttons.
    for (QPushButton* b : {cmdAddRow_, cmdDelRow_, cmdExit_, cmdUpdate_}) b->setAutoDefault(false);
    connect(cmdExit_, &QPushButton::clicked, this, &QDialog::accept);
    // Connected only after the buttons exist, because monthlyPage() uses their pointers.
    connect(pgfBudgets_, &QTabWidget::currentChanged, this, [this](int index) {
        runGuarded(s_.errors(), [&] { monthlyPage(index == 1); }, objectName());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgfBudgets_);
    layout->addLayout(buttonRow({cmdAddRow_, cmdDelRow_, cmdExit_, cmdUpdate_}));
    resize(760, 440);
}

Budgets::~Budgets() = default;

void Budgets::filterMonths(Alias& project, Alias& months) {
    // Both codes must match, so a project code that recurs under another client does not bring in
    // that client's rows.
    months.setFilter(Predicate::equals(QStringLiteral("clt_code"), project.text(QStringLiteral("clt_code"))) &&
                     Predicate::equals(QStringLiteral("prj_code"), project.text(QStringLiteral("prj_code"))));
}

void Budgets::setSources(Alias& project, Alias& months) {
    // Only the addresses are kept, so both aliases must live as long as the dialog uses them.
    project_ = &project;
    months_ = &months;
}

void Budgets::setOwnHeader(int page, int column, const QString& header) {
    QStringList& own = own_[page - 1];
    while (own.size() < column) own.append(QString());
    own[column - 1] = header;
}

// Pads the list with blank columns, so columns can be bound in any order: binding column 3 first
// leaves 1 and 2 blank until their turn. The class's own caption is looked up here, so
// setOwnHeader() has to come before the binding.
void Budgets::bind(int page, int column, Column c) {
    QList<Column>& cols = columns_[page - 1];
    while (cols.size() < column) cols.append(Column{});
    if (c.header.isEmpty() && column <= own_[page - 1].size()) c.header = own_[page - 1].at(column - 1);
    cols[column - 1] = c;
}

void Budgets::bindColumn(int page, int column, const QString& field, const QString& header) {
    bind(page, column, {field, header, false});
}

void Budgets::bindMonthColumn(int page, int column, const QString& header) {
    bind(page, column, {QStringLiteral("bud_month"), header, true});
}

void Budgets::bindSumColumn(int page, int column, const QStringList& fields, const QString& header) {
    bind(page, column, {QString(), header, false, fields});
}

Grid* Budgets::grid(int page) const { return grids_[page - 1]; }

void Budgets::prepare() {
    // Without both sources nothing is built, and a later show tries again.
    if (!project_ || !months_) return;
    Alias* sources[2] = {project_, months_};
    for (int p = 0; p < 2; ++p) {
        if (grids_[p]) continue;
        auto* g = new Grid(s_, *sources[p], page(pgfBudgets_, p + 1));
        g->setObjectName(p == 0 ? QStringLiteral("grdSummary") : QStringLiteral("grdMonthly"));
        for (const Column& c : std::as_const(columns_[p])) {
            GridColumn gc;
            gc.field = c.field;
            gc.header = c.header;
            // the summary's client and project codes are not typed over
            gc.readOnly = p == 0 && (c.field == QLatin1String("clt_code") || c.field == QLatin1String("prj_code"));
            if (c.month) {
                gc.field.clear();
                // Month 3 becomes " 3" and 12 stays "12".
                gc.expression = [](const GridRow& r) {
                    return QStringLiteral("%1").arg(r.value(QStringLiteral("bud_month")).toLongLong(), 2);
                };
            }
            if (!c.sum.isEmpty()) {
                // The field list is captured by copy because the grid keeps the expression after
                // this loop. An empty value counts as 0: 10, 2.5 and empty give 12.5.
                gc.expression = [fields = c.sum](const GridRow& r) {
                    double total = 0;
                    for (const QString& f : fields) total += r.value(f).toDouble();
                    return QVariant(total);
                };
            }
            g->addColumn(gc);
        }
        pageLayout_[p]->addWidget(g);
        grids_[p] = g;
        // made once with the grid: every later show would add another connection
        if (p == 0)
            connect(g, &Grid::rowChanged, this, [this] { runGuarded(s_.errors(), [this] { projectMoved(); }); });
    }
}

// Filters first, so that goTop() lands on the new project's first month. Both pointers are set by
// then, since the signal comes from a grid that prepare() makes only with both sources.
void Budgets::projectMoved() {
    filterMonths(*project_, *months_);
    months_->goTop();
    if (grids_[1]) grids_[1]->refresh();
}

void Budgets::monthlyPage(bool entered) {
    cmdAddRow_->setEnabled(entered);
    cmdDelRow_->setEnabled(entered);
}

void Budgets::showEvent(QShowEvent* e) {
    // The grids must exist before the base class shows the dialog.
    prepare();
    Dialog::showEvent(e);
}

} // namespace qv
