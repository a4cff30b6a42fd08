/*
 * Does the week arithmetic for period dates, all of it in steps of 7 days from first_.
 * firstPeriodOnOrAfter does the rounding, and periodOf and periodsBetween build on it; dayDate
 * places the seven days around a period date, and the week bounds and headings come from it. The
 * methods that count from first_ call check(), which throws when that date is invalid, so callers
 * test isValid() beforehand.
 */
#include "sheets/periods.h"

#include "platform/dates.h"
#include "platform/session.h"

#include <stdexcept>

namespace qv {

PeriodCalendar::PeriodCalendar(const QDate& first, PeriodStyle style, int lookAhead)
    : first_(first), style_(style), lookAhead_(lookAhead) {}

PeriodCalendar PeriodCalendar::fromConfig(Session& s) {
    Alias& cfg = s.alias(QStringLiteral("config"));
    if (cfg.eof()) cfg.goTop();
    return PeriodCalendar(cfg.value(QStringLiteral("cfg_first")).toDate(),
                          styleOf(cfg.text(QStringLiteral("cfg_style"))),
                          int(cfg.value(QStringLiteral("look_ahead")).toLongLong()));
}

PeriodStyle PeriodCalendar::styleOf(const QString& cfgStyle) {
    return cfgStyle.trimmed().compare(QLatin1String("Week Commencing"), Qt::CaseInsensitive) == 0
               ? PeriodStyle::WeekCommencing
               : PeriodStyle::WeekEnding;
}

QString PeriodCalendar::styleText(PeriodStyle style) {
    return style == PeriodStyle::WeekCommencing ? QStringLiteral("Week Commencing") : QStringLiteral("Week Ending");
}

QString PeriodCalendar::notSetMessage() {
    return QStringLiteral("The first period date is not set in the configuration.\n"
                          "Please set it before using the timesheets.");
}

void PeriodCalendar::check() const {
    if (!isValid()) throw std::logic_error("the period calendar has no first period date");
}

QDate PeriodCalendar::firstPeriodOnOrAfter(const QDate& d) const {
    check();
    const qint64 days = first_.daysTo(d);
    if (days <= 0) return first_;
    // Rounds up to whole weeks: 1 or 7 days give 7, 8 days give 14.
    return first_.addDays((days + 6) / 7 * 7);
}

// Equal to stepping C from cfg_first by 7 days while C is earlier than d.
QDate PeriodCalendar::periodOf(const QDate& d) const {
    const QDate c = firstPeriodOnOrAfter(d);
    if (style_ == PeriodStyle::WeekEnding || c == d) return c;
    // c is the start of the following week here. With first_ on the 1st and d on the 10th, c is
    // the 15th and the result the 8th.
    return c.addDays(-7);
}

QDate PeriodCalendar::weekStart(const QDate& period) const { return dayDate(period, 1); }
QDate PeriodCalendar::weekEnd(const QDate& period) const { return dayDate(period, 7); }

QDate PeriodCalendar::dayDate(const QDate& period, int n) const {
    // Week Ending runs from -6 (n = 1) to 0 (n = 7), Week Commencing from 0 to +6.
    return style_ == PeriodStyle::WeekEnding ? period.addDays(n - 7) : period.addDays(n - 1);
}

QString PeriodCalendar::dayHeading(int n) const {
    check();
    return cdow(dayDate(first_, n)).left(3);
}

QStringList PeriodCalendar::dayHeadings() const {
    QStringList h;
    for (int n = 1; n <= 7; ++n) h << dayHeading(n);
    return h;
}

QList<QDate> PeriodCalendar::periodsBetween(const QDate& from, const QDate& to) const {
    check();
    QList<QDate> list;
    if (!from.isValid() || !to.isValid()) return list;
    // lists step forward from cfg_first, so none holds an earlier date
    for (QDate p = firstPeriodOnOrAfter(from); p <= to; p = p.addDays(7)) list << p;
    return list;
}

bool PeriodCalendar::isPeriodDate(const QDate& d) const {
    check();
    // daysTo gives 0 for an invalid date, which would pass, hence the isValid test. Negative
    // multiples pass too: 14 days before first_ counts as a period date.
    return d.isValid() && first_.daysTo(d) % 7 == 0;
}

} // namespace qv
