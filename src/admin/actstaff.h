#pragma once
// actstaff "Allocate Staff to Activities": the allocation form in its activity mode.
#include "admin/prjstaff.h"

namespace qv {

void actstaff(Session& s, QWidget* parent = nullptr);

} // namespace qv
