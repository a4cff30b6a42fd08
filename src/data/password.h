#pragma once
// The stored form of a password in employee.password: empty (no password), a
// hash record made by libsodium's crypto_pwhash_str, or the upper-cased clear
// text that an earlier release stored.
#include <QString>

namespace qv {

// The text that is hashed and compared: trimmed and upper-cased.
QString normalisedPassword(const QString& entry);

// A fresh hash record (new salt) of the normalised entry. Throws StoreError when
// the hash cannot be made (out of memory).
QString hashPassword(const QString& entry);

// True for a hash record. Records begin "$argon2" in lower case, which no
// upper-cased clear text can.
bool isPasswordHash(const QString& stored);

// Checks an entry against a stored password of any of its three forms.
bool verifyPassword(const QString& stored, const QString& entry);

// True when the stored form should be rewritten as a hash record: a clear text
// that is not empty. An empty password stays empty.
bool passwordNeedsHash(const QString& stored);

// The initial administrator password, a program setting kept in the program
// folder's quorvella.ini ([security] adminPassword, a hash record). When none is
// set, the hash record of the default "QUILTED" is returned.
QString initialAdminPassword(const QString& programFolder);
// Stores the setting as the hash record of the given password.
void setInitialAdminPassword(const QString& programFolder, const QString& entry);

inline constexpr const char* DefaultAdminPassword = "QUILTED";

} // namespace qv
