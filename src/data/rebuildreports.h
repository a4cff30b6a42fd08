#pragma once
// Utilities > Rebuild Report File: the report catalogue is replaced by its backup
// reports.bak of the program folder, then the reindex runs as from the menu.
#include <QString>

namespace qv {

class Session;

inline constexpr const char* ReportsBackup = "reports.bak";

// True when the backup is a readable copy of the catalogue (a database holding a
// table reports).
bool reportsBackupReadable(const QString& programFolder);

// Replaces every row of reports by the backup's in one transaction and rebuilds its
// key. An unreadable backup leaves the catalogue as it was and is reported. False
// when nothing was replaced.
bool restoreReportsFromBackup(Session& s);

// Whether the catalogue's own pages or its index are damaged (the engine's check of
// that table alone).
bool reportsCatalogueDamaged(Session& s);

// The repair of a damaged catalogue: with a readable backup, the damaged table is
// dropped, made anew and filled from the backup, and the reindex runs (as from a
// program). An unreadable backup leaves the catalogue as it was, with the restore's
// message. False when nothing was repaired.
bool repairReportsCatalogue(Session& s);

// The whole utility: the catalogue from its backup, the reindex, "Rebuild Complete".
void rebuildReportFile(Session& s);

} // namespace qv
