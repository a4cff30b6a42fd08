/*
 * Supplies a handler that answers Resolution::Next whatever the error.
 */
#include "screens/e_trap.h"

namespace qv {

ErrorHandler e_trap() {
    return [](const ErrorInfo&) { return Resolution::Next; };
}

} // namespace qv
