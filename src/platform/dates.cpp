/*
 * Turns dates into text and back in the field order that DateSettings chooses. formatDate and
 * parseDate switch on the same format value, and dateMask follows it too, so a change to one order
 * has to be made in all three. An invalid date comes out as empty text, blanks or a null date, not
 * as an error.
 */
#include "platform/dates.h"

#include <QRegularExpression>
#include <QStringList>

namespace qv {

// Case and surrounding spaces are ignored; a blank or unknown code counts as British.
DateFormat DateSettings::formatFromCode(const QString& code) {
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("A")) return DateFormat::American;
    if (c == QLatin1String("J")) return DateFormat::Japanese;
    return DateFormat::British;
}

QString DateSettings::codeOf(DateFormat f) {
    switch (f) {
    case DateFormat::American: return QStringLiteral("A");
    case DateFormat::Japanese: return QStringLiteral("J");
    default: return QStringLiteral("B");
    }
}

int expandYear(int yy, int rollover) {
    // With a rollover of 50, 49 becomes 2049 and 50 becomes 1950; 100 and above pass as full
    // years.
    if (yy >= 100) return yy;
    return yy >= rollover ? 1900 + yy : 2000 + yy;
}

QString formatDate(const QDate& d, const DateSettings& s) {
    if (!d.isValid()) return {};
    const QString dd = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    const QString yy = s.century ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))
                                 : QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
    switch (s.format) {
    case DateFormat::American: return mm + '/' + dd + '/' + yy;
    case DateFormat::Japanese: return yy + '/' + mm + '/' + dd;
    default: return dd + '/' + mm + '/' + yy;
    }
}

QDate parseDate(const QString& text, const DateSettings& s) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,4})\\s*[/.\\-]\\s*(\\d{1,2})\\s*[/.\\-]\\s*(\\d{1,4})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return {};
    const QString a = m.captured(1), b = m.captured(2), c = m.captured(3);
    QString ys;
    int day = 0, month = 0;
    switch (s.format) {
    case DateFormat::American: month = a.toInt(); day = b.toInt(); ys = c; break;
    case DateFormat::Japanese: ys = a; month = b.toInt(); day = c.toInt(); break;
    default: day = a.toInt(); month = b.toInt(); ys = c; break;
    }
    int year = ys.toInt();
    // The number of digits typed decides, not the value: "85" goes through the window, "0085"
    // stays year 85, and three digits are refused.
    if (ys.size() <= 2) year = expandYear(year, s.rolloverYear);
    else if (ys.size() != 4) return {};
    // QDate checks the ranges, so 31/02/2024 gives a null date.
    const QDate d(year, month, day);
    return d.isValid() ? d : QDate();
}

QString dateMask(const DateSettings& s) {
    if (s.format == DateFormat::Japanese)
        return s.century ? QStringLiteral("9999/99/99") : QStringLiteral("99/99/99");
    return s.century ? QStringLiteral("99/99/9999") : QStringLiteral("99/99/99");
}

QString dtos(const QDate& d) {
    // Eight blanks keep the width of a real date.
    if (!d.isValid()) return QStringLiteral("        ");
    return d.toString(QStringLiteral("yyyyMMdd"));
}

QString cdow(const QDate& d) {
    static const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                  "Friday", "Saturday", "Sunday"};
    if (!d.isValid()) return {};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus one.
    return QString::fromLatin1(names[d.dayOfWeek() - 1]);
}

QString cmonth(const QDate& d) {
    static const char* names[] = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};
    if (!d.isValid()) return {};
    return QString::fromLatin1(names[d.month() - 1]);
}

} // namespace qv
