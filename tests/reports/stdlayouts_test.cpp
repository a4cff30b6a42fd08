// The layouts of the standard definitions as the program folder ships them.
#include "platform/report/layoutfile.h"
#include "reports/stdlayouts.h"

#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

using namespace qv;

// QV_UPDATE_LAYOUTS=1 writes the builder's layouts into resources/program.
TEST(ShippedLayouts, TheProgramFolderShipsTheBuildersLayouts) {
    const QString folder = QStringLiteral(QV_SOURCE_DIR "/resources/program");
    for (const ReportLayout& l : standardLayouts()) {
        if (qEnvironmentVariableIsSet("QV_UPDATE_LAYOUTS")) LayoutFile::save(folder, l);
        ASSERT_TRUE(LayoutFile::exists(folder, l.name)) << l.name.toStdString();
        EXPECT_EQ(LayoutFile::load(folder, l.name), l) << l.name.toStdString();
    }
}


// Every caption a page header prints fits its column on the page (measured at 72
// points to the inch, as the page is laid out).
TEST(ShippedLayouts, EveryColumnCaptionFitsItsColumn) {
    QImage page(1, 1, QImage::Format_RGB32);
    page.setDotsPerMeterX(2835);
    page.setDotsPerMeterY(2835);
    for (const ReportLayout& l : standardLayouts())
        for (const ReportBand& b : l.bands) {
            if (b.kind != BandKind::PageHeader) continue;
            for (const ReportItem& item : b.items) {
                if (item.kind != ItemKind::Text || item.text.isEmpty()) continue;
                const double needed = QFontMetricsF(item.font.toQFont(), &page).horizontalAdvance(item.text);
                EXPECT_LE(needed, item.rect.width())
                    << l.name.toStdString() << ": \"" << item.text.toStdString() << "\"";
            }
        }
}
