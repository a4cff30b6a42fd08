#pragma once
// The data layer: opens the configuration of the program folder and every table
// of the data folder under its alias, at its first order.
#include "platform/errors.h"

#include <QString>
#include <QStringList>

namespace qv {

class Session;

// The main window's title before the company's code and name.
inline constexpr const char* ProductCaption = "Quorvella Time and Expenses";

// A folder as the session keeps it: trimmed, ending in the separator. On this
// platform the separator is '/', where the system's folders end in a backslash.
QString withSeparator(const QString& folder);
// tempdir before the configuration is read: the temp (or TMPDIR) environment
// variable, else the system's temporary folder, with the separator.
QString initialTempdir();
// A folder of the session (progdir, cfg_data, a chosen folder) as an absolute
// path: relative folders are taken from the program folder.
QString absoluteFolder(const Session& s, const QString& folder);

// The tables of the data folder in their opening order, with their aliases
// (employee twice, departmt as department).
struct OpenEntry {
    QString file;
    QString alias;
};
const QList<OpenEntry>& openingOrder();

// Opens the database (see opendata.cpp for its steps). mayReindex is false for
// the opening that the reindex itself makes. Throws ProgramEnded when it ends
// the program.
void opendata(Session& s, bool mayReindex = true);

// Opens a table of the data folder under alias (the file name when empty), at its
// first order when its tags exist. Asks for the data folder while the table is
// missing. Returns true when the table's tags are missing and indexRequired.
bool OpenFile(Session& s, const QString& file, const QString& alias = {}, bool indexRequired = true);

// The handler that opendata puts in force for its work.
ErrorHandler Open_Error(Session& s);

// The initial administrator's row is added when no staff code, trimmed and
// upper-cased, is ADMIN; the employee alias is left on that row.
void ensureAdmin(Session& s);

// Rewrites the two charge classes (the first two rows in code order) and adds
// the missing ones.
void rewriteCharges(Session& s);

} // namespace qv
