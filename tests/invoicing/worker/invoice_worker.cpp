// A separate program on the test's program folder, for the tests of invoicing by two
// programs at once.
//   invoice_worker open <program folder>     gather, report "ready", then wait to be killed
//   invoice_worker gather <program folder>   gather and close; exit 0, or 4 when refused
//   invoice_worker number <program folder> <tag>  add 20 headers, numbering after each
//   invoice_worker book <program folder> <n>  book n chargeable time lines, one transaction each
#include "data/opendata.h"
#include "invoicing/invoices.h"
#include "invoicing/qvl_inv.h"
#include "platform/session.h"
#include "support/silentui.h"

#include <QApplication>
#include <QThread>
#include <cstdio>

using namespace qv;


int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) return 2;
    test::SilentUi ui;
    Session s(ui);
    s.programFolder = args.at(2);
    try {
        opendata(s);
        if (args.at(1) == QLatin1String("book")) {
            for (int i = 0; i < args.value(3).toInt(); ++i) {
                WriteTransaction tx(s.db());
                s.db().exec(QStringLiteral("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, "
                                           "act_code, tim_ccode, tim_mon, tim_chg) VALUES "
                                           "('E1','2025-03-09','ACME','P1','L02','C',1,10)"));
                tx.commit();
            }
            return 0;
        }
        OpenFile(s, InvPri);
        OpenFile(s, InvSec);
        OpenInvoice(s);
        if (args.at(1) == QLatin1String("number")) {
            for (int i = 0; i < 20; ++i) {
                const QString clt = args.value(3) + QString::number(i);
                {
                    WriteTransaction tx(s.db());
                    s.db().exec(QStringLiteral("INSERT INTO data.inv_pri (clt_code, prj_code, amt) VALUES (?, 'P1', 10)"), {clt});
                    s.db().exec(QStringLiteral("INSERT INTO data.inv_sec (clt_code, prj_code, wip_type, wip_tagged, charge) "
                                               "VALUES (?, 'P1', 'T', '+', 10)"), {clt});
                    tx.commit();
                }
                numberInvoices(s, InvoiceWhich::All);
            }
            return 0;
        }
        InvoicePrep prep(s);
        prep.UpdateFiles();
        if (args.at(1) == QLatin1String("open")) {
            std::printf("ready\n");
            std::fflush(stdout);
            for (;;) QThread::sleep(1);
        }
        prep.Down_Load();
        return 0;
    } catch (const AbandonOperation&) {
        return 4;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
