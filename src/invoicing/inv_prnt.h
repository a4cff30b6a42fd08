#pragma once
// The screen inv_prnt "Print Invoices": the invoice headers with a total, the four
// numbering and printing runs, the typed Inv. Value and Date Paid, and the invoice
// text form invnotes "Invoice text" (which the editing of invoices reuses).
#include "invoicing/invfiles.h"
#include "platform/ui/forms.h"

#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace qv {

class Alias;
class Bindings;
class Grid;
class Session;

// A text of the current row of an alias: a header's inv_notes, a line's tim_notes.
class InvoiceTextForm : public Dialog {
    Q_OBJECT
public:
    // caption: "Invoice text", or the caller's own; withPopup: the right-click
    // cut, copy and paste pop-up.
    InvoiceTextForm(Session& s, Alias& rows, const QString& field = QStringLiteral("inv_notes"),
                    const QString& caption = QStringLiteral("Invoice text"), bool withPopup = true,
                    QWidget* parent = nullptr);
    ~InvoiceTextForm() override;
    QPlainTextEdit* box() const { return edtNotes_; }

private:
    std::unique_ptr<Bindings> bindings_;
    QPlainTextEdit* edtNotes_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

// Opens invnotes on the current header of inv_pri.
void invnotes(Session& s, QWidget* parent = nullptr);

class InvPrntForm : public Dialog {
    Q_OBJECT
public:
    InvPrntForm(Session& s, QWidget* parent = nullptr);
    ~InvPrntForm() override;

    Grid* grid() const { return grdInvoices_; }
    // Runs the program invoices, then reads the list again with the same header current.
    void run(int which, int where);
    void reload();

private:
    Session& s_;
    std::unique_ptr<InvoiceFilesUse> use_;
    Grid* grdInvoices_ = nullptr;
};

// Invoicing > Print Invoices: the files opened and the screen shown (modal).
void inv_prnt(Session& s, QWidget* parent = nullptr);

} // namespace qv
