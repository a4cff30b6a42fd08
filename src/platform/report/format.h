#pragma once
// How a report prints a value: numbers through a mask of digit places
// ("99,999.99", "####.##"), text and dates as the session shows them.
#include "platform/dates.h"

#include <QString>
#include <QVariant>

namespace qv {

// Mask functions lead with '@' and end with a blank before any places:
// "@Z" blank for zero, "@!" upper case, "@T" trimmed.
// A number wider than its mask prints as asterisks filling the mask.
QString formatValue(const QVariant& v, const QString& mask, const DateSettings& dates);

} // namespace qv
