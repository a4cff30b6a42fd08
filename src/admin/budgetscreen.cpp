/*
 * Adds behaviour to a budget form built elsewhere: a client filter on the summary page, project
 * moves on the monthly page, and the row, update and help buttons. The project and proj_sec
 * aliases are the shared state. Whenever the current project changes, the months are filtered
 * again and moved to their first row before the grids are refreshed. Edited months reach the
 * project row through rollUp(), which writes to the current project and so has to run before that
 * alias moves.
 */
#include "admin/budgetscreen.h"

#include "admin/act_updt.h"
#include "admin/admscreens.h"
#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "screens/finder.h"
#include "screens/harnwick.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace qv {

// A name other than the two tested here opens in charging mode.
BudgetMode budgetModeOf(const QString& name) {
    if (name == QLatin1String("cst_list")) return BudgetMode::Costing;
    if (name == QLatin1String("sum_list")) return BudgetMode::Summary;
    return BudgetMode::Charging;
}

BudgetBehaviour::BudgetBehaviour(Session& s, Budgets& screen, BudgetMode mode)
    : QObject(&screen), s_(s), screen_(screen), mode_(mode) {
    screen.addRowButton()->setText(QStringLiteral("&Add Row"));
    screen.deleteRowButton()->setText(QStringLiteral("&Delete Row"));
    screen.exitButton()->setText(QStringLiteral("E&xit"));
    screen.updateButton()->setText(QStringLiteral("&Update Actuals"));
    QPushButton* help = helpButton(s, [] { return QStringLiteral("Entering Budget Data"); }, &screen);
    setHelpTopic(&screen, QStringLiteral("Entering Budget Data"));   // F1 opens what Help does
    // The button row is taken to be the last item of the form's layout.
    if (auto* rows = qobject_cast<QBoxLayout*>(screen.layout()))
        if (auto* buttons = qobject_cast<QBoxLayout*>(rows->itemAt(rows->count() - 1)->layout())) buttons->addWidget(help);

    // "Select Client" above the summary grid
    QWidget* summary = page(screen.pages(), 1);
    txtClient_ = new QLineEdit(summary);
    txtClient_->setObjectName(QStringLiteral("txtClient"));
    txtClient_->setMaxLength(5);
    txtClient_->setMaximumWidth(txtClient_->fontMetrics().averageCharWidth() * 8 + 12);   // a client code wide
    txtClient_->installEventFilter(this);
    auto* row = new QHBoxLayout;
    row->addWidget(label(QStringLiteral("lblClient"), QStringLiteral("Select Client"), summary));
    row->addWidget(txtClient_);
    row->addStretch();
    if (auto* l = qobject_cast<QBoxLayout*>(summary->layout())) l->insertLayout(0, row);

    // the monthly page: the project's codes and the four moves above the grid
    QWidget* monthly = page(screen.pages(), 2);
    auto* head = new QHBoxLayout;
    txtCltCode_ = new QLineEdit(monthly);
    txtCltCode_->setObjectName(QStringLiteral("txtCltCode"));
    txtPrjCode_ = new QLineEdit(monthly);
    txtPrjCode_->setObjectName(QStringLiteral("txtPrjCode"));
    head->addWidget(label(QStringLiteral("lblCltCode"), QStringLiteral("Client"), monthly));
    head->addWidget(txtCltCode_);
    head->addWidget(label(QStringLiteral("lblPrjCode"), QStringLiteral("Project"), monthly));
    head->addWidget(txtPrjCode_);
    for (QLineEdit* e : {txtCltCode_, txtPrjCode_}) {
        e->setReadOnly(true);
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 8 + 12);
    }
    head->addStretch();
    static const char* const names[] = {"First", "Prev", "Next", "Last"};
    for (int i = 0; i < 4; ++i) {
        moves_[i] = button(QLatin1String(names[i]), QLatin1String(names[i]), monthly);
        moves_[i]->setAutoDefault(false);
        moves_[i]->installEventFilter(this);   // the focus entering them rolls the project up
        onSignal(moves_[i], &QPushButton::clicked, s.errors(), [this, i](bool) { move(i); }, screen.objectName());
        head->addWidget(moves_[i]);
    }
    if (auto* l = qobject_cast<QBoxLayout*>(monthly->layout())) l->insertLayout(0, head);

    const QString module = screen.objectName();
    onSignal(screen.addRowButton(), &QPushButton::clicked, s.errors(), [this](bool) { addRow(); }, module);
    onSignal(screen.deleteRowButton(), &QPushButton::clicked, s.errors(), [this](bool) { deleteRow(); }, module);
    onSignal(screen.updateButton(), &QPushButton::clicked, s.errors(), [this](bool) { updateActuals(); }, module);
    onSignal(txtClient_, &QLineEdit::editingFinished, s.errors(), [this] { applyClient(); }, module);
    // leaving the monthly page rolls the project up; so does closing, however it closes
    connect(screen.pages(), &QTabWidget::currentChanged, this, [this](int index) {
        // Index 0 means the summary page is showing again, so the months are rolled up. Another
        // index enters the monthly page, where the filter must be set before goTop() so that the
        // first row is one of this project's.
        runGuarded(s_.errors(), [this, index] {
            if (index == 0) {
                rollUp();
                return;
            }
            Alias& m = s_.alias(QStringLiteral("proj_sec"));
            Budgets::filterMonths(s_.alias(QStringLiteral("project")), m);
            m.goTop();
            showProject();
            if (Grid* g = screen_.grid(2)) g->refresh();
        }, screen_.objectName());
    });
    connect(&screen, &QDialog::finished, this, [this](int) { runGuarded(s_.errors(), [this] { rollUp(); }, screen_.objectName()); });
}

void BudgetBehaviour::rollUp() { rollUpBudget(s_, s_.alias(QStringLiteral("project")), mode_); }

// The grid is refreshed before it is synchronised, because rows may have just been added or
// removed. With no current row no cell is selected, but the grid still takes the focus.
void BudgetBehaviour::focusMonths() {
    Grid* g = screen_.grid(2);
    if (!g) return;
    g->refresh();
    g->syncToAlias();
    const int r = g->gridModel().currentRow();
    if (r >= 0) g->setCurrentIndex(g->gridModel().index(r, 0));
    g->setFocus(Qt::OtherFocusReason);
}

// A cell that refuses to be left stops the add, so no row is appended while an edit is unresolved.
void BudgetBehaviour::addRow() {
    Alias& p = s_.alias(QStringLiteral("project"));
    if (p.eof() || p.recno() <= 0) return;
    if (Grid* g = screen_.grid(2); g && !g->leaveCell()) return;
    addBudgetRow(s_, p.text(QStringLiteral("clt_code")), p.text(QStringLiteral("prj_code")));
    focusMonths();
}

// After the removal the cursor goes to the first month, not to the deleted row's neighbour.
void BudgetBehaviour::deleteRow() {
    Alias& m = s_.alias(QStringLiteral("proj_sec"));
    if (m.eof() || m.recno() <= 0) return;
    m.remove();
    m.goTop();
    focusMonths();
}

void BudgetBehaviour::updateActuals() {
    // Both grids must give up their open cells first, since the update rewrites the rows they
    // show; one refusal cancels the whole update.
    for (int p = 1; p <= 2; ++p)
        if (Grid* g = screen_.grid(p); g && !g->leaveCell()) return;
    // A form without a main window above it still updates, just without status text.
    auto* window = qobject_cast<MainWindow*>(screen_.parentWidget() ? screen_.parentWidget()->window() : nullptr);
    act_updt(s_, [window](const QString& text) {
        if (!window) return;
        window->showStatus(text);
        window->statusBar()->repaint();   // shown while the update runs, not after it
    });
    // Both grids are reloaded, but only the one on the visible page is given a cell and the focus.
    // Row 0 stands in when the grid has no current row.
    const int active = screen_.pages()->currentIndex() + 1;
    for (int p = 1; p <= 2; ++p)
        if (Grid* g = screen_.grid(p)) g->refresh();
    if (Grid* g = screen_.grid(active)) {
        g->syncToAlias();
        const int r = std::max(0, g->gridModel().currentRow());
        g->setCurrentIndex(g->gridModel().index(r, 0));
        g->setFocus(Qt::OtherFocusReason);
    }
}

void BudgetBehaviour::showProject() {
    const Alias& p = s_.alias(QStringLiteral("project"));
    txtCltCode_->setText(p.text(QStringLiteral("clt_code")));
    txtPrjCode_->setText(p.text(QStringLiteral("prj_code")));
}

// The argument is the button's index: 0 First, 1 Prev, 2 Next, 3 Last. The roll-up precedes the
// move because it writes to the project row current at that moment.
void BudgetBehaviour::move(int how) {
    if (Grid* g = screen_.grid(2); g && !g->leaveCell()) return;
    Alias& p = s_.alias(QStringLiteral("project"));
    rollUp();
    bool atFirst = false, atLast = false;
    switch (how) {
    case 0: p.goTop(); atFirst = true; break;
    // Stepping off either end is pulled back to the nearest row, so the form stays on a project.
    case 1:
        p.skip(-1);
        if (p.bof()) p.goTop();
        break;
    case 2:
        p.skip(1);
        if (p.eof()) p.goBottom();
        break;
    default: p.goBottom(); atLast = true; break;
    }
    // at an end the pair that cannot move is disabled, the opposite pair enabled
    if (how == 1 || how == 2) {
        // Each neighbour is probed by stepping to it, and the position is restored by record
        // number in between so that the second probe starts from the same row. On the second of
        // three projects neither probe runs off, and the four buttons stay enabled; on the third,
        // skip(1) reaches the end, which disables Next and Last.
        const qint64 here = p.recno();
        p.skip(-1);
        atFirst = p.bof() || p.eof();
        p.go(here);
        p.skip(1);
        atLast = p.eof();
        p.go(here);
    }
    moves_[0]->setEnabled(!atFirst);
    moves_[1]->setEnabled(!atFirst);
    moves_[2]->setEnabled(!atLast);
    moves_[3]->setEnabled(!atLast);
    Alias& m = s_.alias(QStringLiteral("proj_sec"));
    Budgets::filterMonths(p, m);
    m.goTop();
    showProject();
    if (Grid* g = screen_.grid(1)) g->refresh();
    if (Grid* g = screen_.grid(2)) g->refresh();
}

// A blank box clears the filter and shows the projects of every client. The column is
// right-trimmed to match codes stored with trailing spaces. Filtering can change the current
// project, so its months are filtered again after goTop().
void BudgetBehaviour::applyClient() {
    const QString code = txtClient_->text().trimmed();
    applied_ = code;
    Alias& p = s_.alias(QStringLiteral("project"));
    if (code.isEmpty()) p.clearFilter();
    else p.setFilter({QStringLiteral("rtrim(\"clt_code\") = ?"), {code}});
    p.goTop();
    Alias& m = s_.alias(QStringLiteral("proj_sec"));
    Budgets::filterMonths(p, m);
    m.goTop();
    for (int n = 1; n <= 2; ++n)
        if (Grid* g = screen_.grid(n)) g->refresh();
}

// The search flag is raised only while the finder runs; the catch lowers it before rethrowing, so
// a failed search does not leave it set. When nothing is found, the text already in the box is
// applied.
void BudgetBehaviour::lookupClient() {
    FinderRequest req;
    req.value = txtClient_->text().trimmed();
    req.key = QStringLiteral("client");
    req.caption = QStringLiteral("Client Code");
    req.source.clear();
    req.line = LineContext{};
    s_.pbOK_To_Search = true;
    FinderResult r;
    try {
        r = finder(s_, req, &screen_);
    } catch (...) {
        s_.pbOK_To_Search = false;
        throw;
    }
    s_.pbOK_To_Search = false;
    if (r.found) txtClient_->setText(r.code.trimmed());
    applyClient();
}

// F2 and a double click are consumed here, so the edit box does not also handle them. A single
// press and the focus entering a move button do their work and then pass on to normal handling.
// Each action is guarded so that an exception does not escape into Qt's event delivery.
bool BudgetBehaviour::eventFilter(QObject* o, QEvent* e) {
    if (o == txtClient_) {
        const bool f2 = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F2;
        if (f2 || e->type() == QEvent::MouseButtonDblClick) {
            runGuarded(s_.errors(), [this] { lookupClient(); }, screen_.objectName());
            return true;
        }
        // a click in the box applies it too
        if (e->type() == QEvent::MouseButtonPress)
            runGuarded(s_.errors(), [this] { applyClient(); }, screen_.objectName());
    }
    if (e->type() == QEvent::FocusIn)
        for (QPushButton* b : moves_)
            if (o == b) runGuarded(s_.errors(), [this] { rollUp(); }, screen_.objectName());
    return QObject::eventFilter(o, e);
}

std::unique_ptr<Budgets> createBudgetScreen(Session& s, const QString& name, QWidget* parent) {
    std::unique_ptr<Budgets> b = createBudgets(s, name, parent);
    // The behaviour makes the form its QObject parent, so it is deleted with the form and needs no
    // other owner. A null form is returned as it is.
    if (b) new BudgetBehaviour(s, *b, budgetModeOf(name));
    return b;
}

} // namespace qv
