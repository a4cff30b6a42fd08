/*
 * Guards the invoice files with a marker and empties them on request. The marker is looked up
 * afresh each time and not remembered in the session, so one set elsewhere is seen at the next
 * call. reset asks for it twice, before taking the files exclusively and again inside its write
 * transaction, and reports either refusal through refuseLocked.
 */
#include "invoicing/invlock.h"

#include "data/indexcatalog.h"
#include "invoicing/invfiles.h"
#include "platform/session.h"

#include <QDir>
#include <QIcon>

namespace qv {

namespace {

const QString Module = QStringLiteral("reset");

void refuseLocked(Session& s) {
    s.ui().clearWait();
    s.ui().messageBox(QStringLiteral("Another user is managing Invoices"), Buttons::Ok, Icon::Stop, Button::Ok,
                      QStringLiteral("Please try later!"));
}

} // namespace

// hasData comes first, so without a data folder the answer is false and no marker is looked for.
bool invoicesLocked(Session& s) { return s.db().hasData() && s.db().markerExists(QLatin1String(InvLockMarker)); }

void dropInvoiceLock(Session& s) {
    if (invoicesLocked(s)) s.db().dropMarker(QLatin1String(InvLockMarker));
}

InvLockForm::InvLockForm(Session& s, QWidget* parent)
    : MarkerLockForm(s, QLatin1String(InvLockMarker),
                     {QStringLiteral("invlock"), QStringLiteral("Lock / Release Invoices"),
                      QStringLiteral("Use this option to unlock the invoice system which has been locked by a user"),
                      QStringLiteral("&Lock Invoices"), QStringLiteral("&Release Invoices")},
                     parent) {
    setWindowIcon(QIcon(QDir(s.programFolder).filePath(QStringLiteral("harnwick.ico"))));
    resize(380, 160);
}

void openInvLock(Session& s, QWidget* parent) {
    InvLockForm form(s, parent);
    s.ui().execDialog(form);
}

// WaitCleared takes the wait window down on each way out, exceptions included. The session's own
// aliases are closed before the exclusive use is asked for and before the rows beneath them are
// deleted.
void reset(Session& s) {
    Ui& ui = s.ui();
    Database& db = s.db();
    ui.waitWindow(QStringLiteral("Resetting invoice files ...."));
    WaitCleared clearWait(ui);
    if (invoicesLocked(s)) {
        refuseLocked(s);
        return;
    }
    for (const QString& t : {InvPri, InvSec})
        if (s.hasAlias(t)) s.closeAlias(t);
    InvoiceFilesUse use(s, UseMode::Exclusive);
    bool refused = false;
    const bool done = s.errors().run(QStringLiteral("reset of the invoice files"), [&] {
        WriteTransaction tx(db);
        use.check();
        // the marker is checked again with the files held: set meanwhile, nothing is done
        if (invoicesLocked(s)) {
            // Returning before the commit leaves the data as it was. The step itself then counts
            // as having run, so refused carries the outcome past the test of done.
            refused = true;
            return;
        }
        // Lines go before their headers. The tables stay in place, with an index rebuilt where it
        // is missing.
        for (const QString& t : {InvSec, InvPri}) {
            if (!db.tableExists(Role::Data, t)) continue;   // nothing to empty
            db.exec(QStringLiteral("DELETE FROM data.%1").arg(t));
            if (const CatalogEntry* e = catalogEntry(t); e && db.indexMissing(Role::Data, e->index))
                db.buildIndex(Role::Data, e->index);
        }
        // The WHERE confines the write to lines that carry the flag.
        db.exec(QStringLiteral("UPDATE data.time_sec SET tim_tsfd = 0 WHERE tim_tsfd <> 0"));
        db.exec(QStringLiteral("UPDATE data.expn_sec SET exp_tsfd = 0 WHERE exp_tsfd <> 0"));
        // Up to here the deletions and the cleared flags are provisional; an exception in any step
        // above undoes them together.
        tx.commit();
    }, Module);
    if (!done) return;   // the handler went on past the failed step: nothing was changed
    if (refused) {
        refuseLocked(s);
        return;
    }
    ui.waitWindow(QStringLiteral("Reset complete ...."));
    for (const QString& t : {InvPri, InvSec})
        if (s.hasAlias(t)) s.closeAlias(t);
}

} // namespace qv
