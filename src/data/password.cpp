/*
 * Turns passwords into libsodium hash records and checks entries against the stored form. Entries
 * are trimmed and upper-cased both when hashed and when compared, so changing that step would make
 * existing records reject the right password. A check looks at the record's prefix first: hash
 * records go to libsodium, other text is compared through digests. The administrator's setting
 * takes the same path and reaches the caller as a hash record.
 */
#include "data/password.h"

#include "platform/store/storeerror.h"

#include <QDir>
#include <QSettings>
#include <sodium.h>

namespace qv {

namespace {

// sodium_init gives 0 the first time and 1 when the library is already running, so only a negative
// result is a failure and each function can call this again freely.
void ensureSodium() {
    if (sodium_init() < 0) throw StoreError(err::SqlError, QStringLiteral("The password library could not start"));
}

// Fixed-length digests, so the comparison takes the same time whatever the texts.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    unsigned char da[crypto_generichash_BYTES];
    unsigned char db[crypto_generichash_BYTES];
    crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char*>(a.constData()), size_t(a.size()),
                       nullptr, 0);
    crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char*>(b.constData()), size_t(b.size()),
                       nullptr, 0);
    return sodium_memcmp(da, db, sizeof da) == 0;
}

const QString settingKey = QStringLiteral("security/adminPassword");

QString settingsFile(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("quorvella.ini"));
}

} // namespace

QString normalisedPassword(const QString& entry) { return entry.trimmed().toUpper(); }

QString hashPassword(const QString& entry) {
    ensureSodium();
    const QByteArray pw = normalisedPassword(entry).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw StoreError(err::SqlError, QStringLiteral("The password could not be hashed"));
    // The record is zero-terminated ASCII and carries its own salt and cost limits, so
    // verification needs nothing but this text.
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored) { return stored.trimmed().startsWith(QLatin1String("$argon2")); }

bool verifyPassword(const QString& stored, const QString& entry) {
    const QString s = stored.trimmed();
    if (isPasswordHash(s)) {
        ensureSodium();
        const QByteArray rec = s.toLatin1();
        const QByteArray pw = normalisedPassword(entry).toUtf8();
        return crypto_pwhash_str_verify(rec.constData(), pw.constData(), quint64(pw.size())) == 0;
    }
    ensureSodium();
    return equalInConstantTime(normalisedPassword(s).toUtf8(), normalisedPassword(entry).toUtf8());
}

bool passwordNeedsHash(const QString& stored) {
    const QString s = stored.trimmed();
    return !s.isEmpty() && !isPasswordHash(s);
}

// A hash record in the setting is returned as it stands. Clear text is hashed on the way out while
// the file keeps it: "abc" gives a record of "ABC". A blank setting or an empty folder name leads
// to the default.
QString initialAdminPassword(const QString& programFolder) {
    QString value = QString::fromLatin1(DefaultAdminPassword);
    if (!programFolder.isEmpty()) {
        QSettings ini(settingsFile(programFolder), QSettings::IniFormat);
        const QString set = ini.value(settingKey).toString().trimmed();
        if (isPasswordHash(set)) return set;
        if (!set.isEmpty()) value = set;
    }
    return hashPassword(value);
}

void setInitialAdminPassword(const QString& programFolder, const QString& entry) {
    QSettings ini(settingsFile(programFolder), QSettings::IniFormat);
    ini.setValue(settingKey, hashPassword(entry));
    ini.sync();
}

} // namespace qv
