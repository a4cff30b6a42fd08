/*
 * Runs a browse-and-edit screen for short code and description records, as a two-state form. In
 * the browsing state the list moves the current row of the session's alias. Add or Edit then calls
 * setEditing(true), which freezes the list and shows the bound boxes over that row, and Save or
 * Cancel settles the buffered row and returns to browsing. Grid, boxes and buttons work on the
 * same alias, so its row position and buffer are shared state that must not shift during an edit.
 * The alias comes from the session, not the form, so closing the form hands it back unbuffered.
 */
#include "admin/stages.h"

#include "admin/admscreens.h"
#include "platform/desktop/helpviewer.h"

#include "platform/session.h"
#include "platform/ui/bound.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {
// Serves both as the alias name in the session and as the table name in the DELETE statement.
const QString Table = QStringLiteral("stages");
}

StagesForm::StagesForm(Session& s, QWidget* parent)
    : QWidget(parent), s_(s), bindings_(std::make_unique<Bindings>(s, this)) {
    setObjectName(QStringLiteral("stages"));
    setWindowTitle(s.vocSubActTS);
    setHelpTopic(this, QStringLiteral("Sub-Activity"));   // whatever the vocabulary calls it
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    Alias& a = s.alias(Table);
    // The alias may already have been open, so filter, order and position left by earlier use are
    // reset here.
    a.clearFilter();
    a.setOrder(1);
    a.setBuffering(true);
    a.goTop();
    grdStages_ = new Grid(s, a, this);
    grdStages_->setObjectName(QStringLiteral("grdStages"));
    grdStages_->addColumn({QStringLiteral("act_code"), {}, QStringLiteral("Code"), 0, true});
    grdStages_->addColumn({QStringLiteral("act_desc"), {}, QStringLiteral("Description"), 0, true});
    grdStages_->horizontalHeader()->setStretchLastSection(true);
    txtCode_ = bindings_->textBox(QStringLiteral("txtCode"), a, QStringLiteral("act_code"));
    txtDesc_ = bindings_->textBox(QStringLiteral("txtDesc"), a, QStringLiteral("act_desc"));
    cmdAdd_ = button(QStringLiteral("cmdAdd"), QStringLiteral("&Add"), this);
    cmdEdit_ = button(QStringLiteral("cmdEdit"), QStringLiteral("&Edit"), this);
    cmdSave_ = button(QStringLiteral("cmdSave"), QStringLiteral("&Save"), this);
    cmdCancel_ = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    cmdDelete_ = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), this);
    cmdClose_ = button(QStringLiteral("cmdClose"), QStringLiteral("C&lose"), this);
    for (QPushButton* b : {cmdAdd_, cmdEdit_, cmdSave_, cmdCancel_, cmdDelete_}) b->setAutoDefault(false);
    cmdClose_->setDefault(true);
    const QString module = objectName();
    onSignal(cmdAdd_, &QPushButton::clicked, s.errors(), [this](bool) { add(); }, module);
    onSignal(cmdEdit_, &QPushButton::clicked, s.errors(), [this](bool) { edit(); }, module);
    onSignal(cmdSave_, &QPushButton::clicked, s.errors(), [this](bool) { save(); }, module);
    onSignal(cmdCancel_, &QPushButton::clicked, s.errors(), [this](bool) { cancel(); }, module);
    onSignal(cmdDelete_, &QPushButton::clicked, s.errors(), [this](bool) { deleteCode(); }, module);
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdStages_);
    FormRows rows;
    rows.addRow(QStringLiteral("Code"), txtCode_);
    rows.addRow(QStringLiteral("Description"), txtDesc_);
    auto* boxes = new QWidget(this);
    boxes->setLayout(rows.layout());
    layout->addWidget(boxes);
    auto* buttons = buttonRow({cmdAdd_, cmdEdit_, cmdSave_, cmdCancel_, cmdDelete_, cmdClose_});
    layout->addLayout(buttons);
    // Must follow setLayout above: setEditing hides the boxes through txtCode_'s parent, and it is
    // the layout that makes the boxes widget that parent.
    setEditing(false);
    resize(480, 360);
}

StagesForm::~StagesForm() = default;

// Shows one set of buttons or the other. When editing ends, the order matters: Close is enabled,
// takes the focus, and only then are the boxes hidden.
void StagesForm::setEditing(bool on) {
    editing_ = on;
    // The held row stays current while it is edited: the list takes neither focus
    // nor clicks, so nothing moves the alias off the row.
    if (on) {
        grdStages_->setEnabled(false);
        txtCode_->parentWidget()->setVisible(true);
        bindings_->refresh();
        txtCode_->setFocus(Qt::OtherFocusReason);
    }
    cmdSave_->setVisible(on);
    cmdCancel_->setVisible(on);
    cmdAdd_->setVisible(!on);
    cmdEdit_->setVisible(!on);
    cmdDelete_->setVisible(!on);
    cmdClose_->setEnabled(!on);
    if (on) return;
    // A disabled button cannot take the focus, so this relies on Close having been enabled above.
    cmdClose_->setFocus(Qt::OtherFocusReason);
    txtCode_->parentWidget()->setVisible(false);
    grdStages_->setEnabled(true);
    bindings_->refresh();
    grdStages_->refresh();
}

void StagesForm::add() {
    if (editing_) return;
    // The new row becomes the current one, and setEditing then refreshes the boxes from it.
    s_.alias(Table).append({});
    setEditing(true);
}

void StagesForm::edit() {
    Alias& a = s_.alias(Table);
    // Without a current row, as in an empty table, there is nothing to edit.
    if (editing_ || a.eof() || a.recno() <= 0) return;
    setEditing(true);
}

void StagesForm::save() {
    // If the boxes cannot be committed, the form stays in editing with the row still held.
    if (!editing_ || !bindings_->commit()) return;
    s_.alias(Table).tableUpdate();
    setEditing(false);
    grdStages_->syncToAlias();
}

void StagesForm::cancel() {
    if (!editing_) return;
    s_.alias(Table).tableRevert();
    // The boxes show the row again before the focus leaves them, so nothing typed is written.
    bindings_->refresh();
    setEditing(false);
    grdStages_->syncToAlias();
}

void StagesForm::deleteCode() {
    Alias& a = s_.alias(Table);
    if (editing_ || a.eof() || a.recno() <= 0) return;
    // Read before the question and kept untrimmed, because the DELETE compares it with the stored
    // value; only the displayed text is trimmed.
    const QString code = a.text(QStringLiteral("act_code"));
    const QString question = QStringLiteral("Delete the ") + s_.vocSubActTS + QStringLiteral(" code ") + code.trimmed() +
                             QStringLiteral(" : ") + a.text(QStringLiteral("act_desc")).trimmed() + QLatin1Char('?');
    if (s_.ui().messageBox(question, Buttons::YesNo, Icon::Question, Button::No, QStringLiteral("Harnwick")) != Button::Yes)
        return;
    // The DELETE goes straight to the database, past the alias, so anything the row buffer holds
    // is written first.
    a.tableUpdate();
    {
        // The whole code as stored: "A" does not take "AB" with it.
        WriteTransaction tx(s_.db());
        s_.db().exec(QStringLiteral("DELETE FROM %1 WHERE act_code = ?").arg(s_.db().qualified(Table)), {code});
        tx.commit();
    }
    // The current row has just been deleted, so the alias moves to a row that exists before the
    // list and boxes are redrawn.
    a.goTop();
    grdStages_->refresh();
    grdStages_->syncToAlias();
    bindings_->refresh();
}

void StagesForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Close is the default and the cancel button, working only while browsing.
        if (!editing_) close();
        // Swallowed while editing too, so Enter or Escape neither saves nor cancels.
        return;
    }
    QWidget::keyPressEvent(e);
}

void StagesForm::closeEvent(QCloseEvent* e) {
    // Closed from the title bar while editing: the held change goes, as Cancel would.
    runGuarded(s_.errors(), [this] {
        Alias& a = s_.alias(Table);
        // Reverted while buffering is still on, before the alias is switched back below.
        if (editing_) a.tableRevert();
        editing_ = false;
        a.setBuffering(false);
    }, objectName());
    QWidget::closeEvent(e);
}

StagesForm* stages(Session& s, MainWindow* w) {
    // At most one form is wanted per main window, since two would share one alias and its buffer.
    if (auto* open = qobject_cast<StagesForm*>(bringForward(w, QStringLiteral("stages")))) return open;
    const bool open = s.hasAlias(Table) && s.alias(Table).isOpen();
    if (!open) {
        // Checked only when the alias is not open yet; hasData comes first, so the table is looked
        // up only where there is data.
        if (!s.db().hasData() || !s.db().tableExists(Role::Data, Table)) {
            s.ui().messageBox(QStringLiteral("This option is not available"), Buttons::Ok, Icon::None, Button::Ok,
                              QStringLiteral("Harnwick"));
            return nullptr;
        }
        s.openAlias(Table);
    }
    auto* form = new StagesForm(s);
    if (w) w->addScreen(form);
    else form->show();
    return form;
}

} // namespace qv
