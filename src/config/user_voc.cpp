/*
 * Shows the vocabulary terms in an editable grid and can set them all back to their defaults. Grid
 * edits go through the alias, whereas resetVocabulary updates the table directly in SQL, so
 * reset() has to close the open cell before it and reload the grid after it. OK closes the form
 * only when the cell being edited can be left.
 */
#include "config/user_voc.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/grid.h"

#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("user_voc");

// Uses the alias already open under this name, if there is one, and opens it otherwise.
Alias& vocabAlias(Session& s) {
    const QString name = QStringLiteral("vocab");
    return s.hasAlias(name) ? s.alias(name) : s.openAlias(name);
}

} // namespace

void resetVocabulary(Session& s) {
    Database& db = s.db();
    WriteTransaction tx(db);
    // One statement covers the whole table; noteWrite() follows the commit, once the change is in
    // place.
    db.exec(QStringLiteral("UPDATE %1 SET voc_curr = voc_def").arg(db.qualified(QStringLiteral("vocab"))));
    tx.commit();
    db.noteWrite();
}

UserVoc::UserVoc(Session& s, QWidget* parent) : Dialog(parent), s_(s), vocab_(vocabAlias(s)) {
    setObjectName(QStringLiteral("user_voc"));
    setWindowTitle(QStringLiteral("Screen Vocabulary"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("hw_utils.ico"))));
    setModal(true);
    vocab_.goTop();

    grdVocab_ = new Grid(s_, vocab_, this);
    grdVocab_->setObjectName(QStringLiteral("grdVocab"));
    grdVocab_->addColumn({QStringLiteral("voc_title"), {}, QStringLiteral("Description"), 0, true});
    grdVocab_->addColumn({QStringLiteral("voc_def"), {}, QStringLiteral("Default"), 0, true});
    grdVocab_->addColumn({QStringLiteral("voc_curr"), {}, QStringLiteral("Current")});
    grdVocab_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdVocab_->verticalHeader()->hide();
    grdVocab_->horizontalHeader()->setStretchLastSection(true);
    grdVocab_->setMinimumSize(520, 360);

    QPushButton* cmdReset = button(QStringLiteral("cmdReset"), QStringLiteral("&Reset"), this);
    QPushButton* cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("&OK"), this);
    QPushButton* cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    setDefaultButton(cmdOK);
    onSignal(cmdReset, &QPushButton::clicked, s_.errors(), [this](bool) { reset(); }, Module);
    onSignal(cmdOK, &QPushButton::clicked, s_.errors(), [this](bool) {
        if (grdVocab_->leaveCell()) accept();
    }, Module);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grdVocab_);
    lay->addLayout(buttonRow({cmdReset, cmdOK, cmdHelp}));
    // Called after the columns are added and the alias is at its first row.
    grdVocab_->syncToAlias();
}

void UserVoc::reset() {
    // An edit still open here could otherwise be stored later, over the default just put back.
    grdVocab_->leaveCell();
    resetVocabulary(s_);
    vocab_.goTop();
    grdVocab_->refresh();
}

// Only plain F1 is taken; with a modifier, and for all other keys, the base class decides.
void UserVoc::keyPressEvent(QKeyEvent* e) {
    // F1 is the form's help while it is open
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        Q_EMIT helpRequested(QString::fromLatin1(HelpTopic));
        return;
    }
    Dialog::keyPressEvent(e);
}

void openUserVoc(Session& s, QWidget* parent) {
    UserVoc form(s, parent);
    connectHelp(s, &form);
    s.ui().execDialog(form);
}

} // namespace qv
