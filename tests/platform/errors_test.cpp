// The handler stack: the handler in force, named steps and their three answers.
#include "platform/errors.h"
#include "platform/store/storeerror.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace qv;

namespace {
// The log pointer is copied into the handler, so the list must outlive it. A call adds
// name:step:number, such as inner:a:5, which lets one list comparison prove which handler answered
// which step.
ErrorHandler answering(Resolution r, QStringList* log, const QString& name) {
    return [=](const ErrorInfo& e) {
        *log << name + QLatin1Char(':') + e.step + QLatin1Char(':') + QString::number(e.number);
        return r;
    };
}
} // namespace

TEST(ErrorHandlers, NoHandlerBeforeTheDatabaseIsOpen) {
    ErrorHandlers h;
    EXPECT_FALSE(h.current());
    // With nobody to ask, run lets the step's own exception reach the caller.
    EXPECT_THROW(h.run("open", [] { throw StoreError(1, "missing"); }), StoreError);
}

TEST(ErrorHandlers, GuardsRestoreTheHandlerInForceOnReturnAndOnException) {
    ErrorHandlers h;
    QStringList log;
    h.setSessionHandler(answering(Resolution::Next, &log, "session"));
    {
        HandlerGuard outer(h, answering(Resolution::Next, &log, "outer"));
        {
            HandlerGuard inner(h, answering(Resolution::Next, &log, "inner"));
            h.run("a", [] { throw StoreError(5, "x"); });
        }
        h.run("b", [] { throw StoreError(5, "x"); });
        try {
            // Abandon leaves run as an exception, so this guard ends by unwinding; step d must
            // then reach outer again.
            HandlerGuard thrown(h, answering(Resolution::Abandon, &log, "thrown"));
            h.run("c", [] { throw StoreError(5, "x"); });
        } catch (const AbandonOperation&) {
        }
        h.run("d", [] { throw StoreError(5, "x"); });
        {
            // The session handler answers e although outer is still on the stack, and f goes back
            // to outer when this guard ends.
            HandlerGuard cleared(h, HandlerGuard::sessionOnly());
            h.run("e", [] { throw StoreError(5, "x"); });
        }
        h.run("f", [] { throw StoreError(5, "x"); });
    }
    h.run("g", [] { throw StoreError(1705, "x"); });
    EXPECT_EQ(log, (QStringList{"inner:a:5", "outer:b:5", "thrown:c:5", "outer:d:5", "session:e:5", "outer:f:5",
                                "session:g:1705"}));
    // The session handler is still set here, so depth does not count it.
    EXPECT_EQ(h.depth(), 0u);
}

TEST(ErrorHandlers, RepeatNextAndAbandon) {
    ErrorHandlers h;
    int tries = 0;
    // The answer depends on tries at the moment of failure: attempts 1 and 2 get Repeat and
    // attempt 3 succeeds. Since tries then stays at 3, the skip step below gets Next instead of
    // repeating forever.
    h.setSessionHandler([&](const ErrorInfo&) { return tries < 3 ? Resolution::Repeat : Resolution::Next; });
    QStringList done;
    // repeat re-runs the failed step until it succeeds
    EXPECT_TRUE(h.run("retry", [&] {
        if (++tries < 3) throw StoreError(1705, "busy");
        done << "retry";
    }));
    EXPECT_EQ(tries, 3);
    // next: the step is skipped and the caller goes on
    EXPECT_FALSE(h.run("skip", [&] { throw StoreError(1, "gone"); }));
    h.run("after", [&] { done << "after"; });
    EXPECT_EQ(done, (QStringList{"retry", "after"}));

    // abandon reaches the top, where runGuarded ends the command quietly
    h.setSessionHandler([](const ErrorInfo&) { return Resolution::Abandon; });
    bool reachedEnd = false;
    // The step throws a std::runtime_error and not a StoreError, and still no exception may leave
    // runGuarded.
    runGuarded(h, [&] {
        h.run("first", [] { throw std::runtime_error("boom"); });
        reachedEnd = true;
    });
    EXPECT_FALSE(reachedEnd);
    // and the program stays usable
    bool ranAgain = false;
    runGuarded(h, [&] { ranAgain = true; });
    EXPECT_TRUE(ranAgain);
}
