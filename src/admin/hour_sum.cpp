/*
 * Spreads staff allocations, hours booked to a project between two dates, over the weeks of the
 * planning calendar as whole hours per project. spreadCells does the sums for both uses. hour_sum
 * takes one employee, writes the weeks to the temporary table wk_dets and returns them; the dialog
 * at the end reads that table, so hour_sum has to run before the form is built. res_sum reads the
 * allocations of the coded employees in one query and serves them as stafflst from memory through
 * StaffList. Both also fill prj_head, which ties a project code to its column name.
 */
#include "admin/hour_sum.h"

#include "platform/session.h"
#include "platform/store/memorytable.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>
#include <sqlite3.h>

namespace qv {

// Reads the calendar from the current row of the alias config. Without that alias the calendar is
// returned as constructed.
PlanningCalendar PlanningCalendar::of(Session& s) {
    PlanningCalendar c;
    if (!s.hasAlias(QStringLiteral("config"))) return c;
    const Alias& cfg = s.alias(QStringLiteral("config"));
    static const char* const days[] = {"cfg_mon", "cfg_tue", "cfg_wed", "cfg_thu", "cfg_fri", "cfg_sat", "cfg_sun"};
    for (int i = 0; i < 7; ++i) c.working[i] = cfg.value(QLatin1String(days[i])).toBool();
    c.first = cfg.value(QStringLiteral("cfg_first")).toDate();
    // Week ending is the fallback: an empty or differently spelled style counts as week ending,
    // since just the exact text "Week Commencing" turns it off.
    c.weekEnding = cfg.text(QStringLiteral("cfg_style")).trimmed() != QLatin1String("Week Commencing");
    c.normal = cfg.value(QStringLiteral("cfg_normal")).toDouble();
    return c;
}

int PlanningCalendar::workingDays() const {
    int n = 0;
    for (bool w : working) n += w ? 1 : 0;
    return n;
}

// Counts both end days. Whole weeks are multiplied out and just the remaining nought to six days
// are walked, so a long range costs no more than a short one. With Monday to Friday working, a
// Monday to the Wednesday of the next week is 10 days: one whole week gives 5, the three days left
// give 3, together 8. An invalid or reversed range gives 0.
int PlanningCalendar::workingDaysIn(const QDate& from, const QDate& to) const {
    if (!from.isValid() || !to.isValid() || to < from) return 0;
    const qint64 days = from.daysTo(to) + 1;
    int n = int(days / 7) * workingDays();
    for (QDate d = from.addDays(days / 7 * 7); d <= to; d = d.addDays(1)) n += isWorking(d) ? 1 : 0;
    return n;
}

// Makes a column name for each code, in the same positions. The suffix given to a clash depends on
// which code came first, so the same list in the same order must be passed wherever the names have
// to agree. For "A-1" then "A_1" the result is "_A_1" and "_A_1_2".
QStringList projectColumns(const QStringList& codes) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]*$"));
    QStringList out;
    QSet<QString> taken;
    for (const QString& code : codes) {
        QString name = QLatin1Char('_') + code;
        if (!plain.match(code).hasMatch()) {
            name = QStringLiteral("_");
            // The test against 128 is needed because isLetterOrNumber also accepts accented and
            // other non-ASCII letters, which become underscores here.
            for (QChar c : code) name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ? c : QLatin1Char('_');
        }
        QString unique = name;
        // Names are compared in lower case because SQL column names ignore case and the callers
        // lower them before use: "ab" and "AB" must not end as one column.
        for (int n = 2; taken.contains(unique.toLower()); ++n) unique = name + QStringLiteral("_%1").arg(n);
        taken.insert(unique.toLower());
        out << unique;
    }
    return out;
}

namespace {

// The spread as one block of cells, row by row: row r is the period first + 7r.
struct SpreadCells {
    // The position of a code here is its column in cells.
    QStringList codes;   // in code order
    QDate first;
    // Stays 0 when no allocation has both dates or the calendar has no first date; cells and
    // totals are then empty as well.
    qsizetype rows = 0;
    // cells holds rows times codes values, one row after another; totals holds one sum for each
    // row.
    std::vector<qint64> cells, totals;
    qint64 at(qsizetype row, qsizetype column) const { return cells[std::size_t(row * codes.size() + column)]; }
};

// Works in two passes: the first finds the codes and the outer dates, which fix the size of the
// block, and the second adds the hours in.
SpreadCells spreadCells(const PlanningCalendar& cal, const QList<PlannedAllocation>& allocations) {
    SpreadCells w;
    QSet<QString> codes;
    QDate firstDate, lastDate;
    for (const PlannedAllocation& a : allocations) {
        // Taken before the dates are checked, so a project whose allocations lack dates still gets
        // its column, filled with zeros.
        codes.insert(a.prj_code);
        if (!a.from.isValid() || !a.to.isValid()) continue;
        if (!firstDate.isValid() || a.from < firstDate) firstDate = a.from;
        if (!lastDate.isValid() || a.to > lastDate) lastDate = a.to;
    }
    w.codes = QStringList(codes.begin(), codes.end());
    w.codes.sort();
    if (!firstDate.isValid() || !cal.first.isValid()) return w;

    // from the period before the one the earliest allocation starts in, to the last
    // period date within a week after the latest end
    QDate p = cal.first;
    // Adding 6 before the division rounds up to whole weeks, so p lands on the first period date
    // on or after firstDate. If the allocation starts 5 days after the calendar's first date, (5 +
    // 6) / 7 * 7 is 7 and p moves one week; at exactly 7 days it is 7 too.
    if (p < firstDate) p = p.addDays((p.daysTo(firstDate) + 6) / 7 * 7);
    w.first = p.addDays(-7);
    // With lastDate 12 days after the first period, (12 + 7) / 7 + 1 gives 3 rows, at 0, 7 and 14
    // days. The last row therefore reaches past lastDate, and the week holding it has a row under
    // either week style.
    w.rows = w.first.daysTo(lastDate.addDays(7)) / 7 + 1;
    const qsizetype width = w.codes.size();
    w.cells.assign(std::size_t(w.rows * width), 0);

    const int nWorking = cal.workingDays();
    QHash<QString, int> columnOf;
    for (int c = 0; c < width; ++c) columnOf.insert(w.codes.at(c), c);
    // The first day of the week that row 0 stands for: a week-ending period date is the last of
    // its seven days, a week-commencing one the first.
    const QDate firstWeek = cal.weekEnding ? w.first.addDays(-6) : w.first;
    // Each column sums its own allocations in their order, so one pass over the
    // allocations in order gives every column's running sum; an allocation touches
    // only the weeks from the one holding its first day to the one holding its last.
    for (const PlannedAllocation& a : allocations) {
        if (!a.from.isValid() || !a.to.isValid()) continue;
        const int c = columnOf.value(a.prj_code);
        const int workdays = cal.workingDaysIn(a.from, a.to);
        // The range may hold no working day, so the division is guarded and the average is then 0.
        const double avg = workdays == 0 ? 0 : a.hours / workdays;
        // Clamped to the first row because an allocation can start before it when the calendar's
        // first date is the later one. min and max of the two dates keep lo and hi in order even
        // if the dates are reversed.
        const qint64 lo = std::max<qint64>(0, firstWeek.daysTo(std::min(a.from, a.to)) / 7);
        const qint64 hi = std::min<qint64>(w.rows - 1, firstWeek.daysTo(std::max(a.from, a.to)) / 7);
        for (qint64 i = lo; i <= hi; ++i) {
            const QDate wc = firstWeek.addDays(7 * i);
            const QDate we = wc.addDays(6);
            const bool fIn = a.from >= wc && a.from <= we, tIn = a.to >= wc && a.to <= we;
            double add = 0;
            // An allocation inside one week puts its full hours there; one that crosses weeks is
            // shared out by working days. With weeks ending on Friday and Monday to Friday
            // working, 50 hours from a Wednesday to the next Tuesday cover 5 working days, so avg
            // is 10: the first week gets Wednesday to Friday, 30, and the second gets Monday and
            // Tuesday, 20.
            if (fIn && tIn) add = a.hours;
            else if (fIn && a.to > we) add = avg * cal.workingDaysIn(a.from, we);
            else if (a.from < wc && a.to > we) add = avg * nWorking;
            else if (tIn) add = avg * cal.workingDaysIn(wc, a.to);
            else continue;
            // stored into a whole-hour column at once: halves away from zero
            qint64& cell = w.cells[std::size_t(i * width + c)];
            // Rounding happens at each addition and not once at the end, so two allocations of 2.5
            // hours in one week make 3 and then 6, not 5.
            cell = qint64(std::llround(double(cell) + add));
        }
    }
    // Summed from the rounded cells, so that a row's total agrees with the project columns beside
    // it.
    w.totals.assign(std::size_t(w.rows), 0);
    for (qsizetype r = 0; r < w.rows; ++r)
        for (qsizetype c = 0; c < width; ++c) w.totals[std::size_t(r)] += w.at(r, c);
    return w;
}

} // namespace

// Turns the block of cells into one WeekRow per period. codes, columns and each row's hours share
// the same index, which the writers and the form rely on.
WeekSpread spreadAllocations(const PlanningCalendar& cal, const QList<PlannedAllocation>& allocations) {
    const SpreadCells cells = spreadCells(cal, allocations);
    WeekSpread w;
    w.codes = cells.codes;
    w.columns = projectColumns(w.codes);
    w.rows.reserve(cells.rows);
    for (qsizetype r = 0; r < cells.rows; ++r) {
        WeekRow row{cells.first.addDays(7 * r), QList<qint64>(w.codes.size(), 0), cells.totals[std::size_t(r)]};
        for (qsizetype c = 0; c < w.codes.size(); ++c) row.hours[c] = cells.at(r, c);
        w.rows.append(std::move(row));
    }
    return w;
}

// Reads one employee's allocations in record order. A missing or unreadable date comes out as an
// invalid QDate; spreadCells then adds no hours for that allocation but keeps its project.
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
    // The four fixed fields come first and the project columns follow from field 4;
    // StaffList::cell answers by these positions, so the two must change together.
    TableDef def{name,
                 {{QStringLiteral("emp_code"), 'C', 10, 0},
                  {QStringLiteral("period"), 'D', 8, 0},
                  {QStringLiteral("total"), 'N', 12, 0},
                  {QStringLiteral("available"), 'N', 12, 0}}};
    for (const QString& c : columns) def.fields.append(FieldDef{c.toLower(), 'N', 10, 0});
    return def;
}

// targetColumns must be the codes the table was created from, in the same order, because the
// column names are worked out again from them with projectColumns.
void writeRows(Database& db, const QString& table, const WeekSpread& w, const QStringList& targetColumns) {
    // each spread column goes to the target column of the same code; others are dropped
    QList<int> at;
    for (const QString& code : w.codes) at << targetColumns.indexOf(code);
    QStringList cols{QStringLiteral("emp_code"), QStringLiteral("period"), QStringLiteral("total"), QStringLiteral("available")};
    // only the employee's own columns: the others keep their default 0
    const QStringList names = projectColumns(targetColumns);
    // Kept in step with cols: own[i] belongs to the bound column that comes i places after the
    // four fixed ones.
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
    // The statement belongs to this function and is finalized on both ways out of the loop below.
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        throw StoreError(err::SqlError, QString::fromUtf8(sqlite3_errmsg(h)));
    for (const WeekRow& r : w.rows) {
        const QByteArray period = r.period.toString(Qt::ISODate).toUtf8();
        // emp_code is left empty and available is written as 0: the table holds one employee's
        // weeks, and the form shows neither field.
        sqlite3_bind_text(st, 1, "", 0, SQLITE_STATIC);
        // SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so period has to live
        // until the step below has run.
        sqlite3_bind_text(st, 2, period.constData(), int(period.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, r.total);
        sqlite3_bind_int64(st, 4, 0);
        // SQLite numbers parameters from 1 and the fixed fields use 1 to 4, so the first project
        // column is 5.
        for (int i = 0; i < own.size(); ++i) sqlite3_bind_int64(st, 5 + i, r.hours.at(own.at(i)));
        if (sqlite3_step(st) != SQLITE_DONE) {
            // The message is copied before the finalize, which may change what the connection
            // reports.
            const QString why = QString::fromUtf8(sqlite3_errmsg(h));
            sqlite3_finalize(st);
            throw StoreError(err::SqlError, why);
        }
        // A reset keeps the old bindings; that does no harm, as each parameter is bound again for
        // the next row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

} // namespace

// Computes the spread before the transaction starts, then creates and fills both temporary tables
// inside it, so they are committed together. The returned spread has the same rows and column
// order as wk_dets.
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
    // The name is stored in lower case to match the field names spreadDef gives the table.
    for (int i = 0; i < w.codes.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO %1 (prj_code, col_name) VALUES (?, ?)").arg(db.qualified(QStringLiteral("prj_head"))),
                {w.codes.at(i), w.columns.at(i).toLower()});
    writeRows(db, QStringLiteral("wk_dets"), w, w.codes);
    tx.commit();
    return w;
}

namespace {

// A stored date: ISO text read without the general parser.
QDate isoDate(QByteArrayView t) {
    // Gives -1 as soon as a character is not a digit, which the caller turns into an invalid date.
    const auto digits = [&t](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    // The length is tested first, so the fixed positions can be read without going past the end.
    // Text of another shape, including the empty text of a NULL column, goes to the general
    // parser.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return QDate::fromString(QString::fromUtf8(t), Qt::ISODate);
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    // Digits that form no real date, such as month 13, also give an invalid QDate.
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

// stafflst served from the spread itself: each employee's weeks as computed, the rows
// in the order asked for, no row copied.
class StaffList final : public MemoryTable {
public:
    // One employee's code and weeks, together with the map from the shared project columns to that
    // employee's own.
    struct Block {
        QByteArray emp;
        SpreadCells spread;
        std::vector<int> local;   // each project column's column in the spread, -1 when not the employee's
    };
    // Expects the blocks in employee code order. Listing them one after another is then already
    // the order by employee and period; the other order is made by a counting sort over the weeks,
    // which needs no comparisons.
    StaffList(std::vector<Block> blocks, double normal, bool byEmployee) : blocks_(std::move(blocks)), normal_(normal) {
        std::size_t n = 0;
        for (const Block& b : blocks_) n += std::size_t(b.spread.rows);
        rows_.reserve(n);
        for (quint32 b = 0; b < blocks_.size(); ++b)
            for (qsizetype r = 0; r < blocks_[b].spread.rows; ++r) rows_.push_back({b, quint32(r)});
        if (!byEmployee && !rows_.empty()) {
            // periods lie a whole number of weeks apart: placed by week, employees in order
            qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
            for (const Ref& r : rows_) {
                const qint64 j = period(r).toJulianDay();
                first = std::min(first, j);
                last = std::max(last, j);
            }
            // Holds one slot per week and one more. Counts go in one slot late, so after the
            // running sum start[k] is the number of rows in earlier weeks: weeks with 2, 0 and 3
            // rows give 0, 2, 2, 5.
            std::vector<std::size_t> start(std::size_t((last - first) / 7 + 2), 0);
            for (const Ref& r : rows_) ++start[std::size_t((period(r).toJulianDay() - first) / 7) + 1];
            for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
            std::vector<Ref> sorted(rows_.size());
            // Each row takes the next free place of its week. Rows are visited in employee order,
            // so that order survives within a week.
            for (const Ref& r : rows_) sorted[start[std::size_t((period(r).toJulianDay() - first) / 7)]++] = r;
            rows_ = std::move(sorted);
        }
    }
    qint64 rowCount() const override { return qint64(rows_.size()); }
    // Works out a value when it is asked for; the field numbers are the positions in spreadDef.
    void cell(qint64 row, int field, CellSink& out) const override {
        const Ref& ref = rows_[std::size_t(row)];
        const Block& b = blocks_[ref.block];
        const qint64 total = b.spread.totals[ref.row];
        switch (field) {
        case 0: out.text(b.emp); return;
        case 1: {
            int y, m, d;
            b.spread.first.addDays(7 * qint64(ref.row)).getDate(&y, &m, &d);
            // Ten characters and the closing zero that snprintf writes.
            char iso[11];
            std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", y, m, d);
            out.text(QByteArrayView(iso, 10));
            return;
        }
        case 2: out.integer(total); return;
        // The hours left in the normal week, rounded and never below 0: with 37.5 normal hours, a
        // total of 30 leaves 8 and a total of 45 leaves 0.
        case 3: out.integer(std::max<qint64>(0, std::llround(normal_ - double(total)))); return;
        default: {
            // Field 4 is the first project column. An employee without that project has -1 there
            // and shows 0.
            const int c = b.local[std::size_t(field - 4)];
            out.integer(c < 0 ? 0 : b.spread.at(ref.row, c));
        }
        }
    }

private:
    // Points to a row by block number and row within the block, so sorting moves these small pairs
    // and not the cells.
    struct Ref {
        quint32 block, row;
    };
    QDate period(const Ref& r) const { return blocks_[r.block].spread.first.addDays(7 * qint64(r.row)); }
    std::vector<Block> blocks_;
    std::vector<Ref> rows_;
    double normal_;
};

} // namespace

// Builds stafflst for the employees that have allocations and leaves its alias on the first row.
// order1 chooses employee order when it names emp_code; any other text gives period order. Returns
// false when no allocation carries an employee code, and then the tables of the last run are left
// as they were.
bool res_sum(Session& s, const QString& order1) {
    Database& db = s.db();
    const QString alloc = db.qualified(QStringLiteral("actstaff"));
    const PlanningCalendar cal = PlanningCalendar::of(s);
    // every allocation in one query, grouped by employee in code order, read straight
    // off the engine: the rows are many and each value is used once
    QList<QPair<QByteArray, QList<PlannedAllocation>>> staff;
    QSet<QString> codes;
    {
        const QByteArray sql = QStringLiteral("SELECT emp_code, COALESCE(prj_code, ''), COALESCE(emp_hours, 0), emp_from, emp_to "
                                              "FROM %1 WHERE COALESCE(emp_code, '') <> '' ORDER BY emp_code, _recno")
                                   .arg(alloc)
                                   .toUtf8();
        sqlite3* h = db.handle();
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &q, nullptr) != SQLITE_OK)
            throw StoreError(err::SqlError, QString::fromUtf8(sqlite3_errmsg(h)));
        // The view points into SQLite's own memory and holds just until the next step, so the loop
        // copies what it keeps.
        const auto text = [q](int i) {
            return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(q, i)), sqlite3_column_bytes(q, i));
        };
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            const QByteArrayView emp = text(0);
            // Comparing with the last group is enough because the query sorts by emp_code, which
            // brings an employee's rows together.
            if (staff.isEmpty() || staff.constLast().first != emp) staff.append({emp.toByteArray(), {}});
            const QString prj = QString::fromUtf8(text(1));
            if (!prj.isEmpty()) codes.insert(prj);
            staff.last().second.append({prj, sqlite3_column_double(q, 2), isoDate(text(3)), isoDate(text(4))});
        }
        sqlite3_finalize(q);
        if (rc != SQLITE_DONE) throw StoreError(err::SqlError, QString::fromUtf8(sqlite3_errmsg(h)));
    }
    if (staff.isEmpty()) return false;
    // the rows of the last run go first: they are replaced
    db.dropTable(Role::Temp, QStringLiteral("stafflst"));
    QStringList cols(codes.begin(), codes.end());
    cols.sort();
    // Made from the sorted codes of the whole staff, so a column means the same project in every
    // employee's rows.
    const QStringList names = projectColumns(cols);
    QHash<QString, int> columnOf;
    for (int i = 0; i < cols.size(); ++i) columnOf.insert(cols.at(i), i);
    std::vector<StaffList::Block> blocks;
    blocks.reserve(std::size_t(staff.size()));
    for (const auto& [emp, allocations] : std::as_const(staff)) {
        // The map starts at -1 throughout; the loop below fills in the projects this employee has.
        StaffList::Block b{emp, spreadCells(cal, allocations), std::vector<int>(std::size_t(cols.size()), -1)};
        // the allocations without a project have no column: Total keeps their hours
        for (int i = 0; i < b.spread.codes.size(); ++i)
            if (const auto at = columnOf.constFind(b.spread.codes.at(i)); at != columnOf.constEnd()) b.local[std::size_t(*at)] = i;
        blocks.push_back(std::move(b));
    }
    // Spaces and case are ignored in the name of the order.
    const bool byEmployee = order1.trimmed().compare(QLatin1String("emp_code"), Qt::CaseInsensitive) == 0;
    // Must describe the order in which StaffList lays out its rows, since the same flag drives
    // both.
    const QStringList order = byEmployee ? QStringList{QStringLiteral("emp_code"), QStringLiteral("period")}
                                         : QStringList{QStringLiteral("period"), QStringLiteral("emp_code")};
    {
        WriteTransaction tx(db, Role::Temp);
        db.createTable(Role::Temp,
                       TableDef{QStringLiteral("prj_head"),
                                {{QStringLiteral("prj_code"), 'C', 6, 0}, {QStringLiteral("col_name"), 'C', 12, 0}}},
                       true);
        for (int i = 0; i < cols.size(); ++i)
            db.exec(QStringLiteral("INSERT INTO %1 (prj_code, col_name) VALUES (?, ?)").arg(db.qualified(QStringLiteral("prj_head"))),
                    {cols.at(i), names.at(i).toLower()});
        tx.commit();
    }
    // The blocks are moved into the table object, which the shared pointer keeps alive while its
    // rows are being served.
    createMemoryTable(db, spreadDef(QStringLiteral("stafflst"), names), order,
                      std::make_shared<StaffList>(std::move(blocks), cal.normal, byEmployee));
    Alias& a = s.openAlias(QStringLiteral("stafflst"));
    a.setOrderFields(order);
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

// Shows the weeks in wk_dets, which must have been filled from the same spread: the grid's field
// names come from spread.columns and its headings from spread.codes.
HourSumForm::HourSumForm(Session& s, const WeekSpread& spread, const QString& emp, const QString& surname,
                         QWidget* parent)
    : Dialog(parent) {
    setObjectName(QStringLiteral("hour_sum"));
    setWindowTitle(QStringLiteral("Assignments - ") + emp.trimmed() + QLatin1Char(' ') + surname.trimmed());
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    setModal(true);
    const PlanningCalendar cal = PlanningCalendar::of(s);
    // A separate alias over the table, owned by the form and ordered by period.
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
    // Copied out so that the colour function holds its own value and does not refer to cal, which
    // ends with the constructor.
    const double normal = cal.normal;
    // an over-allocated week is drawn in red
    grdWeeks_->setRowColours([normal](const GridRow& r) {
        // Just a total above the normal hours turns red; a week filled exactly keeps its usual
        // colours.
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

// Shows the weeks of the current row of the alias employee. The code is read once, so the table
// and the window title are for the same person.
void showHourSum(Session& s, QWidget* parent) {
    const Alias& staff = s.alias(QStringLiteral("employee"));
    const QString emp = staff.text(QStringLiteral("emp_code"));
    const WeekSpread w = hour_sum(s, emp);
    HourSumForm form(s, w, emp, staff.text(QStringLiteral("emp_lname")), parent);
    s.ui().execDialog(form);
}

} // namespace qv
