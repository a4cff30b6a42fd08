// Save, Cancel and Delete of the staff row: the code and password checks, the page a
// refused save ends on, what Cancel puts back, and a store that refuses the write.
#include "staff_fixture.h"

using namespace qv;

namespace {

using Save = test::StaffFixture;

// Also serves as a key: the loop over the cases compares each message with this text to choose the
// caption it expects.
const QString Empty = QStringLiteral("The employee code may not be empty");
const QString InUse = QStringLiteral("This code is already in use\nPlease enter a new code");
const QString NoMatch = QStringLiteral("The two passwords do not match");

// Runs every case against the same database. Each case takes back the row it added, by cancel
// after a refused save and by SQL after a successful one, so the cases don't depend on each
// other's rows.
TEST_F(Save, ChecksOfCodeAndPasswords) {
    // The page is compared only when the save is refused; in the cases that save, its value has no
    // effect.
    const struct {
        const char* name;
        const char* edit;   // the row edited; nullptr: a new row
        const char* code;
        const char* pass1;
        const char* pass2;
        QStringList messages;
        bool saved;
        StaffPage page;
    } cases[] = {
        {"empty code", nullptr, "", "", "", {Empty}, false, StaffPage::Name},
        {"blank code", nullptr, "   ", "", "", {Empty}, false, StaffPage::Name},
        {"other case", nullptr, "john", "", "", {InUse}, false, StaffPage::Name},
        {"blanks around", nullptr, " JOHN ", "", "", {InUse}, false, StaffPage::Name},
        {"beginning of another code", nullptr, "JO", "", "", {}, true, StaffPage::Name},
        {"own code kept on Edit", "JOHN", "JOHN", "", "", {}, true, StaffPage::Name},
        {"renamed onto another", "JOHN", "MARY", "", "", {InUse}, false, StaffPage::Name},
        {"entries differ", nullptr, "NEW", "ABC", "ABD", {NoMatch}, false, StaffPage::Rights},
        {"one entry only", nullptr, "NEW", "ABC", "", {NoMatch}, false, StaffPage::Rights},
        {"blanks count as empty", nullptr, "NEW", "   ", "", {}, true, StaffPage::Name},
        {"blanks around an entry", nullptr, "NEW", " ABC", "ABC ", {}, true, StaffPage::Name},
        {"both checks fail", nullptr, "", "ABC", "", {Empty, NoMatch}, false, StaffPage::Rights},
        {"both checks fail on a duplicate", nullptr, "mary", "X", "Y", {InUse, NoMatch}, false, StaffPage::Rights},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before add, so that a new row shows up as one more after a save and as no
        // difference after a cancel.
        const qint64 before = rows();
        StaffDetails rules(*s);
        if (c.edit) {
            goTo(QLatin1String(c.edit));
            rules.edit();
        } else {
            rules.add();
        }
        staff().replace(QStringLiteral("emp_code"), QLatin1String(c.code));
        rules.password1 = QLatin1String(c.pass1);
        rules.password2 = QLatin1String(c.pass2);
        // Queued before save, in the order of the checks: the code first, then the passwords. An
        // empty code with ABC against nothing expects two messages, and the save ends on the
        // Rights page, that of the later check.
        for (const QString& m : c.messages) ui.expect(m, Button::Ok, m == Empty ? "Quorvella Data Entry Error"
                                                                                 : "Harnwick Data Entry Error",
                                                      Icon::Stop);
        const StaffSave r = rules.save();
        ui.verify();
        EXPECT_EQ(r.saved, c.saved);
        // A refused save leaves the edit open for correction; a successful one closes it.
        EXPECT_EQ(rules.editing(), !c.saved);
        if (!c.saved) {
            EXPECT_EQ(r.page, c.page);
            EXPECT_EQ(r.focusPassword, c.page == StaffPage::Rights);
            rules.cancel();
            EXPECT_EQ(rows(), before);
            continue;
        }
        EXPECT_EQ(rows(), before + (c.edit ? 0 : 1));
        // Only trimmed here, which is enough because the codes of the cases that save are written
        // in upper case.
        const QString code = QString::fromLatin1(c.code).trimmed();
        EXPECT_EQ(staff().text("emp_code"), code);
        // the trimmed, upper-cased code is the one stored
        EXPECT_EQ(stored(code, "emp_code").toString(), code);
        // Two of the saving cases add NEW; if the first one's row stayed, the second would be
        // refused as a code in use. An edited row belongs to the fixture and is kept.
        if (!c.edit) sql("DELETE FROM data.employee WHERE emp_code = ?", {code});
    }
}

TEST_F(Save, CancelAfterAddLeavesNoRowAndGoesBack) {
    StaffDetails rules(*s);
    // Makes MARY the current row before add, so that cancel has a known row to go back to.
    goTo("MARY");
    const qint64 before = rows();
    rules.add();
    staff().replace(QVariantMap{{"emp_code", "TEMP"}, {"emp_lname", "Temporary"}, {"emp_admin", true}});
    rules.password1 = rules.password2 = "PW";
    rules.cancel();
    EXPECT_FALSE(rules.editing());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(staff().text("emp_code"), "MARY");
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.employee WHERE emp_code = 'TEMP'").toInt(), 0);
}

TEST_F(Save, CancelAfterEditRestoresEveryField) {
    // Fills a binary, a date, a number and a logical field first, so that the comparison of the
    // whole row covers each of these kinds with a value in it.
    sql("UPDATE data.employee SET emp_sig = ?, emp_start = '2020-01-06', emp_salary = 1234.5, view_all = 1 "
        "WHERE emp_code = 'MARY'",
        {QByteArray("old signature")});
    s->db().noteWrite();
    StaffDetails rules(*s);
    goTo("MARY");
    const QVariantMap before = staff().row();
    rules.edit();
    // The code itself changes too, so cancel has to put back the key by which the row is found.
    staff().replace(QVariantMap{{"emp_code", "MAUD"}, {"emp_lname", "Other"}, {"emp_title", "Dr"},
                                {"emp_start", QDate(2021, 2, 3)}, {"emp_salary", 99.0}, {"view_all", false},
                                {"emp_admin", true}, {"emp_sig", QByteArray("new")}, {"password", "CHANGED"}});
    rules.password1 = rules.password2 = "NEWPASS";
    rules.cancel();
    EXPECT_EQ(staff().row(), before);
    // Looked up again by the old code, so the comparison covers the row as found anew and not only
    // the one cancel left current.
    goTo("MARY");
    EXPECT_EQ(staff().row(), before);
    EXPECT_EQ(stored("MARY", "password").toString(), "SECRET");
}

TEST_F(Save, DeleteAsksAndRemovesOnlyTheStaffRow) {
    // A row in another table with the same employee code; the count further down shows that the
    // delete leaves it alone.
    sql("INSERT INTO data.time_pri (emp_code, tim_wedate) VALUES ('MARY','2024-01-07')");
    StaffDetails rules(*s);
    goTo("MARY");
    const QString question = "Please confirm that you wish to delete employee\nMARY Adams";
    ui.expect(question, Button::No, "Harnwick", Icon::Question, Button::No);
    // Answered No, remove returns false and MARY stays current, so the same question can be asked
    // again at once.
    EXPECT_FALSE(rules.remove());
    EXPECT_EQ(staff().text("emp_code"), "MARY");
    ui.expect(question, Button::Yes, "Harnwick", Icon::Question, Button::No);
    EXPECT_TRUE(rules.remove());
    EXPECT_FALSE(stored("MARY", "emp_code").isValid());
    EXPECT_EQ(staff().text("emp_code"), "PETE");   // the next row in code order
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.time_pri WHERE emp_code = 'MARY'").toInt(), 1);
    // at the end of the order the last row remains current
    ui.expect("Please confirm that you wish to delete employee\nPETE Moss", Button::Yes);
    EXPECT_TRUE(rules.remove());
    // With MARY and PETE gone there is no row after PETE's place, so the position falls back to
    // JOHN.
    EXPECT_EQ(staff().text("emp_code"), "JOHN");
}

TEST_F(Save, AFailedSaveIsReportedAndKeepsTheEdit) {
    StaffDetails rules(*s);
    goTo("PETE");
    rules.edit();
    // The change is held by the open edit and not yet written when the row disappears beneath it.
    staff().replace("emp_lname", "Moss-Jones");
    sql("DELETE FROM data.employee WHERE emp_code = 'PETE'");   // another session deletes the row
    ui.expect("The employee details could not be saved\nThe record has been deleted by another user (EMPLOYEE)",
              Button::Ok, "Quorvella Error", Icon::Stop);
    const StaffSave r = rules.save();
    EXPECT_FALSE(r.saved);
    EXPECT_TRUE(rules.editing());
    EXPECT_EQ(staff().text("emp_lname"), "Moss-Jones");   // the held change is still there
    // The refused save left the edit open, so it is ended here before the rules go out of scope.
    rules.cancel();
}

TEST_F(Save, AFailedDeleteIsReportedAndLeavesTheRow) {
    // RAISE(ABORT) makes SQLite refuse a delete on this table and undo the statement, so the row
    // survives each attempt in this test.
    sql("CREATE TRIGGER data.keep_staff BEFORE DELETE ON employee BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QString reason;
    {
        // Tries the delete directly to learn the store's own wording, from which the expected
        // message below is built. The block ends this second alias before the rules work on the
        // same table.
        Alias other(s->db(), "employee");
        other.goTop();
        try {
            other.remove();
        } catch (const StoreError& e) {
            reason = e.text();
        }
    }
    // Without an exception the reason would be empty, and the test stops here instead of expecting
    // half a message.
    ASSERT_TRUE(reason.startsWith("refused"));
    StaffDetails rules(*s);
    goTo("JOHN");
    ui.expect("Please confirm that you wish to delete employee\nJOHN Zeller", Button::Yes);
    ui.expect("The employee could not be deleted\n" + reason, Button::Ok, "Quorvella Error", Icon::Stop);
    EXPECT_FALSE(rules.remove());
    EXPECT_EQ(staff().text("emp_code"), "JOHN");
    EXPECT_EQ(stored("JOHN", "emp_code").toString(), "JOHN");
}

} // namespace
