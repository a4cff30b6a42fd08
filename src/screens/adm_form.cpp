#include "screens/adm_form.h"

#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "screens/confirm_new.h"
#include "screens/nav_btn.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

AdmForm::AdmForm(Session& s, QWidget* parent)
    : Dialog(parent), s_(s), bindings_(std::make_unique<Bindings>(s, this)) {
    setObjectName(QStringLiteral("adm_form"));
    setWindowTitle(QStringLiteral("Admin"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    pgfAdmin_ = pageFrame(QStringLiteral("pgfAdmin"), {QStringLiteral("Summary"), QStringLiteral("Details")}, this);
    summaryLayout_ = new QVBoxLayout(page(pgfAdmin_, 1));

    QWidget* details = page(pgfAdmin_, 2);
    auto* detailsLayout = new QVBoxLayout(details);
    auto* rows = new QWidget(details);
    detailsRows_ = std::make_unique<FormRows>(rows);
    txtCode_ = new QLineEdit(details);
    txtCode_->setObjectName(QStringLiteral("Text1"));
    txtCode_->setEnabled(false);
    lblCode_ = label(QStringLiteral("lblCode"), QStringLiteral("Code"), details);
    lblCode_->setBuddy(txtCode_);
    detailsRows_->layout()->addRow(lblCode_, txtCode_);
    detailsLayout->addWidget(rows);
    nav_ = new NavBtn(s.errors(), s.programFolder, details);
    nav_->setTable([this] { return selectedTable(); });
    nav_->setRedraw([this] { redraw(); });
    confirm_ = new ConfirmNew(s.programFolder, details);
    confirm_->setCodeBox(txtCode_);
    auto* navRow = new QHBoxLayout;
    navRow->addWidget(nav_);
    navRow->addStretch();
    navRow->addWidget(confirm_);
    detailsLayout->addLayout(navRow);
    detailsLayout->addStretch();

    cmdNew_ = button(QStringLiteral("cmdNew"), QStringLiteral("&New"), this);
    cmdNext_ = button(QStringLiteral("cmdNext"), QStringLiteral("Next"), this);
    cmdDelete_ = button(QStringLiteral("cmdDelete"), QStringLiteral("De&lete"), this);
    cmdOK_ = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), this);
    for (QPushButton* b : {cmdNew_, cmdNext_, cmdDelete_, cmdOK_}) b->setAutoDefault(false);
    // The closing button releases the screen; derived screens add their own work first.
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgfAdmin_);
    buttonRow_ = buttonRow({cmdNew_, cmdNext_, cmdDelete_, cmdOK_});
    layout->addLayout(buttonRow_);
    resize(520, 400);
}

AdmForm::~AdmForm() = default;

QWidget* AdmForm::detailsPage() const { return page(pgfAdmin_, 2); }

void AdmForm::setSummarySource(Alias& table, const QString& field1, const QString& field2) {
    delete grid_;
    field1_ = field1;
    field2_ = field2;
    grid_ = new Grid(s_, table, page(pgfAdmin_, 1));
    grid_->setObjectName(QStringLiteral("grdSummary"));
    grid_->addColumn({field1, {}, header1_, 0, true});
    grid_->addColumn({field2, {}, header2_, 0, true});
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->horizontalHeader()->setSectionsClickable(true);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        runGuarded(s_.errors(), [&] { sortBy(section + 1); }, objectName());
    });
    summaryLayout_->addWidget(grid_);
    if (table_.isEmpty()) table_ = table.name();
}

void AdmForm::setSummaryHeaders(const QString& header1, const QString& header2) {
    header1_ = header1;
    header2_ = header2;
    if (grid_) setSummarySource(grid_->alias(), field1_, field2_);
}

Alias* AdmForm::selectedTable() const {
    if (!table_.isEmpty() && s_.hasAlias(table_)) return &s_.alias(table_);
    return grid_ ? &grid_->alias() : nullptr;
}

void AdmForm::sortBy(int order) {
    Alias* a = grid_ ? &grid_->alias() : selectedTable();
    if (!a) return;
    a->setOrder(order);
    a->goTop();
    redraw();
}

void AdmForm::redraw() {
    if (grid_) grid_->refresh();
    bindings_->refresh();
}

void AdmForm::bindCodeBox(const QString& alias, const QString& field) {
    if (!s_.hasAlias(alias)) return;
    TextBoxOptions opts;
    opts.format.upper = true;
    QLineEdit* bound = bindings_->textBox(QStringLiteral("Text1"), s_.alias(alias), field, opts);
    bound->setParent(detailsPage());
    bound->setEnabled(false);
    delete detailsRows_->layout()->replaceWidget(txtCode_, bound);
    delete txtCode_;
    txtCode_ = bound;
    lblCode_->setBuddy(bound);
    confirm_->setCodeBox(bound);
}

void AdmForm::addDetailsRow(const QString& caption, QWidget* control) {
    control->setParent(detailsPage());
    detailsRows_->addRow(caption, control);
}

void AdmForm::insertButton(QPushButton* b, QPushButton* before) {
    const int at = buttonRow_->indexOf(before);
    buttonRow_->insertWidget(at < 0 ? buttonRow_->count() : at, b);
}

void AdmForm::showEvent(QShowEvent* e) {
    Dialog::showEvent(e);
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    runGuarded(s_.errors(), [this] { activated(); }, objectName());
}

} // namespace qv
