#pragma once
// The pre-billing report of an open preparation run (pre_bill) and the list of
// numbered invoices (inv_list).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qv {

class Session;

// The rows of the pre-billing report: every pending line of the run ("All") or of
// every project of the current clt_list row's client ("One"), tagged or not, in the
// order manager, client, project, time before expenses, employee, period.
QStringList preBillFields();
QList<QVariantList> preBillRows(Session& s, const QString& which);
// Builds the work tables pre_bill and pre_expn and prints the report through the print
// dialog. The preparation screen's aliases are not touched.
void pre_bill(Session& s, const QString& which);

// The numbered headers (invref > 0), in client, project and date order.
QStringList invListFields();
QList<QVariantList> invListRows(Session& s);
// Invoicing > Print Invoice List.
void inv_list(Session& s);

} // namespace qv
