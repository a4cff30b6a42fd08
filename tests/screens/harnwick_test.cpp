// The screen class library: the nine creation names, the navigation bar at both
// ends and on an empty filter, the pick list and get_lib, the class rows of the
// activity and project screens, confirm_new and the Invoice Details pop-up.
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "platform/ui/grid.h"
#include "screens/confirm_new.h"
#include "screens/get_lib.h"
#include "screens/harnwick.h"
#include "screens/inv_dets.h"
#include "screens/lib_form.h"
#include "screens/nav_btn.h"
#include "support/scriptedui.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Runs screens and the pick list against a store seeded with a few employees and one department.
// Where a modal dialog is involved, the test queues a handler with expectDialog, calls get_lib,
// and the handler drives the list while get_lib is still waiting for it. Results are then read
// back through the session's aliases. The current row and order of those aliases are the state
// that the screens, the navigation bar and the assertions share, so SetUp positions them before
// each test.
struct Library : ::testing::Test {
    test::ScriptedUi ui;
    test::ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);

    void SetUp() override {
        opendata(*s);
        s->vocClient = QStringLiteral("Client");
        s->vocProject = QStringLiteral("Project");
        s->vocActivity = QStringLiteral("Activity");
        s->vocDepartment = QStringLiteral("Dept");
        sql("DELETE FROM data.employee");
        // The three rows sort differently each way: order 1 gives ALAN, BETH, CAROL, order 2 gives
        // BETH, CAROL, ALAN, and neither is the order of insertion. ALAN has no initials and
        // BETH's are padded with blanks, for the two branches of Names.
        sql("INSERT INTO data.employee (emp_code, emp_inits, emp_lname) VALUES ('CAROL', 'C.', 'Young'), "
            "('ALAN', '', 'Zimmer'), ('BETH', ' B ', 'Adams')");
        // OLD is no employee's code, so a test can tell a field that was written from one that was
        // left alone.
        sql("INSERT INTO data.departmt (dep_code, dep_title, emp_code) VALUES ('OPS', 'Operations', 'OLD')");
        s->alias("employee").setOrder(1);
        // The chosen code lands on the target's current row, so department has to stand on one
        // before get_lib is called.
        s->alias("department").goTop();
    }
    void sql(const char* q) {
        s->db().exec(QString::fromLatin1(q));
        s->db().noteWrite();
    }
    // Gives the bare surname when the initials are empty, otherwise the trimmed initials, two
    // spaces and the surname: ' B ' and Adams become "B  Adams".
    static inline const QString Names =
        QStringLiteral("IIF(EMPTY(emp_inits), emp_lname, ALLTRIM(emp_inits) + \"  \" + emp_lname)");
};

TEST_F(Library, NineCreationNamesMakeTheirClasses) {
    const struct {
        const char* name;
        const char* className;
    } names[] = {{"clt_list", "qv::Clients"}, {"projscrn", "qv::ProjDet"}, {"act_list", "qv::Acts"},
                 {"job_list", "qv::Jobs"},    {"dep_list", "qv::DepCode"}, {"bud_list", "qv::Charges"},
                 {"cst_list", "qv::Costs"},   {"sum_list", "qv::Summary"}, {"val_list", "qv::LibForm"}};
    // Checked apart from the loop, because a tenth name added to the library but not to the table
    // above would otherwise go unnoticed.
    ASSERT_EQ(creationNames().size(), 9);
    for (const auto& n : names) {
        auto screen = createScreen(*s, QString::fromLatin1(n.name));
        ASSERT_TRUE(screen) << n.name;
        // The meta-object names the class actually created, not the base type createScreen
        // returns. A screen without Q_OBJECT would report its parent's name here.
        EXPECT_STREQ(screen->metaObject()->className(), n.className);
        EXPECT_EQ(screen->objectName(), QString::fromLatin1(n.name));
        EXPECT_TRUE(screen->isModal()) << n.name;
    }
    EXPECT_FALSE(createScreen(*s, QStringLiteral("clients")));   // a class name is not a creation name
    // The first word comes from vocDepartment as SetUp left it, "Dept".
    EXPECT_EQ(createScreen(*s, "dep_list")->windowTitle(), QStringLiteral("Dept Codes"));
    EXPECT_EQ(createScreen(*s, "job_list")->windowTitle(), QStringLiteral("Function"));
    EXPECT_EQ(createScreen(*s, "cst_list")->windowTitle(), QStringLiteral("Budgets - Cost Information"));
}

TEST_F(Library, NavigationStaysInsideTheTableAndItsFilter) {
    Alias& e = s->alias("employee");
    NavBtn nav(s->errors(), s->programFolder);
    nav.setTable([&] { return &e; });
    int redraws = 0;
    nav.setRedraw([&] { ++redraws; });
    auto press = [&](const char* b) { nav.button(QString::fromLatin1(b))->click(); };
    // Past the end there is no row to read, so the position is reported as an empty string.
    auto at = [&] { return e.eof() ? QString() : e.text("emp_code"); };

    press("Last");
    EXPECT_EQ(at(), QStringLiteral("CAROL"));
    press("Next");
    EXPECT_EQ(at(), QStringLiteral("CAROL"));
    press("Prev");
    EXPECT_EQ(at(), QStringLiteral("BETH"));
    press("First");
    press("Prev");
    EXPECT_EQ(at(), QStringLiteral("ALAN"));
    // Five clicks give five redraws, including the Next at the last row and the Prev at the first,
    // which move nothing.
    EXPECT_EQ(redraws, 5);

    e.setOrder(2);   // the current order decides
    press("First");
    EXPECT_EQ(at(), QStringLiteral("BETH"));

    // With no row passing the filter each button has to leave the table at its end, and must not
    // land on a row outside the filter.
    e.setFilter(Predicate::equals("emp_code", QStringLiteral("NOBODY")));
    for (const char* b : {"First", "Last", "Prev", "Next"}) {
        press(b);
        EXPECT_TRUE(e.eof()) << b;
    }
    int replaced = 0;
    nav.setAction("Next", [&] { ++replaced; });
    press("Next");
    EXPECT_EQ(replaced, 1);
}

TEST_F(Library, GetLibWritesTheChosenCodeAndPutsTheOrderBack) {
    // The handler must be queued before get_lib, which does not return until the dialog closes.
    // Its return value stands for the dialog's result.
    ui.expectDialog([&](QDialog& d) {
        auto& list = static_cast<LibForm&>(d);
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Employee Names"));
        EXPECT_TRUE(list.windowFlags() & Qt::WindowStaysOnTopHint);
        Grid* g = list.grid();
        EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
        EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
        EXPECT_EQ(g->statusTip(), QString::fromLatin1(PickListStatus));
        EXPECT_EQ(g->model()->index(0, 1).data().toString(), QStringLiteral("Zimmer"));   // no initials
        EXPECT_EQ(g->model()->index(1, 1).data().toString(), QStringLiteral("B  Adams"));
        // Header sections count from 0 and orders from 1, so clicking section 1 selects order 2.
        g->horizontalHeader()->sectionClicked(1);   // by description: Adams first
        EXPECT_EQ(s->alias("employee").order(), 2);
        EXPECT_EQ(g->model()->index(0, 0).data().toString(), QStringLiteral("BETH"));
        // Moves the alias itself from BETH to CAROL, the next row in order 2. Select is thereby
        // shown to take the table's current row, not the first one listed.
        s->alias("employee").skip();   // Young
        list.selectButton()->click();
        return list.result();
    });
    get_lib(*s, "Employee Names", "employee", "employee.emp_code", Names, "emp_code", "department");
    ui.verify();
    EXPECT_EQ(s->alias("department").text("emp_code"), QStringLiteral("CAROL"));
    // The header click left order 2 current inside the dialog, so finding 1 here proves that
    // get_lib restored it.
    EXPECT_EQ(s->alias("employee").order(), 1);
}

TEST_F(Library, CancelAndEscWriteNothing) {
    for (bool esc : {false, true}) {
        ui.expectDialog([&](QDialog& d) {
            auto& list = static_cast<LibForm&>(d);
            // Changes the order first, so that leaving without a choice still has something to put
            // back.
            list.sortBy(2);
            if (esc) QTest::keyClick(&list, Qt::Key_Escape);
            else list.cancelButton()->click();
            return list.result();
        });
        get_lib(*s, "Employee Names", "employee", "employee.emp_code", Names, "emp_code", "department");
        ui.verify();
        EXPECT_EQ(s->alias("department").text("emp_code"), QStringLiteral("OLD"));
        EXPECT_EQ(s->alias("employee").order(), 1);
    }
}

TEST_F(Library, EnterAndDoubleClickDoWhatSelectDoes) {
    for (bool doubleClick : {false, true}) {
        ui.expectDialog([&](QDialog& d) {
            auto& list = static_cast<LibForm&>(d);
            Grid* g = list.grid();
            // Row 2 in order 1 is CAROL.
            g->setCurrentIndex(g->model()->index(2, 0));
            // Emits the grid's signal directly, so this pass covers what is connected to activated
            // and not the mouse handling that leads to it.
            if (doubleClick) Q_EMIT g->activated(g->currentIndex());
            else QTest::keyClick(g, Qt::Key_Return);
            return list.result();
        });
        // The first pass has already written CAROL. Without this reset the second would succeed
        // even if nothing were written.
        s->alias("department").replace("emp_code", QStringLiteral("OLD"));
        get_lib(*s, "Employee Names", "employee", "employee.emp_code", Names, "emp_code", "department");
        ui.verify();
        EXPECT_EQ(s->alias("department").text("emp_code"), QStringLiteral("CAROL")) << doubleClick;
    }
}

TEST_F(Library, OverTheActivityTableTheLineGetsTheReferenceToo) {
    // D1 is stored first but B1 sorts first, and each has its own reference, so a code paired with
    // the wrong reference would show.
    sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref) VALUES "
        "('A','P','D1','Design',41), ('A','P','B1','Build',42)");
    sql("INSERT INTO data.time_sec (emp_code, act_code, tim_actref) VALUES ('CAROL', '', 0)");
    s->alias("time_sec").clearScope();
    s->alias("time_sec").goTop();
    s->alias("activity").setOrder(3);
    ui.expectDialog([&](QDialog& d) {
        auto& list = static_cast<LibForm&>(d);
        EXPECT_EQ(s->alias("activity").text("act_code"), QStringLiteral("B1"));
        list.select();
        return list.result();
    });
    get_lib(*s, "Activities", "activity", "act_code", "act_desc", "act_code", "time_sec");
    ui.verify();
    EXPECT_EQ(s->alias("time_sec").text("act_code"), QStringLiteral("B1"));
    // The call names act_code as its only target field. The 42 is taken from the chosen activity's
    // row in addition.
    EXPECT_EQ(s->alias("time_sec").value("tim_actref").toLongLong(), 42);
    EXPECT_EQ(s->alias("activity").order(), 3);
}

TEST_F(Library, ActivityScreenHidesStaffOnlyForGlobalActivities) {
    for (const char* caption : {"Global Activities", "Activities of P1"}) {
        auto acts = createAdmForm(*s, "act_list");
        acts->setCaption(QString::fromLatin1(caption));
        // isVisible is true only once the window itself is shown, so the button checks below would
        // mean nothing before this.
        acts->show();
        auto* staff = acts->findChild<QPushButton*>("cmdStaff");
        ASSERT_TRUE(staff);
        // Wrapping the caption in a QByteArray compares the text. Two plain char pointers would
        // compare addresses.
        EXPECT_EQ(staff->isVisible(), QByteArray(caption) != "Global Activities") << caption;
        EXPECT_FALSE(acts->nextButton()->isVisible());
        EXPECT_FALSE(acts->codeBox()->isEnabled());
    }
}

TEST_F(Library, ProjectScreenCaptionsFromTheTerms) {
    auto p = createAdmForm(*s, "projscrn");
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Project Details"));
    EXPECT_EQ(p->nextButton()->text(), QStringLiteral("&Activity"));
    EXPECT_EQ(p->okButton()->text(), QStringLiteral("&Client/Close"));
    ASSERT_TRUE(p->summaryGrid());
    EXPECT_EQ(p->summaryGrid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Title"));
}

TEST_F(Library, SummaryHeaderClicksSortByOrdersOneAndTwo) {
    auto clients = createAdmForm(*s, "clt_list");
    // The summary is pointed at employee because its two orders are known to start on different
    // rows. Each header click must also go to the top: BETH in order 2, ALAN in order 1.
    clients->setSummarySource(s->alias("employee"), "emp_code", "emp_lname");
    clients->summaryGrid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(s->alias("employee").order(), 2);
    EXPECT_EQ(s->alias("employee").text("emp_code"), QStringLiteral("BETH"));
    clients->summaryGrid()->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(s->alias("employee").order(), 1);
    EXPECT_EQ(s->alias("employee").text("emp_code"), QStringLiteral("ALAN"));
}

TEST_F(Library, ConfirmNewFeedsEnterAndEscToTheCodeBox) {
    QWidget page;
    auto* code = new QLineEdit(&page);
    // Declared after page, so it is destroyed first and detaches itself from its parent. The code
    // box is on the heap and is deleted by page.
    ConfirmNew pair(s->programFolder, &page);
    // The page is never shown, so isVisible would be false in any case. isVisibleTo asks whether
    // the pair would appear if the page did.
    EXPECT_FALSE(pair.isVisibleTo(&page));
    EXPECT_FALSE(pair.isEnabled());
    pair.setCodeBox(code);
    pair.showPair(true);
    QStringList keys;
    QObject::connect(code, &QLineEdit::returnPressed, [&] { keys << "Enter"; });
    struct EscFilter : QObject {
        QStringList& keys;
        explicit EscFilter(QStringList& k) : keys(k) {}
        // Returns false so that the key still reaches the box. The filter only notes that Esc
        // arrived.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) keys << "Esc";
            return false;
        }
    } esc(keys);
    code->installEventFilter(&esc);
    pair.accept()->click();
    pair.cancel()->click();
    EXPECT_EQ(keys, QStringList({"Enter", "Esc"}));
}

TEST_F(Library, InvoiceDetailsReadOnlyForAChargeableSheet) {
    s->openAlias("details", "expn_sec");
    for (const char* type : {"C", "N"}) {
        InvDets d(*s, QString::fromLatin1(type));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Invoice Details"));
        // An empty list would let the loop below pass without checking a single box.
        ASSERT_EQ(d.boxes().size(), 7);
        for (QLineEdit* b : d.boxes()) EXPECT_EQ(b->isReadOnly(), QByteArray(type) == "C") << b->objectName().toStdString();
    }
}

} // namespace
