// The layouts of the standard definitions as the program folder ships them.
#include "platform/report/layoutfile.h"
#include "reports/stdlayouts.h"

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

