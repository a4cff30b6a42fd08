// Several processes on one data folder: no write lost, no busy failure, and a
// process killed inside a write transaction leaves a sound database.
#include "platform/store/alias.h"
#include "platform/store/database.h"
#include "support/tempfolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace qv;

namespace {

struct Processes : ::testing::Test {
    test::TempFolder dir;
    Database db;
    void SetUp() override {
        db.openProgram(dir.sub("prog"), true);
        db.attachData(dir.sub("data"), true);
        db.createTable(Role::Data, {"counter", {{"n", 'N', 10, 0}}});
        Alias c(db, "counter");
        c.append({{"n", 0}});
    }
    QProcess* start(const QStringList& args) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(QV_STORE_WORKER), args);
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }
};

} // namespace

TEST_F(Processes, ConcurrentWritersUnderLocksLoseNothing) {
    const int workers = 4, times = 25;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < workers; ++i)
        procs.emplace_back(start({"count", dir.sub("prog"), dir.sub("data"), QString::number(times)}));
    for (auto& p : procs) {
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << "a worker failed";
    }
    Alias c(db, "counter");
    c.go(1);
    EXPECT_EQ(c.value("n").toLongLong(), workers * times);
    EXPECT_EQ(c.count(), 1 + workers * times);
}

TEST_F(Processes, KilledWriterLeavesASoundDatabaseAndFreesItsLock) {
    std::unique_ptr<QProcess> p(start({"hang", dir.sub("prog"), dir.sub("data")}));
    ASSERT_TRUE(p->waitForReadyRead(30000));
    EXPECT_TRUE(p->readAll().startsWith("ready"));
    ::kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(10000));

    // the hot journal is rolled back by the next reader
    Alias c(db, "counter");
    EXPECT_EQ(c.count(), 1);
    EXPECT_EQ(db.integrityCheck(Role::Data), "ok");
    // the dead process no longer holds its lock
    EXPECT_TRUE(db.tryLock("counter:1", 1000));
}

TEST_F(Processes, ALiveHolderKeepsItsLockWhateverTheClockAndADeadOneFreesItAtOnce) {
    std::unique_ptr<QProcess> p(start({"hold", dir.sub("prog"), dir.sub("data")}));
    ASSERT_TRUE(p->waitForReadyRead(30000));
    EXPECT_TRUE(p->readAll().startsWith("ready"));
    // it sleeps with no event loop and beats no heart; our clock runs an hour ahead
    const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(3600);
    db.setClock([ahead] { return ahead; });
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(db.tryLock("counter:1", 0));
        EXPECT_EQ(db.otherLiveSessions(), 1);
        QThread::sleep(1);
    }
    try {
        db.acquireExclusive();
        ADD_FAILURE() << "exclusive use beside a live session";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), err::FileInUse);
    }
    ::kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(10000));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(db.tryLock("counter:1", 0));
    EXPECT_EQ(db.otherLiveSessions(), 0);
    db.acquireExclusive();
    EXPECT_LT(t.elapsed(), 1000);
}

TEST_F(Processes, ALongDataWriteElsewhereHoldsUpNoPrivateWorkAndLockTriesKeepTheirBudget) {
    std::unique_ptr<QProcess> p(start({"longwrite", dir.sub("prog"), dir.sub("data"), "6000"}));
    ASSERT_TRUE(p->waitForReadyRead(30000));
    QElapsedTimer t;
    t.start();
    // TEMP work of a session on the same folder
    db.createTable(Role::Temp, {"picklist", {{"code", 'C', 10, 0}}});
    Alias(db, "picklist").append({{"code", "A"}});
    // the program folder's own tables
    {
        WriteTransaction tx(db, Role::Program);
        db.exec("CREATE TABLE IF NOT EXISTS main.settings (k TEXT)");
        db.exec("INSERT INTO main.settings (k) VALUES ('x')");
        tx.commit();
    }
    // a session on another data folder of the same program folder
    Database elsewhere;
    elsewhere.openProgram(dir.sub("prog"));
    elsewhere.attachData(dir.sub("data2"), true);
    elsewhere.createTable(Role::Data, {"counter", {{"n", 'N', 10, 0}}});
    Alias(elsewhere, "counter").append({{"n", 1}});
    EXPECT_LT(t.elapsed(), 1000);

    // a lock try on the busy folder gives up after its second
    t.restart();
    EXPECT_FALSE(db.tryLock("counter:9", 1000));
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(t.elapsed(), 1300);
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(db.tryLock("counter:9", 1000));
    EXPECT_EQ(Alias(db, "counter").count(), 2);
}
