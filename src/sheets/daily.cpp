/*
 * Works out which periods a daily sheet can show, checks typed times, and finds, creates, extends
 * and authorises the sheet's rows in the store. DailyTables carries the table and field names, so
 * one set of functions serves timesheets and expenses alike, and the timesheet versions just pass
 * timesheet(). A header and its lines are joined by employee code and period, put together in
 * keyOf, not by the header's record number. Changes run inside a WriteTransaction and end with its
 * commit.
 */
#include "sheets/daily.h"

#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/store/database.h"
#include "sheets/timesheet_rules.h"

#include <QSqlQuery>

namespace qv {

namespace {

// Keys are written and searched in this one form; leaving it out on one side would make an exact
// match on emp_code miss.
QString code(const QString& c) { return c.trimmed().toUpper(); }
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

// Reads columns 0 to 2 by position, so the query must select code, description and client in that
// order.
QList<ListRow> listOf(Database& db, const QString& sql) {
    QList<ListRow> rows;
    QSqlQuery q = db.exec(sql);
    while (q.next()) rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

} // namespace

DailyPeriods dailyPeriods(const PeriodCalendar& cal, const QDate& today) {
    DailyPeriods p;
    if (!cal.isValid()) return p;
    // A negative look-ahead counts as 0, so the horizon is at least a week past today. With
    // look-ahead 0 and a first date ten days ago the list holds today - 10, today - 3 and today +
    // 4; today + 11 lies past the horizon of today + 7.
    const QDate horizon = today.addDays(7 + 7 * std::max(cal.lookAhead(), 0));
    for (QDate d = cal.first(); d < horizon; d = d.addDays(7)) p.dates.append(d);
    // A first date on or past the horizon leaves the list empty and current invalid, so test dates
    // before using current.
    if (p.dates.isEmpty()) return p;
    int before = -1;   // the latest date strictly earlier than today
    // Dates ascend, so the walk stops at the first one not before today. In the example above
    // before ends at 1: Week Commencing takes today - 3, the other style today + 4.
    for (int i = 0; i < p.dates.size() && p.dates.at(i) < today; ++i) before = i;
    if (before < 0) p.current = p.dates.first();
    else if (cal.style() == PeriodStyle::WeekCommencing) p.current = p.dates.at(before);
    else p.current = p.dates.at(std::min<int>(before + 1, int(p.dates.size()) - 1));
    return p;
}

// An empty list has two causes, no valid first date or one beyond the horizon, and each has its
// own message. dateText is the date already formatted for display.
QString noDailyPeriodsMessage(const QDate& first, const QString& dateText) {
    if (!first.isValid()) return PeriodCalendar::notSetMessage();
    return QStringLiteral("There is no period to show: the first period date of the configuration, %1, "
                          "lies beyond the periods that can be entered yet.")
        .arg(dateText);
}

namespace {

// The hours and minutes of hh:mm text as typed through its mask ("7:3" is 7 and 3);
// a part without digits is zero; -1 for a part that is no number.
std::pair<int, int> timeParts(const QString& time) {
    // Without a colon the first two characters are the hours: "0730" gives 7 and 30, "7" gives 7
    // and 0. With one, ":30" gives 0 and 30.
    const int colon = int(time.indexOf(QLatin1Char(':')));
    const QString h = colon < 0 ? time.left(2) : time.left(colon);
    const QString m = colon < 0 ? time.mid(2) : time.mid(colon + 1);
    auto number = [](const QString& part) {
        const QString t = part.trimmed();
        if (t.isEmpty()) return 0;
        bool ok = false;
        const int n = t.toInt(&ok);
        // toInt accepts a minus sign, so negatives become -1 here like text that does not parse,
        // and the range test in testtime refuses both.
        return ok && n >= 0 ? n : -1;
    };
    return {number(h), number(m)};
}

} // namespace

bool testtime(const QString& time) {
    const auto [hours, minutes] = timeParts(time);
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
}

// Expects a time that testtime accepts, as the parts are formatted without a range check. The
// colon is taken out first because an unfilled mask still holds it: a lone ":" returns blank,
// while "7:3" becomes "07:03" and "0:" becomes "00:00".
QString normalTime(const QString& time) {
    QString digits = time;
    digits.remove(QLatin1Char(':'));
    if (digits.trimmed().isEmpty()) return {};
    const auto [hours, minutes] = timeParts(time);
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
}

QStringList dayNames() {
    return {QStringLiteral("Monday"), QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
            QStringLiteral("Friday"), QStringLiteral("Saturday"), QStringLiteral("Sunday")};
}

// dayOfWeek counts from 1 for Monday, the list from 0.
QString dayName(const QDate& d) { return d.isValid() ? dayNames().at(d.dayOfWeek() - 1) : QString(); }

// The blank third column is there because listOf reads three; _recno settles the order of equal
// codes.
QList<ListRow> dailyEmployees(Database& db) {
    return listOf(db, QStringLiteral("SELECT emp_code, emp_lname, '' FROM %1 ORDER BY emp_code, _recno")
                          .arg(db.qualified(QStringLiteral("employee"))));
}

// A code under two clients comes back as two rows, so the code alone does not identify a chosen
// row.
QList<ListRow> dailyPrincipals(Database& db) {
    return listOf(db, QStringLiteral("SELECT prj_code, prj_desc, clt_code FROM %1 ORDER BY prj_code, clt_code, _recno")
                          .arg(db.qualified(QStringLiteral("project"))));
}

DailyDefaults dailyDefaults(Database& db, const QString& emp) {
    const QVariantMap row = staffRow(db, emp);
    return {row.value(QStringLiteral("emp_client")).toString().trimmed(),
            row.value(QStringLiteral("emp_proj")).toString().trimmed()};
}

// The values follow the member order: header, lines, period, status, statusDate. The static is
// built on the first call and lives until the program ends, so the reference may be kept.
const DailyTables& DailyTables::timesheet() {
    static const DailyTables t{QStringLiteral("time_pri"), QStringLiteral("time_sec"), QStringLiteral("tim_wedate"),
                               QStringLiteral("tim_complt"), QStringLiteral("tim_comdat")};
    return t;
}

const DailyTables& DailyTables::expenses() {
    static const DailyTables t{QStringLiteral("expn_pri"), QStringLiteral("expn_sec"), QStringLiteral("exp_medate"),
                               QStringLiteral("exp_complt"), QStringLiteral("exp_comdat")};
    return t;
}

namespace {

QVariantMap keyOf(const DailyTables& t, const QString& emp, const QDate& period) {
    return {{QStringLiteral("emp_code"), code(emp)}, {t.period, period}};
}

// Returns 0 when no header matches, which callers read as no sheet. Table and field names are put
// into the text because SQL parameters can stand only for values.
qint64 findDailyHeader(Database& db, const DailyTables& t, const QString& emp, const QDate& period) {
    return db.scalar(QStringLiteral("SELECT _recno FROM %1 WHERE emp_code = ? AND %2 = ? ORDER BY _recno LIMIT 1")
                         .arg(db.qualified(t.header), t.period),
                     {code(emp), iso(period)})
        .toLongLong();
}

} // namespace

// The first look runs before the transaction, so opening an existing sheet does not wait for the
// write lock.
DailySheet findOrCreateDailySheet(Session& s, const DailyTables& t, const QString& emp, const QDate& period,
                                  const QList<QVariantMap>& lines, bool create) {
    Database& db = s.db();
    DailySheet sheet;
    sheet.header = findDailyHeader(db, t, emp, period);
    if (sheet.header || !create) return sheet;
    // BEGIN IMMEDIATE: a second session making the same sheet waits here, then finds it
    WriteTransaction tx(db);
    sheet.header = findDailyHeader(db, t, emp, period);
    if (!sheet.header) {
        // Header and lines are committed together, so another session does not find a header whose
        // lines are still to come.
        Alias header(db, t.header);
        sheet.header = header.append(keyOf(t, emp, period));
        Alias lineAlias(db, t.lines);
        for (QVariantMap line : lines) {
            line.insert(keyOf(t, emp, period));
            lineAlias.append(line);
        }
        sheet.created = true;
    }
    tx.commit();
    return sheet;
}

// The lines hold no employee or period yet; findOrCreateDailySheet adds both as it appends them.
QList<QVariantMap> dailyTimesheetLines(const PeriodCalendar& cal, const QDate& period, const DailyDefaults& defaults) {
    QList<QVariantMap> days;
    for (int n = 1; n <= 7; ++n) {
        const QDate day = cal.dayDate(period, n);
        days.append({{QStringLiteral("clt_code"), defaults.client},
                     {QStringLiteral("prj_code"), defaults.project},
                     {QStringLiteral("tim_dow"), day},
                     {QStringLiteral("weekday"), dayName(day)}});
    }
    return days;
}

DailySheet findOrCreateDailyTimesheet(Session& s, const PeriodCalendar& cal, const QString& emp,
                                      const QDate& period, const DailyDefaults& defaults, bool create) {
    return findOrCreateDailySheet(s, DailyTables::timesheet(), emp, period, dailyTimesheetLines(cal, period, defaults),
                                  create);
}

// The key and the defaults go in after fields and so win: a clt_code or prj_code given in fields
// is replaced by the default, even a blank one.
qint64 insertDailyLine(Session& s, const DailyTables& t, const QString& emp, const QDate& period,
                       const DailyDefaults& defaults, const QVariantMap& fields) {
    Database& db = s.db();
    QVariantMap line = fields;
    line.insert(keyOf(t, emp, period));
    line.insert(QStringLiteral("clt_code"), defaults.client);
    line.insert(QStringLiteral("prj_code"), defaults.project);
    WriteTransaction tx(db);
    Alias lines(db, t.lines);
    const qint64 recno = lines.append(line);
    tx.commit();
    return recno;
}

qint64 insertDailyLine(Session& s, const QString& emp, const QDate& period, const DailyDefaults& defaults) {
    return insertDailyLine(s, DailyTables::timesheet(), emp, period, defaults);
}

// Passing all texts to one arg call fills the places in a single pass, so a name that contains
// "%3" is shown as it is.
QString createSheetQuestion(const QString& sheets, const QString& shownName, const QString& weekType,
                            const QString& periodText, const QString& createWhat) {
    return QStringLiteral("No %1 exist for %2\nfor %3 %4\nCreate a %5 now?")
        .arg(sheets, shownName, weekType, periodText, createWhat);
}

void authoriseDailySheet(Session& s, const DailyTables& t, qint64 headerRecno, bool authorise) {
    Database& db = s.db();
    WriteTransaction tx(db);
    Alias header(db, t.header);
    // With no such header nothing is written and the commit is not reached.
    if (!header.go(headerRecno)) return;
    const QString status = authorise ? QStringLiteral("C") : QStringLiteral("");
    header.replace({{t.status, status},
                    {QStringLiteral("authorised"), authorise ? code(s.main_user) : QString()},
                    {t.statusDate, authorise ? s.today() : QDate()}});
    // The lines are matched by the employee and period read from the header itself, so they follow
    // the record that was changed. This statement bypasses Alias, hence the noteWrite by hand
    // before the commit.
    db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE emp_code = ? AND %3 = ?").arg(db.qualified(t.lines), t.status, t.period),
            {status, header.text(QStringLiteral("emp_code")), iso(header.value(t.period).toDate())});
    db.noteWrite();
    tx.commit();
}

void authoriseDailyTimesheet(Session& s, qint64 headerRecno, bool authorise) {
    authoriseDailySheet(s, DailyTables::timesheet(), headerRecno, authorise);
}

// Reads the stored status afresh rather than from an alias; a blank or other status counts as
// open.
bool dailySheetAuthorised(Database& db, const DailyTables& t, qint64 headerRecno) {
    return db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE _recno = ?").arg(t.status, db.qualified(t.header)), {headerRecno})
               .toString()
               .trimmed() == QLatin1String("C");
}

bool dailyAuthorised(Database& db, qint64 headerRecno) {
    return dailySheetAuthorised(db, DailyTables::timesheet(), headerRecno);
}

} // namespace qv
