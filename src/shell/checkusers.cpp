/*
 * Carries out the logon against the employee table, along with the access-log row and the change
 * of password. checkusers() runs its steps in a fixed order: find the row, fill the session's
 * rights from it, replace a clear-text password, then test the system lock. The lock test relies
 * on the rights being filled first, since these decide whether the lock applies. Passwords are
 * written by direct SQL past the employee alias, so the alias is sent to the row again afterwards.
 */
#include "shell/checkusers.h"

#include "data/password.h"
#include "data/programend.h"
#include "data/syslock.h"
#include "platform/session.h"

namespace qv {

namespace {

const QString Module = QStringLiteral("checkusers");

// Writes the password unless expected is given and the row no longer holds it (a
// staff form in another session may have changed it meanwhile).
void writePassword(Session& s, qint64 recno, const QString& stored, const QString* expected = nullptr) {
    Database& db = s.db();
    const QString table = db.qualified(QStringLiteral("employee"));
    WriteTransaction tx(db);
    // With expected given, a password changed meanwhile makes the WHERE clause match no row. The
    // other session's value then stays and no error is raised.
    if (expected)
        db.exec(QStringLiteral("UPDATE %1 SET password = ? WHERE _recno = ? AND password = ?").arg(table),
                {stored, recno, *expected});
    else
        db.exec(QStringLiteral("UPDATE %1 SET password = ? WHERE _recno = ?").arg(table), {stored, recno});
    tx.commit();
    db.noteWrite();
}

// The employee alias must already stand on the user's row. The rights come from that row, except
// allowuserprt, which belongs to the config row and keeps its earlier value when config is not
// open or has no row.
void fillRights(Session& s, Alias& employee) {
    s.gooduser = true;
    s.main_user = employee.padded(QStringLiteral("emp_code"));
    s.Administrator = employee.value(QStringLiteral("emp_admin")).toBool();
    s.AllowViewAll = employee.value(QStringLiteral("view_all")).toBool();
    s.AllowPost = employee.value(QStringLiteral("post_them")).toBool();
    s.allowinvoicing = employee.value(QStringLiteral("inv_allow")).toBool();
    s.allowclientadmin = employee.value(QStringLiteral("clt_admn")).toBool();
    if (s.hasAlias(QStringLiteral("config"))) {
        Alias& cfg = s.alias(QStringLiteral("config"));
        if (!cfg.eof()) s.allowuserprt = cfg.value(QStringLiteral("user_prt")).toBool();
    }
    // checkusers() applies the system lock just while AllowLock is set, so clearing it lets an
    // administrator in.
    if (s.Administrator) s.AllowLock = false;
}

} // namespace

qint64 findUser(Session& s, const QString& userId, const QString& password) {
    Database& db = s.db();
    // Stored codes are trimmed and upper-cased in the same way below, so an entry " ab1" finds a
    // code held as "AB1  ".
    const QString id = userId.trimmed().toUpper();
    QSqlQuery q = db.exec(QStringLiteral("SELECT _recno, emp_code, password FROM %1 ORDER BY emp_code, _recno")
                              .arg(db.qualified(QStringLiteral("employee"))));
    // Several rows may share a code, so all of them are gathered and the password decides between
    // them. The first that verifies wins, in the order of the query.
    QList<QPair<qint64, QString>> candidates;
    while (q.next())
        if (q.value(1).toString().trimmed().toUpper() == id)
            candidates.push_back({q.value(0).toLongLong(), q.value(2).toString()});
    q.finish();
    for (const auto& [recno, stored] : candidates)
        if (verifyPassword(stored, password)) return recno;
    return 0;
}

UserCheck checkusers(Session& s, const QString& userId, const QString& password) {
    UserCheck result;
    ErrorHandlers& errors = s.errors();
    // recno is assigned once findUser() has returned, so a search that breaks off leaves it at 0,
    // which counts as not recognised.
    errors.run(QStringLiteral("find user"), [&] { result.recno = findUser(s, userId, password); }, Module);
    if (result.found()) {
        errors.run(
            QStringLiteral("rights"),
            [&] {
                Alias& employee = s.alias(QStringLiteral("employee"));
                // The row may have gone since the search. Throwing here keeps the rights from
                // being filled from whatever row the alias stands on.
                if (!employee.go(result.recno))
                    throw StoreError(err::RecordOutOfRange, QStringLiteral("The staff row is not found"));
                fillRights(s, employee);
            },
            Module);
        // A password still in clear text is not left so until some screen saves the row.
        errors.run(
            QStringLiteral("password hash"),
            [&] {
                Alias& employee = s.alias(QStringLiteral("employee"));
                const QString stored = employee.text(QStringLiteral("password"));
                // An already hashed or otherwise settled password ends the step here, so an
                // ordinary logon writes nothing to the staff row.
                if (!passwordNeedsHash(stored)) return;
                // The value just read is passed as the expected one, so the hash replaces exactly
                // the text it was made from.
                writePassword(s, result.recno, hashPassword(stored), &stored);
                employee.go(result.recno);
            },
            Module);
    } else {
        s.gooduser = false;
        result.retry = s.ui().messageBox(QStringLiteral("This user ID and password could not be found"),
                                         Buttons::RetryCancel, Icon::Exclamation, Button::Retry,
                                         QStringLiteral("Password Error")) == Button::Retry;
    }
    bool locked = false;
    errors.run(
        QStringLiteral("system lock"),
        [&] { locked = s.db().isOpen() && systemLocked(s); },
        Module);
    // Reached after a failed logon as well as a good one, so an unrecognised user also meets the
    // lock.
    if (locked && s.AllowLock) {
        s.ui().messageBox(QStringLiteral("Your system administrator has locked the system.\nPlease try again later."),
                          Buttons::Ok, Icon::None, Button::Ok, QStringLiteral("Quorvella"));
        endProgram(s);
    }
    return result;
}

void addLogRow(Session& s, qint64 userRecno) {
    Database& db = s.db();
    // Read by SQL so that the employee alias is not moved. A record number without a row gives an
    // empty name, and the log row is still added.
    const QString username =
        db.scalar(QStringLiteral("SELECT emp_code FROM %1 WHERE _recno = ?").arg(db.qualified(QStringLiteral("employee"))),
                  {userRecno})
            .toString();
    Alias& log = s.alias(QStringLiteral("logfile"));
    // the store keeps date-times in UTC; the record number is never reused
    s.current_log = log.append({{QStringLiteral("username"), username}, {QStringLiteral("date_on"), s.now()}});
}

void setPassword(Session& s, qint64 userRecno, const QString& entry) {
    const QString n = normalisedPassword(entry);
    // No expected value is passed, so the new password replaces whatever the row holds. An entry
    // that normalises to nothing is not hashed.
    writePassword(s, userRecno, n.isEmpty() ? QStringLiteral("") : hashPassword(n));
    Alias& employee = s.alias(QStringLiteral("employee"));
    // Leaves the shared employee alias on this user's row, wherever it stood before.
    employee.go(userRecno);
}

} // namespace qv
