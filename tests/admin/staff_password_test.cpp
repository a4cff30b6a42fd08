// The password as this screen stores it, and the logon that reads it back.
#include "data/password.h"
#include "shell/checkusers.h"
#include "staff_fixture.h"

using namespace qv;

namespace {

using Password = test::StaffFixture;

// Saves the row of code (a new one when absent) with the two entries.
void saveWith(test::StaffFixture& f, const QString& code, const QString& p1, const QString& p2 = {}) {
    // The rules live for one save and end with this function, so a second call for the same code
    // starts afresh and takes the edit branch.
    StaffDetails rules(*f.s);
    const bool exists = f.stored(code, "emp_code").isValid();
    if (exists) {
        f.goTo(code);
        rules.edit();
    } else {
        rules.add();
        f.staff().replace("emp_code", code);
    }
    rules.password1 = p1;
    // Tests for null, not for empty: leaving out p2 repeats p1, while a literal "" is not null and
    // is used as it stands. With p1 "   " and p2 "" the two entries therefore reach save unequal.
    rules.password2 = p2.isNull() ? p1 : p2;
    // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
    ASSERT_TRUE(rules.save().saved);
}

TEST_F(Password, ASavedPasswordLetsThatUserLogOn) {
    saveWith(*this, "NEWBIE", "open sesame");
    const QString record = stored("NEWBIE", "password").toString();
    EXPECT_TRUE(isPasswordHash(record));
    EXPECT_FALSE(record.contains("SESAME", Qt::CaseInsensitive));
    for (const char* entry : {"open sesame", "OPEN SESAME", "  Open Sesame  "}) {
        // Reset for each entry, or the flag left by the entry before would satisfy the check
        // below.
        s->gooduser = false;
        EXPECT_TRUE(checkusers(*s, " newbie ", QLatin1String(entry)).found()) << entry;
        EXPECT_TRUE(s->gooduser);
        EXPECT_EQ(s->main_user.trimmed(), "NEWBIE");
    }
    ui.expect("This user ID and password could not be found", Button::Cancel, "Password Error");
    EXPECT_FALSE(checkusers(*s, "NEWBIE", "open sesam").found());
}

TEST_F(Password, ANewRowWithoutEntriesHasAnEmptyPasswordTheLogonAccepts) {
    saveWith(*this, "BLANK", "");
    EXPECT_EQ(stored("BLANK", "password").toString(), "");
    EXPECT_TRUE(checkusers(*s, "BLANK", "").found());
}

TEST_F(Password, EmptyEntriesKeepTheStoredPassword) {
    saveWith(*this, "PETE", "FIRST");
    const QString record = stored("PETE", "password").toString();
    saveWith(*this, "PETE", "", "");
    // Blanks against an empty entry must pass as two empty ones; counted as different, they would
    // make the ASSERT in saveWith fail.
    saveWith(*this, "PETE", "   ", "");
    EXPECT_EQ(stored("PETE", "password").toString(), record);
}

TEST_F(Password, TwoSavesOfOnePasswordGiveTwoRecordsThatBothVerify) {
    saveWith(*this, "PETE", "same");
    const QString first = stored("PETE", "password").toString();
    saveWith(*this, "PETE", "same");
    const QString second = stored("PETE", "password").toString();
    // Equal passwords give unequal records, so an entry can't be checked by comparing records;
    // verifyPassword has to do it.
    EXPECT_NE(first, second);
    EXPECT_TRUE(verifyPassword(first, "SAME"));
    EXPECT_TRUE(verifyPassword(second, " same "));
    EXPECT_TRUE(checkusers(*s, "PETE", "same").found());
}

TEST_F(Password, ClearTextIsReplacedByItsHashAtTheNextSave) {
    // the logon takes the clear text before the save, and after it
    EXPECT_TRUE(verifyPassword(stored("MARY", "password").toString(), "secret"));
    {
        StaffDetails rules(*s);
        goTo("MARY");
        rules.edit();
        // Only the name changes and both entries stay empty, yet the save turns the stored clear
        // text into a hash.
        staff().replace("emp_lname", "Adams-Smith");
        ASSERT_TRUE(rules.save().saved);
    }
    const QString record = stored("MARY", "password").toString();
    EXPECT_TRUE(isPasswordHash(record));
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.employee WHERE password = 'SECRET'").toInt(), 0);
    EXPECT_TRUE(checkusers(*s, "mary", "Secret").found());
}

TEST_F(Password, CancelKeepsTheStoredPassword) {
    StaffDetails rules(*s);
    goTo("MARY");
    rules.edit();
    rules.password1 = rules.password2 = "OTHER";
    rules.cancel();
    EXPECT_TRUE(rules.password1.isEmpty());
    // Still the clear text: cancel neither stores OTHER nor hashes what was there.
    EXPECT_EQ(stored("MARY", "password").toString(), "SECRET");
}

} // namespace
