#pragma once
// Numbering and printing of invoices (the program invoices) and the layouts of the
// invoicing reports. Numbering is one transaction over the configuration's counter
// and the invoice files, so two sessions never give one number twice.
#include "platform/report/layout.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qv {

class Session;
class ReportRenderer;

enum class InvoiceWhich { All, One };
enum class InvoiceWhere { Printer = 1, NumberOnly = 2 };

// Numbers the outstanding headers (All) or the header with this record number (One),
// stamps their tagged pending lines, marks the headers chrgd and writes the counter
// back, in one transaction over both files. Returns the invoice numbers to print: every
// number raised today (All), the header's number (One); none when All finds nothing
// outstanding. Throws StoreError (nothing changed) on failure.
QList<qint64> numberInvoices(Session& s, InvoiceWhich which, qint64 headerRecno = 0);

// The rows the layout invoices3 runs over for these numbers: one row per stamped
// line, and one per header of the number without lines, in the invoice's order.
QStringList invoiceRowFields();
QList<QVariantList> invoiceRows(Session& s, const QList<qint64>& numbers, bool todayOnly);

ReportLayout invoices3Layout();
ReportLayout preBillLayout();
ReportLayout invListLayout();

// The layout of the program folder, written from the built one when it is missing.
// A layout that cannot be read is named in a message; returns false then.
bool loadInvoiceLayout(Session& s, const ReportLayout& built, ReportLayout& out);
// Lays the layout out over one empty row of the fields: false, with a message naming
// the layout and the expression's error, when one of its expressions fails.
bool layoutRuns(Session& s, const ReportLayout& layout, const QStringList& fields);

// The program invoices: the layout checked, the numbering, then the print dialog
// (where-to 1) or the scratch file tmp_Invprt of the program folder, deleted at once
// (2). The header current in inv_pri before is current after.
void invoices(Session& s, InvoiceWhich which, InvoiceWhere where);

} // namespace qv
