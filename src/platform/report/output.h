#pragma once
// Where a laid-out report goes: a printer chosen in the print dialog, a PDF file,
// or a scratch file written and deleted at once.
#include <QString>

class QPagedPaintDevice;
class QPrinter;

namespace qv {

class ReportRenderer;
class Ui;

enum class PrintResult { Printed, Cancelled, Failed };

// Shows the print dialog over the printer, lays the pages out for the printer
// chosen and prints the range asked for. Cancel prints nothing. A printer that
// cannot start is reported through the Ui.
PrintResult printReport(Ui& ui, ReportRenderer& report, QPrinter& printer);
// The same over the system's default printer.
PrintResult printReport(Ui& ui, ReportRenderer& report, const QString& documentName = {});

// Lays the pages out for and paints them onto a paged device (printer, PDF writer).
// False when the device cannot be painted on.
bool paintReport(ReportRenderer& report, QPagedPaintDevice& device, int fromPage = 0, int toPage = 0);

// Writes every page to a PDF file; false when the file cannot be written.
bool writePdf(ReportRenderer& report, const QString& path);
// Writes the pages to a scratch file and deletes it: the run's effects without paper.
bool printToScratch(ReportRenderer& report, const QString& path);

} // namespace qv
