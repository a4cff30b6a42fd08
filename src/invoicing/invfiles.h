#pragma once
// The invoice files inv_pri and inv_sec: making them when missing, the error
// routine err_fix of the invoice files, and the use a screen holds of them.
#include "platform/errors.h"
#include "platform/store/tableuse.h"
#include "platform/ui/ui.h"

#include <QString>
#include <memory>

namespace qv {

class Session;

inline const QString InvPri = QStringLiteral("inv_pri");
inline const QString InvSec = QStringLiteral("inv_sec");

// Makes a missing invoice table from the dictionary, with its tags, in one
// transaction; builds missing tags; leaves both open under their names.
void OpenInvoice(Session& s);

// The message of err_fix for an error number and its text.
QString errFixText(int number, const QString& message);
// Shows err_fix's message, closes inv_pri and abandons the operation in hand.
[[noreturn]] void err_fix(Session& s, int number, const QString& message);
// err_fix as the handler in force for a step.
ErrorHandler errFixHandler(Session& s);

// Clears the wait window when it goes, however the work that showed it ends.
class WaitCleared {
public:
    explicit WaitCleared(Ui& ui) : ui_(ui) {}
    ~WaitCleared() { ui_.clearWait(); }
    WaitCleared(const WaitCleared&) = delete;
    WaitCleared& operator=(const WaitCleared&) = delete;

private:
    Ui& ui_;
};

// The use a screen holds of both invoice files, taken under err_fix: refused, the
// message is shown and the operation abandoned.
class InvoiceFilesUse {
public:
    InvoiceFilesUse(Session& s, UseMode mode);
    void check();   // inside a write transaction: both uses still held
    void release();

private:
    std::unique_ptr<TableUse> pri_, sec_;
};

} // namespace qv
