/*
 * Decides a condition by its value's type: text "0" is true, number 0 false.
 */
#include "platform/report/evaluator.h"

namespace qv {

bool isTrue(const QVariant& v) {
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) return !v.toString().trimmed().isEmpty();
    return v.toDouble() != 0;
}

} // namespace qv
