// Where a report goes: the print dialog (cancel prints nothing), PDF, the scratch
// file, the preview's navigation, and a golden page image that keeps the
// renderer from drifting unseen.
#include "platform/expr/reportevaluator.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/report/renderer.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

struct Report {
    ReportLayout layout;
    MemoryRowSource rows;
    ExprReportEvaluator ev;
    // Has to stay the last member: members are initialised in the order they are declared, and the
    // renderer is built from the three above.
    ReportRenderer renderer{layout, rows, ev};

    explicit Report(int count)
        : layout(LayoutBuilder("list")
                     .page(QPageSize::A6)
                     .band(BandKind::PageHeader, 20).field("'Page ' + ALLTRIM(STR(_pageno))", {0, 0, 100, 14})
                     .band(BandKind::Detail, 20).field("code", {0, 0, 100, 14})
                     .build()),
          rows({"code"}, rowsOf(count)) {}

    // Makes n rows of one column, R0 up to R(n - 1); zero gives an empty list.
    static QList<QVariantList> rowsOf(int n) {
        QList<QVariantList> out;
        for (int i = 0; i < n; ++i) out << QVariantList{QString("R%1").arg(i)};
        return out;
    }
};

// Counts the page objects in a PDF's raw bytes, or gives -1 when the file cannot be opened or does
// not start as a PDF. The [^s] keeps the page tree's own "/Type /Pages" entry out of the count.
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = f.readAll();
    if (!data.startsWith("%PDF")) return -1;
    return int(QString::fromLatin1(data).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

} // namespace

TEST(ReportOutput, PrintDialogCancelPrintsNothingAndAcceptPrintsEveryPage) {
    test::TempFolder dir;
    Report rep(40);   // 16 rows a page: 3 pages
    // Cancel goes first, while the file does not exist yet; after the accepting round its absence
    // could no longer be shown.
    for (bool accept : {false, true}) {
        test::ScriptedUi ui;
        ui.expectPrint(accept);
        // Set to write PDF to a file, so the accepted round needs no real printer and its pages
        // can be counted.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file("printed.pdf"));
        const PrintResult result = printReport(ui, rep.renderer, printer);
        ui.verify();
        EXPECT_EQ(result, accept ? PrintResult::Printed : PrintResult::Cancelled);
        EXPECT_EQ(QFileInfo::exists(dir.file("printed.pdf")), accept);
    }
    EXPECT_EQ(pdfPages(dir.file("printed.pdf")), 3);
    EXPECT_EQ(rep.renderer.pageCount(), 3);
}

TEST(ReportOutput, PdfIsWrittenAndTheScratchFileIsGoneAfterwards) {
    test::TempFolder dir;
    // At 16 rows a page, 20 rows make 16 + 4, so two pages.
    Report rep(20);
    EXPECT_TRUE(writePdf(rep.renderer, dir.file("out.pdf")));
    EXPECT_EQ(pdfPages(dir.file("out.pdf")), 2);
    // A path that cannot be written is reported by the return value, not by an exception.
    EXPECT_FALSE(writePdf(rep.renderer, dir.file("no/such/folder/out.pdf")));

    // Success together with a missing file means the scratch file was removed again; the page
    // count shows that the report was still laid out.
    EXPECT_TRUE(printToScratch(rep.renderer, dir.file("tmp_Invprt")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("tmp_Invprt")));
    EXPECT_EQ(rep.renderer.pageCount(), 2);
}

TEST(ReportOutput, AFaultyExpressionSendsNothingToTheDevice) {
    test::TempFolder dir;
    // The layout can be built with an unknown field, because the name is looked up only when a row
    // is evaluated. The error must then come before an output file is left behind.
    const ReportLayout layout = LayoutBuilder("bad").band(BandKind::Detail, 20).field("no_such_field", {0, 0, 40, 14}).build();
    MemoryRowSource rows({"code"}, {{"A"}});
    ExprReportEvaluator ev;
    ReportRenderer r(layout, rows, ev);
    EXPECT_THROW(writePdf(r, dir.file("bad.pdf")), ReportError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("bad.pdf")));
}

TEST(ReportOutput, PreviewPagesThroughAndZoomsUntilClosed) {
    Report rep(40);
    test::ScriptedUi ui;
    // Set inside the script, so the test cannot pass without the preview having opened.
    bool seen = false;
    ui.expectDialog([&](QDialog& d) {
        seen = true;
        auto* preview = dynamic_cast<ReportPreview*>(&d);
        EXPECT_NE(preview, nullptr);
        // The checks below need the real preview type; leaving here turns a wrong dialog into a
        // failed test instead of a crash.
        if (!preview) return int(QDialog::Rejected);
        auto* label = d.findChild<QLabel*>("lblPage");
        auto click = [&](const char* name) { d.findChild<QPushButton*>(name)->click(); };
        EXPECT_EQ(label->text(), "Page 1 of 3");
        EXPECT_FALSE(d.findChild<QPushButton*>("cmdPrev")->isEnabled());
        click("cmdNext");
        EXPECT_EQ(label->text(), "Page 2 of 3");
        click("cmdLast");
        EXPECT_EQ(label->text(), "Page 3 of 3");
        EXPECT_FALSE(d.findChild<QPushButton*>("cmdNext")->isEnabled());
        click("cmdFirst");
        EXPECT_EQ(preview->currentPage(), 1);
        // The keys must move through the pages just as the buttons do.
        QTest::keyClick(&d, Qt::Key_PageDown);
        EXPECT_EQ(label->text(), "Page 2 of 3");
        QTest::keyClick(&d, Qt::Key_Home);
        EXPECT_EQ(preview->currentPage(), 1);
        const QSize normal = preview->pageImage().size();
        d.findChild<QComboBox*>("cboZoom")->setCurrentIndex(4);   // 200%
        EXPECT_DOUBLE_EQ(preview->zoom(), 2.0);
        // Twice the zoom gives twice the width, with two pixels allowed for rounding.
        EXPECT_NEAR(preview->pageImage().width(), 2 * normal.width(), 2);
        click("cmdClose");
        return d.result();
    });
    previewReport(ui, rep.renderer, "Client List");
    ui.verify();
    EXPECT_TRUE(seen);
    EXPECT_EQ(ui.dialogPrompts, QStringList{"Client List"});
}

// Boxes, fills and lines only: text would tie the image to the fonts installed.
TEST(ReportOutput, RenderedPageMatchesTheGoldenImage) {
    LayoutBuilder b("golden");
    b.page(QPageSize::A6, QPageLayout::Portrait, {18, 18, 18, 18})
        .band(BandKind::PageHeader, 30)
        .box({0, 0, 261, 26}, 1.5, QColor(200, 220, 255))
        .band(BandKind::Detail, 24)
        .box({0, 2, 20, 20}, 0.75)
        .line({30, 12, 180, 0}, 2)
        .box({220, 4, 40, 16}, 0, Qt::darkGray).printWhen("odd")
        .line({30, 2, 0, 20}, 0.5).color(Qt::red)
        .band(BandKind::PageFooter, 20)
        .line({0, 10, 261, 0}, 1);
    const ReportLayout layout = b.build();
    QList<QVariantList> rows;
    // Rows 1, 3, 5 and 7 carry true, so the grey box bound to "odd" appears on every second row
    // and the image covers the print condition as well.
    for (int i = 0; i < 8; ++i) rows << QVariantList{i % 2 == 1};
    MemoryRowSource src({"odd"}, rows);
    ExprReportEvaluator ev;
    ReportRenderer r(layout, src, ev);

    QImage page(QSize(298, 420), QImage::Format_RGB32);   // A6 at 72 dpi
    // 2835 dots a metre is 72 dpi, so one point of the layout is one pixel of the image.
    page.setDotsPerMeterX(2835);
    page.setDotsPerMeterY(2835);
    page.fill(Qt::white);
    // All eight rows fit on one page: header, rows and footer take 30 + 8 x 24 + 20 = 242 points,
    // less than the 384 left between the margins.
    ASSERT_EQ(r.paginate(page), 1);
    {
        // The painter is confined to this block so that it has finished with the image before the
        // image is saved or compared.
        QPainter p(&page);
        r.renderPage(p, 1);
    }
    const QString golden = QDir(QStringLiteral(QV_PLATFORM_TEST_DATA)).filePath("report_golden.png");
    // With this variable set the reference image is replaced by the page just drawn, so the
    // comparison below then says nothing about drift.
    if (qEnvironmentVariableIsSet("QV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(page.save(golden));
    }
    // Both images are brought to the same pixel format before they are compared; a reference that
    // cannot be read gives a null image and stops the test.
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << golden.toStdString();
    ASSERT_EQ(expected.size(), page.size());
    // Counts pixels whose red, green and blue differences add up to more than 60. For 298 x 420
    // pixels the limit below is 125160 / 500 = 250, and the count must stay under it.
    int differing = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb a = page.pixel(x, y), e = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(e)) + std::abs(qGreen(a) - qGreen(e)) + std::abs(qBlue(a) - qBlue(e)) > 60)
                ++differing;
        }
    // Antialiasing may shift an edge pixel here and there; a moved or missing item cannot hide.
    EXPECT_LT(differing, page.width() * page.height() / 500) << differing << " pixels differ";
}
