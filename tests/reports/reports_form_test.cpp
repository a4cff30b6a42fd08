// The reporting form as File > Print Reports and Utilities > Report Templates open
// it, with a fake engine that records what it is handed.
#include "platform/report/layoutfile.h"
#include "reportfixture.h"
#include "reports/reports.h"
#include "screens/finder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace qv;

namespace {

// What the engine would have seen at the moment of the call, held as copies because the session
// and rep_list change afterwards.
struct EngineCall {
    QString device, report, scale, from, to;
    QStringList codes;
};

struct ReportingForm : test::ReportFixture {
    QList<EngineCall> runs;

    void SetUp() override {
        ReportFixture::SetUp();
        // ACME has two projects and BETA one, so a look-up narrowed to ACME can be told from an
        // open one by its row count.
        sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('ACME', 'Acme Ltd'), ('BETA', 'Beta plc')");
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES ('ACME', 'P1', 'Roof', 'A'), "
            "('ACME', 'P2', 'Walls', 'A'), ('BETA', 'P9', 'Beta nine', 'A')");
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref) VALUES "
            "('ACME', 'P1', 'DES', 'Design', 1)");
    }
    std::unique_ptr<Reporting> open(const QString& mode = QStringLiteral("File")) {
        // the criteria as the menu entry sets them
        s->mRepName.clear();
        s->mdayscale = QStringLiteral("Weekly");
        s->mFromDate = s->mToDate = QDate();
        auto f = std::make_unique<Reporting>(*s, mode);
        // Replaces the real engine, so the Print and Preview buttons only add an entry to runs and
        // no layout or printer is involved.
        f->setEngine([this](Session& ss, const QString& device) {
            EngineCall r{device, ss.mRepName, ss.mdayscale, ss.mFromDate.toString(Qt::ISODate), ss.mToDate.toString(Qt::ISODate), {}};
            Alias& l = ss.alias("rep_list");
            for (const char* fld : {"dep_code", "clt_code", "prj_code", "act_code", "sub_act", "emp_code", "proj_mgr", "line_mgr"})
                r.codes << l.text(QString::fromLatin1(fld));
            runs << r;
        });
        f->show();
        f->activateWindow();
        // Keyboard focus works only in an active window, and many checks here depend on a box
        // gaining or losing it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }
    // Looks the title up in the list as shown, because the row numbers depend on the catalogue. A
    // missing title fails the test and returns -1.
    int rowOf(Reporting& f, const QString& title) {
        for (int i = 0; i < f.reportList()->count(); ++i)
            if (f.reportList()->item(i)->text() == title) return i;
        ADD_FAILURE() << title.toStdString();
        return -1;
    }
    static QPushButton* button(QWidget& f, const char* name) { return f.findChild<QPushButton*>(name); }
    // Selecting all first makes the keys replace the old text. The focus stays in the box, so a
    // test that wants the checks made on leaving it must move the focus itself.
    void type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

} // namespace

TEST_F(ReportingForm, LayoutButtonsShowInUtilityAndMenuModesOnly) {
    // An empty mode is the third case: the form then reports its mode as Menu and shows the layout
    // buttons as Utility does.
    for (const char* mode : {"File", "Utility", ""}) {
        auto f = open(QString::fromLatin1(mode));
        EXPECT_EQ(f->mode(), *mode ? QString::fromLatin1(mode) : QStringLiteral("Menu"));
        for (const char* b : {"cmdPrint", "cmdPreview", "cmdClear", "cmdHelp", "cmdExit"}) EXPECT_TRUE(button(*f, b)->isVisible());
        for (const char* b : {"cmdCreate", "cmdModify", "cmdDelete", "cmdStandard"})
            EXPECT_EQ(button(*f, b)->isVisible(), QLatin1String(mode) != QLatin1String("File")) << mode << b;
        EXPECT_EQ(button(*f, "cmdStandard")->statusTip(), QStringLiteral("Modify standard timesheet"));
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Reporting"));
        EXPECT_EQ(f->reportList()->currentRow(), 0);   // the first row chosen
        EXPECT_EQ(s->mRepName, f->reportList()->item(0)->text());
    }
}

TEST_F(ReportingForm, PrintAndPreviewNeedARangeOnlyWhereTheReportSaysSo) {
    auto f = open();
    for (const char* device : {"Print", "Preview"})
        for (const char* title : {"Time Summary by Project", "Client List"}) {
            // Emptied on each pass, so the size afterwards tells whether this click reached the
            // engine: 0 when the date message stopped it, 1 otherwise.
            runs.clear();
            f->choose(rowOf(*f, title));
            const bool needs = QLatin1String(title) == QLatin1String("Time Summary by Project");
            if (needs)
                ui.expect(QStringLiteral("You must select a date range "), Button::Ok, QStringLiteral("Quorvella Message"), Icon::Stop);
            button(*f, QLatin1String(device) == QLatin1String("Print") ? "cmdPrint" : "cmdPreview")->click();
            ui.verify();
            ASSERT_EQ(runs.size(), needs ? 0 : 1) << device << title;
            if (!needs) {
                EXPECT_EQ(runs[0].device, QString::fromLatin1(device));
                EXPECT_EQ(runs[0].report, QString::fromLatin1(title));
            }
        }
    // with a date the time report runs
    runs.clear();
    f->choose(rowOf(*f, "Time Summary by Project"));
    type(f->fromBox(), "01/02/2026");
    // From alone is enough of a range. click() does not move the focus, so the date must reach the
    // engine while its box is still being edited; 01/02/2026 is read as 1 February.
    button(*f, "cmdPrint")->click();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].from, QStringLiteral("2026-02-01"));
}

TEST_F(ReportingForm, ToBeforeFromIsRefused) {
    auto f = open();
    type(f->toBox(), "01/01/2026");
    f->fromBox()->setFocus();   // From empty: accepted
    EXPECT_TRUE(ui.waits.isEmpty());
    EXPECT_EQ(s->mToDate, QDate(2026, 1, 1));
    // From now lies after the accepted To of 1 January, yet leaving this box raises nothing. The
    // only refusal counted below comes from leaving To with 15 January, which is before 1
    // February.
    type(f->fromBox(), "01/02/2026");
    type(f->toBox(), "15/01/2026");
    f->reportList()->setFocus();
    EXPECT_EQ(ui.waits, QStringList{"Invalid date"});
    // Lets waiting events run, so that the focus has gone back to the refused box before it is
    // checked.
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), f->toBox());
    EXPECT_EQ(s->mToDate, QDate(2026, 1, 1));   // not taken
    // Emptying the box is the way out of a refusal: no second message comes, and the session's To
    // date becomes invalid.
    f->toBox()->setText(QString());
    f->reportList()->setFocus();
    EXPECT_EQ(ui.waits.size(), 1);
    EXPECT_FALSE(s->mToDate.isValid());
}

TEST_F(ReportingForm, TheWeeklyNoticeOnLeavingTheScaleOfATimesheetReport) {
    auto f = open();
    f->choose(rowOf(*f, "Time Summary by Project"));
    f->scaleBox()->setFocus();
    f->scaleBox()->setCurrentIndex(1);
    f->fromBox()->setFocus();   // a time summary: no notice
    f->choose(rowOf(*f, "Timesheet Detail"));
    // Two passes show that the notice comes each time the scale box is left, not just once. It is
    // scripted before the focus moves because leaving the box raises it.
    for (int i = 0; i < 2; ++i) {
        ui.expect(QStringLiteral("You can only select Weekly for this report "), Button::Ok, QStringLiteral("Quorvella Message"),
                  Icon::Stop);
        f->scaleBox()->setFocus();
        f->fromBox()->setFocus();
        ui.verify();
    }
    type(f->fromBox(), "01/02/2026");
    button(*f, "cmdPrint")->click();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].scale, QStringLiteral("Monthly"));   // the scale chosen stays
}

TEST_F(ReportingForm, ClearFilterAndTheLookUps) {
    auto f = open();
    const QStringList fields{"dep_code", "clt_code", "prj_code", "act_code", "sub_act", "emp_code", "proj_mgr", "line_mgr"};
    // Each box gets the first two letters of its field name, so sub_act holds SU, proj_mgr PR and
    // line_mgr LI. These three keep their text after Clear, while the other five boxes are
    // emptied.
    for (const QString& fld : fields) type(f->codeBox(fld), fld.left(2).toUpper());
    f->reportList()->setFocus();
    f->scaleBox()->setCurrentIndex(2);
    type(f->fromBox(), "01/02/2026");
    f->reportList()->setFocus();
    button(*f, "cmdClear")->click();
    QStringList shown;
    for (const QString& fld : fields) shown << f->codeBox(fld)->text();
    EXPECT_EQ(shown, (QStringList{"", "", "", "", "SU", "", "PR", "LI"}));
    EXPECT_EQ(s->mdayscale, QStringLiteral("Weekly"));
    EXPECT_EQ(f->scaleBox()->currentText(), QStringLiteral("Weekly"));
    EXPECT_FALSE(s->mFromDate.isValid());

    // a client chosen narrows the projects; the activity fills its own box only
    type(f->codeBox("clt_code"), "ACME");
    f->reportList()->setFocus();
    // The dialog's part is scripted before lookup is called, since lookup opens the finder and
    // returns only when it is closed. P9 belongs to BETA, so two of the three projects are left.
    ui.expectDialog([](QDialog& d) {
        auto& fd = static_cast<Finder&>(d);
        EXPECT_EQ(fd.rowCount(), 2);   // P1 and P2 of ACME
        fd.search("P2");
        d.findChild<QPushButton*>("cmdSelect")->click();
        return d.result();
    });
    f->lookup("prj_code");
    EXPECT_EQ(f->codeBox("prj_code")->text(), QStringLiteral("P2"));
    // P2 has no activity in the seeded data, so the project is changed to P1, whose one activity
    // is DES. sub_act still holds SU from before Clear and must not be touched by the look-up.
    type(f->codeBox("prj_code"), "P1");
    f->reportList()->setFocus();
    ui.expectDialog([](QDialog& d) {
        EXPECT_EQ(static_cast<Finder&>(d).rowCount(), 1);
        static_cast<Finder&>(d).search("DES");
        d.findChild<QPushButton*>("cmdSelect")->click();
        return d.result();
    });
    f->lookup("act_code");
    EXPECT_EQ(f->codeBox("act_code")->text(), QStringLiteral("DES"));
    EXPECT_EQ(f->codeBox("sub_act")->text(), QStringLiteral("SU"));
}

TEST_F(ReportingForm, CodesAreGoneAtTheNextOpeningAndAMissingCatalogueIsMadeEmpty) {
    {
        auto f = open();
        type(f->codeBox("clt_code"), "ACME");
        f->reportList()->setFocus();
        f->close();
    }
    {
        auto f = open();
        EXPECT_EQ(f->codeBox("clt_code")->text(), QString());
        f->close();
    }
    // Both forms are closed by now and the catalogue's alias must have gone with them, so the
    // table can be dropped with nothing open on it.
    EXPECT_FALSE(s->hasAlias("reports"));
    sql("DROP TABLE main.reports");
    auto f = open();
    EXPECT_EQ(f->reportList()->count(), 0);
    EXPECT_TRUE(s->db().tableExists(Role::Program, "reports"));
    // Nothing is selected in the empty list, so no date range is asked for and the click goes
    // straight to the engine.
    button(*f, "cmdPrint")->click();
    ASSERT_EQ(runs.size(), 1);   // the engine says the report could not be found
}

TEST_F(ReportingForm, DeleteFormRemovesUserRowsAndTheirLayouts) {
    sql("INSERT INTO main.reports (rep_name, rep_file, rep_class, main_file, user_def) VALUES "
        "('My report', 'MINE', 'LIST', 'Client', 1), ('Half', 'HALF', 'LIST', 'Client', 1)");
    LayoutFile::save(folder.path(), LayoutBuilder("MINE").build());
    LayoutFile::save(folder.path(), LayoutBuilder("HALF").build());
    // HALF now has only one of its layout's files. Deleting it must still remove the catalogue
    // row, as the last count shows, though the remaining file is left alone.
    QFile::remove(LayoutFile::find(folder.path(), "HALF").texts);
    auto f = open("Utility");
    const int rows = f->reportList()->count();
    f->choose(rowOf(*f, "Client List"));
    ui.expect(QStringLiteral("You may not delete a standard report"), Button::Ok, QStringLiteral("Harnwick"), Icon::Stop);
    button(*f, "cmdDelete")->click();
    ui.verify();
    f->choose(rowOf(*f, "My report"));
    const QString ask = QStringLiteral("Please confirm that you wish to delete report\nMY REPORT");
    // No is answered first, and the row count must not change; the same question answered with Yes
    // then removes one row. The question shows the title in capitals.
    ui.expect(ask, Button::No, QStringLiteral("Harnwick"), Icon::Question, Button::Yes);
    button(*f, "cmdDelete")->click();
    EXPECT_EQ(f->reportList()->count(), rows);
    ui.expect(ask, Button::Yes, QStringLiteral("Harnwick"), Icon::Question, Button::Yes);
    button(*f, "cmdDelete")->click();
    EXPECT_EQ(f->reportList()->count(), rows - 1);
    EXPECT_FALSE(LayoutFile::find(folder.path(), "MINE").complete());
    EXPECT_TRUE(LayoutFile::find(folder.path(), "MINE").layout.isEmpty());
    f->choose(rowOf(*f, "Half"));
    ui.expect(QStringLiteral("Please confirm that you wish to delete report\nHALF"), Button::Yes);
    button(*f, "cmdDelete")->click();
    EXPECT_FALSE(LayoutFile::find(folder.path(), "HALF").layout.isEmpty());   // its one file stays
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM main.reports WHERE user_def = 1").toInt(), 0);
}
