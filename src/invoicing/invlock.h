#pragma once
// The invoice lock: the marker invlock in the data folder, whose existence alone
// means the invoice files are being managed and must not be reset; the form
// "Lock / Release Invoices" that sets and removes it; and the program reset,
// which empties the invoice files and clears every sheet line's transfer flag.
#include "data/syslock.h"

namespace qv {

class Session;

inline constexpr const char* InvLockMarker = "invlock";

bool invoicesLocked(Session& s);
// Removes the marker when it exists, whoever set it (the invoice screens' closing).
void dropInvoiceLock(Session& s);

class InvLockForm : public MarkerLockForm {
    Q_OBJECT
public:
    explicit InvLockForm(Session& s, QWidget* parent = nullptr);
};

// Utilities > Unlock Invoices.
void openInvLock(Session& s, QWidget* parent = nullptr);

// Utilities > Reset Invoice Files, after the menu's question. Refused while the
// marker exists, or while another session has an invoice file open (err_fix). Once
// both files are held exclusively, every line and header is deleted and both
// transfer flags cleared in one transaction: all of it or nothing. The invoice
// counter is left as it is.
void reset(Session& s);

} // namespace qv
