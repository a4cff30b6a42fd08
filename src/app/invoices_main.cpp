// The invoice utility: started on its own, without arguments, in its program folder.
#include "invoicing/hw_inv_util.h"
#include "shell/invoiceutility.h"

#include "platform/ui/application.h"

int main(int argc, char** argv) {
    qv::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvella Invoices"));
    return qv::runInvoiceUtility(app, qv::invoiceUtilityParts());
}
