#pragma once
// The weekly timesheet's whole-sheet steps without a widget: Authorise and Re-open,
// Copy Row, and the warning the screen gives once a minute while the system is locked.
#include "sheets/timesheet_rules.h"

#include <QString>

class QObject;
class QTimer;

namespace qv {

class Alias;
class Session;

// Which of its two terms the Authorise / Re-open button shows. The click acts on
// this, never on the caption's text, so renamed terms cannot confuse the two.
enum class AuthoriseTerm { Authorise, Reopen };

// Re-open on an authorised sheet, Authorise on every other.
AuthoriseTerm authoriseTermFor(SheetState st);
// The vocabulary's term (15 Authorise, 16 Re-open) with its first letter as the access key.
QString authoriseCaption(const Session& s, AuthoriseTerm term);

// The click. Authorise, on a sheet this session may write: tim_complt "C", authorised
// main_user, tim_comdat today, and the header lock released as for any authorised
// sheet. Re-open: the header lock first (refused with the held-elsewhere message,
// nothing changed), then tim_complt, authorised and tim_comdat blank and the totals
// recomputed. Returns the sheet's state afterwards (also set on the sheet).
SheetState authoriseClick(Session& s, WeeklySheet& sheet, AuthoriseTerm shown);

// Copy Row: a new line as Insert Row makes it (locked when an administrator adds it to
// another employee's sheet) with the current line's client, project, activity and its
// stored hours; the header's totals stay the sums of the lines. Returns its record
// number, 0 when no line is current.
qint64 copyRow(Session& s, qint64 headerRecno, const Alias& line);

// The timer tmrQuitProg: every minute while its screen is open, the warning while the
// marker syslock exists. The timer stands still while the warning is shown, so no
// second one stacks and the next comes a minute after it is dismissed.
class SysLockWarning {
public:
    static constexpr int Interval = 60000;
    SysLockWarning(Session& s, QObject* parent);
    QTimer& timer() { return *timer_; }
    // What each timeout does; tests call it in place of waiting.
    void tick();

private:
    Session& s_;
    QTimer* timer_;
    bool showing_ = false;
};

} // namespace qv
