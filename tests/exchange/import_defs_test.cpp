// The import definitions without a window: the stages, New and Delete, the table
// grid and the fields lists, over a real program folder.
#include "exchange/importfixture.h"

#include "data/opendata.h"

#include <QDir>

namespace qv::test {
namespace {

using Defs = ImportFixture;

const QString Title = QStringLiteral("Quorvella Import Definition");

// Walks a wizard through a list of presses and checks the stage after each.
struct Press {
    const char* action;   // "New" or "Edit"
    QList<char> keys;     // N next, B back
    int stage;
};

TEST_F(Defs, StagesNextAndBackAsOneTable) {
    openDefs();
    addDefinition(QStringLiteral("Clients"));
    // New starts at stage 1 and Edit at 2, which is also as far back as each can go. The New rows
    // run over the titled definition Clients and still pass stage 1, since a definition's own
    // title does not count as a duplicate.
    const QList<Press> cases = {
        {"New", {}, 1},           {"New", {'N'}, 2},          {"New", {'N', 'B'}, 1},
        {"New", {'N', 'N'}, 3},   {"New", {'N', 'N', 'N'}, 4}, {"New", {'N', 'N', 'N', 'B'}, 3},
        {"Edit", {}, 2},          {"Edit", {'B'}, 2},          {"Edit", {'N'}, 3},
        {"Edit", {'N', 'B'}, 2},  {"Edit", {'N', 'N'}, 4},     {"Edit", {'N', 'N', 'B'}, 3},
        {"New", {'B'}, 1},
    };
    for (const Press& c : cases) {
        ImportWizard w(*s, *defs, QString::fromLatin1(c.action));
        for (char k : c.keys) {
            // next returns true only when the wizard is finished. These rows reach stage 4 at the
            // latest, so each press must return false.
            if (k == 'N') EXPECT_FALSE(w.next());
            else w.back();
        }
        EXPECT_EQ(w.stage(), c.stage) << c.action << " after " << c.keys.size();
        // The stage is kept in the session as well and must agree with the wizard's own.
        EXPECT_EQ(s->nStage, c.stage);
        EXPECT_EQ(w.caption(), QStringLiteral("Import Definition - [Clients]"));
        EXPECT_EQ(ImportWizard::nextCaption(w.stage()), QStringLiteral("Next"));
    }
    // a definition without tables passes stage 4; Finish at stage 5 closes
    ImportWizard w(*s, *defs, QStringLiteral("Edit"));
    // Edit starts at 2, so three presses reach 5, where the button reads Finish and next returns
    // true.
    EXPECT_FALSE(w.next());
    EXPECT_FALSE(w.next());
    EXPECT_FALSE(w.next());
    EXPECT_EQ(w.stage(), 5);
    EXPECT_EQ(ImportWizard::nextCaption(5), QStringLiteral("Finish"));
    w.back();
    EXPECT_EQ(w.stage(), 4);
    w.next();
    EXPECT_TRUE(w.next());
    EXPECT_EQ(s->cAction, QStringLiteral("Edit"));
}

TEST_F(Defs, EmptyAndDuplicateTitlesKeepStageOne) {
    openDefs();
    addDefinition(QStringLiteral("Clients"));
    // beginNew makes an untitled definition current and returns a mark of the one before. The same
    // mark has to go to endNew once the wizard is done.
    const qint64 noted = defs->beginNew();
    ImportWizard w(*s, *defs, QStringLiteral("New"));
    int focused = 0;
    // Each refusal puts the focus back on the title: one for the empty title and two for the
    // duplicates make three.
    w.focusTitle = [&] { ++focused; };
    EXPECT_EQ(w.caption(), QStringLiteral("Import Definition - [Untitled]"));
    ui.expect(QStringLiteral("Please complete a description"), Button::Ok, Title);
    EXPECT_FALSE(w.next());
    EXPECT_EQ(w.stage(), 1);
    // The second spelling differs in case and blanks only, so the comparison has to ignore both.
    for (const QString& dup : {QStringLiteral("Clients"), QStringLiteral("  cLIENTS ")}) {
        w.setTitle(dup);
        ui.expect(QStringLiteral("An import definition with this title already exists"), Button::Ok, Title);
        EXPECT_FALSE(w.next());
        EXPECT_EQ(w.stage(), 1);
    }
    EXPECT_EQ(focused, 3);
    w.setTitle(QStringLiteral("Projects"));
    EXPECT_FALSE(w.next());
    EXPECT_EQ(w.stage(), 2);
    EXPECT_EQ(w.caption(), QStringLiteral("Import Definition - [Projects]"));
    defs->endNew(noted);
    EXPECT_EQ(defs->titles(), (QStringList{QStringLiteral("Clients"), QStringLiteral("Projects")}));
}

TEST_F(Defs, NewThenCancelEmptyLeavesNothingAndTheOneBeforeCurrent) {
    openDefs();
    addDefinition(QStringLiteral("Alpha"));
    addDefinition(QStringLiteral("Beta"));
    defs->select(QStringLiteral("Alpha"));
    const qint64 noted = defs->beginNew();
    { ImportWizard w(*s, *defs, QStringLiteral("New")); }
    // The wizard is destroyed before endNew decides. An untitled definition is dropped, and the
    // noted one, Alpha, is current again.
    defs->endNew(noted);
    EXPECT_EQ(defs->titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(defs->currentTitle(), QStringLiteral("Alpha"));
    EXPECT_EQ(s->cImpDesc.trimmed(), QStringLiteral("Alpha"));

    // with a title typed the definition stays, with the defaults and no tables
    const qint64 noted2 = defs->beginNew();
    {
        ImportWizard w(*s, *defs, QStringLiteral("New"));
        // The title is stored as it is set, without a press of Next, so leaving the wizard at
        // stage 1 is enough to keep Gamma.
        w.setTitle(QStringLiteral("Gamma"));
    }
    defs->endNew(noted2);
    ASSERT_TRUE(defs->select(QStringLiteral("Gamma")));
    EXPECT_EQ(defs->hdr().text("format"), importFormatTexts().constFirst());
    EXPECT_EQ(defs->hdr().value("overwrite").toInt(), 1);
    EXPECT_EQ(count("data.imp_det"), 0);
}

TEST_F(Defs, MpxDefinitionSkipsStagesThreeAndFour) {
    openDefs();
    addDefinition(QStringLiteral("Plan"), exchange::kMpxImport);
    ImportWizard w(*s, *defs, QStringLiteral("Edit"));
    int opened = 0;
    // Next from stage 2 of an MPX definition calls showMpx once and goes straight to 5. Back does
    // not mirror that: from 5 it goes to 4.
    w.showMpx = [&] { ++opened; };
    EXPECT_TRUE(w.isMpx());
    w.next();
    EXPECT_EQ(w.stage(), 5);
    EXPECT_EQ(opened, 1);
    w.back();
    EXPECT_EQ(w.stage(), 4);
}

TEST_F(Defs, DeleteRemovesOnlyThatDefinitionAndTheFirstRemainingBecomesCurrent) {
    openDefs();
    addDefinition(QStringLiteral("Alpha"));
    addDefinition(QStringLiteral("Beta"));
    addDefinition(QStringLiteral("Gamma"));
    sql("INSERT INTO data.imp_det (desc, table_name, field_name) VALUES ('Beta','client','clt_code'), "
        "('Gamma','client','clt_code')");
    defs->select(QStringLiteral("Beta"));
    // The imp_det rows with the same desc go too. Beta stands between two others, which shows that
    // neither neighbour is removed and that the first one, not the next, becomes current.
    defs->removeCurrent();
    EXPECT_EQ(defs->titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_EQ(defs->currentTitle(), QStringLiteral("Alpha"));
    EXPECT_EQ(count("data.imp_det", "desc = 'Gamma'"), 1);
    EXPECT_EQ(count("data.imp_det", "desc = 'Beta'"), 0);
    defs->removeCurrent();
    defs->removeCurrent();
    EXPECT_FALSE(defs->hasDefinitions());
    // With no definition left, cImpDesc holds 40 blanks rather than an empty string.
    EXPECT_EQ(s->cImpDesc, QString(40, QLatin1Char(' ')));
}

TEST_F(Defs, TwoDefinitionsSharingATableNeverTouchEachOther) {
    openDefs();
    addDefinition(QStringLiteral("One"));
    addDefinition(QStringLiteral("Two"));
    // Both definitions use client with different files and fields, so rows must be told apart by
    // desc as well as by table. The filter set below lets only One's rows through and must not
    // hide Two's rows later.
    sql("INSERT INTO data.imp_det (desc, table_name, field_name, datapath, sequence) VALUES "
        "('One','client','clt_code','one.txt',1), ('Two','client','clt_code','two.txt',1), "
        "('Two','client','clt_name','two.txt',2), ('Two','project','prj_code','p.txt',1)");
    // a stray selection another screen left on imp_det
    s->alias("imp_det").setFilter(Predicate::equals("desc", "One"));

    defs->select(QStringLiteral("One"));
    {
        ImportWizard w(*s, *defs, QStringLiteral("Edit"));
        QList<ImportListRow> ticked;
        for (const ImportListRow& r : w.tables())
            if (r.use) ticked << r;
        ASSERT_EQ(ticked.size(), 1);
        EXPECT_EQ(ticked[0].table, QStringLiteral("client"));
        EXPECT_EQ(ticked[0].datapath, QStringLiteral("one.txt"));
        // choosing fields and a file for One
        w.setSourcePath("client", "new.txt");
        // The callback takes the place of the fields window and moves the whole available list to
        // the selection. leaveGrid then finds both a path and fields, and returns true.
        w.showFields = [](FieldChooser& c) {
            c.tagAll(c.available(), true);
            c.assignTagged();
        };
        w.chooseFields("client");
        EXPECT_TRUE(w.leaveGrid());
        // Clearing the tick takes One's rows for client out of imp_det, the fields just chosen
        // included.
        w.setUse("client", false);
    }
    EXPECT_EQ(count("data.imp_det", "desc = 'One'"), 0);
    // Each entry reads field@datapath#sequence, so the file and the order are compared as well.
    EXPECT_EQ(detFields("Two", "client"),
              (QStringList{QStringLiteral("clt_code@two.txt#1"), QStringLiteral("clt_name@two.txt#2")}));
    defs->select(QStringLiteral("Two"));
    ImportWizard w(*s, *defs, QStringLiteral("Edit"));
    QStringList ticked;
    for (const ImportListRow& r : w.tables())
        if (r.use) ticked << r.table + "=" + r.datapath;
    EXPECT_EQ(ticked, (QStringList{QStringLiteral("client=two.txt"), QStringLiteral("project=p.txt")}));
}

TEST_F(Defs, LeavingTheGridAsksForAPathThenForFields) {
    openDefs();
    addDefinition(QStringLiteral("Clients"), QStringLiteral("Text - Comma Delimited"));
    ImportWizard w(*s, *defs, QStringLiteral("Edit"));
    int fieldDialogs = 0;
    w.showFields = [&](FieldChooser&) { ++fieldDialogs; };
    // Each call to leaveGrid deals with one gap and returns false. The first asks for a path and
    // the dialog is cancelled; the second asks again and stores the file; the third finds no
    // fields and opens the fields dialog, which chooses nothing here.
    w.setUse("client", true);
    ui.expect(QStringLiteral("Please complete a datapath for table CLIENT"), Button::Ok, Title);
    ui.expectFile(QString());   // cancelled: the path stays empty
    EXPECT_FALSE(w.leaveGrid());
    ui.expect(QStringLiteral("Please complete a datapath for table CLIENT"), Button::Ok, Title);
    const QString inside = QDir(folder.path()).filePath("src/clients.txt");
    ui.expectFile(inside);
    EXPECT_FALSE(w.leaveGrid());
    QString stored;
    for (const ImportListRow& r : w.tables())
        if (r.table == "client") stored = r.datapath;
    EXPECT_EQ(stored, QStringLiteral("src/clients.txt"));
    ui.expect(QStringLiteral("Please select one or more fields for the import"), Button::Ok, Title);
    EXPECT_FALSE(w.leaveGrid());
    EXPECT_EQ(fieldDialogs, 1);
    EXPECT_EQ(importFileFilter(w.format()), QStringLiteral("TXT (*.txt *.TXT)"));
    EXPECT_EQ(importFileFilter(importFormatTexts().at(1)), QStringLiteral("DBF (*.dbf *.DBF)"));
    EXPECT_EQ(importFileFilter("Microsoft Excel 5.0"), QStringLiteral("XLS (*.xls *.XLS)"));
    EXPECT_EQ(importFileFilter("Lotus 1-2-3"), QStringLiteral("WRK (*.wrk *.WRK)"));
}

TEST_F(Defs, PathsAreStoredRelativeInsideTheProgramFolderAndCutAtFifty) {
    openDefs();
    addDefinition(QStringLiteral("Clients"));
    ImportWizard w(*s, *defs, QStringLiteral("Edit"));
    // The folder part has 9 characters and 51 more make 60. The stored path keeps the first 50, so
    // 41 of the x's remain; setSourcePath must cut just as storedPath does.
    const QString sixty = QStringLiteral("/outside/") + QString(51, QLatin1Char('x'));
    ASSERT_EQ(sixty.size(), 60);
    EXPECT_EQ(w.storedPath(sixty), sixty.left(50));
    EXPECT_EQ(w.storedPath(QDir(folder.path()).filePath("DATA/c.dbf")), QStringLiteral("DATA/c.dbf"));
    w.setSourcePath("client", sixty);
    for (const ImportListRow& r : w.tables()) {
        if (r.table == "client") {
            EXPECT_EQ(r.datapath, sixty.left(50));
        }
    }
}

TEST_F(Defs, FieldListsKeepOrderAndRenumber) {
    openDefs();
    addDefinition(QStringLiteral("Clients"));
    FieldChooser c(*s, "Clients", "client", "c.txt");
    c.build();
    Alias& avl = c.available();
    const qint64 total = avl.count();
    ASSERT_GT(total, 4);
    // tick the third and first fields, in that order: they arrive in list order
    avl.goTop();
    const QString first = avl.text("field_name");
    avl.replace("use", true);
    avl.skip(2);
    const QString third = avl.text("field_name");
    avl.replace("use", true);
    // Sequence numbers follow the position in the selection: first gets 1 and third gets 2, and
    // both leave the available list.
    c.assignTagged();
    QStringList wanted;
    Alias& sel = c.allocated();
    for (sel.goTop(); !sel.eof(); sel.skip()) wanted << sel.text("field_name") + QString::number(sel.value("sequence").toInt());
    EXPECT_EQ(wanted, (QStringList{first + "1", third + "2"}));
    EXPECT_EQ(avl.count(), total - 2);

    // Tag All and Tag None keep the current line
    avl.goTop();
    avl.skip(1);
    // The record number is noted because tagging changes the whole list and must still end on the
    // line where it began.
    const qint64 at = avl.recno();
    c.tagAll(avl, true);
    EXPECT_EQ(avl.recno(), at);
    EXPECT_EQ(count("temp.fields_avl", "use = 1"), total - 2);
    c.tagAll(avl, false);
    EXPECT_EQ(avl.recno(), at);
    EXPECT_EQ(count("temp.fields_avl", "use = 1"), 0);

    // releasing the first selected renumbers the rest
    sel.goTop();
    // The first selected row is unticked and the second ticked, so third goes back to the
    // available list and first stays as number 1. rewrite then stores the selection in imp_det,
    // where detFields reads it.
    sel.replace("use", false);
    sel.skip();
    sel.replace("use", true);
    c.releaseTagged();
    c.rewrite();
    EXPECT_EQ(detFields("Clients", "client"), (QStringList{first + "@c.txt#1"}));
    EXPECT_EQ(count("temp.fields_avl"), total - 1);

    // building again shows the stored list first
    FieldChooser again(*s, "Clients", "client", "c.txt");
    // A second chooser has no selection of its own yet, so the one wanted field it shows can only
    // come from what rewrite stored.
    again.build();
    EXPECT_EQ(count("temp.fields_wanted", "use = 1"), 1);
    EXPECT_EQ(count("temp.fields_avl", "use = 0"), total - 1);
}

TEST_F(Defs, OpeningMakesMissingTablesAndClosingReopensTheDatabase) {
    s->db().dropTable(Role::Data, "imp_hdr");
    s->db().dropTable(Role::Data, "imp_det");
    openDefs();
    EXPECT_TRUE(s->db().tableExists(Role::Data, "imp_hdr"));
    EXPECT_TRUE(s->db().tableExists(Role::Data, "imp_det"));
    EXPECT_FALSE(defs->hasDefinitions());
    EXPECT_EQ(s->cImpDesc, QString(40, QLatin1Char(' ')));
    // employee is closed while the definitions are open; defs->close has to open it again.
    EXPECT_FALSE(s->hasAlias("employee") && s->alias("employee").isOpen());
    // imp_list: every table of the dictionary but three, in name order, nothing ticked
    QStringList names;
    // Sorting by _recno gives the stored order of the rows, which is then compared with a sorted
    // copy of the names.
    QSqlQuery q = s->db().exec("SELECT file_name FROM temp.imp_list WHERE use = 0 AND datapath = '' ORDER BY _recno");
    while (q.next()) names << q.value(0).toString();
    EXPECT_TRUE(names.contains("client"));
    EXPECT_TRUE(names.contains("time_sec"));
    for (const char* gone : {"config", "vocab", "logfile"}) EXPECT_FALSE(names.contains(gone)) << gone;
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    defs->close();
    EXPECT_TRUE(s->alias("employee").isOpen());
    EXPECT_FALSE(s->db().holdsLock(ImportLock));
}

TEST_F(Defs, ASecondSessionIsRefusedAndKeepsItsTables) {
    openDefs();
    ScriptedUi ui2;
    auto other = folder.session(ui2);
    opendata(*other);
    other->errors().setSessionHandler(errhand(*other));
    // The first session holds the import lock, so the second one waits for it in vain. A short
    // retry time keeps that wait brief.
    other->lockRetryMs = 50;
    ui2.expect(errhandText({1705, "File access is denied", "open import definitions", "import", 0}), Button::Retry,
               QStringLiteral("System Error Message"));
    ImportDefinitions second(*other);
    EXPECT_FALSE(second.open());
    // A refused open must leave the session usable, with employee and client still open, although
    // a successful open closes employee.
    EXPECT_TRUE(other->alias("employee").isOpen());
    EXPECT_TRUE(other->alias("client").isOpen());
    ui2.verify();
    // once the first closes, the second may open
    defs->close();
    EXPECT_TRUE(second.open());
    second.close();
}

} // namespace
} // namespace qv::test
