#pragma once
// A Ui for programs without a user (the multi-process tests' workers):
// every question is answered Yes, every message OK, every dialog cancelled.
#include "platform/ui/ui.h"

namespace qv::test {

class SilentUi : public Ui {
public:
    Button messageBox(const QString&, Buttons b, Icon, Button, const QString&) override {
        return b == Buttons::YesNo || b == Buttons::YesNoCancel ? Button::Yes : Button::Ok;
    }
    void waitWindow(const QString&) override {}
    void clearWait() override {}
    QString getDir(const QString&, const QString&) override { return {}; }
    QString getFile(const QString&, const QString&, const QString&) override { return {}; }
    QString putFile(const QString&, const QString&, const QString&) override { return {}; }
    bool printDialog(QPrinter&) override { return false; }
    int execDialog(QDialog&) override { return 0; }
};

} // namespace qv::test
