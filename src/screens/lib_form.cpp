/*
 * Shows a table in a two-column grid and, on Select, writes the current row's code into a field of
 * another alias. setSource supplies the list: it builds the scope, parses the two expressions and
 * creates the grid. Grid cells are evaluated from fetched rows, while the chosen code is evaluated
 * from the table's current row, so the grid is synchronised with the alias after sorting and on
 * showing.
 */
#include "screens/lib_form.h"

#include "platform/session.h"
#include "platform/ui/grid.h"

#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// An expression read on a row the grid has fetched, without moving the alias.
class GridRowContext : public Context {
public:
    GridRowContext(const GridRow& row, const Alias& table, const AliasScope& scope)
        : row_(row), table_(table), scope_(scope) {}
    // Fields with no alias, or with the listed table's name in any case, come from the fetched
    // row. Fields of other aliases go through the scope.
    QVariant fieldValue(const FieldRef& f) const override {
        if (f.alias.isEmpty() || f.alias.compare(table_.name(), Qt::CaseInsensitive) == 0) return row_.value(f.def.name);
        return scope_.fieldValue(f);
    }
    QVariant namedValue(const QString& name) const override { return scope_.namedValue(name); }
    bool exactCompare() const override { return scope_.exactCompare(); }
    DateSettings dateSettings() const override { return scope_.dateSettings(); }

private:
    const GridRow& row_;
    const Alias& table_;
    const AliasScope& scope_;
};

// Drops trailing spaces only: " AB  " becomes " AB", a text of spaces becomes empty, and values
// that are not strings pass unchanged.
QVariant trimmedText(QVariant v) {
    if (v.typeId() == QMetaType::QString) {
        QString t = v.toString();
        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        return t;
    }
    return v;
}

} // namespace

LibForm::LibForm(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("lib_form"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    cmdSelect_ = button(QStringLiteral("cmdSelect"), QStringLiteral("Select"), this);
    cmdCancel_ = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), this);
    setDefaultButton(cmdSelect_);
    cmdCancel_->setAutoDefault(false);
    setCancelButton(cmdCancel_);
    onSignal(cmdSelect_, &QPushButton::clicked, s.errors(), [this](bool) { select(); }, QStringLiteral("val_list"));
    onSignal(cmdCancel_, &QPushButton::clicked, s.errors(), [this](bool) { reject(); }, QStringLiteral("val_list"));
    layout_ = new QVBoxLayout(this);
    layout_->addLayout(buttonRow({cmdSelect_, cmdCancel_}, Qt::AlignCenter));
    resize(420, 360);
}

LibForm::~LibForm() = default;

void LibForm::setSource(Alias& table, const QString& codeExpr, const QString& descExpr) {
    table_ = &table;
    Session& s = s_;
    // An alias name in an expression is looked up through the session, and one that is not open
    // yields null.
    scope_ = std::make_unique<AliasScope>(table, [&s](const QString& name) -> Alias* {
        return s.hasAlias(name) ? &s.alias(name) : nullptr;
    });
    scope_->setExactCompare(s.exactCompare).setDateSettings(s.dates);
    code_ = Expression::parse(codeExpr, *scope_);
    desc_ = Expression::parse(descExpr, *scope_);

    // A further call replaces the earlier grid. On the first call the pointer is null and the
    // delete does nothing.
    delete grid_;
    grid_ = new Grid(s_, table, this);
    grid_->setObjectName(QStringLiteral("grdList"));
    grid_->setStatusTip(QString::fromLatin1(PickListStatus));
    auto column = [this](const Expression& e) {
        // The expression is captured by value, but table_ and scope_ are read through this on each
        // call, so they must stay valid while the grid can evaluate cells.
        return [this, e](const GridRow& r) { return trimmedText(e.evaluate(GridRowContext(r, *table_, *scope_))); };
    };
    GridColumn code;
    code.expression = column(code_);
    code.header = QStringLiteral("Code");
    code.readOnly = true;
    grid_->addColumn(code);
    GridColumn desc;
    desc.expression = column(desc_);
    desc.header = QStringLiteral("Description");
    grid_->addColumn(desc);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Sections count from 0 and orders from 1, so the Code header selects order 1 and Description
    // order 2.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { runGuarded(s_.errors(), [&] { sortBy(section + 1); }, QStringLiteral("val_list")); });
    // Enter on a row and a double-click (both "activate" the row) do what Select does.
    connect(grid_, &QAbstractItemView::activated, this,
            [this] { runGuarded(s_.errors(), [this] { select(); }, QStringLiteral("val_list")); });
    layout_->insertWidget(0, grid_);
}

QVariant LibForm::currentCode() const {
    if (!table_ || table_->eof()) return {};
    return trimmedText(code_.evaluate(*scope_));
}

// With no target field, or at eof, nothing is written, yet chosen_ is still set and the dialog
// accepted. A caller that reads the row afterwards must check eof itself, as get_lib does.
void LibForm::select() {
    if (!last_file.isEmpty() && !curr_val.isEmpty() && table_ && !table_->eof())
        s_.alias(last_file).replace(curr_val, currentCode());
    chosen_ = true;
    accept();
}

void LibForm::sortBy(int order) {
    if (!table_) return;
    table_->setOrder(order);
    // Sorting moves the table to the first row of the new order, so the row that was current
    // before is not kept.
    table_->goTop();
    if (grid_) {
        grid_->refresh();
        grid_->syncToAlias();
    }
}

void LibForm::showEvent(QShowEvent* e) {
    Dialog::showEvent(e);
    // Centres the form on the parent's top-level window, not on the parent widget itself.
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    if (grid_) {
        grid_->syncToAlias();
        grid_->setFocus();
    }
}

} // namespace qv
