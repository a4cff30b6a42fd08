// Invoicing by several sessions on one data folder: the use of the invoice files, a
// program killed with the preparation screen open, two openings at once.
#include "invoicefixture.h"
#include "platform/store/tableuse.h"

#include <QProcess>
#include <QTest>

#include <csignal>

namespace qv::test {
namespace {

// Tests how sessions share the invoice files: which table uses may coexist, what a killed program
// leaves behind, and what happens when lines are booked during a gathering. Some tests open a
// second Database in this process; others start the worker program, which can be killed for real
// or run in parallel. startHolder returns once the worker has gathered and reported ready, so its
// marks and its hold on the files are in place when the test goes on. The tests then compare the
// marks on the time and expense lines with the rows in inv_sec, which must agree.
struct Sessions : InvoiceFixture {
    std::unique_ptr<QProcess> worker;
    void TearDown() override {
        // The holder sleeps in an endless loop and never exits by itself. It is ended before the
        // base TearDown because it works in the fixture's folder.
        if (worker && worker->state() != QProcess::NotRunning) {
            ::kill(pid_t(worker->processId()), SIGKILL);
            worker->waitForFinished(10000);
        }
        InvoiceFixture::TearDown();
    }
    // Another program that has gathered and holds the preparation screen open.
    void startHolder() {
        worker = std::make_unique<QProcess>();
        worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker->start(QStringLiteral(QV_INVOICE_WORKER), {QStringLiteral("open"), folder.path()});
        ASSERT_TRUE(worker->waitForStarted(5000));
        // Output can arrive in pieces, so it is collected until the word is complete. The loop
        // also ends when the worker exits or stays silent for 60 seconds, and the check after it
        // then fails.
        QByteArray out;
        while (!out.contains("ready") && worker->waitForReadyRead(60000)) out += worker->readAll();
        ASSERT_TRUE(out.contains("ready")) << out.toStdString();
    }
    // SIGKILL cannot be caught, so none of the worker's own closing code runs. The wait makes sure
    // the process is gone before the test looks at what it left.
    void killHolder() {
        ::kill(pid_t(worker->processId()), SIGKILL);
        ASSERT_TRUE(worker->waitForFinished(10000));
    }
};

TEST_F(Sessions, TableUseAsAMatrixOfModesAndHolders) {
    Database other;
    other.openProgram(folder.path());
    other.attachData(folder.dataPath());
    struct Case {
        UseMode held, wanted;
        bool holderLive, granted;
    };
    // While the holder is live, two shared uses are the one pair that is granted. Once its session
    // is gone, what it held no longer matters.
    const Case cases[] = {
        {UseMode::Shared, UseMode::Shared, true, true},       {UseMode::Shared, UseMode::Exclusive, true, false},
        {UseMode::Exclusive, UseMode::Shared, true, false},   {UseMode::Exclusive, UseMode::Exclusive, true, false},
        {UseMode::Shared, UseMode::Exclusive, false, true},   {UseMode::Exclusive, UseMode::Shared, false, true},
        {UseMode::Exclusive, UseMode::Exclusive, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        // A case with a dead holder detaches the data, so the next one has to attach it again.
        if (!other.hasData()) other.attachData(folder.dataPath());
        auto held = std::make_unique<TableUse>(other, InvSec, c.held);
        if (!c.holderLive) other.detachData();   // its session is gone; its row is left behind
        bool granted = true;
        try {
            // The refusal may come from taking the use or from check() inside the transaction, so
            // both stand in the same try block.
            TableUse mine(s->db(), InvSec, c.wanted);
            WriteTransaction tx(s->db());
            mine.check();
            tx.commit();
        } catch (const StoreError& e) {
            EXPECT_EQ(e.number(), err::FileInUse);
            granted = false;
        }
        EXPECT_EQ(granted, c.granted);
        held.reset();
    }
}

TEST_F(Sessions, AUseTakenOverByAnotherSessionFailsItsCheck) {
    TableUse mine(s->db(), InvSec, UseMode::Exclusive);
    s->db().exec(QStringLiteral("DELETE FROM data._tableuse"));   // as when another session judged this one gone
    Database other;
    other.openProgram(folder.path());
    other.attachData(folder.dataPath());
    // Granted because the first row is gone. Both objects now believe they hold the table
    // exclusively, and check() is what stops the first from writing.
    TableUse theirs(other, InvSec, UseMode::Exclusive);
    WriteTransaction tx(s->db());
    EXPECT_THROW(mine.check(), StoreError);
}

TEST_F(Sessions, AProgramKilledWithTheScreenOpenLosesNothing) {
    const qint64 t = book({.label = "L01", .mon = 2, .chg = 10});
    const qint64 x = bookExpense(QStringLiteral("X01"), 12, 2);
    startHolder();
    killHolder();
    // the lines are pending in inv_sec and the sheet lines marked
    EXPECT_TRUE(timeMarked(t));
    EXPECT_TRUE(scalar("SELECT exp_tsfd FROM data.expn_sec WHERE _recno=?", {x}).toBool());
    // One row for L01 and one for X01, both still pending.
    EXPECT_EQ(count("data.inv_sec", "wip_chrgd = 0"), 2);
    EXPECT_EQ(s->db().integrityCheck(Role::Data), QStringLiteral("ok"));
    // the killed program's use is free: this session prepares at once and finds the lines
    InvoicePrep prep(*s);
    open(prep);
    EXPECT_EQ(count("temp.clt_list"), 1);
    // L01 gives 2 x 10 = 20 and the expense 12 - 2 = 10.
    EXPECT_DOUBLE_EQ(prep.Amount(), 30);
    prep.Down_Load();
    // Still two rows: the marks kept the lines from being gathered a second time.
    EXPECT_EQ(count("data.inv_sec"), 2);
    EXPECT_EQ(count("data.inv_pri"), 1);
}

TEST_F(Sessions, ASecondOpeningWhileAnotherPreparesIsRefusedAndGathersNothing) {
    book({.label = "L01", .mon = 2, .chg = 10});
    startHolder();
    // Booked after the holder gathered, so if this line were marked, the refused opening must have
    // done it.
    const qint64 later = book({.label = "L02", .mon = 1, .chg = 10});
    ui.expect(QStringLiteral("File access is denied: INV_PRI is in use by another session Another user is managing "
                             "invoices. Please try later..."),
              Button::Ok, QStringLiteral("Error!"), Icon::Exclamation);
    InvoicePrep prep(*s);
    EXPECT_THROW(open(prep), AbandonOperation);
    EXPECT_FALSE(timeMarked(later));
    // The one row is L01, gathered by the holder.
    EXPECT_EQ(count("data.inv_sec"), 1);
    EXPECT_FALSE(s->hasAlias(InvPri));
    EXPECT_TRUE(ui.currentWait.isEmpty());
}

TEST_F(Sessions, LinesBookedDuringAGatheringAreGatheredAndMarkedOrLeftUnmarked) {
    // The recursive query books 20000 lines in a single statement, enough to make the gathering
    // overlap with the bookings of the other program.
    sql("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_ccode, tim_mon, tim_chg) "
        "SELECT 'E1','2025-03-09','ACME','P1','L01','C',1,10 FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
        "SELECT i+1 FROM n WHERE i < 20000) SELECT i FROM n)");
    // another program books lines while this one gathers
    QProcess booker;
    booker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    booker.start(QStringLiteral(QV_INVOICE_WORKER), {QStringLiteral("book"), folder.path(), QStringLiteral("300")});
    ASSERT_TRUE(booker.waitForStarted(5000));
    // Gives the other program time to start booking before the gathering begins.
    QTest::qWait(300);
    InvoicePrep prep(*s);
    open(prep);
    prep.Down_Load();
    // The counts below need a table that no longer changes, so the booker must have finished.
    ASSERT_TRUE(booker.waitForFinished(60000));
    EXPECT_EQ(booker.exitCode(), 0);
    EXPECT_EQ(count("data.time_sec"), 20300);
    // every marked line is gathered once, and every unmarked chargeable line is not
    const int marked = count("data.time_sec", "tim_tsfd = 1");
    // A line marked but not gathered would be lost to invoicing, and one gathered but not marked
    // would be taken twice. Either would make these counts differ.
    EXPECT_EQ(count("data.inv_sec"), marked);
    EXPECT_EQ(count("data.time_sec", "tim_tsfd = 0") + marked, count("data.time_sec"));
    // A second preparation picks up the lines that came too late for the first, so all 20300 end
    // up in inv_sec.
    InvoicePrep again(*s);
    open(again);
    again.Down_Load();
    EXPECT_EQ(count("data.inv_sec"), count("data.time_sec"));
}

} // namespace
} // namespace qv::test
