/*
 * Gives invoices their numbers and prints them, and also holds the built-in layouts of the
 * invoice, the pre-billing report and the invoice list. The entry point invoices first loads the
 * layout and tries it on a dummy row, then lets numberInvoices commit the numbers, then has
 * invoiceRows gather the data and renders it. The trial comes first because a number, once
 * committed, is not taken back. invoiceRowFields and invoiceRows form a pair, names in one and
 * values in the other, matched by position.
 */
#include "invoicing/invoices.h"

#include "invoicing/invfiles.h"
#include "platform/expr/reportevaluator.h"
#include "platform/report/layoutfile.h"
#include "platform/report/output.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"
#include "platform/session.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>

namespace qv {

namespace {

constexpr qint64 MaxInvoiceNumber = 999999;   // invref N(6,0)

QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

// Puts the number and date on the tagged lines of one client and project. The test wip_invref = 0
// keeps lines of earlier invoices on their own number, and untagged lines stay free for a later
// one.
void stamp(Database& db, const QString& clt, const QString& prj, qint64 n, const QString& today) {
    db.exec(QStringLiteral("UPDATE data.inv_sec SET wip_invdat = ?, wip_invref = ?, wip_chrgd = 1 WHERE clt_code = ? "
                           "AND prj_code = ? AND wip_tagged <> '' AND wip_invref = 0"),
            {today, n, clt, prj});
}

// n is the last number used and the result is the next one: 999998 gives 999999, while 999999
// throws. The throw happens before numberInvoices commits, so headers already numbered in the same
// run are rolled back too.
qint64 checkedNext(qint64 n) {
    if (n + 1 > MaxInvoiceNumber)
        throw StoreError(err::ValueTooWide, QStringLiteral("The next invoice number, %1, does not fit the invoice "
                                                           "number's six digits. Nothing has been numbered.")
                                                .arg(n + 1));
    return n + 1;
}

} // namespace

// Returns the numbers to print, or an empty list when there is nothing to do. A run over all
// headers numbers the open ones in order; a run for one header numbers it if it has none and
// otherwise hands back the number it has. The header, its lines and the counter are written
// together, so a failure cannot leave a used number uncounted.
QList<qint64> numberInvoices(Session& s, InvoiceWhich which, qint64 headerRecno) {
    Database& db = s.db();
    const QString today = iso(s.today());
    QList<qint64> numbers;
    // the counter in program.db and the invoice files in one transaction: both gates
    WriteTransaction data(db, Role::Data);
    WriteTransaction program(db, Role::Program);
    QSqlQuery cfgq = db.exec(QStringLiteral("SELECT _recno, cfg_invs, cfg_invl FROM main.config ORDER BY _recno LIMIT 1"));
    if (!cfgq.next()) throw StoreError(err::FileDoesNotExist, QStringLiteral("The file CONFIG.DBF was not located"));
    const qint64 cfgRecno = cfgq.value(0).toLongLong();
    qint64 invs = cfgq.value(1).toLongLong(), invl = cfgq.value(2).toLongLong();
    // The values are copied out and the query closed before the same table is updated further
    // down.
    cfgq.finish();
    // invl is the last number used and invs the start. With both at 0, invs becomes 1 and invl
    // stays 0, so the first invoice is number 1. With invl at 0 and invs at 500, invl becomes 500
    // and the first invoice is 501. Once invl is above 0 nothing changes here.
    auto settleStart = [&] {
        if (invl == 0) {
            if (invs == 0) invs = 1;
            else invl = invs;
        }
    };
    if (which == InvoiceWhich::All) {
        // With no undated header that has an amount, the run ends before anything is written and
        // the counter stays as it is.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM data.inv_pri WHERE invdat = '' AND amt <> 0")).toLongLong() == 0)
            return {};
        settleStart();
        qint64 n = invl;
        // The numbering below compares each header with the one before it, so headers of one
        // client, and within it of one project, must stand next to each other.
        QSqlQuery q = db.exec(QStringLiteral("SELECT _recno, clt_code, prj_code, grp_inv FROM data.inv_pri WHERE "
                                             "chrgd = 0 AND amt <> 0 ORDER BY clt_code, prj_code, invdat, _recno"));
        struct H {
            qint64 recno;
            QString clt, prj;
            bool grp;
        };
        // The whole list is read before the first update, because the loop changes the rows this
        // query selects from.
        QList<H> heads;
        while (q.next())
            heads.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toBool()});
        q.finish();
        for (int i = 0; i < heads.size(); ++i) {
            const H& h = heads.at(i);
            // A header takes a new number when the client changes, or when the project changes and
            // the header is not grouped. With 41 as the last number, client A project P1 gets 42,
            // a grouped A P2 also gets 42, and B P1 gets 43. The flag that counts is that of the
            // later header. Two headers of the same client and project share a number whatever
            // their flag.
            const bool fresh = i == 0 || h.clt != heads.at(i - 1).clt || (h.prj != heads.at(i - 1).prj && !h.grp);
            if (fresh) n = checkedNext(n);
            db.exec(QStringLiteral("UPDATE data.inv_pri SET invdat = ?, invref = ? WHERE _recno = ?"), {today, n, h.recno});
            stamp(db, h.clt, h.prj, n, today);
        }
        db.exec(QStringLiteral("UPDATE data.inv_pri SET chrgd = 1 WHERE chrgd = 0"));
        // n has moved on by the count of new numbers, not of headers, and is saved as the last one
        // used.
        invl = n;
        db.exec(QStringLiteral("UPDATE main.config SET cfg_invs = ?, cfg_invl = ? WHERE _recno = ?"), {invs, invl, cfgRecno});
        // The list covers every number dated today, not just those given in this run: with 42 and
        // 43 raised earlier in the day and 44 now, it holds all three. UNION drops the duplicates
        // between headers and lines.
        QSqlQuery days = db.exec(QStringLiteral("SELECT invref FROM data.inv_pri WHERE invdat = ? AND invref > 0 UNION "
                                                "SELECT wip_invref FROM data.inv_sec WHERE wip_invdat = ? AND "
                                                "wip_invref > 0 ORDER BY 1"),
                                 {today, today});
        while (days.next()) numbers << days.value(0).toLongLong();
        days.finish();
    } else {
        QSqlQuery q = db.exec(QStringLiteral("SELECT invref, clt_code, prj_code FROM data.inv_pri WHERE _recno = ?"),
                              {headerRecno});
        // The header may have gone since the screen read it; the empty list then ends the run with
        // nothing written.
        if (!q.next()) return {};
        qint64 n = q.value(0).toLongLong();
        const QString clt = q.value(1).toString(), prj = q.value(2).toString();
        q.finish();
        // A header that already has a number skips this block and keeps its number, date and
        // counter, which is how an invoice is printed again. A new one gets a number of its own
        // here; grp_inv is not looked at.
        if (n == 0) {
            settleStart();
            n = checkedNext(invl);
            db.exec(QStringLiteral("UPDATE data.inv_pri SET invdat = ?, invref = ?, chrgd = 1 WHERE _recno = ?"),
                    {today, n, headerRecno});
            stamp(db, clt, prj, n, today);
            invl = n;
            db.exec(QStringLiteral("UPDATE main.config SET cfg_invs = ?, cfg_invl = ? WHERE _recno = ?"),
                    {invs, invl, cfgRecno});
        }
        numbers << n;
    }
    // The transactions are committed in the reverse of the order they were opened in; the returns
    // above skip both commits.
    program.commit();
    data.commit();
    // The counter was changed by SQL and not through the alias, so an open config alias is told to
    // read its row again.
    if (s.hasAlias(QStringLiteral("config"))) s.alias(QStringLiteral("config")).refresh();
    return numbers;
}

// The names under which the layout's expressions find the values. The 33 names stand in the order
// in which invoiceRows fills a row: 5 for the invoice, 10 for the line, 2 for notes and project, 6
// for the client, 7 for the company and 3 totals. A field added here needs its value at the same
// place there.
QStringList invoiceRowFields() {
    return {QStringLiteral("invref"),          QStringLiteral("invdat"),          QStringLiteral("hasline"),
            QStringLiteral("clt_code"),        QStringLiteral("prj_code"),        QStringLiteral("wip_type"),
            QStringLiteral("per_end"),         QStringLiteral("emp_code"),        QStringLiteral("emp_inits"),
            QStringLiteral("emp_lname"),       QStringLiteral("act_code"),        QStringLiteral("act_desc"),
            QStringLiteral("tim_tot"),         QStringLiteral("charge"),          QStringLiteral("wip_vat"),
            QStringLiteral("inv_pri.inv_notes"), QStringLiteral("project.prj_desc"), QStringLiteral("client.clt_name"),
            QStringLiteral("client.clt_adl1"), QStringLiteral("client.clt_adl2"), QStringLiteral("client.clt_town"),
            QStringLiteral("client.clt_cnty"), QStringLiteral("client.clt_pcod"), QStringLiteral("config.cfg_name"),
            QStringLiteral("config.cfg_adl1"), QStringLiteral("config.cfg_adl2"), QStringLiteral("config.cfg_town"),
            QStringLiteral("config.cfg_pcod"), QStringLiteral("config.vat_reg"), QStringLiteral("config.inv_terms"),
            QStringLiteral("tot_amt"),         QStringLiteral("tot_vat"),         QStringLiteral("tot_gross")};
}

// Gives one flat row for each invoice line, with the header, client, company and totals repeated
// on it, so that the report's group bands can read them from whichever row is current. Rows come
// out by number, then client and project, which keeps the report's groups together.
QList<QVariantList> invoiceRows(Session& s, const QList<qint64>& numbers, bool todayOnly) {
    Database& db = s.db();
    QList<QVariantList> rows;
    QVariantList company;
    {
        QSqlQuery c = db.exec(QStringLiteral("SELECT cfg_name, cfg_adl1, cfg_adl2, cfg_town, cfg_pcod, vat_reg, inv_terms "
                                             "FROM main.config ORDER BY _recno LIMIT 1"));
        // Without a config row, seven empty texts keep the later values of each row in their
        // places.
        if (c.next())
            for (int i = 0; i < 7; ++i) company << c.value(i);
        else
            for (int i = 0; i < 7; ++i) company << QString();
    }
    const QString today = iso(s.today());
    // Dates are stored as ISO text; an empty text turns into a null date.
    auto date = [](const QVariant& v) { return QVariant(QDate::fromString(v.toString(), Qt::ISODate)); };
    for (qint64 n : numbers) {
        struct Head {
            QString clt, prj, notes, prjDesc;
            QVariantList client;
        };
        QList<Head> heads;
        double amt = 0, vat = 0;
        QVariant invdat;
        // The project name comes from the project table, or from the copy on the header when no
        // project matches. The client is joined through the lowest _recno for its code, so a code
        // that occurs twice does not double the header and its amounts.
        QSqlQuery h = db.exec(
            QStringLiteral("SELECT h.clt_code, h.prj_code, h.inv_notes, h.amt, h.vat, h.invdat, "
                           "COALESCE((SELECT prj_desc FROM data.project p WHERE p.clt_code = h.clt_code AND "
                           "p.prj_code = h.prj_code ORDER BY _recno LIMIT 1), h.prj_desc), "
                           "c.clt_name, c.clt_adl1, c.clt_adl2, c.clt_town, c.clt_cnty, c.clt_pcod "
                           "FROM data.inv_pri h LEFT JOIN data.client c ON c._recno = (SELECT MIN(_recno) FROM "
                           "data.client c2 WHERE c2.clt_code = h.clt_code) WHERE h.invref = ? "
                           "ORDER BY h.clt_code, h.prj_code, h._recno"),
            {n});
        while (h.next()) {
            Head hd{h.value(0).toString(), h.value(1).toString(), h.value(2).toString(), h.value(6).toString(), {}};
            // Columns 7 to 12 are null when the LEFT JOIN finds no client; they become empty
            // texts, which the layout can trim and join.
            for (int i = 7; i < 13; ++i) hd.client << (h.value(i).isNull() ? QVariant(QString()) : h.value(i));
            // The totals come from the headers and not from the lines, added up over the headers
            // that share this number. Headers of 100.00 and 50.00 under number 42 print 150.00 as
            // the total on both projects' rows.
            amt += h.value(3).toDouble();
            vat += h.value(4).toDouble();
            invdat = date(h.value(5));
            heads << hd;
        }
        h.finish();
        // Rounded after adding, to remove the small remainders that sums of doubles leave.
        amt = roundTo(amt, 2);
        vat = roundTo(vat, 2);
        for (const Head& hd : heads) {
            // The extra condition and the fourth bound value depend on the same flag and must
            // change together. The client and project in the WHERE give each header its own lines
            // when several share a number.
            QSqlQuery l = db.exec(QStringLiteral("SELECT wip_type, per_end, emp_code, emp_inits, emp_lname, act_code, "
                                                 "act_desc, tim_tot, charge, wip_vat FROM data.inv_sec WHERE "
                                                 "wip_invref = ? AND clt_code = ? AND prj_code = ?%1 ORDER BY "
                                                 "wip_type, emp_code, act_code, _recno")
                                      .arg(todayOnly ? QStringLiteral(" AND wip_invdat = ?") : QString()),
                                  todayOnly ? QVariantList{n, hd.clt, hd.prj, today} : QVariantList{n, hd.clt, hd.prj});
            bool any = false;
            // Both kinds of row are built here, so a placeholder has the same width as a line.
            // values must hold ten entries, from wip_type to wip_vat.
            auto row = [&](bool line, const QVariantList& values) {
                QVariantList r{n, invdat, line, hd.clt, hd.prj};
                r << values;
                r << hd.notes << hd.prjDesc << hd.client << company << amt << vat << roundTo(amt + vat, 2);
                rows << r;
            };
            while (l.next()) {
                any = true;
                row(true, {l.value(0), date(l.value(1)), l.value(2), l.value(3), l.value(4), l.value(5), l.value(6),
                           l.value(7).toDouble(), l.value(8).toDouble(), l.value(9).toDouble()});
            }
            l.finish();
            if (!any)   // a header whose total was typed over untagged lines still prints
                row(false, {QString(), QVariant(QDate()), QString(), QString(), QString(), QString(), QString(), 0.0,
                            0.0, 0.0});
        }
    }
    return rows;
}

// Group 0 is the invoice number, with the company, client and column headings above and the totals
// below; group 1 is the project within it, with its notes beneath the lines. The totals are plain
// fields, since invoiceRows repeats them on each row. The hasline condition drops the detail band
// for a placeholder row while the group bands around it still print. The quantity is taken as 0
// for lines that are not of type T, and the @Z picture leaves a zero blank.
ReportLayout invoices3Layout() {
    const QString money = QStringLiteral("99,999,999.99");
    return LayoutBuilder(QStringLiteral("invoices3"), QStringLiteral("inv_sec"))
        .page(QPageSize::A4)
        .group(QStringLiteral("invref"), true)
        .group(QStringLiteral("prj_code"))
        .band(BandKind::GroupHeader, 190, 0)
        .field(QStringLiteral("config.cfg_name"), {0, 0, 300, 18}).bold()
        .field(QStringLiteral("config.cfg_adl1"), {0, 20, 300, 14})
        .field(QStringLiteral("config.cfg_adl2"), {0, 34, 300, 14})
        .field(QStringLiteral("ALLTRIM(config.cfg_town) + ' ' + ALLTRIM(config.cfg_pcod)"), {0, 48, 300, 14})
        .field(QStringLiteral("'VAT registration ' + ALLTRIM(config.vat_reg)"), {0, 62, 300, 14})
        .text(QStringLiteral("INVOICE"), {360, 0, 160, 18}).bold()
        .text(QStringLiteral("Number"), {360, 24, 70, 14})
        .field(QStringLiteral("invref"), {430, 24, 90, 14})
        .text(QStringLiteral("Date"), {360, 38, 70, 14})
        .field(QStringLiteral("invdat"), {430, 38, 90, 14})
        .field(QStringLiteral("client.clt_name"), {0, 92, 300, 14}).bold()
        .field(QStringLiteral("client.clt_adl1"), {0, 106, 300, 14})
        .field(QStringLiteral("client.clt_adl2"), {0, 120, 300, 14})
        .field(QStringLiteral("ALLTRIM(client.clt_town) + ' ' + ALLTRIM(client.clt_pcod)"), {0, 134, 300, 14})
        .text(QStringLiteral("Period"), {0, 172, 60, 14}).bold()
        .text(QStringLiteral("Employee"), {62, 172, 110, 14}).bold()
        .text(QStringLiteral("Description"), {174, 172, 170, 14}).bold()
        .text(QStringLiteral("Quantity"), {346, 172, 56, 14}).bold().align(TextAlign::Right)
        .text(QStringLiteral("Charge"), {404, 172, 60, 14}).bold().align(TextAlign::Right)
        .text(QStringLiteral("VAT"), {466, 172, 56, 14}).bold().align(TextAlign::Right)
        .line({0, 188, 522, 0})
        .band(BandKind::GroupHeader, 18, 1)
        .field(QStringLiteral("ALLTRIM(prj_code) + ' ' + project.prj_desc"), {0, 2, 400, 14}).bold()
        .band(BandKind::Detail, 14)
        .bandPrintWhen(QStringLiteral("hasline"))
        .field(QStringLiteral("per_end"), {0, 0, 60, 14})
        .field(QStringLiteral("ALLTRIM(emp_inits) + ' ' + emp_lname"), {62, 0, 110, 14})
        .field(QStringLiteral("act_desc"), {174, 0, 170, 14})
        .field(QStringLiteral("IIF(wip_type = 'T', tim_tot, 0)"), {346, 0, 56, 14}, QStringLiteral("@Z 9,999.99")).align(TextAlign::Right)
        .field(QStringLiteral("charge"), {404, 0, 60, 14}, money).align(TextAlign::Right)
        .field(QStringLiteral("wip_vat"), {466, 0, 56, 14}, money).align(TextAlign::Right)
        .band(BandKind::GroupFooter, 18, 1)
        .field(QStringLiteral("inv_pri.inv_notes"), {0, 2, 522, 14}).stretch()
        .band(BandKind::GroupFooter, 70, 0)
        .line({300, 4, 222, 0})
        .text(QStringLiteral("Total"), {300, 8, 100, 14})
        .field(QStringLiteral("tot_amt"), {430, 8, 92, 14}, money).align(TextAlign::Right)
        .text(QStringLiteral("VAT"), {300, 22, 100, 14})
        .field(QStringLiteral("tot_vat"), {430, 22, 92, 14}, money).align(TextAlign::Right)
        .text(QStringLiteral("Amount due"), {300, 36, 100, 14}).bold()
        .field(QStringLiteral("tot_gross"), {430, 36, 92, 14}, money).bold().align(TextAlign::Right)
        .field(QStringLiteral("config.inv_terms"), {0, 54, 522, 14})
        .build();
}

// Reads the layout from the program folder and writes the built-in one there first if the file is
// absent. An existing file is not overwritten, so changes made to it hold, and a change to the
// built-in layout has no effect where a file is already present. On failure the message is shown
// here and the caller just stops.
bool loadInvoiceLayout(Session& s, const ReportLayout& built, ReportLayout& out) {
    try {
        if (!LayoutFile::exists(s.programFolder, built.name)) LayoutFile::save(s.programFolder, built);
        // Loaded even when it was saved a moment ago, so the layout used is the one on disk in
        // either case.
        out = LayoutFile::load(s.programFolder, built.name);
        return true;
    } catch (const StoreError& e) {
        s.ui().messageBox(QStringLiteral("The report layout %1 cannot be used: %2").arg(built.name, e.text()),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error Message"));
        return false;
    }
}

// Lays the report out on an image with one made-up row, to bring out an expression that cannot be
// evaluated before invoices uses up any number. Nothing is printed or stored.
bool layoutRuns(Session& s, const ReportLayout& layout, const QStringList& fields) {
    // one row of empty values: numbers 0, dates empty, texts blank, and the flag rows true
    QVariantList empty;
    // The type is chosen from the field's name, so that arithmetic, date and text expressions each
    // meet a value they can work on. A new numeric or date field that fits none of these tests is
    // tried as a text. hasline is true so that the detail band is laid out and its expressions are
    // tried as well.
    for (const QString& f : fields) {
        if (f == QLatin1String("hasline")) empty << true;
        else if (f.endsWith(QLatin1String("dat")) || f == QLatin1String("per_end")) empty << QVariant(QDate());
        else if (f == QLatin1String("invref") || f.startsWith(QLatin1String("tot_")) || f == QLatin1String("tim_tot") ||
                 f == QLatin1String("charge") || f == QLatin1String("wip_vat") || f == QLatin1String("amt") ||
                 f == QLatin1String("vat"))
            empty << 0.0;
        else
            empty << QString();
    }
    MemoryRowSource rows(fields, {empty});
    ExprReportEvaluator evaluator;
    evaluator.setDateSettings(s.dates);
    ReportRenderer renderer(layout, rows, evaluator);
    renderer.setDateSettings(s.dates);
    renderer.setPictureFolder(s.programFolder);
    // The image only serves as a surface to paginate for, and goes when the function returns.
    QImage page(600, 850, QImage::Format_RGB32);
    try {
        renderer.paginate(page);
        return true;
    } catch (const ReportError& e) {
        s.ui().messageBox(QStringLiteral("The report layout %1 cannot be printed: %2").arg(layout.name, e.text()),
                          Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error Message"));
        return false;
    }
}

// The order of the steps is what protects the numbers: layout loaded, layout tried, numbers
// committed, rows read, report rendered. If the output fails after that, the invoices keep their
// numbers and can be printed again one at a time from the header.
void invoices(Session& s, InvoiceWhich which, InvoiceWhere where) {
    Alias& pri = s.alias(InvPri);
    const qint64 current = pri.recno();
    // A run for one header needs a current record, while a run over all headers does not.
    if (which == InvoiceWhich::One && current == 0) return;
    ReportLayout layout;
    const QStringList fields = invoiceRowFields();
    if (!loadInvoiceLayout(s, invoices3Layout(), layout) || !layoutRuns(s, layout, fields)) return;
    QList<qint64> numbers;
    try {
        numbers = numberInvoices(s, which, current);
    } catch (const StoreError& e) {
        // numberInvoices left its transactions uncommitted when it threw, so the files and the
        // counter are as they were.
        s.ui().messageBox(e.text(), Buttons::Ok, Icon::Stop, Button::Ok, QStringLiteral("Quorvella Error Message"));
        return;
    }
    // Goes back to the header that was current before the numbering; InvPrntForm::reload starts
    // from that position.
    if (current > 0) pri.go(current);
    if (numbers.isEmpty()) return;
    // A run over all headers takes lines dated today, matching the list of numbers it got. A run
    // for one header takes its lines whatever their date, because an invoice printed again may
    // have been raised on an earlier day.
    MemoryRowSource rows(fields, invoiceRows(s, numbers, which == InvoiceWhich::All));
    ExprReportEvaluator evaluator;
    evaluator.setDateSettings(s.dates);
    ReportRenderer renderer(layout, rows, evaluator);
    renderer.setDateSettings(s.dates);
    renderer.setPictureFolder(s.programFolder);
    if (where == InvoiceWhere::Printer) {
        printReport(s.ui(), renderer, layout.name);
    } else {
        // Without printing, the report is still rendered in full, into a scratch file that is then
        // removed. The numbers were committed before this point and do not depend on it.
        const QString scratch = QDir(s.programFolder).filePath(QStringLiteral("tmp_Invprt"));
        printToScratch(renderer, scratch);
        QFile::remove(scratch);
    }
}

} // namespace qv

namespace qv {

// Expects rows ordered by manager, then client and project, since a group starts anew whenever its
// value changes. The second group joins both codes, so the same project code under two clients
// makes two groups. mgr_chg and mgr_vat add up the lines and start again with group 0, which gives
// each manager a total. The headings in the page header and the fields in the detail band share
// their left edges and widths, so a column must be moved in both.
ReportLayout preBillLayout() {
    const QString money = QStringLiteral("99,999,999.99");
    return LayoutBuilder(QStringLiteral("pre_bill"), QStringLiteral("pre_bill"))
        .page(QPageSize::A4, QPageLayout::Landscape)
        .variable(QStringLiteral("mgr_chg"), QStringLiteral("charge"), CalcKind::Sum, ResetAt::Group, 0)
        .variable(QStringLiteral("mgr_vat"), QStringLiteral("wip_vat"), CalcKind::Sum, ResetAt::Group, 0)
        .group(QStringLiteral("proj_mgr"))
        .group(QStringLiteral("clt_code + prj_code"))
        .band(BandKind::PageHeader, 40)
        .text(QStringLiteral("Pre-billing report"), {0, 0, 300, 18}).bold()
        .field(QStringLiteral("DATE()"), {680, 0, 90, 14})
        .text(QStringLiteral("Tag"), {0, 24, 24, 14}).bold()
        .text(QStringLiteral("Period"), {26, 24, 60, 14}).bold()
        .text(QStringLiteral("Employee"), {88, 24, 130, 14}).bold()
        .text(QStringLiteral("Code"), {220, 24, 40, 14}).bold()
        .text(QStringLiteral("Description"), {262, 24, 220, 14}).bold()
        .text(QStringLiteral("Quantity"), {484, 24, 60, 14}).bold().align(TextAlign::Right)
        .text(QStringLiteral("Charge"), {546, 24, 100, 14}).bold().align(TextAlign::Right)
        .text(QStringLiteral("VAT"), {648, 24, 100, 14}).bold().align(TextAlign::Right)
        .line({0, 38, 770, 0})
        .band(BandKind::GroupHeader, 20, 0)
        .field(QStringLiteral("'Manager: ' + IIF(EMPTY(pm_name), '(none)', pm_name)"), {0, 4, 400, 14}).bold()
        .band(BandKind::GroupHeader, 16, 1)
        .field(QStringLiteral("ALLTRIM(clt_code) + ' ' + client.clt_name + ' / ' + ALLTRIM(prj_code) + ' ' + "
                              "project.prj_desc"),
               {10, 2, 600, 14})
        .band(BandKind::Detail, 14)
        .field(QStringLiteral("wip_tagged"), {0, 0, 24, 14})
        .field(QStringLiteral("per_end"), {26, 0, 60, 14})
        .field(QStringLiteral("ALLTRIM(emp_inits) + ' ' + emp_lname"), {88, 0, 130, 14})
        .field(QStringLiteral("act_code"), {220, 0, 40, 14})
        .field(QStringLiteral("act_desc"), {262, 0, 220, 14})
        .field(QStringLiteral("IIF(wip_type = 'T', tim_tot, 0)"), {484, 0, 60, 14}, QStringLiteral("@Z 9,999.99")).align(TextAlign::Right)
        .field(QStringLiteral("charge"), {546, 0, 100, 14}, money).align(TextAlign::Right)
        .field(QStringLiteral("wip_vat"), {648, 0, 100, 14}, money).align(TextAlign::Right)
        .band(BandKind::GroupFooter, 20, 0)
        .text(QStringLiteral("Manager total"), {262, 4, 200, 14}).bold()
        .field(QStringLiteral("mgr_chg"), {546, 4, 100, 14}, money).bold().align(TextAlign::Right)
        .field(QStringLiteral("mgr_vat"), {648, 4, 100, 14}, money).bold().align(TextAlign::Right)
        .build();
}

// One line for each header, without groups, so the three sums have no reset level and run through
// to the summary band. tot_amt and tot_vat are variables worked out by this layout, unlike the row
// fields of the same names that the invoice layout reads. An invoiced value of 0 is left blank on
// its line by the @Z picture, while the totals print a zero. Headings, fields and totals share
// their left edges, so they move together.
ReportLayout invListLayout() {
    const QString money = QStringLiteral("99,999,999.99");
    return LayoutBuilder(QStringLiteral("inv_list"), QStringLiteral("inv_pri"))
        .page(QPageSize::A4, QPageLayout::Landscape)
        .variable(QStringLiteral("tot_amt"), QStringLiteral("amt"), CalcKind::Sum)
        .variable(QStringLiteral("tot_vat"), QStringLiteral("vat"), CalcKind::Sum)
        .variable(QStringLiteral("tot_invcd"), QStringLiteral("invcd_amt"), CalcKind::Sum)
        .band(BandKind::PageHeader, 40)
        .text(QStringLiteral("Invoice list"), {0, 0, 300, 18}).bold()
        .field(QStringLiteral("DATE()"), {680, 0, 90, 14})
        .text(QStringLiteral("Number"), {0, 24, 50, 14}).bold()
        .text(QStringLiteral("Raised"), {52, 24, 60, 14}).bold()
        .text(QStringLiteral("Client"), {114, 24, 200, 14}).bold()
        .text(QStringLiteral("Project"), {316, 24, 180, 14}).bold()
        .text(QStringLiteral("Total"), {498, 24, 70, 14}).bold().align(TextAlign::Right)
        .text(QStringLiteral("VAT"), {570, 24, 60, 14}).bold().align(TextAlign::Right)
        .text(QStringLiteral("Invoiced"), {632, 24, 70, 14}).bold().align(TextAlign::Right)
        .text(QStringLiteral("Paid"), {706, 24, 64, 14}).bold()
        .line({0, 38, 770, 0})
        .band(BandKind::Detail, 14)
        .field(QStringLiteral("invref"), {0, 0, 50, 14})
        .field(QStringLiteral("invdat"), {52, 0, 60, 14})
        .field(QStringLiteral("ALLTRIM(clt_code) + ' ' + clt_name"), {114, 0, 200, 14})
        .field(QStringLiteral("ALLTRIM(prj_code) + ' ' + prj_desc"), {316, 0, 180, 14})
        .field(QStringLiteral("amt"), {498, 0, 70, 14}, money).align(TextAlign::Right)
        .field(QStringLiteral("vat"), {570, 0, 60, 14}, money).align(TextAlign::Right)
        .field(QStringLiteral("invcd_amt"), {632, 0, 70, 14}, QStringLiteral("@Z 99,999,999.99")).align(TextAlign::Right)
        .field(QStringLiteral("invpaid"), {706, 0, 64, 14})
        .band(BandKind::Summary, 22)
        .line({498, 2, 272, 0})
        .text(QStringLiteral("Totals"), {316, 6, 180, 14}).bold()
        .field(QStringLiteral("tot_amt"), {498, 6, 70, 14}, money).bold().align(TextAlign::Right)
        .field(QStringLiteral("tot_vat"), {570, 6, 60, 14}, money).bold().align(TextAlign::Right)
        .field(QStringLiteral("tot_invcd"), {632, 6, 70, 14}, money).bold().align(TextAlign::Right)
        .build();
}

} // namespace qv
