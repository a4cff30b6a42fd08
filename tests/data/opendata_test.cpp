/*
 * Exercises opendata, which reads the configuration, attaches the data folder, opens the aliases
 * with their tags and relations, and puts missing standard rows back. Many tests follow one
 * course: open an intact folder, close the aliases, damage a table by SQL, queue the expected
 * messages and open again. What can be repaired must come back without a question, a missing table
 * leads to a choice of folder, and the rest ends in ProgramEnded. The fixture counts calls to the
 * session's quit, so that an ending can be told apart from a plain exception.
 */
#include "data/crea_voc.h"
#include "data/dictionary.h"
#include "data/indexcatalog.h"
#include "data/opendata.h"
#include "data/password.h"
#include "data/programend.h"
#include "data/programfolderfixture.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <thread>

using namespace qv;

namespace {

class OpenData : public ::testing::Test {
protected:
    void SetUp() override {
        // The data is not opened here, so a test can still change the configuration or the files
        // before the first opening.
        s = folder.session(ui);
        s->quit = [this] { ++quits; };
    }
    Database& db() { return s->db(); }
    // Writes one configuration field before the database is opened.
    void setConfig(const QString& field, const QVariant& v) {
        Database probe;
        probe.openProgram(folder.path());
        // A column name cannot be a bound parameter, so it is quoted into the statement, while the
        // value is bound.
        probe.exec(QStringLiteral("UPDATE main.config SET %1 = ?").arg(quoteIdent(field)), {v});
        probe.close();
    }
    // Reads through the config alias, so it works only after an opening that got as far as that
    // alias.
    QString configText(const QString& field) { return s->alias(QStringLiteral("config")).text(field); }
    qint64 rows(const QString& table) {
        // The name is resolved as the program resolves it, so for reports this counts the program
        // folder's catalogue and not the empty table in the data folder.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db().qualified(table))).toLongLong();
    }

    test::ProgramFolderFixture folder;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
    int quits = 0;
};

// This is the window title of the plain messages, not the icon; Icon::Stop is passed separately.
const QString Stop = QStringLiteral("Quorvella");
const QString ReindexFailed = QStringLiteral("An error has occurred during the reindexing procedure\n"
                                             "Please ensure all users are logged out of Quorvella\n"
                                             "and then try again.  If the problem persists, please\n"
                                             "contact Quorvella technical support.");
// What the silent reindex reports before the reopening finds the tags still missing.
QString reindexError(const char* table, const char* field) {
    // The table name is used twice, as given and in capitals: quals yields module reindex (quals)
    // and, further down, not found in QUALS.
    return QStringLiteral("An unexpected error has occurred in the application\n"
                          "Error 12 in line 0 of module reindex (%1)\n"
                          "Field \"%2\" is not found in %3\n"
                          "Please contact Quorvella Technical Support.\n"
                          "Click on the <OK> button to continue working")
        .arg(QLatin1String(table), QLatin1String(field), QString::fromLatin1(table).toUpper());
}

TEST_F(OpenData, InstalledFolderHasEveryTableWithItsColumnsAndTags) {
    opendata(*s);
    EXPECT_TRUE(s->filesopen);
    const Dictionary dict = Dictionary::fromTable(db());
    for (const QString& table : dict.tables()) {
        // CONFIG is the one dictionary table kept in the program folder; the others are expected
        // in the data folder.
        const Role role = table == QLatin1String("CONFIG") ? Role::Program : Role::Data;
        ASSERT_TRUE(db().tableExists(role, table)) << table.toStdString();
        const TableDef want = dict.tableDef(table);
        const TableDef have = db().tableDef(table);
        // Fatal on purpose, as the loop below indexes both lists by the wanted size. Fields are
        // compared by position, name and type.
        ASSERT_EQ(have.fields.size(), want.fields.size()) << table.toStdString();
        for (int i = 0; i < want.fields.size(); ++i) {
            EXPECT_EQ(have.fields[i].name, want.fields[i].name) << table.toStdString();
            EXPECT_EQ(have.fields[i].type, want.fields[i].type) << table.toStdString();
        }
    }
    for (const CatalogEntry& e : indexCatalog())
        if (!e.optional) {
            EXPECT_FALSE(db().indexMissing(e.role, e.index)) << e.index.table.toStdString();
        }
    // The data folder's REPORTS is made and left empty; the name is the program folder's catalogue.
    EXPECT_TRUE(db().tableExists(Role::Data, QStringLiteral("reports")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.reports")).toInt(), 0);
    EXPECT_TRUE(db().tableExists(Role::Program, QStringLiteral("reports")));
    const qint64 catalogue = db().scalar(QStringLiteral("SELECT COUNT(*) FROM main.reports")).toLongLong();
    EXPECT_GT(catalogue, 0);
    // Both folders hold a table of this name, so an unqualified use has to settle on the
    // program's, or reports would be looked up in an empty table.
    EXPECT_EQ(db().locate(QStringLiteral("reports")), Database::schema(Role::Program));
    EXPECT_EQ(rows(QStringLiteral("reports")), catalogue);
    EXPECT_EQ(Alias(db(), QStringLiteral("reports")).count(), catalogue);

    for (const OpenEntry& e : openingOrder()) {
        ASSERT_TRUE(s->hasAlias(e.alias)) << e.alias.toStdString();
        Alias& a = s->alias(e.alias);
        EXPECT_EQ(a.table(), e.file);
        // A file with a catalogue entry stands on its first tag, and one without, such as logfile,
        // has order 0.
        EXPECT_EQ(a.order(), catalogEntry(e.file) ? 1 : 0) << e.alias.toStdString();
    }
    EXPECT_FALSE(s->hasAlias(QStringLiteral("risks")));
    EXPECT_EQ(s->caption, QStringLiteral("Quorvella Time and Expenses : Database DEMO - Demonstration Database"));
    EXPECT_TRUE(s->dates.century);

    ASSERT_EQ(s->vocab.size(), 28);
    // Vocabulary words are held at a fixed width of 15, so Client is followed by nine blanks, and
    // code that compares or joins them must trim.
    EXPECT_EQ(s->vocab.at(2), QStringLiteral("Client").leftJustified(15));
    Alias& t = s->alias(QStringLiteral("t_vals"));
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.value(QStringLiteral("gross")).toDouble(), 0.0);

    Alias& emp = s->alias(QStringLiteral("employee"));
    EXPECT_EQ(emp.text(QStringLiteral("emp_code")), QStringLiteral("ADMIN"));
    EXPECT_TRUE(emp.value(QStringLiteral("emp_admin")).toBool());
    EXPECT_TRUE(emp.value(QStringLiteral("view_all")).toBool());
    EXPECT_TRUE(emp.value(QStringLiteral("post_them")).toBool());
    EXPECT_FALSE(emp.value(QStringLiteral("inv_allow")).toBool());
    EXPECT_FALSE(emp.value(QStringLiteral("clt_admn")).toBool());
    EXPECT_TRUE(isPasswordHash(emp.text(QStringLiteral("password"))));
    // Checked in small letters here and in capitals in a later test; both must match the stored
    // hash, so case does not count.
    EXPECT_TRUE(verifyPassword(emp.text(QStringLiteral("password")), QStringLiteral("quilted")));
}

TEST_F(OpenData, FoldersFollowTheConfiguration) {
    struct Case {
        QString cfg_data, cfg_vandry, progdir, tempdir;
    } cases[] = {
        {QStringLiteral("DATA"), QStringLiteral("/var/tmp"), QStringLiteral("DATA/"), QStringLiteral("/var/tmp/")},
        {QStringLiteral(" DATA/ "), QStringLiteral("/var/tmp/ "), QStringLiteral("DATA/"), QStringLiteral("/var/tmp/")},
        {QStringLiteral("DATA"), QStringLiteral(""), QStringLiteral("DATA/"), QStringLiteral("/")},
    };
    // Both folders are trimmed and given exactly one slash at the end: " DATA/ " becomes DATA/,
    // and an empty cfg_vandry becomes a lone slash.
    for (const Case& c : cases) {
        setConfig(QStringLiteral("cfg_data"), c.cfg_data);
        setConfig(QStringLiteral("cfg_vandry"), c.cfg_vandry);
        // Closed in each round so that the next opening starts afresh from the configuration just
        // written.
        s->db().close();
        opendata(*s);
        EXPECT_EQ(s->progdir, c.progdir) << c.cfg_data.toStdString();
        EXPECT_EQ(s->tempdir, c.tempdir) << c.cfg_vandry.toStdString();
        // progdir keeps the relative spelling from the configuration, while the database itself
        // must have resolved it to the real folder.
        EXPECT_EQ(QDir::cleanPath(db().dataFolder()), QDir::cleanPath(folder.dataPath()));
    }
}

TEST(Folders, TemporaryFolderBeforeTheConfiguration) {
    // The environment belongs to the whole process, so both variables are put back at the end, and
    // one that was empty or unset before is unset.
    const QByteArray oldTemp = qgetenv("temp"), oldTmpdir = qgetenv("TMPDIR");
    struct Case {
        const char* temp;
        const char* tmpdir;
        QString want;
    } cases[] = {
        {"/srv/work", "/other", QStringLiteral("/srv/work/")},
        {"", "/other/", QStringLiteral("/other/")},
        {"", "", withSeparator(QDir::tempPath())},
    };
    // temp wins over TMPDIR, TMPDIR is used when temp is empty, and Qt's own folder comes last. A
    // slash already there is not doubled: /other/ stays /other/.
    for (const Case& c : cases) {
        qputenv("temp", c.temp);
        qputenv("TMPDIR", c.tmpdir);
        // The last case is meant to have no TMPDIR at all, not one that is defined but empty.
        if (!*c.tmpdir) qunsetenv("TMPDIR");
        EXPECT_EQ(initialTempdir(), c.want) << c.temp << "|" << c.tmpdir;
    }
    qputenv("temp", oldTemp);
    qputenv("TMPDIR", oldTmpdir);
    if (oldTemp.isEmpty()) qunsetenv("temp");
    if (oldTmpdir.isEmpty()) qunsetenv("TMPDIR");
}

TEST_F(OpenData, MissingRequiredTagsAreRebuiltOnceAndTheOpeningCompletes) {
    opendata(*s);
    const CatalogEntry* quals = catalogEntry(QStringLiteral("quals"));
    db().dropIndex(Role::Data, quals->index);
    // a table whose tags are not required does not count them
    s->closeAllAliases();
    // The result says whether required tags are missing, not whether the file was opened. It is
    // false here because the last argument waives the tags, and true in the next call, which still
    // leaves the alias open, in order 0.
    EXPECT_FALSE(OpenFile(*s, QStringLiteral("quals"), {}, false));
    EXPECT_TRUE(OpenFile(*s, QStringLiteral("quals")));
    EXPECT_EQ(s->alias(QStringLiteral("quals")).order(), 0);

    // The full opening notices the missing tag, rebuilds it and carries on; no message is queued
    // because none may appear.
    opendata(*s);
    EXPECT_FALSE(db().indexMissing(Role::Data, quals->index));
    EXPECT_EQ(s->alias(QStringLiteral("quals")).order(), 1);
    EXPECT_EQ(quits, 0);
}

TEST_F(OpenData, TagsStillMissingAfterTheRebuildEndTheProgram) {
    opendata(*s);
    // a quals table without its key field: its tag cannot be built
    TableDef broken;
    broken.name = QStringLiteral("quals");
    broken.fields = {{QStringLiteral("qual_desc"), 'C', 40, 0}};
    s->closeAllAliases();
    db().dropTable(Role::Data, QStringLiteral("quals"));
    // With qual_type gone the rebuild cannot make the tag, so the opening that follows it finds
    // the same tag missing.
    db().exec(QStringLiteral("CREATE TABLE data.quals (_recno INTEGER PRIMARY KEY AUTOINCREMENT, qual_desc TEXT)"));

    // The two messages come in this order: the rebuild reports the field it could not find, then
    // the second opening gives up.
    ui.expect(reindexError("quals", "QUAL_TYPE"), Button::Ok, QStringLiteral("Quorvella Error"), Icon::Stop);
    ui.expect(ReindexFailed,
              Button::Ok, Stop, Icon::Stop);
    EXPECT_THROW(opendata(*s), ProgramEnded);
    EXPECT_EQ(quits, 1);
    // ProgramEnded passes through the opening's own error handler, which must be off the stack by
    // the time the test catches it.
    EXPECT_EQ(s->errors().depth(), 0u);
}

TEST_F(OpenData, TheReindexOwnOpeningDoesNotReindexAgain) {
    // logfile has no tags, and that does not count as a missing index
    opendata(*s, false);
    EXPECT_TRUE(s->hasAlias(QStringLiteral("logfile")));
    s->closeAllAliases();
    db().dropIndex(Role::Data, catalogEntry(QStringLiteral("stages"))->index);
    // The general failure is the only message queued; a rebuild would have put the missing stages
    // tag back and the opening would have succeeded.
    ui.expect(ReindexFailed);
    EXPECT_THROW(opendata(*s, false), ProgramEnded);
    EXPECT_EQ(quits, 1);
}

TEST_F(OpenData, ChargeRowsAreRewrittenAndCompleted) {
    struct Case {
        const char* what;
        QStringList codes;   // rows before the opening
        QStringList want;    // code:desc after it, in code order
    } cases[] = {
        {"empty", {}, {"C:Chargeable", "N:Non-chargeable"}},
        {"one row", {"X"}, {"C:Chargeable", "N:Non-chargeable"}},
        {"three rows keep the third", {"Z", "A", "B"}, {"C:Chargeable", "N:Non-chargeable", "Z:"}},
    };
    // Existing rows are overwritten in code order and missing ones added. X becomes C and N is
    // added; Z, A and B sort as A, B, Z, so the first two turn into C and N while Z keeps its
    // empty description.
    for (const Case& c : cases) {
        opendata(*s);
        s->closeAllAliases();
        db().exec(QStringLiteral("DELETE FROM data.charge"));
        for (const QString& code : c.codes)
            db().exec(QStringLiteral("INSERT INTO data.charge (code, desc) VALUES (?, '')"), {code});
        opendata(*s);
        QStringList have;
        QSqlQuery q = db().exec(QStringLiteral("SELECT code, desc FROM data.charge ORDER BY code"));
        while (q.next()) have << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        EXPECT_EQ(have, c.want) << c.what;
    }
}

TEST_F(OpenData, TwoSessionsOpeningAnEmptyChargeTableAddTheRowsOnce) {
    opendata(*s);
    s->closeAllAliases();
    // Whether the two threads collide is a matter of timing, so the race is run eight times, from
    // an emptied table each time.
    for (int round = 0; round < 8; ++round) {
        db().exec(QStringLiteral("DELETE FROM data.charge"));
        auto open = [this] {
            // Each thread makes its own session and with it its own connection, since a Qt SQL
            // connection may be used only in the thread that created it.
            test::ScriptedUi tui;
            Session t(tui);
            t.programFolder = folder.path();
            t.db().openProgram(folder.path());
            t.db().attachData(folder.dataPath());
            t.openAlias(QStringLiteral("charge"));
            // Called directly so that both threads reach the critical step close together. Looking
            // for rows and adding them must be one unit, or both sessions would see an empty table
            // and leave four rows.
            rewriteCharges(t);
        };
        std::thread a(open), b(open);
        a.join();
        b.join();
        EXPECT_EQ(rows(QStringLiteral("charge")), 2) << round;
    }
}

TEST_F(OpenData, ABadDataFileIsNamedWithItsReasonAndNeverOpened) {
    const QString good = QDir(folder.dataPath()).filePath(QLatin1String(Database::DataFile));
    // Used to compare the file before and after the opening: a bad file must be left byte for byte
    // as it was found.
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Case {
        const char* what;
        // Each case damages a private copy of the good file, or locks the file or its folder, and
        // names the reason that must appear in the message.
        std::function<void(const QString& file, const QString& dir)> spoil;
        const char* reason;
    } cases[] = {
        {"truncated", [&](const QString& f, const QString&) { QFile(f).resize(QFileInfo(good).size() / 2 + 100); },
         "is damaged"},
        {"not SQLite",
         [](const QString& f, const QString&) {
             // Plain text has no SQLite header, so it is reported as a foreign file, while an
             // empty file counts as damaged.
             QFile out(f);
             out.open(QIODevice::WriteOnly);
             out.write(QByteArray("EMP_CODE,EMP_LNAME\nJB,Bloggs\n").repeated(200));
         },
         "is not a Quorvella data file"},
        {"zero bytes", [](const QString& f, const QString&) { QFile(f).resize(0); }, "is damaged"},
        {"garbled pages",
         [](const QString& f, const QString&) {
             QFile out(f);
             // ReadWrite keeps the existing content; WriteOnly alone would cut the file to
             // nothing.
             out.open(QIODevice::ReadWrite);
             const qint64 page = 4096;
             // Starts at the second page, so the SQLite header on the first stays valid and the
             // damage shows only when later pages are read. The first 16 bytes of each later page
             // are overwritten.
             for (qint64 at = page; at + 16 < out.size(); at += page) {
                 out.seek(at);
                 out.write(QByteArray(16, char(0x5a)));
             }
         },
         "is damaged"},
        {"read-only file", [](const QString& f, const QString&) { QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup); },
         "cannot be written: the folder or file is read-only"},
        {"read-only folder",
         [](const QString&, const QString& d) {
             // The file itself stays writable here, but SQLite has to create its journal beside
             // it, which a read-only folder prevents.
             QFile::setPermissions(d, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
         },
         "cannot be written: the folder or file is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder bad;
        const QString dir = bad.sub(QStringLiteral("DATA"));
        const QString file = QDir(dir).filePath(QLatin1String(Database::DataFile));
        ASSERT_TRUE(QFile::copy(good, file));
        // A copy takes over the permissions of its source, so they are set outright before the
        // case tries to alter the file.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        c.spoil(file, dir);
        // Taken after the damage, so that the comparison below shows only what the opening did.
        const QByteArray before = bytes(file);
        setConfig(QStringLiteral("cfg_data"), dir);
        s->db().close();
        ui.expect(QStringLiteral("The data file %1 %2").arg(file, QLatin1String(c.reason)), Button::Ok,
                  QStringLiteral("Quorvella Error"), Icon::Stop);
        ui.expectDir(QString());   // no other folder: the session ends
        EXPECT_THROW(opendata(*s), ProgramEnded);
        ui.verify();
        EXPECT_EQ(bytes(file), before);
        // A journal left behind would mean that a write had been started on the bad file.
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
        // Write access is given back so that the folder and its contents can be removed again.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
    // another folder chosen: the opening goes on there
    test::TempFolder bad;
    const QString dir = bad.sub(QStringLiteral("DATA"));
    // Opening for writing is enough to leave a file of zero bytes, which is reported as damaged,
    // as in the cases above.
    QFile(QDir(dir).filePath(QLatin1String(Database::DataFile))).open(QIODevice::WriteOnly);
    setConfig(QStringLiteral("cfg_data"), dir);
    s->db().close();
    ui.expect(QStringLiteral("The data file %1 is damaged").arg(QDir(dir).filePath(QLatin1String(Database::DataFile))),
              Button::Ok, QStringLiteral("Quorvella Error"), Icon::Stop);
    ui.expectDir(folder.dataPath());
    opendata(*s);
    ui.verify();
    EXPECT_EQ(QDir::cleanPath(db().dataFolder()), QDir::cleanPath(folder.dataPath()));
    EXPECT_TRUE(s->hasAlias(QStringLiteral("time_pri")));
}

TEST_F(OpenData, VocabularyOfOtherThan28RowsIsRebuilt) {
    opendata(*s);
    s->closeAllAliases();
    // OFFSET 2 picks the third row, which is the one that vocab.at(2) reads.
    db().exec(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Customer' WHERE _recno = "
                             "(SELECT _recno FROM data.vocab ORDER BY _recno LIMIT 1 OFFSET 2)"));
    opendata(*s);
    EXPECT_EQ(s->vocab.at(2).trimmed(), QStringLiteral("Customer"));   // 28 rows: kept

    s->closeAllAliases();
    // This leaves 27 rows. The table is then made anew rather than topped up, so the Customer set
    // above gives way to Client.
    db().exec(QStringLiteral("DELETE FROM data.vocab WHERE _recno = (SELECT MAX(_recno) FROM data.vocab)"));
    opendata(*s);
    ASSERT_EQ(s->vocab.size(), 28);
    EXPECT_EQ(s->vocab.at(2), QStringLiteral("Client").leftJustified(15));
    Alias& v = s->alias(QStringLiteral("vocab"));
    v.goTop();
    for (const VocabRow& row : vocabDefaults()) {
        EXPECT_EQ(v.text(QStringLiteral("voc_title")), row.voc_title);
        EXPECT_EQ(v.text(QStringLiteral("voc_def")), row.voc_def);
        EXPECT_EQ(v.text(QStringLiteral("voc_curr")), row.voc_def);
        v.skip();
    }
}

TEST_F(OpenData, AdminRowComesBackAndALowerCaseAdminCounts) {
    opendata(*s);
    s->closeAllAliases();
    db().exec(QStringLiteral("DELETE FROM data.employee"));
    // An employee table with rows but no ADMIN: the opening adds the one row and leaves JONES
    // alone, which makes two.
    db().exec(QStringLiteral("INSERT INTO data.employee (emp_code, emp_lname) VALUES ('JONES', 'Jones')"));
    opendata(*s);
    EXPECT_EQ(rows(QStringLiteral("employee")), 2);
    Alias& emp = s->alias(QStringLiteral("employee"));
    EXPECT_EQ(emp.text(QStringLiteral("emp_code")), QStringLiteral("ADMIN"));
    EXPECT_TRUE(verifyPassword(emp.text(QStringLiteral("password")), QStringLiteral("QUILTED")));

    s->closeAllAliases();
    // Small letters and a leading blank still count as the ADMIN row. No second one is added, and
    // the code is left as it was typed.
    db().exec(QStringLiteral("UPDATE data.employee SET emp_code = ' admin' WHERE emp_code = 'ADMIN'"));
    opendata(*s);
    EXPECT_EQ(rows(QStringLiteral("employee")), 2);
    EXPECT_EQ(s->alias(QStringLiteral("employee")).text(QStringLiteral("emp_code")), QStringLiteral(" admin"));
}

TEST_F(OpenData, ASecondOpeningStandsOnAdminWithTheRelationsInPlace) {
    opendata(*s);
    s->closeAllAliases();
    db().exec(QStringLiteral("INSERT INTO data.employee (emp_code) VALUES ('BAKER')"));
    // BAKER and ADMIN each get a sheet with two lines for the same date. BAKER gets a third line
    // for a week that has no sheet, to show whether the relation looks at the date as well.
    for (const char* emp : {"BAKER", "ADMIN"}) {
        db().exec(QStringLiteral("INSERT INTO data.time_pri (emp_code, tim_wedate) VALUES (?, '2026-01-09')"),
                  {QString::fromLatin1(emp)});
        for (int line = 0; line < 2; ++line)
            db().exec(QStringLiteral("INSERT INTO data.time_sec (emp_code, tim_wedate) VALUES (?, '2026-01-09')"),
                      {QString::fromLatin1(emp)});
    }
    db().exec(QStringLiteral("INSERT INTO data.time_sec (emp_code, tim_wedate) VALUES ('BAKER', '2026-01-16')"));
    db().exec(QStringLiteral("INSERT INTO data.expn_pri (emp_code, exp_medate) VALUES ('BAKER', '2026-01-31')"));
    db().exec(QStringLiteral("INSERT INTO data.expn_sec (emp_code, exp_medate) VALUES ('BAKER', '2026-01-31')"));

    opendata(*s);
    // The second call comes with everything still open, so the opening has to cope with aliases
    // and relations that already exist.
    opendata(*s);
    EXPECT_EQ(s->alias(QStringLiteral("employee")).text(QStringLiteral("emp_code")), QStringLiteral("ADMIN"));

    Alias& pri = s->alias(QStringLiteral("time_pri"));
    Alias& sec = s->alias(QStringLiteral("time_sec"));
    // Moving time_pri carries the related aliases along: employee goes to BAKER, and time_sec is
    // narrowed to the lines of that employee and date, two of BAKER's three.
    ASSERT_TRUE(pri.seek({QStringLiteral("BAKER")}, SeekMode::Prefix));
    EXPECT_EQ(s->alias(QStringLiteral("employee")).text(QStringLiteral("emp_code")), QStringLiteral("BAKER"));
    EXPECT_EQ(sec.text(QStringLiteral("emp_code")), QStringLiteral("BAKER"));
    EXPECT_EQ(sec.count(), 2);   // the lines of that sheet only
    // The top follows the tag and not the order of entry, so ADMIN comes first although BAKER was
    // inserted before it.
    pri.goTop();
    EXPECT_EQ(sec.text(QStringLiteral("emp_code")), QStringLiteral("ADMIN"));
    EXPECT_EQ(sec.count(), 2);

    Alias& epri = s->alias(QStringLiteral("expn_pri"));
    epri.goTop();
    EXPECT_EQ(s->alias(QStringLiteral("expn_sec")).count(), 1);
    // Expense sheets move employee1, an alias apart from the employee alias that time_pri moves,
    // so the two do not pull each other off their rows.
    EXPECT_EQ(s->alias(QStringLiteral("employee1")).text(QStringLiteral("emp_code")), QStringLiteral("BAKER"));
}

TEST_F(OpenData, MissingConfigurationEndsTheProgram) {
    // The configuration table lives in program.db, so removing that file is what makes CONFIG.DBF
    // unavailable, the name used in the message.
    QFile::remove(folder.file(QStringLiteral("program.db")));
    ui.expect(QStringLiteral("The file CONFIG.DBF was not located\nPlease make this file available"), Button::Ok,
              QStringLiteral("Quorvella Error"), Icon::Stop);
    EXPECT_THROW(opendata(*s), ProgramEnded);
    EXPECT_FALSE(s->filesopen);
    EXPECT_EQ(quits, 1);
}

// LOGFILE is the table named when the whole data folder is absent, as the opening stops at the
// first table it cannot find.
const QString NotFound = QStringLiteral("The table \"LOGFILE\" was not found\nPlease set the data path...(default is DATA)");

TEST_F(OpenData, MissingTableOkChoosesTheDataFolder) {
    setConfig(QStringLiteral("cfg_data"), QStringLiteral("NOWHERE"));
    ui.expect(NotFound, Button::Ok, Stop, Icon::Stop, Button::Ok).expectDir(folder.dataPath());
    opendata(*s);
    EXPECT_EQ(ui.dialogPrompts, QStringList{QStringLiteral("Path to Quorvella data")});
    EXPECT_EQ(s->progdir, folder.dataPath() + QLatin1Char('/'));
    // The configuration stores the folder as it was picked, while progdir gets a slash added at
    // the end.
    EXPECT_EQ(configText(QStringLiteral("cfg_data")), folder.dataPath());
    EXPECT_TRUE(s->hasAlias(QStringLiteral("stages")));
    EXPECT_EQ(quits, 0);
}

TEST_F(OpenData, MissingTableCancelledChoiceAsksAgainAndKeepsTheFolder) {
    setConfig(QStringLiteral("cfg_data"), QStringLiteral("NOWHERE"));
    // Cancelling the folder dialog does not end the program but brings the same question back;
    // only Cancel on the question itself ends it.
    ui.expect(NotFound, Button::Ok).expectDir(QString());
    ui.expect(NotFound, Button::Cancel)
        .expect(QStringLiteral("Please make all tables available before accessing Quorvella again"), Button::Ok, Stop,
                Icon::Information);
    EXPECT_THROW(opendata(*s), ProgramEnded);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(s->progdir, QStringLiteral("NOWHERE/"));
    // Read from the file through a connection of its own, so the result does not depend on what
    // the ended session still has open.
    Database probe;
    probe.openProgram(folder.path());
    EXPECT_EQ(probe.scalar(QStringLiteral("SELECT cfg_data FROM main.config")).toString(), QStringLiteral("NOWHERE"));
}

TEST_F(OpenData, MissingTableCancelEndsWithoutOpeningTheRest) {
    opendata(*s);
    s->closeAllAliases();
    db().dropTable(Role::Data, QStringLiteral("months"));
    ui.expect(QStringLiteral("The table \"MONTHS\" was not found\nPlease set the data path...(default is DATA)"),
              Button::Cancel)
        .expect(QStringLiteral("Please make all tables available before accessing Quorvella again"));
    EXPECT_THROW(opendata(*s), ProgramEnded);
    EXPECT_EQ(quits, 1);
    // Opening goes in a fixed order with charge before months and client after it, so the first is
    // open and the last was never reached.
    EXPECT_TRUE(s->hasAlias(QStringLiteral("charge")));
    EXPECT_FALSE(s->hasAlias(QStringLiteral("client")));
    EXPECT_EQ(s->errors().depth(), 0u);
}

TEST_F(OpenData, OtherErrorsArePassedOverAndTheHandlerBeforeIsBack) {
    int outer = 0;
    // Stands in for a handler that was there before the opening. Errors raised during opendata
    // must go to the opening's own handler, so this one is never called.
    s->errors().setSessionHandler([&](const ErrorInfo&) {
        ++outer;
        return Resolution::Next;
    });
    opendata(*s);
    s->closeAllAliases();
    // a time_sec without the key of the relation
    db().dropTable(Role::Data, QStringLiteral("time_sec"));
    db().exec(QStringLiteral("CREATE TABLE data.time_sec (_recno INTEGER PRIMARY KEY AUTOINCREMENT, x TEXT)"));
    // The replacement table lacks more than one field, and the message names TIM_TOTHRS, the first
    // that the rebuild misses.
    ui.expect(reindexError("time_sec", "TIM_TOTHRS")).expect(ReindexFailed);
    EXPECT_THROW(opendata(*s), ProgramEnded);
    EXPECT_EQ(outer, 0);
    EXPECT_EQ(s->errors().depth(), 0u);
}

TEST_F(OpenData, OpenErrorChoosesTheDataFolderForAMissingFileAndPassesOverTheRest) {
    opendata(*s);
    // The handler is called directly, without a real failure: an SQL error is passed over with
    // Next, while a missing file asks for a folder and has the failed step repeated.
    const ErrorHandler handler = Open_Error(*s);
    ErrorInfo other;
    other.number = err::SqlError;
    EXPECT_EQ(handler(other), Resolution::Next);

    ErrorInfo missing;
    missing.number = err::FileDoesNotExist;
    ui.expectDir(folder.dataPath() + QStringLiteral("/"));
    EXPECT_EQ(handler(missing), Resolution::Repeat);
    // The picked folder already ends in a slash, so progdir must not get a second one.
    EXPECT_EQ(s->progdir, folder.dataPath() + QStringLiteral("/"));
    EXPECT_EQ(configText(QStringLiteral("cfg_data")), folder.dataPath() + QStringLiteral("/"));
}

TEST_F(OpenData, AnEmptyChoiceInOpenErrorStopsAtOnce) {
    opendata(*s);
    // without the dictionary the vocabulary cannot be made: a file that does not exist
    s->closeAllAliases();
    // With 27 rows left the vocabulary has to be rebuilt, and that needs the dictionary dropped in
    // the next step.
    db().exec(QStringLiteral("DELETE FROM data.vocab WHERE _recno = (SELECT MAX(_recno) FROM data.vocab)"));
    db().dropTable(Role::Program, QStringLiteral("hw6_dict"));
    // The first choice repeats the failed step, which fails again because the dictionary belongs
    // to the program folder and not to the data. The second, empty choice then stops the session.
    ui.expectDir(folder.dataPath()).expectDir(QString());
    EXPECT_THROW(opendata(*s), ProgramEnded);
    // This ending closes the database and throws without going through the quit callback, unlike
    // the endings above.
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(db().isOpen());
    EXPECT_EQ(ui.dialogPrompts, QStringList({"Path to Quorvella data", "Path to Quorvella data"}));
}

} // namespace
