#pragma once
// The period calendar: every period date is cfg_first plus a whole number of weeks,
// and cfg_style says whether it is the last ("Week Ending") or the first ("Week
// Commencing") day of its week. The seven day columns are positional: day 1 is the
// first day of the week, whatever weekday that is.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Session;

enum class PeriodStyle { WeekEnding, WeekCommencing };

class PeriodCalendar {
public:
    PeriodCalendar() = default;
    PeriodCalendar(const QDate& first, PeriodStyle style, int lookAhead = 0);
    // The calendar of the configuration record as it stands now.
    static PeriodCalendar fromConfig(Session& s);
    // "Week Commencing" (trimmed, any case) or else "Week Ending".
    static PeriodStyle styleOf(const QString& cfgStyle);
    static QString styleText(PeriodStyle style);

    // False when cfg_first is empty: no operation below may then be used.
    bool isValid() const { return first_.isValid(); }
    // What a screen shows instead of stepping from an empty first period date.
    static QString notSetMessage();

    QDate first() const { return first_; }
    PeriodStyle style() const { return style_; }
    QString styleText() const { return styleText(style_); }
    int lookAhead() const { return lookAhead_; }

    // The period whose week holds d; before cfg_first's week, cfg_first (Week Ending)
    // or cfg_first minus 7 days (Week Commencing, unless d is cfg_first).
    QDate periodOf(const QDate& d) const;
    // The first period date on or after d (cfg_first itself when d is not later).
    QDate firstPeriodOnOrAfter(const QDate& d) const;
    QDate weekStart(const QDate& period) const;
    QDate weekEnd(const QDate& period) const;
    // Day n (1 to 7) of the period.
    QDate dayDate(const QDate& period, int n) const;
    // The three-letter English weekday of day column n ("Sat", "Sun", ...).
    QString dayHeading(int n) const;
    QStringList dayHeadings() const;
    // Every period date cfg_first + 7k (k >= 0) between from and to, both included, ascending.
    QList<QDate> periodsBetween(const QDate& from, const QDate& to) const;
    bool isPeriodDate(const QDate& d) const;

private:
    void check() const;
    QDate first_;
    PeriodStyle style_ = PeriodStyle::WeekEnding;
    int lookAhead_ = 0;
};

} // namespace qv
