#pragma once
// The one place that formats and parses dates for every screen and report.
#include <QDate>
#include <QString>

namespace qv {

// British d/m/y, American m/d/y, Japanese y/m/d: the configuration's cfg_datt "B", "A", "J".
enum class DateFormat { British, American, Japanese };

struct DateSettings {
    DateFormat format = DateFormat::British;
    bool century = false;          // show four-digit years
    int rolloverYear = 80;         // two-digit years from this on are of the 1900s

    static DateFormat formatFromCode(const QString& code);   // "B" / "A" / "J"
    bool operator==(const DateSettings&) const = default;
    static QString codeOf(DateFormat f);
};

// The full year of a two-digit year under the window (80-99 -> 19xx, 00-79 -> 20xx).
int expandYear(int twoDigitYear, int rolloverYear = 80);

QString formatDate(const QDate& d, const DateSettings& s);   // empty for a null date
// Parses d/m/y (or the chosen order) with a two- or four-digit year; separators / . -.
// Null date when the text is blank or not a valid date.
QDate parseDate(const QString& text, const DateSettings& s);
// The input mask of a date box for the settings ("99/99/99" or "99/99/9999").
QString dateMask(const DateSettings& s);

// Eight-digit year-month-day text (DTOS); blanks for a null date.
QString dtos(const QDate& d);
// English weekday name (CDOW), whatever the locale.
QString cdow(const QDate& d);
QString cmonth(const QDate& d);

} // namespace qv
