// The weekly timesheet when its record lock goes from under it: every write of the
// screen refuses, tells the user and turns the sheet read-only; and a reopening of
// the database puts the screen back on its own sheet.
#include "platform/ui/grid.h"
#include "sheets/timeshts.h"
#include "sheetfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

using namespace qv;
using qv::test::ymd;

namespace {

const QDate Today = ymd(2003, 1, 11);   // the current period is Friday 17 January
const QDate P0 = ymd(2003, 1, 17);
const QString Held = QStringLiteral("This timesheet is being modified by another user.\nYou may not amend it at this time.");

// Stores a one-line, 8-hour sheet for JB before the screen starts, so the tests know which rows a
// refused write must leave alone. The second session, once made, plays the other user who holds
// the lock.
class SheetLock : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        // The clock is pinned so that the screen starts on the period of the sheet stored below,
        // whatever day the tests run.
        s->setClock([] { return QDateTime(Today, QTime(9, 0)); });
        // With client and activity switched off, a project code is all that a line needs before
        // hours can be typed.
        for (const char* sw : {"show_clt", "show_act", "show_sub", "cfg_chgtyp", "cfg_ovttyp"})
            setConfig(QLatin1String(sw), false);
        // post_them gives JB the right to authorise, which the Authorise button needs.
        db().exec("UPDATE data.employee SET post_them = 1, dep_code = 'D1' WHERE emp_code = 'JB'");
        addStaff("AB", {{"emp_lname", "Other"}, {"dep_code", "D1"}});
        db().exec("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('D1','Design')");
        // P2 is a valid project, so typing it can only be refused because of the lock and not as a
        // wrong code.
        db().exec("INSERT INTO data.project (prj_code, prj_desc, prj_active) VALUES ('P1','Works','A'), "
                  "('P2','More','A')");
        add("time_pri", {{"emp_code", "JB"}, {"tim_wedate", P0}});
        add("time_sec", {{"emp_code", "JB"}, {"tim_wedate", P0}, {"dep_code", "D1"}, {"prj_code", "P1"},
                         {"tim_mon", 8}, {"tim_tothrs", 8}, {"tim_seq", 1}});
    }
    // The form goes first because it works on the session, and the other session goes before the
    // Ui it was given. The base then checks the script.
    void TearDown() override {
        form.reset();
        other.reset();
        SheetFixture::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void open(SheetState expected = SheetState::Editable) {
        form = std::make_unique<frmTimesheet>(*s);
        ASSERT_TRUE(form->start());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_EQ(form->sheet().state(), expected);
    }
    // Another session takes the lock this one no longer holds.
    void takeLockAway() {
        // Removes the lock row directly, without telling the sheet, so the screen finds out only
        // when it next tries to write.
        db().exec("DELETE FROM sys._locks WHERE resource = ?", {headerLock(form->sheet().header())});
        other = folder.session(ui2);
        other->db().openProgram(folder.path());
        other->db().attachData(folder.dataPath());
        // With no waiting time the lock must be had at once, which holds because its row has just
        // been deleted.
        ASSERT_TRUE(other->db().tryLock(headerLock(form->sheet().header()), 0));
    }
    // Joins every column of both tables in record order into one text, so a changed field, an
    // added row or a deleted row all show up in a single comparison.
    QString stored() {
        QStringList out;
        for (const char* t : {"time_pri", "time_sec"}) {
            QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM data.%1 ORDER BY _recno").arg(QLatin1String(t)));
            while (q.next()) {
                QStringList cols;
                for (int i = 0; i < q.record().count(); ++i) cols << q.value(i).toString();
                out << cols.join('|');
            }
        }
        return out.join('\n');
    }
    Grid& grid() { return *form->grid(); }
    QModelIndex cell(int row, const char* col) { return grid().gridModel().index(row, form->column(QLatin1String(col))); }
    void typeInto(int row, const char* col, const QString& text) {
        grid().setFocus();
        grid().setCurrentIndex(cell(row, col));
        QCoreApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(grid().cellEditor());
        // A read-only cell opens no editor, so this stops before keys are sent to nothing.
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
        // Leaving the cell with Tab is what makes the screen check and store the text.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(QLatin1String(name)); }

    test::ScriptedUi ui2;
    std::unique_ptr<Session> other;
    std::unique_ptr<frmTimesheet> form;
};

} // namespace

TEST_F(SheetLock, EveryWriteRefusesOnceTheLockHasGone) {
    struct Case {
        const char* name;
        std::function<void()> act;
        // Set where the screen asks for confirmation before it finds the lock gone, so that two
        // messages are scripted in that order.
        bool asksFirst = false;
    };
    const Case cases[] = {
        {"day cell", [this] { typeInto(0, "colDay2", "4"); }},
        {"code cell", [this] { typeInto(0, "colProject", "P2"); }},
        {"Insert Row", [this] { button("cmdInsert")->click(); }},
        {"Delete Row", [this] { button("cmdDelete")->click(); }},
        {"Delete Timesheet", [this] { button("cmdDeleteTimesheet")->click(); }, true},
        {"Copy Row", [this] { button("Command1")->click(); }},
        {"Authorise", [this] { button("cmdAuthorise")->click(); }},
    };
    // All cases share the same stored sheet, so each one relies on the earlier ones having written
    // nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // Taken after the opening, which may itself rewrite the totals, and before the action
        // under test.
        const QString before = stored();
        takeLockAway();
        if (c.asksFirst)
            ui.expect("Please confirm that you wish to delete the current timesheet", Button::Yes,
                      QStringLiteral("Quorvella Message"), Icon::Question, Button::No);
        ui.expect(Held, Button::Ok, QStringLiteral("Quorvella"), Icon::Information, Button::Ok);
        c.act();
        QCoreApplication::processEvents();
        ui.verify();
        EXPECT_EQ(stored(), before);
        EXPECT_TRUE(form->sheet().readOnly());
        for (const char* b : {"cmdInsert", "cmdDelete", "cmdDeleteTimesheet", "Command1", "cmdAuthorise"})
            EXPECT_FALSE(button(b)->isEnabled()) << b;
        EXPECT_FALSE(grid().gridModel().flags(cell(0, "colDay1")) & Qt::ItemIsEditable);
        // The refusal must not take the lock back: it still belongs to the other session.
        EXPECT_EQ(other->db().lockHolder(headerLock(form->sheet().header())), other->db().sessionId());
        // Screen and other session both go, so the next case can open the sheet as editable again.
        form.reset();
        other.reset();
    }
}

// An authorised sheet is shown without a lock, so the button has to obtain one before it can
// re-open the sheet. When another session has it, the sheet stays authorised as stored and the
// user is told why.
TEST_F(SheetLock, ReopenOfAnAuthorisedSheetHeldElsewhereWritesNothing) {
    // Done before the screen starts, so that it opens the sheet as authorised.
    db().exec("UPDATE data.time_pri SET tim_complt = 'C', authorised = 'AB'");
    open(SheetState::Authorised);
    const QString before = stored();
    takeLockAway();   // another session shows it, having re-opened it meanwhile
    ui.expect(Held, Button::Ok, QStringLiteral("Quorvella"), Icon::Information, Button::Ok);
    button("cmdAuthorise")->click();
    ui.verify();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(form->sheet().state(), SheetState::Authorised);
    EXPECT_FALSE(form->sheet().holdsLock());
}

TEST_F(SheetLock, AReopenedDatabasePutsTheScreenBackOnItsOwnSheet) {
    // AB's sheet comes first in the header order, where a reopened alias stands
    add("time_pri", {{"emp_code", "AB"}, {"tim_wedate", P0}});
    add("time_sec", {{"emp_code", "AB"}, {"tim_wedate", P0}, {"prj_code", "P1"}, {"tim_mon", 1}, {"tim_seq", 1}});
    open();
    // Remembered before the reopening, to prove that the alias comes back to this very record.
    const qint64 header = form->sheet().header();
    opendata(*s);   // as the reindex and a new database do
    EXPECT_EQ(s->alias("time_pri").recno(), header);
    ASSERT_EQ(grid().gridModel().rowCount(), 1);
    EXPECT_EQ(s->alias("time_sec").text("emp_code"), "JB");
    // its lock went with the reopening: the sheet is read-only, and nothing of AB's is written
    EXPECT_TRUE(form->sheet().readOnly());
    EXPECT_FALSE(grid().gridModel().flags(cell(0, "colDay1")) & Qt::ItemIsEditable);
    const QString before = stored();
    // Writes through the alias, past the screen's read-only cells, so the refusal here comes from
    // the data layer, as a LockLost exception.
    EXPECT_THROW(s->alias("time_sec").replace("tim_mon", 9), LockLost);
    EXPECT_EQ(stored(), before);
    // choosing the sheet again takes its lock afresh
    form->gettimesheet();
    EXPECT_EQ(form->sheet().state(), SheetState::Editable);
    // The second day cell is stored in tim_tue. The 4 hours must land on JB's line and leave AB's
    // untouched.
    typeInto(0, "colDay2", "4");
    EXPECT_EQ(lines("JB", P0).value(0).value("tim_tue").toDouble(), 4);
    EXPECT_EQ(lines("AB", P0).value(0).value("tim_tue").toDouble(), 0);
}
