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
