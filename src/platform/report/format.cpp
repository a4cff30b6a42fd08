#include "platform/report/format.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace qv {

namespace {

struct Mask {
    QString functions;   // letters after '@'
    QString places;      // the picture of digit places
};

Mask splitMask(const QString& mask) {
    if (!mask.startsWith('@')) return {{}, mask};
    const auto blank = mask.indexOf(' ');
    if (blank < 0) return {mask.mid(1).toUpper(), {}};
    return {mask.mid(1, blank - 1).toUpper(), mask.mid(blank + 1)};
}

QString plainNumber(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QString numberByPlaces(double d, const QString& places) {
    const auto dot = places.indexOf('.');
    const QString whole = dot < 0 ? places : places.left(dot);
    int decimals = 0;
    if (dot >= 0)
        for (QChar c : places.mid(dot + 1))
            if (c == '9' || c == '#') ++decimals;
    const bool grouped = whole.contains(',');
    int wholePlaces = 0;
    for (QChar c : whole)
        if (c == '9' || c == '#') ++wholePlaces;

    const double rounded = std::round(std::fabs(d) * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    QString digits = QString::number(rounded, 'f', decimals);
    QString intPart = digits.section('.', 0, 0);
    const QString frac = decimals > 0 ? digits.section('.', 1, 1) : QString();
    const bool negative = d < 0 && rounded != 0;
    if (intPart.size() + (negative ? 1 : 0) > wholePlaces) return QString(places.size(), '*');
    if (grouped)
        for (auto i = intPart.size() - 3; i > 0; i -= 3) intPart.insert(i, ',');
    QString out = (negative ? QStringLiteral("-") : QString()) + intPart;
    if (decimals > 0) out += '.' + frac;
    return out;
}

} // namespace

QString formatValue(const QVariant& v, const QString& mask, const DateSettings& dates) {
    const Mask m = splitMask(mask);
    QString out;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::QDate:
        out = formatDate(v.toDate(), dates);
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime().toLocalTime();
        out = dt.isValid() ? formatDate(dt.date(), dates) + ' ' + dt.time().toString(QStringLiteral("HH:mm:ss"))
                           : QString();
        break;
    }
    case QMetaType::Bool:
        out = v.toBool() ? QStringLiteral("Y") : QStringLiteral("N");
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (m.functions.contains('Z') && d == 0) return {};
        out = m.places.contains('9') || m.places.contains('#') ? numberByPlaces(d, m.places) : plainNumber(d);
        break;
    }
    case QMetaType::QByteArray:
        return {};
    default:
        out = v.toString();
        while (out.endsWith(' ')) out.chop(1);
        break;
    }
    if (m.functions.contains('!')) out = out.toUpper();
    if (m.functions.contains('T')) out = out.trimmed();
    return out;
}

} // namespace qv
