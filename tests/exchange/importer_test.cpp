// The import engine over a real program folder: the users check, the log, the
// formats, the key and overwrite rules, derived headers and the completion of codes.
#include "exchange/importfixture.h"

#include "exchange/importer.h"
#include "exchange/ref_check.h"
#include "platform/convert/tablefile.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>

namespace qv::test {
namespace {

// Shared ground for the engine tests. A test builds a definition with define(), source() and
// target(), queues the closing message with expectSuccess() or expectFailure(), and then calls
// run(). The message must be queued first because it appears during the run.
struct Engine : ImportFixture {
    const QDateTime clock{QDate(2027, 2, 1), QTime(9, 5, 3)};
    // Paths passed to viewLog; a path arrives here when the offer to view the error log is
    // accepted.
    QStringList logsShown;

    void SetUp() override {
        ImportFixture::SetUp();
        // A fixed clock makes the log heading predictable to the second and lets a test place a
        // logon relative to it.
        s->setClock([this] { return clock; });
        openDefs();
    }
    // A definition of one title whose tables fill the given fields from their files.
    void define(const QString& title, const QString& format, int rule) {
        addDefinition(title, format, rule);
    }
    // Adds one row for each field, numbered from 1 in list order: clt_code, clt_name become 1 and
    // 2. Calling it again with another table adds that table to the same definition. The path may
    // name a file that does not exist.
    void target(const QString& title, const QString& table, const QString& path, const QStringList& fields) {
        int seq = 0;
        for (const QString& f : fields)
            sql("INSERT INTO data.imp_det (desc, table_name, field_name, datapath, sequence) VALUES (?,?,?,?,?)",
                {title, table, f, path, ++seq});
    }
    // A source file made by the converters, with the target's own field types.
    QString source(const QString& name, convert::Format f, const QString& table, const QStringList& fields,
                   const QList<convert::Row>& rows) {
        const TableDef def = s->db().tableDef(table);
        QList<FieldDef> fs;
        // The result is dereferenced unchecked, so each name must be a real field of the table.
        for (const QString& n : fields) fs << *def.field(n);
        const QString path = folder.file(name);
        auto w = convert::createWriter(f, path, fs);
        for (const convert::Row& r : rows) w->write(r);
        // Finishes the file before its path is handed to a definition.
        w->commit();
        return path;
    }
    // No title is passed: the importer works on the definition that defs stands on, so the last
    // define() decides what is imported. Each call makes a new Importer, and calling run() twice
    // imports the same definition again.
    ImportResult run() {
        Importer imp(*s, *defs);
        imp.viewLog = [this](const QString& p) { logsShown << p; };
        return imp.run();
    }
    QString logText() {
        QFile f(folder.file("imp_log.txt"));
        // The marker tells a log that could not be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }
    // The text that precedes the first error in a log. The date is day first, so 1 February 2027
    // reads 01/02/2027. Tests append the error lines to it.
    QString heading(const QString& title) {
        return QStringLiteral("\r\n\r\nQuorvella Import Log - Import Definition %1\r\n\r\nDate : 01/02/2027\r\n"
                              "Time : 09:05:03\r\n\r\n\r\n")
            .arg(title);
    }
    // Turns each record into one string with its columns joined by a bar, such as ACME|Acme. A
    // null and an empty text look alike, and the order can be relied on only when the query sorts.
    QStringList rows(const QString& sql) {
        QStringList out;
        QSqlQuery q = s->db().exec(sql);
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i) cols << q.value(i).toString();
            out << cols.join('|');
        }
        return out;
    }
    // With view set the question is answered Yes, which leads to viewLog; otherwise the answer is
    // No and the log is only read from disk by the test.
    void expectFailure(bool view = false) {
        ui.expect(QStringLiteral("The import routine was not successful\nWould you like to view the error log?"),
                  view ? Button::Yes : Button::No, QString::fromLatin1(ImportRoutineTitle), Icon::Stop, Button::Yes);
    }
    void expectSuccess() {
        ui.expect(QStringLiteral("The import routine was completed without errors"), Button::Ok,
                  QString::fromLatin1(ImportRoutineTitle), Icon::Information);
    }
};

TEST_F(Engine, OthersLoggedOnStopTheRunBeforeTheLog) {
    // A log from an earlier run is put in place first: finding it unchanged shows that the run
    // stopped before it began a new log.
    QFile old(folder.file("imp_log.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();
    define("Clients", "Text - Comma Delimited", 1);
    target("Clients", "client", source("c.txt", convert::Format::Delimited, "client", {"clt_code"}, {{"ACME"}}),
           {"clt_code"});
    // One minute before the fixed clock, in UTC, so both users count as logged on at 09:05:03. The
    // empty date_off marks a logon that has not ended.
    const QString on = clock.toUTC().addSecs(-60).toString("yyyy-MM-dd HH:mm:ss");
    sql("INSERT INTO data.logfile (username, date_on, date_off) VALUES ('ADMIN', ?, ''), ('ANN', ?, '')", {on, on});
    // Two users are logged on but the message counts one, since the user running the import is not
    // an other user.
    ui.expect(QStringLiteral("1 other users are logged onto the system at present.\nPlease ask them to close "
                             "Quorvella before continuing with this procedure."),
              Button::Ok, QStringLiteral("Quorvella Import Warning"), Icon::Stop);
    EXPECT_FALSE(run().ran);
    EXPECT_EQ(logText(), QStringLiteral("earlier"));
    EXPECT_EQ(count("data.client"), 0);
}

TEST_F(Engine, ADefinitionWithoutTablesLogsOnly9000) {
    define("Empty", "Text - Comma Delimited", 1);
    expectFailure(true);
    const ImportResult r = run();
    EXPECT_FALSE(r.successful);
    // The last error in a log has no line break after it.
    EXPECT_EQ(logText().toStdString(), (heading("Empty") + "Error 9000 : Import Definition Empty - No tables were selected").toStdString());
    EXPECT_EQ(logsShown.size(), 1);
    // With no table selected there is nothing to rebuild, so the run must end without that step
    // and without keeping exclusive use.
    EXPECT_FALSE(ui.waits.contains(QStringLiteral("Rebuilding table indices ... .")));
    EXPECT_FALSE(s->db().isExclusive());
}

TEST_F(Engine, AMissingFileIsLoggedAndTheRestImportedCompletedAndRebuilt) {
    define("Mixed", "Text - Comma Delimited", 1);
    target("Mixed", "client", source("c.txt", convert::Format::Delimited, "client", {"clt_code", "clt_name"},
                                     {{"ACME", "Acme"}, {"", ""}, {"BETA", "Beta"}}),
           {"clt_code", "clt_name"});
    target("Mixed", "project", "gone.txt", {"clt_code", "prj_code"});
    // None of these codes exists yet. The completion step adds client ZED without a name, project
    // ZED/P1 as active and employee E9.
    target("Mixed", "time_sec", source("t.txt", convert::Format::Delimited, "time_sec", {"emp_code", "clt_code", "prj_code"},
                                       {{"E9", "ZED", "P1"}}),
           {"emp_code", "clt_code", "prj_code"});
    expectFailure();
    run();
    EXPECT_EQ(logText().toStdString(), (heading("Mixed") +
                             "Error 9001 : Target : CLIENT Source : " + folder.file("c.txt").toUpper() +
                             " : Line 2 : No valid fields were located\r\n"
                             "Error 1 : Target file : PROJECT Source file : GONE.TXT : File not found").toStdString());
    EXPECT_EQ(rows("SELECT clt_code, clt_name FROM data.client ORDER BY clt_code"),
              (QStringList{"ACME|Acme", "BETA|Beta", "ZED|"}));
    // codes completed, indexes rebuilt, the window's tables open again
    EXPECT_EQ(rows("SELECT clt_code, prj_code, prj_active FROM data.project"), QStringList{"ZED|P1|A"});
    EXPECT_EQ(count("data.employee", "emp_code = 'E9'"), 1);
    EXPECT_TRUE(ui.waits.contains(QStringLiteral("Rebuilding table indices ... .")));
    EXPECT_TRUE(ui.waits.contains(QStringLiteral("Checking internal consistency of files ....")));
    EXPECT_TRUE(s->alias("imp_hdr").isOpen());
    EXPECT_EQ(defs->currentTitle(), QStringLiteral("Mixed"));
    // The run gives up exclusive use but must keep ImportLock, because the definitions are still
    // open.
    EXPECT_TRUE(s->db().holdsLock(ImportLock));
    EXPECT_FALSE(s->db().isExclusive());
}

TEST_F(Engine, EveryFormatStoresTheSameRows) {
    using F = convert::Format;
    // The last entry is a format text the engine does not know; its source is written as fixed
    // length and must be read that way.
    const QList<std::pair<QString, F>> formats = {
        {"DBF - Current Layout", F::DbfCurrent}, {"DBF - Older Layout", F::DbfOlder},
        {"Microsoft Excel 5.0", F::Excel},       {"Lotus 1-2-3", F::Lotus},
        {"Text - Comma Delimited", F::Delimited}, {"Text - Fixed Length", F::Fixed},
        {"Something Else", F::Fixed},
    };
    // The values are chosen to upset a format: a comma inside a name, a fraction, a zero and a
    // one-letter name.
    const QList<convert::Row> data = {{"ACME", "Acme Ltd", 1500.5}, {"BETA", "Beta, plc", 0.0}, {"GAMMA", "G", 7.0}};
    int n = 0;
    for (const auto& [format, f] : formats) {
        // Emptied on each pass, so that rows left by one format cannot hide a failure in the next.
        sql("DELETE FROM data.client");
        const QString title = QStringLiteral("F%1").arg(++n);
        define(title, format, 1);
        const QString path = source(QStringLiteral("c%1.%2").arg(n).arg(convert::extension(f)), f, "client",
                                    {"clt_code", "clt_name", "clt_budg"}, data);
        target(title, "client", path, {"clt_code", "clt_name", "clt_budg"});
        expectSuccess();
        run();
        EXPECT_EQ(rows("SELECT clt_code, clt_name, clt_budg FROM data.client ORDER BY clt_code"),
                  (QStringList{"ACME|Acme Ltd|1500.5", "BETA|Beta, plc|0", "GAMMA|G|7"}))
            << format.toStdString();
    }
}

TEST_F(Engine, OverwriteRulesOnNewExistingAndRepeatedKeys) {
    struct Case {
        int rule;
        QList<Button> answers;
        QStringList expected;
    };
    // Rule 1 overwrites without asking, rule 2 asks for each record, rule 3 keeps what is there.
    // BETA is twice in the source, so the second BETA meets the first as an existing record: rule
    // 1 ends with Two, rule 3 with One.
    const QList<Case> cases = {
        {1, {}, {"ACME|New|0", "BETA|Two|0"}},
        {2, {Button::Yes, Button::Yes}, {"ACME|New|0", "BETA|Two|0"}},
        {2, {Button::No, Button::No}, {"ACME|Old|1", "BETA|One|0"}},
        {3, {}, {"ACME|Old|1", "BETA|One|0"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        sql("DELETE FROM data.client");
        // The in-use flag is not among the imported fields. It falls from 1 to 0 when ACME is
        // overwritten, which shows that the whole record is replaced and not just the fields in
        // the file.
        sql("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('ACME', 'Old', 1)");
        const QString title = QStringLiteral("R%1").arg(++n);
        define(title, "Text - Comma Delimited", c.rule);
        target(title, "client",
               source("r.txt", convert::Format::Delimited, "client", {"clt_code", "clt_name"},
                      {{"ACME", "New"}, {"BETA", "One"}, {"BETA", "Two"}}),
               {"clt_code", "clt_name"});
        if (!c.answers.isEmpty()) {
            // Questions come in the order of the source lines, ACME before BETA, and a refused
            // record does not stop the ones after it.
            for (const auto& [key, answer] : {std::pair{QStringLiteral("ACME"), c.answers[0]},
                                               std::pair{QStringLiteral("BETA"), c.answers[1]}})
                ui.expect(QStringLiteral("Table : CLIENT\n\nA record for %1 already exists.\n\nDo you wish to "
                                         "overwrite it?")
                              .arg(key),
                          answer, QString::fromLatin1(ImportRoutineTitle), Icon::Question, Button::Yes);
        }
        expectSuccess();
        run();
        EXPECT_EQ(rows("SELECT clt_code, clt_name, clt_in_use FROM data.client ORDER BY clt_code"), c.expected)
            << "rule " << c.rule;
    }
}

TEST_F(Engine, TheKeyTextOfBudgetMonthsAndRates) {
    // Stored in small letters to show that the question puts the key in capitals: acme and p1
    // appear as ACME/P1.
    sql("INSERT INTO data.proj_sec (clt_code, prj_code, bud_year, bud_month) VALUES ('acme', 'p1', '2027', 3)");
    sql("INSERT INTO data.vat_rate (vat_rate, vat_type) VALUES (17.5, 'Standard')");
    define("Keys", "Text - Comma Delimited", 2);
    target("Keys", "proj_sec",
           source("b.txt", convert::Format::Delimited, "proj_sec", {"clt_code", "prj_code", "bud_year", "bud_month"},
                  {{"acme", "p1", "2027", 3}}),
           {"clt_code", "prj_code", "bud_year", "bud_month"});
    target("Keys", "vat_rate", source("v.txt", convert::Format::Delimited, "vat_rate", {"vat_rate"}, {{17.5}}),
           {"vat_rate"});
    // Each text runs from the table name to the end of the key. The month is padded to two places,
    // so 3 appears as a blank and a 3, and the rate 17.5 is shown rounded to 18.
    for (const char* k : {"PROJ_SEC\n\nA record for ACME/P1/2027/ 3", "VAT_RATE\n\nA record for 18"})
        ui.expect(QStringLiteral("Table : %1 already exists.\n\nDo you wish to overwrite it?").arg(k), Button::No);
    expectSuccess();
    run();
}

TEST_F(Engine, DerivedHeadersFollowTheOverwriteRule) {
    struct Case {
        int rule;
        QStringList headers;
    };
    // E1's sheet of 8 Jan has lines of two statuses: two derived headers meet each other
    const QList<Case> cases = {
        {1, {"E1|2027-01-08|0|C", "E2|2027-01-08|0|"}},
        {3, {"E1|2027-01-08|37.5|", "E2|2027-01-08|0|"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        sql("DELETE FROM data.time_pri");
        sql("DELETE FROM data.time_sec");
        // The hours in this header are not in the source lines, so they tell a kept header from a
        // derived one.
        sql("INSERT INTO data.time_pri (emp_code, tim_wedate, tim_hrs) VALUES ('E1', '2027-01-08', 37.5)");
        const QString title = QStringLiteral("T%1").arg(++n);
        define(title, "Text - Comma Delimited", c.rule);
        const QList<convert::Row> lines = {{"E1", QDate(2027, 1, 8), "", 3.0},
                                           {"E1", QDate(2027, 1, 8), "C", 4.0},
                                           {"E2", QDate(2027, 1, 8), "", 5.0},
                                           {"", QDate(), "", 0.0}};
        target(title, "time_sec",
               source("t.txt", convert::Format::Delimited, "time_sec", {"emp_code", "tim_wedate", "tim_complt", "tim_mon"},
                      lines),
               {"emp_code", "tim_wedate", "tim_complt", "tim_mon"});
        expectSuccess();
        run();
        // Without errors the log ends one line break earlier than the heading that error lines
        // follow, hence the two characters taken off.
        EXPECT_EQ(logText().toStdString(), heading(title).chopped(2).toStdString());   // no error line
        EXPECT_EQ(rows("SELECT emp_code, tim_wedate, tim_hrs, tim_complt FROM data.time_pri ORDER BY emp_code"),
                  c.headers)
            << "rule " << c.rule;
        // the empty line was added and the rebuild took it out again
        EXPECT_EQ(count("data.time_sec"), 3);
    }
    // importing the same lines again stores them twice
    expectSuccess();
    run();
    EXPECT_EQ(count("data.time_sec"), 6);
}

TEST_F(Engine, AMalformedSourceStoresNothingOfItsTable) {
    sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('KEEP', 'Kept')");
    define("Bad", "DBF - Current Layout", 1);
    const QString dbf = source("c.dbf", convert::Format::DbfCurrent, "client", {"clt_code", "clt_name"},
                               {{"ACME", "Acme"}, {"BETA", "Beta"}});
    QFile f(dbf);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting bytes off the end spoils the file but leaves ACME, the first record, ahead of the
    // cut. It must not be stored either: a table is taken whole or not at all.
    f.resize(f.size() - 20);
    f.close();
    target("Bad", "client", dbf, {"clt_code", "clt_name"});
    // The second table still has to be imported after the first one fails. Its file also carries
    // dep_title, which the definition leaves out, so that column stays empty.
    target("Bad", "departmt", source("d.dbf", convert::Format::DbfCurrent, "departmt", {"dep_code", "dep_title"},
                                     {{"D1", "One"}}),
           {"dep_code"});
    expectFailure();
    run();
    EXPECT_EQ(rows("SELECT clt_code FROM data.client"), QStringList{"KEEP"});
    // a table file fills only the definition's fields
    EXPECT_EQ(rows("SELECT dep_code, dep_title FROM data.departmt"), QStringList{"D1|"});
    // The failed table's error is the last entry, so the table after it logged nothing.
    EXPECT_TRUE(logText().endsWith("Error 15 : Source File " + dbf.toUpper() +
                                   " is not a valid file for import format DBF - Current Layout"));

    // a name too long for its field: the same, from comma-delimited text
    const QString csv = folder.file("long.txt");
    QFile t(csv);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // The name is 41 characters, more than clt_name holds. It must be refused, not cut to fit, and
    // ZED is not stored.
    t.write("\"ZED\",\"" + QByteArray(41, 'x') + "\"\r\n");
    t.close();
    define("Long", "Text - Comma Delimited", 1);
    target("Long", "client", csv, {"clt_code", "clt_name"});
    expectFailure();
    run();
    EXPECT_EQ(rows("SELECT clt_code FROM data.client"), QStringList{"KEEP"});
    EXPECT_TRUE(logText().endsWith("Error 15 : Source File " + csv.toUpper() +
                                   " is not a valid file for import format Text - Comma Delimited"));
}

TEST_F(Engine, TablesWithoutAnImportRuleAreLoggedNotDropped) {
    define("Odd", "Text - Comma Delimited", 1);
    // The file is a sound client file, so the error can only come from the target table.
    target("Odd", "inv_pri", source("i.txt", convert::Format::Delimited, "client", {"clt_code"}, {{"ACME"}}),
           {"clt_code"});
    expectFailure();
    run();
    EXPECT_TRUE(logText().endsWith("Error 9010 : Target : INV_PRI : this table cannot be imported"));
}

TEST_F(Engine, RefCheckAddsEachMissingCodeOnce) {
    sql("INSERT INTO data.client (clt_code) VALUES ('HAVE')");
    sql("INSERT INTO data.project (clt_code, prj_code, prj_active) VALUES ('HAVE', 'P0', ''), ('HAVE', 'PI', 'I')");
    // HOL is a global activity with reference 40, the highest so far. OLD has reference 0, which
    // counts as none, so it must be given one above 40.
    sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_ref, act_global) VALUES "
        "('', '', 'HOL', 40, 1), ('HAVE', 'P0', 'OLD', 0, 0)");
    // The repeated first line must add its codes once. ONLY has a client and nothing else. HOL
    // under GLOB/P2 is covered by the global activity, so no activity is added. NOPR has an
    // activity without a project, so the activity is added with an empty project code. The blank
    // line adds nothing.
    sql("INSERT INTO data.time_sec (emp_code, dep_code, clt_code, prj_code, act_code) VALUES "
        "('E1', 'D1', 'NEW', 'P1', 'DES'), ('E1', 'D1', 'NEW', 'P1', 'DES'), ('E2', '', 'ONLY', '', ''), "
        "('E2', '', 'GLOB', 'P2', 'HOL'), ('E3', '', 'NOPR', '', 'ACT'), ('', '', '', '', '')");
    // The first line repeats codes already met in the time lines; the second brings a client,
    // project and activity found only in expenses.
    sql("INSERT INTO data.expn_sec (emp_code, clt_code, prj_code, act_code) VALUES ('E1', 'NEW', 'P1', 'DES'), "
        "('E4', 'EXP', 'P9', 'ZZ')");
    // The employee exists but job J1 does not, so the job codes used by employees are completed
    // too.
    sql("INSERT INTO data.employee (emp_code, job_code) VALUES ('E5', 'J1')");
    sql("INSERT INTO data.job (job_code) VALUES ('J0')");
    ref_check(*s);
    // Sorting by record number shows the order of adding: existing records first, then codes from
    // the time lines, then EXP from the expenses.
    EXPECT_EQ(rows("SELECT clt_code, clt_in_use FROM data.client ORDER BY _recno"),
              (QStringList{"HAVE|0", "NEW|0", "ONLY|0", "GLOB|0", "NOPR|0", "EXP|0"}));
    EXPECT_EQ(rows("SELECT clt_code, prj_code, prj_active FROM data.project ORDER BY _recno"),
              (QStringList{"HAVE|P0|A", "HAVE|PI|I", "NEW|P1|A", "GLOB|P2|A", "EXP|P9|A"}));
    const QStringList acts = rows("SELECT clt_code, prj_code, act_code, act_ref FROM data.activity ORDER BY _recno");
    ASSERT_EQ(acts.size(), 5);
    EXPECT_EQ(acts.mid(0, 1), QStringList{"||HOL|40"});
    QStringList codes;
    QList<int> refs;
    // HOL is left out, as its reference must not change. The other four need references above 40
    // and different from each other; the exact numbers are left open.
    for (const QString& a : acts.mid(1)) {
        codes << a.section('|', 0, 2);
        refs << a.section('|', 3).toInt();
    }
    EXPECT_EQ(codes, (QStringList{"HAVE|P0|OLD", "NEW|P1|DES", "NOPR||ACT", "EXP|P9|ZZ"}));
    for (int r : refs) EXPECT_GT(r, 40);
    EXPECT_EQ(QSet<int>(refs.begin(), refs.end()).size(), 4);
    // The filter keeps other employees out of the comparison. E1 to E4 come from the time and
    // expense lines, E5 was there before.
    EXPECT_EQ(rows("SELECT emp_code FROM data.employee WHERE emp_code LIKE 'E%' ORDER BY emp_code"),
              (QStringList{"E1", "E2", "E3", "E4", "E5"}));
    EXPECT_EQ(rows("SELECT dep_code FROM data.departmt"), QStringList{"D1"});
    EXPECT_EQ(rows("SELECT job_code FROM data.job ORDER BY _recno"), (QStringList{"J0", "J1"}));
}

} // namespace
} // namespace qv::test
