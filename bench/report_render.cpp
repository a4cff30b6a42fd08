// The report writer laying out and writing 100 pages of a 5,000-row report to PDF,
// over a table read through an alias and over rows in memory.
// Run by hand: build/bench/report_render [--benchmark_filter=...]
#include "platform/expr/reportevaluator.h"
#include "platform/report/output.h"
#include "platform/report/renderer.h"
#include "platform/store/alias.h"
#include "platform/store/database.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv;

namespace {

// Rows should stay a multiple of Employees: 5,000 / 50 gives each employee a block of 100 rows.
constexpr int Rows = 5000, Employees = 50;

// A4 with a page header and footer: 50 detail lines of 14.5 pt a page, so 5,000 rows fill 100 pages.
ReportLayout layout() {
    // Field names must match the columns supplied by both AliasData and memoryRows. emp_hrs is
    // summed afresh for each employee, though no band prints it, while all_hrs runs on through the
    // report and is printed on each detail line. The footer's page total is known only once all
    // the pages have been laid out.
    LayoutBuilder b("bench", "time_sum");
    b.page(QPageSize::A4)
        .variable("emp_hrs", "tim_tot", CalcKind::Sum, ResetAt::Group, 0)
        .variable("all_hrs", "tim_tot", CalcKind::Sum)
        .group("emp_code")
        .band(BandKind::PageHeader, 20)
        .text("Employee", {0, 0, 80, 14}).bold()
        .text("Project", {90, 0, 80, 14}).bold()
        .text("Hours", {400, 0, 80, 14}).bold().align(TextAlign::Right)
        .line({0, 16, 523, 0})
        .band(BandKind::Detail, 14.5)
        .field("emp_code", {0, 0, 80, 14})
        .field("prj_code", {90, 0, 80, 14})
        .field("tim_notes", {180, 0, 210, 14})
        .field("tim_tot", {400, 0, 80, 14}, "99,999.99").align(TextAlign::Right)
        .field("all_hrs", {480, 0, 43, 14}, "999999").align(TextAlign::Right)
        .band(BandKind::PageFooter, 20)
        .field("'Page ' + ALLTRIM(STR(_pageno)) + ' of ' + ALLTRIM(STR(_pagetotal))", {0, 4, 200, 14});
    return b.build();
}

QString emp(int i) { return QStringLiteral("E%1").arg(i % Employees, 4, 10, QLatin1Char('0')); }

// Destruction runs in reverse, so the alias goes first, then the database, and the temporary
// folder is removed last.
struct AliasData {
    QTemporaryDir dir;
    Database db;
    std::unique_ptr<Alias> alias;
    AliasData() {
        db.openProgram(dir.path(), true);
        db.createTable(Role::Temp, {"time_sum", {{"emp_code", 'C', 10, 0}, {"prj_code", 'C', 10, 0},
                                                 {"tim_notes", 'C', 40, 0}, {"tim_tot", 'N', 8, 2}}});
        // One transaction for the 5,000 inserts, instead of a commit for each.
        db.exec(QStringLiteral("BEGIN"));
        // Row 250 is E0002, P5 and (250 % 16) * 0.5 = 5 hours. Rows are made in employee order, so
        // each group is a single run of rows.
        for (int i = 0; i < Rows; ++i)
            db.exec(QStringLiteral("INSERT INTO temp.time_sum (emp_code, prj_code, tim_notes, tim_tot) VALUES (?,?,?,?)"),
                    {emp(i / (Rows / Employees)), QStringLiteral("P%1").arg(i % 7), QStringLiteral("Work on line %1").arg(i),
                     (i % 16) * 0.5});
        db.exec(QStringLiteral("COMMIT"));
        alias = std::make_unique<Alias>(db, QStringLiteral("time_sum"));
    }
};

// Must give the same values as the table in AliasData, or the Alias and Memory timings no longer
// compare like with like.
MemoryRowSource memoryRows() {
    QList<QVariantList> rows;
    for (int i = 0; i < Rows; ++i)
        rows << QVariantList{emp(i / (Rows / Employees)), QStringLiteral("P%1").arg(i % 7),
                             QStringLiteral("Work on line %1").arg(i), (i % 16) * 0.5};
    return MemoryRowSource({"emp_code", "prj_code", "tim_notes", "tim_tot"}, rows);
}

// The layout, the evaluator and the output folder are made once, outside the timing; the renderer
// is new in each pass and reads the same row source again.
void run(benchmark::State& state, RowSource& rows, bool pdf) {
    const ReportLayout l = layout();
    ExprReportEvaluator ev;
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        ReportRenderer r(l, rows, ev);
        if (pdf) {
            writePdf(r, out.filePath(QStringLiteral("bench.pdf")));
        } else {
            // Pages are measured for a device, not drawn on it, so one pixel is enough and the
            // resolution is what counts: 23,622 dots a metre x 0.0254 is 600 to the inch.
            QImage device(1, 1, QImage::Format_RGB32);
            device.setDotsPerMeterX(23622);   // 600 dpi
            device.setDotsPerMeterY(23622);
            r.paginate(device);
        }
        pages = r.pageCount();
    }
    state.counters["pages"] = pages;
}

void BM_ReportToPdf_Alias(benchmark::State& state) {
    // The table is filled before run starts its timed loop, and data is declared before rows so
    // that the alias outlives the source reading it.
    AliasData data;
    AliasRowSource rows(*data.alias);
    run(state, rows, true);
}
BENCHMARK(BM_ReportToPdf_Alias)->Unit(benchmark::kMillisecond);

void BM_ReportToPdf_Memory(benchmark::State& state) {
    MemoryRowSource rows = memoryRows();
    run(state, rows, true);
}
BENCHMARK(BM_ReportToPdf_Memory)->Unit(benchmark::kMillisecond);

void BM_ReportLayoutOnly_Alias(benchmark::State& state) {
    AliasData data;
    AliasRowSource rows(*data.alias);
    run(state, rows, false);
}
BENCHMARK(BM_ReportLayoutOnly_Alias)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // A platform already set in the environment is kept; this has to be settled before the
    // application object is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
