/*
 * Selects expense lines into a temporary table with one statement and runs the dialog that prints
 * from it. exp_prnt shows frmExpPrint, which takes the employee and period from the current
 * expn_pri row when it is built; start() turns the dialog's choice into the table, prints it and
 * closes the dialog. The selection needs only a session and a choice, so it can be called without
 * the dialog.
 */
#include "sheets/exp_prnt.h"

#include "platform/desktop/helpviewer.h"
#include "platform/session.h"
#include "platform/ui/fieldformat.h"


namespace qv {

namespace {

const QString Work = QStringLiteral("exp_print");

QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

// expn_sec's fields and the names the layouts print beside the codes.
TableDef workTable(Database& db) {
    // Taken from the definition of expn_sec itself, as is the INSERT's field list, so a field
    // added there reaches both without a change here.
    TableDef def = Alias(db, QStringLiteral("expn_sec")).def();
    def.name = Work;
    def.fields.append({QStringLiteral("emp_lname"), 'C', 40, 0});
    def.fields.append({QStringLiteral("clt_name"), 'C', 40, 0});
    def.fields.append({QStringLiteral("prj_desc"), 'C', 40, 0});
    def.fields.append({QStringLiteral("act_desc"), 'C', 40, 0});
    return def;
}

} // namespace

qint64 selectExpenseLines(Session& s, ExpensePrintChoice c) {
    Database& db = s.db();
    // c is this function's own copy, so the caller's dates stay as they were. From 31 March to 1
    // March is read as 1 to 31 March.
    if (c.to < c.from) std::swap(c.from, c.to);
    const TableDef def = workTable(db);
    // An alias the session still has open on the previous selection is closed before the table is
    // made again.
    if (s.hasAlias(Work)) s.closeAlias(Work);
    db.createTable(Role::Temp, def, true);
    QStringList lineFields;
    const Alias lines(db, QStringLiteral("expn_sec"));
    for (const FieldDef& f : lines.def().fields) lineFields << f.name;
    QString where;
    QVariantList params;
    const QString emp = c.emp.trimmed().toUpper();
    // The question marks in where are the only ones in the whole statement, so params must list
    // its values in the same order. BETWEEN includes both end dates.
    switch (c.option) {
    case 1:
        where = QStringLiteral("l.emp_code = ? AND l.exp_medate = ?");
        params = {emp, iso(c.period)};
        break;
    case 2:
        where = QStringLiteral("l.emp_code = ? AND l.exp_medate BETWEEN ? AND ?");
        params = {emp, iso(c.from), iso(c.to)};
        break;
    // An option other than 1 or 2 lands here too and selects by date alone, for all employees.
    default:
        where = QStringLiteral("l.exp_medate BETWEEN ? AND ?");
        params = {iso(c.from), iso(c.to)};
        break;
    }
    // each name from the first row of its code in stored order; an activity of the
    // line's own project before a global one
    const QString sql = QStringLiteral(
        "INSERT INTO temp.%1 (%2, emp_lname, clt_name, prj_desc, act_desc) SELECT %3, "
        "COALESCE((SELECT e.emp_lname FROM %4 e WHERE e.emp_code = l.emp_code ORDER BY e._recno LIMIT 1), ''), "
        "COALESCE((SELECT c.clt_name FROM %5 c WHERE c.clt_code = l.clt_code ORDER BY c._recno LIMIT 1), ''), "
        "COALESCE((SELECT p.prj_desc FROM %6 p WHERE p.clt_code = l.clt_code AND p.prj_code = l.prj_code "
        "ORDER BY p._recno LIMIT 1), ''), "
        "COALESCE((SELECT a.act_desc FROM %7 a WHERE a.clt_code = l.clt_code AND a.prj_code = l.prj_code "
        "AND a.act_code = l.act_code AND a.act_global = 0 ORDER BY a._recno LIMIT 1), "
        "(SELECT a.act_desc FROM %7 a WHERE a.act_code = l.act_code AND a.act_global = 1 ORDER BY a._recno LIMIT 1), '') "
        "FROM %8 l WHERE %9 ORDER BY l.emp_code, l.exp_medate, l._recno");
    // Both field lists come from lineFields, so the INSERT's columns and the SELECT's values stay
    // in step; the four names follow in the order workTable appended them.
    QStringList qualifiedLine;
    for (const QString& f : lineFields) qualifiedLine << QStringLiteral("l.") + f;
    // One call fills all nine places, so a percent sign inside an inserted text is not taken for a
    // place of its own. The activity table fills %7 in both of its subqueries.
    db.exec(sql.arg(Work, lineFields.join(QStringLiteral(", ")), qualifiedLine.join(QStringLiteral(", ")),
                    db.qualified(QStringLiteral("employee")), db.qualified(QStringLiteral("client")),
                    db.qualified(QStringLiteral("project")), db.qualified(QStringLiteral("activity")),
                    db.qualified(QStringLiteral("expn_sec")), where),
            params);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.%1").arg(Work)).toLongLong();
}

namespace {

// A free function because its result is passed to the base class constructor, before frmExpPrint's
// own fields exist. Without an employee1 alias the surname stays empty and the second caption ends
// after "For".
SheetPrintDialog::Setup expenseSetup(Session& s) {
    SheetPrintDialog::Setup u;
    u.objectName = QStringLiteral("frmExpPrint");
    QString surname;
    if (s.hasAlias(QStringLiteral("employee1")))
        surname = s.alias(QStringLiteral("employee1")).text(QStringLiteral("emp_lname")).trimmed();
    u.optionCaptions[0] = QStringLiteral("Current Expense Sheet");
    u.optionCaptions[1] = QStringLiteral("All Expense Sheets For ") + surname;
    u.optionCaptions[2] = QStringLiteral("All Expense Sheets For All Users");
    u.helpTopic = QString::fromLatin1(frmExpPrint::HelpTopic);
    // The walk uses a local alias, not one of the session's shared ones, and the order on m_end
    // lists the periods by date.
    Alias months(s.db(), QStringLiteral("months"));
    months.setOrderFields({QStringLiteral("m_end")});
    for (months.goTop(); !months.eof(); months.skip()) {
        const QDate end = months.value(QStringLiteral("m_end")).toDate();
        u.dates.append({end, formatDate(end, s.dates) + QStringLiteral("  ") + months.text(QStringLiteral("month"))});
    }
    // today's date until a period end is chosen
    u.initial = s.today();
    return u;
}

} // namespace

frmExpPrint::frmExpPrint(Session& s, QWidget* parent) : SheetPrintDialog(s, expenseSetup(s), parent) {
    if (s_.hasAlias(QStringLiteral("expn_pri"))) {
        Alias& header = s_.alias(QStringLiteral("expn_pri"));
        employee_ = header.text(QStringLiteral("emp_code"));
        period_ = header.value(QStringLiteral("exp_medate")).toDate();
    }
    // Covers both a missing header and one with a blank period date; option 1 then looks for lines
    // dated exactly today.
    if (!period_.isValid()) period_ = s_.today();
}

// The values are matched by position, so they must follow the order of the members in
// ExpensePrintChoice.
ExpensePrintChoice frmExpPrint::choice() const { return {option(), employee_, period_, fromDate(), toDate()}; }

void frmExpPrint::start() {
    Alias* header = s_.hasAlias(QStringLiteral("expn_pri")) ? &s_.alias(QStringLiteral("expn_pri")) : nullptr;
    // The shared alias may be moved while the sheets are selected and printed, so its record
    // number is kept and put back before the dialog closes.
    const qint64 noted = header ? header->recno() : 0;
    const bool daily = s_.alias(QStringLiteral("config")).value(QStringLiteral("time_type")).toBool();
    selectExpenseLines(s_, choice());
    printWorkTable(s_, daily ? QStringLiteral("de_exp") : QStringLiteral("exp_rep1"), Work);
    if (header) header->go(noted);
    accept();
}

void exp_prnt(Session& s, QWidget* parent) {
    frmExpPrint dialog(s, parent);
    connectHelp(s, &dialog);
    s.ui().execDialog(dialog);
}

} // namespace qv
