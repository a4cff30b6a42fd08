// The session's handler errhand, ole_err, e_trap and the rule of the handler in force.
#include "screens/e_trap.h"
#include "screens/errhand.h"
#include "screens/ole_err.h"

#include "platform/session.h"
#include "platform/store/storeerror.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"
#include "platform/store/alias.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

struct Handlers : ::testing::Test {
    test::ScriptedUi ui;
    Session s{ui};
    // Names of the steps whose bodies ran to the end, in order; a failing step adds nothing.
    QStringList ran;

    // The session handler lies beneath the guards and answers when none is in force. It is not
    // counted by depth(), which is 0 with it installed.
    void SetUp() override { s.errors().setSessionHandler(errhand(s)); }

    // A named step that fails with a store error.
    void failing(const QString& step) {
        // run catches the store error and hands it to the handler in force together with the step
        // and module names given here.
        s.errors().run(step, [&] { throw StoreError(err::FileDoesNotExist, QStringLiteral("No such table")); },
                       QStringLiteral("tester"));
    }
    void step(const QString& name) {
        s.errors().run(name, [&] { ran << name; }, QStringLiteral("tester"));
    }
    // Rebuilds the text that failing() leads to. Number, message and module must stay equal to
    // those used there, or the scripted box will not match.
    QString boxFor(const QString& step) {
        ErrorInfo e;
        e.number = err::FileDoesNotExist;
        e.message = QStringLiteral("No such table");
        e.step = step;
        e.module = QStringLiteral("tester");
        return errhandText(e);
    }
};

TEST_F(Handlers, ErrhandShowsTheErrorLineByLine) {
    ErrorInfo e;
    e.number = 1705;
    e.message = QStringLiteral("File access is denied");
    e.step = QStringLiteral("OpenFile time_pri");
    e.module = QStringLiteral("reindex");
    e.line = 42;
    EXPECT_EQ(errhandText(e), QStringLiteral("An unexpected error has occurred\n\n"
                                             "Error number: 1705\n"
                                             "Error message: File access is denied\n"
                                             "Line of code with error: OpenFile time_pri\n"
                                             "Line number of error: 42\n"
                                             "Program with error: reindex\n\n"
                                             "You may attempt to continue or return to the main menu"));
    ui.expect(errhandText(e), Button::Retry, QStringLiteral("System Error Message"), Icon::Information);
    // With no guard, current() is the session handler. It is called directly here, outside run, so
    // only its decision is tested and nothing is repeated.
    EXPECT_EQ(s.errors().current()(e), Resolution::Repeat);   // 1705: the busy step is tried again
    // The script does not state the button set, so it is read back from the recorded message.
    const auto& m = ui.messages.back();
    EXPECT_EQ(int(m.buttons), int(Buttons::RetryCancel));
}

TEST_F(Handlers, RetryGoesOnAfterTheFailedStep) {
    // One box is enough: for a missing file, Retry passes over the failed step and does not run it
    // again, unlike error 1705.
    ui.expect(boxFor(QStringLiteral("second")), Button::Retry);
    runGuarded(s.errors(), [&] {
        step(QStringLiteral("first"));
        failing(QStringLiteral("second"));
        step(QStringLiteral("third"));
    });
    EXPECT_EQ(ran, QStringList({QStringLiteral("first"), QStringLiteral("third")}));
}

TEST_F(Handlers, CancelAbandonsTheOperationAndTheProgramStaysUsable) {
    ui.expect(boxFor(QStringLiteral("second")), Button::Cancel);
    // Cancel leaves the whole body, so "third" is not reached, but the abandonment stops at
    // runGuarded and does not get out to the caller.
    EXPECT_NO_THROW(runGuarded(s.errors(), [&] {
        step(QStringLiteral("first"));
        failing(QStringLiteral("second"));
        step(QStringLiteral("third"));
    }));
    EXPECT_EQ(ran, QStringList({QStringLiteral("first")}));
    // the next command runs, and its error meets the same box
    ui.expect(boxFor(QStringLiteral("again")), Button::Retry);
    runGuarded(s.errors(), [&] {
        failing(QStringLiteral("again"));
        step(QStringLiteral("after"));
    });
    EXPECT_EQ(ran.last(), QStringLiteral("after"));
    // An abandoned operation must leave no handler behind, or later errors would meet the wrong
    // one.
    EXPECT_EQ(s.errors().depth(), 0u);
}

TEST_F(Handlers, OleErrReportsClearsTheFileNameAndGoesOn) {
    QString chosen = QStringLiteral("/tmp/logo.bmp");
    {
        // The handler keeps hold of chosen and empties it on an error, so the variable must
        // outlive the guard.
        HandlerGuard g(s.errors(), ole_err(s, chosen));
        ui.expect(QStringLiteral("An error has occurred loading your company logo.\n"
                                 "Please ensure you have full rights to the logo bitmap"),
                  Button::Ok, QStringLiteral("Quorvella Error Message"), Icon::Stop);
        // After OK the failed load is passed over, and the step that follows still runs.
        failing(QStringLiteral("load logo"));
        step(QStringLiteral("after load"));
    }
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(ran, QStringList({QStringLiteral("after load")}));
}

TEST_F(Handlers, ETrapPassesOverEveryError) {
    // While this guard stands, a failing step is dropped without a box and the next one runs.
    HandlerGuard g(s.errors(), e_trap());
    failing(QStringLiteral("folder test"));
    failing(QStringLiteral("another"));
    step(QStringLiteral("next"));
    EXPECT_EQ(ran, QStringList({QStringLiteral("next")}));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(Handlers, NestedSpansRestoreTheHandlerInForce) {
    QString chosen = QStringLiteral("sig.bmp");
    const QString logo = QStringLiteral("An error has occurred loading your company logo.\n"
                                        "Please ensure you have full rights to the logo bitmap");
    {
        HandlerGuard outer(s.errors(), e_trap());
        {
            HandlerGuard inner(s.errors(), ole_err(s, chosen));
            ui.expect(logo);
            // The innermost guard answers: ole_err shows its box, although e_trap is also in
            // place.
            failing(QStringLiteral("inner"));
        }
        failing(QStringLiteral("outer, after the inner span"));   // e_trap again: no box
        // a span left by an error still restores its caller's handler
        try {
            HandlerGuard inner(s.errors(), ole_err(s, chosen));
            // Thrown outside run, so no handler is asked and no box is scripted. The error only
            // unwinds the block, and the guard's destructor has to put e_trap back.
            throw StoreError(err::SqlError, QStringLiteral("left early"));
        } catch (const StoreError&) {
        }
        failing(QStringLiteral("outer, after the early exit"));
        // a module that clears the handlers works under the session handler alone
        {
            // This guard stacks like the others but puts the session handler in front of e_trap
            // until it goes out of scope.
            HandlerGuard cleared(s.errors(), HandlerGuard::sessionOnly());
            ui.expect(boxFor(QStringLiteral("cleared")), Button::Retry);
            failing(QStringLiteral("cleared"));
        }
        failing(QStringLiteral("outer, after the cleared span"));
    }
    // Each guard has been taken off by its own scope, including the one left by the exception.
    EXPECT_EQ(s.errors().depth(), 0u);
    ui.expect(boxFor(QStringLiteral("after every span")), Button::Retry);
    failing(QStringLiteral("after every span"));
    // Three boxes in all: the inner span, the cleared span and the last step. The failures under
    // e_trap added none.
    EXPECT_EQ(ui.messages.size(), 3);
}

} // namespace

namespace {
// Answers as scripted, then lets the test act while the box was up.
class ActingUi : public test::ScriptedUi {
public:
    // May be left empty, and the class then behaves as a plain ScriptedUi.
    std::function<void()> whileShown;
    Button messageBox(const QString& text, Buttons buttons, Icon icon, Button def, const QString& title) override {
        // The answer is taken first, then the action runs, and only then does the handler get the
        // button. A change made in whileShown is thus in place before the step is retried.
        const Button b = ScriptedUi::messageBox(text, buttons, icon, def, title);
        if (whileShown) whileShown();
        return b;
    }
};
} // namespace

TEST(HandlersAndTheStore, AStepThatFoundTheFileBusyIsRetriedOnRetry) {
    test::TempFolder dir;
    ActingUi ui;
    Session s{ui};
    s.errors().setSessionHandler(errhand(s));
    s.db().openProgram(dir.sub("prog"), true);
    s.db().attachData(dir.sub("data"), true);
    s.db().createTable(Role::Data, {"counter", {{"n", 'N', 10, 0}}});
    // The wait is in milliseconds: 300 gives the "0.3 seconds" in the message expected below, so
    // the two must change together.
    s.db().setWriteWait(300);
    // another session in the middle of a long write holds the folder's gate
    LockFile holder;
    ASSERT_TRUE(holder.open(dir.sub("data") + "/" + Database::LockFileName));
    // A wait of 0 takes the gate at once or fails, and holding it makes the append below run out
    // its write wait.
    ASSERT_TRUE(holder.lock(Database::GateByte, 0));
    ErrorInfo e;
    e.number = err::FileInUse;
    e.message = QStringLiteral("File access is denied: another session has been writing to %1 for 0.3 seconds")
                    .arg(dir.sub("data"));
    e.step = QStringLiteral("add");
    e.module = QStringLiteral("tester");
    ui.expect(errhandText(e), Button::Retry, QStringLiteral("System Error Message"), Icon::Information);
    // Letting go of the gate while the box is up is what allows the repeated step to succeed;
    // otherwise it would find the folder busy again.
    ui.whileShown = [&] { holder.unlock(Database::GateByte); };
    bool done = false;
    runGuarded(s.errors(), [&] {
        // run returns true because the repeat succeeded, and the flag carries that result out of
        // the guarded body.
        done = s.errors().run(QStringLiteral("add"), [&] { Alias(s.db(), "counter").append({{"n", 1}}); },
                              QStringLiteral("tester"));
    });
    ui.verify();
    EXPECT_TRUE(done);
    // Exactly one row: the attempt that met the busy gate wrote nothing, and the repeat wrote
    // once.
    EXPECT_EQ(Alias(s.db(), "counter").count(), 1);
}
