/*
 * Supplies the error handler for picture loading as a closure over the caller's variables.
 */
#include "config/ole_err.h"

#include "platform/session.h"

namespace qv {

ErrorHandler ole_err(Session& s, QString& chosenFile) {
    // Captured by reference: the session and the string must outlive the handler.
    return [&s, &chosenFile](const ErrorInfo&) {
        s.ui().messageBox(QStringLiteral("An error has occurred loading your company logo.\n"
                                         "Please ensure you have full rights to the logo bitmap"),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error Message"));
        chosenFile.clear();
        return Resolution::Next;
    };
}

} // namespace qv
