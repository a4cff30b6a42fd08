// The code-entry protocol over the job table: Enter and Esc, the exact uniqueness
// test, a new row that no one sees until its code is accepted, closing, and
// deletion with its question, in-use tests and cascade.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "screens/codeentry.h"
#include "support/scriptedui.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

const QString Duplicate = QStringLiteral("This job code is already in use\nPlease enter a different code");

struct JobRules : CodeRules {
    QString kind() const override { return QStringLiteral("job"); }
    QString codeField() const override { return QStringLiteral("job_code"); }
    QVariantMap defaults() const override { return {{QStringLiteral("job_title"), QStringLiteral("New function")}}; }
    // The code is already in the row when this runs, in its stored form: typing new1 gives the
    // title "NEW1 accepted".
    void accepting(Alias& a) override { a.replace(QStringLiteral("job_title"), a.text("job_code") + " accepted"); }
    // Each line returned is put under the opening sentence of the delete question.
    QStringList confirmLines(const Alias& a) const override {
        return ask ? QStringList{QStringLiteral("Job code : ") + a.text("job_code")} : QStringList{};
    }
    QList<InUseTest> inUseTests(const Alias& a) const override {
        // The job code is matched against emp_code here, which is why the delete test writes 'MGR'
        // into that column to put the job in use.
        return sheetUses(kind(), Predicate::equals(QStringLiteral("emp_code"), a.text("job_code")));
    }
    QList<CascadeStep> cascade(const Alias& a) const override {
        // The step is built from the current row, so it must be asked for while that row still
        // exists.
        return {{QStringLiteral("skills"), Predicate::equals(QStringLiteral("job_code"), a.text("job_code"))}};
    }
    bool ask = false;
};

// Member order matters: the session is built from folder and ui, and entry, which is given the
// session, the alias and the rules, comes last so that it is destroyed first.
struct Protocol : ::testing::Test {
    test::ScriptedUi ui;
    test::ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);
    JobRules rules;
    // Not owned: it points at the session's alias and is set once opendata has run.
    Alias* job = nullptr;
    std::unique_ptr<CodeEntry> entry;

    void SetUp() override {
        opendata(*s);
        // Tests count from these three rows. The code ' X' keeps its leading blank, so it differs
        // from 'X' and sorts before the letters.
        sql("INSERT INTO data.job (job_code, job_title) VALUES ('ABC','Analyst'), ('MGR','Manager'), (' X','Blank led')");
        job = &s->alias("job");
        job->goTop();
        entry = std::make_unique<CodeEntry>(*s, *job, rules);
    }
    void TearDown() override { ui.verify(); }
    void sql(const QString& q) { s->db().exec(q); }
    // Counting goes by SQL past the alias, so a filter, the row pointer or a new row not yet
    // accepted does not affect it. The default condition 1 is true for every row.
    int count(const QString& table, const QString& where = "1") {
        return s->db().scalar("SELECT COUNT(*) FROM data." + table + " WHERE " + where).toInt();
    }
};

TEST_F(Protocol, CommitTestsTheCodeExactly) {
    const struct {
        const char* typed;
        bool accepted;
        const char* stored;
    } cases[] = {
        {"ABC", false, nullptr},   // duplicate
        {"abc", false, nullptr},   // typed in lower case: the same code
        {"AB", true, "AB"},        // a prefix of ABC is another code
        {"ABCD", true, "ABCD"},    // ABC is a prefix of it
        {" ABC", true, " ABC"},    // a leading blank makes a different code
        {"X", true, "X"},          // " X" is stored with its blank
        {"ABC  ", false, nullptr}, // trailing blanks are not part of a code
        {"new1", true, "NEW1"},
    };
    // The cases share one table and accepted codes stay in it, so each is also tested against
    // those accepted before it; a new case must allow for them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = count("job");
        entry->begin();
        // The answer must be scripted before commit, which shows the box while it runs.
        if (!c.accepted) ui.expect(Duplicate, Button::Ok, QStringLiteral("Harnwick Error Message"), Icon::Stop);
        const auto r = entry->commit(QString::fromLatin1(c.typed));
        // Checking inside the loop ties a missing box to its own case instead of to the end of the
        // test.
        ui.verify();
        if (c.accepted) {
            EXPECT_EQ(r, CodeEntry::Result::Accepted);
            EXPECT_FALSE(entry->entering());
            EXPECT_EQ(job->text("job_code"), QString::fromLatin1(c.stored));
            EXPECT_EQ(job->text("job_title"), QString::fromLatin1(c.stored) + " accepted");
            EXPECT_EQ(count("job"), before + 1);
            EXPECT_EQ(count("job", QStringLiteral("job_code = '%1'").arg(c.stored)), 1);
        } else {
            EXPECT_EQ(r, CodeEntry::Result::Refused);
            EXPECT_TRUE(entry->entering());
            EXPECT_EQ(job->text("job_code"), QString());   // blanked, entry goes on
            EXPECT_EQ(count("job"), before);
            // A refusal leaves the entry open, so it is dropped here before the next case calls
            // begin.
            entry->abandon({});
        }
    }
}

TEST_F(Protocol, EnterOnEmptyEscBlanksThenDrops) {
    entry->begin();
    EXPECT_EQ(job->text("job_title"), "New function");   // the new row shows its defaults
    // Enter without a code is neither accepted nor refused: no box is shown, and blanks alone
    // count as no code.
    EXPECT_EQ(entry->commit(QString()), CodeEntry::Result::Ignored);
    EXPECT_EQ(entry->commit(QStringLiteral("   ")), CodeEntry::Result::Ignored);
    EXPECT_TRUE(entry->entering());
    // Esc works in two stages: with text in the box it only blanks the text, and with the box
    // empty it drops the new row.
    EXPECT_EQ(entry->abandon(QStringLiteral("ZZ")), CodeEntry::Result::Blanked);
    EXPECT_TRUE(entry->entering());
    EXPECT_EQ(entry->abandon(QString()), CodeEntry::Result::Dropped);
    EXPECT_FALSE(entry->entering());
    EXPECT_EQ(count("job"), 3);
    job->setOrder(1);
    job->goTop();
    // Read before begin, which moves the alias to the new row.
    const QString first = job->text("job_code");
    entry->begin();
    entry->abandon({});
    EXPECT_EQ(job->text("job_code"), first);   // the first row shown
}

TEST_F(Protocol, NoRowUntilAcceptedAndCloseLeavesNone) {
    // A second session on the same folder sees only what has reached the shared table, so its
    // count shows that begin writes nothing there.
    auto other = folder.session(ui);
    opendata(*other);
    entry->begin();
    EXPECT_EQ(other->db().scalar("SELECT COUNT(*) FROM data.job").toInt(), 3);
    entry->close();
    EXPECT_FALSE(entry->entering());
    EXPECT_EQ(count("job"), 3);

    // Two sessions typing one code: the second to commit is refused.
    JobRules otherRules;
    CodeEntry theirs(*other, other->alias("job"), otherRules);
    entry->begin();
    // Both entries are open before either commits, so a uniqueness test made at begin would miss
    // the clash; it has to be made at commit.
    theirs.begin();
    EXPECT_EQ(theirs.commit(QStringLiteral("TWO")), CodeEntry::Result::Accepted);
    ui.expect(Duplicate);
    EXPECT_EQ(entry->commit(QStringLiteral("TWO")), CodeEntry::Result::Refused);
    // The refused entry is still open and close drops it, leaving the other session's row as the
    // only TWO.
    entry->close();
    EXPECT_EQ(count("job", "job_code = 'TWO'"), 1);
}

TEST_F(Protocol, CloseDeletesACurrentRowWithoutCode) {
    sql("INSERT INTO data.job (job_code, job_title) VALUES ('', 'Imported')");
    job->setOrder(1);
    job->goTop();   // the empty code sorts first
    ASSERT_EQ(job->text("job_title"), "Imported");
    // No entry is open here: close also looks at the current row and deletes it because its code
    // is empty.
    entry->close();
    EXPECT_EQ(count("job"), 3);
    job->goTop();
    entry->close();   // a coded row stays
    EXPECT_EQ(count("job"), 3);
}

TEST_F(Protocol, DeleteAsksTestsAndCascades) {
    rules.ask = true;
    sql("INSERT INTO data.skills (emp_code, job_code) VALUES ('E1','MGR'), ('E2','MGR'), ('E3','ABC')");
    // The filter hides both MGR rows from the alias. The cascade must reach them all the same, or
    // they would be left without a job.
    s->alias("skills").setFilter(Predicate::equals("emp_code", "E3"));
    job->setOrder(1);
    // remove acts on the current row, so the seek chooses what is deleted.
    ASSERT_TRUE(job->seek({"MGR"}));
    const QString confirm = QStringLiteral("Please confirm that you wish to delete:\nJob code : MGR");

    // The answer No ends the deletion before any in-use test, so no second box is scripted.
    ui.expect(confirm, Button::No, QStringLiteral("Harnwick"), Icon::Question, Button::No);
    EXPECT_FALSE(entry->remove());
    EXPECT_EQ(count("job"), 3);

    // A time line, then an expense line, refuses.
    sql("INSERT INTO data.time_sec (emp_code, act_code) VALUES ('MGR','A')");
    // The question comes before the in-use tests, so even a refused deletion shows two boxes, in
    // this order.
    ui.expect(confirm, Button::Yes);
    ui.expect("This job code is in use in a timesheet\nYou may not delete it at this time", Button::Ok,
              QStringLiteral("Harnwick Error Message"), Icon::Stop);
    EXPECT_FALSE(entry->remove());
    // With the time line gone, the expense line is the only use left, so the next refusal must
    // name the expense sheet.
    sql("DELETE FROM data.time_sec");
    sql("INSERT INTO data.expn_sec (emp_code) VALUES ('MGR')");
    ui.expect(confirm, Button::Yes);
    ui.expect("This job code is in use in an expense sheet\nYou may not delete it at this time");
    EXPECT_FALSE(entry->remove());
    EXPECT_EQ(count("job"), 3);
    // The cascade waits until the in-use tests have passed; a refusal leaves the dependent rows
    // whole.
    EXPECT_EQ(count("skills"), 3);

    sql("DELETE FROM data.expn_sec");
    ui.expect(confirm, Button::Yes);
    EXPECT_TRUE(entry->remove());
    EXPECT_EQ(count("job"), 2);
    // The two MGR rows went with the job, and the ABC row stays.
    EXPECT_EQ(count("skills"), 1);
    EXPECT_TRUE(s->alias("skills").filter().isEmpty());   // cleared, and stays cleared
    EXPECT_EQ(job->text("job_code"), "ABC");              // the last row took the place
}

TEST_F(Protocol, DeleteOnAnEmptyListDoesNothing) {
    // Asking is switched on so that a question put without a current row would show up as an
    // unscripted box.
    rules.ask = true;
    job->setFilter(Predicate::equals("job_code", "NONE"));
    job->goTop();
    EXPECT_FALSE(entry->remove());   // no question either
    EXPECT_EQ(count("job"), 3);
}

} // namespace
