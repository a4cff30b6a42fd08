// Another session's writes reach the screens' lists while a row is being edited:
// the held changes stay held on their own row until the screen's own Save.
#include "admin/admscreens.h"
#include "adminfixture.h"
#include "data/password.h"
#include "platform/ui/grid.h"
#include "screens/adm_form.h"
#include "screens/confirm_new.h"
#include "staff_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qv;

namespace {

// A second user on the same folders.
struct OtherSession {
    test::ScriptedUi ui;
    std::unique_ptr<Session> s;
    explicit OtherSession(const test::ProgramFolderFixture& folder) : s(folder.session(ui)) { opendata(*s); }
    void sql(const QString& q) { s->db().exec(q); }
};

void deliver(Session& s) {
    ASSERT_TRUE(s.db().pollChanges());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

struct StaffRefresh : test::StaffFixture {
    std::unique_ptr<EmployeeForm> form;
    template <typename W = QWidget>
    W* w(const char* name) {
        W* found = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void type(const char* box, const QString& text) {
        QLineEdit* e = w<QLineEdit>(box);
        e->setFocus();
        e->selectAll();
        if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
        else QTest::keyClicks(e, text);
    }
    void leave() {
        w<QWidget>("txtGrade")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

TEST_F(StaffRefresh, AnotherSessionsStaffChangesNeitherStoreNorMoveTheRowBeingEdited) {
    form = std::make_unique<EmployeeForm>(*s);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    goTo("PETE");
    const qint64 pete = staff().recno();
    w<QPushButton>("cmdEdit")->click();
    type("txtCode", "");   // the code emptied, the change held
    leave();
    type("txtSurname", "Mossop");
    leave();
    form->showPage(StaffPage::Rights);
    type("txtPassword1", "fresh");
    type("txtPassword2", "fresh");
    ASSERT_TRUE(staff().modified());

    OtherSession other(folder);
    // rows before and after PETE's place come and go
    other.sql("INSERT INTO data.employee (emp_code, emp_lname) VALUES ('AAA','First'), ('ZED','Last')");
    deliver(*s);
    other.sql("DELETE FROM data.employee WHERE emp_code = 'JOHN'");
    deliver(*s);

    EXPECT_EQ(stored("PETE", "emp_lname").toString(), "Moss");   // nothing stored
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.employee WHERE emp_code = ''").toInt(), 0);
    EXPECT_EQ(staff().recno(), pete);
    EXPECT_TRUE(staff().modified());
    EXPECT_EQ(staff().text("emp_lname"), "Mossop");
    EXPECT_EQ(form->rules().password1, "FRESH");

    // the Save stores the held row, and the password, on PETE alone
    form->showPage(StaffPage::Name);
    type("txtCode", "PETE");
    leave();
    form->addOrSave();
    EXPECT_FALSE(form->rules().editing());
    EXPECT_EQ(stored("PETE", "emp_lname").toString(), "Mossop");
    EXPECT_TRUE(verifyPassword(stored("PETE", "password").toString(), "FRESH"));
    for (const char* code : {"ADMIN", "MARY", "AAA", "ZED"})
        EXPECT_FALSE(verifyPassword(stored(code, "password").toString(), "FRESH")) << code;
    EXPECT_EQ(stored("MARY", "password").toString(), "SECRET");
}

struct CodeRefresh : test::AdminFixture {};

TEST_F(CodeRefresh, AnotherSessionsWriteLeavesANewCodeBeingTypedUnstored) {
    Alias& client = s->alias("client");
    client.setOrder(1);
    client.goTop();
    auto f = createAdminScreen(*s, "clt_list");
    f->setSummarySource(client, "clt_code", "clt_name");
    f->show();
    Grid* grid = f->summaryGrid();
    grid->setCurrentIndex(grid->model()->index(2, 0));   // the user stood on BETA in the list
    ASSERT_EQ(client.text("clt_code"), "BETA");
    f->newButton()->click();
    ASSERT_TRUE(client.modified());

    OtherSession other(folder);
    other.sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('AAA','Early')");
    deliver(*s);
    other.sql("DELETE FROM data.client WHERE clt_code = 'BETA'");
    deliver(*s);

    EXPECT_EQ(count("client", "clt_code = ''"), 0);   // the new row is still held
    EXPECT_TRUE(client.modified());
    EXPECT_TRUE(f->codeBox()->isEnabled());
    f->codeBox()->setText("NEWC");
    QTest::keyClick(f->codeBox(), Qt::Key_Return);
    EXPECT_EQ(count("client", "clt_code = 'NEWC'"), 1);
    EXPECT_EQ(count("client", "clt_code = ''"), 0);
    EXPECT_EQ(client.text("clt_code"), "NEWC");

    // an existing row's held change is not stored by a refresh either
    grid->refresh();
    ASSERT_EQ(grid->currentIndex().row(), grid->gridModel().currentRow());
    client.setBuffering(true);
    client.replace("clt_name", "Held");
    other.sql("INSERT INTO data.client (clt_code, clt_name) VALUES ('AAB','Early too')");
    deliver(*s);
    EXPECT_EQ(client.text("clt_code"), "NEWC");
    EXPECT_EQ(count("client", "clt_name = 'Held'"), 0);
    client.tableRevert();
    client.setBuffering(false);
}

} // namespace
