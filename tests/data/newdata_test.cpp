/*
 * Exercises newdata, which builds an empty database in the folder named by the session's cNewPath
 * and, with bUseAsDefault set, makes it the configured one. The fixture first opens the program
 * folder's own data; a test then sets those two fields, queues the expected messages and calls
 * newdata. Results are checked on both sides: the target folder through a separate Database, and
 * the session, whose configuration, data folder and aliases must be left usable. Success, refusal
 * and failure are alike expected to end with the employee alias open.
 */
#include "data/dictionary.h"
#include "data/indexcatalog.h"
#include "data/newdata.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace qv;

namespace {

const QString Complete = QStringLiteral("The database creation is complete");
const QString Invalid = QStringLiteral("Your chosen path is invalid.  Please re-enter");
const QString Overwrite =
    QStringLiteral("This path already contains Quorvella data\nDo you want to overwrite existing files?");

// Runs SQL on a folder's data file, made when missing, outside any session.
void onFolder(const QString& folder, const QStringList& statements) {
    {
        // The inner block destroys the connection handle and its queries before removeDatabase
        // runs; Qt requires that no handle to a connection is still in use when it is removed.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newdata_test"));
        c.setDatabaseName(QDir(folder).filePath(QLatin1String(Database::DataFile)));
        ASSERT_TRUE(c.open());
        for (const QString& sql : statements) {
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newdata_test"));
}

class NewData : public ::testing::Test {
protected:
    void SetUp() override {
        s = program.session(ui);
        opendata(*s);
    }
    Database& db() { return s->db(); }
    // Read from the table itself and not through the config alias, so it works whether or not
    // aliases are open.
    QString cfgData() {
        return db().scalar(QStringLiteral("SELECT cfg_data FROM main.config")).toString();
    }
    // The new folder's tables and tags, read through a session of its own.
    void expectCompleteDatabase(const QString& folder) {
        Database other;
        other.openProgram(program.path());
        other.attachData(folder);
        // The expected tables are worked out from the program folder's dictionary, so this check
        // follows the dictionary and holds no list of its own.
        for (const QString& t : newDatabaseTables(Dictionary::fromTable(other))) {
            EXPECT_TRUE(other.tableExists(Role::Data, t)) << t.toStdString();
            EXPECT_EQ(other.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(other.qualified(t))).toInt(), 0)
                << t.toStdString();
        }
        for (const CatalogEntry& e : indexCatalog())
            if (e.role == Role::Data && !e.optional) {
                // Optional tags are not demanded, and neither are those of the program's own
                // tables, which a data folder does not hold.
                EXPECT_FALSE(other.indexMissing(Role::Data, e.index)) << e.index.table.toStdString();
            }
    }

    test::ProgramFolderFixture program;
    test::TempFolder target;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
};

TEST_F(NewData, EmptyFolderGetsEveryTableWhileTheSessionKeepsItsDatabase) {
    // The blanks around the path must be trimmed away before use, as the form's path field starts
    // out filled with them.
    s->cNewPath = QStringLiteral("  ") + target.path() + QStringLiteral("  ");
    ui.expect(Complete, Button::Ok, QStringLiteral("Quorvella"), Icon::Information);
    ASSERT_TRUE(newdata(*s));
    expectCompleteDatabase(target.path());
    EXPECT_TRUE(ui.waits.contains(QStringLiteral("Creating TIME_PRI")));
    EXPECT_TRUE(ui.waits.contains(QStringLiteral("Creating REPORTS")));
    // CONFIG is in the dictionary but belongs to the program folder, so no copy of it may be made
    // with the data.
    EXPECT_FALSE(ui.waits.contains(QStringLiteral("Creating CONFIG")));
    // The last progress message has to be taken down before newdata returns.
    EXPECT_TRUE(ui.currentWait.isEmpty());
    // Without bUseAsDefault the session goes back to its former folder, with the configuration
    // untouched and the aliases open again.
    EXPECT_EQ(QDir::cleanPath(db().dataFolder()), QDir::cleanPath(program.dataPath()));
    EXPECT_EQ(cfgData(), QStringLiteral("DATA"));
    EXPECT_TRUE(s->hasAlias(QStringLiteral("employee")));
}

TEST_F(NewData, UsedAsTheDefaultItBecomesTheConfiguredDatabase) {
    s->cNewPath = target.path();
    s->bUseAsDefault = true;
    ui.expect(Complete);
    ASSERT_TRUE(newdata(*s));
    // The configured path is stored with a slash at its end, unlike the plain DATA of the
    // installed configuration.
    EXPECT_EQ(cfgData(), target.path() + QLatin1Char('/'));
    EXPECT_EQ(QDir::cleanPath(db().dataFolder()), QDir::cleanPath(target.path()));
    // opened as an empty database is: ADMIN, the vocabulary and the charge classes
    EXPECT_EQ(s->alias(QStringLiteral("employee")).text(QStringLiteral("emp_code")), QStringLiteral("ADMIN"));
    // Freshly made tables are empty, as expectCompleteDatabase checks, so these rows show that the
    // new folder also went through the normal opening, which fills them in.
    EXPECT_EQ(s->vocab.size(), 28);
    EXPECT_EQ(s->alias(QStringLiteral("charge")).count(), 2);
}

TEST_F(NewData, AnInvalidPathCreatesNothing) {
    // A null path, one of blanks only and a folder that does not exist get the same answer. The
    // message is queued again in each round because newdata reports once per call.
    for (const QString& path : {QString(), QStringLiteral("   "), target.file(QStringLiteral("absent"))}) {
        s->cNewPath = path;
        ui.expect(Invalid, Button::Ok, QStringLiteral("Quorvella Error"), Icon::Stop);
        EXPECT_FALSE(newdata(*s)) << path.toStdString();
    }
    EXPECT_FALSE(Database::dataFileExists(target.path()));
    EXPECT_TRUE(s->hasAlias(QStringLiteral("employee")));
}

TEST_F(NewData, AnOccupiedFolderIsOverwrittenOnlyOnYes) {
    // A time_pri table holding a row makes the folder count as occupied, and the question is
    // asked.
    onFolder(target.path(), {QStringLiteral("CREATE TABLE time_pri (emp_code TEXT)"),
                             QStringLiteral("INSERT INTO time_pri VALUES ('JONES')")});
    s->cNewPath = target.path();
    // Answering No ends the call with false and without any further message.
    ui.expect(Overwrite, Button::No, QStringLiteral("Quorvella"), Icon::Question, Button::No);
    EXPECT_FALSE(newdata(*s));
    ui.verify();

    ui.expect(Overwrite, Button::Yes).expect(Complete);
    EXPECT_TRUE(newdata(*s));
    // The check for zero rows in each table shows that the JONES row did not outlive the
    // overwriting.
    expectCompleteDatabase(target.path());
}

TEST_F(NewData, SomeTablesWithoutTimesheetsAreReplacedWithoutAQuestion) {
    // The counterpart of the test before: a client table alone, even with a row in it, brings no
    // question, and the ACME row is still gone afterwards.
    onFolder(target.path(), {QStringLiteral("CREATE TABLE client (clt_code TEXT)"),
                             QStringLiteral("INSERT INTO client VALUES ('ACME')")});
    s->cNewPath = target.path();
    ui.expect(Complete);
    EXPECT_TRUE(newdata(*s));
    expectCompleteDatabase(target.path());
}

TEST_F(NewData, OtherUsersLoggedOnStopIt) {
    const QString now = db().nowUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Exactly a day old when written, so it is already outside the last day by the time newdata
    // counts.
    const QString old = db().nowUtc().addSecs(-86400).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // this session, one other, one signed off, one older than a day
    db().exec(QStringLiteral("INSERT INTO data.logfile (username, date_on) VALUES ('ADMIN', ?), ('JONES', ?)"),
              {now, now});
    db().exec(QStringLiteral("INSERT INTO data.logfile (username, date_on, date_off) VALUES ('SMITH', ?, ?)"),
              {now, now});
    db().exec(QStringLiteral("INSERT INTO data.logfile (username, date_on) VALUES ('BROWN', ?)"), {old});
    s->cNewPath = target.path();
    // ADMIN and JONES are the two open rows of the last day; one is taken off for this session,
    // which leaves the 1 in the message.
    ui.expect(QStringLiteral("1 other users are logged onto the system at present.\n"
                             "Please ask them to close Quorvella before continuing with this procedure."),
              Button::Ok, QStringLiteral("Quorvella Import Warning"), Icon::Stop);
    EXPECT_FALSE(newdata(*s));
    EXPECT_FALSE(Database::dataFileExists(target.path()));
}

TEST_F(NewData, AMissingDictionaryStopsAndReopens) {
    // The aliases are closed first so that none is still reading when the table is dropped.
    s->closeAllAliases();
    db().dropTable(Role::Program, QStringLiteral("hw6_dict"));
    s->cNewPath = target.path();
    ui.expect(QStringLiteral("The data dictionary could not be located"), Button::Ok,
              QStringLiteral("Quorvella Error"), Icon::Stop);
    EXPECT_FALSE(newdata(*s));
    // The test closed this alias itself, so finding it open shows that newdata opened the data
    // again on its way out.
    EXPECT_TRUE(s->hasAlias(QStringLiteral("employee")));
}

TEST_F(NewData, AFailedTableLeavesTheConfigurationAlone) {
    // a view of that name: the table cannot be made
    onFolder(target.path(), {QStringLiteral("CREATE VIEW client AS SELECT 1 AS clt_code")});
    s->cNewPath = target.path();
    s->bUseAsDefault = true;
    ui.expect(QStringLiteral("An unexpected error has occurred in the application\n"
                             "Error 1 in line 9 of module NEWDATA\n"
                             "File \"CLIENT\" does not exist\n"
                             "Please contact Quorvella Technical Support.\n"
                             "Click on the <OK> button to continue working"),
              Button::Ok, QStringLiteral("Quorvella Error"), Icon::Stop);
    // The error is shown first and the exception then abandons the whole operation, so there is no
    // return value to test.
    EXPECT_THROW(newdata(*s), AbandonOperation);
    // Though bUseAsDefault is set, the configuration must not be switched until the tables have
    // been made.
    EXPECT_EQ(cfgData(), QStringLiteral("DATA"));
    EXPECT_EQ(QDir::cleanPath(db().dataFolder()), QDir::cleanPath(program.dataPath()));
    EXPECT_TRUE(s->hasAlias(QStringLiteral("employee")));
    // A depth of zero means that each handler put on the stack during the call was taken off
    // again, even though it was left by an exception.
    EXPECT_EQ(s->errors().depth(), 0u);
}

} // namespace
