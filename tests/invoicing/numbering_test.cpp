// Numbering and printing invoices, the pre-billing report and the invoice list.
#include "invoicefixture.h"
#include "invoicing/invoices.h"
#include "invoicing/pre_bill.h"
#include "platform/expr/reportevaluator.h"
#include "platform/report/layoutfile.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

namespace qv::test {
namespace {

// Runs numberInvoices, and the printing and listing that build on it, against real tables filled
// through SQL. A test sets the counter pair in main.config, inserts headers and time lines, runs
// the numbering and reads the rows back, so the stored result is checked as well as the returned
// numbers. Counter and headers must both be in place before a run, because both decide which
// numbers are given. pageText carries the returned numbers on through the row source and the
// renderer, so printed text can be checked without a printer. Where a message is due, it is queued
// on ui before the call that shows it.
struct Numbering : InvoiceFixture {
    // The base SetUp comes first because it provides the session on which both tables are opened.
    void SetUp() override {
        InvoiceFixture::SetUp();
        OpenFile(*s, InvPri);
        OpenFile(*s, InvSec);
    }
    // invl is the last number given, so the next one is invl + 1. While invl is 0, numbering
    // starts from invs + 1 instead.
    void counter(qint64 invs, qint64 invl) {
        sql("UPDATE main.config SET cfg_invs = ?, cfg_invl = ?", {invs, invl});
    }
    QPair<qint64, qint64> counter() {
        return {scalar("SELECT cfg_invs FROM main.config").toLongLong(), scalar("SELECT cfg_invl FROM main.config").toLongLong()};
    }
    // Returns the new row's _recno by reading the highest one, which holds only while nothing else
    // inserts headers at the same time.
    qint64 header(const QString& clt, const QString& prj, double amt, bool grp = false) {
        sql("INSERT INTO data.inv_pri (clt_code, prj_code, amt, grp_inv) VALUES (?,?,?,?)", {clt, prj, amt, grp});
        return scalar("SELECT MAX(_recno) FROM data.inv_pri").toLongLong();
    }
    // The label is stored in act_code, which lets a test tell its lines apart afterwards. With tag
    // false the line belongs to the project but is not marked for invoicing.
    void tagged(const QString& clt, const QString& prj, const QString& label, double charge, bool tag = true) {
        sql("INSERT INTO data.inv_sec (clt_code, prj_code, act_code, charge, wip_type, wip_tagged, emp_code, "
            "act_desc, per_end) VALUES (?,?,?,?,'T',?,'E1','Work','2025-03-09')",
            {clt, prj, label, charge, tag ? QStringLiteral("+") : QString()});
    }
    qint64 ref(qint64 recno) { return scalar("SELECT invref FROM data.inv_pri WHERE _recno=?", {recno}).toLongLong(); }
    // Renders the invoices into a memory image and returns one string per page. The date settings
    // go to both the evaluator and the renderer, and paginate must run before pageCount and
    // pageText are asked for.
    QStringList pageText(const QList<qint64>& numbers, bool today) {
        ReportLayout layout = invoices3Layout();
        MemoryRowSource rows(invoiceRowFields(), invoiceRows(*s, numbers, today));
        ExprReportEvaluator ev;
        ev.setDateSettings(s->dates);
        ReportRenderer r(layout, rows, ev);
        r.setDateSettings(s->dates);
        QImage img(600, 850, QImage::Format_RGB32);
        r.paginate(img);
        QStringList pages;
        // Pages count from 1. The bar between text items keeps a search from matching across two
        // neighbouring items.
        for (int p = 1; p <= r.pageCount(); ++p) pages << r.pageText(p).join(QLatin1Char('|'));
        return pages;
    }
};

TEST_F(Numbering, StartingNumbers) {
    struct Case {
        qint64 invs, invl, first, invsAfter;
    };
    // A start of 100 with no last number gives 101. A last number of 40 wins over a start of 5 and
    // gives 41, not 6. With both at 0 the first number is 1, and it is also stored as the start.
    for (const Case& c : {Case{100, 0, 101, 100}, Case{0, 0, 1, 1}, Case{5, 40, 41, 5}}) {
        SCOPED_TRACE(c.invs);
        // A run over all headers also returns numbers given earlier the same day, so a header left
        // from the previous case would lengthen the list.
        sql("DELETE FROM data.inv_pri");
        counter(c.invs, c.invl);
        const qint64 h = header("ACME", "P1", 10);
        EXPECT_EQ(numberInvoices(*s, InvoiceWhich::All), QList<qint64>{c.first});
        EXPECT_EQ(ref(h), c.first);
        EXPECT_EQ(counter(), qMakePair(c.invsAfter, c.first));
    }
}

TEST_F(Numbering, GroupsZeroTotalsAndUntaggedLines) {
    counter(0, 10);
    // From a counter of 10, P1 takes 11, and P2 and P3 join it through their group flag. P4 has no
    // flag and takes 12, and BETA cannot join an ACME invoice, so its first project takes 13.
    const qint64 p1 = header("ACME", "P1", 10), p2 = header("ACME", "P2", 10, true), p3 = header("ACME", "P3", 10, true),
                 p4 = header("ACME", "P4", 10), b1 = header("BETA", "P1", 10, true), z = header("BETA", "P2", 0);
    // Three kinds of line: tagged under a numbered header, untagged under the same header, and
    // tagged under a header whose total is 0.
    tagged("ACME", "P1", "L1", 10);
    tagged("ACME", "P1", "L2", 5, false);
    tagged("BETA", "P2", "L3", 5);
    EXPECT_EQ(numberInvoices(*s, InvoiceWhich::All), (QList<qint64>{11, 12, 13}));
    EXPECT_EQ(ref(p1), 11);
    EXPECT_EQ(ref(p2), 11);
    EXPECT_EQ(ref(p3), 11);
    EXPECT_EQ(ref(p4), 12);
    EXPECT_EQ(ref(b1), 13);   // a grouped project first of its client gets a number of its own
    EXPECT_EQ(ref(z), 0);     // a total of 0 is never numbered...
    EXPECT_TRUE(scalar("SELECT chrgd FROM data.inv_pri WHERE _recno=?", {z}).toBool());   // ...yet passed
    // The counter moves by invoices, not by headers: six headers used three numbers, so 10 becomes
    // 13.
    EXPECT_EQ(counter().second, 13);
    EXPECT_EQ(line("L1", "wip_invref").toLongLong(), 11);
    EXPECT_TRUE(line("L1", "wip_chrgd").toBool());
    EXPECT_EQ(line("L2", "wip_invref").toLongLong(), 0);   // untagged: stays pending
    EXPECT_FALSE(line("L2", "wip_chrgd").toBool());
    // L3 is tagged, but its header got no number, so there is none to pass on to the line.
    EXPECT_EQ(line("L3", "wip_invref").toLongLong(), 0);
    EXPECT_EQ(scalar("SELECT invdat FROM data.inv_pri WHERE _recno=?", {p1}).toString(), QStringLiteral("2025-03-14"));
    // nothing outstanding: nothing numbered, nothing to print
    EXPECT_TRUE(numberInvoices(*s, InvoiceWhich::All).isEmpty());
    // a second run that day prints both runs' invoices
    header("AB", "Z1", 3);
    // AB sorts before ACME and still gets 14, since numbers already given are not reassigned.
    EXPECT_EQ(numberInvoices(*s, InvoiceWhich::All), (QList<qint64>{11, 12, 13, 14}));
}

TEST_F(Numbering, HighlightedHeaders) {
    counter(0, 20);
    const qint64 h = header("ACME", "P1", 10, true);
    tagged("ACME", "P1", "L1", 10);
    // Run for one header, the group flag has no earlier invoice to join, so the header takes the
    // next number, 21.
    EXPECT_EQ(numberInvoices(*s, InvoiceWhich::One, h), QList<qint64>{21});
    EXPECT_EQ(line("L1", "wip_invref").toLongLong(), 21);
    // The date is moved back so that a second stamping would show; with today's date left in place
    // it would go unnoticed.
    sql("UPDATE data.inv_pri SET invdat = '2025-01-02' WHERE _recno = ?", {h});
    // numbered already: the same number again, nothing changed
    EXPECT_EQ(numberInvoices(*s, InvoiceWhich::One, h), QList<qint64>{21});
    EXPECT_EQ(scalar("SELECT invdat FROM data.inv_pri WHERE _recno=?", {h}).toString(), QStringLiteral("2025-01-02"));
    EXPECT_EQ(counter().second, 21);
}

TEST_F(Numbering, AFailureOrACounterAtItsEndChangesNothing) {
    header("ACME", "P1", 10);
    header("BETA", "P1", 10);
    tagged("BETA", "P1", "L1", 10);
    // The trigger fires on the lines, not the headers, so any header change made earlier in the
    // run has to be rolled back with it.
    sql("CREATE TRIGGER data.inv_fail BEFORE UPDATE OF wip_invref ON inv_sec BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    counter(0, 50);
    EXPECT_THROW(numberInvoices(*s, InvoiceWhich::All), StoreError);
    sql("DROP TRIGGER data.inv_fail");
    // The last value that fits six digits. The next number would be 1000000, which must be refused
    // before anything is written.
    counter(0, 999999);
    try {
        numberInvoices(*s, InvoiceWhich::All);
        ADD_FAILURE() << "numbered past 999999";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), err::ValueTooWide);
    }
    // These counts cover both failed runs: no number, passed mark or date may remain on either
    // header, nor a number on the line.
    EXPECT_EQ(count("data.inv_pri", "invref <> 0 OR chrgd <> 0 OR invdat <> ''"), 0);
    EXPECT_EQ(count("data.inv_sec", "wip_invref <> 0"), 0);
    EXPECT_EQ(counter().second, 999999);
    // the program reports it and prints nothing
    ui.expect(QStringLiteral("The next invoice number, 1000000, does not fit the invoice number's six digits. Nothing "
                             "has been numbered."),
              Button::Ok, QStringLiteral("Quorvella Error Message"));
    // Unlike numberInvoices, this entry point turns the error into the queued message and does not
    // throw.
    invoices(*s, InvoiceWhich::All, InvoiceWhere::Printer);
}

TEST_F(Numbering, TwoProgramsNumberingAtOnceNeverShareANumber) {
    counter(0, 0);
    // each program adds 20 headers, numbering after each one
    std::vector<std::unique_ptr<QProcess>> procs;
    // The tag prefixes the client codes, giving A0 to A19 and B0 to B19, so the two programs never
    // insert the same client. Both are started before either is waited for, otherwise they would
    // run one after the other.
    for (const char* tag : {"A", "B"}) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(QV_INVOICE_WORKER), {QStringLiteral("number"), folder.path(), QLatin1String(tag)});
        ASSERT_TRUE(p->waitForStarted(5000));
        procs.push_back(std::move(p));
    }
    for (auto& p : procs) {
        ASSERT_TRUE(p->waitForFinished(120000));
        // The worker returns 4 when it is refused and 1 on another error, so 0 means all its 20
        // rounds went through.
        EXPECT_EQ(p->exitCode(), 0);
    }
    EXPECT_EQ(count("data.inv_pri"), 40);
    EXPECT_EQ(count("data.inv_pri", "invref > 0"), 40);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT invref) FROM data.inv_pri").toInt(), 40);
    // Forty distinct numbers above 0 with a maximum of 40 can only be 1 to 40, so no number was
    // skipped either. Which program numbered which header is left open, as a run takes whatever is
    // outstanding.
    EXPECT_EQ(scalar("SELECT MAX(invref) FROM data.inv_pri").toLongLong(), 40);
    EXPECT_EQ(counter().second, 40);
    EXPECT_EQ(count("data.inv_sec", "wip_invref > 0"), 40);
}

TEST_F(Numbering, AGroupInvoiceAndAHeaderWithoutLinesPrint) {
    sql("UPDATE main.config SET cfg_name = 'Harnwick Partners', vat_reg = 'GB123', inv_terms = 'Net 30 days'");
    counter(0, 0);
    const qint64 p1 = header("ACME", "P1", 100), p2 = header("ACME", "P2", 50, true), b = header("BETA", "P1", 70);
    // VAT here is 50 / 5 = 10. With the 20 on P1 the invoice carries 30, and 150 + 30 gives the
    // 180 expected below. The notes sit on the second header alone and must still reach the shared
    // page.
    sql("UPDATE data.inv_pri SET vat = amt / 5, inv_notes = 'Thank you' WHERE _recno = ?", {p2});
    sql("UPDATE data.inv_pri SET vat = 20 WHERE _recno = ?", {p1});
    tagged("ACME", "P1", "L1", 100);
    // The line says 40 while its header says 50, so a printed 150.00 shows that the total comes
    // from the headers; the lines would give 140.00.
    tagged("ACME", "P2", "L2", 40);
    tagged("BETA", "P1", "L3", 70, false);   // the total typed over untagged lines
    (void)b;
    const QList<qint64> numbers = numberInvoices(*s, InvoiceWhich::All);
    ASSERT_EQ(numbers, (QList<qint64>{1, 2}));
    const QStringList pages = pageText(numbers, true);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Harnwick Partners"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Acme Ltd")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("P1 Roof")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("P2 Walls")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Thank you")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("150.00")));   // both headers' totals, summed
    EXPECT_TRUE(pages[0].contains(QStringLiteral("30.00")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("180.00")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Beta plc"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("70.00")));
    // tagged() writes this description into its lines, so its absence shows that the untagged one
    // was left out.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Work")));   // no line printed
}

TEST_F(Numbering, AMissingLayoutIsWrittenABrokenOneNumbersNothing) {
    counter(0, 0);
    header("ACME", "P1", 10);
    // Both files are removed, so the existence check below can succeed only if the call writes the
    // layout again.
    QFile::remove(QDir(folder.path()).filePath(QStringLiteral("invoices3.qrl")));
    QFile::remove(QDir(folder.path()).filePath(QStringLiteral("invoices3.qrt")));
    // where-to 2: the layout written, the numbers given, no scratch file left
    invoices(*s, InvoiceWhich::All, InvoiceWhere::NumberOnly);
    EXPECT_TRUE(LayoutFile::exists(folder.path(), QStringLiteral("invoices3")));
    EXPECT_EQ(count("data.inv_pri", "invref = 1"), 1);
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("tmp_Invprt"))));
    // an expression that fails
    header("BETA", "P1", 10);
    ReportLayout broken = invoices3Layout();
    // The expression names an unknown field and fails when it is evaluated, so the layout still
    // saves and loads normally.
    broken.bands[3].items[0].text = QStringLiteral("nosuchfield + 1");
    LayoutFile::save(folder.path(), broken);
    QString why;
    {
        // The broken layout is rendered here once to capture the exact error text, from which the
        // expected message is then built. Invoice 1 exists from the first run and supplies the
        // rows.
        MemoryRowSource rows(invoiceRowFields(), invoiceRows(*s, {1}, false));
        ExprReportEvaluator ev;
        ReportRenderer r(broken, rows, ev);
        QImage img(600, 850, QImage::Format_RGB32);
        try {
            r.paginate(img);
        } catch (const ReportError& e) {
            why = e.text();
        }
    }
    ASSERT_FALSE(why.isEmpty());
    ui.expect(QStringLiteral("The report layout invoices3 cannot be printed: ") + why, Button::Ok,
              QStringLiteral("Quorvella Error Message"));
    // Nothing is to be printed here, yet the layout is still tried before numbering. The BETA
    // header is outstanding, so the count would rise to 2 if numbering came first.
    invoices(*s, InvoiceWhich::All, InvoiceWhere::NumberOnly);
    EXPECT_EQ(count("data.inv_pri", "invref > 0"), 1);
    // a file that is no layout
    QFile f(QDir(folder.path()).filePath(QStringLiteral("invoices3.qrl")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a layout");
    // Closing flushes the text to disk before the layout is loaded from the same path.
    f.close();
    QString unreadable;
    try {
        LayoutFile::load(folder.path(), QStringLiteral("invoices3"));
    } catch (const StoreError& e) {
        unreadable = e.text();
    }
    ASSERT_FALSE(unreadable.isEmpty());
    ui.expect(QStringLiteral("The report layout invoices3 cannot be used: ") + unreadable, Button::Ok,
              QStringLiteral("Quorvella Error Message"));
    invoices(*s, InvoiceWhich::All, InvoiceWhere::NumberOnly);
    EXPECT_EQ(count("data.inv_pri", "invref > 0"), 1);
}

TEST_F(Numbering, TheInvoiceListHoldsNumberedHeadersOnly) {
    // Number 3 is inserted before number 2, and the third header has no number. The list must
    // return 2, then 3, and drop the third.
    sql("INSERT INTO data.inv_pri (clt_code, prj_code, amt, invref, invdat, invpaid) VALUES "
        "('BETA','P1',5,3,'2025-02-01',''), ('ACME','P1',7,2,'2025-01-01','2025-01-20'), ('ACME','P2',9,0,'','')");
    // The second pass shows that building the list leaves nothing behind that changes or blocks
    // the next one.
    for (int run = 0; run < 2; ++run) {
        const QList<QVariantList> rows = invListRows(*s);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0][0].toLongLong(), 2);
        EXPECT_EQ(rows[0][9].toDate(), QDate(2025, 1, 20));
        EXPECT_EQ(rows[1][0].toLongLong(), 3);
    }
    // The expectation is queued again for the second call, as one was for the first.
    ui.expectPrint(false);
    inv_list(*s);
    ui.expectPrint(false);
    inv_list(*s);
}

} // namespace
} // namespace qv::test
