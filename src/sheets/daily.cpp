#include "sheets/daily.h"

#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/store/database.h"
#include "sheets/timesheet_rules.h"

#include <QSqlQuery>

namespace qv {

namespace {

const QString TimePri = QStringLiteral("time_pri");
const QString TimeSec = QStringLiteral("time_sec");

QString code(const QString& c) { return c.trimmed().toUpper(); }
QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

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
    const QDate horizon = today.addDays(7 + 7 * std::max(cal.lookAhead(), 0));
    for (QDate d = cal.first(); d < horizon; d = d.addDays(7)) p.dates.append(d);
    if (p.dates.isEmpty()) return p;
    int before = -1;   // the latest date strictly earlier than today
    for (int i = 0; i < p.dates.size() && p.dates.at(i) < today; ++i) before = i;
    if (before < 0) p.current = p.dates.first();
    else if (cal.style() == PeriodStyle::WeekCommencing) p.current = p.dates.at(before);
    else p.current = p.dates.at(std::min<int>(before + 1, int(p.dates.size()) - 1));
    return p;
}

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
    const int colon = int(time.indexOf(QLatin1Char(':')));
    const QString h = colon < 0 ? time.left(2) : time.left(colon);
    const QString m = colon < 0 ? time.mid(2) : time.mid(colon + 1);
    auto number = [](const QString& part) {
        const QString t = part.trimmed();
        if (t.isEmpty()) return 0;
        bool ok = false;
        const int n = t.toInt(&ok);
        return ok && n >= 0 ? n : -1;
    };
    return {number(h), number(m)};
}

} // namespace

bool testtime(const QString& time) {
    const auto [hours, minutes] = timeParts(time);
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
}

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

QString dayName(const QDate& d) { return d.isValid() ? dayNames().at(d.dayOfWeek() - 1) : QString(); }

QList<ListRow> dailyEmployees(Database& db) {
    return listOf(db, QStringLiteral("SELECT emp_code, emp_lname, '' FROM %1 ORDER BY emp_code, _recno")
                          .arg(db.qualified(QStringLiteral("employee"))));
}

QList<ListRow> dailyPrincipals(Database& db) {
    return listOf(db, QStringLiteral("SELECT prj_code, prj_desc, clt_code FROM %1 ORDER BY prj_code, clt_code, _recno")
                          .arg(db.qualified(QStringLiteral("project"))));
}

DailyDefaults dailyDefaults(Database& db, const QString& emp) {
    const QVariantMap row = staffRow(db, emp);
    return {row.value(QStringLiteral("emp_client")).toString().trimmed(),
            row.value(QStringLiteral("emp_proj")).toString().trimmed()};
}

namespace {

QVariantMap lineOf(const QString& emp, const QDate& period, const DailyDefaults& d) {
    return {{QStringLiteral("emp_code"), code(emp)},
            {QStringLiteral("tim_wedate"), period},
            {QStringLiteral("clt_code"), d.client},
            {QStringLiteral("prj_code"), d.project}};
}

} // namespace

DailySheet findOrCreateDailyTimesheet(Session& s, const PeriodCalendar& cal, const QString& emp,
                                      const QDate& period, const DailyDefaults& defaults, bool create) {
    Database& db = s.db();
    DailySheet sheet;
    sheet.header = findHeader(db, emp, period);
    if (sheet.header || !create) return sheet;
    // BEGIN IMMEDIATE: a second session making the same sheet waits here, then finds it
    WriteTransaction tx(db);
    sheet.header = findHeader(db, emp, period);
    if (!sheet.header) {
        Alias header(db, TimePri);
        sheet.header = header.append({{QStringLiteral("emp_code"), code(emp)}, {QStringLiteral("tim_wedate"), period}});
        Alias lines(db, TimeSec);
        for (int n = 1; n <= 7; ++n) {
            QVariantMap line = lineOf(emp, period, defaults);
            const QDate day = cal.dayDate(period, n);
            line.insert(QStringLiteral("tim_dow"), day);
            line.insert(QStringLiteral("weekday"), dayName(day));
            lines.append(line);
        }
        sheet.created = true;
    }
    tx.commit();
    return sheet;
}

qint64 insertDailyLine(Session& s, const QString& emp, const QDate& period, const DailyDefaults& defaults) {
    Database& db = s.db();
    WriteTransaction tx(db);
    Alias lines(db, TimeSec);
    const qint64 recno = lines.append(lineOf(emp, period, defaults));
    tx.commit();
    return recno;
}

QString createSheetQuestion(const QString& sheets, const QString& shownName, const QString& weekType,
                            const QString& periodText, const QString& createWhat) {
    return QStringLiteral("No %1 exist for %2\nfor %3 %4\nCreate a %5 now?")
        .arg(sheets, shownName, weekType, periodText, createWhat);
}

void authoriseDailyTimesheet(Session& s, qint64 headerRecno, bool authorise) {
    Database& db = s.db();
    WriteTransaction tx(db);
    Alias header(db, TimePri);
    if (!header.go(headerRecno)) return;
    const QString status = authorise ? QStringLiteral("C") : QStringLiteral("");
    header.replace({{QStringLiteral("tim_complt"), status},
                    {QStringLiteral("authorised"), authorise ? code(s.main_user) : QString()},
                    {QStringLiteral("tim_comdat"), authorise ? s.today() : QDate()}});
    db.exec(QStringLiteral("UPDATE %1 SET tim_complt = ? WHERE emp_code = ? AND tim_wedate = ?").arg(db.qualified(TimeSec)),
            {status, header.text(QStringLiteral("emp_code")), iso(header.value(QStringLiteral("tim_wedate")).toDate())});
    db.noteWrite();
    tx.commit();
}

bool dailyAuthorised(Database& db, qint64 headerRecno) {
    return db.scalar(QStringLiteral("SELECT tim_complt FROM %1 WHERE _recno = ?").arg(db.qualified(TimePri)), {headerRecno})
               .toString()
               .trimmed() == QLatin1String("C");
}

} // namespace qv
