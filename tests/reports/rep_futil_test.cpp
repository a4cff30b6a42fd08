// The Report Utility as Utilities > Edit Report File opens it: code entry on the
// layout name, deletion of any row, and no other table touched.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/report/layoutfile.h"
#include "platform/ui/grid.h"
#include "reports/rep_futil.h"
#include "screens/confirm_new.h"
#include "support/scriptedui.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Works the report catalogue screen through its buttons, keys and grid headers and checks
// main.reports afterwards. open() puts the shared alias in title order on its first row before
// building the form, because the form shows whatever row is current. Tests compare row counts, and
// where the data tables matter they take a fingerprint before and after. TearDown verifies the
// scripted messages, so an expected message that never came fails the test.
struct ReportUtility : ::testing::Test {
    test::ScriptedUi ui;
    test::ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);

    void SetUp() override { opendata(*s); }

    void TearDown() override { ui.verify(); }

    // As the menu entry opens it: the catalogue by title, at its first row.
    std::unique_ptr<ReportsScrn> open() {
        Alias& reports = s->openAlias(QStringLiteral("reports"));
        reports.setOrder(1);
        reports.goTop();
        auto f = std::make_unique<ReportsScrn>(*s);
        f->show();
        return f;
    }
    int count(const QString& where = QStringLiteral("1")) {
        return s->db().scalar(QStringLiteral("SELECT COUNT(*) FROM main.reports WHERE %1").arg(where)).toInt();
    }
    // A fingerprint of every data table: row counts and the sum of row numbers.
    QString dataState() {
        // Names are taken in sorted order so that two fingerprints can be compared as plain text.
        // SQLite's own tables are left out. total() gives 0 for an empty table, where sum() would
        // give null and turn the whole joined value into null.
        QString out;
        QSqlQuery q = s->db().exec(QStringLiteral("SELECT name FROM data.sqlite_master WHERE type = 'table' AND "
                                                  "name NOT LIKE 'sqlite%' ORDER BY name"));
        QStringList tables;
        while (q.next()) tables << q.value(0).toString();
        for (const QString& t : tables)
            out += t + QLatin1Char('=') +
                   s->db().scalar(QStringLiteral("SELECT COUNT(*) || '/' || total(rowid) FROM data.\"%1\"").arg(t))
                       .toString() + QLatin1Char(' ');
        return out;
    }
    // Return confirms the code and Esc gives it up, so the key is left to the caller; it goes to
    // the code box because that is where the entry is handled.
    static void type(AdmForm& f, const QString& text, Qt::Key key) {
        f.codeBox()->setText(text);
        QTest::keyClick(f.codeBox(), key);
    }
};

// The code box shows the layout name and the second field the title, both from the current row of
// the alias.
TEST_F(ReportUtility, TheScreenIsBoundToTheLayoutName) {
    auto f = open();
    EXPECT_EQ(f->objectName(), QStringLiteral("Reportsscrn"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Report Utility"));
    EXPECT_EQ(f->codeBox()->text(), s->alias("reports").text("rep_file"));
    EXPECT_EQ(f->findChild<QLineEdit*>("Text2")->text(), s->alias("reports").text("rep_name"));
    EXPECT_EQ(f->findChild<QCheckBox*>("chkInUse")->text(), QStringLiteral("User Defined"));
    EXPECT_FALSE(f->nextButton()->isVisible());
    QAbstractItemModel* m = f->summaryGrid()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Code"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
    // "Code" orders by the layout name
    f->summaryGrid()->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(s->alias("reports").text("rep_file"), QStringLiteral("ACTLIST"));
    // A header click reorders the alias and moves to its first row, so the current record can be
    // read straight after it.
    f->summaryGrid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(s->alias("reports").text("rep_name"), QStringLiteral("Activity List"));
}

TEST_F(ReportUtility, ACodeInUseIsRefusedAndBlankedAndANewOneIsStoredInUpperCase) {
    const QString before = dataState();
    const int rows = count();
    auto f = open();
    // Both spellings must be refused, since names are stored in upper case and tsproj would end up
    // as TSPROJ.
    for (const QString& typed : {QStringLiteral("TSPROJ"), QStringLiteral("tsproj")}) {
        f->newButton()->click();
        ui.expect(QStringLiteral("This report code is already in use\nPlease enter a different code"), Button::Ok,
                  QStringLiteral("Quorvella Error Message"), Icon::Stop);
        type(*f, typed, Qt::Key_Return);
        ui.verify();
        EXPECT_EQ(f->codeBox()->text(), QString());
        // The box stays open after the refusal so another code can be typed; the new row is still
        // pending until it is confirmed or cancelled.
        EXPECT_TRUE(f->codeBox()->isEnabled());
        f->confirm()->cancel()->click();   // the cross on the empty code drops the row
    }
    f->newButton()->click();
    type(*f, QStringLiteral("mine"), Qt::Key_Return);
    EXPECT_FALSE(f->codeBox()->isEnabled());
    EXPECT_EQ(count("rep_file = 'MINE'"), 1);
    // One row more than at the start: besides MINE, neither refused attempt may have left a row
    // behind.
    EXPECT_EQ(count(), rows + 1);
    EXPECT_EQ(dataState(), before);
}

// New adds a row before its code is known, so every way out without a code has to remove it. The
// form goes out of scope before the count, so its closing is covered too.
TEST_F(ReportUtility, EscOnAnEmptyCodeAndExitAfterNewLeaveNoRow) {
    const int rows = count();
    {
        auto f = open();
        f->newButton()->click();
        QTest::keyClick(f->codeBox(), Qt::Key_Escape);
        EXPECT_FALSE(f->codeBox()->isEnabled());
        f->newButton()->click();
        f->okButton()->click();
    }
    EXPECT_EQ(count(), rows);
}

TEST_F(ReportUtility, DeleteAsksAndRemovesAStandardRowLeavingItsLayoutFiles) {
    const QString before = dataState();
    // The layout is saved first so that the check after the deletion has files to find.
    LayoutFile::save(folder.path(), LayoutBuilder(QStringLiteral("ACTLIST")).build());
    auto f = open();   // first by title: Activity List
    ASSERT_EQ(s->alias("reports").text("rep_file"), QStringLiteral("ACTLIST"));
    const QString question = QStringLiteral("Please confirm that you wish to delete:\nReport     : ACTLIST");
    // Answering No must leave the row where it is; the same question answered Yes then removes it.
    ui.expect(question, Button::No, QStringLiteral("Quorvella"), Icon::Question, Button::No);
    f->deleteButton()->click();
    EXPECT_EQ(count("rep_file = 'ACTLIST'"), 1);
    ui.expect(question, Button::Yes, QStringLiteral("Quorvella"), Icon::Question, Button::No);
    f->deleteButton()->click();
    EXPECT_EQ(count("rep_file = 'ACTLIST'"), 0);
    // Deleting takes away the catalogue row only; the layout files stay in the program folder.
    EXPECT_TRUE(LayoutFile::exists(folder.path(), QStringLiteral("ACTLIST")));
    EXPECT_EQ(dataState(), before);
}

} // namespace
