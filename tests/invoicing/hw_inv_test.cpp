// The invoice preparation screen: tags, required figures, moves, the pick list and
// closing.
#include "invoicefixture.h"
#include "invoicing/hw_inv.h"
#include "platform/ui/grid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

// The tests book lines first and call openScreen() afterwards, since the opening takes the booked
// lines in. The form is built on the InvoicePrep and is declared after it, so it is also destroyed
// before it.
struct Screen : InvoiceFixture {
    std::unique_ptr<InvoicePrep> prep;
    std::unique_ptr<HwInvForm> form;

    void openScreen() {
        prep = std::make_unique<InvoicePrep>(*s);
        // The preparation is opened before the form is made, because the form's first display
        // already shows the first header, its lines and its totals.
        open(*prep);
        form = std::make_unique<HwInvForm>(*s, *prep);
        form->show();
        form->activateWindow();
        // Typed keys and focus changes need an active window, so the helper waits for activation
        // before a test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        // A test may have closed or dropped the form already, hence the check. The form goes
        // before the base class verifies the scripted messages.
        if (form) form->close();
        form.reset();
        InvoiceFixture::TearDown();
    }
    template <typename W = QWidget>
    W* child(const char* name) {
        W* w = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
    // Reads the tag column from top to bottom in the order shown. The column number differs
    // between the time and expense grids, and trimming makes a tag held as spaces compare equal to
    // an empty text.
    QStringList tags(Grid* g) {
        QStringList out;
        const int col = g == form->timeGrid() ? TimeTagColumn : ExpnTagColumn;
        for (int r = 0; r < g->model()->rowCount(); ++r) out << g->model()->index(r, col).data().toString().trimmed();
        return out;
    }
    // Leaves the cell editor open with the text typed but not accepted; the caller sends Tab or an
    // arrow key to leave the cell. Events are processed after the move so that the editor exists
    // when it is asked for, and selecting its content makes the typing replace it.
    void typeInto(Grid* g, int row, int col, const QString& t) {
        g->setFocus();
        g->setCurrentIndex(g->model()->index(row, col));
        QCoreApplication::processEvents();
        auto* ed = qobject_cast<QLineEdit*>(g->cellEditor());
        ASSERT_NE(ed, nullptr);
        ed->selectAll();
        QTest::keyClicks(ed, t);
    }
    // Replaces the content of a box and leaves the focus there. The entry is finished by what the
    // test does next, either Tab or a click on a button.
    void typeBox(const char* name, const QString& t) {
        QLineEdit* e = child<QLineEdit>(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, t);
    }
    // Values of 10, 20 and 30 on ACME P1, so the full total is 60 and the VAT at the project's 20%
    // is 12.
    void threeLines() {
        book({.label = "L01", .mon = 1, .chg = 10});
        book({.label = "L02", .mon = 2, .chg = 10});
        book({.label = "L03", .mon = 3, .chg = 10});
    }
};

TEST_F(Screen, TagButtonsAndRightClickActOnTheLinesShown) {
    threeLines();
    book({.label = "L09", .clt = "BETA", .mon = 5, .chg = 10});
    openScreen();
    Grid* g = form->timeGrid();
    EXPECT_EQ(text("txtCltName"), QStringLiteral("ACME Acme Ltd"));
    EXPECT_EQ(text("txtProjName"), QStringLiteral("P1 Roof"));
    // The suggestion is 60.00 before a button is pressed, so newly booked lines arrive tagged.
    EXPECT_EQ(text("txtSuggestedValue"), QStringLiteral("60.00"));
    EXPECT_EQ(text("txtSuggestedVat"), QStringLiteral("12.00"));
    EXPECT_EQ(g->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Hours"));
    // Row 1 is L02, worth 2 x 10. Untagging it takes the suggestion from 60 to 40, and the
    // required amount follows because nobody has changed it.
    g->setCurrentIndex(g->model()->index(1, 0));
    click("cmdTag");
    EXPECT_EQ(tags(g), (QStringList{"+", "", "+"}));
    EXPECT_EQ(prep->invTime().recno(), g->gridModel().recnoAt(1));   // back on that line
    EXPECT_EQ(text("txtSuggestedValue"), QStringLiteral("40.00"));
    EXPECT_EQ(text("txtOperatorAmt"), QStringLiteral("40.00"));
    click("cmdInvert");
    EXPECT_EQ(tags(g), (QStringList{"", "+", ""}));
    EXPECT_EQ(g->currentIndex().row(), 1);
    click("cmdNone");
    EXPECT_EQ(tags(g), (QStringList{"", "", ""}));
    EXPECT_EQ(text("txtSuggestedValue"), QStringLiteral("0.00"));
    click("cmdAll");
    EXPECT_EQ(tags(g), (QStringList{"+", "+", "+"}));
    // a right-click on a tag cell toggles its line
    const QPoint at = g->visualRect(g->model()->index(2, TimeTagColumn)).center();
    // The event is sent straight to the viewport, so its position must be in viewport coordinates.
    // Row 2 is L03, worth 30, which leaves 10 + 20 = 30.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
    QApplication::sendEvent(g->viewport(), &ev);
    EXPECT_EQ(tags(g), (QStringList{"+", "+", ""}));
    EXPECT_EQ(text("txtSuggestedValue"), QStringLiteral("30.00"));
    // the other header's lines were not touched
    EXPECT_EQ(count("temp.inv_time", "clt_code = 'BETA' AND wip_tagged = '+'"), 1);
}

TEST_F(Screen, ATagCellTakesPlusOrBlankOnly) {
    threeLines();
    openScreen();
    Grid* g = form->timeGrid();
    // The message is scripted before the key that provokes it, because it is answered while Tab is
    // being handled.
    ui.expect(QStringLiteral("Value must be blank or \"+\""), Button::Ok, QStringLiteral("Harnwick Error Message"),
              Icon::Stop);
    typeInto(g, 0, TimeTagColumn, QStringLiteral("x"));
    QTest::keyClick(g->cellEditor(), Qt::Key_Tab);
    ASSERT_NE(g->cellEditor(), nullptr);   // the cell keeps the focus
    EXPECT_EQ(g->currentIndex().column(), TimeTagColumn);
    qobject_cast<QLineEdit*>(g->cellEditor())->clear();
    // With the cell emptied, the down key is let through and the first line ends up untagged. A
    // recalculation would now give 20 + 30 = 50, but the suggestion stays as it was.
    QTest::keyClick(g->cellEditor(), Qt::Key_Down);
    EXPECT_EQ(tags(g).front(), QString());
    // typing does not recalculate by itself
    EXPECT_EQ(text("txtSuggestedValue"), QStringLiteral("60.00"));
}

// A daily and an hourly line share the header. The heading of column 6 can only say one thing, and
// it follows the line at the top.
TEST_F(Screen, DaysWhenTheFirstLineShownIsDaily) {
    book({.label = "L01", .chg = 100, .ctype = "Daily", .totday = 2});
    book({.label = "L02", .mon = 2, .chg = 10});
    openScreen();
    EXPECT_EQ(form->timeGrid()->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Days"));
}

TEST_F(Screen, RequiredFiguresFollowTheTagsUntilChanged) {
    threeLines();
    openScreen();
    // a typed VAT followed by a tag button gives way to the suggested VAT
    typeBox("txtOperatorVAT", QStringLiteral("5"));
    // The first line is current after opening. Untagging it removes 20% of 10, so the suggested
    // VAT falls from 12 to 10 and replaces the 5 typed.
    click("cmdTag");
    EXPECT_EQ(text("txtOperatorVAT"), QStringLiteral("10.00"));
    // a changed required total stays through tagging
    typeBox("txtOperatorAmt", QStringLiteral("99"));
    // Tab leaves the box, so the 99 is taken as a change by the user before the next button is
    // pressed. From then on the suggestion moves alone, and the header remembers this in
    // opchanged.
    QTest::keyClick(child<QLineEdit>("txtOperatorAmt"), Qt::Key_Tab);
    click("cmdAll");
    EXPECT_EQ(text("txtSuggestedValue"), QStringLiteral("60.00"));
    EXPECT_EQ(text("txtOperatorAmt"), QStringLiteral("99.00"));
    EXPECT_TRUE(prep->cltList().value(QStringLiteral("opchanged")).toBool());
}

// The headers come in client order: AB, ACME, BETA. Prev on the first and Next on the last leave
// the screen where it is.
TEST_F(Screen, MovesStayAtBothEndsAndStoreTheFigures) {
    book({.label = "L01", .clt = "AB", .prj = "Z1", .mon = 1, .chg = 10});
    book({.label = "L02", .mon = 2, .chg = 10});
    book({.label = "L03", .clt = "BETA", .mon = 3, .chg = 10});
    openScreen();
    click("Prev");
    EXPECT_EQ(text("txtCltName"), QStringLiteral("AB Ab and Co"));
    typeBox("txtOperatorAmt", QStringLiteral("7"));
    // Moving on must keep the 7 typed for AB, whose own line would suggest 10. It is seen again on
    // returning to the header, and in inv_pri after the exit.
    click("Next");
    EXPECT_EQ(text("txtCltName"), QStringLiteral("ACME Acme Ltd"));
    click("Last");
    click("Next");
    EXPECT_EQ(text("txtCltName"), QStringLiteral("BETA Beta plc"));
    EXPECT_EQ(form->timeGrid()->model()->rowCount(), 1);
    click("First");
    EXPECT_EQ(text("txtOperatorAmt"), QStringLiteral("7.00"));
    click("cmdExit");
    EXPECT_DOUBLE_EQ(scalar("SELECT amt FROM data.inv_pri WHERE clt_code = 'AB'").toDouble(), 7);
}

TEST_F(Screen, AnEmptyListShowsNothingAndTheButtonsDoNothing) {
    openScreen();
    EXPECT_EQ(text("txtCltName"), QString());
    EXPECT_EQ(text("txtOperatorAmt"), QStringLiteral("0.00"));
    EXPECT_EQ(form->timeGrid()->model()->rowCount(), 0);
    // None of these buttons may fail when there is no current header or line. The pick list below
    // still opens, and leaving writes no header.
    for (const char* b : {"First", "Prev", "Next", "Last", "cmdTag", "cmdAll", "cmdInvert"}) click(b);
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Clients and Projects"));
        return int(QDialog::Accepted);
    });
    click("cmdList");
    click("cmdExit");
    EXPECT_EQ(count("data.inv_pri"), 0);
}

TEST_F(Screen, ExitStoresTheFiguresAndDropsTheLockTheCloseBoxDoesNeither) {
    for (bool byExit : {true, false}) {
        SCOPED_TRACE(byExit);
        // The second round must not find the pending line of the first, or the total would no
        // longer be the 1 x 10 of a single line.
        sql("DELETE FROM data.inv_sec");
        book({.label = "L01", .mon = 1, .chg = 10});
        s->db().createMarker(QStringLiteral("invlock"));
        openScreen();
        typeBox("txtOperatorAmt", QStringLiteral("3"));
        if (byExit) click("cmdExit");
        else form->close();
        EXPECT_FALSE(form->isVisible());
        // The required amount typed is 3 while the line is worth 10. The exit button stores the 3;
        // the close box leaves the 10 in the table.
        EXPECT_DOUBLE_EQ(scalar("SELECT amt FROM data.inv_pri").toDouble(), byExit ? 3 : 10);
        EXPECT_EQ(s->db().markerExists(QStringLiteral("invlock")), !byExit);
        // Both ways of closing must release inv_sec, even though only the exit button removes the
        // marker.
        EXPECT_EQ(TableUse::otherHolders(s->db(), InvSec), 0);
        if (!byExit) s->db().dropMarker(QStringLiteral("invlock"));
        // openScreen() replaces the InvoicePrep in the next round, so the form built on the old
        // one has to go first.
        form.reset();
    }
}

TEST_F(Screen, ThePickListOpensOnTheClientsFirstHeader) {
    book({.label = "L01", .mon = 1, .chg = 10});
    book({.label = "L02", .prj = "P2", .mon = 1, .chg = 10, .actref = 4});
    book({.label = "L03", .clt = "BETA", .mon = 1, .chg = 10});
    openScreen();
    click("Next");   // ACME P2
    EXPECT_EQ(text("txtProjName"), QStringLiteral("P2 Walls"));
    ui.expectDialog([](QDialog& d) {
        // The cast relies on cmdList opening a CltListPicker. Although P2 is current, the list
        // highlights P1, the first header of the same client, and accepting it unchanged therefore
        // moves the screen to P1.
        auto* p = static_cast<CltListPicker*>(&d);
        EXPECT_EQ(p->grid()->model()->rowCount(), 3);
        EXPECT_EQ(p->grid()->model()->index(p->grid()->currentIndex().row(), 2).data().toString(), QStringLiteral("P1"));
        return int(QDialog::Accepted);
    });
    click("cmdList");
    EXPECT_EQ(text("txtProjName"), QStringLiteral("P1 Roof"));
    // the row highlighted becomes current
    ui.expectDialog([](QDialog& d) {
        auto* p = static_cast<CltListPicker*>(&d);
        // Row 2 is BETA, after the two ACME projects.
        p->grid()->setCurrentIndex(p->grid()->model()->index(2, 0));
        return int(QDialog::Accepted);
    });
    click("cmdList");
    EXPECT_EQ(text("txtCltName"), QStringLiteral("BETA Beta plc"));
}

} // namespace
} // namespace qv::test
