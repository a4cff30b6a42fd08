#pragma once
// Invoicing > Edit Invoices (edt_inv "Edit Invoice"): the headers not yet numbered,
// one at a time, with the lines of their client and project beneath; the names, the
// invoice text and the lines' project, VAT and notes are corrected in edit mode.
// The line notes forms inv_snot and invlintxt.
#include "invoicing/invfiles.h"
#include "platform/ui/forms.h"

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class Alias;
class Bindings;
class Grid;
class Session;

// The notes of the current line of lines: inv_snot "Invoice text", with the
// cut, copy and paste pop-up; readOnly while the screen only views.
void inv_snot(Session& s, Alias& lines, QWidget* parent = nullptr, bool readOnly = false);
// The same form without the pop-up, captioned "Invoice text - " and the activity
// its caller shows.
void invlintxt(Session& s, Alias& lines, const QString& cMyActivity, QWidget* parent = nullptr);

// A project code a line may be moved to: a project of the line's client with a
// project row, the code exactly as stored (upper case).
bool projectOfClient(Session& s, const QString& clt_code, const QString& prj_code);

// What Print prints: the header shown and its lines (one row with hasline false
// when it has none).
QStringList editPrintFields();
QList<QVariantList> editPrintRows(Session& s, qint64 headerRecno);

class EdtInvForm : public Dialog {
    Q_OBJECT
public:
    EdtInvForm(Session& s, QWidget* parent = nullptr);
    ~EdtInvForm() override;

    Alias& headers();
    Alias& lines() { return *lines_; }
    Grid* grid() const { return grdLines_; }
    bool editing() const { return editing_; }

    // The record button bar.
    void top();
    void prev();
    void next();
    void end();
    void find();
    void print();
    void toggleEdit();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void move(void (*step)(Alias&));
    // Writes the control being edited; false when its check refused.
    bool leaveEditing();
    void setEditing(bool on);
    void redraw();
    void closeFiles();

    Session& s_;
    std::shared_ptr<InvoiceFilesUse> use_;
    std::unique_ptr<Alias> lines_;
    std::unique_ptr<Bindings> bindings_;
    QList<QLineEdit*> editable_;
    QLineEdit* txtAmt_ = nullptr;
    QLineEdit* txtVat_ = nullptr;
    QPlainTextEdit* edtNotes_ = nullptr;
    Grid* grdLines_ = nullptr;
    QPushButton* cmdEdit_ = nullptr;
    bool editing_ = false;
    bool closed_ = false;
};

// The entry: the invoice files opened and the screen shown (modal).
void edt_inv(Session& s, QWidget* parent = nullptr);

} // namespace qv
