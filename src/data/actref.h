#pragma once
// Activity reference numbers: each new act_ref is one more than the highest ever
// given, so a number freed by a deleted activity is never handed out again.
#include <QtGlobal>

namespace qv {

class Session;

// The next act_ref, recorded as given. Call it inside the WriteTransaction that
// writes the row, so that two sessions never take the same number.
qint64 nextActRef(Session& s);

} // namespace qv
