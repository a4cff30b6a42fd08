#pragma once
// The logon's rules: the check of a user ID and password against the staff table,
// the rights it gives, the system lock, the access-log row and the password change.
#include <QString>

namespace qv {

class Session;

struct UserCheck {
    qint64 recno = 0;     // the user's employee row; 0 when not recognised
    bool retry = false;   // not recognised: the user chose to try again
    bool found() const { return recno > 0; }
};

// The staff row recognised by the two entries (each trimmed and upper-cased): the
// first in code order whose code equals the ID as a whole and whose password matches
// in its stored form (empty, hash record, earlier clear text). 0 when none.
qint64 findUser(Session& s, const QString& userId, const QString& password);

// The check: on a match gooduser and the rights are filled from the row, the
// employee alias is left on it, and a clear-text password is replaced by its hash.
// Otherwise gooduser is false after the "could not be found" box. Either way the
// system lock then turns away everyone but a recognised administrator: the exit
// routine runs and ProgramEnded is thrown.
UserCheck checkusers(Session& s, const QString& userId, const QString& password);

// Adds the session's row to the access log for the user's row and keeps its record
// number in current_log.
void addLogRow(Session& s, qint64 userRecno);

// Stores a new password on the user's row: its hash record, or empty for an empty entry.
void setPassword(Session& s, qint64 userRecno, const QString& entry);

} // namespace qv
