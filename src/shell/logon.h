#pragma once
// The logon form frmLogon ("Quorvella Logon"): the user ID and password, and the
// change of password on the way in. It is left only through its buttons.
#include "platform/ui/forms.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class Session;

class FrmLogon : public Dialog {
    Q_OBJECT
public:
    explicit FrmLogon(Session& s, QWidget* parent = nullptr);

    // True when the system lock ended the program during a check.
    bool programEnded() const { return ended_; }

protected:
    // Quit: Esc, the Quit button, and a window manager closing the form.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The user ID and password checked: true with user_ set; otherwise back to the
    // user ID after Retry, or the form closed after Cancel.
    bool checkUser();
    void ok();
    void newPassword();
    void acceptNewPassword();
    void cancelNewPassword();
    void logOn();
    void showLowerPart(bool changing);
    void command(QPushButton* b, void (FrmLogon::*fn)());

    Session& s_;
    QLineEdit* txtUserID_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QLineEdit* txtNewPassword1_ = nullptr;
    QLineEdit* txtNewPassword2_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdNewPassword_ = nullptr;
    QPushButton* cmdQuit_ = nullptr;
    QPushButton* cmdAccept_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QWidget* lower_ = nullptr;
    qint64 user_ = 0;   // the row the check recognised
    bool ended_ = false;
};

// Runs the logon form in an event loop of its own and returns gooduser. Throws
// ProgramEnded when the system lock ended the program.
bool logon(Session& s, QWidget* parent = nullptr);

} // namespace qv
