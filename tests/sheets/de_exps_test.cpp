// The daily expense sheet: the kinds with their meal allowances, the line arithmetic,
// the totals, the sheet made with its one line, Authorise / Re-open, and the screen's
// handler, as staff and a manager use it.
#include "platform/store/storeerror.h"
#include "platform/ui/grid.h"
#include "sheets/de_exps.h"
#include "sheets/de_exps_rules.h"
#include "dailyformfixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace qv;
using qv::test::ymd;

namespace {

// The rules are called directly here, with no form opened. The sheet fixture is still needed
// because the test reads the expn_sec table definition from its database.
class DailyExpenseRules : public test::SheetFixture {};

// Both rule functions return field values to write, keyed by field name, and store nothing
// themselves. An empty map therefore means that the line is left as it is.
TEST_F(DailyExpenseRules, KindsAndLineArithmetic) {
    EXPECT_EQ(dailyExpenseKinds(), QStringList({"Breakfast", "Lunch", "Evening Meal", "On Road Parking",
                                                "Off Road Parking", "Dry Cleaning", "Fuel", "Other"}));
    const struct {
        const char* kind;
        double amount;   // net and total; VAT 0.00; -1: the line's amounts stay
    } kinds[] = {{"Breakfast", 4}, {"Lunch", 6},            {"Evening Meal", 9}, {"On Road Parking", -1},
                 {"Off Road Parking", -1}, {"Dry Cleaning", -1}, {"Fuel", -1},        {"Other", -1}};
    for (const auto& k : kinds) {
        const QVariantMap w = mealWrites(QLatin1String(k.kind));
        // A kind without an allowance has to give no writes at all. A written 0.00 would wipe out
        // amounts already typed on the line.
        if (k.amount < 0) {
            EXPECT_TRUE(w.isEmpty()) << k.kind;
            continue;
        }
        EXPECT_DOUBLE_EQ(w.value("exp_net").toDouble(), k.amount) << k.kind;
        EXPECT_DOUBLE_EQ(w.value("exp_vata").toDouble(), 0) << k.kind;
        EXPECT_DOUBLE_EQ(w.value("exp_total").toDouble(), k.amount) << k.kind;
    }

    // The definition carries the field sizes that dailyLineAmounts checks its result against. It
    // is copied into def, so the temporary alias may go at the end of the statement.
    const TableDef def = Alias(db(), "expn_sec").def();
    auto line = [](double net, double vat, double total) {
        return LineAmounts::fromRow({{"exp_net", net}, {"exp_vata", vat}, {"exp_total", total}});
    };
    // The cell just left decides which amount is worked out. Leaving Total gives net = total -
    // VAT, so 12 - 2 = 10; leaving Net or VAT gives total = net + VAT, so 10 + 1.75 = 11.75. The
    // old value of the field worked out plays no part: in the second case the stored total of 6 is
    // simply replaced by 7.5.
    const struct {
        const char* what;
        DailyAmount left;
        LineAmounts line;
        const char* field;   // the field worked out, null for none
        double value;
    } cases[] = {
        {"a total over VAT gives the net", DailyAmount::Total, line(0, 2, 12), "exp_net", 10},
        {"net left: net plus VAT", DailyAmount::Net, line(7.5, 0, 6), "exp_total", 7.5},
        {"VAT left: net plus VAT", DailyAmount::Vat, line(10, 1.75, 10), "exp_total", 11.75},
        {"in pence: no float drift", DailyAmount::Net, line(0.1, 0.2, 0), "exp_total", 0.3},
        {"a negative net is not refused", DailyAmount::Total, line(5, 8, 3), "exp_net", -5},
        {"no cell: the line stays", DailyAmount::None, line(1, 2, 9), nullptr, 0},
    };
    for (const auto& c : cases) {
        const AmountResult r = dailyLineAmounts(c.left, c.line, def);
        EXPECT_TRUE(r.tooWide.isEmpty()) << c.what;
        if (!c.field) {
            EXPECT_TRUE(r.writes.isEmpty()) << c.what;
            continue;
        }
        EXPECT_DOUBLE_EQ(r.writes.value(QLatin1String(c.field)).toDouble(), c.value) << c.what;
        // One write only: the amount the user typed and the third amount are not sent back, just
        // the field worked out from them.
        EXPECT_EQ(r.writes.size(), 1) << c.what;
    }
    // a net worked out beyond its field's 99999.99 writes nothing
    const AmountResult wide = dailyLineAmounts(DailyAmount::Total, line(0, 0, 100000), def);
    // 100000 - 0 = 100000 does not fit the net field, so tooWide names that field. The screen
    // relies on this to refuse the entry and name the column in its message.
    EXPECT_EQ(wide.tooWide, "exp_net");
    EXPECT_TRUE(wide.writes.isEmpty());
}

// ---- the screen -------------------------------------------------------------------

const QDate Today = ymd(2003, 1, 15);   // the current period is Friday 17 January
// A period is known by its last day. With the week set to Friday, Wednesday the 15th falls in the
// period ending on the 17th, and this date is the exp_medate of its headers and lines.
const QDate P0 = ymd(2003, 1, 17);

// Each test stores its sheets and queues the expected messages first, then acts through open(),
// typeCell, choose or a button. Results are read in two places: line() and amount() give what is
// stored, while cell() and shownTotals() give what the user sees.
class DailyExpenseScreen : public test::DailyFormFixture<DeExps> {
protected:
    // The base SetUp must come first, since the session and database used below come from it. All
    // of this has to be in place before open(), which starts the form on the current period and
    // the user's defaults.
    void SetUp() override {
        SheetFixture::SetUp();
        // A fixed clock keeps the current period and the authorisation date the same on whatever
        // day the tests run.
        s->setClock([] { return QDateTime(Today, QTime(9, 0)); });
        setConfig("cfg_start", "Friday");
        db().exec("UPDATE data.employee SET emp_client = 'C1', emp_proj = 'P1' WHERE emp_code = 'JB'");
        // AB and ABC are chosen so that one code begins with the other: a lookup that matched on
        // the beginning of the code would mix their sheets. ABC has no default client or project.
        addStaff("AB", {{"emp_lname", "Able"}, {"emp_client", "C2"}, {"emp_proj", "P2"}});
        addStaff("ABC", {{"emp_lname", "Third"}});
        // Project code P1 exists under both clients, so the code alone does not tell which row was
        // chosen. The test of the principal cell depends on this.
        db().exec("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES "
                  "('C1','P1','Haulage','A'), ('C2','P1','Removals','C'), ('C2','P2','Coaches','I')");
        s->AllowPost = s->AllowViewAll = true;
    }
    // Reads the stored record behind a grid row through its record number, so a check on it does
    // not depend on what the grid displays. The this-> is needed because the parameter row hides
    // the fixture's method of the same name.
    QVariantMap line(int row) { return this->row("expn_sec", grid().gridModel().recnoAt(row)); }
    double amount(int row, const char* field) { return line(row).value(QLatin1String(field)).toDouble(); }
    QStringList shownTotals() {
        return {child<QLineEdit>("txtNetTotal")->text(), child<QLineEdit>("txtVATTotal")->text(),
                child<QLineEdit>("txtGrandTotal")->text()};
    }
    // The employee and period are put in last and so override any in the row passed. Together they
    // tie the line to its header, which the caller adds separately to expn_pri.
    qint64 addLine(const QString& emp, QVariantMap row) {
        row.insert("emp_code", emp);
        row.insert("exp_medate", P0);
        return add("expn_sec", row);
    }
    // Types into the cell and leaves it with Tab, as a user does.
    void typeCell(int row, const char* col, const QString& value) {
        // Focus and current cell come first, and the events are processed so that an editor opened
        // by the move is there before it is looked for.
        grid().setFocus();
        grid().setCurrentIndex(cell(row, col));
        QCoreApplication::processEvents();
        QWidget* editor = grid().cellEditor();
        // Arriving in the cell may not have opened an editor, or may have left a hidden one;
        // edit() then opens it explicitly.
        if (!editor || !editor->isVisible()) {
            grid().edit(cell(row, col));
            editor = grid().cellEditor();
        }
        auto* box = qobject_cast<QLineEdit*>(editor);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's
        // later checks still run and may fail as well.
        ASSERT_NE(box, nullptr) << col;
        // The old text is removed first, so the keys replace it rather than add to it. With an
        // empty value the cell is left blank, which is how the date is cleared in a later test.
        box->selectAll();
        box->del();
        QTest::keyClicks(box, value);
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Opens the drop-down cell, chooses the entry and leaves it with Tab.
    void choose(int row, const char* col, const QString& shown) {
        grid().setFocus();
        grid().setCurrentIndex(cell(row, col));
        QCoreApplication::processEvents();
        auto* list = qobject_cast<QComboBox*>(grid().cellEditor());
        // The cast gives null both when there is no editor and when the editor is not a drop-down,
        // so either case leads to edit() and a second look.
        if (!list) {
            grid().edit(cell(row, col));
            list = qobject_cast<QComboBox*>(grid().cellEditor());
        }
        ASSERT_NE(list, nullptr) << col;
        // The text must match the whole entry as displayed, including case and the spaces between
        // code and description.
        const int at = list->findText(shown);
        ASSERT_GE(at, 0) << qPrintable(shown);
        // Choosing the entry that is already current changes nothing in the list. It is the Tab
        // that leaves the cell, which is why choosing Lunch twice still writes its allowance
        // twice.
        list->setCurrentIndex(at);
        QTest::keyClick(list, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
};

TEST_F(DailyExpenseScreen, ANewSheetHasOneLineAndAnotherEmployeesOnlyAfterYes) {
    open();
    EXPECT_EQ(ui.waits, QStringList{"Loading expenses module ...."});
    EXPECT_EQ(form->windowTitle(), "Daily Expense Form");
    EXPECT_EQ(form->currentPeriod(), P0);
    EXPECT_EQ(child<QLabel>("lblWeekType")->text(), "Week Ending Friday");
    ASSERT_EQ(grid().gridModel().rowCount(), 1);   // the user's own, without a question
    // The client and project come from JB's employee record as set in SetUp; class C is the
    // starting value of a new line, and the other fields start empty or zero.
    const QVariantMap l = line(0);
    EXPECT_EQ(l.value("exp_ccode").toString(), "C");
    EXPECT_EQ(l.value("clt_code").toString(), "C1");
    EXPECT_EQ(l.value("prj_code").toString(), "P1");
    EXPECT_FALSE(l.value("exp_date").toDate().isValid());
    EXPECT_EQ(l.value("exp_code").toString(), "");
    EXPECT_EQ(l.value("weekday").toString(), "");
    for (const char* f : {"exp_net", "exp_vata", "exp_total", "exp_vatr", "exp_quant", "exp_q_rate"})
        EXPECT_DOUBLE_EQ(l.value(QLatin1String(f)).toDouble(), 0) << f;
    for (const char* f : {"dep_code", "act_code", "sub_act"}) EXPECT_EQ(l.value(QLatin1String(f)).toString(), "") << f;
    EXPECT_EQ(shownTotals(), QStringList({"0.00", "0.00", "0.00"}));
    EXPECT_EQ(count("expn_pri"), 1);

    const QString question = "No expense sheets exist for Able\nfor Week Ending Friday 17/01/2003\nCreate a sheet now?";
    // The answer must be queued before the call that asks the question, because chooseEmployee
    // does not return until it has been answered.
    ui.expect(question, Button::No, QString("Harnwick Message"), Icon::Question, Button::Yes);
    form->chooseEmployee("AB");
    // After No there is no header, and nothing may be stored for AB. The buttons that act on a
    // sheet are off, as there is none to act on.
    EXPECT_EQ(form->header(), 0);
    EXPECT_EQ(grid().gridModel().rowCount(), 0);
    EXPECT_EQ(count("expn_pri", "emp_code = 'AB'"), 0);
    for (const char* b : {"cmdInsert", "cmdDelete", "cmdPostIt"}) EXPECT_FALSE(child(b)->isEnabled()) << b;
    ui.expect(question, Button::Yes, QString("Harnwick Message"), Icon::Question, Button::Yes);
    // Choosing the same period again looks for the sheet afresh. As No stored nothing, the
    // question comes back.
    form->choosePeriod(P0);
    ASSERT_EQ(grid().gridModel().rowCount(), 1);
    EXPECT_EQ(line(0).value("clt_code").toString(), "C2");   // AB's defaults
    EXPECT_EQ(line(0).value("prj_code").toString(), "P2");
    // opened again: found, not made twice
    form->chooseEmployee("AB");
    // Still one header and one line: the second visit finds the stored sheet, and no question is
    // queued for it.
    EXPECT_EQ(count("expn_pri", "emp_code = 'AB'"), 1);
    EXPECT_EQ(count("expn_sec", "emp_code = 'AB'"), 1);
}

TEST_F(DailyExpenseScreen, WithNoUserTheFirstEmployeeAndWithNoStaffNoScreen) {
    // Cleared before open(), since the form picks its first employee when it starts.
    s->main_user.clear();
    ui.expect("No expense sheets exist for Able\nfor Week Ending Friday 17/01/2003\nCreate a sheet now?", Button::No,
              QString("Harnwick Message"), Icon::Question, Button::Yes);
    open();
    EXPECT_EQ(form->currentEmployee(), "AB");   // the first in code order
    // The open form is closed before the staff it shows are deleted.
    form.reset();
    db().exec("DELETE FROM data.employee");
    // Made directly and not through open(), which asserts that start() succeeds; here start() has
    // to return false after its message.
    auto f = std::make_unique<DeExps>(*s);
    ui.expect("There is no member of staff to show an expense sheet for.", Button::Ok, QString("Quorvella"), Icon::Stop);
    EXPECT_FALSE(f->start());
    // Neither the No above nor the failed start may leave a header behind.
    EXPECT_EQ(count("expn_pri"), 0);
}

TEST_F(DailyExpenseScreen, KindsWriteTheirAllowancesAndTheTotalsFollow) {
    // With the header stored beforehand, open() finds this sheet, asks nothing and adds no line of
    // its own.
    add("expn_pri", {{"emp_code", "JB"}, {"exp_medate", P0}});
    addLine("JB", {{"exp_ccode", "C"}, {"exp_net", 10}, {"exp_vata", 2}, {"exp_total", 12}});
    open();
    EXPECT_EQ(shownTotals(), QStringList({"10.00", "2.00", "12.00"}));
    choose(0, "Expense Code", "Lunch");
    EXPECT_EQ(line(0).value("exp_code").toString(), "Lunch");
    EXPECT_DOUBLE_EQ(amount(0, "exp_net"), 6);
    EXPECT_DOUBLE_EQ(amount(0, "exp_vata"), 0);
    EXPECT_DOUBLE_EQ(amount(0, "exp_total"), 6);
    EXPECT_EQ(shownTotals(), QStringList({"6.00", "0.00", "6.00"}));
    EXPECT_EQ(cell(0, "Total").data().toString(), "6.00");   // the grid shows what was written
    // the allowance stays editable, with the line's arithmetic
    typeCell(0, "Net Amount", "7.50");
    EXPECT_DOUBLE_EQ(amount(0, "exp_total"), 7.5);
    EXPECT_EQ(shownTotals(), QStringList({"7.50", "0.00", "7.50"}));
    // leaving the kind cell again writes the allowance again
    choose(0, "Expense Code", "Lunch");
    EXPECT_DOUBLE_EQ(amount(0, "exp_net"), 6);
    EXPECT_EQ(shownTotals(), QStringList({"6.00", "0.00", "6.00"}));

    // The order matters, because each kind starts from the amounts the one before left. Breakfast
    // turns 6 into 4 and Evening Meal turns that into 9; the remaining kinds have no allowance, so
    // the 9 must still be there after each of them.
    const struct {
        const char* kind;
        double net, total;
    } kinds[] = {{"Breakfast", 4, 4}, {"Evening Meal", 9, 9}, {"Fuel", 9, 9}, {"On Road Parking", 9, 9},
                 {"Off Road Parking", 9, 9}, {"Dry Cleaning", 9, 9}, {"Other", 9, 9}};
    for (const auto& k : kinds) {
        choose(0, "Expense Code", QLatin1String(k.kind));
        EXPECT_EQ(line(0).value("exp_code").toString(), QLatin1String(k.kind));
        EXPECT_DOUBLE_EQ(amount(0, "exp_net"), k.net) << k.kind;
        EXPECT_DOUBLE_EQ(amount(0, "exp_total"), k.total) << k.kind;
    }
}

TEST_F(DailyExpenseScreen, LineArithmeticDeletionAndOnlyThisEmployeesSheet) {
    add("expn_pri", {{"emp_code", "JB"}, {"exp_medate", P0}});
    // This line starts with VAT 2 and no net or total, so typing a total of 12.00 gives 12 - 2 =
    // 10 net. With the second line of 6 the sheet then shows 16.00, 2.00 and 18.00.
    addLine("JB", {{"exp_ccode", "C"}, {"exp_vata", 2}});
    addLine("JB", {{"exp_ccode", "C"}, {"exp_code", "Lunch"}, {"exp_net", 6}, {"exp_total", 6}});
    // ABC's sheet and lines of the same period never count on AB's
    add("expn_pri", {{"emp_code", "ABC"}, {"exp_medate", P0}});
    addLine("ABC", {{"exp_net", 100}, {"exp_total", 100}});
    open();
    typeCell(0, "Total", "12.00");
    EXPECT_DOUBLE_EQ(amount(0, "exp_net"), 10);
    EXPECT_EQ(shownTotals(), QStringList({"16.00", "2.00", "18.00"}));
    // A new VAT changes the total and leaves the net: 10 + 3.25 = 13.25, and the gross becomes
    // 13.25 + 6 = 19.25.
    typeCell(0, "VAT", "3.25");
    EXPECT_DOUBLE_EQ(amount(0, "exp_total"), 13.25);
    EXPECT_EQ(shownTotals(), QStringList({"16.00", "3.25", "19.25"}));
    // a worked-out net beyond 99999.99: refused, the cursor stays, the line keeps its amounts
    typeCell(0, "VAT", "-5.00");
    EXPECT_DOUBLE_EQ(amount(0, "exp_total"), 5);
    ui.expect("The amount worked out is too large for the Net Amount column.\nThe line keeps its amounts.",
              Button::Ok, QString("Harnwick Data Entry Error"), Icon::Exclamation);
    typeCell(0, "Total", "99999.99");
    // Confirms that the queued message really was shown; the checks after it then show that
    // nothing was stored.
    ui.verify();
    EXPECT_EQ(grid().currentIndex(), cell(0, "Total"));
    EXPECT_DOUBLE_EQ(amount(0, "exp_total"), 5);
    EXPECT_DOUBLE_EQ(amount(0, "exp_net"), 10);
    // The refused text is still in the open editor. Escape drops it, so that the next typeCell can
    // leave the cell without the same refusal.
    QTest::keyClick(grid().cellEditor(), Qt::Key_Escape);
    typeCell(0, "VAT", "3.25");

    // deleting the line of 6.00 lowers the gross on view at once
    grid().setCurrentIndex(cell(1, "Description"));
    child("cmdDelete")->click();
    EXPECT_EQ(grid().gridModel().rowCount(), 1);
    EXPECT_EQ(shownTotals(), QStringList({"10.00", "3.25", "13.25"}));

    // AB's new sheet holds none of ABC's
    ui.expect("No expense sheets exist for Able\nfor Week Ending Friday 17/01/2003\nCreate a sheet now?", Button::Yes,
              QString("Harnwick Message"), Icon::Question, Button::Yes);
    form->chooseEmployee("AB");
    EXPECT_EQ(grid().gridModel().rowCount(), 1);
    // ABC's line of 100.00 is in the same period, so any mixing of the two codes would show up in
    // these totals.
    EXPECT_EQ(shownTotals(), QStringList({"0.00", "0.00", "0.00"}));
    EXPECT_EQ(count("expn_pri", "emp_code = 'AB'"), 1);
}

TEST_F(DailyExpenseScreen, TheDateSetsTheDayAndADayChosenByHandIsKept) {
    open();
    // 16 January 2003 is a Thursday. The day is stored in its own field, so it can later be
    // changed by hand without touching the date.
    typeCell(0, "Date", "16/01/2003");
    EXPECT_EQ(line(0).value("exp_date").toDate(), ymd(2003, 1, 16));
    EXPECT_EQ(line(0).value("weekday").toString(), "Thursday");
    EXPECT_EQ(cell(0, "Day").data().toString(), "Thursday");   // the grid shows it at once
    choose(0, "Day", "Monday");
    EXPECT_EQ(line(0).value("weekday").toString(), "Monday");   // not checked against the date
    EXPECT_EQ(line(0).value("exp_date").toDate(), ymd(2003, 1, 16));
    // the Chg cell steps between C and N
    grid().setCurrentIndex(cell(0, "Chg"));
    // The key goes to the grid itself and not to an editor: the cell is stepped in place, C to N
    // and back to C.
    QTest::keyClick(&grid(), Qt::Key_Space);
    EXPECT_EQ(line(0).value("exp_ccode").toString(), "N");
    QTest::keyClick(&grid(), Qt::Key_Space);
    EXPECT_EQ(line(0).value("exp_ccode").toString(), "C");
    // the principal writes the chosen row's client
    choose(0, "Principal", "P1  Removals");
    EXPECT_EQ(line(0).value("prj_code").toString(), "P1");
    EXPECT_EQ(line(0).value("clt_code").toString(), "C2");

    // Insert Row: class C with the defaults, the cursor in its Date cell; no date, no day
    child("cmdInsert")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(grid().gridModel().rowCount(), 2);
    EXPECT_EQ(grid().currentIndex(), cell(1, "Date"));
    EXPECT_EQ(line(1).value("exp_ccode").toString(), "C");
    EXPECT_EQ(line(1).value("prj_code").toString(), "P1");
    // The 18th lies after the period's end on the 17th, and the line still takes it with its day.
    typeCell(1, "Date", "18/01/2003");
    EXPECT_EQ(line(1).value("weekday").toString(), "Saturday");
    // Clearing the date clears the day too, so no day is left over from a date that is gone.
    typeCell(1, "Date", "");
    EXPECT_FALSE(line(1).value("exp_date").toDate().isValid());
    EXPECT_EQ(line(1).value("weekday").toString(), "");
}

TEST_F(DailyExpenseScreen, AuthoriseAndReopenTheHeaderAndEveryLineWhateverTheTerms) {
    add("expn_pri", {{"emp_code", "JB"}, {"exp_medate", P0}});
    for (int n = 0; n < 3; ++n) addLine("JB", {{"exp_ccode", "C"}});
    // JBX begins with JB and shares the period, so its line would be caught by an update that did
    // not compare the whole employee code.
    add("expn_pri", {{"emp_code", "JBX"}, {"exp_medate", P0}});
    addLine("JBX", {});
    // The button's words come from the vocabulary table, and in the second pair one caption
    // contains the other. The state must come from the header, not from the caption, for all three
    // pairs to work.
    const std::pair<const char*, const char*> terms[] = {
        {"Authorise", "Re-open"}, {"Authorise", "De-Authorise"}, {"Approve", "Withdraw"}};
    for (auto [authorise, reopen] : terms) {
        SCOPED_TRACE(reopen);
        db().exec("UPDATE data.vocab SET voc_curr = ? WHERE _recno = 15", {QString::fromLatin1(authorise)});
        db().exec("UPDATE data.vocab SET voc_curr = ? WHERE _recno = 16", {QString::fromLatin1(reopen)});
        // Run after the vocabulary is changed and before the form is made, so that the form gets
        // the new words. The user and rights are then set again, so each pass opens JB's sheet
        // with the same rights.
        opendata(*s);
        s->main_user = "JB";
        s->AllowPost = s->AllowViewAll = true;
        open();
        QPushButton* cmd = child("cmdPostIt");
        EXPECT_EQ(cmd->text(), QStringLiteral("&") + QLatin1String(authorise));
        // The last of the three lines is made current, so a step that jumped back to the first row
        // would be noticed by the row checks below.
        grid().setCurrentIndex(cell(2, "Description"));
        cmd->click();
        EXPECT_TRUE(form->authorised());
        const QVariantMap header = row("expn_pri", form->header());
        EXPECT_EQ(header.value("exp_complt").toString(), "C");
        EXPECT_EQ(header.value("authorised").toString(), "JB");
        EXPECT_EQ(header.value("exp_comdat").toDate(), Today);
        // All of JB's lines are marked along with the header, not just the current one, and the
        // line of JBX is left alone.
        EXPECT_EQ(count("expn_sec", "emp_code = 'JB' AND exp_complt = 'C'"), 3);
        EXPECT_EQ(count("expn_sec", "emp_code = 'JBX' AND exp_complt = 'C'"), 0);
        EXPECT_EQ(cmd->text(), QStringLiteral("&") + QLatin1String(reopen));
        EXPECT_EQ(grid().currentIndex().row(), 2);   // the current line stays
        // An authorised sheet is read-only: its cells lose the editable flag, its text turns blue,
        // and Insert and Delete are off.
        EXPECT_FALSE(grid().gridModel().flags(cell(0, "Net Amount")) & Qt::ItemIsEditable);
        EXPECT_EQ(cell(0, "Date").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        for (const char* b : {"cmdInsert", "cmdDelete"}) EXPECT_FALSE(child(b)->isEnabled()) << b;
        // The same button now undoes the step. It must clear the mark on the header and on every
        // line, and remove the name and date as well.
        cmd->click();
        EXPECT_FALSE(form->authorised());
        EXPECT_EQ(count("expn_sec", "exp_complt = 'C'"), 0);
        EXPECT_EQ(row("expn_pri", form->header()).value("authorised").toString(), "");
        EXPECT_FALSE(row("expn_pri", form->header()).value("exp_comdat").toDate().isValid());
        EXPECT_EQ(cmd->text(), QStringLiteral("&") + QLatin1String(authorise));
        EXPECT_EQ(grid().currentIndex().row(), 2);
        EXPECT_TRUE(grid().gridModel().flags(cell(0, "Net Amount")) & Qt::ItemIsEditable);
        for (const char* b : {"cmdInsert", "cmdDelete"}) EXPECT_TRUE(child(b)->isEnabled()) << b;
        // The form must go before the next pass changes the words and opens a new one; cmd belongs
        // to it and is not used after this.
        form.reset();
    }
    // without the rights: no button, and no other employee
    s->AllowPost = s->AllowViewAll = false;
    // The rights were withdrawn before opening, as the form is expected to start without its
    // button and with the employee list locked.
    open();
    EXPECT_FALSE(child("cmdPostIt")->isVisibleTo(form.get()));
    EXPECT_FALSE(child<QComboBox>("cboEmployee")->isEnabled());
}

TEST_F(DailyExpenseScreen, TheScreensStepsPassErrorsOverButWritesAndOtherScreensReachTheSessionsHandler) {
    QList<ErrorInfo> reported;
    // Collects what reaches the session's handler, so an empty list means that the screen dealt
    // with an error itself.
    s->errors().setSessionHandler([&](const ErrorInfo& e) {
        reported << e;
        return Resolution::Next;
    });
    // the staff table gone: its steps (the list, the name, the defaults) are passed
    // over and the sheet still opens
    db().exec("ALTER TABLE data.employee RENAME TO employee_gone");
    open();
    // Opening met several failed queries on the missing table, yet none may be reported to the
    // session.
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(child<QComboBox>("cboEmployee")->count(), 0);
    EXPECT_EQ(child<QLabel>("lblEmployeeName")->text(), "");
    ASSERT_EQ(grid().gridModel().rowCount(), 1);
    EXPECT_EQ(line(0).value("prj_code").toString(), "");   // no defaults found
    db().exec("ALTER TABLE data.employee_gone RENAME TO employee");

    // an error elsewhere while the screen is open reaches the session's handler
    s->errors().run("elsewhere", [] { throw StoreError(err::SqlError, "another screen failed"); }, "other");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.at(0).message, "another screen failed");

    // a failed write is reported with its reason, and the grid shows what is stored
    db().exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON expn_sec BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    // The temporary trigger makes SQLite abort each update of a line. It exists only for the
    // connection that created it, so it works here because the form writes through the same one.
    choose(0, "Expense Code", "Lunch");
    typeCell(0, "Net Amount", "5.00");
    db().exec("DROP TRIGGER temp.refuse");
    // The first entry is the error from the other screen; at least one more is due for each of the
    // two refused writes. The loop therefore starts at 1.
    ASSERT_GE(reported.size(), 3);
    for (int i = 1; i < reported.size(); ++i) EXPECT_TRUE(reported.at(i).message.contains("the disk is full")) << i;
    // Both the stored record and the grid must be back at the old values, so that the user is not
    // shown an amount that was never saved.
    EXPECT_EQ(line(0).value("exp_code").toString(), "");
    EXPECT_DOUBLE_EQ(amount(0, "exp_net"), 0);
    EXPECT_EQ(cell(0, "Net Amount").data().toString(), "0.00");
    EXPECT_EQ(cell(0, "Expense Code").data().toString(), "");
    EXPECT_EQ(shownTotals(), QStringList({"0.00", "0.00", "0.00"}));
    reported.clear();
    db().exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON expn_sec BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    child("cmdDelete")->click();
    db().exec("DROP TRIGGER temp.refuse");
    ASSERT_EQ(reported.size(), 1);
    // The refused line must still be on view, since it is still stored.
    EXPECT_EQ(grid().gridModel().rowCount(), 1);

    // the lines not open when the totals are worked out: the operation is abandoned
    reported.clear();
    // Closing the grid's alias under the form makes the totals fail when the button is clicked.
    // This error ends in the message box and not in the session's handler, so the list stays
    // empty.
    grid().alias().close();
    ui.expect("Unexpected error in program!", Button::Ok, QString("Harnwick Error"), Icon::Stop);
    child("cmdPostIt")->click();
    ui.verify();
    EXPECT_TRUE(reported.isEmpty());

    // once the screen has closed, errors reach the session's handler
    form.reset();
    // With the form destroyed, its own error handling must be gone too, leaving the session's
    // handler in charge.
    s->errors().run("after", [] { throw StoreError(err::SqlError, "after the screen"); }, "other");
    ASSERT_EQ(reported.size(), 1);
}

TEST_F(DailyExpenseScreen, PrintOpensTheExpensePrintingOptionsOnTheSheetShown) {
    add("months", {{"m_end", ymd(2003, 1, 31)}, {"month", "January 2003"}});
    // The session's shared alias is set on another employee's header before the form opens.
    // Printing has to work on the sheet shown and still leave this position as it found it.
    Alias& shared = s->alias("expn_pri");
    const qint64 other = add("expn_pri", {{"emp_code", "ABC"}, {"exp_medate", P0}});
    shared.go(other);
    open();
    QString title, second;
    // The callback runs while the dialog is up and answers for the user. The texts are copied out
    // because the dialog may be gone once the click returns, and Rejected closes it without
    // choosing to print.
    ui.expectDialog([&](QDialog& d) {
        title = d.windowTitle();
        second = d.findChild<QRadioButton*>(QStringLiteral("Option2"))->text();
        return int(QDialog::Rejected);
    });
    child("cmdPrint")->click();
    EXPECT_EQ(title, "Printing Options");
    EXPECT_EQ(second, "All Expense Sheets For Bloggs");
    EXPECT_EQ(shared.recno(), other);   // put back where it was
}

} // namespace
