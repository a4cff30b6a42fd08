#pragma once
// The rules of the authorisation list, without a widget: the horizon, the work table
// postlist of a manager's staff's missing and open sheets built in one query, the
// summary's copy of a sheet's lines, and the status write under the header's lock.
#include "sheets/periods.h"

#include <QDate>
#include <QString>

namespace qv {

class Database;
class Session;

// Periods strictly before this date are listed: a week back under "Week Ending",
// today under "Week Commencing".
QDate authorisationHorizon(PeriodStyle style, const QDate& today);
// The initials without their blanks, one space, the surname.
QString authorisationName(const QString& inits, const QString& surname);

// Builds postlist afresh for the staff whose line manager is exactly main_user: one
// row per member and period from cfg_first before the horizon whose sheet is missing
// or open, by staff code then period. Returns the number of rows.
int buildPostlist(Session& s, const PeriodCalendar& cal);
// The header of the member and period as stored now; 0 when there is none.
qint64 currentHeader(Database& db, const QString& emp, const QDate& period);
// Copies the sheet's lines into viewlist, replacing the earlier copy.
void buildViewlist(Database& db, const QString& emp, const QDate& period);

// Writes tim_complt alone ("C" when authorise, else blank) under the header's record
// lock, waiting the session's retry time. A lock this session holds already (its own
// weekly timesheet shows the sheet) is used and kept. Throws StoreError 109 while
// another session holds it; nothing is written then.
void writeSheetStatus(Session& s, qint64 header, bool authorise);
// Whether the stored status is "C".
bool storedAuthorised(Database& db, qint64 header);

} // namespace qv
