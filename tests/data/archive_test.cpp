// Archive and restore of sheets and the archive of invoices, over a small database
// and an archive folder of the test's own.
#include "data/archive.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "support/scriptedui.h"

#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const QString NoArchive = QStringLiteral("No archive files were found - please check\n"
                                         "your data paths before reusing this utility");

// The archive folder is declared first and therefore removed last, after the session that may have
// files in it is gone. The form of each test is the same: fill the live tables, archive or
// restore, then compare live and archived rows.
class Archive : public ::testing::Test {
protected:
    void SetUp() override {
        s = folder.session(ui);
        opendata(*s);
        // Restore is given no folder and finds the archive through this field, while archive gets
        // the path as an argument. Both must name the same folder.
        sql("UPDATE main.config SET cfg_arch = ?", {arch.path()});
    }
    Database& db() { return s->db(); }
    void sql(const QString& q, const QVariantList& p = {}) { db().exec(q, p); }
    std::string one(const QString& q) { return db().scalar(q).toString().toStdString(); }

    // A timesheet (header and two lines) and an expense sheet (header and a line).
    void sheets(const QString& emp, const QString& date, double hours = 7.5) {
        // Each call adds five rows: a timesheet header with two lines, and an expense header with
        // one line. The row counts in the tests are multiples of this five.
        sql("INSERT INTO data.time_pri (emp_code, tim_wedate, tim_hrs) VALUES (?, ?, ?)", {emp, date, hours});
        sql("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, tim_mon) VALUES (?, ?, 'AB', ?), (?, ?, 'CD', 1)",
            {emp, date, hours, emp, date});
        sql("INSERT INTO data.expn_pri (emp_code, exp_medate) VALUES (?, ?)", {emp, date});
        sql("INSERT INTO data.expn_sec (emp_code, exp_medate, clt_code) VALUES (?, ?, 'AB')", {emp, date});
    }
    // Every row of the four sheet tables (live or archived), without record numbers, sorted.
    QStringList rows(const QString& schema, const QStringList& tables) {
        QStringList out;
        for (const QString& t : tables) {
            QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM %1.%2").arg(schema, t));
            while (q.next()) {
                QStringList row;
                // Column 0 is the record number and is left out, because a row that went to the
                // archive and came back need not have its old number. The table name is put in
                // front so that rows of different tables cannot be confused.
                for (int i = 1; i < q.record().count(); ++i) row << q.value(i).toString();
                out << t + ':' + row.join('|');
            }
        }
        // Sorting makes two lists comparable whatever order the tables return their rows in.
        out.sort();
        return out;
    }
    QStringList live() { return rows("data", {"time_pri", "time_sec", "expn_pri", "expn_sec"}); }
    QStringList archived() {
        // The archive is attached just for this read and detached before returning, so that a
        // following archive or restore starts without it.
        db().attachArchive(arch.path(), false);
        const QStringList r = rows("arch", {"arctpri", "arctsec", "arcexpri", "arcexsec"});
        db().detachArchive();
        return r;
    }
    std::string count(const QString& table) { return one(QStringLiteral("SELECT COUNT(*) FROM data.%1").arg(table)); }

    QTemporaryDir arch;
    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
};

} // namespace

TEST_F(Archive, ConditionsThatSelectNothingMakeEmptyArchiveTables) {
    sheets("MARY", "2026-02-27");
    const QStringList before = live();
    // The dates in braces are literals of the program's own expression language. The one sheet is
    // from 2026, so a limit in 2020 selects nothing, which still counts as success.
    EXPECT_TRUE(archive(*s, arch.path(), "tim_wedate < {^2020-01-01}", "exp_medate < {^2020-01-01}"));
    EXPECT_EQ(live(), before);
    EXPECT_TRUE(archived().isEmpty());
    db().attachArchive(arch.path(), false);
    for (const char* t : {"arctpri", "arctsec", "arcexpri", "arcexsec"}) EXPECT_TRUE(db().tableExists(Role::Archive, t)) << t;
    // An archive table made without any rows must still have as many fields as the live table it
    // mirrors.
    EXPECT_EQ(db().tableDef("arctsec").fields.size(), db().tableDef("time_sec").fields.size());
    db().detachArchive();
    EXPECT_TRUE(s->hasAlias("time_pri"));   // the database is open again
}

TEST_F(Archive, ArchiveUpToADateThenRestoreGivesTheSheetsBack) {
    sheets("MARY", "2026-01-30");
    sheets("JOHN", "2026-01-30");
    sheets("MARY", "2026-02-27");
    const QStringList before = live();
    // The limit of 31 January takes the two sheets of 30 January and leaves the one of 27
    // February, which is one header and two lines of time and one line of expenses.
    EXPECT_TRUE(archive(*s, arch.path(), "tim_wedate <= {^2026-01-31}", "exp_medate <= {^2026-01-31}"));
    EXPECT_EQ(count("time_pri"), "1");
    EXPECT_EQ(count("time_sec"), "2");
    EXPECT_EQ(count("expn_sec"), "1");
    // Two sheets of five rows each have moved.
    EXPECT_EQ(archived().size(), 2 * 5);
    EXPECT_TRUE(restore(*s));
    EXPECT_EQ(ui.waits, QStringList{"Please wait - restoring from archive"});
    EXPECT_TRUE(ui.currentWait.isEmpty());
    EXPECT_EQ(live(), before);
    EXPECT_EQ(db().integrityCheck(Role::Data), "ok");
    // archive, restore, archive: each sheet archived once
    EXPECT_TRUE(archive(*s, arch.path(), "tim_wedate <= {^2026-01-31}", "exp_medate <= {^2026-01-31}"));
    // Ten again and not twenty: sheets that were restored and archived a second time must not be
    // doubled.
    EXPECT_EQ(archived().size(), 2 * 5);
}

TEST_F(Archive, ArchivingTwiceKeepsTheFirstRunsSheets) {
    sheets("MARY", "2026-01-02");
    sheets("MARY", "2026-01-30");
    EXPECT_TRUE(archive(*s, arch.path(), "tim_wedate <= {^2026-01-02}", "exp_medate <= {^2026-01-02}"));
    // The second condition covers 2 January as well, but that sheet has already left the live
    // tables. Five rows from each run make ten; had the second run made the archive tables afresh,
    // five would remain.
    EXPECT_TRUE(archive(*s, arch.path(), "tim_wedate <= {^2026-01-30}", "exp_medate <= {^2026-01-30}"));
    EXPECT_EQ(archived().size(), 2 * 5);
    EXPECT_EQ(count("time_pri"), "0");
}

TEST_F(Archive, ExpensesAfterTheLastArchivedPeriodStayInTheArchive) {
    sheets("MARY", "2026-01-30");
    sql("INSERT INTO data.expn_pri (emp_code, exp_medate) VALUES ('MARY', '2026-02-28')");
    sql("INSERT INTO data.expn_sec (emp_code, exp_medate) VALUES ('MARY', '2026-02-28')");
    // The timesheets end on 30 January while the expenses run to 28 February, so the archive holds
    // an expense sheet with no timesheet period to match it.
    EXPECT_TRUE(archive(*s, arch.path(), "tim_wedate <= {^2026-01-31}", "exp_medate <= {^2026-02-28}"));
    EXPECT_EQ(count("expn_pri"), "0");
    EXPECT_TRUE(restore(*s));
    EXPECT_EQ(one("SELECT group_concat(exp_medate) FROM data.expn_pri"), "2026-01-30");
    // Restore stops at the last archived timesheet period, so the February header and its line,
    // two rows, are still in the archive.
    EXPECT_EQ(archived().filter("2026-02-28").size(), 2);
}

TEST_F(Archive, ASheetEnteredLaterSurvivesTheRestoreUnlessTheArchiveHoldsIt) {
    sheets("MARY", "2026-01-30");
    EXPECT_TRUE(archive(*s, arch.path(), "tim_wedate <= {^2026-01-31}", "exp_medate <= {^2026-01-31}"));
    sheets("JOHN", "2026-01-30");          // another employee's sheet of the archived week
    sheets("MARY", "2026-01-30", 9.0);     // entered again for the archived sheet
    // For the same employee and week the archived sheet wins: Mary's 9.0 hours give way to the
    // archived 7.5. John's sheet is not in the archive, so it is kept.
    EXPECT_TRUE(restore(*s));
    EXPECT_EQ(one("SELECT group_concat(emp_code || '=' || tim_hrs) FROM (SELECT * FROM data.time_pri ORDER BY emp_code)"),
              "JOHN=7.5,MARY=7.5");
    // Two lines each for John and Mary. Six would mean that the lines of Mary's replaced sheet had
    // been left behind.
    EXPECT_EQ(count("time_sec"), "4");
}

TEST_F(Archive, ARestoreWithAnArchiveTableMissingChangesNothing) {
    sheets("MARY", "2026-01-30");
    EXPECT_TRUE(archive(*s, arch.path(), "tim_wedate <= {^2026-01-31}", "exp_medate <= {^2026-01-31}"));
    db().attachArchive(arch.path(), false);
    // One of the four tables is enough to refuse the whole restore. The other three are intact, so
    // a restore that worked table by table would have brought the timesheets back before noticing.
    db().dropTable(Role::Archive, "arcexsec");
    db().detachArchive();
    ui.expect(NoArchive, Button::Ok, "Quorvella Error Message", Icon::Stop);
    EXPECT_FALSE(restore(*s));
    ui.verify();
    EXPECT_TRUE(ui.currentWait.isEmpty());
    EXPECT_EQ(count("time_pri"), "0");
    // no archive folder at all
    sql("UPDATE main.config SET cfg_arch = ?", {arch.path() + "/none"});
    // A folder that does not exist is reported with the same message as an incomplete archive.
    ui.expect(NoArchive);
    EXPECT_FALSE(restore(*s));
}

TEST_F(Archive, AConditionEitherTableCannotTakeIsRefusedBeforeAnythingMoves) {
    sheets("MARY", "2026-01-30");
    const QStringList before = live();
    // A condition has to work on both the header and the line table, as rows of both are selected
    // with it. The hours are a field of the timesheet headers alone, and the client code one of
    // the expense lines alone, so each fails on the other table.
    struct Case {
        const char* time;
        const char* expense;
        const char* why;
    } cases[] = {
        {"tim_hrs > 0", "exp_medate <= {^2026-01-31}", "Unknown field or name tim_hrs"},   // the lines lack it
        {"tim_wedate <= {^2026-01-31}", "clt_code = 'AB'", "Unknown field or name clt_code"},   // the headers lack it
        {"tim_wedate <=", "exp_medate <= {^2026-01-31}", "Unexpected end of expression"},
        {"", "", "no condition is given"},
    };
    for (const Case& c : cases) {
        ui.expect(QString("The condition cannot select sheets of both tables:\n") + c.why, Button::Ok,
                  "Quorvella Error Message", Icon::Stop);
        EXPECT_FALSE(archive(*s, arch.path(), c.time, c.expense)) << c.time;
        ui.verify();
    }
    EXPECT_EQ(live(), before);
    // The check comes before the archive file is created, so a refused condition leaves nothing in
    // the folder.
    EXPECT_FALSE(QFile::exists(arch.path() + "/archive.db"));
}

TEST_F(Archive, AConditionWithoutAnSqlFormIsTestedRowByRow) {
    sheets("MARY", "2026-01-30");
    sheets("JOHN", "2026-01-30");
    // CDOW gives the name of the weekday and has no SQL counterpart here, so rows are tested one
    // at a time. 30 January 2026 is a Friday for both employees, which leaves the employee code to
    // pick John.
    EXPECT_TRUE(archive(*s, arch.path(), "CDOW(tim_wedate) = 'Friday' AND emp_code = 'JOHN'", "emp_code = 'JOHN'"));
    EXPECT_EQ(one("SELECT group_concat(DISTINCT emp_code) FROM data.time_sec"), "MARY");
    EXPECT_EQ(archived().filter("JOHN").size(), 5);
}

TEST_F(Archive, InvoicesOfInactiveProjectsMoveWithTheirLines) {
    // P1 is active and P2 inactive. The invoices also name a project GONE that has no row here at
    // all.
    sql("INSERT INTO data.project (clt_code, prj_code, prj_active) VALUES ('AB', 'P1', 'A'), ('AB', 'P2', 'I')");
    sql("INSERT INTO data.inv_pri (clt_code, prj_code, invref) VALUES ('AB', 'P1', 1), ('AB', 'P2', 2), ('AB', 'GONE', 3)");
    sql("INSERT INTO data.inv_sec (clt_code, prj_code, wip_invref) VALUES ('AB', 'P1', 1), ('AB', 'P2', 2), ('AB', 'P2', 2), "
        "('AB', 'GONE', 3)");
    Archive_Invoice(*s, arch.path());
    // An invoice whose project is missing stays live; just the P2 rows leave. The inner query
    // fixes the order, as group_concat by itself promises none.
    EXPECT_EQ(one("SELECT group_concat(prj_code) FROM (SELECT prj_code FROM data.inv_pri ORDER BY invref)"), "P1,GONE");
    EXPECT_EQ(one("SELECT group_concat(prj_code) FROM (SELECT prj_code FROM data.inv_sec ORDER BY wip_invref)"), "P1,GONE");
    Archive_Invoice(*s, arch.path());   // again: nothing more moves, the first run's rows stay
    db().attachArchive(arch.path(), false);
    EXPECT_EQ(one("SELECT group_concat(prj_code) FROM arch.arc_invp"), "P2");
    // Both P2 lines are there once. A second run that copied again would give four, and one that
    // emptied the table first would give none.
    EXPECT_EQ(one("SELECT COUNT(*) FROM arch.arc_invs"), "2");
}
