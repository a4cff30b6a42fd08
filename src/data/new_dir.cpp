/*
 * Shows the form that collects a folder and a default flag for a new database. Both values are
 * kept in the session, not in the form, and are updated at each change, so newdata can read them
 * without knowing the form. The constructor resets them and the destructor clears them; a
 * successful creation closes the form, and a refused one leaves it open.
 */
#include "data/new_dir.h"

#include "data/newdata.h"
#include "platform/session.h"

#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

NewDir::NewDir(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("new_dir"));
    setWindowTitle(QStringLiteral("Create Empty Database"));
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("hw_utils.ico"))));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // Closing leaves the object alive, so the session's values last until the owner deletes the
    // form.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Eighty blanks, the box's maximum length, count as no path, because newdata trims before it
    // tests for an empty one.
    s_.cNewPath = QString(80, QLatin1Char(' '));
    s_.bUseAsDefault = false;

    // Folder names on this platform are case-sensitive, so the path is kept as typed.
    txtNewPath_ = new QLineEdit(this);
    txtNewPath_->setObjectName(QStringLiteral("txtNewPath"));
    txtNewPath_->setMaxLength(80);
    txtNewPath_->setMinimumWidth(320);
    // textChanged also fires for setText, so a folder picked in chooseFolder reaches the session
    // just as a typed one does.
    connect(txtNewPath_, &QLineEdit::textChanged, this, [this](const QString& t) { s_.cNewPath = t; });
    QPushButton* cmdGetDir = button(QStringLiteral("cmdGetDir"), QStringLiteral("..."), this);
    onSignal(cmdGetDir, &QPushButton::clicked, s_.errors(), [this](bool) { chooseFolder(); }, QStringLiteral("new_dir"));

    chkUseAsDefault_ = new QCheckBox(QStringLiteral("Use this database as the default"), this);
    chkUseAsDefault_->setObjectName(QStringLiteral("chkUseAsDefault"));
    connect(chkUseAsDefault_, &QCheckBox::toggled, this, [this](bool on) { s_.bUseAsDefault = on; });

    QPushButton* cmdCreate = button(QStringLiteral("cmdCreate"), QStringLiteral("C&reate"), this);
    QPushButton* cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    QPushButton* cmdHelp = button(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    onSignal(cmdCreate, &QPushButton::clicked, s_.errors(), [this](bool) { create(); }, QStringLiteral("new_dir"));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { Q_EMIT helpRequested(QString::fromLatin1(HelpTopic)); });
    // Cancel is the default as well as the cancel button, so a stray Enter does not start a
    // creation.
    setDefaultButton(cmdCancel);
    setCancelButton(cmdCancel);

    auto* path = new QHBoxLayout;
    path->addWidget(txtNewPath_);
    path->addWidget(cmdGetDir);
    auto* lay = new QVBoxLayout(this);
    QLabel* lbl = label(QStringLiteral("lblNewPath"), QStringLiteral("Path for new database"), this);
    lbl->setBuddy(txtNewPath_);
    lay->addWidget(lbl);
    lay->addLayout(path);
    lay->addWidget(chkUseAsDefault_);
    lay->addLayout(buttonRow({cmdCreate, cmdCancel, cmdHelp}));
    txtNewPath_->setFocus();
}

NewDir::~NewDir() {
    // the hand-off variables live only while the form is open
    s_.cNewPath.clear();
    s_.bUseAsDefault = false;
}

void NewDir::chooseFolder() {
    const QString dir = s_.ui().getDir(s_.programFolder, QStringLiteral("Path to new database"));
    // An empty answer means nothing was chosen, and the path already in the box stays.
    if (!dir.isEmpty()) txtNewPath_->setText(dir);
}

void NewDir::create() {
    // False means a check stopped the run, so the user can correct the path and try again. If
    // newdata throws, neither accept nor the focus call is reached.
    if (newdata(s_)) {
        accept();
        return;
    }
    txtNewPath_->setFocus();
}

} // namespace qv
