/*
 * Shows two tick lists side by side, the fields still available for a table and the fields already
 * selected for it, and passes each tag, assign or release press on to the FieldChooser it was
 * given. The chooser does the work on the rows; the grids show its two aliases and are re-read
 * after each change. The import definition itself is written by done, once, on the way out. The
 * constructor asks the chooser for both aliases, so FieldChooser::build must have run before, and
 * the chooser must outlive the dialog.
 */
#include "exchange/fields.h"

#include "admin/admscreens.h"
#include "exchange/import_rules.h"
#include "platform/session.h"
#include "platform/ui/grid.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace qv {

namespace {

Grid* fieldList(Session& s, Alias& a, const QString& name, QWidget* parent) {
    auto* g = new Grid(s, a, parent);
    g->setObjectName(name);
    GridColumn tick{QStringLiteral("use")};
    tick.tick = true;
    tick.header = QStringLiteral(" ");
    g->addColumn(std::move(tick));
    g->addColumn({QStringLiteral("field_name"), {}, QStringLiteral("Field"), 0, true});
    g->addColumn({QStringLiteral("field_desc"), {}, QStringLiteral("Description"), 0, true});
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

frmFields::frmFields(Session& s, FieldChooser& chooser, QWidget* parent) : Dialog(parent), s_(s), chooser_(chooser) {
    setObjectName(QStringLiteral("frmFields"));
    setWindowTitle(chooser.caption());
    grdAvailable_ = fieldList(s, chooser.available(), QStringLiteral("grdAvailable"), this);
    grdAllocated_ = fieldList(s, chooser.allocated(), QStringLiteral("grdAllocated"), this);

    auto* tagAll1 = button(QStringLiteral("cmdTagAll"), QStringLiteral("Tag All"), this);
    auto* tagNone1 = button(QStringLiteral("cmdTagNone"), QStringLiteral("Tag None"), this);
    auto* move = button(QStringLiteral("cmdMoveTagged"), QStringLiteral("Assign Tagged"), this);
    auto* tagAll2 = button(QStringLiteral("cmdTagAll2"), QStringLiteral("Tag All"), this);
    auto* tagNone2 = button(QStringLiteral("cmdTagNone2"), QStringLiteral("Tag None"), this);
    auto* release = button(QStringLiteral("cmdRelease"), QStringLiteral("Release Tagged"), this);
    auto* exit = button(QStringLiteral("cmdExit"), QStringLiteral("Exit"), this);
    QPushButton* help = helpButton(s, [] { return QStringLiteral("Importing Data"); }, this);
    for (QPushButton* b : {tagAll1, tagNone1, move, tagAll2, tagNone2, exit}) b->setAutoDefault(false);
    setDefaultButton(release);
    setCancelButton(exit);

    // The open cell is left first, so a tick still being edited cannot land on top of the result
    // of tagAll. The grid is re-read afterwards because tagAll changes the rows by SQL, not
    // through the grid.
    auto tag = [this](Grid* g, bool on) {
        g->leaveCell();
        chooser_.tagAll(g->alias(), on);
        g->refresh();
        g->syncToAlias();
    };
    onSignal(tagAll1, &QPushButton::clicked, s.errors(), [this, tag](bool) { tag(grdAvailable_, true); });
    onSignal(tagNone1, &QPushButton::clicked, s.errors(), [this, tag](bool) { tag(grdAvailable_, false); });
    onSignal(tagAll2, &QPushButton::clicked, s.errors(), [this, tag](bool) { tag(grdAllocated_, true); });
    onSignal(tagNone2, &QPushButton::clicked, s.errors(), [this, tag](bool) { tag(grdAllocated_, false); });
    onSignal(move, &QPushButton::clicked, s.errors(), [this](bool) {
        grdAvailable_->leaveCell();
        chooser_.assignTagged();
        refresh();
    });
    onSignal(release, &QPushButton::clicked, s.errors(), [this](bool) {
        grdAllocated_->leaveCell();
        chooser_.releaseTagged();
        refresh();
    });
    connect(exit, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(QStringLiteral("lblAvailable"), QStringLiteral("Fields Available"), this), 0, 0);
    grid->addWidget(label(QStringLiteral("lblSelected"), QStringLiteral("Fields selected"), this), 0, 1);
    grid->addWidget(grdAvailable_, 1, 0);
    grid->addWidget(grdAllocated_, 1, 1);
    grid->addLayout(buttonRow({tagAll1, tagNone1, move}, Qt::AlignLeft), 2, 0);
    grid->addLayout(buttonRow({tagAll2, tagNone2, release}, Qt::AlignLeft), 2, 1);
    grid->addLayout(buttonRow({help, exit}), 3, 0, 1, 2);
    resize(820, 420);
}

// Assigning and releasing take rows out of one list and put them into the other, so both grids are
// re-read whichever button was pressed.
void frmFields::refresh() {
    for (Grid* g : {grdAvailable_, grdAllocated_}) {
        g->refresh();
        g->syncToAlias();
    }
}

// QDialog sends both accept and reject through done, so this one override covers them. written_ is
// set before the work starts, which keeps a second call from rewriting again, and both grids leave
// their cell before the chooser reads the rows.
void frmFields::done(int r) {
    if (!written_) {
        written_ = true;
        grdAvailable_->leaveCell();
        grdAllocated_->leaveCell();
        runGuarded(s_.errors(), [this] { chooser_.rewrite(); }, objectName());
    }
    Dialog::done(r);
}

} // namespace qv
