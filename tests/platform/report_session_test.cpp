// Reports over a session: its variables and open aliases reach the layout, and
// the designer offers the table's fields, other aliases', the variables and the
// configuration's, in that order.
#include "platform/report/layoutfile.h"
#include "platform/report/sessionreport.h"
#include "platform/session.h"
#include "support/reportrecorder.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Builds a session with three open aliases. The members' order matters: the session holds a
// reference to ui, so ui must be made before it and destroyed after it.
struct SessionReports : ::testing::Test {
    test::TempFolder dir;
    test::ScriptedUi ui;
    Session s{ui};
    void SetUp() override {
        s.programFolder = dir.path();
        s.db().openProgram(dir.path(), true);
        s.db().createTable(Role::Program, {"config", {{"cfg_name", 'C', 30, 0}}});
        s.db().createTable(Role::Program, {"access", {{"username", 'C', 10, 0}, {"emp_code", 'C', 10, 0}}});
        s.db().createTable(Role::Program, {"employee", {{"emp_code", 'C', 10, 0}, {"emp_lname", 'C', 20, 0}}});
        s.openAlias("config").append({{"cfg_name", "Harper & Lowe"}});
        s.openAlias("employee").append({{"emp_code", "E1"}, {"emp_lname", "Smith"}});
        Alias& access = s.openAlias("access");
        access.append({{"username", "ANN"}, {"emp_code", "E1"}});
        // BOB points to an employee code that has no row, so the relation finds nothing for him.
        access.append({{"username", "BOB"}, {"emp_code", "E9"}});
        // The employee alias needs its order on emp_code before the relation is set, since that is
        // the order the relation searches by.
        s.alias("employee").setOrderFields({"emp_code"});
        access.setRelation(s.alias("employee"), {"emp_code"});
        s.main_user = "ADMIN";
        s.mFromDate = QDate(2026, 3, 2);
    }
};

} // namespace

// One header expression mixes another alias's field with two session variables, and DTOS turns the
// date into 20260302. BOB's missing employee gives an empty name, which leaves no entry in the
// page text, so the list ends with "BOB".
TEST_F(SessionReports, LayoutReadsTheSessionsVariablesAndAliases) {
    const ReportLayout layout =
        LayoutBuilder("loglist", "access")
            .page(QPageSize::A6)
            .band(BandKind::PageHeader, 20).field("config.cfg_name + ' ' + main_user + ' ' + DTOS(mFromDate)", {0, 0, 220, 14})
            .band(BandKind::Detail, 16).field("username", {0, 0, 60, 14}).field("employee.emp_lname", {70, 0, 80, 14})
            .build();
    SessionReport rep(s, layout, s.alias("access"));
    test::ReportRecorder device(layout.page.sizePoints());
    ASSERT_EQ(rep.renderer().paginate(device), 1);
    EXPECT_EQ(rep.renderer().pageText(1), (QStringList{"Harper & Lowe ADMIN 20260302", "ANN", "Smith", "BOB"}));
}

// The table's own fields are offered bare and those of other aliases with the alias in front,
// hence the check that access.username is absent. Only the two ends of the list are compared
// exactly; the variables in between are looked up by name, so adding one to the session does not
// break the test.
TEST_F(SessionReports, DesignerOffersFieldsVariablesAndConfiguration) {
    const QStringList choices = designerChoices(s, "access");
    ASSERT_GE(choices.size(), 6);
    EXPECT_EQ(choices.mid(0, 4), (QStringList{"username", "emp_code", "employee.emp_code", "employee.emp_lname"}));
    EXPECT_TRUE(choices.contains("main_user"));
    EXPECT_TRUE(choices.contains("mFromDate"));
    EXPECT_EQ(choices.last(), "config.cfg_name");
    EXPECT_FALSE(choices.contains("access.username"));
}

// The preview runs over the live alias, so it moves the record pointer and has to put it back. The
// alias is set on its second row first, because a preview that merely returned to the top would
// otherwise pass unnoticed.
TEST_F(SessionReports, DesignerPreviewsTheTableAndLeavesItWhereItStood) {
    Alias& access = s.alias("access");
    access.goTop();
    access.skip(1);
    const qint64 at = access.recno();
    // Both dialogs are queued before designLayout runs. The click on cmdPreview opens the second
    // one while the first handler is still running, so the expectations are used up in the order
    // they were added.
    ui.expectDialog([&](QDialog& dlg) {
        EXPECT_EQ(dlg.findChild<QListWidget*>("lstFields")->count(), designerChoices(s, "access").size());
        dlg.findChild<QPushButton*>("cmdPreview")->click();
        dlg.findChild<QPushButton*>("cmdClose")->click();
        return dlg.result();
    });
    ui.expectDialog([](QDialog& preview) { return preview.result(); });
    designLayout(s, "USERS", "access");
    ui.verify();
    EXPECT_EQ(access.recno(), at);
    // The designer was closed without saving, so previewing alone must write no layout.
    EXPECT_FALSE(LayoutFile::exists(dir.path(), "USERS"));
}

TEST_F(SessionReports, DesignerPreviewLaysOutTheFirstFiveHundredRowsAtMost) {
    // The recursion stops at 598, which together with ANN and BOB makes 600 rows, more than the
    // preview may lay out.
    s.db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 598) "
                "INSERT INTO main.access (username) SELECT 'U' || i FROM n");
    const ReportLayout layout = LayoutBuilder("USERS", "access")
                                    .page(QPageSize::A6)
                                    .band(BandKind::Detail, 20)
                                    .field("username", {0, 0, 100, 14})
                                    .build();
    // The layout is stored under the name that designLayout is given below, so the designer
    // previews this one and its page count can be compared.
    LayoutFile::save(dir.path(), layout);
    // Counts the pages the same layout needs for n rows. The texts differ from the table's, but
    // each row takes one 20 pt band whatever its text, so only the number matters. The page size
    // comes from the layout, which is why a one-pixel image will do as the device.
    auto pagesOf = [&](int n) {
        QList<QVariantList> rows;
        for (int i = 0; i < n; ++i) rows << QVariantList{QStringLiteral("U%1").arg(i)};
        MemoryRowSource source({"username"}, rows);
        ExprReportEvaluator ev;
        ReportRenderer r(layout, source, ev);
        QImage device(1, 1, QImage::Format_RGB32);
        return r.paginate(device);
    };
    // Makes sure the limit shows in the page count; if both numbers were equal, the final check
    // would pass even without a limit.
    ASSERT_LT(pagesOf(DesignerPreviewRows), pagesOf(600));
    QString shown;
    ui.expectDialog([&](QDialog& dlg) {
        dlg.findChild<QPushButton*>("cmdPreview")->click();
        dlg.findChild<QPushButton*>("cmdClose")->click();
        return dlg.result();
    });
    ui.expectDialog([&](QDialog& preview) {
        shown = preview.findChild<QLabel*>("lblPage")->text();
        return preview.result();
    });
    designLayout(s, "USERS", "access");
    ui.verify();
    EXPECT_EQ(shown, QStringLiteral("Page 1 of %1").arg(pagesOf(DesignerPreviewRows)));
}

// The limit counts rows from first(), and a bookmark has to carry that count along with the
// position. After restoring the mark on row 2, exactly one more row may follow; a count left at 3
// would allow none, and one set back to zero would allow too many.
TEST(LimitedRows, StopAtTheLimitAndComeBackToAMark) {
    QList<QVariantList> rows;
    for (int i = 1; i <= 5; ++i) rows << QVariantList{i};
    MemoryRowSource all({"n"}, rows);
    LimitedRowSource three(all, 3);
    QList<int> seen;
    for (bool ok = three.first(); ok; ok = three.next()) seen << three.value("n").toInt();
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    three.first();
    three.next();
    const QVariant mark = three.bookmark();
    three.next();
    EXPECT_FALSE(three.next());
    three.restore(mark);
    EXPECT_EQ(three.value("n").toInt(), 2);
    EXPECT_TRUE(three.next());
    EXPECT_FALSE(three.next());
    // With a limit of 0 even first() must fail, although the source below has rows.
    LimitedRowSource none(all, 0);
    EXPECT_FALSE(none.first());
}
