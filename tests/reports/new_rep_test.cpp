// Create New Report from the reporting form: leaving the name, Create's checks, the
// types, Copy From, the designer hand-off, two sessions, the Standard Timesheet pop-up.
#include "platform/report/layoutfile.h"
#include "platform/report/renderer.h"
#include "reportfixture.h"
#include "reports/catalogue.h"
#include "reports/new_rep.h"
#include "reports/report1.h"
#include "reports/reports.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace qv;

namespace {

struct Designed {
    QString layout, table;
    QStringList fields;
};

struct NewReport : test::ReportFixture {
    QList<Designed> designed;

    void SetUp() override {
        ReportFixture::SetUp();
        s->openAlias("reports").goTop();
        LayoutFile::save(folder.path(), LayoutBuilder("TSPROJ", "time_sum").build());
        line("E1", QDate(2026, 2, 6), {8});
    }
    // The field names are read inside the call because the sample table exists only for its
    // duration; a test that looked for it afterwards would find nothing. An empty table name means
    // the layout was opened without a sample.
    Designer recorder() {
        return [this](Session& ss, const QString& layout, const QString& table) {
            Designed d{layout, table, {}};
            if (!table.isEmpty()) d.fields = ss.alias(table).def().fieldNames();
            designed << d;
        };
    }
    std::unique_ptr<NewRep> form() {
        auto f = std::make_unique<NewRep>(*s);
        f->setDesigner(recorder());
        f->show();
        return f;
    }
    // Setting the text does not move the focus, so the leave handler is called by hand. Tests that
    // skip this helper and go straight to create() show that Create makes its own checks.
    void name(NewRep& f, const QString& text) {
        f.fileName()->setText(text);
        f.fileNameLeft();
    }
    // An unknown file name gives an empty map, whose values read as empty strings, so a missing
    // row fails the comparison with an expected text.
    QVariantMap row(const QString& file) {
        QVariantMap out;
        QSqlQuery q = s->db().exec("SELECT * FROM main.reports WHERE rep_file = ?", {file});
        if (q.next())
            for (const char* f : {"rep_name", "rep_class", "main_file", "relations", "order1", "order2", "order6",
                                  "user_def", "mdayscale"})
                out.insert(f, q.value(f));
        return out;
    }
    int rows() { return scalar("SELECT COUNT(*) FROM main.reports").toInt(); }
};

} // namespace

// The name decides whether the rest of the form can be used: an empty name and one already taken
// leave it closed, a new one opens it.
TEST_F(NewReport, LeavingTheFileNameOpensTheForm) {
    auto f = form();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Create New Report"));
    EXPECT_EQ(f->reportType()->currentText(), QStringLiteral("Timesheet"));
    const qint64 at = s->alias("reports").recno();
    EXPECT_FALSE(f->createButton()->isEnabled());
    name(*f, "");
    EXPECT_FALSE(f->description()->isEnabled());
    ui.expect(QStringLiteral("This form already exists"), Button::Ok, QStringLiteral("Report Error"), Icon::Information);
    // Lower case on purpose: the stored name is TSPROJ, so the match has to ignore case.
    name(*f, "tsproj");
    ui.verify();
    EXPECT_FALSE(f->createButton()->isEnabled());
    name(*f, "NEWONE");
    for (QWidget* w : QList<QWidget*>{f->description(), f->copyFrom(), f->sortList(1), f->sortList(6), f->reportType(),
                                      f->createButton()})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Looking for a duplicate must not move the session's current catalogue row, since other code
    // works on that row.
    EXPECT_EQ(s->alias("reports").recno(), at);
}

TEST_F(NewReport, CreateRefusesAndStoresAsThePartSays) {
    // These two rows are what the refusals below run into: abc meets ABC, and ABCDEFGHIJ is cut to
    // its first eight letters and meets ABCDEFGH.
    sql("INSERT INTO main.reports (rep_name, rep_file, user_def) VALUES ('Abc', 'ABC', 1), ('Long', 'ABCDEFGH', 1)");
    const int before = rows();
    const struct {
        const char* name;
        const char* desc;
        const char* message;
    } refused[] = {{"", "x", "You must complete a report name"},
                   {"NEW", "", "You must complete a description of the report"},
                   {"abc", "x", "This report name already exists"},
                   {"ABCDEFGHIJ", "x", "This report name already exists"},
                   {"A/B", "x", "A report name may hold only letters, digits, _ and -"}};
    for (const auto& c : refused) {
        // A fresh form for each case keeps the text of one refusal from reaching the next.
        auto f = form();
        f->fileName()->setText(c.name);
        f->description()->setText(c.desc);
        ui.expect(QString::fromLatin1(c.message), Button::Ok, QStringLiteral("Report Error"), Icon::Information);
        EXPECT_FALSE(f->create()) << c.name;
        ui.verify();
    }
    EXPECT_EQ(rows(), before);
    auto f = form();
    // Cut to eight characters and put in upper case, xyz12345AB becomes XYZ12345, which is free,
    // so the row is stored under that name.
    f->fileName()->setText("xyz12345AB");
    f->description()->setText("Ten letters");
    EXPECT_TRUE(f->create());
    EXPECT_EQ(row("XYZ12345").value("rep_name").toString(), QStringLiteral("Ten letters"));
    EXPECT_EQ(s->alias("reports").text("rep_file"), QStringLiteral("XYZ12345"));   // the new row is current
}

// Each type fixes the class and driving table, while the sort choice is stored as a field name
// that depends on the type: Period End becomes per_end for timesheets and exp_medate for expenses.
// For the two list types the choice of Client stores no sort field.
TEST_F(NewReport, TypesGiveClassDrivingTableRelationsAndSortFields) {
    const struct {
        const char* type;
        const char* cls;
        const char* main;
        bool relations;
        const char* first;
        const char* order1;
    } cases[] = {{"Timesheet", "TIMESHEETS", "Time_Sum", true, "", ""},
                 {"Timesheet", "TIMESHEETS", "Time_Sum", true, "Period End", "per_end"},
                 {"Expenses", "EXPENSES", "Expn_Sec", true, "Period End", "exp_medate"},
                 {"Employee List", "LIST", "Employee", true, "Client", ""},
                 {"Job List", "LIST", "Job", false, "Client", ""},
                 {"External", "EXTERNAL", "EXTERNAL", false, "", ""}};
    int n = 0;
    for (const auto& c : cases) {
        auto f = form();
        // The codes run from T0 to T5, so no case is refused because of a name an earlier one
        // stored.
        const QString code = QStringLiteral("T%1").arg(n++);
        f->fileName()->setText(code);
        f->description()->setText(c.type);
        f->reportType()->setCurrentText(c.type);
        f->sortList(1)->setCurrentText(c.first);
        ASSERT_TRUE(f->create());
        const QVariantMap r = row(code);
        EXPECT_EQ(r["rep_class"].toString(), QString::fromLatin1(c.cls)) << c.type;
        EXPECT_EQ(r["main_file"].toString(), QString::fromLatin1(c.main)) << c.type;
        // Only whether relations were stored is compared, not their text.
        EXPECT_EQ(!r["relations"].toString().isEmpty(), c.relations) << c.type;
        EXPECT_EQ(r["order1"].toString(), QString::fromLatin1(c.order1)) << c.type;
        EXPECT_EQ(r["order6"].toString(), QString());
        EXPECT_TRUE(r["user_def"].toBool());
    }
}

TEST_F(NewReport, CopyTakesOnlyTheChosenRowAndItsFiles) {
    // This title begins with the whole title of the report to be copied, so a lookup that compares
    // only the leading part could take the wrong row. Its class, driving table and mdayscale
    // differ from those expected below, which makes such a mix-up show.
    sql("INSERT INTO main.reports (rep_name, rep_file, rep_class, main_file, relations, order1, mdayscale, user_def) "
        "VALUES ('Time Summary by Project plus', 'TSPLUS', 'OTHER', 'Client', '', '', 0, 1)");
    LayoutFile::save(folder.path(), LayoutBuilder("TSPLUS", "client").text("plus", {0, 0, 10, 10}).build());
    auto f = form();
    f->fileName()->setText("COPY1");
    f->description()->setText("My copy");
    f->copyFrom()->setCurrentText("Time Summary by Project");
    ASSERT_TRUE(f->create());
    const QVariantMap r = row("COPY1");
    EXPECT_EQ(r["rep_class"].toString(), QStringLiteral("TIMESUM"));
    EXPECT_EQ(r["main_file"].toString(), QStringLiteral("Time_Sum"));
    EXPECT_EQ(r["order1"].toString(), QStringLiteral("clt_code"));
    EXPECT_TRUE(r["mdayscale"].toBool());
    EXPECT_TRUE(r["user_def"].toBool());
    EXPECT_EQ(LayoutFile::load(folder.path(), "COPY1").data, QStringLiteral("time_sum"));   // TSPROJ's, not TSPLUS's
    // the designer got the copied layout over the sample, which went with it
    ASSERT_EQ(designed.size(), 1);
    EXPECT_EQ(designed[0].layout, QStringLiteral("COPY1"));
    EXPECT_EQ(designed[0].table, QStringLiteral("time_sum"));
    // These are the names noted during the designer call; the table itself is gone by the next
    // check.
    EXPECT_TRUE(designed[0].fields.contains("tim_tot") && designed[0].fields.contains("prj_mgr_nm"));
    EXPECT_FALSE(s->db().tableExists(Role::Program, "time_sum"));

    // a title deleted meanwhile, a layout with a file missing: nothing added
    const int before = rows();
    // The form is built while TSPLUS still exists, so its title can be picked and then vanish
    // before Create. Create has to look the row up again and give up when it is not there.
    auto g = form();
    g->fileName()->setText("COPY2");
    g->description()->setText("x");
    g->copyFrom()->setCurrentText("Time Summary by Project plus");
    sql("DELETE FROM main.reports WHERE rep_file = 'TSPLUS'");
    EXPECT_FALSE(g->create());
    EXPECT_EQ(ui.waits.value(0), QStringLiteral("Report not found!"));
    sql("INSERT INTO main.reports (rep_name, rep_file, user_def) VALUES ('No files', 'NOFILE', 1)");
    // The row was inserted after this form was built, so its title is added to the box by hand to
    // make it selectable.
    g->copyFrom()->addItem("No files");
    g->copyFrom()->setCurrentText("No files");   // its layout was never saved
    ui.expect(QStringLiteral("The layout of the report to copy is missing"));
    EXPECT_FALSE(g->create());
    // The count was taken with TSPLUS present. Deleting that row and inserting NOFILE cancel out,
    // so an equal count means neither refused copy added anything.
    EXPECT_EQ(rows(), before);
}

// The recording designer saves nothing, so Create leaves a catalogue row without a layout. Running
// it must report that, and once a layout is saved the same row must print.
TEST_F(NewReport, ALayoutNeverSavedIsNotFoundAndARunPrintsItsOwnSummary) {
    auto f = form();
    f->fileName()->setText("UNSAVED");
    f->description()->setText("Unsaved");
    ASSERT_TRUE(f->create());
    makeRepList(s->db());
    s->openAlias("rep_list");
    s->mFromDate = s->mToDate = QDate();
    ui.expect(QStringLiteral("The selected report could not be found"));
    report1(*s, "Print");
    ui.verify();
    // the engine's summary is its own, not a sample left behind
    LayoutFile::save(folder.path(), LayoutBuilder("UNSAVED", "time_sum").band(BandKind::Detail, 14).field("emp_code", {0, 0, 50, 14}).build());
    sql("UPDATE main.reports SET main_file = 'Time_Sum' WHERE rep_file = 'UNSAVED'");
    // The update went round the open alias by SQL, so its current row is read again before the
    // engine uses it.
    s->alias("reports").refresh();
    ReportEngine e(*s);
    int printedRows = 0;
    // The summary is counted from inside the printer, while the run is still using it. The one
    // line from SetUp, E1 on 6 February, makes one row; leftover sample rows would raise the
    // count.
    e.setPrinter([&](ReportRenderer&) { printedRows = int(s->db().scalar("SELECT COUNT(*) FROM temp.time_sum").toInt()); });
    e.run("Print");
    EXPECT_EQ(printedRows, 1);
}

// Both forms are filled in before either creates, so neither could have seen the name as taken
// when it was typed. The second Create must look at the shared catalogue at that moment and
// refuse.
TEST_F(NewReport, TwoSessionsCreatingOneNameGiveOneRow) {
    auto other = folder.session(ui);
    opendata(*other);
    other->openAlias("reports").goTop();
    NewRep a(*s), b(*other);
    for (NewRep* f : {&a, &b}) {
        f->setDesigner(recorder());
        f->fileName()->setText("SAME");
        f->description()->setText("Same");
    }
    EXPECT_TRUE(a.create());
    ui.expect(QStringLiteral("This report name already exists"));
    EXPECT_FALSE(b.create());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM main.reports WHERE rep_file = 'SAME'").toInt(), 1);
}

// Triggering the actions directly runs their handlers without showing the menu, and the recorder
// collects the layouts in menu order.
TEST_F(NewReport, TheStandardTimesheetPopUpOpensEachLayout) {
    s->mdayscale = "Weekly";
    s->mFromDate = s->mToDate = QDate();
    Reporting r(*s, "Utility");
    r.setDesigner(recorder());
    QMenu* m = r.standardTimesheetMenu();
    QStringList prompts;
    for (QAction* a : m->actions()) {
        prompts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (!a->isSeparator()) a->trigger();
    }
    EXPECT_EQ(prompts, (QStringList{"Standard &Timesheet", "Si&mple Timesheet", "&Combined Timesheet/Expense Form", "-",
                                    "Standard &Expense Form", "Sim&ple Expense Form"}));
    QStringList layouts;
    // A question mark is appended when a sample table was passed, so the plain names expected
    // below also state that these layouts open without one.
    for (const Designed& d : designed) layouts << d.layout + (d.table.isEmpty() ? "" : "?");
    EXPECT_EQ(layouts, (QStringList{"timeshts", "de_time", "de_comb", "exp_rep1", "de_exp"}));
}
