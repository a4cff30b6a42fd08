/*
 * Exercises expense line entry at three depths: the code check and amount arithmetic called
 * directly, the code entry and look-up calls working on a table alias, and whole lines typed into
 * the screen's grid. The direct tests run tables of cases against seeded rows, while the screen
 * tests send real key presses and then compare the stored line with the totals shown. Expected
 * messages and dialogs are queued on the scripted ui before the action that raises them, so that
 * order has to be kept. Configuration switches and rights are likewise set before the form is
 * opened.
 */
#include "expensefixture.h"
#include "platform/store/tabledef.h"
#include "screens/finder.h"
#include "sheets/exp_det.h"
#include "sheets/expense_amounts.h"
#include "sheets/expensecells.h"

#include <QGroupBox>
#include <QSignalSpy>
#include <QTableView>

using namespace qv;
using namespace qv::test;

namespace {

// The title expected on both the refused-code message and the too-wide amount message.
const QString EntryError = QStringLiteral("Harnwick Data Entry Error");

// Seeds code tables in which a wrong match would show: near-miss codes, inactive rows, and the
// same code under two owners. No form is opened here; the rules are called directly on the
// session.
class ExpenseCodes : public ExpenseFixture {
protected:
    void SetUp() override {
        ExpenseFixture::SetUp();
        // While this flag is true the check returns skipped and judges nothing, as the end of
        // ChecksAsOneTable shows, so it has to be off before the cases run.
        s->pbOK_To_Search = false;
        setConfig(QStringLiteral("show_clt"), true);
        sql("INSERT INTO data.departmt (dep_code, dep_title) VALUES ('ABC','Design')");
        sql("INSERT INTO data.stages (act_code, act_desc) VALUES ('S1','Stage one')");
        // OLD has clt_in_use 0, so it exists but must be refused, which tells an in-use test apart
        // from a plain existence test.
        sql("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('C1','One',1), ('OLD','Old',0), "
            "('C3','Three',1), ('C4','Four',1)");
        // DUP is stored under C4 before C1, so the match taken in stored order (C4) differs from
        // the one taken in client order (C1). PI and PC differ from P1 only in prj_active, and
        // only the A rows are accepted.
        sql("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES ('C1','P1','Main','A'), "
            "('C1','PI','Idle','I'), ('C1','PC','Closed','C'), ('C3','P3','Other','A'), ('C4','DUP','First','A'), "
            "('C1','DUP','Second','A')");
        // Each row has its own act_ref, so the reference filled in tells which row was matched. GB
        // exists twice, as the global row 21 and as P1's own row 14. By act_expcod, E and B rows
        // are accepted for expenses and T rows are refused.
        sql("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref, act_global, act_expcod) VALUES "
            "('C1','P1','AE','Travel',11,0,'E'), ('C1','P1','AT','Design',12,0,'T'), ('C1','P1','AB','Both',13,0,'B'), "
            "('C3','P3','AE','Elsewhere',31,0,'E'), ('','','GB','Global both',21,1,'B'), ('','','GT','Global time',22,1,'T'), "
            "('C1','P1','GB','Own both',14,0,'B')");
    }
    void sql(const char* q) { db().exec(QLatin1String(q)); }
    // Supplies the line context a code is checked against. The defaults name the active client and
    // project, so a case only spells out what differs.
    ExpenseLine line(const QString& client = QStringLiteral("C1"), const QString& project = QStringLiteral("P1")) {
        return ExpenseLine{QStringLiteral("JB"), Feb, client, project};
    }
};

// Builds the full refusal text from the noun alone; "activity" gives "Invalid activity code -
// please reenter or select from the list".
QString invalid(const char* what) {
    return QStringLiteral("Invalid %1 code - please reenter or select from the list").arg(QLatin1String(what));
}

// Covers each kind of code column in one table, checking acceptance, message and fills together. A
// new rule for a column is best added here as another case.
TEST_F(ExpenseCodes, ChecksAsOneTable) {
    const struct {
        CodeColumn col;
        const char* code;
        const char* client;
        const char* project;
        bool showClient;
        bool accepted;
        // Only the noun passed to invalid(). It is left empty for accepted cases, where the check
        // must return an empty message.
        const char* message;
        // The one line field the check should fill besides the code itself. An empty string means
        // that it must fill nothing at all.
        const char* fillField;
        QVariant fill;
    } cases[] = {
        {CodeColumn::Department, "ABC", "C1", "P1", true, true, "", "", {}},
        {CodeColumn::Department, "AB", "C1", "P1", true, false, "department", "", {}},   // AB never finds ABC
        {CodeColumn::Client, "C1", "", "", true, true, "", "", {}},
        {CodeColumn::Client, "OLD", "", "", true, false, "client", "", {}},
        {CodeColumn::Client, "C", "", "", true, false, "client", "", {}},
        {CodeColumn::Project, "P1", "C1", "", true, true, "", "", {}},
        {CodeColumn::Project, "PI", "C1", "", true, false, "project", "", {}},
        {CodeColumn::Project, "PC", "C1", "", true, false, "project", "", {}},
        {CodeColumn::Project, "P3", "C1", "", true, false, "project", "", {}},   // another client's
        {CodeColumn::Project, "P3", "", "", false, true, "", "clt_code", "C3"},  // hidden: fills the client
        {CodeColumn::Project, "DUP", "", "", false, true, "", "clt_code", "C4"}, // the first in stored order
        {CodeColumn::Project, "PI", "", "", false, false, "project", "", {}},
        {CodeColumn::Activity, "AE", "C1", "P1", true, true, "", "tim_actref", 11},
        {CodeColumn::Activity, "AT", "C1", "P1", true, false, "activity", "", {}},
        {CodeColumn::Activity, "AB", "C1", "P1", true, true, "", "tim_actref", 13},
        {CodeColumn::Activity, "GB", "C3", "P3", true, true, "", "tim_actref", 21},   // global under any project
        {CodeColumn::Activity, "GB", "C1", "P1", true, true, "", "tim_actref", 14},   // the project's own first
        {CodeColumn::Activity, "GT", "C1", "P1", true, false, "activity", "", {}},
        {CodeColumn::Activity, "AE", "C1", "PI", true, false, "activity", "", {}},
        {CodeColumn::SubActivity, "S1", "", "", true, true, "", "", {}},
        {CodeColumn::SubActivity, "S2", "", "", true, false, "Stage", "", {}},
        {CodeColumn::Charge, "C", "", "", true, true, "", "", {}},
        {CodeColumn::Charge, "N", "", "", true, true, "", "", {}},
        {CodeColumn::Charge, "X", "", "", true, false, "charge", "", {}},
        {CodeColumn::Department, "  ", "", "", true, true, "", "", {}},   // empty: no check
    };
    for (const auto& c : cases) {
        // Set again for each case because a project is judged differently without the client
        // column: P3 under C1 is refused, but with the column hidden it is accepted and fills
        // clt_code with C3.
        setConfig(QStringLiteral("show_clt"), c.showClient);
        // The last argument is the user's own term for the sub-activity, which is why the refusal
        // of S2 is expected to say "Stage" and not a fixed word.
        const ExpenseCodeCheck r = checkExpenseCode(*s, c.col, line(QLatin1String(c.client), QLatin1String(c.project)),
                                                    QLatin1String(c.code), QStringLiteral("Stage"));
        const QString what = QStringLiteral("%1 %2/%3").arg(QLatin1String(c.code), QLatin1String(c.client),
                                                            QLatin1String(c.project));
        EXPECT_EQ(r.accepted, c.accepted) << qPrintable(what);
        EXPECT_EQ(r.message, c.accepted ? QString() : invalid(c.message)) << qPrintable(what);
        // Tests the first character of the C string, so "" goes to the other branch. There the
        // whole map must be empty, which catches a stray fill on refused codes too.
        if (*c.fillField) EXPECT_EQ(r.fills.value(QLatin1String(c.fillField)), c.fill) << qPrintable(what);
        else EXPECT_TRUE(r.fills.isEmpty()) << qPrintable(what);
    }
    // OLD would be refused by an ordinary check, so getting skipped back proves that the flag is
    // looked at before the code is judged.
    s->pbOK_To_Search = true;   // a look-up on screen: the chosen code waits for the next leave
    EXPECT_TRUE(checkExpenseCode(*s, CodeColumn::Client, line(), QStringLiteral("OLD"), {}).skipped);
}

// A code typed by hand and the same code picked from the look-up must leave identical act_code and
// tim_actref on the line. Two lines with the same client and project are compared to show it.
TEST_F(ExpenseCodes, ATypedActivityStoresWhatTheLookUpChooses) {
    Alias& lines = s->alias(QStringLiteral("expn_sec"));
    // The new record is the one the following calls work on, and its number is kept so that the
    // line can be read back after the alias has moved to another.
    const qint64 typed = lines.append({{"emp_code", "JB"}, {"exp_medate", Feb}, {"clt_code", "C1"}, {"prj_code", "P1"}});
    // AT is a real activity of P1 but is marked T, so it is refused and the line's act_code stays
    // empty.
    ui.expect(invalid("activity"), Button::Ok, EntryError, Icon::None);
    EXPECT_FALSE(leaveExpenseCode(*s, lines, CodeColumn::Activity, QStringLiteral("AT"), {}));
    EXPECT_EQ(lines.text(QStringLiteral("act_code")), QString());
    // Typed in lower case and stored as AE, so the code is brought to its stored form before it is
    // written.
    ASSERT_TRUE(leaveExpenseCode(*s, lines, CodeColumn::Activity, QStringLiteral("ae"), {}));
    EXPECT_EQ(row(QStringLiteral("expn_sec"), typed).value("act_code").toString(), QStringLiteral("AE"));
    const QVariant byTyping = row(QStringLiteral("expn_sec"), typed).value("tim_actref");

    // Appending a second line also moves the alias off the first, so the look-up below cannot
    // simply be rereading the typed line's values.
    const qint64 chosen = lines.append({{"emp_code", "JB"}, {"exp_medate", Feb}, {"clt_code", "C1"}, {"prj_code", "P1"}});
    QString title;
    // The handler runs when the look-up opens, standing in for the user: it searches for AE,
    // selects it and returns Accepted as the dialog's result.
    ui.expectDialog([&](QDialog& d) {
        title = d.windowTitle();
        auto& f = dynamic_cast<Finder&>(d);
        f.search(QStringLiteral("AE"));
        f.select();
        return int(QDialog::Accepted);
    });
    // The cell holds only " a" when the look-up starts, so the AE found on the line afterwards
    // must have come from the choice and not from the text.
    EXPECT_TRUE(lookupExpenseCode(*s, lines, CodeColumn::Activity, QStringLiteral(" a"), QStringLiteral("Task"), false));
    // If the flag were still true after a finished look-up, the next code check would be skipped.
    EXPECT_FALSE(s->pbOK_To_Search);
    EXPECT_EQ(title, QStringLiteral("Search for Task"));
    EXPECT_EQ(row(QStringLiteral("expn_sec"), chosen).value("act_code").toString(), QStringLiteral("AE"));
    EXPECT_EQ(row(QStringLiteral("expn_sec"), chosen).value("tim_actref"), byTyping);
    // Pins the shared value to act_ref 11, since two equal but empty references would also pass
    // the comparison above.
    EXPECT_EQ(byTyping.toInt(), 11);
    // an authorised sheet opens no look-up
    EXPECT_FALSE(lookupExpenseCode(*s, lines, CodeColumn::Activity, QString(), QStringLiteral("Task"), true));
}

// Needs no rows of its own, because the arithmetic works on a LineAmounts value and the line
// table's definition.
class ExpenseAmounts : public ExpenseFixture {};

// Checks which fields are written when an amount cell is left, and whether the sheet's totals must
// follow. For example, a gross of 117.50 alone at 17.5% gives 117.50 / 1.175 = 100.00 net and
// 17.50 VAT, whereas a gross typed over an existing net writes nothing.
TEST_F(ExpenseAmounts, ArithmeticAsOneTable) {
    const TableDef& def = s->alias(QStringLiteral("expn_sec")).def();
    using C = AmountCell;
    const struct {
        const char* what;
        C cell;
        // In order: quantity, rate, net, VAT rate, VAT amount and gross, as they stand once the
        // cell named by cell has been typed into.
        double q, r, n, p, v, g;
        // Fields worked out from the typed one. The typed cell's own amount is not listed, though
        // leaving the VAT rate also writes its text form exp_vatt, padded to five characters, so 5
        // becomes " 5.00".
        QVariantMap writes;
        // True when the sheet's totals must be worked out again. Quantity and rate leave it false
        // even when they write a net, as 3 x 2.50 = 7.50 does.
        bool totals;
    } cases[] = {
        {"net 100 at 17.5", C::VatRate, 0, 0, 100, 17.5, 0, 0,
         {{"exp_vata", 17.5}, {"exp_total", 117.5}, {"exp_vatt", "17.50"}}, true},
        {"gross typed alone", C::Total, 0, 0, 0, 17.5, 0, 117.5, {{"exp_net", 100.0}, {"exp_vata", 17.5}}, true},
        {"gross over a net", C::Total, 0, 0, 100, 17.5, 0, 120, {}, true},
        {"gross with VAT only", C::Total, 0, 0, 0, 17.5, 5, 120, {{"exp_net", 115.0}}, true},
        {"quantity x rate", C::Rate, 3, 2.5, 0, 17.5, 1, 2, {{"exp_net", 7.5}}, false},
        {"quantity alone", C::Quantity, 3, 0, 4, 0, 0, 0, {}, false},
        {"new net", C::Net, 0, 0, 50, 17.5, 17.5, 117.5, {}, true},
        {"VAT over a net", C::VatAmount, 0, 0, 100, 0, 20, 0, {{"exp_total", 120.0}}, true},
        {"VAT with no net", C::VatAmount, 0, 0, 0, 0, 20, 120, {{"exp_net", 100.0}}, true},
        {"half up", C::VatRate, 0, 0, 0.10, 17.5, 0, 0, {{"exp_vata", 0.02}, {"exp_total", 0.12}, {"exp_vatt", "17.50"}}, true},
        {"half up again", C::VatRate, 0, 0, 1.15, 10, 0, 0, {{"exp_vata", 0.12}, {"exp_total", 1.27}, {"exp_vatt", "10.00"}}, true},
        {"negative halves", C::VatRate, 0, 0, -0.10, 17.5, 0, 0,
         {{"exp_vata", -0.02}, {"exp_total", -0.12}, {"exp_vatt", "17.50"}}, true},
        {"a rate of 5", C::VatRate, 0, 0, 10, 5, 0, 0, {{"exp_vata", 0.5}, {"exp_total", 10.5}, {"exp_vatt", " 5.00"}}, true},
    };
    // The rounding cases run through hundredths: 0.10 at 17.5% is 0.0175 and becomes 0.02, 1.15 at
    // 10% is exactly 0.115 and becomes 0.12, and -0.10 mirrors the first with -0.02. Halves
    // therefore go away from zero.
    for (const auto& c : cases) {
        LineAmounts a;
        a.quant = hundredths(c.q);
        a.rate = hundredths(c.r);
        a.net = hundredths(c.n);
        a.vatr = hundredths(c.p);
        a.vata = hundredths(c.v);
        a.total = hundredths(c.g);
        const AmountResult r = leaveAmount(c.cell, a, def);
        // The maps are compared whole, so a field written without need fails the case just as a
        // missing one does.
        EXPECT_EQ(r.writes, c.writes) << c.what;
        EXPECT_EQ(r.totals, c.totals) << c.what;
        EXPECT_TRUE(r.tooWide.isEmpty()) << c.what;
    }
    // worked out wider than the net's 99,999.99: nothing is written
    LineAmounts wide;
    // 1000 x 100.00 is 100,000.00, one penny more than the column holds.
    wide.quant = hundredths(1000);
    wide.rate = hundredths(100);
    AmountResult r = leaveAmount(C::Quantity, wide, def);
    EXPECT_EQ(r.tooWide, QStringLiteral("exp_net"));
    EXPECT_TRUE(r.writes.isEmpty());
    // The limit also applies when the net is derived from a gross: 500,000 with no net and no VAT
    // to take off would have to become the net itself.
    LineAmounts big;
    big.total = hundredths(500000);
    r = leaveAmount(C::Total, big, def);
    EXPECT_EQ(r.tooWide, QStringLiteral("exp_net"));
    wide.rate = hundredths(99.99);
    EXPECT_TRUE(leaveAmount(C::Quantity, wide, def).tooWide.isEmpty());   // 99,990.00 fits
}

// Opens the real form with the client, sub-activity and charge columns switched on, and seeds one
// valid code of each kind that the typed lines use.
class ExpenseLines : public ExpenseFixture {
protected:
    void SetUp() override {
        ExpenseFixture::SetUp();
        setConfig(QStringLiteral("show_clt"), true);
        setConfig(QStringLiteral("show_sub"), true);
        setConfig(QStringLiteral("cfg_chgtyp"), true);
        db().exec(QStringLiteral("INSERT INTO data.client (clt_code, clt_name, clt_in_use) VALUES ('C1','One',1)"));
        db().exec(QStringLiteral("INSERT INTO data.project (clt_code, prj_code, prj_desc, prj_active) VALUES "
                                 "('C1','P1','Main','A')"));
        db().exec(QStringLiteral("INSERT INTO data.activity (clt_code, prj_code, act_code, act_desc, act_ref, act_global, "
                                 "act_expcod) VALUES ('C1','P1','AE','Travel',11,0,'E')"));
        // vat_text is the padded form that also goes into exp_vatt; the look-up test searches for
        // " 5.00" with its leading space.
        db().exec(QStringLiteral("INSERT INTO data.vat_rate (vat_rate, vat_type, vat_text) VALUES (17.5,'Standard','17.50'), "
                                 "(5,'Reduced',' 5.00')"));
        // The base set-up takes this right away. It has to be granted before open(), because
        // without it the authorise button is hidden.
        s->AllowPost = true;
    }
    QTableView* grid() { return form->grid(); }
    // Goes from column name to position through the form, so the tests don't depend on which
    // optional columns are switched on.
    QModelIndex at(int row, const char* col) { return form->grid()->gridModel().index(row, form->column(QLatin1String(col))); }
    // Types into the cell and leaves it with Tab, as a user does.
    void typeCell(int row, const char* col, const QString& value) {
        // Keyboard focus only reaches the editor in an active window, so the form is shown and
        // activated first. A failed ASSERT in this helper leaves the helper only; the calling test
        // carries on.
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        grid()->setFocus();
        grid()->setCurrentIndex(at(row, col));
        QCoreApplication::processEvents();
        QWidget* editor = form->grid()->cellEditor();
        // Making the cell current may already have opened an editor. Only if none is visible is
        // one asked for, so an editor in use is not opened twice.
        if (!editor || !editor->isVisible()) {
            grid()->edit(at(row, col));
            editor = form->grid()->cellEditor();
        }
        ASSERT_NE(editor, nullptr) << col;
        auto* box = qobject_cast<QLineEdit*>(editor);
        // The cell's old contents are selected so that the typing replaces them; otherwise the
        // digits would be added to an amount such as 0.00.
        box->selectAll();
        QTest::keyClicks(box, value);
        QTest::keyClick(box, Qt::Key_Tab);
        // Lets work queued by leaving the cell finish before the caller looks at the stored line
        // or the cursor.
        QCoreApplication::processEvents();
    }
    // value(0) gives an empty map when the sheet has no lines, so a missing line shows up as
    // failed comparisons and not as a crash.
    QVariantMap line0() { return expLines("JB", Feb).value(0); }
};

// Follows one line from blank to complete, then tries a bad code and an oversized amount on it to
// show that a refusal leaves stored values alone.
TEST_F(ExpenseLines, ALineTypedEndToEndWithTotalsFollowing) {
    open();
    typeCell(0, "colClient", QStringLiteral("c1"));
    typeCell(0, "colProject", QStringLiteral("p1"));
    typeCell(0, "colActivity", QStringLiteral("ae"));
    typeCell(0, "colDescr", QStringLiteral("Train fare"));
    typeCell(0, "colQuant", QStringLiteral("3"));
    typeCell(0, "colRate", QStringLiteral("2.50"));
    EXPECT_EQ(text("txtNet"), QStringLiteral("0.00"));   // quantity and rate leave the totals
    // Replaces the 7.50 that 3 x 2.50 had put in the net. Leaving the net is what brings the
    // totals up to date.
    typeCell(0, "colNet", QStringLiteral("100"));
    EXPECT_EQ(text("txtNet"), QStringLiteral("100.00"));
    // Leaving the rate works out 100 x 17.5% = 17.50 VAT and 117.50 gross, and the totals boxes
    // must show the same figures.
    typeCell(0, "colVatr", QStringLiteral("17.50"));
    const QVariantMap l = line0();
    EXPECT_EQ(l.value("clt_code").toString(), QStringLiteral("C1"));
    EXPECT_EQ(l.value("act_code").toString(), QStringLiteral("AE"));
    EXPECT_EQ(l.value("tim_actref").toInt(), 11);
    EXPECT_EQ(l.value("exp_descr").toString(), QStringLiteral("Train fare"));
    EXPECT_DOUBLE_EQ(l.value("exp_net").toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(l.value("exp_vata").toDouble(), 17.5);
    EXPECT_DOUBLE_EQ(l.value("exp_total").toDouble(), 117.5);
    EXPECT_EQ(l.value("exp_vatt").toString(), QStringLiteral("17.50"));
    EXPECT_EQ(text("txtVat"), QStringLiteral("17.50"));
    EXPECT_EQ(text("txtGross"), QStringLiteral("117.50"));
    // The session remembers the client last accepted on a line.
    EXPECT_EQ(s->current_client, QStringLiteral("C1"));

    // a code refused keeps the cursor in its cell and writes nothing
    ui.expect(invalid("client"), Button::Ok, EntryError, Icon::None);
    typeCell(0, "colClient", QStringLiteral("ZZ"));
    EXPECT_EQ(grid()->currentIndex().column(), form->column(QStringLiteral("colClient")));
    EXPECT_EQ(line0().value("clt_code").toString(), QStringLiteral("C1"));
    ui.verify();
    // Drops the refused ZZ and closes the editor, so the next cell can be entered without the
    // client check stopping it again.
    QTest::keyClick(form->grid()->cellEditor(), Qt::Key_Escape);

    // the too-wide mend: the line keeps its amounts
    ui.expect(QStringLiteral("The amount worked out is too large for the Net column.\nThe line keeps its amounts."),
              Button::Ok, EntryError, Icon::Exclamation);
    // 99,999 x 2.50 is 249,997.50, above the net column's 99,999.99. The typed quantity is given
    // up along with the net, so the line goes back to 3.
    typeCell(0, "colQuant", QStringLiteral("99999"));
    ui.verify();
    EXPECT_DOUBLE_EQ(line0().value("exp_net").toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(line0().value("exp_quant").toDouble(), 3.0);
}

// Going to a cell on a line without its client, or with a client but no project, sends the cursor
// to the missing code. The events are run before each check so that the move has taken place.
TEST_F(ExpenseLines, EntryGoesToTheMissingClientThenProject) {
    open();
    form->show();
    grid()->setCurrentIndex(at(0, "colNet"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->currentIndex().column(), form->column(QStringLiteral("colClient")));
    typeCell(0, "colClient", QStringLiteral("C1"));
    grid()->setCurrentIndex(at(0, "colDate"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->currentIndex().column(), form->column(QStringLiteral("colProject")));
    grid()->setCurrentIndex(at(0, "colCharge"));   // codes have no such rule
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->currentIndex().column(), form->column(QStringLiteral("colCharge")));
}

// Totals must follow each way a line can change other than typing: inserting, choosing from a
// look-up and deleting.
TEST_F(ExpenseLines, InsertDeleteAndTheVatLookUpKeepTheTotals) {
    addHeader("JB", Feb);
    addLine("JB", Feb, {{"clt_code", "C1"}, {"prj_code", "P1"}, {"exp_net", 10}, {"exp_vata", 1}, {"exp_total", 11}});
    open();
    EXPECT_EQ(text("txtGross"), QStringLiteral("11.00"));
    // The new line goes after the existing one, with the cursor on its department. It starts with
    // charge code C and the period's end as its date, like the first line of a new sheet.
    child<QPushButton>("cmdInsert")->click();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(grid()->currentIndex(), at(1, "colDept"));
    const QVariantMap added = expLines("JB", Feb).value(1);
    EXPECT_EQ(added.value("exp_ccode").toString(), QStringLiteral("C"));
    EXPECT_EQ(added.value("exp_date").toDate(), Feb);

    // the VAT look-up works the amounts out as leaving VAT % does
    s->alias(QStringLiteral("expn_sec")).goTop();
    QString value;
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Search for VAT Rates"));
        auto& f = dynamic_cast<Finder&>(d);
        value = f.findChild<QLineEdit*>(QStringLiteral("txtSearch"))->text();
        f.search(QStringLiteral(" 5.00"));
        f.select();
        return int(QDialog::Accepted);
    });
    // F2 works on the current cell, so the cursor is put on the first line's VAT % before the key
    // is sent.
    form->grid()->setCurrentIndex(at(0, "colVatr"));
    QTest::keyClick(grid(), Qt::Key_F2);
    ui.verify();
    // Net 10 at 5% gives 0.50 VAT and 10.50 gross, replacing the 1 and 11 the line was stored
    // with.
    QVariantMap l = line0();
    EXPECT_DOUBLE_EQ(l.value("exp_vatr").toDouble(), 5.0);
    EXPECT_EQ(l.value("exp_vatt").toString(), QStringLiteral(" 5.00"));
    EXPECT_DOUBLE_EQ(l.value("exp_vata").toDouble(), 0.5);
    EXPECT_EQ(text("txtGross"), QStringLiteral("10.50"));

    // Puts the alias and the grid on the same first line before deleting. What remains is the
    // inserted blank line, hence a gross of 0.00.
    s->alias(QStringLiteral("expn_sec")).goTop();
    form->grid()->syncToAlias();
    child<QPushButton>("cmdDelete")->click();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(text("txtGross"), QStringLiteral("0.00"));
    // Deleting the last line leaves the grid empty; no blank line is put in its place while the
    // sheet stays on screen.
    child<QPushButton>("cmdDelete")->click();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(text("txtNet"), QStringLiteral("0.00"));
    EXPECT_EQ(headers("JB", Feb), 1);   // the header stays
}

// Authorising locks the amounts, codes and line buttons, while the purchase order and invoice
// details can still be filled in. Authorising again from the same button re-opens the sheet.
TEST_F(ExpenseLines, AuthorisedSheetKeepsItsLinesButNotItsDetails) {
    // Record 15 of the vocabulary holds the caption shown while a sheet is open. It is changed
    // before opendata so that the session reads the new word.
    db().exec(QStringLiteral("UPDATE data.vocab SET voc_curr = 'Approve' WHERE _recno = 15"));
    opendata(*s);
    // Set after opendata, so that the user and the right are those of the test whatever loading
    // does to them.
    s->main_user = QStringLiteral("JB");
    s->AllowPost = true;
    addHeader("JB", Feb);
    addLine("JB", Feb, {{"clt_code", "C1"}, {"prj_code", "P1"}, {"exp_net", 10}});
    open();
    QPushButton* post = child<QPushButton>("cmdPostIt");
    EXPECT_EQ(post->text(), QStringLiteral("&Approve"));
    post->click();
    EXPECT_EQ(form->sheet().state(), ExpenseState::Authorised);
    EXPECT_EQ(post->text(), QStringLiteral("&Re-open"));
    EXPECT_FALSE(enabled("cmdInsert"));
    EXPECT_FALSE(enabled("cmdDelete"));
    EXPECT_FALSE(form->grid()->gridModel().flags(at(0, "colNet")) & Qt::ItemIsEditable);
    // Blue text marks the lines of an authorised sheet; those of an open one are black.
    EXPECT_EQ(cell(0, "colNet", Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));

    // no look-up opens (an unexpected dialog would fail the test)
    form->grid()->setCurrentIndex(at(0, "colClient"));
    QTest::keyClick(grid(), Qt::Key_F2);
    form->grid()->setCurrentIndex(at(0, "colVatr"));
    QTest::keyClick(grid(), Qt::Key_F2);

    // but the details do, and keep what is typed
    ui.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Expense Details"));
        QStringList groups;
        for (auto* g : d.findChildren<QGroupBox*>()) groups << g->title();
        EXPECT_EQ(groups, (QStringList{" Purchase Order", " Invoice", " Client Invoice"}));
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        auto* po = d.findChild<QLineEdit*>(QStringLiteral("txtPoNumber"));
        po->setFocus();
        QTest::keyClicks(po, QStringLiteral("PO-17"));
        d.findChild<QLineEdit*>(QStringLiteral("txtInvAmount"))->setFocus();
        QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("txtInvAmount")), Qt::Key_Escape);   // Esc is OK
        // Escape has already closed the dialog by now, so its own result is handed back and not a
        // fixed one.
        return d.result();
    });
    // visualRect is in viewport coordinates, so the double click is sent to the viewport and not
    // to the grid itself.
    const QRect r = grid()->visualRect(at(0, "colNet"));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
    ui.verify();
    EXPECT_EQ(line0().value("exp_ponum").toString(), QStringLiteral("PO-17"));

    post->click();   // Re-open
    EXPECT_EQ(form->sheet().state(), ExpenseState::Open);
    EXPECT_TRUE(enabled("cmdInsert"));
    // Read back from the stored header, to show that re-opening clears the mark in the table and
    // not only on the button.
    const QVariantMap h = row(QStringLiteral("expn_pri"), form->sheet().header());
    EXPECT_EQ(h.value("exp_complt").toString(), QString());
}

// isVisibleTo asks whether the button would show along with its form, so the test is valid
// although the form is never shown.
TEST_F(ExpenseLines, PostItIsHiddenWithoutTheRight) {
    s->AllowPost = false;
    open();
    EXPECT_FALSE(child<QPushButton>("cmdPostIt")->isVisibleTo(form.get()));
}

// Runs the details dialog directly on the alias's current line, which open() has just made blank.
TEST_F(ExpenseLines, DetailsOnABlankLineStoreWhatIsTyped) {
    open();
    Alias& lines = s->alias(QStringLiteral("expn_sec"));
    Exp_Dets pop(*s, lines);
    pop.show();
    pop.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pop));
    // Strips what an empty box may still display: the slashes of a date and the zeros and point of
    // an amount, so "0.00" counts as empty just as a bare date mask does.
    for (const char* box : {"txtPoNumber", "txtPoDate", "txtInvNumber", "txtInvDate", "txtInvAmount", "txtCltInvNumber",
                            "txtCltInvDate"})
        EXPECT_EQ(pop.findChild<QLineEdit*>(QLatin1String(box))->text().remove(QLatin1Char('/')).trimmed().remove(QLatin1Char('0')).remove(QLatin1Char('.')),
                  QString()) << box;
    QSignalSpy help(&pop, &Exp_Dets::helpRequested);
    QTest::keyClick(&pop, Qt::Key_F1);
    ASSERT_EQ(help.size(), 1);
    EXPECT_EQ(help.at(0).at(0).toString(), QStringLiteral("Expense Details"));
    auto* inv = pop.findChild<QLineEdit*>(QStringLiteral("txtCltInvNumber"));
    inv->setFocus();
    inv->setText(QStringLiteral("CI-9"));
    // click() does not move the focus, so the box is still being edited when OK runs, and its text
    // has to be stored all the same.
    pop.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    EXPECT_EQ(line0().value("exp_cltinv").toString(), QStringLiteral("CI-9"));
}

} // namespace
