/*
 * Prints a value through transformValue, then strips the padding; invalid values and byte arrays
 * print as nothing.
 */
#include "platform/report/format.h"

#include "platform/expr/expression.h"

namespace qv {

QString formatValue(const QVariant& v, const QString& mask, const DateSettings& dates) {
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray) return {};
    QString out = transformValue(v, mask, dates);
    const bool number = v.canConvert<double>() && v.typeId() != QMetaType::QString && v.typeId() != QMetaType::Bool &&
                        v.typeId() != QMetaType::QDate && v.typeId() != QMetaType::QDateTime;
    // Numbers can be padded on the left too; text keeps its leading blanks.
    if (number) return out.trimmed();
    while (out.endsWith(QLatin1Char(' '))) out.chop(1);
    return out;
}

} // namespace qv
