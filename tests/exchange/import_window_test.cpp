// The definitions window, the wizard and the fields dialog as a user works them.
#include "exchange/fields.h"
#include "exchange/imp_wiz.h"
#include "exchange/import.h"
#include "exchange/importfixture.h"
#include "platform/ui/grid.h"
#include "platform/ui/mainwindow.h"
#include "shell/screenopeners.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace qv::test {
namespace {

using ImportWindow = ImportFixture;

// Finds a child button by its object name. A name that matches nothing records a failure and
// returns null, and callers click the result at once, so the object names in the forms must stay
// in step with these strings.
QPushButton* pushButton(QWidget& w, const char* name) {
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_TRUE(b) << name;
    return b;
}

// Gives the position of a table in the wizard's list, or -1 when it is not there. The caller uses
// it as a grid row, which holds only while the grid shows the tables in the order of tables().
int rowOf(ImportWizard& w, const QString& table) {
    const QList<ImportListRow> rows = w.tables();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].table == table) return i;
    return -1;
}

TEST_F(ImportWindow, AnAdministratorMakesEditsAndDeletesADefinition) {
    ScreenOpeners openers;
    registerScreenOpeners(openers);
    ASSERT_TRUE(openers.has("import"));
    frmImport* form = openImport(*s, nullptr);
    ASSERT_TRUE(form);
    // The form was opened without a main window, so the test owns it; the pointer also frees it
    // when a later ASSERT leaves early.
    std::unique_ptr<frmImport> owner(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvella Import"));
    EXPECT_FALSE(form->editButton()->isEnabled());
    EXPECT_FALSE(form->deleteButton()->isEnabled());
    EXPECT_FALSE(form->importButton()->isEnabled());

    const QString source = folder.file("clients.txt");
    // The answers are queued before cmdNew is clicked, because that click opens the wizard. The
    // file and the fields dialog queued below are used up while this callback is still running.
    ui.expectDialog([&](QDialog& d) {
        auto& wiz = static_cast<frmImp_Wiz&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Import Definition - [Untitled]"));
        EXPECT_TRUE(wiz.cancelButton()->isVisible());
        QTest::keyClicks(wiz.titleBox(), "Clients");
        wiz.nextButton()->click();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Import Definition - [Clients]"));
        EXPECT_FALSE(wiz.cancelButton()->isVisible());
        // Emitting activated stands in for a user's pick, since setting the index in code would
        // not raise it. Index 4 is the fifth format; the saved header is checked below for its
        // text.
        Q_EMIT wiz.formatList()->activated(4);
        wiz.nextButton()->click();
        d.findChild<QRadioButton*>("optOverwrite3")->click();
        wiz.nextButton()->click();
        EXPECT_EQ(wiz.wizard().stage(), 4);
        const int row = rowOf(wiz.wizard(), "client");
        wiz.wizard().setUse("client", true);
        // The use flag was set on the wizard itself, past the grid, so the grid is refreshed
        // before its cells are clicked.
        wiz.files()->refresh();
        Grid* g = wiz.files();
        Q_EMIT g->clicked(g->model()->index(row, 3));   // File Path "..."
        Q_EMIT g->clicked(g->model()->index(row, 4));   // Fields "..."
        wiz.nextButton()->click();
        EXPECT_EQ(wiz.wizard().stage(), 5);
        EXPECT_EQ(wiz.nextButton()->text(), QStringLiteral("Finish"));
        wiz.nextButton()->click();
        return d.result();
    });
    ui.expectFile(source);
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Select fields for table client"));
        auto& f = static_cast<frmFields&>(d);
        pushButton(d, "cmdTagAll")->click();
        pushButton(d, "cmdMoveTagged")->click();
        // With every field moved, the definition should hold as many rows as the dictionary has
        // fields for the table, which the count on imp_det checks later.
        EXPECT_EQ(f.available()->model()->rowCount(), 0);
        pushButton(d, "cmdExit")->click();
        return d.result();
    });
    pushButton(*form, "cmdNew")->click();
    ui.verify();
    ASSERT_EQ(form->list()->count(), 1);
    EXPECT_EQ(form->list()->item(0)->text(), QStringLiteral("Clients"));
    EXPECT_TRUE(form->editButton()->isEnabled());
    ASSERT_TRUE(form->definitions().select("Clients"));
    EXPECT_EQ(form->definitions().hdr().text("format"), QStringLiteral("Text - Comma Delimited"));
    EXPECT_EQ(form->definitions().hdr().value("overwrite").toInt(), 3);
    // The dictionary holds the table name in capitals, the definition in small letters. The file
    // was picked by the path in source, yet datapath holds the bare name clients.txt.
    const int fields = count("main.hw6_dict", "table_name = 'CLIENT'");
    EXPECT_EQ(count("data.imp_det", "desc = 'Clients' AND table_name = 'client' AND datapath = 'clients.txt'"), fields);

    // Edit starts at stage 2 with the definition's format; Delete asks first
    ui.expectDialog([&](QDialog& d) {
        auto& wiz = static_cast<frmImp_Wiz&>(d);
        EXPECT_EQ(wiz.wizard().stage(), 2);
        EXPECT_EQ(wiz.formatList()->currentText(), QStringLiteral("Text - Comma Delimited"));
        EXPECT_FALSE(wiz.backButton()->isEnabled());
        return int(QDialog::Rejected);
    });
    pushButton(*form, "cmdEdit")->click();
    const QString question = QStringLiteral("Please confirm that you wish to delete this import specification");
    // The second argument is the answer given: No must leave the definition in the list, Yes must
    // remove it with its field rows.
    ui.expect(question, Button::No, QStringLiteral("Harnwick Confirmation"), Icon::Question, Button::No);
    pushButton(*form, "cmdDelete")->click();
    EXPECT_EQ(form->list()->count(), 1);
    ui.expect(question, Button::Yes, QStringLiteral("Harnwick Confirmation"), Icon::Question, Button::No);
    pushButton(*form, "cmdDelete")->click();
    EXPECT_EQ(form->list()->count(), 0);
    EXPECT_EQ(count("data.imp_det"), 0);
    EXPECT_FALSE(form->editButton()->isEnabled());
    EXPECT_FALSE(form->deleteButton()->isEnabled());

    form->close();
    EXPECT_TRUE(s->alias("employee").isOpen());
    // Closing has to give up ImportLock, or another session could not open the window.
    EXPECT_FALSE(s->db().holdsLock(ImportLock));
}

TEST_F(ImportWindow, TheFieldsDialogRewritesHoweverItCloses) {
    openDefs();
    addDefinition(QStringLiteral("Time"), importFormatTexts().constFirst());
    QStringList expected;
    // The first pass leaves by the Exit button, the second by closing the window. The choices add
    // up: the second dialog starts with the field stored by the first, so its own field gets
    // sequence 2.
    for (int byFrame = 0; byFrame < 2; ++byFrame) {
        FieldChooser c(*s, "Time", "time_sec", "time.dbf");
        c.build();
        frmFields dlg(*s, c);
        dlg.show();
        Alias& avl = c.available();
        avl.goTop();
        // The name is read before the move, which takes the record out of the available list. That
        // is also why goTop finds a different field on the second pass.
        const QString field = avl.text("field_name");
        expected << QStringLiteral("%1@time.dbf#%2").arg(field).arg(byFrame + 1);
        avl.replace("use", true);
        pushButton(dlg, "cmdMoveTagged")->click();
        if (byFrame) dlg.close();
        else pushButton(dlg, "cmdExit")->click();
        EXPECT_EQ(detFields("Time", "time_sec"), expected) << byFrame;
    }
}

TEST_F(ImportWindow, ASecondWindowCannotOpenWhileOneIsOpen) {
    openDefs();
    // Declared before the session that uses it, so it is destroyed after it.
    ScriptedUi ui2;
    auto other = folder.session(ui2);
    opendata(*other);
    other->errors().setSessionHandler(errhand(*other));
    // Keeps the wait short, as the fixture's session holds the lock for the whole test.
    other->lockRetryMs = 50;
    ui2.expect(errhandText({1705, "File access is denied", "open import definitions", "import", 0}), Button::Cancel,
               QStringLiteral("System Error Message"));
    EXPECT_EQ(openImport(*other, nullptr), nullptr);
    EXPECT_TRUE(other->alias("time_pri").isOpen());
    ui2.verify();
}

TEST_F(ImportWindow, OpensInTheWorkspaceWithACloseBoxOnly) {
    MainWindow win(s->errors());
    frmImport* form = openImport(*s, &win);
    ASSERT_TRUE(form);
    // Given a main window, the form sits inside a subwindow that is its parent and deletes it, so
    // no owning pointer is used here.
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(sub->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    sub->close();
}

} // namespace
} // namespace qv::test
