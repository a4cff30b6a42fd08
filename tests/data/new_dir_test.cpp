/*
 * Drives the NewDir form by clicking its widgets, found by object name, and checks what that
 * leaves in the session and in the target folder. The fixture opens the data before it builds the
 * form, and the form and the session share cNewPath and bUseAsDefault. Answers to dialogs and
 * messages are queued in the scripted UI before the click that asks for them.
 */
#include "data/new_dir.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/store/database.h"
#include "support/scriptedui.h"
#include "support/tempfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class NewDirForm : public ::testing::Test {
protected:
    void SetUp() override {
        s = program.session(ui);
        opendata(*s);
        form = std::make_unique<NewDir>(*s);
        form->show();
        path = form->findChild<QLineEdit*>(QStringLiteral("txtNewPath"));
        ASSERT_NE(path, nullptr);
    }
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(QString::fromLatin1(name)); }

    test::ProgramFolderFixture program;
    test::TempFolder target;
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
    // Declared after the session, and that after the UI and the folders, so the form is destroyed
    // first and its session is still there while it closes.
    std::unique_ptr<NewDir> form;
    QLineEdit* path = nullptr;
};

TEST_F(NewDirForm, OpensBlankAndReleasesItsVariablesWhenClosed) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Create Empty Database"));
    EXPECT_FALSE(form->isModal());
    // The path starts as 80 blanks, not as an empty string, so code that reads it has to trim
    // before testing for empty.
    EXPECT_EQ(s->cNewPath, QString(80, QLatin1Char(' ')));
    EXPECT_FALSE(s->bUseAsDefault);
    EXPECT_TRUE(button("cmdCancel")->isDefault());
    form->findChild<QCheckBox*>(QStringLiteral("chkUseAsDefault"))->setChecked(true);
    EXPECT_TRUE(s->bUseAsDefault);
    button("cmdCancel")->click();
    EXPECT_FALSE(form->isVisible());
    // The box set bUseAsDefault to true above, so finding it false once the form is destroyed
    // shows that it was reset and not merely untouched.
    form.reset();
    EXPECT_TRUE(s->cNewPath.isEmpty());
    EXPECT_FALSE(s->bUseAsDefault);
    EXPECT_FALSE(Database::dataFileExists(target.path()));
}

TEST_F(NewDirForm, TheFolderButtonFillsThePathUnlessCancelled) {
    ui.expectDir(target.path());
    button("cmdGetDir")->click();
    EXPECT_EQ(path->text(), target.path());
    EXPECT_EQ(s->cNewPath, target.path());
    // An empty path is how the folder dialog reports a cancel; the path chosen before must survive
    // it.
    ui.expectDir(QString());
    button("cmdGetDir")->click();
    EXPECT_EQ(path->text(), target.path());
    EXPECT_EQ(ui.dialogPrompts.last(), QStringLiteral("Path to new database"));
}

TEST_F(NewDirForm, CreateClosesOnSuccessAndStaysOpenOtherwise) {
    // This subfolder is never made, so the path is refused and the form stays up for another try,
    // which the second half makes on the same form.
    path->setText(target.file(QStringLiteral("absent")));
    ui.expect(QStringLiteral("Your chosen path is invalid.  Please re-enter"));
    button("cmdCreate")->click();
    EXPECT_TRUE(form->isVisible());

    path->setText(target.path());
    ui.expect(QStringLiteral("The database creation is complete"));
    button("cmdCreate")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Database::dataFileExists(target.path()));
}

TEST_F(NewDirForm, HelpAsksForItsTopic) {
    QSignalSpy spy(form.get(), &NewDir::helpRequested);
    button("cmdHelp")->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("Creating an Empty Database"));
}

} // namespace
