// The table copy with removal of the copied sheets, the purge of unused projects and
// the hours table for Vandry.
#include "exchange/copydata.h"
#include "exportfixture.h"

#include <QFile>
#include <QProcess>

#include <csignal>

namespace qv::test {
namespace {
using namespace qv::exchange;
using convert::Format;

// Exports the live time and expense tables to files and checks which rows reach the files and
// which leave the database. A test copies the four sheet tables through one ExportRun and then
// calls finish(), which removes the copied sheets only if deletion was asked for and every file
// and live row still stands as it was. A finished removal leaves the lists t_clt and e_clt, from
// which del_proj purges projects that are no longer used, so the purge has to come after finish().
// The last test covers the separate hours table, which writeVdyActs builds from the live lines.
struct CopyData : ExportFixture {
    // The four sheet tables copied as the wizard copies them.
    void copySheets(ExportRun& run, Format f, QDate first, QDate last, int deletion, int status, QString dir = {}) {
        // The headers of each kind are copied before their lines, so a folder that cannot be
        // written fails on TIME_PRI first.
        for (const char* t : {"time_pri", "time_sec", "expn_pri", "expn_sec"})
            run.copydata(dir.isEmpty() ? out.path() : dir, QLatin1String(t), f, {first, last, deletion, status});
    }
    // The list name is put into the statement as text because a table name cannot be bound. The
    // set drops order and repeated pairs.
    QSet<QPair<QString, QString>> pairs(const QString& list) {
        QSet<QPair<QString, QString>> p;
        QSqlQuery q = s->db().exec(QStringLiteral("SELECT clt_code, prj_code FROM temp.%1").arg(list));
        while (q.next()) p.insert({q.value(0).toString(), q.value(1).toString()});
        return p;
    }
};

using Labels = QSet<QString>;

TEST_F(CopyData, RangeAndStatusChooseWholeSheetsAndRemoveExactlyWhatWasCopied) {
    struct Case {
        const char* name;
        QDate first, last;
        // 1 takes every sheet in the range, 2 only the sheets whose header is authorised.
        int status;
        Labels lines;        // time lines in the file, and gone from the live table
        int headers;         // timesheet headers in the file
        Labels expenses;     // expense lines in the file
        int expenseHeaders;
    } cases[] = {
        {"all of March", {2025, 3, 1}, {2025, 3, 31}, 1, {"A1", "A2", "A3", "B1", "B2", "C1", "D1"}, 4, {"Y1"}, 1},
        // a line goes with its sheet: B1's own "C" does not take it, A2's blank does not leave it
        {"authorised of March", {2025, 3, 1}, {2025, 3, 31}, 2, {"A1", "A2", "A3", "C1"}, 2, {}, 0},
        {"one week", {2025, 3, 9}, {2025, 3, 9}, 1, {"B1", "B2", "C1"}, 2, {}, 0},
        {"authorised of one week", {2025, 3, 9}, {2025, 3, 9}, 2, {"C1"}, 1, {}, 0},
        {"authorised with February", {2025, 2, 1}, {2025, 3, 31}, 2, {"A1", "A2", "A3", "C1"}, 2, {"X1"}, 1},
        {"first after last", {2025, 3, 31}, {2025, 3, 1}, 1, {}, 0, {}, 0},
    };
    // Taken before the first removal. The sheets are seeded again after each case, so these sets
    // hold for all of them.
    const Labels allLines = liveLabels("time_sec"), allExpenses = liveLabels("expn_sec");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // the same copy without deletion first: the files, and nothing leaves
        for (int deletion : {0, 1}) {
            SCOPED_TRACE(deletion);
            // Each pass needs its own run, since a run gathers what was copied until finish() is
            // called.
            ExportRun run(*s);
            copySheets(run, Format::DbfCurrent, c.first, c.last, deletion, c.status);
            EXPECT_EQ(fileLabels(Format::DbfCurrent, outPath("time_sec.dbf"), "time_sec"), c.lines);
            EXPECT_EQ(fileRows(Format::DbfCurrent, outPath("time_pri.dbf"), "time_pri").size(), c.headers);
            EXPECT_EQ(fileLabels(Format::DbfCurrent, outPath("expn_sec.dbf"), "expn_sec"), c.expenses);
            EXPECT_EQ(fileRows(Format::DbfCurrent, outPath("expn_pri.dbf"), "expn_pri").size(), c.expenseHeaders);
            // The result tells whether a removal was carried out, so it is false for a plain copy
            // even though the files are complete.
            EXPECT_EQ(run.finish(), deletion == 1);
            if (deletion == 0) {
                EXPECT_EQ(liveLabels("time_sec"), allLines);
                EXPECT_FALSE(hasPairLists(*s));
                continue;
            }
            // The labels expected in the file are also the ones that must be missing here, which
            // ties the removal to exactly the exported lines.
            EXPECT_EQ(liveLabels("time_sec"), allLines - c.lines);
            EXPECT_EQ(liveLabels("expn_sec"), allExpenses - c.expenses);
            // The seed holds four timesheet headers and two expense headers. For the authorised
            // sheets of March, 4 - 2 = 2 and 2 - 0 = 2 remain.
            EXPECT_EQ(count("data.time_pri"), 4 - c.headers);
            EXPECT_EQ(count("data.expn_pri"), 2 - c.expenseHeaders);
            EXPECT_EQ(run.removed().value("time_sec"), c.lines.size());
            // the lists exist even when the range held no line
            EXPECT_TRUE(s->db().tableExists(Role::Temp, "t_clt"));
            EXPECT_TRUE(s->db().tableExists(Role::Temp, "e_clt"));
            // status 2: every open sheet stays whole, no authorised line stays behind
            if (c.status == 2) {
                // BETWEEN includes both ends, and dates in ISO form sort as text in the order of
                // time.
                const QVariantList range{c.first.toString(Qt::ISODate), c.last.toString(Qt::ISODate)};
                EXPECT_EQ(scalar("SELECT COUNT(*) FROM data.time_pri WHERE tim_complt = 'C' AND tim_wedate BETWEEN ? AND ?",
                                 range).toInt(),
                          0);
                // The line is judged by the C on its header, found through employee and week, and
                // not by a mark of its own.
                EXPECT_EQ(scalar("SELECT COUNT(*) FROM data.time_sec l WHERE tim_wedate BETWEEN ? AND ? AND EXISTS (SELECT "
                                 "1 FROM data.time_pri h WHERE h.emp_code = l.emp_code AND h.tim_wedate = l.tim_wedate "
                                 "AND h.tim_complt = 'C')",
                                 range).toInt(),
                          0);
                // These lines belong to sheets that are not authorised, so they stay in each of
                // the cases with status 2.
                EXPECT_TRUE(liveLabels("time_sec").contains(Labels{"B1", "B2", "D1"}));
            }
        }
        // Lists left open would fail the next case, whose first pass expects none, and the removed
        // sheets have to be back before it starts.
        closePairLists(*s);
        clearSheets();
        seedSheets();
    }
}

TEST_F(CopyData, EveryFormatCarriesTheRowsAndOtherTablesGoWhole) {
    for (Format f : {Format::DbfCurrent, Format::DbfOlder, Format::Excel, Format::Lotus, Format::Delimited, Format::Fixed}) {
        SCOPED_TRACE(int(f));
        ExportRun run(*s);
        copySheets(run, f, {2025, 3, 1}, {2025, 3, 31}, 0, 2);
        // The range, status and deletion flag are given on purpose: for a table that is not a
        // sheet table they must have no effect, so both clients are written and no deletion is
        // recorded.
        run.copydata(out.path(), "client", f, {QDate(2025, 3, 9), QDate(2025, 3, 9), 1, 2});
        run.copydata(out.path(), "department", f);
        const QString ext = convert::extension(f);
        // The same four authorised lines must come back from each format, read with the reader of
        // that format.
        EXPECT_EQ(fileLabels(f, outPath("time_sec." + ext), "time_sec"), (Labels{"A1", "A2", "A3", "C1"}));
        // a table other than the sheets takes no range, status or deletion
        EXPECT_EQ(fileRows(f, outPath("client." + ext), "client").size(), 2);
        EXPECT_TRUE(QFile::exists(outPath("department." + ext)));
        EXPECT_FALSE(run.deletionAsked());
    }
    EXPECT_EQ(count("data.client"), 2);
}

TEST_F(CopyData, AClearTextPasswordLeavesAsItsHash) {
    sql("UPDATE data.employee SET password = 'SECRET' WHERE emp_code = 'ADMIN'");
    sql("INSERT INTO data.employee (emp_code, password) VALUES ('E9', '')");
    ExportRun run(*s);
    run.copydata(out.path(), "employee", Format::Delimited);
    // The whole file is read as bytes, so the password would be noticed in any column.
    const QByteArray file = [&] {
        QFile f(outPath("employee.txt"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(file.contains("SECRET"));
    EXPECT_TRUE(file.contains("$argon2"));
    // The hash is made for the file only; the live row keeps its value.
    EXPECT_EQ(scalar("SELECT password FROM data.employee WHERE emp_code = 'ADMIN'").toString(), "SECRET");
}

// ---- safety: nothing leaves the live tables unless every file is safe -----------------

TEST_F(CopyData, AFailedCopyDeletesNothing) {
    const Labels all = liveLabels("time_sec");
    // The field failingTable names the table that must report first, and an empty folder means the
    // usual output folder.
    struct Case {
        const char* name;
        Format format;
        QString folder;
        std::function<void()> prepare;
        QString failingTable;
        int number;
    } cases[] = {
        {"missing folder", Format::Delimited, QStringLiteral("/nonexistent-qv/out"), [] {}, "TIME_PRI", 1705},
        // a workbook cell holds 255 characters
        {"workbook limit", Format::Excel, {}, [this] {
             // 300 characters are more than a cell can take, so the headers are written and the
             // copy fails on the lines.
             sql("UPDATE data.time_sec SET tim_notes = ? WHERE act_code = 'C1'", {QString(300, QLatin1Char('n'))});
         }, "TIME_SEC", 1411},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const QString dir = c.folder.isEmpty() ? out.path() : c.folder;
        ExportRun run(*s);
        // a handler that goes on with the next table: the run still removes nothing
        bool failedOnce = false;
        // The handler answers each error with Next, so the remaining tables are still tried. Only
        // the first error has to name the expected table; later ones may come from others.
        s->errors().push([&](const ErrorInfo& e) {
            EXPECT_EQ(e.number, c.number) << e.message.toStdString();
            EXPECT_TRUE(e.step.contains(c.failingTable) || failedOnce) << e.step.toStdString();
            failedOnce = true;
            return Resolution::Next;
        });
        copySheets(run, c.format, {2025, 3, 1}, {2025, 3, 31}, 1, 1, dir);
        // The handler refers to local variables of this pass, so it has to go before they do.
        s->errors().pop();
        EXPECT_TRUE(failedOnce);
        // An error that was passed over still counts against the run, so finish() refuses the
        // removal.
        EXPECT_FALSE(run.finish());
        EXPECT_EQ(liveLabels("time_sec"), all);
        EXPECT_EQ(count("data.time_pri"), 4);
        EXPECT_FALSE(hasPairLists(*s));
    }
}

TEST_F(CopyData, ACharacterTheFileCannotHoldStopsTheDeletionNamingTheRow) {
    // The DBF file cannot hold these two characters, so the text read back differs from the live
    // one.
    sql("UPDATE data.time_sec SET tim_notes = ? WHERE act_code = 'B2'", {QStringLiteral("Tokyo \u6771\u4eac")});
    // The message names the row twice: as row 5 of the file, after A1, A2, A3 and B1, and by its
    // record number in the live table.
    const qint64 b2 = recnoOf("time_sec", "act_code = 'B2'");
    ExportRun run(*s);
    expectError(15,
                QStringLiteral("%1 does not read back as it was written: row 5 (record %2 of TIME_SEC), field TIM_NOTES; "
                               "nothing was deleted")
                    .arg(QDir::toNativeSeparators(outPath("time_sec.dbf")))
                    .arg(b2),
                "Export TIME_SEC", Button::Retry);
    copySheets(run, Format::DbfCurrent, {2025, 3, 1}, {2025, 3, 31}, 1, 1);
    // The fault lies in one line, yet the expense tables keep their rows as well.
    EXPECT_FALSE(run.finish());
    EXPECT_EQ(count("data.time_sec"), 7);
    EXPECT_EQ(count("data.expn_sec"), 2);
}

TEST_F(CopyData, ARowChangedOrAHeaderHeldByAnotherSessionDeletesNothing) {
    // A second connection to the same folder plays the other user.
    Database other;
    other.openProgram(folder.path());
    other.attachData(folder.dataPath());
    const qint64 b1 = recnoOf("time_sec", "act_code = 'B1'");
    // The record number of a header is part of the name of its lock, time_pri: followed by the
    // number.
    const qint64 e1week2 = recnoOf("time_pri", "emp_code = 'E1' AND tim_wedate = '2025-03-09'");
    // The function meanwhile acts between the export and the removal, and undo puts the data back
    // for the next case.
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        QString message;
        std::function<void()> undo;
    } cases[] = {
        {"line edited",
         [&] {
             WriteTransaction tx(other);
             other.exec("UPDATE data.time_sec SET tim_tue = 1 WHERE _recno = ?", {b1});
             tx.commit();
         },
         QStringLiteral("Record %1 of TIME_SEC was changed or deleted by another session after it was exported; nothing "
                        "was deleted from the live database")
             .arg(b1),
         [&] { sql("UPDATE data.time_sec SET tim_tue = 0 WHERE _recno = ?", {b1}); }},
        {"line booked into the range",
         [&] {
             WriteTransaction tx(other);
             // The new line falls in a week that was already exported, so it is missing from the
             // file. Its expected record number, the highest one plus 1, is worked out when the
             // cases are set up, so nothing may be inserted before this.
             other.exec("INSERT INTO data.time_sec (emp_code, tim_wedate, act_code) VALUES ('E1','2025-03-09','N1')");
             tx.commit();
         },
         QStringLiteral("Record %1 of TIME_SEC joined the exported range after it was exported; nothing was deleted from "
                        "the live database")
             .arg(recnoOf("time_sec", "1 ORDER BY _recno DESC LIMIT 1") + 1),
         [&] { sql("DELETE FROM data.time_sec WHERE act_code = 'N1'"); }},
        {"header held",
         [&] { ASSERT_TRUE(other.tryLock(QStringLiteral("time_pri:%1").arg(e1week2), 0)); },
         QStringLiteral("A sheet of TIME_PRI is open in another session (header record %1); nothing was deleted from the "
                        "live database")
             .arg(e1week2),
         [&] { other.unlock(QStringLiteral("time_pri:%1").arg(e1week2)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the other session acts, so that a line it adds shows up as a difference.
        const int lines = count("data.time_sec");
        ExportRun run(*s);
        copySheets(run, Format::Delimited, {2025, 3, 1}, {2025, 3, 31}, 1, 1);
        // The files are already written when this is set; it runs inside finish(), just before the
        // rows would go.
        run.beforeRemoval = c.meanwhile;
        expectError(109, c.message, "Delete exported rows", Button::Retry);
        EXPECT_FALSE(run.finish());
        // Checked in each pass, so that an error that did not appear is reported under its own
        // case.
        ui.verify();
        // The comparison counts as 1 in the one case that adds a line, giving 7 + 1 = 8, and as 0
        // in the others.
        EXPECT_EQ(count("data.time_sec"), lines + (QLatin1String(c.name) == QLatin1String("line booked into the range")));
        EXPECT_EQ(count("data.time_pri"), 4);
        EXPECT_EQ(count("data.expn_sec"), 2);
        EXPECT_FALSE(hasPairLists(*s));
        c.undo();
    }
    // a lock left by a session that has gone holds nothing back
    ASSERT_TRUE(other.tryLock(QStringLiteral("time_pri:%1").arg(e1week2), 0));
    // Closing the connection without unlocking stands for a session that ended while it held a
    // header.
    other.close();
    ExportRun run(*s);
    copySheets(run, Format::Delimited, {2025, 3, 1}, {2025, 3, 31}, 1, 1);
    EXPECT_TRUE(run.finish());
    // All seven seeded lines lie in March, so a removal that goes through leaves none.
    EXPECT_EQ(count("data.time_sec"), 0);
}

TEST_F(CopyData, AProgramKilledBetweenTheFilesAndTheDeletionLeavesTheLiveRowsAndWholeFiles) {
    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    s->db().close();   // the worker works on the folder alone, as an administrator's export would
    worker.start(QStringLiteral(QV_EXPORT_WORKER), {folder.path(), out.path()});
    ASSERT_TRUE(worker.waitForStarted(5000));
    // The word may arrive in pieces, so the output is collected until it is complete. The loop
    // also ends if nothing comes for 60 seconds, and the check after it then fails.
    QByteArray said;
    while (!said.contains("ready") && worker.waitForReadyRead(60000)) said += worker.readAll();
    ASSERT_TRUE(said.contains("ready")) << said.toStdString();
    ::kill(pid_t(worker.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the worker gets no chance to tidy up. The folder is opened
    // again only once the process is gone.
    ASSERT_TRUE(worker.waitForFinished(10000));

    // The first session's database was closed for the worker, so a new session reads what is
    // really stored in the folder.
    s = folder.session(ui);
    opendata(*s);
    EXPECT_EQ(count("data.time_sec"), 7);
    EXPECT_EQ(count("data.time_pri"), 4);
    EXPECT_EQ(fileLabels(Format::Delimited, outPath("time_sec.txt"), "time_sec"),
              (Labels{"A1", "A2", "A3", "B1", "B2", "C1", "D1"}));
    EXPECT_EQ(fileRows(Format::Delimited, outPath("expn_sec.txt"), "expn_sec").size(), 1);
    // nothing beside the files but the files themselves (no half-written temporary left)
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 4);
}

// ---- del_proj ------------------------------------------------------------------------

TEST_F(CopyData, PurgeDeletesTheUnusedProjectsWithTheirAllocationsOnly) {
    // authorised sheets of February and March: t_clt ACME/P1, BETA/P1 and the empty pair,
    // e_clt ACME/P1; D1 of another employee and period still uses ACME/P1
    ExportRun run(*s);
    // Deletion must be asked for here, since the lists that del_proj reads are made by the
    // removal.
    copySheets(run, Format::DbfOlder, {2025, 2, 1}, {2025, 3, 31}, 1, 2);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(pairs("t_clt"), (QSet<QPair<QString, QString>>{{"", ""}, {"ACME", "P1"}, {"BETA", "P1"}}));
    EXPECT_EQ(pairs("e_clt"), (QSet<QPair<QString, QString>>{{"ACME", "P1"}}));
    // Drops the messages of the export, so that only those of the purge are compared.
    ui.waits.clear();
    del_proj(*s);
    // t_clt is worked through before e_clt, and ACME/P1 stands in both, so it is announced twice.
    // The empty pair is passed over without a message.
    EXPECT_EQ(ui.waits, (QStringList{"Deleting details of Client: ACME Project: P1",
                                     "Deleting details of Client: BETA Project: P1",
                                     "Deleting details of Client: ACME Project: P1"}));
    EXPECT_EQ(ui.currentWait, QString());
    // The message appears before the decision: the project was announced but stays with its
    // allocation, because D1 still uses it.
    EXPECT_EQ(count("data.project", "clt_code = 'ACME' AND prj_code = 'P1'"), 1);
    EXPECT_EQ(count("data.actstaff", "clt_code = 'ACME' AND prj_code = 'P1'"), 1);
    EXPECT_EQ(count("data.project", "clt_code = 'BETA'"), 0);
    EXPECT_EQ(count("data.actstaff", "clt_code = 'BETA'"), 0);
    // what the purge never touches
    EXPECT_EQ(count("data.project", "prj_code = 'P2'"), 1);
    // Only the project and its staff allocations go; other tables keep their rows for the same
    // client.
    EXPECT_EQ(count("data.activity", "clt_code = 'BETA'"), 1);
    EXPECT_EQ(count("data.proj_sec", "clt_code = 'BETA'"), 1);
    EXPECT_EQ(count("data.client"), 2);
}

TEST_F(CopyData, PurgeAfterARangeWithoutLinesOrWithoutListsDeletesNothing) {
    del_proj(*s);   // no lists: nothing to do
    ExportRun run(*s);
    // No sheet falls in 2024, so the lists are made but stay empty, which is a different case from
    // having no lists at all.
    copySheets(run, Format::Fixed, {2024, 1, 1}, {2024, 12, 31}, 1, 1);
    ASSERT_TRUE(run.finish());
    EXPECT_TRUE(hasPairLists(*s));
    del_proj(*s);
    EXPECT_EQ(count("data.project"), 3);
    EXPECT_EQ(count("data.actstaff"), 4);
    closePairLists(*s);
    EXPECT_FALSE(hasPairLists(*s));
}

// ---- vdy_acts ------------------------------------------------------------------------

TEST_F(CopyData, VandryHoursHoldEveryLineWithHoursInEmployeeAndPeriodOrder) {
    // The line is added last and has the latest period, but belongs to the lowest employee code.
    // It can only come first if the order is by employee before period.
    sql("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code, tim_tothrs) VALUES "
        "('E0','2025-04-06','ZED','Z1','Z1',1.25)");
    // Seven seeded lines and this one make eight, less A2, which has no hours.
    EXPECT_EQ(writeVdyActs(*s), 7);
    const QString path = QDir(folder.dataPath()).filePath("vdy_acts.dbf");
    auto reader = convert::openReader(Format::DbfOlder, path);
    QStringList names;
    // The type letter is joined to the name, so one comparison checks names, types and order of
    // the fields.
    for (const FieldDef& f : reader->fields()) names << f.name.toLower() + QLatin1Char(' ') + QChar(f.type);
    EXPECT_EQ(names, (QStringList{"clt_code C", "prj_code C", "act_code C", "emp_code C", "tim_tothrs N"}));
    QStringList order;
    convert::Row r;
    while (reader->next(r)) order << r.at(2).toString().trimmed();
    // A2 has no hours; every status and period is there
    EXPECT_EQ(order, (QStringList{"Z1", "A1", "A3", "B1", "B2", "C1", "D1"}));
    // Lets go of the file before it is written again.
    reader.reset();
    // replaced whole
    sql("DELETE FROM data.time_sec WHERE emp_code = 'E1'");
    // A1, A3, B1 and B2 belonged to E1, so 7 - 4 = 3 lines are left. A larger count would mean
    // that old rows stayed in the file.
    EXPECT_EQ(writeVdyActs(*s), 3);
    auto again = convert::openReader(Format::DbfOlder, path);
    int rows = 0;
    while (again->next(r)) ++rows;
    EXPECT_EQ(rows, 3);
}

} // namespace
} // namespace qv::test
