#pragma once
// The completion of missing codes after an import: every client, project, activity,
// employee and department code a time or expense line uses, and every job code a
// staff row uses, that its code table lacks is added as a bare row.
#include <QString>
#include <functional>

namespace qv {

class Session;

// Runs one named step, catching what it throws (the import logs it and goes on).
using RefCheckRunner = std::function<void(const QString& step, const std::function<void()>& fn)>;

// Time lines' five steps, then the expense lines', then the job step; each step is one
// write. Codes are compared exactly as stored. Without a runner errors propagate.
void ref_check(Session& s, const RefCheckRunner& run = {});

} // namespace qv
