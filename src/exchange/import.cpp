/*
 * Runs the window that lists the import definitions and starts the wizard, the deletion or the
 * import for the one picked. The current definition is the record imp_hdr stands on; the list
 * selection follows it and moves it. openImport opens the definitions first, then builds the
 * window, gives it the import to run and disables the other screens until it is destroyed. The
 * definitions must be closed exactly once to bring the session's tables back, which closed_
 * ensures between closeEvent and the destructor.
 */
#include "exchange/import.h"

#include "admin/admscreens.h"
#include "exchange/imp_wiz.h"
#include "exchange/importer.h"
#include "exchange/mpx_def.h"
#include "exchange/mpxtest.h"
#include "platform/session.h"
#include "platform/ui/forms.h"
#include "platform/ui/mainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

frmImport::frmImport(Session& s, std::unique_ptr<ImportDefinitions> defs, QWidget* parent)
    : QWidget(parent), s_(s), defs_(std::move(defs)) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Quorvella Import"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    lstImport_ = new QListWidget(this);
    lstImport_->setObjectName(QStringLiteral("lstImport"));
    auto* cmdNew = button(QStringLiteral("cmdNew"), QStringLiteral("&New"), this);
    cmdEdit_ = button(QStringLiteral("cmdEdit"), QStringLiteral("&Edit"), this);
    cmdDelete_ = button(QStringLiteral("cmdDelete"), QStringLiteral("&Delete"), this);
    QPushButton* help = helpButton(s, [] { return QString::fromLatin1(ImportHelpTopic); }, this);
    cmdImport_ = button(QStringLiteral("cmdImport"), QStringLiteral("&Import"), this);
    cmdExit_ = button(QStringLiteral("cmdExit"), QStringLiteral("E&xit"), this);
    for (QPushButton* b : {cmdNew, cmdEdit_, cmdDelete_, help, cmdExit_}) b->setAutoDefault(false);
    cmdImport_->setDefault(true);

    // Qt reports row -1 when nothing is selected, and there is no item to read then.
    onSignal(lstImport_, &QListWidget::currentRowChanged, s.errors(), [this](int row) {
        if (row >= 0) defs_->select(lstImport_->item(row)->text());
    }, objectName());
    onSignal(cmdNew, &QPushButton::clicked, s.errors(), [this](bool) { newDefinition(); }, objectName());
    onSignal(cmdEdit_, &QPushButton::clicked, s.errors(), [this](bool) { editDefinition(); }, objectName());
    onSignal(cmdDelete_, &QPushButton::clicked, s.errors(), [this](bool) { deleteDefinition(); }, objectName());
    onSignal(cmdImport_, &QPushButton::clicked, s.errors(), [this](bool) {
        if (runImport) runImport();
        refresh();
    }, objectName());
    connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstImport_, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdNew, cmdEdit_, cmdDelete_, help, cmdImport_, cmdExit_}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(520, 300);
    refresh();
}

// Covers a window destroyed without a close event; after a normal close closed_ is already set and
// nothing is done here.
frmImport::~frmImport() {
    if (!closed_) runGuarded(s_.errors(), [this] { defs_->close(); }, QStringLiteral("frmImport"));
}

// The title is noted first and the list's signals are blocked, because clearing and filling would
// otherwise raise currentRowChanged and move imp_hdr to another definition. A title not in the
// list gives index -1, which leaves no row selected.
void frmImport::refresh() {
    const QString current = defs_->currentTitle();
    const QStringList titles = defs_->titles();
    {
        const QSignalBlocker block(lstImport_);
        lstImport_->clear();
        lstImport_->addItems(titles);
        const int at = titles.indexOf(current);
        lstImport_->setCurrentRow(at);
    }
    enableButtons();
}

void frmImport::enableButtons() {
    const bool any = defs_->hasDefinitions();
    cmdEdit_->setEnabled(any);
    cmdDelete_->setEnabled(any);
    cmdImport_->setEnabled(any && bool(runImport));
}

// beginNew adds an untitled definition for the wizard to fill and returns the record that was
// current before. The wizard is modal, so endNew runs once it is gone and removes the definition
// if it still has no title.
void frmImport::newDefinition() {
    const qint64 noted = defs_->beginNew();
    imp_wiz(s_, *defs_, QStringLiteral("New"), this);
    defs_->endNew(noted);
    refresh();
}

void frmImport::editDefinition() {
    if (!defs_->hasDefinitions()) return;
    imp_wiz(s_, *defs_, QStringLiteral("Edit"), this);
    refresh();
}

// No is the default answer, and anything but Yes leaves the definition alone.
void frmImport::deleteDefinition() {
    if (!defs_->hasDefinitions()) return;
    if (s_.ui().messageBox(QStringLiteral("Please confirm that you wish to delete this import specification"),
                           Buttons::YesNo, Icon::Question, Button::No,
                           QStringLiteral("Harnwick Confirmation")) != Button::Yes)
        return;
    defs_->removeCurrent();
    refresh();
}

// The buttons are checked again when the window becomes active. After closing, the definition
// tables are no longer open to be asked, hence both conditions.
bool frmImport::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && !closed_ && defs_->isOpen())
        runGuarded(s_.errors(), [this] { enableButtons(); }, objectName());
    return QWidget::event(e);
}

// A plain QWidget does not close on Escape by itself as a QDialog does.
void frmImport::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// closed_ is set before the tables are closed, so neither a second close event nor the destructor
// repeats the work.
void frmImport::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        closed_ = true;
        runGuarded(s_.errors(), [this] { defs_->close(); }, objectName());
    }
    QWidget::closeEvent(e);
}

frmImport* openImport(Session& s, MainWindow* w) {
    if (auto* open = qobject_cast<frmImport*>(bringForward(w, QStringLiteral("frmImport")))) return open;
    auto defs = std::make_unique<ImportDefinitions>(s);
    if (!defs->open()) return nullptr;
    auto* form = new frmImport(s, std::move(defs));
    // The function is stored in the form it points to, so form is valid whenever it runs.
    form->runImport = [&s, form] {
        if (!form->definitions().hasDefinitions()) return;
        Importer imp(s, form->definitions());
        imp.runMpx = [&s, form] {
            // The title is copied because the MPX screens run in between; afterwards it is used to
            // find the same definition again.
            const QString title = form->definitions().currentTitle();
            mpxtest(s, title, [&s, form, title] { mpx_def(s, QStringLiteral("Import"), title, form); });
            // the import returns to the window with its tables open and imp_hdr current
            form->definitions().select(title);
        };
        imp.run();
    };
    // The constructor's own refresh ran while runImport was unset and left Import disabled, so the
    // buttons are worked out again.
    form->refresh();
    if (w) {
        // Every table of the session stays closed while the window is open, so the screens
        // already open wait, disabled, until it closes and their tables are open again.
        QList<QPointer<QMdiSubWindow>> waiting;
        // Only screens that are enabled now are noted, so one disabled for another reason is not
        // enabled later. The loop runs before addScreen, which keeps this window's own frame out
        // of it.
        for (QMdiSubWindow* sub : w->workspace()->subWindowList())
            if (sub->isEnabled()) {
                sub->setEnabled(false);
                waiting << sub;
            }
        // destroyed is sent by the QObject destructor, after ~frmImport has had its chance to
        // close the definitions, so the screens wake up after that step. A screen deleted
        // meanwhile leaves a null QPointer and is skipped.
        QObject::connect(form, &QObject::destroyed, w, [waiting] {
            for (const QPointer<QMdiSubWindow>& sub : waiting)
                if (sub) sub->setEnabled(true);
        });
        // the frame has a close box but no minimise or maximise button
        w->addScreen(form)->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    } else {
        form->show();
    }
    return form;
}

} // namespace qv
