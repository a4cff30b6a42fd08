// The MPX export of actual work: the rewrite of an MPX file and its form.
#include "exchange/mpx_xprt.h"
#include "exchange/mpxeprt.h"
#include "exchange/mpxfile.h"
#include "exportfixture.h"
#include "shell/screenopeners.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

namespace qv::test {
namespace {
using namespace qv::exchange;

// Checks that hours booked in data.time_sec end up in an MPX plan as actual work. MpxExport's
// SetUp writes Plan to a file and books eight rows; the export tests then call mpxeprt and look at
// the file it leaves, while the MpxForm tests reach the rewrite through the registered dialog.
// Messages, file choices and dialogs are queued on ui before the call that raises them. The tests
// address Plan's lines by index, so a line added in the middle shifts their expectations.
const QByteArray LongNote = "72," + QByteArray(700, 'n');

// A plan with lower-case initials, two resources of one initials, a resource the
// assignments name but the file does not list, tasks 7, 12345, 0 and "x".
const QList<QByteArray> Plan = {
    "MPX,Microsoft Project for Windows,4.0,ANSI",
    "12,0,1,1,0",
    "40,ID,Initials,Name,Max Units",
    "50,1,e1,Eve One,100",
    "50,2,E2,Ed Two,100",
    "50,3,E2,Ed Two again,100",
    "50,4,ZZ,Zo\xe9 Caf\xe9,100",
    "60,ID,Name,Start",
    "70,7,Design,01/01/25",
    "75,1,100,8h,0,99m,rest,of,it",
    "75,2,100,8h,0,5m",
    "75,9,100,8h,0,77m,x",
    LongNote,
    "70,12345,\"Build, big\"",
    "75,1,100,0h,0,1m,",
    "75,2,1",
    "75,3,1,2,3,4,5",
    "70,0,Zero",
    "75,1,100,8h,0,55m",
    "70,x,Bad",
    "75,1,100,8h,0,66m",
};

struct MpxExport : ExportFixture {
    QString path;
    void SetUp() override {
        ExportFixture::SetUp();
        // The rewrite test counts eight rows in data.time_sec at its end, so the table has to
        // start empty.
        clearSheets();
        path = outPath("plan.mpx");
        writePlan(Plan);
        // label, employee, client, project, activity, hours
        book("E1", "ACME", "P1", "0007", 5.25);
        book("e1 ", "acme", " p1", "0007", 2.5);   // codes compared trimmed and case aside: 7.75 in all
        book("E1", "ACME", "P1", "2345", -2.5);
        book("E2", "ACME", "P1", "2345", 1.5);
        book("E2", "ACME", "P1", "0000", 9);        // task 0 has no code
        // not this project or activity
        book("E1", "BETA", "P1", "0007", 5);
        // Were this counted for P1, E1's 7.75 hours would be 10.75 and the export would write 600m
        // instead of 420m.
        book("E1", "ACME", "P2", "0007", 3);
        book("E1", "ACME", "P1", "0008", 2);
    }
    // The file ends in CR LF by default, which joinLines leaves off, so the tests can see that the
    // rewrite drops it.
    void writePlan(const QList<QByteArray>& lines, const QByteArray& end = "\r\n") {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(mpx::joinLines(lines) + end);
    }
    void book(const char* emp, const char* clt, const char* prj, const char* act, double hours) {
        sql("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_tothrs, tim_complt) VALUES "
            "(?, '2025-03-09', ?, ?, ?, ?, '')",
            {emp, clt, prj, act, hours});
    }
    QByteArray bytes() {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

// Task numbers are padded to four digits or cut to their last four, so 7 gives 0007 and 12345
// gives 2345; zero and negative numbers give no code.
TEST_F(MpxExport, CodesAndActualWork) {
    struct {
        double task;
        const char* code;
    } codes[] = {{7, "0007"}, {12345, "2345"}, {1, "0001"}, {0, ""}, {-3, ""}};
    for (const auto& c : codes) EXPECT_EQ(mpxActivityCode(c.task), c.code) << c.task;
    struct {
        double hours;
        const char* work;
    } works[] = {{7.75, "420m"}, {0, "0m"}, {-2.5, "-120m"}, {1.99, "60m"}};
    // Hours are cut toward zero and then written as minutes: 7.75 is 7 × 60 = 420m, -2.5 is -2 ×
    // 60 = -120m.
    for (const auto& w : works) EXPECT_EQ(mpxActualWork(w.hours), w.work) << w.hours;
}

TEST_F(MpxExport, TheRewriteChangesOnlyTheActualWorkOfKnownResourcesUnderNumberedTasks) {
    // The result counts the assignment lines rewritten: two under task 7 and three under 12345.
    // The client is passed in lower case to show that case does not matter.
    EXPECT_EQ(mpxeprt(*s, path, "acme", "P1"), 5);
    EXPECT_EQ(ui.waits, QStringList{"Exporting actual time ....."});
    // Indexes 11, 18 and 20 keep their old work: resource 9 has no record 50, and tasks 0 and x
    // have no activity code.
    QList<QByteArray> expected = Plan;
    expected[9] = "75,1,100,8h,0,420m,rest,of,it";   // 7.75 booked hours
    expected[10] = "75,2,100,8h,0,0m";              // none booked: over the old value
    expected[14] = "75,1,100,0h,0,-120m,";
    // 75,2,1 stops at index 2, so empty fields 3 and 4 are added to bring E2's 1.5 hours, cut to
    // 60m, to index 5.
    expected[15] = "75,2,1,,,60m";                   // fewer than five commas
    expected[16] = "75,3,1,2,3,60m,5";               // the second E2 gets E2's bookings too
    const QByteArray after = bytes();
    EXPECT_EQ(after, mpx::joinLines(expected));        // CR LF between lines, none after the last
    const QList<QByteArray> lines = mpx::readLines(path);
    ASSERT_EQ(lines.size(), Plan.size());
    EXPECT_EQ(lines.at(12), LongNote);
    EXPECT_EQ(lines.at(6), Plan.at(6));   // bytes above 0x7F as they were
    EXPECT_EQ(count("data.time_sec"), 8);
}

TEST_F(MpxExport, RefusalsLeaveTheFileAsItWas) {
    // the name before the initials: no valid resource header
    QList<QByteArray> bad = Plan;
    bad[2] = "40,ID,Name,Initials";
    writePlan(bad);
    const QByteArray before = bytes();
    ui.expect("There was no valid resource header record in the MPX file\nThis procedure will now terminate", Button::Ok,
              QStringLiteral("Harnwick"), Icon::Stop);
    EXPECT_EQ(mpxeprt(*s, path, "ACME", "P1"), -1);
    EXPECT_EQ(bytes(), before);
    ui.expect("An error occured opening the MPX file\nThis procedure will now terminate", Button::Ok,
              QStringLiteral("Harnwick"), Icon::Stop);
    EXPECT_EQ(mpxeprt(*s, out.path(), "ACME", "P1"), -1);   // a folder cannot be opened as the file
    EXPECT_EQ(ui.currentWait, QString());
}

TEST_F(MpxExport, TheReplacedFileKeepsItsPermissions) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    mpxeprt(*s, path, "ACME", "P1");
    // On Unix Qt reports the current user's rights next to the owner's, so ReadUser and WriteUser
    // come back though they were not set.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(MpxExport, AWriteIntoAReadOnlyFolderLeavesTheOriginalWhole) {
    const QByteArray before = bytes();
    QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(outPath("probe"));
    // Root may write whatever the folder's mode says, so a trial file decides whether the check
    // can be made.
    const bool folderRefuses = !probe.open(QIODevice::WriteOnly);
    probe.remove();
    if (folderRefuses) {
        s->errors().push([](const ErrorInfo& e) {
            EXPECT_EQ(e.number, 1705);
            return Resolution::Next;
        });
        // E1 has 3 hours on ACME P2, so a completed run would turn 99m into 180m; unchanged bytes
        // mean the write did not get through.
        mpxeprt(*s, path, "ACME", "P2");
        s->errors().pop();
        EXPECT_EQ(bytes(), before);
    }
    // Restored before GTEST_SKIP, which returns from the test, so that the folder can be emptied
    // on either path.
    QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!folderRefuses) GTEST_SKIP() << "this user writes into a read-only folder";
}

// ---- the form ------------------------------------------------------------------------

struct MpxForm : MpxExport {
    template <typename W>
    W* child(QWidget& f, const char* name) {
        W* w = f.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void choose(QComboBox* box, const QString& code) {
        const int i = box->findData(code);
        ASSERT_GE(i, 0) << code.toStdString();
        box->setCurrentIndex(i);
        // Setting the index from code does not emit activated, which Qt keeps for the user's
        // choice, so it is sent by hand.
        Q_EMIT box->activated(i);
    }
    // Utilities > Export's entry 7 opens the form by its registered name
    void openRegistered() {
        ScreenOpeners o;
        registerScreenOpeners(o);
        ASSERT_TRUE(o.open("mpx_xprt", *s, nullptr));
    }
};

TEST_F(MpxForm, ChoosingAClientOffersItsProjectsAndExportNeedsBoth) {
    const DateSettings dates = s->dates;
    ui.expectFile(path);
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "MPX Format Export");
        EXPECT_EQ(d.objectName(), "frmSelectClient");
        auto* client = child<QComboBox>(d, "cboClient");
        auto* project = child<QComboBox>(d, "cboProject");
        ui.expect("Please complete both a client and project", Button::Ok, QStringLiteral("Harnwick Warning"), Icon::Stop);
        QTest::mouseClick(child<QPushButton>(d, "cmdExport"), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        choose(client, "BETA");
        EXPECT_EQ(project->count(), 1);
        choose(project, "P1");
        choose(client, "ACME");   // the project chosen goes
        EXPECT_EQ(project->count(), 2);
        // P1 exists under both clients, so only the empty index shows that the earlier choice was
        // dropped.
        EXPECT_EQ(project->currentIndex(), -1);
        ui.expect("Please complete both a client and project");
        QTest::mouseClick(child<QPushButton>(d, "cmdExport"), Qt::LeftButton);
        choose(project, "P1");
        QTest::mouseClick(child<QPushButton>(d, "cmdExport"), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    openRegistered();
    EXPECT_TRUE(ui.dialogPrompts.contains("Choose the import file"));
    EXPECT_TRUE(bytes().contains("75,1,100,8h,0,420m,rest"));
    EXPECT_TRUE(s->dates == dates);
}

TEST_F(MpxForm, CancelOrNoFileWritesNothing) {
    const QByteArray before = bytes();
    ui.expectFile(path);
    ui.expectDialog([&](QDialog& d) {
        choose(child<QComboBox>(d, "cboClient"), "ACME");
        QTest::mouseClick(child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
        return d.result();
    });
    openRegistered();
    // An empty name stands for a chooser closed without a file. No dialog is queued here, so the
    // message has to come before the form would open.
    ui.expectFile(QString());
    ui.expect("No MPX file has been chosen", Button::Ok, QStringLiteral("Harnwick"), Icon::Stop);
    openRegistered();
    ui.expectFile(outPath("gone.mpx"));
    ui.expect("Could not find the chosen MPX file", Button::Ok, QStringLiteral("Harnwick"), Icon::Stop);
    openRegistered();
    EXPECT_EQ(bytes(), before);
}

} // namespace
} // namespace qv::test
