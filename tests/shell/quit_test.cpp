// The exit routine: it stamps the session's own access-log row and no other, closes
// the tables, never stops on an error, and runs when the main window is closed.
#include "shell/quit.h"

#include "logonfixture.h"
#include "platform/ui/mainwindow.h"
#include "screens/errhand.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimeZone>
#include <csignal>

using namespace qv;

namespace {

// Three log rows surround each test: another user's open session, one already closed, and the
// session's own. Comparing the whole log afterwards shows whether a neighbour was touched.
struct Quit : test::LogonFixture {
    // The clock runs one hour ahead of UTC while the log holds UTC, so 17:45 here is expected as
    // 16:45 in the stamped row. A stamp written in local time would fail.
    const QDateTime now{QDate(2026, 6, 1), QTime(17, 45, 0), QTimeZone(3600)};
    qint64 open = 0, closed = 0, own = 0;

    void SetUp() override {
        LogonFixture::SetUp();
        s->errors().setSessionHandler(errhand(*s));   // any box it showed would fail the test
        s->setClock([this] { return now; });
        // With no third argument the row has no leaving time, so it looks just as unfinished as
        // the session's own row.
        open = addLog(QStringLiteral("OTHER"), now.addSecs(-3600));
        closed = addLog(QStringLiteral("GONE"), now.addSecs(-7200), now.addSecs(-5000));
        own = addLog(QStringLiteral("JSMITH"), now.addSecs(-600));
    }
};

TEST_F(Quit, WithoutALogRowNothingIsTouched) {
    const auto before = logContents();
    s->current_log = 0;
    quit(*s);
    EXPECT_FALSE(s->db().isOpen());
    // The exit routine has closed the database, so the log can only be read back through a new
    // session, swapped into s because logContents works on that one.
    auto again = openSession();
    s.swap(again);
    EXPECT_EQ(logContents(), before);
}

TEST_F(Quit, StampsOnlyItsOwnRowAndClosesEverything) {
    auto before = logContents();
    s->current_log = own;
    quit(*s);
    EXPECT_TRUE(s->aliasNames().isEmpty());
    EXPECT_FALSE(s->db().isOpen());
    // The row number is back to 0, the same value the first test uses for a session without a row.
    // That keeps a second run from stamping again.
    EXPECT_EQ(s->current_log, 0);
    EXPECT_EQ(s->errors().depth(), 0u);
    quit(*s);   // a second run finds nothing to do

    auto again = openSession();
    s.swap(again);
    before[own] = "JSMITH|2026-06-01 16:35:00|2026-06-01 16:45:00";
    EXPECT_EQ(logContents(), before);
}

TEST_F(Quit, ErrorsArePassedOver) {
    // The trigger makes SQLite abort every update of the log, so the stamp is certain to fail. The
    // tables must be closed all the same and no error handler left on the stack.
    s->db().exec(QStringLiteral("CREATE TRIGGER data.refuse BEFORE UPDATE ON logfile "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    s->current_log = own;
    EXPECT_NO_THROW(quit(*s));
    EXPECT_FALSE(s->db().isOpen());
    EXPECT_EQ(s->errors().depth(), 0u);
}

TEST_F(Quit, ClosingTheMainWindowRunsTheExitRoutine) {
    MainWindow w(s->errors());
    int ended = 0;
    // The callback only counts, so a value of 1 shows that closing the window ran the routine once
    // and not twice.
    installQuit(*s, w, [&] { ++ended; });
    w.show();
    s->current_log = own;
    w.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(s->db().isOpen());

    auto again = openSession();
    s.swap(again);
    EXPECT_EQ(logContents()[own], "JSMITH|2026-06-01 16:35:00|2026-06-01 16:45:00");
}

} // namespace

// The program as a process: the exit routine stamps the row however the program is ended.
TEST_F(Quit, EveryWayOutOfTheProgramStampsItsRow) {
    // Signal 0 marks the modes in which the worker quits by itself. The others wait to be sent the
    // signal named.
    const struct {
        const char* mode;
        int signal;
    } ways[] = {{"quit", 0}, {"dialog", 0}, {"signal", SIGTERM}, {"signal", SIGHUP}, {"signal", SIGINT}};
    for (const auto& way : ways) {
        SCOPED_TRACE(std::string(way.mode) + " " + std::to_string(way.signal));
        // Each way gets a new open row, so a stamp left by an earlier way cannot make a later one
        // pass.
        const qint64 row = addLog(QStringLiteral("JSMITH"), now.addSecs(-60));
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(QV_QUIT_WORKER), {folder.path(), QString::number(row), QLatin1String(way.mode)});
        ASSERT_TRUE(p.waitForStarted(10000));
        if (way.signal) {
            // The worker prints "ready" from inside its main loop, after its exit routes are
            // installed. A signal sent sooner could kill it before they exist.
            ASSERT_TRUE(p.waitForReadyRead(20000));
            EXPECT_EQ(p.readAll().trimmed(), "ready");
            ::kill(pid_t(p.processId()), way.signal);
        }
        ASSERT_TRUE(p.waitForFinished(20000));
        // A process killed by a signal's default action is reported as a crash, so this requires
        // the signal to have been turned into an orderly exit.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        const std::string stored = logContents()[row];
        EXPECT_FALSE(QString::fromStdString(stored).endsWith(QLatin1Char('|'))) << stored;   // date_off written
    }
}
