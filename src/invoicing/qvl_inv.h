#pragma once
// Invoicing > Manage Invoices (qvl_inv): the gathering of chargeable sheet lines into
// pending invoice lines, the proposed headers clt_list, the preparation values the
// screen works on, and the write-back when the screen closes.
//
// Pending lines live in inv_sec from the moment they are gathered: the work tables
// inv_time and inv_expn are copies keyed by inv_sec's record numbers, and the close
// writes their tags and edits back in one transaction with the new proposed headers.
#include "invoicing/invfiles.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace qv {

class Alias;
class Session;

// A sheet line left out of the gathering because a value does not fit its field.
struct UnfitLine {
    char kind = 'T';          // T time, X expense
    QString emp_code;
    QDate period;
    QString clt_code, prj_code;
    QString field;            // the field it does not fit
    double value = 0;
};

class InvoicePrep {
public:
    explicit InvoicePrep(Session& s);
    ~InvoicePrep();

    // The preparation values.
    QString txtCltName, txtProjName;
    double SuggestedValue = 0, SuggestedVat = 0;
    double OperatorAmt = 0, OperatorVAT = 0;
    QString notes;

    // Opening: exclusive use of both invoice files (under err_fix), the gathering and
    // the work tables; clt_list on its first row, the views on its client and project.
    void UpdateFiles();
    // Its one transaction over the shared files: new lines appended to inv_sec, the
    // sheet lines read marked, the pending lines' VAT, descriptions and managers.
    // Checks the use of the invoice files when one is held.
    void gather();
    // The lines the last gathering left out, and the message naming them.
    const QList<UnfitLine>& unfit() const { return unfit_; }
    QString unfitMessage() const;

    // Sums and notes of the current clt_list row over inv_time and inv_expn, tagged or not.
    double Amount();
    double VAT();
    QString NOTES();
    void OpVals();

    // The screen's recalculation (after moves, tags, first showing).
    void recalculate();
    // "Days" when the first time line shown is a "Daily" line, else "Hours".
    QString quantityHeader();

    bool hasCurrent();
    void first();
    void prev();
    void next();
    void last();
    // Makes the clt_list row with this record number current (the pick list).
    void goTo(qint64 recno);
    // The record number of the first clt_list row of the current client.
    qint64 firstOfClient();

    // Closing: writes tags and expense edits back and replaces the proposed headers,
    // one transaction; releases the invoice files.
    void Down_Load();
    bool downloaded() const { return downloaded_; }

    Alias& cltList();
    Alias& invTime();
    Alias& invExpn();

private:
    void move(void (*step)(Alias&));
    // The sum of a field over the current header's time and expense lines.
    double linesSum(const char* field, bool taggedOnly);
    void followCurrent();
    void buildWorkTables();
    void buildCltList();

    Session& s_;
    std::unique_ptr<InvoiceFilesUse> use_;
    QList<UnfitLine> unfit_;
    bool downloaded_ = false;
};

// Checks a tag cell's value: "+" or blank; otherwise the stop message, false.
bool checkTag(Session& s, const QVariant& value);

// Registers the store's rounding and width rules as SQL functions of the session's
// connection, for the set-based gathering: qv_round(x, d), qv_fits(x, w, d).
void registerInvoiceFunctions(Session& s);

// The display name of a member of staff: trimmed initials, one blank, the surname;
// the surname alone without initials.
QString displayName(const QString& inits, const QString& surname);

// The entry: declares the values, opens the invoice files and runs the screen.
void qvl_inv(Session& s, QWidget* parent = nullptr);

} // namespace qv
