// Editing unnumbered invoices: the headers and lines shown, edit mode, the project
// check, the line notes, Find and Print, and what the next preparation makes of it.
#include "invoicefixture.h"
#include "invoicing/edt_inv.h"
#include "platform/store/tableuse.h"
#include "screens/errhand.h"
#include "platform/ui/grid.h"
#include "sheets/screenprobe.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

// Drives the Edit Invoice form through simulated mouse and keyboard input and checks both what it
// shows and what reaches the tables. InvoiceFixture supplies the session and its data, ScreenProbe
// finds the form's widgets by object name, and this fixture adds headers, lines and typing
// helpers. A test seeds its rows first and then calls openScreen(), because the form is built on
// what the tables already hold. Messages and dialogs are announced to ui before the click or key
// that raises them. Edits are written when the field loses the focus, so the typing helpers finish
// with Tab.
struct EditScreen : InvoiceFixture, ScreenProbe<EdtInvForm> {
    void SetUp() override {
        InvoiceFixture::SetUp();
        OpenFile(*s, InvPri);
        OpenFile(*s, InvSec);
        OpenInvoice(*s);
    }
    // Seeds three headers and four lines that together cover the selection rules. Only ACME/P1 and
    // ACME/P2 have invref 0; BETA/P1 carries number 7 and must stay out of the screen. P2 is
    // inserted before P1, so a screen that opens on P1 shows that the headers are sorted and not
    // in order of entry.
    void headersAndLines() {
        sql("INSERT INTO data.inv_pri (clt_code, clt_name, prj_code, prj_desc, proj_mgr, pm_name, amt, vat, invref, "
            "invdat, inv_notes) VALUES ('BETA','Beta plc','P1','Beta one','NOBODY','',50,10,7,'2025-03-01',''), "
            "('ACME','Acme Ltd','P2','Walls','PM2','Solo',20,3.5,0,'',''), "
            "('ACME','Acme Ltd','P1','Roof','PM1','JK Manager',1234.5,246.9,0,'','Header text')");
        pending(QStringLiteral("L01"), 100, 20, QStringLiteral("T"), QStringLiteral("ACME"), QStringLiteral("P1"),
                QStringLiteral("Line text"));
        // L01 goes to E2 so that it sorts after L02 of E1 although it was inserted first. Tests
        // rely on this: row 1 of ACME/P1 is L01, the pending line with the notes.
        sql("UPDATE data.inv_sec SET emp_code = 'E2' WHERE act_code = 'L01'");
        // an invoiced line of an earlier invoice of the same client and project
        sql("INSERT INTO data.inv_sec (clt_code, prj_code, act_code, emp_code, charge, wip_vat, wip_type, wip_tagged, "
            "wip_chrgd, wip_invref, dep_code) VALUES ('ACME','P1','L02','E1',40,8,'T','+',1,3,'D1')");
        pending(QStringLiteral("L03"), 20, 3.5, QStringLiteral("T"), QStringLiteral("ACME"), QStringLiteral("P2"));
        pending(QStringLiteral("L09"), 50, 10, QStringLiteral("T"), QStringLiteral("BETA"), QStringLiteral("P1"));
    }
    // Called after the rows are seeded. Waiting for the window to become active matters because
    // the simulated keys and focus changes depend on it.
    void openScreen() {
        form = std::make_unique<EdtInvForm>(*s);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The form goes before the base class clears up, since it works on the fixture's session. A
    // test may already have reset it, or never opened it, hence the check.
    void TearDown() override {
        if (form) form->close();
        form.reset();
        InvoiceFixture::TearDown();
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QAbstractItemModel* lines() { return form->grid()->model(); }
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < lines()->rowCount(); ++r) out << lines()->index(r, c).data().toString().trimmed();
        return out;
    }
    // Moves the grid to a cell and returns its editor. Pending events are run in between so that
    // the grid has reacted to the new current cell. The cast gives null when there is no line
    // editor, so callers assert on the result before typing.
    QLineEdit* cellEditor(int row, int col) {
        Grid* g = form->grid();
        g->setFocus();
        g->setCurrentIndex(lines()->index(row, col));
        QCoreApplication::processEvents();
        return qobject_cast<QLineEdit*>(g->cellEditor());
    }
    // Replaces the whole text of a header box. The selection makes the first key overwrite the old
    // value, and Tab leaves the box, which is what causes the write.
    void typeBox(const char* name, const QString& t) {
        QLineEdit* e = child<QLineEdit>(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, t);
        QTest::keyClick(e, Qt::Key_Tab);
    }
};

// Opening, read-only viewing and navigation over the two unnumbered ACME headers. The amounts are
// formatted with separators and two decimals: 1234.5 shows as 1,234.50.
TEST_F(EditScreen, UnnumberedHeadersWithPendingAndInvoicedLinesMovedThroughByTheBar) {
    headersAndLines();
    openScreen();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Invoice"));
    EXPECT_EQ(text("txtCltCode"), QStringLiteral("ACME"));
    EXPECT_EQ(text("txtPrjCode"), QStringLiteral("P1"));
    EXPECT_EQ(text("txtPmName"), QStringLiteral("JK Manager"));
    EXPECT_EQ(text("txtAmt"), QStringLiteral("1,234.50"));
    EXPECT_EQ(text("txtVat"), QStringLiteral("246.90"));
    EXPECT_EQ(child<QPlainTextEdit>("edtNotes")->toPlainText(), QStringLiteral("Header text"));
    QStringList headers;
    for (int c = 0; c < lines()->columnCount(); ++c) headers << lines()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Dept.", "Client", "Project", "Activity", "Description", "Charge", "VAT", "Notes"}));
    // pending and invoiced lines together, in employee order; the focus in Notes
    EXPECT_EQ(column(3), (QStringList{"L02", "L01"}));
    EXPECT_EQ(form->grid()->currentIndex().column(), 7);
    // Only a line with notes has a picture in the Notes column: L02 in row 0 has none, L01 in row
    // 1 holds "Line text".
    EXPECT_FALSE(lines()->index(0, 7).data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(lines()->index(1, 7).data(Qt::DecorationRole).isValid());
    // viewing: nothing can be typed, Add and Delete are disabled
    EXPECT_TRUE(child<QLineEdit>("txtCltName")->isReadOnly());
    EXPECT_FALSE(lines()->flags(lines()->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(child<QPushButton>("cmdAdd")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cmdDelete")->isEnabled());
    // the moves stay within the unnumbered headers
    const struct {
        // The steps run in sequence, each starting from the header the previous one left. From P1
        // the first Next reaches P2, the second has nowhere to go and stays; Top returns to P1,
        // where Prev stays as well, and End goes to P2 again.
        const char* button;
        const char* project;
        QStringList codes;
    } moves[] = {{"cmdNext", "P2", {"L03"}}, {"cmdNext", "P2", {"L03"}}, {"cmdTop", "P1", {"L02", "L01"}},
                 {"cmdPrev", "P1", {"L02", "L01"}}, {"cmdEnd", "P2", {"L03"}}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.button);
        click(m.button);
        EXPECT_EQ(text("txtCltCode"), QStringLiteral("ACME"));
        EXPECT_EQ(text("txtPrjCode"), QLatin1String(m.project));
        EXPECT_EQ(column(3), m.codes);
    }
}

// The only header has number 4, so the form has nothing to show. L02 has blank client and project
// codes on purpose: a line lookup that used the empty header's blank codes would match it, and the
// row count of 0 rules that out.
TEST_F(EditScreen, EmptyWithoutAnUnnumberedHeader) {
    sql("INSERT INTO data.inv_pri (clt_code, prj_code, amt, invref, invdat) VALUES ('ACME','P1',10,4,'2025-03-01')");
    pending(QStringLiteral("L01"), 10, 2);
    pending(QStringLiteral("L02"), 10, 2, QStringLiteral("T"), QString(), QString());   // codes blank
    openScreen();
    EXPECT_EQ(text("txtCltCode"), QString());
    EXPECT_EQ(text("txtAmt"), QString());
    EXPECT_EQ(lines()->rowCount(), 0);
    // Without a header the Edit button must leave the form in viewing mode, and moving must not
    // bring up lines either.
    click("cmdEdit");
    EXPECT_FALSE(form->editing());
    click("cmdNext");
    EXPECT_EQ(lines()->rowCount(), 0);
}

// Follows L01 from the edit screen into the next preparation: its VAT is zeroed, its project
// changed from P1 to P2, and the preparation then has to pick it up under P2.
TEST_F(EditScreen, EditModeWritesAsFieldsAreLeftAndTheNextPreparationTakesTheLinesOver) {
    headersAndLines();
    openScreen();
    click("cmdEdit");
    ASSERT_TRUE(form->editing());
    typeBox("txtCltName", QStringLiteral("Acme Holdings"));
    // The project alone would also match BETA/P1; invref=0 narrows the query to the ACME header
    // being edited.
    EXPECT_EQ(scalar("SELECT clt_name FROM data.inv_pri WHERE prj_code='P1' AND invref=0").toString(),
              QStringLiteral("Acme Holdings"));
    // VAT 0 on the pending time line
    QLineEdit* ed = cellEditor(1, 6);
    ASSERT_NE(ed, nullptr);
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("0"));
    QTest::keyClick(ed, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(line(QStringLiteral("L01"), QStringLiteral("wip_vat")).toDouble(), 0);
    // an unknown project, and one of another client, are refused; the cell keeps the focus
    ed = cellEditor(1, 2);
    ASSERT_NE(ed, nullptr);
    // ZZ does not exist and Z1 belongs to another client, yet both get the same message. The
    // editor is fetched again on each round instead of keeping a pointer across the refusal.
    for (const char* code : {"ZZ", "Z1"}) {
        ed = qobject_cast<QLineEdit*>(form->grid()->cellEditor());
        ASSERT_NE(ed, nullptr);
        ed->selectAll();
        QTest::keyClicks(ed, QLatin1String(code));
        // Expected before the Tab, because leaving the cell is what raises the message.
        ui.expect(QStringLiteral("%1 is not a project of client ACME").arg(QLatin1String(code)), Button::Ok,
                  QStringLiteral("Quorvella Error Message"), Icon::Stop);
        QTest::keyClick(ed, Qt::Key_Tab);
        ui.verify();
        EXPECT_EQ(line(QStringLiteral("L01"), QStringLiteral("prj_code")).toString(), QStringLiteral("P1"));
        EXPECT_EQ(form->grid()->currentIndex().column(), 2);
    }
    // typed in lower case, a project of the client moves the line
    ed = qobject_cast<QLineEdit*>(form->grid()->cellEditor());
    ASSERT_NE(ed, nullptr);
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("p2"));
    QTest::keyClick(ed, Qt::Key_Tab);
    // The code is stored as P2 although p2 was typed.
    EXPECT_EQ(line(QStringLiteral("L01"), QStringLiteral("prj_code")).toString(), QStringLiteral("P2"));
    // another header ends edit mode
    click("cmdNext");
    EXPECT_FALSE(form->editing());
    EXPECT_TRUE(child<QLineEdit>("txtCltName")->isReadOnly());
    EXPECT_EQ(column(3), (QStringList{"L03", "L01"}));   // E1 before E2
    click("cmdExit");
    // The form has to be gone before InvoicePrep opens: the screen holds a shared use of the
    // invoice files and a preparation needs them exclusively.
    form.reset();

    // the next preparation: the line in the P2 proposal with its VAT worked out again
    // (17.5 % of 100), and the header edits replaced
    sql("INSERT INTO data.vat_rate (vat_rate, vat_type) VALUES (17.5,'Old')");
    InvoicePrep prep(*s);
    open(prep);
    // ACME/P1 is no longer proposed, since its one remaining line, L02, is already invoiced.
    // ACME/P2 is therefore the first row, ahead of BETA.
    EXPECT_EQ(prep.cltList().text(QStringLiteral("prj_code")), QStringLiteral("P2"));
    // L03 with 20 plus the moved L01 with 100.
    EXPECT_DOUBLE_EQ(prep.Amount(), 120);
    EXPECT_DOUBLE_EQ(line(QStringLiteral("L01"), QStringLiteral("wip_vat")).toDouble(), 17.5);
    prep.Down_Load();
    // The edited name lived in the old P1 header, which the close of the preparation discards with
    // the other unnumbered ones. A single ACME header for P2 takes their place.
    EXPECT_EQ(count("data.inv_pri", "clt_name = 'Acme Holdings'"), 0);
    EXPECT_EQ(count("data.inv_pri", "invref = 0 AND clt_code = 'ACME'"), 1);
}

// One pass through the line notes, Find, Print and Exit. The handler given to expectDialog runs
// while the dialog is open, so it has to be registered before the click that opens it.
TEST_F(EditScreen, LineNotesFindPrintAndClosingDropsTheLock) {
    headersAndLines();
    // The marker is created by another session to show that leaving the screen drops it whoever
    // set it.
    Database& other = otherSession();   // it set the invoice lock
    other.createMarker(QStringLiteral("invlock"));
    openScreen();
    // viewing: the notes show read-only
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("inv_snot"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Invoice text"));
        auto* box = d.findChild<QPlainTextEdit*>(QStringLiteral("edtNotes"));
        EXPECT_EQ(box->toPlainText(), QStringLiteral("Line text"));
        EXPECT_TRUE(box->isReadOnly());
        return int(QDialog::Accepted);
    });
    Grid* g = form->grid();
    // Row 1 is L01, the line with notes; a double click on its Notes cell opens the text.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(lines()->index(1, 7)).center());
    ui.verify();
    // editing: written as OK closes it
    click("cmdEdit");
    ui.expectDialog([](QDialog& d) {
        auto* box = d.findChild<QPlainTextEdit*>(QStringLiteral("edtNotes"));
        EXPECT_EQ(box->contextMenuPolicy(), Qt::CustomContextMenu);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("New line text"));
        // The handler presses the real OK button, since the write to tim_notes hangs on that and
        // not on the returned code.
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(lines()->index(1, 7)).center());
    EXPECT_EQ(line(QStringLiteral("L01"), QStringLiteral("tim_notes")).toString(), QStringLiteral("New line text"));
    // invlintxt: the caller's activity in the caption, no pop-up
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Invoice text - Design"));
        EXPECT_EQ(d.findChild<QPlainTextEdit*>(QStringLiteral("edtNotes"))->contextMenuPolicy(), Qt::NoContextMenu);
        return int(QDialog::Accepted);
    });
    // Called directly on the form's line alias, with an activity description that ends up in the
    // caption.
    invlintxt(*s, form->lines(), QStringLiteral("Design"));

    // Find lists the unnumbered headers; the one chosen is shown
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Clients and Projects"));
        auto* list = d.findChild<Grid*>(QStringLiteral("grdList"));
        // BETA/P1 is numbered and must not be listed, which leaves P1 in row 0 and P2 in row 1.
        EXPECT_EQ(list->model()->rowCount(), 2);
        list->setCurrentIndex(list->model()->index(1, 0));
        QCoreApplication::processEvents();
        return int(QDialog::Accepted);
    });
    click("cmdFind");
    EXPECT_EQ(text("txtPrjCode"), QStringLiteral("P2"));
    // Edit mode was still on from the notes above; showing another header through Find ends it, as
    // the move buttons do.
    EXPECT_FALSE(form->editing());
    // Print: the header shown and its lines to the print dialog
    const QList<QVariantList> rows = editPrintRows(*s, form->headers().recno());
    // One row per line of the header: P2 has only L03. Column 2 holds the project and column 11
    // the activity code.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("P2"));
    EXPECT_EQ(rows[0][11].toString(), QStringLiteral("L03"));
    ui.expectPrint(false);
    click("cmdPrint");
    ui.verify();

    // Checked just before Exit, so that the disappearance afterwards can only come from closing
    // the form.
    EXPECT_TRUE(other.markerExists(QStringLiteral("invlock")));
    click("cmdExit");
    EXPECT_FALSE(other.markerExists(QStringLiteral("invlock")));
    EXPECT_FALSE(s->hasAlias(InvPri));
    EXPECT_FALSE(s->hasAlias(InvSec));
    // its shared use is released with it
    TableUse exclusive(other, InvSec, UseMode::Exclusive);
}

// A form may stay open after its claim on the files has gone. Each write must then be refused with
// an error and leave the row as it was, both for a line and for a header.
TEST_F(EditScreen, AnEditIsRefusedOnceTheUseOfTheFilesIsLost) {
    headersAndLines();
    openScreen();
    click("cmdEdit");
    // this session's use freed as if it had gone, and a preparation started elsewhere
    sql(QStringLiteral("DELETE FROM data._tableuse WHERE session = '%1'").arg(s->db().sessionId()));
    // Must follow the deletion above: while this session's shared use is registered, the exclusive
    // one cannot be had.
    TableUse preparing(otherSession(), InvPri, UseMode::Exclusive);
    // Routes the session's errors through errhand, so that the refusal arrives as a message box
    // that ui can expect.
    s->errors().setSessionHandler(errhand(*s));
    // Builds the expected text with errhandText itself, so the comparison does not depend on its
    // layout. Only the module differs between the two refusals: it is the name of the field being
    // written.
    const auto refused = [](const char* where) {
        ErrorInfo e;
        e.number = 1705;
        e.message = QStringLiteral("File access is denied: INV_PRI is in use by another session");
        e.step = QStringLiteral("command");
        e.module = QLatin1String(where);
        return errhandText(e);
    };
    // a line's VAT
    QLineEdit* ed = cellEditor(1, 6);
    ASSERT_NE(ed, nullptr);
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("0"));
    ui.expect(refused("wip_vat"), Button::Cancel, QStringLiteral("System Error Message"));
    QTest::keyClick(ed, Qt::Key_Tab);
    ui.verify();
    // Still the 20 that headersAndLines() gave L01, not the 0 that was typed.
    EXPECT_DOUBLE_EQ(line(QStringLiteral("L01"), QStringLiteral("wip_vat")).toDouble(), 20);
    // a header's name
    ui.expect(refused("clt_name"), Button::Cancel, QStringLiteral("System Error Message"));
    typeBox("txtCltName", QStringLiteral("Lost edit"));
    ui.verify();
    EXPECT_EQ(count("data.inv_pri", "clt_name = 'Lost edit'"), 0);
}

// While another session has inv_pri exclusively, the entry point reports the files in use and
// abandons the operation by exception.
TEST_F(EditScreen, RefusedWhileSomeonePreparesInvoices) {
    TableUse held(otherSession(), InvPri, UseMode::Exclusive);
    expectInUse();
    EXPECT_THROW(edt_inv(*s), AbandonOperation);
}

} // namespace
} // namespace qv::test
