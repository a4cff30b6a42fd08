#pragma once
// The one door to every message box, question, wait window and dialog, so that
// tests can script the answers and assert the exact texts.
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QPrinter;

namespace qv {

enum class Buttons { Ok, OkCancel, YesNo, RetryCancel, YesNoCancel };
enum class Icon { None, Stop, Exclamation, Question, Information };
enum class Button { Ok, Cancel, Yes, No, Retry };

class Ui {
public:
    virtual ~Ui() = default;

    // Returns the button pressed. Lines of a multi-line message are joined with '\n'.
    virtual Button messageBox(const QString& text, Buttons buttons = Buttons::Ok,
                              Icon icon = Icon::None, Button defaultButton = Button::Ok,
                              const QString& title = {}) = 0;

    virtual void waitWindow(const QString& text) = 0;
    virtual void clearWait() = 0;

    // Folder choice; empty when cancelled.
    virtual QString getDir(const QString& startFolder, const QString& title) = 0;
    // File open: filter such as "Tables (*.dbf)"; empty when cancelled.
    virtual QString getFile(const QString& filter, const QString& title,
                            const QString& buttonCaption = {}) = 0;
    // File save: empty when cancelled.
    virtual QString putFile(const QString& prompt, const QString& defaultName,
                            const QString& filter = {}) = 0;
    // Print dialog over the given printer; false when cancelled.
    virtual bool printDialog(QPrinter& printer) = 0;

    // Runs a modal dialog and returns its result code (QDialog::Accepted / Rejected).
    // The scripted Ui hands the dialog to the test instead of blocking.
    virtual int execDialog(QDialog& dialog) = 0;
};

} // namespace qv
