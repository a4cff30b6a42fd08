// The logon form driven as a user would: the entries, OK, Quit and Esc, the change
// of password, and the access-log row each way out leaves behind.
#include "shell/logon.h"

#include "data/programend.h"
#include "logonfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

using namespace qv;

namespace {

// Adds one known user, JSMITH with password SECRET, to the opened data. One right is granted and
// one refused, so a test can see that both values reach the session.
struct Logon : test::LogonFixture {
    qint64 smith = 0;
    // A fixed time one hour ahead of UTC, so that a stored local time would show up: 10:15:30 here
    // must be stored as 09:15:30.
    const QDateTime now{QDate(2026, 6, 1), QTime(10, 15, 30), QTimeZone(3600)};

    void SetUp() override {
        // Has to come first: it opens the session that addUser and setClock work on.
        LogonFixture::SetUp();
        smith = addUser(QStringLiteral("JSMITH"), hashPassword(QStringLiteral("SECRET")),
                        {{QStringLiteral("view_all"), true}, {QStringLiteral("inv_allow"), false}});
        s->setClock([this] { return now; });
    }

    // A missing widget is reported by name before the null pointer goes back to the caller, which
    // tells which one the form lacks.
    template <typename W>
    static W* find(QDialog& d, const char* name) {
        W* w = d.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Clears the box first, because key clicks add to what is there: a second try would otherwise
    // read WRONGSECRET. The text goes in as key events, as from a user.
    static void type(QDialog& d, const char* box, const QString& text) {
        QLineEdit* e = find<QLineEdit>(d, box);
        e->clear();
        QTest::keyClicks(e, text);
    }
    static void press(QDialog& d, const char* name) { QTest::mouseClick(find<QPushButton>(d, name), Qt::LeftButton); }
    // JSMITH recognised, the lower part open
    static void startChange(QDialog& d) {
        type(d, "txtUserID", QStringLiteral("JSMITH"));
        type(d, "txtPassword", QStringLiteral("SECRET"));
        press(d, "cmdNewPassword");
    }

    // Runs the logon with the user's actions and the boxes they lead to; returns gooduser.
    bool run(std::function<void(QDialog&)> actions, std::function<void(test::ScriptedUi&)> boxes = {}) {
        // The form is queued before logon is called, because logon does not return until the form
        // has been answered.
        ui.expectDialog([actions](QDialog& d) {
            actions(d);
            return d.result();
        });
        // Queued after the form, in the order they appear: the form opens first, and its boxes
        // come up while the actions are running.
        if (boxes) boxes(ui);
        return logon(*s);
    }
};

// Everything is checked inside the callback, while the form is shown. Quit at the end lets logon
// return without a message box, and its result is of no interest here.
TEST_F(Logon, TheFormAsItOpens) {
    run([](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("frmLogon"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Quorvella Logon"));
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(find<QLabel>(d, "imgQVL")->pixmap().isNull());
        EXPECT_EQ(find<QPushButton>(d, "cmdOK")->text(), QStringLiteral("OK"));
        EXPECT_TRUE(find<QPushButton>(d, "cmdOK")->isDefault());
        EXPECT_EQ(find<QPushButton>(d, "cmdNewPassword")->text(), QStringLiteral("New Password"));
        EXPECT_EQ(find<QPushButton>(d, "cmdQuit")->text(), QStringLiteral("Quit"));
        EXPECT_EQ(find<QPushButton>(d, "cmdAccept")->text(), QStringLiteral("Accept"));
        EXPECT_EQ(find<QPushButton>(d, "cmdCancel")->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(find<QLineEdit>(d, "txtUserID")->statusTip(), QStringLiteral("Enter your user identification code"));
        for (const char* box : {"txtPassword", "txtNewPassword1", "txtNewPassword2"}) {
            EXPECT_EQ(find<QLineEdit>(d, box)->statusTip(), QStringLiteral("Enter your password")) << box;
            EXPECT_EQ(find<QLineEdit>(d, box)->echoMode(), QLineEdit::Password) << box;
        }
        // Looked up as plain widgets, since the list mixes entry boxes and buttons. The
        // password-change part must be both disabled and hidden until New Password is pressed.
        for (const char* lower : {"txtNewPassword1", "txtNewPassword2", "cmdAccept", "cmdCancel"}) {
            EXPECT_FALSE(d.findChild<QWidget*>(QString::fromLatin1(lower))->isEnabled()) << lower;
            EXPECT_FALSE(d.findChild<QWidget*>(QString::fromLatin1(lower))->isVisible()) << lower;
        }
        // Letters turn to capitals as they are typed, in the password box too.
        type(d, "txtUserID", QStringLiteral("jsmith"));
        EXPECT_EQ(find<QLineEdit>(d, "txtUserID")->text(), QStringLiteral("JSMITH"));
        type(d, "txtPassword", QStringLiteral("secret"));
        EXPECT_EQ(find<QLineEdit>(d, "txtPassword")->text(), QStringLiteral("SECRET"));
        press(d, "cmdQuit");
    });
}

TEST_F(Logon, OkAddsOneLogRowAndSetsCurrentLog) {
    // An older row by another user, so the test can tell a new row from a reused one: the count
    // must become 2 and current_log must lie above this row's number.
    const qint64 other = addLog(QStringLiteral("ADMIN"), now.addSecs(-60));
    EXPECT_TRUE(run([](QDialog& d) {
        // The blanks around the ID must be ignored.
        type(d, "txtUserID", QStringLiteral(" jsmith "));
        type(d, "txtPassword", QStringLiteral("secret"));
        QTest::keyClick(find<QLineEdit>(d, "txtPassword"), Qt::Key_Return);   // OK is the default
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(logRows(), 2);
    EXPECT_GT(s->current_log, other);
    // Nothing follows the last bar because the sign-off time is still empty.
    EXPECT_EQ(logContents()[s->current_log], "JSMITH|2026-06-01 09:15:30|");   // in UTC
    // addUser left the alias on its top row, so logon has to move it to the user's own.
    EXPECT_EQ(s->alias(QStringLiteral("employee")).recno(), smith);
    // These come from the view_all and inv_allow values given to JSMITH in SetUp.
    EXPECT_TRUE(s->AllowViewAll);
    EXPECT_FALSE(s->allowinvoicing);
}

// The ID and password are valid each time, so only the way out can be the reason that no row is
// written.
TEST_F(Logon, QuitEscAndClosingTheWindowLeaveNoRow) {
    for (const char* way : {"Quit", "Esc", "window closed"}) {
        SCOPED_TRACE(way);
        // Held as a std::string so that == compares the text; on a const char* it would compare
        // pointers.
        const std::string w = way;
        EXPECT_FALSE(run([w](QDialog& d) {
            type(d, "txtUserID", QStringLiteral("JSMITH"));
            type(d, "txtPassword", QStringLiteral("SECRET"));
            if (w == "Quit") press(d, "cmdQuit");
            else if (w == "Esc") QTest::keyClick(find<QLineEdit>(d, "txtPassword"), Qt::Key_Escape);
            else d.close();
            EXPECT_FALSE(d.isVisible());
        }));
        EXPECT_EQ(logRows(), 0);
        EXPECT_EQ(s->current_log, 0);
    }
}

// Retry keeps the form open with the ID still in it, so only the password is typed again. The
// failed try must leave no row of its own.
TEST_F(Logon, RetryThenOkAddsOneRow) {
    EXPECT_TRUE(run(
        [](QDialog& d) {
            type(d, "txtUserID", QStringLiteral("JSMITH"));
            type(d, "txtPassword", QStringLiteral("WRONG"));
            press(d, "cmdOK");
            EXPECT_TRUE(d.isVisible());
            type(d, "txtPassword", QStringLiteral("SECRET"));
            press(d, "cmdOK");
        },
        [](test::ScriptedUi& ui) {
            ui.expect(NotFound, Button::Retry, QStringLiteral("Password Error"), Icon::Exclamation);
        }));
    EXPECT_EQ(logRows(), 1);
}

// Cancel in this box closes the form as well, without a second question.
TEST_F(Logon, CancelInTheNotFoundBoxEndsTheLogon) {
    EXPECT_FALSE(run(
        [](QDialog& d) {
            type(d, "txtUserID", QStringLiteral("NOBODY"));
            press(d, "cmdOK");
            EXPECT_FALSE(d.isVisible());
        },
        [](test::ScriptedUi& ui) { ui.expect(NotFound, Button::Cancel); }));
    EXPECT_EQ(logRows(), 0);
}

// Accept both stores the password and completes the logon, hence the one log row. While the change
// is open the upper part is locked, so the user already recognised cannot be swapped for another.
TEST_F(Logon, ChangingThePasswordStoresItsHash) {
    EXPECT_TRUE(run([](QDialog& d) {
        startChange(d);
        for (const char* upper : {"txtUserID", "txtPassword", "cmdOK", "cmdNewPassword"})
            EXPECT_FALSE(d.findChild<QWidget*>(QString::fromLatin1(upper))->isEnabled()) << upper;
        EXPECT_TRUE(find<QLineEdit>(d, "txtNewPassword1")->isVisible());
        EXPECT_TRUE(find<QPushButton>(d, "cmdAccept")->isEnabled());
        // The two entries count as equal after capitals and trimming: "newer" and " NEWER " both
        // become NEWER, which is what the stored hash must match.
        type(d, "txtNewPassword1", QStringLiteral("newer"));
        type(d, "txtNewPassword2", QStringLiteral(" NEWER "));
        press(d, "cmdAccept");
        EXPECT_FALSE(d.isVisible());
    }));
    const QString stored = storedPassword(smith);
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(stored, QStringLiteral("NEWER")));
    EXPECT_FALSE(verifyPassword(stored, QStringLiteral("SECRET")));
    EXPECT_EQ(logRows(), 1);
}

TEST_F(Logon, CancelAfterNewPasswordKeepsTheOldOne) {
    const QString before = storedPassword(smith);
    // Cancel, and Cancel in the "do not match" box after a Retry, both log on unchanged
    for (bool mismatch : {false, true}) {
        SCOPED_TRACE(mismatch);
        // Set back to 0 each round, so that a value above 0 afterwards comes from this round's
        // logon and not the one before.
        s->current_log = 0;
        auto boxes = [mismatch](test::ScriptedUi& ui) {
            if (mismatch)
                ui.expect(QStringLiteral("Your new password entries do not match"), Button::Retry,
                          QStringLiteral("Password Error"), Icon::Exclamation)
                    .expect(QStringLiteral("Your new password entries do not match"), Button::Cancel);
        };
        EXPECT_TRUE(run([mismatch](QDialog& d) {
            startChange(d);
            if (mismatch) {
                type(d, "txtNewPassword1", QStringLiteral("ONE"));
                type(d, "txtNewPassword2", QStringLiteral("TWO"));
                press(d, "cmdAccept");
                EXPECT_TRUE(d.isVisible());
                // Pressed again without retyping, and the same box must come up. Retry therefore
                // may not empty both entries, since two empty ones count as a match.
                press(d, "cmdAccept");
            } else {
                press(d, "cmdCancel");
            }
        }, boxes));
        EXPECT_EQ(storedPassword(smith), before);
        EXPECT_GT(s->current_log, 0);
    }
    // One row for each round: giving up the change still logs the user on.
    EXPECT_EQ(logRows(), 2);
}

// An empty password is stored as an empty string and not as a hash, and the next logon succeeds
// with the password box left empty.
TEST_F(Logon, TwoEmptyNewEntriesLeaveAnEmptyPassword) {
    EXPECT_TRUE(run([](QDialog& d) {
        startChange(d);
        press(d, "cmdAccept");
    }));
    EXPECT_EQ(storedPassword(smith), QString());
    s->current_log = 0;
    EXPECT_TRUE(run([](QDialog& d) {
        type(d, "txtUserID", QStringLiteral("JSMITH"));
        press(d, "cmdOK");
    }));
    EXPECT_EQ(logRows(), 2);
}

TEST_F(Logon, AnAbandonedCheckLeavesTheFormOpen) {
    QStringList failed;
    // Stands in for the user choosing Cancel in the error box, and notes which step failed.
    s->errors().setSessionHandler([&](const ErrorInfo& e) {
        failed << e.step;
        return Resolution::Abandon;   // Cancel in the session's error box
    });
    EXPECT_TRUE(run([this](QDialog& d) {
        // Renaming the table while the form is open makes the user lookup fail. Once the name is
        // back, the same entries must succeed on a second OK, without retyping.
        s->db().exec(QStringLiteral("ALTER TABLE data.employee RENAME TO employee_away"));
        type(d, "txtUserID", QStringLiteral("JSMITH"));
        type(d, "txtPassword", QStringLiteral("SECRET"));
        press(d, "cmdOK");
        EXPECT_TRUE(d.isVisible());
        s->db().exec(QStringLiteral("ALTER TABLE data.employee_away RENAME TO employee"));
        press(d, "cmdOK");
    }));
    // A single entry shows that only the first OK failed.
    EXPECT_EQ(failed, QStringList({QStringLiteral("find user")}));
    EXPECT_EQ(logRows(), 1);
}

// Even a valid user is turned away while the marker exists. Logon does not return false here:
// after the box, ProgramEnded leaves it as an exception, with the exit routine run once and no log
// row written.
TEST_F(Logon, TheSystemLockEndsTheProgram) {
    s->db().createMarker(QStringLiteral("syslock"));
    EXPECT_THROW(run(
                     [](QDialog& d) {
                         type(d, "txtUserID", QStringLiteral("JSMITH"));
                         type(d, "txtPassword", QStringLiteral("SECRET"));
                         press(d, "cmdOK");
                         EXPECT_FALSE(d.isVisible());
                     },
                     [](test::ScriptedUi& ui) { ui.expect(Locked); }),
                 ProgramEnded);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(logRows(), 0);
}

} // namespace
