// The main window and the Qt side of the Ui service, offscreen.
#include "platform/ui/mainwindow.h"
#include "platform/ui/qtui.h"

#include "support/tempfolder.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// These tests run the main window and the Qt user interface service as a user would meet them:
// closing, opening screens in the workspace, message boxes, the wait window and the status line.
// Closing the window only asks the exit hook, which must close it again itself to make it go.
// Screens are put in a frame by the window and found by object name until they are closed. Modal
// calls block, so their answers are queued on a zero timer before the call and run inside its
// event loop.
TEST(MainWindow, ClosingRunsTheExitHookWhichDecides) {
    ErrorHandlers errors;
    MainWindow win(errors);
    win.show();
    int runs = 0;
    win.setExitHook([&] { ++runs; });
    // The close is refused at once whatever the hook does; the hook's own call is what can close
    // the window.
    EXPECT_FALSE(win.close());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(win.isVisible());

    // The exit routine closes the window itself; an error in it does not escape.
    win.setExitHook([&] {
        ++runs;
        win.close();
    });
    win.close();
    QCoreApplication::processEvents();
    // The count goes from 1 to 2, not 3: the close made inside the hook does not run the hook
    // again.
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(win.isVisible());

    MainWindow other(errors);
    other.show();
    other.setExitHook([] { throw AbandonOperation(); });
    other.close();
    // The hook abandons its work, the exception stays inside, and the window remains open.
    EXPECT_NO_THROW(QCoreApplication::processEvents());
    EXPECT_TRUE(other.isVisible());
}

TEST(MainWindow, PicturesScreensAndStatus) {
    test::TempFolder dir;
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir.file("qvlback.jpg")));
    ASSERT_TRUE(img.save(dir.file("harnwick.png")));

    ErrorHandlers errors;
    MainWindow win(errors);
    win.setPictures(dir.file("harnwick.png"), dir.file("qvlback.jpg"));
    EXPECT_FALSE(win.windowIcon().isNull());
    // The size is that of the saved picture, 40 by 30, so the background really came from the
    // file.
    EXPECT_EQ(win.background().size(), QSize(40, 30));
    win.setPictures(dir.file("missing.ico"), dir.file("missing.jpg"));   // no crash, no picture
    // A missing file also takes away the picture set before it; the old one does not stay.
    EXPECT_TRUE(win.background().isNull());

    win.start();
    auto* screen = new QWidget;
    screen->setObjectName("frmTimesheet");
    screen->setWindowTitle("Timesheet");
    QMdiSubWindow* sub = win.addScreen(screen);
    EXPECT_EQ(win.workspace()->subWindowList().size(), 1);
    EXPECT_EQ(sub->windowTitle(), "Timesheet");
    EXPECT_EQ(win.screen("frmTimesheet"), screen);
    screen->close();
    // No event loop is running here, so deferred deletes have to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win.screen("frmTimesheet"), nullptr);

    win.showStatus("File operations");
    EXPECT_EQ(win.statusText(), "File operations");
    // An empty message clears the line.
    win.showStatus({});
    EXPECT_EQ(win.statusText(), "");
}

// A screen that closes itself through its own button, as the timesheet's Close does.
QWidget* selfClosing(const QSize& wish) {
    auto* screen = new QWidget;
    screen->setObjectName("frmTimesheet");
    screen->setWindowTitle("Standard Timesheet");
    // An explicit minimum takes precedence over the one the layout would impose, so the screen can
    // shrink to half its wish: 1500 by 1000 can go down to 750 by 500.
    screen->setMinimumSize(wish / 2);
    auto* l = new QVBoxLayout(screen);
    auto* filler = new QWidget;
    // The filler's minimum makes the layout's size hint at least the wished size, which is what
    // the screen asks for on opening.
    filler->setMinimumSize(wish);
    l->addWidget(filler);
    return screen;
}

TEST(MainWindow, ClosedScreensTakeTheirFrameAndScreensOpenInsideTheWorkspace) {
    // The smaller window cannot hold the 1500 by 1000 screen, so it must be shrunk; the larger one
    // has the width for it.
    for (const QSize screenSize : {QSize(1024, 700), QSize(1600, 1100)}) {
        ErrorHandlers errors;
        MainWindow win(errors);
        win.resize(screenSize);
        win.show();
        // The workspace gets its final size only once the window is laid out and shown, so the
        // area is read after this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
        // Frames are children of the viewport, so their geometry can be compared with this
        // rectangle directly.
        const QRect area = win.workspace()->viewport()->rect();

        // close and reopen thrice: no frame is left behind
        for (int n = 0; n < 3; ++n) {
            QWidget* screen = selfClosing(QSize(400, 300));
            QMdiSubWindow* sub = win.addScreen(screen);
            EXPECT_TRUE(area.contains(sub->geometry())) << n;
            EXPECT_EQ(win.screen("frmTimesheet"), screen);
            screen->close();
            EXPECT_EQ(win.screen("frmTimesheet"), nullptr);   // closed, even before it is deleted
            // The first pass deletes the closed screen; the events it causes may post further
            // deletes, which the second pass delivers.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(win.workspace()->subWindowList().isEmpty()) << n;
        }

        // a screen wider and taller than the workspace: shrunk to it (not below its
        // minimum), never above or left of it
        QMdiSubWindow* huge = win.addScreen(selfClosing(QSize(1500, 1000)));
        EXPECT_GE(huge->y(), 0);
        EXPECT_GE(huge->x(), 0);
        // The 20 pixels leave room for the frame around the screen's 1500.
        if (area.width() >= 1500 + 20) EXPECT_TRUE(area.contains(huge->geometry()));
        else EXPECT_LE(huge->width(), std::max(area.width(), huge->minimumWidth()));
        // Closed before the small screens open, so that the first of them has no open screen to
        // cascade from.
        huge->close();

        // a small screen opens centred, the next one cascaded from it, both whole
        QMdiSubWindow* first = win.addScreen(selfClosing(QSize(300, 200)));
        // Two pixels of slack cover the rounding of odd sizes.
        EXPECT_LE(std::abs(first->geometry().center().x() - area.center().x()), 2);
        QMdiSubWindow* second = win.addScreen(selfClosing(QSize(300, 200)));
        EXPECT_GT(second->x(), first->x());
        EXPECT_GT(second->y(), first->y());
        for (QMdiSubWindow* sub : {first, second}) EXPECT_TRUE(area.contains(sub->geometry()));
    }
}

// Answers the next modal message box from inside its event loop, recording what it showed.
struct BoxSpy {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButtons buttons;
    void answer(QMessageBox::StandardButton press) {
        // Called before the box opens: the timer cannot fire until the box's event loop runs. The
        // spy must live until then, as the timer holds a pointer to it.
        QTimer::singleShot(0, [this, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no message box in front the fields keep their initial values, and the
            // comparisons in the test then fail.
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            // A box may have no default button, and then there is no button to look up.
            defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton())
                                                 : QMessageBox::NoButton;
            // The click comes last because it ends the box, whose properties must be read while it
            // is open.
            box->button(press)->click();
        });
    }
};

TEST(QtUi, MessageBoxShowsButtonsIconDefaultAndTitle) {
    QtUi ui;
    // The third row asks for a default, Ok, that its Yes and No box lacks, and the first button,
    // Yes, becomes the default. Outside the single-button row the pressed button always differs
    // from the default, so a result taken from the default would show.
    const struct {
        Buttons buttons;
        Icon icon;
        Button def;
        QMessageBox::StandardButtons qtButtons;
        QMessageBox::Icon qtIcon;
        QMessageBox::StandardButton qtDefault;
        QMessageBox::StandardButton press;
        Button result;
    } cases[] = {
        {Buttons::Ok, Icon::Stop, Button::Ok, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok,
         QMessageBox::Ok, Button::Ok},
        {Buttons::YesNo, Icon::Question, Button::No, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Question, QMessageBox::No, QMessageBox::Yes, Button::Yes},
        {Buttons::YesNo, Icon::Question, Button::Ok, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Question, QMessageBox::Yes, QMessageBox::No, Button::No},
        {Buttons::RetryCancel, Icon::Exclamation, Button::Retry, QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::Warning, QMessageBox::Retry, QMessageBox::Cancel, Button::Cancel},
        {Buttons::OkCancel, Icon::Information, Button::Cancel, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Information, QMessageBox::Cancel, QMessageBox::Ok, Button::Ok},
        {Buttons::YesNoCancel, Icon::None, Button::Yes,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoIcon, QMessageBox::Yes,
         QMessageBox::Cancel, Button::Cancel},
    };
    for (const auto& c : cases) {
        // A fresh spy for each case, so nothing recorded by one box can satisfy the next.
        BoxSpy spy;
        spy.answer(c.press);
        EXPECT_EQ(ui.messageBox("Line one\nLine two", c.buttons, c.icon, c.def, "Quorvella Error Message"),
                  c.result);
        EXPECT_EQ(spy.title, "Quorvella Error Message");
        EXPECT_EQ(spy.text, "Line one\nLine two");
        EXPECT_EQ(spy.icon, c.qtIcon);
        EXPECT_EQ(spy.buttons, c.qtButtons);
        EXPECT_EQ(spy.defaultButton, c.qtDefault);
    }
}

TEST(QtUi, WaitWindowSitsTopRightAndClears) {
    ErrorHandlers errors;
    MainWindow win(errors);
    win.resize(800, 600);
    win.show();
    QtUi ui(&win);
    ui.waitWindow("Creating table time_sec");
    QLabel* w = ui.waitLabel();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->text(), "Creating table time_sec");
    // Built in screen coordinates, so that the label's place can be compared with it.
    const QRect area(win.mapToGlobal(QPoint(0, 0)), win.size());
    EXPECT_TRUE(area.contains(w->geometry().topLeft()));
    // Right of the middle here and above it in the next check: together the top right quarter.
    EXPECT_GT(w->x(), area.center().x());
    EXPECT_LT(w->y(), area.center().y());
    ui.waitWindow("Creating table time_pri");   // one window, new text
    EXPECT_EQ(ui.waitLabel(), w);
    EXPECT_EQ(w->text(), "Creating table time_pri");
    ui.clearWait();
    // After clearing there is no label at all, so a pointer taken earlier is not to be used again.
    EXPECT_EQ(ui.waitLabel(), nullptr);
}

TEST(QtUi, ExecDialogRunsTheDialog) {
    QtUi ui;
    QDialog dlg;
    dlg.setWindowTitle("Find");
    // Queued first, since the call below returns only when the dialog is finished; the same dialog
    // is then run a second time with the other outcome.
    QTimer::singleShot(0, &dlg, [&] { dlg.accept(); });
    EXPECT_EQ(ui.execDialog(dlg), QDialog::Accepted);
    QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
    EXPECT_EQ(ui.execDialog(dlg), QDialog::Rejected);
}

} // namespace

namespace {

TEST(MainWindow, StatusMessageOfTheFocusedControl) {
    ErrorHandlers errors;
    MainWindow win(errors);
    auto* screen = new QWidget;
    auto* code = new QLineEdit(screen);
    code->setStatusTip("Enter the client code");
    auto* plain = new QLineEdit(screen);
    plain->move(0, 40);
    win.addScreen(screen);
    win.show();
    win.activateWindow();
    // Qt sends focus events only within the active window, so without this wait setting the focus
    // would not change the status line.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
    code->setFocus();
    EXPECT_EQ(win.statusText(), "Enter the client code");
    plain->setFocus();   // a control without a message leaves the line as it was
    EXPECT_EQ(win.statusText(), "Enter the client code");
}

} // namespace
