#pragma once
// The system lock: the marker table syslock in the data folder, whose existence
// alone turns away the logons of users who are not administrators; and the form
// "Lock / Release System" with which an administrator sets and releases it.
#include "platform/ui/forms.h"

class QPlainTextEdit;
class QPushButton;

namespace qv {

class Session;

inline constexpr const char* SysLockMarker = "syslock";

bool systemLocked(Session& s);

// When others are logged on: asks whether to ask them to leave, refuses when the
// system is locked already, offers the list of today's sessions, locks the system and
// waits for OK. False when the run that asked is to end here.
bool askOthersToLeave(Session& s);

// A form that sets or removes a marker of the data folder: the lock button's caption
// follows the marker as it is when the form opens; a press acts on the marker as it
// is then, sets AllowLock false and closes the form. Close changes nothing.
class MarkerLockForm : public Dialog {
    Q_OBJECT
public:
    struct Texts {
        QString objectName, title, text, lockCaption, releaseCaption;
    };
    MarkerLockForm(Session& s, const QString& marker, const Texts& texts, QWidget* parent = nullptr);
    QPushButton* lockButton() const { return cmdLock_; }

private:
    void toggle();
    Session& s_;
    QString marker_;
    QPlainTextEdit* edtText_ = nullptr;
    QPushButton* cmdLock_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};

class SysLockForm : public MarkerLockForm {
    Q_OBJECT
public:
    explicit SysLockForm(Session& s, QWidget* parent = nullptr);
};

// Utilities > Lock System.
void openSysLock(Session& s, QWidget* parent = nullptr);

} // namespace qv
