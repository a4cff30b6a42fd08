// The Print Invoices screen, the invoice text form and the pre-billing report.
#include "invoicefixture.h"
#include "invoicing/hw_inv.h"
#include "invoicing/inv_prnt.h"
#include "invoicing/pre_bill.h"
#include "platform/ui/grid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

// Headers are inserted straight into inv_pri, without a preparation, and must be there before
// openScreen() is called. Both invoice files are opened before the form, which works on the
// session's open files.
struct PrintScreen : InvoiceFixture {
    std::unique_ptr<InvPrntForm> form;
    void openScreen() {
        OpenFile(*s, InvPri);
        OpenFile(*s, InvSec);
        form = std::make_unique<InvPrntForm>(*s);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        form.reset();
        InvoiceFixture::TearDown();
    }
    // Columns used below: 0 client code, 4 reference, 5 system value, 7 invoice value, 9 notes.
    QModelIndex cell(int r, int c) { return form->grid()->model()->index(r, c); }
};

TEST_F(PrintScreen, ListColumnsColoursAndTypedCells) {
    // Set before the screen opens, because the headings are made from these words. The trailing
    // spaces must not show: the heading is "Customer Code" with one space.
    s->vocab[2] = QStringLiteral("Customer  ");
    s->vocab[3] = QStringLiteral("Job");
    // BETA is inserted first but listed second, so the rows are shown in client order and not in
    // order of entry.
    sql("INSERT INTO data.inv_pri (clt_code, clt_name, prj_code, prj_desc, amt, grp_inv, inv_notes) VALUES "
        "('BETA','Beta plc','P1','Beta one',5,1,'Text'), ('ACME','Acme Ltd','P1','Roof',7,0,''), "
        "('ACME','Acme Ltd','P2','Walls',0,0,'')");
    openScreen();
    QAbstractItemModel* m = form->grid()->model();
    ASSERT_EQ(m->rowCount(), 2);   // the header with a total of 0 is not listed
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c) headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Customer Code", "Customer Name", "Job Code", "Job Name", "Ref", "System Val.",
                                    "Date Raised", "Inv. Value", "Date Paid", "Notes"}));
    EXPECT_EQ(cell(0, 0).data().toString(), QStringLiteral("ACME"));
    // BETA has grp_inv set and gets its own text colour. ACME P1 has not, so the model gives no
    // colour at all for it. The notes picture likewise appears only on the header that has invoice
    // text.
    EXPECT_EQ(cell(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 192));
    EXPECT_FALSE(cell(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(cell(0, 9).data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(cell(1, 9).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(m->flags(cell(0, 5)) & Qt::ItemIsEditable);
    // Inv. Value and Date Paid are written as they are left
    Grid* g = form->grid();
    g->setFocus();
    g->setCurrentIndex(cell(0, 7));
    QCoreApplication::processEvents();
    auto* ed = qobject_cast<QLineEdit*>(g->cellEditor());
    ASSERT_NE(ed, nullptr);
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("6.5"));
    // Tab leaves the cell, and that alone must write the value: the table is read next with the
    // screen still open.
    QTest::keyClick(ed, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(scalar("SELECT invcd_amt FROM data.inv_pri WHERE clt_code='ACME' AND prj_code='P1'").toDouble(), 6.5);
    // the notes picture opens the invoice text of its header
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Invoice text"));
        auto* box = d.findChild<QPlainTextEdit*>(QStringLiteral("edtNotes"));
        EXPECT_EQ(box->toPlainText(), QStringLiteral("Text"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("New text"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    // The click position is taken from the cell's rectangle in the viewport. The events are run
    // before the table is read, so that work queued by the double-click is finished.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell(1, 9)).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(scalar("SELECT inv_notes FROM data.inv_pri WHERE clt_code='BETA'").toString(), QStringLiteral("New text"));
}

TEST_F(PrintScreen, ARunKeepsTheHeaderCurrent) {
    // Both settings start at 0, and the run below then hands out 1 and 2.
    sql("UPDATE main.config SET cfg_invs = 0, cfg_invl = 0");
    sql("INSERT INTO data.inv_pri (clt_code, prj_code, amt) VALUES ('ACME','P1',7), ('BETA','P1',5)");
    openScreen();
    Grid* g = form->grid();
    g->setCurrentIndex(cell(1, 0));
    QCoreApplication::processEvents();
    // Taken after the grid's move has been processed, so it is the record number of BETA, the
    // second row.
    const qint64 at = s->alias(InvPri).recno();
    // Only the current header gets a number. The other row still shows 0, and neither the record
    // pointer nor the highlighted row may move.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdGenOne")), Qt::LeftButton);
    EXPECT_EQ(s->alias(InvPri).recno(), at);
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(cell(1, 4).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(cell(0, 4).data().toString(), QStringLiteral("0"));
    // a cancelled print dialog prints nothing; the numbers given stay
    ui.expectPrint(false);
    // ACME gets the next number, 2, although printing was cancelled.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdPrintAll")), Qt::LeftButton);
    EXPECT_EQ(cell(0, 4).data().toString(), QStringLiteral("2"));
}

TEST_F(PrintScreen, RefusedWhileSomeonePreparesInvoices) {
    // Held by another session until the test ends. The two OpenFile calls stand outside
    // EXPECT_THROW and so have to succeed; it is the form's constructor that shows the message and
    // abandons the operation.
    TableUse held(otherSession(), InvPri, UseMode::Exclusive);
    expectInUse();
    OpenFile(*s, InvPri);
    OpenFile(*s, InvSec);
    EXPECT_THROW(InvPrntForm f(*s), AbandonOperation);
}

using PreBill = InvoiceFixture;

TEST_F(PreBill, OneTakesEveryProjectOfTheClientAndLeavesTheScreenAsItWas) {
    book({.label = "L01", .clt = "AB", .prj = "Z1", .mon = 1, .chg = 10});
    book({.label = "L02", .mon = 1, .chg = 10});
    book({.label = "L03", .prj = "P2", .mon = 1, .chg = 10, .actref = 4});
    book({.label = "L04", .prj = "P2", .mon = 1, .chg = 10, .actref = 4});
    book({.label = "L05", .clt = "BETA", .mon = 1, .chg = 10});
    bookExpense(QStringLiteral("X01"), 12, 2);
    InvoicePrep prep(*s);
    open(prep);
    HwInvForm screen(*s, prep);
    // The headers run AB Z1, ACME P1, ACME P2, BETA P1, so two moves from the first reach P2. The
    // moves bypass the form, which is why it is redrawn.
    prep.next();
    prep.next();   // ACME P2
    screen.redraw();
    // The second line of P2 is made current, a position the report could easily lose while it
    // walks through the lines.
    prep.invTime().skip(1);
    const qint64 line = prep.invTime().recno(), header = prep.cltList().recno();
    prep.invTime().replace(QStringLiteral("wip_tagged"), QString());   // untagged lines are listed too
    // "One" means the client of the current header, so P1 is listed as well although P2 is on the
    // screen.
    const QList<QVariantList> one = preBillRows(*s, QStringLiteral("One"));
    QStringList codes;
    for (const QVariantList& r : one) codes << r[2].toString() + QLatin1Char('/') + r[3].toString() + QLatin1Char('/') + r[4].toString();
    // ACME's projects only; P2 (manager PM2) after P1 (PM1); time before expenses
    EXPECT_EQ(codes, (QStringList{"ACME/P1/T", "ACME/P1/X", "ACME/P2/T", "ACME/P2/T"}));
    // PM1's initials are stored with spaces around them and PM2 has none. The name must come out
    // with single spaces and without a leading one.
    EXPECT_EQ(one[0][1].toString(), QStringLiteral("JK Manager"));
    EXPECT_EQ(one[2][1].toString(), QStringLiteral("Solo"));
    const QList<QVariantList> all = preBillRows(*s, QStringLiteral("All"));
    // Four ACME rows, one for AB and one for BETA make 6.
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all[0][2].toString(), QStringLiteral("AB"));   // no manager first
    EXPECT_EQ(all[0][0].toString(), QString());
    EXPECT_EQ(prep.cltList().recno(), header);
    EXPECT_EQ(prep.invTime().recno(), line);
    // Two lines, L03 and L04, are visible again, so the restriction to the current header has been
    // restored along with both record pointers.
    EXPECT_EQ(prep.invTime().count(), 2);
    // the screen's options print through the print dialog and recalculate
    ui.expectPrint(false);
    // This button does not print; it enables the options. Choosing one runs the report and
    // disables them again, with the same header still current.
    QTest::mouseClick(screen.findChild<QPushButton*>(QStringLiteral("cmdPreBill")), Qt::LeftButton);
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("optCurrent"))->isEnabled());
    QTest::mouseClick(screen.findChild<QWidget*>(QStringLiteral("optCurrent")), Qt::LeftButton);
    EXPECT_FALSE(screen.findChild<QWidget*>(QStringLiteral("optCurrent"))->isEnabled());
    EXPECT_EQ(prep.cltList().recno(), header);
    prep.Down_Load();
}

} // namespace
} // namespace qv::test
