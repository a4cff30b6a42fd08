// frmTimesheet's whole-sheet buttons: Authorise / Re-open, Copy Row and Print, and
// the system-lock timer.
#include "sheets/timeshts.h"

#include "platform/session.h"
#include "platform/store/alias.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "sheets/prntopts.h"

#include <QPushButton>

namespace qv {

namespace {
const QString Module = QStringLiteral("timeshts");
} // namespace

void frmTimesheet::wireSheetButtons() {
    onSignal(cmdAuthorise, &QPushButton::clicked, s_.errors(), [this](bool) { authoriseOrReopen(); }, Module);
    onSignal(Command1, &QPushButton::clicked, s_.errors(), [this](bool) { copyLine(); }, Module);
    onSignal(cmdPrint, &QPushButton::clicked, s_.errors(), [this](bool) {
        // An entry still in the cell editor is dealt with before the sheet is printed, and a cell
        // that cannot be left stops the print.
        if (!grdTime->leaveCell()) return;
        printTimesheets(s_, CurrentEmployee, CurrentDate, this);
    }, Module);
    tmrQuitProg = std::make_unique<SysLockWarning>(s_, this);
}

void frmTimesheet::authoriseOrReopen() {
    if (!grdTime->leaveCell()) return;
    // The result is not tested: whether or not the write went through, the two calls below bring
    // the caption, the buttons and the totals in line with the state the sheet is in now.
    writeSheet([&] { authoriseClick(s_, sheet_, authoriseShows_); });
    applyState();
    refreshSheet();
}

bool frmTimesheet::writeSheet(const std::function<void()>& fn) {
    if (sheet_.write(fn)) return true;
    // the lock has gone: the sheet is read-only now, and shows what is stored
    applyState();
    refreshSheet();
    return false;
}

void frmTimesheet::copyLine() {
    if (sheet_.readOnly() || !grdTime->leaveCell()) return;
    Alias& lines = s_.alias(QStringLiteral("time_sec"));
    qint64 recno = 0;
    if (!writeSheet([&] { recno = copyRow(s_, sheet_.header(), lines); })) return;
    // Zero means that copyRow() gave no new line, so the position and the focus stay where they
    // are.
    if (!recno) return;
    grdTime->refresh();
    // The alias is moved to the copy first, because focusDepartment() takes its row from the
    // grid's current row.
    lines.go(recno);
    focusDepartment();
    showTotals();
}

} // namespace qv
