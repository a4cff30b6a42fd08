/*
 * Runs the modal logon form, checks the entries through checkusers and writes an access log row
 * before accepting. OK and New Password both begin with checkUser, which keeps the recognised row
 * in user_ for setPassword and addLogRow. showLowerPart enables either the logon fields or the new
 * password fields. The outcome is read from the session's gooduser, not from the dialog's result
 * code. A ProgramEnded raised by a button is remembered in ended_ and thrown again by logon once
 * the form's event loop is over.
 */
#include "shell/logon.h"

#include "data/programend.h"
#include "platform/session.h"
#include "platform/ui/fieldformat.h"
#include "shell/checkusers.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString Module = QStringLiteral("logon");

QLineEdit* entry(const QString& objectName, const QString& status, bool masked, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setStatusTip(status);
    // The validator is a child of the field and is deleted with it.
    e->setValidator(new MaskValidator(QString(), true, 0, e));
    if (masked) {
        e->setEchoMode(QLineEdit::Password);
        // Character code 42 is the asterisk, shown in place of each typed character.
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    return e;
}

} // namespace

FrmLogon::FrmLogon(Session& s, QWidget* parent) : Dialog(parent), s_(s) {
    setObjectName(QStringLiteral("frmLogon"));
    setWindowTitle(QStringLiteral("Quorvella Logon"));
    // a title bar without close, minimise or maximise controls
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* imgQVL = new QLabel(this);
    imgQVL->setObjectName(QStringLiteral("imgQVL"));
    const QPixmap picture(QDir(s.programFolder).filePath(QStringLiteral("qvlul.jpg")));
    // This picture is not among the files hwu_main checks for, so a missing one only leaves the
    // label empty.
    if (!picture.isNull()) imgQVL->setPixmap(picture);
    imgQVL->setAlignment(Qt::AlignCenter);
    QLabel* tag = label(QStringLiteral("lblTagLine"), QStringLiteral("Time and expenses for the professional firm"), this);
    tag->setAlignment(Qt::AlignCenter);

    auto* upper = new QWidget(this);
    FormRows rows(upper);
    txtUserID_ = rows.row(QStringLiteral("User ID"),
                          entry(QStringLiteral("txtUserID"), QStringLiteral("Enter your user identification code"),
                                false, upper));
    txtPassword_ = rows.row(QStringLiteral("Password"),
                            entry(QStringLiteral("txtPassword"), QStringLiteral("Enter your password"), true, upper));
    cmdOK_ = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    cmdNewPassword_ = button(QStringLiteral("cmdNewPassword"), QStringLiteral("New Password"), this);
    cmdQuit_ = button(QStringLiteral("cmdQuit"), QStringLiteral("Quit"), this);
    setDefaultButton(cmdOK_);
    setCancelButton(cmdQuit_);

    lower_ = new QWidget(this);
    lower_->setObjectName(QStringLiteral("fraNewPassword"));
    auto* lowerLayout = new QVBoxLayout(lower_);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* lowerRows = new QWidget(lower_);
    FormRows newRows(lowerRows);
    txtNewPassword1_ = newRows.row(QStringLiteral("New Password"),
                                   entry(QStringLiteral("txtNewPassword1"), QStringLiteral("Enter your password"), true,
                                         lowerRows));
    txtNewPassword2_ = newRows.row(QStringLiteral("Verify Entry"),
                                   entry(QStringLiteral("txtNewPassword2"), QStringLiteral("Enter your password"), true,
                                         lowerRows));
    cmdAccept_ = button(QStringLiteral("cmdAccept"), QStringLiteral("Accept"), lower_);
    cmdCancel_ = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), lower_);
    lowerLayout->addWidget(lowerRows);
    lowerLayout->addLayout(buttonRow({cmdAccept_, cmdCancel_}));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(imgQVL);
    layout->addWidget(tag);
    layout->addWidget(upper);
    layout->addLayout(buttonRow({cmdOK_, cmdNewPassword_, cmdQuit_}));
    layout->addWidget(lower_);
    // The form follows its layout's size hint, so it grows and shrinks as the lower part is shown
    // and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QLineEdit* e : {txtUserID_, txtPassword_, txtNewPassword1_, txtNewPassword2_}) e->installEventFilter(this);

    command(cmdOK_, &FrmLogon::ok);
    command(cmdNewPassword_, &FrmLogon::newPassword);
    command(cmdAccept_, &FrmLogon::acceptNewPassword);
    command(cmdCancel_, &FrmLogon::cancelNewPassword);
    // Quit goes straight to reject, which only clears the flag and closes, so it does without the
    // ProgramEnded handling of command.
    connect(cmdQuit_, &QPushButton::clicked, this, &FrmLogon::reject);

    showLowerPart(false);
    txtUserID_->setFocus();
}

// Wraps a button's method so that a ProgramEnded also closes the form. Without ended_, logon could
// not tell this end from an ordinary refusal. The exception is thrown on so that the guard in
// onSignal still sees it.
void FrmLogon::command(QPushButton* b, void (FrmLogon::*fn)()) {
    onSignal(
        b, &QPushButton::clicked, s_.errors(),
        [this, fn](bool) {
            try {
                (this->*fn)();
            } catch (const ProgramEnded&) {
                ended_ = true;
                QDialog::done(QDialog::Rejected);
                throw;
            }
        },
        Module);
}

// The two groups are always enabled in opposition. Quit belongs to neither and stays usable during
// a password change.
void FrmLogon::showLowerPart(bool changing) {
    lower_->setVisible(changing);
    for (QWidget* w : std::initializer_list<QWidget*>{txtNewPassword1_, txtNewPassword2_, cmdAccept_, cmdCancel_})
        w->setEnabled(changing);
    for (QWidget* w : std::initializer_list<QWidget*>{txtUserID_, txtPassword_, cmdOK_, cmdNewPassword_})
        w->setEnabled(!changing);
    setDefaultButton(changing ? cmdAccept_ : cmdOK_);
    if (changing) {
        cmdOK_->setDefault(false);
        txtNewPassword1_->setFocus();
    }
}

bool FrmLogon::checkUser() {
    const UserCheck c = checkusers(s_, txtUserID_->text(), txtPassword_->text());
    if (c.found()) {
        user_ = c.recno;
        return true;
    }
    if (c.retry)
        txtUserID_->setFocus();
    else
        QDialog::done(QDialog::Rejected);
    return false;
}

void FrmLogon::ok() {
    if (checkUser()) logOn();
}

void FrmLogon::newPassword() {
    if (checkUser()) showLowerPart(true);
}

void FrmLogon::acceptNewPassword() {
    // Both entries are trimmed and upper-cased before the comparison, so " abc1" and "ABC1" agree
    // and ABC1 is what gets stored.
    const QString first = txtNewPassword1_->text().trimmed().toUpper();
    const QString second = txtNewPassword2_->text().trimmed().toUpper();
    if (first != second) {
        if (s_.ui().messageBox(QStringLiteral("Your new password entries do not match"), Buttons::RetryCancel,
                               Icon::Exclamation, Button::Retry, QStringLiteral("Password Error")) == Button::Retry)
            txtNewPassword1_->setFocus();
        else
            cancelNewPassword();
        return;
    }
    s_.errors().run(QStringLiteral("new password"), [&] { setPassword(s_, user_, first); }, Module);
    // ok checks the upper fields again, so the new password must replace the old one there first;
    // the logon then continues by the usual path.
    txtPassword_->setText(first);
    ok();
}

// Giving up the change does not give up the logon: newPassword has already checked the user, who
// goes on with the old password.
void FrmLogon::cancelNewPassword() { logOn(); }

void FrmLogon::logOn() {
    s_.errors().run(QStringLiteral("access log"), [&] { addLogRow(s_, user_); }, Module);
    QDialog::done(QDialog::Accepted);
}

void FrmLogon::reject() {
    // A user who passed the check through New Password and then chose Quit must not count as
    // logged on, so the flag is cleared here.
    s_.gooduser = false;
    QDialog::reject();
}

bool FrmLogon::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // after the mouse press that gave the focus, which would drop the selection
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        }
    }
    return Dialog::eventFilter(watched, e);
}

bool logon(Session& s, QWidget* parent) {
    s.gooduser = false;
    FrmLogon form(s, parent);
    s.ui().execDialog(form);
    // Tested before gooduser, because an ended program must reach the caller as an exception and
    // not as a failed logon.
    if (form.programEnded()) throw ProgramEnded(true);
    return s.gooduser;
}

} // namespace qv
