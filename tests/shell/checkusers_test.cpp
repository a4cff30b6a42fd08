// The logon's check: stored forms of a password against typed entries, the rights
// taken from the matched row, the clear text hashed on the way in, the system lock.
#include "shell/checkusers.h"

#include "data/programend.h"
#include "data/syslock.h"
#include "logonfixture.h"

#include <QDialog>
#include <QPushButton>

using namespace qv;

namespace {

using Check = test::LogonFixture;

// The mix of true and false shows each right being copied. Two of them also go against a fresh
// session's defaults, where AllowViewAll is true and allowclientadmin is false.
const QVariantMap smithRights = {{QStringLiteral("view_all"), false}, {QStringLiteral("post_them"), true},
                                 {QStringLiteral("emp_admin"), false}, {QStringLiteral("inv_allow"), false},
                                 {QStringLiteral("clt_admn"), true}};

// Three stored forms against five entries make 15 logons: nine are accepted and six refused. Each
// starts with fresh rows and a fresh session, so nothing carries over from the one before.
TEST_F(Check, StoredFormsAgainstEntries) {
    struct Form {
        const char* name;
        QString stored;
        QString password;   // the password the form holds, as the user would type it
    };
    // The hash is made from lower-case text while the user types capitals, so the check passes
    // only if hashing takes no account of case.
    const Form forms[] = {{"hash", hashPassword(QStringLiteral("secret")), QStringLiteral("SECRET")},
                          {"clear text", QStringLiteral("SECRET"), QStringLiteral("SECRET")},
                          {"empty", QString(), QString()}};
    struct Entry {
        const char* name;
        QString id;
        // Derives the typed text from the form's own password, so one entry serves all three
        // forms. For the empty form, "blanks around" types three blanks, which must count as no
        // password.
        std::function<QString(const QString&)> password;
        bool accepted;
    };
    const Entry entries[] = {
        {"exact", QStringLiteral("JSMITH"), [](const QString& p) { return p; }, true},
        {"lower case", QStringLiteral("jsmith"), [](const QString& p) { return p.toLower(); }, true},
        {"blanks around", QStringLiteral("  JSMITH "), [](const QString& p) { return QStringLiteral("  ") + p + QStringLiteral(" "); }, true},
        {"wrong password", QStringLiteral("JSMITH"), [](const QString&) { return QStringLiteral("WRONG"); }, false},
        {"ID a prefix of the code", QStringLiteral("JSMI"), [](const QString& p) { return p; }, false},
    };
    for (const Form& f : forms) {
        for (const Entry& e : entries) {
            SCOPED_TRACE(std::string(f.name) + " / " + e.name);
            s->db().exec(QStringLiteral("DELETE FROM data.employee WHERE emp_code <> 'ADMIN'"));
            s->db().noteWrite();
            // Added first and with the same password, so a match on the beginning of the code
            // would reach this row before JSMITH.
            addUser(QStringLiteral("JSMITHSON"), f.stored);   // a longer code never answers for JSMITH
            const qint64 smith = addUser(QStringLiteral("JSMITH"), f.stored, smithRights);
            // A new session brings back the default rights that the refused cases check.
            s = openSession();
            if (!e.accepted) ui.expect(NotFound, Button::Cancel, QStringLiteral("Password Error"), Icon::Exclamation);

            const UserCheck c = checkusers(*s, e.id, e.password(f.password));
            ui.verify();
            EXPECT_EQ(c.found(), e.accepted);
            EXPECT_EQ(s->gooduser, e.accepted);
            if (e.accepted) {
                EXPECT_EQ(c.recno, smith);
                // JSMITH has six letters, so four blanks bring it to ten.
                EXPECT_EQ(s->main_user, QStringLiteral("JSMITH    "));   // padded to the code's width
                EXPECT_FALSE(s->AllowViewAll);
                EXPECT_TRUE(s->AllowPost);
                EXPECT_FALSE(s->Administrator);
                EXPECT_FALSE(s->allowinvoicing);
                EXPECT_TRUE(s->allowclientadmin);
                EXPECT_TRUE(s->AllowLock);
                // The employee table is left on the matched row, where later code can read the
                // user's other fields.
                EXPECT_EQ(s->alias(QStringLiteral("employee")).recno(), smith);
            } else {
                // The answer was Cancel; Retry would set this flag, as the clear-text test below
                // shows.
                EXPECT_FALSE(c.retry);
                EXPECT_TRUE(s->main_user.isEmpty());
                EXPECT_TRUE(s->AllowViewAll);   // the defaults stand
                EXPECT_FALSE(s->allowclientadmin);
            }
        }
    }
}

// Two rows share one code, and only the password tells them apart. The first row is an
// administrator, so rights taken from the code alone would make the user one too.
TEST_F(Check, TheRowWhosePasswordMatchesGivesTheRights) {
    addUser(QStringLiteral("JSMITH"), hashPassword(QStringLiteral("FIRST")), {{QStringLiteral("emp_admin"), true}});
    const qint64 second = addUser(QStringLiteral("JSMITH"), QStringLiteral("SECOND"), smithRights);
    Alias& cfg = s->alias(QStringLiteral("config"));
    // This right comes from the configuration and not from the employee row, and is set before the
    // check that reads it.
    cfg.replace(QStringLiteral("user_prt"), true);

    const UserCheck c = checkusers(*s, QStringLiteral("jsmith"), QStringLiteral("second"));
    EXPECT_EQ(c.recno, second);
    EXPECT_FALSE(s->Administrator);
    EXPECT_TRUE(s->allowclientadmin);
    EXPECT_TRUE(s->allowuserprt);
}

TEST_F(Check, AClearTextPasswordIsHashedAtTheFirstGoodLogon) {
    const qint64 clear = addUser(QStringLiteral("CLEAR"), QStringLiteral("OLDPASS"));
    const qint64 empty = addUser(QStringLiteral("EMPTY"), QString());

    ui.expect(NotFound, Button::Retry);
    const UserCheck wrong = checkusers(*s, QStringLiteral("CLEAR"), QStringLiteral("NOTIT"));
    EXPECT_TRUE(wrong.retry);
    EXPECT_EQ(storedPassword(clear), QStringLiteral("OLDPASS"));   // refused: nothing written

    // A good logon in lower case with a leading blank sets off the hashing. The new hash must
    // still verify against OLDPASS.
    EXPECT_TRUE(checkusers(*s, QStringLiteral("clear"), QStringLiteral(" oldpass")).found());
    const QString stored = storedPassword(clear);
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(stored, QStringLiteral("OLDPASS")));
    // The session's open table must show the hash as well; the clear text must not linger there.
    EXPECT_EQ(s->alias(QStringLiteral("employee")).text(QStringLiteral("password")), stored);
    // The second logon is checked against the hash and no longer against clear text.
    EXPECT_TRUE(checkusers(*s, QStringLiteral("CLEAR"), QStringLiteral("OLDPASS")).found());

    EXPECT_TRUE(checkusers(*s, QStringLiteral("EMPTY"), QString()).found());
    // An empty password is accepted but stays empty; it is not turned into a hash.
    EXPECT_TRUE(storedPassword(empty).isEmpty());
}

TEST_F(Check, TheSystemLockAdmitsOnlyAnAdministrator) {
    addUser(QStringLiteral("JSMITH"), QStringLiteral("SECRET"), smithRights);
    // The marker's presence is the lock, so it is set before the first check.
    s->db().createMarker(QStringLiteral("syslock"));

    // the built-in administrator with the initial password
    EXPECT_TRUE(checkusers(*s, QStringLiteral("admin"), QString::fromLatin1(DefaultAdminPassword)).found());
    EXPECT_TRUE(s->Administrator);
    EXPECT_FALSE(s->AllowLock);
    EXPECT_EQ(quits, 0);

    // Each attempt gets its own session, because the last one is already logged on as
    // administrator.
    s = openSession();
    ui.expect(Locked, Button::Ok, QStringLiteral("Quorvella"), Icon::None);
    // The password is right, but the lock wins: the message is shown, the quit is counted, and the
    // exception keeps checkusers from returning a user.
    EXPECT_THROW(checkusers(*s, QStringLiteral("JSMITH"), QStringLiteral("SECRET")), ProgramEnded);
    EXPECT_EQ(quits, 1);
    ui.verify();

    // an unrecognised ID meets the "could not be found" box first, whatever its answer
    s = openSession();
    // Retry is answered, yet no second try follows; the lock message comes next and the program
    // ends.
    ui.expect(NotFound, Button::Retry).expect(Locked);
    EXPECT_THROW(checkusers(*s, QStringLiteral("NOBODY"), QStringLiteral("X")), ProgramEnded);
    EXPECT_EQ(quits, 2);
    EXPECT_FALSE(s->gooduser);

    // an administrator releases the lock with its form; the user is admitted at once
    s = openSession();
    ASSERT_TRUE(checkusers(*s, QStringLiteral("admin"), QString::fromLatin1(DefaultAdminPassword)).found());
    ui.expectDialog([](QDialog& d) {
        QPushButton* release = static_cast<SysLockForm&>(d).lockButton();
        EXPECT_EQ(release->text(), QStringLiteral("&Release System"));
        release->click();
        // Passes on the result the form set when its button was clicked.
        return d.result();
    });
    openSysLock(*s);
    s = openSession();
    EXPECT_TRUE(checkusers(*s, QStringLiteral("JSMITH"), QStringLiteral("SECRET")).found());
    // Still two, so neither the administrator nor the admitted user caused a quit.
    EXPECT_EQ(quits, 2);
}

} // namespace
