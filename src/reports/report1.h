#pragma once
// report1, the report engine: runs the catalogue's current row with the criteria
// and the filter codes of rep_list, to "Print" or "Preview". The data is prepared
// by the row's class, narrowed by bound codes and dates, ordered by its sort
// fields, related as its relation list says, and handed to the layout.
#include <QString>
#include <functional>

namespace qv {

class ReportRenderer;
class Session;

// A program a layout may name (EXTERNAL_PROGRAM(name)): it runs under the run's
// criteria and exact comparison and returns the table it leaves selected for the
// layout (empty: the run's own data). It abandons the run by throwing AbandonOperation.
using ReportProgram = std::function<QString(Session&)>;
// The fixed registry of the program: only programs registered here ever run.
void registerReportProgram(const QString& name, ReportProgram program);
void unregisterReportProgram(const QString& name);

class ReportEngine {
public:
    explicit ReportEngine(Session& s) : s_(s) {}
    // Where printed pages go instead of the print dialog (tests, scratch output).
    void setPrinter(std::function<void(ReportRenderer&)> printer) { printer_ = std::move(printer); }
    // A damaged catalogue met on the way is repaired and the run abandoned.
    void run(const QString& device);

private:
    void runSteps(const QString& device);
    Session& s_;
    std::function<void(ReportRenderer&)> printer_;
};

void report1(Session& s, const QString& device);

} // namespace qv
