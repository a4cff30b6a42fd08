/*
 * Makes the two invoice tables ready for use and settles what happens when they cannot be had.
 * OpenInvoice creates, indexes and opens them; InvoiceFilesUse holds them for a screen or a run.
 * While that hold is being taken, err_fix is the error handler, and it ends in an exception, so
 * the caller's code after it is not reached.
 */
#include "invoicing/invfiles.h"

#include "data/dictionary.h"
#include "data/indexcatalog.h"
#include "platform/session.h"

namespace qv {

void OpenInvoice(Session& s) {
    Database& db = s.db();
    if (!db.tableExists(Role::Data, InvPri) || !db.tableExists(Role::Data, InvSec)) {
        const Dictionary dict = Dictionary::fromTable(db);
        WriteTransaction tx(db);
        for (const QString& t : {InvPri, InvSec}) {
            // One table may exist without the other; the one that exists keeps its rows.
            if (db.tableExists(Role::Data, t)) continue;
            db.createTable(Role::Data, dict.tableDef(t.toUpper()));
            if (const CatalogEntry* e = catalogEntry(t)) db.buildIndex(Role::Data, e->index);
        }
        tx.commit();
    }
    for (const QString& t : {InvPri, InvSec}) {
        const CatalogEntry* e = catalogEntry(t);
        // Also reached for tables that were there already but have lost their index, which
        // setOrder(1) needs.
        if (e && db.indexMissing(Role::Data, e->index)) db.buildIndex(Role::Data, e->index);
        Alias& a = s.openAlias(t);
        a.setOrder(1);
        a.goTop();
    }
}

QString errFixText(int number, const QString& message) {
    // Numbers 108, 109 and 130 get a fixed text and drop the message passed in; any other number
    // keeps it with a sentence added.
    if (number == 108) return QStringLiteral("File cannot be locked.Try again later...");
    if (number == 109 || number == 130) return QStringLiteral("Record cannot be locked.Try again later.");
    return message + QStringLiteral(" Another user is managing invoices. Please try later...");
}

void err_fix(Session& s, int number, const QString& message) {
    s.ui().messageBox(errFixText(number, message), Buttons::Ok, Icon::Exclamation, Button::Ok, QStringLiteral("Error!"));
    if (s.hasAlias(InvPri)) s.closeAlias(InvPri);
    throw AbandonOperation();
}

ErrorHandler errFixHandler(Session& s) {
    // The return type is written out because err_fix throws and gives the compiler nothing to
    // deduce Resolution from.
    return [&s](const ErrorInfo& e) -> Resolution { err_fix(s, e.number, e.message); };
}

InvoiceFilesUse::InvoiceFilesUse(Session& s, UseMode mode) {
    // The guard is local, so err_fix stops being the handler once the constructor ends. If the
    // second use is refused by an exception, the first is given back with the half-built object.
    HandlerGuard guard(s.errors(), errFixHandler(s));
    s.errors().run(QStringLiteral("use of the invoice files"), [&] {
        pri_ = std::make_unique<TableUse>(s.db(), InvPri, mode);
        sec_ = std::make_unique<TableUse>(s.db(), InvSec, mode);
    }, QStringLiteral("invoices"));
}

void InvoiceFilesUse::check() {
    // Reached with empty pointers after release(), for instance.
    if (!pri_ || !sec_) throw StoreError(err::FileInUse, QStringLiteral("The invoice files are not held"));
    pri_->check();
    sec_->check();
}

void InvoiceFilesUse::release() {
    sec_.reset();
    pri_.reset();
}

} // namespace qv
