#pragma once
// Counting the users logged on: rows of the data folder's logfile with no
// sign-off time and a logon time later than 86,400 seconds ago. The caller's own
// session counts, so the other users are the count less one.
namespace qv {

class Session;

// 0 when no data folder or access log is open.
int loggedOnUsers(Session& s);

} // namespace qv
