#pragma once
// Expressions over a session: its open aliases by name, its global variables as
// named values, its text comparison, clock and date format.
#include "platform/expr/expression.h"

namespace qv {

class Session;

// The session's global variables under their own names (mFromDate, mdepcode, main_user, ...).
QVariantMap sessionValues(const Session& s);

// A scope whose default table is the primary alias; other open aliases of the
// session are reached as alias.field. Named values are taken when it is made.
AliasScope sessionScope(Session& s, Alias& primary);

} // namespace qv
