#include "admin/hour_sum.h"

#include "platform/session.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <sqlite3.h>

namespace qv {

PlanningCalendar PlanningCalendar::of(Session& s) {
    PlanningCalendar c;
    if (!s.hasAlias(QStringLiteral("config"))) return c;
    const Alias& cfg = s.alias(QStringLiteral("config"));
    static const char* const days[] = {"cfg_mon", "cfg_tue", "cfg_wed", "cfg_thu", "cfg_fri", "cfg_sat", "cfg_sun"};
    for (int i = 0; i < 7; ++i) c.working[i] = cfg.value(QLatin1String(days[i])).toBool();
    c.first = cfg.value(QStringLiteral("cfg_first")).toDate();
    c.weekEnding = cfg.text(QStringLiteral("cfg_style")).trimmed() != QLatin1String("Week Commencing");
    c.normal = cfg.value(QStringLiteral("cfg_normal")).toDouble();
    return c;
}

int PlanningCalendar::workingDays() const {
    int n = 0;
    for (bool w : working) n += w ? 1 : 0;
    return n;
}

int PlanningCalendar::workingDaysIn(const QDate& from, const QDate& to) const {
    if (!from.isValid() || !to.isValid() || to < from) return 0;
    const qint64 days = from.daysTo(to) + 1;
    int n = int(days / 7) * workingDays();
    for (QDate d = from.addDays(days / 7 * 7); d <= to; d = d.addDays(1)) n += isWorking(d) ? 1 : 0;
    return n;
}

QStringList projectColumns(const QStringList& codes) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]*$"));
    QStringList out;
    QSet<QString> taken;
    for (const QString& code : codes) {
        QString name = QLatin1Char('_') + code;
        if (!plain.match(code).hasMatch()) {
            name = QStringLiteral("_");
            for (QChar c : code) name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ? c : QLatin1Char('_');
        }
        QString unique = name;
        for (int n = 2; taken.contains(unique.toLower()); ++n) unique = name + QStringLiteral("_%1").arg(n);
        taken.insert(unique.toLower());
        out << unique;
    }
    return out;
}

WeekSpread spreadAllocations(const PlanningCalendar& cal, const QList<PlannedAllocation>& allocations) {
    WeekSpread w;
    QSet<QString> codes;
    QDate firstDate, lastDate;
    for (const PlannedAllocation& a : allocations) {
        codes.insert(a.prj_code);
        if (!a.from.isValid() || !a.to.isValid()) continue;
        if (!firstDate.isValid() || a.from < firstDate) firstDate = a.from;
        if (!lastDate.isValid() || a.to > lastDate) lastDate = a.to;
    }
    w.codes = QStringList(codes.begin(), codes.end());
    w.codes.sort();
    w.columns = projectColumns(w.codes);
    if (!firstDate.isValid() || !cal.first.isValid()) return w;

    // from the period before the one the earliest allocation starts in, to the last
    // period date within a week after the latest end
    QDate p = cal.first;
    if (p < firstDate) p = p.addDays((p.daysTo(firstDate) + 6) / 7 * 7);
    for (p = p.addDays(-7); p <= lastDate.addDays(7); p = p.addDays(7))
        w.rows.append({p, QList<qint64>(w.codes.size(), 0), 0});

    const int nWorking = cal.workingDays();
    QHash<QString, int> columnOf;
    for (int c = 0; c < w.codes.size(); ++c) columnOf.insert(w.codes.at(c), c);
    const QDate firstWeek = cal.weekEnding ? w.rows.first().period.addDays(-6) : w.rows.first().period;
    // Each column sums its own allocations in their order, so one pass over the
    // allocations in order gives every column's running sum; an allocation touches
    // only the weeks from the one holding its first day to the one holding its last.
    for (const PlannedAllocation& a : allocations) {
        if (!a.from.isValid() || !a.to.isValid()) continue;
        const int c = columnOf.value(a.prj_code);
        const int workdays = cal.workingDaysIn(a.from, a.to);
        const double avg = workdays == 0 ? 0 : a.hours / workdays;
        const qint64 lo = std::max<qint64>(0, firstWeek.daysTo(std::min(a.from, a.to)) / 7);
        const qint64 hi = std::min<qint64>(w.rows.size() - 1, firstWeek.daysTo(std::max(a.from, a.to)) / 7);
        for (qint64 i = lo; i <= hi; ++i) {
            WeekRow& r = w.rows[i];
            const QDate wc = cal.weekEnding ? r.period.addDays(-6) : r.period;
            const QDate we = wc.addDays(6);
            const bool fIn = a.from >= wc && a.from <= we, tIn = a.to >= wc && a.to <= we;
            double add = 0;
            if (fIn && tIn) add = a.hours;
            else if (fIn && a.to > we) add = avg * cal.workingDaysIn(a.from, we);
            else if (a.from < wc && a.to > we) add = avg * nWorking;
            else if (tIn) add = avg * cal.workingDaysIn(wc, a.to);
            else continue;
            // stored into a whole-hour column at once: halves away from zero
            r.hours[c] = qint64(std::llround(double(r.hours[c]) + add));
        }
    }
    for (WeekRow& r : w.rows) {
        r.total = 0;
        for (qint64 h : r.hours) r.total += h;
    }
    return w;
}

QList<PlannedAllocation> allocationsOf(Session& s, const QString& emp) {
    QList<PlannedAllocation> out;
    QSqlQuery q = s.db().exec(QStringLiteral("SELECT COALESCE(prj_code, ''), COALESCE(emp_hours, 0), emp_from, emp_to "
                                             "FROM %1 WHERE emp_code = ? ORDER BY _recno")
                                  .arg(s.db().qualified(QStringLiteral("actstaff"))),
                              {emp});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toDouble(), QDate::fromString(q.value(2).toString(), Qt::ISODate),
                    QDate::fromString(q.value(3).toString(), Qt::ISODate)});
    return out;
}

namespace {

// A result table: emp_code, Period, Total, Available and the project columns, wide
// enough for any sum.
TableDef spreadDef(const QString& name, const QStringList& columns) {
    TableDef def{name,
                 {{QStringLiteral("emp_code"), 'C', 10, 0},
                  {QStringLiteral("period"), 'D', 8, 0},
                  {QStringLiteral("total"), 'N', 12, 0},
                  {QStringLiteral("available"), 'N', 12, 0}}};
    for (const QString& c : columns) def.fields.append(FieldDef{c.toLower(), 'N', 10, 0});
    return def;
}

void writeRows(Database& db, const QString& table, const QString& emp, const PlanningCalendar& cal,
               const WeekSpread& w, const QStringList& targetColumns, bool available) {
    // each spread column goes to the target column of the same code; others are dropped
    QList<int> at;
    for (const QString& code : w.codes) at << targetColumns.indexOf(code);
    QStringList cols{QStringLiteral("emp_code"), QStringLiteral("period"), QStringLiteral("total"), QStringLiteral("available")};
    // only the employee's own columns: the others keep their default 0
    const QStringList names = projectColumns(targetColumns);
    QList<int> own;   // spread column of each bound column
    for (int i = 0; i < at.size(); ++i)
        if (at.at(i) >= 0) {
            cols << quoteIdent(names.at(at.at(i)).toLower());
            own << i;
        }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(db.qualified(table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // one statement prepared for all the rows, the values bound as numbers
    sqlite3* h = db.handle();
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        throw StoreError(err::SqlError, QString::fromUtf8(sqlite3_errmsg(h)));
    const QByteArray empCode = emp.toUtf8();
    for (const WeekRow& r : w.rows) {
        const QByteArray period = r.period.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(st, 1, empCode.constData(), int(empCode.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, period.constData(), int(period.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, r.total);
        sqlite3_bind_int64(st, 4, available ? std::max<qint64>(0, std::llround(cal.normal - double(r.total))) : 0);
        for (int i = 0; i < own.size(); ++i) sqlite3_bind_int64(st, 5 + i, r.hours.at(own.at(i)));
        if (sqlite3_step(st) != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(h));
            sqlite3_finalize(st);
            throw StoreError(err::SqlError, why);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

} // namespace

WeekSpread hour_sum(Session& s, const QString& emp) {
    const PlanningCalendar cal = PlanningCalendar::of(s);
    const WeekSpread w = spreadAllocations(cal, allocationsOf(s, emp));
    Database& db = s.db();
    WriteTransaction tx(db);
    db.createTable(Role::Temp, spreadDef(QStringLiteral("wk_dets"), w.columns), true);
    db.createTable(Role::Temp,
                   TableDef{QStringLiteral("prj_head"),
                            {{QStringLiteral("prj_code"), 'C', 6, 0}, {QStringLiteral("col_name"), 'C', 12, 0}}},
                   true);
    for (int i = 0; i < w.codes.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO %1 (prj_code, col_name) VALUES (?, ?)").arg(db.qualified(QStringLiteral("prj_head"))),
                {w.codes.at(i), w.columns.at(i).toLower()});
    writeRows(db, QStringLiteral("wk_dets"), QString(QLatin1String("")), cal, w, w.codes, false);
    tx.commit();
    return w;
}

bool res_sum(Session& s, const QString& order1) {
    Database& db = s.db();
    const QString alloc = db.qualified(QStringLiteral("actstaff"));
    const PlanningCalendar cal = PlanningCalendar::of(s);
    // every allocation in one query, grouped by employee in code order
    QSqlQuery q = db.exec(QStringLiteral("SELECT emp_code, COALESCE(prj_code, ''), COALESCE(emp_hours, 0), emp_from, emp_to "
                                         "FROM %1 WHERE COALESCE(emp_code, '') <> '' ORDER BY emp_code, _recno").arg(alloc));
    QStringList staff;
    QHash<QString, QList<PlannedAllocation>> byEmp;
    QSet<QString> codes;
    while (q.next()) {
        const QString emp = q.value(0).toString();
        if (!byEmp.contains(emp)) staff << emp;
        const QString prj = q.value(1).toString();
        if (!prj.isEmpty()) codes.insert(prj);
        byEmp[emp].append({prj, q.value(2).toDouble(), QDate::fromString(q.value(3).toString(), Qt::ISODate),
                           QDate::fromString(q.value(4).toString(), Qt::ISODate)});
    }
    if (staff.isEmpty()) return false;
    QStringList cols(codes.begin(), codes.end());
    cols.sort();
    const QStringList names = projectColumns(cols);
    WriteTransaction tx(db);
    db.createTable(Role::Temp, spreadDef(QStringLiteral("stafflst"), names), true);
    db.createTable(Role::Temp,
                   TableDef{QStringLiteral("prj_head"),
                            {{QStringLiteral("prj_code"), 'C', 6, 0}, {QStringLiteral("col_name"), 'C', 12, 0}}},
                   true);
    for (int i = 0; i < cols.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO %1 (prj_code, col_name) VALUES (?, ?)").arg(db.qualified(QStringLiteral("prj_head"))),
                {cols.at(i), names.at(i).toLower()});
    for (const QString& emp : staff)
        writeRows(db, QStringLiteral("stafflst"), emp, cal, spreadAllocations(cal, byEmp.value(emp)), cols, true);
    const bool byEmployee = order1.trimmed().compare(QLatin1String("emp_code"), Qt::CaseInsensitive) == 0;
    db.exec(QStringLiteral("CREATE INDEX temp.stafflst_order ON stafflst (%1)")
                .arg(byEmployee ? QStringLiteral("emp_code, period") : QStringLiteral("period, emp_code")));
    tx.commit();
    Alias& a = s.openAlias(QStringLiteral("stafflst"));
    a.setOrderFields(byEmployee ? QStringList{QStringLiteral("emp_code"), QStringLiteral("period")}
                                : QStringList{QStringLiteral("period"), QStringLiteral("emp_code")});
    a.goTop();
    return true;
}

} // namespace qv

#include "platform/ui/grid.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

HourSumForm::HourSumForm(Session& s, const WeekSpread& spread, const QString& emp, const QString& surname,
                         QWidget* parent)
    : Dialog(parent) {
    setObjectName(QStringLiteral("hour_sum"));
    setWindowTitle(QStringLiteral("Assignments - ") + emp.trimmed() + QLatin1Char(' ') + surname.trimmed());
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setModal(true);
    const PlanningCalendar cal = PlanningCalendar::of(s);
    weeks_ = std::make_unique<Alias>(s.db(), QStringLiteral("wk_dets"), QStringLiteral("hour_sum"));
    weeks_->setOrderFields({QStringLiteral("period")});
    weeks_->goTop();
    grdWeeks_ = new Grid(s, *weeks_, this);
    grdWeeks_->setObjectName(QStringLiteral("grdWeeks"));
    grdWeeks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdWeeks_->addColumn({QStringLiteral("period"), {}, cal.weekEnding ? QStringLiteral("W/E") : QStringLiteral("W/C"), 0, true});
    grdWeeks_->addColumn({QStringLiteral("total"), {}, QStringLiteral("Total"), 0, true});
    for (int i = 0; i < spread.columns.size(); ++i)
        grdWeeks_->addColumn({spread.columns.at(i).toLower(), {}, spread.codes.at(i), 0, true});
    const double normal = cal.normal;
    // an over-allocated week is drawn in red
    grdWeeks_->setRowColours([normal](const GridRow& r) {
        return r.value(QStringLiteral("total")).toDouble() > normal ? RowColours{Qt::red, {}} : RowColours{};
    });
    QPushButton* close = button(QStringLiteral("cmdClose"), QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setDefaultButton(close);
    setCancelButton(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdWeeks_, 1);
    layout->addLayout(buttonRow({close}));
    resize(560, 380);
}

HourSumForm::~HourSumForm() = default;

void showHourSum(Session& s, QWidget* parent) {
    const Alias& staff = s.alias(QStringLiteral("employee"));
    const QString emp = staff.text(QStringLiteral("emp_code"));
    const WeekSpread w = hour_sum(s, emp);
    HourSumForm form(s, w, emp, staff.text(QStringLiteral("emp_lname")), parent);
    s.ui().execDialog(form);
}

} // namespace qv
