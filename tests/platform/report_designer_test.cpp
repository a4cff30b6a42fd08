// The layout designer: its rules on a layout (new or existing, checked
// expressions, items kept in their bands, groups and variables), and the dialog
// placing fields, previewing and asking before unsaved changes are lost.
#include "platform/expr/reportevaluator.h"
#include "platform/report/designer.h"
#include "platform/report/layoutfile.h"
#include "platform/report/rowsource.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Gives each test its own folder and the evaluator that designs check expressions with. A new
// fixture is built per test, so the layout name R can be used again and again without one test
// seeing another's files.
struct Designer : ::testing::Test {
    test::TempFolder dir;
    ExprReportEvaluator checker;
};

// Returns an index into layout().bands, not a band, so it can be passed on to the edit calls and
// used to look at the result.
int detail(LayoutDesign& d) { return d.band(BandKind::Detail); }

} // namespace

TEST_F(Designer, NewLayoutIsWrittenOnlyBySave) {
    LayoutDesign d(dir.path(), "NEWREP", checker, "client");
    EXPECT_TRUE(d.isNew());
    // addField returns the new item's index within its band, or -1 when it refuses; the first item
    // gets 0.
    EXPECT_GE(d.addField(detail(d), "clt_code", {10, 2}), 0);
    EXPECT_TRUE(d.modified());
    // The edit above lives in memory only: looking the name up in the folder still gives an empty
    // layout.
    EXPECT_FALSE(LayoutFile::find(dir.path(), "NEWREP").layout.size());
    d.save();
    EXPECT_FALSE(d.modified());
    EXPECT_TRUE(LayoutFile::exists(dir.path(), "newrep"));

    // No data name is passed this time, so "client" can only come from the saved files. The
    // lower-case name must also find the layout saved as NEWREP.
    LayoutDesign again(dir.path(), "newrep", checker);
    EXPECT_FALSE(again.isNew());
    EXPECT_EQ(again.layout().data, "client");
    ASSERT_EQ(again.layout().band(BandKind::Detail)->items.size(), 1);
    EXPECT_EQ(again.layout().band(BandKind::Detail)->items[0].text, "clt_code");
}

TEST_F(Designer, RefusedExpressionsLeaveTheLayoutAsItWas) {
    LayoutDesign d(dir.path(), "R", checker);
    const int b = detail(d);
    // Two names with no operator between them do not form an expression; the blank one below is
    // refused as well.
    EXPECT_EQ(d.addField(b, "clt code", {0, 0}), -1);
    EXPECT_FALSE(d.lastError().isEmpty());
    EXPECT_EQ(d.addField(b, "  ", {0, 0}), -1);
    const int i = d.addField(b, "clt_code", {0, 0});
    EXPECT_FALSE(d.setExpression(b, i, "'unclosed"));
    EXPECT_FALSE(d.setPrintWhen(b, i, "a b"));
    // An empty condition is accepted, unlike an empty field expression: an item may go without a
    // print condition.
    EXPECT_TRUE(d.setPrintWhen(b, i, ""));
    EXPECT_EQ(d.layout().bands[b].items[i].text, "clt_code");
    EXPECT_FALSE(d.addGroup("x y"));
    EXPECT_TRUE(d.layout().groups.isEmpty());
}

TEST_F(Designer, ItemsStayInsideTheirBandAndOnWholePoints) {
    LayoutDesign d(dir.path(), "R", checker);
    const int b = detail(d);
    d.setBandHeight(b, 30);
    const int i = d.addBox(b, {0, 0});   // 100 x 14
    // The usable width is the page's width less 72 points, so a box 100 points wide can start no
    // further right than width - 100.
    const double width = d.layout().page.sizePoints().width() - 72;
    struct Case {
        QPointF to;
        QPointF expected;
    };
    // The first target is rounded to whole points, 10.4 to 10 and 5.6 to 6. The second is held at
    // the band's top left corner. The third is held at the far edges, where the lowest top is 30 -
    // 14 = 16.
    for (const Case& c : {Case{{10.4, 5.6}, {10, 6}}, Case{{-20, -3}, {0, 0}}, Case{{5000, 100}, {width - 100, 16}}}) {
        d.moveItem(b, i, c.to);
        EXPECT_EQ(d.layout().bands[b].items[i].rect.topLeft(), c.expected) << c.to.x() << "," << c.to.y();
    }
    // A band is never made lower than what it holds.
    d.setBandHeight(b, 5);
    // The last move left the box at 16, so its foot is at 16 + 14 = 30 and the band keeps that
    // height instead of 5.
    EXPECT_DOUBLE_EQ(d.layout().bands[b].height, 30);
}

TEST_F(Designer, GroupsBringTheirBandsAndVariablesFollowThem) {
    LayoutDesign d(dir.path(), "R", checker);
    ASSERT_TRUE(d.addGroup("clt_code"));
    ASSERT_TRUE(d.addGroup("prj_code"));
    // Group numbers count from 0 in the order added, so this total is reset by prj_code.
    EXPECT_TRUE(d.addVariable({"tot", "hours", CalcKind::Sum, ResetAt::Group, 1, {}}));
    EXPECT_FALSE(d.addVariable({"TOT", "hours", CalcKind::Sum, ResetAt::Report, 0, {}}));   // names are caseless
    EXPECT_FALSE(d.addVariable({"bad name", "hours", CalcKind::Sum, ResetAt::Report, 0, {}}));
    // Only groups 0 and 1 exist, so a reset at group 9 has nothing to follow.
    EXPECT_FALSE(d.addVariable({"g9", "hours", CalcKind::Sum, ResetAt::Group, 9, {}}));

    QStringList order;
    for (int b : d.bandOrder())
        order << bandKindName(d.layout().bands[b].kind) + QString::number(d.layout().bands[b].group);
    // Bands outside the groups carry -1. Footers run in the reverse order of the headers, so the
    // inner group closes before the outer one.
    EXPECT_EQ(order, (QStringList{"pageHeader-1", "groupHeader0", "groupHeader1", "detail-1", "groupFooter1",
                                  "groupFooter0", "pageFooter-1"}));

    // Removing the outer group turns prj_code from group 1 into group 0. Its bands and the
    // variable reset by it must be renumbered along with it.
    d.removeGroup(0);
    ASSERT_EQ(d.layout().groups.size(), 1);
    EXPECT_EQ(d.layout().groups[0].expression, "prj_code");
    EXPECT_NE(d.layout().band(BandKind::GroupHeader, 0), nullptr);
    EXPECT_EQ(d.layout().band(BandKind::GroupHeader, 1), nullptr);
    EXPECT_EQ(d.layout().variables[0].group, 0);   // still reset by prj_code
}

TEST_F(Designer, DialogPlacesAFieldAndAsksBeforeLosingChanges) {
    MemoryRowSource rows({"clt_code", "clt_name"}, {{"ACME", "Acme Ltd"}});
    // Yes has to come last: it is the answer that leaves NEW1 on disk, while the rounds before it
    // expect a new layout and the reopening below expects a saved one.
    for (Button answer : {Button::Cancel, Button::No, Button::Yes}) {
        test::ScriptedUi ui;
        int closes = 0;
        ui.expectDialog([&](QDialog& dlg) {
            auto* fields = dlg.findChild<QListWidget*>("lstFields");
            EXPECT_EQ(fields->count(), 2);
            fields->setCurrentRow(1);
            dlg.findChild<QPushButton*>("cmdField")->click();
            auto& d = static_cast<ReportDesigner&>(dlg);
            // The placed field is the first item of the detail band and becomes the selected one,
            // so the expression box below edits it.
            EXPECT_EQ(d.selectedItem(), 0);
            // A refused expression is reported and changes nothing.
            dlg.findChild<QLineEdit*>("txtExpression")->setText("clt name");
            dlg.findChild<QPushButton*>("cmdApply")->click();
            EXPECT_EQ(d.design().layout().band(BandKind::Detail)->items[0].text, "clt_name");
            dlg.findChild<QPushButton*>("cmdPreview")->click();
            dlg.findChild<QPushButton*>("cmdClose")->click();
            ++closes;
            if (answer == Button::Cancel) {
                EXPECT_TRUE(dlg.isVisible());   // Cancel keeps the designer open
                // The question expected before the dialog opened has been answered with Cancel, so
                // the second close needs one of its own.
                ui.expect("Do you want to save changes to the report layout NEW1?", Button::No);
                dlg.findChild<QPushButton*>("cmdClose")->click();
            }
            return dlg.result();
        });
        // The expected text is taken from the checker itself, so the designer has to show the
        // evaluator's own message.
        ui.expect(checker.check("clt name"), Button::Ok);
        ui.expectDialog([](QDialog& preview) {
            EXPECT_EQ(preview.windowTitle(), "NEW1");
            return int(QDialog::Accepted);
        });
        ui.expect("Do you want to save changes to the report layout NEW1?", answer, std::nullopt, Icon::Question);
        designLayout(ui, dir.path(), "NEW1", {"clt_code", "clt_name"}, checker, &rows, "client");
        ui.verify();
        // Shows that the script above ran to its end, once per round.
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(LayoutFile::exists(dir.path(), "NEW1"), answer == Button::Yes);
    }
    // Opened again without changes, it closes without a question.
    test::ScriptedUi ui;
    ui.expectDialog([](QDialog& dlg) {
        dlg.findChild<QPushButton*>("cmdClose")->click();
        return dlg.result();
    });
    designLayout(ui, dir.path(), "new1", {}, checker);
    ui.verify();
}

TEST_F(Designer, PropertiesPlaceSizeAndConditionTheSelectedItem) {
    test::ScriptedUi ui;
    ui.expectDialog([&](QDialog& dlg) {
        auto& d = static_cast<ReportDesigner&>(dlg);
        // The new box lands in the detail band as 100 x 14 points. The values set below end at 4 +
        // 10 = 14, inside that band's 16 points, so none of them is held back.
        dlg.findChild<QPushButton*>("cmdBox")->click();
        auto set = [&](const char* name, double v) { dlg.findChild<QDoubleSpinBox*>(name)->setValue(v); };
        set("spnWidth", 50);
        set("spnHeight", 10);
        set("spnX", 30);
        set("spnY", 4);
        dlg.findChild<QLineEdit*>("txtPrintWhen")->setText("clt_code = 'A'");
        dlg.findChild<QPushButton*>("cmdApply")->click();
        const ReportItem& it = d.design().layout().band(BandKind::Detail)->items[0];
        EXPECT_EQ(it.rect, QRectF(30, 4, 50, 10));
        EXPECT_EQ(it.printWhen, "clt_code = 'A'");
        auto* bandWhen = dlg.findChild<QLineEdit*>("txtBandPrintWhen");
        bandWhen->setText("NOT EMPTY(clt_code)");
        // In Qt setText does not emit editingFinished, so the test emits it as leaving the field
        // would.
        Q_EMIT bandWhen->editingFinished();
        EXPECT_EQ(d.design().layout().band(BandKind::Detail)->printWhen, "NOT EMPTY(clt_code)");
        // A move reported by the canvas follows the same rounding as moveItem: 12.3 becomes 12 and
        // 0.2 becomes 0.
        d.itemMoved(d.currentBand(), 0, {12.3, 0.2});
        EXPECT_EQ(d.design().layout().band(BandKind::Detail)->items[0].rect.topLeft(), QPointF(12, 0));
        ui.expect("Do you want to save changes to the report layout P?", Button::No);
        dlg.findChild<QPushButton*>("cmdClose")->click();
        return dlg.result();
    });
    designLayout(ui, dir.path(), "P", {}, checker);
    ui.verify();
}

TEST_F(Designer, ItemsDroppedOnAnotherBandMoveThere) {
    LayoutDesign d(dir.path(), "R", checker);
    const int detailBand = detail(d);
    const int footer = d.band(BandKind::PageFooter);
    d.addField(detailBand, "a", {0, 0});
    d.addField(detailBand, "b", {0, 0});
    // The result is the item's index in the band it moved to. In the old band "b" slides down to
    // index 0, so indexes held from before the move no longer fit.
    EXPECT_EQ(d.moveItemToBand(detailBand, 0, footer, {25, 3}), 0);
    ASSERT_EQ(d.layout().bands[detailBand].items.size(), 1);
    EXPECT_EQ(d.layout().bands[detailBand].items[0].text, "b");
    EXPECT_EQ(d.layout().bands[footer].items[0].text, "a");
    EXPECT_EQ(d.layout().bands[footer].items[0].rect.topLeft(), QPointF(25, 3));

    // From the canvas: dropped on the page footer's area.
    test::ScriptedUi ui;
    LayoutDesign shown(dir.path(), "S", checker);
    const int b = shown.band(BandKind::Detail);
    shown.addBox(b, {0, 0});
    ReportDesigner dlg(ui, shown, checker);
    // On the canvas each band has a bar of 16 pixels above it and is drawn at 1.5 pixels a point.
    // That puts the detail band at 16 + 30 + 16 = 62 and the page footer at 62 + 24 + 16 = 102.
    const double detailTop = 16 + 20 * 1.5 + 16;   // page header's bar and band, detail's bar (pixels)
    const double footerTop = detailTop + 16 * 1.5 + 16;
    // The drop is given in canvas pixels. Measured from the footer's top it is 30 by 3, which at
    // 1.5 pixels a point gives the position 20, 2.
    dlg.itemDropped(b, 0, {30, footerTop + 3});
    EXPECT_TRUE(shown.layout().bands[b].items.isEmpty());
    ASSERT_EQ(shown.layout().band(BandKind::PageFooter)->items.size(), 1);
    EXPECT_EQ(shown.layout().band(BandKind::PageFooter)->items[0].rect.topLeft(), QPointF(20, 2));
}
