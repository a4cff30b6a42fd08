#pragma once
// report1, the report engine: runs the catalogue's current row with the criteria
// and the filter codes of rep_list, to "Print" or "Preview".
#include <QString>

namespace qv {

class Session;

void report1(Session& s, const QString& device);

} // namespace qv
