/*
 * Runs the whole reindex on a copied program folder and checks both its dialogue with the user and
 * its effect on the data. A run counts the users in the log, may ask the others to leave and lock
 * the system with a marker, needs the database to itself, then cleans and indexes the tables and
 * opens them again. The tests script the answers in the order the messages come and then look at
 * the marker, the rows, the indexes and the open aliases. A fixed clock makes the age of each
 * logon exact, and runs started with "Program" script no messages unless an error is expected.
 */
#include "data/actref.h"
#include "data/indexcatalog.h"
#include "data/loglist.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "data/reindex.h"
#include "data/syslock.h"
#include "platform/expr/reportevaluator.h"
#include "platform/report/layoutfile.h"
#include "platform/report/renderer.h"
#include "support/reportrecorder.h"
#include "support/scriptedui.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A scripted Ui that lets a test act at the moment a message is shown.
class HookUi : public test::ScriptedUi {
public:
    // Called before the scripted answer is returned, so a test can look at or change the state
    // while the user would still be reading the message. Left empty, it does nothing.
    std::function<void(const QString&)> onMessage;
    Button messageBox(const QString& text, Buttons buttons, Icon icon, Button defaultButton,
                      const QString& title) override {
        if (onMessage) onMessage(text);
        return ScriptedUi::messageBox(text, buttons, icon, defaultButton, title);
    }
};

const QString Complete = QStringLiteral("The reindexing procedure is now complete");
const QString StillIn = QStringLiteral("There are still some users logged into the system.");
const QString Ready = QStringLiteral("Press OK when you are ready to continue ...");
const QString PrintList = QStringLiteral("Print out the list of current users?");

class Reindex : public ::testing::Test {
protected:
    void SetUp() override {
        s = folder.session(ui);
        // The clock reads the fixture's fixed time, so which logons fall within a day, or on
        // today's date, does not depend on when the test runs.
        s->setClock([this] { return now; });
        opendata(*s);
    }
    Database& db() { return s->db(); }
    void sql(const QString& q, const QVariantList& p = {}) { db().exec(q, p); }
    // A query that gives no value counts as 0, because an invalid QVariant converts to 0.
    qint64 count(const QString& q, const QVariantList& p = {}) { return db().scalar(q, p).toLongLong(); }
    // A log row whose logon was secondsAgo before now; open unless signed off.
    void logon(const QString& user, qint64 secondsAgo, bool signedOff = false) {
        // The fixture's time is local but the log holds UTC, so it is converted before it is
        // written. With 60 seconds the row stands for a logon at 08:59 local time.
        const QString on = now.toUTC().addSecs(-secondsAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        sql(QStringLiteral("INSERT INTO data.logfile (username, date_on, date_off) VALUES (?, ?, ?)"),
            {user, on, signedOff ? on : QStringLiteral("")});
    }
    // Every row of the data tables the catalogue lists, as text.
    QStringList snapshot() {
        QStringList out;
        for (const CatalogEntry& e : indexCatalog()) {
            // Optional tables may be absent from a folder, and selecting from one would fail.
            if (!db().tableExists(e.role, e.index.table)) continue;
            // Stored order is part of the comparison, so a run that only rearranged rows would
            // also be noticed.
            QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM %1 ORDER BY _recno").arg(db().qualified(e.index.table)));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
                out << e.index.table + QLatin1Char(':') + row.join(QLatin1Char('|'));
            }
        }
        return out;
    }
    bool locked() { return db().markerExists(QLatin1String(SysLockMarker)); }

    QDateTime now{QDate(2026, 3, 2), QTime(9, 0)};   // local
    // The session is declared last and so destroyed first, while its ui and the folder still
    // exist.
    test::ProgramFolderFixture folder;
    HookUi ui;
    std::unique_ptr<Session> s;
};

// The argument includes the user's own session, so one is taken off: 2 gives "1 other user" in the
// singular, and 3 is the first to give the plural.
TEST(ReindexQuestion, FirstLineFollowsTheNumberOfOthers) {
    EXPECT_EQ(otherUsersLine(2), QStringLiteral("There is 1 other user logged into the system at present"));
    EXPECT_EQ(otherUsersLine(3), QStringLiteral("There are 2 other users logged into the system at present"));
    EXPECT_EQ(otherUsersLine(4), QStringLiteral("There are 3 other users logged into the system at present"));
}

TEST_F(Reindex, OnlyTheOwnSessionAsksNothingAndStillDropsAMarker) {
    logon(QStringLiteral("ADMIN"), 60);
    // A day has 86400 seconds, so this logon is one second too old to count. With GONE signed off,
    // only ADMIN is left and no question is asked.
    logon(QStringLiteral("OLD"), 86401);                 // never signed off, but over a day ago
    logon(QStringLiteral("GONE"), 600, true);
    db().createMarker(QLatin1String(SysLockMarker));     // made on the Lock / Release System form
    ui.expect(Complete, Button::Ok, QStringLiteral("Quorvella Message"), Icon::Information);
    reindex(*s);
    ui.verify();
    EXPECT_EQ(ui.waits, QStringList{QStringLiteral("Reindexing data files ....")});
    // The wait message must also be taken down at the end, not just have been shown.
    EXPECT_TRUE(ui.currentWait.isEmpty());
    // With nobody else logged on the run takes away a marker it did not make itself.
    EXPECT_FALSE(locked());
    // reopened at the first orders
    EXPECT_EQ(s->alias(QStringLiteral("activity")).order(), 1);
}

TEST_F(Reindex, OthersLoggedOnAreAskedToLeaveAndTheSystemIsLockedMeanwhile) {
    logon(QStringLiteral("ADMIN"), 60);
    // Three users and ADMIN make four open logons, hence "3 other users" in the question.
    for (const char* user : {"A", "B", "C"}) logon(QString::fromLatin1(user), 3600);
    const QString question = QStringLiteral("There are 3 other users logged into the system at present\n"
                                            "Ask them to leave now?");
    // No: nothing happens
    ui.expect(question, Button::No, QStringLiteral("Quorvella"), Icon::Question, Button::Yes);
    reindex(*s);
    ui.verify();
    EXPECT_FALSE(locked());
    // No wait message was shown, so the refusal came before any work on the tables.
    EXPECT_TRUE(ui.waits.isEmpty());

    // Yes, no list: locked until the run ends
    bool lockedWhileWaiting = false;
    ui.onMessage = [&](const QString& text) {
        // The marker has to be there at this very message, since this is when the others are
        // leaving and nobody new should come in. Checking after the run would be too late, because
        // the run removes it.
        if (text == Ready) lockedWhileWaiting = locked();
    };
    ui.expect(question, Button::Yes)
        .expect(PrintList, Button::No, QStringLiteral("Quorvella"), Icon::Question)
        .expect(Ready, Button::Ok, QStringLiteral("Quorvella"), Icon::None)
        .expect(Complete);
    reindex(*s);
    ui.verify();
    EXPECT_TRUE(lockedWhileWaiting);
    EXPECT_FALSE(locked());
}

TEST_F(Reindex, ASystemLockedByAnotherEndsTheRunUnchanged) {
    logon(QStringLiteral("ADMIN"), 60);
    logon(QStringLiteral("A"), 60);
    db().createMarker(QLatin1String(SysLockMarker));
    // A blank client code is a row that a completed run deletes, so it serves as a sign of whether
    // the run touched the data.
    sql(QStringLiteral("INSERT INTO data.client (clt_code) VALUES ('')"));
    ui.expect(QStringLiteral("There is 1 other user logged into the system at present\nAsk them to leave now?"),
              Button::Yes)
        .expect(QStringLiteral("Another user has already locked the system.\nPlease try again later ..."),
                Button::Ok, QStringLiteral("Quorvella"), Icon::Stop);
    reindex(*s);
    ui.verify();
    // The marker belongs to somebody else here, so the run that gave up must leave it. This
    // differs from a run with no other users, which drops it.
    EXPECT_TRUE(locked());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.client WHERE clt_code = ''")), 1);
}

TEST_F(Reindex, TheListOfCurrentUsersCoversTodayOnly) {
    logon(QStringLiteral("ADMIN"), 60);
    logon(QStringLiteral("EVENING"), 12 * 3600);   // yesterday 21:00: counts, but is not listed
    logon(QStringLiteral("EARLY"), 8 * 3600);      // today 01:00
    logon(QStringLiteral("LEFT"), 3600, true);
    // The earlier logon comes first although its row was inserted after ADMIN's. LEFT is absent
    // because it has signed off.
    EXPECT_EQ(logListUsers(*s), (QStringList{"EARLY", "ADMIN"}));

    // EVENING is within 24 hours, so the count is three with ADMIN and the question says 2 others,
    // one of whom the list will not show.
    ui.expect(QStringLiteral("There are 2 other users logged into the system at present\nAsk them to leave now?"),
              Button::Yes)
        .expect(PrintList, Button::Yes)
        .expectPrint(false)
        .expect(Ready)
        .expect(Complete);
    reindex(*s);
    ui.verify();
    EXPECT_TRUE(LayoutFile::exists(folder.path(), QStringLiteral("loglist")));

    // what the layout prints over those rows
    const ReportLayout layout = LayoutFile::load(folder.path(), QStringLiteral("loglist"));
    // The rows are supplied from memory, so this part checks the layout alone, without the log
    // query.
    MemoryRowSource rows({QStringLiteral("username")}, {{QStringLiteral("EARLY")}, {QStringLiteral("ADMIN")}});
    ExprReportEvaluator ev;
    ReportRenderer r(layout, rows, ev);
    test::ReportRecorder page(r.pageSize());
    // The text of page 1 is read next, so a different page count ends the test here.
    ASSERT_EQ(r.paginate(page), 1);
    // The column heading comes once, followed by one line for each row in the order supplied.
    EXPECT_EQ(r.pageText(1), (QStringList{"Username", "EARLY", "ADMIN"}));
}

TEST_F(Reindex, BlankKeysGoAndTheTablesAreCompacted) {
    sql(QStringLiteral("INSERT INTO data.client (clt_code, clt_name) VALUES ('ACME', 'Acme'), ('', 'Blank')"));
    sql(QStringLiteral("INSERT INTO data.project (clt_code, prj_code) VALUES ('ACME', 'P1'), ('', 'P2')"));
    // A global activity has no client or project, so blanks in those columns must not cost it its
    // row; its own code GEN is filled in.
    sql(QStringLiteral("INSERT INTO data.activity (clt_code, prj_code, act_code, act_global, act_ref) "
                       "VALUES ('', '', 'GEN', 1, 7)"));
    // Both an empty code and one of blanks only count as blank. The table may hold other
    // employees, so the check below counts blank codes, not rows.
    sql(QStringLiteral("INSERT INTO data.employee (emp_code) VALUES (''), ('  ')"));
    sql(QStringLiteral("INSERT INTO data.time_sec (emp_code) VALUES ('')"));
    sql(QStringLiteral("INSERT INTO data.job (job_code) VALUES ('')"));   // no blank-key rule: stays
    // Measured before the filler rows, to have a size that the compacted file can be compared
    // with.
    const qint64 pagesBefore = count(QStringLiteral("PRAGMA data.page_count"));
    {
        // One transaction spares a commit for each of the 2000 inserts. The rows carry 400,000
        // characters, about 100 pages if a page is 4096 bytes, well over the 50 asked for below.
        WriteTransaction tx(db());
        for (int i = 0; i < 2000; ++i)
            sql(QStringLiteral("INSERT INTO data.stages (act_code, act_desc) VALUES ('X', ?)"), {QString(200, 'x')});
        tx.commit();
    }
    sql(QStringLiteral("DELETE FROM data.stages"));
    // Deleting rows puts their pages on the free list but does not shorten the file. This makes
    // sure there is something to compact; otherwise the size check after the run would prove
    // nothing.
    ASSERT_GT(count(QStringLiteral("PRAGMA data.page_count")), pagesBefore + 50);

    ui.expect(Complete);
    reindex(*s);
    ui.verify();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.client")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.project")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.project WHERE prj_code = 'P2'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.activity WHERE act_code = 'GEN'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.employee WHERE TRIM(emp_code) = ''")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.time_sec")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.job")), 1);
    // Rebuilt indexes can take a few pages more than before, so a margin of 5 is allowed. The free
    // list, however, must be empty.
    EXPECT_LE(count(QStringLiteral("PRAGMA data.page_count")), pagesBefore + 5);
    EXPECT_EQ(count(QStringLiteral("PRAGMA data.freelist_count")), 0);
}

TEST_F(Reindex, TimesheetLinesTakeTheirReferencesAndTotals) {
    // The repeated codes are there to test the choice: DES exists twice for the project and once
    // globally, GEN twice globally, and LOC only under ACME and P1.
    sql(QStringLiteral("INSERT INTO data.activity (clt_code, prj_code, act_code, act_global, act_ref) VALUES "
                       "('ACME', 'P1', 'DES', 0, 11), ('ACME', 'P1', 'DES', 0, 12), ('', '', 'DES', 1, 20), "
                       "('', '', 'GEN', 1, 30), ('', '', 'GEN', 1, 31), ('ACME', 'P1', 'LOC', 0, 40)"));
    struct Case {
        const char* what;
        const char* clt;
        const char* prj;
        const char* act;
        qint64 ref, want;
    } cases[] = {
        {"project activity, first in stored order", "ACME", "P1", "DES", 0, 11},
        {"global activity, first in stored order", "ACME", "P1", "GEN", 0, 30},
        {"only a project activity elsewhere", "OTHER", "P9", "LOC", 0, 0},
        {"nowhere", "ACME", "P1", "ZZZ", 0, 0},
        {"already set", "ACME", "P1", "DES", 99, 99},
    };
    // The stored total of 1 is wrong on purpose. The day hours add up to 7.5 + 0.1 + 0.2 = 7.8,
    // which must replace it.
    for (const Case& c : cases)
        sql(QStringLiteral("INSERT INTO data.time_sec (emp_code, clt_code, prj_code, act_code, tim_actref, tim_mon, "
                           "tim_wed, tim_sun, tim_tothrs) VALUES ('ADMIN', ?, ?, ?, ?, 7.5, 0.1, 0.2, 1)"),
            {QString::fromLatin1(c.clt), QString::fromLatin1(c.prj), QString::fromLatin1(c.act), c.ref});
    // The project's own activity wins over a global one, so DES takes 11, not 20. GEN has no
    // project row and takes the first global one, 30. LOC belongs to another project and gives 0,
    // while a reference already set, 99, is kept.
    reindex(*s, QStringLiteral("Program"));
    QSqlQuery q = db().exec(QStringLiteral("SELECT tim_actref, tim_tothrs FROM data.time_sec ORDER BY _recno"));
    // The lines were inserted in the order of the cases, so reading by _recno pairs each row with
    // its case.
    for (const Case& c : cases) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toLongLong(), c.want) << c.what;
        // The total is recomputed on each line, including the one whose reference was left alone.
        // The comparison allows for the last bits lost in adding decimal fractions.
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 7.8) << c.what;
    }
}

TEST_F(Reindex, ActivityReferencesAreNeverGivenTwice) {
    sql(QStringLiteral("INSERT INTO data.activity (prj_code, act_code, act_ref) VALUES ('P1', 'A', 4), ('P1', 'B', 0)"));
    {
        WriteTransaction tx(db());
        const qint64 ref = nextActRef(*s);
        // The highest reference in the table is 4, so the next is 5.
        EXPECT_EQ(ref, 5);
        sql(QStringLiteral("INSERT INTO data.activity (prj_code, act_code, act_ref) VALUES ('P1', 'C', ?)"), {ref});
        tx.commit();
    }
    // the highest goes: its number stays given
    sql(QStringLiteral("DELETE FROM data.activity WHERE act_ref = 5"));
    // B and D have no reference yet. After the delete the highest in the table is 4 again, so
    // numbering from the table alone would hand out 5 a second time.
    sql(QStringLiteral("INSERT INTO data.activity (prj_code, act_code, act_ref) VALUES ('P1', 'D', 0)"));
    reindex(*s, QStringLiteral("Program"));
    QSqlQuery q = db().exec(QStringLiteral("SELECT act_code, act_ref FROM data.activity ORDER BY _recno"));
    QStringList have;
    while (q.next()) have << q.value(0).toString() + QString::number(q.value(1).toLongLong());
    // The reindex draws from the same numbers as nextActRef, in stored order: B gets 6 and D gets
    // 7.
    EXPECT_EQ(have, (QStringList{"A4", "B6", "D7"}));
    // a transaction rolled back gives nothing away
    {
        WriteTransaction tx(db());
        EXPECT_EQ(nextActRef(*s), 8);
    }
    WriteTransaction tx(db());
    // The transaction before ended without a commit, so 8 was not used up and is given again.
    EXPECT_EQ(nextActRef(*s), 8);
    tx.commit();
}

TEST_F(Reindex, TwoRunsInARowGiveTheSameData) {
    sql(QStringLiteral("INSERT INTO data.client (clt_code, clt_name) VALUES ('B', 'Bee'), ('', 'x'), ('A', 'Ay')"));
    // Reference 0 and a line without a total give the first run real work; the second must find
    // nothing left to change.
    sql(QStringLiteral("INSERT INTO data.activity (clt_code, prj_code, act_code, act_ref) VALUES ('A', 'P', 'X', 0)"));
    sql(QStringLiteral("INSERT INTO data.time_sec (emp_code, clt_code, prj_code, act_code, tim_tue) "
                       "VALUES ('ADMIN', 'A', 'P', 'X', 3)"));
    // This index is not in the catalogue, so the run must remove it and not just rebuild the known
    // ones.
    db().exec(QStringLiteral("CREATE INDEX data.client_stray ON client (clt_name)"));
    reindex(*s, QStringLiteral("Program"));
    const QStringList first = snapshot();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.sqlite_master WHERE name = 'client_stray'")), 0);
    reindex(*s, QStringLiteral("Program"));
    EXPECT_EQ(snapshot(), first);
    // Optional entries are passed over because their tables may be absent.
    for (const CatalogEntry& e : indexCatalog())
        if (!e.optional) {
            EXPECT_FALSE(db().indexMissing(e.role, e.index)) << e.index.table.toStdString();
        }
}

TEST_F(Reindex, ASecondLiveSessionIsRetriedUntilItHasGone) {
    // A second connection without a log row: the user count does not see it, so no question comes
    // first, but it keeps the reindex from having the database to itself.
    auto other = std::make_unique<Database>();
    other->openProgram(folder.path());
    other->attachData(folder.dataPath());
    sql(QStringLiteral("INSERT INTO data.client (clt_code) VALUES ('')"));
    int asked = 0;
    ui.onMessage = [&](const QString& text) {
        // Only the retry message is counted. At its first showing the connection stays, so the
        // retry fails; at the second it is closed before Retry is returned, and the next attempt
        // succeeds.
        if (text == StillIn && ++asked == 2) other.reset();
    };
    ui.expect(StillIn, Button::Retry, QStringLiteral("Quorvella"), Icon::Stop, Button::Cancel)
        .expect(StillIn, Button::Retry)
        .expect(Complete);
    reindex(*s);
    ui.verify();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.client")), 0);
    // Exclusive use must end with the run, or other sessions could not get back in.
    EXPECT_FALSE(db().isExclusive());
    EXPECT_EQ(s->errors().depth(), 0u);
}

TEST_F(Reindex, CancelWhileAnotherSessionIsLiveLeavesTheMarkerAndAbandons) {
    Database other;
    other.openProgram(folder.path());
    other.attachData(folder.dataPath());
    logon(QStringLiteral("ADMIN"), 60);
    logon(QStringLiteral("A"), 60);
    sql(QStringLiteral("INSERT INTO data.client (clt_code) VALUES ('')"));
    ui.expect(QStringLiteral("There is 1 other user logged into the system at present\nAsk them to leave now?"),
              Button::Yes)
        .expect(PrintList, Button::No)
        .expect(Ready)
        .expect(StillIn, Button::Cancel);
    // The other connection lives to the end of the test, so retrying could not help and Cancel is
    // the way out. It is reported as an abandoned operation, not as a normal return.
    EXPECT_THROW(reindex(*s), AbandonOperation);
    ui.verify();
    // After Cancel the marker made by this run stays, unlike after a completed run.
    EXPECT_TRUE(locked());
    // The blank client is still there, so no cleaning was done before exclusive use was obtained.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM data.client")), 1);
    EXPECT_TRUE(s->hasAlias(QStringLiteral("client")));   // reopened
    EXPECT_FALSE(db().isExclusive());
    EXPECT_EQ(s->errors().depth(), 0u);
}

TEST_F(Reindex, AbsentInvoiceTablesAreFineAnyOtherAbsentTableIsAnUnexpectedError) {
    s->closeAllAliases();
    db().dropTable(Role::Data, QStringLiteral("inv_pri"));
    db().dropTable(Role::Data, QStringLiteral("inv_sec"));
    // Neither invoice table exists now, yet the run must end without a message or an exception.
    reindex(*s, QStringLiteral("Program"));
    ui.verify();

    struct Case {
        Role role;
        const char* table;
        const char* step;
    } cases[] = {{Role::Program, "reports", "reports"}, {Role::Program, "hw6_dict", "hw6_dict"}};
    for (const Case& c : cases) {
        // Needed on each pass, since the failed run of the pass before opened the tables again.
        s->closeAllAliases();
        const QString table = QString::fromLatin1(c.table);
        // Both cases use the same folder and the test does not put a dropped table back, so the
        // second pass starts from what the first one left.
        db().dropTable(c.role, table);
        // the reopening after the error needs every tag of the tables it opens
        if (c.role == Role::Program && table == QLatin1String("reports"))
            db().dropIndex(Role::Data, catalogEntry(QStringLiteral("client"))->index);
        // The step names where the run was and the file name is in upper case: for hw6_dict the
        // text has "reindex (hw6_dict)" and "HW6_DICT".
        ui.expect(QStringLiteral("An unexpected error has occurred in the application\n"
                                 "Error 1 in line 0 of module reindex (%1)\n"
                                 "File \"%2\" does not exist\n"
                                 "Please contact Quorvella Technical Support.\n"
                                 "Click on the <OK> button to continue working")
                      .arg(QLatin1String(c.step), table.toUpper()),
                  Button::Ok, QStringLiteral("Quorvella Error"), Icon::Stop);
        EXPECT_THROW(reindex(*s, QStringLiteral("Program")), AbandonOperation) << c.table;
        ui.verify();
        // tables done before the error stay indexed; the database is open again
        EXPECT_FALSE(db().indexMissing(Role::Data, catalogEntry(QStringLiteral("client"))->index)) << c.table;
        EXPECT_TRUE(s->hasAlias(QStringLiteral("employee"))) << c.table;
        EXPECT_EQ(s->errors().depth(), 0u);
    }
}

} // namespace
