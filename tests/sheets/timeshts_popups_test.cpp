// The timesheet's right-click dialogs as a user meets them: User Preferences on the
// sheet employee's staff row, Notes and Uplift Rates on the current line, and Capture
// Hours with its stopwatch writing into a day of the current line.
#include "platform/desktop/helpviewer.h"
#include "platform/ui/grid.h"
#include "screens/stopwatch.h"
#include "sheets/gethours.h"
#include "sheets/timeshts.h"
#include "sheets/uplifts.h"
#include "sheets/userpref.h"
#include "sheetfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace qv;
using qv::test::ymd;

namespace {

// 11 January 2003 is a Saturday, the first day of the period ending on P0. The clock is pinned to
// it in SetUp, so the current period does not depend on the day the tests run.
const QDate Today = ymd(2003, 1, 11);   // the current period is Friday 17 January
const QDate P0 = ymd(2003, 1, 17);
const QString Invalid = QStringLiteral("Invalid code - Please reenter");
const QString Held = QStringLiteral("This timesheet is being modified by another user.\nYou may not amend it at this time.");

// Every test starts from one stored sheet for JB with two lines of 8 hours on day 1. The helpers
// act on the form as a user would, then read the result back from the tables, so a test checks
// what was stored and not just what the screen shows.
class Popups : public test::SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        s->setClock([] { return QDateTime(Today, QTime(9, 0)); });
        for (const char* sw : {"show_clt", "show_act", "cfg_ovttyp"}) setConfig(QLatin1String(sw), true);
        for (const char* sw : {"show_sub", "cfg_chgtyp"}) setConfig(QLatin1String(sw), false);
        db().exec("UPDATE data.employee SET dep_code = 'D1', post_them = 1 WHERE emp_code = 'JB'");
        addStaff("AB", {{"emp_lname", "Other"}, {"dep_code", "D2"}});
        db().exec("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('D1','Design'), ('D2','Drawing')");
        // OLD has clt_in_use 0 and is refused as a client preference. No client is called AB, but
        // ABC begins with it, which tells an exact look-up from one by prefix.
        db().exec("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('ABC','Acme',1), "
                  "('OLD','Gone',0), ('XYZ','Other',1)");
        db().exec("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES "
                  "('ABC','P1','Works','A'), ('XYZ','P2','Theirs','A'), ('ABC','P3','Asleep','I')");
        // A1 exists twice: with act_ref 7 under ABC and P1, and with act_ref 21 as a global
        // activity. The code alone cannot show which row was picked, so the tests compare the
        // reference number.
        db().exec("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref, act_expcod, act_global) "
                  "VALUES ('ABC','P1','A1','Design',7,'T',0), ('ABC','P1','E1','Travel',9,'E',0), "
                  "('','','G1','Admin',20,'T',1), ('','','A1','Global design',21,'T',1)");
        db().exec("INSERT INTO data.stages (act_code, act_desc) VALUES ('S1','Stage one')");
        // The rates go in as 2, 1, 1.5, out of order, so a list that comes back as 1, 1.5, 2 must
        // have been sorted. S carries up_def = 1 and is the default class.
        db().exec("INSERT INTO data.uplifts (up_lett, up_rate, up_char, up_desc, up_def) VALUES "
                  "('D', 2, '2.00', 'Double time', 0), ('S', 1, '1.00', 'Standard', 1), "
                  "('O', 1.5, '1.50', 'Time and a half', 0)");
        header = add("time_pri", {{"emp_code", "JB"}, {"tim_wedate", P0}});
        for (int i = 0; i < 2; ++i)
            add("time_sec", {{"emp_code", "JB"}, {"tim_wedate", P0}, {"dep_code", "D1"}, {"clt_code", "ABC"},
                             {"prj_code", "P1"}, {"act_code", i ? "E1" : "A1"}, {"tim_ot", "S"}, {"tim_uplift", 1},
                             {"tim_chg", 50}, {"tim_mon", 8}, {"tim_tothrs", 8}, {"tim_seq", i + 1}});
        // The header totals must agree with the lines just added, 2 lines of 8 hours making 16,
        // because later checks work out the expected totals from that figure.
        db().exec("UPDATE data.time_pri SET day1_tot = 16, tim_hrs = 16");
    }
    // The form was built on *s, so it is destroyed before the base fixture tears down.
    void TearDown() override {
        form.reset();
        SheetFixture::TearDown();
    }
    // Waits for the window to be active, since Qt gives focus to widgets of the active window and
    // many checks run when a box loses focus. An ASSERT here ends this helper and not the test.
    // The assignment builds the new form before the old one goes, so tests that open repeatedly
    // call form.reset() first.
    void open(SheetState expected = SheetState::Editable) {
        form = std::make_unique<frmTimesheet>(*s);
        ASSERT_TRUE(form->start());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_EQ(form->sheet().state(), expected);
    }
    Grid& grid() { return *form->grid(); }
    QModelIndex cell(int row, const char* col) { return grid().gridModel().index(row, form->column(QLatin1String(col))); }
    // Makes a cell current with the grid focused, then lets pending events run, so that an editor
    // opened in response is there for editor() to return.
    void enter(int row, const char* col) {
        grid().setFocus();
        grid().setCurrentIndex(cell(row, col));
        QCoreApplication::processEvents();
    }
    // Null when no cell is being edited or when the cell's editor is not a line edit. Callers that
    // cannot be sure test it first.
    QLineEdit* editor() { return qobject_cast<QLineEdit*>(grid().cellEditor()); }
    QString box(const char* name) { return form->findChild<QLineEdit*>(QLatin1String(name))->text(); }
    // Reads the stored record behind a grid row, not the text the grid displays. The parameter
    // hides the fixture's row() method, hence this->row.
    QVariantMap line(int row) { return this->row("time_sec", grid().gridModel().recnoAt(row)); }
    QVariantMap sheetHeader() { return this->row("time_pri", header); }
    // An unknown code gives an empty map, whose values read as empty text or zero, so a wrong code
    // shows up as a failed comparison and not as a crash.
    QVariantMap staff(const char* code) {
        Alias a(db(), "employee");
        a.setOrder(1);
        return a.seek({QString::fromLatin1(code)}) ? a.row() : QVariantMap{};
    }
    // Right-clicks a cell and chooses the bar (or, with an empty bar, presses Esc).
    void rightClick(int row, const char* col, const QString& bar) {
        // The choice is queued before the right-click is sent. An open menu can hold control in
        // its own event loop, and code placed after sendEvent would then come too late to press
        // anything. A zero timer runs as soon as events are processed with the menu up.
        QTimer::singleShot(0, [bar] {
            auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(m, nullptr);
            if (bar.isEmpty()) {
                QTest::keyClick(m, Qt::Key_Escape);
                return;
            }
            for (QAction* a : m->actions())
                if (a->text() == bar) {
                    EXPECT_TRUE(a->isEnabled()) << bar.toStdString();
                    m->setActiveAction(a);
                    QTest::keyClick(m, Qt::Key_Return);
                    return;
                }
            // A bar that is not found still has to close the menu, or the open menu would keep
            // hold of the input and the test could hang instead of failing.
            ADD_FAILURE() << "no bar " << bar.toStdString();
            m->close();
        });
        // visualRect and the event's position are both in viewport coordinates, so the event goes
        // to the viewport and not to the grid itself.
        const QPoint at = grid().visualRect(cell(row, col)).center();
        QContextMenuEvent ev(QContextMenuEvent::Mouse, at, grid().viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid().viewport(), &ev);
        QCoreApplication::processEvents();
    }
    // The Capture Hours dialogs open now.
    QList<frmGetHours*> hoursDialogs() {
        // Capture Hours dialogs stay open beside the timesheet, so they are found among the
        // application's top-level windows. The visibility test leaves out those already closed but
        // not yet destroyed.
        QList<frmGetHours*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* g = qobject_cast<frmGetHours*>(w); g && g->isVisible()) out << g;
        return out;
    }
    // Several of these dialogs can be open at once, so the new one is found by comparing the lists
    // before and after the click. Returns null if none appeared, which callers assert on before
    // using it.
    frmGetHours* openHours(int row, const char* col) {
        const QList<frmGetHours*> before = hoursDialogs();
        rightClick(row, col, "&Hours");
        QList<frmGetHours*> opened;
        for (frmGetHours* g : hoursDialogs())
            if (!before.contains(g)) opened << g;
        EXPECT_EQ(opened.size(), 1);
        return opened.isEmpty() ? nullptr : opened.first();
    }

    // Record number of JB's header for P0, used by sheetHeader() to read the totals again after a
    // change.
    qint64 header = 0;
    std::unique_ptr<frmTimesheet> form;
};

// Types into a box of a dialog and moves the focus on, as a user leaves it.
void typeInto(QWidget& d, const char* name, const QString& text, const char* next = "cmdOK") {
    // Leaving the box is what sets off its check, so the focus must really move: the dialog has to
    // be active, and the widget named by next must exist and accept focus. An empty text just
    // clears the box, which is how the emptied activity is tried.
    auto* e = d.findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(e, nullptr) << name;
    e->setFocus();
    QCoreApplication::processEvents();
    e->selectAll();
    e->del();
    QTest::keyClicks(e, text);
    d.findChild<QWidget*>(QLatin1String(next))->setFocus();
    QCoreApplication::processEvents();
}

// Handlers that type and move focus call this first, because focus changes take effect in an
// active window. Handlers that just set text and click a button work without it.
void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

} // namespace

// ---- User Preferences ---------------------------------------------------------------

TEST_F(Popups, PreferencesCheckEachCodeExactlyAndStoreWhatPasses) {
    // stored is compared with the employee's record and boxAfter with the text on screen, as the
    // two can differ: a refused code may stay in the box while the old one stays in the table.
    struct Case {
        const char* what;
        const char* box;
        const char* typed;
        bool accepted;
        const char* field;
        QVariant stored;              // the field afterwards
        const char* boxAfter = nullptr;   // the box afterwards, when not what was typed
        qint64 actref = -1;           // emp_actref afterwards, when it matters
    };
    // The cases share one dialog and build on each other, so their order matters. With client ABC
    // stored, P2 is refused because it belongs to XYZ. Under P3 there is no A1, so the global one
    // with reference 21 is taken; once the project is P1, the same code gives 7. The refused "A"
    // then leaves E1 and its reference 9 in place.
    const Case cases[] = {
        {"unknown department: emptied", "txtDepCode", "ZZ", false, "dep_code", "", ""},
        {"department", "txtDepCode", "d2", true, "dep_code", "D2", "D2"},
        {"client not in use", "txtClientcode", "OLD", false, "emp_client", ""},
        {"code beginning a client's", "txtClientcode", "AB", false, "emp_client", ""},
        {"client", "txtClientcode", "ABC", true, "emp_client", "ABC"},
        {"project only under another client", "txtProjectCode", "P2", false, "emp_proj", ""},
        {"inactive project", "txtProjectCode", "P3", true, "emp_proj", "P3"},
        {"both codes under a project without it: the global", "txtActivityCode", "A1", true, "emp_act", "A1", nullptr, 21},
        {"project", "txtProjectCode", "P1", true, "emp_proj", "P1"},
        {"both codes: the project's", "txtActivityCode", "A1", true, "emp_act", "A1", nullptr, 7},
        {"global code", "txtActivityCode", "G1", true, "emp_act", "G1", nullptr, 20},
        {"expense-kind activity", "txtActivityCode", "E1", true, "emp_act", "E1", nullptr, 9},
        {"code beginning an activity's", "txtActivityCode", "A", false, "emp_act", "E1", nullptr, 9},
        {"sub-activity not in stages", "txtSubActivity", "S9", false, "sub_act", ""},
        {"sub-activity", "txtSubActivity", "S1", true, "sub_act", "S1"},
        {"emptied activity takes its reference", "txtActivityCode", "", true, "emp_act", "", nullptr, 0},
    };
    ui.expectDialog([&](QDialog& d) {
        showActive(d);
        EXPECT_EQ(d.windowTitle(), "User Preferences");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The message is expected before typing, because it comes up while the focus is
            // leaving the box. Verifying inside the loop ties it to its own case.
            if (!c.accepted) ui.expect(Invalid, Button::Ok, QString("Harnwick Error Message"), Icon::Exclamation);
            // a look-up another screen left open never lets a code through unchecked
            s->pbOK_To_Search = true;
            typeInto(d, c.box, c.typed);
            ui.verify();
            auto* box = d.findChild<QLineEdit*>(QLatin1String(c.box));
            // A refused code takes the focus back to its box; an accepted one lets it go on to OK.
            EXPECT_EQ(box->hasFocus(), !c.accepted);
            EXPECT_EQ(box->text(), QLatin1String(c.boxAfter ? c.boxAfter : c.typed));
            // The record is read while the dialog is still open, so this also shows that a code is
            // written when its box is left and does not wait for OK.
            const QVariantMap row = staff("JB");
            EXPECT_EQ(row.value(QLatin1String(c.field)).toString(), c.stored.toString());
            if (c.actref >= 0) {
                EXPECT_EQ(row.value("emp_actref").toLongLong(), c.actref);
            }
            // The unknown department is skipped here, as its box was already emptied. For the
            // others, leaving a refused code in place would raise the message again when the next
            // case moves the focus.
            if (!c.accepted && !c.boxAfter) {
                // the typed code stays until corrected: put the stored one back
                box->setText(c.stored.toString());
                d.findChild<QWidget*>("cmdOK")->setFocus();
                QCoreApplication::processEvents();
            }
        }
        d.findChild<QPushButton*>("cmdOK")->click();
        return d.result();
    });
    open();
    rightClick(0, "colProject", "&Preferences");
    ui.verify();
}

TEST_F(Popups, PreferencesLabelTheDaysOfThePeriodAndTheTerms) {
    // The term is changed both in the table and in the session, so the label should read "Job
    // Code" whichever of the two the dialog takes it from.
    db().exec("UPDATE data.vocab SET voc_curr = 'Job' WHERE _recno = 4");
    s->vocProject = "Job";
    ui.expectDialog([&](QDialog& d) {
        showActive(d);
        // Week Ending on Fridays: the period runs Saturday to Friday
        const QStringList days = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
        // The box names do not run on evenly: Text1 is day 1 and Text6 to Text11 are days 2 to 7.
        // Text7 is therefore the third day, a Monday in this period.
        const char* const boxes[] = {"Text1", "Text6", "Text7", "Text8", "Text9", "Text10", "Text11"};
        for (int i = 0; i < 7; ++i) {
            QLabel* l = nullptr;
            // A label is matched to its box through its buddy, so the test depends on neither the
            // labels' names nor their layout.
            for (QLabel* c : d.findChildren<QLabel*>())
                if (c->buddy() == d.findChild<QWidget*>(QLatin1String(boxes[i]))) l = c;
            EXPECT_NE(l, nullptr) << boxes[i];
            if (l) {
                EXPECT_EQ(l->text(), days.at(i));
            }
        }
        QStringList codeLabels;
        for (const char* b : {"txtDepCode", "txtProjectCode"})
            for (QLabel* c : d.findChildren<QLabel*>())
                if (c->buddy() == d.findChild<QWidget*>(QLatin1String(b))) codeLabels << c->text();
        EXPECT_EQ(codeLabels, (QStringList{s->vocDepartment.trimmed() + " Code", "Job Code"}));
        EXPECT_EQ(d.findChild<QCheckBox*>("chkSpinners")->text(), "Use Spinners");
        typeInto(d, "Text1", "7.5");
        d.findChild<QCheckBox*>("chkSpinners")->setFocus();
        d.findChild<QCheckBox*>("chkSpinners")->click();
        typeInto(d, "txtIncrement", "0.25");
        d.close();   // the close box keeps what was left
        return d.result();
    });
    open();
    rightClick(0, "colDay3", "&Preferences");
    // Each value was entered through a different control, and none was confirmed with OK, so all
    // three must have been stored by leaving the controls or by closing.
    const QVariantMap row = staff("JB");
    EXPECT_DOUBLE_EQ(row.value("emp_day1").toDouble(), 7.5);
    EXPECT_TRUE(row.value("emp_spnr").toBool());
    EXPECT_DOUBLE_EQ(row.value("emp_spn_ic").toDouble(), 0.25);
}

TEST_F(Popups, AManagersChangeOnAnEmployeesSheetSeedsThatEmployeesNextSheet) {
    s->main_user = "ADMIN";
    add("time_pri", {{"emp_code", "AB"}, {"tim_wedate", P0}});
    open();
    // Setting the text alone does not change the sheet. Moving the focus to another control ends
    // the entry, and the assertion below confirms that AB's sheet is the one now shown.
    QLineEdit* emp = form->findChild<QLineEdit*>("txtEmpCode");
    emp->setFocus();
    emp->setText("AB");
    form->findChild<QPushButton*>("cmdHelp")->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->currentEmployee(), "AB");
    ui.expectDialog([&](QDialog& d) {
        showActive(d);
        // Client, project and activity are entered in that order because a project is checked
        // under the stored client and an activity under both.
        typeInto(d, "txtClientcode", "ABC");
        typeInto(d, "txtProjectCode", "P1");
        typeInto(d, "txtActivityCode", "G1");
        typeInto(d, "Text7", "6");
        d.findChild<QPushButton*>("cmdOK")->click();
        return d.result();
    });
    // AB's header was added without lines, so the dialog is opened directly and not from a cell's
    // menu.
    form->openPreferences();
    // The signed-on user is ADMIN and the fixture's own sheet is JB's. The preferences must have
    // gone to the employee of the sheet on screen, so JB's stay empty.
    EXPECT_EQ(staff("JB").value("emp_client").toString(), "");
    // The next period ends on 24 January and has no header yet. Creating it adds one line filled
    // from the preferences: the three codes, reference 20 from the global activity G1, and the 6
    // typed in Text7, which lands in tim_wed, the field of the third day.
    const FoundHeader next = findOrCreateHeader(*s, "AB", P0.addDays(7));
    ASSERT_TRUE(next.created);
    const QList<QVariantMap> seeded = lines("AB", P0.addDays(7));
    ASSERT_EQ(seeded.size(), 1);
    EXPECT_EQ(seeded[0].value("clt_code").toString(), "ABC");
    EXPECT_EQ(seeded[0].value("prj_code").toString(), "P1");
    EXPECT_EQ(seeded[0].value("act_code").toString(), "G1");
    EXPECT_EQ(seeded[0].value("tim_actref").toLongLong(), 20);
    EXPECT_DOUBLE_EQ(seeded[0].value("tim_wed").toDouble(), 6);
}

// ---- Notes --------------------------------------------------------------------------

TEST_F(Popups, NotesAreStoredOnlyWhileTheSheetMayBeWritten) {
    open();
    EXPECT_FALSE(cell(0, "colNotes").data(Qt::DecorationRole).isValid());
    ui.expectDialog([&](QDialog& d) {
        showActive(d);
        EXPECT_EQ(d.windowTitle(), "Notes");
        auto* edt = d.findChild<QPlainTextEdit*>("edtNotes");
        EXPECT_FALSE(edt->isReadOnly());
        edt->setFocus();
        QTest::keyClicks(edt, "Site visit");
        QTest::keyClick(&d, Qt::Key_Escape);   // Esc closes as OK does, keeping what was typed
        return d.result();
    });
    rightClick(0, "colDay1", "&Notes");
    EXPECT_EQ(line(0).value("tim_notes").toString(), "Site visit");
    EXPECT_TRUE(cell(0, "colNotes").data(Qt::DecorationRole).value<QPixmap>().isNull() == false);

    // the notes column's double-click opens them on its line
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.findChild<QPlainTextEdit*>("edtNotes")->toPlainText(), "");
        d.findChild<QPlainTextEdit*>("edtNotes")->setPlainText("Second");
        d.findChild<QPushButton*>("cmdOK")->click();
        return d.result();
    });
    const QPoint at = grid().visualRect(cell(1, "colNotes")).center();
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    ui.verify();
    EXPECT_EQ(line(1).value("tim_notes").toString(), "Second");
    form.reset();

    // authorised, held by another session, or no sheet: shown, nothing stored
    struct Case {
        const char* what;
        std::function<void()> setUp;
        SheetState state;
        const char* shown;
    };
    // Declaration order matters here. Locals are destroyed in reverse, so the holder goes before
    // the session it uses, and the session before the ui2 it was given.
    test::ScriptedUi ui2;
    std::unique_ptr<Session> other;
    std::unique_ptr<WeeklySheet> holder;
    // The cases run in order and each setUp undoes the one before: the second clears the
    // authorised mark, and the third drops the other session's hold so that the sheet opens as
    // Editable again.
    const Case cases[] = {
        {"authorised", [&] { db().exec("UPDATE data.time_pri SET tim_complt = 'C'"); }, SheetState::Authorised,
         "Site visit"},
        {"held elsewhere",
         [&] {
             db().exec("UPDATE data.time_pri SET tim_complt = ''");
             other = folder.session(ui2);
             opendata(*other);
             other->main_user = "JB";
             other->setClock([] { return QDateTime(Today, QTime(9, 0)); });
             holder = std::make_unique<WeeklySheet>(*other);
             // A second session opens the same sheet first and keeps it. When the form opens
             // afterwards it finds the sheet taken, which gives the Held message and the
             // HeldElsewhere state.
             ASSERT_EQ(holder->open("JB", P0), SheetState::Editable);
             s->lockRetryMs = 100;
             ui.expect(Held);
         },
         SheetState::HeldElsewhere, "Site visit"},
        {"no sheet", [&] { holder.reset(); other.reset(); }, SheetState::Editable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        open(c.state);
        // This state is reached from an editable sheet by deleting it, so the case opens as
        // Editable and asserts NoSheet after the deletion.
        if (std::string(c.what) == "no sheet") {
            ui.expect("Please confirm that you wish to delete the current timesheet", Button::Yes);
            form->findChild<QPushButton*>("cmdDeleteTimesheet")->click();
            QCoreApplication::processEvents();
            ASSERT_EQ(form->sheet().state(), SheetState::NoSheet);
        }
        ui.expectDialog([&](QDialog& d) {
            auto* edt = d.findChild<QPlainTextEdit*>("edtNotes");
            EXPECT_EQ(edt->toPlainText(), QLatin1String(c.shown));
            EXPECT_TRUE(edt->isReadOnly());
            // setPlainText works even on a read-only editor, so the changed text really is in the
            // box when OK is clicked. The count of zero then shows that OK itself declines to
            // store it, beyond the box refusing keystrokes.
            edt->setPlainText("Changed");
            d.findChild<QPushButton*>("cmdOK")->click();
            return d.result();
        });
        form->openNotes();
        ui.verify();
        EXPECT_EQ(count("time_sec", "tim_notes = 'Changed'"), 0);
        form.reset();
    }
}

// ---- Uplift Rates -------------------------------------------------------------------

TEST_F(Popups, UpliftsSetTheClassAndItsMultiplierOnly) {
    open();
    const QVariantMap before = line(0);
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<frmUplifts&>(d);
        EXPECT_EQ(d.windowTitle(), "Uplift Rates");
        auto* list = d.findChild<QTreeWidget*>("lstUplifts");
        EXPECT_EQ(list->topLevelItemCount(), 3);
        // An EXPECT does not stop the handler, and ASSERT cannot be used in a lambda that returns
        // a value. Without this return a short list would give null items to the lines below.
        if (list->topLevelItemCount() != 3) return 0;
        // by ascending multiplier, opened on the line's own class
        EXPECT_EQ(list->topLevelItem(0)->text(0), "1.00");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "Time and a half");
        EXPECT_EQ(list->topLevelItem(2)->text(0), "2.00");
        EXPECT_EQ(f.highlighted(), 0);
        f.highlight(1);
        d.findChild<QPushButton*>("cmdOK")->click();
        return d.result();
    });
    rightClick(0, "colProject", "&Uplifts");
    QVariantMap after = line(0);
    EXPECT_EQ(after.value("tim_ot").toString(), "O");
    EXPECT_DOUBLE_EQ(after.value("tim_uplift").toDouble(), 1.5);
    // Choosing a class changes tim_ot and tim_uplift alone. The charge, cost and hours must come
    // out as they went in, though the multiplier rose from 1 to 1.5.
    for (const char* f : {"tim_chg", "tim_cost", "tim_tothrs", "tim_totday"})
        EXPECT_EQ(after.value(f), before.value(f)) << f;
    EXPECT_DOUBLE_EQ(sheetHeader().value("tim_hrs").toDouble(), 16);
    EXPECT_EQ(cell(0, "colOvertime").data().toString(), "O");

    // opened again it stands on "O"; the close box writes the row highlighted
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<frmUplifts&>(d);
        EXPECT_EQ(f.highlighted(), 1);
        f.highlight(2);
        d.close();
        return d.result();
    });
    form->openUplifts();
    EXPECT_EQ(line(0).value("tim_ot").toString(), "D");
    EXPECT_DOUBLE_EQ(line(0).value("tim_uplift").toDouble(), 2);

    // a line without a class opens on the default class, so closing keeps "S"
    db().exec("UPDATE data.time_sec SET tim_ot = '' WHERE _recno = ?", {grid().gridModel().recnoAt(1)});
    grid().refresh();
    enter(1, "colProject");
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(static_cast<frmUplifts&>(d).highlighted(), 0);
        d.close();
        return d.result();
    });
    form->openUplifts();
    EXPECT_EQ(line(1).value("tim_ot").toString(), "S");

    // an empty table writes nothing
    db().exec("DELETE FROM data.uplifts");
    // Q and 3 match none of the classes set up earlier, so any value written on closing would
    // show.
    db().exec("UPDATE data.time_sec SET tim_ot = 'Q', tim_uplift = 3 WHERE _recno = ?", {grid().gridModel().recnoAt(1)});
    ui.expectDialog([&](QDialog& d) {
        d.close();
        return d.result();
    });
    form->openUplifts();
    EXPECT_EQ(line(1).value("tim_ot").toString(), "Q");
    EXPECT_DOUBLE_EQ(line(1).value("tim_uplift").toDouble(), 3);
}

TEST_F(Popups, UpliftsLeaveALockedLineAloneForAnEmployeeUnderTheRule) {
    setConfig("cfg_alloc", true);
    db().exec("UPDATE data.time_sec SET tim_locked = 1");
    db().exec("UPDATE data.employee SET emp_admin = 1 WHERE emp_code = 'AB'");
    // JB must come first. His attempt leaves the line at S, so the O found after the
    // administrator's turn is a real change; in the other order the line would already be O when
    // JB's result was compared with S.
    for (const char* user : {"JB", "AB"}) {
        SCOPED_TRACE(user);
        s->main_user = user;
        s->Administrator = std::string(user) == "AB";
        open();
        if (s->Administrator) {
            // the administrator views JB's sheet
            QLineEdit* emp = form->findChild<QLineEdit*>("txtEmpCode");
            emp->setFocus();
            emp->setText("JB");
            form->findChild<QPushButton*>("cmdHelp")->setFocus();
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(form->currentEmployee(), "JB");
        ui.expectDialog([&](QDialog& d) {
            // The row can still be highlighted on a locked line. What differs between the two
            // users is whether OK writes it.
            static_cast<frmUplifts&>(d).highlight(1);
            d.findChild<QPushButton*>("cmdOK")->click();
            return d.result();
        });
        form->openUplifts();
        EXPECT_EQ(line(0).value("tim_ot").toString(), s->Administrator ? "O" : "S");
        form.reset();
    }
}

// ---- Capture Hours ------------------------------------------------------------------

TEST(Stopwatch, CountsTicksIntoHoursMinutesAndSeconds) {
    struct Case {
        int ticks;
        const char* shown;   // hours:minutes:seconds
        const char* decimal;
    };
    // The decimal reading counts whole minutes and drops the seconds. 01:20:59 gives 1 + 20/60 =
    // 1.33, where counting the seconds would give 1.35; likewise 59 seconds read 0.00, not 0.02.
    // The last case shows the hours growing past two digits.
    const Case cases[] = {
        {59, "00:00:59", "0.00"},
        {60, "00:01:00", "0.02"},
        {59 * 60 + 59, "00:59:59", "0.98"},
        {3600, "01:00:00", "1.00"},
        {3600 + 20 * 60 + 59, "01:20:59", "1.33"},
        {100 * 3600, "100:00:00", "100.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        stopwatch w;
        // Ticks are fed in by hand, one a second, and count even though the watch was not started.
        for (int i = 0; i < c.ticks; ++i) w.increment();
        EXPECT_EQ(w.lblhours->text() + w.lblSeparator1->text() + w.lblMinutes->text() + w.lblSeparator2->text() +
                      w.lblSeconds->text(),
                  QLatin1String(c.shown));
        EXPECT_EQ(w.txtElapsed->text(), QLatin1String(c.decimal));
        EXPECT_EQ(w.elapsedseconds, c.ticks);
    }
    // reset while running: on from zero, elapsedseconds kept until the next tick
    stopwatch w;
    EXPECT_FALSE(w.running());
    w.start();
    // No events are processed between start and stop, so the watch's own timer cannot add ticks to
    // these 75.
    for (int i = 0; i < 75; ++i) w.increment();
    w.reset();
    EXPECT_TRUE(w.running());
    EXPECT_EQ(w.lblMinutes->text() + ":" + w.lblSeconds->text(), "00:00");
    EXPECT_EQ(w.elapsedseconds, 75);
    w.increment();
    EXPECT_EQ(w.elapsedseconds, 1);
    w.stop();
    EXPECT_FALSE(w.running());
}

TEST_F(Popups, CaptureHoursSavesTheSpanOrTheStopwatchIntoTheDay) {
    struct Case {
        const char* what;
        int from[2], to[2];
        int ticks;        // of a stopwatch started for them; -1 never started
        bool toFirst;     // the To time set before the From time is left
        const char* stored;
    };
    // A span is To less From, so 22:00 to 06:00 gives 6 - 22 = -16 and is stored as 16.00. With
    // From at hour 0 the stopwatch is used: 00:45 to 03:00 would be 2.25, but its 4859 ticks give
    // 1.33. Setting To first comes to nothing, because leaving From copies 9 over the 17 and the
    // span is zero.
    const Case cases[] = {
        {"09:00 to 17:30", {9, 0}, {17, 30}, -1, false, "8.50"},
        {"22:00 to 06:00, without its sign", {22, 0}, {6, 0}, -1, false, "16.00"},
        {"From in the hour after midnight takes the stopwatch", {0, 45}, {3, 0}, 3600 + 20 * 60 + 59, false, "1.33"},
        {"To set, then From left", {9, 0}, {17, 0}, -1, true, "0.00"},
        {"a stopwatch never started", {0, 0}, {0, 0}, -1, false, "0.00"},
        {"20 minutes", {10, 0}, {10, 20}, -1, false, "0.33"},
        {"40 minutes", {10, 0}, {10, 40}, -1, false, "0.67"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmGetHours* g = openHours(0, "colDay2");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->windowTitle(), "Capture Hours");
        EXPECT_EQ(g->findChild<QLineEdit*>("txtDay")->text(), "Sunday");
        EXPECT_EQ(g->findChild<QLineEdit*>("txtProject")->text(), "P1");
        // The day fields keep fixed names and are filled by position in the period. Day 2 is a
        // Sunday here, yet it is stored in tim_tue.
        EXPECT_EQ(g->dayField(), "tim_tue");
        showActive(*g);
        auto* fh = g->findChild<QSpinBox*>("spnFromHours");
        auto* fm = g->findChild<QSpinBox*>("spnFromMinutes");
        auto* th = g->findChild<QSpinBox*>("spnToHours");
        auto* tm = g->findChild<QSpinBox*>("spnToMinutes");
        EXPECT_EQ(fh->text(), "00");
        // Focus goes into the spin box and out again so that its leaving step runs. cmdReset
        // merely receives the focus and is not clicked.
        auto set = [&](QSpinBox* b, int v) {
            b->setFocus();
            b->setValue(v);
            g->findChild<QWidget*>("cmdReset")->setFocus();
            QCoreApplication::processEvents();
        };
        if (c.toFirst) {
            set(th, c.to[0]);
            set(tm, c.to[1]);
        }
        set(fh, c.from[0]);
        set(fm, c.from[1]);
        EXPECT_EQ(th->value(), c.from[0]);   // leaving From copies it to To
        if (!c.toFirst) {
            set(th, c.to[0]);
            set(tm, c.to[1]);
        }
        if (c.ticks >= 0) {
            // One button both starts and stops the watch, and its caption names what the next
            // click will do.
            g->findChild<QPushButton*>("cmdStart")->click();
            EXPECT_EQ(g->findChild<QPushButton*>("cmdStart")->text(), "&Stop");
            for (int i = 0; i < c.ticks; ++i) g->watch()->increment();
            g->findChild<QPushButton*>("cmdStart")->click();
            EXPECT_EQ(g->findChild<QPushButton*>("cmdStart")->text(), "&Start");
        }
        g->findChild<QPushButton*>("cmdSave")->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(hoursDialogs().isEmpty());
        EXPECT_EQ(QString::number(line(0).value("tim_tue").toDouble(), 'f', 2), QLatin1String(c.stored));
        // the totals are the lines' own
        EXPECT_DOUBLE_EQ(line(0).value("tim_tothrs").toDouble(), 8 + line(0).value("tim_tue").toDouble());
        EXPECT_DOUBLE_EQ(sheetHeader().value("day2_tot").toDouble(), line(0).value("tim_tue").toDouble());
        EXPECT_DOUBLE_EQ(sheetHeader().value("tim_hrs").toDouble(), 16 + line(0).value("tim_tue").toDouble());
        EXPECT_EQ(box("txtDay2Tot"), QLatin1String(c.stored));
    }
}

TEST_F(Popups, CaptureHoursWritesTheLineCurrentAtSaveWithTheTotalsOfTheLines) {
    open();
    frmGetHours* g = openHours(0, "colDay1");
    ASSERT_NE(g, nullptr);
    // another right-click names another day; this dialog keeps its own
    rightClick(0, "colProject", "");
    EXPECT_EQ(s->_field_name, "");
    frmGetHours* second = openHours(1, "colDay3");
    ASSERT_NE(second, nullptr);
    // The session's _field_name has changed since the first dialog opened, so each dialog must
    // hold its own day field from the time it was opened.
    EXPECT_EQ(g->dayField(), "tim_mon");
    EXPECT_EQ(second->dayField(), "tim_wed");
    EXPECT_EQ(hoursDialogs().size(), 2);
    second->close();

    // the boxes follow the current line; a day cell of it is being edited
    enter(1, "colDay1");
    EXPECT_EQ(g->findChild<QLineEdit*>("txtActivity")->text(), "E1");
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), "5");
    for (int i = 0; i < 90 * 60; ++i) g->watch()->increment();
    g->findChild<QPushButton*>("cmdSave")->click();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(line(0).value("tim_mon").toDouble(), 8);
    EXPECT_DOUBLE_EQ(line(1).value("tim_mon").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(line(1).value("tim_tothrs").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(sheetHeader().value("day1_tot").toDouble(), 9.5);
    EXPECT_DOUBLE_EQ(sheetHeader().value("tim_hrs").toDouble(), 9.5);
    // the day cell left again afterwards counts the hours once
    enter(1, "colDay1");
    ASSERT_NE(editor(), nullptr);
    // Leaving the cell makes the form take its value again. An entry still holding the typed 5 or
    // the earlier 8 would move the week away from 9.5.
    QTest::keyClick(editor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(sheetHeader().value("tim_hrs").toDouble(), 9.5);
    EXPECT_EQ(box("txtWeekTot"), "9.50");
}

TEST_F(Popups, CaptureHoursWritesNothingWhereItMayNot) {
    open();
    const QString readOnly = "The timesheet is read-only: the hours were not saved.";
    const QString noLine = "There is no timesheet line to take the hours: they were not saved.";
    const QString closed = "The timesheet has been closed: the hours were not saved.";
    // 9 to 12 would store 3 hours, so a save that got through would show against the zero
    // expected.
    auto save = [&](frmGetHours* g) {
        g->findChild<QSpinBox*>("spnFromHours")->setValue(9);
        g->findChild<QSpinBox*>("spnToHours")->setValue(12);
        g->findChild<QPushButton*>("cmdSave")->click();
        QCoreApplication::processEvents();
    };

    // opened from a code cell: no day, no Save
    frmGetHours* g = openHours(0, "colProject");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->findChild<QLineEdit*>("txtDay")->text(), "");
    EXPECT_FALSE(g->findChild<QPushButton*>("cmdSave")->isEnabled());
    g->close();

    // a refused leave of the cell being edited writes nothing
    g = openHours(0, "colDay2");
    enter(0, "colDay4");
    // 30 is outside the limit of 24, so the cell cannot be left. Save has to leave it before
    // writing, and the refusal therefore stops the save as well.
    QTest::keyClicks(editor(), "30");
    ui.expect("Please enter a number of hours between -24 and +24", Button::Ok);
    save(g);
    ui.verify();
    EXPECT_DOUBLE_EQ(line(0).value("tim_tue").toDouble(), 0);
    EXPECT_EQ(hoursDialogs().size(), 1);
    // A valid figure followed by Esc abandons the edit, so that the refused 30 does not raise its
    // message again in the steps below.
    editor()->setText("1");
    QTest::keyClick(editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();

    // authorised: said so, the dialog stays with its reading
    db().exec("UPDATE data.time_pri SET tim_complt = 'C'");
    // The mark was set straight in the table, so the sheet is loaded again for the form to take up
    // its new state.
    form->gettimesheet();
    ASSERT_EQ(form->sheet().state(), SheetState::Authorised);
    ui.expect(readOnly, Button::Ok, QString("Quorvella"), Icon::Information);
    save(g);
    EXPECT_EQ(hoursDialogs().size(), 1);
    EXPECT_EQ(g->findChild<QSpinBox*>("spnToHours")->value(), 12);

    // no sheet
    db().exec("UPDATE data.time_pri SET tim_complt = ''");
    form->gettimesheet();
    ui.expect("Please confirm that you wish to delete the current timesheet", Button::Yes);
    form->findChild<QPushButton*>("cmdDeleteTimesheet")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->sheet().state(), SheetState::NoSheet);
    ui.expect(noLine, Button::Ok, QString("Quorvella"), Icon::Information);
    save(g);

    // the timesheet screen closed
    form->close();
    ui.expect(closed, Button::Ok, QString("Quorvella"), Icon::Information);
    save(g);
    form.reset();
    ui.expect(closed, Button::Ok);
    save(g);
    // Deleting the sheet removed both lines, and none of the later saves may have created one.
    EXPECT_EQ(count("time_sec"), 0);
    g->close();
    QCoreApplication::processEvents();
}

TEST_F(Popups, EachBarOpensItsDialogAndEscOpensNothing) {
    open();
    const struct {
        const char* bar;
        const char* dialog;
    } bars[] = {{"&Notes", "frmNotes"}, {"&Uplifts", "frmUplifts"}, {"&Preferences", "frmUserPrefs"}};
    for (const auto& b : bars) {
        SCOPED_TRACE(b.bar);
        // Stays empty if no dialog comes up, so a bar that does nothing fails the comparison with
        // the dialog's object name.
        QString opened;
        ui.expectDialog([&](QDialog& d) {
            opened = d.objectName();
            d.close();
            return d.result();
        });
        rightClick(0, "colDay1", b.bar);
        ui.verify();
        EXPECT_EQ(opened, b.dialog);
    }
    frmGetHours* g = openHours(0, "colDay1");
    ASSERT_NE(g, nullptr);
    g->close();
    rightClick(0, "colDay1", "");
    QCoreApplication::processEvents();
    EXPECT_TRUE(hoursDialogs().isEmpty());
    ui.verify();
}

TEST_F(Popups, EachDialogsF1AsksForItsOwnHelpPage) {
    open();
    const HelpFolder help = HelpFolder::ofProgram(s->programFolder);
    const struct {
        const char* topic;
        const char* page;
    } pages[] = {{frmNotes::HelpTopic, "notes.html"},
                 {frmUplifts::HelpTopic, "uplift-rates.html"},
                 {frmUserPrefs::HelpTopic, "user-preferences.html"},
                 {frmGetHours::HelpTopic, "capture-hours.html"}};
    for (const auto& p : pages) EXPECT_TRUE(help.pageFor(QLatin1String(p.topic)).endsWith(QLatin1String(p.page))) << p.topic;

    // The dialogs are built directly here. Two of them take the open form's line access, so the
    // form must stay alive while they exist; as locals they are gone before TearDown resets it.
    frmNotes n(*s, s->alias("time_sec"), form->lineAccess());
    frmUplifts u(*s, s->alias("time_sec"), form->lineAccess());
    frmUserPrefs prefs(*s);
    frmGetHours hours(*s, form.get(), "Mon");
    const std::pair<QWidget*, QString> screens[] = {{&n, "Notes"}, {&u, "Uplift Rates"}, {&prefs, "User Preferences"},
                                                    {&hours, "Capture Hours"}};
    for (const auto& [w, topic] : screens) {
        SCOPED_TRACE(topic.toStdString());
        // The screens are held as QWidget pointers, a type without this signal, so it is looked up
        // by name at run time.
        QSignalSpy spy(w, SIGNAL(helpRequested(QString)));
        showActive(*w);
        // The key goes to the focused control, as it would for a user, and has to reach the dialog
        // from there. With no control focused it is sent to the window itself.
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1);
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy.at(0).at(0).toString(), topic);
        w->hide();
    }
}
