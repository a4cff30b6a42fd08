#pragma once
// The handler of steps whose failure does not matter: every error is passed over
// and the next step runs.
#include "platform/errors.h"

namespace qv {

ErrorHandler e_trap();

} // namespace qv
