// The code tables as an administrator keeps them: the department and function
// screens (duplicates, in-use tests, the close box after New, the supervisor's
// check and pick list), the Rates form's pages and text copies, the
// qualifications list and the buffered sub-activity screen.
#include "admin/admscreens.h"
#include "admin/dep_code.h"
#include "admin/quals.h"
#include "admin/rates.h"
#include "admin/stages.h"
#include "adminfixture.h"
#include "data/ratetext.h"
#include "platform/ui/grid.h"
#include "screens/lib_form.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace qv;

namespace {

struct CodeTables : test::AdminFixture {
    void SetUp() override {
        AdminFixture::SetUp();
        s->vocSubActTS = QStringLiteral("Sub-Activity");
        sql("INSERT INTO data.employee (emp_code, emp_inits, emp_lname, job_code) VALUES "
            "('JOHN',' J ','Smith','ENG'), ('ZED','','Zimmer','')");
    }
    std::unique_ptr<AdmForm> screen(const char* name) {
        const bool dep = QLatin1String(name) == QLatin1String("dep_list");
        Alias& a = s->alias(dep ? "department" : "job");
        a.clearFilter();
        a.goTop();
        auto f = createAdminScreen(*s, QString::fromLatin1(name));
        f->setSummarySource(a, dep ? "dep_code" : "job_code", dep ? "dep_title" : "job_title");
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }
    static void enter(AdmForm& f, const QString& code) {
        f.newButton()->click();
        f.codeBox()->setText(code);
        QTest::keyClick(f.codeBox(), Qt::Key_Return);
    }
    static void leaveTo(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

TEST_F(CodeTables, DepartmentAndFunctionScreensShareTheCodeRules) {
    struct Case {
        const char* screen;
        const char* table;
        const char* kind;
        const char* caption;
        const char* useSql;      // a use that refuses the deletion
        const char* refusal;
        const char* harmless;    // uses that do not
    } cases[] = {
        {"dep_list", "departmt", "department", "Dept Codes",
         "INSERT INTO data.time_sec (emp_code, dep_code) VALUES ('JOHN','D1')", "This department code is in use in a timesheet",
         "INSERT INTO data.employee (emp_code, dep_code) VALUES ('X1','D2'); "},
        {"dep_list", "departmt", "department", "Dept Codes",
         "INSERT INTO data.expn_sec (emp_code, dep_code) VALUES ('JOHN','D1')", "This department code is in use in an expense sheet",
         "INSERT INTO data.project (clt_code, prj_code, dep_code) VALUES ('ACME','P9','D2')"},
        {"job_list", "job", "job", "Function", "UPDATE data.employee SET job_code = 'D1' WHERE emp_code = 'ZED'",
         "This job code is in use with an employee", "INSERT INTO data.skills (emp_code, job_code) VALUES ('JOHN','D2')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        sql(QStringLiteral("DELETE FROM data.%1").arg(QLatin1String(c.table)));
        sql("DELETE FROM data.time_sec");
        sql("DELETE FROM data.expn_sec");
        auto f = screen(c.screen);
        EXPECT_EQ(f->caption(), QLatin1String(c.caption));
        enter(*f, "d1");
        enter(*f, "D2");
        enter(*f, "D3");
        EXPECT_EQ(count(c.table), 3);
        const QString field = QLatin1String(c.table) == QLatin1String("job") ? "job_code" : "dep_code";
        EXPECT_EQ(count(c.table, field + " = 'D1'"), 1);   // typed in lower case, stored upper
        ui.expect(QStringLiteral("This %1 code is already in use\nPlease enter a different code").arg(QLatin1String(c.kind)),
                  Button::Ok, QStringLiteral("Harnwick Error Message"), Icon::Stop);
        enter(*f, "D1");
        ui.verify();
        EXPECT_TRUE(f->codeBox()->text().isEmpty());
        QTest::keyClick(f->codeBox(), Qt::Key_Escape);   // the new row goes

        // refused while a use holds the exact code; only the uses that count refuse
        for (const QString& q : QString::fromLatin1(c.harmless).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!q.trimmed().isEmpty()) sql(q);
        sql(QString::fromLatin1(c.useSql));
        Alias& a = f->summaryGrid()->alias();
        a.goTop();
        ASSERT_EQ(a.text(a.def().fields.first().name), QStringLiteral("D1"));
        ui.expect(QLatin1String(c.refusal) + QStringLiteral("\nYou may not delete it at this time"), Button::Ok,
                  QStringLiteral("Harnwick Error Message"), Icon::Stop);
        f->deleteButton()->click();
        ui.verify();
        EXPECT_EQ(count(c.table), 3);

        // D2 is held only by rows that do not count: it goes at once, asking nothing, alone
        a.skip();
        f->deleteButton()->click();
        EXPECT_EQ(count(c.table), 2);
        EXPECT_EQ(a.text(a.def().fields.first().name), QStringLiteral("D1"));   // the first row after a deletion

        // the window's close box right after New leaves no row
        f->newButton()->click();
        f->close();
        EXPECT_EQ(count(c.table), 2);
    }
}

TEST_F(CodeTables, SupervisorMustBeTheWholeCodeOfAMemberOfStaff) {
    sql("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('D1','Design')");
    auto f = screen("dep_list");
    auto* dep = static_cast<DepScreen*>(f.get());
    f->pages()->setCurrentIndex(1);
    QLineEdit* sup = dep->supervisorBox();
    QWidget* title = f->findChild<QLineEdit*>("txtTitle");
    for (const char* refused : {"JO", "NOBODY"}) {
        SCOPED_TRACE(refused);
        sup->setFocus();
        sup->setText(QString::fromLatin1(refused));
        ui.expect("This employee code does not exist", Button::Ok, QStringLiteral("Harnwick Error Message"), Icon::Stop);
        leaveTo(title);
        ui.verify();
        EXPECT_TRUE(sup->text().isEmpty());
        EXPECT_TRUE(sup->hasFocus());
        EXPECT_EQ(s->alias("department").text("emp_code"), QString());
    }
    sup->setFocus();
    QTest::keyClicks(sup, "john");
    leaveTo(title);
    EXPECT_EQ(s->alias("department").text("emp_code"), QStringLiteral("JOHN"));
    sup->setFocus();
    sup->clear();
    leaveTo(title);
    EXPECT_EQ(s->alias("department").text("emp_code"), QString());

    // F2: the pick list of the staff, its name column with and without initials
    ui.expectDialog([&](QDialog& d) {
        auto& list = static_cast<LibForm&>(d);
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Employee Names"));
        Grid* g = list.grid();
        EXPECT_EQ(g->model()->index(1, 0).data().toString(), QStringLiteral("JOHN"));
        EXPECT_EQ(g->model()->index(1, 1).data().toString(), QStringLiteral("J  Smith"));
        EXPECT_EQ(g->model()->index(2, 1).data().toString(), QStringLiteral("Zimmer"));
        g->setCurrentIndex(g->model()->index(2, 0));
        list.select();
        return list.result();
    });
    sup->setFocus();
    QTest::keyClick(sup, Qt::Key_F2);
    ui.verify();
    EXPECT_EQ(s->alias("department").text("emp_code"), QStringLiteral("ZED"));
    EXPECT_EQ(sup->text(), QStringLiteral("ZED"));
}

TEST_F(CodeTables, RateTextsAreFiveCharactersWithTwoDecimals) {
    EXPECT_EQ(rateText(17.5), QStringLiteral("17.50"));
    EXPECT_EQ(rateText(5), QStringLiteral(" 5.00"));
    EXPECT_EQ(rateText(0), QStringLiteral(" 0.00"));
}

TEST_F(CodeTables, RatesFormPagesAndTheirRows) {
    sql("INSERT INTO data.vat_rate (vat_rate, vat_type) VALUES (17.5,'Standard'), (5,'Reduced'), (5,'Fuel')");
    sql("INSERT INTO data.months (m_end, month) VALUES ('2026-01-31','January'), ('2026-03-31','March')");
    RatesForm f(*s, 2);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Rates"));
    EXPECT_EQ(f.currentPage(), 2);
    EXPECT_EQ(f.helpTopic(), QStringLiteral("Defining Uplifts"));
    EXPECT_EQ(f.newButton(2)->toolTip(), QStringLiteral("New"));
    EXPECT_EQ(f.deleteButton(2)->statusTip(), QStringLiteral("Delete the highlighted uplift rate"));

    // Delete on the empty uplift page does nothing; New puts the cursor in the Default tick box
    f.deleteButton(2)->click();
    f.newButton(2)->click();
    EXPECT_EQ(count("uplifts"), 1);
    Grid* up = f.grid(2);
    EXPECT_EQ(up->currentIndex().column(), 0);
    EXPECT_EQ(up->statusTip(), QStringLiteral("Use this code as default"));
    EXPECT_TRUE(up->model()->flags(up->currentIndex()) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(up->model()->setData(up->currentIndex(), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(s->db().scalar("SELECT up_def FROM data.uplifts").toInt(), 1);
    EXPECT_EQ(up->currentIndex().data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    f.newButton(2)->click();
    f.deleteButton(2)->click();
    EXPECT_EQ(up->currentIndex().column(), 3);   // the rate cell after Delete
    EXPECT_EQ(count("uplifts"), 1);

    // the other pages are there; VAT: New and Delete leave the cursor in the rate cell
    f.pages()->setCurrentIndex(0);
    EXPECT_EQ(f.helpTopic(), QStringLiteral("VAT Rates"));
    EXPECT_EQ(f.newButton(1)->statusTip(), QStringLiteral("Add new VAT rate"));
    f.newButton(1)->click();
    Grid* vat = f.grid(1);
    EXPECT_EQ(vat->currentIndex(), vat->model()->index(0, 0));   // rate 0 stands first
    EXPECT_EQ(count("vat_rate"), 4);

    // a new period end stays first until dated, then takes its place, the cursor with it
    f.pages()->setCurrentIndex(2);
    f.newButton(3)->click();
    Grid* months = f.grid(3);
    ASSERT_EQ(months->currentIndex(), months->model()->index(0, 0));
    auto* editor = months->cellEditor();
    ASSERT_NE(editor, nullptr);
    static_cast<QLineEdit*>(editor)->setText(QStringLiteral("28/02/2026"));
    static_cast<QLineEdit*>(editor)->setModified(true);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(months->currentIndex().row(), 1);
    EXPECT_EQ(months->currentIndex().column(), 1);
    EXPECT_EQ(s->alias("months").value("m_end").toDate(), QDate(2026, 2, 28));
    f.close();   // the close box rewrites the texts too

    EXPECT_EQ(s->db().scalar("SELECT vat_text FROM data.vat_rate WHERE vat_type = 'Standard'").toString(), "17.50");
    EXPECT_EQ(s->db().scalar("SELECT COUNT(*) FROM data.vat_rate WHERE vat_text = ' 5.00'").toInt(), 2);   // both kept
    EXPECT_EQ(s->db().scalar("SELECT up_char FROM data.uplifts").toString(), " 0.00");
}

TEST_F(CodeTables, RatesOkRewritesTheTexts) {
    sql("INSERT INTO data.vat_rate (vat_rate, vat_text) VALUES (17.5,'old')");
    sql("INSERT INTO data.uplifts (up_rate, up_lett) VALUES (1.5,'T')");
    RatesForm f(*s, 1);
    f.show();
    f.okButton()->click();
    EXPECT_EQ(s->db().scalar("SELECT vat_text FROM data.vat_rate").toString(), "17.50");
    EXPECT_EQ(s->db().scalar("SELECT up_char FROM data.uplifts").toString(), " 1.50");
}

TEST_F(CodeTables, QualificationsKeepNoBlankRows) {
    sql("DELETE FROM data.quals");
    {
        QualsForm f(*s);
        f.show();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Qualifications"));
        EXPECT_EQ(count("quals"), 1);   // one blank row to type into
        f.close();
    }
    EXPECT_EQ(count("quals"), 0);

    sql("INSERT INTO data.quals (qual_type, qual_desc) VALUES ('acca','Accountant'), ('CEng','Chartered')");
    sql("INSERT INTO data.skills (emp_code, job_code, skl_qual) VALUES ('JOHN','ENG','CEng')");
    QualsForm f(*s);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(count("quals"), 2);
    Grid* g = f.grid();
    f.addButton()->click();
    f.addButton()->click();   // the blank row is there already
    EXPECT_EQ(count("quals"), 3);
    const QModelIndex blank = g->currentIndex();
    EXPECT_EQ(blank.column(), 0);
    EXPECT_FALSE(g->model()->flags(blank.siblingAtColumn(1)) & Qt::ItemIsEditable);   // no description before a code
    EXPECT_EQ(blank.row(), 0);   // the empty code sorts first
    EXPECT_TRUE(g->model()->flags(g->model()->index(1, 1)) & Qt::ItemIsEditable);

    // Insert in the Description column of a coded row goes to the blank row too
    g->setCurrentIndex(g->model()->index(1, 1));
    QWidget* target = g->cellEditor() ? static_cast<QWidget*>(g->cellEditor()) : g;
    QTest::keyClick(target, Qt::Key_Insert);
    EXPECT_EQ(count("quals"), 3);
    EXPECT_EQ(g->currentIndex(), blank);

    // removing a code that skills hold leaves the skills
    g->setCurrentIndex(g->model()->index(1, 0));
    ASSERT_EQ(s->alias("quals").text("qual_type"), QStringLiteral("CEng"));
    f.removeButton()->click();
    EXPECT_EQ(count("quals", "qual_type = 'CEng'"), 0);
    EXPECT_EQ(count("skills", "skl_qual = 'CEng'"), 1);
    f.close();
    EXPECT_EQ(count("quals"), 1);
    EXPECT_EQ(s->db().scalar("SELECT qual_type FROM data.quals").toString(), "acca");   // case as typed
}

TEST_F(CodeTables, SubActivityEditsAreHeldUntilSaved) {
    sql("INSERT INTO data.stages (act_code, act_desc) VALUES ('A','Alpha'), ('A','Again'), ('AB','Beta')");
    StagesForm* f = stages(*s, nullptr);
    ASSERT_NE(f, nullptr);
    std::unique_ptr<StagesForm> owned(f);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Sub-Activity"));

    // Cancel after Add leaves no row
    f->addButton()->click();
    EXPECT_TRUE(f->editing());
    EXPECT_FALSE(f->closeButton()->isEnabled());
    EXPECT_FALSE(f->addButton()->isVisible());
    f->codeBox()->setText("zz");
    f->cancelButton()->click();
    EXPECT_FALSE(f->editing());
    EXPECT_EQ(count("stages"), 3);

    // an empty code is saved, and a lower-case code kept as typed
    f->addButton()->click();
    f->saveButton()->click();
    EXPECT_EQ(count("stages", "act_code = ''"), 1);
    f->addButton()->click();
    f->codeBox()->setText("lower");
    f->descBox()->setFocus();
    f->saveButton()->click();
    EXPECT_EQ(count("stages", "act_code = 'lower'"), 1);

    // Delete of a code two rows share removes both and leaves "AB"
    Alias& a = s->alias("stages");
    a.goTop();
    while (!a.eof() && a.text("act_code") != QLatin1String("A")) a.skip();
    ASSERT_FALSE(a.eof());
    const QString desc = a.text("act_desc");
    ui.expect(QStringLiteral("Delete the Sub-Activity code A : ") + desc + QStringLiteral("?"), Button::Yes,
              QStringLiteral("Harnwick"), Icon::Question, Button::No);
    f->deleteButton()->click();
    ui.verify();
    EXPECT_EQ(count("stages", "act_code = 'A'"), 0);
    EXPECT_EQ(count("stages", "act_code = 'AB'"), 1);

    // closed from the title bar while editing: the held change goes
    a.goTop();
    f->editButton()->click();
    f->codeBox()->setText("CHANGED");
    f->descBox()->setFocus();
    f->close();
    EXPECT_EQ(count("stages", "act_code = 'CHANGED'"), 0);
}

TEST_F(CodeTables, SubActivityScreenNeedsItsTable) {
    s->alias("stages").close();
    sql("DROP TABLE data.stages");
    ui.expect("This option is not available", Button::Ok, QStringLiteral("Harnwick"), Icon::None);
    EXPECT_EQ(stages(*s, nullptr), nullptr);
}

} // namespace
