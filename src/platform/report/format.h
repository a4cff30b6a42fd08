#pragma once
// How a report prints a value: as TRANSFORM gives it under the item's format
// mask ("99,999.99", "@Z 9999", "@!"), without the blanks that pad it to the
// mask's width (the item's alignment places it).
#include "platform/dates.h"

#include <QString>
#include <QVariant>

namespace qv {

QString formatValue(const QVariant& v, const QString& mask, const DateSettings& dates);

} // namespace qv
