/*
 * Carries out the steps that concern a whole weekly sheet: authorising and re-opening it, copying
 * a line, and warning of a system lock. A click on the button is checked against the sheet's
 * present state, written to the header row inside a transaction, and only then reflected in the
 * sheet object, so the screen's state follows the stored one. Copying a line recomputes the line
 * and the header within the same transaction as the insert.
 */
#include "sheets/authorise.h"

#include "data/syslock.h"
#include "platform/errors.h"
#include "platform/session.h"
#include "platform/store/alias.h"
#include "sheets/sheetrows.h"

#include <QTimer>

namespace qv {

namespace {

const QString TimePri = QStringLiteral("time_pri");
const QString Title = QStringLiteral("Quorvella");

} // namespace

AuthoriseTerm authoriseTermFor(SheetState st) {
    return st == SheetState::Authorised ? AuthoriseTerm::Reopen : AuthoriseTerm::Authorise;
}

QString authoriseCaption(const Session& s, AuthoriseTerm term) {
    const QString t = s.vocabTerm(term == AuthoriseTerm::Authorise ? 15 : 16).trimmed();
    // The leading ampersand marks the access key, and ampersands within the term are doubled so
    // that they show as text: "R&D" becomes "&R&&D". An empty term stays empty instead of becoming
    // a lone ampersand.
    return t.isEmpty() ? t : QLatin1Char('&') + QString(t).replace(QLatin1Char('&'), QLatin1String("&&"));
}

SheetState authoriseClick(Session& s, WeeklySheet& sheet, AuthoriseTerm shown) {
    Database& db = s.db();
    if (shown == AuthoriseTerm::Authorise) {
        // A button drawn for an earlier state changes nothing; the caller gets the present state
        // to redraw from.
        if (sheet.state() != SheetState::Editable) return sheet.state();
        bool written = false;
        // the lock is checked inside the write: one lost meanwhile writes nothing
        sheet.write([&] {
            WriteTransaction tx(db);
            Alias header(db, TimePri);
            // Leaving before the commit keeps written false, so the sheet is neither released nor
            // marked authorised.
            if (!header.go(sheet.header())) return;
            header.replace({{QStringLiteral("tim_complt"), QStringLiteral("C")},
                            {QStringLiteral("authorised"), s.main_user},
                            {QStringLiteral("tim_comdat"), s.today()}});
            tx.commit();
            written = true;
        });
        if (!written) return sheet.state();
        // an authorised sheet is held by nobody, so that any user with the right may re-open it
        sheet.release();
        sheet.setState(SheetState::Authorised);
        return sheet.state();
    }

    if (sheet.state() != SheetState::Authorised) return sheet.state();
    // The lock comes before any write, so a sheet held elsewhere keeps its authorisation.
    if (!sheet.lock()) {
        s.ui().messageBox(QStringLiteral("This timesheet is being modified by another user.\n"
                                         "You may not amend it at this time."),
                          Buttons::Ok, Icon::Information, Button::Ok, Title);
        return sheet.state();
    }
    bool deleted = false;
    const bool written = sheet.write([&] {
        WriteTransaction tx(db);
        Alias header(db, TimePri);
        if (!header.go(sheet.header())) {
            // deleted by another session since it was shown
            deleted = true;
            return;
        }
        header.replace({{QStringLiteral("tim_complt"), QString()},
                        {QStringLiteral("authorised"), QString()},
                        {QStringLiteral("tim_comdat"), QDate()}});
        // Totals are recomputed in the same transaction, so the cleared authorisation and the new
        // totals are stored together.
        recomputeTotals(db, sheet.header());
        tx.commit();
    });
    // A missing header is handled before the write's result, because no row is left to become
    // editable.
    if (deleted) {
        sheet.gone();
        return sheet.state();
    }
    if (written) sheet.setState(SheetState::Editable);
    return sheet.state();
}

qint64 copyRow(Session& s, qint64 headerRecno, const Alias& line) {
    // Past the last row there is no line to copy.
    if (line.eof()) return 0;
    QVariantMap copied;
    for (const char* f : {"clt_code", "prj_code", "act_code"}) copied.insert(QLatin1String(f), line.value(QLatin1String(f)));
    for (int n = 1; n <= 7; ++n) copied.insert(dayField(n), line.value(dayField(n)));
    Database& db = s.db();
    WriteTransaction tx(db);
    const qint64 recno = insertRow(s, headerRecno, copied);
    if (recno) {
        // The line goes first, since the header's totals are built from the lines.
        recomputeLine(db, recno);
        recomputeTotals(db, headerRecno);
    }
    tx.commit();
    return recno;
}

SysLockWarning::SysLockWarning(Session& s, QObject* parent) : s_(s), timer_(new QTimer(parent)) {
    timer_->setObjectName(QStringLiteral("tmrQuitProg"));
    // The constructor sets the interval but does not start the timer; the owner does that through
    // timer().
    timer_->setInterval(Interval);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
        runGuarded(s_.errors(), [this] { tick(); }, QStringLiteral("timeshts"));
    });
}

void SysLockWarning::tick() {
    // Stopping the timer does not hold back a direct call of tick, so the flag turns away a second
    // warning while one is showing.
    if (showing_ || !systemLocked(s_)) return;
    showing_ = true;
    timer_->stop();
    struct Resume {
        SysLockWarning& w;
        // The destructor runs however the message box is left, by an exception too, so the
        // warnings cannot stay switched off. Restarting here begins a full new interval.
        ~Resume() {
            w.showing_ = false;
            w.timer_->start();
        }
    } resume{*this};
    s_.ui().messageBox(QStringLiteral("The system administrator wants to lock the system.\n"
                                      "Please complete your work and exit from Quorvella."),
                       Buttons::Ok, Icon::Information, Button::Ok, Title);
}

} // namespace qv
