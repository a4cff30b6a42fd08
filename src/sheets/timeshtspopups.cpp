// frmTimesheet's right-click dialogs: Notes, Uplifts, Preferences and Capture Hours,
// each on the grid's current line or the sheet's employee.
#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/grid.h"
#include "sheets/gethours.h"
#include "sheets/timeshts.h"
#include "sheets/uplifts.h"
#include "sheets/userpref.h"

namespace qv {

LineAccess frmTimesheet::lineAccess() {
    LineAccess a;
    a.editable = sheet_.mayWrite();
    a.write = [this](const std::function<void()>& fn) { return writeSheet(fn); };
    return a;
}

void frmTimesheet::openNotes() {
    notes(s_, s_.alias(QStringLiteral("time_sec")), lineAccess(), this);
    grdTime->refresh();
}

void frmTimesheet::openUplifts() {
    uplifts(s_, s_.alias(QStringLiteral("time_sec")), lineAccess(), this);
    grdTime->refresh();
}

void frmTimesheet::openPreferences() { userpref(s_, CurrentEmployee, this); }

void frmTimesheet::openHours() { gethours(s_, this, s_.day_of_week); }

frmTimesheet::Capture frmTimesheet::captureHours(const QString& dayField, double hours) {
    if (!grdTime->finishCell()) return Capture::Refused;
    if (!sheet_.header() || sheet_.state() == SheetState::NoSheet) return Capture::NoLine;
    if (sheet_.readOnly()) return Capture::ReadOnly;
    Alias& lines = s_.alias(QStringLiteral("time_sec"));
    if (lines.eof() || lines.recno() <= 0) return Capture::NoLine;
    if (!writeSheet([&] { saveCapturedHours(s_.db(), lines, dayField, hours, sheet_.header()); }))
        return Capture::Refused;   // the lock had gone: the sheet has said so
    lineChanged();
    return Capture::Written;
}

} // namespace qv
