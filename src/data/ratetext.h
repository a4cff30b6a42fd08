#pragma once
// A rate as the five characters its text copy holds: two decimals, right-aligned
// (17.5 gives "17.50", 5 gives " 5.00"). The VAT list and the uplift pop-up show it.
#include <QString>

namespace qv {

inline QString rateText(double rate) { return QString::asprintf("%5.2f", rate); }

} // namespace qv
