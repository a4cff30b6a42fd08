/*
 * Edits the qualification codes in a grid written straight to the session's quals alias, whose
 * pointer is the screen's current row. Add and Remove change or move that pointer first and then
 * call focusCode, which brings the grid's cursor to match. Rows still without a code may stand
 * while the screen is open; closeEvent settles the open cell and then has them deleted.
 */
#include "admin/quals.h"

#include "admin/admscreens.h"
#include "platform/session.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {
const QString Table = QStringLiteral("quals");
const QString Code = QStringLiteral("qual_type");
} // namespace

// COALESCE makes a null code count as empty; compared directly with '' it would give null and the
// row would be left behind.
void dropEmptyQualifications(Session& s) {
    WriteTransaction tx(s.db());
    s.db().exec(QStringLiteral("DELETE FROM %1 WHERE COALESCE(qual_type, '') = ''").arg(s.db().qualified(Table)));
    tx.commit();
}

QualsForm::QualsForm(Session& s, QWidget* parent) : QWidget(parent), s_(s) {
    setObjectName(QStringLiteral("quals"));
    setWindowTitle(QStringLiteral("Qualifications"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    Alias& q = s.alias(Table);
    q.clearFilter();
    q.setOrder(1);
    q.goTop();
    // A grid without rows has no cell to type a code into.
    if (q.count() == 0) {
        q.append({});
        q.goTop();
    }
    grdQuals_ = new Grid(s, q, this);
    grdQuals_->setObjectName(QStringLiteral("grdQuals"));
    grdQuals_->setStatusTip(QStringLiteral("Qualification Table"));
    grdQuals_->addColumn({Code, {}, QStringLiteral("Qualification")});
    GridColumn desc{QStringLiteral("qual_desc"), {}, QStringLiteral("Description")};
    // The description stays locked until the row has a code, since a row left without one is
    // deleted on closing and its text would go with it.
    desc.readOnlyWhen = [](const GridRow& r) { return r.value(Code).toString().trimmed().isEmpty(); };
    grdQuals_->addColumn(std::move(desc));
    grdQuals_->horizontalHeader()->setStretchLastSection(true);
    // Insert has to work on the grid and inside an open cell editor, which is a widget of its own
    // and takes the keys itself. The filter is therefore put on the editor whenever a cell is
    // entered; Qt keeps one entry per filter object, so repeating the call does not make it fire
    // twice.
    grdQuals_->installEventFilter(this);
    connect(grdQuals_, &Grid::cellEntered, this, [this](const QModelIndex&) {
        if (QWidget* ed = grdQuals_->cellEditor()) ed->installEventFilter(this);
    });

    cmdAdd_ = button(QStringLiteral("cmdAdd"), QStringLiteral("+"), this);
    cmdAdd_->setToolTip(QStringLiteral("Add Qualification"));
    cmdAdd_->setStatusTip(QStringLiteral("Add New Qualification"));
    cmdRemove_ = button(QStringLiteral("cmdRemove"), QStringLiteral("-"), this);
    cmdRemove_->setToolTip(QStringLiteral("Remove Qualification"));
    cmdRemove_->setStatusTip(QStringLiteral("Remove Current Qualification"));
    QPushButton* help = helpButton(s, [] { return QString::fromLatin1(HelpTopic); }, this);
    cmdClose_ = button(QStringLiteral("cmdClose"), QStringLiteral("Close"), this);
    cmdClose_->setDefault(true);
    for (QPushButton* b : {cmdAdd_, cmdRemove_, help}) b->setAutoDefault(false);
    onSignal(cmdAdd_, &QPushButton::clicked, s.errors(), [this](bool) { add(); }, objectName());
    onSignal(cmdRemove_, &QPushButton::clicked, s.errors(), [this](bool) { removeCurrent(); }, objectName());
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdQuals_);
    auto* row = buttonRow({cmdAdd_, cmdRemove_}, Qt::AlignLeft);
    row->addStretch();
    row->addWidget(help);
    row->addWidget(cmdClose_);
    layout->addLayout(row);
    resize(480, 320);
}

// The order matters: the model is reloaded, then put on the alias's row, and after that currentRow
// is asked. A negative row leaves the cell cursor alone.
void QualsForm::focusCode() {
    grdQuals_->refresh();
    grdQuals_->syncToAlias();
    const int r = grdQuals_->gridModel().currentRow();
    if (r >= 0) grdQuals_->setCurrentIndex(grdQuals_->gridModel().index(r, 0));
    grdQuals_->setFocus(Qt::OtherFocusReason);
}

void QualsForm::add() {
    // An edit that cannot be left stops the move, so the pointer stays on the row being typed.
    if (!grdQuals_->leaveCell()) return;
    Alias& q = s_.alias(Table);
    // A row without a code is there already: it is the one to fill.
    const QVariant blank = s_.db().scalar(
        QStringLiteral("SELECT _recno FROM %1 WHERE COALESCE(qual_type, '') = '' LIMIT 1").arg(s_.db().qualified(Table)));
    if (blank.isValid()) q.go(blank.toLongLong());
    else q.append({});
    focusCode();
}

void QualsForm::removeCurrent() {
    Alias& q = s_.alias(Table);
    if (q.eof() || q.recno() <= 0) return;
    q.remove();
    q.goTop();
    focusCode();
}

bool QualsForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Insert &&
        (o == grdQuals_ || o == grdQuals_->cellEditor())) {
        runGuarded(s_.errors(), [this] { add(); }, objectName());
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void QualsForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        close();   // Close is the default and the cancel button
        return;
    }
    QWidget::keyPressEvent(e);
}

void QualsForm::closeEvent(QCloseEvent* e) {
    // A close event can come more than once, so the flag keeps the clean-up to the first.
    // leaveCell comes before the deletion so that a code still in the editor can reach its row
    // before empty codes are looked for.
    if (!closed_) {
        closed_ = true;
        grdQuals_->leaveCell();
        runGuarded(s_.errors(), [this] {
            dropEmptyQualifications(s_);
            s_.alias(Table).goTop();
        }, objectName());
    }
    QWidget::closeEvent(e);
}

QualsForm* quals(Session& s, MainWindow* w) {
    if (auto* open = qobject_cast<QualsForm*>(bringForward(w, QStringLiteral("quals")))) return open;
    auto* form = new QualsForm(s);
    if (w) w->addScreen(form);
    else form->show();
    return form;
}

} // namespace qv
