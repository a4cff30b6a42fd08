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

class SysLockForm : public Dialog {
    Q_OBJECT
public:
    explicit SysLockForm(Session& s, QWidget* parent = nullptr);
    QPushButton* lockButton() const { return cmdLock_; }

private:
    void toggle();
    Session& s_;
    QPlainTextEdit* edtText_ = nullptr;
    QPushButton* cmdLock_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};

// Utilities > Lock System.
void openSysLock(Session& s, QWidget* parent = nullptr);

} // namespace qv
