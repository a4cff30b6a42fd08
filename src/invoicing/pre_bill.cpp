/*
 * Gathers rows with SQL and prints them through a report layout, for two reports. Both follow the
 * same path: a function fixes the field names, another runs a query whose columns come in that
 * same order, and print puts the two together and sends them to the renderer. The pre-billing rows
 * come from the session's temp tables inv_time, inv_expn and clt_list, so a preparation run must
 * have built these first. The invoice list reads only the stored headers.
 */
#include "invoicing/pre_bill.h"

#include "data/opendata.h"
#include "invoicing/invfiles.h"
#include "invoicing/invoices.h"
#include "platform/expr/reportevaluator.h"
#include "platform/report/output.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"
#include "platform/session.h"

namespace qv {

namespace {

// Reads the first columns of each result row by position. The positions in dateColumns hold ISO
// text and become QDate values; empty text becomes an invalid date, not an error.
QList<QVariantList> rowsOf(Database& db, const QString& sql, const QVariantList& params, int columns,
                           const QList<int>& dateColumns) {
    QList<QVariantList> rows;
    QSqlQuery q = db.exec(sql, params);
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < columns; ++i)
            r << (dateColumns.contains(i) ? QVariant(QDate::fromString(q.value(i).toString(), Qt::ISODate))
                                          : q.value(i));
        rows << r;
    }
    q.finish();
    return rows;
}

// Returns without printing when the layout cannot be loaded or one of its expressions fails. Each
// data row must hold its values in the order of fields, because the two are paired by position.
void print(Session& s, const ReportLayout& built, const QStringList& fields, const QList<QVariantList>& data) {
    ReportLayout layout;
    if (!loadInvoiceLayout(s, built, layout) || !layoutRuns(s, layout, fields)) return;
    MemoryRowSource rows(fields, data);
    ExprReportEvaluator evaluator;
    evaluator.setDateSettings(s.dates);
    ReportRenderer renderer(layout, rows, evaluator);
    renderer.setDateSettings(s.dates);
    renderer.setPictureFolder(s.programFolder);
    printReport(s.ui(), renderer, layout.name);
}

} // namespace

QStringList preBillFields() {
    return {QStringLiteral("proj_mgr"),  QStringLiteral("pm_name"),   QStringLiteral("clt_code"),
            QStringLiteral("prj_code"),  QStringLiteral("wip_type"),  QStringLiteral("emp_code"),
            QStringLiteral("per_end"),   QStringLiteral("emp_inits"), QStringLiteral("emp_lname"),
            QStringLiteral("act_code"),  QStringLiteral("act_desc"),  QStringLiteral("tim_tot"),
            QStringLiteral("charge"),    QStringLiteral("wip_vat"),   QStringLiteral("wip_tagged"),
            QStringLiteral("client.clt_name"), QStringLiteral("project.prj_desc")};
}

// Any value of which other than "One" takes the whole run. The client is read from the current
// clt_list row, so all projects of that client are reported, not only the current one.
QList<QVariantList> preBillRows(Session& s, const QString& which) {
    Database& db = s.db();
    TableDef def = db.tableDef(QStringLiteral("inv_time"));
    const QString cols = def.fieldNames().join(QStringLiteral(", "));
    const bool one = which == QLatin1String("One");
    QString client;
    if (one && s.hasAlias(QStringLiteral("clt_list"))) client = s.alias(QStringLiteral("clt_list")).text(QStringLiteral("clt_code"));
    for (const char* name : {"pre_bill", "pre_expn"}) {
        // One definition serves both tables, which lets the expenses be appended to the time lines
        // below with the same column list.
        def.name = QLatin1String(name);
        db.createTable(Role::Temp, def, true);
    }
    {
        WriteTransaction tx(db, Role::Temp);
        const QString where = one ? QStringLiteral(" WHERE clt_code = ?") : QString();
        const QVariantList p = one ? QVariantList{client} : QVariantList{};
        db.exec(QStringLiteral("INSERT INTO temp.pre_bill (%1) SELECT %1 FROM temp.inv_time%2 ORDER BY _recno").arg(cols, where), p);
        db.exec(QStringLiteral("INSERT INTO temp.pre_expn (%1) SELECT %1 FROM temp.inv_expn%2 ORDER BY _recno").arg(cols, where), p);
        // Time lines are already in pre_bill, so the expenses follow them; _recno then settles the
        // order of lines that tie on the sort fields.
        db.exec(QStringLiteral("INSERT INTO temp.pre_bill (%1) SELECT %1 FROM temp.pre_expn ORDER BY _recno").arg(cols));
        tx.commit();
    }
    // The names are looked up by subqueries with LIMIT 1 instead of joins, so a client or project
    // stored twice cannot double a line, and one not found gives an empty name. The 17 columns
    // must stay in the order of preBillFields; position 6 is per_end.
    return rowsOf(db,
                  QStringLiteral(
                      "SELECT l.proj_mgr, COALESCE((SELECT c.pm_name FROM temp.clt_list c WHERE c.proj_mgr = "
                      "l.proj_mgr ORDER BY c._recno LIMIT 1), ''), l.clt_code, l.prj_code, l.wip_type, l.emp_code, "
                      "l.per_end, l.emp_inits, l.emp_lname, l.act_code, l.act_desc, l.tim_tot, l.charge, l.wip_vat, "
                      "l.wip_tagged, COALESCE((SELECT clt_name FROM data.client k WHERE k.clt_code = l.clt_code "
                      "ORDER BY k._recno LIMIT 1), ''), COALESCE((SELECT prj_desc FROM data.project p WHERE "
                      "p.clt_code = l.clt_code AND p.prj_code = l.prj_code ORDER BY p._recno LIMIT 1), '') "
                      "FROM temp.pre_bill l ORDER BY l.proj_mgr, l.clt_code, l.prj_code, l.wip_type, l.emp_code, "
                      "l.per_end, l._recno"),
                  {}, 17, {6});
}

void pre_bill(Session& s, const QString& which) {
    print(s, preBillLayout(), preBillFields(), preBillRows(s, which));
}

QStringList invListFields() {
    return {QStringLiteral("invref"),   QStringLiteral("invdat"),    QStringLiteral("clt_code"),
            QStringLiteral("clt_name"), QStringLiteral("prj_code"),  QStringLiteral("prj_desc"),
            QStringLiteral("amt"),      QStringLiteral("vat"),       QStringLiteral("invcd_amt"),
            QStringLiteral("invpaid")};
}

QList<QVariantList> invListRows(Session& s) {
    // The dates are sorted as ISO text, which puts them in calendar order. Positions 1 and 9,
    // invdat and invpaid, are converted afterwards.
    return rowsOf(s.db(),
                  QStringLiteral("SELECT invref, invdat, clt_code, clt_name, prj_code, prj_desc, amt, vat, invcd_amt, "
                                 "invpaid FROM data.inv_pri WHERE invref > 0 ORDER BY clt_code, prj_code, invdat, _recno"),
                  {}, 10, {1, 9});
}

void inv_list(Session& s) {
    // Only an alias opened here is closed again, so a caller already working with the invoice
    // headers keeps its own.
    const bool wasOpen = s.hasAlias(InvPri);
    OpenFile(s, InvPri);
    print(s, invListLayout(), invListFields(), invListRows(s));
    if (!wasOpen) s.closeAlias(InvPri);
}

} // namespace qv
