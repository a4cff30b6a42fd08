// The Configuration bars and the maintenance bars of Utilities open the real
// screens and programs: the configuration form on its page, the vocabulary, the
// reindex with its closing message.
#include "menufixture.h"

#include <QDialog>
#include <QTabWidget>

using namespace qv;

namespace {
using ConfigBars = test::MenuFixture;
}

TEST_F(ConfigBars, ConfigurationAndMaintenanceBarsRunTheirScreens) {
    rights(true, false, true, true);
    buildRealMenu();
    using namespace popup;
    for (int n : {1, 3, 4, 5, 6}) EXPECT_TRUE(bars().isEnabled(Configuration, n)) << n;
    EXPECT_TRUE(bars().isEnabled(Utilities, 9));
    EXPECT_TRUE(bars().isEnabled(Utilities, 16));

    for (int n : {3, 4, 5, 6}) {
        ui.expectDialog([n](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuration"));
            EXPECT_EQ(d.findChild<QTabWidget*>(QStringLiteral("pgfConfig"))->currentIndex(), n - 3);
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(bars().choose(Configuration, n));
        ui.verify();
    }
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Screen Vocabulary"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(bars().choose(Configuration, 1));
    ui.expect(QStringLiteral("The reindexing procedure is now complete"));
    EXPECT_TRUE(bars().choose(Utilities, 9));
    ui.verify();
}
