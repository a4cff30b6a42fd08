/*
 * Sends a report to a paged device, with paintReport() doing the work for printer and PDF alike.
 * The device must have its resolution and page layout before pagination, since pages are laid out
 * against it.
 */
#include "platform/report/output.h"

#include "platform/report/renderer.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace qv {

bool paintReport(ReportRenderer& report, QPagedPaintDevice& device, int fromPage, int toPage) {
    device.setPageLayout(report.pageLayout());
    // Laid out before the device starts, so a faulty expression sends nothing to it.
    const int pages = report.paginate(device);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // Zero means no limit on that side, and numbers past the end are cut back: of 5 pages, 4 to 9
    // prints 4 and 5.
    const int first = fromPage > 0 ? std::min(fromPage, pages) : 1;
    const int last = toPage > 0 ? std::min(toPage, pages) : pages;
    for (int n = first; n <= last; ++n) {
        // Starting the painter already opens the first page; a call there would leave a blank
        // sheet.
        if (n > first) device.newPage();
        report.renderPage(painter, n);
    }
    return painter.end();
}

PrintResult printReport(Ui& ui, ReportRenderer& report, QPrinter& printer) {
    printer.setFullPage(true);
    // Set before the dialog so that it opens with the report's paper and orientation.
    printer.setPageLayout(report.pageLayout());
    if (!ui.printDialog(printer)) return PrintResult::Cancelled;
    const bool range = printer.printRange() == QPrinter::PageRange;
    if (!paintReport(report, printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0)) {
        ui.messageBox(QStringLiteral("The report could not be sent to the printer %1").arg(printer.printerName()),
                      Buttons::Ok, Icon::Stop);
        return PrintResult::Failed;
    }
    return PrintResult::Printed;
}

PrintResult printReport(Ui& ui, ReportRenderer& report, const QString& documentName) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName.isEmpty() ? report.layout().name : documentName);
    return printReport(ui, report, printer);
}

bool writePdf(ReportRenderer& report, const QString& path) {
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    pdf.setTitle(report.layout().name);
    pdf.setCreator(QStringLiteral("Quorvella"));
    return paintReport(report, pdf);
}

bool printToScratch(ReportRenderer& report, const QString& path) {
    const bool ok = writePdf(report, path);
    // Deleted even after a failure, so no partial file stays behind.
    QFile::remove(path);
    return ok;
}

} // namespace qv
