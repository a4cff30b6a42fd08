// Utilities > Global Change over a small database, driven through the scripted Ui.
#include "data/dictionary.h"
#include "data/glob_chg.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "data/syslock.h"
#include "platform/desktop/helpviewer.h"
#include "support/scriptedui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const QString Done = QStringLiteral("The conversion process is complete.");
const QString EntryError = QStringLiteral("Quorvella Data Entry Error");
// The values double as positions in the form's list, where item 2 is Client, so the order here
// must match that list. A kind of -1 stands for nothing chosen.
enum Kind { Department, Employee, Client, Project, Activity, Job };

// Each test gets its own program folder, scripted Ui and session with the tables already open. A
// test puts in its rows, queues the messages it expects on ui, calls glob_chg and then reads the
// tables back through the session's database.
class GlobChg : public ::testing::Test {
protected:
    void SetUp() override {
        s = folder.session(ui);
        // The clock is fixed before the tables are opened, and reads the member on each call, so a
        // change to now would take effect at once.
        s->setClock([this] { return now; });
        opendata(*s);
    }
    Database& db() { return s->db(); }
    void sql(const QString& q, const QVariantList& p = {}) { db().exec(q, p); }
    // Only a single value comes back, which is why the tests fold several rows into one string
    // with group_concat.
    std::string all(const QString& q) { return db().scalar(q).toString().toStdString(); }
    // The empty date_off marks the user as still logged on. Times are stored as UTC text, so the
    // local clock is converted first, and the logon is put one minute in the past.
    void logon(const QString& user) {
        sql("INSERT INTO data.logfile (username, date_on, date_off) VALUES (?, ?, '')",
            {user, now.toUTC().addSecs(-60).toString("yyyy-MM-dd HH:mm:ss")});
    }
    // The wait windows of a change over every table the dictionary lists with the field.
    QStringList waitsOf(const QString& field, const QString& from, const QString& to) {
        // The list must be built while the database is open, as it reads the dictionary from the
        // program folder. Its order is the order in which the tables have to be visited.
        QStringList w;
        for (const QString& t : codeTables(Dictionary::fromTable(db()), field))
            w << QStringLiteral("Updating %1: - Changing code %2 to %3").arg(t, from, to);
        return w;
    }
    // Two clients whose codes begin alike, with projects, activities, lines and an allocation.
    void clients() {
        // AB is the beginning of ABC, so a match on the first letters alone would show up. P1
        // exists under both clients but P2 only under AB, and the act_ref numbers 7, 8 and 9
        // identify the activities once their codes have changed.
        sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('AB', 'Ab'), ('ABC', 'Abc')");
        sql("INSERT INTO data.project (clt_code, prj_code, emp_code) VALUES ('AB', 'P1', 'MARY'), ('ABC', 'P1', 'MARY'), "
            "('AB', 'P2', 'MARY')");
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_ref) VALUES ('AB', 'P1', 'DES', 7), "
            "('ABC', 'P1', 'DES', 8), ('AB', 'P2', 'DES', 9)");
        sql("INSERT INTO data.stages (act_code) VALUES ('DES')");
        sql("INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code) VALUES ('AB', 'P1', 'DES', 'MARY')");
        sql("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_actref) VALUES "
            "('MARY', '2026-02-27', 'AB', 'P1', 'DES', 7), ('MARY', '2026-02-27', 'ABC', 'P1', 'DES', 8)");
    }

    QDateTime now{QDate(2026, 3, 2), QTime(9, 0)};
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    // Declared last, so the session is destroyed before the Ui and the folder it was made from.
    std::unique_ptr<Session> s;
};

} // namespace

// Both codes are passed with blanks around them and must be trimmed: the wait texts and the stored
// values show plain AB and XY. ABC has to stay whole in every table that holds it.
TEST_F(GlobChg, AClientCodeFollowsEverywhereAndACodeThatBeginsAlikeStays) {
    clients();
    ui.expect(Done, Button::Ok, "Quorvella", Icon::Information);
    EXPECT_EQ(glob_chg(*s, Client, "AB  ", "  XY "), ChangeResult::Changed);
    ui.verify();
    EXPECT_EQ(ui.waits, waitsOf("clt_code", "AB", "XY"));
    // The inner select puts the rows in record order, so the joined text can be compared with a
    // fixed string.
    EXPECT_EQ(all("SELECT group_concat(clt_code) FROM (SELECT clt_code FROM data.client ORDER BY _recno)"), "XY,ABC");
    EXPECT_EQ(all("SELECT group_concat(clt_code || '/' || prj_code) FROM (SELECT * FROM data.project ORDER BY _recno)"),
              "XY/P1,ABC/P1,XY/P2");
    EXPECT_EQ(all("SELECT group_concat(clt_code || '/' || act_ref) FROM (SELECT * FROM data.activity ORDER BY _recno)"),
              "XY/7,ABC/8,XY/9");
    EXPECT_EQ(all("SELECT group_concat(clt_code || '/' || tim_actref) FROM (SELECT * FROM data.time_sec ORDER BY _recno)"),
              "XY/7,ABC/8");
    EXPECT_EQ(all("SELECT clt_code FROM data.actstaff"), "XY");
    // the database is open again
    EXPECT_TRUE(s->hasAlias("client"));
}

// A code that no row holds is no error: the change still runs through every listed table and
// reports success. On the way it strips leading blanks from codes it was not asked to change, so '
// LB' and ' LB' both become LB.
TEST_F(GlobChg, ACodeHeldNowhereVisitsEveryTableAndStripsLeadingBlanks) {
    sql("INSERT INTO data.client (clt_code) VALUES ('  LB')");
    sql("INSERT INTO data.time_sec (emp_code, clt_code) VALUES ('MARY', ' LB')");
    ui.expect(Done);
    EXPECT_EQ(glob_chg(*s, Client, "ZZ", "YY"), ChangeResult::Changed);
    EXPECT_EQ(ui.waits, waitsOf("clt_code", "ZZ", "YY"));
    EXPECT_EQ(all("SELECT clt_code FROM data.client"), "LB");
    EXPECT_EQ(all("SELECT clt_code FROM data.time_sec"), "LB");
}

// The old code sits under AB/P1, ABC/P1 and AB/P2, and one call must change all three, because an
// activity change is not tied to a client or project.
TEST_F(GlobChg, AnActivityCodeChangesUnderEveryProjectAndInTheSubActivities) {
    clients();
    ui.expect(Done);
    EXPECT_EQ(glob_chg(*s, Activity, "DES", "DSN"), ChangeResult::Changed);
    EXPECT_EQ(all("SELECT group_concat(act_code || act_ref) FROM (SELECT * FROM data.activity ORDER BY _recno)"),
              "DSN7,DSN8,DSN9");
    EXPECT_EQ(all("SELECT act_code FROM data.stages"), "DSN");
    EXPECT_EQ(all("SELECT group_concat(act_code) FROM data.time_sec"), "DSN,DSN");
}

// The change goes by field name: emp_code follows in projects, departments and time lines, while
// line_mgr, proj_mgr and username keep MARY even though they hold the same code.
TEST_F(GlobChg, AnEmployeeCodeReachesManagersButNotOtherFieldsOfStaff) {
    clients();
    sql("INSERT INTO data.employee (emp_code, line_mgr) VALUES ('MARY', 'MARY'), ('JOHN', 'MARY')");
    sql("INSERT INTO data.departmt (dep_code, emp_code) VALUES ('D1', 'MARY')");
    sql("INSERT INTO data.inv_pri (clt_code, prj_code, proj_mgr) VALUES ('AB', 'P1', 'MARY')");
    // With date_off filled in, MARY does not count as logged on, so no question about other users
    // is expected.
    sql("INSERT INTO data.logfile (username, date_on, date_off) VALUES ('MARY', '2026-03-01 09:00:00', "
        "'2026-03-01 17:00:00')");
    ui.expect(Done);
    EXPECT_EQ(glob_chg(*s, Employee, "MARY", "MAUD"), ChangeResult::Changed);
    EXPECT_EQ(all("SELECT group_concat(emp_code || '/' || line_mgr) FROM (SELECT * FROM data.employee WHERE emp_code <> 'ADMIN' "
                  "ORDER BY _recno)"),
              "MAUD/MARY,JOHN/MARY");
    EXPECT_EQ(all("SELECT group_concat(DISTINCT emp_code) FROM data.project"), "MAUD");
    EXPECT_EQ(all("SELECT emp_code FROM data.departmt"), "MAUD");
    EXPECT_EQ(all("SELECT group_concat(DISTINCT emp_code) FROM data.time_sec"), "MAUD");
    EXPECT_EQ(all("SELECT proj_mgr FROM data.inv_pri"), "MARY");
    EXPECT_EQ(all("SELECT username FROM data.logfile"), "MARY");
}

TEST_F(GlobChg, AnEmptyFieldOrARefusedNewCodeCountsLocksAndChangesNothing) {
    clients();
    logon("ADMIN");
    logon("JOHN");   // another user: an accepted change would ask first
    // Blanks alone count as an empty field, and TOOLONG has 7 characters where a client code takes
    // 5. Changing P1 to P2 is refused although client ABC has no P2, since one client holding both
    // is enough. A new code equal to the old one counts as in use.
    struct Case {
        int kind;
        const char* from;
        const char* to;
        QString message;
    } cases[] = {
        {-1, "AB", "XY", "Please complete all the fields"},
        {Client, "   ", "XY", "Please complete all the fields"},
        {Client, "AB", "  ", "Please complete all the fields"},
        {Client, "AB", "ABC", "The new code ABC is already in use"},
        {Client, "AB", "TOOLONG", "The new code may have at most 5 characters"},
        {Project, "P1", "P2", "The new code P2 is already in use"},          // client AB holds both
        {Activity, "DES", "DES", "The new code DES is already in use"},
    };
    for (const Case& c : cases) {
        // Only the refusal is queued although JOHN is logged on, so the entry checks have to come
        // before the question about other users.
        ui.expect(c.message, Button::Ok, EntryError, Icon::Stop);
        EXPECT_NE(glob_chg(*s, c.kind, c.from, c.to), ChangeResult::Changed) << c.from;
        ui.verify();
        EXPECT_TRUE(ui.waits.isEmpty());
        EXPECT_FALSE(db().markerExists(QLatin1String(SysLockMarker)));
    }
    EXPECT_EQ(all("SELECT group_concat(clt_code) FROM (SELECT clt_code FROM data.client ORDER BY _recno)"), "AB,ABC");
    // a project code free under every client holding the old one is taken
    ui.expect("There is 1 other user logged into the system at present\nAsk them to leave now?", Button::No);
    // Only client AB holds P2 and it has no P3, so the entry is accepted and the question about
    // JOHN comes up. Answering No ends the change with the project codes untouched.
    EXPECT_EQ(glob_chg(*s, Project, "P2", "P3"), ChangeResult::Ended);
    EXPECT_EQ(all("SELECT group_concat(prj_code) FROM (SELECT prj_code FROM data.project ORDER BY _recno)"), "P1,P1,P2");
}

// ADMIN's own logon does not count as another user, and a marker left from before neither blocks
// the change nor outlives it.
TEST_F(GlobChg, AloneNoQuestionIsAskedAndAnEarlierMarkerGoes) {
    logon("ADMIN");
    db().createMarker(QLatin1String(SysLockMarker));
    ui.expect(Done);
    EXPECT_EQ(glob_chg(*s, Job, "J1", "J2"), ChangeResult::Changed);
    ui.verify();
    EXPECT_FALSE(db().markerExists(QLatin1String(SysLockMarker)));
}

TEST_F(GlobChg, OthersAreAskedToLeaveAndTheSystemIsLockedMeanwhile) {
    logon("ADMIN");
    logon("JOHN");
    clients();
    // The answers are queued in the order the questions must appear: ask them to leave, print the
    // list, wait for OK, then the closing message.
    ui.expect("There is 1 other user logged into the system at present\nAsk them to leave now?", Button::Yes)
        .expect("Print out the list of current users?", Button::No)
        .expect("Press OK when you are ready to continue ...")
        .expect(Done);
    EXPECT_EQ(glob_chg(*s, Client, "AB", "XY"), ChangeResult::Changed);
    ui.verify();
    EXPECT_FALSE(db().markerExists(QLatin1String(SysLockMarker)));
    // Of the two time lines only the one for AB changes; the other belongs to ABC.
    EXPECT_EQ(all("SELECT COUNT(*) FROM data.time_sec WHERE clt_code = 'XY'"), "1");
}

TEST_F(GlobChg, AFailureInTheFourthTableLeavesEveryTableAsItWas) {
    clients();
    sql("INSERT INTO data.expn_sec (emp_code, clt_code) VALUES ('MARY', 'AB')");
    // rows another session holds: the fourth listed table refuses the change
    ASSERT_EQ(codeTables(Dictionary::fromTable(db()), "clt_code").value(3), "EXPN_SEC");
    // The trigger fires once for each row being updated, so it needs the expn_sec row inserted
    // above.
    sql("CREATE TRIGGER data.held BEFORE UPDATE ON expn_sec BEGIN SELECT RAISE(ABORT, 'the row is locked'); END");
    int asked = 0;
    // Even when the handler answers Next, the whole change is given up with AbandonOperation, and
    // the user is asked just once.
    s->errors().setSessionHandler([&](const ErrorInfo&) {
        ++asked;
        return Resolution::Next;   // Retry: nothing half done to carry on from
    });
    EXPECT_THROW(glob_chg(*s, Client, "AB", "XY"), AbandonOperation);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(all("SELECT COUNT(*) FROM data.client WHERE clt_code = 'XY'"), "0");
    EXPECT_EQ(all("SELECT COUNT(*) FROM data.activity WHERE clt_code = 'XY'"), "0");
    EXPECT_EQ(all("SELECT COUNT(*) FROM data.actstaff WHERE clt_code = 'XY'"), "0");
    EXPECT_EQ(all("SELECT COUNT(*) FROM data.expn_sec WHERE clt_code = 'AB'"), "1");
    EXPECT_TRUE(s->hasAlias("client"));   // the session goes on with its tables open
}

TEST_F(GlobChg, TheFormTakesUpperCaseCodesStaysOpenAndClosesOnClose) {
    clients();
    GlobChgForm form(*s);
    // The title ends in a blank, but the help topic is the same text without it.
    EXPECT_EQ(form.windowTitle(), "Code Global Change ");
    EXPECT_EQ(helpTopicOf(&form), "Code Global Change");
    auto* kind = form.findChild<QComboBox*>("cboType");
    auto* from = form.findChild<QLineEdit*>("txtOldCode");
    auto* to = form.findChild<QLineEdit*>("txtNewCode");
    auto* change = form.findChild<QPushButton*>("cmdChange");
    auto* close = form.findChild<QPushButton*>("cmdClose");
    ASSERT_TRUE(kind && from && to && change && close);
    // Six entries, one for each value of Kind.
    EXPECT_EQ(kind->count(), 6);
    EXPECT_EQ(kind->itemText(2), "Client");
    EXPECT_FALSE(kind->isEditable());
    EXPECT_EQ(kind->statusTip(), "Choose the type of code to be changed");
    EXPECT_EQ(from->statusTip(), "Enter the code to be changed");
    EXPECT_EQ(change->text(), "C&hange");
    EXPECT_EQ(close->text(), "&Close");
    // Close, not Change, is the default button, the one that Enter presses in a dialog.
    EXPECT_TRUE(close->isDefault());
    form.show();
    // nothing chosen: the message, and the focus back on the list
    ui.expect("Please complete all the fields", Button::Ok, EntryError, Icon::Stop);
    change->click();
    ui.verify();
    // focusWidget gives the form's own focus child, so the check does not depend on the window
    // being active.
    EXPECT_EQ(form.focusWidget(), kind);
    kind->setCurrentIndex(Client);
    QTest::keyClicks(from, "ab");
    QTest::keyClicks(to, "xy");
    // The letters are raised to upper case as they are typed, before Change is pressed.
    EXPECT_EQ(from->text(), "AB");
    ui.expect(Done);
    change->click();
    ui.verify();
    // A successful change leaves the form open for another code; only Close hides it.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(all("SELECT group_concat(clt_code) FROM (SELECT clt_code FROM data.client ORDER BY _recno)"), "XY,ABC");
    close->click();
    EXPECT_FALSE(form.isVisible());
}
