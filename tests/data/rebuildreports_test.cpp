/*
 * Runs rebuildReportFile against a real program folder and checks how the report catalogue is
 * restored from its backup. The rebuild first replaces the rows of main.reports from the backup,
 * then runs the reindex, then shows the closing message. Each test puts different names in the
 * backup and in the live table, scripts the expected messages, and compares the rows afterwards.
 * Failure before the replacement must leave the old rows, while a reindex that stops or fails
 * later leaves the restored ones.
 */
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "data/rebuildreports.h"
#include "data/stdreports.h"
#include "support/scriptedui.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const QString Unreadable = QStringLiteral("The backup of the report file (REPORTS.BAK) cannot be read.\n"
                                          "The report file has been left as it was.");
const QString Complete = QStringLiteral("The reindexing procedure is now complete");
const QString Rebuilt = QStringLiteral("Rebuild Complete");

class RebuildReports : public ::testing::Test {
protected:
    void SetUp() override {
        s = folder.session(ui);
        opendata(*s);
    }
    void setReports(const QStringList& names) {
        s->db().exec(QStringLiteral("DELETE FROM main.reports"));
        for (const QString& n : names) s->db().exec(QStringLiteral("INSERT INTO main.reports (rep_name) VALUES (?)"), {n});
    }
    QStringList reports() {
        QStringList out;
        // Ordering by _recno compares the rows in stored order, so a restore that shuffled them
        // would fail.
        QSqlQuery q = s->db().exec(QStringLiteral("SELECT rep_name FROM main.reports ORDER BY _recno"));
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    // The backup as a copy of the program database with these catalogue rows.
    void makeBackup(const QStringList& names) {
        // The names go through the live table, which therefore holds them too afterwards. A test
        // that wants to see the restore work has to call setReports again with other names.
        setReports(names);
        // VACUUM INTO refuses a target file that already has content, and the installed folder
        // comes with a backup.
        QFile::remove(folder.file(QLatin1String(ReportsBackup)));
        s->db().exec(QStringLiteral("VACUUM main INTO ?"), {folder.file(QLatin1String(ReportsBackup))});
    }

    // Members are destroyed in reverse order, so the session goes before the ui it refers to and
    // before the folder is deleted.
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
};

TEST_F(RebuildReports, TheInstalledFolderHasABackup) {
    setReports({QStringLiteral("Added later")});
    ui.expect(Complete).expect(Rebuilt);
    rebuildReportFile(*s);
    ui.verify();
    QStringList shipped;   // the catalogue as it was delivered: the standard rows
    for (const StandardReport& r : standardReports()) shipped << r.rep_name;
    EXPECT_EQ(reports(), shipped);
}

TEST_F(RebuildReports, AMissingOrUnreadableBackupLeavesTheCatalogueAsItWas) {
    ASSERT_TRUE(QFile::remove(folder.file(QLatin1String(ReportsBackup))));
    setReports({QStringLiteral("Timesheet Summary"), QStringLiteral("Client List")});
    ui.expect(Unreadable, Button::Ok, QStringLiteral("Quorvella"), Icon::Stop);
    rebuildReportFile(*s);
    ui.verify();
    EXPECT_EQ(reports(), (QStringList{"Timesheet Summary", "Client List"}));

    QFile junk(folder.file(QLatin1String(ReportsBackup)));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a table at all");
    junk.close();
    ui.expect(Unreadable);
    rebuildReportFile(*s);
    ui.verify();
    EXPECT_EQ(reports(), (QStringList{"Timesheet Summary", "Client List"}));
    // The junk text is 18 bytes long; the same size afterwards shows that the failed read did not
    // rewrite the backup.
    EXPECT_EQ(junk.size(), 18);
}

TEST_F(RebuildReports, TheBackupReplacesTheCatalogueThenTheReindexRuns) {
    makeBackup({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    setReports({QStringLiteral("Stale")});
    // The live table also lacks its rep_name index, and the rebuild must still reach both
    // messages.
    s->db().dropIndex(Role::Program, TableIndex{QStringLiteral("reports"), true, {IndexTag::of({}, {"rep_name"})}});
    ui.expect(Complete).expect(Rebuilt, Button::Ok, QStringLiteral("Quorvella Message"), Icon::Information);
    rebuildReportFile(*s);
    ui.verify();
    EXPECT_EQ(reports(), (QStringList{"Alpha", "Beta"}));
    EXPECT_TRUE(s->hasAlias(QStringLiteral("employee")));
}

TEST_F(RebuildReports, TheClosingMessageFollowsAReindexStoppedAtTheUsersQuestion) {
    makeBackup({QStringLiteral("Alpha")});
    // Logon times are kept as UTC text, and a minute ago is recent enough for both rows to count.
    // ADMIN and A make two users, so the question speaks of 1 other.
    const QString on = QDateTime::currentDateTimeUtc().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    s->db().exec(QStringLiteral("INSERT INTO data.logfile (username, date_on) VALUES ('ADMIN', ?), ('A', ?)"), {on, on});
    ui.expect(QStringLiteral("There is 1 other user logged into the system at present\nAsk them to leave now?"),
              Button::No)
        .expect(Rebuilt);
    // Answering No ends the reindex without its own completion message, but the rebuild still
    // reports its end because the rows were already replaced.
    rebuildReportFile(*s);
    ui.verify();
    EXPECT_EQ(reports(), QStringList{"Alpha"});
}

TEST_F(RebuildReports, NoClosingMessageWhenTheReindexEndsInAnError) {
    makeBackup({QStringLiteral("Alpha")});
    s->closeAllAliases();
    s->db().dropTable(Role::Program, QStringLiteral("hw6_dict"));
    ui.expect(QStringLiteral("An unexpected error has occurred in the application\n"
                             "Error 1 in line 0 of module reindex (hw6_dict)\n"
                             "File \"HW6_DICT\" does not exist\n"
                             "Please contact Quorvella Technical Support.\n"
                             "Click on the <OK> button to continue working"));
    // The exception passes through rebuildReportFile, so Rebuilt is neither scripted nor shown.
    // The catalogue had been replaced by then and stays so.
    EXPECT_THROW(rebuildReportFile(*s), AbandonOperation);
    ui.verify();
    EXPECT_EQ(reports(), QStringList{"Alpha"});
}

} // namespace
