/*
 * Moves chargeable time and expense lines into the invoice line file, lets an operator step
 * through them by client and project, and writes the choices back. UpdateFiles starts a run: it
 * takes the files, gathers new lines in one transaction, and copies the pending ones to temp
 * tables under a header list. While the run is open, the current clt_list row decides what both
 * line views, the sums and the operator's figures show. Down_Load ends the run by copying tags and
 * headers to the shared files and giving up the files. The SQL depends on qv_round and qv_fits,
 * which must be registered on the connection first.
 */
#include "invoicing/qvl_inv.h"

#include "data/opendata.h"
#include "platform/session.h"
#include "platform/store/tabledef.h"
#include "screens/nav_btn.h"

#include <QDate>
#include <sqlite3.h>

#include <cmath>

namespace qv {

namespace {

const QString Module = QStringLiteral("qvl_inv");

// Gives 0 for NULL, so a sum with a missing part yields a zero amount instead of a NULL that would
// spread into the charge and VAT.
void sqlRound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_double(ctx, 0);
        return;
    }
    sqlite3_result_double(ctx, roundTo(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1])));
}

// The store's width rule: the number shown with its decimals fits the field's width.
void sqlFits(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The sign and the point count towards the width. With width 7 and 2 decimals, 9999.99 and
    // -999.99 fit, while 10000.00 takes 8 characters and does not.
    const int width = sqlite3_value_int(argv[1]), decimals = sqlite3_value_int(argv[2]);
    const double x = roundTo(sqlite3_value_double(argv[0]), decimals);
    sqlite3_result_int(ctx, QString::number(x, 'f', decimals).size() <= width ? 1 : 0);
}

// Each nesting level builds on the rounded result of the one inside it: quantity, then charge,
// then VAT. For example 7.5 hours at 40.00 give a charge of 300.00, and at a rate of 20 a VAT of
// 60.00. A 'Daily' line takes its quantity from tim_totday, others from the seven days. Only
// untransferred lines with tim_ccode 'C' and a known employee come through; an unknown project
// gives rate 0 and an empty manager.
const QString TimeSelect = QStringLiteral(
    "SELECT g.*, qv_round(g.charge * COALESCE(p.r, 0) / 100.0, 2) AS wip_vat, COALESCE(p.mgr, '') AS proj_mgr, "
    "COALESCE(a.act_desc, '') AS act_desc FROM ("
    " SELECT h.*, qv_round(h.tim_tot * h.tim_chg, 2) AS charge FROM ("
    "  SELECT t._recno AS rn, t.dep_code, t.clt_code, t.prj_code, t.act_code, t.tim_actref, t.tim_ctype, t.tim_chg,"
    "   qv_round(t.tim_totday, 0) AS tim_totday, t.emp_code, st.emp_inits, st.emp_lname, t.tim_wedate AS per_end,"
    "   CASE WHEN t.tim_ctype = 'Daily' THEN qv_round(t.tim_totday, 2) ELSE qv_round(t.tim_mon + t.tim_tue + t.tim_wed"
    "   + t.tim_thu + t.tim_fri + t.tim_sat + t.tim_sun, 2) END AS tim_tot, t.tim_notes"
    "  FROM data.time_sec t JOIN temp.inv_staff st ON st.emp_code = t.emp_code"
    "  WHERE t.tim_tsfd = 0 AND t.tim_ccode = 'C') h) g"
    " LEFT JOIN temp.inv_proj p ON p.clt_code = g.clt_code AND p.prj_code = g.prj_code"
    " LEFT JOIN temp.inv_act a ON a.act_ref = g.tim_actref");
// These widths must agree with the ones collectUnfit tests to name the field that is too large.
const QString TimeFits = QStringLiteral("qv_fits(tim_tot, 6, 2) AND qv_fits(charge, 7, 2) AND qv_fits(wip_vat, 9, 2)");

// The VAT is the amount entered on the sheet, not one worked out from the project's rate, and the
// charge is the total without it: 120.00 with 20.00 VAT gives 100.00. There is no quantity column.
const QString ExpnSelect = QStringLiteral(
    "SELECT h.*, COALESCE(p.mgr, '') AS proj_mgr FROM ("
    " SELECT x._recno AS rn, x.dep_code, x.clt_code, x.prj_code, x.act_code, x.tim_actref, x.exp_descr AS act_desc,"
    "  x.emp_code, x.tim_notes, st.emp_inits, st.emp_lname, x.exp_medate AS per_end,"
    "  qv_round(x.exp_total - x.exp_vata, 2) AS charge, qv_round(x.exp_vata, 2) AS wip_vat"
    " FROM data.expn_sec x JOIN temp.inv_staff st ON st.emp_code = x.emp_code"
    " WHERE x.exp_tsfd = 0 AND x.exp_ccode = 'C') h"
    " LEFT JOIN temp.inv_proj p ON p.clt_code = h.clt_code AND p.prj_code = h.prj_code");
const QString ExpnFits = QStringLiteral("qv_fits(charge, 7, 2) AND qv_fits(wip_vat, 9, 2)");

// Reference rows the gathering joins, one per key (the first stored), so that a code
// held twice gives one line.
void buildLookups(Database& db) {
    // Temp tables last as long as the connection, so a second run in the same session would
    // otherwise fail on the CREATE statements.
    for (const char* t : {"inv_staff", "inv_proj", "inv_act", "inv_unfit"})
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(t)));
    db.exec(QStringLiteral("CREATE TEMP TABLE inv_staff (emp_code TEXT PRIMARY KEY, emp_inits TEXT, emp_lname TEXT)"));
    db.exec(QStringLiteral("INSERT INTO temp.inv_staff SELECT emp_code, emp_inits, emp_lname FROM data.employee "
                           "WHERE _recno IN (SELECT MIN(_recno) FROM data.employee GROUP BY emp_code)"));
    db.exec(QStringLiteral("CREATE TEMP TABLE inv_proj (clt_code TEXT, prj_code TEXT, mgr TEXT, r REAL, prj_desc TEXT, "
                           "grp_inv INTEGER, ponum TEXT, PRIMARY KEY (clt_code, prj_code))"));
    // The rate counts only when vat_rate holds a row of it.
    db.exec(QStringLiteral(
        "INSERT INTO temp.inv_proj SELECT p.clt_code, p.prj_code, p.emp_code, CASE WHEN EXISTS (SELECT 1 FROM "
        "data.vat_rate v WHERE v.vat_rate = p.prj_vat) THEN p.prj_vat ELSE 0 END, p.prj_desc, p.grp_inv, p.prj_ponum "
        "FROM data.project p WHERE p._recno IN (SELECT MIN(_recno) FROM data.project GROUP BY clt_code, prj_code)"));
    db.exec(QStringLiteral("CREATE TEMP TABLE inv_act (act_ref INTEGER PRIMARY KEY, act_desc TEXT)"));
    db.exec(QStringLiteral("INSERT INTO temp.inv_act SELECT act_ref, act_desc FROM data.activity WHERE _recno IN "
                           "(SELECT MIN(_recno) FROM data.activity GROUP BY act_ref)"));
    // Record numbers of lines too large to take. The kind is needed because time_sec and expn_sec
    // number their records independently.
    db.exec(QStringLiteral("CREATE TEMP TABLE inv_unfit (kind TEXT, rn INTEGER)"));
}

// Serves as both the target and the source list of the time insert, so the names must be columns
// of inv_sec and, apart from wip_type, results of TimeSelect.
const QString LineColumns = QStringLiteral(
    "dep_code, clt_code, prj_code, act_code, tim_actref, tim_ctype, tim_chg, tim_totday, act_desc, emp_code, "
    "emp_inits, emp_lname, proj_mgr, per_end, tim_tot, charge, wip_type, wip_vat, tim_notes");

// Lists the lines that fail the width test for the message, and records their numbers in
// temp.inv_unfit so that the marking step can leave them out. It must run before that step,
// because the select sees only untransferred lines. Expenses get a quantity of 0, as their select
// has none.
QList<UnfitLine> collectUnfit(Database& db, char kind, const QString& select, const QString& fits) {
    QList<UnfitLine> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT rn, emp_code, per_end, clt_code, prj_code, %1, charge, wip_vat "
                                         "FROM (%2) WHERE NOT (%3) ORDER BY emp_code, per_end, rn")
                              .arg(kind == 'T' ? QStringLiteral("tim_tot") : QStringLiteral("0"), select, fits));
    QList<qint64> recnos;
    while (q.next()) {
        UnfitLine u;
        u.kind = kind;
        recnos << q.value(0).toLongLong();
        u.emp_code = q.value(1).toString();
        u.period = QDate::fromString(q.value(2).toString(), Qt::ISODate);
        u.clt_code = q.value(3).toString();
        u.prj_code = q.value(4).toString();
        const double qty = q.value(5).toDouble(), charge = q.value(6).toDouble(), vat = q.value(7).toDouble();
        // Repeats the width rule of qv_fits to find which field failed. Only the first is
        // reported, in the order quantity, charge, VAT; the last needs no test, since the line is
        // known to fail somewhere.
        auto fitsField = [](double x, int w) { return QString::number(roundTo(x, 2), 'f', 2).size() <= w; };
        if (kind == 'T' && !fitsField(qty, 6)) {
            u.field = QStringLiteral("quantity");
            u.value = qty;
        } else if (!fitsField(charge, 7)) {
            u.field = QStringLiteral("charge");
            u.value = charge;
        } else {
            u.field = QStringLiteral("VAT");
            u.value = vat;
        }
        out << u;
    }
    q.finish();
    for (qint64 r : recnos)
        db.exec(QStringLiteral("INSERT INTO temp.inv_unfit (kind, rn) VALUES (?, ?)"), {QString(QChar(kind)), r});
    return out;
}

double sum2(Database& db, const QString& sql, const QVariantList& params) {
    return roundTo(db.scalar(sql, params).toDouble(), 2);
}

// Compares amounts as shown with two decimals: 10.004 equals 10.00, but 10.01 does not. The
// tolerance of half a hundredth absorbs what binary rounding leaves over.
bool same2(double a, double b) { return std::fabs(roundTo(a, 2) - roundTo(b, 2)) < 0.005; }

} // namespace

// SQLite keeps such functions per connection, so this must run on the session's connection before
// a statement names them. gather calls it at each run; registering again just replaces the earlier
// entry.
void registerInvoiceFunctions(Session& s) {
    sqlite3* h = s.db().handle();
    sqlite3_create_function_v2(h, "qv_round", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlRound, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(h, "qv_fits", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlFits, nullptr,
                               nullptr, nullptr);
}

// Initials of blanks only count as none, so the surname is not given a leading space.
QString displayName(const QString& inits, const QString& surname) {
    const QString i = inits.trimmed();
    return i.isEmpty() ? surname : i + QLatin1Char(' ') + surname;
}

// Blanks around the value are ignored. The function only judges and reports; the value itself is
// not changed.
bool checkTag(Session& s, const QVariant& value) {
    const QString v = value.toString().trimmed();
    if (v.isEmpty() || v == QLatin1String("+")) return true;
    s.ui().messageBox(QStringLiteral("Value must be blank or \"+\""), Buttons::Ok, Icon::Stop, Button::Ok,
                      QStringLiteral("Harnwick Error Message"));
    return false;
}

InvoicePrep::InvoicePrep(Session& s) : s_(s) {}

InvoicePrep::~InvoicePrep() = default;

Alias& InvoicePrep::cltList() { return s_.alias(QStringLiteral("clt_list")); }
Alias& InvoicePrep::invTime() { return s_.alias(QStringLiteral("inv_time")); }
Alias& InvoicePrep::invExpn() { return s_.alias(QStringLiteral("inv_expn")); }

// The order matters: the aliases of an earlier run are closed before their tables are rebuilt, the
// files are taken before gathering, and the header list is summed from the work tables. The line
// views are opened last, so that followCurrent finds all three aliases.
void InvoicePrep::UpdateFiles() {
    Ui& ui = s_.ui();
    Database& db = s_.db();
    ui.waitWindow(QStringLiteral("Updating invoice master file ....."));
    WaitCleared clearWait(ui);
    for (const char* a : {"inv_time", "inv_expn", "clt_list"})
        if (s_.hasAlias(QLatin1String(a))) s_.closeAlias(QLatin1String(a));
    // Lets Down_Load run once more for this new run.
    downloaded_ = false;
    // Held in the member, not in a local, because the files stay in use while the operator works;
    // Down_Load gives them up.
    use_ = std::make_unique<InvoiceFilesUse>(s_, UseMode::Exclusive);
    gather();
    {
        // the copies are work tables of this session: no shared file is written
        WriteTransaction tx(db, Role::Temp);
        buildWorkTables();
        tx.commit();
    }

    ui.waitWindow(QStringLiteral("Updating client details ...."));
    buildCltList();
    Alias& clt = s_.openAlias(QStringLiteral("clt_list"));
    clt.goTop();
    for (const char* name : {"inv_time", "inv_expn"}) {
        Alias& a = s_.openAlias(QLatin1String(name));
        a.setOrderFields({QStringLiteral("clt_code"), QStringLiteral("prj_code")});
    }
    followCurrent();
}

// Copying the lines and marking their sheets happen in one transaction. Committed apart, a failure
// between them could bring the same line into inv_sec twice or mark a line that was never copied.
void InvoicePrep::gather() {
    Database& db = s_.db();
    registerInvoiceFunctions(s_);
    WriteTransaction tx(db);
    if (use_) use_->check();
    buildLookups(db);
    // Time lines: new lines join inv_sec pending and untagged; every untransferred line
    // read is marked, the ones whose values do not fit stay unmarked.
    unfit_ = collectUnfit(db, 'T', TimeSelect, TimeFits);
    // TimeSelect has no wip_type column, so that name is replaced by the constant 'T' in the
    // source list; the other names pair up by position.
    db.exec(QStringLiteral("INSERT INTO data.inv_sec (%1, wip_tagged, wip_chrgd) SELECT %2, '', 0 FROM (%3) "
                           "WHERE %4 ORDER BY rn")
                .arg(LineColumns, QString(LineColumns).replace(QStringLiteral("wip_type"), QStringLiteral("'T'")),
                     TimeSelect, TimeFits));
    // Goes by the mark alone, so lines whose tim_ccode is not 'C' are marked as well, though they
    // were not copied.
    db.exec(QStringLiteral("UPDATE data.time_sec SET tim_tsfd = 1 WHERE tim_tsfd = 0 AND _recno NOT IN "
                           "(SELECT rn FROM temp.inv_unfit WHERE kind = 'T')"));
    unfit_ += collectUnfit(db, 'X', ExpnSelect, ExpnFits);
    // The quantity, rate and charge type are not set, since an expense has none; these columns
    // keep whatever default the table gives them.
    db.exec(QStringLiteral("INSERT INTO data.inv_sec (dep_code, clt_code, prj_code, act_code, tim_actref, act_desc, "
                           "emp_code, tim_notes, emp_inits, emp_lname, proj_mgr, per_end, charge, wip_vat, wip_type, "
                           "wip_tagged, wip_chrgd) SELECT dep_code, clt_code, prj_code, act_code, tim_actref, "
                           "act_desc, emp_code, tim_notes, emp_inits, emp_lname, proj_mgr, per_end, charge, wip_vat, "
                           "'X', '', 0 FROM (%1) WHERE %2 ORDER BY rn")
                .arg(ExpnSelect, ExpnFits));
    db.exec(QStringLiteral("UPDATE data.expn_sec SET exp_tsfd = 1 WHERE exp_tsfd = 0 AND _recno NOT IN "
                           "(SELECT rn FROM temp.inv_unfit WHERE kind = 'X')"));
    // Pending lines from earlier openings: VAT still 0 worked out again, empty
    // descriptions from the activity, the project's manager.
    db.exec(QStringLiteral(
        "UPDATE data.inv_sec SET wip_vat = qv_round(charge * COALESCE((SELECT r FROM temp.inv_proj p WHERE "
        "p.clt_code = inv_sec.clt_code AND p.prj_code = inv_sec.prj_code), 0) / 100.0, 2) "
        "WHERE wip_chrgd = 0 AND wip_type = 'T' AND wip_vat = 0"));
    db.exec(QStringLiteral("UPDATE data.inv_sec SET act_desc = COALESCE((SELECT act_desc FROM temp.inv_act a WHERE "
                           "a.act_ref = inv_sec.tim_actref), '') WHERE wip_chrgd = 0 AND wip_type = 'T' AND "
                           "act_desc = ''"));
    // Follows a change of project manager made since the line was gathered. Only rows whose
    // manager differs are written, and a line whose project is not found gets an empty one.
    db.exec(QStringLiteral("UPDATE data.inv_sec SET proj_mgr = m.mgr FROM (SELECT s._recno AS rn, COALESCE(p.mgr, '') "
                           "AS mgr FROM data.inv_sec s LEFT JOIN temp.inv_proj p ON p.clt_code = s.clt_code AND "
                           "p.prj_code = s.prj_code WHERE s.wip_chrgd = 0) m WHERE inv_sec._recno = m.rn AND "
                           "inv_sec.proj_mgr <> m.mgr"));
    tx.commit();
}

void InvoicePrep::buildWorkTables() {
    Database& db = s_.db();
    TableDef def = db.tableDef(InvSec);
    const QString cols = def.fieldNames().join(QStringLiteral(", "));
    for (const auto& [name, type] : {std::pair{"inv_time", "T"}, std::pair{"inv_expn", "X"}}) {
        def.name = QLatin1String(name);
        db.createTable(Role::Temp, def, true);
        // The copies keep the _recno of inv_sec. Down_Load matches on it to write the tags back,
        // so it must not be renumbered.
        db.exec(QStringLiteral("INSERT INTO temp.%1 (_recno, %2) SELECT _recno, %2 FROM data.inv_sec WHERE "
                               "wip_type = ? AND wip_chrgd = 0 ORDER BY _recno")
                    .arg(QLatin1String(name), cols),
                {QLatin1String(type)});
        // Every pending line starts a run tagged, even one left untagged at the end of an earlier
        // run.
        db.exec(QStringLiteral("UPDATE temp.%1 SET wip_tagged = '+', wip_chrgd = 0").arg(QLatin1String(name)));
        db.exec(QStringLiteral("CREATE INDEX temp.%1_cp ON %1 (clt_code, prj_code)").arg(QLatin1String(name)));
    }
}

// Builds one header per client and project that has pending lines. Needs temp.inv_staff and
// temp.inv_proj from gather as well as the two line tables.
void InvoicePrep::buildCltList() {
    Database& db = s_.db();
    const TableDef def{QStringLiteral("clt_list"),
                       {{QStringLiteral("clt_code"), 'C', 5, 0},
                        {QStringLiteral("clt_name"), 'C', 40, 0},
                        {QStringLiteral("prj_code"), 'C', 6, 0},
                        {QStringLiteral("prj_desc"), 'C', 40, 0},
                        {QStringLiteral("grp_inv"), 'L', 1, 0},
                        {QStringLiteral("proj_mgr"), 'C', 10, 0},
                        {QStringLiteral("pm_name"), 'C', 40, 0},
                        {QStringLiteral("inotes"), 'C', 200, 0},
                        {QStringLiteral("po_num"), 'C', 20, 0},
                        {QStringLiteral("opchanged"), 'L', 1, 0},
                        {QStringLiteral("amt"), 'N', 10, 2},
                        {QStringLiteral("vat"), 'N', 10, 2}}};
    db.createTable(Role::Temp, def, true);
    WriteTransaction tx(db, Role::Temp);
    // Time and expenses are added together: charges of 300.00 and 100.00 with VAT of 60.00 and
    // 20.00 give amt 400.00 and vat 80.00. The inner joins leave out a pair whose client or
    // project is not on file, while a missing manager only empties pm_name. The final ORDER BY
    // sets the record order, on which firstOfClient and the copy in Down_Load rely.
    db.exec(QStringLiteral(
        "INSERT INTO temp.clt_list (clt_code, clt_name, prj_code, prj_desc, grp_inv, proj_mgr, pm_name, po_num, "
        "opchanged, amt, vat) "
        "SELECT k.clt_code, c.clt_name, k.prj_code, p.prj_desc, p.grp_inv, p.mgr, "
        " CASE WHEN m.emp_code IS NULL THEN '' WHEN trim(m.emp_inits) = '' THEN substr(m.emp_lname, 1, 40) "
        "  ELSE substr(trim(m.emp_inits) || ' ' || m.emp_lname, 1, 40) END, p.ponum, 0, "
        " qv_round(k.amt, 2), qv_round(k.vat, 2) "
        "FROM (SELECT clt_code, prj_code, SUM(charge) AS amt, SUM(wip_vat) AS vat FROM (SELECT clt_code, prj_code, "
        "  charge, wip_vat FROM temp.inv_time UNION ALL SELECT clt_code, prj_code, charge, wip_vat FROM temp.inv_expn) "
        "  GROUP BY clt_code, prj_code) k "
        "JOIN data.client c ON c._recno = (SELECT MIN(_recno) FROM data.client c2 WHERE c2.clt_code = k.clt_code) "
        "JOIN temp.inv_proj p ON p.clt_code = k.clt_code AND p.prj_code = k.prj_code "
        "LEFT JOIN temp.inv_staff m ON m.emp_code = p.mgr "
        "ORDER BY k.clt_code, c.clt_name, k.prj_code"));
    // NOTES for each header, over one pass of the time lines in table order
    QHash<QString, QString> notes;
    QSqlQuery q = db.exec(QStringLiteral("SELECT clt_code, prj_code, tim_notes FROM temp.inv_time WHERE tim_notes <> '' "
                                         "ORDER BY _recno"));
    while (q.next()) {
        // The zero character between the codes keeps pairs such as "AB" + "C" and "A" + "BC"
        // apart, and lets the key be split again below.
        QString& n = notes[q.value(0).toString() + QChar(0) + q.value(1).toString()];
        // Collecting stops once 200 characters are reached, so a long run of notes does not grow
        // without need. The last note added may overshoot: 190 characters plus a note of 30 make
        // 220, which is cut to the field's 200 below.
        if (n.size() < 200) n += q.value(2).toString().remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    }
    q.finish();
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        const QStringList key = it.key().split(QChar(0));
        QString text = it.value().left(200);
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
        db.exec(QStringLiteral("UPDATE temp.clt_list SET inotes = ? WHERE clt_code = ? AND prj_code = ?"),
                {text, key.at(0), key.at(1)});
    }
    tx.commit();
}

// Ties both line views to the current header and must be called after each move in clt_list.
// Without a current header the filter "0" matches no row, so the views are empty instead of
// showing all clients; the filter has to be cleared again before a scope is set.
void InvoicePrep::followCurrent() {
    Alias& clt = cltList();
    for (Alias* a : {&invTime(), &invExpn()}) {
        if (clt.eof()) {
            a->clearScope();
            a->setFilter(Predicate{QStringLiteral("0"), {}});
        } else {
            a->clearFilter();
            a->setScope({QStringLiteral("clt_code"), QStringLiteral("prj_code")},
                        {clt.value(QStringLiteral("clt_code")), clt.value(QStringLiteral("prj_code"))});
        }
        a->goTop();
    }
}

// The alias is tested first, so clt_list is not asked for its position before a run has opened it.
bool InvoicePrep::hasCurrent() { return s_.hasAlias(QStringLiteral("clt_list")) && !cltList().eof(); }

// Sums the lines of the current header in both tables, 0 without a header. It queries the tables
// directly, so the line views keep their position. The field name becomes part of the SQL text and
// must therefore be a column name from the code, not input. TOTAL gives 0 where SUM would give
// NULL for no rows.
double InvoicePrep::linesSum(const char* field, bool taggedOnly) {
    if (!hasCurrent()) return 0;
    const QVariantList k{cltList().value(QStringLiteral("clt_code")), cltList().value(QStringLiteral("prj_code"))};
    double total = 0;
    for (const char* table : {"inv_time", "inv_expn"})
        total += sum2(s_.db(),
                      QStringLiteral("SELECT TOTAL(%1) FROM temp.%2 WHERE clt_code=? AND prj_code=?%3")
                          .arg(QLatin1String(field), QLatin1String(table),
                               taggedOnly ? QStringLiteral(" AND wip_tagged='+'") : QString()),
                      k);
    return roundTo(total, 2);
}

// Counts tagged and untagged lines alike, unlike SuggestedValue, which counts the tagged ones
// only.
double InvoicePrep::Amount() { return linesSum("charge", false); }

double InvoicePrep::VAT() { return linesSum("wip_vat", false); }

// Returns the notes in full, where inotes in clt_list holds at most 200 characters.
QString InvoicePrep::NOTES() {
    if (!hasCurrent()) return {};
    QString out;
    QSqlQuery q = s_.db().exec(QStringLiteral("SELECT tim_notes FROM temp.inv_time WHERE clt_code=? AND prj_code=? "
                                              "ORDER BY _recno"),
                               {cltList().value(QStringLiteral("clt_code")), cltList().value(QStringLiteral("prj_code"))});
    while (q.next()) out += q.value(0).toString().remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    q.finish();
    return out;
}

// Stores the operator's figures in the current header and sets opchanged when either differs from
// the suggestion. With 400.00 suggested and 380.00 entered, the header keeps 380.00 from then on.
// The flag is not cleared here, even when the figures agree again.
void InvoicePrep::OpVals() {
    if (!hasCurrent()) return;
    Alias& clt = cltList();
    QVariantMap v{{QStringLiteral("amt"), OperatorAmt}, {QStringLiteral("vat"), OperatorVAT}};
    if (!same2(OperatorAmt, SuggestedValue) || !same2(OperatorVAT, SuggestedVat))
        v.insert(QStringLiteral("opchanged"), true);
    clt.replace(v);
}

// Refreshes the figures from the current header; without one, everything is emptied.
// SuggestedValue and SuggestedVat follow the tags. The operator's figures follow them too until
// opchanged is set: untagging a line of 100.00 takes both from 400.00 to 300.00, but a stored
// 380.00 stays.
void InvoicePrep::recalculate() {
    if (!hasCurrent()) {
        txtCltName.clear();
        txtProjName.clear();
        SuggestedValue = SuggestedVat = OperatorAmt = OperatorVAT = 0;
        if (s_.hasAlias(QStringLiteral("inv_time"))) {
            invTime().goTop();
            invExpn().goTop();
        }
        return;
    }
    Alias& clt = cltList();
    txtCltName = clt.text(QStringLiteral("clt_code")) + QLatin1Char(' ') + clt.text(QStringLiteral("clt_name"));
    txtProjName = clt.text(QStringLiteral("prj_code")) + QLatin1Char(' ') + clt.text(QStringLiteral("prj_desc"));
    SuggestedValue = linesSum("charge", true);
    SuggestedVat = linesSum("wip_vat", true);
    invTime().goTop();
    invExpn().goTop();
    if (!clt.value(QStringLiteral("opchanged")).toBool()) {
        OperatorAmt = SuggestedValue;
        OperatorVAT = SuggestedVat;
    } else {
        OperatorAmt = clt.value(QStringLiteral("amt")).toDouble();
        OperatorVAT = clt.value(QStringLiteral("vat")).toDouble();
    }
}

// The first line in the current view of inv_time decides for all: 'Daily' gives "Days", while
// other types, or no line at all, give "Hours".
QString InvoicePrep::quantityHeader() {
    if (!s_.hasAlias(QStringLiteral("inv_time"))) return QStringLiteral("Hours");
    const QList<Alias::ViewRow> first = invTime().peekRows(0, 1);
    if (!first.isEmpty()) {
        const int i = invTime().def().indexOf(QStringLiteral("tim_ctype"));
        if (first.front().values.value(i).toString().trimmed() == QLatin1String("Daily")) return QStringLiteral("Days");
    }
    return QStringLiteral("Hours");
}

// OpVals must come before the step, because it writes to the current row; after it, the figures
// would land in the next header. The views and sums are then brought to the new row.
void InvoicePrep::move(void (*step)(Alias&)) {
    if (!hasCurrent()) return;
    OpVals();
    step(cltList());
    followCurrent();
    recalculate();
}

void InvoicePrep::first() { move(navFirst); }
void InvoicePrep::prev() { move(navPrev); }
void InvoicePrep::next() { move(navNext); }
void InvoicePrep::last() { move(navLast); }

// Unlike move, this does not store the operator's figures, so a caller that wants them kept calls
// OpVals first. A record number of 0 or one not found leaves everything as it was.
void InvoicePrep::goTo(qint64 recno) {
    if (recno <= 0 || !cltList().go(recno)) return;
    followCurrent();
    recalculate();
}

// The lowest record number is the client's first project, because clt_list was filled in client
// and project order. Gives 0 without a current header, which goTo ignores.
qint64 InvoicePrep::firstOfClient() {
    if (!hasCurrent()) return 0;
    return s_.db()
        .scalar(QStringLiteral("SELECT MIN(_recno) FROM temp.clt_list WHERE clt_code = ?"),
                {cltList().value(QStringLiteral("clt_code"))})
        .toLongLong();
}

// Runs once per UpdateFiles. The flag is set before the work starts, so a second call does nothing
// even if the first one failed.
void InvoicePrep::Down_Load() {
    if (downloaded_ || !use_) return;
    downloaded_ = true;
    Ui& ui = s_.ui();
    Database& db = s_.db();
    ui.waitWindow(QStringLiteral("Updating invoice header list ...."));
    // Cleans up on success and on an exception alike. It is declared before the transaction and so
    // destroyed after it, which means the files are released only when the transaction has ended.
    struct Done {
        InvoicePrep& p;
        ~Done() {
            p.s_.ui().clearWait();
            for (const QString& t : {InvPri, InvSec})
                if (p.s_.hasAlias(t)) p.s_.closeAlias(t);
            // An exception leaving a destructor would end the program, so a StoreError on release
            // is dropped here.
            try {
                p.use_->release();
            } catch (const StoreError&) {
            }
            p.use_.reset();
        }
    } done{*this};
    WriteTransaction tx(db);
    use_->check();
    // Only changed tags are written for time lines. Expense lines, in the next statement, also
    // carry back their description, period and VAT from the work copy.
    db.exec(QStringLiteral("UPDATE data.inv_sec SET wip_tagged = w.wip_tagged FROM temp.inv_time w "
                           "WHERE inv_sec._recno = w._recno AND inv_sec.wip_tagged <> w.wip_tagged"));
    db.exec(QStringLiteral("UPDATE data.inv_sec SET wip_tagged = w.wip_tagged, act_desc = w.act_desc, "
                           "per_end = w.per_end, wip_vat = w.wip_vat FROM temp.inv_expn w WHERE inv_sec._recno = "
                           "w._recno"));
    // Headers still without an invoice date give way to this run's list. If they stayed, each run
    // would add the same client and project again.
    db.exec(QStringLiteral("DELETE FROM data.inv_pri WHERE invdat = ''"));
    // The amounts are those held in clt_list: the operator's figures where OpVals stored them,
    // otherwise the sum of all lines.
    db.exec(QStringLiteral("INSERT INTO data.inv_pri (clt_code, clt_name, prj_code, prj_desc, grp_inv, proj_mgr, "
                           "pm_name, amt, vat) SELECT clt_code, clt_name, prj_code, prj_desc, grp_inv, proj_mgr, "
                           "pm_name, amt, vat FROM temp.clt_list ORDER BY _recno"));
    tx.commit();
}

// Describes the lines refused by the latest gather, one per row, or returns an empty string. As
// their sheets stay unmarked, the same lines are tried and reported again at the next run until
// their values fit.
QString InvoicePrep::unfitMessage() const {
    if (unfit_.isEmpty()) return {};
    QStringList lines{QStringLiteral("These lines were not taken for invoicing because a value is too large for an "
                                     "invoice line. Split each on its sheet, then open Manage Invoices again:")};
    for (const UnfitLine& u : unfit_)
        lines << QStringLiteral("%1 %2, period %3, %4 %5: %6 %7")
                     .arg(u.kind == 'T' ? QStringLiteral("Timesheet of") : QStringLiteral("Expense sheet of"),
                          u.emp_code, formatDate(u.period, s_.dates), u.clt_code, u.prj_code, u.field,
                          QString::number(u.value, 'f', 2));
    return lines.join(QLatin1Char('\n'));
}

} // namespace qv
