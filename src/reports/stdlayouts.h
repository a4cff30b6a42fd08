#pragma once
// The layouts of the standard report definitions, as the program folder ships them.
#include "platform/report/layout.h"

#include <QList>

namespace qv {

QList<ReportLayout> standardLayouts();

} // namespace qv
