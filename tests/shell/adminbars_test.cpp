// The Administration bars of the client details and the global activities open
// the administration screens, through which codes are made.
#include "menufixture.h"
#include "screens/adm_form.h"
#include "shell/mainmenu.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qv::test {
namespace {

using AdminBars = MenuFixture;

// The dialog scripts are queued before the bar is chosen, because they have to run while the bar's
// dialog is open.
TEST_F(AdminBars, AdministrationBarsOpenTheScreensThatMakeCodes) {
    rights(true, false, true, true);
    buildRealMenu();
    ASSERT_TRUE(bars().isEnabled(popup::Administration, 3));
    ASSERT_TRUE(bars().isEnabled(popup::Administration, 4));

    // Return in the code box enters the new code, and the OK button then leaves the screen. The
    // cast is to a reference, so a dialog of another type throws instead of giving null.
    auto addCode = [](QDialog& d, const char* code) {
        auto& f = dynamic_cast<AdmForm&>(d);
        f.newButton()->click();
        f.codeBox()->setText(QString::fromLatin1(code));
        QTest::keyClick(f.codeBox(), Qt::Key_Return);
        f.okButton()->click();
        return 0;
    };
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "clt_list");
        EXPECT_EQ(d.windowTitle(), "Client Details");
        return addCode(d, "NEWC");
    });
    bars().choose(popup::Administration, 3);
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "act_list");
        EXPECT_EQ(d.windowTitle(), "Global Activities");
        // The staff button must stay hidden when the activities are the global ones.
        EXPECT_FALSE(d.findChild<QPushButton*>("cmdStaff")->isVisible());
        EXPECT_EQ(dynamic_cast<AdmForm&>(d).okButton()->text(), "E&xit");
        return addCode(d, "GX");
    });
    bars().choose(popup::Administration, 4);
    ui.verify();
    // The rows are read from the database after both dialogs have closed. The flags matter as much
    // as the codes: a new client is in use, and an activity made through this bar is global.
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.client WHERE clt_code = 'NEWC' AND clt_in_use = 1").toInt(), 1);
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.activity WHERE act_code = 'GX' AND act_global = 1").toInt(), 1);
}

} // namespace
} // namespace qv::test
