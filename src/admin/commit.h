#pragma once
// commit: the changed planned hours of every allocation spread into the monthly
// budget rows of its project (calendar days, first counted, last not), then the
// budget totals of the projects in the project alias's current view. One write
// transaction: a failure spreads nothing, and a commitment on another desktop
// waits and then finds nothing left to spread.
namespace qv {

class Session;

void commit(Session& s);

} // namespace qv
