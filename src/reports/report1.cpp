#include "reports/report1.h"

namespace qv {

void report1(Session&, const QString&) {}

} // namespace qv
