#include "screens/errhand.h"

#include "platform/session.h"
#include "platform/store/storeerror.h"

namespace qv {

QString errhandText(const ErrorInfo& e) {
    return QStringLiteral("An unexpected error has occurred\n"
                          "\n"
                          "Error number: %1\n"
                          "Error message: %2\n"
                          "Line of code with error: %3\n"
                          "Line number of error: %4\n"
                          "Program with error: %5\n"
                          "\n"
                          "You may attempt to continue or return to the main menu")
        .arg(QString::number(e.number), e.message, e.step, QString::number(e.line), e.module);
}

ErrorHandler errhand(Session& s) {
    return [&s](const ErrorInfo& e) {
        const Button b = s.ui().messageBox(errhandText(e), Buttons::RetryCancel, Icon::Information, Button::Retry,
                                           QStringLiteral("System Error Message"));
        if (b != Button::Retry) return Resolution::Abandon;
        // another session held the file past the long wait: nothing was written, so the
        // step is tried again rather than passed over
        return e.number == err::FileInUse ? Resolution::Repeat : Resolution::Next;
    };
}

} // namespace qv
