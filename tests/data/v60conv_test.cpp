// Utilities > Convert Database over small older databases of DBF files written here
// in the older layout, driven through the scripted Ui with a set clock.
#include "data/opendata.h"
#include "data/password.h"
#include "data/programend.h"
#include "data/programfolderfixture.h"
#include "data/v60conv.h"
#include "platform/convert/tablefile.h"
#include "support/scriptedui.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::convert;

namespace {

// Runs the conversion of an older DBF database inside a fixture program folder and checks what it
// leaves behind. A test first writes the older files, then queues the answers to the messages in
// the order they will appear, and then calls run(), which passes only if the conversion ends the
// program. After that the database, the log, the version file and the moved DBF files are read
// back. The session belongs to the fixture and stays usable after that end, so one test can
// convert twice.
const QString Title = "Quorvella Data Conversion";
// The four spaces before the second sentence and the line breaks are part of the expected text.
const QString First = "This program will convert your database to use the latest data structures.    "
                      "Before doing so, we recommend that you back up your existing live database\n\n"
                      "Do you wish to continue with the conversion?";
const QString Backup = "Quorvella will now terminate and allow you to back up your live database. "
                       "When you have completed the back up, please re-start Quorvella";
const QString Complete = "The basic conversion routine is now complete. "
                         "You must now make some additions to the system configuration";
// A run in these tests shows either this question or Complete, and Closing follows in both cases.
const QString Failed = "The conversion routine was not completed successfully. Would you like to view the error log?";
const QString Closing = "Quorvella conversion is complete    Before continuing Quorvella must be restarted\n\n"
                        "Click here to continue";

// Each test gets its own program folder, scripted Ui and open session. The older files are not
// written by SetUp, so a test can add or damage tables before it calls run().
class V60Conv : public ::testing::Test {
protected:
    void SetUp() override {
        s = program.session(ui);
        // The fixed time makes the log head exact: it must read 06/03/2026 and 09:05:07.
        s->setClock([] { return QDateTime(QDate(2026, 3, 6), QTime(9, 5, 7)); });
        opendata(*s);
    }

    // An older table file in the data folder; a row marked "*" is written deleted.
    void olderTable(const QString& name, const QList<FieldDef>& fields, const QList<Row>& rows, int deleted = -1) {
        // The parameter deleted is the zero-based index of the one row to mark, and -1 marks none.
        // The rows are written and committed first, because the mark is patched into the finished
        // file.
        const QString p = QDir(program.dataPath()).filePath(name);
        auto w = createWriter(Format::DbfOlder, p, fields);
        for (const Row& r : rows) w->write(r);
        w->commit();
        if (deleted >= 0) {
            QFile f(p);
            // A failed ASSERT leaves only this helper, so the calling test would still run on.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // A record starts with one byte for the deletion mark. Memo, date and logical fields
            // take fixed sizes of 10, 8 and 1 in the record, whatever width the definition gives;
            // a memo is declared with width 0 below.
            int rec = 1;
            for (const FieldDef& fd : fields) rec += fd.type == 'M' ? 10 : fd.type == 'D' ? 8 : fd.type == 'L' ? 1 : fd.width;
            // The header is 32 bytes, 32 more for each field and one end byte. For ACTIVITY that
            // is 32 + 160 + 1 = 193, a record is 1 + 51 = 52 bytes, and the mark of row 2 lies at
            // 193 + 104 = 297.
            f.seek(32 + 32 * fields.size() + 1 + qint64(deleted) * rec);
            f.write("*");
        }
    }

    // An older database: activities, clients, sheets, staff, vocabulary.
    void olderDatabase() {
        // The file names mix upper and lower case, and the conversion has to find them all. Every
        // act_ref is 0 here, so the numbers found afterwards were given by the run, and the last
        // row is the one marked deleted.
        olderTable("ACTIVITY.DBF",
                   {{"clt_code", 'C', 5, 0}, {"prj_code", 'C', 6, 0}, {"act_code", 'C', 4, 0}, {"act_desc", 'C', 30, 0},
                    {"act_ref", 'N', 6, 0}},
                   {{QString("ACME"), QString("P1"), QString("DES"), QString("Design"), qint64(0)},
                    {QString("ACME"), QString(), QString("ADM"), QString("Admin"), qint64(0)},
                    {QString("ACME"), QString("P1"), QString("OLD"), QString("gone"), qint64(0)}},
                   2);
        // The client is stored as not in use, so the 1 expected later must come from the
        // conversion.
        olderTable("client.dbf", {{"clt_code", 'C', 5, 0}, {"clt_name", 'C', 40, 0}, {"clt_in_use", 'L', 1, 0}},
                   {{QString("ACME"), QString("Acme Ltd"), false}});
        // The totals of 99 are wrong on purpose: they must be replaced by the sums of the lines.
        // The 5.0 of the second week must survive, since its only line is dropped.
        olderTable("Time_Pri.dbf",
                   {{"emp_code", 'C', 10, 0}, {"tim_wedate", 'D', 8, 0}, {"tim_hrs", 'N', 7, 2}, {"day1_tot", 'N', 6, 2}},
                   {{QString("JOHN"), QDate(2026, 2, 27), 99.0, 99.0}, {QString("JOHN"), QDate(2026, 3, 6), 5.0, 5.0}});
        // Two lines belong to the week of 27 February. The line of 6 March has 4.0 on two days but
        // a stored total of 0.0, and it is this stored total that decides its removal.
        olderTable("TIME_SEC.DBF",
                   {{"emp_code", 'C', 10, 0}, {"tim_wedate", 'D', 8, 0}, {"clt_code", 'C', 5, 0}, {"prj_code", 'C', 6, 0},
                    {"act_code", 'C', 4, 0}, {"tim_actref", 'N', 6, 0}, {"tim_mon", 'N', 6, 2}, {"tim_tue", 'N', 6, 2},
                    {"tim_tothrs", 'N', 7, 2}, {"tim_notes", 'M', 0, 0}},
                   {{QString("JOHN"), QDate(2026, 2, 27), QString("ACME"), QString("P1"), QString("DES"), qint64(0), 7.5, 1.0, 8.5,
                     QString("first line\r\nsecond \"line\"")},
                    {QString("JOHN"), QDate(2026, 2, 27), QString("ACME"), QString("P1"), QString("DES"), qint64(0), 2.0, 0.0, 2.0, QString()},
                    {QString("JOHN"), QDate(2026, 3, 6), QString("ACME"), QString("P1"), QString("DES"), qint64(0), 4.0, 4.0, 0.0, QString()}});
        olderTable("employee.dbf", {{"emp_code", 'C', 10, 0}, {"emp_lname", 'C', 30, 0}, {"password", 'C', 10, 0}},
                   {{QString("JOHN"), QString("John Smith"), QString("SECRET")}});
        QList<Row> vocab;
        for (int i = 0; i < 13; ++i) vocab << Row{QString("Title %1").arg(i), QString("T%1").arg(i)};
        olderTable("vocab.dbf", {{"voc_title", 'C', 50, 0}, {"voc_curr", 'C', 15, 0}}, vocab);
    }

    QVariant one(const QString& sql) { return s->db().scalar(sql); }
    // Splitting at the line ends leaves an empty last entry when the text ends with one, so a log
    // of five head lines gives six entries. A log that cannot be opened gives a single empty
    // entry.
    QStringList logLines() {
        QFile f(program.file("v60conv.log"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split("\r\n");
    }
    void run(bool expectConfigure = true) {
        // It stays false if the callback is never called, and also if it is called while either
        // alias is closed. The tests that pass false rely on the first case.
        bool configured = false;
        // the configuration form finds the configuration and the charge classes open
        EXPECT_THROW(v60conv(*s, [&] { configured = s->hasAlias("config") && s->hasAlias("charge"); }), ProgramEnded);
        EXPECT_EQ(configured, expectConfigure);
        ui.verify();
    }

    // Members are destroyed in reverse order, so the folder and the Ui must stand before the
    // session that is made from them.
    test::ProgramFolderFixture program;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
};

} // namespace

// After No the user still sees the backup and closing messages and the program still ends, but the
// configuration step is skipped.
TEST_F(V60Conv, NoAtTheFirstQuestionTouchesNothing) {
    olderDatabase();
    ui.expect(First, Button::No, Title, Icon::Information, Button::Yes)
        .expect(Backup, Button::Ok, Title, Icon::Information)
        .expect(Closing, Button::Yes, Title, Icon::Information);
    run(false);
    const QStringList log = logLines();
    // Five head lines come first, then the refusal, which is logged as an error, then the empty
    // entry or line after it.
    EXPECT_EQ(log.mid(0, 7), QStringList({"Quorvella Conversion Routine", "", "Date : 06/03/2026", "Time : 09:05:07", "",
                                          "Error 9002 User requires data backup in line 0", ""}));
    EXPECT_TRUE(QFile::exists(QDir(program.dataPath()).filePath("ACTIVITY.DBF")));
    EXPECT_EQ(one("SELECT COUNT(*) FROM data.activity").toInt(), 0);
    EXPECT_FALSE(QFile::exists(program.file("ver60.txt")));
}

TEST_F(V60Conv, AnOlderDatabaseIsCarriedAndFixedUp) {
    olderDatabase();
    // The starting values differ from the expected ones, so a conversion that leaves them alone is
    // noticed. With a single rate above zero, exactly one VAT row is due.
    s->db().exec("UPDATE main.config SET cfg_vat1 = 17.5, cfg_vat2 = 0, cfg_vat3 = 0, cfg_vat4 = 0, cfg_vat5 = 0, "
                 "cfg_vat6 = 0, cfg_normal = 37.5, cfg_sat = 0");
    // Both tables are emptied so that the rows found afterwards can only come from the conversion.
    s->db().exec("DELETE FROM data.charge");
    s->db().exec("DELETE FROM data.vat_rate");
    // this session's row of the access log, and an older log whose rows the rebuild numbers afresh
    s->db().exec("INSERT INTO data.logfile (username, date_on) VALUES ('GONE', '2026-03-01 08:00:00'), "
                 "('ADMIN', '2026-03-06 09:00:00')");
    // This is the ADMIN row, the last one inserted. The older log puts two rows ahead of it, so
    // the session's number has to follow the row to its new place.
    s->current_log = s->db().scalar("SELECT MAX(_recno) FROM data.logfile").toLongLong();
    olderTable("LOGFILE.DBF", {{"username", 'C', 10, 0}, {"date_on", 'C', 19, 0}, {"date_off", 'C', 19, 0}},
               {{QString("OLD1"), QString("2025-12-01 08:00:00"), QString()},
                {QString("OLD2"), QString("2025-12-02 08:00:00"), QString("2025-12-02 17:00:00")}});
    ui.expect(First, Button::Yes).expect(Complete, Button::Ok, Title, Icon::Information).expect(Closing, Button::No);
    run();
    EXPECT_EQ(logLines().size(), 6) << logLines().join("|").toStdString();   // the head and the closing line end
    QFile ver(program.file("ver60.txt"));
    ASSERT_TRUE(ver.open(QIODevice::ReadOnly));
    EXPECT_EQ(ver.readAll(), QByteArray("Quorvella Version 9.0.0"));
    Database& db = s->db();
    // configuration
    EXPECT_EQ(one("SELECT cfg_normal || '/' || cfg_sat || cfg_mon FROM main.config").toString(), "40.0/11");
    // activities: references given, the one without a project global without its client, the deleted one gone
    EXPECT_EQ(one("SELECT group_concat(act_code || ':' || act_ref || ':' || act_global || ':' || clt_code, ' ') "
                  "FROM (SELECT * FROM data.activity ORDER BY _recno)").toString(),
              "DES:1:0:ACME ADM:2:1:");
    // clients in use; a memo carried
    EXPECT_EQ(one("SELECT clt_in_use FROM data.client").toInt(), 1);
    EXPECT_EQ(one("SELECT tim_notes FROM data.time_sec ORDER BY _recno LIMIT 1").toString(), "first line\r\nsecond \"line\"");
    // one VAT row for 17.5, two charge classes
    EXPECT_EQ(one("SELECT group_concat(vat_rate || '=' || vat_text) FROM data.vat_rate").toString(), "17.5=17.50");
    // The column name desc is quoted because it is a keyword in SQL.
    EXPECT_EQ(one("SELECT group_concat(code || ' ' || \"desc\", ', ') FROM data.charge").toString(), "C Chargeable, N Non-Chargeable");
    // lines whose stored total is zero gone; the header that lost every line keeps its totals
    EXPECT_EQ(one("SELECT COUNT(*) FROM data.time_sec").toInt(), 2);
    // Both remaining lines are DES lines stored with reference 0, and they now carry the 1 that
    // the DES activity received.
    EXPECT_EQ(one("SELECT group_concat(tim_actref) FROM data.time_sec").toString(), "1,1");
    // The first header is summed from its lines: 8.5 + 2.0 = 10.5 hours, 7.5 + 2.0 = 9.5 on day
    // one and 1.0 + 0.0 on day two. The older header had no day2_tot, so the untouched one shows
    // 0.0 there.
    EXPECT_EQ(one("SELECT group_concat(tim_hrs || '/' || day1_tot || '/' || day2_tot, ' ') FROM "
                  "(SELECT * FROM data.time_pri ORDER BY tim_wedate)").toString(),
              "10.5/9.5/1.0 5.0/5.0/0.0");
    // 13 vocabulary rows become 17
    EXPECT_EQ(one("SELECT COUNT(*) FROM data.vocab").toInt(), 17);
    EXPECT_EQ(one("SELECT voc_title || '=' || voc_curr FROM data.vocab ORDER BY _recno DESC LIMIT 1").toString(),
              "  Overtime Multipliers=Uplifts");
    // the clear-text password kept as its hash, and it still logs on
    const QString pw = one("SELECT password FROM data.employee WHERE emp_code = 'JOHN'").toString();
    EXPECT_TRUE(isPasswordHash(pw));
    // The older file holds the password in capitals, and it has to be accepted when typed in small
    // letters.
    EXPECT_TRUE(verifyPassword(pw, "secret"));
    // new fields empty; the DBF files moved with their memos
    EXPECT_EQ(one("SELECT clt_adl1 FROM data.client").toString(), "");
    EXPECT_FALSE(QFile::exists(QDir(program.dataPath()).filePath("client.dbf")));
    EXPECT_TRUE(QFile::exists(QDir(program.dataPath()).filePath("converted/client.dbf")));
    // The memo file goes along with its table, as the notes could not be read from the moved DBF
    // without it.
    EXPECT_TRUE(QFile::exists(QDir(program.dataPath()).filePath("converted/TIME_SEC.DBT")));
    EXPECT_FALSE(db.indexMissing(Role::Data, db.index("activity") ? *db.index("activity") : TableIndex{}));
    // each header counted in the wait window in stored order
    EXPECT_EQ(ui.waits.filter("TIME_PRI : "),
              QStringList({"TIME_PRI : Converting record 1 of 2", "TIME_PRI : Converting record 2 of 2"}));
    // the access log carried, and the row the exit routine signs off is still this session's
    EXPECT_EQ(one("SELECT group_concat(username) FROM (SELECT * FROM data.logfile ORDER BY _recno)").toString(),
              "OLD1,OLD2,ADMIN");
    // The expected text ends right after the slash, so date_off must be an empty string. A NULL
    // would make the whole joined value NULL.
    EXPECT_EQ(one(QString("SELECT username || ' ' || date_on || '/' || date_off FROM data.logfile WHERE _recno = %1")
                      .arg(s->current_log)).toString(),
              "ADMIN 2026-03-06 09:00:00/");
}

TEST_F(V60Conv, ABrokenTableFailsAloneAndTheLogIsOffered) {
    olderDatabase();
    QFile client(QDir(program.dataPath()).filePath("client.dbf"));
    ASSERT_TRUE(client.open(QIODevice::ReadWrite));
    // The only record is 1 + 5 + 40 + 1 = 47 bytes long, so losing 20 bytes at the end of the file
    // cuts into it while the header stays whole.
    client.resize(client.size() - 20);
    client.close();
    // This row shows whether the live table keeps its contents when its older file cannot be read.
    s->db().exec("INSERT INTO data.client (clt_code, clt_name) VALUES ('KEEP', 'as it was')");
    // a text too long for its new width fails only its table
    olderTable("job.dbf", {{"job_code", 'C', 40, 0}}, {{QString(40, 'J')}});
    QString shown;
    ui.expect(First, Button::Yes)
        .expect(Failed, Button::Yes, Title, Icon::Information, Button::Yes)
        .expectDialog([&](QDialog& d) {
            // The text is taken while the dialog is open and checked after run(), when the dialog
            // is gone.
            shown = d.findChild<QPlainTextEdit*>("edtText")->toPlainText();
            return int(QDialog::Accepted);
        })
        .expect(Closing, Button::Yes);
    // One failed table is enough to leave out the configuration step.
    run(false);
    const QStringList log = logLines();
    EXPECT_EQ(log.mid(5, 2), QStringList({"Error 15 in line 9 when converting table CLIENT",
                                          "Error 15 in line 9 when converting table JOB"}));
    EXPECT_TRUE(shown.contains("Error 15 in line 9 when converting table CLIENT"));
    EXPECT_EQ(one("SELECT group_concat(clt_code) FROM data.client").toString(), "KEEP");
    EXPECT_TRUE(QFile::exists(QDir(program.dataPath()).filePath("client.dbf")));
    // The activities are carried although two other tables failed: three rows in the file less the
    // deleted one.
    EXPECT_EQ(one("SELECT COUNT(*) FROM data.activity").toInt(), 2);
    // The version file is written only for a run without errors.
    EXPECT_FALSE(QFile::exists(program.file("ver60.txt")));
}

TEST_F(V60Conv, ASecondRunReadsNoMovedFileAndReplacesNoNewRow) {
    olderDatabase();
    s->db().exec("UPDATE main.config SET cfg_vat1 = 17.5, cfg_vat2 = 5, cfg_vat3 = 0, cfg_vat4 = 0, cfg_vat5 = 0, cfg_vat6 = 0");
    s->db().exec("DELETE FROM data.vat_rate");
    ui.expect(First, Button::Yes).expect(Complete).expect(Closing);
    run();
    // This row is entered after client.dbf was moved away, so a second run that cleared or
    // reloaded the table would lose it.
    s->db().exec("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('NEW', 'entered since', 1)");
    ui.expect(First, Button::Yes).expect(Complete).expect(Closing);
    run();
    EXPECT_EQ(one("SELECT group_concat(clt_code) FROM (SELECT * FROM data.client ORDER BY _recno)").toString(), "ACME,NEW");
    // The rates come from the configuration and not from a moved file, so the second run adds the
    // same pair again. The blank before 5.00 belongs to the text, which is padded to five
    // characters.
    EXPECT_EQ(one("SELECT group_concat(vat_text, ',') FROM (SELECT * FROM data.vat_rate ORDER BY _recno)").toString(),
              "17.50, 5.00,17.50, 5.00");
    EXPECT_EQ(one("SELECT COUNT(*) FROM data.activity").toInt(), 2);
    // The four rows added to the 13 by the first run are not added a second time.
    EXPECT_EQ(one("SELECT COUNT(*) FROM data.vocab").toInt(), 17);
}

TEST_F(V60Conv, AnotherLiveSessionLeavesEveryDataTableAsItWas) {
    olderDatabase();
    // This second connection lives until the end of the test, so the data folder is in use by
    // another session during the whole run.
    Database other;
    other.openProgram(program.path());
    other.attachData(program.dataPath());
    // The answer No skips the log viewer, so no dialog is queued.
    ui.expect(First, Button::Yes).expect(Failed, Button::No).expect(Closing);
    run(false);
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains("Error 1705 in line 9 when converting table ACTIVITY"));
    EXPECT_EQ(one("SELECT COUNT(*) FROM data.activity").toInt(), 0);
    // The older file stays in place, so its rows are still there for a later run.
    EXPECT_TRUE(QFile::exists(QDir(program.dataPath()).filePath("ACTIVITY.DBF")));
}
