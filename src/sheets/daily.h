#pragma once
// The rules of the daily sheets (the driving-duty timesheet and the daily expense
// sheet) without a widget: their period list and current period, the lists they
// choose from, the time check, finding or creating a sheet, and authorising.
#include "sheets/periods.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace qv {

class Database;
class Session;

// cfg_first and every seventh day after it while earlier than today + 7 + 7 ×
// look_ahead; the current period: the latest date before today under Week
// Commencing, the one after it under Week Ending, the first when none is before today.
struct DailyPeriods {
    QList<QDate> dates;
    QDate current;
};
DailyPeriods dailyPeriods(const PeriodCalendar& cal, const QDate& today);
// What the screens say when there is no period to show.
QString noDailyPeriodsMessage(const QDate& first, const QString& dateText);

// hh:mm with hours 0 to 23 and minutes 0 to 59; blank digits count as zero.
bool testtime(const QString& time);
// A passing time as it is stored: five characters, hh:mm; blank when no digit is given.
QString normalTime(const QString& time);
inline constexpr const char* InvalidTimeMessage = "Invalid time - please reenter data";
inline constexpr const char* InvalidTimeTitle = "Harnwick - Data Entry Error";

// The English day name of a date ("Monday"), empty for no date.
QString dayName(const QDate& d);
QStringList dayNames();   // Monday to Sunday

// A row of a drop-down list: the code written, its description, and for a
// principal the client it belongs to.
struct ListRow {
    QString code, desc, client;
};
// Every member of staff, code and last name, in code order.
QList<ListRow> dailyEmployees(Database& db);
// Every project, whatever its status, with its description and client, in code order.
QList<ListRow> dailyPrincipals(Database& db);

// An employee's default client and principal for new lines; blank when not found.
struct DailyDefaults {
    QString client, project;
};
DailyDefaults dailyDefaults(Database& db, const QString& emp);

// The header and line tables of a daily sheet and the fields that differ between
// the timesheet's and the expense sheet's.
struct DailyTables {
    QString header, lines;
    QString period;       // tim_wedate, exp_medate
    QString status;       // tim_complt, exp_complt
    QString statusDate;   // tim_comdat, exp_comdat
    static const DailyTables& timesheet();
    static const DailyTables& expenses();
};

// Finds the first header of the employee (trimmed, upper case, exact) and period
// or, with create, makes it with its lines (each given its key here), in one write
// transaction: of two sessions making the same sheet the second finds the first's.
// Returns 0 when there is none and create is false.
struct DailySheet {
    qint64 header = 0;
    bool created = false;
};
DailySheet findOrCreateDailySheet(Session& s, const DailyTables& t, const QString& emp, const QDate& period,
                                  const QList<QVariantMap>& lines, bool create);
// The timesheet's new lines: one a day of the period, dated and named, with the defaults.
QList<QVariantMap> dailyTimesheetLines(const PeriodCalendar& cal, const QDate& period, const DailyDefaults& defaults);
// The timesheet's: seven lines, one a day of the period, dated and named, with the defaults.
DailySheet findOrCreateDailyTimesheet(Session& s, const PeriodCalendar& cal, const QString& emp,
                                      const QDate& period, const DailyDefaults& defaults, bool create);
// A new line of the sheet: its key, the defaults and the given fields. Returns its record number.
qint64 insertDailyLine(Session& s, const DailyTables& t, const QString& emp, const QDate& period,
                       const DailyDefaults& defaults, const QVariantMap& fields = {});
// Insert Row on the timesheet: a line with the key and the defaults only.
qint64 insertDailyLine(Session& s, const QString& emp, const QDate& period, const DailyDefaults& defaults);

// The question before making another employee's sheet, its three lines joined.
QString createSheetQuestion(const QString& sheets, const QString& shownName, const QString& weekType,
                            const QString& periodText, const QString& createWhat);

// Authorise (status "C", authorised the user, the status date today) or Re-open (all
// blank) the header and set every line's status (employee code exact, same period),
// in one write transaction.
void authoriseDailySheet(Session& s, const DailyTables& t, qint64 header, bool authorise);
void authoriseDailyTimesheet(Session& s, qint64 header, bool authorise);
// Whether the header is authorised now.
bool dailySheetAuthorised(Database& db, const DailyTables& t, qint64 header);
bool dailyAuthorised(Database& db, qint64 header);

} // namespace qv
