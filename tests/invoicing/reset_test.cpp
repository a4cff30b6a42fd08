// The invoice lock form and the reset of the invoice files.
#include "invoicefixture.h"
#include "invoicing/invlock.h"
#include "invoicing/invoices.h"
#include "platform/store/tableuse.h"

#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

// Checks that reset either empties the invoice files and clears the transferred marks or leaves
// everything as it was, and that the lock form sets and drops the marker that blocks it.
// invoiced() builds the starting point by booking lines, preparing and numbering them, and state()
// condenses the outcome into one string that can be compared before and after. The marker is
// shared through the database, so a second session is used to set it or to confirm it. Expected
// messages and dialogs are registered on ui before the call that raises them.
struct Reset : InvoiceFixture {
    // Two time lines and an expense line prepared and numbered; one time line left
    // untagged, so that it stays pending.
    void invoiced() {
        // With 100 as the last number, the single invoice gets 101.
        sql("UPDATE main.config SET cfg_invs = 100, cfg_invl = 100");
        book({.label = "L01", .mon = 2, .chg = 10});
        book({.label = "L02", .mon = 1, .chg = 10});
        bookExpense(QStringLiteral("X01"), 12, 2);
        book({.label = "N01", .ccode = "N", .mon = 1, .chg = 10});   // marked, never invoiced
        InvoicePrep prep(*s);
        open(prep);
        prep.invTime().goBottom();
        prep.invTime().replace(QStringLiteral("wip_tagged"), QString());
        // The header that is numbered below comes from this preparation, so it has to be finished
        // first.
        prep.Down_Load();
        OpenFile(*s, InvPri);
        OpenFile(*s, InvSec);
        EXPECT_EQ(numberInvoices(*s, InvoiceWhich::All), QList<qint64>{101});
        // Drops the wait messages of the preparation, so that tests see those of the reset alone.
        ui.waits.clear();
    }
    // Covers row counts, marks and the counter together, so a reset that was only partly undone
    // shows up as a different string.
    QString state() {
        return QStringLiteral("%1 headers, %2 lines, %3 time and %4 expense lines transferred, counter %5")
            .arg(count("data.inv_pri"))
            .arg(count("data.inv_sec"))
            .arg(count("data.time_sec", "tim_tsfd = 1"))
            .arg(count("data.expn_sec", "exp_tsfd = 1"))
            .arg(scalar("SELECT cfg_invl FROM main.config").toInt());
    }
};

TEST_F(Reset, RefusedOrFailedItChangesNothing) {
    invoiced();
    const QString before = state();
    // The three lines are L01, L02 and X01. The three time marks also count N01, which is marked
    // without getting an invoice line.
    ASSERT_EQ(before, QStringLiteral("1 headers, 3 lines, 3 time and 1 expense lines transferred, counter 101"));
    const QString locked = QStringLiteral("Another user is managing Invoices");
    struct Case {
        const char* name;
        std::function<void()> arrange, undo;
        bool abandons;
    };
    // Declared outside the cases because the use must last from arrange to undo, across the reset
    // in between.
    std::unique_ptr<TableUse> held;
    QString failure;
    const Case cases[] = {
        {"the marker set by this session", [&] { s->db().createMarker(QLatin1String(InvLockMarker)); },
         [&] { s->db().dropMarker(QLatin1String(InvLockMarker)); }, false},
        {"the marker set by another session", [&] { otherSession().createMarker(QLatin1String(InvLockMarker)); },
         [&] { otherSession().dropMarker(QLatin1String(InvLockMarker)); }, false},
        {"another session with Print Invoices open",
         [&] {
             // Even a shared use by another session is enough to refuse the reset.
             held = std::make_unique<TableUse>(otherSession(), InvPri, UseMode::Shared);
             expectInUse();
         },
         [&] { held.reset(); }, true},
        {"a failure after the deletions",
         [&] {
             // The trigger fires when the expense marks are cleared. By then rows are already
             // deleted, so the unchanged state proves a rollback.
             sql("CREATE TRIGGER data.reset_fail BEFORE UPDATE OF exp_tsfd ON expn_sec BEGIN "
                 "SELECT RAISE(ABORT, 'disk full'); END");
             // The handler keeps the message for the check after the loop and answers Abandon,
             // which surfaces as AbandonOperation.
             s->errors().setSessionHandler([&](const ErrorInfo& e) {
                 failure = e.message;
                 return Resolution::Abandon;
             });
         },
         [&] { sql("DROP TRIGGER data.reset_fail"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        if (!c.abandons) ui.expect(locked, Button::Ok, QStringLiteral("Please try later!"), Icon::Stop);
        if (c.abandons) EXPECT_THROW(reset(*s), AbandonOperation);
        else reset(*s);
        ui.verify();
        EXPECT_EQ(state(), before);
        EXPECT_TRUE(ui.currentWait.isEmpty());
        // The message appears even when the reset is refused, so it must also be taken down again,
        // as the check above requires.
        EXPECT_EQ(ui.waits.value(0), QStringLiteral("Resetting invoice files ...."));
        EXPECT_FALSE(ui.waits.contains(QStringLiteral("Reset complete ....")));
        // value(0) reads the first message, so those of this case must be gone before the next one
        // starts.
        ui.waits.clear();
        c.undo();
    }
    // Shows that the last case failed through the trigger and not for some earlier reason.
    EXPECT_TRUE(failure.contains(QLatin1String("disk full"))) << failure.toStdString();
}

TEST_F(Reset, EmptiesBothFilesAndTheNextRunOffersEveryChargeableLineAgain) {
    invoiced();
    reset(*s);
    EXPECT_EQ(ui.waits, (QStringList{"Resetting invoice files ....", "Reset complete ...."}));
    EXPECT_TRUE(ui.currentWait.isEmpty());
    // The counter stays at 101 although the files are empty, so numbers already used are not given
    // out again.
    EXPECT_EQ(state(), QStringLiteral("0 headers, 0 lines, 0 time and 0 expense lines transferred, counter 101"));
    EXPECT_FALSE(s->hasAlias(InvPri));
    // every chargeable line again, the invoiced ones among them; numbering goes on after 101
    InvoicePrep prep(*s);
    open(prep);
    // L01 gives 2 x 10 = 20, L02 gives 10 and the expense 12 - 2 = 10. N01 would add another 10 if
    // it were offered.
    EXPECT_DOUBLE_EQ(prep.Amount(), 40);
    prep.Down_Load();
    OpenFile(*s, InvPri);
    OpenFile(*s, InvSec);
    EXPECT_EQ(numberInvoices(*s, InvoiceWhich::All), QList<qint64>{102});
    // All three lines are numbered this time, including L02, whose cleared tag went with the old
    // rows.
    EXPECT_EQ(count("data.inv_sec", "wip_invref = 102"), 3);
}

TEST_F(Reset, AFolderWithoutInvoiceFilesIsResetToo) {
    const qint64 t = book({.label = "L01", .mon = 2, .chg = 10});
    // The mark is set by hand, since this folder has no invoice files that could explain it.
    sql("UPDATE data.time_sec SET tim_tsfd = 1");
    s->db().dropTable(Role::Data, InvPri);
    s->db().dropTable(Role::Data, InvSec);
    reset(*s);
    EXPECT_FALSE(timeMarked(t));
    // The reset clears the marks without creating the missing tables.
    EXPECT_FALSE(s->db().tableExists(Role::Data, InvPri));
}

TEST_F(Reset, TheLockFormActsOnTheMarkerAsItIsAtTheClick) {
    // Checks the caption as the form opens, runs meanwhile, then clicks. Anything done in
    // meanwhile therefore happens after the caption was chosen but before the button acts. The
    // handler is registered before openInvLock because it runs while the form is up.
    auto visit = [&](const QString& caption, std::function<void()> meanwhile = {}) {
        ui.expectDialog([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Lock / Release Invoices"));
            QPushButton* b = static_cast<InvLockForm&>(d).lockButton();
            EXPECT_EQ(b->text(), caption);
            if (meanwhile) meanwhile();
            QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        openInvLock(*s);
        ui.verify();
    };
    visit(QStringLiteral("&Lock Invoices"));
    // Asked through the other session, to show that the lock is visible outside the one that set
    // it.
    EXPECT_TRUE(otherSession().markerExists(QLatin1String(InvLockMarker)));
    EXPECT_FALSE(s->AllowLock);
    visit(QStringLiteral("&Release Invoices"));
    EXPECT_FALSE(otherSession().markerExists(QLatin1String(InvLockMarker)));
    // set by another user after the form opened: the button releases it
    visit(QStringLiteral("&Lock Invoices"), [&] { otherSession().createMarker(QLatin1String(InvLockMarker)); });
    EXPECT_FALSE(s->db().markerExists(QLatin1String(InvLockMarker)));
    // Close changes nothing
    ui.expectDialog([](QDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdClose")), Qt::LeftButton);
        return d.result();
    });
    openInvLock(*s);
    // The marker was absent before this visit, so a Close that acted like the lock button would
    // leave one behind.
    EXPECT_FALSE(s->db().markerExists(QLatin1String(InvLockMarker)));
}

} // namespace
} // namespace qv::test
