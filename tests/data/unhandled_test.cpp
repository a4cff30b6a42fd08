// An error that leaves an event handler unguarded reaches the session's handler in
// force and the program goes on; an ended program ends the event loop.
#include "data/programend.h"
#include "platform/errors.h"
#include "platform/session.h"
#include "platform/ui/application.h"
#include "support/scriptedui.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace qv;

namespace {

// A control whose key handler runs what the test gives it.
class Failing : public QWidget {
public:
    std::function<void()> onKey;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override {
        ++keys;
        if (onKey) onKey();
    }
};

struct Unhandled : ::testing::Test {
    test::ScriptedUi ui;
    Session s{ui};
    QWidget screen;
    Failing* box = new Failing;
    QList<ErrorInfo> reported;

    void SetUp() override {
        ASSERT_NE(Application::instance(), nullptr);
        screen.setObjectName(QStringLiteral("frmSheet"));
        box->setParent(&screen);
        box->setObjectName(QStringLiteral("txtHours"));
        s.errors().setSessionHandler([this](const ErrorInfo& e) {
            reported << e;
            return Resolution::Abandon;
        });
    }
};

TEST_F(Unhandled, AnErrorGoesToTheSessionsHandlerAndTheProgramGoesOn) {
    UnhandledReporting reporting(s);
    box->onKey = [] { throw StoreError(err::FileDoesNotExist, QStringLiteral("Alias 'time_sec' is not found")); };
    QTest::keyClick(box, Qt::Key_3);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].number, err::FileDoesNotExist);
    EXPECT_EQ(reported[0].message, QStringLiteral("Alias 'time_sec' is not found"));
    EXPECT_EQ(reported[0].step, QStringLiteral("txtHours"));
    EXPECT_EQ(reported[0].module, QStringLiteral("frmSheet"));
    // an abandoned operation is no error; the control still takes its keys
    box->onKey = [] { throw AbandonOperation(); };
    QTest::keyClick(box, Qt::Key_4);
    box->onKey = {};
    QTest::keyClick(box, Qt::Key_5);
    EXPECT_EQ(box->keys, 3);
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(Unhandled, AnEndedProgramEndsTheEventLoop) {
    UnhandledReporting reporting(s);
    box->onKey = [] { throw ProgramEnded(true); };
    QEventLoop loop;
    QTimer::singleShot(0, box, [this] { QTest::keyClick(box, Qt::Key_Escape); });
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(99); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_TRUE(reported.isEmpty());
}

} // namespace
