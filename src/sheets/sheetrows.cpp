/*
 * Edits the lines of a timesheet and keeps the stored totals in step with them. Entered hours pass
 * a limit per entry and then a test that the sheet's day and week totals still fit the header's
 * fields, before the line is written and the totals are recomputed. Changes that touch several
 * records run in one transaction, so a line and its header do not part. Messages that refuse an
 * action are shown outside these transactions.
 */
#include "sheets/sheetrows.h"

#include "platform/session.h"
#include "screens/accessrule.h"

namespace qv {

namespace {

const QString TimePri = QStringLiteral("time_pri");
const QString TimeSec = QStringLiteral("time_sec");

// Hours are kept to two decimals; the limit is tested on the value as stored.
double hundredths(double h) { return std::round(h * 100.0) / 100.0; }

} // namespace

// Takes a copy of the line's stored hours; day n is kept at index n - 1.
RememberedDays old_totals(const Alias& line) {
    RememberedDays r;
    for (int n = 1; n <= 7; ++n) r.days[std::size_t(n - 1)] = line.value(dayField(n)).toDouble();
    r.total = line.value(QStringLiteral("tim_tothrs")).toDouble();
    return r;
}

// Rounding comes before the test: 24.004 becomes 24.00 and passes, while 24.006 becomes 24.01 and
// is refused.
bool hoursInLimit(double hours) {
    const double h = hundredths(hours);
    return h >= -24.0 && h <= 24.0;
}

bool checkhours(Session& s, double hours) {
    if (hoursInLimit(hours)) return true;
    s.ui().messageBox(QStringLiteral("Please enter a number of hours between -24 and +24"), Buttons::Ok, Icon::Stop,
                      Button::Ok, QStringLiteral("Quorvella Data Entry Error"));
    return false;
}

namespace {

// The conversion is run only to see whether it throws; its result is dropped. A field missing from
// the table's definition counts as fitting.
bool fitsField(Database& db, const QString& table, const QString& field, double v) {
    const TableDef def = db.tableDef(table);
    const FieldDef* f = def.field(field);
    try {
        if (f) f->toStored(v);
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

} // namespace

// Tests the totals as they would be after the change, without writing. If the other lines hold 6
// hours on day n and 3 are entered, the day is tested as 9, whatever this line held before. The
// other six days use the line's present values.
bool sheetTotalsFit(Database& db, Alias& line, int n, double hours) {
    QStringList days;
    for (int d = 1; d <= 7; ++d) days << QStringLiteral("TOTAL(%1)").arg(dayField(d));
    // the sheet's other lines, then this one with its new day
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE emp_code = ? AND tim_wedate = ? AND _recno <> ?")
                              .arg(days.join(QStringLiteral(", ")), db.qualified(TimeSec)),
                          {line.text(QStringLiteral("emp_code")),
                           line.value(QStringLiteral("tim_wedate")).toDate().toString(Qt::ISODate), line.recno()});
    // An aggregate without grouping gives exactly one row, and TOTAL gives 0 rather than null when
    // the sheet has no other line.
    q.next();
    double week = 0, day = 0;
    for (int d = 1; d <= 7; ++d) {
        const double mine = d == n ? hundredths(hours) : line.value(dayField(d)).toDouble();
        const double total = q.value(d - 1).toDouble() + mine;
        week += total;
        if (d == n) day = total;
    }
    q.finish();
    return fitsField(db, TimePri, dayTotalField(n), day) && fitsField(db, TimePri, QStringLiteral("tim_hrs"), week);
}

// Nothing is written unless both the limit and the totals pass. The refusal message comes after
// the inner block, so the transaction is not held open while the user reads it.
bool enterHours(Session& s, Alias& line, int n, double hours, qint64 headerRecno) {
    if (!checkhours(s, hours)) return false;
    Database& db = s.db();
    bool fit = false;
    {
        // the totals read and the hours written in one transaction
        WriteTransaction tx(db);
        fit = sheetTotalsFit(db, line, n, hours);
        if (fit) {
            line.replace(dayField(n), hours);
            rowtotals(db, line.recno(), headerRecno);
            tx.commit();
        }
    }
    if (!fit) {
        s.ui().messageBox(QStringLiteral("These hours would take the timesheet's total for the day or the week\n"
                                         "beyond what it can hold.  Please enter fewer hours."),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Data Entry Error"));
        return false;
    }
    return true;
}

// The line is brought up to date before the sheet's totals. enterHours calls this inside its own
// transaction, so the two nest.
void rowtotals(Database& db, qint64 lineRecno, qint64 headerRecno) {
    WriteTransaction tx(db);
    recomputeLine(db, lineRecno);
    recomputeTotals(db, headerRecno);
    tx.commit();
}

qint64 insertRow(Session& s, qint64 headerRecno, const QVariantMap& copied) {
    Database& db = s.db();
    Alias header(db, TimePri);
    if (!header.go(headerRecno)) return 0;
    const QString emp = header.text(QStringLiteral("emp_code"));
    const QDate period = header.value(QStringLiteral("tim_wedate")).toDate();
    const QVariantMap staff = staffRow(db, emp);
    // Codes are compared trimmed and without regard to case. An administrator adding a line to
    // someone else's sheet gets a locked one.
    const bool othersSheet = emp.trimmed().compare(s.main_user.trimmed(), Qt::CaseInsensitive) != 0;
    WriteTransaction tx(db);
    Alias line(db, TimeSec);
    QVariantMap row{{QStringLiteral("emp_code"), emp},
                    {QStringLiteral("tim_wedate"), period},
                    {QStringLiteral("dep_code"), staff.value(QStringLiteral("dep_code")).toString()},
                    {QStringLiteral("tim_ccode"), QStringLiteral("C")},
                    {QStringLiteral("tim_ot"), QStringLiteral("S")},
                    {QStringLiteral("tim_locked"), s.Administrator && othersSheet},
                    {QStringLiteral("tim_seq"), nextLineSeq(db, emp, period)}};
    // Copied values replace the defaults of the same name, including the employee, the period and
    // the sequence number, so the caller must leave out whatever the new line should not inherit.
    // Totals are not recomputed here, which matters when hours are copied.
    row.insert(copied);
    const qint64 recno = line.append(row);
    tx.commit();
    return recno;
}

bool deleteRow(Session& s, Alias& line, qint64 headerRecno) {
    if (line.eof()) return false;
    // The lock counts only while cfg_alloc is on; with it off, a locked line can be deleted too.
    if (configFlag(s, QStringLiteral("cfg_alloc")) && line.value(QStringLiteral("tim_locked")).toBool()) {
        s.ui().messageBox(QStringLiteral("Cannot delete a timesheet record which is locked"), Buttons::Ok, Icon::None,
                          Button::Ok, QStringLiteral("Quorvella"));
        return false;
    }
    WriteTransaction tx(s.db());
    line.remove();
    recomputeTotals(s.db(), headerRecno);
    tx.commit();
    return true;
}

bool deleteTimesheet(Session& s, qint64 headerRecno) {
    Database& db = s.db();
    if (s.ui().messageBox(QStringLiteral("Please confirm that you wish to delete the current timesheet"),
                          Buttons::YesNo, Icon::Question, Button::No,
                          QStringLiteral("Quorvella Message")) != Button::Yes)
        return false;
    Alias header(db, TimePri);
    if (!header.go(headerRecno)) return false;
    // Lines are tied to their header by employee and period, so these are read from the header
    // before it is removed. Both deletions are committed together, leaving no lines without a
    // header.
    WriteTransaction tx(db);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE emp_code = ? AND tim_wedate = ?").arg(db.qualified(TimeSec)),
            {header.text(QStringLiteral("emp_code")),
             header.value(QStringLiteral("tim_wedate")).toDate().toString(Qt::ISODate)});
    header.remove();
    tx.commit();
    return true;
}

} // namespace qv
