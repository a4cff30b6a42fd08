// The export wizard: its stages, the folder test, the formats and the messages of an export.
#include "exchange/copydata.h"
#include "exchange/export.h"
#include "exportfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

namespace qv::test {
namespace {
using namespace qv::exchange;

// Drives a real frmExport over the fixture's session with mouse and key events. Being a member of
// the derived struct, form is destroyed before the base's session and ui, on which it works.
struct Wizard : ExportFixture {
    std::unique_ptr<frmExport> form;
    int mpxOpened = 0;
    bool mpxThere = true;

    // Shows a fresh wizard and waits until its window is active, because the focus and key events
    // of the tests depend on that. A failed wait ends this function but not the test that called
    // it.
    void open() {
        form = std::make_unique<frmExport>(*s, [this] {
            ++mpxOpened;
            return mpxThere;
        });
        // The unique_ptr owns the form, so closing must leave the object alive: tests still call
        // isVisible on it after the export has closed it.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    template <typename W>
    W* child(const char* name) {
        W* w = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // A click on the box or circle of a check box or option button (its middle may lie past its caption).
    static void tick(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }
    // The button is looked up inside opgExportNeeds because opgTimesheetType has a radio button
    // named Option2 as well. The wizard has to be at stage 1, where this box is shown.
    void chooseGroup(int group) {
        tick(child<QGroupBox>("opgExportNeeds")->findChild<QRadioButton*>(QStringLiteral("Option%1").arg(group)));
    }
    // Replaces the content of a line edit or combo box. Selecting the old text makes the first key
    // overwrite it; an empty text sends no keys, so Delete has to clear the selection instead.
    void type(const char* box, const QString& text) {
        QWidget* w = child<QWidget>(box);
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
        if (auto* c = qobject_cast<QComboBox*>(w)) c->lineEdit()->selectAll();
        if (text.isEmpty()) QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, text);
    }
    // Stage 4 reached with the group, the format and the folder given.
    void upTo4(int group, const QString& format, const QString& folder) {
        chooseGroup(group);
        click("cmdNext");
        // Groups 1 to 3 pass through stage 2 and need one more Next; groups 4 to 6 go from 1
        // straight to 3.
        if (groupHasSheets(group)) click("cmdNext");
        type("cmbFormat", format);
        click("cmdNext");
        type("txtDataPath", folder);
        // Next is not pressed here, so the caller can queue the expected messages before the click
        // that starts the export.
        ASSERT_EQ(s->nStage, 4);
    }
    QStringList shown() {
        // The names come out in the order of this fixed list, so expected lists must be written in
        // the same order. isVisible is also false for a control whose parent is hidden.
        QStringList l;
        for (const char* n : {"opgExportNeeds", "opgTimesheetType", "chkDeleteData", "txtFromDate", "txtToDate",
                              "cmbFormat", "txtDataPath", "cmdPath"})
            if (child<QWidget>(n)->isVisible()) l << QLatin1String(n);
        return l;
    }
};

TEST_F(Wizard, OpensOnTheDefaultsAtStageOne) {
    s->nStage = 3;
    open();
    EXPECT_EQ(form->windowTitle(), "Export Wizard");
    EXPECT_EQ(s->nStage, 1);
    EXPECT_EQ(child<QLabel>("lblHeading")->text(), "Stage 1 - Choose what to export");
    EXPECT_EQ(child<QTextEdit>("edtDescription")->toPlainText(), "Choose the Quorvella tables that you wish to export. ");
    EXPECT_EQ(child<QPushButton>("cmdNext")->text().remove('&'), "Next");
    EXPECT_EQ(shown(), QStringList{"opgExportNeeds"});
    const ExportChoices c = form->choices();
    EXPECT_EQ(c.group, 1);
    EXPECT_EQ(c.status, 1);
    EXPECT_FALSE(c.deletion);
    // The two defaults are not put in order: the first date here lies after the last one. Tests
    // that need a range therefore type at least the first date.
    EXPECT_EQ(c.first, QDate(2026, 1, 2));   // config.cfg_first
    EXPECT_EQ(c.last, QDate(2025, 3, 20));   // today
    EXPECT_EQ(child<QComboBox>("cmbFormat")->currentText(), "DBF - Current Layout");
    EXPECT_EQ(child<QComboBox>("cmbFormat")->count(), 8);
    EXPECT_EQ(child<QLineEdit>("txtDataPath")->text(), "ARCHIVE/");
    QStringList captions;
    for (auto* r : child<QGroupBox>("opgExportNeeds")->findChildren<QRadioButton*>()) captions << r->text();
    EXPECT_EQ(captions, (QStringList{"All", "Timesheet Data", "Expense Sheets", "Client / Project / Activity Data",
                                     "Staff Data", "Access Log"}));
}

TEST_F(Wizard, NextAndBackLeadByDataGroupAndStage) {
    // A row holds the groups that share one outcome. For example, groups 4 to 6 at stage 3 go Back
    // to 1, since they have no stage 2, while groups 1 to 3 go Back to 2.
    struct Case {
        QList<int> groups;
        int stage;
        const char* button;
        int to;
    } cases[] = {
        {{1, 2, 3}, 1, "cmdNext", 2}, {{4, 5, 6}, 1, "cmdNext", 3}, {{1, 2, 3, 4, 5, 6}, 2, "cmdNext", 3},
        {{1, 2, 3, 4, 5, 6}, 3, "cmdNext", 4}, {{1, 2, 3, 4, 5, 6}, 1, "cmdBack", 1}, {{1, 2, 3}, 2, "cmdBack", 1},
        {{1, 2, 3}, 3, "cmdBack", 2}, {{4, 5, 6}, 3, "cmdBack", 1}, {{1, 2, 3, 4, 5, 6}, 4, "cmdBack", 3},
    };
    // Indexed by nStage, with an empty entry for 0. The headings below count differently: nStage 2
    // is headed Stage 1A and nStage 4 is headed Stage 3.
    const QStringList controls[] = {{},
                                    {"opgExportNeeds"},
                                    {"opgTimesheetType", "chkDeleteData", "txtFromDate", "txtToDate"},
                                    {"cmbFormat"},
                                    {"txtDataPath", "cmdPath"}};
    const char* headings[] = {"", "Stage 1 - Choose what to export", "Stage 1A- Choose the timesheet export options",
                              "Stage 2 - Choose the format for the export", "Stage 3 - Choose the folder to receive the data"};
    open();
    for (const Case& c : cases)
        for (int g : c.groups) {
            SCOPED_TRACE(QStringLiteral("group %1 stage %2 %3").arg(g).arg(c.stage).arg(c.button).toStdString());
            // The groups can be clicked at stage 1 only, so each case goes there first and then
            // sets the stage to be tested. stage1 redraws the form for whatever nStage holds, not
            // just for stage 1.
            s->nStage = 1;
            form->stage1();
            chooseGroup(g);
            s->nStage = c.stage;
            form->stage1();
            click(c.button);
            EXPECT_EQ(s->nStage, c.to);
            EXPECT_EQ(shown(), controls[c.to]);
            EXPECT_EQ(child<QLabel>("lblHeading")->text(), headings[c.to]);
            EXPECT_EQ(child<QPushButton>("cmdNext")->text().remove('&'), c.to == 4 ? "Export" : "Next");
        }
    s->nStage = 3;
    form->stage1();
    EXPECT_EQ(child<QTextEdit>("edtDescription")->toPlainText(),
              "Choose the format for the exported data. By default the data is exported as DBF tables in the current "
              "layout. Choices include Excel and Lotus spreadsheets, which are ideal for some forms of analysis.  Otherwise "
              "you may choose ASCII text which will import into most planning and scheduling packages.");
}

TEST_F(Wizard, GroupsWithoutSheetsCopyWholeAndDeleteNothingWhateverTheBoxShowed) {
    open();
    chooseGroup(1);
    click("cmdNext");
    // The box is ticked while group 1 is chosen; then Back leads to stage 1, and group 4 skips the
    // stage that shows the box. The tick is still set during the export, and the row counts at the
    // end prove that it is ignored.
    tick(child<QCheckBox>("chkDeleteData"));
    click("cmdBack");
    upTo4(4, "Text - Comma Delimited", out.path());
    // Messages are queued before the click that raises them, because the export runs within that
    // click.
    ui.expect("The data export is complete", Button::Ok, QStringLiteral("Quorvella"), Icon::Information);
    click("cmdNext");
    EXPECT_FALSE(form->isVisible());
    for (const char* f : {"client.txt", "project.txt", "proj_sec.txt", "activity.txt", "actstaff.txt"})
        EXPECT_TRUE(QFile::exists(outPath(QLatin1String(f)))) << f;
    EXPECT_FALSE(QFile::exists(outPath("time_sec.txt")));
    EXPECT_EQ(fileRows(convert::Format::Delimited, outPath("project.txt"), "project").size(), 3);
    EXPECT_EQ(count("data.time_sec"), 7);
    EXPECT_EQ(count("data.project"), 3);
}

TEST_F(Wizard, ADeletionAsksAboutUnusedProjectsEvenWhenTheRangeHeldNoLine) {
    open();
    chooseGroup(2);
    click("cmdNext");
    tick(child<QCheckBox>("chkDeleteData"));
    // No seeded sheet falls in 2024, so time_sec.wrk is written without rows, yet the question
    // about unused projects is still asked.
    type("txtFromDate", "01/01/24");
    type("txtToDate", "31/12/24");
    click("cmdNext");
    type("cmbFormat", "Lotus 1-2-3");
    click("cmdNext");
    type("txtDataPath", out.path());
    ui.expect("Please confirm that you wish to delete unused projects and clients", Button::No,
              QStringLiteral("Quorvella Confirmation"), Icon::Question, Button::No);
    ui.expect("The data export is complete");
    click("cmdNext");
    EXPECT_EQ(fileRows(convert::Format::Lotus, outPath("time_sec.wrk"), "time_sec").size(), 0);
    EXPECT_FALSE(hasPairLists(*s));
    EXPECT_EQ(count("data.time_sec"), 7);
}

TEST_F(Wizard, AQuarterWithDeletionPurgesOnYesAndTheFilesHoldWhatLeft) {
    open();
    chooseGroup(1);
    click("cmdNext");
    tick(child<QCheckBox>("chkDeleteData"));
    // Option2 takes the authorised sheets, judged by the header's status and not the line's own.
    // E1's sheet of 2 March and E2's of 9 March qualify, giving A1 to A3 and C1; B1 is marked C
    // itself but stays, because its header is open.
    tick(child<QGroupBox>("opgTimesheetType")->findChild<QRadioButton*>("Option2"));
    type("txtFromDate", "01/01/25");
    type("txtToDate", "31/03/25");
    click("cmdNext");
    type("cmbFormat", "Microsoft Excel 5.0");
    click("cmdNext");
    type("txtDataPath", out.path());
    ui.expect("Please confirm that you wish to delete unused projects and clients", Button::Yes);
    ui.expect("The data export is complete");
    click("cmdNext");
    EXPECT_EQ(fileLabels(convert::Format::Excel, outPath("time_sec.xls"), "time_sec"), (QSet<QString>{"A1", "A2", "A3", "C1"}));
    EXPECT_EQ(liveLabels("time_sec"), (QSet<QString>{"B1", "B2", "D1"}));
    // Y1 lies within the quarter, on 31 March, but its header is not authorised, so it stays while
    // X1 goes.
    EXPECT_EQ(liveLabels("expn_sec"), QSet<QString>{"Y1"});
    // BETA/P1 no line uses any more; ACME/P1 D1 still does
    EXPECT_EQ(count("data.project", "clt_code = 'BETA'"), 0);
    EXPECT_EQ(count("data.project", "clt_code = 'ACME'"), 2);
    EXPECT_EQ(fileRows(convert::Format::Excel, outPath("department.xls"), "departmt").size(), count("data.departmt"));
}

TEST_F(Wizard, ARefusedDeletionIsSaidBeforeTheClosingMessage) {
    // A second connection to the same folder plays another user. It stays in scope for the whole
    // test, so its lock on the header of D1 is held while the export runs.
    Database other;
    other.openProgram(folder.path());
    other.attachData(folder.dataPath());
    const qint64 h = recnoOf("time_pri", "emp_code = 'E2' AND tim_wedate = '2025-03-16'");
    ASSERT_TRUE(other.tryLock(QStringLiteral("time_pri:%1").arg(h), 0));
    open();
    chooseGroup(2);
    click("cmdNext");
    tick(child<QCheckBox>("chkDeleteData"));
    // Only the first date is typed; the last stays at the fixture's today, 20 March 2025. The
    // range then covers the four timesheets, so one locked header must keep all seven lines live.
    type("txtFromDate", "01/03/25");
    click("cmdNext");
    type("cmbFormat", "DBF - Older Layout");
    click("cmdNext");
    type("txtDataPath", out.path());
    // Three messages follow in order: the handler's box for error 109, the notice that nothing was
    // deleted and the closing one. The box is answered with Retry once and is not expected a
    // second time.
    expectError(109,
                QStringLiteral("A sheet of TIME_PRI is open in another session (header record %1); nothing was deleted "
                               "from the live database")
                    .arg(h),
                "Delete exported rows", Button::Retry);
    ui.expect("Nothing was deleted from the live database.");
    ui.expect("The data export is complete");
    click("cmdNext");
    EXPECT_EQ(count("data.time_sec"), 7);
    EXPECT_EQ(fileRows(convert::Format::DbfOlder, outPath("time_sec.dbf"), "time_sec").size(), 7);
}

TEST_F(Wizard, TheFolderTestStopsEveryFormatAtStageFour) {
    QFile file(outPath("a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QDir(folder.path()).mkdir("EXPORTS");
    const QString cwd = QDir::currentPath();
    struct Case {
        QString text;
        bool valid;
    } cases[] = {
        {"", false},
        {"   ", false},
        {outPath("missing"), false},
        {outPath("a-file"), false},
        {"EXPORTS", true},                   // relative: from the program folder
        {"  " + out.path() + "/  ", true},   // trimmed, with its separator
    };
    // One format of each kind, file, MPX and Vandry, shows that the folder is tested before any of
    // them starts, even for Vandry, which writes to the data folder instead.
    for (const QString& format : {QStringLiteral("Text - Fixed Length"), QStringLiteral("MS Project MPX Format"),
                                 QStringLiteral("Vandry Document Management")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((format + " [" + c.text + "]").toStdString());
            open();
            upTo4(6, format, c.text);
            if (c.valid)
                ui.expect("The data export is complete");
            else
                ui.expect("Invalid path for data export", Button::Ok, QStringLiteral("Export Error"));
            // The counter runs on over the cases, so the difference is what this click added: 1
            // for MPX with a valid folder, otherwise 0.
            const int mpx = mpxOpened;
            click("cmdNext");
            ui.verify();
            EXPECT_EQ(form->isVisible(), !c.valid);
            if (!c.valid) {
                EXPECT_EQ(s->nStage, 4);
                EXPECT_EQ(child<QLineEdit>("txtDataPath")->text().trimmed(), c.text.trimmed());
            }
            EXPECT_EQ(mpxOpened - mpx, c.valid && format.startsWith("MS") ? 1 : 0);
            form.reset();
        }
    }
    EXPECT_EQ(QDir::currentPath(), cwd);   // the test never changes the current folder
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath("EXPORTS/logfile.txt")));
}

TEST_F(Wizard, MpxAndVandryExportNothingElse) {
    // the MPX form not there: said, and the wizard stays at stage 4
    mpxThere = false;
    open();
    upTo4(1, "MS Project MPX Format", out.path());
    ui.expect("The MPX export is not yet available", Button::Ok, QStringLiteral("Export Error"));
    click("cmdNext");
    EXPECT_EQ(s->nStage, 4);
    EXPECT_TRUE(form->isVisible());
    // Vandry: vdy_acts in the data folder whatever folder was chosen, nothing deleted
    form.reset();
    open();
    chooseGroup(1);
    click("cmdNext");
    tick(child<QCheckBox>("chkDeleteData"));
    click("cmdNext");
    type("cmbFormat", "Vandry Document Management");
    click("cmdNext");
    type("txtDataPath", out.path());
    // Just one message is queued although the deletion box was ticked: this format asks no
    // question about unused projects.
    ui.expect("The data export is complete");
    click("cmdNext");
    EXPECT_TRUE(ui.waits.contains("Exporting Timesheet Data to Vandry ...."));
    EXPECT_TRUE(QFile::exists(QDir(folder.dataPath()).filePath("vdy_acts.dbf")));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(count("data.time_sec"), 7);
}

TEST_F(Wizard, ATypedUnknownFormatWritesFixedLengthText) {
    open();
    upTo4(5, "Quattro Pro", out.path());
    ui.expect("The data export is complete");
    click("cmdNext");
    QFile f(outPath("employee.txt"));
    // A fixed-length line is as long as the widths of its carried fields together, with no
    // separators, so a match shows that the unknown name fell back to this format.
    int width = 0;
    for (const FieldDef& d : convert::carriedFields(convert::Format::Fixed, s->db().tableDef("employee").fields))
        width += d.width;
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray first = f.readLine();
    while (first.endsWith('\n') || first.endsWith('\r')) first.chop(1);
    EXPECT_EQ(first.size(), width);
    EXPECT_TRUE(QFile::exists(outPath("job.txt")));
}

TEST_F(Wizard, PathPutsTheChosenFolderIntoTheBox) {
    open();
    upTo4(6, "Lotus 1-2-3", "somewhere");
    ui.expectDir(out.path());
    click("cmdPath");
    EXPECT_EQ(child<QLineEdit>("txtDataPath")->text(), out.path());
    EXPECT_TRUE(child<QLineEdit>("txtDataPath")->hasFocus());
    // An empty answer from the folder dialog empties the box; the earlier choice is not kept.
    ui.expectDir(QString());
    click("cmdPath");
    EXPECT_EQ(child<QLineEdit>("txtDataPath")->text(), QString());
    EXPECT_TRUE(ui.dialogPrompts.contains("Choose path for exported data"));
    // Cancel closes without exporting
    click("cmdCancel");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList());
}

} // namespace
} // namespace qv::test
