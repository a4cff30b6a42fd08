// The links with Vandry: the take-over of its allocations at start-up, and the
// Materials form over its vdy_mats.dbf with the actual quantity written in place.
#include "data/actref.h"
#include "data/opendata.h"
#include "data/programfolderfixture.h"
#include "exchange/material.h"
#include "exchange/vdy_imp.h"
#include "platform/convert/tablefile.h"
#include "platform/session.h"
#include "platform/ui/grid.h"
#include "screens/finder.h"
#include "shell/hwu_main.h"
#include "support/scriptedui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Checks the take-over of Vandry's allocations from vdy_reso.dbf and the Materials form, which
// lists vdy_mats.dbf and writes the actual quantity back into it. The tests make their own dBase
// files in the data folder, over the clients, projects, activities and allocations that the Vandry
// fixture enters; Materials adds Vandry's company tables and a material list. A form built
// directly needs openMaterials to report Ready and then makeMatHead, because its codes live in the
// mat_head alias; material does the whole opening in one call.
FieldDef C(const char* name, int width) { return {QLatin1String(name), 'C', width, 0}; }
FieldDef N(const char* name, int width, int dec) { return {QLatin1String(name), 'N', width, dec}; }

void writeDbf(const QString& path, const QList<FieldDef>& fields, const QList<convert::Row>& rows,
              convert::Format f = convert::Format::DbfCurrent) {
    auto w = convert::createWriter(f, path, fields);
    for (const convert::Row& r : rows) w->write(r);
    w->commit();
}

QByteArray bytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

struct Vandry : ::testing::Test {
    test::ScriptedUi ui;
    test::ProgramFolderFixture folder;
    std::unique_ptr<Session> s = folder.session(ui);

    void SetUp() override {
        opendata(*s);
        sql("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('ACME','Acme Ltd',1), ('BETA','Beta plc',1)");
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES ('ACME','P1','Roof','A'), "
            "('ACME','P2','Walls','A'), ('BETA','P1','Beta one','A')");
        // DES stands in two projects with different references, 3 and 7, so a reference taken by
        // activity code alone would show.
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref) VALUES "
            "('ACME','P1','DES','Design',3), ('ACME','P2','DES','Design',7)");
        // E2 sits on a triple that Vandry's file also holds and is to be replaced; E3 sits on one
        // it does not hold and has to stay.
        sql("INSERT INTO data.actstaff (clt_code, prj_code, act_code, emp_code, act_ref) VALUES "
            "('ACME','P1','DES','E2',3), ('ACME','P2','DES','E3',7)");
    }
    void TearDown() override { ui.verify(); }
    void sql(const QString& q, const QVariantList& p = {}) { s->db().exec(q, p); }
    int count(const QString& table, const QString& where = QStringLiteral("1")) {
        return s->db().scalar(QStringLiteral("SELECT COUNT(*) FROM data.%1 WHERE %2").arg(table, where)).toInt();
    }
    QString data(const QString& name) const { return QDir(s->db().dataFolder()).filePath(name); }
    // Vandry's allocations: a new client, project and activity, a known triple, a whole project
    void reso(const QString& name = QStringLiteral("VDY_RESO.DBF"), bool withAct = true,
              convert::Format f = convert::Format::DbfOlder) {
        QList<FieldDef> fields{C("clt_code", 5), C("prj_code", 6), C("emp_code", 10), N("emp_hours", 8, 2),
                               C("vdy_note", 20)};
        // act_code goes in at index 2, after prj_code; the rows list it there too and lose it at
        // the same index when the column is left out.
        if (withAct) fields.insert(2, C("act_code", 4));
        QList<convert::Row> rows{{"NEW", "NP", "NA", "E1", 10.0, "x"}, {"ACME", "P1", "DES", "E9", 5.0, "y"},
                                 {"ACME", "P1", "", "E8", 3.0, "z"}};
        if (!withAct)
            for (convert::Row& r : rows) r.removeAt(2);
        writeDbf(data(name), fields, rows, f);
    }
};

TEST_F(Vandry, StartUpTakesOverForAdministratorsOnly) {
    const struct {
        bool admin, clientAdmin, file, taken;
    } cases[] = {{true, false, true, true},   {false, true, true, true},   {true, true, true, true},
                 {false, false, true, false}, {true, false, false, false}, {false, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admin << c.clientAdmin << c.file);
        // The cases share one session and database, so the rows of the case before are cleared or
        // the count would be wrong.
        sql("DELETE FROM data.actstaff WHERE emp_code IN ('E1','E8','E9')");
        QFile::remove(data("VDY_RESO.DBF"));
        if (c.file) reso();
        s->Administrator = c.admin;
        s->allowclientadmin = c.clientAdmin;
        vandryAtStart(*s);
        // The file is taken over when it exists and either right is set; three rows then come in,
        // one for each record.
        EXPECT_EQ(count("actstaff", "emp_code IN ('E1','E8','E9')"), c.taken ? 3 : 0);
    }
}

TEST_F(Vandry, TakeOverAddsTheMissingCodesAndReplacesTheTriplesAllocations) {
    // Lower-case name and the newer format, where the start-up test uses upper case and the older
    // one: both are accepted.
    reso("vdy_reso.dbf", true, convert::Format::DbfCurrent);
    const QByteArray before = bytes(data("vdy_reso.dbf"));
    // a number given to an activity since deleted is never handed out again
    const qint64 highest = nextActRef(*s);
    sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_ref) VALUES ('BETA','P1','GONE',?)", {highest});
    sql("DELETE FROM data.activity WHERE act_code = 'GONE'");
    ASSERT_TRUE(vdy_imp(*s));
    EXPECT_EQ(count("client", "clt_code = 'NEW' AND clt_name = ''"), 1);
    EXPECT_EQ(count("project", "clt_code = 'NEW' AND prj_code = 'NP' AND prj_desc = ''"), 1);
    const qint64 ref = s->db().scalar("SELECT act_ref FROM data.activity WHERE clt_code = 'NEW' AND act_code = 'NA'").toLongLong();
    EXPECT_EQ(ref, highest + 1);
    EXPECT_EQ(count("activity", "act_code = ''"), 0);   // a whole-project allocation adds no activity
    EXPECT_EQ(count("actstaff", "emp_code = 'E2'"), 0);  // entered by hand for the same triple: gone
    EXPECT_EQ(count("actstaff", "emp_code = 'E3'"), 1);  // another triple kept
    EXPECT_EQ(count("actstaff", QStringLiteral("emp_code = 'E1' AND act_ref = %1 AND emp_hours = 10").arg(ref)), 1);
    EXPECT_EQ(count("actstaff", "emp_code = 'E9' AND act_ref = 3"), 1);   // its activity's reference
    EXPECT_EQ(count("actstaff", "emp_code = 'E8' AND act_code = ''"), 1);
    EXPECT_EQ(bytes(data("vdy_reso.dbf")), before);   // only read

    // a second start, and a second session on the folder: still one copy
    ASSERT_TRUE(vdy_imp(*s));
    // The second session works on the same database, so its run must replace the rows the first
    // one wrote, not add three more.
    test::ScriptedUi ui2;
    auto other = folder.session(ui2);
    opendata(*other);
    ASSERT_TRUE(vdy_imp(*other));
    EXPECT_EQ(count("actstaff", "emp_code IN ('E1','E8','E9')"), 3);
    EXPECT_EQ(count("client", "clt_code = 'NEW'"), 1);
    EXPECT_EQ(count("activity", "clt_code = 'NEW'"), 1);
}

TEST_F(Vandry, ADamagedFileChangesNothingAndIsReported) {
    // Counts of the four tables the take-over writes to. The first record alone would add a
    // client, a project and an activity, so a run that stopped halfway would show.
    auto state = [&] {
        return QStringList{QString::number(count("actstaff")), QString::number(count("client")),
                           QString::number(count("project")), QString::number(count("activity"))};
    };
    const QStringList was = state();
    // A missing file is a normal case and gives false; a damaged one throws StoreError.
    EXPECT_FALSE(vdy_imp(*s));   // no file: nothing happens
    reso("vdy_reso.dbf", false);
    try {
        vdy_imp(*s);
        ADD_FAILURE() << "a file without act_code was taken";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.text().contains("ACT_CODE")) << e.text().toStdString();
    }
    EXPECT_EQ(state(), was);
    reso("vdy_reso.dbf");
    QFile f(data("vdy_reso.dbf"));
    // A record takes 54 bytes, the deletion mark and 5+6+4+10+8+20, so cutting 30 leaves two whole
    // records and a part of the third. The whole ones must not be taken either.
    ASSERT_TRUE(f.resize(f.size() - 30));   // the last record cut short
    EXPECT_THROW(vdy_imp(*s), StoreError);
    EXPECT_EQ(state(), was);
    // at start-up the error goes to the session's handler and the session goes on
    s->Administrator = true;
    vandryAtStart(*s);
    EXPECT_EQ(state(), was);
}

struct Materials : Vandry {
    QString vandryDir;
    void SetUp() override {
        Vandry::SetUp();
        vandryDir = QDir(folder.path()).filePath("VANDRY");
        QDir().mkpath(vandryDir);
        // The memo field makes the writer put a .dbt beside the table, which the opening test
        // looks for.
        writeDbf(vandryDir + "/COMPANY.DBF", {C("co_name", 30), {"co_notes", 'M', 10, 0}}, {{"Vandry Ltd", "notes"}});
        QFile mdx(vandryDir + "/company.mdx");
        ASSERT_TRUE(mdx.open(QIODevice::WriteOnly));
        // 512 zero bytes do for an index: the tests need the file to be there, not its contents.
        mdx.write(QByteArray(512, '\0'));
        mdx.close();
        s->alias("config").replace("vandry", vandryDir);
        s->alias("config").replace("show_clt", true);
        // P-100 has to stay the first record and qty_actual the ninth field, since the write-back
        // test changes record 1 and reads index 8.
        writeDbf(data("vdy_mats.dbf"),
                 {C("clt_code", 5), C("prj_code", 6), C("act_code", 4), C("sub_act", 10), C("mat_type", 10),
                  C("mat_code", 15), C("mat_desc", 50), N("qty_plan", 10, 2), N("qty_actual", 10, 2)},
                 {{"ACME", "P1", "DES", "", "PIPE", "P-100", "Copper pipe", 10.0, 0.0},
                  {"ACME", "P1", "DES", "S1", "VALVE", "V-2", "Gate valve", 2.0, 1.0},
                  {"", "", "", "", "MISC", "M-1", "Sundries", 1.0, 0.0},
                  {"ACME", "P2", "DES", "", "BRICK", "B-9", "Bricks", 500.0, 0.0}});
    }
    // Column 1 holds the material code; the text is trimmed because dBase pads character fields
    // with blanks.
    QStringList listed(MaterialsForm& f) {
        QStringList out;
        QAbstractItemModel* m = f.grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 1).data().toString().trimmed();
        return out;
    }
    // Needs makeMatHead to have run, since the values go into the mat_head record; refreshList
    // then reads the list again by them. Codes left out of values become empty.
    void codes(MaterialsForm& f, const QStringList& values) {
        Alias& head = s->alias("mat_head");
        const char* names[] = {"clt_code", "prj_code", "act_code", "sub_act"};
        for (int i = 0; i < 4; ++i) head.replace(QLatin1String(names[i]), values.value(i));
        f.refreshList();
    }
};

TEST_F(Materials, OpeningFindsVandrysTablesOrSaysWhich) {
    // vandry empty: no form, no message
    s->alias("config").replace("vandry", QString());
    material(*s);
    EXPECT_TRUE(ui.messages.isEmpty());
    for (const char* missing : {"COMPANY.DBF", "company.dbt", "company.mdx"}) {
        SCOPED_TRACE(missing);
        // The tables were created in mixed case, so the name on disk is looked up first.
        const QString file = fileNoCase(vandryDir, QLatin1String(missing));
        ASSERT_FALSE(file.isEmpty());
        ASSERT_TRUE(QFile::rename(file, file + ".away"));
        s->alias("config").replace("vandry", vandryDir);
        ui.expect("The Vandry materials database is not available", Button::Ok, QStringLiteral("Harnwick"), Icon::Information);
        material(*s);
        ui.verify();
        ASSERT_TRUE(QFile::rename(file + ".away", file));
    }
    // found without its trailing separator (as set) and with one
    QFile::rename(data("vdy_mats.dbf"), data("vdy_mats.away"));
    ui.expect("The material allocation database was not located", Button::Ok, QStringLiteral("Harnwick"),
              Icon::Information);
    material(*s);
    ui.verify();
    // Kept even though this opening failed at the material table, which is why the last opening
    // below works without company.dbt.
    EXPECT_EQ(s->vandryCompany, QDir(vandryDir).filePath("COMPANY.DBF"));   // remembered for the session
    // Put back in upper case: the name is found whatever its case.
    QFile::rename(data("vdy_mats.away"), data("VDY_MATS.DBF"));
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Materials");
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(listed(static_cast<MaterialsForm&>(d)), QStringList{"M-1"});   // empty codes: the uncoded
        return 0;
    });
    material(*s);
    ui.verify();
    // a later opening skips the search: the company table may go, the session keeps it
    ASSERT_TRUE(QFile::rename(fileNoCase(vandryDir, "company.dbt"), QDir(vandryDir).filePath("company.away")));
    ui.expectDialog([](QDialog&) { return 0; });
    material(*s);
}

TEST_F(Materials, CodesNarrowTheListAndTheLookUpFollowsTheClient) {
    ASSERT_EQ(openMaterials(*s), MaterialsOpen::Ready);
    makeMatHead(*s);
    MaterialsForm f(*s, false);
    codes(f, {"ACME", "P1", "DES", ""});
    EXPECT_EQ(listed(f), QStringList{"P-100"});   // an empty sub-activity lists those without one
    codes(f, {"ACME", "P1", "DES", "S1"});
    EXPECT_EQ(listed(f), QStringList{"V-2"});
    codes(f, {"acme", "P1", "DES", ""});
    EXPECT_TRUE(listed(f).isEmpty());   // codes compared exactly
    // the sub-activity box edits sub_act, upper case
    codes(f, {"ACME", "P1", "DES", ""});
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.codeBox(3)->setFocus();
    QTest::keyClicks(f.codeBox(3), "s1");
    f.codeBox(0)->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(s->alias("mat_head").text("sub_act").trimmed(), "S1");
    EXPECT_EQ(listed(f), QStringList{"V-2"});
    // F2 in the project box: the client box's projects
    ui.expectDialog([&](QDialog& d) {
        auto& look = static_cast<Finder&>(d);
        EXPECT_EQ(look.rowCount(), 2);
        look.search("P2");
        look.select();
        return d.result();
    });
    f.codeBox(1)->setFocus();
    QTest::keyClick(f.codeBox(1), Qt::Key_F2);
    ui.verify();
    EXPECT_EQ(s->alias("mat_head").text("prj_code").trimmed(), "P2");
}

TEST_F(Materials, ActualIsWrittenInPlaceUnlessVandryChangedTheRecord) {
    ASSERT_EQ(openMaterials(*s), MaterialsOpen::Ready);
    makeMatHead(*s);
    auto f = std::make_unique<MaterialsForm>(*s, false);
    codes(*f, {"ACME", "P1", "DES", ""});
    f->show();
    Grid& g = *f->grid();
    auto type = [&](const QString& text) {
        if (!g.cellEditor() || !g.cellEditor()->isVisible()) {   // a refused value keeps its editor open
            g.setFocus();
            // Making the cell current is expected to open its editor; column 4 is the actual
            // quantity.
            g.setCurrentIndex(g.gridModel().index(0, 4));
            QCoreApplication::processEvents();
        }
        auto* editor = qobject_cast<QLineEdit*>(g.cellEditor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
        QCoreApplication::processEvents();
    };
    const QString path = data("vdy_mats.dbf");
    const QByteArray before = bytes(path);
    type("12345678.5");   // wider than N(10,2): refused, the file untouched
    EXPECT_EQ(bytes(path), before);
    ASSERT_NE(g.cellEditor(), nullptr);
    EXPECT_TRUE(g.cellEditor()->isVisible());
    type("7.5");
    // The form is closed first, so that the bytes compared are those it leaves behind.
    f.reset();   // closed
    const QByteArray after = bytes(path);
    ASSERT_EQ(after.size(), before.size());
    QList<int> changed;
    for (int i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) changed << i;
    ASSERT_FALSE(changed.isEmpty());
    // The field is 10 bytes wide, so its first and last changed bytes lie at most 9 apart; a wider
    // gap would mean other data was rewritten.
    EXPECT_LT(changed.last() - changed.first(), 10);   // within the one field
    auto reader = convert::openReader(convert::Format::DbfCurrent, path);
    convert::Row r;
    ASSERT_TRUE(reader->next(r));
    EXPECT_DOUBLE_EQ(r.at(8).toDouble(), 7.5);

    // Vandry rewrites the record meanwhile: refused, the list read again
    f = std::make_unique<MaterialsForm>(*s, false);
    codes(*f, {"ACME", "P1", "DES", ""});
    f->show();
    // Changes the record behind the open form, after its list was read, so the copy it compares
    // with is out of date.
    ASSERT_TRUE(convert::updateDbfField(path, 1, "mat_desc", "Copper pipe 15mm", {}));
    ui.expect("This material has been changed by Vandry.", Button::Ok, QStringLiteral("Harnwick"), Icon::Information);
    {
        // The type helper refers to the grid of the first form, which is gone, so the steps are
        // repeated on the new grid.
        Grid& g2 = *f->grid();
        g2.setFocus();
        g2.setCurrentIndex(g2.gridModel().index(0, 4));
        QCoreApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(g2.cellEditor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "9");
        QTest::keyClick(editor, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    ui.verify();
    QCoreApplication::processEvents();
    reader = convert::openReader(convert::Format::DbfCurrent, path);
    ASSERT_TRUE(reader->next(r));
    // 7.5 from the first form is still there: the 9 was not written over Vandry's change.
    EXPECT_DOUBLE_EQ(r.at(8).toDouble(), 7.5);
    EXPECT_EQ(f->grid()->model()->index(0, 2).data().toString().trimmed(), "Copper pipe 15mm");
}

TEST_F(Materials, FromTheTimesheetLineItsCodesAndDisabledBoxes) {
    sql("INSERT INTO data.time_sec (emp_code, tim_wedate, clt_code, prj_code, act_code) VALUES "
        "('E1','2026-01-02','ACME','P2','DES')");
    Alias& line = s->alias("time_sec");
    // A filter or scope left on the alias could hide the line; goTop then makes it the current
    // record, from which the form takes its codes.
    line.clearFilter();
    line.clearScope();
    line.goTop();
    ASSERT_FALSE(line.eof());
    ASSERT_EQ(openMaterials(*s), MaterialsOpen::Ready);
    makeMatHead(*s);
    MaterialsForm f(*s, true);
    // The first three codes belong to the timesheet line and are locked; the sub-activity can
    // still be chosen.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.codeBox(i)->isEnabled()) << i;
    EXPECT_TRUE(f.codeBox(3)->isEnabled());
    EXPECT_EQ(f.codeBox(1)->text().trimmed(), "P2");
    // Only B-9 stands under ACME, P2 and DES, with an empty sub-activity.
    EXPECT_EQ(listed(f), QStringList{"B-9"});
}

} // namespace
