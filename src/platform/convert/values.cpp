/*
 * Converts values between the forms they take in a program's rows, in text and in fixed-width
 * records. One group of functions takes a QVariant of whatever type and yields a date, number,
 * logical or text; a second writes digits for a record; a third parses text, returning success and
 * putting the value in an out parameter. Blank text parses successfully as the empty value, so
 * callers must tell it from a real one themselves. The functions keep no state and need no order
 * of calls, though asBool relies on parseLogical and parseDateTime falls back on parseDate.
 */
#include "platform/convert/values.h"

#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace qv::convert::detail {

// Cuts spaces at the end only: leading spaces and any tabs stay, and a text of nothing but spaces
// becomes empty.
QString trimRight(QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.left(n).toString();
}

QDate asDate(const QVariant& v, const FieldDef& f) {
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (!v.isValid() || v.isNull()) return {};
    // Any other type makes a round trip through the field's stored form, so the field definition
    // decides how it is understood.
    return f.fromStored(f.toStored(v)).toDate();
}

QDateTime asDateTime(const QVariant& v, const FieldDef& f) {
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toUTC();
    if (!v.isValid() || v.isNull()) return {};
    return f.fromStored(f.toStored(v)).toDateTime();
}

double asNumber(const QVariant& v, const FieldDef& f) {
    switch (v.typeId()) {
    case QMetaType::Double: return v.toDouble();
    case QMetaType::LongLong:
    case QMetaType::Int: return double(v.toLongLong());
    default: break;
    }
    if (!v.isValid() || v.isNull()) return 0;
    return f.toStored(v).toDouble();
}

bool asBool(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        bool b = false;
        // Text that parseLogical does not recognise counts as false.
        return parseLogical(v.toString(), b) && b;
    }
    return v.toBool();
}

QString asText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    return v.toString();
}

QByteArray dtos(const QDate& d) {
    if (!d.isValid()) return {};
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", d.year(), d.month(), d.day());
    return QByteArray(b, 8);
}

QByteArray ttos(const QDateTime& t) {
    if (!t.isValid()) return {};
    // Converted before the parts are taken, so the digits are UTC whatever zone the value came in.
    const QDateTime u = t.toUTC();
    const QDate d = u.date();
    const QTime tm = u.time();
    char b[24];
    std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", d.year(), d.month(), d.day(), tm.hour(), tm.minute(),
                  tm.second());
    return QByteArray(b, 14);
}

QByteArray formatNumber(double x, int width, int decimals) {
    x = roundTo(x, decimals);
    if (x == 0) x = 0;   // no "-0.00"
    char b[64];
    const int n = std::snprintf(b, sizeof b, "%.*f", decimals, x);
    if (n <= 0 || n >= int(sizeof b) || (width > 0 && n > width)) return {};
    return QByteArray(b, n);
}

bool parseNumber(QStringView s, double& out) {
    s = s.trimmed();
    if (s.isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = s.toDouble(&ok);
    return ok && std::isfinite(out);
}

bool parseNumber(const char* p, qsizetype n, double& out) {
    const char* e = p + n;
    while (p < e && (*p == ' ' || *p == '\t')) ++p;
    while (e > p && (e[-1] == ' ' || e[-1] == '\t')) --e;
    if (p == e) {
        out = 0;
        return true;
    }
    // std::from_chars accepts a minus but no leading plus, so the plus is stepped over here.
    if (*p == '+') ++p;
    const auto r = std::from_chars(p, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

bool fitsWidth(double x, int width, int decimals) {
    if (width <= 0) return true;
    // Rounding comes first because it can add a digit: 9.996 with 2 decimals becomes 10.00, five
    // characters, not four. For -123.46 the sum is 3 digits, 3 for the point and decimals, and 1
    // for the sign: 7.
    x = roundTo(x, decimals);
    double a = std::fabs(x);
    int digits = 1;
    for (double p = 10; a >= p && digits < 40; p *= 10) ++digits;
    const int len = digits + (decimals > 0 ? decimals + 1 : 0) + (x < 0 ? 1 : 0);
    return len <= width;
}

bool parseDate(QStringView s, const QString& sessionFormat, QDate& out) {
    s = s.trimmed();
    out = QDate();
    if (s.isEmpty() || s == u"00000000") return true;
    if (s.size() == 8) {
        bool allDigits = true;
        for (QChar c : s) allDigits = allDigits && c.isDigit();
        if (allDigits) {
            out = QDate(s.left(4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
            // Eight digits are settled here: 20240230 fails without a try at the session format.
            return out.isValid();
        }
    }
    const QString t = s.toString();
    out = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!out.isValid() && !sessionFormat.isEmpty()) out = QDate::fromString(t, sessionFormat);
    return out.isValid();
}

bool parseDateTime(QStringView s, const QString& sessionFormat, QDateTime& out) {
    s = s.trimmed();
    out = QDateTime();
    if (s.isEmpty() || s == u"00000000000000") return true;
    const QString t = s.toString();
    for (const char* fmt : {"yyyyMMddHHmmss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"}) {
        QDateTime d = QDateTime::fromString(t, QLatin1String(fmt));
        if (d.isValid()) {
            // Relabels the parsed clock time as UTC without shifting it.
            d.setTimeZone(QTimeZone::utc());
            out = d;
            return true;
        }
    }
    QDate d;
    // parseDate also succeeds on an empty date such as 00000000, hence the second test.
    if (parseDate(s, sessionFormat, d) && d.isValid()) {
        out = QDateTime(d, QTime(0, 0), QTimeZone::utc());
        return true;
    }
    return false;
}

bool parseLogical(QStringView s, bool& out) {
    s = s.trimmed();
    if (s.isEmpty() || s == u"?") {
        out = false;
        return true;
    }
    const QString u = s.toString().toUpper();
    if (u == QLatin1String("T") || u == QLatin1String("Y") || u == QLatin1String(".T.") ||
        u == QLatin1String("TRUE") || u == QLatin1String("1")) {
        out = true;
        return true;
    }
    if (u == QLatin1String("F") || u == QLatin1String("N") || u == QLatin1String(".F.") ||
        u == QLatin1String("FALSE") || u == QLatin1String("0")) {
        out = false;
        return true;
    }
    return false;
}

} // namespace qv::convert::detail
