// The invoice utility: started on its own, without arguments, in its program folder.
#include "invoicing/hw_inv_util.h"
#include "shell/invoiceutility.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvella Invoices"));
    return qv::runInvoiceUtility(app, qv::invoiceUtilityParts());
}
