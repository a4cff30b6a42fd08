/*
 * Checks that passwords are stored as salted hashes and that an entry is compared without regard
 * to case or outer blanks. Stored values may be hash records, older clear text or empty, and
 * verifyPassword has to accept each form by the same rules. The last test follows the initial
 * administrator password from its default through a change to the settings file, where the clear
 * text must not appear.
 */
#include "data/password.h"

#include "support/tempfolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace qv;

TEST(Password, HashRecordIsNeverTheClearTextAndTakesANewSalt) {
    const QString a = hashPassword(QStringLiteral(" secret "));
    const QString b = hashPassword(QStringLiteral("SECRET"));
    EXPECT_TRUE(isPasswordHash(a));
    EXPECT_FALSE(a.contains(QLatin1String("SECRET"), Qt::CaseInsensitive));
    // Both inputs are the same password once trimmed and upper-cased, so only a new salt can make
    // the two records differ.
    EXPECT_NE(a, b);
    EXPECT_LE(a.size(), 128);   // fits employee.password
    EXPECT_FALSE(passwordNeedsHash(a));
}

// The near misses matter as much as the matches: SECRE and SECRETS must both fail against SECRET,
// for a hash as for clear text, so a comparison that stops at the shorter length would show up
// here.
TEST(Password, VerifiesEachStoredForm) {
    const QString hash = hashPassword(QStringLiteral("Secret"));
    const QString emptyHash = hashPassword(QString());
    struct Case {
        const char* what;
        QString stored;
        QString entry;
        bool accepted;
    } cases[] = {
        {"hash, exact", hash, QStringLiteral("SECRET"), true},
        {"hash, lower case and blanks", hash, QStringLiteral("  secret "), true},
        {"hash, prefix of the password", hash, QStringLiteral("SECRE"), false},
        {"hash, longer entry", hash, QStringLiteral("SECRETS"), false},
        {"hash, empty entry", hash, QString(), false},
        {"hash of empty, empty entry", emptyHash, QStringLiteral("  "), true},
        {"clear text, exact", QStringLiteral("SECRET"), QStringLiteral("SECRET"), true},
        {"clear text, lower case and blanks", QStringLiteral("SECRET   "), QStringLiteral(" secret"), true},
        {"clear text, prefix is not enough", QStringLiteral("SECRET"), QStringLiteral("SEC"), false},
        {"clear text, longer entry", QStringLiteral("SECRET"), QStringLiteral("SECRETS"), false},
        {"clear text, empty entry", QStringLiteral("SECRET"), QString(), false},
        {"clear text that looks like a record", QStringLiteral("$ARGON2ID$X"), QStringLiteral("$argon2id$x"), true},
        {"empty, empty entry", QString(), QString(), true},
        {"empty, blank entry", QStringLiteral("   "), QStringLiteral(" "), true},
        {"empty, any entry", QString(), QStringLiteral("X"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(verifyPassword(c.stored, c.entry), c.accepted) << c.what;
}

TEST(Password, OnlyANonEmptyClearTextNeedsHashing) {
    EXPECT_TRUE(passwordNeedsHash(QStringLiteral("SECRET")));
    // Blanks alone count as an empty password, which is left as it is and not hashed.
    EXPECT_FALSE(passwordNeedsHash(QStringLiteral("   ")));
    EXPECT_FALSE(passwordNeedsHash(QString()));
}

TEST(Password, InitialAdministratorPasswordIsASettingKeptHashed) {
    test::TempFolder folder;
    const QString def = initialAdminPassword(folder.path());
    EXPECT_TRUE(isPasswordHash(def));
    EXPECT_TRUE(verifyPassword(def, QStringLiteral("quilted")));

    setInitialAdminPassword(folder.path(), QStringLiteral("Patchwork"));
    const QString changed = initialAdminPassword(folder.path());
    EXPECT_TRUE(verifyPassword(changed, QStringLiteral("PATCHWORK")));
    // The setting replaces the default; the old password must not stay valid beside it.
    EXPECT_FALSE(verifyPassword(changed, QStringLiteral("QUILTED")));

    QFile ini(folder.file(QStringLiteral("quorvella.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().toUpper().contains("PATCHWORK"));
}
