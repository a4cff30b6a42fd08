/*
 * Checks the folder-path rules of ValidDrv, then runs the whole start-up against a program folder
 * of its own for each test. The answers to the logon form and the message boxes are queued before
 * hwu_main is called, because they are used up while it runs. The tests then read what start-up
 * left in the session, the main window and the access log. Start-up can end early in three ways
 * here: a missing library file, a missing configuration, or Quit at the logon; they differ in
 * whether the exit routine runs.
 */
#include "shell/hwu_main.h"

#include "data/opendata.h"
#include "data/password.h"
#include "data/programfolderfixture.h"
#include "platform/ui/mainwindow.h"
#include "shell/quit.h"
#include "support/scriptedui.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The cases fix these rules: a capital drive letter, with C, D and Z passing and B failing,
// followed by a colon and a backslash; no blank, # or second colon in a name; no empty name
// between two backslashes, though one trailing backslash is fine. Names of 7 characters (EFGHIJK)
// pass, names of 9 (NINECHARS) and 12 fail; 8 is not tried.
TEST(ValidDrv, ChecksDriveCharactersAndFolderNames) {
    const QString drive = QStringLiteral("Invalid drive letter or root directory");
    const QString character = QStringLiteral("Invalid character in path");
    const QString length = QStringLiteral("Invalid length for directory name");
    struct Case {
        QString path;
        QString message;   // empty: passes
    } cases[] = {
        {QStringLiteral("C:\\"), {}},
        {QStringLiteral("D:\\ABCD\\EFGHIJK"), {}},
        {QStringLiteral("Z:\\QVL\\DATA\\"), {}},
        {QStringLiteral("c:\\DATA"), drive},
        {QStringLiteral("B:\\DATA"), drive},
        {QStringLiteral("C:DATA"), drive},
        {QStringLiteral("C:"), drive},
        {QStringLiteral("C:\\MY DATA"), character},
        {QStringLiteral("C:\\DATA#1"), character},
        {QStringLiteral("C:\\DATA\\A:B"), character},
        {QStringLiteral("C:\\DATA\\TWELVECHARSX"), length},
        {QStringLiteral("C:\\DATA\\\\QVL"), length},
        {QStringLiteral("C:\\NINECHARS\\QVL"), length},
    };
    // Each path gets its own scripted ui, so a box expected for one path cannot be used up by
    // another. Only failing paths have a box queued.
    for (const Case& c : cases) {
        test::ScriptedUi ui;
        if (!c.message.isEmpty())
            ui.expect(c.message, Button::Ok, QStringLiteral("Quorvella Error Message"), Icon::Stop);
        EXPECT_EQ(ValidDrv(ui, c.path), c.message.isEmpty()) << c.path.toStdString();
    }
}

class StartUp : public ::testing::Test {
protected:
    // Opens no tables: that is part of what hwu_main is tested for. The session's exit routine is
    // replaced by a counter, so a test can tell whether it ran.
    void SetUp() override {
        s = folder.session(ui);
        s->quit = [this] { ++quits; };
        s->showCaption = [this](const QString& c) { w.setWindowTitle(c); };
    }
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
    // The logon form answered with the user's entries and OK, or with Quit.
    void logOn(const QString& user, const QString& password, bool quit = false) {
        // Captures by value, since this runs inside hwu_main, long after logOn and its arguments
        // are gone.
        ui.expectDialog([=](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("txtUserID"))->setText(user);
            d.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
            QTest::mouseClick(d.findChild<QPushButton*>(quit ? QStringLiteral("cmdQuit") : QStringLiteral("cmdOK")),
                              Qt::LeftButton);
            // Hands back the result the form set itself when the button was clicked, so the form
            // decides the outcome, not the script.
            return d.result();
        });
    }
    void logOnAsAdmin() { logOn(QStringLiteral("ADMIN"), QString::fromLatin1(DefaultAdminPassword)); }
    // Counts only the rows without a sign-off time. It opens a session of its own, because s may
    // have closed its database by the time a test asks.
    qint64 logRows() {
        auto check = folder.session(ui);
        opendata(*check);
        return check->db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.logfile WHERE date_off = ''")).toLongLong();
    }
    // The window is built together with the fixture, when s is still null, so it cannot be given
    // the session's own handlers.
    ErrorHandlers errorsStandIn;
    MainWindow w{errorsStandIn};
    int quits = 0;
};

TEST_F(StartUp, EndsAfterTheSplashWithTheMainWindowOpen) {
    bool splashShown = false;
    // Fires from the event loop while hwu_main is still running, the only time the splash can be
    // seen; by the return it must be gone.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("frmSplash") && top->isVisible()) splashShown = true;
    });
    logOnAsAdmin();
    ASSERT_TRUE(hwu_main(*s, w, 50));
    EXPECT_TRUE(splashShown);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == QLatin1String("frmSplash") && top->isVisible());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_FALSE(w.background().isNull());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorvella Time and Expenses : Database DEMO - Demonstration Database"));
    EXPECT_TRUE(s->errors().hasSessionHandler());
    // The employee alias must be left standing on the row of the user who logged on.
    EXPECT_EQ(s->alias(QStringLiteral("employee")).text(QStringLiteral("emp_code")), QStringLiteral("ADMIN"));
    EXPECT_EQ(s->lockRetryMs, 1000);
    EXPECT_EQ(s->dates.format, DateFormat::British);
    EXPECT_EQ(quits, 0);
}

// The session keeps its own copy of the terms. After the table changes, vocabTerm(3) gives the new
// word while vocClient keeps the one read at start-up.
TEST_F(StartUp, VocabularyTermsAreTakenOnceAtStartUp) {
    logOnAsAdmin();
    ASSERT_TRUE(hwu_main(*s, w, 0));
    EXPECT_EQ(QStringList({s->vocDepartment, s->vocClient, s->vocProject, s->vocActivity, s->vocSubActTS}),
              QStringList({"Dept", "Client", "Project", "Activity", "Sub-Activity"}));
    // The tables are closed before the direct SQL update and opened again after it, so that
    // vocabTerm reads the changed row.
    s->closeAllAliases();
    s->db().exec(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Customer' WHERE voc_curr = 'Client'"));
    opendata(*s);
    EXPECT_EQ(s->vocabTerm(3).trimmed(), QStringLiteral("Customer"));
    EXPECT_EQ(s->vocClient, QStringLiteral("Client"));
}

// The library check comes first: the database was never opened, so there is nothing for the exit
// routine to close.
TEST_F(StartUp, AMissingLibraryStopsBeforeAnyTableIsOpened) {
    QFile::remove(folder.file(QStringLiteral("qvllogo.jpg")));
    ui.expect(QStringLiteral("Certain library files do not exist\n"
                             "Either the program is starting in the wrong directory\n"
                             "or the program needs to be reinstalled"),
              Button::Ok, QStringLiteral("Quorvella"), Icon::Stop);
    EXPECT_FALSE(hwu_main(*s, w, 0));
    EXPECT_FALSE(s->db().isOpen());
    EXPECT_TRUE(s->aliasNames().isEmpty());
    EXPECT_EQ(quits, 0);   // stopped at once, without the exit routine
}

// Unlike a missing library, this runs the exit routine once, and no session error handler may stay
// installed. The message names CONFIG.DBF although the file removed is program.db.
TEST_F(StartUp, AMissingConfigurationEndsThroughTheExitRoutine) {
    QFile::remove(folder.file(QStringLiteral("program.db")));
    ui.expect(QStringLiteral("The file CONFIG.DBF was not located\nPlease make this file available"));
    EXPECT_FALSE(hwu_main(*s, w, 0));
    EXPECT_FALSE(s->filesopen);
    EXPECT_FALSE(s->errors().hasSessionHandler());
    EXPECT_EQ(quits, 1);
}

TEST_F(StartUp, QuittingAtTheLogonLeavesNothingBehind) {
    int ended = 0;
    // From here the end of the program is counted in ended, by the callback given to installQuit,
    // and not in quits.
    installQuit(*s, w, [&] { ++ended; });
    logOn(QStringLiteral("ADMIN"), QString(), true);
    EXPECT_FALSE(hwu_main(*s, w, 0));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(s->gooduser);
    EXPECT_TRUE(s->aliasNames().isEmpty());
    EXPECT_FALSE(s->db().isOpen());
    EXPECT_TRUE(w.menuBar()->actions().isEmpty());
    EXPECT_EQ(logRows(), 0);
}

TEST_F(StartUp, AUserLogsOnThroughTheFormAndIsSignedOffAtExit) {
    {
        // The block destroys this session before start-up, so hwu_main opens the data with no
        // other session on it.
        auto setup = folder.session(ui);
        opendata(*setup);
        setup->alias(QStringLiteral("employee"))
            .append({{QStringLiteral("emp_code"), QStringLiteral("JSMITH")},
                     {QStringLiteral("password"), hashPassword(QStringLiteral("SECRET"))}});
    }
    int ended = 0;
    installQuit(*s, w, [&] { ++ended; });
    // Entered in small letters although the row holds JSMITH and the hash of SECRET: case must not
    // matter.
    logOn(QStringLiteral("jsmith"), QStringLiteral("secret"));
    ASSERT_TRUE(hwu_main(*s, w, 0));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(s->main_user.trimmed(), QStringLiteral("JSMITH"));
    const qint64 row = s->current_log;
    EXPECT_GT(row, 0);
    EXPECT_EQ(logRows(), 1);

    w.close();   // the main window's close box runs the exit routine
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(w.isVisible());
    // The count of rows without a sign-off time falls from 1 to 0 once the exit routine has run.
    EXPECT_EQ(logRows(), 0);
}

} // namespace
