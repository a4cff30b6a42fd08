#pragma once
// act_updt: the actual hours, charges, costs and expenses of the projects in the
// project alias's view rebuilt month by month from their chargeable sheet lines,
// set-based, in one write transaction (a failure leaves the previous actuals), then
// each project's totals and variances. Only the refilled projects' months are
// cleared; every month row of a refilled project gets actual minus budget.
#include <QString>
#include <functional>

namespace qv {

class Session;

// status: the status-bar text "Updating actuals for client ... project ..." per
// project as its totals are written, and an empty text at the end.
void act_updt(Session& s, const std::function<void(const QString&)>& status = {});

} // namespace qv
