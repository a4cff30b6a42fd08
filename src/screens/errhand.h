#pragma once
// The session's own error handler: reports any error no module handles itself and
// lets the user go on after the failed step or abandon the operation in hand.
#include "platform/errors.h"

#include <QString>

namespace qv {

class Session;

// The lines of the "System Error Message" box for an error.
QString errhandText(const ErrorInfo& e);

// Retry goes on with the step after the failed one; Cancel abandons the operation,
// which returns to the event loop that is running.
ErrorHandler errhand(Session& s);

} // namespace qv
